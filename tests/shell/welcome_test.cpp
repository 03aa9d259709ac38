// The main window: its load (single instance, screen size, the current meet
// it shows), the menu and links with their gates, and the window buttons.
#include "shell/welcome.h"

#include "browser/view.h"
#include "competition/corrections.h"
#include "competition/heatgrid.h"
#include "core/entrants.h"
#include "core/task.h"
#include "core/tasks/draw.h"
#include "core/tasks/numbering.h"
#include "data/datafile.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "platform/ipc/instance.h"
#include "platform/ui/ui.h"
#include "registration/baoming.h"
#include "registration/plugin.h"
#include "schedule/draw.h"
#include "schedule/form4.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "schedule/tasks.h"
#include "shell/wiring.h"

#include "heatsfixture.h"
#include "meetfixture.h"
#include "testenv.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace welcome_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;
using kz::ui::Shown;

// Serves twice: as the expected window title and as the key under which SecondInstanceIsRefused
// takes the single-instance lock. The two must stay equal, or that test would hold a lock the
// window does not look for.
const QString kCaption = QStringLiteral("KZ运动会管理系统");
const QString kNoMeet = QStringLiteral("当前无运动会，请先新建一场运动会。");
const QString kTwice = QStringLiteral("程序已经运行!请勿重复启动!");
const QString kScreen = QStringLiteral("本软件运行时所需最低分辩率为800*600，当前系统未达要求！");
const QString kQuit = QStringLiteral("真的要退出嘛?");

// Answers a modal window by noting which window it was. The worker window
// first runs its task, as its timer would.
kz::ui::Reply opens(QStringList &log)
{
    // The reply keeps a reference to the caller's list, so the list must outlive the script that
    // holds the reply. Windows are noted in the order they open, which lets tests compare a whole
    // sequence at once.
    return kz::ui::modal([&log](QDialog &d) {
        // The worker is recognised first because its class name alone would not tell which task it
        // was opened for. It is logged with its code, for example "jiandu 5" for numbering and
        // "jiandu 3" for the draw.
        if (auto *worker = qobject_cast<jiandu *>(&d)) {
            log << QStringLiteral("jiandu %1").arg(worker->code());
            worker->Timer1_Timer();
        } else {
            log << QString::fromLatin1(d.metaObject()->className());
        }
        return 0;
    });
}

