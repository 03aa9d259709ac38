// Creating a meet without the window: the first page's rules (dates, session
// times, days), event lists, catalogue defaults, the competitions of the last
// page, the one-transaction store with its two guards, re-initialising, and
// the test fixture built on them.
#include "wizard/createmeet.h"

#include "platform/ui/ui.h"
#include "wizardtest.h"

#include <QDate>

namespace createmeet_test {
namespace {

using namespace wiztest;

// --- first page rules ----------------------------------------------------------

TEST(StartDate, AcceptedFormsAreStoredYearFirst)
{
    // Year-first dates pass with -, / or . as long as both separators are the same, and blanks
    // around them are dropped. With dashes the year may also come last, read as month-day-year:
    // 10-11-2008 is 11 October. The same digits with slashes are refused, and so is a day the
    // calendar lacks, such as 29 February 2023.
    const struct {
        const char *typed;
        const char *stored;  // "" = refused
    } cases[] = {
        {"2008-10-11", "2008-10-11"}, {"2008/10/11", "2008-10-11"}, {"2008.10.11", "2008-10-11"},
        {"10-11-2008", "2008-10-11"}, {"2008-1-5", "2008-01-05"},   {" 2024-02-29 ", "2024-02-29"},
        {"2008-13-40", ""},           {"2023-02-29", ""},           {"2008/10-11", ""},
        {"10/11/2008", ""},           {"20081011", ""},             {"2008-10", ""},
        {"", ""},                     {"0000-01-01", ""},
    };
    for (const auto &c : cases) {
        const auto d = wizard::parseStartDate(QString::fromUtf8(c.typed));
        // A refused date becomes a null QString, which Qt compares equal to the empty text in the
        // table, so accepted and refused input share one check.
        EXPECT_EQ(d ? wizard::dateText(*d) : QString(), QString::fromUtf8(c.stored)) << c.typed;
    }
    EXPECT_EQ(wizard::todayText(), QDate::currentDate().toString("yyyy-MM-dd"));
}

TEST(SessionTimes, FormAndOrder)
{
    // Neither part needs two digits, and midnight is 00:00.
    for (const char *ok : {"8:00", "08:5", "00:00", "23:59"})
        EXPECT_TRUE(wizard::sessionMinutes(ok).has_value()) << ok;
    // Hours stop at 23 and minutes at 59, with exactly one colon and digits on both sides of it.
    // 24:00 is therefore no time at all.
    for (const char *bad : {"25:00", "08:60", "0800", "8:0:0", "24:00", ":30", "8:", "", "123:00"})
        EXPECT_FALSE(wizard::sessionMinutes(bad).has_value()) << bad;
    // A single minute digit counts units, not tens: 08:5 is five past eight, 485 minutes, and not
    // 08:50.
    EXPECT_EQ(*wizard::sessionMinutes("08:5"), 8 * 60 + 5);
    EXPECT_TRUE(wizard::sessionOk("08:00", "11:00"));
    EXPECT_FALSE(wizard::sessionOk("11:00", "08:00"));  // ends before it starts
    EXPECT_FALSE(wizard::sessionOk("09:00", "09:00"));
    // The order of the two would be right here; the session fails because 24:00 is not a valid
    // time.
    EXPECT_FALSE(wizard::sessionOk("08:00", "24:00"));
}

TEST(Days, SpinnerStepsAndTypedValues)
{
    // Below 10 a step is half a day, from 10 upwards a whole one: 9.5 goes to 10 and then to 11.
    // Going down, 10 gives 9.5 and 10.5 loses a full day, also landing on 9.5. The ends are 0.5
    // and 91, where a further step changes nothing. A value between the halves moves to a whole or
    // half day, so 2.3 goes up to 3 and not to 2.8.
    const struct {
        const char *from;
        int step;
        const char *to;  // "" = unchanged
    } cases[] = {
        {"9.5", 1, "10"}, {"10", 1, "11"}, {"10", -1, "9.5"}, {"10.5", -1, "9.5"}, {"1", -1, "0.5"},
        {"0.5", -1, ""},  {"90", 1, "91"}, {"91", 1, ""},     {"2.3", 1, "3"},    {"2", 1, "2.5"},
        {"2", -1, "1.5"}, {".", 1, ""},    {"", 1, ""},       {"1.", 1, "1.5"},
    };
    for (const auto &c : cases) {
        const auto r = wizard::stepDays(QString::fromUtf8(c.from), c.step);
        EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(c.to)) << c.from << " " << c.step;
    }
    // A typed value must be a multiple of one half from 0.5 to 91. Blanks around it do not matter.
    for (const char *ok : {"0.5", "1", "1.5", "2", "91", " 3 "})
        EXPECT_TRUE(wizard::daysOk(ok)) << ok;
    for (const char *bad : {"", ".", "0", "1.3", "91.5", "-1", "abc"})
        EXPECT_FALSE(wizard::daysOk(bad)) << bad;
}

TEST(EventList, WholeEntriesOnly)
{
    // Each entry of a list ends with a semicolon, the last one too, and listAdd and listRemove
    // keep that form.
    EXPECT_TRUE(wizard::listHas("跳远;100米;", "跳远"));
    EXPECT_TRUE(wizard::listHas("跳远;100米;", "100米"));
    // 接力 with its semicolon is also the tail of 混合接力; so a plain text search would find it here.
    EXPECT_FALSE(wizard::listHas("混合接力;", "接力"));
    EXPECT_FALSE(wizard::listHas("", "接力"));
    EXPECT_EQ(wizard::listAdd("混合接力;", "接力"), "混合接力;接力;");
    // Adding an entry that is already there leaves the list as it was, without a duplicate.
    EXPECT_EQ(wizard::listAdd("接力;", "接力"), "接力;");
    EXPECT_EQ(wizard::listRemove("混合接力;接力;跳远;", "接力"), "混合接力;跳远;");
    // The entry to go stands first and its text comes again inside the next one, so cutting the
    // wrong occurrence would damage 混合接力.
    EXPECT_EQ(wizard::listRemove("接力;混合接力;", "接力"), "混合接力;");
    EXPECT_EQ(wizard::listRemove("混合接力;", "接力"), "混合接力;");
}

// --- catalogue defaults and the competitions ----------------------------------------

class CatalogueTest : public DataFileTest {};

TEST_F(CatalogueTest, EventDefaultsFollowKindAndVenue)
{
    // A track race run in groups, and an event whose venue is gone.
    db().exec("UPDATE DAKZ8 SET KZ92 = 99 WHERE KZ88 = '60米'");
    // The catalogue has to be read after the update, or 60米 would still show its old venue.
    const auto events = wizard::catalogueEvents();
    ASSERT_EQ(events.size(), 22u);
    // Returns a copy. A missing name is recorded as a failure and gives a default EventChoice, so
    // the loop below goes on to the other cases.
    auto find = [&](const QString &name) {
        for (const auto &e : events)
            if (e.name == name)
                return e;
        ADD_FAILURE() << name.toStdString();
        return wizard::EventChoice{};
    };
    // The multiplier follows the kind: 1倍 for the 个人单项 events, 2倍 for teams and the combined
    // event. Prelims are preset for the two sprints but not for 800米, though it is a track race as
    // well. 三项全能 has no heat text, while 60米, whose venue number 99 does not exist, keeps the bare
    // 在 without size or place.
    const struct {
        const char *name, *prelims, *multiplier, *heat, *kind;
    } cases[] = {
        {"100米", "√", "1倍", "8道在直道", "个人单项"},
        {"800米", "", "1倍", "16人/组在弯道", "个人单项"},
        {"跳远", "", "1倍", "15人/组在跳远沙坑", "个人单项"},
        {"4×100米接力", "", "2倍", "8道在弯道", "团体赛"},
        {"迎面接力", "", "2倍", "8道在直道", "混团体赛"},
        {"三项全能", "", "2倍", "", "个人全能"},
        {"60米", "√", "1倍", "在", "个人单项"},
    };
    for (const auto &c : cases) {
        const auto e = find(QString::fromUtf8(c.name));
        EXPECT_EQ(e.prelims, QString::fromUtf8(c.prelims)) << c.name;
        EXPECT_EQ(e.multiplier, QString::fromUtf8(c.multiplier)) << c.name;
        EXPECT_EQ(e.heatSize, QString::fromUtf8(c.heat)) << c.name;
        EXPECT_EQ(e.kind, QString::fromUtf8(c.kind)) << c.name;
        EXPECT_EQ(e.minusOne, "√") << c.name;
        EXPECT_FALSE(e.ticked);
    }
    // The 团体赛 4×100米接力 stays out of this list. Bars stand at both ends, even around a single name.
    EXPECT_EQ(wizard::mixedTeamList(events), "|迎面接力|");
}

// Events 100米 (lanes), 跳远, 迎面接力 (mixed) and 五项全能 (five components, one
// of them 100米) for a grade group with both sexes.
class CompetitionsTest : public DataFileTest {
protected:
    void SetUp() override
    {
        // The base set-up provides the data file, and the catalogue must be extended before it is
        // read into events and groups.
        DataFileTest::SetUp();
        addCatalogue();
        events = wizard::catalogueEvents();
        // Assigns the tick of each event, so the selection does not depend on what the catalogue
        // presets.
        for (auto &e : events)
            e.ticked = QStringList{"100米", "跳远", "迎面接力", "五项全能"}.contains(e.name);
        groups = wizard::catalogueGroups();
        groups[1].ticked = true;  // 初中
        groups[1].places = "6名";
        groups[1].scoring = "8分制";
        // Made after the group is ticked, since competitionGroups gives one list per sex of a
        // ticked group: lists[0] is 初中 men, lists[1] 初中 women.
        lists = wizard::competitionGroups(groups);
    }
    // Joins two columns of each built row in row order; columns 0 and 1 are the event and the
    // group.
    QStringList labels(const wizard::BuildResult &b, int a, int c)
    {
        QStringList out;
        for (const auto &r : b.rows)
            out << r.col[a] + "/" + r.col[c];
        return out;
    }
    std::vector<wizard::EventChoice> events;
    std::vector<wizard::GroupChoice> groups;
    std::vector<wizard::GroupEvents> lists;
};

TEST_F(CompetitionsTest, OrderPrelimsPlacesAndMixedTeams)
{
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].label, "初中 男子组");
    EXPECT_EQ(lists[1].label, "初中 女子组");
    // The men choose three events. The women's 五项全能 is replaced by its five components, among them
    // 800米, 跳高 and 铅球, which are not ticked themselves. With 迎面接力 merged into one row that makes
    // nine: two for 100米, one for the men's 跳远, one mixed team and five components.
    lists[0].list = "100米;跳远;迎面接力;";
    lists[1].list = "100米;迎面接力;五项全能;";
    const auto b = wizard::buildCompetitions(events, groups, lists);
    ASSERT_EQ(b.error, 0);
    // Catalogue order; 100米 itself before its use as a component; a mixed
    // team once, under the bare grade-group name.
    EXPECT_EQ(labels(b, 0, 1),
              QStringList({"100米/初中 男子组", "100米/初中 女子组", "100米-五项全能/初中 女子组",
                           "800米-五项全能/初中 女子组", "迎面接力/初中", "跳高-五项全能/初中 女子组",
                           "跳远/初中 男子组", "跳远-五项全能/初中 女子组", "铅球-五项全能/初中 女子组"}));
    const auto &sprint = b.rows[0].col;
    EXPECT_EQ(QStringList({sprint[2], sprint[3], sprint[4], sprint[5], sprint[6], sprint[7], sprint[8], sprint[9]}),
              QStringList({"√", "8人", "6名", "√", "8道在直道", "8分制", "1倍", "0"}));
    // 100米 as a component loses its prelims and takes 2倍 instead of its own 1倍. The last column
    // holds 22, the catalogue number (KZ91) of 五项全能; a competition in its own right has 0 there.
    const auto &component = b.rows[2].col;
    EXPECT_EQ(QStringList({component[2], component[3], component[4], component[6], component[8], component[9]}),
              QStringList({"", "", "6名", "8道在直道", "2倍", "22"}));
    const auto &jump = b.rows[6].col;
    EXPECT_EQ(QStringList({jump[2], jump[3], jump[4]}), QStringList({"", "", "6名"}));

    // Places above the heat size: the final takes the heat size.
    groups[1].places = "10名";
    // buildCompetitions takes the places from groups on each call, so the lists made in SetUp need
    // no rebuilding after the change.
    EXPECT_EQ(wizard::buildCompetitions(events, groups, lists).rows[0].col[4], "8名");
    // A mixed team chosen by the women alone gives no competition.
    lists[0].list = "100米;";
    // lists[1] still names 迎面接力, so its absence shows that the single row of a mixed team depends
    // on the men's list.
    EXPECT_FALSE(labels(wizard::buildCompetitions(events, groups, lists), 0, 1).join(",").contains("迎面接力"));
}

