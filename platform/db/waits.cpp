#include "platform/db/waits.h"

#include "platform/db/db.h"
#include "platform/db/files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kz::db {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting connection tries the lock again, and a connection
// that gives way looks whether the writer it waits for has had it: the lock
// is taken within a few milliseconds of its release.
constexpr std::chrono::milliseconds tryEvery{2};

std::mutex watchLock;
std::shared_ptr<const LockWaitWatch> theWatch;

std::shared_ptr<const LockWaitWatch> watch()
{
    std::lock_guard lock(watchLock);
    return theWatch;
}

}  // namespace

void setLockWaitWatch(LockWaitWatch watch)
{
    auto kept = watch.waiting ? std::make_shared<const LockWaitWatch>(std::move(watch)) : nullptr;
    std::lock_guard lock(watchLock);
    theWatch = std::move(kept);
}

namespace waits {

namespace {

// Every program's connections to the file meet at its folder. (A writer of
// another data file in the same folder is waited for too: briefly, as it
// waits only for its own file's lock.)
int openFolderOf(const QString &file)
{
    const QString folder = QFileInfo(resolvedPath(file)).absolutePath();
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Whether a writer waits (holds the folder shared): told by taking the
// folder exclusively for a moment. Nothing when it cannot be told.
std::optional<bool> writerWaitsOn(int folder)
{
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
        ::flock(folder, LOCK_UN);
        return false;
    }
    if (errno == EWOULDBLOCK || errno == EINTR)
        return true;
    return std::nullopt;
}

}  // namespace

Turn::Turn(const QString &file) : folder_(openFolderOf(file)) {}

Turn::~Turn()
{
    if (folder_ >= 0)
        ::close(folder_);
}

int Turn::onBusy(void *turn, int tries) { return static_cast<Turn *>(turn)->busy(tries); }

int Turn::busy(int tries)
{
    const auto now = Clock::now();
    if (tries == 0 || !waiting_) {
        waiting_ = true;
        kept_ = false;
        since_ = now;
        nextWatch_ = now + watchAfter;
    }
    // Said as soon as it can be: a connection looking whether anyone waits
    // holds the folder for a moment.
    if (writes && !announced_ && folder_ >= 0)
        announced_ = ::flock(folder_, LOCK_SH | LOCK_NB) == 0;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - since_);
    if (writes && now >= nextWatch_) {
        nextWatch_ = now + watchEvery;
        if (const auto w = watch()) {
            watching_ = true;
            try {
                kept_ = w->waiting(waited);
            } catch (...) {
                kept_ = false;
            }
            watching_ = false;
            watched_ = true;
            if (!kept_)
                return 0;
        }
    }
    if (waited >= busyTimeout && !kept_)
        return 0;
    std::this_thread::sleep_for(tryEvery);
    return 1;
}

void Turn::over()
{
    if (!waiting_)
        return;
    waiting_ = false;
    kept_ = false;
    if (announced_) {
        ::flock(folder_, LOCK_UN);
        announced_ = false;
    }
    if (std::exchange(watched_, false)) {
        if (const auto w = watch(); w && w->ended) {
            try {
                w->ended();
            } catch (...) {
                // A notice that cannot be taken away changes nothing stored.
            }
        }
    }
}

void Turn::giveWay()
{
    if (!givesWay || folder_ < 0 || announced_)
        return;
    const auto until = Clock::now() + busyTimeout;
    while (writerWaitsOn(folder_).value_or(false)) {
        if (Clock::now() >= until)
            return;
        std::this_thread::sleep_for(tryEvery);
    }
}

}  // namespace waits

}  // namespace kz::db
