// The schedule page of the output window, driven as a user drives it: the
// loading and its gate, the kind and session choice, placing and removing
// rounds with every offer, finishing, the help picture and the wheel.
#include "schedule/form4.h"

#include "platform/ui/flexgrid.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "scheduletest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace form4_test {
namespace {

using kz::ui::Script;
using kz::ui::FlexGrid;
using namespace scheduletest;

// The gate's message for a meet whose schedule is still open. A single ok() answers it, and the
// schedule page follows, so most tests begin by consuming it.
const QString kToSchedule = QStringLiteral("请先完成比赛日程与分组分道安排！按确定进入比赛日程安排界面。");
const QString kEntriesOpen = QStringLiteral("报名工作未完成，请先完成报名工作，再进行本次操作！");
const QString kNoMeetTime = QStringLiteral("未发现运动会时间，请检查运动会设置!");

// Base fixture of the page tests. Each dialog the page opens takes the next reply from a Script in
// queue order, so the replies in a test spell out the exact sequence of questions, messages and
// list tasks it expects. script.pending() of zero then shows that each expected dialog did come.
class Form4Test : public ScheduleTest {
protected:
    // The draw is faked after the base set-up, and again on each freshMeet(), which calls this
    // method itself. Finishing a schedule can then be counted through draws.
    void SetUp() override
    {
        ScheduleTest::SetUp();
        fakeDraw();
    }

    // The window loaded with the gate on an incomplete schedule: task 1 and
    // the gate's message.
    std::unique_ptr<Form4> openPage(Script &script, QStringList *tasks = nullptr)
    {
        // The order matters: the list task runs first and the gate's message follows it. With a
        // list passed in tasks, the names of the tasks run are collected there.
        script << worker(tasks) << ok();
        return load();
    }
    // Each case of a table starts on a meet of its own.
    void freshMeet(bool numbered = true)
    {
        // Runs the fixture's own cycle by hand inside one test. A window or Script of the previous
        // case must be gone by then, which is why the table loops declare them inside the loop
        // body.
        TearDown();
        SetUp();
        buildMeet(numbered);
    }
    std::unique_ptr<Form4> load()
    {
        // Form_Load() is called directly and the window is never shown. That is why the tests ask
        // isVisibleTo(window), which answers for a hidden window too, rather than isVisible().
        auto w = std::make_unique<Form4>();
        w->Form_Load();
        return w;
    }

    // Selects a block as a drag does: from is the row where the drag starts, to the row where it
    // ends. to may be the smaller one, which stands for a drag upwards.
    static void select(FlexGrid *g, int from, int to)
    {
        g->setRow(from);
        g->setRowSel(to);
    }
    // Finds a row by the label in column 0, skipping the header in row 0. The result -1 is used by
    // the tests as proof that a competition has left the waiting list.
    static int rowOf(const FlexGrid *g, const QString &label)
    {
        for (int r = 1; r < g->rows(); ++r)
            if (g->textMatrix(r, 0) == label)
                return r;
        return -1;
    }
    // The texts of one column without the header row, so a grid reduced to its header gives an
    // empty list.
    static QStringList column(const FlexGrid *g, int c)
    {
        QStringList out;
        for (int r = 1; r < g->rows(); ++r)
            out << g->textMatrix(r, c);
        return out;
    }

    // One heat row in each round.
    void addHeats()
    {
        // Copies each round of the meet into a heat row through INSERT with SELECT, so the number
        // of heat rows follows the number of rounds. KZ36, the result, is not set.
        db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) SELECT 1, 1, KZ71, KZ72, 1 FROM DAKZ1 WHERE KZ72 = ?",
                  {meet});
    }
    // Writes one heat row for an athlete in a round. Without the result argument the round counts
    // as drawn but without results, which makes "<" ask one question instead of two.
    void addHeatRow(int round, int athlete, const kz::db::Value &result = {})
    {
        db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(1, ?, ?, ?, ?, 1)",
                  {athlete, round, meet, result});
    }
    // The rounds written, one text per row: id, competition, start, places,
    // session, entrants and heats, type.
    QStringList rounds()
    {
        // Sorted by the round's id, so the list shows the order in which rounds were written. A
        // round of the last test reads, after its id and competition, "13:50 2名 s4 3队/1组 t3".
        QStringList out;
        for (const auto r : db().query("SELECT KZ71, KZ69, KZ70, KZ73, KZ74, KZ75, KZ76 FROM DAKZ1 WHERE KZ72 = ?"
                                       " ORDER BY KZ71",
                                       {meet}))
            out << QStringLiteral("%1 %2 %3 %4 s%5 %6 t%7")
                       .arg(r["KZ71"].toText(), r["KZ69"].toText(), r["KZ70"].toText(), r["KZ73"].toText(),
                            r["KZ74"].toText(), r["KZ75"].toText(), r["KZ76"].toText());
        return out;
    }
    // Builds the expected text for one line of rounds(), so both format strings must stay the
    // same. In the expectations type 1 is a preliminary, 2 a final that follows a preliminary and
    // 3 a direct final.
    QString round(int id, int competition, const char *start, const char *places, int session, const char *count,
                  int type)
    {
        return QStringLiteral("%1 %2 %3 %4 s%5 %6 t%7")
            .arg(id)
            .arg(competition)
            .arg(QString::fromUtf8(start), QString::fromUtf8(places))
            .arg(session)
            .arg(QString::fromUtf8(count))
            .arg(type);
    }
};

// --- loading and the gate ---------------------------------------------------------------

TEST_F(Form4Test, LoadingListsTheSessions)
{
    buildMeet();
    struct Case {
        const char *days;
        QStringList sessions;
        QStringList messages;
    };
    // Each half day is one session: 1.5 days give three, ending with a morning, and 2 days give
    // four. Zero and a text that is no number both leave the single entry 无 and bring one more
    // message.
    const Case cases[] = {
        {"1.5", {"10月11日上午", "10月11日下午", "10月12日上午"}, {kToSchedule}},
        {"2", {"10月11日上午", "10月11日下午", "10月12日上午", "10月12日下午"}, {kToSchedule}},
        {"0.5", {"10月11日上午"}, {kToSchedule}},
        {"0", {"无"}, {kNoMeetTime, kToSchedule}},
        {"两天", {"无"}, {kNoMeetTime, kToSchedule}},
    };
    for (const Case &c : cases) {
        db().exec("UPDATE DAKZ7 SET KZ24 = ? WHERE KZ20 = ?", {c.days, meet});
        Script script;
        // The message about the meet's time comes before the list task and the gate's message, so
        // its reply has to be queued before openPage() adds the other two.
        if (c.messages.size() > 1)
            script << ok();
        const auto w = openPage(script);
        QStringList items;
        for (int i = 0; i < w->Combo3->count(); ++i)
            items << w->Combo3->itemText(i);
        EXPECT_EQ(items, c.sessions) << c.days;
        EXPECT_EQ(w->Combo3->currentIndex(), 0);
        EXPECT_EQ(script.messages(), c.messages) << c.days;
        EXPECT_EQ(script.pending(), 0u);
    }
}

