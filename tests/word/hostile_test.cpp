// Opening documents made to hurt the reader: deep nesting, parts that inflate
// far beyond what their file suggests, oversized tables, packages with two
// main parts. Each must end in the layer's own error, never in a crash, an
// escaping std::bad_alloc or a copy that loses its changes on save.
#include "wordtest.h"

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace hostile_test {
namespace {

using namespace kz::word;
using namespace kz::word::test;

const std::string kContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
const std::string kMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

std::string documentXml(const std::string &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

std::string repeat(const std::string &s, int n)
{
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// `inner` inside n levels of the element `name`.
std::string nested(const std::string &name, int n, const std::string &inner)
{
    return repeat("<" + name + ">", n) + inner + repeat("</" + name + ">", n);
}

std::string cell(const std::string &text) { return "<w:tc><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>"; }

QString writeParts(const std::vector<detail::ZipEntry> &parts, const char *name)
{
    const QString path = tempFile(QString::fromUtf8(name));
    detail::writePackage(path, parts);
    return path;
}

QString writeDocx(const std::string &body, const char *name)
{
    return writeParts({{"[Content_Types].xml", kContentTypes}, {"word/document.xml", documentXml(body)}}, name);
}

QByteArray readRaw(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return static_cast<quint16>(static_cast<uchar>(b[at]) | static_cast<uchar>(b[at + 1]) << 8);
}

// Makes the local and the central header of entry `name` claim `size`
// inflated bytes, whatever the entry really holds.
void claimSize(const QString &path, const QByteArray &name, quint32 size)
{
    QByteArray zip = readRaw(path);
    int patched = 0;
    for (qsizetype at = zip.indexOf("PK"); at >= 0; at = zip.indexOf("PK", at + 1)) {
        const bool central = at + 46 <= zip.size() && zip[at + 2] == 1 && zip[at + 3] == 2;
        const bool local = at + 30 <= zip.size() && zip[at + 2] == 3 && zip[at + 3] == 4;
        if (!central && !local)
            continue;
        const qsizetype nameAt = at + (central ? 46 : 30);
        if (zip.mid(nameAt, le16(zip, at + (central ? 28 : 26))) != name)
            continue;
        for (int k = 0; k < 4; ++k)
            zip[at + (central ? 24 : 22) + k] = static_cast<char>(size >> (8 * k));
        ++patched;
    }
    ASSERT_EQ(patched, 2) << name.constData();
    writeRaw(path, zip);
}

// Everything our callers read from a document, and a saved copy of it: what
// would crash on a document the reader should have refused.
void readEverything(const QString &path)
{
    OpenedDocument doc = OpenedDocument::open(path);
    for (const ReadTable &t : doc.tables())
        for (int r = 1; r <= t.rows(); ++r)
            for (int c = 1; c <= t.columns(); ++c)
                if (t.hasCell(r, c))
                    (void)t.cellText(r, c);
    for (TextBox &box : doc.textBoxes()) {
        (void)box.text();
        (void)box.fontSize();
        box.setText(q("改"));
    }
    doc.saveAs(tempFile("copy.docx"));
}

// The error opening and reading the document ends in; a failure of the test
// for anything else that escapes.
std::optional<Error> errorOf(const QString &path)
{
    try {
        readEverything(path);
    } catch (const Error &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not the layer's error: " << e.what();
    }
    return std::nullopt;
}

void expectRefused(const QString &path, Error::Kind kind, const char *says, const char *what)
{
    const std::optional<Error> e = errorOf(path);
    ASSERT_TRUE(e) << what << ": opened";
    EXPECT_EQ(e->kind(), kind) << what << ": " << e->what();
    EXPECT_TRUE(e->message().contains(q(says))) << what << ": " << e->what();
    EXPECT_TRUE(e->message().contains(detail::fileName(path))) << what;
}

// Caps the address space at `headroom` bytes above what the program maps
// now, so that a huge allocation fails here as it would on a small machine
// instead of passing unseen.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(std::size_t headroom)
    {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit r = saved_;
        r.rlim_cur = std::min<rlim_t>(saved_.rlim_max, mapped() + headroom);
        setrlimit(RLIMIT_AS, &r);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceCap(const AddressSpaceCap &) = delete;
    AddressSpaceCap &operator=(const AddressSpaceCap &) = delete;

private:
    static std::size_t mapped()
    {
        unsigned long pages = 0;
        if (FILE *f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }
    rlimit saved_{};
};

constexpr std::size_t kHeadroom = std::size_t(768) << 20;

// Every walk of the reader follows the nesting; a small file nested tens of
// thousands deep used to overflow the stack in one of them.
TEST(WordHostile, DeepNestingIsRefused)
{
    const int deep = 100000;
    struct Case {
        const char *what;
        std::string body;
    } cases[] = {
        {"runs in a cell", "<w:tbl><w:tr><w:tc><w:p>" + nested("w:hyperlink", deep, "<w:r><w:t>x</w:t></w:r>") +
                               "</w:p></w:tc></w:tr></w:tbl>"},
        {"content controls around a table",
         nested("w:sdt", deep, "<w:sdtContent><w:tbl><w:tr>" + cell("x") + "</w:tr></w:tbl></w:sdtContent>")},
        {"body text the box search walks", "<w:p>" + nested("w:ins", deep, "<w:r><w:t>x</w:t></w:r>") + "</w:p>"},
        {"text box content",
         "<w:p><w:r><w:pict><v:shape type=\"#_x0000_t202\" style=\"position:absolute;width:90pt;height:30pt\">"
         "<v:textbox><w:txbxContent>" +
             nested("w:customXml", deep, "<w:p><w:r><w:t>x</w:t></w:r></w:p>") +
             "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"},
    };
    for (const Case &c : cases)
        expectRefused(writeDocx(c.body, "deep.docx"), Error::Kind::TooLarge, "嵌套", c.what);
}

// The document and body elements, the content controls, then table, row,
// cell, paragraph, run and text: the text sits exactly at the limit.
TEST(WordHostile, NestingUpToTheLimitIsRead)
{
    const int pairs = (detail::kMaxDepth - 8) / 2;
    ASSERT_EQ(2 + 2 * pairs + 6, detail::kMaxDepth);
    auto body = [&](const std::string &run) {
        return repeat("<w:sdt><w:sdtContent>", pairs) + "<w:tbl><w:tr><w:tc><w:p>" + run +
               "</w:p></w:tc></w:tr></w:tbl>" + repeat("</w:sdtContent></w:sdt>", pairs);
    };
    const std::string run = "<w:r><w:t>深处</w:t></w:r>";

    OpenedDocument doc = OpenedDocument::open(writeDocx(body(run), "limit.docx"));
    ASSERT_EQ(doc.tables().size(), 1u);
    EXPECT_EQ(doc.tables()[0].cellText(1, 1), q("深处"));
    expectRefused(writeDocx(body("<w:hyperlink>" + run + "</w:hyperlink>"), "beyond.docx"), Error::Kind::TooLarge,
                  "嵌套", "one level more");
}

// What a zip entry claims is never allocated beyond the limits, and what it
// really inflates to is checked as it is read.
TEST(WordHostile, SizeLimits)
{
    const std::string main = documentXml("<w:p><w:r><w:t>正文</w:t></w:r></w:p>");
    auto document = [&](std::vector<detail::ZipEntry> more, const char *name) {
        more.insert(more.begin(), {{"[Content_Types].xml", kContentTypes}, {"word/document.xml", main}});
        return writeParts(more, name);
    };
    const std::string atCap(detail::kMaxPartBytes, '\0');

    // A tiny part claiming 2 GiB: the claim alone must cost nothing.
    const QString claims2G = document({{"word/media/a.bin", "tiny"}}, "claims2g.docx");
    claimSize(claims2G, "word/media/a.bin", 0x7FFFFFFF);
    // 8 MB of zeros under a header claiming a thousand bytes.
    const QString lies = document({{"word/media/a.bin", std::string(8 << 20, '\0')}}, "lies.docx");
    claimSize(lies, "word/media/a.bin", 1000);
    // A part too large, with an honest header.
    const QString bigPart = document({{"word/media/a.bin", atCap + '\0'}}, "bigpart.docx");
    // Parts each within the limit that together are not; nothing is read
    // before the claims are summed, so the claims alone make the case.
    std::vector<detail::ZipEntry> five;
    for (int i = 0; i < 5; ++i)
        five.push_back({"word/media/" + std::to_string(i) + ".bin", "x"});
    const QString bigPackage = document(five, "bigpackage.docx");
    for (int i = 0; i < 5; ++i)
        claimSize(bigPackage, QByteArray("word/media/") + QByteArray::number(i) + ".bin", 27u << 20);
    std::vector<detail::ZipEntry> crowd;
    for (std::size_t i = 0; i < detail::kMaxEntries; ++i)
        crowd.push_back({"word/media/" + std::to_string(i), std::string()});
    const QString crowded = document(crowd, "crowded.docx");
    // A file larger than any package we read (sparse: no disk is spent).
    const QString bigFile = tempFile("bigfile.docx");
    {
        QFile f(bigFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04");
        ASSERT_TRUE(f.resize(qint64(detail::kMaxPackageBytes) + 1));
    }

    struct Case {
        const char *what;
        QString path;
        Error::Kind kind;
        const char *says;
    } cases[] = {
        {"claims 2 GiB", claims2G, Error::Kind::TooLarge, "太大"},
        {"inflates beyond its claim", lies, Error::Kind::Damaged, "已损坏"},
        {"part over the limit", bigPart, Error::Kind::TooLarge, "太大"},
        {"package over the limit", bigPackage, Error::Kind::TooLarge, "太大"},
        {"too many entries", crowded, Error::Kind::TooLarge, "太大"},
        {"file over the limit", bigFile, Error::Kind::TooLarge, "太大"},
    };
    // The largest part, and as many entries as allowed, are still read.
    const QString partAtCap = document({{"word/media/a.bin", atCap}}, "atcap.docx");
    crowd.resize(crowd.size() - 2);  // the two parts of every document
    const QString full = document(crowd, "full.docx");

    AddressSpaceCap cap(kHeadroom);
    for (const Case &c : cases)
        expectRefused(c.path, c.kind, c.says, c.what);
    EXPECT_FALSE(errorOf(partAtCap)) << "part at the limit";
    EXPECT_FALSE(errorOf(full)) << "entries at the limit";
}

// Tables, rows and cells all cost memory, so they share one budget; Word's
// widest table at 7,000 rows fits it.
TEST(WordHostile, TableBudget)
{
    auto table = [](int rows, int columns) {
        return "<w:tbl>" + repeat("<w:tr>" + repeat("<w:tc><w:p/></w:tc>", columns) + "</w:tr>", rows) + "</w:tbl>";
    };
    const QString wide = writeDocx(table(7000, 63) + "<w:tbl><w:tr>" + cell("末") + "</w:tr></w:tbl>", "wide.docx");
    OpenedDocument doc = OpenedDocument::open(wide);
    ASSERT_EQ(doc.tables().size(), 2u);
    EXPECT_EQ(doc.tables()[0].rows(), 7000);
    EXPECT_EQ(doc.tables()[0].columns(), 63);
    EXPECT_EQ(doc.tables()[1].cellText(1, 1), q("末"));

    struct Case {
        const char *what;
        std::string body;
    } cases[] = {
        {"one long table", table(8000, 63)},
        {"many small tables", repeat(table(1, 1), 170000)},
        {"rows without cells", "<w:tbl>" + repeat("<w:tr/>", 510000) + "</w:tbl>"},
    };
    for (const Case &c : cases)
        expectRefused(writeDocx(c.body, "table.docx"), Error::Kind::TooLarge, "表格", c.what);
}

// A program reading back a large document of its own passes limits of its
// own: it reads what the defaults refuse, and the defaults stay as they were.
TEST(WordHostile, CallersOwnLimits)
{
    const QString bigPart = writeParts({{"[Content_Types].xml", kContentTypes},
                                        {"word/document.xml", documentXml("<w:p><w:r><w:t>正文</w:t></w:r></w:p>")},
                                        {"word/media/a.bin", std::string(detail::kMaxPartBytes + 1, '\0')}},
                                       "ownpart.docx");
    const QString longTable =
        writeDocx("<w:tbl>" + repeat("<w:tr>" + repeat("<w:tc><w:p/></w:tc>", 63) + "</w:tr>", 8000) + "</w:tbl>", "owntable.docx");
    ReadLimits own;
    own.partBytes = detail::kMaxPartBytes * 4;
    own.packageBytes = detail::kMaxPackageBytes * 4;
    own.tableCells = detail::kMaxTableCells * 4;

    struct Case {
        const char *what;
        QString path;
        std::size_t tables;
    } cases[] = {{"a part over the default", bigPart, 0}, {"a table over the default", longTable, 1}};
    for (const Case &c : cases) {
        expectRefused(c.path, Error::Kind::TooLarge, "太大", c.what);
        try {
            const OpenedDocument doc = OpenedDocument::open(c.path, own);
            EXPECT_EQ(doc.tables().size(), c.tables) << c.what;
            EXPECT_EQ(detail::readPackage(c.path, own).size(), c.tables ? 2u : 3u) << c.what;
        } catch (const Error &e) {
            ADD_FAILURE() << c.what << ": " << e.message().toStdString();
        }
    }
}

// A saved copy carries the changes in the part we read; a package with a
// second main part would keep them where Word does not look.
TEST(WordHostile, TwoMainPartsAreRefused)
{
    const std::string main = documentXml("<w:p><w:r><w:t>正文</w:t></w:r></w:p>");
    auto rels = [](std::vector<std::string> targets) {
        std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (std::size_t i = 0; i < targets.size(); ++i)
            s += "<Relationship Id=\"rId" + std::to_string(i) +
                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"" + targets[i] + "\"/>";
        return s + "</Relationships>";
    };
    auto types = [](const std::string &inner) {
        return "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>" +
               inner + "</Types>";
    };
    auto override = [](const std::string &part, const std::string &type) {
        return "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
    };
    const std::string xmlDefault = "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    const std::string mainTypes = types(xmlDefault + override("/word/document.xml", kMainType));

    // The same name twice (libzip will not write that, so one is renamed).
    const QString twice = writeParts({{"[Content_Types].xml", mainTypes},
                                      {"_rels/.rels", rels({"word/document.xml"})},
                                      {"word/document.xml", main},
                                      {"word/document.xmX", main}},
                                     "twice.docx");
    writeRaw(twice, readRaw(twice).replace("word/document.xmX", "word/document.xml"));

    struct Case {
        const char *what;
        std::vector<detail::ZipEntry> parts;
        bool refused;
    } cases[] = {
        {"the same name in another case",
         {{"[Content_Types].xml", mainTypes}, {"word/document.xml", main}, {"Word/Document.xml", main}},
         true},
        {"two relationships",
         {{"[Content_Types].xml", types(xmlDefault)},
          {"_rels/.rels", rels({"word/document.xml", "word/other.xml"})},
          {"word/document.xml", main},
          {"word/other.xml", main}},
         true},
        {"two overrides",
         {{"[Content_Types].xml", types(xmlDefault + override("/word/document.xml", kMainType) +
                                        override("/word/other.xml", kMainType))},
          {"_rels/.rels", rels({"word/document.xml"})},
          {"word/document.xml", main},
          {"word/other.xml", main}},
         true},
        {"a default type that makes every .xml part a main part",
         {{"[Content_Types].xml", types("<Default Extension=\"XML\" ContentType=\"" + kMainType + "\"/>")},
          {"_rels/.rels", rels({"word/document.xml"})},
          {"word/document.xml", main},
          {"word/styles.xml", "<w:styles/>"}},
         true},
        // The same part named in different ways is one part.
        {"two relationships to one part",
         {{"[Content_Types].xml", types(xmlDefault + override("/WORD/document.xml", kMainType))},
          {"_rels/.rels", rels({"/word/document.xml", "./word/../word/document.xml"})},
          {"word/document.xml", main}},
         false},
        {"the main part found by its content type alone",
         {{"[Content_Types].xml", types(xmlDefault + override("/word/main.xml", kMainType))},
          {"word/main.xml", main}},
         false},
    };
    expectRefused(twice, Error::Kind::Damaged, "重名", "the same name twice");
    for (const Case &c : cases) {
        const QString path = writeParts(c.parts, "two.docx");
        if (c.refused)
            expectRefused(path, Error::Kind::Damaged, "", c.what);
        else
            EXPECT_FALSE(errorOf(path)) << c.what;
    }
}

// Formatting a box gives each of its runs and paragraph marks properties of
// their own, and a box's text includes the boxes nested in it: six nested
// boxes around a million empty paragraphs took gigabytes. A box of a form's
// size is formatted; one beyond the limit is refused with the layer's error.
TEST(WordHostile, TextBoxFormattingBudget)
{
    auto box = [](const std::string &inner) {
        return "<w:p><w:r><w:pict><v:shape type=\"#_x0000_t202\" style=\"position:absolute;width:90pt;height:30pt\">"
               "<v:textbox><w:txbxContent>" +
               inner + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
    };
    {
        const QString path = writeDocx(box(repeat("<w:p><w:r><w:t>x</w:t></w:r></w:p>", 200)), "formbox.docx");
        OpenedDocument doc = OpenedDocument::open(path);
        std::vector<TextBox> boxes = doc.textBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        boxes[0].setFontSize(22);
        boxes[0].setFontColor(0xFF0000);
    }
    std::string inner = repeat("<w:p/>", 1000000);
    for (int i = 0; i < 6; ++i)
        inner = box(inner);
    const QString path = writeDocx(inner, "boxes.docx");
    AddressSpaceCap cap(kHeadroom);
    try {
        OpenedDocument doc = OpenedDocument::open(path);
        std::vector<TextBox> boxes = doc.textBoxes();
        ASSERT_FALSE(boxes.empty());
        for (TextBox &b : boxes) {
            b.setFontSize(22);
            b.setFontColor(0xFF0000);
        }
        ADD_FAILURE() << "formatted";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::TooLarge) << e.what();
        EXPECT_TRUE(e.message().contains(q("文本框"))) << e.what();
    } catch (const std::bad_alloc &) {
        ADD_FAILURE() << "std::bad_alloc";
    }
}

}  // namespace
}  // namespace hostile_test