TEST_F(CompetitionsTest, BrokenCombinedEventIsAnErrorNotAnExit)
{
    lists[0].list = "五项全能;";
    lists[1].list = "五项全能;";
    // Leaves 五项全能 with component 2 at most, while its own catalogue row stays in place.
    db().exec("DELETE FROM DAKZ18 WHERE KZ123 = 22 AND KZ124 <> 2");
    auto b = wizard::buildCompetitions(events, groups, lists);
    EXPECT_EQ(b.error, 34901);
    EXPECT_EQ(b.message, "发现错误，错误号：34901");
    // An error discards the whole result; the caller gets no partial list.
    EXPECT_TRUE(b.rows.empty());
    // events still holds the name 五项全能 read in SetUp, so after the rename no catalogue row matches
    // it. The components are still missing as well, and getting 8829 instead of 34901 shows that
    // the name is looked up first.
    db().exec("UPDATE DAKZ8 SET KZ88 = '五项' WHERE KZ91 = 22");
    b = wizard::buildCompetitions(events, groups, lists);
    EXPECT_EQ(b.error, 8829);
    EXPECT_EQ(b.message, "错误号：8829");
}

// --- storing ----------------------------------------------------------------------

class StoreTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        addCatalogue();
    }
    // Two grade groups that make three competition groups: 小学 men and women as 1 and 2, 初中 men as
    // 3. The values set on 小学 reappear in DAKZ6 as KZ106 4, KZ101 1 and KZ104 2, where 初中 has the
    // defaults 8, 0 and 0.
    kz::test::MeetSetup smallMeet()
    {
        kz::test::MeetSetup s;
        s.events = {"100米", "4×100米接力", "迎面接力", "三项全能"};
        kz::test::GroupSetup primary("小学");
        primary.perClass = 4;
        primary.equalBonus = 1;
        primary.breakBonus = 2;
        kz::test::GroupSetup junior("初中");
        junior.women = false;
        s.groups = {primary, junior};
        return s;
    }
    // One text per table that storing a meet fills, such as DAKZ7:1 after the first meet. Compared
    // before and after a failed store, it shows whether rows were left behind.
    QStringList tables()
    {
        QStringList out;
        for (const char *t : {"DAKZ7", "DAKZ2", "DAKZ6", "DAKZ16", "DAKZ20", "DAKZ5"})
            out << QString("%1:%2").arg(t).arg(count(t));
        return out;
    }
};

