// The one writer of an athlete with his entries, on the entry rules' data
// file: which competitions a chosen event enters, what a write stores, and
// that a refusal or a failure stores nothing.
#include "core/athletewriter.h"
#include "entryfixture.h"

#include <set>
#include <tuple>

namespace athletewriter_test {
namespace {

namespace writer = kz::athletewriter;
namespace rules = kz::entryrules;
using kz::test::kGrade;
using kz::test::kLoose;
using kz::test::kMeet;

// Besides the fixture: the women's group 2 has 测试100米 (competition 7);
// mixed team 4 competes under the men (competition 4), mixed team 6 only in
// the women's group (competition 9); combined event 5 has its components 5
// and 6 in the men's group; grade group "女子组" has a women's group 9
// alone, with mixed team 4 in it (competition 8).
class AthleteWriter : public kz::test::EntryRules {
protected:
    void SetUp() override
    {
        EntryRules::SetUp();
        d.exec("INSERT INTO DAKZ17(KZ200, KZ201) VALUES('女子组', 92)");
        d.exec("INSERT INTO DAKZ13(KZ107, KZ109, KZ110, KZ111, KZ121) VALUES('女一', 92, '班', 2, 92)");
        d.exec("INSERT INTO DAKZ6(KZ96, KZ99, KZ100, KZ105, KZ106, KZ102, KZ97, KZ138) VALUES('女子组', ?, 9, 2, 5, 2, 5, 2)",
               {kMeet});
        for (const auto &[name, kind, form] : {std::tuple{"测试混合", 2, 3}, {"测试全能", 3, 0}, {"测试女混", 2, 3}})
            d.exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ91, KZ92, KZ93, KZ94, KZ95)"
                   " VALUES(1, ?, ?, ?, 1, (SELECT COALESCE(MAX(KZ91), 0) + 1 FROM DAKZ8), 1, '秒', 1, 1)",
                   {kind, form, name});
        d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('', '测试混合', ?1, 4, 0), "
               "('', '测试全能', ?1, 5, 0), ('', '测试女混', ?1, 6, 0)",
               {kMeet});
        d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(?1, 4, 4, 1, 0), (?1, 1, 5, 1, 5), "
               "(?1, 2, 6, 1, 5), (?1, 1, 7, 2, 0), (?1, 4, 8, 9, 0), (?1, 6, 9, 2, 0)",
               {kMeet});
    }

    std::set<std::pair<int, int>> entries()
    {
        std::set<std::pair<int, int>> out;
        for (const auto r : d.query("SELECT KZ84, KZ82 FROM DAKZ3 WHERE KZ83 = ?", {kMeet}))
            out.insert({int(r["KZ84"].toInt()), int(r["KZ82"].toInt())});
        return out;
    }
    qint64 athletes() { return d.query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ?", {kMeet}).scalar().toInt(); }
    QString nameOf(int id)
    {
        return d.query("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {kMeet, id}).scalar().toText();
    }
    // A change of a man of class 1 held to the men's limits.
    writer::Change change(qint64 id, std::vector<rules::Choice> choices,
                          writer::Entries entries = writer::Entries::Replace)
    {
        writer::Change c;
        c.athlete = {id, kGrade, 1, 1};
        c.entries = entries;
        c.choices = std::move(choices);
        c.group = 1;
        c.limits = rules::classLimits(d, kMeet, kGrade, 1);
        return c;
    }
};

TEST_F(AthleteWriter, EachChosenEventEntersTheCompetitionsOfItsGroup)
{
    const struct {
        const char *what;
        int group;
        rules::Choice choice;
        std::vector<qint64> competitions;
    } cases[] = {
        {"an individual event", 1, {1, 1}, {1}},
        {"the same event in the women's group", 2, {1, 1}, {7}},
        {"an event the group lacks", 2, {1, 2}, {}},
        {"a team of one sex", 1, {2, 3}, {3}},
        {"a team of one sex is not taken from the men", 2, {2, 3}, {}},
        {"a mixed team of the men", 1, {3, 4}, {4}},
        {"a woman's mixed team competes under the men", 2, {3, 4}, {4}},
        {"a mixed team the women's group holds itself", 2, {3, 6}, {9}},
        {"the men's group is not sent to the women's", 1, {3, 6}, {}},
        {"a grade group without men keeps its mixed team", 9, {3, 4}, {8}},
        {"a combined event: every component", 1, {0, 5}, {5, 6}},
        {"a combined event without components in the group", 2, {0, 5}, {}},
        {"a catalogue row of no shape", 1, {rules::noForm, 1}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writer::competitionsOf(d, kMeet, c.group, c.choice), c.competitions) << c.what;
}

TEST_F(AthleteWriter, ANewAthleteGetsTheNextIdAndHisEntriesOnce)
{
    athlete(kMeet, 7, kGrade, 2, 1);
    athlete(8, 40, kGrade, 1, 1);  // another meet's ids count for nothing
    writer::Change c = change(0, {{1, 1}, {0, 5}, {2, 3}, {2, 3}});
    c.name = "新人";
    const writer::Outcome out = writer::write(d, kMeet, c);
    ASSERT_TRUE(out.stored());
    EXPECT_EQ(out.id, 8);
    EXPECT_EQ(nameOf(8), "新人");
    EXPECT_EQ(d.query("SELECT KZ54 || KZ55 || KZ56 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = 8", {kMeet}).scalar().toText(),
              "1190");
    // Each competition once, the team chosen twice too.
    EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{8, 1}, {8, 3}, {8, 5}, {8, 6}}));

    // Replacing: the new name and exactly the new entries.
    writer::Change again = change(8, {{2, 3}});
    again.name = "改名";
    ASSERT_TRUE(writer::write(d, kMeet, again).stored());
    EXPECT_EQ(nameOf(8), "改名");
    EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{8, 3}}));
}

