// Velpa's score sheets and certificates as documents: the points text, the
// preliminary's and final's table, the combined event's turned tables (ten
// athletes each, a sheet wider than the page continued on the next page),
// and the certificate templates' boxes filled, emptied and bounded.
#include "platform/ui/ui.h"
#include "printhelper/certificates.h"
#include "printhelper/intake.h"
#include "printhelper/scoresheets.h"
#include "printwire/envelope.h"
#include "testenv.h"
#include "../word/wordtest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace scores_test {
namespace {

using namespace kz::printhelper;

// Builds a job by writing it as text and splitting it again, so the tree handed to
// readScoreSheetJob has gone through the writer's separators and not been put together by hand.
// The sixteen header fields carry no names: their order alone gives them meaning, so a new one
// can't be slipped in between. The combined flag goes in as "1" or "0", the components as one text
// with a semicolon after each.
JobTree scoreJob(const QString &roundType, bool combined, const QString &components,
                 const std::vector<QStringList> &items)
{
    kz::printwire::JobWriter job(kz::printwire::scoreSheetKind);
    const QStringList fields{"1", "2", roundType, "初中 男子 100米 决赛", "秒", "2", "", "实验中学 秋季运动会",
                             "30", "30", "30", "30", "294", "210", combined ? "1" : "0", components};
    for (const QString &f : fields)
        job.field(f);
    // Opened after the header and before the items, and also when there are none: the empty
    // sheet's job still has its record.
    job.record();
    for (const QStringList &item : items)
        job.item(item);
    return kz::printwire::split(job.text());
}

// The document as it is written, read back.
kz::word::OpenedDocument written(kz::word::Document &doc, const QString &name)
{
    // The tests compare what a reader finds in the saved file, not what the builder holds in
    // memory, so a fault in saving shows up as well.
    const QString path = kz::test::freshDir(QStringLiteral("docs")) + "/" + name + ".docx";
    doc.save(path);
    return kz::word::OpenedDocument::open(path);
}

QStringList rowTexts(const kz::word::ReadTable &t, int row)
{
    // Rows and columns count from 1. A place without a cell of its own, as under a merged caption,
    // is left out, so positions in the list are those of the cells present, not of the table's
    // columns: a title merged across the whole table gives a list of one.
    QStringList out;
    for (int c = 1; c <= t.columns(); ++c)
        if (t.hasCell(row, c))
            out << t.cellText(row, c);
    return out;
}

TEST(ScoreSheetText, PointsOfAFinal)
{
    // The cell holds hundredths of a point: 650 becomes 6.5 and 5 becomes 0.05, with no zeros left
    // at the end. Empty stays empty, while 0 is written out. 32767 is still converted; 40000, a
    // negative number and text that is no number come back unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"700", "7分"},  {"650", "6.5分"},   {"1234", "12.34分"}, {"100", "1分"},     {"99", "0.99分"},
        {"90", "0.9分"}, {"50", "0.5分"},    {"5", "0.05分"},     {"0", "0分"},    {"", ""},
        {"32767", "327.67分"}, {"40000", "40000"}, {"-5", "-5"},  {"abc", "abc"},
    };
    for (const auto &[cell, text] : cases)
        EXPECT_EQ(finalPointsText(QString::fromUtf8(cell)), QString::fromUtf8(text)) << cell;
}

