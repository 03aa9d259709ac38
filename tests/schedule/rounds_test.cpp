// The schedule's data side: the waiting and scheduled lists, what a placed
// round holds, and the deletions and changes that placing and removing make.
#include "core/athletewriter.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "scheduletest.h"

#include <gtest/gtest.h>

namespace rounds_test {
namespace {

using namespace kz::schedule;
using scheduletest::ScheduleTest;

// --- what a placed round holds ---------------------------------------------------------

TEST(RoundTexts, HeatCounts)
{
    // A size of 0 and a count of 0 are both valid input here, and each gives one heat.
    struct Case {
        int entrants, size, heats;
    };
    // The division rounds up, so a remainder opens another heat: 17 entrants in heats of 8 make 3,
    // and 100 in heats of 15 make 7, while 16 in heats of 8 fit exactly in 2. The answer never
    // drops below one, not even for no entrants or a size of 0.
    const Case cases[] = {{20, 8, 3}, {16, 8, 2}, {17, 8, 3}, {9, 8, 2}, {8, 8, 1}, {6, 8, 1},
                          {0, 8, 1},  {12, 0, 1}, {0, 0, 1},  {1, 1, 1}, {2, 1, 2}, {100, 15, 7}};
    for (const Case &c : cases)
        EXPECT_EQ(heatCount(c.entrants, c.size), c.heats) << c.entrants << " in " << c.size;
    // The entrants text keeps its own unit, 人 for athletes or 队 for teams, and the heats are added
    // after a slash.
    EXPECT_EQ(entrantsAndHeats("20人", 3), "20人/3组");
    EXPECT_EQ(entrantsAndHeats("6队", 1), "6队/1组");
}

TEST(RoundTexts, HeatSizeFallsBackToTheQualifiers)
{
    // The cells are label, type, competition id, qualifiers, the one-fewer mark and the heat size
    // text. The size is the number that starts the last cell, so 8道在直道 gives 8.
    EXPECT_EQ(heatSizeOf({"", "3", "1", "6名", "", "8道在直道"}), 8);
    EXPECT_EQ(heatSizeOf({"", "3", "1", "6名", "", "15人/组在跳高场"}), 15);
    // With no size text the number in the qualifiers cell stands in, so 6名 gives heats of 6.
    EXPECT_EQ(heatSizeOf({"", "3", "1", "6名", "", ""}), 6);
    // A size text without a number and no qualifiers give 0, which heatCount turns into a single
    // heat.
    EXPECT_EQ(heatSizeOf({"", "3", "1", "", "", "在操场"}), 0);
}

TEST(RoundTexts, QualifiersOrPlaces)
{
    // Type 1 is a preliminary, 2 a final after preliminaries and 3 a direct final. A √ in minusOne
    // switches on the rule that gives one place fewer than there are entrants.
    struct Case {
        const char *what;
        const char *type, *qualifiers, *minusOne;
        int entrants;
        const char *expected;
    };
    // The competition's text stands while the entrants outnumber it: 7 entrants keep 6名. Otherwise
    // the entrants decide, so 5 entrants give 5名, or 4名 with the rule. The rule touches direct
    // finals alone, which is why 8 entrants in a type 2 final keep 8名 despite the mark. The result
    // is at least 1, and a text that has to be built gets 人 for a preliminary and 名 for a final.
    const Case cases[] = {
        {"more entrants than qualifiers keep the text", "1", "8人", "√", 20, "8人"},
        {"more entrants than places keep the text", "3", "6名", "√", 7, "6名"},
        {"direct final with the rule: one fewer", "3", "6名", "√", 5, "4名"},
        {"direct final without the rule", "3", "6名", "", 5, "5名"},
        {"declined direct-final offer: the entrants", "1", "8人", "√", 6, "6人"},
        {"final after preliminaries: no rule", "2", "8名", "√", 8, "8名"},
        {"two entrants", "3", "6名", "", 2, "2名"},
        {"two entrants with the rule", "3", "6名", "√", 2, "1名"},
        {"one entrant with the rule is still one place", "3", "6名", "√", 1, "1名"},
        {"no entrant", "3", "6名", "", 0, "1名"},
        {"no entrant with the rule", "3", "6名", "√", 0, "1名"},
        {"no entrant in a preliminary", "1", "8人", "√", 0, "1人"},
        // The competition's own text is never below one place either.
        {"own text 0名", "3", "0名", "", 5, "1名"},
        {"own text 0名 with the rule", "3", "0名", "√", 5, "1名"},
        {"own text empty", "3", "", "", 5, "1名"},
        {"own text empty in a preliminary", "1", "", "", 5, "1人"},
        {"own text 0人 in a preliminary", "1", "0人", "", 20, "1人"},
        {"own text without a unit", "2", "8", "", 8, "8名"},
    };
    for (const Case &c : cases) {
        WaitingItem item{"label", c.type, "1", c.qualifiers, c.minusOne, "8道在直道"};
        EXPECT_EQ(qualifiersOrPlaces(item, c.entrants), c.expected) << c.what;
    }
}

// --- the lists -----------------------------------------------------------------------------

class Rounds : public ScheduleTest {
protected:
    void SetUp() override
    {
        // The base setup has to come first: it prepares the data file and registers the schedule's
        // tasks, and buildMeet then writes its athletes and entries into that file.
        ScheduleTest::SetUp();
        buildMeet();
    }
    std::vector<QStringList> waitingList(int kind) { return waitingRounds(db(), meet, kind); }
    // Takes the label cell of each row in list order, so comparing the result also checks the
    // sorting.
    QStringList labels(const std::vector<QStringList> &rows)
    {
        QStringList out;
        for (const auto &r : rows)
            out << r[0];
        return out;
    }
    // Places a round from its current waiting row, so the placing gets the same cells a waiting
    // list shows. Competition and type are both compared because a competition with preliminaries
    // has two waiting rows. A round that is already placed is no longer found: the test is marked
    // as failed and 0 comes back.
    int place(int competition, int type, int session, const QString &entrants = QStringLiteral("8人"))
    {
        for (const auto &rows : {waitingList(Field), waitingList(Track)})
            for (const auto &r : rows)
                if (r[waiting::Competition].toInt() == competition && r[waiting::Type].toInt() == type)
                    return placeRound(db(), meet, WaitingItem::fromCells(r), entrants, session).round;
        ADD_FAILURE() << "no waiting round " << competition << "/" << type;
        return 0;
    }
    // Adds one athlete to a round's heat rows. The arguments take the result before the status,
    // but the columns take the status (KZ33) before the round, the meet and the result (KZ36), so
    // the parameter list below has a different order from the signature.
    void addHeatRow(int round, int athlete, const kz::db::Value &result = {}, const kz::db::Value &status = {})
    {
        db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ33, KZ34, KZ35, KZ36, KZ37) VALUES(1, ?, ?, ?, ?, ?, 1)",
                  {athlete, status, round, meet, result});
    }
};

