// The meet administration buttons of the advanced page.
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "desktop/module1.h"
#include "core/random.h"
#include "meetfixture.h"
#include "settings/sysset.h"
#include "platform/ui/ui.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace meetadmin_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;

// The six letters every confirmation draws while the source gives 0.5.
const QString letters = "NNNNNN";

// Runs the buttons of the settings window against one small meet: three events and one group whose
// single grade has two classes. The buttons work on the meet held in Module1, so SetUp loads it
// there before a test starts.
class MeetAdminTest : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        // The base call comes first because createMeet and loadydh below both need the connected
        // data file.
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远", "4×100米接力"};
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 2}})};
        meet = kz::test::createMeet(setup);
        // loadydh picks the current meet from the data file; the assertion after it stops the test
        // if that is not the meet just created, since the clicks would then work on another one
        // than count() looks at.
        Module1::loadydh();
        ASSERT_EQ(Module1::ydhid, meet);
    }
    // Binds the meet to the statement, which therefore needs exactly one placeholder. It returns
    // the first value of the first row, so it reads a plain column as well as a count.
    qint64 count(const char *sql) { return db().query(sql, {meet}).scalar().toInt(); }

    // One round of competition 1 with one heat row per athlete.
    void schedule(bool withResult, bool withMark)
    {
        db().exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) "
                  "VALUES(1, '9:00', 1, ?, '6名', 1, '2人/1组', 3)",
                  {meet});
        // The heat rows come from the athletes already stored, so fillAthletes has to run before
        // this helper; without athletes no heat row is written.
        const auto athletes = db().query("SELECT KZ57 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ57", {meet});
        int lane = 0;
        for (const auto a : athletes) {
            ++lane;
            // KZ33 takes the status mark and KZ36 the result, and both stay null unless asked for.
            // With withResult only lane 1 gets a value (12034), which shows that a single result
            // is enough to block an action.
            db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ33, KZ34, KZ35, KZ36, KZ37) VALUES(1, ?, ?, 1, ?, ?, ?)",
                      {a["KZ57"].toInt(), withMark ? kz::db::Value("弃权") : kz::db::Value(), meet,
                       withResult && lane == 1 ? kz::db::Value(12034) : kz::db::Value(), lane});
        }
        db().exec("INSERT INTO DAKZ19(KZ125, KZ126, KZ131, KZ132) VALUES(?, 1, 1, 1)", {meet});
    }

    int meet = 0;
    // As a member it holds from before SetUp until the fixture is destroyed, so the letters drawn
    // by a click are known in advance. N stands 13 places after A, half of the 26 letters.
    kz::rnd::ScopedSource half{[] { return 0.5; }};
};

TEST_F(MeetAdminTest, TypedLettersMustMatchExactly)
{
    kz::test::fillAthletes(meet, 1, 1);
    // Wrong case, a trailing space and an empty entry must all fail, so the input is neither
    // trimmed nor compared without regard to case.
    for (const QString &typed : {QString("nnnnnn"), letters + " ", QString()}) {
        Script s;
        // The answers are used in the order the boxes appear: the question, the letters, then the
        // message that refuses.
        s << kz::ui::reply(Answer::Yes) << kz::ui::input(typed) << kz::ui::reply(Answer::Ok);
        sysset w;
        w.Command5_Click();
        EXPECT_EQ(s.messages().last(), "输入字母有误，无法继续操作！");
        EXPECT_GT(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?"), 0);
    }
    Script s;
    // Cancelling differs from confirming an empty entry: the action ends without the message about
    // wrong letters, so no third answer is queued.
    s << kz::ui::reply(Answer::Yes) << kz::ui::inputCancel();
    sysset w;
    w.Command5_Click();
    EXPECT_EQ(s.messages().size(), 1);  // the question only
    ASSERT_EQ(s.log()[1].kind, kz::ui::Shown::Kind::Input);
    // The prompt has to show the letters it expects, after a blank line, or the user could not
    // type them.
    EXPECT_TRUE(s.log()[1].text.endsWith("\n\n" + letters));
}

TEST_F(MeetAdminTest, DeleteScheduleKeepsEntriesAndIsBlockedByAResult)
{
    kz::test::fillAthletes(meet, 1, 1);
    schedule(false, true);  // status marks alone do not block
    Module1::calcydhzt();
    // Taken before the click, so that the comparison below proves the athletes' entries outlive
    // the schedule.
    const qint64 entries = count("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ?");
    {
        Script s;
        s << kz::ui::reply(Answer::Yes) << kz::ui::input(letters) << kz::ui::reply(Answer::Ok);
        sysset w;
        w.Command13_Click();
        EXPECT_EQ(s.messages().last(), "竞赛日程与分组分道安排已删除！您需要重新安排竞赛日程！");
    }
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ19 WHERE KZ125 = ?"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ?"), entries);
    EXPECT_EQ(Module1::fzzt, 0);
    EXPECT_EQ(Module1::rczt, 0);

    // The athletes are still there after the deletion, so the same helper can draw the heats
    // again, this time with one result in lane 1.
    schedule(true, false);
    Script s;
    s << kz::ui::reply(Answer::Yes) << kz::ui::input(letters) << kz::ui::reply(Answer::Ok);
    sysset w;
    w.Command13_Click();
    EXPECT_EQ(s.messages().last(), "发现有比赛成绩，无法删除！");
    EXPECT_GT(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?"), 0);
}