TEST_F(Form4Test, LoadingPreparesTheOutputPageAndAMissingMeetRow)
{
    // An id one above the meet's has no row in the data file. Loading must still get through: it
    // reports the time, then stops at the registration check, so no list task is queued here.
    buildMeet();
    Module1::ydhid = meet + 1;
    Script script;
    script << ok() << ok();
    const auto w = load();
    EXPECT_EQ(script.messages(), (QStringList{kNoMeetTime, kEntriesOpen}));
    EXPECT_EQ(w->Combo3->itemText(0), "无");
    EXPECT_EQ(w->bclx, -1);
    EXPECT_FALSE(w->Command6->isEnabled());
    EXPECT_EQ(w->MSFlexGrid3->colWidth(6), FlexGrid::twipsToPixels(8000));
    EXPECT_EQ(w->MSFlexGrid3->colAlignment(0), Qt::AlignCenter);
    EXPECT_EQ(w->Label3[3]->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(w->Option1[0]->isChecked());
    // busx is true only while the schedule page is up, and here the gate stopped before opening
    // it.
    EXPECT_FALSE(Form4::busx);
    EXPECT_EQ(w->windowTitle(), "表册输出");
    // The grids' headers, reduced to their header row.
    EXPECT_EQ(w->MSFlexGrid2[0]->textMatrix(0, 0), "待安排的运动会田赛项目列表");
    EXPECT_EQ(w->MSFlexGrid2[1]->textMatrix(0, 0), "待安排的运动会径赛项目列表");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(0, 0), "            已安排的比赛");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(0, 7), "lq录取");
    EXPECT_EQ(w->MSFlexGrid1->colWidth(2), 0);
    EXPECT_GT(w->MSFlexGrid1->colWidth(3), 0);
    EXPECT_EQ(w->MSFlexGrid2[0]->rows(), 1);
    // Pictures of the window are saved only when KZ_SHOTS names a directory, so a normal run
    // writes none.
    if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
        w->grab().save(QString::fromLocal8Bit(shots) + "/form4-output.png");
}

TEST_F(Form4Test, TheGateRunsWhatThePhaseNeeds)
{
    // One row per phase of a meet. tasks and messages are what loading must run and show, result
    // is what the later check returns, and schedulePage tells which of the two frames is up.
    struct Case {
        const char *what;
        bool numbered;
        int perClass;  // 每组限报: 4 makes 40 athletes complete, 8 half
        bool scheduled;
        bool heats;
        bool closed;
        QStringList tasks;
        QStringList messages;
        bool result;
        bool schedulePage;
        const char *caption;
    };
    const QString onPage = QStringLiteral("表册输出---竞赛日程安排！");
    // Task 5 appears only for an open, unnumbered meet with complete registration, and task 3 only
    // for an open, scheduled meet without heats. Closing the meet suppresses both, while the list
    // task 1 still runs. The numbered rows use 8 per class to show that half-full registration no
    // longer matters once numbers are given.
    const Case cases[] = {
        {"registration at half", false, 8, false, false, false, {}, {kEntriesOpen}, false, false, "表册输出"},
        {"unnumbered, schedule open", false, 4, false, false, false, {"task 5", "task 1"}, {kToSchedule}, false, true,
         "表册输出---竞赛日程安排！"},
        {"numbered, schedule open", true, 8, false, false, false, {"task 1"}, {kToSchedule}, false, true,
         "表册输出---竞赛日程安排！"},
        {"scheduled, no heats", true, 8, true, false, false, {"task 3"}, {}, true, false, "表册输出"},
        {"scheduled with heats", true, 8, true, true, false, {}, {}, true, false, "表册输出"},
        {"closed with heats", true, 8, true, true, true, {}, {}, true, false, "表册输出 [本次运动会已关闭！]"},
        {"closed without heats: no draw", true, 8, true, false, true, {}, {}, false, false,
         "表册输出 [本次运动会已关闭！]"},
        {"closed and unnumbered: no numbering", false, 4, false, false, true, {"task 1"}, {kToSchedule}, false, true,
         "表册输出---竞赛日程安排！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshMeet(c.numbered);
        // The limit sets how many entries registration expects. The 40 athletes fill it at 4,
        // while at 8 the target is 80 and only half is reached.
        db().exec("UPDATE DAKZ6 SET KZ106 = ? WHERE KZ99 = ?", {c.perClass, meet});
        if (c.scheduled)
            placeAll();
        if (c.heats)
            addHeats();
        // The closed flag is written last, after the rounds and heats, so the set-up itself is
        // done on an open meet.
        db().exec("UPDATE DAKZ7 SET KZ23 = ? WHERE KZ20 = ?", {c.closed ? 1 : 0, meet});
        // Brings Module1's state in line with the rows just written. Without it the window would
        // load with the state from before these changes.
        Module1::loadydh();

        QStringList tasks;
        Script script;
        // One reply per expected task, queued ahead of the messages because the tasks run first.
        // The names land in tasks for the comparison below.
        for (qsizetype i = 0; i < c.tasks.size(); ++i)
            script << worker(&tasks);
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            script << ok();
        const auto w = load();
        EXPECT_EQ(tasks, c.tasks);
        EXPECT_EQ(script.messages(), c.messages);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(w->Frame2->isVisibleTo(w.get()), c.schedulePage);
        EXPECT_EQ(w->Frame5->isVisibleTo(w.get()), !c.schedulePage);
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(Form4::busx, c.schedulePage);
        // A count of the numbering runs, which starts over with each case: only the case that
        // expects task 5 may raise it.
        EXPECT_EQ(numbered, c.tasks.contains("task 5") ? 1 : 0);

        // The output page's check asks the gate again.
        Script again;
        // One worker is enough here even for the unnumbered case. Its numbers were given during
        // loading, so the second pass only lists the waiting rounds.
        if (c.schedulePage)
            again << worker();
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            again << ok();
        EXPECT_EQ(w->jianchaanbai(), c.result);
        EXPECT_EQ(again.pending(), 0u);
    }
}

TEST_F(Form4Test, TheGateCountsWhatWaits)
{
    buildMeet();
    placeAll();
    // Take back two track rounds: the field is complete.
    kz::schedule::removeRound(db(), meet,
                              static_cast<int>(count("SELECT MAX(KZ71) FROM DAKZ1 WHERE KZ72 = ?", {meet})));
    // The highest id is read again, since the first removal took away the former last round. Track
    // rounds carry the highest ids after placeAll(), so both removals hit the track.
    kz::schedule::removeRound(db(), meet,
                              static_cast<int>(count("SELECT MAX(KZ71) FROM DAKZ1 WHERE KZ72 = ?", {meet})));
    Module1::loadydh();
    Script script;
    const auto w = openPage(script);
    // Loading words a finished kind as 完成, while the list refresh after placing writes 已全部安排, as
    // the whole-schedule test expects. The two wordings are separate texts and are checked
    // separately.
    EXPECT_EQ(w->Option1[0]->text(), "田赛(完成)");
    EXPECT_EQ(w->Option1[0]->toolTip(), "田赛已全部安排.");
    EXPECT_EQ(w->Option1[1]->text(), "径赛(剩2项未安排)");
    EXPECT_EQ(w->Option1[1]->toolTip(), "还剩2项径赛比赛项目未安排.");
    EXPECT_EQ(w->MSFlexGrid2[0]->rows(), 1);
    // The field list stays in front although it is empty: loading does not switch to the kind that
    // still has rounds waiting.
    EXPECT_TRUE(w->MSFlexGrid2[0]->isVisibleTo(w.get()));
    EXPECT_FALSE(w->MSFlexGrid2[1]->isVisibleTo(w.get()));
}

TEST_F(Form4Test, TheScheduleViewIsFilledByTheWorkerWhileOpen)
{
    buildMeet();
    placeAll();
    addHeats();
    Module1::loadydh();  // complete, with heats: the gate runs nothing
    Script script;
    bool schedulePage = false;
    int before = -1, after = -1;
    // The handler runs in place of the dialog's own loop, with the window already loaded. It can
    // therefore look at the page before and after the worker has run.
    script << kz::ui::modal([&](QDialog &d) {
        // A reference cast throws if another dialog opens here, so the test fails instead of
        // examining the wrong window.
        auto &w = dynamic_cast<Form4 &>(d);
        schedulePage = w.Frame2->isVisibleTo(&w) && !w.Frame5->isVisibleTo(&w);
        before = w.MSFlexGrid1->rows() - 1;
        // No event loop runs in the handler, so the timer of the page's jiandu child is fired by
        // hand. The row count goes from 0 to 8 through this call alone.
        for (QObject *child : d.children())
            if (auto *worker = qobject_cast<jiandu *>(child))
                worker->Timer1_Timer();
        after = w.MSFlexGrid1->rows() - 1;
        return 0;
    });
    kz::schedule::showScheduleView(nullptr);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(schedulePage);
    EXPECT_TRUE(Form4::busx);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 8);  // the field rounds of session 1
}

