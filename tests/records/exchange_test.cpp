// The records exchange table: written, emptied out of the data file, read
// back (twice, and once more after LibreOffice has saved it), and the
// reader's refusals and rules on tables filled in by hand.
#include "recordsfixture.h"

#include "core/task.h"
#include "platform/word/word.h"
#include "records/exchange.h"
#include "records/grid.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <tuple>
#include <vector>

namespace exchange_test {
namespace {

using namespace kz::records;
using recordstest::RecordsTest;

class ExchangeTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        dir = kz::test::freshDir("exchange");
        addGroup(1, "小学");
        addGroup(2, "初中");
    }
    // Records of every kind, a few beaten ones among them.
    void addSample()
    {
        addRecord("100米", "小学", 1, 12034, "秒", "张三", "三年级", "(1)班", "春季运动会");
        addRecord("100米", "小学", 1, 12500, "秒", "李四");  // beaten
        addRecord("100米", "小学", 2, 13010, "秒", "王芳");
        addRecord("800米", "初中", 2, 2 * 60000 + 35000 + 12, "分", "赵敏");
        addRecord("跳远", "初中", 1, 5230, "米", "钱七");
        addRecord("立定跳远", "小学", 2, 1855, "厘米", "孙丽");
        addRecord("4×100米接力", "初中", 1, 48050, "秒", "", "初二", "(3)班");
        addRecord("迎面接力", "小学", 1, 30012, "秒", "", "五年级", "(2)班");
        addRecord("三项全能", "小学", 2, 845, "分", "周小红", "六年级", "(1)班");
        // A combined record as an earlier table read it: its holder cell in
        // the grade, no name.
        addRecord("五项全能", "初中", 1, 3120, "分", "", "初三", "(4)班");
    }
    ExportResult exportTo(const QString &path)
    {
        kz::task::QuietContext context;
        return writeExchangeTable(db(), path, context);
    }
    ImportResult importFrom(const QString &path)
    {
        kz::task::QuietContext context;
        return importExchangeTable(db(), path, context);
    }
    // Every cell of every table of a document.
    std::vector<QStringList> texts(const QString &path)
    {
        std::vector<QStringList> out;
        const auto doc = kz::word::OpenedDocument::open(path);
        for (const auto &t : doc.tables())
            for (int r = 1; r <= t.rows(); ++r) {
                QStringList row;
                for (int c = 1; c <= t.columns(); ++c)
                    row << (t.hasCell(r, c) ? t.cellText(r, c) : QStringLiteral("-"));
                out.push_back(row);
            }
        return out;
    }
    std::vector<QStringList> allRows()
    {
        std::vector<QStringList> rows;
        for (const auto &r : db().query("SELECT * FROM DAKZ12 ORDER BY rowid")) {
            QStringList row;
            for (int c = 0; c < r.columnCount(); ++c)
                row << (r.at(c).isNull() ? QStringLiteral("<null>") : r.at(c).toText());
            rows.push_back(row);
        }
        return rows;
    }
    // A hand-made table: rows of five texts below the three heading rows.
    void writeTable(kz::word::Document &doc, const QString &group, const std::vector<QStringList> &rows)
    {
        auto t = doc.addTable(static_cast<int>(rows.size()) + 3, 5);
        t.cell(1, 1).setText("年级组别");
        t.cell(1, 2).setText(group);
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (int c = 0; c < 5; ++c)
                t.cell(static_cast<int>(i) + 4, c + 1).setText(rows[i].value(c));
        doc.insertAfter("\r\n");
    }
    QString dir;
};

TEST_F(ExchangeTest, LayoutOfAGroupTable)
{
    addSample();
    const QString path = dir + "/table.docx";
    ASSERT_TRUE(exportTo(path).saved);
    const auto doc = kz::word::OpenedDocument::open(path);
    ASSERT_EQ(doc.tables().size(), 2u);  // in the grade-group table's stored order
    const kz::word::ReadTable &t = doc.tables()[0];
    EXPECT_EQ(t.rows(), 22 + 3);
    EXPECT_EQ(t.columns(), 5);
    EXPECT_EQ(t.cellText(1, 1), "年级组别");
    EXPECT_EQ(t.cellText(1, 2), "小学");
    EXPECT_FALSE(t.hasCell(1, 3));
    EXPECT_EQ(t.cellText(2, 1), "项目\\组别");
    EXPECT_EQ(t.cellText(2, 2), "男子组");
    EXPECT_EQ(t.cellText(2, 3), "女子组");
    EXPECT_EQ(texts(path)[2], (QStringList{"-", "姓名", "成绩", "姓名", "成绩"}));
    const auto row = [&](int r) {
        QStringList l;
        for (int c = 1; c <= 5; ++c)
            l << t.cellText(r, c);
        return l;
    };
    // Best record, holder by entry form, result in the record's unit; no
    // record: the event's unit alone; a mixed team on the men's side only.
    // A combined event is won by one pupil: his name.
    EXPECT_EQ(row(4 + 1), (QStringList{"100米", "张三", "12.34秒", "王芳", "13.10秒"}));
    EXPECT_EQ(row(4 + 0), (QStringList{"60米", "", "秒", "", "秒"}));
    EXPECT_EQ(row(4 + 9), (QStringList{"迎面接力", "五年级(2)班", "30.12秒", "", "秒"}));
    EXPECT_EQ(row(4 + 13), (QStringList{"立定跳远", "", "厘米", "孙丽", "185.05厘米"}));
    EXPECT_EQ(row(4 + 20), (QStringList{"三项全能", "", "分", "周小红", "845分"}));
    const kz::word::ReadTable &u = doc.tables()[1];
    EXPECT_EQ(u.cellText(1, 2), "初中");
    EXPECT_EQ(u.cellText(4 + 4, 5), "2.35.12分");
    EXPECT_EQ(u.cellText(4 + 7, 2), "初二(3)班");
    // A combined record kept without a name shows the grade and class it has.
    EXPECT_EQ(u.cellText(4 + 21, 2), "初三(4)班");
}

