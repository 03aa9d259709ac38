#pragma once
// The shared document procedures, and the mouse wheel of the grid windows.

#include "core/module2.h"

class QWidget;
namespace kz::ui {
class FlexGrid;
}

namespace Module2 {

// Mouse wheel of the grid windows: while a window is hooked, each wheel notch
// over it scrolls the grid in wheelgrid() by one row.
void hookwheel(QWidget *window);
void unhookwheel(QWidget *window);
kz::ui::FlexGrid *wheelgrid();
void setwheelgrid(kz::ui::FlexGrid *grid);

}  // namespace Module2