TEST_F(AthleteWriter, AddingAndWithdrawingChangeOnlyTheChosenEvents)
{
    athlete(kMeet, 1, kGrade, 1, 1);
    enter(1, 3);
    // Added twice, a combined event is entered once; a known athlete keeps
    // his name when none is given.
    ASSERT_TRUE(writer::write(d, kMeet, change(1, {{0, 5}}, writer::Entries::Add)).stored());
    ASSERT_TRUE(writer::write(d, kMeet, change(1, {{0, 5}}, writer::Entries::Add)).stored());
    EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{1, 3}, {1, 5}, {1, 6}}));
    EXPECT_EQ(nameOf(1), "学生1");
    // Adding is held to his load with what he has: one combined event and
    // one more make two, a third is one too many.
    ASSERT_TRUE(writer::write(d, kMeet, change(1, {{1, 2}}, writer::Entries::Add)).stored());
    const writer::Outcome third = writer::write(d, kMeet, change(1, {{1, 1}}, writer::Entries::Add));
    EXPECT_EQ(third.refusal, writer::Refusal::Limits);
    EXPECT_EQ(third.verdict.breach, rules::Breach::Combined);
    EXPECT_EQ(rules::additionRefusal(third.verdict), "此组全能运动员限报2项!该运动员已报2项！");
    // Withdrawing takes every component, and nothing else.
    ASSERT_TRUE(writer::write(d, kMeet, change(1, {{0, 5}}, writer::Entries::Remove)).stored());
    EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{1, 2}, {1, 3}}));
}