void release(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    // The event goes straight to the widget, without the press and the hit test of a real click.
    // That allows a position outside the widget, but it cannot show whether the widget would have
    // received the release; RealClicksOnTheLinksOpenTheirWindows covers that.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

class Welcome : public ::testing::Test {
protected:
    // Several tests call SetUp and TearDown again inside a loop to get a new data file per case,
    // so both must stand being run repeatedly. Closing the database first matters here: gtest has
    // already run SetUp once before such a loop starts. The path is set before the data file is
    // created, because the file goes to Module1::dbpath.
    void SetUp() override
    {
        Module1::closeDb();
        Module1::setAppPath(kz::test::freshDir(QStringLiteral("welcome")));
        kz::data::createDataFile(Module1::dbpath);
        kz::task::clearTasks();
        kz::shell::wire();
        // The real tasks 5 and 3 move the phase states on like this.
        kz::task::registerTask<kz::task::Numbering>(
            {false, QString(), [](kz::task::Context &, const kz::task::NumberingInput &) {
                 Module1::bmjindu = 100;
                 Module1::bhzt = 2;
                 return kz::task::OutputOf<kz::task::Numbering>{};
             }});
        // Setting fzzt to 2 marks the heats as drawn although no heat row is written, which is
        // enough for the competition window to open without its "no heats" box.
        kz::task::registerTask<kz::task::Draw>({false, QString(), [](kz::task::Context &, const kz::task::DrawInput &) {
                                                    Module1::fzzt = 2;
                                                    return kz::task::OutputOf<kz::task::Draw>{};
                                                }});
    }
    // Tasks and the open database are global to the process, so they are dropped here to keep one
    // test's replacements out of the next.
    void TearDown() override
    {
        Module1::closeDb();
        kz::task::clearTasks();
    }

    // Writes to the data file before the window binds it.
    static void write(const QString &sql, const kz::db::Params &params = {})
    {
        // Opens a connection of its own instead of using Module1::db(), which is bound when the
        // window loads. Some tests rely on hasDb() staying false until then.
        auto db = kz::db::Database::open(Module1::dbpath);
        db.exec(sql, params);
    }
    static void addMeet(int id, const QString &name, const QString &date, const QString &organiser, bool closed)
    {
        // The columns do not follow the order of the function's parameters: KZ21 takes the
        // organiser and KZ22 the name, so the organiser comes first in the value list. KZ23 holds
        // the closed flag as 1 or 0, and KZ25 the date.
        write(QStringLiteral("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ24, KZ25, KZ26, KZ27, KZ28) "
                             "VALUES(?, ?, ?, ?, '2', ?, '13:30-17:00', '学校运动会', '8:00-11:30')"),
              {id, organiser, name, closed ? 1 : 0, date});
    }

    // Two classes of two places: three boys in class 1 and one in class 2
    // make registration complete, and 学生3, the third boy of class 1, is
    // surplus to the numbering.
    static void addMeetWithASurplusBoy()
    {
        addMeet(1, QStringLiteral("运动会"), QStringLiteral("2024-05-01"), QStringLiteral("学校"), false);
        write(QStringLiteral("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES('小学组', 1, '')"));
        // KZ111 is the number of classes, 2 here and 1 in CompetitionGate. Multiplied by the 2
        // athletes per class in KZ106 below, it gives the 4 places against which registration is
        // measured.
        write(QStringLiteral("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ121) "
                             "VALUES('一年级', 1, 1, '班', 2, 1)"));
        write(QStringLiteral("INSERT INTO DAKZ6(KZ96, KZ99, KZ100, KZ105, KZ106) VALUES('小学组', 1, 1, 1, 2)"));
        // Four boys for four places make 100 percent, since progress goes by the total. The uneven
        // spread, three in class 1 and one in class 2, is what leaves one boy over the limit of 2
        // in his class.
        for (int i = 1; i <= 4; ++i)
            write(QStringLiteral("INSERT INTO DAKZ15(KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, 1, 1, ?, 1, ?)"),
                  {QStringLiteral("学生%1").arg(i), i <= 3 ? 1 : 2, i});
    }

    static std::unique_ptr<welcome> window(QSize screen = QSize(800, 600))
    {
        // The window is built but not loaded, so a test can queue replies first and catch what
        // Form_Load throws. The screen size has to be replaced before loading, because the load
        // refuses small screens and would otherwise depend on the machine running the test.
        auto w = std::make_unique<welcome>();
        w->screenSize = [screen] { return screen; };
        return w;
    }
    static std::unique_ptr<welcome> load()
    {
        auto w = window();
        w->Form_Load();
        return w;
    }
};

// --- load ------------------------------------------------------------------------

TEST_F(Welcome, LoadShowsTheNewestMeet)
{
    addMeet(1, QStringLiteral("2023年春季运动会"), QStringLiteral("2023-04-20"), QStringLiteral("第一中学"), true);
    addMeet(2, QStringLiteral("2024年秋季田径运动会"), QStringLiteral("2024-10-15"), QStringLiteral("实验小学"), false);
    Script script;
    const auto w = load();
    EXPECT_TRUE(script.log().empty());
    EXPECT_EQ(w->Label2[0]->text(), QStringLiteral("2024年秋季田径运动会"));
    EXPECT_EQ(w->Label2[1]->text(), QStringLiteral("2024-10-15"));
    EXPECT_EQ(w->Label2[2]->text(), QStringLiteral("实验小学"));
    EXPECT_EQ(w->Label1->text(), QString());
    EXPECT_EQ(w->windowTitle(), kCaption);
    EXPECT_EQ(w->size(), QSize(800, 599));
    EXPECT_FALSE(w->Picture1->pixmap().isNull());
    // Equal cache keys mean that both pixmaps share the same data, so this checks that the label
    // shows Image3 itself without comparing pixels.
    EXPECT_EQ(w->Picture1->pixmap().cacheKey(), w->Image3.cacheKey());
    EXPECT_EQ(w->Picture2->pixmap().cacheKey(), w->Image4.cacheKey());
}

// The case without a meet expects a text that differs from the closed mark in both wording and
// brackets. That tells a label left alone apart from one that the load set to "closed".
TEST_F(Welcome, ClosedMark)
{
    // A closed meet is marked; with no meet the mark keeps its first text.
    struct Case {
        std::optional<bool> closed;  // nullopt: no meet at all
        QString mark;
    };
    for (const Case &c : {Case{false, QString()}, Case{true, QStringLiteral("(已结束)")},
                          Case{std::nullopt, QStringLiteral("（已关闭）")}}) {
        SCOPED_TRACE(c.mark.toStdString());
        // Each case needs a data file without the previous case's meet; otherwise the last case,
        // which expects no meet at all, would still find one.
        SetUp();
        if (c.closed)
            addMeet(1, QStringLiteral("运动会"), QStringLiteral("2024-05-01"), QStringLiteral("学校"), *c.closed);
        const auto w = load();
        EXPECT_EQ(w->Label1->text(), c.mark);
        EXPECT_EQ(w->Label2[0]->text().isEmpty(), !c.closed.has_value());
        TearDown();
    }
}

// The window is not called directly after its load. Each change is written to the database and
// followed by Module1::loadydh(), which reaches the window through the meet notifier it registered
// with.
TEST_F(Welcome, LabelsFollowEveryReload)
{
    addMeet(1, QStringLiteral("旧运动会"), QStringLiteral("2023-04-20"), QStringLiteral("第一中学"), true);
    auto w = load();
    EXPECT_EQ(w->Label1->text(), QStringLiteral("(已结束)"));

    // A new meet (as the wizard writes it) becomes current on reload.
    Module1::db().exec(QStringLiteral("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ25) VALUES(2, '二中', '新运动会', 0, '2024-09-01')"));
    Module1::loadydh();
    EXPECT_EQ(w->Label2[0]->text(), QStringLiteral("新运动会"));
    EXPECT_EQ(w->Label2[1]->text(), QStringLiteral("2024-09-01"));
    EXPECT_EQ(w->Label2[2]->text(), QStringLiteral("二中"));
    EXPECT_EQ(w->Label1->text(), QString());

    // All meets deleted: the labels empty, the mark as it was.
    w->Label1->setText(QStringLiteral("(已结束)"));
    // The mark was set by hand just before, so finding it unchanged after the reload shows that an
    // empty meet table leaves the mark alone while the three meet labels are emptied.
    Module1::db().exec(QStringLiteral("DELETE FROM DAKZ7"));
    Module1::loadydh();
    for (QLabel *l : w->Label2)
        EXPECT_EQ(l->text(), QString());
    EXPECT_EQ(w->Label1->text(), QStringLiteral("(已结束)"));

    // Once the window is gone a reload has nothing to refresh.
    w.reset();
    // The window has to take its listener out when it is destroyed. One left behind would make the
    // reload below call into a window that no longer exists.
    EXPECT_EQ(Module1::meetNotifier().listenerCount(), 0);
    Module1::loadydh();
}

TEST_F(Welcome, SecondInstanceIsRefused)
{
    // Stands for the program already running, by holding the lock under the same key the window
    // uses. Being optional, it can be released in the middle of the test with reset().
    std::optional<kz::ipc::SingleInstance> running(std::in_place, kCaption);
    ASSERT_TRUE(running->acquired());
    {
        Script script;
        script << kz::ui::reply(Answer::Ok);
        auto w = window();
        // A try block is used instead of EXPECT_THROW because the exit code carried by the
        // exception is checked too: being refused is a normal end, with code 0.
        try {
            w->Form_Load();
            ADD_FAILURE() << "a second instance loaded";
        } catch (const kz::ui::EndProgram &e) {
            EXPECT_EQ(e.code, 0);
        }
        EXPECT_EQ(script.messages(), QStringList{kTwice});
        // Two entries are expected, the message box and then the end of the program, so the user
        // has been told before the program stops.
        ASSERT_EQ(script.log().size(), 2u);
        EXPECT_EQ(script.log().back().kind, Shown::Kind::End);
        // It ended before touching the data file.
        EXPECT_FALSE(Module1::hasDb());
    }
    // The refused instance took nothing from the running one.
    EXPECT_FALSE(kz::ipc::SingleInstance(kCaption).acquired());

    // Once the first one has ended, the program starts.
    running.reset();
    // The window owns the lock from its load until it is destroyed, so it must stay alive through
    // the next attempt. Resetting it further down is what makes the last acquire succeed.
    auto first = load();
    // ... and a window that has loaded keeps the next one out.
    Script script;
    script << kz::ui::reply(Answer::Ok);
    EXPECT_THROW(window()->Form_Load(), kz::ui::EndProgram);
    EXPECT_EQ(script.messages(), QStringList{kTwice});
    first.reset();
    EXPECT_TRUE(kz::ipc::SingleInstance(kCaption).acquired());
}

// The limit lies at 734 × 534 pixels, inclusive, and both sides have to reach it: 733 × 534 fails
// by its width alone, 734 × 533 by its height alone. The message names 800*600, so the text and
// the limit have to be looked at separately when either changes.
TEST_F(Welcome, ScreenSize)
{
    struct Case {
        QSize screen;
        bool starts;
    };
    for (const Case &c : {Case{{733, 534}, false}, Case{{734, 533}, false}, Case{{640, 480}, false},
                          Case{{734, 534}, true}, Case{{800, 600}, true}, Case{{1920, 1080}, true}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.screen.width()).arg(c.screen.height()).toStdString());
        // Without this, a database bound by an earlier case would still be open. hasDb() could
        // then neither show that this load bound it nor that a refused load did not.
        Module1::closeDb();
        Script script;
        auto w = window(c.screen);
        if (c.starts) {
            EXPECT_NO_THROW(w->Form_Load());
            EXPECT_TRUE(script.log().empty());
            EXPECT_TRUE(Module1::hasDb());
        } else {
            script << kz::ui::reply(Answer::Ok);
            EXPECT_THROW(w->Form_Load(), kz::ui::EndProgram);
            ASSERT_EQ(script.log().size(), 2u);
            EXPECT_EQ(script.log()[0].text, kScreen);
            EXPECT_EQ(script.log()[0].title, QStringLiteral("警告！"));
            EXPECT_EQ(script.log()[1].kind, Shown::Kind::End);
            EXPECT_FALSE(Module1::hasDb());
        }
    }
}

