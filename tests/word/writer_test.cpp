// New documents: what the saved package holds, read back through the layer's
// own reader and through the XML itself.
#include "wordtest.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <sys/resource.h>

namespace writer_test {
namespace {

using namespace kz::word;
using namespace kz::word::test;

std::vector<pugi::xml_node> bodyParagraphs(const pugi::xml_document &doc)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : doc.child("w:document").child("w:body").children("w:p"))
        out.push_back(n);
    return out;
}

// Millimetres become twips as Word stores them; a 0 leaves the value as it was.
TEST(WordPage, SizesAndMarginsInTwips)
{
    struct Case {
        PageSetup page;
        const char *w, *h, *top, *bottom, *left, *right;
    } cases[] = {
        {{210, 297, 25, 20, 30, 20}, "11906", "16838", "1417", "1134", "1701", "1134"},
        {{210, 294, 30, 30, 30, 30}, "11906", "16668", "1701", "1701", "1701", "1701"},
        // Empty settings fields: nothing written, the A4 defaults stay.
        {{0, 0, 0, 0, 0, 0}, "11906", "16838", "1440", "1440", "1800", "1800"},
        {{297, 0, 0, 15, 0, 0}, "16838", "16838", "1440", "850", "1800", "1800"},
    };
    for (const Case &c : cases) {
        Document doc;
        doc.setPage(c.page);
        const QString path = tempFile("page.docx");
        doc.save(path);
        pugi::xml_document x = part(path);
        pugi::xml_node sect = x.select_node("//w:body/w:sectPr").node();
        EXPECT_EQ(attr(sect, "w:pgSz", "w:w"), c.w);
        EXPECT_EQ(attr(sect, "w:pgSz", "w:h"), c.h);
        EXPECT_EQ(attr(sect, "w:pgMar", "w:top"), c.top);
        EXPECT_EQ(attr(sect, "w:pgMar", "w:bottom"), c.bottom);
        EXPECT_EQ(attr(sect, "w:pgMar", "w:left"), c.left);
        EXPECT_EQ(attr(sect, "w:pgMar", "w:right"), c.right);
    }
}

TEST(WordPage, HeaderLeftAndPageNumberCentredOnEveryPage)
{
    Document doc;
    doc.addPageNumbers();
    doc.setPageHeader(q("实验中学第十届运动会"));
    const QString path = tempFile("hf.docx");
    doc.save(path);

    pugi::xml_document body = part(path);
    pugi::xml_node sect = body.select_node("//w:body/w:sectPr").node();
    EXPECT_EQ(attr(sect, "w:headerReference", "w:type"), "default");
    EXPECT_EQ(attr(sect, "w:footerReference", "w:type"), "default");
    EXPECT_FALSE(sect.child("w:titlePg"));  // the first page is numbered too

    pugi::xml_document hdr = part(path, "word/header1.xml");
    EXPECT_EQ(paraText(hdr.select_node("//w:p").node()), "实验中学第十届运动会");
    EXPECT_EQ(attr(hdr, "//w:p/w:pPr/w:jc"), "left");

    pugi::xml_document ftr = part(path, "word/footer1.xml");
    EXPECT_EQ(attr(ftr, "//w:p/w:pPr/w:jc"), "center");
    EXPECT_NE(std::string(ftr.select_node("//w:instrText").node().text().get()).find("PAGE"), std::string::npos);

    // A document without them has neither part nor reference.
    Document plain;
    const QString p2 = tempFile("plain.docx");
    plain.save(p2);
    for (const auto &e : detail::readPackage(p2))
        EXPECT_TRUE(e.name.find("header") == std::string::npos && e.name.find("footer") == std::string::npos);
}

