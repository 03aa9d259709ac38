#pragma once
// Every message box, question, input box, file dialog, modal show, shell open
// and "end the program" goes through here, so tests can script the answers
// and read back every text the program showed.

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QDialog;
class QRect;
class QWidget;

namespace kz::ui {

enum class Answer { Ok, Cancel, Yes, No };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Critical, Question };

// A message box; returns the button pressed (Ok for Buttons::Ok).
Answer msgbox(const QString &text, Buttons buttons = Buttons::Ok, const QString &title = QString(),
              Icon icon = Icon::None, Answer defaultButton = Answer::Ok);
// Shorthand for msgbox(text) with the OK button only.
void message(const QString &text, const QString &title = QString());
// How many lines messageList shows; a long task's list is bounded so one box
// stays readable whatever a file gives.
constexpr qsizetype listedMessages = 50;
// The messages of a task in one box after it: the first listedMessages of
// them, then a line that counts them all. total is how many there were when
// the caller kept only the first ones (-1: messages holds them all). Nothing
// is shown for no messages.
void messageList(const QStringList &messages, qsizetype total = -1);
// The messages of a task gathered for its one box. What was refused or not
// done is listed before what was done (a stored class): however many classes
// an import stores, a refusal among them is in the box. Each kind keeps only
// as many as the box lists; the rest are counted.
class TaskMessages {
public:
    // A refusal or a notice of something not done.
    void add(const QString &text);
    // What was done.
    void addDone(const QString &text);
    // Shows them with messageList, refusals first, and starts afresh.
    void show();

private:
    QStringList refused_;
    QStringList done_;
    qsizetype count_ = 0;
};
// A Yes/No question. Yes is the default button unless told otherwise.
bool askYesNo(const QString &text, const QString &title = QString(), bool defaultYes = true);
// An input box; nullopt when the user cancels.
std::optional<QString> inputbox(const QString &prompt, const QString &title = QString(),
                                const QString &initial = QString());

// File dialogs. A filter is "description|pattern" pairs joined by "|",
// for example "数据备份文件|*.kzbk". Each returns nothing on cancel. A name
// typed into the save dialog without an extension gets the one of the
// filter's first pattern (a scripted answer stands for the typed name).
std::optional<QString> openFile(const QString &title, const QString &filter,
                                const QString &startDir = QString());
QStringList openFiles(const QString &title, const QString &filter,
                      const QString &startDir = QString());
std::optional<QString> saveFile(const QString &title, const QString &filter,
                                const QString &startDir = QString(),
                                const QString &defaultName = QString());
std::optional<QString> chooseFolder(const QString &title, const QString &startDir = QString());

// Shows a window modally and returns its result code. The window is made
// ready first (prepareWindow), also under a Script, before the reply's drive
// function sees it.
int showModal(QDialog &dialog);
// Lets events through while a handler works (a busy picture's progress; user
// input too when userInput). closeAllWindows waits meanwhile: a window is
// closed only once its handlers are done.
void pumpEvents(bool userInput);

// A notice that the program waits for something outside it: a small window
// without buttons, text and below it detail (how long it has waited), shown
// or changed by each call and painted at once (events are let through
// without user input, as pumpEvents(false)), until hideNotice. Under a
// Script each new text is logged (Shown::Kind::Notice) instead.
void showNotice(const QString &text, const QString &detail = QString());
void hideNotice();

// Ends the windows as a log-out or shut-down asks: every open window is
// closed from the top as its close box would close it, a modal one from its
// own loop once whatever runs above it has unwound, then the others one by
// one from the main loop, and then is called. A window that refuses its
// close (a task still runs in it) is asked again until it closes. Meanwhile
// nothing is asked and nothing starts, and a Script logs each of them as
// quiet, taking none of its answers:
// - a box that was up, unanswered, counts as refused: it gets what its close
//   box gives (No, Cancel; OK for an OK-only box), and so does every box
//   asked later, unshown, by a handler going on;
// - a box that a window's own close asks, unshown, gets its default button,
//   the one a close keeps data with (a box whose default is none of its
//   buttons as its close box answers);
// - each input box and file dialog is cancelled;
// - no window is opened (showModal gives Rejected), no document handed to
//   the desktop's opener (shellOpen gives false), no program started
//   (mayStart).
// All this holds from the moment an end signal comes (kz::ipc::EndSignals),
// before its call reaches the event loop to close the windows: a handler that
// holds the main thread meanwhile asks nothing and starts nothing after it.
// A call while closing does nothing.
void closeAllWindows(std::function<void()> then);
// As closeAllWindows, but only the windows run modally here (boxes, dialogs,
// modal windows) are closed before then is called; the others stay. For a
// program whose main window's close is no end (Sorvel's goes to the tray).
void closeModalWindows(std::function<void()> then);
bool closingAllWindows();

