// Windows shown through showModal: Enter fires only a default button the
// window chose, title bars offer no minimise or maximise button, and every
// window lies within the screen's free area, frame included. Registered once
// per screen size.
#include "platform/ui/ui.h"

#include "testenv.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace window_test {
namespace {

using namespace kz::ui;

// Shows the window as showModal does, runs check while it is up, closes it.
void whileShown(QDialog &d, const std::function<void(QDialog &)> &check)
{
    Script script;
    script << modal([&](QDialog &shown) {
        shown.show();
        QApplication::processEvents();
        check(shown);
        shown.hide();
        return 0;
    });
    showModal(d);
    EXPECT_EQ(script.pending(), 0u);
}

// A window with push buttons that count their clicks.
struct Clicks : QDialog {
    explicit Clicks(QWidget *parent = nullptr) : QDialog(parent) {}
    QPushButton *add(const QString &name, int x)
    {
        auto *b = new QPushButton(name, this);
        b->setGeometry(x, 10, 80, 28);
        connect(b, &QPushButton::clicked, this, [this, name] { ++clicks[name]; });
        return b;
    }
    std::map<QString, int> clicks;
};

QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(Window, TheScreenIsTheOneAskedFor)
{
    const QString wanted = qEnvironmentVariable("KZ_TEST_SCREEN");
    if (wanted.isEmpty())
        GTEST_SKIP() << "run outside ctest";
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), wanted);
}

TEST(Window, EnterFiresNoButtonTheWindowDidNotMakeTheDefault)
{
    Clicks w;
    w.resize(400, 100);
    w.add("添加运动员", 10);
    w.add("删除运动员", 100);
    QPushButton *later = nullptr;
    whileShown(w, [&](QDialog &d) {
        for (QPushButton *b : d.findChildren<QPushButton *>()) {
            EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
            EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
        }
        QTest::keyClick(&d, Qt::Key_Return);
        // Nor the button that has the focus, as the last field's Enter may
        // leave it there.
        for (QPushButton *b : d.findChildren<QPushButton *>()) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
            QTest::keyClick(b, Qt::Key_Enter);
        }
        EXPECT_TRUE(w.clicks.empty());
        EXPECT_TRUE(d.isVisible());
        // The space bar still presses the focused button.
        QTest::keyClick(d.findChildren<QPushButton *>().first(), Qt::Key_Space);
        EXPECT_EQ(w.clicks["添加运动员"], 1);
        // A button the window makes while it is open is no default either
        // once the window shows again.
        later = w.add("替换运动员", 200);
    });
    w.clicks.clear();
    whileShown(w, [&](QDialog &d) {
        later->setFocus();
        QTest::keyClick(later, Qt::Key_Return);
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_FALSE(later->autoDefault());
        EXPECT_TRUE(w.clicks.empty());
    });
}

TEST(Window, TheDefaultButtonAWindowChoseStillTakesEnter)
{
    Clicks w;
    w.resize(300, 100);
    w.add("取消", 10);
    QPushButton *ok = w.add("确定", 100);
    ok->setDefault(true);
    whileShown(w, [&](QDialog &d) {
        EXPECT_TRUE(ok->isDefault());
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_EQ(w.clicks, (std::map<QString, int>{{"确定", 1}}));
    });
}

TEST(Window, TitleBarsHaveNoMinimiseOrMaximiseButton)
{
    const Qt::WindowFlags asked[] = {
        Qt::Dialog,
        Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
        Qt::Window,
    };
    for (const Qt::WindowFlags flags : asked) {
        QDialog w;
        w.setWindowFlags(flags);
        w.resize(200, 100);
        whileShown(w, [&](QDialog &d) {
            const Qt::WindowFlags shown = d.windowFlags();
            EXPECT_TRUE(shown & Qt::CustomizeWindowHint) << flags;
            EXPECT_FALSE(shown & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)) << shown;
            EXPECT_TRUE(shown & Qt::WindowTitleHint) << shown;
            EXPECT_TRUE(shown & Qt::WindowCloseButtonHint) << shown;
            EXPECT_EQ(d.windowType(), flags & Qt::WindowType_Mask);
        });
    }
    // A window without a frame stays so.
    QDialog frameless;
    frameless.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    whileShown(frameless, [](QDialog &d) {
        EXPECT_EQ(d.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    });
}

TEST(Window, WindowsLieWithinTheScreensFreeArea)
{
    const QRect free = area();
    const struct {
        const char *what;
        QSize size;
        bool fixed;
        QPoint at;  // where the window puts itself; none when (-1, -1)
    } cases[] = {
        {"centred", {500, 300}, true, {-1, -1}},
        {"below the screen", {500, 300}, true, {100, free.height() - 100}},
        {"beyond the right edge", {500, 300}, false, {free.width() - 50, 20}},
        {"above the top", {500, 300}, true, {20, -10}},
        {"taller than the screen", {600, free.height() + 100}, false, {0, 0}},
        {"wider than the screen", {free.width() + 50, 300}, false, {-1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDialog w;
        if (c.fixed)
            w.setFixedSize(c.size);
        else
            w.resize(c.size);
        if (c.at != QPoint(-1, -1))
            w.setGeometry(QRect(c.at, c.size));
        whileShown(w, [&](QDialog &d) {
            EXPECT_TRUE(free.contains(d.frameGeometry())) << d.frameGeometry().x() << "," << d.frameGeometry().y()
                                                          << " " << d.frameGeometry().width() << "x"
                                                          << d.frameGeometry().height();
            if (c.at == QPoint(-1, -1) && c.size.width() < free.width()) {
                EXPECT_LE((d.frameGeometry().center() - free.center()).manhattanLength(), 2);
            }
        });
    }
}

TEST(Window, AWindowIsCentredOverItsOwner)
{
    QDialog owner;
    owner.setGeometry(QRect(40, 60, 500, 400));
    owner.show();
    QApplication::processEvents();
    QDialog w(&owner);
    w.setFixedSize(200, 120);
    whileShown(w, [&](QDialog &d) {
        EXPECT_LE((d.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    });
    owner.hide();
}

TEST(Window, AnOuterGeometryIsTheFramesOuterEdge)
{
    // A window that covers the free area, less a pixel, as the registration
    // window does: its frame and title bar stay on the screen.
    const QRect outer = area().adjusted(0, 0, -1, -1);
    QDialog w;
    setOuterGeometry(w, outer);
    whileShown(w, [&](QDialog &d) {
        EXPECT_EQ(d.frameGeometry(), outer);
        EXPECT_TRUE(area().contains(d.frameGeometry()));
    });
}

}  // namespace
}  // namespace window_test