// A turned page: an empty document simply turns its one section; later a
// change of orientation ends the section there. The paper stays the paper:
// width and height swap, each margin stays on its side of the sheet, and the
// header and page numbers of the first section run on.
TEST(WordPage, LandscapeSections)
{
    Document doc;
    doc.setPage({210, 294, 10, 30, 40, 20});
    doc.setPageHeader(q("运动会"));
    doc.addPageNumbers();
    EXPECT_EQ(doc.orientation(), Orientation::Portrait);
    doc.setOrientation(Orientation::Landscape);
    doc.setOrientation(Orientation::Landscape);  // no change, no break
    EXPECT_EQ(doc.orientation(), Orientation::Landscape);
    Table turned = doc.addTable(2, 2, TableBehavior::Word9, AutoFit::Fixed);
    turned.cell(1, 1).setText(q("横"));
    turned.setSideMargins(0.05);
    doc.setOrientation(Orientation::Portrait);
    doc.addTable(1, 1);  // after the break: the section's last paragraph stays
    EXPECT_EQ(doc.tableCount(), 2);
    const QString path = tempFile("landscape.docx");
    doc.save(path);

    pugi::xml_document x = part(path);
    pugi::xpath_node_set sects = x.select_nodes("//w:sectPr");
    ASSERT_EQ(sects.size(), 2u);
    pugi::xml_node land = sects[0].node();
    EXPECT_EQ(std::string(land.parent().name()), "w:pPr");  // ends the first section
    EXPECT_EQ(attr(land, "w:pgSz", "w:w"), "16668");
    EXPECT_EQ(attr(land, "w:pgSz", "w:h"), "11906");
    EXPECT_EQ(attr(land, "w:pgSz", "w:orient"), "landscape");
    EXPECT_EQ(attr(land, "w:pgMar", "w:top"), "1134");     // the portrait right margin
    EXPECT_EQ(attr(land, "w:pgMar", "w:right"), "1701");   // bottom
    EXPECT_EQ(attr(land, "w:pgMar", "w:bottom"), "2268");  // left
    EXPECT_EQ(attr(land, "w:pgMar", "w:left"), "567");     // top
    EXPECT_EQ(attr(land, "w:headerReference", "w:type"), "default");
    EXPECT_EQ(attr(land, "w:footerReference", "w:type"), "default");
    pugi::xml_node port = sects[1].node();
    EXPECT_EQ(std::string(port.parent().name()), "w:body");
    EXPECT_EQ(attr(port, "w:pgSz", "w:w"), "11906");
    EXPECT_FALSE(port.attribute("w:orient"));
    EXPECT_FALSE(port.child("w:headerReference"));
    EXPECT_FALSE(port.child("w:footerReference"));
    // The turned table fills the turned text width: 294 - 10 - 30 mm.
    int width = 0;
    for (pugi::xpath_node g : x.select_nodes("(//w:tbl)[1]/w:tblGrid/w:gridCol"))
        width += g.node().attribute("w:w").as_int();
    EXPECT_NEAR(width, 16668 - 567 - 1701, 2);
    EXPECT_EQ(OpenedDocument::open(path).tables().at(0).cellText(1, 1), q("横"));
    // Side margins in the cells: the turned table's own, Word's default elsewhere.
    EXPECT_EQ(attr(x, "(//w:tbl)[1]/w:tblPr/w:tblCellMar/w:left", "w:w"), "28");
    EXPECT_EQ(attr(x, "(//w:tbl)[1]/w:tblPr/w:tblCellMar/w:right", "w:w"), "28");
    EXPECT_EQ(attr(x, "(//w:tbl)[2]/w:tblPr/w:tblCellMar/w:left", "w:w"), "108");
}

