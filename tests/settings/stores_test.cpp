// The window-free stores of the settings pages: their refusals, and that a
// write of several rows happens all or not at all.
#include "settings/catalogue.h"
#include "settings/eventstore.h"
#include "settings_fixture.h"

namespace stores_test {
namespace {

using namespace settingstest;
using namespace kz::settings;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class StoresTest : public SettingsTest {};

TEST_F(StoresTest, AddGradeRefusesTakenNamesAndWritesNothing)
{
    addGroup(1, "小学组");
    addGrade(1, "一年级", "一", 3, 1);
    // The third case has both names taken and expects NameTaken, which fixes the order of the
    // checks: the full name is looked at before the short one.
    const struct {
        const char *name;
        const char *shortName;
        NewGradeResult want;
    } cases[] = {
        {"一年级", "初", NewGradeResult::NameTaken},
        {"初一", "一", NewGradeResult::ShortNameTaken},
        {"一年级", "一", NewGradeResult::NameTaken},
    };
    for (const auto &c : cases) {
        // Meet 0 means no meet is open, so only the catalogue is involved here.
        EXPECT_EQ(kz::settings::addGrade(db(), 0, {c.name, c.shortName, 4, "班", "", 1}), c.want) << c.name;
        // Checked after each refusal, so a row written before the check failed would show at once.
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ13"), 1) << c.name;
    }
    EXPECT_EQ(kz::settings::addGrade(db(), 0, {"初一", "初", 4, "班", "", 1}), NewGradeResult::Added);
    EXPECT_EQ(count("SELECT KZ111 FROM DAKZ13 WHERE KZ107 = '初一'"), 4);
}

TEST_F(StoresTest, AddGradeWithAccountsIsAllOrNothing)
{
    addGroup(1, "小学组");
    addMeet(1, "春季运动会");
    // The new grade belongs to group 1, and this row brings that group into the meet; it is the
    // reason accounts are made for the grade.
    addCompetitionGroup(1, 1, "小学组");
    EXPECT_EQ(kz::settings::addGrade(db(), 1, {"二年级", "二", 3, "班", "", 1}), NewGradeResult::Added);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5"), 3) << "one account per class of the meet's grade";

    // Without the password setting no account can be made: the grade stays out too.
    db().exec("UPDATE DAKZ9 SET KZ12 = NULL WHERE KZ0 = 4");
    // The grade needs accounts for two classes, but the password they start with is now null. The
    // error must reach the caller, and the counts below show that the grade row did not stay
    // behind.
    EXPECT_THROW(kz::settings::addGrade(db(), 1, {"三年级", "三", 2, "班", "", 1}), kz::db::Error);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13 WHERE KZ107 = '三年级'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5"), 3);
    // No open meet: no account is asked for.
    EXPECT_EQ(kz::settings::addGrade(db(), 0, {"三年级", "三", 2, "班", "", 1}), NewGradeResult::Added);
}

TEST_F(StoresTest, AddGradeGivesAClosedMeetNoAccount)
{
    addGroup(1, "小学组");
    addMeet(1, "春季运动会", true);
    addCompetitionGroup(1, 1, "小学组");
    // The id of the closed meet is passed on purpose: the store itself has to notice that it is
    // closed, add the grade and leave out the accounts.
    EXPECT_EQ(kz::settings::addGrade(db(), 1, {"二年级", "二", 3, "班", "", 1}), NewGradeResult::Added);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13 WHERE KZ107 = '二年级'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5"), 0) << "a closed meet is read-only";
}

TEST_F(StoresTest, DeletingAGradeGroupTakesItsGradesOnly)
{
    addGroup(1, "小学组");
    addGroup(2, "中学组");
    addGrade(1, "一年级", "一", 3, 1);
    addGrade(2, "二年级", "二", 3, 1);
    addGrade(3, "初一", "初", 3, 2);
    // Group 2 and its grade are there to show that the deletion goes by the group's id: of three
    // grades the two of group 1 go.
    deleteGradeGroup(db(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ17"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13"), 1);
    EXPECT_EQ(text("SELECT KZ107 FROM DAKZ13"), "初一");
}

TEST_F(StoresTest, SaveEventWithAVanishedComponentWritesNothing)
{
    const qint64 events = count("SELECT count(*) FROM DAKZ8");
    const qint64 links = count("SELECT count(*) FROM DAKZ18");
    EventInput in;
    in.name = "新三项";
    in.adding = true;
    in.combined = true;
    in.kind = 3;
    in.unit = "分";
    in.sortOrder = 2;
    in.ties = 1;
    // The first component exists and the second does not, so a save that wrote rows as it went
    // would leave an event or a link behind.
    in.components = QStringList{"60米", "不存在的项目"};
    EXPECT_EQ(saveEvent(db(), in), SaveEventResult::MissingComponent);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ8"), events);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ18"), links);

    // The same component twice is no error: it is saved as one link, hence links + 1 below.
    in.components = QStringList{"60米", "60米"};
    EXPECT_EQ(saveEvent(db(), in), SaveEventResult::Saved);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ18"), links + 1) << "a component is linked once";
    // The input still says adding, and its name is now taken by the save just above.
    EXPECT_EQ(saveEvent(db(), in), SaveEventResult::AlreadyExists);
    // Without adding, the save is a change of an existing event, so an unknown name is reported
    // and not created.
    in.adding = false;
    in.name = "没有这项";
    EXPECT_EQ(saveEvent(db(), in), SaveEventResult::Missing);
}

TEST_F(StoresTest, LeftoverComponentRowsGoOnlyWhenNoCombinedEventUsesTheEvent)
{
    // Event 950 is a component of combined event 900 (gone) and of 901.
    db().exec("INSERT INTO DAKZ8(KZ91, KZ88, KZ86) VALUES(950, '单项', 1)");
    db().exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(900, 950)");
    // A second link of the vanished event 900, to another component. It shows later that all rows
    // of 900 are cleared, not just those naming 950.
    db().exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(900, 2)");
    // Event 901 has its own row in DAKZ8 and so counts as a live user of 950; 900 has links only.
    db().exec("INSERT INTO DAKZ8(KZ91, KZ88, KZ86) VALUES(901, '两项', 3)");
    db().exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(901, 950)");
    EXPECT_EQ(clearLeftoverComponentRows(db(), 950), ComponentUse::InUse);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ18 WHERE KZ123 = 900"), 2) << "nothing goes while in use";

    // Deleting the combined event also removes its links, which frees 950 from its last live user.
    deleteEvent(db(), 901);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ18 WHERE KZ123 = 901"), 0);
    EXPECT_EQ(clearLeftoverComponentRows(db(), 950), ComponentUse::Free);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ18 WHERE KZ123 = 900"), 0) << "the gone event's rows all go";
}

}  // namespace
}  // namespace stores_test
