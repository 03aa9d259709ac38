// The readers of the meet's data on a data file of their own: what a round,
// a competition, a meet event and an entry join, which row counts, and what
// a missing link gives.
#include "core/meetdata.h"
#include "data/datafile.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace meetdata_test {
namespace {

using kz::db::Database;
namespace md = kz::meetdata;

constexpr int kMeet = 3;
constexpr int kOther = 8;  // another meet with the same ids

class MeetData : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = kz::test::freshDir("meetdata") + "/KZDT.DAT";
        kz::data::createDataFile(path);
        d = Database::open(path);
        // Catalogue: the shipped 100米 (track, individual, lower better),
        // 跳远 (field) and 三项全能 (combined) are there already.
        // Groups: men 1 and women 2 of the meet; the other meet's group 1 is
        // named apart.
        d.exec("INSERT INTO DAKZ6(KZ96, KZ99, KZ100, KZ105, KZ106, KZ102, KZ97, KZ138, KZ101, KZ104) VALUES"
               "('初中', ?1, 1, 1, 8, 2, 3, 4, 1, 2), ('初中', ?1, 2, 2, 6, 2, 3, 4, NULL, NULL),"
               "('别的', ?2, 1, 1, 1, 1, 1, 1, 0, 0)",
               {kMeet, kOther});
        // Meet events: 1 100米, 2 跳远, 3 三项全能, 4 an event the catalogue
        // does not know; the other meet's 1 is 跳远.
        d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES"
               "('8道在直道', '100米', ?1, 1, 0), ('15人在跳远沙坑', '跳远', ?1, 2, 1), ('', '三项全能', ?1, 3, 0),"
               "('', '旧项目', ?1, 4, 0), ('', '跳远', ?2, 1, 0)",
               {kMeet, kOther});
        // Competitions: 1 100米 men with preliminaries, 2 跳远 women as a
        // component of 三项全能, 3 the unknown event, 4 in a group the meet
        // lacks, 5 in an event the meet lacks; the other meet's 1.
        d.exec("INSERT INTO DAKZ16(KZ1, KZ2, KZ3, KZ4, KZ5, KZ6, KZ7, KZ8, KZ9, KZ10, KZ11, KZ136) VALUES"
               "('√', '2倍', ?1, '6名', '√', '8道在直道', '8分制', 1, 1, '8人', 1, 0),"
               "('', '1倍', ?1, '6名', '', '15人', '8分制', 2, 2, '', 2, 3),"
               "('', '', ?1, '', '', '', '', 4, 3, '', 1, 0),"
               "('', '', ?1, '', '', '', '', 1, 4, '', 9, 0),"
               "('', '', ?1, '', '', '', '', 9, 5, '', 1, 0),"
               "('', '', ?2, '', '', '', '', 1, 1, '', 1, 0)",
               {kMeet, kOther});
        // Rounds: 1 preliminary and 2 final of competition 1, 3 of the
        // component, 4 of the unknown event, 5 of a competition that is not
        // there; the other meet's round 1.
        d.exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) VALUES"
               "(1, '9:00', 1, ?1, '8人', 1, '20人/3组', 1), (1, '15:30', 2, ?1, '6名', 2, '8人/1组', 2),"
               "(2, '10:00', 3, ?1, '6名', 1, '15人/1组', 3), (3, '', 4, ?1, '', 3, '', 3),"
               "(77, '', 5, ?1, '', 1, '', 3), (1, '', 1, ?2, '', 1, '', 3)",
               {kMeet, kOther});
    }

    std::vector<int> roundIds(const std::vector<md::RoundFacts> &rounds)
    {
        std::vector<int> out;
        for (const auto &r : rounds)
            out.push_back(r.round.id);
        return out;
    }

    Database d;
};