TEST_F(Rounds, WaitingListsOfBothKinds)
{
    // The women's high jump is expected although buildMeet enters nobody for it: a competition
    // waits whether or not it has entrants.
    const auto field = waitingList(Field);
    EXPECT_EQ(labels(field), (QStringList{"初中跳高男子组决赛", "初中跳高女子组决赛", "初中跳远男子组决赛",
                                          "初中跳远女子组决赛", "初中立定跳远[三项全能]男子组决赛",
                                          "初中立定跳远[三项全能]女子组决赛", "初中掷垒球[三项全能]男子组决赛",
                                          "初中掷垒球[三项全能]女子组决赛"}));
    EXPECT_EQ(field[0], (QStringList{"初中跳高男子组决赛", "3", QString::number(highJump[1]), "6名", "√",
                                     "15人/组在跳高场"}));

    // Preliminaries first, then finals after them, then direct finals, each by
    // competition id; a mixed team has no sex word.
    const auto track = waitingList(Track);
    EXPECT_EQ(labels(track),
              (QStringList{"初中100米男子组预赛", "初中100米女子组预赛", "初中100米男子组决赛", "初中100米女子组决赛",
                           "初中60米[三项全能]男子组决赛", "初中60米[三项全能]女子组决赛", "初中800米男子组决赛",
                           "初中800米女子组决赛", "初中4×100米接力男子组决赛", "初中4×100米接力女子组决赛",
                           "初中迎面接力决赛"}));
    // The same competition fills two rows that differ in type and in the qualifiers cell: 8人 go on
    // from the preliminary, and the final has 6名.
    EXPECT_EQ(track[0], (QStringList{"初中100米男子组预赛", "1", QString::number(sprint[1]), "8人", "√", "8道在直道"}));
    EXPECT_EQ(track[2], (QStringList{"初中100米男子组决赛", "2", QString::number(sprint[1]), "6名", "√", "8道在直道"}));
    EXPECT_EQ(track[6][waiting::HeatSize], "16人/组在弯道");
}