TEST_F(MeetAdminTest, InitialiseRestoresTheMeetAsCreated)
{
    // A snapshot of the competitions as created, taken before anything is changed; the rows after
    // the click are compared with it.
    const auto competitions = db().query("SELECT * FROM DAKZ16 WHERE KZ3 = ? ORDER BY KZ9", {meet});
    kz::test::fillAthletes(meet, 2, 2);
    // Spoils a password and a leader's name in the accounts, and the next statement two columns of
    // the competitions, so the test fails if initialising merely deletes rows and leaves these as
    // they are.
    db().exec("UPDATE DAKZ5 SET KZ116 = 'changed', KZ115 = '王老师' WHERE KZ118 = ?", {meet});
    db().exec("UPDATE DAKZ16 SET KZ1 = '', KZ10 = '' WHERE KZ3 = ?", {meet});
    schedule(false, true);
    Script s;
    s << kz::ui::reply(Answer::Yes) << kz::ui::input(letters) << kz::ui::reply(Answer::Ok);
    sysset w;
    w.Command5_Click();
    EXPECT_EQ(s.messages().last(), "本次运动会已成功初始化，恢复到刚新建立运动会的状态。请重新开始报名工作！");
    for (const char *table : {"SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?", "SELECT count(*) FROM DAKZ3 WHERE KZ83 = ?",
                              "SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", "SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?",
                              "SELECT count(*) FROM DAKZ19 WHERE KZ125 = ?"})
        EXPECT_EQ(count(table), 0) << table;
    // Same order as the snapshot, so that index i means the same competition in both results.
    const auto after = db().query("SELECT * FROM DAKZ16 WHERE KZ3 = ? ORDER BY KZ9", {meet});
    // Must be an assertion that ends the test: the loop below indexes both results by the same i.
    ASSERT_EQ(after.size(), competitions.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        for (const QString &col : competitions.columns())
            EXPECT_EQ(after[i][col].toText(), competitions[i][col].toText()) << col.toStdString();
    // Two classes of one grade: one account each, default password, no leaders.
    const auto accounts = db().query("SELECT KZ115, KZ116 FROM DAKZ5 WHERE KZ118 = ? ORDER BY KZ119", {meet});
    ASSERT_EQ(accounts.size(), 2u);
    for (const auto a : accounts) {
        EXPECT_EQ(a["KZ115"].toText(), "");
        EXPECT_EQ(a["KZ116"].toText(), Module1::defaultpassword().value());
    }
    EXPECT_EQ(Module1::bmjindu, 0);
    // With no athlete left there is nothing to number, and bhzt has the same value the closing
    // test uses for a completed phase.
    EXPECT_EQ(Module1::bhzt, 2);
}

TEST_F(MeetAdminTest, InitialiseIsBlockedByAResult)
{
    kz::test::fillAthletes(meet, 1, 1);
    schedule(true, false);
    Script s;
    s << kz::ui::reply(Answer::Yes) << kz::ui::input(letters) << kz::ui::reply(Answer::Ok);
    sysset w;
    w.Command5_Click();
    EXPECT_EQ(s.messages().last(), "无法初始化有比赛成绩的运动会！");
    EXPECT_GT(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?"), 0);
}

TEST_F(MeetAdminTest, CloseNeedsEveryPhaseAndEveryResult)
{
    kz::test::fillAthletes(meet, 1, 1);
    // Numbers are given before the heats are drawn, and loadydh then reads the state of the phases
    // from the data, so that the missing schedule is what refuses the first attempt.
    kz::test::numberAthletes(meet);
    schedule(false, false);
    Module1::loadydh();
    // Answers one attempt that is expected to be refused; the last Ok is for the refusing message.
    // The successful attempt further down queues its own answers because no message follows it.
    const auto run = [&](Script &s) {
        s << kz::ui::reply(Answer::Yes) << kz::ui::input(letters) << kz::ui::reply(Answer::Ok);
        sysset w;
        w.Command17_Click();
    };
    // Heats drawn but not every competition scheduled.
    {
        Script s;
        run(s);
        EXPECT_EQ(s.messages().last(), "无法关闭未完成的运动会！");
    }
    // Pretend every phase is complete: the heat rows still lack results.
    Module1::bmjindu = 100;
    Module1::bhzt = 2;
    Module1::rczt = 2;
    Module1::fzzt = 2;
    {
        Script s;
        run(s);
        EXPECT_EQ(s.messages().last(), "该运动会还有运动员未录入成绩，无法关闭该运动会！");
    }
    // A status mark counts in place of a result, so once all heat rows carry one nothing is left
    // to enter.
    db().exec("UPDATE DAKZ4 SET KZ33 = '弃权' WHERE KZ35 = ?", {meet});
    {
        Script s;
        s << kz::ui::reply(Answer::Yes) << kz::ui::input(letters);
        sysset w;
        w.Command17_Click();
        // Both answers were used, so the click got as far as the letters and did not stop earlier.
        EXPECT_EQ(s.pending(), 0u);
    }
    EXPECT_TRUE(Module1::ydhclosed);
    // The closing must be in the data file too and not just in Module1: KZ23 of the meet's row is
    // read here, not a count.
    EXPECT_EQ(count("SELECT KZ23 FROM DAKZ7 WHERE KZ20 = ?"), 1);
    // Closed now: the other actions refuse at once.
    for (auto action : {&sysset::Command5_Click, &sysset::Command13_Click, &sysset::Command17_Click}) {
        Script s;
        // A single Ok is queued because a closed meet is refused before any question or letters.
        s << kz::ui::reply(Answer::Ok);
        sysset w;
        (w.*action)();
        EXPECT_TRUE(s.messages().last() == "本次运动会已关闭，不能修改！" ||
                    s.messages().last() == "本次运动会已经被关闭！");
    }
    EXPECT_GT(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?"), 0);
}

TEST_F(MeetAdminTest, NoMeetSaysThereIsNothingToDo)
{
    db().exec("DELETE FROM DAKZ7");
    // Loads again after the deletion, or Module1 would still hold the deleted meet.
    Module1::loadydh();
    for (auto action : {&sysset::Command5_Click, &sysset::Command13_Click}) {
        Script s;
        s << kz::ui::reply(Answer::Ok);
        sysset w;
        (w.*action)();
        // Compares the whole list, so a confirming question before the message would fail the test
        // as well.
        EXPECT_EQ(s.messages(), QStringList({"当前未打开任何运动会，没有可以操作的内容。"}));
    }
    Script s;
    s << kz::ui::reply(Answer::Ok);
    sysset w;
    w.Command17_Click();
    // Without a meet this button gives the message for a closed one, unlike the two above.
    EXPECT_EQ(s.messages(), QStringList({"本次运动会已经被关闭！"}));
}

TEST_F(MeetAdminTest, ShowScheduleNeedsCompleteRegistration)
{
    int shown = 0;
    kz::launch::launchers().scheduleView = [&](QWidget *) { ++shown; };
    // 99 is the last value below the limit, so the test fails if nearly complete registration were
    // accepted.
    Module1::bmjindu = 99;
    {
        Script s;
        s << kz::ui::reply(Answer::Ok);
        sysset w;
        w.Command14_Click();
        EXPECT_EQ(s.messages(), QStringList({"运动会报名未结束！"}));
        EXPECT_EQ(shown, 0);
    }
    Module1::bmjindu = 100;
    Script s;
    sysset w;
    w.Command14_Click();
    // The schedule view takes the settings window's place.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // The launchers are shared by the whole program and this one refers to a local variable, so it
    // must be removed before the test returns.
    kz::launch::launchers() = {};
}

TEST_F(MeetAdminTest, ManualRenumberingOpensItsWindow)
{
    QWidget *opener = nullptr;
    kz::launch::launchers().manualNumbering = [&](QWidget *parent) { opener = parent; };
    sysset w;
    w.Command26_Click();
    // The settings window passes itself as parent, not null.
    EXPECT_EQ(opener, &w);
    kz::launch::launchers() = {};
    // Nobody filled the entry: the user is told.
    Script s;
    s << kz::ui::reply(Answer::Ok);
    w.Command26_Click();
    EXPECT_EQ(s.messages(), QStringList({"此项功能尚未提供。"}));
}

}  // namespace
}  // namespace meetadmin_test
