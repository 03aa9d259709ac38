// Start times of rounds: the minutes table with its keyword order, the units
// of the earlier round, the clock, and the earlier round that a new round
// follows in the data file.
#include "schedule/starttime.h"

#include "desktop/globals.h"
#include "meetfixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace starttime_test {
namespace {

using namespace kz::schedule;

EventTraits fieldThree() { return {1, 5, 3, 1}; }
EventTraits fieldMany() { return {1, 4, 4, 1}; }
EventTraits trackIndividual() { return {2, 1, 1, 1}; }
EventTraits trackTeam() { return {2, 2, 1, 2}; }

// A new round after an earlier one: its start, or none (nullptr) where it
// would start past 23:59.
struct AfterCase {
    const char *what;
    EventTraits placed;
    const char *earlierEvent;
    const char *earlierStart;
    const char *earlierCount;
    const char *expected;
};

void expectStarts(const std::vector<AfterCase> &cases)
{
    for (const AfterCase &c : cases) {
        const auto start = startTime(c.placed, EarlierRound{c.earlierStart, c.earlierCount, QString::fromUtf8(c.earlierEvent)},
                                     QStringLiteral("08:00"));
        if (c.expected)
            EXPECT_EQ(start.value_or("none"), c.expected) << c.what;
        else
            EXPECT_FALSE(start.has_value()) << c.what << ": " << start.value_or(QString()).toStdString();
    }
}

TEST(StartTime, WorkedExamplesAndKeywordTraps)
{
    expectStarts({
        {"12 long jumpers", fieldThree(), "跳远", "08:00", "12人/1组", "08:48"},
        {"shot put: 8 an athlete", fieldThree(), "铅球", "08:00", "10人/1组", "09:20"},
        {"softball: 5 an athlete", fieldThree(), "掷垒球", "08:00", "10人/1组", "08:50"},
        {"grenade: 8 an athlete", fieldThree(), "掷手榴弹", "08:00", "10人/1组", "09:20"},
        {"shot put and softball: the last keyword wins", fieldThree(), "铅球垒球", "08:00", "10人/1组", "08:50"},
        {"high jump, layout 4", fieldMany(), "跳高", "08:00", "10人/1组", "09:20"},
        {"100米 with 3 heats", trackIndividual(), "100米", "08:00", "24人/3组", "08:09"},
        {"800米 with 2 heats", trackIndividual(), "800米", "08:00", "16人/2组", "08:16"},
        {"3000米 with 1 heat", trackIndividual(), "3000米", "08:00", "12人/1组", "08:20"},
        {"5000米 with 2 heats: no keyword", trackIndividual(), "5000米", "08:00", "30人/2组", "08:20"},
        {"10000米 holds 100", trackIndividual(), "10000米", "08:00", "12人/1组", "08:03"},
        {"1600米 holds 60", trackIndividual(), "1600米", "08:00", "12人/1组", "08:03"},
        {"200米 with 2 heats", trackIndividual(), "200米", "08:00", "16人/2组", "08:08"},
        {"team after a relay holding 100", trackTeam(), "4×100米接力", "08:00", "12队/2组", "08:20"},
        {"team after a relay holding 400", trackTeam(), "4×400米接力", "08:00", "12队/2组", "08:40"},
        {"team after 1600米 relay holds 60", trackTeam(), "1600米接力", "08:00", "6队/1组", "08:08"},
        {"individual after a team event", trackIndividual(), "4×400米接力", "08:00", "12队/2组", "08:12"},
        {"field counts athletes before /", fieldThree(), "跳远", "08:00", "7人/3组", "08:28"},
        {"no / counts one unit", fieldThree(), "跳远", "08:00", "12人", "08:04"},
        {"0 entrants count one unit", fieldThree(), "跳远", "08:00", "0人/1组", "08:04"},
        {"0 heats count one heat", trackIndividual(), "100米", "08:00", "0人/0组", "08:03"},
        {"an earlier start of one hour digit", trackIndividual(), "100米", "9:00", "8人/1组", "09:03"},
        {"a layout the table does not know keeps the time", {2, 1, 0, 1}, "100米", "08:30", "8人/3组", "08:30"},
        {"a layout above 4 keeps the time", {1, 5, 7, 1}, "跳远", "10:15", "8人/1组", "10:15"},
    });
}

// A meet does not run past midnight: a round that would start after 23:59
// gets no time, where the clock once wrapped (23:50 plus 20 minutes gave
// 00:10, listed before the session's first round).
TEST(StartTime, NoRoundStartsPastMidnight)
{
    expectStarts({
        {"3000米 from 23:39 ends at 23:59", trackIndividual(), "3000米", "23:39", "12人/1组", "23:59"},
        {"3000米 from 23:40 ends at midnight", trackIndividual(), "3000米", "23:40", "12人/1组", nullptr},
        {"3000米 from 23:50", trackIndividual(), "3000米", "23:50", "12人/1组", nullptr},
        {"12 long jumpers from 23:00", fieldThree(), "跳远", "23:00", "12人/1组", "23:48"},
        {"15 long jumpers from 23:00", fieldThree(), "跳远", "23:00", "15人/1组", nullptr},
        {"many heats from the morning", trackIndividual(), "100米", "08:59", "2400人/300组", "23:59"},
        {"one heat more", trackIndividual(), "100米", "08:59", "2408人/301组", nullptr},
        {"heats for days", trackIndividual(), "100米", "08:00", "8000人/1000组", nullptr},
        {"a layout the table does not know keeps 23:59", {2, 1, 0, 1}, "100米", "23:59", "8人/3组", "23:59"},
    });
}

TEST(StartTime, FirstRoundStartsWithTheSession)
{
    struct Case {
        const char *session;
        const char *fallback;
        const char *expected;
    };
    // Session starts are read as the wizard and the meet list take them:
    // "9:5" is 09:05, not the session's default.
    const Case cases[] = {{"08:00", "08:00", "08:00"}, {"7:30", "08:00", "07:30"}, {"13:00", "13:00", "13:00"},
                          {"", "13:00", "13:00"},      {"8点", "08:00", "08:00"},  {"25:00", "08:00", "08:00"},
                          {"9:5", "08:00", "09:05"},   {"08:5", "08:00", "08:05"}, {"14:5", "13:00", "14:05"},
                          {"24:00", "13:00", "13:00"}};
    for (const Case &c : cases)
        EXPECT_EQ(startTime(fieldThree(), std::nullopt, c.session, c.fallback), c.expected) << c.session;
}

TEST(StartTime, ClockTexts)
{
    // The schedule reads times of day by core's one rule.
    using kz::sessions::timeOfDay;
    EXPECT_EQ(timeOfDay("8:00"), 480);
    EXPECT_EQ(timeOfDay("23:59"), 23 * 60 + 59);
    EXPECT_EQ(timeOfDay(" 07:05 "), 425);
    EXPECT_EQ(timeOfDay("8:5"), 485);
    for (const char *bad : {"24:00", "8:60", "800", "", "a:bc", "-1:00"})
        EXPECT_FALSE(timeOfDay(bad)) << bad;
    EXPECT_EQ(timeText(0), "00:00");
    EXPECT_EQ(timeText(24 * 60 + 10), "00:10");
    EXPECT_EQ(timeText(-10), "23:50");
}

// --- from the data file ---------------------------------------------------------------

class StartTimeData : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.events = {"100米", "800米", "跳远", "三级跳远", "铅球", "4×100米接力"};
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 2}})};
        meet = kz::test::createMeet(setup);
        longJumpMen = kz::test::competitionId(meet, "跳远", "初中", 1);
        longJumpWomen = kz::test::competitionId(meet, "跳远", "初中", 2);
        tripleJump = kz::test::competitionId(meet, "三级跳远", "初中", 1);
        shotPut = kz::test::competitionId(meet, "铅球", "初中", 1);
        sprintMen = kz::test::competitionId(meet, "100米", "初中", 1);
        sprintWomen = kz::test::competitionId(meet, "100米", "初中", 2);
        middle = kz::test::competitionId(meet, "800米", "初中", 2);
    }
    void addRound(int competition, int session, const QString &start, const QString &count, int type = 3)
    {
        kz::db::Transaction t(db());
        const int id = static_cast<int>(db().nextId("DAKZ1", "KZ71", "KZ72", meet));
        db().exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) VALUES(?, ?, ?, ?, '6名', ?, ?, ?)",
                  {competition, start, id, meet, session, count, type});
        t.commit();
    }
    QString next(int competition, int session)
    {
        return newRoundStart(db(), meet, QString::number(competition), session).time;
    }
    int meet = 0, longJumpMen = 0, longJumpWomen = 0, tripleJump = 0, shotPut = 0, sprintMen = 0, sprintWomen = 0,
        middle = 0;
};

