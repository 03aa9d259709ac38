#pragma once
// The small up/down spinner laid over a grid cell: a three-position vertical
// scroll bar resting in the middle. Each arrow click is exactly one step;
// the value itself lives in the cell under it. The wheel is not a click: it
// passes on to the window (and so scrolls the grid) without stepping.

#include <QScrollBar>

namespace kz::ui {
class FlexGrid;
}

class SpinBar : public QScrollBar {
    Q_OBJECT
public:
    explicit SpinBar(QWidget *parent = nullptr);

    static constexpr int barWidth = 17;

    // Lays the bar over cell (row, col) of grid, its right edge on the cell's
    // right edge and its height the cell's; shows it. The bar must share the
    // grid's parent.
    void placeOver(kz::ui::FlexGrid *grid, int row, int col);

    // What an arrow does: +1 up, -1 down (also what tests call).
    void clickUp() { setValue(1); }
    void clickDown() { setValue(3); }

signals:
    void stepped(int step);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void onValue(int v);
};
