/*
 * Builds the main window, keeps the current meet's details on show and turns mouse events on its
 * child controls into calls to the handlers. The constructor creates the controls and installs the
 * window as event filter on the clickable ones; Form_Load then runs the start-up checks and loads
 * the data. eventFilter is the single route from a press, move, leave, release or focus loss to a
 * handler, which opens other windows through the launcher table. The meet state lives in Module1:
 * showMeet copies it into labels, and the click handlers read it again to decide what may open.
 */
#include "shell/welcome.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "platform/ipc/instance.h"
#include "platform/ui/fonts.h"
#include "platform/ui/ui.h"
#include "shell/art/artwork.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

// Serves both as the window title and as the name given to the single-instance check, so changing
// the text changes both.
const QString kCaption = QStringLiteral("KZ运动会管理系统");
const QString kNoMeet = QStringLiteral("当前无运动会，请先新建一场运动会。");

namespace layout = kz::art::layout;

// Shows a meet text whole in its panel: smaller type for a long text, cut
// with "…" only beyond that; the whole text is the tool tip.
void showFitted(QLabel *label, const QString &text)
{
    // The steps of 0.75 run 14.25, 13.5, 12.75 and so on down to exactly 9, eight sizes in all.
    // The first size whose wrapped text fits the box in both directions ends the loop.
    constexpr double largest = 14.25, smallest = 9;
    const QRect box = label->contentsRect();
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont font = label->font();
    QString shown = text;
    for (double points = largest; points >= smallest; points -= 0.75) {
        font.setPointSizeF(points);
        const QRect need = QFontMetrics(font).boundingRect(box, flags, text);
        if (need.width() <= box.width() && need.height() <= box.height())
            break;
        // True only at 9 points, the last size tried, since 9 - 0.75 is below the smallest.
        if (points - 0.75 < smallest) {
            // Still too long: as many whole lines as the panel holds.
            const QFontMetrics fm(font);
            // A box 72 pixels high with a line spacing of 15 holds 72 / 15 = 4 lines. The floor of
            // 1 keeps some text on show even in a box lower than one line.
            const int lines = std::max(1, box.height() / fm.lineSpacing());
            // elidedText measures a single line, so the allowed width is that of all the lines
            // laid end to end. One average character per line is given up, because word wrap
            // seldom fills a line to its edge.
            shown = fm.elidedText(text, Qt::ElideRight, box.width() * lines - fm.averageCharWidth() * lines);
        }
    }
    label->setFont(font);
    label->setText(shown);
    label->setToolTip(text);
}

// Tells the hover handlers whether the pointer is over the control. The point (-1, -1) that
// eventFilter passes on Leave fails this test, which is how leaving a control clears its hover
// look.
bool inside(const QWidget *w, const QPoint &pos)
{
    return pos.x() >= 0 && pos.x() <= w->width() && pos.y() >= 0 && pos.y() <= w->height();
}

}  // namespace

// --- picture control -----------------------------------------------------------

welcome::PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void welcome::PictureBox::setPixmap(const QPixmap &pixmap)
{
    // Copies of one pixmap share a cache key, so the hover handlers can set the same picture on
    // every mouse move without causing a repaint.
    if (pixmap.cacheKey() == pixmap_.cacheKey())
        return;
    pixmap_ = pixmap;
    update();
}

void welcome::PictureBox::setBorder(bool on)
{
    if (on == border_)
        return;
    border_ = on;
    update();
}

void welcome::PictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, pixmap_);
    if (border_) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x1e, 0x5a, 0xa8), 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen is centred on its path, so the path is moved in by half a pixel to keep
        // the whole line inside the widget: a 150 × 47 picture gets its border from 0.5 to 149.5
        // across.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
}

// --- the window ------------------------------------------------------------------