TEST_F(StartTimeData, VenuesSessionsAndTheTrack)
{
    // The wizard's hours: 08:00-11:00 and 13:00-17:00.
    EXPECT_EQ(next(longJumpMen, 1), "08:00");
    EXPECT_EQ(next(sprintMen, 2), "13:00");

    addRound(longJumpMen, 1, "08:00", "12人/1组");
    // The same pit (跳远 and 三级跳远 share venue 5): after the long jump.
    EXPECT_EQ(next(tripleJump, 1), "08:48");
    EXPECT_EQ(next(longJumpWomen, 1), "08:48");
    // Another venue, the track and another session are not delayed.
    EXPECT_EQ(next(shotPut, 1), "08:00");
    EXPECT_EQ(next(sprintMen, 1), "08:00");
    EXPECT_EQ(next(longJumpMen, 3), "08:00");

    // Any track round of the session counts, whatever its group or venue;
    // the latest start decides, not the latest placed.
    addRound(middle, 1, "09:00", "16人/2组");
    addRound(sprintWomen, 1, "08:30", "24人/3组", 1);
    EXPECT_EQ(next(sprintMen, 1), "09:16");
    // Of two rounds starting together, the one placed last.
    addRound(sprintMen, 1, "09:00", "8人/1组", 1);
    EXPECT_EQ(next(middle, 1), "09:03");
}