TEST_F(ExchangeTest, RoundTripTwiceAndAfterLibreOfficeKeepsTheRecords)
{
    addSample();
    const QString path = dir + "/记录成绩导出导入表.docx";
    ASSERT_TRUE(exportTo(path).saved);
    const RecordsGrid before = recordsGrid(db());
    const auto beforeTexts = texts(path);

    db().exec("DELETE FROM DAKZ12");
    ImportResult first = importFrom(path);
    EXPECT_TRUE(first.messages.isEmpty()) << first.messages.join("/").toStdString();
    EXPECT_EQ(first.added, 9);  // the best of each cell; the beaten one is not in the table
    const RecordsGrid after = recordsGrid(db());
    EXPECT_EQ(after.header, before.header);
    EXPECT_EQ(after.rows, before.rows);
    const QString again = dir + "/again.docx";
    ASSERT_TRUE(exportTo(again).saved);
    EXPECT_EQ(texts(again), beforeTexts);  // holders too
    // Team holders come back as one text, a combined event's as the name
    // its details name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ12 WHERE KZ65 = '张三' AND KZ61 = '' AND KZ122 = '小学'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ12 WHERE KZ61 = '初二(3)班' AND KZ68 = '' AND KZ65 = ''"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ12 WHERE KZ59 = '三项全能' AND KZ65 = '周小红' AND KZ61 = ''"), 1);
    const Found combined = findRecord(db(), 21, 2, "三项全能", "小学女", "845分");
    ASSERT_EQ(combined.outcome, Found::Outcome::Found);
    EXPECT_TRUE(detailsText(combined.record).endsWith("运动员“周小红”创造")) << detailsText(combined.record).toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ12 WHERE KZ59 = '迎面接力' AND KZ62 = 1"), 1);

    // The same table again changes nothing, not even a date.
    db().exec("UPDATE DAKZ12 SET KZ67 = '2001-01-01'");
    const auto stored = allRows();
    ImportResult second = importFrom(path);
    EXPECT_TRUE(second.messages.isEmpty());
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(allRows(), stored);

    // Opened and saved by LibreOffice: still read the same.
    ASSERT_TRUE(QFileInfo::exists("/usr/bin/soffice")) << "LibreOffice (soffice) is needed for this test";
    const QString out = dir + "/lo";
    QDir().mkpath(out);
    ASSERT_TRUE(kz::test::sofficeConvert(dir, "docx:MS Word 2007 XML", out, {path}));
    const QString saved = out + "/记录成绩导出导入表.docx";
    ASSERT_TRUE(QFileInfo::exists(saved));
    ImportResult third = importFrom(saved);
    EXPECT_TRUE(third.messages.isEmpty()) << third.messages.join("/").toStdString();
    EXPECT_EQ(third.added, 0);
    EXPECT_EQ(allRows(), stored);
    EXPECT_EQ(recordsGrid(db()).rows, before.rows);
}