// Format the last paragraph, append text: line ends make paragraphs in that
// format, and the empty paragraph left at the end is the next one formatted.
TEST(WordAppend, FormatThenTextThenNextFormat)
{
    Document doc;
    doc.lastParagraph().setFontName(q("黑体")).setFontSize(18).setBold(true).setAlignment(Align::Center);
    doc.insertAfter(q("决 赛 成 绩 表\r\n"));
    doc.lastParagraph().setFontName(q("宋体")).setFontSize(10.5).setBold(false).setAlignment(Align::Distribute);
    doc.insertAfter(q("\r\n记录员:____________\r\n"));
    doc.lastParagraph().setAlignment(Align::Justify);
    doc.insertAfter(q("第一行"));
    doc.insertAfter(q("接着\n第二行\r第三行"));  // no line end: the text goes on in the same paragraph
    const QString path = tempFile("append.docx");
    doc.save(path);

    const pugi::xml_document x = part(path);  // kept: the paragraphs point into it
    auto ps = bodyParagraphs(x);
    ASSERT_EQ(ps.size(), 6u);
    EXPECT_EQ(paraText(ps[0]), "决 赛 成 绩 表");
    EXPECT_EQ(attr(ps[0], "w:pPr/w:jc"), "center");
    EXPECT_EQ(attr(ps[0], "w:r/w:rPr/w:rFonts", "w:eastAsia"), "黑体");
    EXPECT_EQ(attr(ps[0], "w:r/w:rPr/w:rFonts", "w:ascii"), "黑体");
    EXPECT_EQ(attr(ps[0], "w:r/w:rPr/w:sz"), "36");
    EXPECT_TRUE(ps[0].select_node("w:r/w:rPr/w:b"));

    EXPECT_EQ(paraText(ps[1]), "");  // the empty line before the recorder line
    EXPECT_EQ(attr(ps[1], "w:pPr/w:jc"), "distribute");
    EXPECT_EQ(attr(ps[1], "w:pPr/w:rPr/w:sz"), "21");  // 10.5 pt
    EXPECT_FALSE(ps[1].select_node("w:pPr/w:rPr/w:b"));
    EXPECT_EQ(paraText(ps[2]), "记录员:____________");
    EXPECT_EQ(attr(ps[2], "w:r/w:rPr/w:rFonts", "w:eastAsia"), "宋体");
    EXPECT_EQ(paraText(ps[3]), "第一行接着");
    EXPECT_FALSE(ps[3].select_node("w:pPr/w:jc"));  // justified is the Normal style's own
    EXPECT_EQ(paraText(ps[4]), "第二行");
    EXPECT_EQ(paraText(ps[5]), "第三行");
    EXPECT_EQ(attr(ps[5], "w:r/w:rPr/w:sz"), "21");
}

// A rule of hyphens reaches the right margin through a tab: a right tab stop
// with a hyphen leader at the text width of the page as set up, carried to
// the paragraphs that follow until it is switched off; a turned section's
// text width is the paper's height less the top and bottom margins.
TEST(WordAppend, HyphensToTheMarginOfThePage)
{
    Document doc;
    doc.setPage({210, 297, 20, 30, 25, 15});
    doc.lastParagraph().setAlignment(Align::Distribute).setHyphensToMargin();
    doc.insertAfter(QString(41, '-') + "\t\r\n");
    doc.lastParagraph().setHyphensToMargin(false);
    doc.insertAfter(q("记录员\r\n"));
    doc.setOrientation(Orientation::Landscape);
    doc.lastParagraph().setHyphensToMargin();
    doc.insertAfter(q("-\t"));
    const QString path = tempFile("margin-tab.docx");
    doc.save(path);

    const pugi::xml_document x = part(path);  // kept: the paragraphs point into it
    auto ps = bodyParagraphs(x);
    ASSERT_EQ(ps.size(), 4u);
    const auto tab = [](const pugi::xml_node &p, const char *name) { return attr(p, "w:pPr/w:tabs/w:tab", name); };
    const auto twips = [](int mm) { return std::lround(mm * 1440 / 25.4); };
    EXPECT_EQ(paraText(ps[0]), std::string(41, '-'));
    EXPECT_TRUE(ps[0].select_node("w:r/w:tab"));
    EXPECT_EQ(tab(ps[0], "w:val"), "right");
    EXPECT_EQ(tab(ps[0], "w:leader"), "hyphen");
    EXPECT_EQ(tab(ps[0], "w:pos"), std::to_string(twips(210) - twips(25) - twips(15)));
    // The stops come before the alignment, as the schema orders them.
    const std::string order = [&] {
        std::string names;
        for (pugi::xml_node n : ps[0].child("w:pPr").children())
            names += std::string(n.name()) + " ";
        return names;
    }();
    EXPECT_LT(order.find("w:tabs"), order.find("w:jc")) << order;
    EXPECT_FALSE(ps[1].select_node("w:pPr/w:tabs"));  // switched off
    EXPECT_FALSE(ps[2].select_node("w:pPr/w:tabs"));
    EXPECT_EQ(tab(ps[3], "w:pos"), std::to_string(twips(297) - twips(20) - twips(30)));
}

