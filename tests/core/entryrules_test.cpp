// The entry rules on a data file of their own, with nothing of the desktop
// linked: the web server applies them the same way.
#include "entryfixture.h"

namespace entryrules_test {
namespace {

using kz::db::Database;
namespace rules = kz::entryrules;
using kz::test::EntryRules;
using kz::test::kGrade;
using kz::test::kLoose;
using kz::test::kMeet;

// The registration window's check of one added event: its refusal, or
// nothing.
std::optional<QString> addingOne(Database &d, const rules::Athlete &who, int form, int event,
                                 const rules::Limits &limits)
{
    if (const rules::Verdict v = rules::checkAddition(d, kMeet, who, {{form, event}}, limits))
        return rules::additionRefusal(v);
    return std::nullopt;
}

TEST_F(EntryRules, LimitsOfTheClassGroupBySex)
{
    const rules::Limits men = rules::classLimits(d, kMeet, kGrade, 1);
    EXPECT_TRUE(men.found);
    EXPECT_EQ((std::vector<int>{men.perClass, men.perAthlete, men.perEvent, men.combined, men.groupId}),
              (std::vector<int>{3, 1, 2, 2, 1}));
    const rules::Limits women = rules::classLimits(d, kMeet, kGrade, 2);
    EXPECT_EQ((std::vector<int>{women.perClass, women.perAthlete, women.perEvent, women.combined, women.groupId}),
              (std::vector<int>{5, 4, 6, 7, 2}));
    // Both sexes shown: the men's limits, and no one group.
    const rules::Limits both = rules::classLimits(d, kMeet, kGrade, 0);
    EXPECT_TRUE(both.found);
    EXPECT_EQ(both.perClass, 3);
    EXPECT_EQ(both.groupId, 0);
    EXPECT_FALSE(rules::classLimits(d, kMeet, kLoose, 1).found);
    EXPECT_FALSE(rules::classLimits(d, 99, kGrade, 1).found);
    EXPECT_EQ(rules::gradeGroup(d, kGrade), "测试组");
    EXPECT_EQ(rules::gradeGroup(d, 12345), "");
}

TEST_F(EntryRules, ClassSizeCountsTheClassAndSexOfTheMeetOnly)
{
    athlete(kMeet, 1, kGrade, 1, 1);
    athlete(kMeet, 2, kGrade, 1, 1);
    athlete(kMeet, 3, kGrade, 1, 2);  // other sex
    athlete(kMeet, 4, kGrade, 2, 1);  // other class
    athlete(8, 5, kGrade, 1, 1);      // other meet
    EXPECT_EQ(rules::checkClassSize(d, kMeet, kGrade, 1, 1, 3), std::nullopt);
    athlete(kMeet, 6, kGrade, 1, 1);
    EXPECT_EQ(rules::checkClassSize(d, kMeet, kGrade, 1, 1, 3), "该组只允许3人参加比赛，已有3人报名!");
    EXPECT_EQ(rules::checkClassSize(d, kMeet, kGrade, 1, 2, 1), "该组只允许1人参加比赛，已有1人报名!");
}

TEST_F(EntryRules, EventEntriesAreHeldToTheLimits)
{
    const rules::Limits limits = rules::classLimits(d, kMeet, kGrade, 1);  // 1 event each, 2 a class in an event
    const rules::Athlete a{1, kGrade, 1, 1}, b{2, kGrade, 1, 1}, c{3, kGrade, 1, 1}, other{4, kGrade, 2, 1};
    for (const rules::Athlete &x : {a, b, c, other})
        athlete(kMeet, int(x.id), kGrade, x.classNo, x.sex);
    enter(1, 1);
    enter(3, 1);
    const struct {
        rules::Athlete who;
        int form, event;
        std::optional<QString> refusal;
    } cases[] = {
        {a, 1, 2, "此组每人限报1项!该运动员已报1项！"},
        {a, 2, 3, std::nullopt},  // teams count against no limit
        {b, 1, 1, "此项每组限报2人!该项已经2名运动员报名！"},
        {b, 1, 2, std::nullopt},
        {other, 1, 1, std::nullopt},  // another class has its own places
    };
    for (const auto &x : cases)
        EXPECT_EQ(addingOne(d, x.who, x.form, x.event, limits), x.refusal)
            << x.who.id << " event " << x.event;
}

TEST_F(EntryRules, AWholeSetIsHeldToTheSameRules)
{
    // Combined event 4 with its components in competitions 4 and 5.
    d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('', '测试全能', ?, 4, 0)", {kMeet});
    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(?1, 1, 4, 1, 4), (?1, 2, 5, 1, 4)", {kMeet});
    const rules::Limits limits = rules::classLimits(d, kMeet, kGrade, 1);  // 3 a class, 1 each, 2 an event, 2 combined
    for (int id : {1, 2, 3})
        athlete(kMeet, id, kGrade, 1, 1);
    athlete(kMeet, 4, kGrade, 2, 1);
    enter(1, 1);
    enter(2, 4);  // athlete 2 in both components of the combined event: one athlete there
    enter(2, 5);
    enter(4, 1);  // another class
    using B = rules::Breach;
    const rules::Athlete one{1, kGrade, 1, 1}, three{3, kGrade, 1, 1}, fresh{0, kGrade, 1, 1}, freshWoman{0, kGrade, 1, 2};
    const struct {
        const char *what;
        rules::Athlete who;
        std::vector<rules::Choice> set;
        B breach;
        qint64 count;
    } cases[] = {
        {"one event", three, {{1, 1}}, B::None, 0},
        {"two individual events", three, {{1, 1}, {1, 2}}, B::PerAthlete, 2},
        {"teams count nowhere", three, {{1, 2}, {2, 3}, {3, 3}}, B::None, 0},
        {"combined and one", three, {{0, 4}, {1, 1}}, B::None, 0},
        {"combined and two", three, {{0, 4}, {1, 1}, {1, 2}}, B::Combined, 3},
        {"the event full without him", three, {{1, 1}, {2, 3}}, B::None, 0},
        {"his own entry is no other", one, {{1, 1}}, B::None, 0},
        {"the class full", fresh, {{1, 2}}, B::ClassFull, 3},
        {"the other sex has room", freshWoman, {{1, 2}}, B::None, 0},
    };
    for (const auto &c : cases) {
        const rules::Verdict v = rules::checkEntrySet(d, kMeet, c.who, c.set, limits);
        EXPECT_EQ(v.breach, c.breach) << c.what;
        EXPECT_EQ(v.count, c.count) << c.what;
    }
    // A third athlete of the class in event 1: two others are there already.
    enter(3, 1);
    const rules::Athlete two{2, kGrade, 1, 1};
    const rules::Verdict full = rules::checkEntrySet(d, kMeet, two, {{1, 1}}, limits);
    EXPECT_EQ(full.breach, B::PerEvent);
    EXPECT_EQ(full.count, 2);
    EXPECT_EQ(full.event, 1);
    // The combined event counts its athletes once, whatever the components.
    rules::Limits one_each = limits;
    one_each.perEvent = 1;
    EXPECT_EQ(rules::checkEntrySet(d, kMeet, three, {{0, 4}}, one_each).breach, B::PerEvent);
    EXPECT_EQ(rules::checkEntrySet(d, kMeet, two, {{0, 4}}, one_each).breach, B::None);
    EXPECT_EQ(rules::classEntrants(d, kMeet, three, 0, 4), 1);
    EXPECT_EQ(rules::classEntrants(d, kMeet, three, 2, 3), 0);
    // The one-entry check of the registration window follows the same rule.
    EXPECT_EQ(addingOne(d, two, 1, 2, limits), std::nullopt);
    EXPECT_EQ(addingOne(d, three, 1, 2, limits), "此组每人限报1项!该运动员已报1项！");
}

TEST_F(EntryRules, NewAthleteIdFollowsTheMeetsHighest)
{
    // Only inside the writing transaction: two programs never take one id.
    EXPECT_THROW(rules::nextAthleteId(d, kMeet), kz::db::Error);
    kz::db::Transaction t(d);
    EXPECT_EQ(rules::nextAthleteId(d, kMeet), 1);
    athlete(8, 40, kGrade, 1, 1);
    athlete(kMeet, 7, kGrade, 1, 1);
    athlete(kMeet, 3, kGrade, 1, 1);
    EXPECT_EQ(rules::nextAthleteId(d, kMeet), 8);
    EXPECT_EQ(rules::nextAthleteId(d, 8), 41);
}

}  // namespace
}  // namespace entryrules_test