// --- menu and links --------------------------------------------------------------

TEST_F(Welcome, WithoutMeetOnlyHelpSettingsAndTheMeetListsWork)
{
    const auto w = load();
    // A meet number of 0 stands for "no current meet", the condition that the blocked menu entries
    // test.
    ASSERT_EQ(Module1::ydhid, 0);
    QStringList opened;
    Script script;
    // Replies are used up in the order they are queued. Five confirmations answer menu entries 0
    // to 3 and the current meet's link; the shell call and the three windows that follow belong to
    // the entries that work without a meet.
    for (int i = 0; i < 5; ++i)
        script << kz::ui::reply(Answer::Ok);
    script << kz::ui::shell() << opens(opened) << opens(opened) << opens(opened);

    for (int i = 0; i <= 3; ++i)
        w->Picture3_Click(i);
    w->Label3_Click();
    EXPECT_EQ(script.messages(), QStringList(5, kNoMeet));
    EXPECT_TRUE(opened.isEmpty());

    w->Picture3_Click(4);
    EXPECT_EQ(script.log().back().kind, Shown::Kind::Shell);
    EXPECT_EQ(script.log().back().text, Module1::apppath + QStringLiteral("/help/index.htm"));
    w->Picture3_Click(5);
    w->Label4_Click();
    w->Label7_Click();
    EXPECT_EQ(opened, (QStringList{"sysset", "view", "Form2"}));
    // Nothing left over proves that each expected box and window really appeared; a missing one
    // would leave its reply in the queue.
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Welcome, MenuOpensItsWindows)
{
    // An id other than 1 makes the later check of the browser's meet number meaningful, since 7
    // cannot come from a default or a row count.
    addMeet(7, QStringLiteral("运动会"), QStringLiteral("2024-05-01"), QStringLiteral("学校"), false);
    const auto w = load();
    QStringList opened;
    Script script;
    // The registration window first says that this meet has no grades.
    script << kz::ui::reply(Answer::Ok) << opens(opened) << opens(opened);
    w->Picture3_Click(0);
    w->Picture3_Click(1);
    EXPECT_EQ(opened, (QStringList{"baoming", "Form4"}));
    EXPECT_EQ(script.messages(),
              QStringList{"未找到任何可以报名的年级，请至“系统设置”—“年级设置”中添加相应的年级！"});
    // Drops the messages of the first half, so that the final check for an empty message list
    // speaks for the three browser calls alone.
    script.clear();

    // The meet browser in its three uses: which mode, which meet, which panel.
    struct Seen {
        int mode = 0;
        short meet = 0;
        bool frame1 = false, frame2 = false, frame3 = false;
    };
    std::vector<Seen> seen;
    const auto browser = kz::ui::modal([&seen](QDialog &d) {
        // The cast to a reference throws if another kind of window opens, instead of reading
        // members that are not there.
        auto &v = dynamic_cast<view &>(d);
        // isHidden() reports the panel's own flag. isVisible() would also depend on whether the
        // browser window itself is on screen.
        seen.push_back({static_cast<int>(v.mode()), v.ydhnu, !v.Frame1->isHidden(), !v.Frame2->isHidden(),
                        !v.Frame3->isHidden()});
        return 0;
    });
    script << browser << browser << browser;
    w->Picture3_Click(3);  // results
    w->Label3_Click();     // the current meet's competitions
    w->Label4_Click();     // all meets
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].mode, 3);
    EXPECT_FALSE(seen[0].frame3);
    EXPECT_EQ(seen[1].mode, 2);
    EXPECT_EQ(seen[1].meet, 7);
    EXPECT_TRUE(!seen[1].frame1 && !seen[1].frame2 && seen[1].frame3);
    EXPECT_EQ(seen[2].mode, 1);
    EXPECT_TRUE(seen[2].frame1 && !seen[2].frame2 && !seen[2].frame3);
    EXPECT_TRUE(script.messages().isEmpty());
}