// Every cell of three groups' tables filled, each holder as its event keeps
// it (a pupil's name for an individual or a combined event, a team's grade
// and class), results using every place of their unit ("9.870秒",
// "5.31.05米"): opened and saved by LibreOffice and read into an emptied
// records table, every record comes back as it was.
TEST_F(ExchangeTest, EveryCellRoundTripsThroughLibreOfficeUnchanged)
{
    addGroup(3, "高中");
    const QStringList names{"张三", "买买提.艾力", "一二三四五六七八九十", "吴" + QString::fromUcs4(U"\U00020000"), "Anna"};
    const QHash<QString, std::vector<qint32>> values{{"秒", {9099, 12034, 13010, 9005}},
                                                     {"分", {155012, 65000, 3599099}},
                                                     {"米", {5315, 1850, 12005}},
                                                     {"厘米", {1855, 2050}}};
    int n = 0;
    for (const EventInfo &e : catalogueEvents(db()))
        for (const QString group : {"小学", "初中", "高中"})
            for (int sex = 1; sex <= (e.mixed() ? 1 : 2); ++sex, ++n) {
                const std::vector<qint32> of = values.value(e.unit);
                const qint32 value = e.combined() ? 845 + n : of[std::size_t(n) % of.size()];
                if (e.heldByPupil())
                    addRecord(e.name, group, sex, value, e.unit, names[n % names.size()], "六年级", "(1)班");
                else  // 高中's mixed team as an earlier ranking stored a girl's record: under 2
                    addRecord(e.name, group, e.mixed() && group == QStringLiteral("高中") ? 2 : sex, value, e.unit, "",
                              "初二", "(3)班");
            }
    // What the table carries of each record.
    const auto carried = [&] {
        std::vector<QStringList> rows;
        for (const auto &r : db().query("SELECT KZ59, KZ122, KZ62, KZ63, KZ64, "
                                        "CASE WHEN KZ65 <> '' THEN KZ65 ELSE KZ61 || KZ68 END AS holder "
                                        "FROM DAKZ12 ORDER BY 1, 2, 3, 4, 5, 6")) {
            QStringList row;
            for (int c = 0; c < r.columnCount(); ++c)
                row << r.at(c).toText();
            rows.push_back(row);
        }
        return rows;
    };
    auto before = carried();
    ASSERT_EQ(before.size(), 3u * (21 * 2 + 1));
    const QString path = dir + "/every.docx";
    ASSERT_TRUE(exportTo(path).saved);
    EXPECT_EQ(texts(path)[3], (QStringList{"60米", "张三", "9.99秒", "买买提.艾力", "12.34秒"}));
    // The mixed team's record comes back as every mixed record is kept: under 1.
    int girls = 0;
    for (QStringList &row : before)
        if (row[0] == QStringLiteral("迎面接力") && row[2] == QStringLiteral("2")) {
            row[2] = QStringLiteral("1");
            ++girls;
        }
    EXPECT_EQ(girls, 1);

    ASSERT_TRUE(QFileInfo::exists("/usr/bin/soffice")) << "LibreOffice (soffice) is needed for this test";
    const QString out = dir + "/lo";
    QDir().mkpath(out);
    ASSERT_TRUE(kz::test::sofficeConvert(dir, "docx:MS Word 2007 XML", out, {path}));
    db().exec("DELETE FROM DAKZ12");
    const ImportResult r = importFrom(out + "/every.docx");
    EXPECT_EQ(r.messages, QStringList{});
    EXPECT_EQ(r.added, int(before.size()));
    EXPECT_EQ(carried(), before);
}

// A mixed team's record that an earlier ranking stored under its holder's
// sex 2 is carried on the men's side, as every mixed record, read over
// itself adds nothing, and read into an emptied table is kept under 1.
TEST_F(ExchangeTest, AMixedTeamsRecordStoredUnderAGirlsSexIsCarriedOnce)
{
    addRecord("迎面接力", "初中", 2, 25000, "秒", "", "初一", "(1)班", "春季运动会");
    const QString path = dir + "/mixed.docx";
    ASSERT_TRUE(exportTo(path).saved);
    EXPECT_EQ(texts(path)[3 + 25 + 9], (QStringList{"迎面接力", "初一(1)班", "25秒", "", "秒"}));
    const ImportResult over = importFrom(path);
    EXPECT_EQ(over.messages, QStringList{});
    EXPECT_EQ(over.added, 0);
    EXPECT_EQ(recordCount(), 1);
    db().exec("DELETE FROM DAKZ12");
    const ImportResult back = importFrom(path);
    EXPECT_EQ(back.added, 1);
    EXPECT_EQ(count("SELECT KZ62 FROM DAKZ12 WHERE KZ59 = '迎面接力' AND KZ122 = '初中' AND KZ63 = 25000"), 1);
}

// A record stored with a third digit below the second by an older file is
// written as stored and refused with the competition window's hint when read
// back; nothing is stored of it.
TEST_F(ExchangeTest, AThirdDigitStoredByAnOlderFileIsWrittenAsStoredAndRefusedWithTheHint)
{
    addRecord("60米", "初中", 1, 9870, "秒", "张三");
    addRecord("3000米", "初中", 2, 4 * 60000 + 35000 + 120, "分", "李芳");
    const QString path = dir + "/older.docx";
    ASSERT_TRUE(exportTo(path).saved);
    EXPECT_EQ(texts(path)[3 + 25], (QStringList{"60米", "张三", "9.870秒", "", "秒"}));
    db().exec("DELETE FROM DAKZ12");
    const ImportResult r = importFrom(path);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.messages,
              (QStringList{"输入成绩格式非法!\n\n请以“9.87”这样的格式输入成绩。（初中 第4行 60米 男子组 9.870秒）",
                           "输入成绩格式非法!\n\n请以“4.35.12”这样的格式输入成绩。（初中 第10行 3000米 女子组 4.35.120分）"}));
    EXPECT_EQ(recordCount(), 0);
}

