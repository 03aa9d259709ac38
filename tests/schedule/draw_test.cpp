// The heat and lane draw: dealing units into heats, centred lanes and
// running orders, the mirrored chain of equal heats, class teams, and the
// draw task on a meet with its confirmations, protections and heats state.
#include "core/meetstore.h"
#include "schedule/draw.h"

#include "core/draworder.h"
#include "core/random.h"
#include "platform/ui/flexgrid.h"
#include "schedule/tasks.h"
#include "scheduletest.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace draw_test {
namespace {

using namespace kz::schedule;
using kz::ui::Script;
using namespace scheduletest;

// A seeded source of numbers in [0, 1) for Module1::randorder.
class Seeded {
public:
    // The lambda captures this, so the installed source points at this very object. Keep a Seeded
    // as a local variable of the test. The numbers it supplies last exactly as long as its scope.
    explicit Seeded(unsigned seed) : engine_(seed), scope_([this] { return uniform_(engine_); }) {}

private:
    // The order of these members matters. The engine and the distribution are built before scope_
    // starts handing out their numbers, and since members are destroyed in reverse order, scope_
    // goes first and never outlives what its lambda uses.
    std::mt19937 engine_;
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    kz::rnd::ScopedSource scope_;
};

// count athletes spread over grades and classes in table order: per class
// `perClass` athletes, `classes` classes a grade.
std::vector<DrawEntrant> entrants(int count, int perClass = 1, int classes = 6)
{
    // Athlete numbers start at 100 and grades and classes at 1. With perClass 1 and classes 6, i =
    // 7 gives team 7, hence athlete 107 in grade 2, class 2. Members of one class always stand
    // next to each other, which the team checks further down rely on.
    std::vector<DrawEntrant> out;
    for (int i = 0; i < count; ++i) {
        const int team = i / perClass;
        out.push_back({100 + i, 1 + team / classes, 1 + team % classes, 0, 0});
    }
    return out;
}

// Sorts a copy in descending order by sorting over reverse iterators. Which heat number ends up
// with fewer units depends on the draw, so tests that only care about the sizes compare this
// sorted form.
std::vector<int> sizes(const DealtRound &d)
{
    std::vector<int> s = d.unitsPerHeat;
    std::sort(s.rbegin(), s.rend());
    return s;
}

// The lanes of one heat in table order, one per unit.
std::vector<int> lanesOf(const DealtRound &d, int heat, bool teams = false)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
        const auto &r = d.rows[i];
        if (r.heat != heat)
            continue;
        // In team mode a row counts as a further member of the unit before it when heat, grade and
        // class all match the preceding row. This needs the rows of a team to be adjacent. Without
        // the skip, a team of four would report its lane four times.
        if (teams && i > 0 && d.rows[i - 1].heat == heat && d.rows[i - 1].grade == r.grade &&
            d.rows[i - 1].cls == r.cls)
            continue;
        out.push_back(r.lane);
    }
    return out;
}

class Dealing : public ::testing::Test {
protected:
    // Passed by reference to every deal, so it carries over from one call to the next within a
    // test. Tests clear it where a deal must start without a remembered order. Googletest builds a
    // new fixture for each test, so nothing leaks between tests.
    QString lastorder;  // the remembered order of the draw under test
};

// --- dealing and numbering ------------------------------------------------------------------

TEST_F(Dealing, HeatSizesOfTheExamples)
{
    struct Case {
        int units, size;
        std::vector<int> heats;
    };
    // The number of heats is units divided by size, rounded up, and the units are spread evenly:
    // 20 by 8 needs 3 heats, so 7, 7, 6 rather than 8, 8, 4. A size of 0 means no limit and gives
    // one heat, and no units at all still give one heat holding 0.
    const Case cases[] = {{20, 8, {7, 7, 6}}, {17, 8, {6, 6, 5}}, {9, 8, {5, 4}}, {16, 8, {8, 8}},
                          {8, 8, {8}},        {24, 8, {8, 8, 8}}, {5, 0, {5}},    {0, 8, {0}}};
    for (const Case &c : cases)
        for (unsigned seed : {1u, 2u, 3u}) {
            Seeded source(seed);
            lastorder.clear();
            EXPECT_EQ(sizes(dealRound(entrants(c.units), c.size, true, false, lastorder)), c.heats)
                << c.units << " in " << c.size;
        }
    // The extra units go to the heats drawn first: a draw of 1, 2, 3 fills
    // heats 1 and 2 with 7 and heat 3 with 6.
    kz::rnd::ScopedSource first([] { return 0.0; });
    // Compared unsorted, unlike in the loop above, because here the position of the shorter heat
    // is what is being checked.
    EXPECT_EQ(dealRound(entrants(20), 8, true, false, lastorder).unitsPerHeat, (std::vector<int>{7, 7, 6}));
}

