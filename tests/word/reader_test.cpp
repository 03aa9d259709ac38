// Opening existing documents: tables as Word counts them, cell texts, and
// clear errors for everything that is not a readable .docx.
#include "wordtest.h"

#include <QFile>

namespace reader_test {
namespace {

using namespace kz::word;
using namespace kz::word::test;

// Declares a type only for the xml extension and no override for the main part. The packages built
// with it normally carry no _rels/.rels either, so these tests also need the reader to find
// word/document.xml without being led there.
const char *kContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

// The body goes in unescaped, so tests can pass markup and raw character references such as &#0;.
// Every prefix used in a body must be declared here, since an undeclared one is a namespace error
// and the test would fail for the wrong reason. The closing w:sectPr stays the last child of
// w:body, where the format wants it.
std::string documentXml(const std::string &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

// Writes just the two parts, with no relationships. Pass a name of its own for each file when
// several are written before the first is opened.
QString writeDocx(const std::string &body, const std::string &name = "hand.docx")
{
    const QString path = tempFile(QString::fromStdString(name));
    detail::writePackage(path, {{"[Content_Types].xml", kContentTypes}, {"word/document.xml", documentXml(body)}});
    return path;
}

// Puts the bytes on disk without any zip around them, for files that are broken on purpose. The
// QFile going out of scope closes the file, so the returned path can be opened at once.
// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value.
QString writeRaw(const QByteArray &bytes, const QString &name)
{
    const QString path = tempFile(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray readRaw(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The content must be block level, a paragraph, table or content control, not bare runs. The
// w:tcPr element is written even when tcPr is empty, and comes first because the format wants
// properties ahead of the content.
std::string cell(const std::string &content, const std::string &tcPr = "")
{
    return "<w:tc><w:tcPr>" + tcPr + "</w:tcPr>" + content + "</w:tc>";
}
std::string p(const std::string &runs) { return "<w:p>" + runs + "</w:p>"; }
// The preserve attribute keeps blanks at both ends, which the " 张 三 " cell depends on. The text is
// not escaped, so a reference like &#xD800; reaches the parser as written.
std::string r(const std::string &text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

// What Word's Range.Text of a cell shows: runs inside links, fields and
// content controls count; deleted text, field codes and text boxes do not.
TEST(WordRead, CellTextsAsWordGivesThem)
{
    // The same box text stands twice, once in mc:Choice and once in mc:Fallback, as Word writes it
    // for old readers. A reader that collected each w:t below the cell would return " 张 三 框内框内"
    // instead of " 张 三 ".
    const std::string textBox =
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData>"
        "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:txbx><w:txbxContent>" +
        p(r("框内")) +
        "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" +
        p(r("框内")) + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    // Cell one joins the linked run and the plain run and drops 删, giving 初二(3)班. Cell two drops
    // the field code PAGE but keeps its result 7, then puts \r between the paragraphs, \t for the
    // tab and \v for the line break: "7\ra\tb\vc". Cell three starts a vertical merge that row two
    // continues.
    const std::string row1 =
        "<w:tr>" +
        cell(p("<w:hyperlink r:id=\"x\">" + r("初二") + "</w:hyperlink><w:del><w:r><w:delText>删</w:delText></w:r></w:del>" +
               r("(3)班"))) +
        cell(p("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
               "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + r("7") +
               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
             p(r("a") + "<w:r><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>")) +
        cell(p(r(" 张 三 ") + textBox), "<w:vMerge w:val=\"restart\"/>") + "</w:tr>";
    // The second cell holds its paragraph inside a content control, which must be looked through.
    // A w:vMerge without a value continues the merge from the row above, so (2,3) is part of (1,3)
    // and no cell of its own.
    const std::string row2 = "<w:tr>" + cell(p("")) + cell("<w:sdt><w:sdtContent>" + p(r("包住")) + "</w:sdtContent></w:sdt>") +
                             cell(p(""), "<w:vMerge/>") + "</w:tr>";
    const std::string nested = "<w:tbl><w:tr>" + cell(p(r("内"))) + "</w:tr></w:tbl>";
    // Rows of one and four cells, so the column count cannot be taken from the first row. The
    // empty paragraph after the nested table is needed because a cell has to end with a paragraph.
    const std::string table2 = "<w:tbl><w:tr>" + cell(p(r("外")) + nested + p("")) + "</w:tr><w:tr>" +
                               cell(p(r("x"))) + cell(p(r("y"))) + cell(p(r("z"))) + cell(p(r("w"))) + "</w:tr></w:tbl>";
    // The first table sits inside a content control at body level, so a search among the direct
    // children of w:body alone would miss it.
    const QString path = writeDocx(p(r("标题")) + "<w:sdt><w:sdtContent><w:tbl>" + row1 + row2 +
                                   "</w:tbl></w:sdtContent></w:sdt>" + p("") + table2 + p(""));

    OpenedDocument doc = OpenedDocument::open(path);
    ASSERT_EQ(doc.tables().size(), 2u);  // the nested table is no top-level table
    const ReadTable &t = doc.tables()[0];
    EXPECT_EQ(t.rows(), 2);
    EXPECT_EQ(t.columns(), 3);
    EXPECT_EQ(t.cellText(1, 1), q("初二(3)班"));
    EXPECT_EQ(t.cellText(1, 2), q("7\ra\tb\vc"));
    EXPECT_EQ(t.cellText(1, 3), q(" 张 三 "));
    EXPECT_EQ(t.cellText(2, 1), q(""));
    EXPECT_EQ(t.cellText(2, 2), q("包住"));
    EXPECT_FALSE(t.hasCell(2, 3));  // covered by the vertical merge
    // A cell that is not there throws, while (2,1), which exists but is empty, returns an empty
    // text. Callers can thus tell the two apart.
    EXPECT_THROW(t.cellText(2, 3), Error);

    const ReadTable &u = doc.tables()[1];
    EXPECT_EQ(u.rows(), 2);
    EXPECT_EQ(u.columns(), 4);  // the longest row
    // The nested table's text counts as part of the outer cell: 外, a paragraph end, 内, a paragraph
    // end, then the empty last paragraph, which adds nothing.
    EXPECT_EQ(u.cellText(1, 1), q("外\r内\r"));
    // A column within columns() need not exist in each row: this one has a single cell although
    // the table is four wide.
    EXPECT_FALSE(u.hasCell(1, 2));
    EXPECT_EQ(u.cellText(2, 4), q("w"));
}

TEST(WordRead, DocumentWithoutTables)
{
    OpenedDocument doc = OpenedDocument::open(writeDocx(p(r("只有文字"))));
    EXPECT_TRUE(doc.tables().empty());
}

// Nothing that is not a readable .docx crashes; each gets its own message,
// in Chinese, naming the file.
TEST(WordRead, BadFilesGiveClearErrors)
{
    // The number at the end of each paragraph keeps the 40 lines from being identical. The main
    // part must still be well over 60 bytes when compressed, or the change made below would land
    // outside it.
    Document good;
    good.lastParagraph().setFontName(q("宋体"));
    for (int i = 0; i < 40; ++i)
        good.insertAfter(q("这是一段用来填充文档的文字，让压缩后的正文足够长。") + QString::number(i) + "\r\n");
    good.addTable(3, 3).cell(1, 1).setText(q("表"));
    const QString goodPath = tempFile("good.docx");
    good.save(goodPath);
    const QByteArray bytes = readRaw(goodPath);

    // A byte changed inside the compressed main part: inflating it or its
    // CRC check fails.
    QByteArray flipped = bytes;
    // The first hit is the name in the entry's own zip header, which is followed by the data. 17
    // is the length of that name, and 60 more bytes lead past the rest of the header into the
    // compressed stream. XOR with a mask that is not zero changes each of the eight bytes.
    const qsizetype at = flipped.indexOf("word/document.xml") + 17 + 60;
    for (qsizetype i = at; i < at + 8; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);

    // The old doc row has nothing but zeros after its first eight bytes, so those alone must
    // settle the kind. The cut row still begins like a zip but has lost the directory at its end,
    // hence Damaged and not NotDocx.
    struct Case {
        const char *what;
        QString path;
        Error::Kind kind;
        const char *says;
    } cases[] = {
        {"missing", tempFile("nothing-here.docx"), Error::Kind::NotFound, "找不到"},
        {"text", writeRaw("just some text, not a zip", "text.docx"), Error::Kind::NotDocx, "不是Word文档"},
        {"empty", writeRaw(QByteArray(), "empty.docx"), Error::Kind::NotDocx, "不是Word文档"},
        {"old doc", writeRaw(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'), "old.docx"),
         Error::Kind::OldFormat, ".docx"},
        {"cut", writeRaw(bytes.left(bytes.size() / 2), "cut.docx"), Error::Kind::Damaged, "已损坏"},
        {"flipped", writeRaw(flipped, "flipped.docx"), Error::Kind::Damaged, "已损坏"},
    };
    // Reaching ADD_FAILURE means open() accepted the file. Only Error is caught, so an exception
    // of another type fails the test too.
    for (const Case &c : cases) {
        try {
            OpenedDocument::open(c.path);
            ADD_FAILURE() << c.what;
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what;
            EXPECT_TRUE(e.message().contains(q(c.says))) << c.what << ": " << e.what();
            EXPECT_TRUE(e.message().contains(detail::fileName(c.path))) << c.what;
        }
    }

    // Zips that are no Word document, or whose main part is no XML.
    const QString zipOnly = tempFile("other.docx");
    detail::writePackage(zipOnly, {{"hello.txt", "hi"}});
    // The main part is there and well formed, but its root is no Word document, which counts as a
    // missing part and not as damage.
    const QString noBody = tempFile("nobody.docx");
    detail::writePackage(noBody, {{"[Content_Types].xml", kContentTypes}, {"word/document.xml", "<root/>"}});
    // Two elements left open make the XML itself unreadable, so this one is Damaged.
    const QString badXml = tempFile("badxml.docx");
    detail::writePackage(badXml, {{"[Content_Types].xml", kContentTypes}, {"word/document.xml", "<w:document><w:body>"}});
    const QString badRels = tempFile("badrels.docx");
    detail::writePackage(badRels, {{"[Content_Types].xml", kContentTypes},
                                   {"_rels/.rels", "<Relationships><Relationship Type=\"x/officeDocument\" "
                                                   "Target=\"/word/main.xml\"/></Relationships>"},
                                   {"word/document.xml", documentXml("")}});
    // Characters no XML holds, which would come back cut at a NUL or as
    // "???" where half a character was: refused, never read otherwise.
    const auto cellOf = [](const std::string &name, const std::string &text, const std::string &tcPr = "") {
        return writeDocx("<w:tbl><w:tr>" + cell(p(r(text)), tcPr) + "</w:tr></w:tbl>", name);
    };
    // The same in a main part of UTF-16, which XML allows as well.
    const auto utf16Cell = [](const std::string &name, const std::string &text) {
        // The declared encoding has to be changed along with the bytes. The text passes through
        // QString, so it must be valid UTF-8 here; half characters can only be given as
        // references.
        const QString xml = QString::fromStdString(documentXml("<w:tbl><w:tr>" + cell(p(r(text))) + "</w:tr></w:tbl>"))
                                .replace("UTF-8", "UTF-16");
        // The mark announces little-endian units, while utf16() hands out units in the machine's
        // own order, so this needs a little-endian machine. Each unit is two bytes, hence the
        // doubled size.
        const QByteArray bytes = QByteArray("\xFF\xFE", 2) +
                                 QByteArray(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
        const QString path = tempFile(QString::fromStdString(name));
        // The length is passed because UTF-16 markup is full of zero bytes: built from the pointer
        // alone, the string would end after the mark and the first "<".
        detail::writePackage(path, {{"[Content_Types].xml", kContentTypes},
                                    {"word/document.xml", std::string(bytes.constData(), bytes.size())}});
        return path;
    };
    // Shows that the UTF-16 package is readable in itself, so the refusals of utf16nul and
    // utf16half below come from their characters.
    EXPECT_EQ(OpenedDocument::open(utf16Cell("utf16.docx", "张三&#x20BB7;")).tables()[0].cellText(1, 1), q("张三𠮷"));
    // NUL is tried in decimal, in hex with extra zeros and in an attribute. The halves row names
    // D842 and DFB7, which as a UTF-16 pair would be U+20BB7, yet each reference must be a whole
    // character by itself. 110000 is one past the highest code point, and cesu and notutf8 hold
    // raw bytes that UTF-8 does not allow.
    struct Zip {
        QString path;
        Error::Kind kind;
        const char *says = "";
    } zips[] = {{zipOnly, Error::Kind::MissingPart},
                {noBody, Error::Kind::MissingPart},
                {badXml, Error::Kind::Damaged},
                {badRels, Error::Kind::MissingPart},
                {cellOf("nul.docx", "张&#0;三"), Error::Kind::Damaged, "无法读取的字符"},
                {cellOf("nulhex.docx", "张&#x000;三"), Error::Kind::Damaged, "无法读取的字符"},
                {cellOf("nulattr.docx", "张三", "<w:shd w:fill=\"a&#0;b\"/>"), Error::Kind::Damaged, "无法读取的字符"},
                {cellOf("half.docx", "张&#xD800;"), Error::Kind::Damaged, "无法读取的字符"},
                {cellOf("halves.docx", "&#xD842;&#xDFB7;"), Error::Kind::Damaged, "无法读取的字符"},
                {cellOf("beyond.docx", "&#x110000;"), Error::Kind::Damaged, "无法读取的字符"},
                {cellOf("cesu.docx", "张\xED\xA0\x80"), Error::Kind::Damaged, "无法读取的字符"},
                {cellOf("notutf8.docx", "\xD5\xC5\xC8\xFD"), Error::Kind::Damaged, "无法读取的字符"},
                {utf16Cell("utf16nul.docx", "张&#0;三"), Error::Kind::Damaged, "无法读取的字符"},
                {utf16Cell("utf16half.docx", "张&#xDFFF;"), Error::Kind::Damaged, "无法读取的字符"}};
    for (const Zip &z : zips) {
        try {
            OpenedDocument::open(z.path);
            ADD_FAILURE() << z.path.toStdString();
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), z.kind) << e.what();
            EXPECT_TRUE(e.message().contains(q(z.says))) << e.what();
            EXPECT_TRUE(e.message().contains(detail::fileName(z.path))) << e.what();
        }
    }
    // Characters XML holds come back as they are, for the callers' own
    // rules to judge: a control character, the replacement mark, a rare
    // character written as a reference, a format character.
    const ReadTable kept = OpenedDocument::open(cellOf("kept.docx", "&#1;&#xFFFD;&#x20BB7;&#8203;&#xFFFE;")).tables()[0];
    // U+0001 and U+FFFE must not be swept up by the refusals above. &#8203; is decimal for 0x200B.
    // The table was copied out because the opened document is a temporary that is gone after its
    // statement.
    EXPECT_EQ(kept.cellText(1, 1), QString(QChar(1)) + QChar(0xFFFD) + q("𠮷") + QChar(0x200B) + QChar(0xFFFE));
    // The untouched file opens, so the cut and flipped cases failed through their changes alone.
    EXPECT_NO_THROW(OpenedDocument::open(goodPath));
}

}  // namespace
}  // namespace reader_test
