#include "platform/ui/ui.h"

#include "platform/ipc/signals.h"
#include "platform/ui/placement.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kz::ui {

namespace {
Script *current = nullptr;
QPointer<QWidget> ownerWidget;
QString programTitle;

QWidget *owner()
{
    if (ownerWidget)
        return ownerWidget;
    return QApplication::activeWindow();
}

// A box shows exactly the title it is given; without one, the program's name.
// Programs give that through setAppTitle rather than as the display name,
// which Qt would add to the end of every window title.
QString appTitle(const QString &title)
{
    if (!title.isEmpty())
        return title;
    return programTitle.isEmpty() ? QApplication::applicationDisplayName() : programTitle;
}

// "description|pattern|description|pattern" → Qt's "description (pattern);;..."
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    if (parts.size() % 2 == 1 && !parts.last().isEmpty())
        out << parts.last();
    return out.join(QStringLiteral(";;"));
}

// The extension of a filter's first pattern when it is a plain "*.ext".
QString firstSuffix(const QString &filter)
{
    const QString pattern = filter.section('|', 1, 1).section(';', 0, 0).trimmed();
    if (!pattern.startsWith(QLatin1String("*.")))
        return QString();
    const QString suffix = pattern.mid(2);
    for (const QChar c : suffix)
        if (!c.isLetterOrNumber())
            return QString();
    return suffix;
}

// A file name typed without an extension gets suffix.
QString withSuffix(const QString &path, const QString &suffix)
{
    if (suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty() || QFileInfo(path).fileName().isEmpty())
        return path;
    return path.endsWith('.') ? path + suffix : path + '.' + suffix;
}

// A box or window that a scroll bar's step opens comes up while the mouse
// button is still held on the bar's arrow. The release then goes to the box,
// the bar never sees it, and its auto-repeat goes on stepping inside the
// box's loop, each step opening one more box. So whatever is modal first ends
// any press in progress on a scroll bar, as the user's release would: one box
// per click, and the bar answers the next click.
class HeldSlider : public QAbstractSlider {
public:
    static bool held(QAbstractSlider *s)
    {
        // An arrow or the trough held repeats its action; the handle is down.
        return s->isSliderDown() || (s->*(&HeldSlider::repeatAction))() != SliderNoAction;
    }

private:
    using QAbstractSlider::repeatAction;
};

void endPresses()
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *slider = qobject_cast<QAbstractSlider *>(w);
        if (!slider || !HeldSlider::held(slider))
            continue;
        const QPointF at = QRectF(slider->rect()).center();
        QMouseEvent release(QEvent::MouseButtonRelease, at, slider->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(slider, &release);
    }
}

// The log-out came while a scripted dialog was up (its reply's meanwhile):
// it counts as unanswered, as one on screen is closed.
int closesBegun = 0;

// The script's reply to what is shown, and whether it went unanswered.
std::pair<Reply, bool> takeScripted(const Shown &shown)
{
    const int closesBefore = closesBegun;
    Reply r = current->take(shown);
    return {std::move(r), closesBegun != closesBefore};
}

Reply scripted(const Shown &shown)
{
    auto [r, unanswered] = takeScripted(shown);
    if (unanswered) {
        r.text.reset();
        r.paths.clear();
    }
    return r;
}

Reply scripted(Shown::Kind kind, const QString &text, const QString &title = QString())
{
    return scripted(Shown{kind, text, title});
}

// --- the open modal windows and the closing of them all ----------------------------

// Every window this file runs modally, in the order opened, with the level
// of the event loop that runs while it is up.
struct OpenModal {
    const QWidget *listed;  // which entry is whose, even once destroyed
    QPointer<QWidget> window;
    int level;
};
std::vector<OpenModal> openModals;

int loopLevel() { return QThread::currentThread()->loopLevel(); }

// Runs a modal window's loop (or a test's drive function in its place) with
// the window on the list.
template <class Run>
int runListed(QDialog &dialog, Run run)
{
    openModals.push_back({&dialog, &dialog, loopLevel() + 1});
    struct Off {
        QDialog *d;
        ~Off()
        {
            for (auto it = openModals.rbegin(); it != openModals.rend(); ++it)
                if (it->listed == d) {
                    openModals.erase(std::next(it).base());
                    break;
                }
        }
    } off{&dialog};
    return run();
}

int execListed(QDialog &dialog)
{
    return runListed(dialog, [&] { return dialog.exec(); });
}

// Handlers that let events through (pumpEvents) now.
int pumping = 0;

