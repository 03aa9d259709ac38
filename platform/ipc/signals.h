#pragma once
// The signals that ask a program to end (TERM, INT, HUP), turned into a call
// on the event loop of the thread that made the watcher: the handler itself
// only notes that the end was asked and writes the signal's number into a
// pipe, so the call may do anything. What must not wait for the event loop
// (a busy main thread may keep it for seconds) asks received().

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kz::ipc {

class EndSignals {
public:
    // Installs the handlers; `received` gets the signal's number. One at a time.
    explicit EndSignals(std::function<void(int)> received);
    // Puts the default handlers back.
    ~EndSignals();
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    // Ends the program the way the signal would have, had it not been caught.
    [[noreturn]] static void endBy(int signal);

    // Whether an end signal has come since the watcher was made, on any
    // thread: true from the moment the handler ran, however busy the thread
    // that will get the call.
    static bool received();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> received_;
};

}  // namespace kz::ipc