TEST(ScoreSheetDocument, FinalAndPreliminaryTables)
{
    // Nine cells an athlete make eight columns, as the first two are joined: "1" and "4" give 1-4.
    // The second athlete has neither rank nor points, which must leave those cells blank and not
    // print the words around a missing number.
    const std::vector<QStringList> items{{"1", "4", "001", "张三", "初一(1)班", "12.34秒", "1", "650", "破记录"},
                                         {"2", "5", "002", "李四", "初一(2)班", "12.50秒", "", "", "弃权"}};
    ScoreSheetJob final = readScoreSheetJob(scoreJob("3", false, "", items));
    EXPECT_EQ(final.session.copies, 2);
    EXPECT_EQ(final.session.page, (std::array<int, 6>{30, 30, 30, 30, 294, 210}));
    kz::word::Document doc = openDocument(final.session);
    // An empty string means the sheet was built; otherwise it holds the words for the user. It is
    // asserted, as the checks below need the table.
    ASSERT_EQ(buildScoreSheet(doc, final), QString());
    auto read = written(doc, "final");
    ASSERT_EQ(read.tables().size(), 1u);
    const kz::word::ReadTable &t = read.tables()[0];
    EXPECT_EQ(t.rows(), 3);
    EXPECT_EQ(rowTexts(t, 1), (QStringList{"组-道", "号码", "姓名", "班级", "成绩", "名次", "得分", "备注"}));
    EXPECT_EQ(rowTexts(t, 2), (QStringList{"1-4", "001", "张三", "初一(1)班", "12.34秒", "第1名", "6.5分", "破记录"}));
    EXPECT_EQ(rowTexts(t, 3), (QStringList{"2-5", "002", "李四", "初一(2)班", "12.50秒", "", "", "弃权"}));

    std::vector<QStringList> prelimItems = items;
    // The cell that holds a final's points holds the word for advancing in a preliminary. It is
    // shown as it stands, not turned into points, and is found at index 6 of the row since group
    // and order share one column.
    prelimItems[0][7] = QStringLiteral("进决");
    JobTree prelimTree = scoreJob("1", false, "", prelimItems);
    prelimTree[0][1][0] = QStringLiteral("2");  // groups with a running order
    ScoreSheetJob prelim = readScoreSheetJob(prelimTree);
    kz::word::Document doc2 = openDocument(prelim.session);
    ASSERT_EQ(buildScoreSheet(doc2, prelim), QString());
    auto read2 = written(doc2, "prelim");
    EXPECT_EQ(rowTexts(read2.tables()[0], 1), (QStringList{"组-序", "号码", "姓名", "班级", "成绩", "排名", "录取", "备注"}));
    EXPECT_EQ(rowTexts(read2.tables()[0], 2)[6], QStringLiteral("进决"));

    // No items: the heading and title alone, no table.
    ScoreSheetJob empty = readScoreSheetJob(scoreJob("3", false, "", {}));
    kz::word::Document doc3 = openDocument(empty.session);
    ASSERT_EQ(buildScoreSheet(doc3, empty), QString());
    EXPECT_EQ(doc3.tableCount(), 0);
}

std::vector<QStringList> combinedItems(int n)
{
    // In the fifth cell a plus sign ends each component and a bar parts its result from its
    // points. Two components are given where the tests name three or more, so the others must come
    // out blank. The last cell is a code: "1" prints as 平记录, "2" as 破记录, empty as nothing. Total
    // and rank run with i, so each line can be told from the next.
    std::vector<QStringList> items;
    for (int i = 0; i < n; ++i)
        items.push_back({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QStringLiteral("选手%1").arg(i + 1),
                         "初一(1)班", "1", "8.5秒|560+弃权|0分+", QString::number(1000 - i), QString::number(i + 1),
                         "7分", i == 0 ? "1" : (i == 1 ? "2" : "")});
    return items;
}

