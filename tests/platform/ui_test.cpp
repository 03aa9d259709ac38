// The scripted box layer: answers come from the queue, every text is logged,
// an unexpected box fails loudly.
#include "platform/ui/ui.h"

#include "platform/ipc/signals.h"
#include "testenv.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

namespace ui_test {
namespace {

using namespace kz::ui;

TEST(UiScript, AnswersInOrderAndLogsTexts)
{
    Script s;
    s << reply(Answer::Yes) << input("张三") << inputCancel() << file("/tmp/x.kzbk") << shell(false);
    EXPECT_TRUE(askYesNo("真的要退出嘛?"));
    EXPECT_EQ(inputbox("姓名").value(), "张三");
    EXPECT_FALSE(inputbox("再来").has_value());
    EXPECT_EQ(saveFile("保存数据备份文件", "数据备份文件|*.kzbk").value(), "/tmp/x.kzbk");
    EXPECT_FALSE(shellOpen("/nowhere/help/index.htm"));
    EXPECT_EQ(s.pending(), 0u);
    ASSERT_EQ(s.log().size(), 5u);
    EXPECT_EQ(s.log()[0].text, "真的要退出嘛?");
    EXPECT_EQ(s.log()[3].kind, Shown::Kind::SaveFile);
    EXPECT_TRUE(s.saw("/nowhere/help/index.htm"));
}

TEST(UiScript, UnqueuedOrWrongKindThrows)
{
    Script s;
    EXPECT_THROW(message("没有答案"), Unscripted);
    s << input("x");
    EXPECT_THROW(message("种类不对"), Unscripted);
    EXPECT_EQ(s.messages(), QStringList({"没有答案", "种类不对"}));
}

TEST(UiScript, ModalDrivesTheWindowAndEndThrows)
{
    Script s;
    QDialog d;
    d.setWindowTitle("运动员管理");
    s << modal([](QDialog &w) { return w.windowTitle() == "运动员管理" ? 7 : 0; }) << modal(3);
    EXPECT_EQ(showModal(d), 7);
    EXPECT_EQ(showModal(d), 3);
    try {
        endProgram(2);
        FAIL();
    } catch (const EndProgram &e) {
        EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(s.log().back().kind, Shown::Kind::End);
}

TEST(UiScript, ScriptsNest)
{
    Script outer;
    outer << reply(Answer::Ok);
    {
        Script inner;
        inner << reply(Answer::No);
        EXPECT_FALSE(askYesNo("内层"));
    }
    message("外层");
    EXPECT_EQ(outer.messages(), QStringList({"外层"}));
}

TEST(UiScript, FailedShellOpenTellsTheUserInTheSameEntry)
{
    Script s;
    s << shell(false) << shell(false) << shell(true) << reply(Answer::Ok);
    EXPECT_FALSE(shellOpen("/nowhere/Awards1.docx"));
    EXPECT_FALSE(shellOpen("https://example.com/kz"));
    EXPECT_TRUE(shellOpen("/nowhere/help/index.htm"));
    message("之后");
    ASSERT_EQ(s.log().size(), 4u);
    const QString noProgram = "无法打开“/nowhere/Awards1.docx”：系统中没有可以打开此类文件的程序。";
    EXPECT_EQ(s.log()[0].kind, Shown::Kind::Shell);
    EXPECT_EQ(s.log()[0].text, "/nowhere/Awards1.docx");
    EXPECT_EQ(s.log()[0].message, noProgram);
    EXPECT_TRUE(s.log()[2].message.isEmpty());  // a good open says nothing
    EXPECT_EQ(s.messages(),
              QStringList({noProgram, "无法打开网址“https://example.com/kz”：系统中没有可以打开网页的程序。", "之后"}));
    EXPECT_TRUE(s.saw(noProgram));
    // Whether a program exists is the script's to say, not the test machine's.
    EXPECT_TRUE(canOpen("/nowhere/Awards1.docx"));
}

// --- which programs the desktop has ---------------------------------------------

// Points the desktop's folders (and PATH) at a private tree for one test.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : names)
            saved_.emplace_back(name, qgetenv(name));
        // The system's type database stays readable under the private tree.
        const QString mime =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime", QStandardPaths::LocateDirectory);
        root = kz::test::freshDir("desktop");
        for (const char *sub : {"data/applications/kde", "system/applications", "config", "bin"})
            QDir().mkpath(root + "/" + sub);
        QFile::link(mime, root + "/system/mime");
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/system"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/config-system"));
        qputenv("PATH", QFile::encodeName(root + "/bin"));
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("BROWSER");
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    void write(const QString &relative, const QString &content)
    {
        QFile f(root + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
    }

    static QString entry(const QString &mimeTypes, const QString &extra = "Exec=/bin/sh %f\n")
    {
        return "[Desktop Entry]\nType=Application\nName=x\n" + extra + "MimeType=" + mimeTypes + "\n";
    }

    QString root;

private:
    static constexpr const char *names[] = {"XDG_DATA_HOME",       "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
                                            "XDG_CONFIG_DIRS",     "PATH",          "BROWSER",
                                            "XDG_CURRENT_DESKTOP"};
    std::vector<std::pair<const char *, QByteArray>> saved_;
};

TEST_F(Desktop, ProgramsAreFoundByTheTypesTheyOpen)
{
    write("data/applications/writer.desktop",
          entry("application/vnd.openxmlformats-officedocument.wordprocessingml.document;"));
    write("system/applications/editor.desktop", entry("text/plain;"));
    write("data/applications/kde/player.desktop", entry("audio/x-wav;"));
    // Entries that do not count: hidden, a program that is gone, a missing TryExec.
    write("data/applications/hidden.desktop", entry("image/gif;", "Exec=/bin/sh\nHidden=true\n"));
    write("system/applications/gone.desktop", entry("image/png;", "Exec=kz-no-such-program %f\n"));
    write("system/applications/tried.desktop", entry("image/jpeg;", "Exec=/bin/sh\nTryExec=kz-no-such-program\n"));
    // The user's entry hides the system's entry of the same id.
    write("data/applications/shadow.desktop", entry("image/webp;", "Exec=/bin/sh\nHidden=true\n"));
    write("system/applications/shadow.desktop", entry("image/webp;"));
    write("system/applications/notapp.desktop", "[Desktop Entry]\nType=Link\nURL=x\nMimeType=image/tiff;\n");
    write("config/mimeapps.list", "[Default Applications]\napplication/pdf=writer.desktop\n"
                                  "audio/mpeg=kde-player.desktop\nimage/bmp=gone.desktop\n"
                                  "x-scheme-handler/mailto=missing.desktop;writer.desktop;\n"
                                  "[Added Associations]\napplication/zip=writer.desktop;\n");

    const struct {
        QString target;
        bool openable;
    } cases[] = {
        {"/s/证书模板.docx", true},
        {"/s/help/index.htm", true},  // HTML is a kind of text
        {"/s/readme.txt", true},
        {"/s/sound.wav", true},
        {"/s/report.pdf", true},    // a default in mimeapps.list
        {"/s/song.mp3", true},      // ... naming an entry in a subfolder
        {"/s/archive.zip", true},   // an added association
        {"mailto:kz@example.com", true},  // the first usable of the list
        {"/s/a.gif", false},
        {"/s/a.png", false},
        {"/s/a.jpg", false},
        {"/s/a.webp", false},
        {"/s/a.tiff", false},
        {"/s/a.bmp", false},  // a default whose program is gone
        {"/s/a.xls", false},
        {"https://example.com/", false},
        {root, false},  // a folder, and no file manager
    };
    for (const auto &c : cases)
        EXPECT_EQ(canOpen(c.target), c.openable) << c.target.toStdString();
}

TEST_F(Desktop, WebAddressesAlsoGoToTheUsersBrowser)
{
    EXPECT_FALSE(canOpen("https://example.com/"));
    qputenv("BROWSER", "kz-browser");
    EXPECT_TRUE(canOpen("https://example.com/"));
    EXPECT_FALSE(canOpen("mailto:kz@example.com"));  // only web addresses
    qunsetenv("BROWSER");
    write("bin/x-www-browser", "#!/bin/sh\n");
    QFile::setPermissions(root + "/bin/x-www-browser", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(canOpen("http://example.com/"));
}

// --- closing every window, as a log-out asks -------------------------------------

// Turns the event loop until done() or 10 s have passed.
bool turnUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A window that writes down what its close does: it may refuse while told
// to, ask a question, and open another window.
class Recorded : public QDialog {
public:
    Recorded(const QString &name, QStringList &events) : name_(name), events_(events) {}
    int refusals = 0;             // closes refused before one is taken
    QString question;             // asked as it closes (Yes by default)
    std::function<void()> onClose;  // runs as it closes

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (refusals > 0) {
            --refusals;
            events_ << name_ + " refuses";
            event->ignore();
            return;
        }
        if (!question.isEmpty())
            events_ << name_ + (askYesNo(question) ? " yes" : " no");
        if (onClose)
            onClose();
        events_ << name_ + " closes";
        QDialog::closeEvent(event);
    }

private:
    QString name_;
    QStringList &events_;
};

// What is asked while everything closes is answered unshown (a script logs
// it as quiet, taking none of its answers). A box a handler asks counts as
// refused, whatever its default: what its close box gives. A box that a
// window's own close asks gets its default: what the close keeps is kept.
TEST(UiClosing, WhatIsAskedMeanwhileIsRefusedUnlessAWindowsOwnCloseAsksIt)
{
    const struct {
        Buttons buttons;
        Answer defaultButton;
        Answer refused;    // asked by a handler going on
        Answer ownClose;   // asked by a window's own close
    } cases[] = {
        {Buttons::Ok, Answer::Ok, Answer::Ok, Answer::Ok},
        {Buttons::OkCancel, Answer::Ok, Answer::Cancel, Answer::Ok},
        {Buttons::OkCancel, Answer::Cancel, Answer::Cancel, Answer::Cancel},
        {Buttons::YesNo, Answer::Yes, Answer::No, Answer::Yes},
        {Buttons::YesNo, Answer::No, Answer::No, Answer::No},
        {Buttons::YesNoCancel, Answer::Yes, Answer::Cancel, Answer::Yes},
        {Buttons::YesNoCancel, Answer::No, Answer::Cancel, Answer::No},
        {Buttons::YesNoCancel, Answer::Cancel, Answer::Cancel, Answer::Cancel},
        // A default that is none of its buttons: as its close box answers.
        {Buttons::YesNo, Answer::Ok, Answer::No, Answer::No},
        {Buttons::YesNoCancel, Answer::Ok, Answer::Cancel, Answer::Cancel},
    };
    const auto askAll = [&](bool ownClose) {
        for (const auto &c : cases)
            EXPECT_EQ(msgbox("选择", c.buttons, QString(), Icon::Question, c.defaultButton),
                      ownClose ? c.ownClose : c.refused)
                << (ownClose ? "own close " : "handler ") << static_cast<int>(c.buttons) << " "
                << static_cast<int>(c.defaultButton);
    };
    Script s;  // no answer queued: none may be taken
    QStringList events;
    Recorded window("甲", events);
    window.onClose = [&] {
        askAll(true);
        EXPECT_TRUE(askYesNo("保存修改吗？"));
        EXPECT_EQ(inputbox("运动员号码"), std::nullopt);
    };
    bool ended = false;
    window.show();
    closeAllWindows([&] { ended = true; });
    ASSERT_TRUE(closingAllWindows());
    askAll(false);
    EXPECT_FALSE(askYesNo("删除选中的运动员吗？"));
    EXPECT_FALSE(askYesNo("删除全部运动员吗？", QString(), false));
    EXPECT_EQ(inputbox("运动员号码"), std::nullopt);
    EXPECT_EQ(openFile("打开", "数据备份文件|*.kzbk"), std::nullopt);
    EXPECT_EQ(openFiles("打开", "Word文档|*.docx"), QStringList{});
    EXPECT_EQ(saveFile("保存", "数据备份文件|*.kzbk"), std::nullopt);
    EXPECT_EQ(chooseFolder("文件夹"), std::nullopt);
    const std::size_t asked = std::size(cases) + 7;
    EXPECT_EQ(s.log().size(), asked);
    EXPECT_TRUE(s.saw("删除选中的运动员吗？"));
    EXPECT_TRUE(s.saw("运动员号码"));
    // The window's close comes with the next turns of the loop, then the end.
    EXPECT_FALSE(ended);
    ASSERT_TRUE(turnUntil([&] { return ended; }));
    EXPECT_EQ(events, QStringList({"甲 closes"}));
    EXPECT_EQ(s.log().size(), 2 * asked - 5);
    for (const Shown &shown : s.log())
        EXPECT_TRUE(shown.quiet) << shown.text.toStdString();
    EXPECT_FALSE(closingAllWindows());
    // Boxes are asked again after it.
    s << reply(Answer::Yes);
    EXPECT_TRUE(askYesNo("删除选中的运动员吗？"));
    EXPECT_EQ(s.pending(), 0u);
    EXPECT_FALSE(s.log().back().quiet);
}

// Nothing starts on the way out, also from a window's own close: no window
// is opened (it counts as closed by its close box), no document or address
// handed to the desktop's opener, no program started. A script logs each as
// quiet and gives none of its answers to them.
TEST(UiClosing, NothingStartsOnTheWayOut)
{
    Script s;  // nothing queued: an open would fail the test
    QStringList events;
    Recorded window("甲", events), other("乙", events);
    other.setWindowTitle("文档输出");
    const auto startAll = [&](const QString &who) {
        EXPECT_EQ(showModal(other), int(QDialog::Rejected)) << who.toStdString();
        EXPECT_FALSE(other.isVisible());
        EXPECT_FALSE(shellOpen(QDir::tempPath())) << who.toStdString();
        EXPECT_FALSE(shellOpen("https://example.com/")) << who.toStdString();
        EXPECT_FALSE(mayStart(Shown::Kind::Program, "/opt/KZ/Sorvel")) << who.toStdString();
    };
    window.onClose = [&] { startAll("own close"); };
    bool ended = false;
    window.show();
    closeAllWindows([&] { ended = true; });
    startAll("handler");
    ASSERT_TRUE(turnUntil([&] { return ended; }));
    EXPECT_EQ(events, QStringList({"甲 closes"}));
    ASSERT_EQ(s.log().size(), 8u);
    const Shown::Kind kinds[] = {Shown::Kind::Modal, Shown::Kind::Shell, Shown::Kind::Shell, Shown::Kind::Program};
    for (std::size_t i = 0; i < s.log().size(); ++i) {
        EXPECT_EQ(s.log()[i].kind, kinds[i % 4]) << i;
        EXPECT_TRUE(s.log()[i].quiet) << i;
    }
    EXPECT_EQ(s.log()[0].text, "文档输出");
    EXPECT_EQ(s.log()[3].text, "/opt/KZ/Sorvel");
    // Afterwards they start again.
    EXPECT_TRUE(mayStart(Shown::Kind::Program, "/opt/KZ/Sorvel"));
    s << modal(5);
    EXPECT_EQ(showModal(other), 5);
}

// A log-out's signal that comes while a handler holds the main thread (a
// task writing a document) reaches the windows' closing only once the loop
// turns again, but the end is known from the moment the signal comes, on
// whichever thread it lands: from then on nothing is asked (each question is
// refused unshown) and nothing starts.
TEST(UiClosing, TheEndIsKnownTheMomentTheSignalComes)
{
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread);
        Script s;  // nothing queued: a question shown or a start would fail the test
        QList<int> received;
        auto endSignals = std::make_unique<kz::ipc::EndSignals>([&](int sig) { received << sig; });
        EXPECT_TRUE(mayStart(Shown::Kind::Program, "/opt/KZ/Sorvel"));
        s.clear();
        if (otherThread)
            std::thread([] { ::raise(SIGHUP); }).join();
        else
            ::raise(SIGTERM);
        EXPECT_TRUE(kz::ipc::EndSignals::received());
        EXPECT_FALSE(askYesNo("文档已生成，现在打开吗？"));
        EXPECT_EQ(msgbox("打印吗？", Buttons::OkCancel, QString(), Icon::Question, Answer::Ok), Answer::Cancel);
        EXPECT_EQ(inputbox("运动员号码"), std::nullopt);
        EXPECT_EQ(saveFile("保存", "Word文档|*.docx"), std::nullopt);
        QDialog other;
        EXPECT_EQ(showModal(other), int(QDialog::Rejected));
        EXPECT_FALSE(shellOpen(QDir::tempPath()));
        EXPECT_FALSE(mayStart(Shown::Kind::Program, "/opt/KZ/Velpa.dat"));
        ASSERT_EQ(s.log().size(), 7u);
        for (const Shown &shown : s.log())
            EXPECT_TRUE(shown.quiet) << shown.text.toStdString();
        // The call itself comes with the loop.
        EXPECT_EQ(received, QList<int>{});
        ASSERT_TRUE(turnUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received, QList<int>{otherThread ? SIGHUP : SIGTERM});
        // A program's next watcher starts afresh.
        endSignals.reset();
        EXPECT_FALSE(kz::ipc::EndSignals::received());
        EXPECT_TRUE(mayStart(Shown::Kind::Program, "/opt/KZ/Sorvel"));
    }
}