TEST_F(StoreTest, RowsOfASmallMeet)
{
    const int meet = kz::test::createMeet(smallMeet());
    EXPECT_EQ(meet, 1);
    EXPECT_EQ(rows("SELECT KZ20, KZ21, KZ22, KZ23, KZ24, KZ25, KZ26, KZ27, KZ28 FROM DAKZ7 ORDER BY rowid"),
              QStringList({"1|实验中学|测试运动会|0|2|2026-10-11|13:00-17:00|学校运动会|08:00-11:00"}));
    // Components of the combined event come along (KZ137 = 1), in catalogue order.
    EXPECT_EQ(rows("SELECT KZ45, KZ43, KZ42, KZ137 FROM DAKZ2 WHERE KZ44 = 1 ORDER BY KZ45"),
              QStringList({"1|60米|8道在直道|1", "2|100米|8道在直道|0", "3|4×100米接力|8道在弯道|0",
                           "4|迎面接力|8道在直道|0", "5|立定跳远|20人/组在立定跳远区|1", "6|掷垒球|15人/组在投掷场|1",
                           "7|三项全能||0"}));
    EXPECT_EQ(rows("SELECT KZ100, KZ96, KZ105, KZ106, KZ102, KZ97, KZ138, KZ101, KZ104 FROM DAKZ6 "
                   "WHERE KZ99 = 1 ORDER BY KZ100"),
              QStringList({"1|小学|1|4|2|2|3|1|2", "2|小学|2|4|2|2|3|1|2", "3|初中|1|8|2|2|3|0|0"}));
    // Seventeen rows: five events for three groups each, plus 迎面接力 once per grade group, under
    // group 1 for 小学 and 3 for 初中. 三项全能 gets no row of its own. Its components carry 7 in KZ136,
    // its number within this meet (KZ45) and not its catalogue number.
    const QStringList competitions =
        rows("SELECT KZ9, KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ136 FROM DAKZ16 WHERE KZ3 = 1 ORDER BY KZ9");
    EXPECT_EQ(competitions,
              QStringList({"1|1|1|||6名|√|8道在直道|8分制|2倍|7",
                           "2|2|1|||6名|√|8道在直道|8分制|2倍|7",
                           "3|3|1|||6名|√|8道在直道|8分制|2倍|7",
                           "4|1|2|√|8人|6名|√|8道在直道|8分制|1倍|0",
                           "5|2|2|√|8人|6名|√|8道在直道|8分制|1倍|0",
                           "6|3|2|√|8人|6名|√|8道在直道|8分制|1倍|0",
                           "7|1|3|||6名|√|8道在弯道|8分制|2倍|0",
                           "8|2|3|||6名|√|8道在弯道|8分制|2倍|0",
                           "9|3|3|||6名|√|8道在弯道|8分制|2倍|0",
                           "10|1|4|||6名|√|8道在直道|8分制|2倍|0",
                           "11|3|4|||6名|√|8道在直道|8分制|2倍|0",
                           "12|1|5|||6名|√|20人/组在立定跳远区|8分制|2倍|7",
                           "13|2|5|||6名|√|20人/组在立定跳远区|8分制|2倍|7",
                           "14|3|5|||6名|√|20人/组在立定跳远区|8分制|2倍|7",
                           "15|1|6|||6名|√|15人/组在投掷场|8分制|2倍|7",
                           "16|2|6|||6名|√|15人/组在投掷场|8分制|2倍|7",
                           "17|3|6|||6名|√|15人/组在投掷场|8分制|2倍|7"}))
        << competitions.join("\n").toStdString();
    // The snapshot is the same rows.
    EXPECT_EQ(rows("SELECT KZ9, KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ136 FROM DAKZ20 WHERE KZ3 = 1 "
                   "ORDER BY KZ9"),
              competitions);
    // One account per class of the groups taking part, with the password of
    // settings row 4.
    EXPECT_EQ(rows("SELECT KZ120, KZ119, KZ116, KZ115, KZ114, KZ117 FROM DAKZ5 WHERE KZ118 = 1 ORDER BY rowid"),
              QStringList({"1|1|3517|||1", "1|2|3517|||1", "2|1|3517|||1", "3|1|3517|||1", "3|2|3517|||1",
                           "3|3|3517|||1"}));
}