TEST_F(Dealing, CentredLanesAndRunningOrders)
{
    struct Case {
        int size, units;
        bool lanes;
        int lo, hi;
    };
    // With lanes, the free ones are split on both sides and an odd one stays on the right, so lo
    // is 1 + (size - units) / 2 in whole numbers. For 5 units in 8 lanes, 3 are free, one goes
    // left, and the range is 2 to 6. Running orders and a size of 0 start at 1.
    const Case cases[] = {{8, 8, true, 1, 8},  {8, 7, true, 1, 7},  {8, 6, true, 2, 7},  {8, 5, true, 2, 6},
                          {8, 4, true, 3, 6},  {8, 3, true, 3, 5},  {8, 1, true, 4, 4},  {6, 5, true, 1, 5},
                          {8, 6, false, 1, 6}, {15, 12, false, 1, 12}, {0, 5, true, 1, 5}, {0, 3, false, 1, 3}};
    for (const Case &c : cases) {
        EXPECT_EQ(numberRange(c.size, c.units, c.lanes), std::make_pair(c.lo, c.hi)) << c.size << "/" << c.units;
        Seeded source(7);
        const DealtRound d = dealRound(entrants(c.units), c.size, c.lanes, false, lastorder);
        // No case has more units than its size allows, so everything lands in heat 1. The lanes
        // are sorted because their order is drawn, and only the set of numbers is fixed.
        std::vector<int> lanes = lanesOf(d, 1);
        std::sort(lanes.begin(), lanes.end());
        std::vector<int> range;
        for (int x = c.lo; x <= c.hi; ++x)
            range.push_back(x);
        EXPECT_EQ(lanes, range) << c.size << "/" << c.units;
    }
}

TEST_F(Dealing, EqualHeatsOfARoundRunMirrored)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Seeded source(seed);
        lastorder.clear();
        const DealtRound d = dealRound(entrants(24), 8, true, false, lastorder);
        const auto one = lanesOf(d, 1), two = lanesOf(d, 2), three = lanesOf(d, 3);
        ASSERT_EQ(one.size(), 8u);
        // Mirroring in 8 lanes maps lane x to 9 - x. Heat 2 mirrors heat 1 and heat 3 mirrors heat
        // 2, which leads back to heat 1: lane 3 becomes 6 and then 3 again.
        for (std::size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(two[k], 9 - one[k]) << "seed " << seed;
            EXPECT_EQ(three[k], one[k]) << "seed " << seed;
        }
    }
    // A heat of another size gets a fresh order within its own range.
    Seeded source(5);
    lastorder.clear();
    const DealtRound d = dealRound(entrants(15), 8, true, false, lastorder);  // 8 and 7
    // Either heat can be the one with 7 units, depending on the draw, so the test looks up which
    // it was before taking its lanes.
    std::vector<int> shorter = lanesOf(d, d.unitsPerHeat[0] == 7 ? 1 : 2);
    std::sort(shorter.begin(), shorter.end());
    EXPECT_EQ(shorter, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Dealing, ClassTeamsAreUnits)
{
    Seeded source(11);
    // Four classes of four runners, 8 lanes: one heat, the teams in lanes 3 to 6.
    const DealtRound four = dealRound(entrants(16, 4), 8, true, true, lastorder);
    EXPECT_EQ(four.unitsPerHeat, std::vector<int>{4});
    ASSERT_EQ(four.rows.size(), 16u);
    // Collects every lane seen for a grade and class. A set of one element therefore means that
    // all members of the team share a lane. The heat can be left out of the key since there is
    // only one.
    std::map<std::pair<int, int>, std::set<int>> laneOfTeam;
    for (const auto &r : four.rows)
        laneOfTeam[{r.grade, r.cls}].insert(r.lane);
    ASSERT_EQ(laneOfTeam.size(), 4u);
    std::set<int> lanes;
    for (const auto &[team, l] : laneOfTeam) {
        EXPECT_EQ(l.size(), 1u) << "a team runs in one lane";
        lanes.insert(*l.begin());
    }
    EXPECT_EQ(lanes, (std::set<int>{3, 4, 5, 6}));
    // Ten classes: two heats of five teams.
    EXPECT_EQ(dealRound(entrants(30, 3), 8, true, true, lastorder).unitsPerHeat, (std::vector<int>{5, 5}));
    // A mixed team is a class of both sexes: one unit however many members.
    EXPECT_EQ(dealRound(entrants(12, 6), 8, true, true, lastorder).unitsPerHeat, std::vector<int>{2});
}

