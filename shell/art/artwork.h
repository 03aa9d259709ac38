#pragma once
// The main window's artwork, drawn in code so it needs no image files: the
// background, the title strip, the window buttons, the six menu pictures,
// the web-site picture and the tick picture the grids borrow.

#include <QImage>
#include <QRect>
#include <QString>

namespace kz::art {

// Where things sit on the 800 × 600 background. The main window places its
// controls on these same rectangles, so the drawn shapes and the controls
// always line up.
namespace layout {
constexpr QSize background(800, 600);
constexpr QRect titleStrip(1, 1, 797, 30);
constexpr QRect minimiseButton(740, 3, 25, 25);
constexpr QRect closeButton(768, 3, 25, 25);

constexpr QRect meetHeading(24, 50, 120, 26);   // "当前运动会"
constexpr QRect closedMark(148, 52, 110, 22);   // red closed mark beside it
constexpr QRect meetPanel(24, 84, 752, 112);
constexpr int meetHeaderHeight = 32;
// The three columns of the meet panel: name, start date, organiser.
constexpr QRect meetColumn(int i)
{
    return i == 0 ? QRect(24, 84, 328, 112) : i == 1 ? QRect(352, 84, 188, 112) : QRect(540, 84, 236, 112);
}
// The button shapes the three links sit on, left to right.
constexpr QRect linkButton(int i) { return QRect(392 + i * 130, 208, 124, 30); }

constexpr QRect menuHeading(24, 262, 120, 26);  // "运动会管理"
constexpr QRect menuPanel(24, 296, 752, 196);
constexpr QSize menuPictureSize(150, 47);
// Menu picture i: top row 0, 1, 2; bottom row 3, 5, 4.
constexpr QRect menuPicture(int i)
{
    const int col = i <= 2 ? i : i == 3 ? 0 : i == 5 ? 1 : 2;
    const int row = i <= 2 ? 0 : 1;
    return QRect(105 + col * 220, 336 + row * 75, 150, 47);
}

constexpr QRect sitePicture(636, 554, 140, 30);
constexpr QSize tickPicture(20, 16);
}  // namespace layout

QImage background();
QImage titleStrip();
QImage minimiseButton(bool hover);
QImage closeButton(bool hover);
// Captions: 报名管理, 表册输出, 比赛管理, 成绩查询, 使用帮助, 系统设置.
QString menuCaption(int index);
QImage menuPicture(int index);
QImage sitePicture();
QImage tickPicture();

}  // namespace kz::art