// Characters XML cannot hold are dropped; markup characters are escaped;
// tab and "\v" become Word's tab and line break.
TEST(WordAppend, TextIsCleanedAndEscaped)
{
    Document doc;
    QString dirty = q("甲\x01乙\x0c丙") + QChar(0xFFFF) + QChar(0xFFFE) + q("<b>&\"x\"\t丁\v戊");
    doc.insertAfter(dirty);
    Table t = doc.addTable(1, 1);
    t.cell(1, 1).setText(dirty);
    doc.setPageHeader(dirty);
    const QString path = tempFile("clean.docx");
    doc.save(path);

    pugi::xml_document x = part(path);  // strict parse succeeds
    pugi::xml_node p = bodyParagraphs(x)[0];
    EXPECT_EQ(paraText(p), "甲乙丙<b>&\"x\"丁戊");
    EXPECT_TRUE(p.select_node(".//w:tab"));
    EXPECT_TRUE(p.select_node(".//w:br"));
    part(path, "word/header1.xml");

    OpenedDocument back = OpenedDocument::open(path);
    EXPECT_EQ(back.tables()[0].cellText(1, 1), q("甲乙丙<b>&\"x\"\t丁\v戊"));

    // Bytes that are no UTF-8 (overlong, surrogate, cut short) never pass.
    EXPECT_EQ(detail::cleanText(std::string_view("a" "\xC0\x80" "b" "\xED\xA0\x80" "c" "\xEF\xBF\xBF" "d" "\xE4\xB9")), "abcd");
    EXPECT_EQ(detail::cleanText(std::string_view("\xF0\x9F\x8F\x83\x7F")), "\xF0\x9F\x8F\x83\x7F");
}

TEST(WordTables, BehaviourAndFitAsWordMakesThem)
{
    struct Case {
        TableBehavior behavior;
        AutoFit fit;
        const char *widthType;
        bool fixedLayout;
    } cases[] = {
        {TableBehavior::Word8, AutoFit::Fixed, "dxa", true},
        {TableBehavior::Word8, AutoFit::Window, "dxa", true},  // Word 8 ignores the fit
        {TableBehavior::Word9, AutoFit::Fixed, "dxa", true},
        {TableBehavior::Word9, AutoFit::Content, "auto", false},
        {TableBehavior::Word9, AutoFit::Window, "pct", false},
    };
    for (const Case &c : cases) {
        Document doc;
        doc.setPage(PageSetup{210, 294, 30, 30, 30, 30});  // text width 150 mm = 8504 twips
        doc.addTable(2, 4, c.behavior, c.fit);
        const QString path = tempFile("fit.docx");
        doc.save(path);
        // The document must outlive the nodes taken from it.
        const pugi::xml_document xml = part(path);
        pugi::xml_node tbl = xml.select_node("//w:tbl").node();
        EXPECT_EQ(attr(tbl, "w:tblPr/w:tblW", "w:type"), c.widthType);
        EXPECT_EQ(static_cast<bool>(tbl.select_node("w:tblPr/w:tblLayout[@w:type='fixed']")), c.fixedLayout);
        EXPECT_EQ(attr(tbl, "w:tblPr/w:tblBorders/w:insideV"), "single");
        EXPECT_EQ(attr(tbl, "w:tblGrid/w:gridCol[1]", "w:w"), "2126");  // 8504 / 4
        EXPECT_EQ(tbl.select_nodes("w:tr").size(), 2u);
    }
}

// A table takes the place of the empty last paragraph, its cells take that
// paragraph's format, and an empty paragraph in the same format follows it.
// Handles stay valid after later tables: no counter is needed.
TEST(WordTables, AddedAtTheEndAsHandles)
{
    Document doc;
    doc.lastParagraph().setFontName(q("黑体")).setFontSize(12).setAlignment(Align::Justify);
    doc.insertAfter(q("代表队名单\r\n"));
    doc.lastParagraph().setFontName(q("宋体")).setFontSize(12).setAlignment(Align::Center);
    Table first = doc.addTable(2, 3);
    doc.insertAfter(q("之间\r\n"));
    Table second = doc.addTable(1, 2, TableBehavior::Word9, AutoFit::Window);
    Document moved = std::move(doc);  // handles follow the document
    first.cell(2, 3).setText(q("张三\r\n李四"));  // filled after the second table exists
    second.cell(1, 1).setText(q("第二表"));
    EXPECT_EQ(moved.tableCount(), 2);
    EXPECT_EQ(first.rows(), 2);
    EXPECT_EQ(first.columns(), 3);
    EXPECT_EQ(first.cell(2, 3).text(), q("张三\r李四"));
    const QString path = tempFile("tables.docx");
    moved.save(path);

    pugi::xml_document x = part(path);
    std::vector<std::string> order;
    for (pugi::xml_node n : x.child("w:document").child("w:body").children())
        order.push_back(n.name());
    const std::vector<std::string> expected = {"w:p", "w:tbl", "w:p", "w:tbl", "w:p", "w:sectPr"};
    EXPECT_EQ(order, expected);
    pugi::xml_node cellP = x.select_node("//w:tbl[1]/w:tr[2]/w:tc[3]/w:p[2]").node();
    EXPECT_EQ(paraText(cellP), "李四");
    EXPECT_EQ(attr(cellP, "w:pPr/w:jc"), "center");
    EXPECT_EQ(attr(cellP, "w:r/w:rPr/w:rFonts", "w:eastAsia"), "宋体");
    EXPECT_EQ(attr(cellP, "w:r/w:rPr/w:sz"), "24");
    pugi::xml_node after = x.select_node("//w:body/w:tbl[1]/following-sibling::w:p[1]").node();
    EXPECT_EQ(paraText(after), "之间");
    EXPECT_EQ(attr(after, "w:pPr/w:jc"), "center");

    OpenedDocument back = OpenedDocument::open(path);
    ASSERT_EQ(back.tables().size(), 2u);
    EXPECT_EQ(back.tables()[0].cellText(2, 3), q("张三\r李四"));
    EXPECT_EQ(back.tables()[1].cellText(1, 1), q("第二表"));
}