// The gate goes through the phases in order when registration stands at exactly 100 percent:
// number the athletes if needed, stop at the schedule page if there is no schedule, draw if there
// are no heats, then open the competition window. At any other percentage, or for a closed meet,
// it goes straight to the competition window. With 2 places, 1 athlete gives 50 percent and 3 give
// 150, so both miss the exact match.
TEST_F(Welcome, CompetitionGate)
{
    // One meet with 2 places planned (one class, two athletes per class).
    struct Case {
        const char *what;
        int athletes;
        bool numbered;
        bool scheduled;
        bool heats;
        bool closed;
        QStringList opened;
    };
    const std::vector<Case> cases{
        {"complete, unnumbered, no schedule", 2, false, false, false, false, {"jiandu 5", "Form4"}},
        {"complete, numbered, no schedule", 2, true, false, false, false, {"Form4"}},
        {"complete, numbered, scheduled, no heats", 2, true, true, false, false, {"jiandu 3", "cjinput"}},
        {"complete, unnumbered, scheduled, no heats", 2, false, true, false, false,
         {"jiandu 5", "jiandu 3", "cjinput"}},
        {"every phase done", 2, true, true, true, false, {"cjinput"}},
        {"registration below 100", 1, false, false, false, false, {"cjinput"}},
        {"registration above 100", 3, false, false, false, false, {"cjinput"}},
        {"closed meet: no writing task", 2, false, true, false, true, {"cjinput"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        addMeet(1, QStringLiteral("运动会"), QStringLiteral("2024-05-01"), QStringLiteral("学校"), c.closed);
        write(QStringLiteral("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES('小学组', 1, '')"));
        write(QStringLiteral("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ121) "
                             "VALUES('一年级', 1, 1, '班', 1, 1)"));
        write(QStringLiteral("INSERT INTO DAKZ6(KZ96, KZ99, KZ100, KZ105, KZ106) VALUES('小学组', 1, 1, 1, 2)"));
        // KZ50 holds the bib number. Storing NULL there is what makes the meet count as
        // unnumbered; numbered athletes get "001", "002" and so on.
        for (int i = 1; i <= c.athletes; ++i)
            write(QStringLiteral("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) "
                                 "VALUES(?, '学生', 1, 1, 1, 1, ?)"),
                  {c.numbered ? kz::db::Value(QStringLiteral("00%1").arg(i)) : kz::db::Value(), i});
        if (c.scheduled)
            write(QStringLiteral("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ74, KZ76) VALUES(1, 1, 1, 1, 3)"));
        if (c.heats)
            write(QStringLiteral("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, 1, 1, 1, 1)"));

        const auto w = load();
        QStringList opened;
        Script script;
        // The competition window says so when it opens on a meet without heats.
        const bool noHeats = c.opened == QStringList{"cjinput"} && !c.heats && !c.closed;
        for (qsizetype i = 0; i < c.opened.size(); ++i) {
            if (noHeats && c.opened[i] == QStringLiteral("cjinput"))
                script << kz::ui::reply(Answer::Ok);
            script << opens(opened);
        }
        w->Picture3_Click(2);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(script.messages(),
                  noHeats ? QStringList{"当前运动会未进行分组分道安排，没有任何比赛可以管理！"} : QStringList());
        // Checked for each case, so a phase that was skipped shows up here as an unused reply even
        // if the list of windows happened to look right.
        EXPECT_EQ(script.pending(), 0u);
        TearDown();
    }
}

TEST_F(Welcome, CompetitionGateReadsTheStatesAsTheyStand)
{
    // The phases set the states directly; the gate goes by them, not by a
    // fresh count.
    addMeet(1, QStringLiteral("运动会"), QStringLiteral("2024-05-01"), QStringLiteral("学校"), false);
    const auto w = load();
    // The data file holds the meet and no athletes or schedule, so these values can come from
    // nowhere but the assignments. They are set after the load, which would overwrite them. With
    // registration at 100, numbering done and the schedule not finished, the gate has to stop at
    // Form4.
    Module1::bmjindu = 100;
    Module1::bhzt = 2;
    Module1::rczt = 1;
    QStringList opened;
    Script script;
    script << opens(opened);
    w->Picture3_Click(2);
    EXPECT_EQ(opened, QStringList{"Form4"});
}

TEST_F(Welcome, CompetitionGateStopsWhenNumberingIsDeclined)
{
    // The numbering asks to delete the surplus boy.
    addMeetWithASurplusBoy();
    kz::registration::registerTasks();  // the real numbering
    const auto w = load();
    ASSERT_EQ(Module1::bmjindu, 100);
    ASSERT_EQ(Module1::bhzt, 0);

    QStringList opened;
    QStringList unexpected;
    Script script;
    // Boxes and windows beyond the queued replies are collected here, so the comparison at the end
    // can name what appeared too much.
    script.onUnexpected = [&unexpected](const Shown &s) { unexpected << s.text; };
    // The question comes from inside the worker window: its reply runs the timer, the timer runs
    // the numbering, and the numbering asks. The window's reply is therefore used up first and No
    // second.
    script << opens(opened) << kz::ui::reply(Answer::No);
    w->Picture3_Click(2);
    EXPECT_EQ(opened, QStringList{"jiandu 5"});
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].endsWith(QStringLiteral("真的要删除这些运动员并继续编排号码嘛？")));
    // Asked before the window stays shut: No leaves it so, and the question says so.
    EXPECT_TRUE(script.messages()[0].contains(QStringLiteral("选“否”则不删除任何运动员，也不编排号码，不打开“比赛管理”；")))
        << script.messages()[0].toStdString();
    // Neither the schedule page (whose gate would ask again) nor the
    // competition window opens.
    EXPECT_EQ(unexpected, QStringList{});
    EXPECT_EQ(Module1::bhzt, 0);
    auto db = kz::db::Database::open(Module1::dbpath);
    // One count covers two promises. Four rows still present means nobody was deleted, and KZ50
    // being NULL in all four means nobody got a number. It is read over a separate connection, so
    // it sees what is really in the file.
    EXPECT_EQ(db.query(QStringLiteral("SELECT count(*) FROM DAKZ15 WHERE KZ53 = 1 AND KZ50 IS NULL")).scalar().toInt(), 4);
}