TEST(ScoreSheetDocument, CombinedTablesOfTenOnTurnedPages)
{
    // Eleven athletes are one more than a table takes, so the second table holds a single line.
    // Each table has four heading rows: 4 + 10 = 14 rows in the first, 4 + 1 = 5 in the second.
    const ScoreSheetJob job = readScoreSheetJob(scoreJob("3", true, "60米;跳远;铅球;", combinedItems(11)));
    ASSERT_TRUE(job.combined);
    // The semicolon after the last component must not give a fourth, empty one.
    EXPECT_EQ(job.components, (QStringList{"60米", "跳远", "铅球"}));
    kz::word::Document doc = openDocument(job.session);
    ASSERT_EQ(buildScoreSheet(doc, job), QString());
    EXPECT_EQ(doc.orientation(), kz::word::Orientation::Landscape);  // it prints turned
    auto read = written(doc, "combined");
    ASSERT_EQ(read.tables().size(), 2u);
    const kz::word::ReadTable &t = read.tables()[0];
    EXPECT_EQ(t.rows(), 14);
    EXPECT_EQ(rowTexts(t, 1), QStringList{"全 能 比 赛 成 绩 表"});
    EXPECT_EQ(rowTexts(t, 2), QStringList{"初中 男子 100米 决赛"});
    // Only the three components have cells of their own in the fourth row, two each; the other
    // columns add nothing to the list.
    EXPECT_EQ(rowTexts(t, 4), (QStringList{"成绩", "计分", "成绩", "计分", "成绩", "计分"}));
    // Fourteen cells: four for the athlete, three pairs for the components and four at the end.
    // The third pair is blank because the item gives only two components. The item's fourth cell
    // is not printed.
    EXPECT_EQ(rowTexts(t, 5), (QStringList{"1", "001", "选手1", "初一(1)班", "8.5秒", "560", "弃权", "0分", "", "",
                                           "1000", "1", "7分", "平记录"}));
    EXPECT_EQ(rowTexts(t, 6).last(), QStringLiteral("破记录"));
    EXPECT_EQ(rowTexts(t, 7).last(), QString());
    // The second table goes on with the running number 11.
    EXPECT_EQ(read.tables()[1].rows(), 5);
    EXPECT_EQ(rowTexts(read.tables()[1], 5).first(), QStringLiteral("11"));
}

// The sheet is read with its table as it stands: the heading line loses the
// rules at its two ends, as the check-in sheets' turned tables do, and keeps
// the one below it; the title has none, the edge they share included.
TEST(ScoreSheetDocument, CombinedHeadingLineIsOpenAtBothEnds)
{
    const ScoreSheetJob job = readScoreSheetJob(scoreJob("3", true, "60米;跳远;铅球;", combinedItems(3)));
    kz::word::Document doc = openDocument(job.session);
    ASSERT_EQ(buildScoreSheet(doc, job), QString());
    const QString path = kz::test::freshDir(QStringLiteral("docs")) + "/borders.docx";
    doc.save(path);
    // The borders are checked in the document's XML itself, where a cell without a rule of its own
    // can be told from one whose rule is taken away.
    const pugi::xml_document x = kz::word::test::part(path);
    const pugi::xml_node tbl = x.select_node("//w:tbl").node();
    struct Case {
        const char *cell;
        const char *side;
        const char *value;  // "nil": no rule; "": the table's rule
    };
    // The bottom of row 1 and the top of row 2 are one edge named by two cells, so both must say
    // nil. The bottom of row 2 is the one side expected without an entry of its own.
    const Case cases[] = {
        {"w:tr[1]/w:tc", "top", "nil"},    {"w:tr[1]/w:tc", "left", "nil"},  {"w:tr[1]/w:tc", "bottom", "nil"},
        {"w:tr[1]/w:tc", "right", "nil"},  {"w:tr[2]/w:tc", "left", "nil"},  {"w:tr[2]/w:tc", "right", "nil"},
        {"w:tr[2]/w:tc", "top", "nil"},    {"w:tr[2]/w:tc", "bottom", ""},
    };
    for (const Case &c : cases) {
        const std::string path = std::string(c.cell) + "/w:tcPr/w:tcBorders/w:" + c.side;
        EXPECT_EQ(kz::word::test::attr(tbl, path.c_str()), c.value) << path;
    }
}