TEST_F(Rounds, PlacedRoundsLeaveTheWaitingListAndJoinTheScheduledList)
{
    // 20 entrants in heats of 8 make 3 heats, stored as 20人/3组. As 20 is more than 8, the
    // qualifiers text stays 8人.
    const int prelim = place(sprint[1], Preliminary, 2, "20人");
    const int final = place(longJump[2], DirectFinal, 1, "12人");
    place(middle[1], DirectFinal, 2, "10人");

    // Only the men's 100米 final remains of that competition.
    const auto track = labels(waitingList(Track));
    EXPECT_FALSE(track.contains("初中100米男子组预赛"));
    EXPECT_TRUE(track.contains("初中100米男子组决赛"));
    EXPECT_FALSE(track.contains("初中800米男子组决赛"));
    EXPECT_FALSE(labels(waitingList(Field)).contains("初中跳远女子组决赛"));

    const auto session2 = scheduledRounds(db(), meet, Track, 2);
    ASSERT_EQ(session2.size(), 2u);
    // The row ends with the qualifiers, mark and heat size texts of the waiting row. Together with
    // the label, type and competition id they let waitingFromScheduled rebuild that row from these
    // cells alone.
    EXPECT_EQ(session2[0], (QStringList{"初中100米男子组预赛", "20人/3组", "8人", "13:00", "1", QString::number(sprint[1]),
                                        QString::number(prelim), "8人", "√", "8道在直道"}));
    EXPECT_EQ(session2[1][scheduled::Label], "初中800米男子组决赛");
    const auto session1 = scheduledRounds(db(), meet, Field, 1);
    ASSERT_EQ(session1.size(), 1u);
    EXPECT_EQ(session1[0][scheduled::Round], QString::number(final));
    // The other two pairs of kind and session stay empty, so a round shows up under its own kind
    // and its own session.
    EXPECT_TRUE(scheduledRounds(db(), meet, Track, 1).empty());
    EXPECT_TRUE(scheduledRounds(db(), meet, Field, 2).empty());

    // Removing a round puts back the waiting row it came from.
    EXPECT_EQ(waitingFromScheduled(session2[0]),
              (QStringList{"初中100米男子组预赛", "1", QString::number(sprint[1]), "8人", "√", "8道在直道"}));
    removeRound(db(), meet, prelim);
    // The row returns to its old first place, not to the end, because the waiting list is sorted
    // by type and competition id.
    EXPECT_EQ(waitingList(Track)[0], waitingFromScheduled(session2[0]));
}