// Where the numbering stops otherwise, 比赛管理 stays shut too, and a box
// says why, what was not done and what to do: the numbering's own, or the
// main window's where the numbering failed and could not.
TEST_F(Welcome, CompetitionGateSaysWhyTheWindowStaysShut)
{
    struct Case {
        const char *what;
        QString before;        // written to the data file first
        bool failing;          // the numbering fails instead
        QStringList windows;   // the modal windows that open
        QStringList messages;  // every box, in order
    };
    const QString stzdblbh = QStringLiteral("stzdblbh");
    // In the first case the heat row gives athlete 3 a value in KZ36, a result, and he is the one
    // over the limit in class 1, so he may not be deleted. In the last case two boxes follow each
    // other: the error text from the exception, then the main window's own explanation, because
    // the failed task could not give one.
    const std::vector<Case> cases{
        {"a surplus boy has a result",
         QStringLiteral("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(1, 3, 1, 1, 1234, 1)"),
         false,
         {"jiandu 5"},
         {QStringLiteral("以下多余的运动员（班级人数超过每组限报人数）已有比赛成绩，不能删除：\n"
                         "    “学生3”（一年级(1)班男生）\n"
                         "没有删除任何运动员，也没有编排号码，所以没有打开“比赛管理”。\n"
                         "可以在“报名管理”中删除同班同性别其他没有比赛成绩的运动员，使一年级(1)班男生不超过2人（现有3人），"
                         "再点“关闭报名”编排号码。\n每组限报人数是新建运动会时设定的，之后不能修改。")}},
        {"the ranges window closed without numbering",
         QStringLiteral("UPDATE DAKZ9 SET KZ19 = 3 WHERE KZ0 = 1"),
         false,
         {"jiandu 5", stzdblbh},
         {QStringLiteral("“手工编排学生号码”窗口关闭时没有编排号码，所以没有打开“比赛管理”。\n"
                         "要编排号码，可以再点“比赛管理”，在该窗口中填好各班的起始号码后点“开始排列学生号码”。")}},
        {"no settings row",
         QStringLiteral("DELETE FROM DAKZ9 WHERE KZ0 = 1"),
         false,
         {"jiandu 5"},
         {QStringLiteral("数据文件中缺少打印设置（其中有“学生号码排列规则”），没有编排号码，所以没有打开“比赛管理”。\n"
                         "可以在“系统设置”中点“手工重排学生号码”给运动员编排号码，再点“比赛管理”。")}},
        {"the numbering fails",
         QString(),
         true,
         {"jiandu 5"},
         {QStringLiteral("发现错误：磁盘已满"),
          QStringLiteral("编排号码没有完成，所以没有打开“比赛管理”。\n可以按刚才的提示处理后，再点“比赛管理”。")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        addMeetWithASurplusBoy();
        if (!c.before.isEmpty())
            write(c.before);
        // Just one of the two registrations takes effect per case. The throwing task has to
        // declare its return type, because its body has no return statement from which the type
        // could be deduced.
        if (c.failing)
            kz::task::registerTask<kz::task::Numbering>(
                {false, QString(), [](kz::task::Context &, const kz::task::NumberingInput &)
                     -> kz::task::OutputOf<kz::task::Numbering> { throw std::runtime_error("磁盘已满"); }});
        else
            kz::registration::registerTasks();  // the real numbering
        {
            // The inner block ends the window and its script before TearDown closes the database
            // and clears the tasks they work with.
            const auto w = load();
            ASSERT_EQ(Module1::bmjindu, 100);
            ASSERT_EQ(Module1::bhzt, 0);
            QStringList opened;
            QStringList unexpected;
            Script script;
            script.onUnexpected = [&unexpected](const Shown &s) { unexpected << s.text; };
            script << opens(opened);
            // The ranges window opens from inside the numbering, after the worker window and
            // before the closing box, so its reply goes between theirs.
            if (c.windows.contains(stzdblbh))
                script << opens(opened);
            for (qsizetype i = 0; i < c.messages.size(); ++i)
                script << kz::ui::reply(Answer::Ok);
            w->Picture3_Click(2);
            EXPECT_EQ(opened, c.windows);  // not the competition window
            EXPECT_EQ(script.messages(), c.messages);
            EXPECT_EQ(unexpected, QStringList{});
            EXPECT_EQ(script.pending(), 0u);
            EXPECT_EQ(Module1::bhzt, 0);
        }
        TearDown();
    }
}

// --- the heats state through every window that reads it ---------------------------

// One grade of three classes of four boys (four places a class, men only):
// 100米 with preliminaries (ten runners), 跳远 (six) and 800米 (five) as
// direct finals; bibs given, every competition placed. The real tasks run.
class PhaseStates : public kz::test::DataFileTest {
protected:
    // The states differ in which rounds have heat rows: none; all that can be drawn; all but the
    // 800米, placed again afterwards; all but the 跳远, whose athletes were deleted; and all plus a
    // line-up for the 100米 final.
    enum class State { NoHeats, AllDrawn, PlacedAfterDraw, EmptiedByDeletion, FinalAfterPrelims };

    void TearDown() override
    {
        DataFileTest::TearDown();
        kz::task::clearTasks();
    }

    void prepare(State state)
    {
        // The base SetUp is called here so that one test can build a new meet several times, once
        // for each path it follows. Each call needs a TearDown before the next one.
        DataFileTest::SetUp();
        kz::task::clearTasks();
        kz::shell::wire();
        // A static member outlives the windows, so a value left by an earlier Form4 would
        // otherwise carry over into this meet.
        Form4::busx = false;
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远", "800米"};
        setup.noPrelims = {"跳远", "800米"};
        kz::test::GroupSetup g("初中", {{"初一", "初一", 3}});
        g.women = false;
        g.perClass = 4;
        setup.groups = {g};
        meet = kz::test::createMeet(setup);
        const auto comp = [this](const char *event) {
            return kz::test::competitionId(meet, QString::fromUtf8(event), QStringLiteral("初中"), 1);
        };
        sprint = comp("100米");
        jump = comp("跳远");
        middle = comp("800米");
        {
            kz::db::Transaction t(db());
            std::vector<int> boys;
            for (int cls = 1; cls <= 3; ++cls)
                for (int i = 1; i <= 4; ++i)
                    boys.push_back(kz::test::addAthlete(meet, kz::test::gradeId(QStringLiteral("初一")), cls, 1,
                                                        QStringLiteral("初一%1班男%2").arg(cls).arg(i)));
            // The twelve boys are shared between the events: indexes 0 to 9 run the 100米, 6 to 11
            // jump and 0 to 4 run the 800米. These entries lead to the 10, 6 and 5 heat rows
            // expected after a full draw.
            for (int i = 0; i < 10; ++i)
                kz::test::enter(meet, boys[std::size_t(i)], sprint);
            for (int i = 0; i < 6; ++i)
                kz::test::enter(meet, boys[std::size_t(i + 6)], jump);
            for (int i = 0; i < 5; ++i)
                kz::test::enter(meet, boys[std::size_t(i)], middle);
            kz::test::numberAthletes(meet);
            t.commit();
        }
        if (state == State::NoHeats) {
            placeWaiting();
        } else {
            kz::test::placeAndDrawEveryRound(meet);
        }
        if (state == State::PlacedAfterDraw) {
            // Removing the round and placing it again leaves the 800米 in the schedule with
            // entrants but without heat rows, while the other two events keep theirs.
            kz::schedule::removeRound(db(), meet, roundOf(middle, 3));
            placeWaiting();
        } else if (state == State::EmptiedByDeletion) {
            // The competition window's delete, lane by lane of every heat.
            const int round = roundOf(jump, 3);
            // DAKZ4 has one row per athlete, so DISTINCT is needed to visit each heat once.
            for (const auto h : db().query("SELECT DISTINCT KZ30 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? ORDER BY KZ30",
                                           {meet, round})) {
                const int heat = int(h["KZ30"].toInt());
                kz::competition::Deletion what;
                // The lanes to delete are read back as the competition window lists them: the lane
                // from the second text column, together with the athlete in it. The round itself
                // stays in the schedule, now without heat rows.
                for (const auto &row : kz::competition::heatRows(db(), meet, round, heat, 1, QString(), std::nullopt))
                    what.lanes.push_back({row.texts[1].toInt(), row.athlete});
                kz::competition::deleteAthletes(db(), meet, round, heat, 0, what);
            }
        } else if (state == State::FinalAfterPrelims) {
            // The final's line-up, as the competition window draws it from
            // the ranked preliminary.
            int lane = 0;
            // Eight of the ten sprinters are taken, by lowest athlete number and not by time,
            // since the tests look at whether a line-up exists and stays, not at who earned a
            // place. The counter gives them lanes 1 to 8.
            for (const auto r : db().query("SELECT KZ32 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? ORDER BY KZ32 LIMIT 8",
                                           {meet, roundOf(sprint, 1)}))
                db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, ?, ?, ?)",
                          {r["KZ32"], roundOf(sprint, 2), meet, ++lane});
        }
        // The rows above were written without the windows' help, so the global phase states are
        // stale until this reload works them out again.
        Module1::loadydh();
    }
    void placeWaiting()
    {
        // Goes through the field and then the track rounds still waiting for a place in the
        // schedule. It serves both for a meet that was never drawn and for a single round that was
        // removed after the draw.
        for (int kind : {kz::schedule::Field, kz::schedule::Track})
            for (const auto &r : kz::schedule::waitingRounds(db(), meet, kind)) {
                const auto item = kz::schedule::WaitingItem::fromCells(r);
                kz::Problems ignored;
                kz::schedule::placeRound(db(), meet, item,
                                         kz::entrants::getluqurs(db(), meet, item.competition, item.type, ignored), 1);
            }
    }
    int roundOf(int competition, int type)
    {
        // Types as used here: 1 is a preliminary, 2 the final that follows it, 3 a direct final.
        // The number is looked up at each call instead of being kept, because removing and placing
        // a round may change it.
        return int(db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = ?", {meet, competition, type})
                       .scalar()
                       .toInt());
    }
    // Heat rows by round.
    std::map<int, int> rows()
    {
        // A round without heat rows has no entry at all, so the size of the map is the number of
        // drawn rounds.
        std::map<int, int> out;
        for (const auto r : db().query("SELECT KZ34, count(*) AS n FROM DAKZ4 WHERE KZ35 = ? GROUP BY KZ34", {meet}))
            out[int(r["KZ34"].toInt())] = int(r["n"].toInt());
        return out;
    }
    // The heat rows as they stand, to see that a path left them alone.
    std::vector<QString> heatRows()
    {
        // Each text reads round/heat/lane/athlete, in a fixed order so that two lists can be
        // compared directly. Results are not part of it: a difference means that somebody was
        // moved, added or removed.
        std::vector<QString> out;
        for (const auto r : db().query("SELECT KZ34, KZ30, KZ37, KZ32 FROM DAKZ4 WHERE KZ35 = ? ORDER BY KZ34, KZ32",
                                       {meet}))
            out.push_back(QStringLiteral("%1/%2/%3/%4")
                              .arg(r["KZ34"].toInt())
                              .arg(r["KZ30"].toInt())
                              .arg(r["KZ37"].toInt())
                              .arg(r["KZ32"].toInt()));
        return out;
    }

    int meet = 0, sprint = 0, jump = 0, middle = 0;
};