TEST(ScoreSheetDocument, ACombinedSheetWiderThanThePageContinuesOnTheNextPage)
{
    // Eight components take sixteen columns where three take six. With only three athletes, far
    // from the ten a table holds, a second table can come from the width alone.
    const QString eight = QStringLiteral("一;二;三;四;五;六;七;八;");
    ScoreSheetJob job = readScoreSheetJob(scoreJob("3", true, eight, combinedItems(3)));
    kz::word::Document doc = openDocument(job.session);
    ASSERT_EQ(buildScoreSheet(doc, job), QString());
    auto read = written(doc, "wide");
    ASSERT_EQ(read.tables().size(), 2u);
    // Captions of both parts: every column once, the continuation naming its
    // lines again by running number and name.
    QStringList first = rowTexts(read.tables()[0], 3), second = rowTexts(read.tables()[1], 3);
    EXPECT_EQ(first.mid(0, 4), (QStringList{"序号", "号码", "姓名", "班级"}));
    EXPECT_EQ(second.mid(0, 2), (QStringList{"序号", "姓名"}));
    EXPECT_EQ(second.last(), QStringLiteral("备注"));
    // The continuation's first two captions repeat the running number and name, so they are
    // dropped before counting. A component missing at the break, or printed on both pages, then
    // shows as a count other than 1.
    const QStringList all = first + second.mid(2);
    for (const QString &name : eight.split(';', Qt::SkipEmptyParts))
        EXPECT_EQ(all.count(name), 1) << name.toStdString();
    // Row 5 is the first athlete's, below the four heading rows: the second part starts again with
    // athlete 1 and does not go on counting.
    EXPECT_EQ(rowTexts(read.tables()[1], 5).mid(0, 2), (QStringList{"1", "选手1"}));
    // With a taller page it fits on one.
    job.session.page[4] = 420;
    // The page is taken from the session when the document is opened, so the changed size needs a
    // new document. As the sheet prints turned, the greater page[4] gives the table more room
    // across.
    kz::word::Document tall = openDocument(job.session);
    ASSERT_EQ(buildScoreSheet(tall, job), QString());
    EXPECT_EQ(tall.tableCount(), 1);
}

// --- certificates ------------------------------------------------------------

JobTree certificateJob(const QString &templateNumber, const QString &entryForm, const std::vector<QString> &records)
{
    kz::printwire::JobWriter job(kz::printwire::certificateKind);
    for (const QString &f : {QStringLiteral("秋季运动会"), QStringLiteral("实验中学"), QStringLiteral("1"), QString(),
                             templateNumber, entryForm, QStringLiteral("100米"), QStringLiteral("男子"),
                             QStringLiteral("初中"), QStringLiteral("0")})
        job.field(f);
    job.closeHeader();
    // The records are added as raw text behind the closed header, each with its separator in
    // front, so a test can pass one that is cut short. With no records the text is the header
    // alone.
    QString text = job.text();
    for (const QString &r : records)
        text += kz::printwire::recordSeparator + r;
    return kz::printwire::split(text);
}

QString record(const QStringList &cells)
{
    // Every cell is ended by the separator, the last one too. That is how the reader tells a whole
    // last cell from one cut off.
    QString r;
    for (const QString &c : cells)
        r += c + kz::printwire::cellSeparator;
    return r;
}

// The boxes' texts by name as the template named them.
std::map<QString, QStringList> filledBoxes(const QString &templatePath, const CertificateJob &job,
                                           const QStringList &cells, const QStringList &names)
{
    auto doc = kz::word::OpenedDocument::open(templatePath);
    const std::vector<kz::word::TextBox> before = doc.textBoxes();
    // The names are taken before filling and matched to the reopened copy by position, so this
    // relies on filling and saving keeping the boxes' number and order.
    QStringList originalNames;
    for (const auto &b : before)
        originalNames << b.name();
    CertificateFiller filler;
    // prepare comes before fill and reports a template it can't use; fill then works on the
    // document prepare was given.
    EXPECT_EQ(filler.prepare(doc), QString());
    filler.fill(job, cells, QDate(2009, 1, 5));
    const QString copy = kz::test::freshDir(QStringLiteral("cert")) + "/filled.docx";
    doc.saveAs(copy);
    auto again = kz::word::OpenedDocument::open(copy);
    std::map<QString, QStringList> out;
    const auto boxes = again.textBoxes();
    // Texts are gathered in a list for each name, so comparing with a list of one also proves that
    // the template has just one such box.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (names.contains(originalNames[qsizetype(i)]))
            out[originalNames[qsizetype(i)]] << boxes[i].text();
    return out;
}

