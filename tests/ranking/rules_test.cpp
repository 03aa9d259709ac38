// The ranking's rules without a data file: formula points, the number of
// places, the tie loop with full and shared points, the qualifying cut and
// its typed answer, line-ups, and the combined-event tie comparison.
#include "ranking/combined.h"
#include "ranking/finals.h"
#include "core/combinedpoints.h"
#include "ranking/places.h"

#include <gtest/gtest.h>

#include <vector>

namespace rules_test {
namespace {

using namespace kz::ranking;

// Whole points by place, first place at index 0. Awarded points are counted in hundredths, so the
// 7 here appears as 700 in the expectations below.
const std::vector<int> seven{7, 5, 4, 3, 2, 1};

// Entries with the given results, athletes 1, 2, ... in that order.
std::vector<Entry> entriesWith(std::vector<qint32> results, std::vector<int> flags = {})
{
    // Entry is filled by position, so a change in the order of its fields breaks this helper.
    // Nothing is sorted here: callers list the results in ranking order, equal results side by
    // side.
    std::vector<Entry> out;
    // A flags list shorter than the results is allowed, and the missing flags become 0. With
    // results {10, 10, 11} and no flags, all three entries carry 0.
    for (std::size_t i = 0; i < results.size(); ++i)
        out.push_back({static_cast<int>(i + 1), 1, static_cast<int>(i + 1), results[i],
                       i < flags.size() ? flags[i] : 0, 0, 0});
    return out;
}

struct Placed {
    int athlete, place, points;
};

// Keeps the order of the entries, so a comparison against this list also checks the order in which
// assignPlaces leaves them.
std::vector<Placed> placed(const std::vector<Entry> &entries)
{
    std::vector<Placed> out;
    for (const Entry &e : entries)
        out.push_back({e.athlete, e.place, e.points});
    return out;
}

// Has to return void because ASSERT_EQ leaves the function with a plain return. That return ends
// only this helper, not the calling test. Failures are reported at the lines in here, so callers
// set a SCOPED_TRACE to show which block they belong to.
void expectPlaced(const std::vector<Entry> &entries, const std::vector<Placed> &want)
{
    const auto got = placed(entries);
    // The loop indexes want by the size of got, so a shorter want would be read past its end if
    // this check did not stop first.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].athlete, want[i].athlete) << "position " << i;
        EXPECT_EQ(got[i].place, want[i].place) << "position " << i;
        EXPECT_EQ(got[i].points, want[i].points) << "position " << i;
    }
}

// The result is rounded to the nearest whole point: 12 * 1000 + 40 reads as 12.40, and 25.4347 *
// 5.6^1.81 is about 574.97, which gives 575. Wherever the formula cannot be parsed or the
// difference is zero or negative, the expected answer is 0 points and not an error.
TEST(Formula, PointsOfTheWorkedExamples)
{
    struct Case {
        const char *formula;
        qint32 value;
        const char *unit;
        qint32 points;
    } cases[] = {
        {"25.4347*(18-T)^1.81", 12 * 1000 + 34, "秒", 586},
        {"25.4347*(18-T)^1.81", 11 * 1000 + 60, "秒", 732},
        {"25.4347*(18-T)^1.81", 12 * 1000, "秒", 651},
        {"25.4347*(18-T)^1.81", 12 * 1000 + 40, "秒", 575},
        {"25.4347*(18-T)^1.81", 18 * 1000, "秒", 0},
        {"25.4347*(18-T)^1.81", 19 * 1000, "秒", 0},
        {"25.4347*(18-T)^1.81", 0, "秒", 4758},              // why callers skip rows without a result
        {"25.4347*(18-t)^1.81", 12 * 1000 + 34, "秒", 0},     // lower case reads the raw integer
        {"0.5*(d-200)^1", 4 * 1000 + 56 * 10, "米", 128},     // letter on the left, 米 read as 厘米
        {"2*(10-3)^2", 5, "个", 50},                          // the right operand stands for the variable
        {"(18-T)^1.81", 12034, "秒", 0},                      // no "*"
        {"25.4347*(18-T)", 12034, "秒", 0},                   // no "^"
        {"25.4347*(18+T)^1.81", 12034, "秒", 0},              // no "-"
        {"x*(18-T)^1.81", 12034, "秒", 0},                    // a is not a number
        {"1*(0-T)^-1", 0, "秒", 0},                           // difference 0 with a negative power
        {"", 35, "个", 35},
        {"", 12 * 1000 + 34, "秒", 12},
        {"", 12 * 1000 + 500, "秒", 12},                      // 12.500 rounds half to even
        {"", 13 * 1000 + 500, "秒", 14},
        {"", 2 * 60000 + 15 * 1000 + 34, "分", 0},            // two points: not one number
        {"", 0, "秒", 0},
        {"1*(T-100)^1", 2 * 60000 + 15 * 1000 + 340, "分", 35}, // T reads seconds of a 分 result: 135.34
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed
    // formula and value identify the row. The literals hold Chinese unit names, hence the explicit
    // UTF-8 conversion.
    for (const auto &c : cases)
        EXPECT_EQ(kz::combined::formulaPoints(QString::fromUtf8(c.formula), c.value, QString::fromUtf8(c.unit)), c.points)
            << c.formula << " with " << c.value;
}

TEST(Formula, LettersDecodeTheStoredInteger)
{
    // The letter alone decides how the same integer is read: T gives seconds, D metres, d
    // centimetres, and A the raw number. So 4560 is 456 under d but 4560 under A. The float
    // comparison tolerates a few units in the last place, as 12.34 has no exact binary form.
    EXPECT_FLOAT_EQ(kz::combined::letterValue("T", 12034), 12.34f);
    EXPECT_FLOAT_EQ(kz::combined::letterValue("D", 4563), 4.56f);  // 4.56.03 reads 4.56
    EXPECT_FLOAT_EQ(kz::combined::letterValue("d", 4560), 456.0f);
    EXPECT_FLOAT_EQ(kz::combined::letterValue("A", 4560), 4560.0f);
    EXPECT_FLOAT_EQ(kz::combined::letterValue("T", 0), 0.0f);
}

// One place fewer applies only when the type is 3 and the switch is on; the rows then follow the
// smaller of places and entries - 1. With 6 places, 5 entries give 4 and 7 entries give 6.
// Otherwise the number of places comes back unchanged, even when there are fewer entries than
// places.
TEST(Places, OnePlaceFewer)
{
    struct Case {
        int type;
        bool fewer;
        int places, entries, given;
    } cases[] = {
        {3, true, 6, 5, 4},  {3, true, 6, 6, 5}, {3, true, 6, 7, 6}, {3, true, 8, 8, 7},
        {3, true, 8, 9, 8},  {3, true, 8, 1, 0}, {2, true, 6, 5, 6}, {3, false, 6, 5, 6},
    };
    for (const auto &c : cases)
        EXPECT_EQ(placesToGive(c.type, c.fewer, c.places, c.entries), c.given)
            << c.type << " " << c.fewer << " " << c.places << " " << c.entries;
}

TEST(Places, PointsLists)
{
    EXPECT_EQ(builtinPoints(7), (std::vector<int>{7, 5, 4, 3, 2, 1}));
    EXPECT_EQ(builtinPoints(9), (std::vector<int>{9, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(builtinPoints(1).empty());
    EXPECT_EQ(parsePoints("9,7,6"), (std::vector<int>{9, 7, 6}));
    // Shared points are exact: 23 points over five give 460 each, not 459.
    EXPECT_EQ(sharedPoints({10, 5, 4, 3, 1}, 0, 5), 460);
    // The arguments are the list, the zero-based index of the shared place and the number tied.
    // Here (7 + 5) / 2 = 6 points, returned as 600.
    EXPECT_EQ(sharedPoints(seven, 0, 2), 600);
    // Index 4 leaves only 2 and 1 to add, but the sum is still divided by all three tied: 3 / 3 =
    // 1 point, returned as 100.
    EXPECT_EQ(sharedPoints(seven, 4, 3), 100);  // the sum stops at the list's end
    EXPECT_EQ(sharedPoints({2, 1}, 0, 3), 100);
}

TEST(Places, TieLoopWithoutQuestions)
{
    // Rule 1 shares a tied place without asking, so an asker with neither callback set is enough
    // for every block of this test.
    const TieAsker none;
    {
        SCOPED_TRACE("two tied for first under rule 1, 7分制: 600 each, the next is third with 400");
        auto e = entriesWith({10, 10, 12, 13});
        // The braces hold, in order, the number of places, the tie rule, the multiplier, the bonus
        // for flag 1 and the bonus for flag 2. assignPlaces writes places and points into e
        // itself, so each block builds its own entries.
        ASSERT_EQ(assignPlaces(e, seven, {6, 1, 1, 0, 0}, none), PlaceOutcome::Done);
        expectPlaced(e, {{1, 1, 600}, {2, 1, 600}, {3, 3, 400}, {4, 4, 300}});
    }
    {
        SCOPED_TRACE("three tied at fifth of six places: 100 each");
        auto e = entriesWith({1, 2, 3, 4, 5, 5, 5});
        ASSERT_EQ(assignPlaces(e, seven, {6, 1, 1, 0, 0}, none), PlaceOutcome::Done);
        expectPlaced(e, {{1, 1, 700}, {2, 2, 500}, {3, 3, 400}, {4, 4, 300}, {5, 5, 100}, {6, 5, 100}, {7, 5, 100}});
    }
    {
        SCOPED_TRACE("9分制, multiplier 2, two tied for first: 1600 each");
        auto e = entriesWith({7, 7, 9});
        // The multiplier acts on shared and full points alike: (9 + 7) / 2 = 8 points, doubled and
        // in hundredths, is 1600, and third place gets 6 * 2 * 100 = 1200.
        ASSERT_EQ(assignPlaces(e, builtinPoints(9), {8, 1, 2, 0, 0}, none), PlaceOutcome::Done);
        expectPlaced(e, {{1, 1, 1600}, {2, 1, 1600}, {3, 3, 1200}});
    }
    {
        SCOPED_TRACE("record bonuses: own bonus on shared and full points");
        auto e = entriesWith({10, 10, 11}, {2, 0, 1});
        // Bonuses are whole points added after sharing, and tied athletes do not split them. Flag
        // 2 earns 3 points, so athlete 1 has 600 + 300 = 900, while athlete 2 with flag 0 stays at
        // 600. Flag 1 earns 2 points, so athlete 3 has 400 + 200 = 600.
        ASSERT_EQ(assignPlaces(e, seven, {6, 1, 1, 2, 3}, none), PlaceOutcome::Done);
        expectPlaced(e, {{1, 1, 900}, {2, 1, 600}, {3, 3, 600}});
    }
    {
        SCOPED_TRACE("L = 0 still gives place 1");
        auto e = entriesWith({10});
        ASSERT_EQ(assignPlaces(e, seven, {0, 1, 1, 0, 0}, none), PlaceOutcome::Done);
        expectPlaced(e, {{1, 1, 700}});
    }
    {
        SCOPED_TRACE("entries beyond the places stay unplaced; a shared place may run past L");
        auto e = entriesWith({1, 2, 2, 3});
        // The limit is two places, yet three entries are placed, because a tie that begins within
        // the limit is placed as a whole: (5 + 4) / 2 gives 450 for each of the two.
        ASSERT_EQ(assignPlaces(e, seven, {2, 1, 1, 0, 0}, none), PlaceOutcome::Done);
        expectPlaced(e, {{1, 1, 700}, {2, 2, 450}, {3, 2, 450}, {4, 0, 0}});
    }
    {
        SCOPED_TRACE("nine tied stop the loop");
        auto e = entriesWith({5, 5, 5, 5, 5, 5, 5, 5, 5});
        EXPECT_EQ(assignPlaces(e, builtinPoints(9), {8, 1, 1, 0, 0}, none), PlaceOutcome::TooManyTied);
        // Eight tied entries are the largest group accepted, so this pair of checks pins both
        // sides of the limit.
        auto eight = entriesWith({5, 5, 5, 5, 5, 5, 5, 5});
        EXPECT_EQ(assignPlaces(eight, builtinPoints(9), {8, 1, 1, 0, 0}, none), PlaceOutcome::Done);
    }
}

TEST(Places, TieLoopWithChoices)
{
    {
        SCOPED_TRACE("rule 3, three tied for first: choices of 3, then 2, the last alone");
        std::vector<std::pair<int, std::size_t>> asked;
        TieAsker asker;
        // The return value is a position in the tied list, counted from 1. The chosen athlete
        // takes the place with full points, and the rest are offered again for the next place
        // until one is left, who is placed without a question.
        asker.choose = [&](int place, const std::vector<Entry> &tied) {
            asked.push_back({place, tied.size()});
            return static_cast<int>(tied.size());  // always the last one shown
        };
        auto e = entriesWith({9, 9, 9, 12});
        ASSERT_EQ(assignPlaces(e, seven, {6, 3, 1, 0, 0}, asker), PlaceOutcome::Done);
        EXPECT_EQ(asked, (std::vector<std::pair<int, std::size_t>>{{1, 3}, {2, 2}}));
        // Athlete 1, not 2, comes second because the chosen entry changes places with the first of
        // the tie. Picking 3 from {1, 2, 3} leaves {2, 1}, whose last is athlete 1. Moving the
        // others down instead would leave {1, 2} and change this result.
        expectPlaced(e, {{3, 1, 700}, {1, 2, 500}, {2, 3, 400}, {4, 4, 300}});
    }
    {
        SCOPED_TRACE("rule 2 answered No for a tie at second: the choice picks second, the other is third");
        std::vector<std::pair<int, int>> questions;
        TieAsker asker;
        // Under rule 2 this is asked first, with the place and the number tied. Only a refusal
        // leads on to choose, and the single athlete left over afterwards raises no further
        // question, so one entry is recorded.
        asker.allowShare = [&](int place, int tied) {
            questions.push_back({place, tied});
            return false;
        };
        asker.choose = [](int, const std::vector<Entry> &) { return 2; };
        auto e = entriesWith({8, 9, 9, 10});
        ASSERT_EQ(assignPlaces(e, seven, {6, 2, 1, 0, 0}, asker), PlaceOutcome::Done);
        EXPECT_EQ(questions, (std::vector<std::pair<int, int>>{{2, 2}}));
        expectPlaced(e, {{1, 1, 700}, {3, 2, 500}, {2, 3, 400}, {4, 4, 300}});
    }
    {
        SCOPED_TRACE("rule 2 answered Yes shares");
        TieAsker asker;
        // choose stays unset here, since a granted share needs no choice.
        asker.allowShare = [](int, int) { return true; };
        auto e = entriesWith({8, 8});
        ASSERT_EQ(assignPlaces(e, seven, {6, 2, 1, 0, 0}, asker), PlaceOutcome::Done);
        expectPlaced(e, {{1, 1, 600}, {2, 1, 600}});
    }
    {
        SCOPED_TRACE("a cancelled choice stops the loop");
        TieAsker asker;
        // 0 is no valid position in the tied list and stands for a cancelled choice.
        asker.choose = [](int, const std::vector<Entry> &) { return 0; };
        auto e = entriesWith({8, 8});
        EXPECT_EQ(assignPlaces(e, seven, {6, 3, 1, 0, 0}, asker), PlaceOutcome::Cancelled);
    }
}

TEST(Places, Texts)
{
    // The texts are compared in full, so full-width punctuation, leading spaces and each \r\n
    // count as part of the expected result.
    EXPECT_EQ(pointsShortText(7), QStringLiteral("7分制内的分数不足，不能够完成分制，请调整分制。"));
    EXPECT_EQ(shareQuestion(2, 3),
              QStringLiteral("排列到第2名时发现有3个学生成绩并列，\r\n\r\n是否允许他们并列第2名？"));
    EXPECT_EQ(tieChoiceLabel(1, 2), QStringLiteral("    排列到第1名时发现有2个学生成绩并列，请\r\n\r\n在下方并列运动员中选择"
                                                   "获得该名次的运动员，\r\n\r\n其余运动员将作下一名处理。"));
}

TEST(Finals, QualifyingCut)
{
    // Two sums hold in every row: taken = outright + tiedAtCut, and finalists = outright +
    // toChoose. For the row with places 6 to 10 equal, 5 are through outright, 5 are tied and 3 of
    // those must be chosen, so 10 are taken for 8 final places.
    struct Case {
        std::vector<qint32> results;
        int qualifiers;
        Cut cut;  // taken, finalists, tiedAtCut, outright, toChoose
    } cases[] = {
        {{1, 2, 3}, 8, {3, 3, 0, 3, 0}},                              // fewer entries than qualifiers
        {{1, 2, 3, 3, 5, 6, 7, 8, 9}, 8, {8, 8, 0, 8, 0}},            // a tie above the cut only
        {{1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 7}, 8, {10, 8, 5, 5, 3}},     // places 6 to 10 equal
        {{4, 4, 4, 4}, 2, {4, 2, 4, 0, 2}},                           // every entry tied
        {{1, 2, 2}, 2, {3, 2, 2, 1, 1}},
    };
    for (const auto &c : cases) {
        const Cut got = qualifyingCut(entriesWith(c.results), c.qualifiers);
        EXPECT_EQ(got.taken, c.cut.taken);
        EXPECT_EQ(got.finalists, c.cut.finalists);
        EXPECT_EQ(got.tiedAtCut, c.cut.tiedAtCut);
        EXPECT_EQ(got.outright, c.cut.outright);
        EXPECT_EQ(got.toChoose, c.cut.toChoose);
    }
}

TEST(Finals, TypedChoiceAtTheCut)
{
    // The prompt lists the candidates' numbers one per line after the text. The count message
    // mentions the separator only when more than one number is required.
    EXPECT_EQ(cutTitle(), QStringLiteral("选择进入决赛的运动员"));
    EXPECT_EQ(cutPrompt(3, {"011", "012"}),
              QStringLiteral("发现多名运动员成绩并列，但只允许其中3名进入决赛,请输入3名进入决赛的运动员员码。"
                             "多名运动员请用“,”隔开!\r\n011\r\n012\r\n"));
    const QString count2 = QStringLiteral("    必须输入其中2名运动员的号码。并用“,”隔开。");
    const QString count1 = QStringLiteral("    必须输入其中1名运动员的号码。");
    EXPECT_EQ(cutCountText(2), count2);
    EXPECT_EQ(cutCountText(1), count1);

    // Numbers are matched as text, so leading zeros matter: "13" is refused although "013" is a
    // candidate.
    const QStringList bibs{"011", "012", "013"};
    struct Case {
        const char *answer;
        int k;
        bool accepted;
        QStringList chosen;
        QStringList messages;
    } cases[] = {
        {"013,011", 2, true, {"013", "011"}, {}},
        {" 013 ， 011 ", 2, true, {"013", "011"}, {}},
        {"013、011", 2, true, {"013", "011"}, {}},
        {"013。011", 2, true, {"013", "011"}, {}},
        {"013/011", 2, true, {"013", "011"}, {}},
        {"013\\011", 2, true, {"013", "011"}, {}},
        {"013;011", 2, true, {"013", "011"}, {}},
        {"013；011", 2, true, {"013", "011"}, {}},
        {"013.011", 2, true, {"013", "011"}, {}},
        {"0,013,,011,0", 2, true, {"013", "011"}, {}},
        {"", 2, false, {}, {count2}},
        {"   ", 1, false, {}, {count1}},
        {"0", 1, false, {}, {count1}},
        {"013", 2, false, {}, {count2}},
        {"013,013", 2, false, {}, {QStringLiteral("同一号码不可以重复出现！")}},
        {"013,013,011", 2, false, {}, {QStringLiteral("同一号码不可以重复出现！"), count2}},
        {"13,011", 2, false, {}, {QStringLiteral("13号不是待选运动员的号码。")}},
        {"013,099", 2, false, {}, {QStringLiteral("099号不是待选运动员的号码。")}},
    };
    // An accepted answer keeps the typed order, not the order of bibs, and a refused one returns
    // no numbers. Blank items and "0" are dropped before counting, but repeats are counted:
    // "013,013" has the two items required and gets only the repeat message, while "013,013,011"
    // has three and gets the count message as well.
    for (const auto &c : cases) {
        const CutAnswer got = readCutAnswer(QString::fromUtf8(c.answer), c.k, bibs);
        EXPECT_EQ(got.accepted, c.accepted) << c.answer;
        EXPECT_EQ(got.chosen, c.chosen) << c.answer;
        EXPECT_EQ(got.messages, c.messages) << c.answer;
    }
}

TEST(Finals, HeatsAndLineUps)
{
    // The number of heats is the finalists divided by the lanes, rounded up: 17 over 8 gives 3.
    // Zero lanes must still yield one heat instead of a division by zero.
    EXPECT_EQ(finalHeatCount(6, 8), 1);
    EXPECT_EQ(finalHeatCount(12, 8), 2);
    EXPECT_EQ(finalHeatCount(17, 8), 3);
    EXPECT_EQ(finalHeatCount(5, 0), 1);
    // Setting 3 takes the odd positions first and then the even ones; setting 2 keeps the plain
    // order.
    EXPECT_EQ(lineUpPositions(3, 5), (std::vector<int>{1, 3, 5, 2, 4}));
    EXPECT_EQ(lineUpPositions(3, 6), (std::vector<int>{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(lineUpPositions(3, 1), (std::vector<int>{1}));
    EXPECT_EQ(lineUpPositions(2, 4), (std::vector<int>{1, 2, 3, 4}));
    // Setting 3 with six from lane 2: 2, 4, 6, 3, 5, 7.
    const int lo = firstNumber(true, 8, 6);
    EXPECT_EQ(lo, 2);
    std::vector<int> lanes;
    // Positions count from 1, so lo - 1 is added to make position 1 fall on the first lane used.
    for (int p : lineUpPositions(3, 6))
        lanes.push_back(p + lo - 1);
    EXPECT_EQ(lanes, (std::vector<int>{2, 4, 6, 3, 5, 7}));
    // Centring uses whole-number division: (8 - 5) / 2 + 1 = 2, which leaves one free lane below
    // and two above.
    EXPECT_EQ(firstNumber(true, 8, 5), 2);  // lanes 2..6
    EXPECT_EQ(firstNumber(false, 8, 6), 1);
}

TEST(Combined, TieComparison)
{
    // Shared by all the comparisons below, so the check that it is empty must come before the
    // mismatched pair that adds a message.
    kz::Problems problems;
    // Equal totals: the one who won more components ranks first.
    EXPECT_GT(bijiaodaxiaoqn("a|600+b|500+c|400+", "a|700+b|450+c|350+", problems), 0);
    // Swapping the arguments must flip the sign; a positive result means the first argument ranks
    // ahead.
    EXPECT_LT(bijiaodaxiaoqn("a|700+b|450+c|350+", "a|600+b|500+c|400+", problems), 0);
    // Each wins one, same sorted lists: equal.
    EXPECT_EQ(bijiaodaxiaoqn("12.34秒|600+4.56米|500+", "12.50秒|500+4.70米|600+", problems), 0);
    // Equal wins, the higher best component first.
    EXPECT_GT(bijiaodaxiaoqn("a|700+b|100+c|300+", "a|600+b|400+c|200+", problems), 0);
    // A status item reads 0.
    EXPECT_LT(bijiaodaxiaoqn("犯规|0分+b|800+", "a|100+b|800+", problems), 0);
    EXPECT_TRUE(problems.isEmpty());
    // Lists with different numbers of items cannot be compared component by component, so the
    // answer is 0, a tie, and the error is reported through problems.
    EXPECT_EQ(bijiaodaxiaoqn("a|1+", "a|1+b|2+", problems), 0);
    EXPECT_EQ(problems, QStringList{QStringLiteral("发现错误，错误号：99")});
}

TEST(Combined, CompetitionStylePlaces)
{
    kz::Problems problems;
    std::vector<Tally> t(6);
    const qint64 totals[] = {4800, 5000, 4500, 4800, 6000, 0};
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i].athlete = static_cast<int>(i + 1);
        t[i].total = totals[i];
        // Equal totals are settled by comparing the details, so the two athletes on 4800 get
        // identical details and remain tied. They share place 2, and the next athlete is fourth.
        t[i].details = QStringLiteral("a|%1+").arg(totals[i]);
    }
    t[4].statuses = QStringLiteral("弃权;");  // the best total, but withdrawn: no place, pushes nobody
    placeTallies(t, 6, problems);
    EXPECT_EQ(t[1].place, 1);
    EXPECT_EQ(t[0].place, 2);
    EXPECT_EQ(t[3].place, 2);
    EXPECT_EQ(t[2].place, 4);
    EXPECT_EQ(t[4].place, 0);
    EXPECT_EQ(t[5].place, 0);  // total 0
    // The second call works on tallies that already have places, so it must clear old ones:
    // athlete 3 goes from 4 back to 0. The checks use fixed indexes, which relies on placeTallies
    // leaving the order of t unchanged.
    placeTallies(t, 3, problems);
    EXPECT_EQ(t[2].place, 0);  // fourth is beyond three places
}

}  // namespace
}  // namespace rules_test
