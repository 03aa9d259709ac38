#include "platform/text/text.h"

#include "platform/text/iconvopen.h"

#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <iterator>
#include <string>
#include <vector>

namespace kz::text {

namespace {

std::atomic<IconvOpen> opener{nullptr};

// Why the system could not open a conversion, in words for the user.
QString openFailure(int cause)
{
    switch (cause) {
    case EINVAL:
        return QStringLiteral("系统不支持这种编码转换，可能缺少C库的编码转换模块");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    default:
        return QString::fromLocal8Bit(std::strerror(cause));
    }
}

// A conversion opened once per thread and kept: opening one per call takes
// the C library's lock, and when two code pages take turns (the pages in
// CP936, the forms read as GB18030) it unloads and reloads their modules
// again and again, each time stalling every thread of the process.
struct Conversion {
    Conversion(const char *to, const char *from, iconv_t cd) : to(to), from(from), cd(cd) {}
    ~Conversion() { iconv_close(cd); }
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;
    std::string to, from;
    iconv_t cd;
};

// The thread's open conversion; throws ConversionUnavailable when it cannot
// be opened. A failed open is not kept: what failed for want of a file
// handle or of memory may open at the next call.
iconv_t conversion(const char *to, const char *from)
{
    thread_local std::deque<Conversion> open;  // a deque never moves what it holds
    for (const Conversion &c : open)
        if (c.to == to && c.from == from)
            return c.cd;
    const IconvOpen how = opener.load();
    errno = 0;
    const iconv_t cd = how ? how(to, from) : iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        const int cause = errno;
        throw ConversionUnavailable(
            QStringLiteral("无法进行从%1到%2的文字转换：%3。").arg(QString::fromLatin1(from), QString::fromLatin1(to), openFailure(cause)));
    }
    return open.emplace_back(to, from, cd).cd;
}

// One iconv conversion; returns the byte offset in `in` where it failed.
// Throws ConversionUnavailable when the conversion cannot be opened.
bool convert(const char *to, const char *from, const QByteArray &in, QByteArray &out, qsizetype &failAt)
{
    iconv_t cd = conversion(to, from);
    // From the initial state, whatever an earlier call that failed left.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    out.resize(in.size() * 2 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char *dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    bool ok = true;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = static_cast<size_t>(out.size() - used);
                continue;
            }
            ok = false;
            failAt = src - in.constData();
            break;
        }
    }
    if (ok) {
        // Flush any shift state.
        iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        out.resize(dst - out.data());
    }
    return ok;
}

// The bytes of the GB18030 character that starts at i, by the grammar
// alone: a byte 0x81 to 0xFE leads a character of two bytes, or of four when
// the byte after it is a digit; any other byte stands alone. May reach past
// the end of a text cut short.
qsizetype gb18030Step(const QByteArray &bytes, qsizetype i)
{
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x81 || b == 0xFF)
        return 1;
    return i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '9' ? 4 : 2;
}

// UTF-16 index of the character that starts at a UTF-8 byte offset.
qsizetype utf16Index(const QString &text, qsizetype utf8Offset)
{
    return QString::fromUtf8(text.toUtf8().left(utf8Offset)).size();
}

[[noreturn]] void throwBroken(const QString &text, qsizetype i)
{
    throw EncodingError(
        QStringLiteral("文字中的第%1个字符已损坏，无法用GBK编码保存。").arg(charCount(text.left(i)) + 1), i);
}

}  // namespace

EncodingError::EncodingError(const QString &message, qsizetype position)
    : std::runtime_error(message.toStdString()), message_(message), position_(position)
{
}

