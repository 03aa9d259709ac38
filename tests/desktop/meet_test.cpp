// The current meet, its phase states, the backup import and the worker window.
#include "desktop/globals.h"
#include "desktop/importdata.h"
#include "desktop/jiandu.h"
#include "desktop/meet.h"
#include "core/task.h"
#include "core/tasks/documents.h"
#include "core/tasks/draw.h"
#include "core/tasks/numbering.h"
#include "core/tasks/printjobs.h"
#include "data/datafile.h"
#include "platform/ui/ui.h"
#include "datafixture.h"
#include "logout.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace meet_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;

using kz::test::readAll;

// Checks how the current meet and its phase states are derived from the data file, how a backup
// replaces that file, and how the worker window runs a task. The fixture's helpers write rows into
// the open data file; a test then calls loadydh or calcydhzt and reads the results from the shared
// Module1 fields. Dialogs are answered from a Script whose replies are queued before the call that
// opens them, in the order they will be asked for. Worker tests register a task under a code, run
// it through jiandu, and clear the registry afterwards so that no later test meets it.
class MeetTest : public kz::test::DataFileTest {
protected:

    // The newest-meet test depends on id going into KZ20, not on the order of insertion. A nonzero
    // closed goes into KZ23 and comes back as ydhclosed.
    void addMeet(int id, const QString &name, int closed = 0)
    {
        db().exec("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ24, KZ25, KZ26, KZ27, KZ28) "
                  "VALUES(?, '实验中学', ?, ?, '2', '2026-10-11', '13:00-17:00', '学校运动会', '08:00-11:00')",
                  {id, name, closed});
    }
    // One grade group "初中" with a grade of `classes` classes, and a men's
    // competition group allowing `perClass` athletes per class.
    void addGroups(int meet, int classes, int perClass)
    {
        // The planned number of athletes is classes times perClass: 4 classes of 50 plan for 200.
        // The grade group and the grade rows carry no meet id and the group id is fixed at 1, so a
        // test that calls this again clears the tables first.
        db().exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES('初中', 1, '')");
        db().exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) "
                  "VALUES('初一', 1, 1, '班', ?, '', '初一', 1)",
                  {classes});
        db().exec("INSERT INTO DAKZ6(KZ96, KZ97, KZ99, KZ100, KZ101, KZ102, KZ104, KZ105, KZ106, KZ138) "
                  "VALUES('初中', 2, ?, 1, 0, 2, 0, 1, ?, 0)",
                  {meet, perClass});
    }
    // Athletes get the ids 1 to count, and the first `numbered` of them a three-digit number. The
    // others alternate between Null for odd ids and empty text for even ones, so both forms of "no
    // number" are covered: with 100 athletes and 40 numbered, 41 has Null and 42 has an empty
    // text.
    void addAthletes(int meet, int count, int numbered)
    {
        for (int i = 1; i <= count; ++i)
            db().exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, 1, 1, 1, ?)",
                      {i <= numbered ? kz::db::Value(QString::asprintf("%03d", i))
                                     : (i % 2 ? kz::db::Value() : kz::db::Value("")),
                       QString("运动员%1").arg(i), meet, i});
    }
    // A competition of event `event` (a catalogue name) in group 1.
    void addCompetition(int meet, int id, const QString &event, bool prelims)
    {
        // The meet's event row and the competition row share one id, which keeps KZ8 pointing at
        // the right event. The link to the catalogue is the event's name, so a name the catalogue
        // lacks makes a competition without a catalogue event.
        db().exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('8道在田径场', ?, ?, ?, 0)",
                  {event, meet, id});
        db().exec("INSERT INTO DAKZ16(KZ1, KZ2, KZ3, KZ4, KZ5, KZ6, KZ7, KZ8, KZ9, KZ10, KZ11, KZ136) "
                  "VALUES(?, '1倍', ?, '6名', '', '8道', '8分制', ?, ?, ?, 1, 0)",
                  {prelims ? "√" : "", meet, id, id, prelims ? "8人" : ""});
    }
    // type is 1 for a preliminary, 2 for the final after it and 3 for a direct final. The round's
    // own id goes into KZ71 and its competition into KZ69; mixing them up would attach the round
    // to another competition.
    void addRound(int meet, int id, int competition, int type)
    {
        db().exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) "
                  "VALUES(?, '9:00', ?, ?, '8人', 1, '8人/1组', ?)",
                  {competition, id, meet, type});
    }
    // Events with KZ86 = 3 are the combined ones, which the worker window lists separately, so
    // they are left out here. The order by KZ91 makes repeated calls return the same event.
    QString firstEvent()
    {
        return db().query("SELECT KZ88 FROM DAKZ8 WHERE KZ86 <> 3 ORDER BY KZ91").scalar().toText();
    }
};