TEST(Certificates, RecordsAreReadWholeOrRefused)
{
    const CertificateJob job = readCertificateJob(
        certificateJob("2", "1", {record({"初一", "初一(1)班", "张三", "12.34秒", "一"}),
                                  record({"初一", "初一(2)班", "李四", "12.50秒"}),
                                  QStringLiteral("初一€初一(3)班€王五€13秒€三"),
                                  record({"初二", "初二", "赵六", "13秒", "四", "女子"})}));
    EXPECT_EQ(job.templateNumber, 2);
    EXPECT_EQ(templateFile(job), QStringLiteral("Awards2.docx"));
    // A refused record keeps its place as an empty entry, so the numbers of the certificates after
    // it do not shift.
    ASSERT_EQ(job.records.size(), 4u);
    ASSERT_TRUE(job.records[0]);
    EXPECT_EQ(job.records[0]->size(), 5);
    EXPECT_FALSE(job.records[1]);  // four cells
    EXPECT_FALSE(job.records[2]);  // the last cell not ended
    // Five cells are the least a record needs; a sixth, the athlete's sex, may follow.
    ASSERT_TRUE(job.records[3]);
    EXPECT_EQ(job.records[3]->value(5), QStringLiteral("女子"));
    // Of the template numbers tried only "2" picks the second template; "02", an unknown number
    // and an empty one fall back to the first.
    for (const char *other : {"1", "", "3", "02"})
        EXPECT_EQ(templateFile(readCertificateJob(certificateJob(other, "1", {}))), QStringLiteral("Awards1.docx"));
    EXPECT_EQ(certificateDate(QDate(2009, 1, 5)), QStringLiteral("2009年1月5日"));
}

TEST(Certificates, BothTemplatesAreFilledFromTheRecord)
{
    const QStringList cells{"初一", "初一(1)班", "张三", "12.34秒", "一", "男子"};
    // The job needs no records here: fill gets the cells directly and takes from the job only what
    // its header says, such as the meeting, the host and the event.
    const CertificateJob job = readCertificateJob(certificateJob("1", "1", {}));
    auto one = filledBoxes(kz::test::programDir() + "/Awards1.docx", job, cells,
                           {"班级+姓名", "运动会名称", "比赛", "名次", "主办单位", "日期"});
    EXPECT_EQ(one["班级+姓名"], QStringList{"初一(1)班 张三"});
    EXPECT_EQ(one["运动会名称"], QStringList{"秋季运动会"});
    EXPECT_EQ(one["比赛"], QStringList{"初中 男子 100米"});
    EXPECT_EQ(one["名次"], QStringList{"第 一 名"});
    EXPECT_EQ(one["主办单位"], QStringList{"实验中学"});
    EXPECT_EQ(one["日期"], QStringList{"2009年1月5日"});
    auto two = filledBoxes(kz::test::programDir() + "/Awards2.docx", job, cells, {"成绩", "班级+姓名"});
    EXPECT_EQ(two["成绩"], QStringList{"12.34秒"});

    // A mixed team: the class in place of the name, no sex in 比赛.
    const CertificateJob mixed = readCertificateJob(certificateJob("1", "3", {}));
    auto three = filledBoxes(kz::test::programDir() + "/Awards1.docx", mixed, cells, {"班级+姓名", "比赛"});
    EXPECT_EQ(three["班级+姓名"], QStringList{"初一(1)班"});
    EXPECT_EQ(three["比赛"], QStringList{"初中 100米"});
}