// --- kind, session, closing, help and wheel ---------------------------------------------------

TEST_F(Form4Test, KindAndSessionClicksRelistOnlyWhileBusx)
{
    buildMeet();
    // Without Form_Load() the signals are exercised on a bare window. The empty log shows that
    // neither click opened a list task.
    Form4 w;  // not loaded: busx is false
    Script quiet;
    w.Option1[1]->setChecked(true);
    w.Combo3_Click();
    EXPECT_TRUE(quiet.log().empty());

    placeAll();  // every round in session 1, but one track round waits again
    kz::schedule::removeRound(db(), meet,
                              static_cast<int>(count("SELECT MAX(KZ71) FROM DAKZ1 WHERE KZ72 = ?", {meet})));
    Module1::loadydh();
    Script script;
    const auto page = openPage(script);
    EXPECT_EQ(page->MSFlexGrid1->rows() - 1, 8);  // the field rounds of session 1
    QStringList tasks;
    script << worker(&tasks);
    page->Option1[1]->setChecked(true);
    EXPECT_TRUE(page->MSFlexGrid2[1]->isVisibleTo(page.get()));
    EXPECT_FALSE(page->MSFlexGrid2[0]->isVisibleTo(page.get()));
    // The meet has 11 track rounds and one was taken back, so 10 remain in session 1.
    EXPECT_EQ(page->MSFlexGrid1->rows() - 1, 10);
    script << worker(&tasks);
    page->Combo3->setCurrentIndex(1);
    EXPECT_EQ(page->MSFlexGrid1->rows(), 1);
    // An empty list highlights nothing and shows a light focus rectangle.
    EXPECT_EQ(page->MSFlexGrid1->highLight(), FlexGrid::HighLight::Never);
    EXPECT_TRUE(page->MSFlexGrid1->focusRect());
    // Changing the kind runs task 1, which deals with the waiting rounds as well, and changing the
    // session runs task 2. The load's own task is not in the list, as openPage() was given none to
    // fill.
    EXPECT_EQ(tasks, (QStringList{"task 1", "task 2"}));
    EXPECT_EQ(script.pending(), 0u);

    // Leaving the schedule page only swaps the frames back. No reply is queued, so it must not ask
    // anything, even with a round still waiting.
    page->Command5_Click();
    EXPECT_FALSE(page->Frame2->isVisibleTo(page.get()));
    EXPECT_TRUE(page->Frame5->isVisibleTo(page.get()));
}

TEST_F(Form4Test, ThePictureOpensWhenThereAndViewable)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    const QString picture = Module1::apppath + "/help/rcap.jpg";

    // Missing: nothing is reported.
    w->Label8_MouseUp(Qt::LeftButton);
    // The two entries are the list task and the gate's message from loading, so the click added
    // nothing.
    EXPECT_EQ(script.log().size(), 2u);

    // There, with a viewer for pictures on the desktop.
    QDir().mkpath(Module1::apppath + "/help");
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8\xFF\xE0", 4);
    f.close();
    // A data directory of the test's own holds a desktop entry that claims image/jpeg. Whether the
    // click finds a viewer then does not depend on what the machine has installed.
    const QString data = kz::test::freshDir("xdgdata");
    QDir().mkpath(data + "/applications");
    QFile viewer(data + "/applications/viewer.desktop");
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    viewer.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=image/jpeg;\n");
    viewer.close();
    // The variable belongs to the whole process and is put back before the next ASSERT, which
    // could leave the test early. If it was unset it comes back empty, which the XDG rules treat
    // the same way.
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());

    // Only the left button opens the picture. No shell reply is queued yet, so the log must stay
    // at two entries.
    w->Label8_MouseUp(Qt::RightButton);
    EXPECT_EQ(script.log().size(), 2u);
    script << kz::ui::shell();
    w->Label8_MouseUp(Qt::LeftButton);
    qputenv("XDG_DATA_HOME", before);
    ASSERT_EQ(script.log().size(), 3u);
    EXPECT_EQ(script.log().back().kind, kz::ui::Shown::Kind::Shell);
    EXPECT_EQ(script.log().back().text, picture);
    EXPECT_EQ(w->Label8->text(), "查看图解说明");
}

