// The texts both programs print on their check-in sheets, byte for byte, and
// the split rule of the turned sheets with the worked examples.
#include "sheets/checkin.h"

#include <gtest/gtest.h>

namespace texts_test {
namespace {

using namespace kz::sheets;

QString q(const char *utf8) { return QString::fromUtf8(utf8); }
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

// The table pins one rule: the count is divided by the number of shares, rounded down, and the
// last share also takes the remainder. For 71 there are six shares, 71 / 6 gives 11, and the 5
// left over make the last one 16. A single share of 15 stays whole while 16 already splits into 8
// and 8. Zero and negative counts give one share of 0, not an empty plan.
TEST(SheetSplit, WorkedExamples)
{
    const struct {
        int count;
        std::vector<int> plan;
    } cases[] = {
        {0, {0}},
        {1, {1}},
        {15, {15}},
        {16, {8, 8}},
        {17, {8, 9}},
        {23, {11, 12}},
        {24, {12, 12}},
        {27, {13, 14}},
        {28, {9, 9, 10}},
        {38, {12, 12, 14}},
        {39, {13, 13, 13}},
        {40, {10, 10, 10, 10}},
        {51, {12, 12, 12, 15}},
        {71, {11, 11, 11, 11, 11, 16}},
        {76, {10, 10, 10, 10, 10, 10, 16}},
        {-3, {0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitPlan(c.count), c.plan) << c.count;
}

// Covers the counts between the worked examples by checking properties instead of exact plans, so
// it fails if athletes get lost or the remainder lands on an earlier share.
TEST(SheetSplit, SharesAlwaysAddUpAndOnlyTheLastIsLarger)
{
    for (int count = 0; count <= 600; ++count) {
        const std::vector<int> plan = splitPlan(count);
        int sum = 0;
        for (int share : plan)
            sum += share;
        EXPECT_EQ(sum, count);
        // Written as i + 1 < size because size() is unsigned: size() - 1 would wrap round to a
        // huge number if a plan ever came back empty.
        for (std::size_t i = 0; i + 1 < plan.size(); ++i) {
            EXPECT_EQ(plan[i], plan[0]) << count;
            EXPECT_LE(plan[i], plan.back()) << count;
        }
    }
}

TEST(SheetSplit, WhatIsSplit)
{
    // Three entries with a gap at order 3: counting heads gives 3, while going by the highest
    // order gives 4 and so keeps room for the missing place.
    const std::vector<Entry> gaps{{1, {}, {}, {}}, {2, {}, {}, {}}, {4, {}, {}, {}}};
    EXPECT_EQ(splitCount(gaps, SplitBasis::EntryCount), 3);
    EXPECT_EQ(splitCount(gaps, SplitBasis::HighestOrder), 4);
    // Entries without an order (or sharing one) are never left out.
    const std::vector<Entry> unordered{{0, {}, {}, {}}, {0, {}, {}, {}}, {1, {}, {}, {}}};
    // The highest order here is 1, but three entries exist, so the result is the larger of the two
    // numbers.
    EXPECT_EQ(splitCount(unordered, SplitBasis::HighestOrder), 3);
    EXPECT_EQ(splitCount({}, SplitBasis::HighestOrder), 0);
}

TEST(SheetTexts, Titles)
{
    EXPECT_EQ(titleOfJobField("1"), q("田 赛 检 录 表"));
    // The job field is compared as exact text. "01" or a stray blank is not "1" and falls through
    // to the track title, as does an empty field.
    for (const char *field : {"2", "", "01", " 1", "1 "})
        EXPECT_EQ(titleOfJobField(field), q("径 赛 检 录 表")) << field;
    EXPECT_EQ(titleOfEventKind(1), q("田 赛 检 录 表"));
    EXPECT_EQ(titleOfEventKind(2), q("径 赛 检 录 表"));
    // Unlike the job field, an event kind other than 1 or 2 has no fallback title and gives an
    // empty string.
    EXPECT_EQ(titleOfEventKind(0), QString());
    EXPECT_EQ(titleOfEventKind(3), QString());
}

// The sex prefix brings its own trailing blank. For Lanes the layout puts two blanks on either
// side of it, so two appear before 男子 and three after. With an empty prefix the two pairs meet and
// four blanks stand between group and event.
TEST(SheetTexts, DocumentCompetitionBlanksPerLayout)
{
    const CompetitionNames boys{q("初中组"), q("男子 "), q("跳远[五项全能]"), q("决赛")};
    const CompetitionNames mixed{q("高中组"), QString(), q("4×100米"), q("预赛")};
    const struct {
        Layout layout;
        const CompetitionNames &names;
        QString text;
    } cases[] = {
        {Layout::Lanes, boys, q("初中组  男子   跳远[五项全能] 决赛")},
        {Layout::List, boys, q("初中组 男子   跳远[五项全能]  决赛")},
        {Layout::Trials, boys, q("初中组 男子  跳远[五项全能] 决赛")},
        {Layout::Heights, boys, q("初中组 男子  跳远[五项全能] 决赛")},
        // A mixed team has no sex prefix: only the layout's own blanks remain.
        {Layout::Lanes, mixed, q("高中组    4×100米 预赛")},
        {Layout::List, mixed, q("高中组   4×100米  预赛")},
        {Layout::Trials, mixed, q("高中组  4×100米 预赛")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(documentCompetition(c.layout, c.names), c.text) << static_cast<int>(c.layout);
}

TEST(SheetTexts, HeadingLinesOfBothPrograms)
{
    const SheetParams helper = SheetParams::printHelper();
    const SheetParams document = SheetParams::document();
    const QString job = q("初中组 男子 100米 决赛");  // the job's heading field, as it comes
    const QString doc = q("初中组 男子  跳高 决赛");
    const struct {
        Layout layout;
        const SheetParams &params;
        QString competition;
        int heat;
        QString unit;
        QString line;
    } cases[] = {
        {Layout::Lanes, helper, job, 1, q("秒"), q("初中组 男子 100米 决赛    第 一 组           单位:秒")},
        {Layout::List, helper, job, 12, q("秒"), q("初中组 男子 100米 决赛    第 12 组           单位:秒")},
        {Layout::Lanes, document, doc, 10, q("秒"), q("初中组 男子  跳高 决赛    第 十 组           单位:秒")},
        {Layout::List, document, doc, 2, q("秒"), q("初中组 男子  跳高 决赛    第 二 组           单位:秒")},
        {Layout::Trials, helper, job, 10, q("米"), job + q("    第(十)组") + blanks(34) + q("单位：米")},
        {Layout::Trials, document, doc, 11, q("米"), doc + q("    第(11)组") + blanks(45) + q("单位：米")},
        {Layout::Heights, helper, job, 1, q("米"), job + q("    第(一)组") + blanks(36) + q("单位:米")},
        {Layout::Heights, document, doc, 3, q("米"), doc + q("    第(三)组") + blanks(45) + q("单位:米")},
    };
    // Heats up to ten are written as Chinese numerals and later ones as digits, which is why 10
    // gives 十 but 11 and 12 stay figures. The colon after 单位 is full-width for Trials and plain
    // for the other layouts.
    for (const auto &c : cases) {
        const HeatHeading h{q("田 赛 检 录 表"), c.competition, c.heat, c.unit};
        EXPECT_EQ(headingLine(c.layout, h, c.params), c.line)
            << static_cast<int>(c.layout) << " heat " << c.heat << ": " << headingLine(c.layout, h, c.params).toStdString();
    }
}

TEST(SheetTexts, RecorderLinesAndListCaptions)
{
    const QString twelve = q("记录员:____________");
    const SheetParams helper = SheetParams::printHelper();
    EXPECT_EQ(helper.lanesRecorder, twelve);
    EXPECT_EQ(helper.listRecorder, q("记录员:_______________"));  // fifteen
    EXPECT_EQ(helper.trialsRecorder, twelve + " ");
    EXPECT_EQ(helper.heightsRecorder, twelve + " ");
    // Joining with a bar makes order and blank captions visible in one comparison: the document's
    // fifth caption is four blanks, where the helper has the result column.
    EXPECT_EQ(helper.listCaptions.join('|'), q("序号|号码|姓名|班级|成绩|排名|备注"));

    const SheetParams document = SheetParams::document();
    EXPECT_EQ(document.lanesRecorder, twelve);
    EXPECT_EQ(document.listRecorder, twelve);
    EXPECT_EQ(document.trialsRecorder, twelve + " ");
    EXPECT_EQ(document.heightsRecorder, twelve);
    EXPECT_EQ(document.listCaptions.join('|'), q("序号|号码|姓名|班级|    |成绩|备注"));
}

}  // namespace
}  // namespace texts_test
