#pragma once
// A real mouse press on an arrow of a scroll bar, held as a user holds it:
// long past the bar's auto-repeat delay, then let go. For the tests of every
// window whose spinner or scroll bar can open a box.

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace kz::test {

enum class Arrow { Up, Down };

// Where the arrow lies in the bar, as its style draws it.
inline QRect arrowRect(QScrollBar *bar, Arrow arrow)
{
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.subControls = QStyle::SC_All;
    o.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        o.state |= QStyle::State_Horizontal;
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = bar->sliderPosition();
    o.sliderValue = bar->value();
    o.singleStep = bar->singleStep();
    o.pageStep = bar->pageStep();
    o.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &o,
                                        arrow == Arrow::Up ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine,
                                        bar);
}

inline void pressArrow(QScrollBar *bar, Arrow arrow)
{
    QTest::mousePress(bar, Qt::LeftButton, {}, arrowRect(bar, arrow).center());
}

inline void releaseArrow(QScrollBar *bar, Arrow arrow)
{
    QTest::mouseRelease(bar, Qt::LeftButton, {}, arrowRect(bar, arrow).center());
}

// Presses, holds for ms (the bar repeats after half a second), lets go.
inline void holdArrow(QScrollBar *bar, Arrow arrow, int ms = 700)
{
    pressArrow(bar, arrow);
    QTest::qWait(ms);
    releaseArrow(bar, arrow);
}

}  // namespace kz::test