// The field-trials sheet: Word's addressing after each merge, the borders of
// the title, heading and recorder cells, widths, heights, turned text.
TEST(WordTables, TrialsSheetMergesBordersAndAddresses)
{
    const int m = 3;
    Document doc;
    Table t = addTrialsSheet(doc, m, q("田 赛 检 录 表"), q("初中组 男子 跳远 决赛    第(一)组"));

    // Row 1 lost one cell to the caption merge: heading and title moved left.
    EXPECT_EQ(t.rows(), 17);
    EXPECT_EQ(t.columns(), m + 5);
    EXPECT_EQ(t.cell(1, m + 2).text(), q("序号"));
    EXPECT_EQ(t.cell(1, m + 3).text(), q("初中组 男子 跳远 决赛    第(一)组"));
    EXPECT_EQ(t.cell(1, m + 4).text(), q("田 赛 检 录 表"));
    EXPECT_FALSE(t.hasCell(1, m + 5));
    EXPECT_FALSE(t.hasCell(2, 1));      // under the recorder cell
    EXPECT_FALSE(t.hasCell(6, m + 3));  // under 前三轮成绩
    EXPECT_EQ(t.cell(6, m + 2).text(), q("2"));
    EXPECT_EQ(t.cell(5, m + 3).text(), q("前三轮成绩"));
    EXPECT_THROW(t.cell(6, m + 3), Error);

    const QString path = tempFile("trials.docx");
    doc.save(path);
    OpenedDocument back = OpenedDocument::open(path);
    const ReadTable &r = back.tables().at(0);
    EXPECT_EQ(r.rows(), 17);
    EXPECT_EQ(r.columns(), m + 5);
    EXPECT_EQ(r.cellText(1, m + 4), q("田 赛 检 录 表"));
    EXPECT_EQ(r.cellText(1, 1), q("记录员:____________ "));
    EXPECT_EQ(r.cellText(1, m + 1), q("1"));  // the first athlete next to the captions
    EXPECT_EQ(r.cellText(3, 2), q("选手3"));  // the last beside the recorder
    EXPECT_EQ(r.cellText(10, m + 3), q("45轮成绩"));
    EXPECT_EQ(r.cellText(11, m + 2), q("5"));
    EXPECT_FALSE(r.hasCell(17, 1));
    EXPECT_THROW(r.cellText(17, 1), Error);

    pugi::xml_document x = part(path);
    pugi::xml_node tbl = x.select_node("//w:tbl").node();
    // Grid: 0.5 cm columns, 0.6 cm caption columns; rows at least their height.
    EXPECT_EQ(attr(tbl, "w:tblGrid/w:gridCol[1]", "w:w"), "283");
    EXPECT_EQ(attr(tbl, "w:tblGrid/w:gridCol[5]", "w:w"), "340");
    EXPECT_EQ(attr(tbl, "w:tblGrid/w:gridCol[6]", "w:w"), "340");
    EXPECT_EQ(attr(tbl, "w:tr[4]/w:trPr/w:trHeight"), "1247");  // 2.2 cm
    EXPECT_EQ(attr(tbl, "w:tr[16]/w:trPr/w:trHeight"), "340");  // 0.6 cm
    // Caption cell of row 1 spans the two caption columns.
    pugi::xml_node caption = tbl.select_node("w:tr[1]/w:tc[5]").node();
    EXPECT_EQ(attr(caption, "w:tcPr/w:gridSpan"), "2");
    EXPECT_EQ(attr(caption, "w:tcPr/w:tcW", "w:w"), "680");
    // Title column: a vertical merge over 17 rows without any line; the
    // heading beside it lost its ends and the edge it shares with the title.
    for (int row = 1; row <= 17; ++row) {
        pugi::xml_node tr = tbl.select_node(("w:tr[" + std::to_string(row) + "]").c_str()).node();
        pugi::xml_node title = tr.last_child();
        EXPECT_EQ(std::string(title.select_node("w:tcPr/w:vMerge").node().attribute("w:val").value()),
                  row == 1 ? "restart" : "");
        EXPECT_TRUE(title.select_node("w:tcPr/w:vMerge"));
        EXPECT_EQ(attr(title, "w:tcPr/w:tcBorders/w:left"), "nil");
        EXPECT_EQ(attr(title, "w:tcPr/w:tcBorders/w:right"), "nil");
        pugi::xml_node heading = title.previous_sibling("w:tc");
        EXPECT_EQ(attr(heading, "w:tcPr/w:tcBorders/w:right"), "nil");
        EXPECT_EQ(attr(heading, "w:tcPr/w:tcBorders/w:left"), "");
        EXPECT_EQ(attr(heading, "w:tcPr/w:vAlign"), "");  // top is Word's default
        pugi::xml_node recorder = tr.child("w:tc");
        EXPECT_EQ(attr(recorder, "w:tcPr/w:tcBorders/w:left"), "nil");
        EXPECT_EQ(attr(recorder, "w:tcPr/w:tcBorders/w:right"), "");  // its edge with the last athlete stays
        EXPECT_EQ(attr(recorder, "w:tcPr/w:textDirection"), "tbRl");
        EXPECT_EQ(attr(recorder, "w:tcPr/w:tcMar/w:left", "w:w"), "0");
        EXPECT_EQ(attr(recorder, "w:tcPr/w:vAlign"), "center");
    }
    EXPECT_EQ(attr(tbl, "w:tr[1]/w:tc[last()]/w:tcPr/w:tcBorders/w:top"), "nil");
    EXPECT_EQ(attr(tbl, "w:tr[17]/w:tc[last()]/w:tcPr/w:tcBorders/w:bottom"), "nil");
    EXPECT_EQ(attr(tbl, "w:tr[1]/w:tc[last()-1]/w:tcPr/w:tcBorders/w:top"), "nil");
    EXPECT_EQ(attr(tbl, "w:tr[17]/w:tc[last()-1]/w:tcPr/w:tcBorders/w:bottom"), "nil");
    // Title at 16 pt, the rest at the paragraph's 10.5 pt; heading left-aligned.
    EXPECT_EQ(attr(tbl, "w:tr[1]/w:tc[last()]/w:p/w:r/w:rPr/w:sz"), "32");
    EXPECT_EQ(attr(tbl, "w:tr[2]/w:tc[2]/w:p/w:pPr/w:rPr/w:sz"), "21");
    EXPECT_EQ(attr(tbl, "w:tr[1]/w:tc[last()-1]/w:p/w:pPr/w:jc"), "left");
    EXPECT_EQ(attr(tbl, "w:tr[2]/w:tc[2]/w:p/w:pPr/w:jc"), "center");
}