TEST_F(Dealing, EveryUnitOnceInItsHeatsRangeOverManySeeds)
{
    struct Config {
        // Counts athletes, not units, when teams is set: 64 athletes in classes of 4 are 16 units,
        // hence two heats of 8. With teams off, perClass only shapes the classes and each athlete
        // remains a unit, as in the entry with 17.
        int units, perClass, size;
        bool lanes, teams;
    };
    const Config configs[] = {{20, 1, 8, true, false},  {17, 2, 8, true, false}, {40, 1, 6, true, false},
                              {33, 1, 15, false, false}, {9, 1, 8, false, false}, {64, 4, 8, true, true},
                              {42, 3, 8, false, true},   {7, 1, 0, true, false},  {1, 1, 8, true, false},
                              {50, 5, 6, true, true}};
    // lastorder is deliberately not part of the loop's setup: it runs on through all seeds and
    // configurations, so the checks must hold whatever order an earlier deal of another size left
    // behind.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Seeded source(seed);
        for (const Config &c : configs) {
            const std::vector<DrawEntrant> in = entrants(c.units, c.perClass);
            const DealtRound d = dealRound(in, c.size, c.lanes, c.teams, lastorder);
            ASSERT_FALSE(d.overflow);
            // Every entrant once.
            std::multiset<int> before, after;
            for (const auto &e : in)
                before.insert(e.athlete);
            for (const auto &e : d.rows)
                after.insert(e.athlete);
            // Multisets keep repeated values, so an athlete dealt twice fails here just as one
            // left out does.
            ASSERT_EQ(before, after);
            // Heats differ by at most one unit and never exceed the size.
            const int h = static_cast<int>(d.unitsPerHeat.size());
            const auto [small, big] = std::minmax_element(d.unitsPerHeat.begin(), d.unitsPerHeat.end());
            EXPECT_LE(*big - *small, 1);
            if (c.size > 0) {
                EXPECT_LE(*big, c.size);
            }
            // Each heat holds exactly the numbers of its range, one per unit.
            for (int w = 1; w <= h; ++w) {
                std::vector<int> lanes = lanesOf(d, w, c.teams);
                const int m = d.unitsPerHeat[std::size_t(w - 1)];
                // Must stay a fatal check ahead of the loop below, which indexes lanes up to m -
                // 1.
                ASSERT_EQ(static_cast<int>(lanes.size()), m);
                std::sort(lanes.begin(), lanes.end());
                // The range follows from the heat's own number of units, not from the largest
                // heat. For 17 units in 8 lanes the heats of 6 use lanes 2 to 7, and the heat of 5
                // uses 2 to 6.
                const auto [lo, hi] = numberRange(c.size, m, c.lanes);
                for (int k = 0; k < m; ++k)
                    ASSERT_EQ(lanes[std::size_t(k)], lo + k) << "seed " << seed << " heat " << w;
            }
            // Team members share heat and number; neighbouring units of the
            // table go to different heats.
            std::map<int, std::pair<int, int>> seen;
            for (const auto &r : d.rows)
                seen[r.athlete] = {r.heat, r.lane};
            // Walks the entrants in table order and compares each with the one before. With teams
            // off, two athletes of the same class are separate units and must be parted as well.
            // With a single heat there is nothing to part them into, hence the test on h.
            for (std::size_t i = 1; i < in.size(); ++i) {
                const bool sameUnit = c.teams && in[i].grade == in[i - 1].grade && in[i].cls == in[i - 1].cls;
                if (sameUnit) {
                    EXPECT_EQ(seen[in[i].athlete], seen[in[i - 1].athlete]);
                } else if (h > 1) {
                    EXPECT_NE(seen[in[i].athlete].first, seen[in[i - 1].athlete].first);
                }
            }
        }
    }
}