TEST_F(AthleteWriter, AnAthleteAsAListShowedHimChangesOnlyWhileHeStandsSo)
{
    // 学生1, a man of class 1, as a list showed him when the meet's highest
    // id was 3; since then:
    const struct {
        const char *what;
        const char *since;
        writer::Standing standing;  // the list unable to tell what came after it
        writer::Standing told;      // told by the highest id it saw
    } cases[] = {
        {"nothing", "", writer::Standing::Same, writer::Standing::Same},
        {"deleted", "DELETE FROM DAKZ15 WHERE KZ57 = 1", writer::Standing::Gone, writer::Standing::Gone},
        {"deleted, a girl of another class added on his id",
         "UPDATE DAKZ15 SET KZ51 = '新来', KZ54 = 2, KZ55 = 2 WHERE KZ57 = 1", writer::Standing::Other,
         writer::Standing::Other},
        {"renamed", "UPDATE DAKZ15 SET KZ51 = '改名' WHERE KZ57 = 1", writer::Standing::Other, writer::Standing::Other},
        {"re-sexed", "UPDATE DAKZ15 SET KZ54 = 2 WHERE KZ57 = 1", writer::Standing::Other, writer::Standing::Other},
        {"moved to class 2", "UPDATE DAKZ15 SET KZ55 = 2 WHERE KZ57 = 1", writer::Standing::Other,
         writer::Standing::Other},
        {"deleted and added again: his name in his class and sex on a new id", "UPDATE DAKZ15 SET KZ57 = 5 WHERE KZ57 = 1",
         writer::Standing::Gone, writer::Standing::Again},
        {"deleted, another pupil of his name in his class and sex who stood then", "UPDATE DAKZ15 SET KZ57 = 3 WHERE KZ57 = 1",
         writer::Standing::Gone, writer::Standing::Gone},
        {"deleted, his name on a new id as a girl", "UPDATE DAKZ15 SET KZ57 = 5, KZ54 = 2 WHERE KZ57 = 1",
         writer::Standing::Gone, writer::Standing::Gone},
    };
    athlete(kMeet, 1, kGrade, 1, 1);
    for (const auto &x : cases) {
        kz::db::Transaction t(d);  // each case on the same rows
        if (*x.since)
            d.exec(x.since);
        const QString rowBefore =
            d.query("SELECT group_concat(KZ51 || KZ54 || KZ55, ',') FROM DAKZ15 WHERE KZ53 = ?", {kMeet}).scalar().toText();
        const writer::Shown shown{{1, kGrade, 1, 1}, "学生1"};
        EXPECT_EQ(writer::standing(d, kMeet, shown), x.standing) << x.what;
        EXPECT_EQ(writer::standing(d, kMeet, shown, writer::cameAfter(3)), x.told) << x.what;
        EXPECT_EQ(writer::standing(d, kMeet, shown, writer::cameAfter(0)), x.standing) << x.what;

        writer::Change tick = change(1, {{1, 1}}, writer::Entries::Add);
        tick.shownName = shown.name;
        const writer::Outcome out = writer::write(d, kMeet, tick);
        const bool same = x.standing == writer::Standing::Same;
        EXPECT_EQ(out.refusal, same ? writer::Refusal::None : writer::Refusal::NotAsShown) << x.what;
        EXPECT_EQ(out.standing, x.standing) << x.what;
        // Entered as shown; else nobody, not even an id nobody holds.
        const std::set<std::pair<int, int>> entered = same ? std::set<std::pair<int, int>>{{1, 1}}
                                                           : std::set<std::pair<int, int>>{};
        EXPECT_EQ(entries(), entered) << x.what;
        EXPECT_EQ(writer::setBib(d, kMeet, shown, "0101"), x.standing) << x.what;
        EXPECT_EQ(d.query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ? AND KZ50 = '0101'", {kMeet}).scalar().toInt(),
                  same ? 1 : 0)
            << x.what;
        if (!same)
            d.exec("UPDATE DAKZ15 SET KZ50 = '' WHERE KZ53 = ?", {kMeet});
        const writer::Outcome renamed = writer::rename(d, kMeet, shown, "新名", true);
        EXPECT_EQ(renamed.stored(), same) << x.what;
        EXPECT_EQ(renamed.standing, x.standing) << x.what;
        if (!same) {
            EXPECT_EQ(d.query("SELECT group_concat(KZ51 || KZ54 || KZ55, ',') FROM DAKZ15 WHERE KZ53 = ?", {kMeet})
                          .scalar()
                          .toText(),
                      rowBefore)
                << x.what;
        }
        t.rollback();
    }
}

TEST_F(AthleteWriter, ARenameTakesOnlyANameFreeInHisClassAndSexWhereAsked)
{
    athlete(kMeet, 1, kGrade, 1, 1);
    athlete(kMeet, 2, kGrade, 1, 1);
    athlete(kMeet, 3, kGrade, 1, 2);
    athlete(kMeet, 4, kGrade, 2, 1);
    const writer::Shown first{{1, kGrade, 1, 1}, "学生1"};
    EXPECT_EQ(writer::rename(d, kMeet, first, "学生2", true).refusal, writer::Refusal::NameTaken);
    // A girl's name or another class's is free for him.
    EXPECT_TRUE(writer::rename(d, kMeet, first, "学生3", true).stored());
    EXPECT_TRUE(writer::rename(d, kMeet, {{1, kGrade, 1, 1}, "学生3"}, "学生4", true).stored());
    // Unasked, a classmate's name is taken too.
    EXPECT_TRUE(writer::rename(d, kMeet, {{1, kGrade, 1, 1}, "学生4"}, "学生2", false).stored());
    EXPECT_EQ(nameOf(1), "学生2");
    // Closed: nothing.
    EXPECT_EQ(writer::rename(d, kMeet, {{1, kGrade, 1, 1}, "学生2"}, "别名", false, [] { return true; }).refusal,
              writer::Refusal::Closed);
    EXPECT_EQ(nameOf(1), "学生2");
    EXPECT_EQ(nameOf(2), "学生2");
}