TEST_F(MeetData, ARoundReadsItsCompetitionGroupEventAndCatalogueEvent)
{
    const auto f = md::roundFacts(d, kMeet, 1);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->complete());
    EXPECT_EQ(f->round.competition, 1);
    EXPECT_EQ(f->round.start, "9:00");
    EXPECT_EQ(f->round.qualifiers, "8人");
    EXPECT_EQ(f->round.session, 1);
    EXPECT_EQ(f->round.entrants, "20人/3组");
    EXPECT_EQ(f->round.type, 1);
    const md::Competition &c = f->competition;
    EXPECT_EQ((QStringList{c.preliminaries, c.multiplier, c.places, c.oneFewer, c.heatSize, c.scoring, c.qualifiers}),
              (QStringList{"√", "2倍", "6名", "√", "8道在直道", "8分制", "8人"}));
    EXPECT_EQ((std::vector<int>{c.id, c.event, c.group, c.combined}), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(f->group->name, "初中");
    EXPECT_EQ((std::vector<int>{f->group->sex, f->group->perClass, f->group->perAthlete, f->group->perEvent,
                                f->group->combined}),
              (std::vector<int>{1, 8, 2, 3, 4}));
    EXPECT_EQ(f->group->equalBonus.toInt(), 1);
    EXPECT_EQ(f->group->breakBonus.toInt(), 2);
    EXPECT_EQ(f->event->name, "100米");
    EXPECT_EQ(f->event->heatSize, "8道在直道");
    const md::CatalogueEvent *k = f->catalogue();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ((std::vector<int>{k->id, k->kind, k->entryForm, k->sortDirection, k->venue, k->layout, k->heatRule}),
              (std::vector<int>{2, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(k->tieRule.toInt(), 2);
    EXPECT_EQ(k->unit, "秒");
    EXPECT_EQ(k->formulaOf(1), "39.04*(18-T)^1.81");
    EXPECT_EQ(k->formulaOf(2), "28.07*(21-T)^1.81");
}

TEST_F(MeetData, AMissingLinkIsNothingAndTheRestStays)
{
    const struct {
        int round;
        bool found, group, event, catalogue;
    } cases[] = {
        {1, true, true, true, true},
        {4, true, true, true, false},   // the catalogue has no 旧项目
        {5, false, false, false, false},  // competition 77 is not there
        {6, false, false, false, false},  // no such round
        {99, false, false, false, false},
    };
    for (const auto &x : cases) {
        const auto f = md::roundFacts(d, kMeet, x.round);
        ASSERT_EQ(bool(f), x.found) << x.round;
        if (!f)
            continue;
        EXPECT_EQ(bool(f->group), x.group) << x.round;
        EXPECT_EQ(bool(f->event), x.event) << x.round;
        EXPECT_EQ(f->catalogue() != nullptr, x.catalogue) << x.round;
        EXPECT_EQ(f->complete(), x.group && x.catalogue) << x.round;
    }
    const auto noGroup = md::competitionFacts(d, kMeet, 4);
    ASSERT_TRUE(noGroup);
    EXPECT_FALSE(noGroup->group);
    EXPECT_EQ(noGroup->event->name, "100米");
    const auto noEvent = md::competitionFacts(d, kMeet, 5);
    ASSERT_TRUE(noEvent);
    EXPECT_TRUE(noEvent->group);
    EXPECT_FALSE(noEvent->event);
    EXPECT_EQ(noEvent->catalogue(), nullptr);
    EXPECT_FALSE(md::competitionFacts(d, kMeet, 6));
}

TEST_F(MeetData, EachMeetReadsItsOwnRows)
{
    const auto mine = md::roundFacts(d, kMeet, 1);
    const auto other = md::roundFacts(d, kOther, 1);
    ASSERT_TRUE(mine && other);
    EXPECT_EQ(mine->event->name, "100米");
    EXPECT_EQ(other->event->name, "跳远");
    EXPECT_EQ(other->group->name, "别的");
    EXPECT_EQ(roundIds(md::meetRounds(d, kOther)), std::vector<int>{1});
    EXPECT_EQ(md::meetEvents(d, kOther).size(), 1u);
    EXPECT_EQ(md::meetCompetitions(d, kOther).size(), 1u);
    EXPECT_EQ(md::meetEvent(d, kOther, 1)->name, "跳远");
    EXPECT_EQ(md::group(d, kOther, 1)->name, "别的");
}

TEST_F(MeetData, TheFirstStoredRowOfAnIdCounts)
{
    // A second competition 1, group 1, meet event 1 and catalogue 100米,
    // each unlike the first: none of them is read.
    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136, KZ6) VALUES(?, 2, 1, 2, 0, '两个')", {kMeet});
    d.exec("INSERT INTO DAKZ6(KZ96, KZ99, KZ100, KZ105) VALUES('高中', ?, 1, 2)", {kMeet});
    d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('', '跳远', ?, 1, 0)", {kMeet});
    d.exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ91, KZ93) VALUES(2, 1, 2, '100米', 99, '米')");
    const auto f = md::roundFacts(d, kMeet, 1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->competition.heatSize, "8道在直道");
    EXPECT_EQ(f->group->name, "初中");
    EXPECT_EQ(f->event->name, "100米");
    EXPECT_EQ(f->catalogue()->id, 2);
    EXPECT_EQ(md::meetEvent(d, kMeet, 1)->name, "100米");
    EXPECT_EQ(md::findEvent(md::meetEvents(d, kMeet), 1)->name, "100米");
    EXPECT_EQ(md::group(d, kMeet, 1)->name, "初中");
    EXPECT_EQ(md::catalogueEvent(d, "100米")->id, 2);
    d.exec("INSERT INTO DAKZ6(KZ96, KZ99, KZ100, KZ105) VALUES('初中', ?, 7, 1)", {kMeet});
    EXPECT_EQ(md::sexGroup(d, kMeet, "初中", 1)->id, 1);
    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(?, 1, 9, 1, 0)", {kMeet});
    EXPECT_EQ(md::plainCompetition(d, kMeet, 1, 1), 1);
    // The lists hold every stored row, the round list each round once.
    EXPECT_EQ(md::meetCompetitions(d, kMeet).size(), 7u);
    EXPECT_EQ(roundIds(md::meetRounds(d, kMeet)), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(MeetData, RoundListsOfTheMeetACompetitionAndACombinedEvent)
{
    // Stored order, whatever the ids.
    d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(2, 0, ?, 3)", {kMeet});
    EXPECT_EQ(roundIds(md::meetRounds(d, kMeet)), (std::vector<int>{1, 2, 3, 4, 0}));
    std::vector<int> ofOne;
    for (const md::Round &r : md::competitionRounds(d, kMeet, 1))
        ofOne.push_back(r.id);
    EXPECT_EQ(ofOne, (std::vector<int>{1, 2}));
    EXPECT_TRUE(md::competitionRounds(d, kMeet, 77).size() == 1);  // a round may outlive its competition
    EXPECT_EQ(roundIds(md::componentRounds(d, kMeet, 2, 3)), (std::vector<int>{3, 0}));
    EXPECT_TRUE(md::componentRounds(d, kMeet, 1, 3).empty());  // another group
    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(?1, 1, 6, 2, 3), (?1, 1, 7, 1, 3)", {kMeet});
    EXPECT_EQ(md::componentCompetitions(d, kMeet, 2, 3), (std::vector<int>{2, 6}));
    EXPECT_EQ(md::componentCompetitions(d, kMeet, 1, 3), std::vector<int>{7});
    EXPECT_TRUE(md::componentCompetitions(d, kOther, 2, 3).empty());
}

TEST_F(MeetData, MeetEventsAndCombinedEvents)
{
    const auto events = md::meetEvents(d, kMeet);
    QStringList names;
    for (const auto &e : events)
        names << e.name;
    EXPECT_EQ(names, (QStringList{"100米", "跳远", "三项全能", "旧项目"}));
    EXPECT_TRUE(events[1].componentOnly);
    EXPECT_FALSE(events[3].catalogue);
    EXPECT_EQ(md::findEvent(events, 77), nullptr);
    EXPECT_FALSE(md::meetEvent(d, kMeet, 77));
    const auto combined = md::combinedEvents(d, kMeet);
    ASSERT_EQ(combined.size(), 1u);
    EXPECT_EQ(combined[0].name, "三项全能");
    EXPECT_EQ(combined[0].id, 3);
}

TEST_F(MeetData, TheCatalogueEventOfAName)
{
    const auto k = md::catalogueEvent(d, "跳远");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->kind, 1);
    EXPECT_EQ(k->entryForm, 1);
    EXPECT_EQ(md::catalogueEvent(d, "三项全能")->kind, 3);
    EXPECT_FALSE(md::catalogueEvent(d, "旧项目"));
    EXPECT_FALSE(md::catalogueEvent(d, ""));
}

TEST_F(MeetData, AGradeGroupsGroupOfASexAndAPlainEventsCompetition)
{
    EXPECT_EQ(md::sexGroup(d, kMeet, "初中", 1)->id, 1);
    EXPECT_EQ(md::sexGroup(d, kMeet, "初中", 2)->perClass, 6);
    EXPECT_FALSE(md::sexGroup(d, kMeet, "初中", 0));
    EXPECT_FALSE(md::sexGroup(d, kMeet, "别的", 1));  // the other meet's
    EXPECT_EQ(md::sexGroup(d, kOther, "别的", 1)->id, 1);

    // A plain event's competition in a group: a component is none.
    const struct {
        int meet, group, event, competition;
    } cases[] = {
        {kMeet, 1, 1, 1}, {kMeet, 2, 2, 0}, {kMeet, 1, 9, 5}, {kMeet, 2, 1, 0}, {kOther, 1, 1, 1}, {kOther, 1, 2, 0},
    };
    for (const auto &x : cases)
        EXPECT_EQ(md::plainCompetition(d, x.meet, x.group, x.event), x.competition)
            << x.meet << " " << x.group << " " << x.event;
}

TEST_F(MeetData, NullCombinedEventAndComponentFlagReadAsNone)
{
    d.exec("UPDATE DAKZ16 SET KZ136 = NULL WHERE KZ3 = ? AND KZ9 = 1", {kMeet});
    d.exec("UPDATE DAKZ2 SET KZ137 = NULL WHERE KZ44 = ? AND KZ45 = 2", {kMeet});
    EXPECT_EQ(md::competitionFacts(d, kMeet, 1)->competition.combined, 0);
    EXPECT_EQ(md::plainCompetition(d, kMeet, 1, 1), 1) << "a plain event's competition, as the lists show it";
    EXPECT_FALSE(md::meetEvent(d, kMeet, 2)->componentOnly);
}

TEST_F(MeetData, EntriesOfAClassAndOfAnAthlete)
{
    // Athletes 1 (man) and 2 (woman) of grade 90 class 1, 3 of class 2.
    d.exec("INSERT INTO DAKZ15(KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?1, 1, 1, 90, 1), (?1, 2, 1, 90, 2),"
           " (?1, 1, 2, 90, 3), (?2, 1, 1, 90, 1)",
           {kMeet, kOther});
    d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(2, ?1, 2), (1, ?1, 1), (3, ?1, 1), (1, ?1, 3), (77, ?1, 1),"
           " (1, ?2, 1)",
           {kMeet, kOther});
    const auto cls = md::classEntries(d, kMeet, 90, 1);
    ASSERT_EQ(cls.size(), 3u);  // competition 77 is not there
    const struct {
        int athlete, sex, competition, event, combined;
        std::optional<int> form;
    } want[] = {{2, 2, 2, 2, 3, 1}, {1, 1, 1, 1, 0, 1}, {1, 1, 3, 4, 0, std::nullopt}};
    for (std::size_t i = 0; i < cls.size(); ++i) {
        const md::Entry &e = cls[i];
        EXPECT_EQ((std::vector<int>{e.athlete, e.sex, e.competition, e.event, e.combined}),
                  (std::vector<int>{want[i].athlete, want[i].sex, want[i].competition, want[i].event, want[i].combined}))
            << i;
        EXPECT_EQ(e.entryForm, want[i].form) << i;
    }
    const auto mine = md::athleteEntries(d, kMeet, 1);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].competition, 1);
    EXPECT_EQ(mine[1].competition, 3);
    EXPECT_EQ(mine[0].sex, 0);
    EXPECT_EQ(md::athleteEntries(d, kOther, 1).size(), 1u);
}