// --- the draw task on a meet ----------------------------------------------------------------

class DrawTask : public ScheduleTest {
protected:
    // Leaves a meet whose rounds are scheduled but which has no heat rows yet. Calcydhzt comes
    // last so that it runs on the finished schedule.
    void SetUp() override
    {
        ScheduleTest::SetUp();
        buildMeet();
        placeAll();
        Module1::calcydhzt();
    }
    // One row of DAKZ4. The comparison takes the fields in the same order as the ORDER BY in
    // heats(), so a list from there is already sorted for the set algorithms. Change the two
    // together.
    struct Heat {
        int round, heat, lane, athlete;
        bool operator<(const Heat &o) const
        {
            return std::tie(round, heat, lane, athlete) < std::tie(o.round, o.heat, o.lane, o.athlete);
        }
        bool operator==(const Heat &o) const = default;
    };
    std::vector<Heat> heats()
    {
        std::vector<Heat> out;
        for (const auto r : db().query("SELECT KZ34, KZ30, KZ37, KZ32 FROM DAKZ4 WHERE KZ35 = ?"
                                       " ORDER BY KZ34, KZ30, KZ37, KZ32",
                                       {meet}))
            out.push_back({int(r["KZ34"].toInt()), int(r["KZ30"].toInt()), int(r["KZ37"].toInt()),
                           int(r["KZ32"].toInt())});
        return out;
    }
    // Looks up the number of a round from its competition and its type in KZ76: 1 is a
    // preliminary, 2 the final after one, 3 a direct final. Ask again after a round was removed
    // and placed anew, since an earlier number belongs to the old round.
    int roundOf(int competition, int type)
    {
        return int(count("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = ?", {meet, competition, type}));
    }
    // The draw as the worker runs it; the heats state takes its answer as
    // the caller does.
    DrawReport run(kz::task::QuietContext &context)
    {
        const auto report = makefzfd(context, {&db(), Module1::ydhid, Module1::ydhclosed});
        // The state is only touched when the draw gives a report. A cancelled draw gives none, so
        // fzzt keeps its old value even if the meet has heat rows, and the caller receives an
        // empty default report.
        if (report)
            Module1::fzzt = kz::meetstore::hasHeatRows(db(), Module1::ydhid) ? 2 : 0;
        return report.value_or(DrawReport{});
    }
};