TEST_F(Rounds, ScheduledListKeepsThePlacingOrderAndLabelsComponentsAndMixedTeams)
{
    // The rows are written directly to choose the round ids and start times. Rounds 1, 2 and 3
    // start at 15:00, 13:00 and 14:00, so a list sorted by start time would fail the checks below.
    db().exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) VALUES(?, '15:00', 1, ?, '3名', 2, '3队/1组', 3)",
              {shuttle, meet});
    db().exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) VALUES(?, '13:00', 2, ?, '3名', 2, '4人/1组', 3)",
              {dash[2], meet});
    // A final after preliminaries reads its places from the competition.
    db().exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) VALUES(?, '14:00', 3, ?, '6名', 2, '8人/1组', 2)",
              {sprint[1], meet});
    const auto rows = scheduledRounds(db(), meet, Track, 2);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][scheduled::Label], "初中迎面接力决赛");
    EXPECT_EQ(rows[1][scheduled::Label], "初中60米[三项全能]女子组决赛");
    EXPECT_EQ(rows[2][scheduled::Label], "初中100米男子组决赛");
    EXPECT_EQ(rows[2][scheduled::Qualifiers], "6名");
    EXPECT_EQ(rows[2][scheduled::Type], "2");
}

TEST_F(Rounds, DroppedPreliminariesAndEmptyTexts)
{
    // The last argument tells the call that the final is still waiting, so no placed round has to
    // be turned.
    EXPECT_EQ(dropPreliminaries(db(), meet, sprint[2], true), Dropped::FinalWaiting);
    const auto track = waitingList(Track);
    QStringList women;
    for (const auto &r : track)
        if (r[waiting::Competition].toInt() == sprint[2])
            women << r[waiting::Type] + r[waiting::Label];
    // The type is put before the label to check both at once: the preliminary's row is gone and
    // the final has changed from type 2 to type 3.
    EXPECT_EQ(women, QStringList{"3初中100米女子组决赛"});

    // Texts that hold nothing show as empty cells.
    db().exec("UPDATE DAKZ16 SET KZ4 = NULL, KZ5 = NULL, KZ6 = NULL WHERE KZ3 = ? AND KZ9 = ?", {meet, highJump[1]});
    const auto field = waitingList(Field);
    EXPECT_EQ(field[0], (QStringList{"初中跳高男子组决赛", "3", QString::number(highJump[1]), "", "", ""}));
    // With neither a size text nor qualifiers the heat size is 0, and the 5 entrants still get one
    // heat.
    const int round = placeRound(db(), meet, WaitingItem::fromCells(field[0]), "5人", 1).round;
    EXPECT_EQ(db().query("SELECT KZ75 FROM DAKZ1 WHERE KZ72 = ? AND KZ71 = ?", {meet, round}).scalar().toText(),
              "5人/1组");
}

// --- placing, cancelling, dropping, removing ------------------------------------------------

TEST_F(Rounds, RoundIdsAreTheHighestPlusOne)
{
    EXPECT_EQ(place(longJump[1], DirectFinal, 1), 1);
    EXPECT_EQ(place(longJump[2], DirectFinal, 1), 2);
    EXPECT_EQ(place(highJump[1], DirectFinal, 1), 3);
    // Rounds 1 and 2 leave a gap that is not filled again. The highest id left is 3, so the next
    // round gets 4 and still sorts after the rounds placed before it.
    removeRound(db(), meet, 1);
    removeRound(db(), meet, 2);
    EXPECT_EQ(place(longJump[1], DirectFinal, 1), 4);
}