welcome::welcome(QWidget *parent) : QDialog(parent)
{
    // A normal top-level window (so it has its task-bar entry), drawn without
    // the system frame: the title strip and the two buttons stand in for it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(kCaption);
    background_ = QPixmap::fromImage(kz::art::background());
    resize(layout::background);

    Image1 = new PictureBox(this);
    Image1->setGeometry(layout::titleStrip);
    Image1->setPixmap(QPixmap::fromImage(kz::art::titleStrip()));

    // The normal and hover pictures are made once and kept; Picture1 and Picture2 stay blank until
    // Form_Load gives them the normal ones.
    Image3 = QPixmap::fromImage(kz::art::minimiseButton(false));
    Image5 = QPixmap::fromImage(kz::art::minimiseButton(true));
    Image4 = QPixmap::fromImage(kz::art::closeButton(false));
    Image6 = QPixmap::fromImage(kz::art::closeButton(true));
    Picture1 = new PictureBox(this);
    Picture1->setGeometry(layout::minimiseButton);
    Picture2 = new PictureBox(this);
    Picture2->setGeometry(layout::closeButton);

    Label1 = new QLabel(QStringLiteral("（已关闭）"), this);
    Label1->setGeometry(layout::closedMark);
    Label1->setFont(kz::ui::heiti(15, true));
    Label1->setStyleSheet(QStringLiteral("color: #d0342c;"));
    Label1->setTextFormat(Qt::PlainText);

    const QRect panel = layout::meetPanel;
    for (int i = 0; i < 3; ++i) {
        const QRect col = layout::meetColumn(i);
        QLabel *l = new QLabel(this);
        // Leaves out the heading row and a small margin, so the text stays clear of the drawn
        // panel lines. The first column, 328 wide, gives a label at (30, 120) of 316 × 72, which
        // is the box showFitted has to fill.
        l->setGeometry(col.left() + 6, panel.top() + layout::meetHeaderHeight + 4, col.width() - 12,
                       panel.height() - layout::meetHeaderHeight - 8);
        l->setFont(kz::ui::songti(14.25));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        // Meet data is shown as typed, never read as markup.
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QStringLiteral("color: #1b2b40;"));
        Label2[static_cast<std::size_t>(i)] = l;
    }

    // A QLabel has no click signal, so each link relies on the event filter: eventFilter takes its
    // press and calls the LabelN_Click handler on release.
    const auto link = [this](int slot, const QString &text, const QString &tip) {
        QLabel *l = new QLabel(text, this);
        l->setGeometry(layout::linkButton(slot));
        l->setAlignment(Qt::AlignCenter);
        l->setFont(kz::ui::heiti(14));
        l->setToolTip(tip);
        l->setStyleSheet(QStringLiteral("QLabel { color: #1e5aa8; } QLabel:hover { color: #0f3d7a; }"));
        l->installEventFilter(this);
        return l;
    };
    Label3 = link(0, QStringLiteral("显示详细信息"), QStringLiteral("显示或修改当前运动会的详细信息"));
    Label4 = link(1, QStringLiteral("显示所有运动会"), QStringLiteral("显示所有运动会"));
    Label7 = link(2, QStringLiteral("新建运动会"), QStringLiteral("新建一场新的运动会"));
    Label3->setCursor(Qt::PointingHandCursor);

    for (int i = 0; i < 6; ++i) {
        PictureBox *p = new PictureBox(this);
        p->setGeometry(layout::menuPicture(i));
        p->setPixmap(QPixmap::fromImage(kz::art::menuPicture(i)));
        // Without tracking, move events arrive only while a button is held, and the hover border
        // would not follow the pointer.
        p->setMouseTracking(true);
        // Click focus lets the picture lose focus later; that FocusOut is what leads to
        // Picture3_LostFocus.
        p->setFocusPolicy(Qt::ClickFocus);
        p->setAccessibleName(kz::art::menuCaption(i));
        p->installEventFilter(this);
        Picture3[static_cast<std::size_t>(i)] = p;
    }

    Image7 = new PictureBox(this);
    Image7->setGeometry(layout::sitePicture);
    Image7->setPixmap(QPixmap::fromImage(kz::art::sitePicture()));
    Image7->setToolTip(QStringLiteral("点击访问软件官方网站！"));

    for (PictureBox *p : {Image1, Picture1, Picture2, Image7}) {
        p->setMouseTracking(true);
        p->installEventFilter(this);
    }

    // Kept as a replaceable function. Without a primary screen it returns an invalid size of -1 ×
    // -1, which fails the check in Form_Load.
    screenSize = [] {
        const QScreen *s = QGuiApplication::primaryScreen();
        return s ? s->size() : QSize();
    };
    // Connected before Form_Load calls loadydh, so a signal sent during that first load already
    // reaches showMeet. Passing this as the context ends the connection when the window is
    // destroyed.
    connect(&Module1::meetNotifier(), &Module1::MeetNotifier::loaded, this, [this] { showMeet(); });
}