TEST_F(DrawTask, DrawsEveryPreliminaryAndDirectFinal)
{
    Seeded source(3);
    kz::task::QuietContext context;
    Script script;
    // Replies are queued before the run because the boxes open inside it and take them in order.
    script << ok();  // 跳高 women: nobody entered
    const DrawReport report = run(context);
    EXPECT_EQ(script.messages(), QStringList{"0人"});
    EXPECT_EQ(context.statuses, QStringList{"正在进行运动员分组分道......"});
    EXPECT_DOUBLE_EQ(context.progress, 1.0);
    EXPECT_EQ(Module1::fzzt, 2);

    // One row per entry of every round but the final after preliminaries.
    const qint64 expected = count("SELECT count(*) FROM DAKZ1 r JOIN DAKZ3 a ON a.KZ83 = r.KZ72 AND a.KZ82 = r.KZ69"
                                  " WHERE r.KZ72 = ? AND r.KZ76 <> 2",
                                  {meet});
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}), expected);
    // The final stays empty because its runners are only known once the preliminary has been
    // ranked.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, roundOf(sprint[1], 2)}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND (KZ29 IS NOT NULL OR KZ31 IS NOT NULL"
                    " OR KZ33 IS NOT NULL OR KZ36 IS NOT NULL OR KZ38 IS NOT NULL)",
                    {meet}),
              0);
    EXPECT_EQ(report.drawn, 16);  // 19 rounds: the two finals after preliminaries and 跳高 women have none

    // The men's 100米 preliminary: 20 in three heats of 7, 7 and 6 in the
    // middle lanes; the relay's runners in their class team's lane.
    std::map<int, std::vector<int>> sprintHeats;
    for (const auto &h : heats())
        if (h.round == roundOf(sprint[1], 1))
            sprintHeats[h.heat].push_back(h.lane);
    ASSERT_EQ(sprintHeats.size(), 3u);
    // A multiset, because the sizes 7 and 7 must both count and the number of the shorter heat is
    // left to the draw.
    std::multiset<std::size_t> sizes;
    for (auto &[heat, lanes] : sprintHeats) {
        sizes.insert(lanes.size());
        std::sort(lanes.begin(), lanes.end());
        const auto [lo, hi] = numberRange(8, int(lanes.size()), true);  // 1-7, or 2-7 for six
        EXPECT_EQ(lanes.front(), lo);
        EXPECT_EQ(lanes.back(), hi);
    }
    EXPECT_EQ(sizes, (std::multiset<std::size_t>{6, 7, 7}));
    // The heat rows are joined with DAKZ15 through the athlete to learn KZ55 and KZ56, the pair
    // that tells the class teams apart. The 16 rows are four teams of four, which centred in 8
    // lanes take 3 to 6.
    const auto relayRows = db().query("SELECT s.KZ55, s.KZ56, h.KZ37 FROM DAKZ4 h JOIN DAKZ15 s ON s.KZ53 = h.KZ35"
                                  " AND s.KZ57 = h.KZ32 WHERE h.KZ35 = ? AND h.KZ34 = ?",
                                  {meet, roundOf(relay[1], 3)});
    ASSERT_EQ(relayRows.size(), 16u);
    std::map<std::pair<qint64, qint64>, std::set<qint64>> teamLanes;
    for (const auto r : relayRows)
        teamLanes[{r["KZ56"].toInt(), r["KZ55"].toInt()}].insert(r["KZ37"].toInt());
    std::set<qint64> lanes;
    for (const auto &[team, l] : teamLanes) {
        EXPECT_EQ(l.size(), 1u);
        lanes.insert(*l.begin());
    }
    EXPECT_EQ(lanes, (std::set<qint64>{3, 4, 5, 6}));
    // Running orders for the high jump: 1 to 5.
    EXPECT_EQ(count("SELECT MAX(KZ37) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, roundOf(highJump[1], 3)}), 5);
}

TEST_F(DrawTask, AnEntrantStoredTwiceIsDrawnOnceInHisFirstRowsClass)
{
    // Reads the entrants afresh on each call and keeps their order, so the comparison at the end
    // notices a doubled athlete, a changed class and a changed sequence alike.
    const auto entrants = [&] {
        std::vector<std::tuple<int, int, int>> out;
        for (const DrawEntrant &e : roundEntrants(db(), meet, sprint[1]))
            out.emplace_back(e.athlete, e.grade, e.cls);
        return out;
    };
    const auto before = entrants();
    ASSERT_FALSE(before.empty());
    // Adds a second row for the first entrant with 99 in both KZ55 and KZ56. If the later row were
    // used, he would show up with 99, or twice if both were.
    db().exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES('', '重', ?, 1, 99, 99, ?)",
              {meet, std::get<0>(before.front())});
    EXPECT_EQ(entrants(), before);
}

TEST_F(DrawTask, LaterDrawsTakeOnlyRoundsWithoutHeats)
{
    Seeded source(4);
    kz::task::QuietContext context;
    {
        Script script;
        script << ok();
        run(context);
    }
    // The reference for both later runs: neither may add, move or remove a single row.
    const auto first = heats();
    // The round nobody entered is not listed again: its "0人" came with the
    // first draw, and a later draw has nothing to do.
    {
        // A new Script for each run, so that messages() holds only what this run showed.
        Script script;
        script << ok();
        const DrawReport report = run(context);
        EXPECT_TRUE(report.nothingToDraw);
        EXPECT_EQ(script.messages(), QStringList{"没有需要重新分组分道的比赛！"});
        EXPECT_EQ(heats(), first);
        EXPECT_EQ(Module1::fzzt, 2);
    }
    // Nor without it.
    removeRound(db(), meet, roundOf(highJump[2], 3));
    {
        Script script;
        script << ok();
        const DrawReport report = run(context);
        EXPECT_TRUE(report.nothingToDraw);
        EXPECT_EQ(script.messages(), QStringList{"没有需要重新分组分道的比赛！"});
        EXPECT_EQ(heats(), first);
        EXPECT_EQ(Module1::fzzt, 2);
    }
}

