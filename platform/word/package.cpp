/*
 * Reads a zip package into a list of named byte strings, writes such a list back as a zip, and
 * holds the text rules for its XML. Reading goes from cheap checks to costly ones: first bytes,
 * file size, entry count, names and claimed sizes, and only then the inflating. Writing builds the
 * whole archive in memory and hands the bytes to saveFile. Problems found on the way are thrown as
 * Error, with a kind to branch on and a message to show.
 */
#include "platform/word/package.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

namespace kz::word {

// The message is kept twice: as UTF-8 for what(), and as the original QString.
Error::Error(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message)
{
}

namespace detail {

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }

std::string asciiLower(std::string s)
{
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so they fall outside A to Z and
    // non-ASCII names come through intact.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Works as a stack of segments: "/word/./media/../Document.xml" pushes "word" and "media", pops
// "media", pushes "Document.xml" and gives "word/document.xml".
std::string partKey(std::string_view name)
{
    std::vector<std::string_view> segments;
    std::size_t i = 0;
    // The bound includes name.size() so that an empty name or a trailing slash yields one last
    // empty segment, which is skipped; j + 1 then ends the loop.
    while (i <= name.size()) {
        std::size_t j = name.find('/', i);
        if (j == std::string_view::npos)
            j = name.size();
        const std::string_view seg = name.substr(i, j - i);
        if (seg == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "../a.xml" and "a.xml"
            // share a key.
            if (!segments.empty())
                segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        i = j + 1;
    }
    std::string key;
    for (std::string_view seg : segments) {
        if (!key.empty())
            key += '/';
        key += seg;
    }
    return asciiLower(std::move(key));
}

namespace {

Error damaged(const QString &path)
{
    return Error(Error::Kind::Damaged,
                 QStringLiteral("文档“%1”已损坏，无法读取。").arg(fileName(path)));
}

Error tooLarge(const QString &path, const QString &what)
{
    return Error(Error::Kind::TooLarge,
                 QStringLiteral("文档“%1”太大（%2），无法读取。").arg(fileName(path), what));
}

// libzip closes the archive on every path out of readPackage.
struct ZipCloser {
    zip_t *z;
    ~ZipCloser()
    {
        // A failed zip_open leaves null here. Discarding closes the archive without writing
        // anything back.
        if (z)
            zip_discard(z);
    }
};

}  // namespace

std::vector<ZipEntry> readPackage(const QString &path, const ReadLimits &limits)
{
    QFile file(path);
    // A folder fails this test as well as a missing path, so both are reported as NotFound.
    if (!QFileInfo(path).isFile())
        throw Error(Error::Kind::NotFound, QStringLiteral("找不到文档“%1”。").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(Error::Kind::NotFound, QStringLiteral("无法打开文档“%1”。").arg(path));
    const QByteArray head = file.read(8);
    const qint64 fileSize = file.size();
    file.close();
    static const char ole[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // A short file gives a short array, so the size is tested before memcmp reads eight bytes.
    // This test also precedes the "PK" one, so that an old document gets its own advice.
    if (head.size() == 8 && std::memcmp(head.constData(), ole, 8) == 0)
        throw Error(Error::Kind::OldFormat,
                    QStringLiteral("“%1”是旧版Word文档（.doc），请在Word中另存为.docx格式后再试。")
                        .arg(fileName(path)));
    if (head.size() < 4 || std::memcmp(head.constData(), "PK", 2) != 0)
        throw Error(Error::Kind::NotDocx,
                    QStringLiteral("“%1”不是Word文档（.docx）。").arg(fileName(path)));
    // Compressed parts are no larger than inflated ones, so a bigger file
    // cannot hold a package we would read; libzip need not load its directory.
    if (fileSize < 0 || static_cast<std::uint64_t>(fileSize) > limits.packageBytes)
        throw tooLarge(path, QStringLiteral("文件超过%1 MB").arg(limits.packageBytes >> 20));

    int err = 0;
    // The encoded name needs a variable of its own, because zip_open gets a pointer into it.
    const QByteArray native = QFile::encodeName(path);
    ZipCloser zc{zip_open(native.constData(), ZIP_RDONLY, &err)};
    if (!zc.z)
        throw damaged(path);  // it starts as a zip, so a cut or broken one
    const zip_int64_t count = zip_get_num_entries(zc.z, 0);
    // Tested before the cast below, which would turn -1 into a huge count and report TooLarge
    // instead of Damaged.
    if (count < 0)
        throw damaged(path);
    if (static_cast<std::uint64_t>(count) > limits.entries)
        throw tooLarge(path, QStringLiteral("包含超过%1个部分").arg(limits.entries));

    // Names and claimed sizes first: nothing is inflated for a package that
    // claims too much or names one part twice (a saved copy keeps only one of
    // them, and Word may read the other).
    struct Claim {
        // The position in the archive, which differs from the position in claims once a folder
        // entry was skipped: with "word/" at 0 and "word/document.xml" at 1, claims[0].index is 1.
        zip_uint64_t index;
        zip_uint64_t size;
    };
    std::vector<Claim> claims;
    std::vector<ZipEntry> entries;
    std::set<std::string> keys;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zc.z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            throw damaged(path);
        std::string name = st.name;
        // Folder entries add no size and no key, but they did count towards limits.entries above.
        if (!name.empty() && name.back() == '/')
            continue;  // a folder entry
        if (!(st.valid & ZIP_STAT_SIZE))
            throw damaged(path);
        if (st.size > limits.partBytes)
            throw tooLarge(path, QStringLiteral("其中一个部分解压后超过%1 MB").arg(limits.partBytes >> 20));
        // Each size has passed the part limit and the sum is tested after every addition, so total
        // passes packageBytes by at most one part before the throw.
        total += st.size;
        if (total > limits.packageBytes)
            throw tooLarge(path, QStringLiteral("解压后超过%1 MB").arg(limits.packageBytes >> 20));
        // The set holds keys, not names, so "word/A.xml" and "/word/a.xml" clash here.
        if (!keys.insert(partKey(name)).second)
            throw Error(Error::Kind::Damaged,
                        QStringLiteral("文档“%1”已损坏（其中有重名的部分），无法读取。").arg(fileName(path)));
        claims.push_back({static_cast<zip_uint64_t>(i), st.size});
        // Pushed in step with claims, so index k means the same part in both lists; the data is
        // filled in below.
        entries.push_back({std::move(name), std::string()});
    }

    // The claims are within the limits, so they can be allocated; what an
    // entry really inflates to is checked as it is read, never trusted.
    for (std::size_t k = 0; k < claims.size(); ++k) {
        const Claim &c = claims[k];
        std::string &data = entries[k].data;
        zip_file_t *f = zip_fopen_index(zc.z, c.index, 0);
        if (!f)
            throw damaged(path);
        data.resize(static_cast<std::size_t>(c.size));
        zip_uint64_t got = 0;
        bool ok = true;
        while (ok && got < c.size) {
            // Asks for at most 1 MiB at a time. A read may return less, so got advances by what
            // came, not by what was asked.
            const zip_uint64_t want = std::min<zip_uint64_t>(c.size - got, zip_uint64_t(1) << 20);
            const zip_int64_t n = zip_fread(f, data.data() + got, want);
            // Zero means that the data ended before the claimed size, which is as much a failure
            // as a read error.
            if (n <= 0)
                ok = false;
            else
                got += static_cast<zip_uint64_t>(n);
        }
        // Reading once more must find the end: it stops an entry that
        // inflates beyond its claim, and lets libzip check the CRC.
        char extra;
        const zip_int64_t tail = ok ? zip_fread(f, &extra, 1) : -1;
        // Closed before the test, so that the throw does not leave the entry open.
        zip_fclose(f);
        if (!ok || tail != 0)
            throw damaged(path);
    }
    return entries;
}

void writePackage(const QString &path, const std::vector<ZipEntry> &entries)
{
    // The package is made in memory; saveFile puts it on the disk, so a
    // failure there can be named and a killed save found again.
    const auto fail = [&] { return Error(Error::Kind::Write, QStringLiteral("无法保存文档“%1”。").arg(path)); };
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer)
        throw fail();
    const auto dropBuffer = [&] { zip_source_free(buffer); };
    zip_error_init(&error);
    zip_t *z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!z) {
        dropBuffer();  // still ours alone
        throw fail();
    }
    // There are now two references, one held by the archive and one held here, which is why the
    // failure paths below both discard the archive and drop the buffer.
    zip_source_keep(buffer);  // it outlives the archive, which writes into it
    for (const ZipEntry &e : entries) {
        // The final 0 leaves the bytes owned by entries. libzip reads them only in zip_close, so
        // entries must stay unchanged until then.
        zip_source_t *src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        if (!src) {
            zip_discard(z);
            dropBuffer();
            throw fail();
        }
        // On success the archive takes over src, so it is freed here only on failure. With the
        // overwrite flag, a later entry of the same name replaces the earlier one.
        zip_int64_t idx = zip_file_add(z, e.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(z);
            dropBuffer();
            throw fail();
        }
        // Level 1: the parts are repetitive XML, so this is small and fast.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 1);
    }
    // The compressing and writing into the buffer happen here. A failed close leaves the archive
    // open, so it still has to be discarded.
    if (zip_close(z) != 0) {
        zip_discard(z);
        dropBuffer();
        throw fail();
    }
    std::string bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    // The order matters: the source is opened only once its size is known, and closed below only
    // if it was opened.
    bool read = zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0;
    if (read) {
        bytes.resize(static_cast<std::size_t>(st.size));
        read = zip_source_read(buffer, bytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_source_close(buffer);
    }
    // The package has been copied into bytes, so the buffer can go whether or not the read
    // succeeded.
    dropBuffer();
    if (!read)
        throw fail();
    saveFile(path, bytes);
}

// Bad bytes are dropped, not replaced: the bytes 41 E4 42 come out as "AB".
std::string cleanText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\v')
                out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Multi-byte sequence: keep it only when well formed.
        std::size_t len = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        // Stray continuation bytes and the leads C0, C1 and F5 upwards have length 0. The length
        // test keeps the loop below from reading past the end.
        if (len == 0 || i + len > n) {
            ++i;
            continue;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k)
            ok = ok && (p[i + k] & 0xC0) == 0x80;
        if (ok && len == 3) {
            // For example, E4 B8 AD gives 0x4000 | 0xE00 | 0x2D = 0x4E2D.
            unsigned cp = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            // Rejects overlong forms (E0 80 80 would give 0), surrogates, and the two code points
            // that XML 1.0 excludes.
            ok = cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
        } else if (ok && len == 4) {
            unsigned cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                          (p[i + 3] & 0x3Fu);
            // F4 90 80 80 gives 0x110000, just past the last code point, and is rejected.
            ok = cp >= 0x10000 && cp <= 0x10FFFF;
        }
        if (ok)
            out.append(s.data() + i, len);
        // After a bad sequence only one byte is skipped, so valid characters right behind a broken
        // lead byte survive.
        i += ok ? len : 1;
    }
    return out;
}

std::string cleanText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return cleanText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Each break opens a new paragraph, so "a\r\nb\n" gives "a", "b" and an empty one, and empty text
// gives one empty paragraph.
std::vector<std::string> paragraphsOf(const QString &text)
{
    const std::string s = cleanText(text);
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out.emplace_back();
        } else {
            out.back().push_back(c);
        }
    }
    return out;
}

// Copies unescaped stretches in one piece. Apostrophes stay as they are, so attribute values must
// stand in double quotes. The text must not be a view into out, which may reallocate while
// growing.
void appendEscaped(std::string &out, std::string_view text)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char *rep = nullptr;
        switch (text[i]) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = "&quot;"; break;
        default: break;
        }
        if (rep) {
            out.append(text.data() + start, i - start);
            out.append(rep);
            start = i + 1;
        }
    }
    // The rest after the last replacement, or the whole text if nothing needed escaping.
    out.append(text.data() + start, text.size() - start);
}

}  // namespace detail
}  // namespace kz::word