TEST_F(StoreTest, PasswordComesFromTheSetting)
{
    db().exec("UPDATE DAKZ9 SET KZ12 = 2468 WHERE KZ0 = 4");
    const int meet = kz::test::createMeet(smallMeet());
    // DISTINCT leaves a single row only if all accounts of the meet got the same password.
    EXPECT_EQ(rows("SELECT DISTINCT KZ116 FROM DAKZ5 WHERE KZ118 = ? ORDER BY KZ116", {meet}), QStringList({"2468"}));

    // Without the setting no meet is made at all.
    db().exec("DELETE FROM DAKZ9 WHERE KZ0 = 4");
    // Taken after the first meet is stored, so the failed second one must leave that meet's rows
    // in place too.
    const QStringList before = tables();
    auto s = smallMeet();
    s.name = "第二届";
    EXPECT_THROW(kz::test::createMeet(s), wizard::StoreError);
    EXPECT_EQ(tables(), before);
}

TEST_F(StoreTest, NextIdAndLeftoversOfAReusedId)
{
    const int first = kz::test::createMeet(smallMeet());
    auto s = smallMeet();
    s.name = "第二届";
    const int second = kz::test::createMeet(s);
    EXPECT_EQ(second, first + 1);
    // Meet 2 deleted (its snapshot stays, as deletion leaves it): the next
    // meet takes id 2 again and none of the old rows survive.
    db().exec("DELETE FROM DAKZ7 WHERE KZ20 = 2");
    // A stray account of meet 2 for a class 9 that no grade here has, so it can be recognised if
    // it survives.
    db().exec("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) VALUES('', '旧', 'x', 1, 2, 9, 9)");
    s.name = "第三届";
    // One event that the deleted meet did not have: an old event row left under id 2 would show up
    // beside 跳远.
    s.events = {"跳远"};
    // The new id follows DAKZ7 alone; rows still carrying 2 in the other tables do not push it to
    // 3.
    EXPECT_EQ(kz::test::createMeet(s), 2);
    EXPECT_EQ(rows("SELECT DISTINCT KZ43 FROM DAKZ2 WHERE KZ44 = 2 ORDER BY KZ43"), QStringList({"跳远"}));
    // 跳远 for three groups makes three snapshot rows, so the 17 old ones must be gone.
    EXPECT_EQ(rows("SELECT count(*) FROM DAKZ20 WHERE KZ3 = 2 ORDER BY 1"), QStringList({"3"}));
    EXPECT_EQ(rows("SELECT count(*) FROM DAKZ5 WHERE KZ118 = 2 AND KZ119 = 9 ORDER BY 1"), QStringList({"0"}));
    // Meet 1 is untouched.
    EXPECT_EQ(rows("SELECT count(*) FROM DAKZ16 WHERE KZ3 = 1 ORDER BY 1"), QStringList({"17"}));
}