TEST_F(AthleteWriter, ARefusalStoresNothing)
{
    athlete(kMeet, 1, kGrade, 1, 1);
    athlete(kMeet, 2, kGrade, 1, 1);
    enter(1, 1);
    enter(2, 1);
    // A round with a heat of competition 3.
    d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(3, 1, ?, 3)", {kMeet});
    d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, 2, 1, ?, 1)", {kMeet});
    using R = writer::Refusal;
    const auto named = [this](qint64 id, const QString &name, std::vector<rules::Choice> choices) {
        writer::Change c = change(id, std::move(choices));
        c.name = name;
        return c;
    };
    struct Case {
        const char *what;
        writer::Change change;
        R refusal;
    };
    std::vector<Case> cases;
    cases.push_back({"registration has closed", named(0, "新人", {{1, 2}}), R::Closed});
    cases.back().change.closed = [] { return true; };
    cases.push_back({"an athlete of another class", named(1, "改名", {{1, 2}}), R::NotInClass});
    cases.back().change.athlete.classNo = 2;
    cases.back().change.knownInClass = true;
    cases.push_back({"a name the class has", named(0, "学生2", {{1, 2}}), R::NameTaken});
    cases.back().change.uniqueName = true;
    cases.push_back({"an event the group lacks", named(0, "新人", {{2, 3}, {1, 9}}), R::NoCompetition});
    cases.push_back({"the event has its two", named(0, "新人", {{1, 1}}), R::Limits});
    cases.push_back({"two events for one", named(1, "改名", {{1, 1}, {1, 2}}), R::Limits});
    cases.push_back({"nothing can be entered", named(1, "改名", {{0, 5}}), R::NothingEntered});
    cases.back().change.group = 2;
    cases.back().change.skipEmpty = true;
    cases.push_back({"heats are drawn", change(1, {{2, 3}}, writer::Entries::Add), R::HeatsDrawn});
    cases.back().change.heatsRefuse = true;
    for (const Case &c : cases) {
        const writer::Outcome out = writer::write(d, kMeet, c.change);
        EXPECT_EQ(out.refusal, c.refusal) << c.what;
        EXPECT_EQ(athletes(), 2) << c.what;
        EXPECT_EQ(nameOf(1), "学生1") << c.what;
        EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}})) << c.what;
    }
    EXPECT_EQ(writer::write(d, kMeet, cases[3].change).choice, 1u) << "the event named";
    EXPECT_EQ(writer::write(d, kMeet, cases[4].change).verdict.breach, rules::Breach::PerEvent);
    // Without skipEmpty the combined event the group lacks is refused itself.
    writer::Change empty = cases[6].change;
    empty.skipEmpty = false;
    EXPECT_EQ(writer::write(d, kMeet, empty).refusal, R::NoCompetition);
    // Limits not found: nothing is counted.
    writer::Change unheld = cases[4].change;
    unheld.limits = {};
    EXPECT_TRUE(writer::write(d, kMeet, unheld).stored());
}

TEST_F(AthleteWriter, AFailureNamesItsStepAndKeepsEverything)
{
    athlete(kMeet, 1, kGrade, 1, 1);
    enter(1, 1);
    d.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON DAKZ3 WHEN NEW.KZ82 = 6 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    writer::Change c = change(1, {{2, 3}, {0, 5}});
    c.name = "改名";
    writer::Progress at;
    EXPECT_THROW(writer::write(d, kMeet, c, &at), kz::db::Error);
    EXPECT_EQ(at.step, writer::Step::Entries);
    EXPECT_EQ(at.choice, 1u);
    EXPECT_EQ(nameOf(1), "学生1");
    EXPECT_EQ(entries(), (std::set<std::pair<int, int>>{{1, 1}}));
    EXPECT_FALSE(d.inTransaction());
}

