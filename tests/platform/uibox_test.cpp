// The real message and input boxes: they fit on a small screen whatever the
// text, keep their titles, answer the keyboard as before, come up once for a
// click on a spinner's arrow, a shell open that cannot happen says why, and a
// notice of a wait shows without taking an answer. Registered once per screen size.
#include "platform/ui/spinbar.h"
#include "platform/ui/translation.h"
#include "platform/ui/ui.h"

#include "holdarrow.h"
#include "testenv.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace uibox_test {
namespace {

using namespace kz::ui;

// Runs check on the next box once it is up, then presses key in it.
void onNextBox(std::function<void(QDialog &)> check, Qt::Key key = Qt::Key_Escape)
{
    // The zero timer is queued before the box exists and fires inside the box's own event loop, so
    // this must be called before the call that blocks on the box. The check and the key then run
    // while that call is still waiting.
    QTimer::singleShot(0, [check = std::move(check), key] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no box came up";
            return;
        }
        // A failed ASSERT inside check leaves just the check; the key below is still sent and the
        // box still closes.
        check(*box);
        QTest::keyClick(box, key);
        // The key click is delivered at once, so a box that is still visible did not take the key.
        // Rejecting it lets the blocked call return, and the test fails instead of hanging.
        if (box->isVisible()) {
            ADD_FAILURE() << "the key did not close the box";
            box->reject();
        }
    });
}

QString boxText(QDialog &box)
{
    // The text is read as a property by name, so the widget's class does not matter here. A box
    // without such a child gives an empty string.
    QWidget *text = box.findChild<QWidget *>("boxText");
    return text ? text->property("text").toString() : QString();
}

// A child's own geometry is relative to its parent, while the screen's rectangle is in global
// coordinates, so the corner is mapped before the two are compared.
QRect globalRect(QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

TEST(UiBox, TheScreenIsTheOneAskedFor)
{
    // ctest names the screen size; a config the platform did not read would
    // leave its default screen and test nothing.
    const QString wanted = qEnvironmentVariable("KZ_TEST_SCREEN");
    if (wanted.isEmpty())
        GTEST_SKIP() << "run outside ctest";
    // The whole screen is measured, not its free area, because the wanted value is the full size:
    // 800 by 600 gives "800x600".
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), wanted);
}