// closeAllWindows at work: what it calls at the end, and the windows without
// a loop of their own that have been asked to close.
bool closing = false;
// Only the windows run modally are closed (closeModalWindows).
bool modalOnly = false;
std::function<void()> closedAll;
QList<QPointer<QWidget>> askedToClose;
// A window that refused its close is asked again from then on.
QDeadlineTimer retryAt;

// A box closed without a button (its close box, Esc): an OK-only box counts
// as OK, a question as No, a box with Cancel as Cancel.
Answer closeBoxAnswer(Buttons buttons)
{
    return buttons == Buttons::Ok ? Answer::Ok : buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

// A window's own close that closeAllWindows has asked for is under way.
int closingOne = 0;

// The end is known: the windows close, or an end signal has come and its call
// waits for the main loop, which a busy handler may hold for seconds. From the
// signal on nothing is asked and nothing starts.
bool ending() { return closing || kz::ipc::EndSignals::received(); }

// A box's answer while everything closes, unshown. What a window's own close
// asks gets its default button, the one a close keeps data with (a box whose
// default is none of its buttons as its close box answers). Anything else
// (a handler going on after the log-out came) counts as refused: its close
// box's answer, never a default that deletes, changes or starts anything.
Answer quietAnswer(Buttons buttons, Answer defaultButton)
{
    const auto has = [&](Answer a) {
        switch (buttons) {
        case Buttons::Ok:
            return a == Answer::Ok;
        case Buttons::OkCancel:
            return a == Answer::Ok || a == Answer::Cancel;
        case Buttons::YesNo:
            return a == Answer::Yes || a == Answer::No;
        case Buttons::YesNoCancel:
            return a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
        }
        return false;
    };
    if (closingOne > 0 && has(defaultButton))
        return defaultButton;
    return closeBoxAnswer(buttons);
}

// What is asked while everything closes is not shown; a test's script logs it.
void noteQuiet(Shown shown)
{
    shown.quiet = true;
    if (current)
        current->note(shown);
}

// Closes a window as closeAllWindows asks: what its close asks meanwhile is
// its own close's question.
void closeOne(QWidget *window)
{
    ++closingOne;
    struct Done {
        ~Done() { --closingOne; }
    } done;
    window->close();
}

void closeStep();

void nextStep(int ms) { QTimer::singleShot(ms, QCoreApplication::instance(), [] { closeStep(); }); }

// One step of closeAllWindows, run from the event loop: the top modal window
// is closed from its own loop, once nothing above it runs (a handler of it
// that lets events through, a loop that waits for a thread, or the loop of a
// window just closed that is still unwinding); then the other windows are
// closed one by one from the main loop (not by closeModalWindows); then the
// end.
void closeStep()
{
    if (!closing)
        return;
    if (!retryAt.hasExpired()) {
        nextStep(int(retryAt.remainingTime()));
        return;
    }
    const int level = loopLevel();
    // The next step is due before a close runs: a close may open a window
    // whose loop must see it.
    if (!openModals.empty()) {
        const OpenModal &top = openModals.back();
        if (pumping > 0 || level != top.level || !top.window || !top.window->isVisible()) {
            nextStep(pumping > 0 || level > top.level ? 20 : 0);
            return;
        }
        QPointer<QWidget> window = top.window;
        nextStep(0);
        closeOne(window);
        // A window that refuses (a task still runs in it) is asked again.
        if (window && window->isVisible())
            retryAt.setRemainingTime(50);
        return;
    }
    if (pumping > 0 || level > 1) {
        nextStep(20);
        return;
    }
    for (QWidget *w : modalOnly ? QWidgetList() : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || askedToClose.contains(w))
            continue;
        askedToClose.append(w);
        nextStep(0);
        closeOne(w);
        return;
    }
    closing = false;
    askedToClose.clear();
    const std::function<void()> then = std::exchange(closedAll, {});
    if (then)
        then();
}

// --- the box window ------------------------------------------------------------

// A box's text, as plain text (never read as HTML), wrapping between words
// and, for a run too long for a line such as a path, anywhere within it.
class BoxText : public QWidget {
public:
    BoxText(const QString &text, QWidget *parent) : QWidget(parent), shown_(text)
    {
        // VB texts end lines with CR LF; the layout breaks on the line separator.
        shown_.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        shown_.replace(QLatin1Char('\r'), QChar::LineSeparator).replace(QLatin1Char('\n'), QChar::LineSeparator);
        setObjectName(QStringLiteral("boxText"));
        setProperty("text", text);
    }