ConversionUnavailable::ConversionUnavailable(const QString &message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

IconvOpen setIconvOpen(IconvOpen open) { return opener.exchange(open); }

QByteArray toGbk(const QString &text)
{
    // The error names the first fault in the text, whichever kind it is. A
    // broken character is caught before any conversion: Qt would make it "?".
    const qsizetype broken = brokenCharacter(text);
    const QString whole = broken < 0 ? text : text.left(broken);
    QByteArray out;
    qsizetype at = 0;
    if (!convert("CP936", "UTF-8", whole.toUtf8(), out, at)) {
        const qsizetype i = utf16Index(whole, at);
        const QString ch = whole.mid(i, whole.at(i).isHighSurrogate() ? 2 : 1);
        throw EncodingError(QStringLiteral("文字“%1”无法用GBK编码保存。").arg(ch), i);
    }
    if (broken >= 0)
        throwBroken(text, broken);
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    QByteArray out;
    qsizetype at = 0;
    if (!convert("UTF-8", "CP936", bytes, out, at))
        throw EncodingError(QStringLiteral("文件内容不是有效的GBK编码（第%1字节）。").arg(at + 1), at);
    return QString::fromUtf8(out);
}

std::optional<QByteArray> tryToGbk(const QString &text)
{
    try {
        return toGbk(text);
    } catch (const EncodingError &) {
        return std::nullopt;
    }
}

QString fromGb18030(const QByteArray &bytes)
{
    // Browsers write "€" as the single byte 0x80, which GB18030 holds as
    // A2 E3: where 0x80 stands for a character (not as a second byte), it
    // becomes that. The byte after a lead byte always belongs to it; a digit
    // there starts a four-byte code.
    QByteArray gb;
    gb.reserve(bytes.size());
    std::vector<qsizetype> euros;  // where in gb a 0x80 became A2 E3
    for (qsizetype i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) == 0x80) {
            euros.push_back(gb.size());
            gb += "\xA2\xE3";
            ++i;
            continue;
        }
        // A code cut short: iconv names it.
        const qsizetype step = std::min(gb18030Step(bytes, i), bytes.size() - i);
        gb.append(bytes.constData() + i, step);
        i += step;
    }
    QByteArray out;
    qsizetype at = 0;
    if (!convert("UTF-8", "GB18030", gb, out, at)) {
        // Back to the offset in the bytes as they came: each euro before it
        // grew by one byte.
        at -= std::distance(euros.begin(), std::lower_bound(euros.begin(), euros.end(), at));
        throw EncodingError(QStringLiteral("文字不是有效的GBK编码（第%1字节）。").arg(at + 1), at);
    }
    // QString::fromUtf8 would drop a byte order mark at the start: it is a
    // character here, which the name rule refuses with its own message.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode.decode(out);
}

qsizetype wholeGb18030(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype step = gb18030Step(bytes, i);
        if (step > bytes.size() - i)
            break;
        i += step;
    }
    return i;
}

std::optional<QString> tryFromGb18030(const QByteArray &bytes)
{
    try {
        return fromGb18030(bytes);
    } catch (const EncodingError &) {
        return std::nullopt;
    }
}

std::optional<QString> tryFromGbk(const QByteArray &bytes)
{
    try {
        return fromGbk(bytes);
    } catch (const EncodingError &) {
        return std::nullopt;
    }
}

QByteArray toGbkHtml(const QString &text)
{
    // A broken character has no code point to refer to.
    if (const qsizetype broken = brokenCharacter(text); broken >= 0)
        throwBroken(text, broken);
    if (auto whole = tryToGbk(text))
        return *whole;
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate();  // whole: checked above
        const QString ch = text.mid(i, pair ? 2 : 1);
        if (auto b = tryToGbk(ch)) {
            out += *b;
        } else {
            const char32_t cp = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
            out += "&#" + QByteArray::number(static_cast<quint32>(cp)) + ";";
        }
        if (pair)
            ++i;
    }
    return out;
}

qsizetype brokenCharacter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

QString textProblem(const QString &text)
{
    const qsizetype broken = brokenCharacter(text);
    if (broken < 0)
        return QString();
    return QStringLiteral("文字中的第%1个字符已损坏（只有半个字符），无法保存。").arg(charCount(text.left(broken)) + 1);
}

QString excerpt(const QString &text, int most)
{
    // Cut between characters, never inside a surrogate pair.
    qsizetype i = 0;
    for (int n = 0; n < most && i < text.size(); ++n)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    return i >= text.size() ? text : text.left(i) + QStringLiteral("……");
}

QString pointsText(qint64 hundredths)
{
    // Whole numbers only: no rounding of a binary fraction can change a digit.
    const quint64 magnitude = hundredths < 0 ? 0 - quint64(hundredths) : quint64(hundredths);
    QString t = QString::number(magnitude / 100);
    if (const quint64 cents = magnitude % 100; cents != 0) {
        t += QLatin1Char('.') + QString::number(cents).rightJustified(2, QLatin1Char('0'));
        if (t.endsWith(QLatin1Char('0')))
            t.chop(1);
    }
    return hundredths < 0 ? QLatin1Char('-') + t : t;
}

QString chineseNumeral(qint16 n)
{
    static const char16_t numerals[] = u"零一二三四五六七八九十";
    if (n < 0)
        return QString();
    if (n <= 10)
        return QString(QChar(numerals[n]));
    return QString::number(n);
}

int charCount(const QString &text)
{
    // VB counts UTF-16 units; the names of this system are BMP Chinese, so
    // counting code points only differs for rare characters, where a user
    // would count one.
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

}  // namespace kz::text