TEST_F(DrawTask, ARoundPlacedAgainIsTheOnlyOneDrawn)
{
    Seeded source(5);
    kz::task::QuietContext context;
    {
        Script script;
        script << ok();
        run(context);
    }
    const int old = roundOf(longJump[2], 3);
    removeRound(db(), meet, old);
    placeAll(2);
    const int fresh = roundOf(longJump[2], 3);
    const auto listed = roundsToDraw(db(), meet);
    // Fatal, since the next line reads the first element. It also shows that rounds which already
    // have heats are not listed again.
    ASSERT_EQ(listed.size(), 1u);  // not 跳高 women: nobody entered
    EXPECT_EQ(listed[0].round, fresh);
    // Taken after the old round was removed, so the difference to the later list is exactly what
    // this run adds.
    auto before = heats();
    {
        Script script;
        run(context);
        EXPECT_TRUE(script.log().empty());
    }
    auto after = heats();
    std::vector<Heat> added;
    // Set_difference needs both lists sorted by the same order, which the query in heats()
    // provides.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added.size(), 12u);
    for (const auto &h : added)
        EXPECT_EQ(h.round, fresh);
    EXPECT_EQ(after.size(), before.size() + 12);
    EXPECT_TRUE(roundsToDraw(db(), meet).empty());
}

TEST_F(DrawTask, FinalsHeatRowsGoOnlyAfterThreeAnswers)
{
    // Eight rows without a result are planted in the final, so they may be deleted, but only after
    // the warning, the sum and the last box have all been answered.
    const int final = roundOf(sprint[1], 2);
    for (int i = 0; i < 8; ++i)
        db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, ?, ?, ?)",
                  {athletes[1][i], final, meet, i + 1});
    Module1::fzzt = 0;
    // a = Int(0.5 × 20) = 10, b = Int(0.35 × 10) = 3.
    const QString prompt =
        QStringLiteral("继续操作将会删除已经生成的预赛后的决赛安排,为了防止误操作,请在下面的文本框内输入下列算术的答案:\n10+3=");
    struct Case {
        const char *what;
        std::vector<kz::ui::Reply> replies;
        bool deleted;
    };
    // The last ok() of each case closes the final message, which is either the cancellation or
    // "0人". The typed sum is compared as text, so " 13" with its blank is refused. Two replies
    // mean that the run ended at the warning, while more mean that the sum was asked for.
    const std::vector<Case> cases{
        {"no at the warning", {no(), ok()}, false},
        {"a wrong sum", {yes(), kz::ui::input("14"), ok()}, false},
        {"an empty answer", {yes(), kz::ui::input(""), ok()}, false},
        {"the sum with blanks", {yes(), kz::ui::input(" 13"), ok()}, false},
        {"the input box cancelled", {yes(), kz::ui::inputCancel(), ok()}, false},
        {"cancel at the last box", {yes(), kz::ui::input("13"), kz::ui::reply(kz::ui::Answer::Cancel), ok()}, false},
        {"yes, the sum and OK", {yes(), kz::ui::input("13"), ok(), ok()}, true},
    };
    // All cases share one meet. A refused draw leaves the eight rows in place for the next case,
    // so the case that deletes them has to stay last.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        std::mt19937 engine(9);
        // The first two numbers fix the sum in the prompt. Those after them feed the draw itself
        // and come from a seeded engine, because a constant would not shuffle anything.
        kz::rnd::ScopedSource source([&] {
            ++calls;
            if (calls == 1)
                return 0.5;
            if (calls == 2)
                return 0.35;
            return std::uniform_real_distribution<double>(0, 1)(engine);
        });
        Script script;
        for (const auto &r : c.replies)
            script << r;
        kz::task::QuietContext context;
        run(context);
        // No reply may be left over. Together with the log this proves that exactly the expected
        // boxes appeared.
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_GE(script.log().size(), 2u);
        EXPECT_EQ(script.log()[0].text, finalsWarningText());
        EXPECT_EQ(script.log()[0].title, "警告!警告!警告!");
        if (c.replies.size() > 2) {
            EXPECT_EQ(script.log()[1].text, prompt);
            EXPECT_EQ(script.log()[1].title, "再次确认!");
        }
        if (c.deleted) {
            EXPECT_EQ(script.log()[2].text, finalsLastText());
            EXPECT_EQ(script.messages().last(), "0人");
            EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, final}), 0);
            EXPECT_EQ(Module1::fzzt, 2);
        } else {
            EXPECT_EQ(script.messages().last(), "操作取消,未能进行分组分道!");
            // Counts the whole meet, not just the final: the 8 planted rows are still there and no
            // other round was drawn.
            EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}), 8);
            EXPECT_EQ(Module1::fzzt, 0);
        }
    }
}