TEST_F(ExchangeTest, ReadOverTheRecordsItWasWrittenFromAddsNothing)
{
    addSample();
    const QString path = dir + "/table.docx";
    ASSERT_TRUE(exportTo(path).saved);
    const auto stored = allRows();
    // Team holders (grade and class in one cell), pupils' names and a
    // combined record kept without a name match the rows they came from;
    // no round or date is rewritten.
    const ImportResult r = importFrom(path);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(allRows(), stored);
}

TEST_F(ExchangeTest, FilledInByHand)
{
    addRecord("跳高", "初中", 1, 1500, "米", "周八");  // the same record in another group
    kz::word::Document doc;
    writeTable(doc, "小 学",
               {{"100米", "吴 九", "12.34秒", "郑十", "12.34"},  // a number without a unit: in the event's unit
                {"200米", "王一", "1.05分", "", "30秒"},          // own unit word; no holder: said
                {"迎面接力", "", "秒", "一年级(1)班", "40.50秒"},  // women's side of a mixed team
                {"三项全能", "二年级(2)班", "345分", "", "分"},
                {"跳高", "周八", "1.50米", "", "米"},
                {"跳绳", "某人", "100次", "", ""},
                {"400米", "卫十三", "99999999秒", "", "秒"},  // too large to store
                {"跳远", "冯十一", "秒", "陈十二", "abc"}});
    doc.save(dir + "/hand.docx");
    const ImportResult r = importFrom(dir + "/hand.docx");
    EXPECT_EQ(r.messages, (QStringList{"填写了成绩，但没有填写纪录保持者。（小学 第5行 200米 女子组 30秒）",
                                       "没有“跳绳”这个比赛！", "成绩太大，请仔细检查。（小学 第10行 400米 男子组 99999999秒）",
                                       "成绩中没有数字，无法确定成绩。（小学 第11行 跳远 男子组 秒）",
                                       "成绩中没有数字，无法确定成绩。（小学 第11行 跳远 女子组 abc）"}));
    EXPECT_EQ(r.added, 6);
    const auto rows = db().query("SELECT * FROM DAKZ12 WHERE KZ122 = '小学' ORDER BY rowid");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0]["KZ65"].toText(), "吴九");
    EXPECT_EQ(rows[0]["KZ63"].toInt(), 12034);
    EXPECT_EQ(rows[0]["KZ60"].toText(), "决赛");
    EXPECT_EQ(rows[0]["KZ67"].toText(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(rows[0]["KZ58"].toText(), "");
    EXPECT_FALSE(rows[0]["KZ58"].isNull());
    EXPECT_EQ(rows[1]["KZ65"].toText(), "郑十");
    EXPECT_EQ(rows[1]["KZ63"].toInt(), 12034);
    EXPECT_EQ(rows[1]["KZ64"].toText(), "秒");
    EXPECT_EQ(rows[2]["KZ63"].toInt(), 65000);  // 1.05分 in a 秒 event
    EXPECT_EQ(rows[2]["KZ64"].toText(), "秒");
    EXPECT_EQ(rows[3]["KZ62"].toInt(), 1);
    EXPECT_EQ(rows[3]["KZ61"].toText(), "一年级(1)班");
    EXPECT_EQ(rows[4]["KZ63"].toInt(), 345);
    // Not taken over from 初中: a record of its own.
    EXPECT_EQ(rows[5]["KZ59"].toText(), "跳高");
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ12 WHERE KZ59 = '跳高' AND KZ122 = '初中'"), 1);
}

// Values and holders read from the table pass the checks of the adding
// dialog; a refused one is named with its table, row, event and side, and
// stays out of the records, so it never stands as the best one. A value's
// unit word must be one the event counts in: another one, or text after it,
// would store a value of another scale.
TEST_F(ExchangeTest, ValuesAndHoldersPassTheAddingDialogsChecks)
{
    const QString ten = "一二三四五六七八九十";
    const QString control = "文字中的第2个字符是换行符、制表符之类的控制字符，无法保存。";
    const QString times = "该项目的纪录成绩只能以“秒”、“分”或“时”为单位填写。";
    db().exec("UPDATE DAKZ8 SET KZ93 = '圈' WHERE KZ88 = '掷手榴弹'");
    db().exec("UPDATE DAKZ8 SET KZ93 = '' WHERE KZ88 = '掷实心球'");
    kz::word::Document doc;
    writeTable(doc, "小学",
               {{"100米", "甲", "12.5秒", "", "秒"},
                {"200米", "乙", "1e5秒", "", "秒"},
                {"跳远", "丙\t丁", "4.50米", "", "米"},
                {"跳高", ten + "一", "1.20米", "", "米"},
                {"迎面接力", ten + ten + "一", "30.12秒", "", "秒"},
                {"4×100米接力", ten + ten, "58.20秒", "", "秒"},  // grade and class: both boxes' length
                {"400米", "", "秒", "己", "61.2秒"},
                {"60米", "庚\v", "9.80秒", "辛", "0.00秒"},  // a line break after the name; a value of nothing
                {"800米", ten, "2.35.12分", "", "分"},
                {"100米", "子", "12秒abc", "丑", "12.34xyz"},  // text after the unit; no unit at all
                {"100米", "寅", "5.31米", "卯", "12.34个"},    // a length, a count
                {"跳远", "辰", "12.34秒", "巳", "5.31米"},     // a time; the event's own unit
                {"立定跳远", "午", "2.05米", "", "厘米"},     // the other length unit: the same scale
                {"三项全能", "未", "845秒", "", "分"},        // points are not seconds
                {"掷手榴弹", "申", "35.50圈", "", "圈"},      // a unit outside the table: the part dropped is said
                {"掷实心球", "酉", "8.50米", "", ""},         // an event without a unit takes none
                {"三项全能", ten + "一", "845分", "", "分"},  // a combined event's holder is a pupil's name
                {"五项全能", ten, "3120分", "", "分"}});
    doc.save(dir + "/checked.docx");
    const ImportResult r = importFrom(dir + "/checked.docx");
    EXPECT_EQ(r.messages,
              (QStringList{"输入成绩格式非法!\n\n请以“12.05”或者“12.50”这样的格式输入成绩。（小学 第4行 100米 男子组 12.5秒）",
                           "纪录成绩内只允许出现数字或分隔符“.”（小学 第5行 200米 男子组 1e5秒）",
                           control + "（小学 第6行 跳远 男子组）", "名字太长。（小学 第7行 跳高 男子组）",
                           "年级名太长。（小学 第8行 迎面接力 男子组）",
                           "输入成绩格式非法!\n\n请以“61.02”或者“61.20”这样的格式输入成绩。（小学 第10行 400米 女子组 61.2秒）",
                           "成绩为0，不能作为纪录成绩。（小学 第11行 60米 女子组 0.00秒）",
                           times + "（小学 第13行 100米 男子组 12秒abc）", times + "（小学 第13行 100米 女子组 12.34xyz）",
                           times + "（小学 第14行 100米 男子组 5.31米）", times + "（小学 第14行 100米 女子组 12.34个）",
                           "该项目的纪录成绩只能以“米”或“厘米”为单位填写。（小学 第15行 跳远 男子组 12.34秒）",
                           "该项目的纪录成绩只能以“分”为单位填写。（小学 第17行 三项全能 男子组 845秒）",
                           "数据非法,自动取整!（小学 第18行 掷手榴弹 男子组 35.50圈）",
                           "未能在比赛设置中找到成绩单位,请检查比赛设置中的相关比赛内容.（小学 第19行 掷实心球 男子组 8.50米）",
                           "名字太长。（小学 第20行 三项全能 男子组）"}));
    EXPECT_EQ(r.added, 7);
    const auto rows = db().query("SELECT KZ59, KZ61, KZ65, KZ63, KZ64 FROM DAKZ12 ORDER BY rowid");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0]["KZ59"].toText(), "4×100米接力");
    EXPECT_EQ(rows[0]["KZ61"].toText(), ten + ten);
    EXPECT_EQ(rows[1]["KZ65"].toText(), "庚");
    EXPECT_EQ(rows[1]["KZ63"].toInt(), 9080);
    EXPECT_EQ(rows[2]["KZ63"].toInt(), 155012);
    EXPECT_EQ(rows[3]["KZ65"].toText(), "巳");
    EXPECT_EQ(rows[3]["KZ63"].toInt(), 5310);
    EXPECT_EQ(rows[4]["KZ63"].toInt(), 2050);  // 2.05 m, kept in 厘米
    EXPECT_EQ(rows[4]["KZ64"].toText(), "厘米");
    EXPECT_EQ(rows[5]["KZ63"].toInt(), 35);
    EXPECT_EQ(rows[6]["KZ59"].toText(), "五项全能");
    EXPECT_EQ(rows[6]["KZ65"].toText(), ten);
    EXPECT_EQ(rows[6]["KZ61"].toText(), "");
}

