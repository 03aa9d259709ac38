#pragma once
// Where windows go on the screen and what their title bars offer; shared by
// the boxes, prepareWindow (declared in ui.h) and a window that widens itself
// within the free area (the competition window).

#include <QMargins>
#include <QRect>

class QWidget;

namespace kz::ui::detail {

// The room the window manager's frame and title bar take around a window's
// client area: the real frame once the window is up and framed, else that
// of a framed window on screen, else an estimate (known is then false).
QMargins frameMargins(const QWidget &window, bool *known = nullptr);

// The free area (without task bars) of the screen the window is on, or of
// its owner's screen before it is shown.
QRect availableArea(const QWidget &window);

// Title bar with the close button only: no minimise, maximise or help.
void plainTitleBar(QWidget &window);

// Centres the window, frame included, over its visible owner window, or
// over the screen's free area when there is none, and keeps it inside that
// area. Centred by an estimated frame, it is centred again by the real one
// when placed after it is shown.
void centre(QWidget &window);

// Centres the window now and again once it is up and framed.
void keepCentred(QWidget &window);

}  // namespace kz::ui::detail