TEST_F(Form4Test, TheFocusedScheduleGridTakesTheWheel)
{
    buildMeet();
    Script script;
    auto w = openPage(script);
    // Gaining focus registers the grid for the wheel and losing it clears the entry. All three
    // grids of the schedule page have to be connected to both signals.
    for (FlexGrid *g : {w->MSFlexGrid1, w->MSFlexGrid2[0], w->MSFlexGrid2[1]}) {
        emit g->gotFocus();
        EXPECT_EQ(FlexGrid::wheelGrid(), g);
        emit g->lostFocus();
        EXPECT_EQ(FlexGrid::wheelGrid(), nullptr);
    }
    // The window is destroyed while its grid still holds the wheel. The static pointer must be
    // cleared with it, or the next wheel event would reach a deleted grid.
    emit w->MSFlexGrid1->gotFocus();
    w.reset();
    EXPECT_EQ(FlexGrid::wheelGrid(), nullptr);
}

// --- placing ----------------------------------------------------------------------------------

TEST_F(Form4Test, CommandsWithoutADataRow)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    // Row 0 is the header, so this stands for a list with no competition chosen. The scheduled
    // list needs no such step, being empty.
    w->MSFlexGrid2[0]->setRow(0);
    script << ok() << ok();
    w->Command3_Click();
    w->Command4_Click();  // the scheduled list is empty
    // mid(1) drops the gate's message from loading and leaves those of the two buttons.
    EXPECT_EQ(script.messages().mid(1), (QStringList{"请在左侧表格中用拖动操作，选中一组比赛项目",
                                                     "请在右边表格中选择需要删除的比赛项目!"}));
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ1"), 0);
}

TEST_F(Form4Test, ADragUpwardsPlacesTopToBottom)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    FlexGrid *field = w->MSFlexGrid2[0];
    select(field, 6, 3);  // 跳远 men .. 立定跳远 women, dragged upwards
    script << worker();
    w->Command3_Click();
    // The block is placed in list order whatever the direction of the drag. Rounds of the same
    // event queue up and different events start side by side: 12 long jumpers take 48 minutes, so
    // the women follow at 08:48, while 立定跳远 starts at 08:00 too and its 4 men take 16 minutes.
    EXPECT_EQ(rounds(), (QStringList{round(1, longJump[1], "08:00", "6名", 1, "12人/1组", 3),
                                     round(2, longJump[2], "08:48", "6名", 1, "12人/1组", 3),
                                     round(3, standing[1], "08:00", "3名", 1, "4人/1组", 3),
                                     round(4, standing[2], "08:16", "3名", 1, "4人/1组", 3)}));
    // The list starts at the block's first row and has no row selected.
    EXPECT_EQ(field->rows() - 1, 4);
    EXPECT_EQ(field->row(), 0);
    EXPECT_EQ(w->Option1[0]->text(), "田赛(剩4项未安排)");
    EXPECT_EQ(w->Option1[0]->toolTip(), "还剩4项田赛比赛项目未安排.");
    EXPECT_EQ(w->Option1[1]->text(), "径赛(剩11项未安排)");
    // Some rounds placed but the schedule not finished: the state goes from 0 to 1 with the first
    // rounds and stays there until finishing succeeds.
    EXPECT_EQ(Module1::rczt, 1);
    EXPECT_EQ(column(w->MSFlexGrid1, kz::schedule::scheduled::Start), (QStringList{"08:00", "08:48", "08:00", "08:16"}));
    EXPECT_EQ(w->MSFlexGrid1->highLight(), FlexGrid::HighLight::Always);
    EXPECT_FALSE(w->MSFlexGrid1->focusRect());
}

// A late afternoon: a round that would start past midnight stays waiting,
// and one message names it with the session; the rest of the block is placed.
TEST_F(Form4Test, ARoundThatWouldStartPastMidnightStaysWaiting)
{
    buildMeet();
    // Shortens the afternoon so that it begins at 23:20. The men's 48 minutes then end at 24:08,
    // which pushes the women's start past midnight, while 立定跳远 still fits with starts at 23:20 and
    // 23:36.
    db().exec("UPDATE DAKZ7 SET KZ26 = '23:20-23:59' WHERE KZ20 = ?", {meet});
    Script script;
    const auto w = openPage(script);
    script << worker();
    w->Combo3->setCurrentIndex(1);
    FlexGrid *field = w->MSFlexGrid2[0];
    const QString late = field->textMatrix(4, 0);  // 跳远 women, after the men's 48 minutes
    ASSERT_FALSE(late.isEmpty());
    select(field, 3, 6);
    // Empties the log as well, so the messages checked below are those of this one command.
    script.clear();
    // The message about refused rounds comes before the lists are refreshed, hence ok() ahead of
    // worker().
    script << ok() << worker();
    w->Command3_Click();
    EXPECT_EQ(script.messages(), QStringList{"以下比赛若安排在" + w->Combo3->currentText() + "，将在当天24:00以后才开始，因此未安排：\n\n" +
                                             late + "\n\n比赛不能跨过午夜，请把它们安排到其他时段。"});
    EXPECT_EQ(w->Combo3->currentText(), "10月11日下午");
    // The refused round uses up no id: the three that were placed are numbered 1 to 3 without a
    // gap.
    EXPECT_EQ(rounds(), (QStringList{round(1, longJump[1], "23:20", "6名", 2, "12人/1组", 3),
                                     round(2, standing[1], "23:20", "3名", 2, "4人/1组", 3),
                                     round(3, standing[2], "23:36", "3名", 2, "4人/1组", 3)}));
    EXPECT_GT(rowOf(field, late), 0);
    EXPECT_EQ(w->Option1[0]->text(), "田赛(剩5项未安排)");

    // In the morning it fits.
    script << worker();
    w->Combo3->setCurrentIndex(0);
    select(field, rowOf(field, late), rowOf(field, late));
    script.clear();
    script << worker();
    w->Command3_Click();
    EXPECT_EQ(script.messages(), QStringList());
    // Nothing else of the long jump is in the morning, so it starts at 08:00. The round gets the
    // next id, 4.
    EXPECT_EQ(rounds().last(), round(4, longJump[2], "08:00", "6名", 1, "12人/1组", 3));
}

