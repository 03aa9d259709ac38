// The records logic: the cell split, the value check with its suggestions,
// the grid's best records, and adding, finding and deleting one record.
#include "recordsfixture.h"

#include "records/grid.h"
#include "records/recordstore.h"

#include <vector>

namespace store_test {
namespace {

using namespace kz::records;
using recordstest::RecordsTest;

TEST(Getjlsz, SplitsAtTheLastDigit)
{
    const struct {
        const char *text;
        const char *split;
    } cases[] = {
        {"12.34秒", "12.34|秒"}, {"123", "123|"},        {"秒", ""},           {"", ""},
        {"845分", "845|分"},     {"1.05.23分", "1.05.23|分"}, {"a1b2c", "a1b2|c"}, {"3米5", "3米5|"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getjlsz(QString::fromUtf8(c.text)), QString::fromUtf8(c.split)) << c.text;
}

const QString sample = QStringLiteral("输入成绩格式非法!\n\n请以“%1”这样的格式输入成绩。");
const QString tooLarge = QStringLiteral("成绩太大，请仔细检查。");
const QString onlyDigits = QStringLiteral("纪录成绩内只允许出现数字或分隔符“.”");

TEST(CheckValue, AnswersWithTheirSuggestionsAndLimits)
{
    const struct {
        const char *answer;
        const char *unit;
        bool combined;
        bool accepted;
        qint32 value;
        QStringList messages;
    } cases[] = {
        {"12.34", "秒", false, true, 12034, {}},
        {"12.34秒", "秒", false, true, 12034, {}},    // the unit is taken off
        {" 1 2.3 4 ", "秒", false, true, 12034, {}},  // so are blanks
        {"12", "秒", false, true, 12000, {}},
        {"12.5", "秒", false, false, 0, {sample.arg("12.05”或者“12.50")}},
        // A third digit after a point is refused as the competition window
        // refuses it, with its hint: "9.870" would be read as 870
        // hundredths, slower than 9.99.
        {"12.345", "秒", false, false, 0, {sample.arg("12.34")}},
        {"9.870", "秒", false, false, 0, {sample.arg("9.87")}},
        {"9.870秒", "秒", false, false, 0, {sample.arg("9.87")}},
        {"12.034", "秒", false, false, 0, {sample.arg("12.03")}},
        {"12.000", "秒", false, false, 0, {sample.arg("12.00")}},
        {"4.35.120", "分", false, false, 0, {sample.arg("4.35.12")}},
        {"4.35.120分", "分", false, false, 0, {sample.arg("4.35.12")}},
        {"4.35.12", "分", false, true, 275012, {}},
        {"9.870秒", "分", false, false, 0, {sample.arg("9.87")}},  // in the word it is written in
        // Grams and millimetres stand as typed, as in the competition window.
        {"5.500", "千克", false, true, 5500, {}},
        {"5.5", "千克", false, true, 5005, {}},
        {"12.", "秒", false, false, 0, {sample.arg("12.00")}},
        {"1.5.23", "分", false, false, 0, {sample.arg("1.05.23”或者“1.50.23")}},
        {"1.05.23", "分", false, true, 65023, {}},
        {"0.00", "秒", false, false, 0, {}},  // nothing but zeros: asked again silently
        {"", "秒", false, false, 0, {}},
        {"0秒", "秒", false, false, 0, {}},  // the offered default
        {"12345678901", "秒", false, false, 0, {tooLarge}},
        {"12a", "秒", false, false, 0, {onlyDigits}},
        {"a1b2", "秒", false, false, 0, {onlyDigits}},  // said once
        {"-5", "秒", false, false, 0, {onlyDigits}},
        // Only the unit after the value comes off: never a value the answer does not say.
        {"12秒3秒", "秒", false, false, 0, {onlyDigits}},
        {"5米3米", "米", false, false, 0, {onlyDigits}},
        {"12秒34", "秒", false, false, 0, {onlyDigits}},
        {"秒12.34", "秒", false, false, 0, {onlyDigits}},
        {"abcdefghijk", "秒", false, false, 0, {tooLarge, onlyDigits}},
        // Values the stored integer cannot hold are refused, not stored as 0.
        {"35792", "分", false, false, 0, {tooLarge}},
        {"35791", "分", false, true, 35791 * 60000, {}},
        {"596.32", "时", false, false, 0, {tooLarge}},
        {"9999999999", "秒", false, false, 0, {tooLarge}},
        {"2147483648", "个", false, false, 0, {tooLarge}},
        {"2147483647", "个", false, true, 2147483647, {}},
        // Combined events hold whole points, halves to even.
        {"845", "分", true, true, 845, {}},
        {"845.50", "分", true, true, 846, {}},
        {"844.50", "分", true, true, 844, {}},
        {"9999999999", "分", true, false, 0, {tooLarge}},
        // A unit outside the table takes the whole number, and says so.
        {"12.34", "步", false, true, 12, {QStringLiteral("数据非法,自动取整!")}},
    };
    for (const auto &c : cases) {
        const ValueCheck v = checkValue(QString::fromUtf8(c.answer), QString::fromUtf8(c.unit), c.combined);
        EXPECT_EQ(v.accepted, c.accepted) << c.answer << " " << c.unit;
        EXPECT_EQ(v.messages, c.messages) << c.answer << " " << c.unit;
        if (c.accepted) {
            EXPECT_EQ(v.value, c.value) << c.answer << " " << c.unit;
        }
    }
}

// Refused by name, as the exchange table refuses them: more points than the
// unit holds, and a part beyond its place's range, which would carry into
// the next place and store another value; the answer is asked for again.
// A value may end with any word of its unit's scale, and counts in it.
TEST(CheckValue, PartsTheUnitHoldsWithinTheirPlacesRanges)
{
    const auto spill = [](const char *unit, const char *part, const char *place, int limit, const char *hint) {
        return QStringLiteral("以“%1”为单位的成绩中，“%2”是%3，只能是0到%4，请写成%5。")
            .arg(QString::fromUtf8(unit), QString::fromUtf8(part), QString::fromUtf8(place), QString::number(limit),
                 QString::fromUtf8(hint));
    };
    const char *const cm = "“185厘米”或“1.85米”";
    const char *const m = "“5.31米”或“531厘米”";
    const char *const min = "“2.35.12分”或“155.12秒”";
    const char *const hour = "“1.05.30时”或“65.30分”";
    const struct {
        const char *answer;
        const char *unit;
        bool combined;
        qint32 value;  // 0: refused
        QStringList messages;
        const char *word = nullptr;  // the word the value counts in, when not unit
    } cases[] = {
        // Stored before as 9.05厘米, 190.05厘米, 5.36.05米, 3.15.12, 3.59.45.
        {"1.85", "厘米", false, 0, {spill("厘米", "85", "毫米数", 9, cm)}},
        {"1.85厘米", "厘米", false, 0, {spill("厘米", "85", "毫米数", 9, cm)}},
        {"185.55", "厘米", false, 0, {spill("厘米", "55", "毫米数", 9, cm)}},
        {"5.31.55", "米", false, 0, {spill("米", "55", "毫米数", 9, m)}},
        {"2.75.12", "分", false, 0, {spill("分", "75", "秒数", 59, min)}},
        {"3.59.60", "时", false, 0, {spill("时", "60", "秒数", 59, hour)}},
        {"596.60", "时", false, 0, {spill("时", "60", "分钟数", 59, hour)}},
        // Each place up to its last value.
        {"185.09", "厘米", false, 1859, {}},
        {"5.99.09", "米", false, 5999, {}},
        {"2.59.12", "分", false, 179012, {}},
        {"3.59.59", "时", false, 14399000, {}},
        // Millimetres are one digit, as typed.
        {"1.8", "厘米", false, 18, {}},
        {"5.31.5", "米", false, 5315, {}},
        // A one-digit part is offered only in the forms that fit.
        {"2.7.12", "分", false, 0, {sample.arg("2.07.12")}},
        {"2.5.12", "分", false, 0, {sample.arg("2.05.12”或者“2.50.12")}},
        // Stored before as 1.25秒, and 12 for a count: parts dropped. Said
        // with the unit's hint, as a part beyond its place is.
        {"1.25.30", "秒", false, 0, {"以“秒”为单位的成绩最多只能有1个分隔符“.”，请写成“75.12秒”或“1.15.12分”。"}},
        {"1.25.30秒", "秒", false, 0, {"以“秒”为单位的成绩最多只能有1个分隔符“.”，请写成“75.12秒”或“1.15.12分”。"}},
        {"1.02.03.04", "分", false, 0, {"以“分”为单位的成绩最多只能有2个分隔符“.”，请写成" + QString::fromUtf8(min) + "。"}},
        {"1.85.3", "厘米", false, 0, {"以“厘米”为单位的成绩最多只能有1个分隔符“.”，请写成" + QString::fromUtf8(cm) + "。"}},
        {"5.25.10", "千克", false, 0, {"以“千克”为单位的成绩最多只能有1个分隔符“.”，请写成“5.25千克”。"}},
        {"12.50", "个", false, 0, {"以“个”为单位的成绩只能是整数。"}},
        {"845.50.50", "分", true, 0, {"全能比赛的成绩是得分，最多只能有1个分隔符“.”。"}},
        // Another word of the unit's scale, the longest that ends the answer.
        {"1.85米", "厘米", false, 1850, {}, "米"},
        {"185厘米", "米", false, 1850, {}, "厘米"},
        {"1.25.30分", "秒", false, 85030, {}, "分"},
        {"65.30分", "时", false, 3930000, {}, "分"},
        {"1.85米", "秒", false, 0, {onlyDigits}},  // not a time's word
        {"845秒", "分", true, 0, {onlyDigits}},    // points are no time
    };
    for (const auto &c : cases) {
        const ValueCheck v = checkValue(QString::fromUtf8(c.answer), QString::fromUtf8(c.unit), c.combined);
        EXPECT_EQ(v.accepted, c.value != 0) << c.answer << " " << c.unit;
        EXPECT_EQ(v.messages, c.messages) << c.answer << " " << c.unit;
        if (c.value != 0) {
            EXPECT_EQ(v.value, c.value) << c.answer << " " << c.unit;
            EXPECT_EQ(v.unit, QString::fromUtf8(c.word ? c.word : c.unit)) << c.answer << " " << c.unit;
        }
    }
}

// What the grid and the exchange table write, the check reads back as the
// same value: every place at its edges, in every unit of the table (values
// whose text the dialog's box holds, 10 characters). A part below a second
// of three digits, which an older file may hold, is written as stored and
// refused with the competition window's hint.
TEST(CheckValue, WhatTheTableWritesItReads)
{
    const struct {
        const char *unit;
        qint32 value;
        const char *written;
        const char *form;
    } thirdDigits[] = {
        {"秒", 9870, "9.870秒", "9.87"},     {"秒", 870, "0.870秒", "0.87"},     {"秒", 12345, "12.345秒", "12.34"},
        {"秒", 59999, "59.999秒", "59.99"},  {"分", 275120, "4.35.120分", "4.35.12"}, {"分", 999, "0.00.999分", "0.00.99"},
    };
    for (const auto &c : thirdDigits) {
        const QString written = cellTextOf(c.value, QString::fromUtf8(c.unit), false);
        EXPECT_EQ(written, QString::fromUtf8(c.written));
        const ValueCheck v = checkValue(written, QString::fromUtf8(c.unit), false);
        EXPECT_FALSE(v.accepted) << c.written;
        EXPECT_EQ(v.messages, QStringList{sample.arg(QString::fromUtf8(c.form))}) << c.written;
    }

    const struct {
        const char *unit;
        std::vector<qint32> values;
    } cases[] = {
        {"秒", {1, 9, 10, 99, 1000, 9099, 12034, 59099, 60000, 999099}},
        {"分", {1, 99, 1000, 59000, 59099, 60000, 65023, 155012, 3599099}},
        {"时", {1, 99, 59000, 60000, 3599000, 3600000, 3930000, 14399000, 14399099}},
        {"米", {1, 9, 10, 990, 999, 1000, 5315, 5999, 999999}},
        {"厘米", {1, 9, 10, 1855, 1859, 99999}},
        {"千克", {1, 999, 1000, 5500, 5999}},
        {"个", {1, 35, 2147483647}},
        {"次", {1, 100}},
    };
    for (const auto &c : cases) {
        const QString unit = QString::fromUtf8(c.unit);
        for (const qint32 value : c.values) {
            const QString written = cellTextOf(value, unit, false);
            const ValueCheck v = checkValue(written, unit, false);
            EXPECT_TRUE(v.accepted) << written.toStdString() << " " << v.messages.join("/").toStdString();
            EXPECT_EQ(v.value, value) << written.toStdString();
        }
    }
    for (const qint32 points : {1, 845, 3120})
        EXPECT_EQ(checkValue(cellTextOf(points, "分", true), "分", true).value, points);
}

TEST(ColumnOf, GroupAndSexFromTheHeader)
{
    EXPECT_EQ(columnOf("小学男").group, "小学");
    EXPECT_EQ(columnOf("小学男").sex, 1);
    EXPECT_EQ(columnOf("小学女").sex, 2);
    EXPECT_EQ(columnOf("X").group, "");
}

// --- the grid ------------------------------------------------------------------

class GridTest : public RecordsTest {
protected:
    RecordsGrid grid() { return recordsGrid(db()); }
    QString cell(const RecordsGrid &g, const QString &event, const QString &header)
    {
        for (const QStringList &row : g.rows)
            if (row[0] == event)
                return row.value(static_cast<int>(g.header.indexOf(header)));
        ADD_FAILURE() << "no row " << event.toStdString();
        return QString();
    }
};

TEST_F(GridTest, HeaderAndRowsFollowTheCatalogues)
{
    addGroup(2, "初中");
    addGroup(1, "小学");
    const RecordsGrid g = grid();
    EXPECT_EQ(g.header, (QStringList{"比赛\\竞赛组", "小学男", "小学女", "初中男", "初中女"}));
    ASSERT_EQ(g.rows.size(), 22u);
    EXPECT_EQ(g.rows[0], (QStringList{"60米", "", "", "", ""}));
    EXPECT_EQ(g.rows[21][0], "五项全能");
}

TEST_F(GridTest, WithoutGradeGroupsOnlyTheEventColumn)
{
    addRecord("100米", "小学", 1, 12340, "秒", "张三");
    const RecordsGrid g = grid();
    EXPECT_EQ(g.header, QStringList{"比赛\\竞赛组"});
    EXPECT_EQ(g.rows[1], QStringList{"100米"});
}

TEST_F(GridTest, BestRecordByDirectionFromAnyMeetOrRound)
{
    addGroup(1, "小学");
    addGroup(2, "初中");
    // Lower is better for 100米, higher for 跳远; every meet and typed row counts.
    addRecord("100米", "小学", 1, 12050, "秒", "甲", "", "", "春季运动会");
    addRecord("100米", "小学", 1, 12010, "秒", "乙");
    addRecord("100米", "小学", 1, 12034, "秒", "丙", "", "", "秋季运动会");
    addRecord("100米", "初中", 1, 11000, "秒", "丁");  // another group
    addRecord("100米", "小学", 2, 13000, "秒", "戊");  // another sex
    addRecord("跳远", "小学", 2, 3500, "米", "己");
    addRecord("跳远", "小学", 2, 3800, "米", "庚");
    // Shown in the record's own unit, and a value of 0 as the unit alone.
    addRecord("800米", "初中", 2, 65000, "秒", "辛");
    addRecord("60米", "初中", 1, 0, "秒", "壬");
    // Equal values: the first stored is shown.
    addRecord("铅球", "初中", 1, 9000, "米", "癸");
    addRecord("铅球", "初中", 1, 9000, "千克", "子");
    // An event outside the catalogue is not listed.
    addRecord("拔河", "小学", 1, 5, "次", "丑");
    const RecordsGrid g = grid();
    EXPECT_EQ(cell(g, "100米", "小学男"), "12.10秒");
    EXPECT_EQ(cell(g, "100米", "小学女"), "13秒");
    EXPECT_EQ(cell(g, "100米", "初中男"), "11秒");
    EXPECT_EQ(cell(g, "跳远", "小学女"), "3.80米");
    EXPECT_EQ(cell(g, "跳远", "小学男"), "");
    EXPECT_EQ(cell(g, "800米", "初中女"), "65秒");
    EXPECT_EQ(cell(g, "60米", "初中男"), "秒");
    EXPECT_EQ(cell(g, "铅球", "初中男"), "9米");
    EXPECT_EQ(g.rows.size(), 22u);
}

TEST_F(GridTest, MixedTeamInBothColumnsAndCombinedAsPoints)
{
    addGroup(1, "小学");
    addGroup(2, "初中");
    addRecord("迎面接力", "小学", 1, 30012, "秒", "", "一年级", "(1)班");
    // A mixed team's record is one whatever sex holds it: a row an earlier
    // ranking stored under a girl's sex 2 shows too, and the better of two
    // rows of either sex is the record.
    addRecord("迎面接力", "初中", 2, 25000, "秒");
    addRecord("迎面接力", "初中", 1, 26000, "秒");
    addRecord("三项全能", "小学", 1, 845, "分", "张三");
    addRecord("五项全能", "初中", 2, 3120, "分", "李四");
    const RecordsGrid g = grid();
    EXPECT_EQ(cell(g, "迎面接力", "小学男"), "30.12秒");
    EXPECT_EQ(cell(g, "迎面接力", "小学女"), "30.12秒");
    EXPECT_EQ(cell(g, "迎面接力", "初中男"), "25秒");
    EXPECT_EQ(cell(g, "迎面接力", "初中女"), "25秒");
    EXPECT_EQ(cell(g, "三项全能", "小学男"), "845分");
    EXPECT_EQ(cell(g, "五项全能", "初中女"), "3120分");
}

// A value an older file's records road stored with a third digit below the
// second ("9.870秒" as 9870) is the best as meant, 9.87 s, and shown as
// stored; the integers alone would put 9.95 (9095) first. The exchange
// table writes what the grid shows. A combined event's points compare as
// stored: 2150 beats 2090.
TEST_F(GridTest, AThirdDigitIsTheBestAsMeant)
{
    addGroup(1, "初中");
    const struct {
        const char *event;
        int sex;
        const char *unit;
        qint32 worse, best;  // stored in this order
        const char *shown;
    } cases[] = {
        {"60米", 1, "秒", 9095, 9870, "9.870秒"},
        {"1500米", 2, "分", 270013, 270120, "4.30.120分"},  // 4.30.13, then 4.30.120: 4.30.12
        {"三项全能", 1, "分", 2090, 2150, "2150分"},
    };
    for (const auto &c : cases)
        for (const qint32 value : {c.worse, c.best})
            addRecord(c.event, "初中", c.sex, value, c.unit, value == c.best ? "好" : "差");
    const RecordsGrid g = grid();
    const BestRecords best(db(), catalogueEvents(db()));
    for (const auto &c : cases) {
        EXPECT_EQ(cell(g, c.event, c.sex == 1 ? "初中男" : "初中女"), QString::fromUtf8(c.shown));
        ASSERT_TRUE(best.find(c.event, "初中", c.sex)) << c.event;
        EXPECT_EQ(best.find(c.event, "初中", c.sex)->name, "好") << c.event;
    }
}

// --- adding, finding, deleting -----------------------------------------------------

NewRecord typed(const QString &event, const QString &group, int sex, qint32 value, const QString &unit,
                const QString &grade = QString())
{
    NewRecord r;
    r.event = event;
    r.group = group;
    r.sex = sex;
    r.value = value;
    r.unit = unit;
    r.name = QStringLiteral("张三");
    r.grade = grade;
    r.className = QStringLiteral("1班");
    r.date = QStringLiteral("2026-12-15");
    return r;
}

TEST_F(RecordsTest, AddRefusesTheSameRecordByEventSexValueGroupAndGivenGrade)
{
    ASSERT_TRUE(kz::records::addRecord(db(), typed("100米", "小学", 1, 12340, "秒", "三年级")));
    const auto row = db().query("SELECT * FROM DAKZ12");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0]["KZ58"].toText(), "");
    EXPECT_FALSE(row[0]["KZ58"].isNull());
    EXPECT_EQ(row[0]["KZ60"].toText(), "决赛");
    EXPECT_EQ(row[0]["KZ61"].toText(), "三年级");
    EXPECT_EQ(row[0]["KZ67"].toText(), "2026-12-15");
    EXPECT_EQ(row[0]["KZ122"].toText(), "小学");