TEST_F(DrawTask, OnlyFinalsOfPreliminariesDrawnNowAreAskedForAndCleared)
{
    Seeded source(11);
    kz::task::QuietContext context;
    {
        Script script;
        script << ok();  // 跳高 women: nobody entered
        run(context);
    }
    // Both finals after preliminaries got their line-ups from their ranked
    // preliminaries.
    std::vector<int> finals;
    for (const auto r : db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ76 = 2 ORDER BY KZ71", {meet}))
        finals.push_back(int(r["KZ71"].toInt()));
    ASSERT_EQ(finals.size(), 2u);
    // The same eight runners go into both finals. That is enough here, since the test follows the
    // rows by round and not by who is in them.
    for (const int final : finals)
        for (int i = 0; i < 8; ++i)
            db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, ?, ?, ?)",
                      {athletes[1][i], final, meet, i + 1});
    const auto finalRows = [this](int final) {
        return count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, final});
    };

    // A round placed after the draw: drawn without a question, the finals
    // keep their line-ups.
    removeRound(db(), meet, roundOf(longJump[2], 3));
    placeAll(2);
    {
        Script script;
        run(context);
        // The long jump is a direct final with no preliminary, so drawing it makes no line-up
        // stale and no question is due.
        EXPECT_TRUE(script.log().empty()) << script.messages().join('|').toStdString();
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, roundOf(longJump[2], 3)}), 12);
        for (const int final : finals)
            EXPECT_EQ(finalRows(final), 8);
        EXPECT_EQ(Module1::fzzt, 2);
    }

    // The men's 100米 preliminary placed anew: its final's line-up is stale
    // and goes after the answers; the other final's stays.
    removeRound(db(), meet, roundOf(sprint[1], 1));
    placeAll(2);
    const int sprintFinal = roundOf(sprint[1], 2);
    ASSERT_TRUE(std::find(finals.begin(), finals.end(), sprintFinal) != finals.end());
    // Only finals whose own preliminary is in the list about to be drawn are returned. The other
    // preliminary keeps its heats, so its final is not touched.
    EXPECT_EQ(finalsToClear(db(), meet, roundsToDraw(db(), meet)), std::vector<int>{sprintFinal});
    {
        Script script;
        script << no() << ok();
        run(context);
        EXPECT_EQ(script.messages(), (QStringList{finalsWarningText(), cancelledText()}));
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, roundOf(sprint[1], 1)}), 0);
        for (const int final : finals)
            EXPECT_EQ(finalRows(final), 8);
    }
    {
        int calls = 0;
        // Two zeros make the sum 0+0, answered with "0". Every later number is 0.5, which will do
        // because only row counts are checked afterwards.
        kz::rnd::ScopedSource sum([&] { return ++calls <= 2 ? 0.0 : 0.5; });  // 0+0=
        Script script;
        script << yes() << kz::ui::input("0") << ok();
        run(context);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, roundOf(sprint[1], 1)}), 20);
        for (const int final : finals)
            EXPECT_EQ(finalRows(final), final == sprintFinal ? 0 : 8);
    }
}