// Results written by hand with a unit word between the parts are read as
// their dotted forms, through the same checks; a unit word twice, out of its
// order or apart from its number is refused by name, never read as another
// value.
TEST_F(ExchangeTest, HandNotationsAreReadAsTheirDottedFormsOrRefusedByName)
{
    kz::word::Document doc;
    writeTable(doc, "小学",
               {{"100米", "甲", "12秒34", "乙", "12秒3秒"},
                {"800米", "丙", "2分35秒12", "丁", "35秒2分"},
                {"跳远", "戊", "5米31", "己", "5米3米"},
                {"200米", "庚", "12.34\u3000秒", "辛", "25秒4"},   // a full-width blank; one hundredths digit
                {"立定跳远", "壬", "2米05厘米", "癸", "12abc34"},  // no unit at the end
                {"三项全能", "二年级(2)班", "3分45", "", "分"},    // points are whole
                {"400米", "子", "1时5秒", "丑", "1分05秒3米"}});  // a part left out; a length in a time
    doc.save(dir + "/hand.docx");
    const ImportResult r = importFrom(dir + "/hand.docx");
    const QString times = "该项目的纪录成绩只能以“秒”、“分”或“时”为单位填写。";
    const QString missing = "成绩缺少单位，单位应紧接在数值后面。";
    EXPECT_EQ(r.messages,
              (QStringList{"成绩中有两个单位“秒”，无法确定成绩。（小学 第4行 100米 女子组 12秒3秒）",
                           "成绩中的单位“分”不能写在“秒”后面。（小学 第5行 800米 女子组 35秒2分）",
                           "成绩中有两个单位“米”，无法确定成绩。（小学 第6行 跳远 女子组 5米3米）",
                           missing + "（小学 第7行 200米 男子组 12.34\u3000秒）",
                           "输入成绩格式非法!\n\n请以“25.04”或者“25.40”这样的格式输入成绩。（小学 第7行 200米 女子组 25秒4）",
                           missing + "（小学 第8行 立定跳远 女子组 12abc34）",
                           "全能比赛的成绩是得分，只能写成类似“345分”这样的格式。（小学 第9行 三项全能 男子组 3分45）",
                           "成绩中的单位“秒”不能写在“时”后面。（小学 第10行 400米 男子组 1时5秒）",
                           times + "（小学 第10行 400米 女子组 1分05秒3米）"}));
    EXPECT_EQ(r.added, 4);
    const auto rows = db().query("SELECT KZ59, KZ65, KZ63, KZ64 FROM DAKZ12 WHERE KZ122 = '小学' ORDER BY rowid");
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::tuple<QString, QString, qint64, QString>> stored = {
        {"100米", "甲", 12034, "秒"}, {"800米", "丙", 155012, "分"}, {"跳远", "戊", 5310, "米"}, {"立定跳远", "壬", 2050, "厘米"}};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto &[event, holder, value, unit] = stored[i];
        EXPECT_EQ(rows[i]["KZ59"].toText(), event);
        EXPECT_EQ(rows[i]["KZ65"].toText(), holder);
        EXPECT_EQ(rows[i]["KZ63"].toInt(), value) << event.toStdString();
        EXPECT_EQ(rows[i]["KZ64"].toText(), unit);
    }
}

