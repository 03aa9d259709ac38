// The ranking on a drawn meet: a preliminary typed, its final built and
// drawn, the final typed and ranked with places, points and the school
// record; re-ranking that stops keeps the old places; a closed meet is left
// alone; a five-event combined event scored when its last component is done.
#include "core/random.h"
#include "core/task.h"
#include "heatsfixture.h"
#include "meetfixture.h"
#include "ranking/combined.h"
#include "ranking/completion.h"
#include "ranking/finals.h"
#include "ranking/places.h"
#include "ranking/records.h"
#include "schedule/draw.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "core/entrants.h"

#include <gtest/gtest.h>

#include <optional>

#include <deque>
#include <map>
#include <set>

namespace meet_test {
namespace {

using namespace kz::ranking;

// Queued answers; every message and question is logged in order. Every
// question of the ranking has Yes as its default button: Enter goes on.
struct FakeUi : kz::Asker {
    FakeUi()
    {
        onTell = [this](const QString &text, const QString &) { log << text; };
        onYesNo = [this](const QString &text, kz::DefaultButton button) {
            log << text;
            EXPECT_EQ(button, kz::DefaultButton::Yes) << text.toStdString();
            if (yesNo.empty()) {
                ADD_FAILURE() << "unexpected question: " << text.toStdString();
                return false;
            }
            const bool a = yesNo.front();
            yesNo.pop_front();
            return a;
        };
        onTieChoice = [this](const kz::launch::TieQuestion &q) {
            log << QStringLiteral("tie %1: %2").arg(q.place).arg(q.choices.join('/'));
            if (choices.empty()) {
                ADD_FAILURE() << "unexpected tie choice";
                return 0;
            }
            const int c = choices.front();
            choices.pop_front();
            return c;
        };
        onInput = [this](const QString &title, const QString &prompt) -> std::optional<QString> {
            log << title + ':' + prompt;
            if (inputs.empty()) {
                ADD_FAILURE() << "unexpected input box";
                return std::nullopt;
            }
            auto a = inputs.front();
            inputs.pop_front();
            return a;
        };
    }
    // The parts hold this fake's address.
    FakeUi(const FakeUi &) = delete;
    FakeUi &operator=(const FakeUi &) = delete;

    QStringList log;
    std::deque<bool> yesNo;
    std::deque<int> choices;
    std::deque<std::optional<QString>> inputs;
};

class RankingMeet : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远", "五项全能"};
        kz::test::GroupSetup g("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}});
        g.places = 6;
        g.scoring = 6;  // 7,5,4,3,2,1
        g.perEvent = 8;
        setup.groups = {g};
        meet = kz::test::createMeet(setup);
        kz::db::Transaction t(db());
        int n = 0;
        for (const char *grade : {"初一", "初二"})
            for (int cls = 1; cls <= (QString(grade) == "初一" ? 3 : 2); ++cls)
                for (int i = 0; i < 4; ++i)
                    men.push_back(kz::test::addAthlete(meet, kz::test::gradeId(grade), cls, 1,
                                                       QStringLiteral("男%1").arg(++n)));
        sprint = kz::test::competitionId(meet, "100米", "初中", 1);
        jump = kz::test::competitionId(meet, "跳远", "初中", 1);
        for (int a : men)
            kz::test::enter(meet, a, sprint);
        for (int i = 0; i < 6; ++i)
            kz::test::enter(meet, men[static_cast<std::size_t>(i)], jump);
        for (const char *c : {"100米", "跳远", "跳高", "铅球", "800米"}) {
            const int comp = kz::test::competitionId(meet, c, "初中", 1, "五项全能");
            components.push_back(comp);
            for (int i = 0; i < 4; ++i)
                kz::test::enter(meet, men[static_cast<std::size_t>(i)], comp);
        }
        kz::test::numberAthletes(meet);
        t.commit();
        kz::test::placeAndDrawEveryRound(meet);
    }