TEST_F(MeetTest, NoMeet)
{
    // Values that do not belong to the empty file are planted first, so the checks below fail if
    // loadydh leaves the old meet standing when it finds none.
    Module1::ydhid = 9;
    Module1::ydhname = "旧";
    int refreshed = 0;
    {
        // The listener lives for the first load only. Its destruction ends the connection, so the
        // second load must leave the count at 1, while the first must notify even though there is
        // no meet.
        QObject listener;
        QObject::connect(&Module1::meetNotifier(), &Module1::MeetNotifier::loaded, &listener, [&] { ++refreshed; });
        Module1::loadydh();
    }
    Module1::loadydh();
    EXPECT_EQ(Module1::ydhid, 0);
    EXPECT_EQ(Module1::ydhname, "");
    EXPECT_EQ(refreshed, 1);
    // Without a meet the states read as finished and closed. This differs from a meet without
    // athletes, whose bmjindu is 0.
    EXPECT_EQ(Module1::bmjindu, 100);
    EXPECT_EQ(Module1::bhzt, 2);
    EXPECT_EQ(Module1::fzzt, 2);
    EXPECT_TRUE(Module1::ydhclosed);
}

TEST_F(MeetTest, NewestMeetIsCurrent)
{
    addMeet(1, "春季运动会");
    // The highest id is inserted in the middle and is closed, so neither the last row inserted nor
    // the last open meet would pass for the current one.
    addMeet(3, "秋季运动会", 1);
    addMeet(2, "冬季运动会");
    Module1::loadydh();
    EXPECT_EQ(Module1::ydhid, 3);
    EXPECT_EQ(Module1::ydhname, "秋季运动会");
    EXPECT_EQ(Module1::ydhzbdw, "实验中学");
    EXPECT_EQ(Module1::ydhdate, "2026-10-11");
    EXPECT_TRUE(Module1::ydhclosed);
    // With meet 3 gone the next highest id takes over, and the closed flag must follow it back to
    // false.
    db().exec("DELETE FROM DAKZ7 WHERE KZ20 = 3");
    Module1::loadydh();
    EXPECT_EQ(Module1::ydhid, 2);
    EXPECT_FALSE(Module1::ydhclosed);
}

TEST_F(MeetTest, RegistrationAndNumberingStates)
{
    // bmjindu is athletes over planned places in percent, with a half rounded to the even
    // neighbour: 199 of 200 is 99.5 and gives 100, while 1 of 200 is 0.5 and gives 0. It is not
    // capped, so 3 athletes for 1 place give 300. When every athlete has a number it is 100
    // whatever the ratio, as with 30 of 200.
    struct Case {
        int classes, perClass, athletes, numbered;
        // bhzt is 0 when no athlete has a number, 1 when some have and 2 when all have. No
        // athletes at all also gives 2.
        int bmjindu, bhzt;
    } cases[] = {
        {4, 50, 0, 0, 0, 2},       // no athletes: nothing to number
        {4, 50, 199, 0, 100, 0},   // 99.5 rounds to 100
        {2, 1, 1, 0, 50, 0},       // 50 stays 50
        {200, 1, 1, 0, 0, 0},      // 0.5 rounds to 0
        {4, 50, 100, 40, 50, 1},   // some numbered
        {4, 50, 30, 30, 100, 2},   // all numbered counts as complete
        {1, 1, 3, 0, 300, 0},      // more than planned
    };
    for (const Case &c : cases) {
        // The cases reuse meet 1, group 1 and the athlete ids from 1 up, so rows left from the
        // case before would change both the planned total and the count.
        db().execScript("DELETE FROM DAKZ7; DELETE FROM DAKZ6; DELETE FROM DAKZ13; DELETE FROM DAKZ17; DELETE FROM DAKZ15;");
        addMeet(1, "运动会");
        addGroups(1, c.classes, c.perClass);
        addAthletes(1, c.athletes, c.numbered);
        Module1::loadydh();
        EXPECT_EQ(Module1::bmjindu, c.bmjindu) << c.athletes << "/" << c.classes * c.perClass;
        EXPECT_EQ(Module1::bhzt, c.bhzt) << c.athletes << " numbered " << c.numbered;
    }
}

