#pragma once
// The signals that ask a program to end (TERM, INT, HUP), turned into a call
// on the event loop of the thread that made the watcher: the handler itself
// only writes the signal's number into a pipe, so the call may do anything.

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

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> received_;
};

}  // namespace kz::ipc