// Deleting: athletes 1 (a man of class 1), 2 (a woman of class 1, with a
// result) and 3 (a man of class 2), each entered and in a heat of round 1;
// another meet's athlete 1 with the same rows; an entry and a heat row of
// id 9, whose athlete is gone.
class Deleting : public AthleteWriter {
protected:
    static constexpr int kOther = 8;

    void SetUp() override
    {
        AthleteWriter::SetUp();
        athlete(kMeet, 1, kGrade, 1, 1);
        athlete(kMeet, 2, kGrade, 1, 2);
        athlete(kMeet, 3, kGrade, 2, 1);
        athlete(kOther, 1, kGrade, 1, 1);
        for (const int id : {1, 2, 3, 9})
            enter(id, 1);
        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(1, ?, 1)", {kOther});
        d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, ?1, 3), (1, 1, ?2, 3)", {kMeet, kOther});
        d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(1, 1, 1, ?1, NULL, 1), (1, 2, 1, ?1, 1250, 2),"
               " (1, 3, 1, ?1, NULL, 3), (1, 9, 1, ?1, NULL, 4), (1, 1, 1, ?2, 1300, 1)",
               {kMeet, kOther});
    }

    // The ids that have rows in a table of a meet.
    std::set<int> ids(const char *table, const char *meetColumn, const char *idColumn, int meet)
    {
        std::set<int> out;
        for (const auto r : d.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(idColumn, table, meetColumn), {meet}))
            out.insert(int(r.at(0).toInt()));
        return out;
    }
    std::set<int> athleteIds(int meet = kMeet) { return ids("DAKZ15", "KZ53", "KZ57", meet); }
    std::set<int> enteredIds(int meet = kMeet) { return ids("DAKZ3", "KZ83", "KZ84", meet); }
    std::set<int> heatIds(int meet = kMeet) { return ids("DAKZ4", "KZ35", "KZ32", meet); }
};

TEST_F(Deleting, AnAthleteGoesWithHisEntriesAndHeatRowsUnlessOneHasAResult)
{
    using W = writer::Removal;
    using R = writer::Removed;
    const struct {
        const char *what;
        W removal;
        R outcome;
        std::set<int> athletes, entered, inHeats;  // what stays
    } cases[] = {
        {"as shown", W::shown({{1, kGrade, 1, 1}, "学生1"}), R::Done, {2, 3}, {2, 3, 9}, {2, 3, 9}},
        {"as shown, with a result: kept", W::shown({{2, kGrade, 1, 2}, "学生2"}), R::HasResult, {1, 2, 3},
         {1, 2, 3, 9}, {1, 2, 3, 9}},
        {"a whole class", W::wholeClass(kGrade, 2), R::Done, {1, 2}, {1, 2, 9}, {1, 2, 9}},
        {"a class with nobody", W::wholeClass(kGrade, 4), R::Done, {1, 2, 3}, {1, 2, 3, 9}, {1, 2, 3, 9}},
        {"kept with a classmate's result", W::wholeClass(kGrade, 1), R::HasResult, {1, 2, 3}, {1, 2, 3, 9},
         {1, 2, 3, 9}},
        {"shown by another name: his id is another's now", W::shown({{1, kGrade, 1, 1}, "学生9"}), R::Changed,
         {1, 2, 3}, {1, 2, 3, 9}, {1, 2, 3, 9}},
        {"shown in another class", W::shown({{1, kGrade, 2, 1}, "学生1"}), R::Changed, {1, 2, 3}, {1, 2, 3, 9},
         {1, 2, 3, 9}},
        {"shown as a woman", W::shown({{1, kGrade, 1, 2}, "学生1"}), R::Changed, {1, 2, 3}, {1, 2, 3, 9},
         {1, 2, 3, 9}},
        {"shown in another grade", W::shown({{1, kLoose, 1, 1}, "学生1"}), R::Changed, {1, 2, 3}, {1, 2, 3, 9},
         {1, 2, 3, 9}},
        {"shown, his id nobody's now: what names it stays", W::shown({{9, kGrade, 1, 1}, "学生9"}), R::NotThere,
         {1, 2, 3}, {1, 2, 3, 9}, {1, 2, 3, 9}},
        {"shown, his id nobody's, his name in his class and sex on an id that came after: added again",
         W::shown({{9, kGrade, 2, 1}, "学生3"}, writer::cameAfter(2)), R::Again, {1, 2, 3}, {1, 2, 3, 9}, {1, 2, 3, 9}},
        {"shown, his id nobody's, his name in his class and sex on an id that stood then: gone",
         W::shown({{9, kGrade, 2, 1}, "学生3"}, writer::cameAfter(3)), R::NotThere, {1, 2, 3}, {1, 2, 3, 9}, {1, 2, 3, 9}},
        {"shown, his id nobody's, his name in his class and sex, the list unable to tell: gone",
         W::shown({{9, kGrade, 2, 1}, "学生3"}), R::NotThere, {1, 2, 3}, {1, 2, 3, 9}, {1, 2, 3, 9}},
        {"shown, his id nobody's, his name on another id of another class: gone", W::shown({{9, kGrade, 1, 1}, "学生3"}),
         R::NotThere, {1, 2, 3}, {1, 2, 3, 9}, {1, 2, 3, 9}},
    };
    for (const auto &x : cases) {
        kz::db::Transaction t(d);  // each case on the same rows
        EXPECT_EQ(writer::deleteAthletes(d, kMeet, x.removal), x.outcome) << x.what;
        EXPECT_EQ(athleteIds(), x.athletes) << x.what;
        EXPECT_EQ(enteredIds(), x.entered) << x.what;
        EXPECT_EQ(heatIds(), x.inHeats) << x.what;
        // The other meet's athlete of the same id keeps everything.
        EXPECT_EQ(athleteIds(kOther), std::set<int>{1}) << x.what;
        EXPECT_EQ(enteredIds(kOther), std::set<int>{1}) << x.what;
        EXPECT_EQ(heatIds(kOther), std::set<int>{1}) << x.what;
        t.rollback();
    }
}