TEST(WaitingRoundTypes, WhatACompetitionStillWaitsFor)
{
    md::Competition withPrelims, direct;
    withPrelims.preliminaries = "√";
    const struct {
        const md::Competition *competition;
        std::set<int> placed;
        std::vector<int> waiting;
    } cases[] = {
        {&direct, {}, {3}},
        {&direct, {3}, {}},
        {&direct, {0}, {}},  // any round, even one of no known type
        {&withPrelims, {}, {1, 2}},
        {&withPrelims, {1}, {2}},
        {&withPrelims, {2}, {1}},
        {&withPrelims, {1, 2}, {}},
        {&withPrelims, {1, 3}, {}},  // a direct final stands for the final
    };
    for (const auto &x : cases)
        EXPECT_EQ(md::waitingRoundTypes(*x.competition, x.placed), x.waiting)
            << x.competition->preliminaries.toStdString() << " " << x.placed.size();
}

TEST_F(MeetData, PlacedRoundTypesAndTheEntryListOrder)
{
    const auto placed = md::placedRoundTypes(d, kMeet);
    EXPECT_EQ(placed.at(1), (std::set<int>{1, 2}));
    EXPECT_EQ(placed.at(2), std::set<int>{3});
    EXPECT_EQ(placed.at(77), std::set<int>{3});  // read as stored
    EXPECT_EQ(placed.count(4), 0u);

    // Plain events before components, then entry form, kind and meet event.
    d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('', '4×100米接力', ?1, 5, 0), ('', '铅球', ?1, 6, 0)",
           {kMeet});
    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(?1, 5, 6, 1, 0), (?1, 6, 7, 1, 0), (?1, 1, 8, 1, 3)",
           {kMeet});
    std::vector<md::CompetitionFacts> listed;
    for (auto &f : md::meetCompetitions(d, kMeet))
        if (f.catalogue())
            listed.push_back(std::move(f));
    std::stable_sort(listed.begin(), listed.end(), md::entryListOrder);
    QStringList names;
    for (const auto &f : listed)
        names << f.event->name + QString::number(f.competition.combined);
    // 铅球 (field) before 100米 (track); the relay (a team) after both; the
    // components last.
    EXPECT_EQ(names, (QStringList{"铅球0", "100米0", "100米0", "4×100米接力0", "跳远3", "100米3"}));
}