TEST(UiBox, FitsOnTheScreenWithItsButtonsAndAllItsText)
{
    // Each line ends in \r\n, the last one too, and the box has to hand all of it back unchanged
    // in the comparison below.
    QString lines;
    for (int i = 1; i <= 80; ++i)
        lines += QStringLiteral("第%1行：运动员张三的成绩已经保存。\r\n").arg(i);
    // The repeated part is 26 characters, so twelve of them make a run of 312 with no space at
    // which a line could be broken.
    const QString path = "/home/teacher/文档/2024年秋季田径运动会/" + QString("folder_without_any_spaces_").repeated(12) +
                         "Awards1.docx";
    const QString formula = QString("请输入该比赛在作为全能比赛的单项比赛时的得分计算公式(男子)：").repeated(8);
    // The input flag picks inputbox or msgbox; buttons has no effect in a row where input is true.
    const struct {
        const char *what;
        bool input;
        QString text;
        Buttons buttons;
    } cases[] = {
        {"long prompt", true, formula, Buttons::Ok},
        {"a path in the prompt", true, "保存到：" + path, Buttons::Ok},
        {"many lines in the prompt", true, lines, Buttons::Ok},
        {"long message", false, formula.repeated(4), Buttons::Ok},
        {"a path in the message", false, "无法打开“" + path + "”。", Buttons::OkCancel},
        {"many lines, three buttons", false, lines, Buttons::YesNoCancel},
        {"one unbroken run", false, QString(3000, 'W'), Buttons::YesNo},
        {"short", false, "真的要退出嘛?", Buttons::YesNo},
        {"empty", true, "", Buttons::Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The check writes to this through a reference. That is sound because the box call below
        // returns after the box has closed, while the locals still live.
        bool seen = false;
        onNextBox([&](QDialog &box) {
            seen = true;
            // The free area leaves out panels and task bars, and frameGeometry takes in the title
            // bar, so the whole window has to fit, not just its contents.
            const QRect screen = box.screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(box.frameGeometry())) << box.width() << "x" << box.height();
            const auto buttons = box.findChildren<QPushButton *>();
            EXPECT_FALSE(buttons.isEmpty());
            for (QPushButton *b : buttons) {
                EXPECT_TRUE(b->isVisible());
                EXPECT_TRUE(screen.contains(globalRect(b))) << b->text().toStdString();
            }
            // Wrapping must not alter the text itself: breaks added to a long path to make it fit
            // would show up here.
            EXPECT_EQ(boxText(box), c.text);
            // Text that does not fit can be scrolled to.
            auto *area = box.findChild<QScrollArea *>();
            ASSERT_TRUE(area);
            if (area->widget()->height() > area->viewport()->height()) {
                EXPECT_TRUE(area->verticalScrollBar()->isVisible())
                    << area->widget()->height() << " in " << area->viewport()->height();
            }
            // Scrolling is for height alone. Even the run of 3000 W must be wrapped to the width
            // of the viewport.
            EXPECT_LE(area->widget()->width(), area->viewport()->width());
            // A short text makes a small box.
            if (c.text.size() < 20) {
                EXPECT_LT(box.width(), screen.width() / 2);
            }
        });
        // Both calls block until the default Escape closes the box. Their answers are ignored
        // here, as KeysAnswerAsBefore covers them.
        if (c.input)
            inputbox(c.text, "编辑得分计算公式", "25.4347*(18-T)^1.81");
        else
            msgbox(c.text, c.buttons, "提示", Icon::Question);
        // Without this, a call that showed no box at all could pass with none of the checks run.
        EXPECT_TRUE(seen);
    }
}

TEST(UiBox, ShowsExactlyTheTitleGiven)
{
    const QString longTitle = "运动员管理——成绩录入与检查（一个相当长的标题）";
    QString shown;
    // onNextBox may take a copy of this each time, but every copy writes to the same string, which
    // is compared once the box call has returned.
    const auto title = [&](QDialog &box) { shown = box.windowTitle(); };

    onNextBox(title);
    message("好", longTitle);
    EXPECT_EQ(shown, longTitle);
    onNextBox(title);
    inputbox("姓名", longTitle);
    EXPECT_EQ(shown, longTitle);

    // No title given: the program's name.
    setAppTitle("KZ运动会管理系统");
    onNextBox(title);
    message("好");
    EXPECT_EQ(shown, "KZ运动会管理系统");
    // The name is shared by the whole program, so it is cleared again before other tests look at a
    // title.
    setAppTitle(QString());
}

TEST(UiBox, KeysAnswerAsBefore)
{
    // Escape does not simply take the default button: with YesNo and Yes as the default it answers
    // No, and with Ok alone it answers Ok.
    const struct {
        Buttons buttons;
        Answer defaultButton;
        Qt::Key key;
        Answer expected;
    } cases[] = {
        {Buttons::Ok, Answer::Ok, Qt::Key_Escape, Answer::Ok},
        {Buttons::Ok, Answer::Ok, Qt::Key_Return, Answer::Ok},
        {Buttons::OkCancel, Answer::Ok, Qt::Key_Escape, Answer::Cancel},
        {Buttons::OkCancel, Answer::Cancel, Qt::Key_Return, Answer::Cancel},
        {Buttons::YesNo, Answer::Yes, Qt::Key_Return, Answer::Yes},
        {Buttons::YesNo, Answer::No, Qt::Key_Return, Answer::No},
        {Buttons::YesNo, Answer::Yes, Qt::Key_Escape, Answer::No},
        {Buttons::YesNoCancel, Answer::Yes, Qt::Key_Escape, Answer::Cancel},
        {Buttons::YesNoCancel, Answer::No, Qt::Key_Enter, Answer::No},
        // The underlined letter alone picks its button.
        {Buttons::YesNo, Answer::Yes, Qt::Key_N, Answer::No},
        {Buttons::YesNoCancel, Answer::No, Qt::Key_Y, Answer::Yes},
    };
    for (const auto &c : cases) {
        onNextBox([](QDialog &) {}, c.key);
        EXPECT_EQ(msgbox("选择", c.buttons, QString(), Icon::None, c.defaultButton), c.expected)
            << static_cast<int>(c.buttons) << " " << c.key;
    }
    // The prefilled text is left untouched, so Return gives it back as it was. Escape gives no
    // value at all, which a caller can tell apart from an empty text.
    onNextBox([](QDialog &) {}, Qt::Key_Return);
    EXPECT_EQ(inputbox("姓名", QString(), "张三"), std::optional<QString>("张三"));
    onNextBox([](QDialog &) {}, Qt::Key_Escape);
    EXPECT_EQ(inputbox("姓名", QString(), "张三"), std::nullopt);
}