// Merges as the records table and the total-score table make them: the
// right-hand pair first keeps the addresses still to be merged valid.
TEST(WordTables, MergesInWordsOrder)
{
    Document doc;
    Table t = doc.addTable(3, 5);
    const char *heads[][3] = {{"1", "1", "项目\\组别"}, {"1", "2", "男子组"}, {"1", "4", "女子组"},
                              {"2", "2", "姓名"},       {"2", "3", "成绩"},   {"2", "4", "姓名"},
                              {"2", "5", "成绩"}};
    for (auto &h : heads)
        t.cell(std::atoi(h[0]), std::atoi(h[1])).setText(q(h[2]));
    t.cell(1, 4).merge(t.cell(1, 5));
    t.cell(1, 2).merge(t.cell(1, 3));
    t.cell(1, 1).merge(t.cell(2, 1));
    EXPECT_EQ(t.cell(1, 3).text(), q("女子组"));
    EXPECT_FALSE(t.hasCell(1, 4));
    EXPECT_FALSE(t.hasCell(2, 1));
    EXPECT_EQ(t.cell(2, 2).text(), q("姓名"));

    // Merging two cells that both hold text keeps both, one paragraph each;
    // a block of 2 x 2 becomes one cell.
    t.cell(3, 1).setText(q("甲"));
    t.cell(3, 2).setText(q("乙"));
    t.cell(3, 1).merge(t.cell(3, 2));
    EXPECT_EQ(t.cell(3, 1).text(), q("甲\r乙"));

    Table u = doc.addTable(3, 3);
    u.cell(3, 3).merge(u.cell(2, 2));  // from the other corner
    EXPECT_TRUE(u.hasCell(2, 2));
    EXPECT_FALSE(u.hasCell(2, 3));
    EXPECT_FALSE(u.hasCell(3, 2));
    EXPECT_EQ(u.columns(), 3);

    const QString path = tempFile("merges.docx");
    doc.save(path);
    OpenedDocument back = OpenedDocument::open(path);
    const ReadTable &r = back.tables()[0];
    EXPECT_EQ(r.columns(), 5);  // the import's "exactly 5 columns" still holds
    EXPECT_EQ(r.cellText(1, 1), q("项目\\组别"));
    EXPECT_EQ(r.cellText(1, 2), q("男子组"));
    EXPECT_EQ(r.cellText(1, 3), q("女子组"));
    EXPECT_EQ(r.cellText(2, 5), q("成绩"));
    EXPECT_EQ(r.cellText(3, 1), q("甲\r乙"));
    pugi::xml_document x = part(path);
    EXPECT_EQ(attr(x, "//w:tbl[2]/w:tr[2]/w:tc[2]/w:tcPr/w:gridSpan"), "2");
    EXPECT_EQ(attr(x, "//w:tbl[2]/w:tr[2]/w:tc[2]/w:tcPr/w:vMerge"), "restart");
    EXPECT_TRUE(x.select_node("//w:tbl[2]/w:tr[3]/w:tc[2]/w:tcPr/w:vMerge"));
}