TEST_F(MeetTest, NoPlannedTotalCountsAsOne)
{
    // No groups are added, so the planned total is 0. It is taken as 1 to avoid a division by
    // zero, and one athlete then makes 100 percent.
    addMeet(1, "运动会");
    addAthletes(1, 1, 0);
    Module1::loadydh();
    EXPECT_EQ(Module1::bmjindu, 100);
}

TEST_F(MeetTest, HeatsAndScheduleStates)
{
    addMeet(1, "运动会");
    addGroups(1, 2, 2);
    const QString ev = firstEvent();
    // Competition 1 has no preliminary and is complete with a single round of type 3. Competition
    // 2 has one and needs both type 1 and type 2.
    addCompetition(1, 1, ev, false);
    addCompetition(1, 2, ev, true);
    // loadydh has to come first, since it sets the current meet; the calcydhzt calls after it work
    // out the states again for that same meet.
    Module1::loadydh();
    // rczt is 0 when no competition has its rounds, 1 when part of them are there and 2 when every
    // competition is complete.
    EXPECT_EQ(Module1::rczt, 0);
    EXPECT_EQ(Module1::fzzt, 0);

    addRound(1, 1, 1, 3);  // direct final: one round is enough
    Module1::calcydhzt();
    EXPECT_EQ(Module1::rczt, 1);  // competition 2 has none
    addRound(1, 2, 2, 1);  // preliminary only
    Module1::calcydhzt();
    EXPECT_EQ(Module1::rczt, 1);
    // The final completes competition 2, and competition 1 already has its direct final, so the
    // state moves from 1 to 2.
    addRound(1, 3, 2, 2);
    Module1::calcydhzt();
    EXPECT_EQ(Module1::rczt, 2);

    // Rounds of another meet with the same ids do not count.
    db().exec("DELETE FROM DAKZ1 WHERE KZ71 = 3");
    // This puts back the deleted final with the same round and competition ids but under meet 2. A
    // lookup that ignored the meet would give 2 again.
    addRound(2, 3, 2, 2);
    Module1::calcydhzt();
    EXPECT_EQ(Module1::rczt, 1);

    // One heat row is enough to take fzzt from 0 to 2, even though the schedule is incomplete at
    // this point.
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, 1, 1, 1, 1)");
    Module1::calcydhzt();
    EXPECT_EQ(Module1::fzzt, 2);

    // Any heat row counts: a round with entrants and no heat rows (placed
    // after the draw, or emptied by deletions) does not make the meet undrawn.
    addAthletes(1, 1, 1);
    db().exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(2, 1, 1)");
    Module1::calcydhzt();
    EXPECT_EQ(Module1::fzzt, 2);
    // Heat rows of another meet do not.
    db().exec("UPDATE DAKZ4 SET KZ35 = 2");
    Module1::calcydhzt();
    EXPECT_EQ(Module1::fzzt, 0);
}

TEST_F(MeetTest, CompetitionMissingFromTheJoinsIsIgnored)
{
    addMeet(1, "运动会");
    addGroups(1, 2, 2);
    addCompetition(1, 1, firstEvent(), false);
    addRound(1, 1, 1, 3);
    // Its event no longer in the catalogue under that name.
    addCompetition(1, 2, "已删除项目", false);
    // Its group missing.
    addCompetition(1, 3, firstEvent(), false);
    // addCompetition always writes group 1, so the missing group is made afterwards by pointing
    // competition 3 at group 9, which has no row.
    db().exec("UPDATE DAKZ16 SET KZ11 = 9 WHERE KZ9 = 3");
    Module1::loadydh();
    // Competitions 2 and 3 have no rounds. Were either of them counted, the state would be 1; only
    // competition 1, which has its direct final, is left to decide it.
    EXPECT_EQ(Module1::rczt, 2);
}

TEST_F(MeetTest, DamagedFileOffersImportAndEnds)
{
    // The data file is closed before it is overwritten, so that no open connection still holds
    // pages of the old content. binddb accepts the damaged file without a message, and the damage
    // is reported by loadydh.
    Module1::closeDb();
    QFile f(Module1::dbpath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(8192, '\x5a'));
    f.close();
    Module1::binddb();
    Script s;
    s << kz::ui::reply(Answer::Ok) << kz::ui::fileCancel(kz::ui::Shown::Kind::OpenFile);
    EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
    EXPECT_EQ(s.messages(), QStringList({"数据文件已被破坏，请立即导入正确的数据文件。"}));
    // The import was cancelled at the file dialog, so it must not have got as far as copying the
    // old file aside.
    EXPECT_FALSE(QFileInfo::exists(folder + "/autobk.kzbk"));
}