    // The widest line when nothing is wrapped.
    int naturalWidth() const
    {
        QTextLayout layout;
        layOut(layout, 1e6);
        qreal widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        return static_cast<int>(std::ceil(widest));
    }

    int heightAt(int width) const
    {
        QTextLayout layout;
        return layOut(layout, width);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        QTextLayout layout;
        layOut(layout, width());
        layout.draw(&painter, QPointF(0, 0));
    }

private:
    int layOut(QTextLayout &layout, qreal width) const
    {
        layout.setText(shown_);
        layout.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return static_cast<int>(std::ceil(y));
    }

    QString shown_;
};

QScreen *screenFor(QWidget *w)
{
    if (w && w->screen())
        return w->screen();
    if (QScreen *s = QGuiApplication::screenAt(QCursor::pos()))
        return s;
    return QGuiApplication::primaryScreen();
}

// The window of every message and input box: icon, text, an optional line to
// type in, buttons. Sized so it fits on its screen whatever the text.
class Box : public QDialog {
public:
    Box(QWidget *parent, const QString &title, const QString &text, Icon icon) : QDialog(parent), text_(text)
    {
        setWindowTitle(appTitle(title));
        detail::plainTitleBar(*this);
        grid_ = new QGridLayout(this);
        grid_->setSizeConstraint(QLayout::SetFixedSize);
        grid_->setHorizontalSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) * 2);
        if (icon != Icon::None) {
            auto *picture = new QLabel(this);
            const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            picture->setPixmap(style()->standardIcon(standardIcon(icon), nullptr, this).pixmap(side, side));
            picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
            grid_->addWidget(picture, 0, 0, Qt::AlignTop);
        }
        label_ = new BoxText(text, this);
        area_ = new QScrollArea(this);
        area_->setFrameShape(QFrame::NoFrame);
        area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area_->setWidget(label_);
        area_->setFocusPolicy(Qt::NoFocus);
        area_->viewport()->setAutoFillBackground(false);
        if (icon == Icon::None)
            grid_->addWidget(area_, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
        else
            grid_->addWidget(area_, 0, 1, Qt::AlignLeft | Qt::AlignTop);
        buttons_ = new QDialogButtonBox(Qt::Horizontal, this);
        grid_->addWidget(buttons_, 2, 0, 1, 2);
        connect(buttons_, &QDialogButtonBox::clicked, this, [this](QAbstractButton *b) {
            clicked_ = b;
            done(buttons_->buttonRole(b) == QDialogButtonBox::RejectRole ? Rejected : Accepted);
        });
        // Ctrl+C copies the text, as a system message box does.
        auto *copy = new QShortcut(QKeySequence::Copy, this);
        connect(copy, &QShortcut::activated, this, [this] { QGuiApplication::clipboard()->setText(text_); });
    }

    QPushButton *addButton(const QString &caption, QDialogButtonBox::ButtonRole role)
    {
        return buttons_->addButton(caption, role);
    }

    QLineEdit *addLine(const QString &initial)
    {
        edit_ = new QLineEdit(initial, this);
        edit_->selectAll();
        grid_->addWidget(edit_, 1, 0, 1, 2);
        return edit_;
    }

    QAbstractButton *clicked() const { return clicked_; }

    // Wraps the text to a comfortable line length and keeps the whole box
    // inside the screen's free area; text taller than that scrolls.
    void fitTo(const QRect &available)
    {
        // Room for the frame and title bar the window manager adds.
        const int maxWidth = available.width() - 32;
        const int maxHeight = available.height() - 64;
        if (edit_)
            edit_->setMinimumWidth(std::min(300, maxWidth / 2));
        // Wide enough for the whole title beside the window manager's icon
        // and buttons, so that a short text does not cut it.
        QFont titleFont = font();
        titleFont.setBold(true);
        const int titleRoom = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 6 * fontMetrics().height();
        const QMargins margins = grid_->contentsMargins();
        buttons_->setMinimumWidth(std::min(titleRoom, maxWidth) - margins.left() - margins.right());

        const int natural = std::max(label_->naturalWidth(), 1);
        // A comfortable line: at most half the screen, and not too long to read.
        int width = std::min(natural, std::clamp(available.width() / 2, 200, 520));
        showText(width);
        const auto tooTall = [&] { return sizeHint().height() > maxHeight; };
        // Too tall: use the whole width the screen allows before scrolling.
        if (tooTall() && width < natural) {
            const int chrome = sizeHint().width() - area_->width();
            width = std::clamp(maxWidth - chrome, width, natural);
            showText(width);
        }
        if (tooTall()) {
            const int visible = std::max(maxHeight - (sizeHint().height() - area_->height()), 2 * fontMetrics().height());
            const int bar = area_->verticalScrollBar()->sizeHint().width();
            showText(width, visible, bar);
            // The scroll bar takes its room from the text when the box is
            // as wide as it may be.
            if (const int excess = sizeHint().width() - maxWidth; excess > 0)
                showText(std::max(width - excess, 50), visible, bar);
        }
        adjustSize();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // As in a system message box, a button's underlined letter works
        // without Alt (not while typing into an input box).
        if (!edit_ && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) {
            for (QAbstractButton *b : buttons_->buttons()) {
                const QKeySequence key = QKeySequence::mnemonic(b->text());
                if (!key.isEmpty() && key[0].key() == event->key()) {
                    b->click();
                    return;
                }
            }
        }
        QDialog::keyPressEvent(event);
    }