TEST(WordTables, BadAddressesAndMergesThrow)
{
    Document doc;
    Table t = doc.addTable(2, 3);
    t.cell(1, 2).merge(t.cell(1, 3));
    struct Case {
        int row, col;
    } outside[] = {{0, 1}, {3, 1}, {1, 0}, {1, 3}, {2, 4}};
    for (const Case &c : outside) {
        EXPECT_FALSE(t.hasCell(c.row, c.col));
        try {
            t.cell(c.row, c.col);
            ADD_FAILURE() << c.row << "," << c.col;
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), Error::Kind::NoSuchCell);
            EXPECT_TRUE(e.message().contains(q("单元格")));
        }
    }
    // Row 2 is cut where row 1 is not: no rectangle.
    try {
        t.cell(1, 1).merge(t.cell(2, 2));
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::BadMerge);
    }
    Table other = doc.addTable(1, 1);
    EXPECT_THROW(t.cell(1, 1).merge(other.cell(1, 1)), Error);
    EXPECT_THROW(t.setColumnWidth(4, 1), Error);
    // Word holds 63 columns at most; nothing is added for a size it refuses.
    for (auto [rows, cols] : {std::pair{1, 64}, std::pair{0, 3}, std::pair{2, 0}}) {
        try {
            doc.addTable(rows, cols);
            ADD_FAILURE() << rows << "x" << cols;
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), Error::Kind::BadTable);
        }
    }
    EXPECT_EQ(doc.tableCount(), 2);
    EXPECT_EQ(doc.addTable(1, 63).columns(), 63);
    EXPECT_THROW(t.setRowHeight(3, 1), Error);
}