    int roundOf(int competition, int type)
    {
        return static_cast<int>(
            db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = ?", {meet, competition, type})
                .scalar()
                .toInt());
    }
    void setResult(int round, int athlete, qint64 value)
    {
        db().exec("UPDATE DAKZ4 SET KZ36 = ? WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {value, meet, round, athlete});
    }
    void setStatus(int round, int athlete, const QString &mark)
    {
        db().exec("UPDATE DAKZ4 SET KZ33 = ? WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {mark, meet, round, athlete});
    }
    std::vector<int> athletesOf(int round)
    {
        std::vector<int> out;
        for (const auto r : db().query("SELECT KZ32 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? ORDER BY rowid", {meet, round}))
            out.push_back(static_cast<int>(r["KZ32"].toInt()));
        return out;
    }
    QString bibOf(int athlete)
    {
        return db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, athlete}).scalar().toText();
    }
    // place, points of an athlete's row (-1 for Null)
    std::pair<qint64, qint64> placeOf(int round, int athlete)
    {
        const auto r = db().query("SELECT KZ31, KZ29 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?",
                                  {meet, round, athlete});
        return {r[0]["KZ31"].isNull() ? -1 : r[0]["KZ31"].toInt(), r[0]["KZ29"].isNull() ? -1 : r[0]["KZ29"].toInt()};
    }

    // The 跳远 round with its six jumpers, each with a result (50.00 down to
    // 45.00), and its parameters.
    void jumpedOut(int round, std::optional<RoundParams> &p, std::vector<int> &jumpers)
    {
        ASSERT_GT(round, 0);
        p = roundParams(db(), meet, round);
        ASSERT_TRUE(p);
        jumpers = athletesOf(round);
        ASSERT_EQ(jumpers.size(), 6u);
        for (std::size_t i = 0; i < jumpers.size(); ++i)
            setResult(round, jumpers[i], 5000 - 100 * static_cast<qint64>(i));
    }