// Defined here rather than in the header because unique_ptr needs the complete SingleInstance type
// to delete it, and the header only forward-declares that class.
welcome::~welcome() = default;

// The tick is drawn on the first call and kept for later ones; each call converts it to a new
// pixmap.
QPixmap welcome::Image8()
{
    // Kept as an image: a pixmap must not outlive the application object.
    static const QImage tick = kz::art::tickPicture();
    return QPixmap::fromImage(tick);
}

// Runs the start-up steps in order: the instance and screen checks come before the database is
// bound, and binddb comes before loadydh, which loads the meet.
void welcome::Form_Load()
{
    // Held in a member, so the object lives as long as the window and not just for this check.
    instance_ = std::make_unique<kz::ipc::SingleInstance>(kCaption);
    if (!instance_->acquired()) {
        kz::ui::message(QStringLiteral("程序已经运行!请勿重复启动!"));
        kz::ui::endProgram(0);
    }

    const QSize screen = screenSize ? screenSize() : QSize();
    if (screen.width() < minimumScreen.width() || screen.height() < minimumScreen.height()) {
        kz::ui::message(QStringLiteral("本软件运行时所需最低分辩率为800*600，当前系统未达要求！"),
                        QStringLiteral("警告！"));
        kz::ui::endProgram(0);
    }

    // Narrowed to the title strip, so nothing right of it ever shows.
    setFixedSize(Image1->width() + 3, 599);
    // The window must have its final size first, since rect().center() is taken from it to centre
    // the window on the free area of the screen.
    if (const QScreen *s = this->screen())
        move(s->availableGeometry().center() - rect().center());
    Picture1->setPixmap(Image3);
    Picture2->setPixmap(Image4);

    Module1::binddb();
    Module1::loadydh();

    Label4->setCursor(Label3->cursor());
    Label7->setCursor(Label3->cursor());
    Image7->setCursor(Label3->cursor());
}

// Refreshes the panel from Module1 whenever the meet notifier reports a load. An id of 0 means
// there is no current meet.
void welcome::showMeet()
{
    if (Module1::ydhid == 0) {
        // The closed mark keeps what it showed.
        for (QLabel *l : Label2)
            l->clear();
        return;
    }
    showFitted(Label2[0], Module1::ydhname);
    showFitted(Label2[1], Module1::ydhdate);
    showFitted(Label2[2], Module1::ydhzbdw);
    // An open meet gets an empty text, which hides the mark without hiding the label.
    Label1->setText(Module1::ydhclosed ? QStringLiteral("(已结束)") : QString());
}