// A filled cell is read or refused by name, never passed over: full-width
// digits and point as their half-width forms, a number without its unit in
// the event's own unit; a sign or words before the number, a value without a
// holder or a holder without a value, a value of nothing and parts the unit
// cannot hold are named. Only an empty pair, and the unit alone where no
// holder is written, are silent.
TEST_F(ExchangeTest, EveryFilledCellIsReadOrRefusedByName)
{
    db().exec("UPDATE DAKZ8 SET KZ93 = '次' WHERE KZ88 = '掷手榴弹'");
    kz::word::Document doc;
    writeTable(doc, "小学",
               {{"100米", "甲", "１２．３４秒", "乙", "１２秒３４"},  // full-width, as typed in full-width mode
                {"跳远", "丙", "-5米", "丁", "－5米"},
                {"200米", "戊", "约12.34秒", "己", "12.34"},
                {"800米", "庚", "2.35.12", "", "30秒"},                // a bare number in 分; no holder
                {"400米", "辛", "2.36.00", "壬", "61.20.5秒"},         // parts beyond the unit's
                {"三项全能", "二年级(2)班", "345", "三年级(1)班", "1.2.3分"},
                {"60米", "癸", "", "子", "秒"},                        // a holder without a value
                {"100米栏", "", "秒", "", "分"},                        // the unit alone, or another of its scale
                {"跳高", "丑", "无", "", "abc"},
                {"立定跳远", "寅", "0.00厘米", "卯", "185.05"},
                {"掷手榴弹", "辰", "100.5次", "巳", "35次"},
                {"五项全能", "初一(1)班", "0.40分", "", "分"},
                {"60米", "", "", "", ""}});
    doc.save(dir + "/filled.docx");
    const ImportResult r = importFrom(dir + "/filled.docx");
    const QString negative = "成绩不能是负数。";
    const QString seconds = "以“秒”为单位的成绩最多只能有1个分隔符“.”，请写成“75.12秒”或“1.15.12分”。";
    const QString noValue = "填写了纪录保持者，但没有填写成绩。";
    const QString noHolder = "填写了成绩，但没有填写纪录保持者。";
    const QString zero = "成绩为0，不能作为纪录成绩。";
    EXPECT_EQ(r.messages,
              (QStringList{negative + "（小学 第5行 跳远 男子组 -5米）", negative + "（小学 第5行 跳远 女子组 －5米）",
                           "成绩应以数字开头，数字前面不能有其他文字或符号。（小学 第6行 200米 男子组 约12.34秒）",
                           noHolder + "（小学 第7行 800米 女子组 30秒）", seconds + "（小学 第8行 400米 男子组 2.36.00）",
                           seconds + "（小学 第8行 400米 女子组 61.20.5秒）",
                           "全能比赛的成绩是得分，只能写成类似“345分”这样的格式。（小学 第9行 三项全能 男子组 345）",
                           "全能比赛的成绩是得分，最多只能有1个分隔符“.”。（小学 第9行 三项全能 女子组 1.2.3分）",
                           noValue + "（小学 第10行 60米 男子组）", noValue + "（小学 第10行 60米 女子组 秒）",
                           "成绩中没有数字，无法确定成绩。（小学 第12行 跳高 男子组 无）",
                           noHolder + "（小学 第12行 跳高 女子组 abc）", zero + "（小学 第13行 立定跳远 男子组 0.00厘米）",
                           "以“次”为单位的成绩只能是整数。（小学 第14行 掷手榴弹 男子组 100.5次）",
                           zero + "（小学 第15行 五项全能 男子组 0.40分）"}));
    EXPECT_EQ(r.added, 6);
    const auto rows = db().query("SELECT KZ59, KZ62, KZ65, KZ63, KZ64 FROM DAKZ12 ORDER BY rowid");
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::tuple<QString, int, QString, qint64, QString>> stored = {
        {"100米", 1, "甲", 12034, "秒"}, {"100米", 2, "乙", 12034, "秒"},       {"200米", 2, "己", 12034, "秒"},
        {"800米", 1, "庚", 155012, "分"}, {"立定跳远", 2, "卯", 1855, "厘米"}, {"掷手榴弹", 2, "巳", 35, "次"}};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto &[event, sex, holder, value, unit] = stored[i];
        EXPECT_EQ(rows[i]["KZ59"].toText(), event);
        EXPECT_EQ(rows[i]["KZ62"].toInt(), sex) << event.toStdString();
        EXPECT_EQ(rows[i]["KZ65"].toText(), holder);
        EXPECT_EQ(rows[i]["KZ63"].toInt(), value) << event.toStdString();
        EXPECT_EQ(rows[i]["KZ64"].toText(), unit);
    }
}