QString ownTemplate(bool withDate)
{
    kz::word::Document doc;
    const auto box = [&doc](const QString &text, double top) {
        kz::word::TextBoxSpec b;
        b.text = text;
        b.left = 20;
        b.top = top;
        b.filled = true;
        doc.addTextBox(b);
    };
    // The order of these calls is the index by which the next test finds each box. The spaces
    // after the name here must not keep it from being known as a variable, while the x in the next
    // one must.
    box(QStringLiteral("姓名  "), 100);
    box(QStringLiteral("姓名x"), 300);
    box(QStringLiteral("说明：打印时清空"), 50);
    box(QStringLiteral("性别"), 120);
    box(QStringLiteral("年级组别"), 420);  // too low to count for the date's place
    if (withDate)
        box(QStringLiteral("日期"), 405);
    const QString path = kz::test::freshDir(QStringLiteral("own")) + "/own.docx";
    doc.save(path);
    return path;
}

TEST(Certificates, NamesExplanationsAndTheDateBox)
{
    const CertificateJob job = readCertificateJob(certificateJob("1", "3", {}));
    // The record says 女子 where the job's header says 男子, so the box shows which of the two wins.
    const QStringList cells{"初一", "初一(1)班", "张三", "12秒", "二", "女子"};
    const QString path = ownTemplate(true);
    auto doc = kz::word::OpenedDocument::open(path);
    CertificateFiller filler;
    ASSERT_EQ(filler.prepare(doc), QString());
    filler.fill(job, cells, QDate(2026, 12, 15));
    const auto boxes = doc.textBoxes();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0].text(), QStringLiteral("初一(1)班"));  // 姓名 of a mixed team: the class
    EXPECT_EQ(boxes[1].text(), QStringLiteral("姓名x"));      // no variable
    EXPECT_EQ(boxes[2].text(), QString());                   // explanation emptied
    EXPECT_EQ(boxes[3].text(), QStringLiteral("女子"));       // the record's own sex
    EXPECT_EQ(boxes[4].text(), QStringLiteral("初中"));
    EXPECT_EQ(boxes[5].text(), QStringLiteral("2026年12月15日"));
    // The date box: at least 200 pt high, pulled up to 150 pt below the
    // lowest variable box above 410 pt (性别 at 120).
    EXPECT_GE(boxes[5].height(), 200);
    // 120 + 150 = 270, up from 405. The box at 300 is no variable and the one at 420 lies too low;
    // counting either, or the date box itself, would give a greater value.
    EXPECT_DOUBLE_EQ(boxes[5].top(), 270);
    EXPECT_GE(boxes[5].fontSize(), 12);

    auto undated = kz::word::OpenedDocument::open(ownTemplate(false));
    EXPECT_EQ(CertificateFiller().prepare(undated), QStringLiteral("打印奖状必须有日期变量，没有日期变量无法打印！"));
}

TEST(Certificates, AShortRecordIsRefusedAndNoCopyStays)
{
    const QString program = kz::test::freshDir(QStringLiteral("program"));
    ASSERT_TRUE(QFile::copy(kz::test::programDir() + "/Awards1.docx", program + "/Awards1.docx"));
    const QString tmp = kz::test::freshDir(QStringLiteral("tmp"));
    // The temporary folder is the test's own and starts empty, so whatever the print run leaves
    // behind can be seen in it. It must be set before the call.
    qputenv("TMPDIR", tmp.toUtf8());
    const JobTree job = certificateJob("1", "1", {record({"初一", "初一(1)班", "张三"})});
    // Three cells where five are needed. The message counts certificates from 1.
    EXPECT_EQ(printjiangzhuang(job, program, QDate(2026, 1, 1)), QStringLiteral("第1张奖状的数据不全，未打印。"));
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(QDir(program).entryList(QDir::Files), QStringList{"Awards1.docx"});
    // Only the program folder's own templates: Awards2.docx is not there.
    EXPECT_EQ(printjiangzhuang(certificateJob("2", "1", {}), program, QDate(2026, 1, 1)),
              QStringLiteral("系统文件丢失,请重新安装程序!"));
    // The environment belongs to the whole process: left set, it would send the temporary files of
    // later tests here.
    qunsetenv("TMPDIR");
}

}  // namespace
}  // namespace scores_test