TEST_F(Form4Test, TheCancelOfferForThinCompetitions)
{
    const QString title = QStringLiteral("报名人数过少，建议取消该比赛！");
    struct Case {
        const char *what;
        bool yes;
        bool women;  // 跳高 women (nobody) or 800米 women (two)
        const char *text;
        const char *placed;  // empty: deleted
    };
    // A kept final gets one place fewer than its entrants but at least one: two entrants give 1名,
    // and nobody gives 1名 as well. The text of the offer differs between no entrants and a few.
    const Case cases[] = {
        {"nobody, kept", false, true, "初中跳高女子组无人报名，建议取消该比赛！\n\n是否取消该比赛？", "0人/1组 1名"},
        {"nobody, cancelled", true, true, "初中跳高女子组无人报名，建议取消该比赛！\n\n是否取消该比赛？", ""},
        {"two, kept with one place fewer", false, false,
         "初中800米女子组只有2人报名，建议取消该比赛！\n\n是否取消该比赛？", "2人/1组 1名"},
        {"two, cancelled", true, false, "初中800米女子组只有2人报名，建议取消该比赛！\n\n是否取消该比赛？", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshMeet();
        Script script;
        const auto w = openPage(script);
        const int competition = c.women ? highJump[2] : middle[2];
        // Index 0 is the field list and 1 the track list. Loading shows the field, so the track
        // case first has to change the kind, which costs one more list task.
        const int k = c.women ? 0 : 1;
        if (k == 1) {
            script << worker();
            w->Option1[1]->setChecked(true);
        }
        const QString label = c.women ? "初中跳高女子组决赛" : "初中800米女子组决赛";
        const int r = rowOf(w->MSFlexGrid2[k], label);
        select(w->MSFlexGrid2[k], r, r);
        // The refresh follows either answer, because keeping and cancelling both change the
        // waiting list.
        script << (c.yes ? yes() : no()) << worker();
        w->Command3_Click();
        EXPECT_EQ(script.pending(), 0u);
        const auto shown = script.log();
        // Found by title rather than by position, since the log also holds the dialogs from
        // loading and, for the track case, from the change of kind.
        const auto offer = std::find_if(shown.begin(), shown.end(), [&](const auto &s) { return s.title == title; });
        ASSERT_NE(offer, shown.end());
        EXPECT_EQ(offer->text, c.text);
        const auto written = db().query("SELECT KZ75, KZ73 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, competition});
        // Cancelling removes more than the waiting round: the competition's row in DAKZ16 and its
        // entries in DAKZ3 go too. The counts check each table on its own.
        if (QString(c.placed).isEmpty()) {
            EXPECT_TRUE(written.empty());
            EXPECT_EQ(count("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, competition}), 0);
            EXPECT_EQ(count("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ?", {meet, competition}), 0);
            EXPECT_EQ(rowOf(w->MSFlexGrid2[k], label), -1);
        } else {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written[0]["KZ75"].toText() + " " + written[0]["KZ73"].toText(), c.placed);
        }
    }
}

TEST_F(Form4Test, CancellingAComponentTakesTheCombinedEventOfItsGroup)
{
    buildMeet();
    // Takes two of the four entrants out, which leaves two and makes the men's component thin
    // enough for the cancel offer.
    db().exec("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? AND KZ84 IN (?, ?)",
              {meet, standing[1], athletes[1][0], athletes[1][1]});
    Script script;
    const auto w = openPage(script);
    FlexGrid *field = w->MSFlexGrid2[0];
    // 立定跳远 men (two left), 立定跳远 women, 掷垒球 men.
    select(field, rowOf(field, "初中立定跳远[三项全能]男子组决赛"), rowOf(field, "初中掷垒球[三项全能]男子组决赛"));
    // The first yes cancels the thin component, the second agrees to drop the whole combined
    // event. The softball row of the same block brings no question, because its competition no
    // longer exists by then.
    script << yes() << yes() << worker();
    w->Command3_Click();
    // Entries 0 and 1 come from loading and 2 is the cancel offer, so the question about the
    // combined event is entry 3.
    EXPECT_EQ(script.log()[3].text, "该项目为全能分项，此操作将把该全能比赛的所有分项比赛全部删除，是否继续？");
    EXPECT_EQ(script.log()[3].title, "");
    // The men's components are gone, the later men's row of the block skipped.
    EXPECT_EQ(rounds(), QStringList{round(1, standing[2], "08:00", "3名", 1, "4人/1组", 3)});
    // dash is a track component that was never selected and is not even in the list on screen. It
    // has to go all the same, as the three components form one event.
    for (int c : {dash[1], standing[1], softball[1]})
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, c}), 0);
    EXPECT_EQ(rowOf(w->MSFlexGrid2[1], "初中60米[三项全能]男子组决赛"), -1);

    // Declining the second question places the component; once a sister
    // component has a round, a thin one is placed without an offer.
    db().exec("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? AND KZ84 IN (?, ?, ?)",
              {meet, softball[2], athletes[2][0], athletes[2][1], athletes[2][2]});
    const int r = rowOf(field, "初中掷垒球[三项全能]女子组决赛");
    select(field, r, r);
    script.clear();
    // Only the list task is queued. One softball entrant would normally bring the cancel offer,
    // but the women's 立定跳远 already has a round, so the component is placed directly.
    script << worker();
    w->Command3_Click();
    EXPECT_EQ(script.messages(), QStringList{});
    EXPECT_EQ(rounds().last(), round(2, softball[2], "08:00", "1名", 1, "1人/1组", 3));
}