    int meet = 0, sprint = 0, jump = 0;
    std::vector<int> men;
    std::vector<int> components;
};

TEST_F(RankingMeet, PreliminaryFinalPlacesAndRecord)
{
    kz::rnd::ScopedSource fixed([] { return 0.3; });
    const int prelim = roundOf(sprint, 1);
    const int final = roundOf(sprint, 2);
    ASSERT_GT(prelim, 0) << "100米 has no preliminary in this meet";
    ASSERT_GT(final, 0);
    auto params = roundParams(db(), meet, prelim);
    ASSERT_TRUE(params);
    const auto runners = athletesOf(prelim);
    ASSERT_EQ(runners.size(), 20u);
    FakeUi ui;
    // Not complete: nothing happens, nothing is said.
    EXPECT_EQ(cjfull(db(), meet, *params, ui).outcome, Outcome::NotComplete);
    EXPECT_TRUE(ui.log.isEmpty());

    // Qualifiers from the "n人" of the final; results 12.00, 12.10, ... with a
    // tie across the cut and one status mark.
    const int q0 = params->places;
    ASSERT_GE(q0, 3);
    for (std::size_t i = 0; i < runners.size(); ++i)
        setResult(prelim, runners[i], 12000 + 100 * static_cast<qint64>(i));
    const int first = runners[0];
    db().exec("UPDATE DAKZ4 SET KZ38 = 2 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, prelim, first});
    // Places q0 and q0 + 1 tie at the cut; the last runner is disqualified.
    const int tiedA = runners[static_cast<std::size_t>(q0 - 1)];
    const int tiedB = runners[static_cast<std::size_t>(q0)];
    setResult(prelim, tiedB, 12000 + 100 * (q0 - 1));
    setStatus(prelim, runners.back(), QStringLiteral("犯规"));

    ui.inputs = {QStringLiteral(""), bibOf(tiedB)};
    const Check made = cjfull(db(), meet, *params, ui);
    EXPECT_EQ(made.outcome, Outcome::FinalMade);
    EXPECT_TRUE(made.completed);
    ASSERT_EQ(ui.log.size(), 4);
    EXPECT_EQ(ui.log[0], cutTitle() + ':' + cutPrompt(1, {bibOf(tiedA), bibOf(tiedB)}));
    EXPECT_EQ(ui.log[1], cutCountText(1));
    EXPECT_EQ(ui.log[3], QStringLiteral("已生成该比赛的决赛安排。"));

    std::set<int> finalists;
    for (int a : athletesOf(final))
        finalists.insert(a);
    EXPECT_EQ(finalists.size(), static_cast<std::size_t>(q0));
    EXPECT_TRUE(finalists.count(tiedB));
    EXPECT_FALSE(finalists.count(tiedA));
    // Lanes in the middle of 8, distinct within each heat.
    std::map<qint64, std::set<qint64>> lanes;
    for (const auto r : db().query("SELECT KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, final}))
        EXPECT_TRUE(lanes[r["KZ30"].toInt()].insert(r["KZ37"].toInt()).second);
    // The preliminary record of the best runner (flag 2).
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ12 WHERE KZ60 = '预赛' AND KZ63 = 12000").scalar().toInt(), 1);

    // Built again while the final has no result: the overwrite question; No keeps it.
    ui.log.clear();
    ui.inputs = {bibOf(tiedB)};
    ui.yesNo = {false};
    EXPECT_EQ(cjfull(db(), meet, *params, ui).outcome, Outcome::FinalNotMade);
    EXPECT_TRUE(ui.log.contains(QStringLiteral("发现该比赛的决赛安排已经生成，是否覆盖？")));
    EXPECT_EQ(athletesOf(final).size(), static_cast<std::size_t>(q0));

    // The final typed: two tie for first under the event's rule (2: ask).
    auto fp = roundParams(db(), meet, final);
    ASSERT_TRUE(fp);
    ASSERT_EQ(fp->type, 2);
    const auto inFinal = athletesOf(final);
    for (std::size_t i = 0; i < inFinal.size(); ++i)
        setResult(final, inFinal[i], 11000 + 100 * static_cast<qint64>(i));
    setResult(final, inFinal[1], 11000);
    // The winner broke the record set in the preliminary.
    db().exec("UPDATE DAKZ4 SET KZ38 = 2 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, final, inFinal[0]});
    ui.log.clear();
    ui.yesNo = {true};
    const Check ranked = cjfull(db(), meet, *fp, ui);
    EXPECT_EQ(ranked.outcome, Outcome::Ranked);
    EXPECT_TRUE(ranked.completed);
    EXPECT_EQ(ui.log, QStringList{shareQuestion(1, 2)});
    const qint64 bonus = fp->breakBonus * 100;
    EXPECT_EQ(placeOf(final, inFinal[0]), std::make_pair(qint64(1), 600 + bonus));
    EXPECT_EQ(placeOf(final, inFinal[1]), std::make_pair(qint64(1), qint64(600)));
    EXPECT_EQ(placeOf(final, inFinal[2]), std::make_pair(qint64(3), qint64(400)));
    // The final record: the meet's "决赛" row holds the winner's 11.00.
    const auto rec = db().query("SELECT KZ63, KZ64, KZ66 FROM DAKZ12 WHERE KZ60 = '决赛' AND KZ59 = '100米'");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0]["KZ63"].toInt(), 11000);
    EXPECT_EQ(rec[0]["KZ64"].toText(), QStringLiteral("秒"));
    EXPECT_EQ(rec[0]["KZ66"].toText(), bibOf(inFinal[0]));

    // Re-ranking that is cancelled keeps the old places and points, and the
    // round is not announced as completed.
    setResult(final, inFinal[2], 11000);
    ui.log.clear();
    ui.yesNo = {true, false};
    ui.choices = {0};
    const Check stopped = cjfull(db(), meet, *fp, ui);
    EXPECT_EQ(stopped.outcome, Outcome::Stopped);
    EXPECT_FALSE(stopped.completed);
    EXPECT_EQ(ui.log.back(), cancelledText());
    EXPECT_EQ(placeOf(final, inFinal[0]), std::make_pair(qint64(1), 600 + bonus));
    EXPECT_EQ(placeOf(final, inFinal[2]), std::make_pair(qint64(3), qint64(400)));

    // Once the final has a result, the final is not built again.
    ui.log.clear();
    ui.inputs = {bibOf(tiedB)};
    EXPECT_EQ(cjfull(db(), meet, *params, ui).outcome, Outcome::FinalNotMade);
    EXPECT_TRUE(ui.log.contains(QStringLiteral("该比赛决赛已生成且已存在比赛成绩，无法重新生成决赛！")));
}

TEST_F(RankingMeet, AFinalBuiltAgainFromTheSameNumbersGetsTheSameLineUp)
{
    // A final's draw starts its own chain: what an earlier draw remembered
    // (here the first build) does not mirror its line-up.
    kz::rnd::ScopedSource fixed([] { return 0.3; });
    const int prelim = roundOf(sprint, 1);
    const int final = roundOf(sprint, 2);
    ASSERT_GT(prelim, 0);
    ASSERT_GT(final, 0);
    auto params = roundParams(db(), meet, prelim);
    ASSERT_TRUE(params);
    const auto runners = athletesOf(prelim);
    for (std::size_t i = 0; i < runners.size(); ++i)
        setResult(prelim, runners[i], 12000 + 100 * static_cast<qint64>(i));
    const auto lineUp = [&] {
        std::map<qint64, std::pair<qint64, qint64>> out;
        for (const auto r : db().query("SELECT KZ32, KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, final}))
            out[r["KZ32"].toInt()] = {r["KZ30"].toInt(), r["KZ37"].toInt()};
        return out;
    };
    FakeUi ui;
    ASSERT_EQ(cjfull(db(), meet, *params, ui).outcome, Outcome::FinalMade);
    const auto first = lineUp();
    ASSERT_EQ(first.size(), static_cast<std::size_t>(params->places));
    ui.yesNo = {true};  // overwrite the final
    ASSERT_EQ(cjfull(db(), meet, *params, ui).outcome, Outcome::FinalMade);
    EXPECT_EQ(lineUp(), first);
}

TEST_F(RankingMeet, DirectFinalRulesOnTheDataFile)
{
    const int round = roundOf(jump, 3);
    std::optional<RoundParams> p;
    std::vector<int> jumpers;
    ASSERT_NO_FATAL_FAILURE(jumpedOut(round, p, jumpers));
    FakeUi ui;
    {
        SCOPED_TRACE("points list too short: nothing written, not completed");
        RoundParams shortList = *p;
        shortList.scoring = 7;  // no stored row: 6 values
        shortList.places = 8;
        shortList.oneFewer = false;
        const Check c = cjfull(db(), meet, shortList, ui);
        EXPECT_EQ(c.outcome, Outcome::Stopped);
        EXPECT_FALSE(c.completed);
        EXPECT_EQ(ui.log, QStringList{pointsShortText(7)});
        EXPECT_EQ(placeOf(round, jumpers[0]).first, -1);
    }
    {
        SCOPED_TRACE("multiplier 0: places kept, points Null");
        RoundParams zero = *p;
        zero.multiplier = 0;
        zero.oneFewer = false;
        zero.places = 6;
        ui.log.clear();
        EXPECT_EQ(cjfull(db(), meet, zero, ui).outcome, Outcome::Ranked);
        EXPECT_EQ(placeOf(round, jumpers[0]), std::make_pair(qint64(1), qint64(-1)));
        EXPECT_EQ(placeOf(round, jumpers[5]), std::make_pair(qint64(6), qint64(-1)));
    }
    {
        SCOPED_TRACE("declining a re-ranking keeps everything");
        ui.log.clear();
        ui.yesNo = {false};
        const Check c = cjfull(db(), meet, *p, ui);
        EXPECT_EQ(c.outcome, Outcome::Declined);
        EXPECT_TRUE(c.completed);
        EXPECT_EQ(placeOf(round, jumpers[0]), std::make_pair(qint64(1), qint64(-1)));
    }
    {
        SCOPED_TRACE("a closed meet is read-only");
        db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
        ui.log.clear();
        EXPECT_EQ(rerank(db(), meet, *p, ui).outcome, Outcome::Closed);
        EXPECT_EQ(makemingci(db(), meet, *p, ui), RankResult::Closed);
        EXPECT_TRUE(ui.log.isEmpty());
        EXPECT_EQ(placeOf(round, jumpers[0]), std::make_pair(qint64(1), qint64(-1)));
    }
}

TEST_F(RankingMeet, PreliminaryWithNoQualifiersOrNoFinalRoundBuildsNoFinal)
{
    // Neither refusal is mended by "重新排名": its own message stands alone.
    const int prelim = roundOf(sprint, 1);
    ASSERT_GT(prelim, 0);
    auto p = roundParams(db(), meet, prelim);
    for (int a : athletesOf(prelim))
        setResult(prelim, a, 12000 + a);
    p->places = 0;
    FakeUi ui;
    const Check none = cjfull(db(), meet, *p, ui);
    EXPECT_EQ(none.outcome, Outcome::FinalNotMade);
    EXPECT_TRUE(none.completed);
    EXPECT_EQ(ui.log, QStringList{noQualifiersText()});
    EXPECT_EQ(athletesOf(roundOf(sprint, 2)).size(), 0u);

    db().exec("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = 2", {meet, sprint});
    p = roundParams(db(), meet, prelim);
    ui.log.clear();
    ui.inputs = {};
    const Check noFinal = cjfull(db(), meet, *p, ui);
    EXPECT_EQ(noFinal.outcome, Outcome::FinalNotMade);
    EXPECT_TRUE(noFinal.completed);
    EXPECT_EQ(ui.log.back(), noFinalRoundText());
    EXPECT_FALSE(ui.log.contains(QStringLiteral("未完成该比赛决赛安排，请使用本界面“重新排名”，重新生成决赛安排！")));
}

// A round is complete when no row lacks both a result and a mark of its
// athlete in the round, whichever row of the athlete holds the mark.
TEST_F(RankingMeet, ARoundIsCompleteWhenEveryRowHasAResultOrItsAthletesMark)
{
    const int prelim = roundOf(sprint, 1);
    ASSERT_GT(prelim, 0);
    const auto runners = athletesOf(prelim);
    ASSERT_GE(runners.size(), 3u);
    const int last = runners.back(), other = runners.front();
    for (int a : runners)
        if (a != last)
            setResult(prelim, a, 12000 + a);
    EXPECT_FALSE(roundComplete(db(), meet, prelim)) << "one row open";
    // A second row of an athlete with a result, open itself: his result
    // does not close it, a mark of his would.
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(99, ?, ?, ?, 1)", {other, prelim, meet});
    setStatus(prelim, last, QStringLiteral("弃权"));
    EXPECT_FALSE(roundComplete(db(), meet, prelim)) << "a second row of an athlete with a result";
    db().exec("UPDATE DAKZ4 SET KZ33 = '犯规' WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ? AND KZ30 <> 99", {meet, prelim, other});
    EXPECT_TRUE(roundComplete(db(), meet, prelim)) << "the athlete's mark on his other row";
}

TEST_F(RankingMeet, TheFirstRankingLeavesMarkedRowsAlone)
{
    const int round = roundOf(jump, 3);
    std::optional<RoundParams> p;
    std::vector<int> jumpers;
    ASSERT_NO_FATAL_FAILURE(jumpedOut(round, p, jumpers));
    // A result typed for a marked row keeps the mark and stores its record
    // flag and bonus.
    const int marked = jumpers[0];
    setStatus(round, marked, QStringLiteral("犯规"));
    db().exec("UPDATE DAKZ4 SET KZ38 = 2, KZ29 = 300 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, marked});
    const auto flagOf = [&](int athlete) {
        return db().query("SELECT KZ38 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, athlete})
            .scalar()
            .toInt();
    };
    FakeUi ui;
    EXPECT_EQ(cjfull(db(), meet, *p, ui).outcome, Outcome::Ranked);
    EXPECT_EQ(placeOf(round, marked), std::make_pair(qint64(-1), qint64(300)));
    EXPECT_EQ(flagOf(marked), 2);
    EXPECT_EQ(placeOf(round, jumpers[1]).first, 1);

    // Ranking again, agreed to, clears every row first, the marked one too.
    ui.yesNo = {true};
    EXPECT_EQ(cjfull(db(), meet, *p, ui).outcome, Outcome::Ranked);
    EXPECT_EQ(placeOf(round, marked), std::make_pair(qint64(-1), qint64(-1)));
    EXPECT_EQ(flagOf(marked), 2);
    EXPECT_EQ(placeOf(round, jumpers[1]).first, 1);
}

TEST_F(RankingMeet, AMixedTeamRecordCountsWhateverSexItWasStoredUnder)
{
    // 跳远 made a mixed-team event: records earlier rankings stored under
    // their holders' sex count, and the best of any sex is the current one.
    db().exec("UPDATE DAKZ8 SET KZ87 = 3 WHERE KZ88 = '跳远'");
    const int round = roundOf(jump, 3);
    const auto record = [&](const char *where, int sex, qint64 value, const char *roundText) {
        db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ67, KZ122)"
                  " VALUES(?, '跳远', ?, '初二', ?, ?, '米', '某某', '2020-05-01', '初中')",
                  {QString::fromUtf8(where), QString::fromUtf8(roundText), sex, value});
    };
    record("往届运动会", 1, 5500, "决赛");
    record("往届运动会", 2, 6000, "决赛");
    auto p = roundParams(db(), meet, round);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->entryForm, 3);
    EXPECT_EQ(p->currentRecord, std::optional<qint64>(6000));
    // A value this meet set in a final does not count, whoever holds it.
    record(meetName(db(), meet).toUtf8().constData(), 2, 6000, "决赛");
    p = roundParams(db(), meet, round);
    EXPECT_EQ(p->currentRecord, std::optional<qint64>(5500));

    // An event of one sex still reads its own sex only.
    db().exec("UPDATE DAKZ8 SET KZ87 = 1 WHERE KZ88 = '跳远'");
    db().exec("DELETE FROM DAKZ12 WHERE KZ62 = 1");
    p = roundParams(db(), meet, round);
    EXPECT_FALSE(p->currentRecord.has_value());
}

// A record an older file's records road stored with a third digit below the
// second ("9.870秒" as 9870) is the round's current record as meant, 9.87 s,
// before a 9.95 (9095) that the stored integers would put first; the round
// carries the unit the flags compare in.
TEST_F(RankingMeet, ARecordWithAThirdDigitIsTheCurrentOneAsMeant)
{
    for (const qint64 value : {9095, 9870})
        db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ67, KZ122)"
                  " VALUES('往届运动会', '100米', '决赛', '初二', 1, ?, '秒', '某某', '2015-05-01', '初中')",
                  {value});
    for (const int type : {1, 2}) {
        const auto p = roundParams(db(), meet, roundOf(sprint, type));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->unit, QStringLiteral("秒"));
        EXPECT_EQ(p->currentRecord, std::optional<qint64>(9870)) << "round type " << type;
    }
}

// A mixed team's record set by a girl is the event's one record: stored
// under 1, as the records page and the exchange table read it, over the rows
// earlier rankings of this final stored under either sex (one row left), and
// counted once when the meet compares.
TEST_F(RankingMeet, AMixedTeamRecordSetByAGirlIsStoredAsTheEventsOneRecord)
{
    db().exec("UPDATE DAKZ8 SET KZ87 = 3 WHERE KZ88 = '跳远'");
    const int round = roundOf(jump, 3);
    std::optional<RoundParams> p;
    std::vector<int> jumpers;
    ASSERT_NO_FATAL_FAILURE(jumpedOut(round, p, jumpers));
    db().exec("UPDATE DAKZ15 SET KZ54 = 2 WHERE KZ57 = ?", {jumpers[0]});
    EXPECT_TRUE(recordTargetOfRound(db(), meet, round).mixed);
    const QString name = meetName(db(), meet);
    // Rankings before: a boy's row, then a girl's beside it.
    for (const int sex : {1, 2})
        db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ67, KZ122)"
                  " VALUES(?, '跳远', '决赛', '初一', ?, ?, '米', '某某', '2020-05-01', '初中')",
                  {name, sex, 4000 + 100 * sex});
    FakeUi ui;
    EXPECT_EQ(cjfull(db(), meet, *p, ui).outcome, Outcome::Ranked);
    const auto rows = db().query("SELECT KZ62, KZ63 FROM DAKZ12 WHERE KZ58 = ? AND KZ59 = '跳远'", {name});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["KZ62"].toInt(), 1);
    EXPECT_EQ(rows[0]["KZ63"].toInt(), 5000);

    // Another meet's record of either sex counts once; this final's own does not.
    db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ67, KZ122)"
              " VALUES('往届运动会', '跳远', '决赛', '初一', 2, 4800, '米', '某某', '2020-05-01', '初中')");
    p = roundParams(db(), meet, round);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->currentRecord, std::optional<qint64>(4800));
}

