#pragma once
// A log-out that comes while a question is on screen: the end signal caught
// as Kavora catches it (kz::desktop::endBySignal), raised while a scripted
// question is up, and the program's end it leads to, recorded instead of
// done. Before, the program's data file as text, to see that nothing of it
// changed; after, what was started on the way out.

#include "platform/ui/ui.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>
#include <memory>

namespace kz::ipc {
class EndSignals;
}

namespace kz::test {

class LogOut {
public:
    // Catches the end signals as Kavora does, for the script's log.
    explicit LogOut(kz::ui::Script &script);
    ~LogOut();
    LogOut(const LogOut &) = delete;
    LogOut &operator=(const LogOut &) = delete;

    // A reply to a question: while it is up, sig comes and the windows begin
    // to close; answer is what the user would have pressed had it not come.
    kz::ui::Reply whileAsked(kz::ui::Answer answer = kz::ui::Answer::Yes, int sig = SIGTERM);
    // sig comes now (inside a task, say); pump lets events through until the
    // windows begin to close (a task's context.pump(); none:
    // kz::ui::pumpEvents, so that nothing closes under the asking handler).
    void comeNow(int sig = SIGTERM, const std::function<void()> &pump = {});
    // sig comes while the main thread is busy and lets no event through (a
    // task writing its document): caught on another thread, as a desktop's
    // signal may be, and returning at once; the windows begin to close only
    // once the main loop runs again.
    void comeWhileBusy(int sig = SIGTERM);
    // Turns the event loop until the program has ended (at most 20 s; a
    // window left open is then closed, so the test fails instead of hanging).
    // True when it ended with code 0 and the data file closed.
    bool waitForEnd();
    // What the script logged after the signal as started: a window shown, a
    // document or address handed to the desktop's opener, a program started.
    QStringList started() const;

private:
    kz::ui::Script &script_;
    std::unique_ptr<kz::ipc::EndSignals> signals_;
    int ended_ = -1;
    bool fileOpenAtEnd_ = false;
    std::size_t loggedAtSignal_ = 0;
};

// Every row of every table of the data file at path, opened read-only, as
// text in a stable order: equal before and after means nothing changed.
QString dataFileText(const QString &path);

}  // namespace kz::test