TEST_F(Form4Test, TheDirectFinalOffer)
{
    const QString title = QStringLiteral("报名人数偏少，建议直接决赛！");
    const QString text = QStringLiteral("初中100米女子组预赛只有6人参加比赛,可以直接进行决赛！\n\n是否将该项目取消预赛，直接决赛？");
    buildMeet();
    Script script;
    const auto w = openPage(script);
    script << worker();
    w->Option1[1]->setChecked(true);
    FlexGrid *track = w->MSFlexGrid2[1];

    // Yes with the final further down the block: placed as a direct final in
    // the same command, after the men's final.
    select(track, rowOf(track, "初中100米女子组预赛"), rowOf(track, "初中100米女子组决赛"));
    script << yes() << worker();
    w->Command3_Click();
    EXPECT_EQ(script.log().back().kind, kz::ui::Shown::Kind::Modal);
    // The last entry is the list task, so the offer is the one before it.
    const auto offer = script.log()[script.log().size() - 2];
    EXPECT_EQ(offer.text, text);
    EXPECT_EQ(offer.title, title);
    // The men's final is of type 2, since its preliminary still waits. The women's turns into type
    // 3 with all 6 entrants and 5 places, three minutes later, and the dropped preliminary leaves
    // no round.
    EXPECT_EQ(rounds(), (QStringList{round(1, sprint[1], "08:00", "6名", 1, "8人/1组", 2),
                                     round(2, sprint[2], "08:03", "5名", 1, "6人/1组", 3)}));
    // KZ1 marks a competition that has a preliminary. It is cleared here, so the waiting list no
    // longer offers one; the next step sets it to √ for the opposite effect.
    EXPECT_EQ(db().query("SELECT KZ1 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, sprint[2]}).scalar().toText(), "");
    EXPECT_EQ(rowOf(track, "初中100米女子组预赛"), -1);

    // No: the preliminary is placed with its entrants as qualifiers.
    db().exec("UPDATE DAKZ16 SET KZ10 = '12人' WHERE KZ3 = ? AND KZ9 = ?", {meet, middle[1]});
    db().exec("UPDATE DAKZ16 SET KZ1 = '√', KZ10 = '12人' WHERE KZ3 = ? AND KZ9 = ?", {meet, middle[1]});
    script << worker();
    // The track button is already checked, so setting it again would emit no signal. The click
    // handler is called directly to list the changed competition.
    w->Option1_Click(1);
    const int prelim = rowOf(track, "初中800米男子组预赛");
    select(track, prelim, prelim);
    script << no() << worker();
    w->Command3_Click();
    // Twelve were set to qualify but only ten entered, so the round is written with 10人. It starts
    // after the two finals, each of which takes three minutes.
    EXPECT_EQ(rounds().last(), round(3, middle[1], "08:06", "10人", 1, "10人/1组", 1));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Form4Test, DroppingPreliminariesOfAFinalAlreadyPlaced)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    script << worker();
    w->Option1[1]->setChecked(true);
    FlexGrid *track = w->MSFlexGrid2[1];
    // The final is placed first and alone, while its preliminary still waits. This is the order of
    // work that leads to the extra notice further down.
    int r = rowOf(track, "初中100米女子组决赛");
    select(track, r, r);
    script << worker();
    w->Command3_Click();
    r = rowOf(track, "初中100米女子组预赛");
    select(track, r, r);
    // yes() accepts the direct final and ok() closes the notice that the final placed earlier was
    // changed with it.
    script << yes() << ok() << worker();
    w->Command3_Click();
    EXPECT_EQ(script.messages().last(),
              "您事先设置了该比赛的决赛时间，由于该比赛预赛被取消，此前设置的决赛也被自动改成直决赛！");
    // The round written earlier is changed in place: it keeps its id, start and 6 places and
    // becomes a direct final with the 6 entrants.
    EXPECT_EQ(rounds(), QStringList{round(1, sprint[2], "08:00", "6名", 1, "6人/1组", 3)});
    EXPECT_EQ(rowOf(track, "初中100米女子组预赛"), -1);
}

TEST_F(Form4Test, CancellingAFinalWhosePreliminaryHasResultsAsksFirst)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    script << worker();
    w->Option1[1]->setChecked(true);
    FlexGrid *track = w->MSFlexGrid2[1];
    int r = rowOf(track, "初中100米女子组预赛");
    select(track, r, r);
    script << no() << worker();  // keep the preliminary
    w->Command3_Click();
    // A result in the preliminary is what brings the warning, because cancelling the final removes
    // the whole competition with its preliminary.
    addHeatRow(1, athletes[2][0], 1350);
    // Two qualifiers: the final is thin.
    db().exec("UPDATE DAKZ16 SET KZ10 = '2人' WHERE KZ3 = ? AND KZ9 = ?", {meet, sprint[2]});

    const QString question =
        QStringLiteral("下列比赛已有比赛成绩，继续操作将删除这些成绩：\n初中100米女子组预赛\n\n真的要删除嘛？");
    // Declining comes first on purpose: it must leave everything as it was, so that the second
    // pass meets the same two questions and can agree.
    for (bool agree : {false, true}) {
        r = rowOf(track, "初中100米女子组决赛");
        select(track, r, r);
        script.clear();
        script << yes() << (agree ? yes() : no()) << worker();
        w->Command3_Click();
        ASSERT_GE(script.log().size(), 2u);
        // Entry 0 is the offer to cancel the thin final, entry 1 the warning about results.
        EXPECT_EQ(script.log()[1].text, question);
        EXPECT_EQ(script.log()[1].title, "警告");
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}), agree ? 0 : 1);
        // The single round left after no is the preliminary, so declining does not place the final
        // either. After yes the preliminary is gone as well.
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?", {meet}), agree ? 0 : 1);
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, sprint[2]}), agree ? 0 : 1);
    }
}

TEST_F(Form4Test, AClosedMeetRefusesChanges)
{
    buildMeet();
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    Module1::loadydh();
    Script script;
    const auto w = openPage(script);
    select(w->MSFlexGrid2[0], 1, 2);
    // No list task is queued: the refusal comes before anything is written, so there is nothing to
    // refresh.
    script << ok();
    w->Command3_Click();
    EXPECT_EQ(script.messages().last(), "本次运动会已关闭，不能修改！");
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ1"), 0);
    EXPECT_EQ(script.pending(), 0u);
}

// --- questions with no write open -------------------------------------------------------------
//
// While ">" or "<" asks, another program (the web registration server) can
// write to the data file; the command writes what the answers said. When it
// changed what a question rested on, the command writes nothing and says so.

const QString kChangedMeanwhile = QStringLiteral("数据已被其他程序修改，本次操作未执行，请重新操作！");

// A yes answered while another program writes sql on its own connection;
// the question must not hold the data file's write.
kz::ui::Reply yesWhile(const QString &sql, const kz::db::Params &params)
{
    // The reply is a plain yes with an action attached that runs while the question is up, at the
    // moment when a user would still be thinking.
    kz::ui::Reply r = yes();
    // Captured by value, because the action runs after this function has returned and the caller's
    // temporaries are gone.
    r.meanwhile = [sql, params] {
        // The window's own connection must have no transaction open during the question, or
        // another program would be kept waiting for as long as the user takes to answer.
        EXPECT_FALSE(Module1::db().inTransaction());
        auto other = kz::db::Database::open(Module1::db().path());
        // With no waiting time a write lock held elsewhere fails the exec at once. SQLite would
        // otherwise be free to wait for the lock and could hide it.
        other.query(QStringLiteral("PRAGMA busy_timeout = 0"));
        other.exec(sql, params);
    };
    return r;
}