TEST_F(StoreTest, GuardsRollEverythingBack)
{
    kz::test::createMeet(smallMeet());
    const QStringList before = tables();

    // Error 121: a competition whose event is not among the meet's events.
    wizard::MeetPlan plan;
    // The plan is put together by hand, because the rows built from lists would not name an event
    // the meet lacks.
    plan.name = "坏的";
    plan.startDate = "2026-10-11";
    plan.events = wizard::catalogueEvents();
    plan.events[1].ticked = true;  // 100米
    plan.groups = wizard::catalogueGroups();
    plan.groups[0].ticked = true;
    wizard::CompetitionRow row;
    row.col[0] = "跳远";
    row.col[1] = "小学 男子组";
    // 0 marks a competition that is no component, which leaves the unknown event as the fault in
    // this row.
    row.col[9] = "0";
    plan.competitions = {row};
    try {
        wizard::storeMeet(plan);
        // Reached only if storeMeet returns without throwing.
        FAIL();
    } catch (const wizard::StoreError &e) {
        EXPECT_EQ(e.code(), 121);
        EXPECT_EQ(e.message(), "发生的不可预知的错误，错误信息：121");
    }
    EXPECT_EQ(tables(), before);

    // Error 1102: a grade group without grades.
    plan.competitions.clear();
    // With the bad competition cleared, the missing grades of 高中 are what stops the store now.
    plan.groups[2].ticked = true;  // 高中
    try {
        wizard::storeMeet(plan);
        FAIL();
    } catch (const wizard::StoreError &e) {
        EXPECT_EQ(e.code(), 1102);
        EXPECT_EQ(e.message(), "错误1102，请联系开发者。");
    }
    EXPECT_EQ(tables(), before);

    // A ticked group with neither sex is no competition group and needs no grades.
    plan.groups[2].men = plan.groups[2].women = false;
    // The same plan now goes through, even with an empty list of competitions. Just the two sexes
    // of 小学 reach DAKZ6.
    const int meet = wizard::storeMeet(plan);
    EXPECT_EQ(rows("SELECT KZ96 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {meet}),
              QStringList({"小学", "小学"}));
}

TEST_F(StoreTest, ReinitialiseRestoresTheSnapshot)
{
    const int meet = kz::test::createMeet(smallMeet());
    // Read straight after creation, when DAKZ16 and its snapshot DAKZ20 hold the same rows; the
    // later comparison relies on that.
    const QStringList snapshot = rows("SELECT * FROM DAKZ16 WHERE KZ3 = ? ORDER BY KZ9", {meet});
    const QStringList accounts = rows("SELECT * FROM DAKZ5 WHERE KZ118 = ? ORDER BY KZ120, KZ119", {meet});
    EXPECT_GT(kz::test::fillAthletes(meet, 3, 2), 0);
    // What registration and the schedule would have changed meanwhile.
    db().exec("UPDATE DAKZ5 SET KZ115 = '张老师', KZ116 = 'abc' WHERE KZ118 = ?", {meet});
    db().exec("UPDATE DAKZ16 SET KZ1 = '', KZ10 = '' WHERE KZ3 = ?", {meet});
    // Competition 99 is not in the snapshot, so restoring has to remove rows as well as reset
    // changed ones.
    db().exec("INSERT INTO DAKZ16(KZ3, KZ9, KZ8, KZ11) VALUES(?, 99, 1, 1)", {meet});
    db().exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(3, 1, ?, 3)", {meet});
    // A row in DAKZ4 alone is no result: this one has 弃权 in KZ33 and nothing in KZ36, and
    // re-initialising still goes through. The later row with 1234 in KZ36 blocks it.
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ33) VALUES(1, 1, 1, ?, '弃权')", {meet});
    db().exec("INSERT INTO DAKZ19(KZ125, KZ126) VALUES(?, 1)", {meet});

    EXPECT_EQ(kz::meetstore::reinitMeet(Module1::db(), meet), kz::meetstore::ReinitResult::Done);
    EXPECT_EQ(rows("SELECT * FROM DAKZ16 WHERE KZ3 = ? ORDER BY KZ9", {meet}), snapshot);
    EXPECT_EQ(rows("SELECT * FROM DAKZ5 WHERE KZ118 = ? ORDER BY KZ120, KZ119", {meet}), accounts);
    for (const char *t : {"DAKZ15", "DAKZ3", "DAKZ1", "DAKZ4", "DAKZ19"})
        EXPECT_EQ(count(t), 0) << t;
    // The meet's seven events and three groups stay; what is emptied are athletes, entries and the
    // tables filled afterwards.
    EXPECT_EQ(count("DAKZ2"), 7);
    EXPECT_EQ(count("DAKZ6"), 3);

    // A result blocks it, a closed meet too; nothing changes.
    kz::test::fillAthletes(meet, 1, 1);
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36) VALUES(1, 1, 1, ?, 1234)", {meet});
    EXPECT_EQ(kz::meetstore::reinitMeet(Module1::db(), meet), kz::meetstore::ReinitResult::HasResults);
    // The athletes had to be filled in again, since the first re-initialising emptied DAKZ15. That
    // they are still there shows the refusal came before any clearing.
    EXPECT_GT(count("DAKZ15"), 0);
    // Removes the result so that the closed mark alone, KZ23 = 1, causes the next refusal.
    db().exec("DELETE FROM DAKZ4");
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    EXPECT_EQ(kz::meetstore::reinitMeet(Module1::db(), meet), kz::meetstore::ReinitResult::Closed);
    EXPECT_GT(count("DAKZ15"), 0);
    // No meet: nothing to do.
    EXPECT_EQ(kz::meetstore::reinitMeet(Module1::db(), 0), kz::meetstore::ReinitResult::Done);
}

