// The four check-in sheet layouts, saved and read back: the tables with their
// cells in place, the text blocks around the flowing ones, and the pages the
// turned ones stand on.
#include "sheets/checkin.h"

#include "../word/wordtest.h"

#include <QStringList>

namespace layouts_test {
namespace {

using namespace kz::sheets;
using kz::word::Document;
using kz::word::OpenedDocument;
using kz::word::ReadTable;
using kz::word::test::paraText;
using kz::word::test::part;
using kz::word::test::q;
using kz::word::test::tempFile;

// The order doubles as the key for every text: athlete(7) has order 7, bib 1007 and name 选手7, so a
// cell read back tells which entry landed there. In the lanes tests the same number is the lane.
Entry athlete(int order)
{
    return {order, QString::number(1000 + order), q("选手") + QString::number(order), q("初一(2)")};
}

// Orders run from 1 to count without gaps. Tests that need a gap, an empty lane or an order out of
// range build their own list or add to this one.
std::vector<Entry> athletes(int count)
{
    std::vector<Entry> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(athlete(i));
    return out;
}

// An empty title stands for a kind of sheet that has none. The heat number reaches the sheets as a
// Chinese numeral or as digits, so tests pass 1, 2, 10 and 11 to see both forms.
HeatHeading heading(const char *title = "径 赛 检 录 表", int heat = 1)
{
    return {q(title), q("初中组 男子 100米 决赛"), heat, q("秒")};
}

// Keeps both ways into one saved file: the path for checks on the raw XML, the opened document for
// checks on table cells.
struct Saved {
    QString path;
    OpenedDocument opened;
};

// The document must be written before it is opened again, so the expectations see what is in the
// file and not the state in memory.
Saved save(Document &doc, const char *name)
{
    const QString path = tempFile(name);
    doc.save(path);
    return {path, OpenedDocument::open(path)};
}

// The body in order: a paragraph as its text, a table as "<table>".
QStringList body(const QString &path)
{
    pugi::xml_document x = part(path);
    QStringList out;
    // Walks the direct children of the body, so paragraphs inside table cells are not listed and a
    // table counts as one item. Other elements, such as the closing section properties, are passed
    // over.
    for (pugi::xml_node n : x.child("w:document").child("w:body").children()) {
        if (std::string(n.name()) == "w:p")
            out << QString::fromStdString(paraText(n));
        else if (std::string(n.name()) == "w:tbl")
            out << "<table>";
    }
    return out;
}

// Every section's orientation, in document order ("P" or "L").
QString sections(const QString &path)
{
    pugi::xml_document x = part(path);
    QString out;
    // A section's properties stand at its end: in the last paragraph for earlier sections,
    // directly in the body for the last one. The search at any depth finds both, in the order of
    // the sections. A missing orientation reads as an empty string and so counts as portrait.
    for (pugi::xpath_node s : x.select_nodes("//w:sectPr"))
        out += std::string(s.node().child("w:pgSz").attribute("w:orient").value()) == "landscape" ? "L" : "P";
    return out;
}

// Row r, counted from 1, as its cell texts, with "-" where hasCell finds no cell. A cell that
// spans columns takes one place, so a title across all 17 columns comes back as a list of one.
QStringList row(const ReadTable &t, int r)
{
    QStringList out;
    // The index counts the cells of the row, not grid columns: the first heading row of a trials
    // table yields 14 labels for 17 columns. Running up to columns() is therefore enough for any
    // row, and the surplus turns into "-".
    for (int c = 1; c <= t.columns(); ++c)
        out << (t.hasCell(r, c) ? t.cellText(r, c) : QStringLiteral("-"));
    // Drops the places past the last cell, and also cells at the end that are merged into the row
    // above. Empty cells are kept as empty strings, so the size of the list still shows them.
    while (!out.isEmpty() && out.back() == "-")
        out.pop_back();
    return out;
}

TEST(LanesSheet, OneColumnPerLaneWithItsAthlete)
{
    Document doc;
    std::vector<Entry> entries;
    // Lanes 2 to 7 of eight are filled, which leaves an empty column at either edge to check. The
    // loop starts at 2, so entries[1] below is lane 3.
    for (int lane = 2; lane <= 7; ++lane)
        entries.push_back(athlete(lane));
    entries[1].bib = q("1003\r\n1013");  // a relay team in lane 3
    entries[1].name = q("甲\r\n乙");
    const LanesOutcome out = appendLanesSheet(doc, heading(), entries, 8, SheetParams::document());
    EXPECT_EQ(out.status, LanesOutcome::Status::Written);
    EXPECT_EQ(out.laneCount, 8);

    Saved s = save(doc, "lanes.docx");
    ASSERT_EQ(s.opened.tables().size(), 1u);
    const ReadTable &t = s.opened.tables()[0];
    EXPECT_EQ(t.rows(), 6);
    // One column of labels and eight lanes, so lane n stands in column n + 1.
    EXPECT_EQ(t.columns(), 9);
    EXPECT_EQ(row(t, 1).join('|'), q("道次|第一道|第二道|第三道|第四道|第五道|第六道|第七道|第八道"));
    // The empty field after the label is lane 1, the one at the end lane 8. The line break of the
    // relay team reads back as a single \r within one cell, so the team does not take a second
    // column.
    EXPECT_EQ(row(t, 2).join('|'), q("号码||1002|1003\r1013|1004|1005|1006|1007|"));
    EXPECT_EQ(row(t, 3).join('|'), q("姓名||选手2|甲\r乙|选手4|选手5|选手6|选手7|"));
    EXPECT_EQ(row(t, 4).join('|'), q("班级||初一(2)|初一(2)|初一(2)|初一(2)|初一(2)|初一(2)|"));
    EXPECT_EQ(row(t, 5).join('|'), q("成绩||||||||"));
    EXPECT_EQ(row(t, 6).join('|'), q("备注||||||||"));
}

TEST(LanesSheet, TextBlocksOfBothPrograms)
{
    const QString line = q("初中组 男子 100米 决赛    第 一 组           单位:秒");
    const QString rule(41, '-');
    Document helper;
    // After the rule the print helper leaves two blank paragraphs, the document form below just
    // one.
    appendLanesSheet(helper, heading(), athletes(2), 2, SheetParams::printHelper());
    EXPECT_EQ(body(save(helper, "lanes-helper.docx").path),
              QStringList({q("径 赛 检 录 表"), "", line, "<table>", "", q("记录员:____________"), "", rule, "", ""}));

    Document document;
    appendLanesSheet(document, heading(), athletes(2), 2, SheetParams::document());
    // Without a title the blank paragraph under it goes too: the heading line of the second sheet
    // follows directly on the blank that closes the first.
    appendLanesSheet(document, heading("", 2), athletes(2), 2, SheetParams::document());  // kind without a title
    const QString line2 = q("初中组 男子 100米 决赛    第 二 组           单位:秒");
    EXPECT_EQ(body(save(document, "lanes-document.docx").path),
              QStringList({q("径 赛 检 录 表"), "", line, "<table>", "", q("记录员:____________"), "", rule, "", line2,
                           "<table>", "", q("记录员:____________"), "", rule, ""}));
}

TEST(LanesSheet, FormatsOfTheBlocks)
{
    Document doc;
    appendLanesSheet(doc, heading(), athletes(1), 1, SheetParams::document());
    pugi::xml_document x = part(save(doc, "lanes-format.docx").path);
    // The path takes paragraphs of the body itself and none from cells, so the indexes are those
    // of the text blocks with the table left out: 0 title, 2 heading line, 4 recorder, 6 rule,
    // with blanks between.
    pugi::xpath_node_set paras = x.select_nodes("/w:document/w:body/w:p");
    // Sums up a paragraph as alignment/size, with "/b" if bold. It reads the run properties of the
    // paragraph mark, not those of the runs. Sizes are in half-points, so 32 is 16 pt; an
    // alignment that is not set gives an empty first part.
    auto fmt = [](const pugi::xml_node &p) {
        const pugi::xml_node r = p.child("w:pPr").child("w:rPr");
        return std::string(p.child("w:pPr").child("w:jc").attribute("w:val").value()) + "/" +
               r.child("w:sz").attribute("w:val").value() + (r.child("w:b") ? "/b" : "");
    };
    EXPECT_EQ(fmt(paras[0].node()), "center/32/b");   // title
    EXPECT_EQ(fmt(paras[2].node()), "distribute/24");  // heading line
    EXPECT_EQ(fmt(paras[4].node()), "/24");  // recorder: justified, the default
    EXPECT_EQ(fmt(paras[6].node()), "distribute/21");  // rule
    // The rule runs on to the right margin in a tab's hyphens; no other
    // block has such a stop.
    EXPECT_EQ(kz::word::test::attr(paras[6].node(), "w:pPr/w:tabs/w:tab", "w:leader"), "hyphen");
    // In twentieths of a point: the A4 width of 11906 less two margins of 1800 gives 8306.
    EXPECT_EQ(kz::word::test::attr(paras[6].node(), "w:pPr/w:tabs/w:tab", "w:pos"), "8306");  // A4 less Word's margins
    // The stop has no effect by itself; a run must hold a tab character that reaches it.
    EXPECT_TRUE(paras[6].node().select_node("w:r/w:tab"));
    for (int p : {0, 2, 4})
        EXPECT_FALSE(paras[p].node().select_node("w:pPr/w:tabs")) << p;
    const pugi::xml_node cell = x.select_node("//w:tbl/w:tr/w:tc/w:p").node();
    EXPECT_EQ(fmt(cell), "center/24");
    EXPECT_EQ(kz::word::test::attr(x, "//w:tbl/w:tblPr/w:tblLayout", "w:type"), "fixed");
}

TEST(LanesSheet, LaneCountRulesOfEachProgram)
{
    // The print helper widens the table to the number of entries and leaves
    // out a lane it still has no column for; the raised count is handed back.
    {
        Document doc;
        std::vector<Entry> entries = athletes(5);
        // Six entries raise the count from 4 to 6, and lane 9 is still beyond it. The status stays
        // Written though that athlete is missing, so a caller can't learn of the loss from the
        // status.
        entries.push_back(athlete(9));
        const LanesOutcome out = appendLanesSheet(doc, heading(), entries, 4, SheetParams::printHelper());
        EXPECT_EQ(out.status, LanesOutcome::Status::Written);
        EXPECT_EQ(out.laneCount, 6);
        Saved s = save(doc, "lanes-grow.docx");
        const ReadTable &t = s.opened.tables()[0];
        EXPECT_EQ(t.columns(), 7);
        // The empty last field is lane 6: it has a column because there are six entries, but no
        // entry is in it.
        EXPECT_EQ(row(t, 3).join('|'), q("姓名|选手1|选手2|选手3|选手4|选手5|"));
    }
    // The document stops at a lane the heat does not have, and writes nothing.
    for (int lane : {9, 0, -1}) {
        Document doc;
        std::vector<Entry> entries = athletes(3);
        // The bad lane comes after three good ones, so the empty body checked below shows that
        // nothing of the heat was written before the lane was refused.
        entries.push_back(athlete(lane));
        const LanesOutcome out = appendLanesSheet(doc, heading(), entries, 8, SheetParams::document());
        EXPECT_EQ(out.status, LanesOutcome::Status::LaneOutside) << lane;
        EXPECT_EQ(out.lane, lane);
        // A document without content still reads back as one empty paragraph, so this list means
        // that nothing was appended.
        EXPECT_EQ(body(save(doc, "lanes-bad.docx").path), QStringList({""})) << lane;
    }
    // A table holds 62 lanes at most, in either program.
    for (const SheetParams &params : {SheetParams::document(), SheetParams::printHelper()}) {
        Document doc;
        // With the label column 62 lanes make 63 columns, the most a Word table can have. The same
        // document takes the next call too, which shows that the refused sheet left nothing
        // behind.
        const LanesOutcome out = appendLanesSheet(doc, heading(), athletes(63), 63, params);
        EXPECT_EQ(out.status, LanesOutcome::Status::TooManyLanes);
        EXPECT_EQ(doc.tableCount(), 0);
        EXPECT_EQ(appendLanesSheet(doc, heading(), athletes(62), 62, params).status, LanesOutcome::Status::Written);
        Saved s = save(doc, "lanes-62.docx");
        EXPECT_EQ(s.opened.tables()[0].columns(), 63);
        // Column 63 holds lane 62. Lane names use Chinese numerals up to ten and digits from 11
        // on, hence the two checks around that border.
        EXPECT_EQ(s.opened.tables()[0].cellText(1, 63), q("第62道"));
        EXPECT_EQ(s.opened.tables()[0].cellText(1, 12), q("第11道"));
        EXPECT_EQ(s.opened.tables()[0].cellText(1, 11), q("第十道"));
    }
}

// The check the print job runs before it is sent: the first entry that a
// round's lanes sheets leave without a column, with each program's rule.
TEST(LanesSheet, FirstEntryOffTheLanesOfARound)
{
    const auto heat = [](std::initializer_list<int> lanes) {
        std::vector<Entry> out;
        for (int lane : lanes)
            out.push_back(athlete(lane));
        return out;
    };
    // An empty off means that all entries of the round have a column. Otherwise it holds the heat
    // counted from 1, the lane, and the lane count in force at that heat, which may be wider than
    // the one passed in.
    struct Case {
        const char *what;
        std::vector<std::vector<Entry>> heats;
        int laneCount;
        SheetParams params;
        std::optional<OffLanes> off;
    };
    const SheetParams helper = SheetParams::printHelper(), document = SheetParams::document();
    // The helper's count only grows and is carried along: six entries raise 4 to 6, so a later
    // heat with lanes 1 and 6 fits, while lane 7 there gives {2, 7, 6}. The document keeps 4 and
    // reports lane 5, the first one off, not lane 6.
    const Case cases[] = {
        {"every lane on the sheet", {heat({1, 2, 4})}, 4, helper, std::nullopt},
        {"a lane above the count", {heat({1, 2, 5})}, 4, helper, OffLanes{1, 5, 4}},
        {"the sheet widened to its entries", {heat({1, 2, 3, 4, 5, 6})}, 4, helper, std::nullopt},
        {"widened, yet one lane beyond", {heat({1, 2, 3, 4, 5, 7})}, 4, helper, OffLanes{1, 7, 6}},
        {"a widened count holds for the heats after", {heat({1, 2, 3, 4, 5, 6}), heat({1, 6})}, 4, helper,
         std::nullopt},
        {"in a later heat", {heat({1, 2, 3, 4, 5, 6}), heat({1, 7})}, 4, helper, OffLanes{2, 7, 6}},
        {"no lane at all", {heat({1, 2}), heat({3, 0})}, 8, helper, OffLanes{2, 0, 8}},
        {"the document widens nothing", {heat({1, 2, 3, 4, 5, 6})}, 4, document, OffLanes{1, 5, 4}},
        {"no heats", {}, 8, helper, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<OffLanes> off = firstEntryOffLanes(c.heats, c.laneCount, c.params);
        // Has to be an ASSERT: the block below reads c.off whenever off is set, so a mismatch must
        // end the test first.
        ASSERT_EQ(off.has_value(), c.off.has_value());
        if (off) {
            EXPECT_EQ(off->heat, c.off->heat);
            EXPECT_EQ(off->lane, c.off->lane);
            EXPECT_EQ(off->laneCount, c.off->laneCount);
        }
    }
    EXPECT_EQ(offLanesMessage(q("初中组  男子   100米 决赛"), {2, 9, 8}),
              q("初中组  男子   100米 决赛发现学生分配的道次大于跑道道次,请至主界面的“显示详细信息”中调整分组分道数据，"
                "或者重新给运动员分道。\n（第二组，第9道；每组8道）"));
}

TEST(ListSheet, RowsByPositionOrByOrder)
{
    // Order 3 is missing, which tells the two programs apart: the helper writes a row per entry,
    // the document a row per order up to the highest.
    std::vector<Entry> entries{athlete(1), athlete(2), athlete(4)};
    entries[2].bib = q("1004\r\n1014");
    entries[2].name = q("甲\r\n乙");

    Document helper;
    appendListSheet(helper, heading(), entries, SheetParams::printHelper());
    Saved h = save(helper, "list-helper.docx");
    const ReadTable &th = h.opened.tables()[0];
    // A heading row and three entries. Order 4 is the third entry and so stands in row 4.
    EXPECT_EQ(th.rows(), 4);
    EXPECT_EQ(row(th, 1).join('|'), q("序号|号码|姓名|班级|成绩|排名|备注"));
    EXPECT_EQ(row(th, 4).join('|'), q("4|1004\r1014|甲\r乙|初一(2)|||"));
    EXPECT_EQ(body(h.path).mid(3, 3), QStringList({"<table>", "", q("记录员:_______________")}));
    EXPECT_EQ(body(h.path).mid(6), QStringList({"", QString(41, '-'), ""}));
    EXPECT_EQ(kz::word::test::attr(part(h.path), "//w:tbl/w:tblPr/w:tblW", "w:type"), "pct");

    Document document;
    appendListSheet(document, heading(), entries, SheetParams::document());
    Saved d = save(document, "list-document.docx");
    const ReadTable &td = d.opened.tables()[0];
    // A heading row and orders 1 to 4, so order n stands in row n + 1 and row 4 stays blank.
    EXPECT_EQ(td.rows(), 5);
    EXPECT_EQ(row(td, 1).join('|'), q("序号|号码|姓名|班级|    |成绩|备注"));
    EXPECT_EQ(row(td, 3).join('|'), q("2|1002|选手2|初一(2)|||"));
    EXPECT_EQ(row(td, 4).join('|'), q("||||||"));  // order 3: nobody
    EXPECT_EQ(row(td, 5).join('|'), q("4|1004\r1014|甲\r乙|初一(2)|||"));
    EXPECT_EQ(body(d.path).at(5), q("记录员:____________"));
}

TEST(TrialsSheet, SplitTablesWithEntriesInPlace)
{
    Document doc;
    // The 16 entries are split into two tables of 8, and the return value is the number of tables.
    EXPECT_EQ(appendTrialsSheets(doc, heading("田 赛 检 录 表", 10), athletes(16), SheetParams::printHelper()), 2);
    Saved s = save(doc, "trials.docx");
    ASSERT_EQ(s.opened.tables().size(), 2u);
    const QString line = q("初中组 男子 100米 决赛    第(十)组") + QString(34, ' ') + q("单位：秒");
    for (int k = 0; k < 2; ++k) {
        const ReadTable &t = s.opened.tables()[static_cast<std::size_t>(k)];
        // Title, heading line, two rows of column heads, eight athletes and the recorder's line
        // make 13.
        EXPECT_EQ(t.rows(), 13);
        EXPECT_EQ(t.columns(), 17);
        EXPECT_EQ(row(t, 1), QStringList({q("田 赛 检 录 表")}));
        EXPECT_EQ(row(t, 2), QStringList({line}));
        EXPECT_EQ(row(t, 3).join('|'),
                  q("序号|号码|姓名|班级|前三轮成绩|成绩|45轮序|45轮成绩|前5轮成绩|6轮序|6轮成绩|最终成绩|排名|备注"));
        // The "-" places are heads merged down from the row above. The numbers stand under the two
        // heads that are split into attempts: 1 to 3 under the first three rounds, 4 and 5 under
        // rounds four and five.
        EXPECT_EQ(row(t, 4).join('|'), q("-|-|-|-|1|2|3|-|-|4|5"));
        for (int p = 1; p <= 8; ++p) {
            // Position p of table k is entry 8k + p: in the second table (k = 1) p = 3 is entry
            // 11, in row 7 after the four heading rows.
            const int n = 8 * k + p;
            EXPECT_EQ(row(t, 4 + p).mid(0, 4).join('|'), QString::number(n) + "|" + QString::number(1000 + n) + q("|选手") +
                                                              QString::number(n) + q("|初一(2)"));
            EXPECT_EQ(row(t, 4 + p).mid(4).join(""), QString()) << n;  // trials, marks, place, remark
        }
        EXPECT_EQ(row(t, 13), QStringList({q("记录员:____________ ")}));
    }
    // Both on turned pages, the second on a page of its own.
    EXPECT_EQ(sections(s.path), "L");
    EXPECT_EQ(part(s.path).select_nodes("//w:br[@w:type='page']").size(), 1u);
}

TEST(TrialsSheet, DocumentSplitsTheHighestOrderAndDealsByPosition)
{
    Document doc;
    std::vector<Entry> entries{athlete(1), athlete(2), athlete(4)};
    EXPECT_EQ(appendTrialsSheets(doc, heading(), entries, SheetParams::document()), 1);
    // 30 orders of which 20 are present: three tables of 10, the last empty.
    std::vector<Entry> gaps;
    for (int i = 1; i <= 20; ++i)
        gaps.push_back(athlete(i));
    // Changes the order alone; bib and name remain those of athlete 20. The highest order, 30, now
    // sets the size of the tables, while the entry keeps its 20th position.
    gaps.back().order = 30;
    EXPECT_EQ(appendTrialsSheets(doc, heading(), gaps, SheetParams::document()), 3);
    Saved s = save(doc, "trials-document.docx");
    ASSERT_EQ(s.opened.tables().size(), 4u);
    const ReadTable &t = s.opened.tables()[0];
    // The highest order is 4, so there are four athlete rows between the four heading rows and the
    // recorder's line. The three entries fill rows 5 to 7 without a gap, and row 8 stays empty.
    EXPECT_EQ(t.rows(), 9);
    EXPECT_EQ(t.cellText(5, 1), "1");
    EXPECT_EQ(t.cellText(7, 1), "4");
    EXPECT_EQ(row(t, 8).join(""), QString());
    // The 20th entry is the last of the second table of ten, so it stands in row 4 + 10 = 14 and
    // shows its order, 30. Table 0 belongs to the call before.
    EXPECT_EQ(s.opened.tables()[2].cellText(14, 1), "30");
    EXPECT_EQ(row(s.opened.tables()[3], 5).join(""), QString());
    EXPECT_EQ(s.opened.tables()[3].cellText(15, 1), q("记录员:____________ "));
    EXPECT_EQ(part(s.path).select_nodes("//w:br[@w:type='page']").size(), 3u);
}

TEST(HeightsSheet, ThirtyAttemptColumnsUnderOneCaption)
{
    Document doc;
    // An odd number doesn't split evenly: the first table gets 13 athletes, the second 14.
    EXPECT_EQ(appendHeightsSheets(doc, heading("田 赛 检 录 表", 11), athletes(27), SheetParams::document()), 2);
    Saved s = save(doc, "heights.docx");
    ASSERT_EQ(s.opened.tables().size(), 2u);
    const ReadTable &first = s.opened.tables()[0];
    const ReadTable &second = s.opened.tables()[1];
    // The 5 are four heading rows and the recorder's line.
    EXPECT_EQ(first.rows(), 13 + 5);
    EXPECT_EQ(second.rows(), 14 + 5);
    // Four columns for the athlete, ten bar heights of three attempts, and three for result, place
    // and remark: 4 + 30 + 3 = 37.
    EXPECT_EQ(first.columns(), 37);
    EXPECT_EQ(row(first, 2),
              QStringList({q("初中组 男子 100米 决赛    第(11)组") + QString(45, ' ') + q("单位:秒")}));
    EXPECT_EQ(row(first, 3).join('|'), q("序号|号码|姓名|班级|成                    绩|最终成绩|排名|备注"));
    QStringList bars = row(first, 4);
    EXPECT_EQ(bars.mid(0, 4).join(""), "----");
    EXPECT_EQ(bars.mid(4).join("|"), QString("|||||||||"));  // ten empty bar-height cells
    // Athlete rows have no merged cells, so all 37 are there, most of them empty.
    EXPECT_EQ(row(first, 5).size(), 37);
    EXPECT_EQ(second.cellText(5, 1), "14");
    // Numbering goes on from the first table: row 5 holds entry 14, so entry 27 is in row 18.
    EXPECT_EQ(second.cellText(18, 3), q("选手27"));
    EXPECT_EQ(row(second, 19), QStringList({q("记录员:____________")}));
}

TEST(SheetPages, TurnedSheetsGetLandscapeSectionsFlowingOnesPortrait)
{
    Document doc;
    doc.setPageHeader(q("运动会"));
    doc.addPageNumbers();
    appendLanesSheet(doc, heading(), athletes(3), 8, SheetParams::document());
    appendTrialsSheets(doc, heading("田 赛 检 录 表"), athletes(3), SheetParams::document());
    appendHeightsSheets(doc, heading("田 赛 检 录 表"), athletes(3), SheetParams::document());
    appendListSheet(doc, heading(), athletes(3), SheetParams::document());
    const QString path = save(doc, "mixed.docx").path;
    // The two turned sheets in the middle share one landscape section, so four sheets make three
    // sections.
    EXPECT_EQ(sections(path), "PLP");
    pugi::xml_document x = part(path);
    // One page break, between the two turned tables; the section breaks
    // make the other new pages.
    EXPECT_EQ(x.select_nodes("//w:br[@w:type='page']").size(), 1u);
    // One reference serves all three sections: in Word a section without its own takes over the
    // header of the one before.
    EXPECT_EQ(x.select_nodes("//w:sectPr/w:headerReference").size(), 1u);
    const QStringList b = body(path);
    EXPECT_EQ(b.count("<table>"), 4);
}

TEST(SheetPages, AppendSheetByLayoutNumber)
{
    Document doc;
    // Layout numbers outside 1 to 4 add no table and still return true, so the return value
    // doesn't tell whether a sheet was written.
    EXPECT_TRUE(appendSheet(doc, 0, heading(), athletes(2), 8, SheetParams::document()));
    EXPECT_TRUE(appendSheet(doc, 5, heading(), athletes(2), 8, SheetParams::document()));
    EXPECT_EQ(doc.tableCount(), 0);
    // A heat without entries (an emptied one, kept in the print job for the
    // numbers of the heats after it) has no sheet in any layout, and keeps
    // the lane count for the next heat.
    for (int layout = 1; layout <= 4; ++layout) {
        LanesOutcome empty;
        EXPECT_TRUE(appendSheet(doc, layout, heading(), {}, 8, SheetParams::printHelper(), &empty)) << layout;
        EXPECT_EQ(empty.status, LanesOutcome::Status::Written);
        EXPECT_EQ(empty.laneCount, 8);
    }
    EXPECT_EQ(doc.tableCount(), 0);
    LanesOutcome out;
    // A refused lanes sheet returns false and gives the reason through the last argument, which
    // may be left out as in the calls below.
    EXPECT_FALSE(appendSheet(doc, 1, heading(), {athlete(9)}, 8, SheetParams::document(), &out));
    EXPECT_EQ(out.status, LanesOutcome::Status::LaneOutside);
    EXPECT_EQ(out.lane, 9);
    EXPECT_TRUE(appendSheet(doc, 1, heading(), athletes(2), 8, SheetParams::document()));
    EXPECT_TRUE(appendSheet(doc, 2, heading(), athletes(2), 8, SheetParams::document()));
    EXPECT_TRUE(appendSheet(doc, 3, heading(), athletes(2), 8, SheetParams::document()));
    EXPECT_TRUE(appendSheet(doc, 4, heading(), athletes(2), 8, SheetParams::document()));
    Saved s = save(doc, "dispatch.docx");
    // Four tables after five calls with entries in layouts 1 to 4: the refused sheet left none.
    // The sizes below tell the layouts apart: 1 lanes, 2 list, 3 trials, 4 heights.
    ASSERT_EQ(s.opened.tables().size(), 4u);
    EXPECT_EQ(s.opened.tables()[0].rows(), 6);
    EXPECT_EQ(s.opened.tables()[1].columns(), 7);
    EXPECT_EQ(s.opened.tables()[2].columns(), 17);
    EXPECT_EQ(s.opened.tables()[3].columns(), 37);
}

}  // namespace
}  // namespace layouts_test