// A part beyond its place's range would carry into the next place and store
// another value (every jumper would beat a 9.05厘米 record and the real one
// be lost): it is refused by name with a hint, dotted or by hand, in any
// word of the event's scale; a value written in such a word is taken.
TEST_F(ExchangeTest, APartBeyondItsPlaceIsRefusedWithAHint)
{
    kz::word::Document doc;
    writeTable(doc, "小学",
               {{"立定跳远", "甲", "1.85", "乙", "1.85厘米"},
                {"立定跳远", "丙", "185.55", "丁", "1.85米"},
                {"跳远", "戊", "5.31.55米", "己", "5米131厘米"},
                {"800米", "庚", "2.75.12", "辛", "2分75秒12"},
                {"400米", "壬", "1.25.30", "癸", "1.25.30分"},
                {"立定跳远", "子", "1.8", "丑", "185.09"}});
    doc.save(dir + "/spilled.docx");
    const ImportResult r = importFrom(dir + "/spilled.docx");
    const QString mm = "以“厘米”为单位的成绩中，“%1”是毫米数，只能是0到9，请写成“185厘米”或“1.85米”。";
    EXPECT_EQ(r.messages,
              (QStringList{mm.arg("85") + "（小学 第4行 立定跳远 男子组 1.85）",
                           mm.arg("85") + "（小学 第4行 立定跳远 女子组 1.85厘米）",
                           mm.arg("55") + "（小学 第5行 立定跳远 男子组 185.55）",
                           "以“米”为单位的成绩中，“55”是毫米数，只能是0到9，请写成“5.31米”或“531厘米”。"
                           "（小学 第6行 跳远 男子组 5.31.55米）",
                           "以“米”为单位的成绩中，“131”是厘米数，只能是0到99，请写成“5.31米”或“531厘米”。"
                           "（小学 第6行 跳远 女子组 5米131厘米）",
                           "以“分”为单位的成绩中，“75”是秒数，只能是0到59，请写成“2.35.12分”或“155.12秒”。"
                           "（小学 第7行 800米 男子组 2.75.12）",
                           "以“分”为单位的成绩中，“75”是秒数，只能是0到59，请写成“2.35.12分”或“155.12秒”。"
                           "（小学 第7行 800米 女子组 2分75秒12）",
                           "以“秒”为单位的成绩最多只能有1个分隔符“.”，请写成“75.12秒”或“1.15.12分”。"
                           "（小学 第8行 400米 男子组 1.25.30）"}));
    // One digit of millimetres is taken as typed, as the competition window takes it.
    EXPECT_EQ(r.added, 4);
    const auto rows = db().query("SELECT KZ59, KZ65, KZ63, KZ64 FROM DAKZ12 ORDER BY rowid");
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::tuple<QString, QString, qint64, QString>> stored = {{"立定跳远", "丁", 1850, "厘米"},
                                                                             {"400米", "癸", 85030, "秒"},
                                                                             {"立定跳远", "子", 18, "厘米"},
                                                                             {"立定跳远", "丑", 1859, "厘米"}};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto &[event, holder, value, unit] = stored[i];
        EXPECT_EQ(rows[i]["KZ59"].toText(), event);
        EXPECT_EQ(rows[i]["KZ65"].toText(), holder);
        EXPECT_EQ(rows[i]["KZ63"].toInt(), value) << event.toStdString();
        EXPECT_EQ(rows[i]["KZ64"].toText(), unit);
    }
}