// --- the fixture ------------------------------------------------------------------

TEST_F(StoreTest, FixtureAthletesEntriesAndLookups)
{
    const int meet = kz::test::createMeet(smallMeet());
    // The expected ids are those listed in RowsOfASmallMeet, as the meet is the same. 0 means
    // there is no such competition: 60米 exists here only inside 三项全能 and is found when that name
    // is given, and 初中 has no women.
    EXPECT_EQ(kz::test::competitionId(meet, "100米", "小学", 2), 5);
    EXPECT_EQ(kz::test::competitionId(meet, "迎面接力", "初中", 1), 11);
    EXPECT_EQ(kz::test::competitionId(meet, "60米", "小学", 2, "三项全能"), 2);
    EXPECT_EQ(kz::test::competitionId(meet, "60米", "小学", 2), 0);
    EXPECT_EQ(kz::test::competitionId(meet, "100米", "初中", 2), 0);

    // 小学: 3 classes x 2 sexes x 2 athletes; 初中: 3 classes x men x 2.
    EXPECT_EQ(kz::test::fillAthletes(meet, 2, 1), 18);
    // A made name consists of grade, class, sex and a running number. KZ54, KZ55 and KZ56 hold
    // sex, class and grade.
    EXPECT_EQ(rows("SELECT KZ51, KZ54, KZ55, KZ56 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ57 LIMIT 2", {meet}),
              QStringList({"五1班男1|1|1|1", "五1班男2|1|1|1"}));
    // Only individual events that are not components: 100米 is the one here.
    EXPECT_EQ(rows("SELECT DISTINCT KZ82 FROM DAKZ3 WHERE KZ83 = ? ORDER BY KZ82", {meet}),
              QStringList({"4", "5", "6"}));
    kz::test::numberAthletes(meet, 4);
    // The numbers are padded to four digits, so the smallest and largest text are also the first
    // and last of the 18 athletes.
    EXPECT_EQ(rows("SELECT min(KZ50), max(KZ50) FROM DAKZ15 WHERE KZ53 = ? ORDER BY 1", {meet}),
              QStringList({"0001|0018"}));
    const int a = kz::test::addAthlete(meet, kz::test::gradeId("初一"), 2, 1, "张三");
    // Follows the 18 athletes filled in above.
    EXPECT_EQ(a, 19);
    // Competition 6 is 100米 for 初中 men, which fits this athlete's grade and sex.
    kz::test::enter(meet, a, 6);
    EXPECT_EQ(rows("SELECT count(*) FROM DAKZ3 WHERE KZ84 = 19 ORDER BY 1"), QStringList({"1"}));
    // An event name the catalogue lacks makes the fixture throw, so a misspelt name in a test
    // cannot pass as a smaller meet.
    EXPECT_THROW(kz::test::createMeet([] {
                     kz::test::MeetSetup s;
                     s.events = {"没有这个项目"};
                     return s;
                 }()),
                 std::runtime_error);
}

}  // namespace
}  // namespace createmeet_test