TEST_F(RankingMeet, ARecordStoresItsHolderAsHisRowHoldsHim)
{
    // Name, bib, class label and grade as his row and grade hold them; a
    // Null column stays Null. Each case is stored once new and once over
    // another holder's record.
    const int oneClass = kz::test::gradeId("初二");
    db().exec("UPDATE DAKZ13 SET KZ111 = 1 WHERE KZ109 = ?", {oneClass});
    const auto holderOf = [&](int grade, int cls, const kz::db::Value &bib) {
        const int a = kz::test::addAthlete(meet, grade, cls, 1, QStringLiteral("纪录者"));
        db().exec("UPDATE DAKZ15 SET KZ50 = ? WHERE KZ53 = ? AND KZ57 = ?", {bib, meet, a});
        return a;
    };
    const auto stored = [&](const QString &roundText) {
        QStringList out;
        const auto r = db().query("SELECT KZ65, KZ66, KZ68, KZ61, KZ62 FROM DAKZ12 WHERE KZ60 = ?", {roundText});
        if (r.size() != 1)
            return QStringList{QStringLiteral("%1 rows").arg(r.size())};
        for (const char *c : {"KZ65", "KZ66", "KZ68", "KZ61", "KZ62"})
            out << (r[0][c].isNull() ? QStringLiteral("<null>") : r[0][c].toText());
        return out;
    };
    struct Case {
        const char *what;
        int grade;
        int cls;
        kz::db::Value bib;
        QStringList expected;  // name, bib, class label, grade, sex
    };
    const int firstGrade = kz::test::gradeId("初一");
    const std::vector<Case> cases = {
        {"a grade of classes", firstGrade, 2, "0107", {"纪录者", "0107", "(2)班", "初一", "1"}},
        {"a grade of one class", oneClass, 1, "0201", {"纪录者", "0201", "", "初二", "1"}},
        {"a grade the catalogue lacks", 9999, 3, "0301", {"纪录者", "0301", "", "<null>", "1"}},
        {"no bib yet", firstGrade, 1, kz::db::Value(), {"纪录者", "<null>", "(1)班", "初一", "1"}},
        {"an empty bib", firstGrade, 1, "", {"纪录者", "", "(1)班", "初一", "1"}},
    };
    const RecordTarget target{QStringLiteral("100米"), QStringLiteral("初中"), QStringLiteral("秒")};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const int holder = holderOf(c.grade, c.cls, c.bib);
        const QString fresh = QStringLiteral("新%1").arg(i), over = QStringLiteral("改%1").arg(i);
        updateRecord(db(), meet, target, holder, 1200, fresh);
        EXPECT_EQ(stored(fresh), c.expected) << c.what;
        updateRecord(db(), meet, target, men[0], 1300, over);
        updateRecord(db(), meet, target, holder, 1200, over);
        EXPECT_EQ(stored(over), c.expected) << c.what << " (over another)";
    }
}

