// Readying windows for the screen: plain push buttons, a plain title bar,
// and a place within the screen's free area.
#include "platform/ui/placement.h"

#include "platform/ui/ui.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace kz::ui {

namespace {

const char *const outerProperty = "kzOuterGeometry";
const char *const centreProperty = "kzCentreAgain";
const char *const keeperName = "kzWindowKeeper";

bool framed(const QWidget &w) { return w.isWindow() && !(w.windowFlags() & Qt::FramelessWindowHint); }

// The frame the window manager reports for a window on screen; none before.
QMargins reportedFrame(const QWidget &w)
{
    if (!w.isVisible())
        return {};
    if (const QWindow *handle = w.windowHandle())
        return handle->frameMargins();
    return {};
}

// A window placed at rect (the frame's outer edge) moved, not resized,
// so that as much of it as can lies within area, its top left corner first.
QRect keptInside(QRect rect, const QRect &area)
{
    rect.moveLeft(std::max(area.left(), std::min(rect.left(), area.right() + 1 - rect.width())));
    rect.moveTop(std::max(area.top(), std::min(rect.top(), area.bottom() + 1 - rect.height())));
    return rect;
}

bool resizable(const QWidget &w) { return w.minimumSize() != w.maximumSize(); }

// A window that may be resized is made no larger than the area allows.
void shrinkToFit(QWidget &w, const QRect &area, const QMargins &frame)
{
    if (!resizable(w))
        return;
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = w.size().boundedTo(room).expandedTo(w.minimumSize());
    if (size != w.size())
        w.resize(size);
}

void applyOuter(QWidget &w, QRect outer)
{
    const QRect area = detail::availableArea(w);
    if (!area.contains(outer))
        outer = keptInside(outer.intersected(QRect(outer.topLeft(), area.size())), area);
    w.setGeometry(outer.marginsRemoved(detail::frameMargins(w)));
}

// Places a window within the screen's free area: by its outer geometry when
// it has one; a window not yet placed is centred; one placed elsewhere is
// only moved (and shrunk) as far as it must.
void place(QWidget &w)
{
    if (!w.isWindow())
        return;
    if (const QVariant outer = w.property(outerProperty); outer.isValid()) {
        applyOuter(w, outer.toRect());
        return;
    }
    const QRect area = detail::availableArea(w);
    const QMargins frame = detail::frameMargins(w);
    shrinkToFit(w, area, frame);
    // A window we centred by an estimated frame is centred again by the real one.
    if ((!w.isVisible() && !w.testAttribute(Qt::WA_Moved)) || w.property(centreProperty).toBool()) {
        detail::centre(w);
        return;
    }
    const QRect outer = w.geometry().marginsAdded(frame);
    if (!area.contains(outer))
        w.setGeometry(keptInside(outer, area).marginsRemoved(frame));
}

// Push buttons fire on Enter only where the window made one the default.
void plainButtons(QWidget &w)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->window() == &w && !b->isDefault())
            b->setAutoDefault(false);
}

// Watches a window: each time it is shown it is placed again once the
// window manager has framed it, which happens after the show.
class Keeper : public QObject {
public:
    explicit Keeper(QWidget &w) : QObject(&w), window_(w)
    {
        setObjectName(QString::fromLatin1(keeperName));
        w.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &window_)
            return false;
        if (event->type() == QEvent::Show) {
            place(window_);
            placeOnActivation_ = true;
            QTimer::singleShot(0, this, [this] {
                if (window_.isVisible())
                    place(window_);
            });
        } else if (event->type() == QEvent::WindowActivate && placeOnActivation_) {
            // Once per showing: a window the user moves later stays put.
            placeOnActivation_ = false;
            place(window_);
        }
        return false;
    }

private:
    QWidget &window_;
    bool placeOnActivation_ = false;
};

void keepPlaced(QWidget &w)
{
    if (!w.findChild<Keeper *>(QString::fromLatin1(keeperName), Qt::FindDirectChildrenOnly))
        new Keeper(w);
}

}  // namespace

namespace detail {

QMargins frameMargins(const QWidget &window, bool *known)
{
    if (known)
        *known = true;
    if (!framed(window))
        return {};
    if (const QMargins m = reportedFrame(window); !m.isNull())
        return m;
    if (known)
        *known = false;
    // Not yet framed: another framed window shows what the manager adds.
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other != &window && framed(*other) && (type == Qt::Window || type == Qt::Dialog))
            if (const QMargins m = reportedFrame(*other); !m.isNull())
                return m;
    }
    // Else a title bar of two text lines and a thin border: rather too much
    // than too little, so that nothing is pushed off the screen.
    const int border = 4;
    const int title = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight),
                               2 * QFontMetrics(QApplication::font()).height());
    return QMargins(border, border + title, border, border);
}

QRect availableArea(const QWidget &window)
{
    QScreen *screen = nullptr;
    if (window.isVisible())
        screen = window.screen();
    else if (const QWidget *owner = window.parentWidget(); owner && owner->window()->isVisible())
        screen = owner->window()->screen();
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void plainTitleBar(QWidget &window)
{
    if (!framed(window))
        return;
    const Qt::WindowFlags flags = window.windowFlags();
    Qt::WindowFlags wanted = flags & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint |
                                       Qt::WindowFullscreenButtonHint);
    // A title bar left to its defaults has the close button: keep it, and
    // only it, when saying exactly which buttons there are.
    if (!(flags & Qt::CustomizeWindowHint))
        wanted |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    wanted |= Qt::CustomizeWindowHint;
    if (wanted == flags)
        return;
    const bool shown = window.isVisible();
    window.setWindowFlags(wanted);
    if (shown)
        window.show();
}

void centre(QWidget &window)
{
    const QRect area = availableArea(window);
    bool known = false;
    const QMargins frame = frameMargins(window, &known);
    window.setProperty(centreProperty, known ? QVariant() : QVariant(true));
    QRect outer(QPoint(0, 0), window.size().grownBy(frame));
    const QWidget *owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    outer.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : area.center());
    window.setGeometry(keptInside(outer, area).marginsRemoved(frame));
}

}  // namespace detail

void prepareWindow(QWidget &window)
{
    // Run before every modal show, so buttons the window made since its last
    // show are made plain too.
    plainButtons(window);
    detail::plainTitleBar(window);
    keepPlaced(window);
    place(window);
}

namespace detail {

void keepCentred(QWidget &window)
{
    keepPlaced(window);
    centre(window);
}

}  // namespace detail

void setOuterGeometry(QWidget &window, const QRect &outer)
{
    window.setProperty(outerProperty, outer);
    applyOuter(window, outer);
}

}  // namespace kz::ui