TEST(UiBox, ShellOpenWithNoProgramSaysSo)
{
    // A desktop with no programs at all, and the system's type database.
    const QString mime =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, "mime", QStandardPaths::LocateDirectory);
    // This stops the test before the environment is touched, so nothing needs to be put back if
    // the type database is absent.
    ASSERT_FALSE(mime.isEmpty());
    const QString desktop = kz::test::freshDir("desktop");
    // The link is the one thing in the folder, so file types can still be recognised while no
    // program is registered for them.
    QFile::link(mime, desktop + "/mime");
    // These copies must be taken before the first qputenv below, or there would be nothing to
    // restore at the end.
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS"), savedConfig = qgetenv("XDG_CONFIG_DIRS");
    const QByteArray savedPath = qgetenv("PATH"), savedBrowser = qgetenv("BROWSER");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(desktop));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(desktop));
    // No browser on the path either, whatever this machine has installed.
    qputenv("PATH", QFile::encodeName(desktop));
    qunsetenv("BROWSER");
    const QString file = kz::test::freshDir("meet") + "/证书模板.docx";
    // Opening for writing creates an empty file, and the temporary closes it at once. The first
    // case needs a file that exists; the ".gone" one is not created.
    QFile(file).open(QIODevice::WriteOnly);

    const struct {
        QString target;
        QString message;
    } cases[] = {
        {file, "无法打开“" + file + "”：系统中没有可以打开此类文件的程序。"},
        {file + ".gone", "无法打开“" + file + ".gone”：文件不存在。"},
        {"https://example.com/", "无法打开网址“https://example.com/”：系统中没有可以打开网页的程序。"},
    };
    for (const auto &c : cases) {
        QString said;
        // The box belongs to shellOpen, which blocks on it, so the text has been read by the time
        // the result is compared.
        onNextBox([&](QDialog &box) { said = boxText(box); }, Qt::Key_Return);
        EXPECT_FALSE(shellOpen(c.target));
        EXPECT_EQ(said, c.message);
    }
    // The checks in the loop are EXPECTs, which do not leave the test, so a failed case still gets
    // here and the environment is restored.
    qputenv("XDG_DATA_DIRS", savedDirs);
    qputenv("XDG_CONFIG_DIRS", savedConfig);
    qputenv("PATH", savedPath);
    // qgetenv gives a null array for a variable that was not set. In that case BROWSER stays unset
    // instead of becoming an empty value.
    if (!savedBrowser.isNull())
        qputenv("BROWSER", savedBrowser);
}