TEST_F(MeetTest, MissingOrEmptyFileIsTreatedAsDamaged)
{
    // The first pass leaves no file at all and the second a file of 0 bytes. Both must lead to the
    // damage message and not to a new, empty data file being taken into use.
    for (bool empty : {false, true}) {
        Module1::closeDb();
        QFile::remove(Module1::dbpath);
        if (empty) {
            QFile f(Module1::dbpath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        Module1::binddb();
        Script s;
        s << kz::ui::reply(Answer::Ok) << kz::ui::fileCancel(kz::ui::Shown::Kind::OpenFile);
        EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
        // value(0) gives an empty text when no message was shown, so the check fails cleanly where
        // an index would run past the end of the list.
        EXPECT_EQ(s.messages().value(0), "数据文件已被破坏，请立即导入正确的数据文件。");
    }
}

TEST_F(MeetTest, NewerFileNamesItsVersionAndCanBeRepaired)
{
    // A good backup to bring back.
    addMeet(4, "备份里的运动会");
    const QString backup = kz::test::freshDir("bk") + "/good.kzbk";
    db().backupTo(backup);
    // The version is raised after the backup is taken, so the backup keeps the version the program
    // accepts and only the live file is refused.
    db().setUserVersion(2);
    Script s;
    // The replies follow the order of the dialogs: the version message, the file choice, the
    // success message and the request to open the program again. The file choice does not appear
    // among the messages, so three texts are expected for four replies.
    s << kz::ui::reply(Answer::Ok) << kz::ui::file(backup) << kz::ui::reply(Answer::Ok)
      << kz::ui::reply(Answer::Ok);
    // The program ends even when the repair succeeds. The new meet is loaded before that, as the
    // check of ydhname shows.
    EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
    EXPECT_EQ(s.messages(), QStringList({"数据库版本错误，当然数据库版本为：2。", "导入成功！", "请重新打开本程序！"}));
    EXPECT_EQ(readAll(Module1::dbpath), readAll(backup));
    EXPECT_EQ(Module1::ydhname, "备份里的运动会");
}

TEST_F(MeetTest, ImportReplacesByteForByteAndKeepsTheOldFile)
{
    addMeet(1, "原来的运动会");
    // Two backups with different newest meets.
    const QString dir = kz::test::freshDir("bk");
    // The first backup holds meets 1 and 5, the second 1, 5 and 6. Each has a different highest
    // id, so ydhname tells which one was imported. The live file then drops back to meet 1.
    db().exec("INSERT INTO DAKZ7(KZ20, KZ22, KZ23) VALUES(5, '备份一', 0)");
    db().backupTo(dir + "/one.kzbk");
    db().exec("INSERT INTO DAKZ7(KZ20, KZ22, KZ23) VALUES(6, '备份二', 0)");
    db().backupTo(dir + "/two.kzbk");
    db().exec("DELETE FROM DAKZ7 WHERE KZ20 > 1");
    Module1::loadydh();

    Module1::closeDb();  // a settled file on disk to compare with
    const QByteArray before = readAll(Module1::dbpath);
    Module1::binddb();

    Script s;
    s << kz::ui::file(dir + "/one.kzbk") << kz::ui::reply(Answer::Ok);
    EXPECT_TRUE(Module1::importdata());
    EXPECT_EQ(s.messages().last(), "导入成功！");
    EXPECT_EQ(readAll(folder + "/autobk.kzbk"), before);
    EXPECT_EQ(readAll(Module1::dbpath), readAll(dir + "/one.kzbk"));
    EXPECT_EQ(Module1::ydhname, "备份一");

    Module1::closeDb();
    // The first import's result is read from the closed file, because the second import must leave
    // exactly these bytes in autobk.kzbk, replacing the copy of the original file.
    const QByteArray afterFirst = readAll(Module1::dbpath);
    Module1::binddb();
    s << kz::ui::file(dir + "/two.kzbk") << kz::ui::reply(Answer::Ok);
    EXPECT_TRUE(Module1::importdata());
    EXPECT_EQ(readAll(folder + "/autobk.kzbk"), afterFirst);
    EXPECT_EQ(Module1::ydhname, "备份二");
}

TEST_F(MeetTest, ImportRefusesWhatIsNoDataFile)
{
    addMeet(1, "原来的运动会");
    Module1::loadydh();
    const QString dir = kz::test::freshDir("bad");
    QFile f(dir + "/not.kzbk");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("这不是数据库");
    f.close();
    // This one is a valid database but has none of the program's tables, so checking that the file
    // opens is not enough to accept it.
    kz::db::Database other = kz::db::Database::open(dir + "/other.kzbk", true);
    other.execScript("CREATE TABLE T(a)");
    other.close();

    // Each bad file must be turned down before anything is touched: no safety copy is made, the
    // loaded meet stays and the data file is open again or still open.
    for (const QString &bad : {dir + "/not.kzbk", dir + "/other.kzbk", dir + "/missing.kzbk"}) {
        Script s;
        s << kz::ui::file(bad) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
        EXPECT_FALSE(Module1::importdata()) << bad.toStdString();
        EXPECT_EQ(s.messages().last(), "导入失败！");
        EXPECT_FALSE(QFileInfo::exists(folder + "/autobk.kzbk"));
        EXPECT_EQ(Module1::ydhname, "原来的运动会");
        EXPECT_TRUE(Module1::hasDb());
    }
}

TEST_F(MeetTest, ImportCancelChangesNothing)
{
    Script s;
    s << kz::ui::fileCancel(kz::ui::Shown::Kind::OpenFile);
    EXPECT_FALSE(Module1::importdata());
    EXPECT_TRUE(s.messages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "/autobk.kzbk"));
    EXPECT_TRUE(Module1::hasDb());
}

TEST_F(MeetTest, ImportStopsWhenTheSafetyCopyFails)
{
    addMeet(1, "原来的运动会");
    Module1::loadydh();
    const QString backup = kz::test::freshDir("bk") + "/b.kzbk";
    db().backupTo(backup);
    // A folder where the safety copy should go makes the copy fail.
    QDir().mkpath(folder + "/autobk.kzbk");
    // The file inside keeps the folder from being removed as an empty one to make room for the
    // copy.
    QFile(folder + "/autobk.kzbk/keep").open(QIODevice::WriteOnly);
    Module1::closeDb();
    // The bytes are read with the data file closed, here and after the import, so that both
    // readings see a settled file.
    const QByteArray before = readAll(Module1::dbpath);
    Module1::binddb();
    Script s;
    s << kz::ui::file(backup) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
    EXPECT_FALSE(Module1::importdata());
    EXPECT_EQ(s.messages().last(), "导入失败！");
    Module1::closeDb();
    EXPECT_EQ(readAll(Module1::dbpath), before);
}

// --- the worker window ---------------------------------------------------------

kz::ui::Reply runTimer()
{
    // The reply runs when the worker window opens and ticks its timer by hand, so the task runs
    // inside the first call. The cast holds only if the next dialog is the worker window, so this
    // reply must be queued in that place.
    return kz::ui::modal([](QDialog &d) {
        auto &w = static_cast<jiandu &>(d);
        w.Timer1_Timer();
        w.Timer1_Timer();  // a second tick must not start anything
        return 0;
    });
}

// A task of these tests under code: a number in, Answer back.
template <int Code, typename Answer = kz::task::NoAnswer>
struct TestTask : kz::task::TaskTypes<Code, int, Answer> {};

// The tasks as their subsystems register them (1..16, 4 unused): Cancel
// where they offer it.
template <int... Code>
void registerEveryCode(std::integer_sequence<int, Code...>)
{
    const auto fake = [](auto descriptor) {
        using Descriptor = decltype(descriptor);
        // The code is taken from the descriptor's type because it has to be a compile-time
        // constant for the branch below, which leaves code 4 without a registration.
        constexpr int code = Descriptor::code;
        if constexpr (code != 4)
            kz::task::registerTask<Descriptor>(
                {code == 6 || code == 8 || code == 9 || code == 11 || code == 13, QString(),
                 [](kz::task::Context &, const int &) { return kz::task::OutputOf<Descriptor>{}; }});
    };
    (fake(TestTask<Code + 1>{}), ...);
}

TEST_F(MeetTest, WorkerRunsItsTaskOnceAndHonoursCancel)
{
    using Task8 = TestTask<8>;
    int runs = 0;
    bool sawCancel = false;
    kz::task::registerTask<Task8>({true, QString(), [&](kz::task::Context &c, const int &input) {
                                       // The context handed to a task is the worker window itself.
                                       // The cast by reference throws if that ever stops being
                                       // true, and the test then fails through the task's error
                                       // message.
                                       auto &w = dynamic_cast<jiandu &>(c);
                                       ++runs;
                                       EXPECT_EQ(input, 42);
                                       EXPECT_TRUE(w.Command1->isVisibleTo(&w));
                                       EXPECT_EQ(w.width(), 593);
                                       EXPECT_EQ(w.progressWidth(), 0);
                                       // At unit 1 the question is answered No and the loop goes
                                       // on; at unit 2 it is answered Yes, and cancelled() turns
                                       // true after the pump. The task has to look at cancelled()
                                       // itself, as nothing interrupts it from outside.
                                       for (int unit = 1; unit <= 4; ++unit) {
                                           c.setProgress(unit / 4.0);
                                           if (unit == 1)
                                               w.Command1_Click();  // the user answers No: goes on
                                           if (unit == 2)
                                               w.Command1_Click();  // the user answers Yes
                                           c.pump();
                                           if (c.cancelled()) {
                                               sawCancel = true;
                                               EXPECT_EQ(w.Label1->text(), "正在取消,请稍候……");
                                               // The bar stands at progress 2/4 here and was 0 wide
                                               // before the first unit.
                                               EXPECT_EQ(w.progressWidth(), 260);
                                               return kz::task::OutputOf<Task8>{{{"done"}}};
                                           }
                                       }
                                       return kz::task::OutputOf<Task8>{};
                                   }});
    Script s;
    s << runTimer() << kz::ui::reply(Answer::No) << kz::ui::reply(Answer::Yes);
    // A cancelled task still hands back what it returns, so the row "done" arrives although the
    // loop stopped halfway.
    const auto out = Module1::runTask<Task8>(42);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(s.messages(), QStringList({"真的要中断嘛?", "真的要中断嘛?"}));
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0], QStringList{"done"});
    // The registered handler refers to locals of this test, so it must be gone from the registry
    // before they are.
    kz::task::clearTasks();
}