TEST_F(MeetData, TheJoinsOfAQueryOverManyRowsAreTheReadersJoins)
{
    // Duplicates the first row must win over, as the readers see it.
    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(?, 2, 1, 2, 0)", {kMeet});
    d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('', '跳远', ?, 1, 0)", {kMeet});
    namespace sql = md::sql;
    const auto rows = d.query("SELECT r.KZ71, c.KZ9, g.KZ96, e.KZ43, k.KZ91 FROM DAKZ1 r" + sql::roundCompetition() +
                                  sql::competitionGroup() + sql::competitionEvent() + sql::eventCatalogue() +
                                  " WHERE r.KZ72 = ? ORDER BY r.rowid",
                              {kMeet});
    const auto rounds = md::meetRounds(d, kMeet);
    ASSERT_EQ(rows.size(), rounds.size());
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        const md::RoundFacts &f = rounds[i];
        EXPECT_EQ(rows[i]["KZ71"].toInt(), f.round.id);
        EXPECT_EQ(rows[i]["KZ9"].toInt(), f.competition.id);
        EXPECT_EQ(rows[i]["KZ96"].toText(), f.group ? f.group->name : QString());
        EXPECT_EQ(rows[i]["KZ43"].toText(), f.event ? f.event->name : QString());
        EXPECT_EQ(rows[i]["KZ91"].toInt(), f.catalogue() ? f.catalogue()->id : 0);
    }
    EXPECT_EQ(rows[0]["KZ43"].toText(), "100米");

    // A class's entries: from its athletes to their entries, the competition
    // the first of its id, an entry whose competition is gone left out.
    d.exec("INSERT INTO DAKZ15(KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?1, 1, 1, 90, 1), (?1, 2, 1, 90, 2), (?1, 1, 2, 90, 3)",
           {kMeet});
    d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(2, ?1, 2), (1, ?1, 1), (77, ?1, 1), (1, ?1, 3)", {kMeet});
    const auto entries = d.query("SELECT a.KZ57, c.KZ9, c.KZ11 FROM DAKZ15 a" + sql::entriesOfAthletes() +
                                     " WHERE a.KZ53 = ? AND a.KZ56 = 90 AND a.KZ55 = 1 ORDER BY d.rowid",
                                 {kMeet});
    const auto read = md::classEntries(d, kMeet, 90, 1);
    ASSERT_EQ(entries.size(), read.size());
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(entries[i]["KZ57"].toInt(), read[i].athlete);
        EXPECT_EQ(entries[i]["KZ9"].toInt(), read[i].competition);
    }
    EXPECT_EQ(entries[1]["KZ11"].toInt(), 1) << "the first competition 1, not the later one of group 2";
}