// Opens the window behind a menu picture, using the numbering of menuCaption. Another index is
// ignored.
void welcome::Picture3_Click(int index)
{
    if (index < 0 || index > 5)
        return;
    // Pictures 0 to 3 work on the current meet and need one; help (4) and settings (5) open
    // without it.
    if (index <= 3 && Module1::ydhid == 0) {
        kz::ui::message(kNoMeet);
        return;
    }
    using kz::launch::launchers;
    using kz::launch::open;
    switch (index) {
    case 0:
        open(launchers().registration, this);
        break;
    case 1:
        open(launchers().output, this);
        break;
    case 2:
        // Registration exactly complete: run the phases still missing before
        // the competition window. A closed meet is read-only, so the two
        // writing tasks are left out for it.
        if (Module1::bmjindu == 100) {
            // A bhzt of 2 counts as numbering done. The state is read again after runNumbering, so
            // what happened to the numbers decides whether to go on, and the return value only
            // decides whether a message is still needed. With bmjindu at 99 none of these steps
            // runs and the competition window opens directly.
            if (Module1::bhzt != 2 && !Module1::ydhclosed) {
                const bool answered = Module1::runNumbering(QStringLiteral("比赛管理"));
                // Numbering declined or unfinished: the next windows would
                // only ask again or show athletes without bibs. A numbering
                // that ran to its end said why it stopped and that this
                // window stays shut; a failed one only what went wrong.
                if (Module1::bhzt != 2) {
                    if (!answered)
                        kz::ui::message(QStringLiteral("编排号码没有完成，所以没有打开“比赛管理”。\n"
                                                       "可以按刚才的提示处理后，再点“比赛管理”。"));
                    return;
                }
            }
            // Tested for a closed meet too, unlike the numbering and the draw, because opening the
            // output window here does not itself start a writing task.
            if (Module1::rczt != 2) {
                open(launchers().output, this);  // its gate opens the schedule page
                return;
            }
            if (Module1::fzzt == 0 && !Module1::ydhclosed)
                Module1::runDraw();
        }
        open(launchers().competition, this);
        break;
    case 3:
        open(launchers().browser, this, kz::launch::BrowseMode::Results, Module1::ydhid);
        break;
    case 4:
        kz::ui::shellOpen(Module1::apppath + QStringLiteral("/help/index.htm"));
        break;
    default:
        open(launchers().settings, this);
        break;
    }
}

void welcome::Label3_Click()
{
    if (Module1::ydhid == 0) {
        kz::ui::message(kNoMeet);
        return;
    }
    kz::launch::open(kz::launch::launchers().browser, this, kz::launch::BrowseMode::Competitions, Module1::ydhid);
}

void welcome::Label4_Click()
{
    kz::launch::open(kz::launch::launchers().browser, this, kz::launch::BrowseMode::Meets, Module1::ydhid);
}

void welcome::Label7_Click() { kz::launch::open(kz::launch::launchers().wizard, this); }

// Starts a window drag. If the platform takes over the move, nothing is stored; otherwise the
// distance from the window's corner to the pointer is kept for eventFilter. With the window at
// (100, 80) and a press at (150, 90), the offset is (50, 10), so moving the pointer to (170, 95)
// puts the window at (120, 85).
void welcome::Image1_MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    if (QWindow *w = windowHandle(); w && w->startSystemMove())
        return;
    dragOffset_ = QCursor::pos() - frameGeometry().topLeft();
}

void welcome::Picture1_MouseMove(const QPoint &pos)
{
    Picture1->setPixmap(inside(Picture1, pos) ? Image5 : Image3);
}

void welcome::Picture1_MouseUp(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        showMinimized();
}

void welcome::Picture2_MouseMove(const QPoint &pos)
{
    Picture2->setPixmap(inside(Picture2, pos) ? Image6 : Image4);
}

// Asks before ending the program. closeEvent calls this as well, so both ways of closing share one
// question.
void welcome::Picture2_MouseUp(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    if (kz::ui::askYesNo(QStringLiteral("真的要退出嘛?")))
        kz::ui::endProgram(0);
}

void welcome::Picture3_MouseMove(int index, const QPoint &pos)
{
    if (index < 0 || index > 5)
        return;
    PictureBox *p = Picture3[static_cast<std::size_t>(index)];
    p->setBorder(inside(p, pos));
}

// Removes the border when focus goes elsewhere, for example to a window the click has opened, even
// if no Leave event arrives.
void welcome::Picture3_LostFocus(int index)
{
    if (index >= 0 && index <= 5)
        Picture3[static_cast<std::size_t>(index)]->setBorder(false);
}