TEST_F(DrawTask, FinalsWithResultsAreNeitherAskedForNorDeleted)
{
    const int final = roundOf(sprint[1], 2);
    // A value in KZ36 is a result. One such row protects the whole final, including the runner
    // added below without a result.
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(1, ?, ?, ?, 1234, 1)",
              {athletes[1][0], final, meet});
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, ?, ?, 2)", {athletes[1][1], final, meet});
    EXPECT_TRUE(finalsToClear(db(), meet, roundsToDraw(db(), meet)).empty());
    Seeded source(6);
    Script script;
    kz::task::QuietContext context;
    run(context);
    // The meet has heat rows (the final's): a round nobody entered is not listed.
    EXPECT_EQ(script.messages(), QStringList{});
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, final}), 2);
}

TEST_F(DrawTask, ARoundWithAResultIsLeftAsItWas)
{
    // The draw proper on a list that holds a round with a result (a stale
    // heats state would list it): that round keeps its rows, the others are drawn.
    const int jump = roundOf(longJump[1], 3);
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(1, ?, ?, ?, 512, 1)",
              {athletes[1][0], jump, meet});
    // The list is put together by hand and given straight to dofzfd, going past roundsToDraw. The
    // check for results inside the draw is thus tested on its own.
    std::vector<DrawRound> rounds;
    // The order by KZ71 matters: rounds[1] is used below as the round without a result, which
    // holds as long as the round of longJump[1] has the lower number.
    for (const auto r : db().query("SELECT KZ71, KZ69 FROM DAKZ1 WHERE KZ72 = ? AND KZ71 IN (?, ?) ORDER BY KZ71",
                                   {meet, jump, roundOf(longJump[2], 3)}))
        rounds.push_back({int(r["KZ71"].toInt()), 3, "15人/组在跳远沙坑", 2, 1, int(r["KZ69"].toInt()), "初中", "跳远"});
    Seeded source(8);
    kz::task::QuietContext context;
    const DrawReport report = dofzfd(db(), meet, rounds, context);
    // The refusal is returned in the report, and the run goes on with the next round instead of
    // stopping.
    EXPECT_EQ(report.notices, QStringList{"初中跳远项目已有比赛成绩，无法重新分组分道！"});
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, jump}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, rounds[1].round}), 12);
    EXPECT_EQ(report.drawn, 1);
}

TEST_F(DrawTask, AClosedMeetIsNotDrawn)
{
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    // The table was changed directly, so the meet must be loaded again. Otherwise run() would pass
    // on the old value of ydhclosed.
    Module1::loadydh();
    Script script;
    script << ok();
    kz::task::QuietContext context;
    run(context);
    EXPECT_EQ(script.messages(), QStringList{"本次运动会已关闭，不能修改！"});
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4"), 0);
}

TEST_F(DrawTask, FinishingTheScheduleDrawsAndTurnsToTheOutputPage)
{
    // The window runs the real task 3 through the worker window.
    db().exec("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, shuttle});
    // With the shuttle's round deleted, the window has one competition left to place, which the
    // steps below do by hand before finishing the schedule.
    Module1::loadydh();
    Seeded source(10);
    Script script;
    script << worker() << ok();
    Form4 w;
    w.Form_Load();
    script << worker() << worker();
    w.Option1[1]->setChecked(true);
    // Fatal, because row 1 is selected next. Two rows are the heading and the shuttle, the only
    // competition still without a round.
    ASSERT_EQ(w.MSFlexGrid2[1]->rows(), 2);
    w.MSFlexGrid2[1]->setRow(1);
    w.MSFlexGrid2[1]->setRowSel(1);
    w.Command3_Click();
    script << worker() << ok();  // the draw; 跳高 women: nobody
    w.Command2_Click();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.messages().last(), "0人");
    EXPECT_EQ(Module1::fzzt, 2);
    EXPECT_EQ(Module1::rczt, 2);
    // IsVisibleTo asks whether the frame would be visible if the window were shown, so the check
    // does not depend on w being on the screen.
    EXPECT_TRUE(w.Frame5->isVisibleTo(&w));
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, roundOf(shuttle, 3)}), 12);
    // The gate now finds everything done.
    Script quiet;
    // No reply is queued in this Script, since the check is expected to pass without asking
    // anything.
    EXPECT_TRUE(w.YCJC1());
}

}  // namespace
}  // namespace draw_test