TEST_F(Form4Test, PlacingAsksWithNoWriteOpen)
{
    // Writes a row back with its own value: a real write to the file that touches nothing the
    // question depends on. The command must go through in this case, so a mere sign that the file
    // changed is not enough to stop it.
    const QString unrelated = QStringLiteral("UPDATE DAKZ9 SET KZ12 = KZ12 WHERE KZ0 = 4");
    struct Case {
        const char *what;
        bool changed;  // another program enters one more athlete meanwhile
    };
    for (const Case c : {Case{"another program writes elsewhere", false}, Case{"it enters an athlete", true}}) {
        SCOPED_TRACE(c.what);
        freshMeet();
        Script script;
        const auto w = openPage(script);
        script << worker();
        w->Option1[1]->setChecked(true);
        FlexGrid *track = w->MSFlexGrid2[1];
        // 800米 women (two entrants): cancelled, with 100米 women's final after it.
        const int r = rowOf(track, "初中800米女子组决赛");
        select(track, r, r);
        // The offer named two entrants, and the insert makes them three. The yes was given to a
        // text that no longer holds, so the command has to give up and say so.
        if (c.changed)
            script << yesWhile("INSERT INTO DAKZ3(KZ83, KZ82, KZ84) VALUES(?, ?, ?)",
                               {meet, middle[2], athletes[2][3]})
                   << ok();
        else
            script << yesWhile(unrelated, {});
        // The list is refreshed in both cases, after giving up as well, so the page shows the data
        // as it now is.
        script << worker();
        w->Command3_Click();
        EXPECT_EQ(script.pending(), 0u);
        const int left = count("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, middle[2]});
        if (c.changed) {
            EXPECT_EQ(script.messages().last(), kChangedMeanwhile);
            EXPECT_EQ(left, 1);
            EXPECT_NE(rowOf(track, "初中800米女子组决赛"), -1);
        } else {
            EXPECT_FALSE(script.saw(kChangedMeanwhile));
            EXPECT_EQ(left, 0);
            EXPECT_EQ(rowOf(track, "初中800米女子组决赛"), -1);
        }
        // Zero rounds in either case: the competition was cancelled in one and left waiting in the
        // other.
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?", {meet}), 0);
    }
}

TEST_F(Form4Test, RemovingAsksWithNoWriteOpen)
{
    struct Case {
        const char *what;
        const char *sql;  // what another program writes while "<" asks
        bool changed;
    };
    // The first write is unrelated. The second gives the drawn round a result while only the
    // question about its heats is on screen, so the answer does not cover what would be deleted.
    const Case cases[] = {
        {"another program writes elsewhere", "UPDATE DAKZ9 SET KZ12 = KZ12 WHERE KZ0 = 4", false},
        {"it enters a result in the round", "UPDATE DAKZ4 SET KZ36 = 250 WHERE KZ35 = ? AND KZ34 = 1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshMeet();
        Script script;
        const auto w = openPage(script);
        select(w->MSFlexGrid2[0], 3, 4);  // 跳远 men and women: rounds 1 and 2
        script << worker();
        w->Command3_Click();
        // Only round 1 gets a heat row, and without a result. Removing both rounds therefore asks
        // exactly once.
        addHeatRow(1, athletes[1][0]);
        select(w->MSFlexGrid1, 1, 2);
        script.clear();
        // The number of parameters has to match the statement's placeholders, and only the second
        // statement has one.
        const bool needsMeet = QString::fromUtf8(c.sql).contains('?');
        script << yesWhile(QString::fromUtf8(c.sql), needsMeet ? kz::db::Params{meet} : kz::db::Params{});
        if (c.changed)
            script << ok();
        script << worker();
        w->Command4_Click();
        EXPECT_EQ(script.pending(), 0u);
        if (c.changed) {
            EXPECT_EQ(script.messages().last(), kChangedMeanwhile);
            // Giving up covers the whole command: round 2, which nobody had touched, stays placed
            // too.
            EXPECT_EQ(column(w->MSFlexGrid1, 6), (QStringList{"1", "2"}));
            EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}), 1);
        } else {
            EXPECT_FALSE(script.saw(kChangedMeanwhile));
            EXPECT_EQ(w->MSFlexGrid1->rows(), 1);
            // The heat row is deleted along with the round, so no row refers to a round that is
            // gone.
            EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}), 0);
            EXPECT_EQ(rowOf(w->MSFlexGrid2[0], "初中跳远男子组决赛"), 3);
        }
    }
}

TEST_F(Form4Test, ADataFileErrorInARealSignalIsShownAndThePageGoesOn)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    script.clear();
    // The session box's own signal: its list task meets a full disk.
    script << kz::ui::modal([](QDialog &) -> int {
        throw kz::db::Error(kz::db::Error::Kind::Full, 13, "数据文件操作失败：磁盘已满。");
    }) << ok();
    w->Combo3->setCurrentIndex(1);
    EXPECT_EQ(script.messages(), QStringList{"数据文件操作失败：磁盘已满。"});
    // The page goes on: the next choice lists, and ">" places.
    script << worker();
    w->Combo3->setCurrentIndex(2);
    select(w->MSFlexGrid2[0], 3, 3);
    script << worker();
    // click() goes through the button's signal, as the test is about the connected path and not
    // only the handler.
    w->Command3->click();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(rounds(), QStringList{round(1, longJump[1], "08:00", "6名", 3, "12人/1组", 3)});
}

// --- removing and finishing -------------------------------------------------------------------

TEST_F(Form4Test, RemovingRoundsWithHeatsAsksAndStopsAtNo)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    FlexGrid *field = w->MSFlexGrid2[0];
    select(field, 3, 6);  // 跳远 and 立定跳远, men and women: rounds 1 to 4
    script << worker();
    w->Command3_Click();
    // Round 2 is drawn without a result and round 3 has one. Rounds 1 and 4 have no heats and can
    // go without a question.
    addHeatRow(2, athletes[2][0]);
    addHeatRow(3, athletes[1][0], 250);

    const QString warning = QStringLiteral(
        "“初中跳远女子组决赛”已经为参赛运动员分好道次，继续操作将删除该比赛的分组分道信息，再次生成时会与原来的信息不一样，"
        "是否真的要删除该比赛的学生分组分道信息？");
    // No ends the command: the round before stays removed, this one and the
    // later ones stay placed.
    select(w->MSFlexGrid1, 1, 4);
    script.clear();
    // Round 1 goes silently, the question for round 2 is answered with no, and rounds 3 and 4 are
    // never asked about.
    script << no() << worker();
    w->Command4_Click();
    EXPECT_EQ(script.log()[0].text, warning);
    EXPECT_EQ(script.log()[0].title, "警告");
    EXPECT_EQ(column(w->MSFlexGrid1, 6), (QStringList{"2", "3", "4"}));
    EXPECT_EQ(field->textMatrix(3, 0), "初中跳远男子组决赛");  // back in its place
    // Four field rounds were waiting after placing, and the one removed before the no makes five.
    EXPECT_EQ(w->Option1[0]->text(), "田赛(剩5项未安排)");

    // Yes deletes the heat rows; a round with a result asks once more.
    select(w->MSFlexGrid1, 1, 2);
    script.clear();
    // The first yes is for the heats of round 2, the second for those of round 3 and the third for
    // the result in round 3.
    script << yes() << yes() << yes() << worker();
    w->Command4_Click();
    EXPECT_EQ(script.log()[2].text,
              "下列比赛已有比赛成绩，继续操作将删除这些成绩：\n初中立定跳远[三项全能]男子组决赛\n\n真的要删除嘛？");
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}), 0);
    EXPECT_EQ(column(w->MSFlexGrid1, 6), QStringList{"4"});
    EXPECT_EQ(column(field, 1),
              (QStringList{"3", "3", "3", "3", "3", "3", "3"}));
    // The rounds came back in two separate commands, yet the list has the competitions in their
    // usual order again: places depend on the competition, not on when a round was removed.
    EXPECT_EQ(column(field, 2).mid(0, 4), (QStringList{QString::number(highJump[1]), QString::number(highJump[2]),
                                                       QString::number(longJump[1]), QString::number(longJump[2])}));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Form4Test, FinishingWhileRoundsWait)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    // Five field rounds placed: 3 field wait, and 11 track.
    select(w->MSFlexGrid2[0], 1, 5);
    script << yes() << worker();  // cancel 跳高 women
    w->Command3_Click();
    script.clear();
    // Both kinds have rounds waiting, and the track is named first even though the field is on
    // screen. The list task belongs to the switch of kind that follows the message.
    script << ok() << worker();
    w->Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{"还有11项径赛比赛项目未安排！"});
    EXPECT_TRUE(w->Option1[1]->isChecked());
    EXPECT_TRUE(w->MSFlexGrid2[1]->isVisibleTo(w.get()));

    // Track done: the field comes next.
    select(w->MSFlexGrid2[1], 1, w->MSFlexGrid2[1]->rows() - 1);
    script.clear();
    script << yes() << no() << worker();  // 100米 women: direct final; 800米 women kept
    w->Command3_Click();
    EXPECT_EQ(w->MSFlexGrid2[1]->rows(), 1);
    script.clear();
    script << ok() << worker();
    w->Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{"还有3项田赛比赛项目未安排！"});
    EXPECT_TRUE(w->Option1[0]->isChecked());
    // Neither attempt may start the draw while a round of either kind is waiting.
    EXPECT_EQ(draws, 0);
}