// A page break goes at the end of the text before the next table, so every
// turned sheet but the first starts a page.
TEST(WordTables, PageBreakBeforeTable)
{
    Document doc;
    addTrialsSheet(doc, 1, q("田 赛 检 录 表"), q("甲"));
    addTrialsSheet(doc, 2, q("田 赛 检 录 表"), q("乙"));
    const QString path = tempFile("breaks.docx");
    doc.save(path);
    pugi::xml_document x = part(path);
    EXPECT_EQ(x.select_nodes("//w:br[@w:type='page']").size(), 1u);
    pugi::xml_node br = x.select_node("//w:body/w:p[w:r/w:br[@w:type='page']]").node();
    EXPECT_STREQ(br.previous_sibling().name(), "w:tbl");
    EXPECT_STREQ(br.next_sibling().name(), "w:tbl");
    OpenedDocument back = OpenedDocument::open(path);
    ASSERT_EQ(back.tables().size(), 2u);
    EXPECT_EQ(back.tables()[0].columns(), 6);  // one athlete: six columns
    EXPECT_EQ(back.tables()[1].columns(), 7);
}

TEST(WordDocument, DiscardAndUnwritablePath)
{
    Document doc;
    doc.insertAfter(q("取消"));
    doc.discard();
    EXPECT_FALSE(doc.isOpen());
    try {
        doc.save(tempFile("never.docx"));
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::Closed);
    }
    EXPECT_THROW(doc.insertAfter(q("x")), Error);

    Document other;
    try {
        other.save(kz::test::tempRoot() + "/no/such/folder/x.docx");
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::Write);
        EXPECT_TRUE(e.message().startsWith(q("无法保存文档")));
    }
}

// A document of some size, so that its bytes take several writes' room.
Document sizeableDocument()
{
    Document doc;
    for (int i = 0; i < 200; ++i)
        doc.insertAfter(q("第") + QString::number(i) + q("行：运动会成绩表，内容足够长，每行都不同。\r\n"));
    return doc;
}

QStringList folderFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A full or failing disk for the saves of this scope: after `room` bytes
// every write fails with `number`.
class WriteFault {
public:
    WriteFault(int number, std::size_t room)
    {
        number_ = number;
        room_ = room;
        saved_ = detail::writeCall();
        detail::writeCall() = [](int fd, const void *data, std::size_t size) -> ssize_t {
            if (room_ == 0) {
                errno = number_;
                return -1;
            }
            const std::size_t n = std::min(size, room_);
            const ssize_t written = ::write(fd, data, n);
            if (written > 0)
                room_ -= std::size_t(written);
            return written;
        };
    }
    ~WriteFault() { detail::writeCall() = saved_; }

private:
    static inline int number_ = 0;
    static inline std::size_t room_ = 0;
    detail::WriteCall saved_;
};

// A save that fails names the cause, as the data file's messages do, and
// leaves neither a part of the new file nor a temporary one; a document it was
// to replace stays as it was.
TEST(WordSave, AFailedWriteNamesItsCauseAndLeavesNothing)
{
    struct Case {
        const char *what;
        int number;
        const char *cause;
    };
    const Case cases[] = {
        {"disk full", ENOSPC, "磁盘已满。请腾出磁盘空间后再试。"},
        {"quota used up", EDQUOT, "磁盘已满。请腾出磁盘空间后再试。"},
        {"disk error", EIO, "读写磁盘时出错。请检查磁盘后再试。"},
        {"something else", EINVAL, "系统错误号22。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = kz::test::freshDir("save");
        const QString fresh = folder + q("/新文档.docx");
        const QString replaced = folder + q("/旧文档.docx");
        {
            QFile old(replaced);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        WriteFault fault(c.number, 1000);
        for (const QString &path : {fresh, replaced}) {
            Document doc = sizeableDocument();
            try {
                doc.save(path);
                ADD_FAILURE() << "saved";
            } catch (const Error &e) {
                EXPECT_EQ(e.kind(), Error::Kind::Write);
                EXPECT_EQ(e.message(), q("无法保存文档“") + path + q("”：") + q(c.cause));
            }
        }
        EXPECT_EQ(folderFiles(folder), QStringList{q("旧文档.docx")});
        QFile old(replaced);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
    }
}

// The file size limit of the process, as a real system call meets it: the
// write is refused with EFBIG.
TEST(WordSave, AFileTooLargeForTheSystemIsNamed)
{
    const QString folder = kz::test::freshDir("save");
    const QString path = folder + q("/大文档.docx");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        Document doc = sizeableDocument();
        doc.save(path);
    } catch (const Error &e) {
        message = e.message();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, q("无法保存文档“") + path + q("”：文件太大，超出了磁盘或系统允许的大小。"));
    EXPECT_EQ(folderFiles(folder), QStringList{});
}

}  // namespace
}  // namespace writer_test
