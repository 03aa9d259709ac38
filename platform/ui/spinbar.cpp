#include "platform/ui/spinbar.h"

#include "platform/ui/flexgrid.h"

#include <QWheelEvent>

#include <algorithm>

SpinBar::SpinBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{
    setRange(1, 3);
    setPageStep(1);
    setSingleStep(1);
    setValue(2);
    setFixedWidth(barWidth);
    hide();
    connect(this, &QScrollBar::valueChanged, this, &SpinBar::onValue);
}

void SpinBar::onValue(int v)
{
    // Going back to the resting position raises a change of its own: ignore it.
    if (v == 2)
        return;
    const int step = v == 1 ? 1 : -1;
    setValue(2);
    emit stepped(step);
}

void SpinBar::wheelEvent(QWheelEvent *event)
{
    // Each step saves at once, so a notch rolled in passing must not count.
    event->ignore();
}

void SpinBar::placeOver(kz::ui::FlexGrid *grid, int row, int col)
{
    const QRect cell = grid->cellRect(row, col);
    const QPoint topLeft = grid->mapTo(parentWidget(), cell.topLeft());
    blockSignals(true);
    setValue(2);
    blockSignals(false);
    setGeometry(topLeft.x() + cell.width() - barWidth, topLeft.y(), barWidth, std::max(cell.height(), 12));
    show();
    raise();
}
