/*
 * Passes the wheel procedures on to static functions of FlexGrid; no hook or current grid is kept
 * in this code.
 */
#include "desktop/module2.h"

#include "platform/ui/flexgrid.h"

namespace Module2 {

void hookwheel(QWidget *window) { kz::ui::FlexGrid::installWheelFilter(window); }

void unhookwheel(QWidget *window) { kz::ui::FlexGrid::removeWheelFilter(window); }

kz::ui::FlexGrid *wheelgrid() { return kz::ui::FlexGrid::wheelGrid(); }

void setwheelgrid(kz::ui::FlexGrid *grid) { kz::ui::FlexGrid::setWheelGrid(grid); }

}  // namespace Module2
