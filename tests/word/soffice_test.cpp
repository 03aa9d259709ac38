// A real word processor accepts what we write: LibreOffice turns a document
// using every writer feature, a filled certificate and both templates into
// PDF, and the Chinese texts, pages and page numbers are found in it.
// One soffice run converts all of them (each start costs seconds).
#include "wordtest.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace soffice_test {
namespace {

using namespace kz::word;
using namespace kz::word::test;

// Returns 0 when the tool's output has no page line, so a failed run shows up as a wrong count in
// the caller's comparison.
int pdfPages(const QString &pdf)
{
    const QString info = kz::test::runTool("pdfinfo", {pdf});
    QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Every writer feature: page, header, footer, formats, the three kinds of
// table, merges, borders, turned sheets each on its own page.
void writeBooklet(const QString &path)
{
    Document doc;
    doc.setPage(PageSetup{210, 294, 30, 30, 30, 30});
    doc.addPageNumbers();
    doc.setPageHeader(q("实验中学第十届田径运动会"));
    // Format first, text second: the settings go to the last paragraph and insertAfter then fills
    // it. The line end closing each text leaves a new last paragraph, so the next settings do not
    // touch what is already written.
    doc.lastParagraph().setFontName(q("黑体")).setFontSize(18).setAlignment(Align::Center);
    doc.insertAfter(q("决 赛 成 绩 表\r\n"));
    doc.lastParagraph().setFontName(q("宋体")).setFontSize(12).setBold(false).setAlignment(Align::Left);
    doc.insertAfter(q("\r\n初中组 男子 100米 决赛\r\n"));
    doc.lastParagraph().setAlignment(Align::Center);
    Table lanes = doc.addTable(6, 9, TableBehavior::Word9, AutoFit::Fixed);
    // Row r takes labels[r - 1] and column c takes numerals[c - 2], so column 2 is 第一道 and column
    // 9 is 第八道. Column 1 holds the labels, with 道次 in the corner.
    const char *labels[] = {"道次", "号码", "姓名", "班级", "成绩", "备注"};
    for (int r = 1; r <= 6; ++r)
        lanes.cell(r, 1).setText(q(labels[r - 1]));
    const char *numerals[] = {"一", "二", "三", "四", "五", "六", "七", "八"};
    for (int c = 2; c <= 9; ++c)
        lanes.cell(1, c).setText(q("第") + q(numerals[c - 2]) + q("道"));
    // A line end within a cell's text makes two paragraphs there; both names of the next cell are
    // looked for in the PDF.
    lanes.cell(2, 4).setText(q("0301\r\n0302"));
    lanes.cell(3, 4).setText(q("王小明\r\n李小红"));
    doc.lastParagraph().setFontSize(12).setAlignment(Align::Justify);
    doc.insertAfter(q("\r\n记录员:____________\r\n"));
    doc.lastParagraph().setFontSize(10.5).setAlignment(Align::Distribute);
    doc.insertAfter(q("\r\n-----------------------------------------\r\n"));
    doc.lastParagraph().setFontSize(12).setAlignment(Align::Center);
    Table list = doc.addTable(3, 7, TableBehavior::Word9, AutoFit::Window);
    list.cell(1, 1).setText(q("序号"));
    list.cell(2, 3).setText(q("赵六"));
    // The third kind of table, with behaviour and fitting left at their defaults.
    Table records = doc.addTable(3, 5);
    records.cell(1, 1).setText(q("项目\\组别"));
    records.cell(1, 2).setText(q("男子组"));
    records.cell(1, 4).setText(q("女子组"));
    records.cell(3, 1).setText(q("跳高"));
    // The right pair is merged before the left one. In Word a merge across columns renumbers the
    // cells to its right, so merging 2 and 3 first would turn the women's pair into 3 and 4. The
    // texts are set earlier for the same reason, while the plain grid numbers still hold.
    records.cell(1, 4).merge(records.cell(1, 5));
    records.cell(1, 2).merge(records.cell(1, 3));
    records.cell(1, 1).merge(records.cell(2, 1));
    // Each of the three calls adds one turned sheet on its own page, which with the first page
    // makes the four pages expected of the PDF.
    Table sheet = addTrialsSheet(doc, 8, q("田 赛 检 录 表"), q("初中组 男子 跳远 决赛    第(一)组"));
    sheet.cell(1, 1).setFontName(q("黑体"));
    addTrialsSheet(doc, 4, q("田 赛 检 录 表"), q("初中组 女子 铅球 决赛    第(二)组"));
    addTrialsSheet(doc, 1, q("田 赛 检 录 表"), q("初中组 女子 铅球 决赛    第(三)组"));
    doc.save(path);
}

TEST(WordLibreOffice, OpensWhatWeWrite)
{
    // A machine without LibreOffice fails here; the test is not skipped silently.
    ASSERT_TRUE(QFileInfo::exists("/usr/bin/soffice")) << "LibreOffice (soffice) is needed for this test";
    const QString dir = kz::test::freshDir("soffice");
    const QString booklet = dir + "/booklet.docx";
    writeBooklet(booklet);

    OpenedDocument cert = OpenedDocument::open(kz::test::programDir() + "/Awards1.docx");
    // Every box loses its fill, including those whose text stays. Three boxes are found by name,
    // the note by how its text begins, and that one is emptied so that it does not show on the
    // certificate.
    for (TextBox &b : cert.textBoxes()) {
        b.removeFill();
        if (b.name() == q("班级+姓名"))
            b.setText(q("初二(3)班 张三"));
        else if (b.name() == q("日期"))
            b.setText(q("2009年1月5日"));
        else if (b.name() == q("名次"))
            b.setText(q("第 一 名"));
        else if (b.text().startsWith(q("说明")))
            b.setText(QString());
    }
    const QString certificate = dir + "/certificate.docx";
    cert.saveAs(certificate);
    // QFile::copy does not overwrite and only returns false when the target exists, so this counts
    // on the directory being fresh.
    QFile::copy(kz::test::programDir() + "/Awards1.docx", dir + "/Awards1.docx");
    QFile::copy(kz::test::programDir() + "/Awards2.docx", dir + "/Awards2.docx");

    const QString out = dir + "/pdf";
    QDir().mkpath(out);
    // Each PDF takes the base name of its input, so the four inputs need different names to keep
    // their results apart in one folder.
    kz::test::sofficeConvert(dir, "pdf", out, {booklet, certificate, dir + "/Awards1.docx", dir + "/Awards2.docx"});

    const QString bookletPdf = out + "/booklet.pdf";
    ASSERT_TRUE(QFileInfo::exists(bookletPdf));
    // Page one and then one page for each turned sheet.
    EXPECT_EQ(pdfPages(bookletPdf), 4);
    // The expected texts are written without blanks although the document has them, as in 决 赛 成 绩
    // 表. The comparison relies on pdfText giving the text without blanks.
    const QString first = kz::test::pdfText(bookletPdf, 1);
    for (const char *text : {"实验中学第十届田径运动会", "决赛成绩表", "初中组男子100米决赛", "第一道", "第八道",
                             "王小明", "李小红", "记录员:____________", "序号", "赵六", "项目\\组别", "男子组",
                             "女子组", "跳高"})
        EXPECT_TRUE(first.contains(q(text))) << text;
    // The footer comes last in the page's text, so the page number must be its end.
    EXPECT_TRUE(first.endsWith("1")) << first.right(20).toStdString();  // the page number
    // The turned sheets must carry the same header as page one and go on with its numbering.
    for (int page = 2; page <= 4; ++page) {
        const QString sheet = kz::test::pdfText(bookletPdf, page);
        EXPECT_TRUE(sheet.contains(q("实验中学第十届田径运动会"))) << page;
        EXPECT_TRUE(sheet.endsWith(QString::number(page))) << page << ": " << sheet.right(20).toStdString();
        for (const char *text : {"田赛检录表", "序号", "前三轮成绩", "备注", "记录员"})
            EXPECT_TRUE(sheet.contains(q(text))) << page << " " << text;
    }

    const QString certPdf = out + "/certificate.pdf";
    ASSERT_TRUE(QFileInfo::exists(certPdf));
    // A second page would mean that the filled texts pushed the layout apart.
    EXPECT_EQ(pdfPages(certPdf), 1);
    const QString certText = kz::test::pdfText(certPdf);
    // Digits in vertical text are turned, and come out of the PDF apart from
    // the characters around them.
    for (const char *text : {"初二", "班张三", "第一名", "特发此状", "2009", "年", "月", "日"})
        EXPECT_TRUE(certText.contains(q(text))) << text << ": " << certText.toStdString();
    // The note's text must be gone from the page, which shows that emptying the box reached the
    // saved file.
    EXPECT_FALSE(certText.contains(q("说明")));
    // The untouched templates must convert too, with their 日期 box still showing its own text.
    for (const char *file : {"Awards1.pdf", "Awards2.pdf"}) {
        EXPECT_EQ(pdfPages(out + "/" + file), 1) << file;
        EXPECT_TRUE(kz::test::pdfText(out + "/" + file).contains(q("日期"))) << file;
    }
}

// A template edited and saved in LibreOffice keeps its variables: its text
// boxes come back as rectangles holding text, at the same places.
TEST(WordLibreOffice, TemplateSavedByLibreOfficeKeepsItsBoxes)
{
    ASSERT_TRUE(QFileInfo::exists("/usr/bin/soffice")) << "LibreOffice (soffice) is needed for this test";
    const QString dir = kz::test::freshDir("soffice-docx");
    const QString out = dir + "/out";
    QDir().mkpath(out);
    // The part after the colon names the LibreOffice export filter. The result keeps the name
    // Awards2.docx, so it goes to a folder of its own.
    kz::test::sofficeConvert(dir, "docx:MS Word 2007 XML", out, {kz::test::programDir() + "/Awards2.docx"});
    OpenedDocument ours = OpenedDocument::open(kz::test::programDir() + "/Awards2.docx");
    OpenedDocument saved = OpenedDocument::open(out + "/Awards2.docx");
    std::vector<TextBox> a = ours.textBoxes(), b = saved.textBoxes();
    // Stops the test on a difference, since the loop reads b[i] for each index of a. Boxes are
    // compared by position in the list, so their order must survive as well.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name(), b[i].name());
        // Places and sizes may move a little when another program converts and rounds them, so
        // half a unit is allowed; names and font sizes must match exactly.
        EXPECT_NEAR(a[i].left(), b[i].left(), 0.5) << i;
        EXPECT_NEAR(a[i].top(), b[i].top(), 0.5) << i;
        EXPECT_NEAR(a[i].width(), b[i].width(), 0.5) << i;
        EXPECT_NEAR(a[i].height(), b[i].height(), 0.5) << i;
        EXPECT_EQ(a[i].fontSize(), b[i].fontSize()) << i;
    }
    // And it can still be filled in.
    for (TextBox &box : b)
        if (box.name() == q("日期")) {
            // The vector holds copies of the boxes, yet the changes must reach the document they
            // came from: saveAs is called on saved, not on the boxes.
            box.setText(q("2009年1月5日"));
            box.removeFill();
            box.bringToFront();
        }
    saved.saveAs(dir + "/filled.docx");
    // Opened again from disk, so the check sees what was written and not what the earlier objects
    // still hold.
    OpenedDocument filled = OpenedDocument::open(dir + "/filled.docx");
    std::vector<TextBox> again = filled.textBoxes();
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const TextBox &t) { return t.text() == q("2009年1月5日"); }));
}

}  // namespace
}  // namespace soffice_test