TEST(UiBox, AShortBoxHasRoomForItsWholeTitle)
{
    // The window manager cuts a title that does not fit beside its icon and
    // buttons: "KZ运动会管理系统" became "K…" on a box saying "备份成功！".
    setAppTitle("KZ运动会管理系统");
    const struct {
        QString text;
        QString title;
        Buttons buttons;
    } cases[] = {
        {"备份成功！", "", Buttons::Ok},
        {"好", "", Buttons::YesNo},
        {"好", "运动员管理——成绩录入与检查", Buttons::Ok},
    };
    for (const auto &c : cases) {
        // These are copied out while the box is up, since msgbox has closed it by the time they
        // are compared.
        int width = 0, needed = 0;
        Qt::WindowFlags flags;
        onNextBox([&](QDialog &box) {
            // The width is worked out from the title the box really carries, so the rows with an
            // empty title are measured by what is shown instead. With a line height of 16, the
            // icon and buttons are allowed 4 * 16 = 64 pixels.
            QFont bold = box.font();
            bold.setBold(true);
            // The title, and room for an icon and three buttons beside it.
            needed = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 4 * box.fontMetrics().height();
            width = box.width();
            flags = box.windowFlags();
        });
        msgbox(c.text, c.buttons, c.title);
        EXPECT_GE(width, needed) << c.text.toStdString();
        // Nor does a box offer to minimise or maximise.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        // The hint is two bits, one for each button, so this fails if either of them is set.
        EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    }
    setAppTitle(QString());
}

TEST(UiBox, ABoxIsCentredOverItsOwnerOrTheScreen)
{
    QDialog window;
    window.setGeometry(QRect(30, 40, 420, 300));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *what;
        bool ownerShown;
    } cases[] = {{"owner on screen", true}, {"owner not yet shown", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        window.setVisible(c.ownerShown);
        // The show or hide has to take effect first, so that the owner's frame is settled before
        // the box is placed over it.
        QApplication::processEvents();
        setOwner(&window);
        QPoint centre;
        onNextBox([&](QDialog &box) { centre = box.frameGeometry().center(); });
        message("当前未打开任何运动会，请至运动会管理中打开或新建一个运动会！");
        // The owner is a local of this test, so the pointer is dropped before the dialog goes out
        // of scope.
        setOwner(nullptr);
        // An owner that is not visible gives no place to centre on, so the screen's free area is
        // used.
        const QPoint expected = c.ownerShown ? window.frameGeometry().center() : screen.center();
        // Halving odd and even sizes can put the centre one pixel off in each direction, and 1 + 1
        // is the 2 allowed here.
        EXPECT_LE((centre - expected).manhattanLength(), 2) << centre.x() << "," << centre.y();
    }
    window.hide();
}

TEST(UiBox, ASavedNameTypedWithoutExtensionGetsTheFiltersOne)
{
    const QString folder = kz::test::freshDir("save");
    // An extension the user typed is kept even when it is not the filter's: "kzdata.bak" does not
    // become "kzdata.bak.kzbk".
    const struct {
        QString typed;
        QString saved;
    } cases[] = {
        {"备份", "备份.kzbk"},
        {"备份.kzbk", "备份.kzbk"},
        {"kzdata.bak", "kzdata.bak"},
    };
    for (const auto &c : cases) {
        onNextBox(
            [&](QDialog &dialog) {
                // This is the object name Qt's own file dialog gives its name field; a native
                // system dialog would have no such child.
                auto *name = dialog.findChild<QLineEdit *>("fileNameEdit");
                ASSERT_TRUE(name);
                name->setText(c.typed);
            },
            Qt::Key_Return);
        const auto saved = saveFile("保存数据备份文件", "数据备份文件|*.kzbk", folder);
        EXPECT_EQ(saved, std::optional<QString>(folder + "/" + c.saved)) << c.typed.toStdString();
    }
    // A scripted answer stands for the typed name.
    Script script;
    // The two answers are used up in order by the two calls below: the first lacks the extension
    // and gets it, the second already has it and must not get it twice.
    script << file(folder + "/备份") << file(folder + "/备份.kzbk");
    EXPECT_EQ(saveFile("保存数据备份文件", "数据备份文件|*.kzbk"), std::optional<QString>(folder + "/备份.kzbk"));
    EXPECT_EQ(saveFile("保存数据备份文件", "数据备份文件|*.kzbk"), std::optional<QString>(folder + "/备份.kzbk"));
}

