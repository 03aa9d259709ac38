#include "gifwriter.h"

#include <QFile>
#include <QSaveFile>

#include <vector>

namespace kz::gif {

namespace {

void put16(QByteArray &out, int v)
{
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>((v >> 8) & 0xff));
}

// Packs variable-width codes least significant bit first into sub-blocks of
// at most 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray &out) : out_(out) {}
    void put(int code, int width)
    {
        bits_ |= static_cast<quint32>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            byte(static_cast<char>(bits_ & 0xff));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void finish()
    {
        if (count_ > 0)
            byte(static_cast<char>(bits_ & 0xff));
        bits_ = 0;
        count_ = 0;
        flushBlock();
        out_.append('\0');  // block terminator
    }

private:
    void byte(char b)
    {
        block_.append(b);
        if (block_.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        if (block_.isEmpty())
            return;
        out_.append(static_cast<char>(block_.size()));
        out_.append(block_);
        block_.clear();
    }
    QByteArray &out_;
    QByteArray block_;
    quint32 bits_ = 0;
    int count_ = 0;
};

constexpr int maxCode = 4095;  // codes are at most 12 bits wide

void lzw(QByteArray &out, const std::vector<uchar> &pixels, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    // The string table as a trie: next[code * 256 + pixel] = code of
    // (string of code) + pixel, 0 for none (0 is never a string's code
    // except a single pixel, which is never stored here).
    std::vector<quint16> next(static_cast<std::size_t>(maxCode + 1) * 256, 0);
    int codeSize = minCodeSize + 1;
    int last = end;  // highest code in use

    CodeWriter w(out);
    w.put(clear, codeSize);
    int current = -1;
    for (uchar p : pixels) {
        if (current < 0) {
            current = p;
            continue;
        }
        const std::size_t slot = static_cast<std::size_t>(current) * 256 + p;
        if (next[slot] != 0) {
            current = next[slot];
            continue;
        }
        w.put(current, codeSize);
        next[slot] = static_cast<quint16>(++last);
        if (last >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        if (last == maxCode) {
            // Table full: start a fresh one.
            w.put(clear, codeSize);
            std::fill(next.begin(), next.end(), 0);
            codeSize = minCodeSize + 1;
            last = end;
        }
        current = p;
    }
    if (current >= 0)
        w.put(current, codeSize);
    w.put(end, codeSize);
    w.finish();
}

}  // namespace

QByteArray encode(const QImage &image)
{
    if (image.isNull() || image.width() > 0xffff || image.height() > 0xffff)
        return QByteArray();
    QImage indexed = image.format() == QImage::Format_Indexed8
                         ? image
                         : image.convertToFormat(QImage::Format_RGB32)
                               .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QList<QRgb> palette = indexed.colorTable();
    // A GIF colour table holds 2^n entries, n from 1 to 8.
    int bits = 1;
    while ((1 << bits) < palette.size())
        ++bits;
    while (palette.size() < (1 << bits))
        palette.append(qRgb(0, 0, 0));

    QByteArray out("GIF89a");
    put16(out, indexed.width());
    put16(out, indexed.height());
    out.append(static_cast<char>(0x80 | ((bits - 1) << 4) | (bits - 1)));  // global table, its size
    out.append('\0');  // background colour
    out.append('\0');  // aspect ratio
    for (QRgb c : palette) {
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    out.append(',');  // image descriptor
    put16(out, 0);
    put16(out, 0);
    put16(out, indexed.width());
    put16(out, indexed.height());
    out.append('\0');  // no local table, not interlaced

    std::vector<uchar> pixels;
    pixels.reserve(static_cast<std::size_t>(indexed.width()) * indexed.height());
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *line = indexed.constScanLine(y);
        pixels.insert(pixels.end(), line, line + indexed.width());
    }
    const int minCodeSize = std::max(2, bits);
    out.append(static_cast<char>(minCodeSize));
    lzw(out, pixels, minCodeSize);
    out.append(';');  // trailer
    return out;
}

bool write(const QImage &image, const QString &path)
{
    const QByteArray data = encode(image);
    if (data.isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(data);
    return f.commit();
}

}  // namespace kz::gif