// Every state goes through four paths: the output window's load, the main window's competition
// entry, the draw command and the registration guards. The meet is rebuilt for each, since a path
// may draw heats and would change what the next one finds.
TEST_F(PhaseStates, EveryWindowReadsTheHeatsStateAlike)
{
    const QString nothing = QStringLiteral("没有需要重新分组分道的比赛！");
    const QString importRefused =
        QStringLiteral("本次运动会已完成运动员比赛分组分道，不再允许导入报名表！请手工添加运动员！");
    const QString webRefused = QStringLiteral("运动会已完成分组分道，不能再报名！");
    struct Case {
        const char *what;
        State state;
        int fzzt;
        bool undrawnRound;          // one round with entrants waits for the draw command
        QStringList drawMessages;   // what the draw command shows
    };
    // The state is 2 as soon as any heat row exists, even while one round still waits, so it does
    // not mean that everything is drawn. That is why the two cases with a waiting round expect 2
    // and yet no "nothing to draw" message from the draw command.
    const std::vector<Case> cases{
        {"no heats", State::NoHeats, 0, false, {}},
        {"every round drawn", State::AllDrawn, 2, false, {nothing}},
        {"a round placed after the draw", State::PlacedAfterDraw, 2, true, {}},
        {"a round emptied by deleting its athletes", State::EmptiedByDeletion, 2, true, {}},
        // Its preliminary is not drawn again, so its line-up stays and
        // nothing is asked (the question itself: the draw's own tests).
        {"a final after preliminaries", State::FinalAfterPrelims, 2, false, {nothing}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool drawn = c.fzzt == 2;

        // The state after loading, and the output window's gate: it draws only
        // a meet without heat rows, and asks nothing.
        prepare(c.state);
        EXPECT_EQ(Module1::fzzt, c.fzzt);
        auto before = heatRows();
        {
            QStringList opened;
            Script script;
            if (!drawn)
                script << opens(opened);
            // Built after the replies are queued, because loading it may open the worker window at
            // once.
            Form4 w;
            w.Form_Load();
            EXPECT_EQ(opened, (drawn ? QStringList{} : QStringList{"jiandu 3"}));
            EXPECT_EQ(script.messages(), QStringList{});
            EXPECT_EQ(script.pending(), 0u);
            if (drawn) {
                EXPECT_EQ(heatRows(), before);
            } else {
                // Three and not four: the 100米 has a final too, but that gets its line-up from the
                // ranked preliminary and not from this draw.
                EXPECT_EQ(rows().size(), 3u);  // the preliminary and the two direct finals
            }
            EXPECT_EQ(Module1::fzzt, 2);
            Script quiet;
            // The gate is asked a second time with no reply queued. Now that the meet has heats it
            // has to let the caller through without opening anything.
            EXPECT_TRUE(w.YCJC1());
        }
        TearDown();

        // 比赛管理: the same; the competition window never says "no heats".
        prepare(c.state);
        before = heatRows();
        {
            QStringList opened;
            Script script;
            script << opens(opened);
            if (!drawn)
                script << opens(opened);
            // Used without Form_Load, so neither the single-instance check nor the screen check
            // takes part; the states come from the reload at the end of prepare().
            welcome w;
            w.Picture3_Click(2);
            EXPECT_EQ(opened, (drawn ? QStringList{"cjinput"} : QStringList{"jiandu 3", "cjinput"}));
            EXPECT_EQ(script.messages(), QStringList{});
            if (drawn) {
                EXPECT_EQ(heatRows(), before);
            }
        }
        TearDown();

        // The draw command ("开始自动分组分道" with nothing left waiting): it
        // draws the rounds with entrants and no heat rows, and leaves a
        // final's line-up whose preliminary it does not draw.
        prepare(c.state);
        before = heatRows();
        {
            QStringList opened;
            Script script;
            script << opens(opened);
            for (qsizetype i = 0; i < c.drawMessages.size(); ++i)
                script << kz::ui::reply(Answer::Ok);
            Form4 w;
            // The command is called without loading the window first, because the load's own gate
            // would already draw a meet without heats and leave the command nothing to do.
            w.Command2_Click();
            EXPECT_EQ(opened, QStringList{"jiandu 3"});
            EXPECT_EQ(script.pending(), 0u);
            EXPECT_EQ(script.messages(), c.drawMessages);
            auto now = rows();
            // The size has to be read before the lookups below, since operator[] on a map adds an
            // entry for a missing round. The fourth round in the last state is the line-up of the
            // 100米 final.
            EXPECT_EQ(now.size(), c.state == State::FinalAfterPrelims ? 4u : 3u);
            EXPECT_EQ(now[roundOf(sprint, 1)], 10);
            EXPECT_EQ(now[roundOf(jump, 3)], 6);
            EXPECT_EQ(now[roundOf(middle, 3)], 5);
            // Rounds that had heat rows keep them as they were.
            const auto after = heatRows();
            if (drawn && !c.undrawnRound) {
                EXPECT_EQ(after, before);
            }
            // Where a round was waiting, the lists may differ by the new rows alone. With the 800米
            // placed again, the 10 and 6 rows of the other events must all be found among the 21
            // that exist afterwards.
            for (const QString &row : before)
                EXPECT_NE(std::find(after.begin(), after.end(), row), after.end()) << row.toStdString();
            EXPECT_EQ(Module1::fzzt, 2);
        }
        TearDown();

        // Registration's guards: imports and the web switch are refused once
        // the meet has any heat row.
        prepare(c.state);
        {
            baoming w;
            // Answers the search for a running server with an empty result, so the test does not
            // depend on what runs on the machine or its network.
            w.findServer = [] { return kz::ipc::FoundServer{}; };
            Script script;
            w.Form_Load();
            ASSERT_EQ(script.log().size(), 0u);
            // The number of replies is the same, but their kinds differ: a meet with heats gives
            // three refusals to confirm, one without heats gives two file choosers to cancel and
            // one error box.
            if (drawn) {
                script << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
            } else {
                // The two file choosers, cancelled; the server program is not
                // in this program folder.
                script << kz::ui::fileCancel(Shown::Kind::OpenFile) << kz::ui::fileCancel(Shown::Kind::OpenFile)
                       << kz::ui::reply(Answer::Ok);
            }
            w.Command1_Click(2);
            w.Command1_Click(3);
            w.Option1_Click(0);
            EXPECT_EQ(script.pending(), 0u);
            if (drawn) {
                EXPECT_EQ(script.messages(), (QStringList{importRefused, importRefused, webRefused}));
            } else {
                // The start is tried, and fails.
                ASSERT_EQ(script.log().size(), 4u);
                EXPECT_EQ(script.log()[0].kind, Shown::Kind::OpenFile);
                EXPECT_EQ(script.log()[1].kind, Shown::Kind::OpenFile);
                EXPECT_EQ(script.log()[2].kind, Shown::Kind::Program);
                EXPECT_TRUE(script.log()[2].text.endsWith(QStringLiteral("Sorvel")));
                EXPECT_TRUE(script.log()[3].text.startsWith(QStringLiteral("无法启动Web电子报名服务器程序")));
            }
        }
        TearDown();
    }
}

// --- window buttons and pictures -------------------------------------------------

TEST_F(Welcome, CloseAsksFirst)
{
    const auto w = load();
    {
        Script script;  // no box may appear
        // The right button must not even ask; with no reply queued, an empty log shows that
        // nothing appeared.
        w->Picture2_MouseUp(Qt::RightButton);
        EXPECT_TRUE(script.log().empty());
    }
    {
        Script script;
        script << kz::ui::reply(Answer::No);
        EXPECT_NO_THROW(w->Picture2_MouseUp(Qt::LeftButton));
        EXPECT_EQ(script.messages(), QStringList{kQuit});
        EXPECT_EQ(script.log().size(), 1u);
    }
    {
        Script script;
        script << kz::ui::reply(Answer::Yes);
        // In these tests the end of the program arrives as an exception, so control must not come
        // back to the line after the call. Code 0 marks it as a normal end.
        try {
            w->Picture2_MouseUp(Qt::LeftButton);
            ADD_FAILURE() << "Yes did not end the program";
        } catch (const kz::ui::EndProgram &e) {
            EXPECT_EQ(e.code, 0);
        }
        ASSERT_EQ(script.log().size(), 2u);
        EXPECT_EQ(script.log()[0].text, kQuit);
        EXPECT_EQ(script.log()[1].kind, Shown::Kind::End);
    }
}

TEST_F(Welcome, WiringFillsEveryLauncherEntry)
{
    const auto &l = kz::launch::launchers();
    // An entry left empty would go unnoticed until somebody used the command behind it, so all of
    // them are checked for a target at once.
    EXPECT_TRUE(l.registration && l.output && l.scheduleView && l.competition && l.browser && l.settings &&
                l.wizard && l.manualNumbering && l.tieChoice && l.nameCorrection);
    QStringList opened;
    Script script;
    script << opens(opened);
    l.manualNumbering(nullptr);
    EXPECT_EQ(opened, QStringList{"stzdblbh"});

    // The schedule view: the output window, filled by task 1 while it is open.
    int listed = 0;
    // Replaces the real task with one that counts its runs, so the check at the end can tell one
    // filling of the lists from none or several.
    kz::task::registerTask<kz::schedule::ListsTask>(
        {false, QString(), [&](kz::task::Context &, const kz::schedule::ListRequest &) {
             ++listed;
             return kz::task::OutputOf<kz::schedule::ListsTask>{};
         }});
    script << kz::ui::modal([&](QDialog &d) {
        opened << d.windowTitle();
        // Here the worker is a child of the output window and not a modal window of its own, so
        // opens() would not find it. Its timer is run by hand while the outer window is still
        // open.
        for (QObject *child : d.children())
            if (auto *w = qobject_cast<jiandu *>(child))
                w->Timer1_Timer();
        return 0;
    });
    l.scheduleView(nullptr);
    EXPECT_EQ(opened.last(), "表册输出");
    EXPECT_EQ(listed, 1);
}

TEST_F(Welcome, WindowManagerCloseAsksToo)
{
    const auto w = load();
    w->show();
    {
        Script script;
        script << kz::ui::reply(Answer::No);
        // close() returns false when the close event was ignored, so the answer No must reach Qt
        // as a refusal and the window has to stay visible.
        EXPECT_FALSE(w->close());
        EXPECT_EQ(script.messages(), QStringList{kQuit});
        EXPECT_TRUE(w->isVisible());
    }
    // Yes ends the program, with code 0: the close's handler is the edge
    // the end reaches.
    std::optional<int> ended;
    // An exception must not travel through Qt's event delivery, so the end is taken at the close
    // handler and handed on to this function with its code. That is why this test waits for a call
    // where CloseAsksFirst catches EndProgram.
    kz::desktop::setEndHandler([&](int code) { ended = code; });
    Script script;
    script << kz::ui::reply(Answer::Yes);
    QCloseEvent close;
    QCoreApplication::sendEvent(w.get(), &close);
    EXPECT_EQ(script.messages(), QStringList{kQuit});
    EXPECT_EQ(ended, std::optional<int>(0));
}

TEST_F(Welcome, LongMeetTextsStayWhole)
{
    const QString name = QStringLiteral("北京市海淀区第一百零一中学教育集团二〇二六年秋季田径运动会暨第三十八届体育节");
    const QString organiser = QStringLiteral("北京市海淀区第一百零一中学教育集团双榆树校区体育教研组");
    addMeet(3, name, QStringLiteral("2026-10-11"), organiser, false);
    const auto w = load();
    for (QLabel *l : w->Label2) {
        // The text is whole, in type no smaller than 9 points, inside its panel.
        const QRect need = QFontMetrics(l->font()).boundingRect(l->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap,
                                                                l->text());
        EXPECT_LE(need.height(), l->contentsRect().height()) << l->text().toStdString();
        EXPECT_LE(need.width(), l->contentsRect().width()) << l->text().toStdString();
        EXPECT_GE(l->font().pointSizeF(), 9.0);
        // The tip holds the whole text, so equality means that nothing was cut. Below, the 300
        // characters do not fit even in small type: there the label ends in an ellipsis and the
        // two differ.
        EXPECT_EQ(l->text(), l->toolTip());
    }
    EXPECT_EQ(w->Label2[0]->text(), name);
    EXPECT_EQ(w->Label2[2]->text(), organiser);
    // A text far beyond any panel is cut with "…" and kept whole in the tip.
    const QString endless = QString(300, QChar(0x6821));
    Module1::db().exec(QStringLiteral("UPDATE DAKZ7 SET KZ21 = ? WHERE KZ20 = 3"), {endless});
    Module1::loadydh();
    EXPECT_TRUE(w->Label2[2]->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(w->Label2[2]->toolTip(), endless);
    // A picture is written just when KZ_SHOTS names a folder; a normal run leaves no file behind.
    if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
        w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/welcome-long.png"));
}

TEST_F(Welcome, PicturesFollowThePointer)
{
    const auto w = load();
    struct Case {
        QPoint pos;
        bool inside;
    };
    // The buttons are 25 × 25; both edges count as inside.
    for (const Case &c : {Case{{0, 0}, true}, Case{{25, 25}, true}, Case{{12, 3}, true}, Case{{26, 10}, false},
                          Case{{10, -1}, false}, Case{{-1, -1}, false}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.pos.x()).arg(c.pos.y()).toStdString());
        // Both buttons get the same position, relative to themselves. With both edges included, 25
        // is still inside and 26 is not, so each side accepts 26 positions. Image5 and Image6 are
        // the pictures under the pointer, Image3 and Image4 the ones at rest.
        w->Picture1_MouseMove(c.pos);
        w->Picture2_MouseMove(c.pos);
        EXPECT_EQ(w->Picture1->pixmap().cacheKey(), (c.inside ? w->Image5 : w->Image3).cacheKey());
        EXPECT_EQ(w->Picture2->pixmap().cacheKey(), (c.inside ? w->Image6 : w->Image4).cacheKey());
    }
    // The menu pictures count their edges in the same way: (150, 47) is the last point inside, and
    // x = 151 takes the border away again.
    w->Picture3_MouseMove(5, QPoint(150, 47));
    EXPECT_TRUE(w->Picture3[5]->border());
    EXPECT_FALSE(w->Picture3[4]->border());
    w->Picture3_MouseMove(5, QPoint(151, 10));
    EXPECT_FALSE(w->Picture3[5]->border());
    // Brings the border back, so that losing the focus has something to clear.
    w->Picture3_MouseMove(5, QPoint(3, 3));
    w->Picture3_LostFocus(5);
    EXPECT_FALSE(w->Picture3[5]->border());
}

TEST_F(Welcome, MouseEventsReachTheHandlers)
{
    const auto w = load();
    QStringList opened;
    Script script;
    // Two replies for four releases: the right button and the release at x = 200, beyond the
    // picture's width of 150, must open nothing. If either did, the list of windows would differ.
    script << opens(opened) << opens(opened);
    release(w->Picture3[5], QPoint(10, 10));                    // 系统设置
    release(w->Picture3[5], QPoint(10, 10), Qt::RightButton);   // not a click
    release(w->Picture3[5], QPoint(200, 10));                   // let go elsewhere
    release(w->Label4, QPoint(5, 5));                           // 显示所有运动会
    EXPECT_EQ(opened, (QStringList{"sysset", "view"}));

    w->Picture1_MouseMove(QPoint(5, 5));
    // A pointer that leaves the button sends no further move event to it, so the resting picture
    // has to be restored on Leave.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w->Picture1, &leave);
    EXPECT_EQ(w->Picture1->pixmap().cacheKey(), w->Image3.cacheKey());
}

// A click as the window system delivers it: the press decides which widget
// gets the release, so the links must take their press.
TEST_F(Welcome, RealClicksOnTheLinksOpenTheirWindows)
{
    const auto w = load();
    w->show();
    // The window must really be on screen before the clicks, because they are sent to its native
    // window and routed from there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QStringList opened;
    Script script;
    script << opens(opened) << opens(opened) << opens(opened);
    // Through the window, so Qt routes press and release as for a real mouse.
    const auto click = [&](QWidget *target) {
        // The position is converted to window coordinates and Qt finds the widget under it, so a
        // label hidden beneath another widget or not accepting the press would fail here, unlike
        // with release().
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, target->mapTo(w.get(), QPoint(10, 10)));
    };
    click(w->Label7);
    click(w->Label4);
    click(w->Picture3[5]);
    EXPECT_EQ(opened, (QStringList{"Form2", "view", "sysset"}));
}