TEST(UiBox, FileDialogsNameFoldersInChinese)
{
    // The translation has to be installed before either name is asked for, and without it the
    // checks below would mean nothing.
    ASSERT_TRUE(installChineseTranslation());
    const QFileIconProvider icons;
    EXPECT_EQ(icons.type(QFileInfo(kz::test::freshDir("kinds"))), QStringLiteral("文件夹"));
    EXPECT_EQ(QFileDialog::tr("Folder"), QStringLiteral("文件夹"));
}

TEST(UiBox, ASpinnerStepsBoxComesUpOncePerClickAndTheWindowStaysUsable)
{
    QWidget w;
    w.resize(200, 100);
    SpinBar bar(&w);
    bar.setGeometry(10, 10, SpinBar::barWidth, 40);
    bar.show();
    QPushButton other("关 闭", &w);
    other.setGeometry(60, 10, 80, 30);
    int boxes = 0;
    // The handler blocks in message, so the press that caused the step is still being handled
    // while the box is up, as it is in the real program.
    QObject::connect(&bar, &SpinBar::stepped, [&] {
        ++boxes;
        message("本次运动会已关闭，不能修改！");
    });
    int clicked = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicked; });
    w.show();
    // The window must be on screen before the mouse events are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // The box comes up under the held button; the user reads it for longer
    // than the bar's repeat delay, closes it and lets go. (Every box up then
    // is closed, so that a failure cannot hang the test.)
    const auto closeAfter = [&](int ms) {
        QTimer::singleShot(ms, [&] {
            while (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                box->reject();
            kz::test::releaseArrow(&bar, kz::test::Arrow::Up);
        });
    };
    // The timer has to be set before the press, because pressArrow does not return until the box
    // it brings up has been closed.
    closeAfter(800);
    kz::test::pressArrow(&bar, kz::test::Arrow::Up);
    // The wait lets a repeat that is still due fire. It would raise both the box count and the
    // value.
    QTest::qWait(200);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(bar.value(), 2);

    // A second, quicker click shows that the arrow works again after the first box and again steps
    // once.
    closeAfter(100);
    kz::test::pressArrow(&bar, kz::test::Arrow::Up);
    QTest::qWait(200);
    EXPECT_EQ(boxes, 2);
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(UiBox, ANoticeShowsWhileTheProgramWaitsWithoutTakingAnAnswerAndGoes)
{
    const QString text = "数据文件正被其他程序（如Web报名服务器）写入，本次操作正在等待，请稍候……";
    showNotice(text, "已等待1秒");
    // The call returns without waiting for the user, and a second one with the same text renews
    // the detail of the notice already up.
    showNotice(text, "已等待2秒");
    QDialog *notice = nullptr;
    // The notice is not modal, so activeModalWidget would not find it and the top-level windows
    // are searched for a visible dialog.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            notice = d;
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isModal());
    EXPECT_TRUE(notice->findChildren<QPushButton *>().isEmpty());
    EXPECT_EQ(notice->findChild<QLabel *>("noticeText")->text(), text);
    EXPECT_EQ(notice->findChild<QLabel *>("noticeDetail")->text(), "已等待2秒");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(notice->frameGeometry())) << "within the screen";
    // The picture is for a person to look at and is not checked. The screen size in its name keeps
    // runs at different sizes from overwriting each other.
    notice->grab().save(QDir::current().filePath("notice-" + qEnvironmentVariable("KZ_TEST_SCREEN") + ".png"));
    hideNotice();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QDialog *>(w) && w->isVisible());
    // Under a script a notice is logged once for each text.
    Script script;
    showNotice(text, "已等待1秒");
    showNotice(text, "已等待2秒");
    hideNotice();
    // The second notice differs in its detail alone and hiding adds no entry, so one remains. This
    // is an ASSERT because the entry is indexed next.
    ASSERT_EQ(script.log().size(), 1u);
    EXPECT_EQ(script.log()[0].kind, Shown::Kind::Notice);
    EXPECT_EQ(script.log()[0].text, text);
}

}  // namespace
}  // namespace uibox_test
