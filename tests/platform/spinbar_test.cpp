// The grid spinner: arrows step by one, the wheel never does; a box that a
// step opens ends the press, on this and every other scroll bar.
#include "platform/ui/spinbar.h"

#include "holdarrow.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace spinbar_test {
namespace {

bool sendWheel(QWidget *target, QPoint angle)
{
    QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), angle, Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

TEST(SpinBar, ArrowsStepOnceAndComeBackToRest)
{
    QWidget w;
    SpinBar bar(&w);
    QSignalSpy steps(&bar, &SpinBar::stepped);
    bar.clickUp();
    bar.clickDown();
    bar.clickDown();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0][0].toInt(), 1);
    EXPECT_EQ(steps[1][0].toInt(), -1);
    EXPECT_EQ(steps[2][0].toInt(), -1);
    EXPECT_EQ(bar.value(), 2);
}

TEST(SpinBar, WheelStepsNothingAndIsLeftToTheWindow)
{
    QWidget w;
    SpinBar bar(&w);
    bar.setGeometry(10, 10, SpinBar::barWidth, 40);
    QSignalSpy steps(&bar, &SpinBar::stepped);
    // An ignored wheel event goes on to the parent widgets.
    for (const QPoint angle : {QPoint(0, 120), QPoint(0, -120), QPoint(0, 360), QPoint(0, -15), QPoint(120, 0)})
        EXPECT_FALSE(sendWheel(&bar, angle)) << angle.y();
    EXPECT_EQ(steps.size(), 0);
    EXPECT_EQ(bar.value(), 2);
}

TEST(SpinBar, WheelOverTheSpinnerScrollsTheHookedGrid)
{
    QWidget w;
    w.resize(300, 200);
    kz::ui::FlexGrid grid(&w);
    grid.setGeometry(0, 0, 300, 200);
    grid.setRows(40);
    grid.setCols(3);
    SpinBar bar(&w);
    bar.placeOver(&grid, 2, 1);
    QSignalSpy steps(&bar, &SpinBar::stepped);
    kz::ui::FlexGrid::installWheelFilter(&w);
    kz::ui::FlexGrid::setWheelGrid(&grid);
    const int top = grid.topRow();
    sendWheel(&bar, {0, -120});
    EXPECT_EQ(grid.topRow(), top + 1);
    EXPECT_EQ(steps.size(), 0);
    kz::ui::FlexGrid::removeWheelFilter(&w);
    kz::ui::FlexGrid::setWheelGrid(nullptr);
}

TEST(SpinBar, ABoxOpenedByAStepEndsThePressSoTheBarDoesNotRepeat)
{
    using kz::test::Arrow;
    using namespace kz::ui;
    // A bar whose step (whatever it is) calls onStep; it gives the bar.
    using Make = std::function<QScrollBar *(QWidget &, std::function<void()>)>;
    const Make spinner = [](QWidget &w, std::function<void()> onStep) {
        auto *bar = new SpinBar(&w);
        bar->setGeometry(10, 10, SpinBar::barWidth, 40);
        bar->show();
        QObject::connect(bar, &SpinBar::stepped, &w, onStep);
        return bar;
    };
    // A plain three-position bar that sets itself back to rest, as a copies
    // spinner does.
    const Make plain = [](QWidget &w, std::function<void()> onStep) {
        auto *bar = new QScrollBar(Qt::Vertical, &w);
        bar->setGeometry(40, 10, 17, 40);
        bar->setRange(1, 3);
        bar->setValue(2);
        bar->show();
        QObject::connect(bar, &QScrollBar::valueChanged, &w, [bar, onStep](int v) {
            if (v == 2)
                return;
            bar->setValue(2);
            onStep();
        });
        return bar;
    };
    // A grid's own scroll bar.
    const Make grid = [](QWidget &w, std::function<void()> onStep) {
        auto *g = new FlexGrid(&w);
        g->setGeometry(70, 0, 200, 150);
        g->setRows(200);
        g->setCols(2);
        g->show();
        QObject::connect(g, &FlexGrid::scrolled, &w, onStep);
        return g->verticalScrollBar();
    };
    QDialog window;
    const struct {
        const char *what;
        Make make;
        Arrow arrow;
        std::function<void()> box;
    } cases[] = {
        {"spinner up, message", spinner, Arrow::Up, [] { message("本次运动会已关闭，不能修改！"); }},
        {"spinner down, question", spinner, Arrow::Down, [] { askYesNo("继续吗？"); }},
        {"spinner up, input box", spinner, Arrow::Up, [] { inputbox("数量"); }},
        {"spinner down, file dialog", spinner, Arrow::Down, [] { openFile("打开", "文件|*.docx"); }},
        {"spinner up, window", spinner, Arrow::Up, [&window] { showModal(window); }},
        {"plain bar up, message", plain, Arrow::Up, [] { message("错误号434"); }},
        {"grid's bar down, message", grid, Arrow::Down, [] { message("错误号434"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget w;
        w.resize(300, 200);
        int steps = 0;
        QScrollBar *bar = c.make(w, [&] {
            ++steps;
            c.box();
        });
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        Script s;
        // Each box answers with what a user's click gives; counted, not refused.
        s.onUnexpected = [](const Shown &) {};
        kz::test::holdArrow(bar, c.arrow);
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(s.log().size(), 1u);
        // The bar answers the next click with one step and one box.
        kz::test::holdArrow(bar, c.arrow, 50);
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(s.log().size(), 2u);
    }
}

}  // namespace
}  // namespace spinbar_test