// A log-out while "真的要中断嘛?" is up counts as its close box: No, the task
// goes on to its end (nothing it had begun is cut short), and only then do
// the windows close and the program end.
TEST_F(MeetTest, ALogOutWhileCancelIsAskedLetsTheTaskFinish)
{
    using Task8 = TestTask<8>;
    Script s;
    kz::test::LogOut logOut(s);
    int units = 0;
    kz::task::registerTask<Task8>({true, QString(), [&](kz::task::Context &c, const int &) {
                                       auto &w = dynamic_cast<jiandu &>(c);
                                       for (int unit = 1; unit <= 4; ++unit) {
                                           if (unit == 2)
                                               w.Command1_Click();
                                           c.pump();
                                           if (c.cancelled())
                                               return kz::task::OutputOf<Task8>{{{"cancelled"}}};
                                           ++units;
                                       }
                                       return kz::task::OutputOf<Task8>{{{"done"}}};
                                   }});
    s << runTimer() << logOut.whileAsked(Answer::Yes);
    const auto out = Module1::runTask<Task8>(42);
    ASSERT_TRUE(logOut.waitForEnd());
    // Had the question counted as Yes, the loop would have stopped at unit 2 with units at 1 and
    // the row "cancelled".
    EXPECT_EQ(units, 4);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.rows[0], QStringList{"done"});
    EXPECT_EQ(s.messages(), QStringList{"真的要中断嘛?"});
    Module1::binddb();
    kz::task::clearTasks();
}