TEST_F(RankingMeet, FiveEventCombined)
{
    std::vector<int> rounds;
    for (int c : components)
        rounds.push_back(roundOf(c, 3));
    for (int r : rounds)
        ASSERT_GT(r, 0);
    // 100米 (秒), 跳远 (米), 跳高 (米), 铅球 (米), 800米 (分): the first
    // athlete best everywhere, the fourth withdraws from 铅球.
    const qint64 values[5][4] = {{12000, 12500, 13000, 13500},
                                 {6200, 5800, 5400, 5000},
                                 {1800, 1700, 1600, 1500},
                                 {12000, 11000, 10000, 9000},
                                 {2 * 60000 + 5000, 2 * 60000 + 15000, 2 * 60000 + 25000, 2 * 60000 + 35000}};
    for (std::size_t c = 0; c < 5; ++c)
        for (std::size_t i = 0; i < 4; ++i)
            setResult(rounds[c], men[i], values[c][i]);
    setStatus(rounds[3], men[3], QStringLiteral("弃权"));
    db().exec("UPDATE DAKZ4 SET KZ36 = NULL WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, rounds[4], men[2]});

    FakeUi ui;
    auto p = roundParams(db(), meet, rounds[0]);
    ASSERT_TRUE(p);
    ASSERT_GT(p->combined, 0);
    // One open row left in 800米: nothing happens.
    EXPECT_EQ(cjfull(db(), meet, *p, ui).outcome, Outcome::NotComplete);
    EXPECT_TRUE(ui.log.isEmpty());
    setResult(rounds[4], men[2], values[4][2]);
    const Check c = cjfull(db(), meet, *p, ui);
    EXPECT_EQ(c.outcome, Outcome::CombinedScored);
    EXPECT_FALSE(c.completed);
    EXPECT_EQ(ui.log.back(),
              QStringLiteral("该项全能比赛全部完成,请至“全能”赛别查看最终成绩得分与打印总成绩表和奖状！"));

    const auto rows = db().query("SELECT KZ126, KZ127, KZ128, KZ129, KZ130, KZ133, KZ134, KZ135 FROM DAKZ19 "
                                 "WHERE KZ125 = ? ORDER BY rowid",
                                 {meet});
    ASSERT_EQ(rows.size(), 4u);
    // Components in the order of their competitions.
    std::map<int, QString> byCompetition;
    const char *names[] = {"100米", "跳远", "跳高", "铅球", "800米"};
    for (std::size_t k = 0; k < 5; ++k)
        byCompetition[components[k]] = QString::fromUtf8(names[k]);
    QString events, withoutJump;
    for (const auto &[id, name] : byCompetition) {
        events += name + ';';
        if (name != QStringLiteral("跳远"))
            withoutJump += name + ';';
    }
    EXPECT_EQ(rows[0]["KZ127"].toText(), events);
    EXPECT_TRUE(rows[0]["KZ128"].toText().contains(QStringLiteral("12秒|")));
    EXPECT_TRUE(rows[0]["KZ128"].toText().contains(QStringLiteral("6.20米|")));
    qint64 sum = 0;
    for (const QString &item : rows[0]["KZ128"].toText().split('+', Qt::SkipEmptyParts))
        sum += item.section('|', 1).toLongLong();
    EXPECT_EQ(rows[0]["KZ134"].toText().toLongLong(), sum);
    EXPECT_EQ(rows[0]["KZ130"].toInt(), 1);
    EXPECT_EQ(rows[0]["KZ129"].toInt(), 700 * p->multiplier);
    EXPECT_TRUE(rows[0]["KZ135"].isNull());  // no earlier record: no flag
    EXPECT_EQ(rows[1]["KZ130"].toInt(), 2);
    EXPECT_EQ(rows[2]["KZ130"].toInt(), 3);
    EXPECT_TRUE(rows[3]["KZ130"].isNull());
    EXPECT_TRUE(rows[3]["KZ129"].isNull());
    EXPECT_EQ(rows[3]["KZ133"].toText(), QStringLiteral("弃权;"));
    EXPECT_TRUE(rows[3]["KZ128"].toText().contains(QStringLiteral("弃权|0分+")));
    // The winner's total became this meet's record of the combined event.
    const auto rec = db().query("SELECT KZ63, KZ64 FROM DAKZ12 WHERE KZ59 = '五项全能' AND KZ60 = '决赛'");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0]["KZ63"].toInt(), sum);
    EXPECT_EQ(rec[0]["KZ64"].toText(), QStringLiteral("分"));

    // Scored again: the group's rows replaced, not added to.
    ui.log.clear();
    EXPECT_EQ(cjfull(db(), meet, *p, ui).outcome, Outcome::CombinedScored);
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ19 WHERE KZ125 = ?", {meet}).scalar().toInt(), 4);

    // A component round without rows is left out alone: the later ones count.
    db().exec("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, rounds[1]});
    ui.log.clear();
    EXPECT_EQ(cjfull(db(), meet, *p, ui).outcome, Outcome::CombinedScored);
    EXPECT_EQ(db().query("SELECT KZ127 FROM DAKZ19 WHERE KZ125 = ? ORDER BY rowid", {meet}).scalar().toText(),
              withoutJump);

    // Points list too short: no completion message, the rows stay.
    RoundParams tooShort = *p;
    tooShort.scoring = 2;  // one value
    tooShort.places = 3;
    ui.log.clear();
    const Check s = cjfull(db(), meet, tooShort, ui);
    EXPECT_EQ(s.outcome, Outcome::CombinedStopped);
    EXPECT_EQ(ui.log, QStringList{pointsShortText(2)});
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ19 WHERE KZ125 = ?", {meet}).scalar().toInt(), 4);
}

}  // namespace
}  // namespace meet_test
