/*
 * Brings an end signal from its handler to the event loop: the handler sets a flag and sends the
 * signal's number as one byte through a socket pair, whose other end a notifier reads for the
 * callback. Pair and flag are shared by the whole process.
 */
#include "platform/ipc/signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kz::ipc {

namespace {

int endPipe[2] = {-1, -1};
constexpr int endSignalList[] = {SIGTERM, SIGINT, SIGHUP};
// Set by the handler: only a lock-free atomic may be written there.
std::atomic<bool> endReceived{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onEndSignal(int sig)
{
    // write() may change errno under the code the signal interrupted.
    const int saved = errno;
    endReceived.store(true);
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(endPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void(int)> received) : received_(std::move(received))
{
    endReceived.store(false);
    // Non-blocking, so a full buffer cannot hang the handler; on failure no handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, endPipe) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(endPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        // Reads until empty: SIGTERM and SIGINT waiting together give two calls, 15 and 2.
        while (::read(endPipe[0], &byte, 1) == 1)
            received_(byte);
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : endSignalList)
        ::sigaction(sig, &action, nullptr);
}

EndSignals::~EndSignals()
{
    // Before the descriptors close, so that a later signal does not write to a closed one.
    for (const int sig : endSignalList)
        ::signal(sig, SIG_DFL);
    notifier_.reset();
    for (int &fd : endPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    endReceived.store(false);
}

bool EndSignals::received() { return endReceived.load(); }

void EndSignals::endBy(int sig)
{
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    // Reached only if raise() returns: SIGTERM gives 128 + 15 = 143.
    std::_Exit(128 + sig);
}

}  // namespace kz::ipc