// Readies a window for the screen: no push button in it is a default or
// auto-default one unless the window made it the default itself (Enter then
// fires nothing the window did not ask for), its title bar offers no
// minimise, maximise or help button, and it lies within the screen's free
// area, frame and title bar included (shrunk to it if it may be resized).
// The placing is checked again once the window is up and its frame known.
void prepareWindow(QWidget &window);
// Places a top-level window so that its outer edge, frame and title bar
// included, is outer. Before the window manager has framed the window its
// frame is estimated; prepareWindow places it again by the real frame.
void setOuterGeometry(QWidget &window, const QRect &outer);
// Opens a document, folder or URL with the desktop's handler. When it cannot
// (the file is missing, no program opens its type, the program does not
// start) the user is told why in a message box, and the result is false.
bool shellOpen(const QString &pathOrUrl);
// Whether the desktop has a program for the document, folder or URL: one
// whose .desktop file lists its type (or a type it is a kind of), or one that
// mimeapps.list names for it; for web addresses, also $BROWSER. Under a
// Script it is always true: the shell() reply says whether the open works.
bool canOpen(const QString &pathOrUrl);

// Ends the program. Throws EndProgram so nothing after the call runs; main()
// catches it (and tests expect it).
struct EndProgram {
    int code;
};
[[noreturn]] void endProgram(int code = 0);

// The owner window for boxes (the current top window when unset).
void setOwner(QWidget *owner);
// The title of boxes whose caller gives none (the program's name). Unset, it
// is the application's display name.
void setAppTitle(const QString &title);

// --- scripting for tests -----------------------------------------------------

// One thing the program showed, in order.
struct Shown {
    // Program: a program started, by its path.
    // Notice: a notice shown while the program waits (showNotice), logged
    // once for each text; it takes no answer.
    enum class Kind { Message, Input, OpenFile, SaveFile, Folder, Modal, Shell, Program, End, Notice };
    Kind kind;
    QString text;   // message text, prompt, dialog title, window title, path
    QString title;  // box title where there is one
    // Shell: the text of the box that said why the open failed; the Shell
    // reply answers that box as well (see shell()).
    QString message = {};
    // Message: the button that Enter presses.
    Answer defaultButton = Answer::Ok;
    // Asked or refused on the way out (closeAllWindows, an end signal):
    // answered unshown, or (a window, shell open or program) not started.
    bool quiet = false;
    // Input: the text the box showed when it opened.
    QString initial = {};
};

// Whether a window, document or program (kind Modal, Shell, Program; what:
// its title, path or program) may start now: not once an end signal has come
// nor while closeAllWindows runs, for nothing is started on the way out. What
// is refused is logged, quiet.
bool mayStart(Shown::Kind kind, const QString &what);

// A queued answer. Build with the helpers below.
struct Reply {
    explicit Reply(Shown::Kind k = Shown::Kind::Message) : kind(k) {}
    Shown::Kind kind;
    Answer answer = Answer::Ok;
    std::optional<QString> text;          // input text or chosen path; nullopt = cancel
    QStringList paths;                    // openFiles
    std::function<int(QDialog &)> drive;  // Modal: runs against the shown window
    int code = 0;                         // Modal result when no drive function
    bool ok = true;                       // Shell: whether the open succeeds
    // Runs while the dialog is up, before it is answered: what the user or
    // another program does meanwhile.
    std::function<void()> meanwhile;
};

Reply reply(Answer a);                      // a message box / question
Reply input(const QString &text);           // an input box, answered with text
Reply inputCancel();                        // an input box, cancelled
Reply file(const QString &path);            // open / save / folder dialog
Reply files(const QStringList &paths);      // multi-select open
Reply fileCancel(Shown::Kind kind);         // a file dialog cancelled
Reply modal(int code = 0);                  // a modal window, closed at once
Reply modal(std::function<int(QDialog &)> drive);
// A shell open. shell(false) fails it as if no program opened the target;
// shellOpen then shows its OK-only message, logged in the same entry.
Reply shell(bool ok = true);

class Script {
public:
    Script();   // installs itself
    ~Script();  // uninstalls
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

    Script &push(Reply r);
    Script &operator<<(Reply r) { return push(std::move(r)); }

    const std::vector<Shown> &log() const { return log_; }
    // Texts of the message boxes shown, in order (with those of failed
    // shell opens).
    QStringList messages() const;
    bool saw(const QString &text) const;  // any log entry whose text or message equals text
    std::size_t pending() const { return queue_.size(); }
    void clear() { log_.clear(); }

    // Called when a dialog appears with no queued answer (or the wrong kind).
    // The default throws Unscripted.
    std::function<void(const Shown &)> onUnexpected;

    // internal
    Reply take(const Shown &shown);
    void note(const Shown &shown);  // logged, answered without the queue
    void noteMessage(const QString &text);  // on the last log entry

private:
    std::deque<Reply> queue_;
    std::vector<Shown> log_;
    Script *previous_ = nullptr;
};

struct Unscripted : std::logic_error {
    explicit Unscripted(const QString &what);
};

Script *activeScript();

}  // namespace kz::ui
