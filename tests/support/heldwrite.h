#pragma once
// Another program's connection holding a write transaction (BEGIN IMMEDIATE)
// on a thread of its own until released, or at the latest after hold: the
// writer the tests of waiting for the data file's lock wait for. And whether
// a writer says that it waits, seen as another program sees it.

#include "platform/db/db.h"
#include "platform/db/files.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kz::test {

// Whether a writer of a data file in this file's folder says that it waits
// for the lock: it holds the folder shared (platform/db/waits.h), so the
// folder cannot be taken exclusively, even for a moment.
inline bool aWriterWaits(const QString &file)
{
    const QString folder = QFileInfo(kz::db::resolvedPath(file)).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool held = !taken && (errno == EWOULDBLOCK || errno == EINTR);
    if (taken)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

class HeldWrite {
public:
    // write: what it writes in the transaction before holding it.
    explicit HeldWrite(const QString &file, std::chrono::milliseconds hold = std::chrono::hours(1),
                       std::function<void(kz::db::Database &)> write = {})
        : thread_([this, file, hold, write] {
              auto d = kz::db::Database::open(file);
              kz::db::Transaction t(d);
              if (write)
                  write(d);
              {
                  std::unique_lock lock(mutex_);
                  held_ = true;
                  changed_.notify_all();
                  changed_.wait_for(lock, hold, [this] { return released_; });
                  held_ = false;
              }
              t.commit();
          })
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    ~HeldWrite()
    {
        release();
        thread_.join();
    }
    HeldWrite(const HeldWrite &) = delete;
    HeldWrite &operator=(const HeldWrite &) = delete;

    bool held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace kz::test