private:
    static QStyle::StandardPixmap standardIcon(Icon icon)
    {
        switch (icon) {
        case Icon::Warning:
            return QStyle::SP_MessageBoxWarning;
        case Icon::Critical:
            return QStyle::SP_MessageBoxCritical;
        case Icon::Question:
            return QStyle::SP_MessageBoxQuestion;
        case Icon::Information:
        case Icon::None:
            break;
        }
        return QStyle::SP_MessageBoxInformation;
    }

    // The text laid out at a width; seen whole, or through a window of
    // visibleHeight with a scroll bar beside it.
    void showText(int width, int visibleHeight = 0, int bar = 0)
    {
        const int height = label_->heightAt(width);
        label_->setFixedSize(width, height);
        area_->setVerticalScrollBarPolicy(bar > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        area_->setFixedSize(width + bar, visibleHeight > 0 ? visibleHeight : height);
        grid_->activate();
    }

    QString text_;
    QGridLayout *grid_ = nullptr;
    BoxText *label_ = nullptr;
    QScrollArea *area_ = nullptr;
    QDialogButtonBox *buttons_ = nullptr;
    QLineEdit *edit_ = nullptr;
    QAbstractButton *clicked_ = nullptr;
};

void fitOnScreen(Box &box, QWidget *parent)
{
    box.fitTo(screenFor(parent)->availableGeometry());
    // Placed by us, not left to the platform, which puts a box whose owner
    // is not on screen near the screen's corner.
    detail::keepCentred(box);
}

}  // namespace

Unscripted::Unscripted(const QString &what) : std::logic_error(what.toStdString()) {}

Script *activeScript() { return current; }

void setOwner(QWidget *w) { ownerWidget = w; }

void setAppTitle(const QString &title) { programTitle = title; }

// --- the boxes ---------------------------------------------------------------

