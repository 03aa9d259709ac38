#pragma once
// The two type faces of the windows: 宋体 (serif) for texts and grids, 黑体
// (sans) for headings, each with the installed CJK faces behind it so that a
// desktop without the Windows names still shows Chinese.

#include <QFont>

namespace kz::ui {

QFont songti(double points, bool bold = false);
QFont heiti(int pixels, bool bold = false);

}  // namespace kz::ui