// A program whose main window's close is no end (Sorvel's goes to the tray)
// closes only what it runs modally: a box on screen, OK-only, counts as
// answered by its OK, and what the handler asks next is refused unshown; the
// main window stays for the program to end itself.
TEST(UiClosing, ClosingTheModalWindowsLeavesTheOthersOpen)
{
    QStringList events;
    Recorded main("甲", events);
    main.show();
    bool ended = false;
    QTimer::singleShot(0, &main, [&] {
        QTimer::singleShot(0, &main, [&] {
            closeModalWindows([&] {
                events << "end";
                ended = true;
            });
        });
        message("运动会已经完成分组分道，不能再进行报名工作，按确定退出！");
        events << "box ok";
        events << QString("asked %1").arg(askYesNo("是否真的要关闭WEB电子报名?") ? "yes" : "no");
    });
    ASSERT_TRUE(turnUntil([&] { return ended; })) << events.join(" / ").toStdString();
    EXPECT_EQ(events, QStringList({"box ok", "asked no", "end"}));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(closingAllWindows());
}

// A scripted question whose reply lets the log-out come while it is up (its
// meanwhile) counts as unanswered, as a box on screen does: its close box's
// answer, not the reply's; an input box so answered is cancelled.
TEST(UiClosing, AScriptedQuestionUpWhenTheLogOutComesIsRefused)
{
    Script s;
    bool ended = false;
    Reply yes = reply(Answer::Yes);
    yes.meanwhile = [&] { closeAllWindows([&] { ended = true; }); };
    s << yes;
    EXPECT_FALSE(askYesNo("确定要删除“赵明明”嘛?"));
    EXPECT_FALSE(s.log().back().quiet);  // it was on screen
    // The handler goes on: what it asks next is refused unshown.
    EXPECT_FALSE(askYesNo("确定要删除“赵明强”嘛?"));
    EXPECT_TRUE(s.log().back().quiet);
    ASSERT_TRUE(turnUntil([&] { return ended; }));

    Reply typed = input("12.80");
    typed.meanwhile = [&] { closeAllWindows([&] { ended = true; }); };
    s << typed;
    ended = false;
    EXPECT_EQ(inputbox("成绩"), std::nullopt);
    ASSERT_TRUE(turnUntil([&] { return ended; }));
    EXPECT_EQ(s.pending(), 0u);
}