void welcome::Image7_MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // Only a web address goes to the shell, never a file or a program.
    const QUrl url(Module1::siteaddress.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address typed without its scheme has an empty scheme and is ignored, as is one without a
    // host. The click then does nothing and shows no message.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    kz::ui::shellOpen(url.toString(QUrl::FullyEncoded));
}

// Finds which control the event belongs to and calls the matching handler. Returning true stops
// the event there; the other cases fall through to the base class, so the control still handles
// the event itself.
bool welcome::eventFilter(QObject *watched, QEvent *event)
{
    // Stays -1 for a control that is not a menu picture, so the later tests of menu >= 0 also tell
    // the kinds of control apart.
    int menu = -1;
    for (int i = 0; i < 6; ++i)
        if (watched == Picture3[static_cast<std::size_t>(i)])
            menu = i;
    const QPoint outside(-1, -1);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (watched == Image1) {
            kz::desktop::runGuarded([&] { Image1_MouseDown(me->button()); });
            return true;
        }
        if (watched == Image7) {
            kz::desktop::runGuarded([&] { Image7_MouseDown(me->button()); });
            return true;
        }
        // A label passes a press on to its parent, which would then get the
        // release too: take the press so the link sees its release.
        if (watched == Label3 || watched == Label4 || watched == Label7)
            return true;
        break;
    }
    case QEvent::MouseMove: {
        const auto *me = static_cast<QMouseEvent *>(event);
        const QPoint pos = me->position().toPoint();
        // Moves the window only when Image1_MouseDown stored an offset, that is, when the platform
        // did not take over the drag.
        if (watched == Image1 && dragOffset_ && (me->buttons() & Qt::LeftButton))
            move(me->globalPosition().toPoint() - *dragOffset_);
        else if (watched == Picture1)
            Picture1_MouseMove(pos);
        else if (watched == Picture2)
            Picture2_MouseMove(pos);
        else if (menu >= 0)
            Picture3_MouseMove(menu, pos);
        break;
    }
    case QEvent::Leave:
        if (watched == Picture1)
            Picture1_MouseMove(outside);
        else if (watched == Picture2)
            Picture2_MouseMove(outside);
        else if (menu >= 0)
            Picture3_MouseMove(menu, outside);
        break;
    case QEvent::MouseButtonRelease: {
        const auto *me = static_cast<QMouseEvent *>(event);
        // Cleared before the position test below, so a drag also ends when the button is released
        // outside the strip.
        if (watched == Image1)
            dragOffset_.reset();
        // A release away from where the press began does nothing.
        if (!static_cast<QWidget *>(watched)->rect().contains(me->position().toPoint()))
            break;
        const Qt::MouseButton button = me->button();
        // The window buttons get whichever button was released, as their handlers test it
        // themselves. The menu pictures and links have no such test, so other buttons are turned
        // away here first.
        kz::desktop::runGuarded([&] {
            if (watched == Picture1)
                Picture1_MouseUp(button);
            else if (watched == Picture2)
                Picture2_MouseUp(button);
            else if (button != Qt::LeftButton)
                return;
            else if (menu >= 0)
                Picture3_Click(menu);
            else if (watched == Label3)
                Label3_Click();
            else if (watched == Label4)
                Label4_Click();
            else if (watched == Label7)
                Label7_Click();
        });
        break;
    }
    case QEvent::FocusOut:
        if (menu >= 0)
            kz::desktop::runGuarded([&] { Picture3_LostFocus(menu); });
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// The event is ignored before the question is asked, so answering no leaves the window open.
void welcome::closeEvent(QCloseEvent *event)
{
    // The window manager's close (Alt+F4) asks as the close picture does;
    // the program ends only through its own end.
    event->ignore();
    kz::desktop::runGuarded([this] { Picture2_MouseUp(Qt::LeftButton); });
}

void welcome::keyPressEvent(QKeyEvent *event)
{
    // Escape dismisses a dialog; the main window is not dismissed by a key.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Draws the backdrop beneath the child controls, whose rectangles come from the same layout
// constants as the drawn shapes.
void welcome::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
}