// --- a whole schedule ---------------------------------------------------------------------------

TEST_F(Form4Test, AUserPlacesEveryRoundAcrossTheSessionsRemovesSomeAndFinishes)
{
    buildMeet();
    Script script;
    const auto w = openPage(script);
    EXPECT_EQ(Module1::rczt, 0);

    // Session 1, field: everything, cancelling the women's high jump (nobody).
    select(w->MSFlexGrid2[0], 1, 8);
    // One question for eight rows: the other field competitions have enough entrants to be placed
    // without an offer.
    script << yes() << worker();
    w->Command3_Click();
    EXPECT_EQ(Module1::rczt, 1);
    EXPECT_EQ(w->Option1[0]->text(), "田赛(已全部安排)");
    EXPECT_EQ(w->Option1[0]->toolTip(), "所有田赛项目已全部安排.");

    // Session 2, track: the preliminaries; the women's becomes a direct final.
    script << worker() << worker();
    w->Option1[1]->setChecked(true);
    w->Combo3->setCurrentIndex(1);
    select(w->MSFlexGrid2[1], 1, 2);
    script << yes() << worker();
    w->Command3_Click();
    // Eleven track rounds less the two preliminaries leave nine. The men's final stays type 2 at
    // the top, while the women's is now among the direct finals of type 3.
    EXPECT_EQ(column(w->MSFlexGrid2[1], 1), (QStringList{"2", "3", "3", "3", "3", "3", "3", "3", "3"}));

    // Session 4: the rest; the women's 800米 (two entrants) is kept.
    script << worker();
    w->Combo3->setCurrentIndex(3);
    select(w->MSFlexGrid2[1], 1, 9);
    // Of the nine rounds only the women's 800米 brings an offer. The women's 100米 does not ask
    // again, as its preliminary was already dropped.
    script << no() << worker();
    w->Command3_Click();
    EXPECT_EQ(w->MSFlexGrid1->rows() - 1, 9);
    EXPECT_EQ(w->Option1[1]->text(), "径赛(已全部安排)");

    // The men's preliminary moves from session 2 to session 3.
    script << worker();
    w->Combo3->setCurrentIndex(1);
    select(w->MSFlexGrid1, 1, 1);
    script << worker();
    w->Command4_Click();
    EXPECT_EQ(w->Option1[1]->text(), "径赛(剩1项未安排)");
    // The removed preliminary returns to the head of the list, which is why the next step can
    // select row 1.
    EXPECT_EQ(w->MSFlexGrid2[1]->textMatrix(1, 0), "初中100米男子组预赛");
    if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty()) {
        // The change of session for the picture runs a list task of its own and needs its own
        // reply, or it would use up the one queued for the next step.
        script << worker();
        w->Combo3->setCurrentIndex(3);
        w->grab().save(QString::fromLocal8Bit(shots) + "/form4-schedule.png");
    }
    script << worker();
    w->Combo3->setCurrentIndex(2);
    select(w->MSFlexGrid2[1], 1, 1);
    script << worker();
    w->Command3_Click();
    EXPECT_EQ(w->Option1[1]->text(), "径赛(已全部安排)");
    EXPECT_EQ(w->Option1[1]->toolTip(), "所有径赛项目已全部安排.");
    // Having every round placed is not the end: the state stays at 1 until the user finishes.
    EXPECT_EQ(Module1::rczt, 1);

    script << worker();
    // The one reply is for the task that finishing runs. There is no message, and the state moves
    // to 2 with the page going back to the output frame.
    w->Command2_Click();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(Module1::rczt, 2);
    EXPECT_TRUE(w->Frame5->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Frame2->isVisibleTo(w.get()));
    EXPECT_EQ(w->windowTitle(), "表册输出");

    // Id 8 was the men's preliminary in session 2. Placed again it gets 18, one above the highest,
    // so ids never fill the gap and follow the order of placing, not of time. Track rounds run one
    // after another: four of three minutes bring the 800米 to 13:12. The preliminary sends 8 of its
    // 20 runners on, which are the 8 in the final of session 4.
    EXPECT_EQ(rounds(), (QStringList{
                            round(1, highJump[1], "08:00", "4名", 1, "5人/1组", 3),
                            round(2, longJump[1], "08:00", "6名", 1, "12人/1组", 3),
                            round(3, longJump[2], "08:48", "6名", 1, "12人/1组", 3),
                            round(4, standing[1], "08:00", "3名", 1, "4人/1组", 3),
                            round(5, standing[2], "08:16", "3名", 1, "4人/1组", 3),
                            round(6, softball[1], "08:00", "3名", 1, "4人/1组", 3),
                            round(7, softball[2], "08:20", "3名", 1, "4人/1组", 3),
                            round(9, sprint[1], "13:00", "6名", 4, "8人/1组", 2),
                            round(10, dash[1], "13:03", "3名", 4, "4人/1组", 3),
                            round(11, dash[2], "13:06", "3名", 4, "4人/1组", 3),
                            round(12, sprint[2], "13:09", "5名", 4, "6人/1组", 3),
                            round(13, middle[1], "13:12", "6名", 4, "10人/1组", 3),
                            round(14, middle[2], "13:20", "1名", 4, "2人/1组", 3),
                            round(15, relay[1], "13:30", "3名", 4, "4队/1组", 3),
                            round(16, relay[2], "13:40", "4名", 4, "5队/1组", 3),
                            round(17, shuttle, "13:50", "2名", 4, "3队/1组", 3),
                            round(18, sprint[1], "08:00", "8人", 3, "20人/3组", 1),
                        }));
    // The schedule the core computes agrees.
    Module1::calcydhzt();
    // The state is worked out anew here and must match the one that finishing set, so the value
    // does not rest on the window alone.
    EXPECT_EQ(Module1::rczt, 2);
}

}  // namespace
}  // namespace form4_test