TEST_F(StartTimeData, SessionHoursAndFailures)
{
    db().exec("UPDATE DAKZ7 SET KZ28 = '7:30-11:30', KZ26 = '14:00-17:00' WHERE KZ20 = ?", {meet});
    EXPECT_EQ(sessionStart(db(), meet, 1), "07:30");
    EXPECT_EQ(sessionStart(db(), meet, 4), "14:00");
    EXPECT_EQ(next(sprintMen, 3), "07:30");
    // No meet row: the default hours.
    EXPECT_EQ(sessionStart(db(), meet + 1, 1), "08:00");
    EXPECT_EQ(sessionStart(db(), meet + 1, 2), "13:00");
    // A competition id that is no number.
    const StartTime bad = newRoundStart(db(), meet, "x1", 2);
    EXPECT_TRUE(bad.badId);
    EXPECT_EQ(bad.time, "08:00");
    // A competition that is not there counts as a track event of layout 3.
    const EventTraits missing = eventTraits(db(), meet, 999);
    EXPECT_EQ(missing.kind, 2);
    EXPECT_EQ(missing.layout, 3);
    addRound(sprintMen, 1, "08:00", "16人/2组", 1);
    EXPECT_EQ(next(999, 1), "08:08");
    // A stored start that is no time of day is passed over.
    addRound(middle, 1, "下午", "16人/2组");
    EXPECT_EQ(next(sprintWomen, 1), "08:06");
}

// Stored hours are judged by the one rule the wizard and the meet list take
// them with: hours that break it give the session's default start, as hours
// that are not there do.
TEST_F(StartTimeData, StoredHoursBreakingTheSpanRule)
{
    struct Case {
        const char *morning, *afternoon, *first, *second;
    };
    const Case cases[] = {
        {"7:30-11:30", "14:00-17:00", "07:30", "14:00"},
        {" 7:30 - 11:30 ", "14:5-17:00", "07:30", "14:05"},
        {"9:00-8:00", "17:00-13:00", "08:00", "13:00"},  // ends before it starts
        {"9:00-9:00", "14:00-14:00", "08:00", "13:00"},
        {"9:00", "14:00", "08:00", "13:00"},              // no end
        {"9:00-10:00-11:00", "14:00-24:00", "08:00", "13:00"},
        {"", "下午", "08:00", "13:00"},
    };
    for (const Case &c : cases) {
        db().exec("UPDATE DAKZ7 SET KZ28 = ?, KZ26 = ? WHERE KZ20 = ?", {c.morning, c.afternoon, meet});
        EXPECT_EQ(sessionStart(db(), meet, 1), c.first) << c.morning;
        EXPECT_EQ(sessionStart(db(), meet, 2), c.second) << c.afternoon;
        EXPECT_EQ(next(sprintMen, 3), c.first) << c.morning;
    }
}

// A late session: the rounds that fit start before midnight, counted on from
// the session's start; the next one on the track is refused, not wrapped
// round to 00:xx before them. A field venue of its own still has room.
TEST_F(StartTimeData, ALateSessionRefusesWhatWouldStartPastMidnight)
{
    db().exec("UPDATE DAKZ7 SET KZ26 = '23:30-23:59' WHERE KZ20 = ?", {meet});
    addRound(sprintMen, 2, next(sprintMen, 2), "24人/3组", 1);  // 23:30, 9 minutes
    addRound(middle, 2, next(middle, 2), "16人/2组", 1);        // 23:39, 16 minutes
    EXPECT_EQ(next(sprintWomen, 2), "23:55");
    addRound(sprintWomen, 2, next(sprintWomen, 2), "8人/1组", 1);  // 23:55, 3 minutes
    EXPECT_EQ(next(sprintMen, 2), "23:58");
    addRound(sprintMen, 2, "23:58", "16人/2组", 2);
    const StartTime late = newRoundStart(db(), meet, QString::number(middle), 2);
    EXPECT_TRUE(late.pastMidnight);
    EXPECT_FALSE(late.badId);
    EXPECT_EQ(late.time, QString());
    EXPECT_EQ(next(longJumpMen, 2), "23:30");
    // Another session's day is not touched.
    EXPECT_EQ(next(middle, 4), "23:30");
    EXPECT_EQ(next(middle, 1), "08:00");
}

// Hours the wizard and the meet list take with one-digit minutes, stored as
// typed: the session starts at them, and its later rounds count on from there.
TEST_F(StartTimeData, OneDigitMinutesOfAStoredMeet)
{
    db().exec("UPDATE DAKZ7 SET KZ28 = '9:5-11:30', KZ26 = '13:5-17:00' WHERE KZ20 = ?", {meet});
    EXPECT_EQ(next(sprintMen, 1), "09:05");
    EXPECT_EQ(next(longJumpMen, 1), "09:05");
    EXPECT_EQ(next(sprintMen, 2), "13:05");
    EXPECT_EQ(next(sprintMen, 4), "13:05");
    addRound(sprintMen, 1, next(sprintMen, 1), "16人/2组", 1);
    EXPECT_EQ(next(middle, 1), "09:11");
}

}  // namespace
}  // namespace starttime_test