TEST_F(ExchangeTest, RefusedFilesAndTablesSaySo)
{
    kz::word::Document empty;
    empty.insertAfter("没有表格");
    empty.save(dir + "/empty.docx");
    QFile ole(dir + "/old.doc");
    ASSERT_TRUE(ole.open(QIODevice::WriteOnly));
    ole.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    ole.close();
    QFile broken(dir + "/broken.docx");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("PK\x03\x04 this is no zip at all");
    broken.close();

    const auto messageOf = [&](const QString &path) {
        const ImportResult r = importFrom(path);
        EXPECT_EQ(r.added, 0);
        return r.messages.value(0);
    };
    EXPECT_EQ(messageOf(dir + "/missing.docx"), "找不到文档“" + dir + "/missing.docx”。");
    EXPECT_TRUE(messageOf(dir + "/old.doc").contains(".docx"));
    EXPECT_TRUE(messageOf(dir + "/broken.docx").contains("broken.docx"));
    EXPECT_EQ(messageOf(dir + "/empty.docx"), "错误的记录成绩导入导出表。");

    kz::word::Document doc;
    doc.addTable(4, 4);
    doc.insertAfter("\r\n");
    writeTable(doc, "", {{"100米", "甲", "12.34秒", "", "秒"}});
    writeTable(doc, "高中", {{"100米", "甲", "12.34秒", "", "秒"}});
    writeTable(doc, "小学", {});
    doc.save(dir + "/tables.docx");
    const ImportResult r = importFrom(dir + "/tables.docx");
    EXPECT_EQ(r.messages, (QStringList{"内容错误", "年级组为空", "没有“高中”这个年级组别！"}));
    EXPECT_EQ(recordCount(), 0);
}

TEST_F(ExchangeTest, ImportIsOneTransaction)
{
    kz::word::Document doc;
    writeTable(doc, "小学", {{"100米", "甲", "12.34秒", "", "秒"}, {"跳远", "乙", "4.50米", "", "米"}});
    doc.save(dir + "/two.docx");
    db().exec("CREATE TRIGGER refuse BEFORE INSERT ON DAKZ12 WHEN NEW.KZ59 = '跳远' BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_THROW(importFrom(dir + "/two.docx"), kz::db::Error);
    EXPECT_EQ(recordCount(), 0);
}

TEST_F(ExchangeTest, CancelWritesNothingAndEmptyCataloguesStillMakeADocument)
{
    kz::task::QuietContext cancelling;
    cancelling.cancelAfterPumps = 3;
    const QString path = dir + "/cancelled.docx";
    const ExportResult r = writeExchangeTable(db(), path, cancelling);
    EXPECT_FALSE(r.saved);
    EXPECT_TRUE(r.problem.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));

    db().exec("DELETE FROM DAKZ17");
    ASSERT_TRUE(exportTo(dir + "/nogroups.docx").saved);
    EXPECT_TRUE(kz::word::OpenedDocument::open(dir + "/nogroups.docx").tables().empty());
    EXPECT_FALSE(exportTo(dir + "/no/such/folder/x.docx").problem.isEmpty());
}

// A holder read from the table loses its blanks as every name does: white
// space of every kind at the ends and every blank inside, so that the
// holder typed with a full-width blank is the one stored without it; a
// holder written in the newest Han extension is a name.
TEST_F(ExchangeTest, HoldersLoseBlanksOfEveryKindAsNamesDo)
{
    const QString extH = "吴" + QString::fromUcs4(U"\U00031350");
    kz::word::Document doc;
    writeTable(doc, "小学",
               {{"100米", "\u3000吴\u00A0九\u2003", "12.34秒", "郑\u3000十", "13.45秒"},
                {"200米", extH, "30.12秒", "", "秒"}});
    doc.save(dir + "/blanks.docx");
    const ImportResult r = importFrom(dir + "/blanks.docx");
    EXPECT_EQ(r.messages, QStringList{});
    EXPECT_EQ(r.added, 3);
    const auto rows = db().query("SELECT KZ65 FROM DAKZ12 ORDER BY rowid");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["KZ65"].toText(), "吴九");
    EXPECT_EQ(rows[1]["KZ65"].toText(), "郑十");
    EXPECT_EQ(rows[2]["KZ65"].toText(), extH);
}

}  // namespace
}  // namespace exchange_test