TEST_F(MeetTest, WorkerLayoutAndUnknownCode)
{
    // The tasks as their subsystems register them: Cancel where they offer it.
    registerEveryCode(std::make_integer_sequence<int, 16>());
    for (int code : {1, 2, 3, 5, 7, 10, 12, 14, 15, 16}) {
        // The window is built without a job and is not shown, so the layout must be settled by the
        // constructor from the code alone. isVisibleTo works on a window that is not on screen.
        jiandu w(code);
        EXPECT_FALSE(w.Command1->isVisibleTo(&w)) << code;
        EXPECT_EQ(w.width(), 536);
    }
    for (int code : {6, 8, 9, 11, 13})
        EXPECT_TRUE(jiandu::hasCancel(code));
    // Code 9 was registered a moment ago. With the registry emptied, running it must end in one
    // message naming the code.
    kz::task::clearTasks();
    Script s;
    s << runTimer() << kz::ui::reply(Answer::Ok);
    Module1::runTask<TestTask<9>>(0);
    ASSERT_EQ(s.messages().size(), 1);
    EXPECT_TRUE(s.messages()[0].contains("9"));
}

TEST_F(MeetTest, AnyErrorEndsTheTaskWithItsMessageAndClosesTheWorker)
{
    using Task7 = TestTask<7>;
    struct Case {
        const char *what;
        std::function<void()> fail;
        QString message;
    };
    // A data file error is shown with its own text alone, while other exceptions get "发现错误：" in
    // front of what().
    const std::vector<Case> cases{
        {"data file", [] { throw kz::db::Error(kz::db::Error::Kind::Logic, 0, "数据文件尚未打开。"); },
         "数据文件尚未打开。"},
        {"any other", [] { throw std::runtime_error("磁盘已满"); }, "发现错误：磁盘已满"},
        {"out of memory", [] { throw std::bad_alloc(); }, "发现错误：std::bad_alloc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kz::task::registerTask<Task7>({false, QString(), [&](kz::task::Context &, const int &) {
                                           c.fail();
                                           // This line is not reached, since fail() throws, but it
                                           // gives the handler its return type.
                                           return kz::task::OutputOf<Task7>{{{"never"}}};
                                       }});
        bool closed = false;
        Script s;
        s << kz::ui::modal([&](QDialog &d) {
            auto &w = static_cast<jiandu &>(d);
            w.Timer1_Timer();
            // The state is taken right after the tick, inside the window's own reply: a failed
            // task also has to mark the window finished and close it as accepted, or runTask would
            // keep waiting.
            closed = w.wancheng && w.result() == QDialog::Accepted;
            return 0;
        }) << kz::ui::reply(Answer::Ok);
        const auto out = Module1::runTask<Task7>(0);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(out.rows.empty());
        EXPECT_EQ(s.messages(), QStringList{c.message});
    }
    kz::task::clearTasks();
}