// 甲 is open, 乙 over it, a question box over 乙 when the closing begins.
// Each closes from its own loop once what runs above it is done: the box
// is closed unanswered, as its close box would (No, whatever its default),
// the handler of 乙 that asked finishes (also while it lets events through),
// 乙's close asks (its default answers) and would open 丙, which is not
// opened; 甲 refuses twice and is asked again; then the end.
TEST(UiClosing, OpenWindowsCloseFromTheTopEachOnceWhatRunsAboveItIsDone)
{
    QStringList events;
    Recorded a("甲", events), b("乙", events), c("丙", events);
    a.refusals = 2;
    b.question = "保存修改吗？";
    b.onClose = [&] { events << QString("丙 returned %1").arg(showModal(c)); };
    bool ended = false;
    QTimer::singleShot(0, &a, [&] {
        QTimer::singleShot(0, &b, [&] {
            // The log-out comes while the box is up.
            QTimer::singleShot(0, &b, [&] {
                closeAllWindows([&] {
                    events << "end";
                    ended = true;
                });
            });
            const Answer answer = msgbox("成绩已改，存入吗？", Buttons::YesNo, QString(), Icon::Question, Answer::Yes);
            events << QString("box %1").arg(answer == Answer::Yes ? "yes" : "no");
            // The handler goes on, letting events through: 乙 stays open.
            for (int i = 0; i < 3; ++i) {
                QThread::msleep(30);
                pumpEvents(false);
                events << QString("乙 %1").arg(b.isVisible() ? "open" : "closed");
            }
        });
        events << QString("乙 returned %1").arg(showModal(b));
    });
    events << QString("甲 returned %1").arg(showModal(a));
    ASSERT_TRUE(turnUntil([&] { return ended; })) << events.join(" / ").toStdString();
    EXPECT_EQ(events, QStringList({"box no", "乙 open", "乙 open", "乙 open", "乙 yes", "丙 returned 0",
                                   "乙 closes", "乙 returned 0", "甲 refuses", "甲 refuses",
                                   "甲 closes", "甲 returned 0", "end"}));
}

}  // namespace
}  // namespace ui_test