Answer msgbox(const QString &text, Buttons buttons, const QString &title, Icon icon, Answer defaultButton)
{
    endPresses();
    if (ending() || current) {
        Shown shown{Shown::Kind::Message, text, title};
        shown.defaultButton = defaultButton;
        if (ending()) {
            noteQuiet(shown);
            return quietAnswer(buttons, defaultButton);
        }
        const auto [r, unanswered] = takeScripted(shown);
        return unanswered ? closeBoxAnswer(buttons) : r.answer;
    }

    QWidget *parent = owner();
    Box box(parent, title, text, icon);
    // Buttons carry Chinese captions; map each back to its answer.
    std::vector<std::pair<QAbstractButton *, Answer>> made;
    const auto add = [&](Answer a, const QString &caption, QDialogButtonBox::ButtonRole role) {
        QPushButton *b = box.addButton(caption, role);
        made.emplace_back(b, a);
        if (a == defaultButton) {
            b->setDefault(true);
            b->setFocus();
        }
    };
    switch (buttons) {
    case Buttons::Ok:
        add(Answer::Ok, QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        break;
    case Buttons::OkCancel:
        add(Answer::Ok, QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        add(Answer::Cancel, QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        break;
    case Buttons::YesNo:
        add(Answer::Yes, QStringLiteral("是(&Y)"), QDialogButtonBox::YesRole);
        add(Answer::No, QStringLiteral("否(&N)"), QDialogButtonBox::NoRole);
        break;
    case Buttons::YesNoCancel:
        add(Answer::Yes, QStringLiteral("是(&Y)"), QDialogButtonBox::YesRole);
        add(Answer::No, QStringLiteral("否(&N)"), QDialogButtonBox::NoRole);
        add(Answer::Cancel, QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        break;
    }
    fitOnScreen(box, parent);
    execListed(box);
    for (const auto &[button, answer] : made)
        if (box.clicked() == button)
            return answer;
    // Closed without a button: by the user (Esc, the close box), or as
    // everything closes while it was up, unanswered.
    return closeBoxAnswer(buttons);
}

void message(const QString &text, const QString &title) { msgbox(text, Buttons::Ok, title); }

void messageList(const QStringList &messages, qsizetype total)
{
    if (messages.isEmpty())
        return;
    const qsizetype listed = qMin(messages.size(), listedMessages);
    const qsizetype count = qMax(total, messages.size());
    QString text = messages.mid(0, listed).join(QLatin1Char('\n'));
    if (count > listed)
        text += QStringLiteral("\n……（共%1条消息，只列出了前%2条）").arg(count).arg(listed);
    message(text);
}

void TaskMessages::add(const QString &text)
{
    ++count_;
    if (refused_.size() < listedMessages)
        refused_ << text;
}

void TaskMessages::addDone(const QString &text)
{
    ++count_;
    if (done_.size() < listedMessages)
        done_ << text;
}

void TaskMessages::show()
{
    const QStringList listed = std::exchange(refused_, {}) + std::exchange(done_, {});
    messageList(listed, std::exchange(count_, 0));
}

bool askYesNo(const QString &text, const QString &title, bool defaultYes)
{
    return msgbox(text, Buttons::YesNo, title, Icon::Question, defaultYes ? Answer::Yes : Answer::No) ==
           Answer::Yes;
}

std::optional<QString> inputbox(const QString &prompt, const QString &title, const QString &initial)
{
    endPresses();
    if (ending()) {
        noteQuiet(Shown{Shown::Kind::Input, prompt, title});
        return std::nullopt;
    }
    if (current) {
        Shown shown{Shown::Kind::Input, prompt, title};
        shown.initial = initial;
        return scripted(shown).text;
    }
    QWidget *parent = owner();
    Box box(parent, title, prompt, Icon::None);
    QLineEdit *edit = box.addLine(initial);
    box.addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    box.addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    edit->setFocus();
    fitOnScreen(box, parent);
    if (execListed(box) != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

// --- file dialogs ------------------------------------------------------------

std::optional<QString> openFile(const QString &title, const QString &filter, const QString &startDir)
{
    endPresses();
    if (ending()) {
        noteQuiet(Shown{Shown::Kind::OpenFile, title, QString()});
        return std::nullopt;
    }
    if (current)
        return scripted(Shown::Kind::OpenFile, title).text;
    QFileDialog dialog(owner(), title, startDir, qtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (execListed(dialog) != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().value(0);
}

QStringList openFiles(const QString &title, const QString &filter, const QString &startDir)
{
    endPresses();
    if (ending()) {
        noteQuiet(Shown{Shown::Kind::OpenFile, title, QString()});
        return {};
    }
    if (current)
        return scripted(Shown::Kind::OpenFile, title).paths;
    QFileDialog dialog(owner(), title, startDir, qtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (execListed(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> saveFile(const QString &title, const QString &filter, const QString &startDir,
                                const QString &defaultName)
{
    endPresses();
    const QString suffix = firstSuffix(filter);
    if (ending()) {
        noteQuiet(Shown{Shown::Kind::SaveFile, title, QString()});
        return std::nullopt;
    }
    if (current) {
        const std::optional<QString> typed = scripted(Shown::Kind::SaveFile, title).text;
        if (!typed || typed->trimmed().isEmpty())
            return typed;
        return withSuffix(*typed, suffix);
    }
    QString start = startDir;
    if (!defaultName.isEmpty())
        start = (startDir.isEmpty() ? QString() : startDir + '/') + defaultName;
    // The dialog adds the extension itself, so that it asks before
    // replacing the file that is really written.
    QFileDialog dialog(owner(), title, start, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    if (execListed(dialog) != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty())
        return std::nullopt;
    return withSuffix(dialog.selectedFiles().value(0), suffix);
}

std::optional<QString> chooseFolder(const QString &title, const QString &startDir)
{
    endPresses();
    if (ending()) {
        noteQuiet(Shown{Shown::Kind::Folder, title, QString()});
        return std::nullopt;
    }
    if (current)
        return scripted(Shown::Kind::Folder, title).text;
    QFileDialog dialog(owner(), title, startDir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (execListed(dialog) != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().value(0);
}

// --- windows, shell, end -----------------------------------------------------

bool mayStart(Shown::Kind kind, const QString &what)
{
    if (!ending())
        return true;
    noteQuiet(Shown{kind, what, QString()});
    return false;
}

int showModal(QDialog &dialog)
{
    endPresses();
    // Not opened on the way out: as if closed at once by its close box.
    if (!mayStart(Shown::Kind::Modal, dialog.windowTitle()))
        return QDialog::Rejected;
    prepareWindow(dialog);
    if (current) {
        Reply r = scripted(Shown::Kind::Modal, dialog.windowTitle());
        if (r.drive)
            return runListed(dialog, [&] { return r.drive(dialog); });
        return r.code;
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    return execListed(dialog);
}

void pumpEvents(bool userInput)
{
    ++pumping;
    struct Done {
        ~Done() { --pumping; }
    } done;
    QCoreApplication::processEvents(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

namespace {
// The notice up, and the text a Script logged last.
QPointer<QDialog> notice;
QString noticeLogged;
}  // namespace

void showNotice(const QString &text, const QString &detail)
{
    if (current) {
        if (text != noticeLogged)
            current->note(Shown{Shown::Kind::Notice, text, {}});
        noticeLogged = text;
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (!notice) {
        auto *window = new QDialog(owner());
        window->setWindowTitle(appTitle(QString()));
        detail::plainTitleBar(*window);
        auto *layout = new QVBoxLayout(window);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto *main = new QLabel(window);
        main->setObjectName(QStringLiteral("noticeText"));
        auto *more = new QLabel(window);
        more->setObjectName(QStringLiteral("noticeDetail"));
        layout->addWidget(main);
        layout->addWidget(more);
        notice = window;
    }
    notice->findChild<QLabel *>(QStringLiteral("noticeText"))->setText(text);
    auto *more = notice->findChild<QLabel *>(QStringLiteral("noticeDetail"));
    more->setText(detail);
    more->setVisible(!detail.isEmpty());
    if (!notice->isVisible()) {
        notice->show();
        prepareWindow(*notice);
    }
    notice->raise();
    pumpEvents(false);
}

void hideNotice()
{
    noticeLogged.clear();
    delete notice.data();
}

namespace {

void beginClosing(std::function<void()> then, bool onlyModal)
{
    if (closing)
        return;
    closing = true;
    modalOnly = onlyModal;
    ++closesBegun;
    closedAll = std::move(then);
    askedToClose.clear();
    retryAt = QDeadlineTimer();
    nextStep(0);
}

}  // namespace

void closeAllWindows(std::function<void()> then) { beginClosing(std::move(then), false); }

void closeModalWindows(std::function<void()> then) { beginClosing(std::move(then), true); }

bool closingAllWindows() { return closing; }

namespace {

// What a shell open is asked to open.
struct Target {
    QUrl url;
    bool local = false;  // a file or folder on this computer
    bool web = false;    // an http(s) address
};

Target targetOf(const QString &pathOrUrl)
{
    Target t;
    const QUrl url(pathOrUrl);
    // "C:..." style drive letters never reach here; a one-letter scheme would be one.
    if (QDir::isAbsolutePath(pathOrUrl) || url.scheme().size() < 2 || url.isLocalFile()) {
        t.local = true;
        t.url = url.isLocalFile() ? url : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    } else {
        t.url = url;
        const QString scheme = url.scheme().toLower();
        t.web = scheme == u"http" || scheme == u"https";
    }
    return t;
}

QString noProgramMessage(const Target &t, const QString &pathOrUrl)
{
    if (t.web)
        return QStringLiteral("无法打开网址“%1”：系统中没有可以打开网页的程序。").arg(pathOrUrl);
    if (!t.local)
        return QStringLiteral("无法打开“%1”：系统中没有可以处理此类链接的程序。").arg(pathOrUrl);
    if (QFileInfo(t.url.toLocalFile()).isDir())
        return QStringLiteral("无法打开文件夹“%1”：系统中没有可以浏览文件夹的程序。").arg(pathOrUrl);
    return QStringLiteral("无法打开“%1”：系统中没有可以打开此类文件的程序。").arg(pathOrUrl);
}

// --- which programs the desktop offers for a type ---------------------------------
// The desktop's own rules: programs declare the types they open in their
// .desktop files, and mimeapps.list files add defaults and associations.

QStringList envDirs(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    QStringList out;
    for (const QString &d : (value.isEmpty() ? fallback : value).split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            out << QDir::cleanPath(d);
    return out;
}

QStringList applicationDirs()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QStringList dirs{dataHome + QStringLiteral("/applications")};
    for (const QString &d : envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        dirs << d + QStringLiteral("/applications");
    return dirs;
}

QStringList mimeappsFiles()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    QStringList dirs{configHome};
    dirs << envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")) << applicationDirs();
    QStringList names;
    for (const QString &desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
        names << desktop.toLower() + QStringLiteral("-mimeapps.list");
    names << QStringLiteral("mimeapps.list") << QStringLiteral("defaults.list");
    QStringList files;
    for (const QString &d : dirs)
        for (const QString &n : names)
            files << d + '/' + n;
    return files;
}

// The keys of one group of a desktop-style key file ("[Group]", "Key=Value").
QHash<QString, QString> readGroup(const QString &path, const QString &group)
{
    QHash<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith('[')) {
            inGroup = line == '[' + group + ']';
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inGroup && eq > 0 && !line.startsWith('#'))
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// Whether a program named by Exec= or TryExec= is installed.
bool programExists(const QString &command)
{
    QString program = command.trimmed();
    if (program.startsWith('"'))
        program = program.mid(1).section('"', 0, 0);
    else
        program = program.section(' ', 0, 0);
    if (program.isEmpty())
        return false;
    if (QDir::isAbsolutePath(program))
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The installed programs, by desktop file id, and the types each opens.
struct Programs {
    QSet<QString> usable;
    QHash<QString, QStringList> types;
};

Programs installedPrograms()
{
    Programs programs;
    QSet<QString> seen;
    for (const QString &dir : applicationDirs()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id of applications/kde/foo.desktop is kde-foo.desktop. The
            // first folder with an id wins, even with an entry that is hidden
            // or whose program is gone: that is how a user hides one.
            const QString id = path.mid(dir.size() + 1).replace('/', '-');
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const auto keys = readGroup(path, QStringLiteral("Desktop Entry"));
            if (keys.value(QStringLiteral("Type")) != u"Application" || keys.value(QStringLiteral("Hidden")) == u"true" ||
                !programExists(keys.value(QStringLiteral("Exec"))) ||
                (keys.contains(QStringLiteral("TryExec")) && !programExists(keys.value(QStringLiteral("TryExec")))))
                continue;
            programs.usable.insert(id);
            programs.types.insert(id, keys.value(QStringLiteral("MimeType")).split(';', Qt::SkipEmptyParts));
        }
    }
    return programs;
}

// The type of the target and the types it is a kind of (a .htm file is also
// text), by every name each is known by. Empty when the system cannot tell.
QSet<QString> typesOf(const Target &t)
{
    QSet<QString> names;
    if (!t.local) {
        names.insert(QStringLiteral("x-scheme-handler/") + t.url.scheme().toLower());
        return names;
    }
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(t.url.toLocalFile());
    if (!type.isValid())
        return names;
    QStringList all{type.name()};
    all << type.allAncestors();
    for (const QString &n : all) {
        // Every file is a kind of "bytes"; a program for that (a hex editor)
        // is no program for the document.
        if (n == u"application/octet-stream" && n != type.name())
            continue;
        names.insert(n);
        for (const QString &alias : db.mimeTypeForName(n).aliases())
            names.insert(alias);
    }
    return names;
}

}  // namespace

bool canOpen(const QString &pathOrUrl)
{
    // Under a script the shell reply decides, not the machine the tests run on.
    if (current)
        return true;
    const Target t = targetOf(pathOrUrl);
    const QSet<QString> types = typesOf(t);
    if (types.isEmpty())
        return true;  // no type to go by: leave it to the desktop
    const Programs programs = installedPrograms();
    for (auto it = programs.types.constBegin(); it != programs.types.constEnd(); ++it)
        for (const QString &type : it.value())
            if (types.contains(type))
                return true;
    for (const QString &file : mimeappsFiles())
        for (const QString &group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
            const auto keys = readGroup(file, group);
            for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
                if (types.contains(it.key()))
                    for (const QString &id : it.value().split(';', Qt::SkipEmptyParts))
                        if (programs.usable.contains(id))
                            return true;
        }
    // Web addresses also go to the browser the user names, or the system's.
    if (t.web)
        return !qEnvironmentVariable("BROWSER").isEmpty() ||
               !QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty() ||
               !QStandardPaths::findExecutable(QStringLiteral("www-browser")).isEmpty();
    return false;
}

bool shellOpen(const QString &pathOrUrl)
{
    if (!mayStart(Shown::Kind::Shell, pathOrUrl))
        return false;
    const Target t = targetOf(pathOrUrl);
    if (current) {
        // A scripted failure stands for the desktop having no program for
        // it; the user is told so in an OK-only box the same reply answers.
        const Reply r = scripted(Shown::Kind::Shell, pathOrUrl);
        if (!r.ok)
            current->noteMessage(noProgramMessage(t, pathOrUrl));
        return r.ok;
    }
    QString why;
    if (t.local && !QFileInfo::exists(t.url.toLocalFile()))
        why = QStringLiteral("无法打开“%1”：文件不存在。").arg(pathOrUrl);
    else if (!canOpen(pathOrUrl))
        why = noProgramMessage(t, pathOrUrl);
    else if (!QDesktopServices::openUrl(t.url))
        why = QStringLiteral("无法打开“%1”：启动打开它的程序时出错。").arg(pathOrUrl);
    if (why.isEmpty())
        return true;
    message(why);
    return false;
}

void endProgram(int code)
{
    if (current)
        current->take(Shown{Shown::Kind::End, QString::number(code), QString()});
    throw EndProgram{code};
}

// --- script ------------------------------------------------------------------

Reply reply(Answer a)
{
    Reply r(Shown::Kind::Message);
    r.answer = a;
    return r;
}

Reply input(const QString &text)
{
    Reply r(Shown::Kind::Input);
    r.text = text;
    return r;
}

Reply inputCancel() { return Reply(Shown::Kind::Input); }

Reply file(const QString &path)
{
    // Open, save and folder dialogs all take a path; the kind is matched loosely.
    Reply r(Shown::Kind::OpenFile);
    r.text = path;
    return r;
}

Reply files(const QStringList &paths)
{
    Reply r(Shown::Kind::OpenFile);
    r.paths = paths;
    return r;
}

Reply fileCancel(Shown::Kind kind) { return Reply(kind); }

Reply modal(int code)
{
    Reply r(Shown::Kind::Modal);
    r.code = code;
    return r;
}

Reply modal(std::function<int(QDialog &)> drive)
{
    Reply r(Shown::Kind::Modal);
    r.drive = std::move(drive);
    return r;
}

Reply shell(bool ok)
{
    Reply r(Shown::Kind::Shell);
    r.ok = ok;
    return r;
}

Script::Script() : previous_(current)
{
    onUnexpected = [](const Shown &s) {
        throw Unscripted(QStringLiteral("unscripted dialog: ") + s.text);
    };
    current = this;
}

Script::~Script() { current = previous_; }

namespace {
bool isFileKind(Shown::Kind k)
{
    return k == Shown::Kind::OpenFile || k == Shown::Kind::SaveFile || k == Shown::Kind::Folder;
}
}  // namespace

Reply Script::take(const Shown &shown)
{
    log_.push_back(shown);
    if (shown.kind == Shown::Kind::End)
        return Reply(Shown::Kind::End);
    const bool match = !queue_.empty() &&
                       (queue_.front().kind == shown.kind ||
                        (isFileKind(queue_.front().kind) && isFileKind(shown.kind)));
    if (!match) {
        onUnexpected(shown);
        // A handler that does not throw gets a harmless default answer.
        Reply r(shown.kind);
        r.answer = Answer::Cancel;
        return r;
    }
    Reply r = std::move(queue_.front());
    queue_.pop_front();
    if (r.meanwhile)
        r.meanwhile();
    return r;
}

Script &Script::push(Reply r)
{
    queue_.push_back(std::move(r));
    return *this;
}

QStringList Script::messages() const
{
    QStringList out;
    for (const Shown &s : log_) {
        if (s.kind == Shown::Kind::Message)
            out << s.text;
        else if (!s.message.isEmpty())
            out << s.message;
    }
    return out;
}

bool Script::saw(const QString &text) const
{
    for (const Shown &s : log_)
        if (s.text == text || (!s.message.isEmpty() && s.message == text))
            return true;
    return false;
}

void Script::note(const Shown &shown) { log_.push_back(shown); }

void Script::noteMessage(const QString &text)
{
    if (!log_.empty())
        log_.back().message = text;
}

}  // namespace kz::ui