// Runs, through the worker window, task 7 giving back answer.
template <typename Answer>
std::function<void()> answering(kz::task::Output<Answer> answer)
{
    // Nothing is registered or run until the returned function is called, so a table can hold many
    // answers for the same code 7. The answer is captured by value, and each call registers its
    // own in place of the one before.
    return [answer] {
        using Task7 = TestTask<7, Answer>;
        kz::task::registerTask<Task7>(
            {false, QString(), [answer](kz::task::Context &, const int &) { return answer; }});
        Module1::runTask<Task7>(0);
    };
}

TEST_F(MeetTest, TheRunnerTakesOverWhatEveryAnswerCarriesForTheMeet)
{
    // bhzt, bmjindu, fzzt, printpid
    using State = std::tuple<int, int, int, qint32>;
    const auto now = [] { return State{Module1::bhzt, Module1::bmjindu, Module1::fzzt, Module1::printpid}; };
    const State before{0, 40, 0, 17};
    struct Case {
        const char *what;
        std::function<void()> answer;
        State after;
    };
    kz::task::Output<kz::task::DocumentOutput> inner;
    inner.value = kz::task::DocumentOutput{"秩序册.docx"};
    // The document itself changes no state, so the bhzt of 2 expected for this case can only come
    // from the numbering inside it.
    inner.inner = {kz::task::NumberingOutput{2, false}};
    kz::task::Output<kz::task::DrawOutput> innerThenOwn;
    innerThenOwn.value = kz::task::DrawOutput{2};
    // The inner draw says 0 and the task's own draw says 2. Taking over the inner answers first
    // leaves fzzt at 2; the other order would end at 0.
    innerThenOwn.inner = {kz::task::DrawOutput{0}, kz::task::NumberingOutput{1, false}};
    using Numbered = kz::task::Output<kz::task::NumberingOutput>;
    using Printed = kz::task::Output<kz::task::PrintJobAnswer>;
    // Starting from {0, 40, 0, 17}, a full numbering sets bhzt to 2 and bmjindu to 100, while a
    // fill-in sets bhzt alone. A print job's process id of 0 means no helper was started and
    // leaves 17 in place.
    const std::vector<Case> cases{
        {"a full numbering", answering(Numbered{{}, kz::task::NumberingOutput{2, true}}), {2, 100, 0, 17}},
        {"a fill-in leaving some", answering(Numbered{{}, kz::task::NumberingOutput{1, false}}), {1, 40, 0, 17}},
        {"the draw", answering(kz::task::Output<kz::task::DrawOutput>{{}, kz::task::DrawOutput{2}}), {0, 40, 2, 17}},
        {"a print job that started the helper", answering(Printed{{}, kz::task::PrintJobAnswer{{"x"}, 4242}}),
         {0, 40, 0, 4242}},
        {"a print job that did not", answering(Printed{{}, kz::task::PrintJobAnswer{{"x"}, 0}}), {0, 40, 0, 17}},
        {"a document",
         answering(kz::task::Output<kz::task::DocumentOutput>{{}, kz::task::DocumentOutput{"a.docx"}}), before},
        {"no answer", answering(kz::task::Output<kz::task::NoAnswer>{}), before},
        {"a task run inside another", answering(inner), {2, 40, 0, 17}},
        {"inner answers first, then the task's own", answering(innerThenOwn), {1, 40, 2, 17}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fields are global and keep the last case's values, so they are set back before each
        // run.
        std::tie(Module1::bhzt, Module1::bmjindu, Module1::fzzt, Module1::printpid) = before;
        Script s;
        s << runTimer();
        c.answer();
        EXPECT_EQ(now(), c.after);
    }
    // A task that fails hands nothing over.
    using Failing = TestTask<7, kz::task::NumberingOutput>;
    Module1::bhzt = 0;
    // The return type is written out because a body that only throws would be deduced as void.
    kz::task::registerTask<Failing>({false, QString(), [](kz::task::Context &, const int &) -> kz::task::OutputOf<Failing> {
                                         throw std::runtime_error("磁盘已满");
                                     }});
    Script s;
    s << runTimer() << kz::ui::reply(Answer::Ok);
    Module1::runTask<Failing>(0);
    EXPECT_EQ(Module1::bhzt, 0);
    kz::task::clearTasks();
}

TEST_F(MeetTest, AnInnerAnswerOfAKindNotTakenOverFailsTheTask)
{
    // A task run inside another whose answer the runner has not learnt to
    // take over: the task fails with a message, and none of its answers,
    // the known ones included, is taken over.
    struct Unheard {};
    kz::task::Output<kz::task::DrawOutput> answer;
    answer.value = kz::task::DrawOutput{2};
    // The known numbering stands before the unknown kind on purpose. If answers were applied one
    // by one, bhzt and bmjindu would already be 2 and 100 when the unknown one is met, so all
    // kinds must be checked before the first is applied.
    answer.inner = {kz::task::NumberingOutput{2, true}, Unheard{}};
    Module1::bhzt = 0;
    Module1::bmjindu = 40;
    Module1::fzzt = 0;
    Script s;
    s << runTimer() << kz::ui::reply(Answer::Ok);
    answering(answer)();
    EXPECT_EQ((std::tuple{Module1::bhzt, Module1::bmjindu, Module1::fzzt}), (std::tuple{0, 40, 0}));
    ASSERT_EQ(s.messages().size(), 1);
    EXPECT_TRUE(s.messages()[0].startsWith("发现错误：任务内部运行的任务给出的答复")) << s.messages()[0].toStdString();
    kz::task::clearTasks();
}

TEST_F(MeetTest, EscapeAndCloseDoNotStopTheWorker)
{
    using Task2 = TestTask<2>;
    bool stillOpen = false;
    kz::task::registerTask<Task2>({false, QString(), [&](kz::task::Context &c, const int &) {
                                       auto &w = dynamic_cast<jiandu &>(c);
                                       QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                       QCoreApplication::sendEvent(&w, &escape);
                                       w.close();
                                       // This has to be read while the task runs, since the window
                                       // closes by itself once the task is done.
                                       stillOpen = w.isVisible() && !w.wancheng;
                                       return kz::task::OutputOf<Task2>{};
                                   }});
    // The window is built directly with its job and shown without a modal loop, so the test can
    // call the tick itself and look at the window afterwards.
    jiandu w(2, Module1::taskJob<Task2>(0, std::make_shared<kz::task::OutputOf<Task2>>()));
    w.show();
    w.Timer1_Timer();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(w.wancheng);
    EXPECT_FALSE(w.isVisible());
    kz::task::clearTasks();
}

TEST_F(MeetTest, WorkerListsCombinedEvents)
{
    addMeet(1, "运动会");
    Module1::loadydh();
    {
        jiandu w(3);
        // qnxmn is the highest index in qnxmlb, so -1 stands for an empty list and 0 for one
        // entry.
        EXPECT_EQ(w.qnxmn, -1);
        EXPECT_TRUE(w.qnxmlb.empty());
    }
    const auto combined = db().query("SELECT KZ88 FROM DAKZ8 WHERE KZ86 = 3 ORDER BY KZ91");
    ASSERT_FALSE(combined.empty());
    addCompetition(1, 7, combined[0]["KZ88"].toText(), false);
    addCompetition(1, 8, firstEvent(), false);
    // A new window is needed because the list is filled when the window is built. Competition 8 is
    // an ordinary event and must not appear, which leaves one entry holding the event's name and
    // the competition id as text.
    jiandu w(3);
    ASSERT_EQ(w.qnxmn, 0);
    EXPECT_EQ(w.qnxmlb[0], QStringList({combined[0]["KZ88"].toText(), "7"}));
}

}  // namespace
}  // namespace meet_test