    const struct {
        NewRecord r;
        bool added;
    } cases[] = {
        {typed("100米", "小学", 1, 12340, "秒"), false},            // no grade: any grade's row counts
        {typed("100米", "小学", 1, 12340, "秒", "三年级"), false},  // same grade
        {typed("100米", "小学", 1, 12340, "秒", "四年级"), true},   // another grade
        {typed("100米", "小学", 2, 12340, "秒"), true},             // another sex
        {typed("100米", "初中", 1, 12340, "秒"), true},             // another group
        {typed("100米", "小学", 1, 12350, "秒"), true},             // another value
        {typed("100米", "小学", 1, 12034, "秒"), false},  // 12.34 s: what the older "12.340秒" stored means
    };
    for (const auto &c : cases)
        EXPECT_EQ(kz::records::addRecord(db(), c.r), c.added) << c.r.grade.toStdString() << c.r.sex << c.r.value;
    EXPECT_EQ(recordCount(), 5);
}

TEST_F(RecordsTest, FindNeedsADataCellWithAValueAndFindsTheFirstRow)
{
    addRecord("100米", "小学", 1, 12034, "秒", "张三", "", "(1)班");
    addRecord("100米", "小学", 1, 12034, "秒", "李四");
    EXPECT_EQ(findRecord(db(), 0, 1, "", "小学男", "12.34秒").outcome, Found::Outcome::NotACell);
    EXPECT_EQ(findRecord(db(), 2, 0, "100米", "比赛\\竞赛组", "100米").outcome, Found::Outcome::NotACell);
    EXPECT_EQ(findRecord(db(), 2, 1, "100米", "小学男", "").outcome, Found::Outcome::EmptyCell);
    EXPECT_EQ(findRecord(db(), 2, 1, "100米", "小学男", "秒").outcome, Found::Outcome::NotFound);
    EXPECT_EQ(findRecord(db(), 2, 2, "100米", "小学女", "12.34秒").outcome, Found::Outcome::NotFound);
    EXPECT_EQ(foundMessage(Found::Outcome::NotFound), "未找到该记录的详细信息,该记录成绩可能已被删除.");

    Found f = findRecord(db(), 2, 1, "100米", "小学男", "12.34秒");
    ASSERT_EQ(f.outcome, Found::Outcome::Found);
    EXPECT_EQ(f.record.name, "张三");
    EXPECT_EQ(detailsText(f.record), "该记录在小学男子 100米决赛中由(1)班运动员“张三”创造");
    EXPECT_EQ(deleteQuestion(f.record, "12.34秒"), "真的要删除小学男子 100米决赛中由(1)班号运动员张三创造的12.34秒记录成绩嘛？");
    deleteRecord(db(), f.record.rowid);
    EXPECT_EQ(recordCount(), 1);
    f = findRecord(db(), 2, 1, "100米", "小学男", "12.34秒");
    ASSERT_EQ(f.outcome, Found::Outcome::Found);
    EXPECT_EQ(f.record.name, "李四");
}

TEST_F(RecordsTest, MixedTeamIsFoundFromEitherColumnAndCombinedByItsPoints)
{
    addRecord("迎面接力", "小学", 1, 30012, "秒", "", "一年级", "(2)班", "春季运动会");
    addRecord("三项全能", "小学", 2, 845, "分", "王五", "二年级", "(3)班");
    const Found mixed = findRecord(db(), 10, 2, "迎面接力", "小学女", "30.12秒");
    ASSERT_EQ(mixed.outcome, Found::Outcome::Found);
    EXPECT_EQ(detailsText(mixed.record), "该记录在春季运动会小学男子 迎面接力决赛中由一年级(2)班运动员“”创造");
    const Found points = findRecord(db(), 21, 2, "三项全能", "小学女", "845分");
    ASSERT_EQ(points.outcome, Found::Outcome::Found);
    EXPECT_EQ(points.record.name, "王五");
}

// A mixed team's record an earlier ranking stored under its holder's sex 2
// is the one record of its group: found from either column and named as it,
// deleted, and typed in again only once.
TEST_F(RecordsTest, AMixedTeamsRecordStoredUnderAGirlsSexIsTheGroupsOneRecord)
{
    addRecord("迎面接力", "初中", 2, 25000, "秒", "", "初一", "(1)班", "春季运动会");
    for (const char *header : {"初中男", "初中女"}) {
        const Found f = findRecord(db(), 10, 2, "迎面接力", QString::fromUtf8(header), "25秒");
        ASSERT_EQ(f.outcome, Found::Outcome::Found) << header;
        EXPECT_EQ(detailsText(f.record), "该记录在春季运动会初中男子 迎面接力决赛中由初一(1)班运动员“”创造") << header;
    }
    const auto event = eventInfo(db(), "迎面接力");
    ASSERT_TRUE(event);
    NewRecord typed;
    typed.event = "迎面接力";
    typed.group = "初中";
    typed.sex = storedSex(*event, 2);
    typed.value = 25000;
    typed.unit = "秒";
    EXPECT_EQ(typed.sex, 1);
    EXPECT_FALSE(kz::records::addRecord(db(), typed)) << "the same record is there already";
    EXPECT_EQ(recordCount(), 1);
    deleteRecord(db(), findRecord(db(), 10, 2, "迎面接力", "初中女", "25秒").record.rowid);
    EXPECT_EQ(recordCount(), 0);
    EXPECT_TRUE(kz::records::addRecord(db(), typed));
    EXPECT_EQ(count("SELECT KZ62 FROM DAKZ12 WHERE KZ59 = '迎面接力'"), 1);
}

}  // namespace
}  // namespace store_test