TEST_F(MeetData, HeatRowsAndCombinedResultsWithTheirAthleteAndGrade)
{
    // Grade 90 twice (the first counts), athletes 1 (also stored again in
    // class 7), 2, 3 of a grade the catalogue lacks, and the other meet's 1.
    d.exec("INSERT INTO DAKZ13(KZ107, KZ109, KZ110, KZ111, KZ113, KZ121) VALUES('测试一', 90, '班', 4, '测一', 1),"
           " ('重复', 90, '队', 1, '重', 1)");
    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES('001', '甲', ?1, 1, 2, 90, 1),"
           " ('002', '乙', ?1, 2, 1, 90, 2), ('003', '丙', ?1, 1, 1, 95, 3), ('009', '再甲', ?1, 1, 7, 90, 1),"
           " ('101', '别人', ?2, 1, 1, 90, 1)",
           {kMeet, kOther});
    // Round 1: heats 2 and 1 out of order, a row of athlete 3 (no grade) and
    // of athlete 4 (not there); round 2; the other meet's round 1.
    d.exec("INSERT INTO DAKZ4(KZ34, KZ35, KZ30, KZ37, KZ32, KZ36, KZ33, KZ31, KZ29, KZ38) VALUES"
           " (1, ?1, 2, 1, 1, NULL, NULL, NULL, NULL, NULL), (1, ?1, 1, 3, 2, NULL, '弃权', NULL, NULL, NULL),"
           " (1, ?1, 1, 1, 1, 1250, NULL, 1, 700, 2), (1, ?1, 1, 2, 3, NULL, NULL, NULL, NULL, NULL),"
           " (1, ?1, 1, 2, 4, NULL, NULL, NULL, NULL, NULL), (2, ?1, 1, 1, 2, NULL, NULL, NULL, NULL, NULL),"
           " (1, ?2, 1, 1, 1, NULL, NULL, NULL, NULL, NULL)",
           {kMeet, kOther});
    const auto keys = [](const std::vector<md::HeatRow> &rows) {
        std::vector<std::vector<int>> out;
        for (const auto &r : rows)
            out.push_back({r.round, r.heat, int(r.lane.toInt()), int(r.athlete.id)});
        return out;
    };
    using Keys = std::vector<std::vector<int>>;
    EXPECT_EQ(keys(md::roundHeatRows(d, kMeet, 1)), (Keys{{1, 1, 1, 1}, {1, 1, 3, 2}, {1, 2, 1, 1}}));
    EXPECT_EQ(keys(md::roundHeatRows(d, kMeet, 1, 1)), (Keys{{1, 1, 1, 1}, {1, 1, 3, 2}}));
    EXPECT_TRUE(md::roundHeatRows(d, kMeet, 1, 3).empty());
    EXPECT_EQ(keys(md::meetHeatRows(d, kMeet)), (Keys{{1, 1, 1, 1}, {1, 1, 3, 2}, {1, 2, 1, 1}, {2, 1, 1, 2}}));
    EXPECT_EQ(keys(md::meetHeatRows(d, kOther)), (Keys{{1, 1, 1, 1}}));

    const auto rows = md::roundHeatRows(d, kMeet, 1, 1);
    const md::HeatRow &first = rows[0];
    EXPECT_EQ(first.result.toInt(), 1250);
    EXPECT_TRUE(first.mark.isNull());
    EXPECT_EQ(first.place.toInt(), 1);
    EXPECT_EQ(first.points.toInt(), 700);
    EXPECT_EQ(first.recordFlag.toInt(), 2);
    EXPECT_EQ(d.query("SELECT KZ30 FROM DAKZ4 WHERE rowid = ?", {first.row}).scalar().toInt(), 1);
    const md::Athlete &a = first.athlete;
    EXPECT_EQ((QStringList{a.bib, a.name}), (QStringList{"001", "甲"}));  // his first row
    EXPECT_EQ((std::vector<int>{a.sex, a.classNo, int(a.grade.id)}), (std::vector<int>{1, 2, 90}));
    const md::Grade &g = a.grade;
    EXPECT_EQ((QStringList{g.name, g.shortName, g.unit}), (QStringList{"测试一", "测一", "班"}));  // its first row
    EXPECT_EQ(g.classes, 4);
    EXPECT_EQ(rows[1].mark.toText(), "弃权");
    EXPECT_TRUE(rows[1].result.isNull());

    // Combined results of group 1 and combined event 3: most points first,
    // none last, else stored order; athlete 3's (no grade) and another
    // group's left out.
    d.exec("INSERT INTO DAKZ19(KZ125, KZ126, KZ127, KZ128, KZ129, KZ130, KZ131, KZ132, KZ133, KZ134, KZ135) VALUES"
           " (?1, 2, '跳远;', 'x', NULL, NULL, 1, 3, ';', '0', NULL), (?1, 1, '跳远;', 'y', 500, 2, 1, 3, ';', '512', NULL),"
           " (?1, 3, '跳远;', 'z', 990, 1, 1, 3, ';', '999', NULL), (?1, 2, '跳远;', 'w', 900, 1, 1, 3, ';', '700', '2'),"
           " (?1, 1, '跳远;', 'v', 100, 1, 2, 3, ';', '1', NULL)",
           {kMeet});
    const auto results = md::combinedResults(d, kMeet, 1, 3);
    std::vector<std::pair<int, QString>> got;
    for (const auto &r : results)
        got.emplace_back(int(r.athlete.id), r.details.toText());
    EXPECT_EQ(got, (std::vector<std::pair<int, QString>>{{2, "w"}, {1, "y"}, {2, "x"}}));
    EXPECT_EQ(results[0].total.toText(), "700");
    EXPECT_EQ(results[0].recordFlag.toText(), "2");
    EXPECT_EQ(results[0].place.toInt(), 1);
    EXPECT_EQ(results[0].components.toText(), "跳远;");
    EXPECT_EQ(results[0].athlete.grade.shortName, "测一");
    EXPECT_TRUE(md::combinedResults(d, kOther, 1, 3).empty());

    // The joins for a query of its own give the readers' rows.
    namespace sql = md::sql;
    const auto joined = d.query("SELECT h.rowid AS at, a.KZ51, gr.KZ107 FROM DAKZ4 h" + sql::athleteOf("h.KZ35", "h.KZ32") +
                                    sql::athleteGrade() + " WHERE h.KZ35 = ? ORDER BY h.KZ34, h.KZ30, h.KZ37, h.rowid",
                                {kMeet});
    const auto read = md::meetHeatRows(d, kMeet);
    ASSERT_EQ(joined.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(joined[i]["at"].toInt(), read[i].row);
        EXPECT_EQ(joined[i]["KZ51"].toText(), read[i].athlete.name);
        EXPECT_EQ(joined[i]["KZ107"].toText(), read[i].athlete.grade.name);
    }
    // Left joins keep the row whose athlete or grade is gone.
    const auto left = d.query("SELECT h.KZ32, a.KZ51, gr.KZ107 FROM DAKZ4 h" + sql::athleteOf("h.KZ35", "h.KZ32", true) +
                                  sql::athleteGrade(true) + " WHERE h.KZ35 = ? AND h.KZ34 = 1 AND h.KZ37 = 2 ORDER BY h.rowid",
                              {kMeet});
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]["KZ51"].toText(), "丙");
    EXPECT_TRUE(left[0]["KZ107"].isNull());
    EXPECT_TRUE(left[1]["KZ51"].isNull());

    // One athlete: his first row, with his grade's first row; a grade the
    // catalogue lacks leaves the grade's texts empty; no row, nothing.
    const auto one = md::athlete(d, kMeet, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ((QStringList{one->bib, one->name, one->grade.name}), (QStringList{"001", "甲", "测试一"}));
    EXPECT_EQ((std::vector<int>{one->sex, one->classNo, int(one->grade.id), one->grade.classes}),
              (std::vector<int>{1, 2, 90, 4}));
    const auto gradeless = md::athlete(d, kMeet, 3);
    ASSERT_TRUE(gradeless);
    EXPECT_EQ(gradeless->name, "丙");
    EXPECT_EQ(gradeless->grade.id, 95);
    EXPECT_EQ((QStringList{gradeless->grade.name, gradeless->grade.shortName, gradeless->grade.unit}),
              (QStringList{"", "", ""}));
    EXPECT_FALSE(md::athlete(d, kMeet, 4));
    EXPECT_EQ(md::athlete(d, kOther, 1)->name, "别人");
}

}  // namespace
}  // namespace meetdata_test