TEST_F(Deleting, AnIdStoredTwiceLosesOnlyTheRowShown)
{
    athlete(kMeet, 1, kGrade, 3, 1);  // the id again, in class 3
    EXPECT_EQ(writer::deleteAthletes(d, kMeet, writer::Removal::shown({{1, kGrade, 3, 1}, "学生1"})),
              writer::Removed::Done);
    // His class's row goes; the row of class 1 stays, and the entries and
    // heat rows, which name the id alone, go with it.
    EXPECT_EQ(d.query("SELECT KZ55 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = 1", {kMeet}).scalar().toInt(), 1);
    EXPECT_EQ(enteredIds(), (std::set<int>{2, 3, 9}));
}

TEST_F(Deleting, ACompetitionGoesWithItsRoundsTheirHeatRowsAndItsEntries)
{
    // Competition 1 has a second row (of another group), a second round 2
    // and, in the other meet, its own competition 1 (from the rows above);
    // competition 2 has round 3 with a heat.
    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(?1, 1, 1, 2, 0), (?2, 1, 1, 1, 0)", {kMeet, kOther});
    d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 2, ?1, 2), (2, 3, ?1, 3)", {kMeet});
    d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, 1, 2, ?1, 1), (1, 3, 3, ?1, 1)", {kMeet});
    enter(3, 2);
    writer::deleteCompetition(d, kMeet, 1);
    const auto column = [this](const char *sql, int meet) {
        std::multiset<int> out;
        for (const auto r : d.query(sql, {meet}))
            out.insert(int(r.at(0).toInt()));
        return out;
    };
    EXPECT_EQ(column("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ?", kMeet), (std::multiset<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(column("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ?", kMeet), std::multiset<int>{3});
    EXPECT_EQ(column("SELECT KZ34 FROM DAKZ4 WHERE KZ35 = ?", kMeet), std::multiset<int>{3});
    EXPECT_EQ(column("SELECT KZ82 FROM DAKZ3 WHERE KZ83 = ?", kMeet), std::multiset<int>{2});
    // The athletes stay; the other meet keeps its competition 1 whole.
    EXPECT_EQ(athleteIds(), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(column("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ?", kOther), std::multiset<int>{1});
    EXPECT_EQ(column("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ?", kOther), std::multiset<int>{1});
    EXPECT_EQ(heatIds(kOther), std::set<int>{1});
    EXPECT_EQ(enteredIds(kOther), std::set<int>{1});
}

}  // namespace
}  // namespace athletewriter_test