TEST_F(Welcome, WebSiteOpensOnlyWebAddresses)
{
    const auto w = load();
    struct Case {
        QString url;
        bool opens;
    };
    for (const Case &c : {Case{QString(), false}, Case{QStringLiteral("https://www.example.com/kz"), true},
                          Case{QStringLiteral("http://example.com"), true},
                          Case{QStringLiteral("file:///etc/passwd"), false},
                          Case{QStringLiteral("/usr/bin/xterm"), false},
                          Case{QStringLiteral("javascript:alert(1)"), false}, Case{QStringLiteral("https://"), false}}) {
        SCOPED_TRACE(c.url.toStdString());
        Module1::siteaddress = c.url;
        Script script;
        if (c.opens)
            script << kz::ui::shell();
        w->Image7_MouseDown(Qt::LeftButton);
        // The right button comes after a left click that may have opened the site; a log of
        // exactly one entry shows that it added nothing.
        w->Image7_MouseDown(Qt::RightButton);
        EXPECT_EQ(script.pending(), 0u);
        if (c.opens) {
            ASSERT_EQ(script.log().size(), 1u);
            EXPECT_EQ(script.log()[0].text, c.url);
        }
    }
    // The address is global and would otherwise still be set for the tests that follow.
    Module1::siteaddress.clear();
    EXPECT_EQ(w->Image7->toolTip(), QStringLiteral("点击访问软件官方网站！"));
}