TEST_F(Rounds, DroppingPreliminariesOfAPlacedFinal)
{
    const int prelim = place(sprint[2], Preliminary, 2);
    const int final = place(sprint[2], FinalAfterPreliminaries, 4);
    // The final is placed, so its round changes from type 2 to type 3. The placed preliminary
    // keeps its row and its type 1; dropPreliminaries does not remove it.
    EXPECT_EQ(dropPreliminaries(db(), meet, sprint[2], false), Dropped::PlacedFinalTurned);
    EXPECT_EQ(count("SELECT KZ76 FROM DAKZ1 WHERE KZ72 = ? AND KZ71 = ?", {meet, final}), 3);
    EXPECT_EQ(count("SELECT KZ76 FROM DAKZ1 WHERE KZ72 = ? AND KZ71 = ?", {meet, prelim}), 1);
    // The competition itself changes too: KZ1, which holds √ while there are preliminaries, is
    // emptied along with KZ10.
    const auto c = db().query("SELECT KZ1, KZ10 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, sprint[2]});
    EXPECT_EQ(c[0]["KZ1"].toText(), "");
    EXPECT_EQ(c[0]["KZ10"].toText(), "");
    // Neither waiting nor placed: nothing changes.
    EXPECT_EQ(dropPreliminaries(db(), meet, sprint[1], false), Dropped::NoFinal);
    EXPECT_EQ(db().query("SELECT KZ1 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, sprint[1]}).scalar().toText(), "√");
}

TEST_F(Rounds, DeletingACompetitionTakesWhatHangsOnIt)
{
    const int prelim = place(sprint[1], Preliminary, 2);
    const int other = place(sprint[2], Preliminary, 2);
    // Only the men's heat row gets a result. A heat row without one does not make its competition
    // appear in competitionResults.
    addHeatRow(prelim, athletes[1][0], 1234);
    addHeatRow(other, athletes[2][0]);
    EXPECT_EQ(competitionResults(db(), meet, sprint[1]), QStringList{"初中100米男子组预赛"});
    EXPECT_TRUE(competitionResults(db(), meet, sprint[2]).isEmpty());

    kz::athletewriter::deleteCompetition(db(), meet, sprint[1]);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, sprint[1]}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ?", {meet, sprint[1]}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, sprint[1]}), 0);
    // Heat rows are found by round and not by competition, so the deletion has to reach them
    // through the competition's rounds.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, prelim}), 0);
    // The women's competition keeps everything.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ?", {meet, sprint[2]}), 6);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, other}), 1);
}

TEST_F(Rounds, DeletingACombinedEventsComponentsOfOneGroup)
{
    const int men = place(dash[1], DirectFinal, 2);
    place(dash[2], DirectFinal, 2);
    addHeatRow(men, athletes[1][0], {}, "弃权");
    // Group and combined event together pick out the men's components. Both ids are read before
    // the deletion, because it removes the row they come from.
    const int group = static_cast<int>(count("SELECT KZ11 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, dash[1]}));
    const int combined = static_cast<int>(count("SELECT KZ136 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, dash[1]}));
    ASSERT_GT(combined, 0);
    EXPECT_TRUE(combinedHasRound(db(), meet, group, combined));
    // A status mark counts as a result that would be lost.
    EXPECT_EQ(combinedResults(db(), meet, group, combined), QStringList{"初中60米[三项全能]男子组决赛"});

    kz::athletewriter::deleteCombined(db(), meet, group, combined);
    // Only the 60米 was placed, yet the two components without a round must go as well, with their
    // entries.
    for (int c : {dash[1], standing[1], softball[1]}) {
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, c}), 0);
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ?", {meet, c}), 0);
    }
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ? AND KZ71 = ?", {meet, men}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}), 0);
    // The women's components stay.
    for (int c : {dash[2], standing[2], softball[2]})
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ?", {meet, c}), 4);
    // The one round left in the meet is the women's 60米.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?", {meet}), 1);
}

TEST_F(Rounds, RemovingARoundWithItsHeatRows)
{
    const int round = place(longJump[1], DirectFinal, 1);
    // The two flags are separate: heats turns true with the first heat row, while results waits
    // for a row that holds one. A single result among the two athletes is enough.
    EXPECT_FALSE(roundContents(db(), meet, round).heats);
    addHeatRow(round, athletes[1][0]);
    EXPECT_TRUE(roundContents(db(), meet, round).heats);
    EXPECT_FALSE(roundContents(db(), meet, round).results);
    addHeatRow(round, athletes[1][1], 512);
    EXPECT_TRUE(roundContents(db(), meet, round).results);
    removeRound(db(), meet, round);
    // This was the meet's only round, so counting over the whole meet also shows that no heat row
    // is left without its round.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?", {meet}), 0);
}

}  // namespace
}  // namespace rounds_test
