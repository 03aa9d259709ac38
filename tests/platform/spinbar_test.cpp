// The grid spinner: arrows step by one, the wheel never does.
#include "platform/ui/spinbar.h"

#include "platform/ui/flexgrid.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

bool sendWheel(QWidget *target, QPoint angle)
{
    QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), angle, Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

}  // namespace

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