TEST_F(Welcome, Layout)
{
    // Not loaded on purpose: the fonts are checked as they are built, while a load may shrink them
    // to make a long meet text fit.
    welcome w;
    // Menu pictures 150 × 47: top row 0, 1, 2; bottom row 3, 5, 4.
    const auto at = [&w](int i) { return w.Picture3[static_cast<std::size_t>(i)]->geometry(); };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(at(i).size(), QSize(150, 47)) << i;
    EXPECT_TRUE(at(0).y() == at(1).y() && at(1).y() == at(2).y());
    // Position does not follow the index in the bottom row: entry 5, the settings, stands in the
    // middle, and entry 4, the help, at the right.
    EXPECT_TRUE(at(3).y() == at(5).y() && at(5).y() == at(4).y());
    EXPECT_LT(at(0).y(), at(3).y());
    EXPECT_TRUE(at(0).x() < at(1).x() && at(1).x() < at(2).x());
    EXPECT_TRUE(at(3).x() < at(5).x() && at(5).x() < at(4).x());

    // Labels of the meet: 14.25-point 宋体, centred.
    for (QLabel *l : w.Label2) {
        EXPECT_EQ(l->font().family(), QStringLiteral("宋体"));
        EXPECT_DOUBLE_EQ(l->font().pointSizeF(), 14.25);
        EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    }
    EXPECT_EQ(w.Label3->toolTip(), QStringLiteral("显示或修改当前运动会的详细信息"));
    EXPECT_EQ(w.Label4->toolTip(), QStringLiteral("显示所有运动会"));
    EXPECT_EQ(w.Label7->toolTip(), QStringLiteral("新建一场新的运动会"));
}

TEST_F(Welcome, TickPicture)
{
    // An empty 10 × 10 teal square outline centred on a transparent 20 × 16.
    const QImage tick = welcome::Image8().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(tick.size(), QSize(20, 16));
    const QRgb teal = qRgb(12, 158, 167);
    // The outline runs from x = 5 to 14 and from y = 3 to 12, which makes 10 × 10 with 5 pixels
    // free left and right and 3 above and below. The four corners and two points on the sides are
    // sampled.
    for (const QPoint p : {QPoint(5, 3), QPoint(14, 3), QPoint(5, 12), QPoint(14, 12), QPoint(9, 3), QPoint(5, 8)})
        EXPECT_EQ(tick.pixel(p), teal) << p.x() << "," << p.y();
    // These points lie just outside each edge, in two corners of the picture and, at (9, 7),
    // inside the square. All must have alpha 0, so the square is neither filled nor drawn one
    // pixel too large.
    for (const QPoint p : {QPoint(0, 0), QPoint(4, 3), QPoint(15, 12), QPoint(9, 7), QPoint(5, 13), QPoint(19, 15)})
        EXPECT_EQ(qAlpha(tick.pixel(p)), 0) << p.x() << "," << p.y();
}

}  // namespace
}  // namespace welcome_test
