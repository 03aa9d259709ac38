#include "platform/db/settle.h"

#include "platform/db/db.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace kz::db {

namespace {

using Clock = std::chrono::steady_clock;

// SQLite's own threshold for folding the log while writing goes on: taking
// over the log hook turns its automatic folding off, so the hook does it.
constexpr int busyLogFrames = 1000;
// A fold that meets a reader or writer is tried again after this long.
constexpr std::chrono::milliseconds retryDelay{1000};

// The one folder of the process. Never destroyed: connections close during
// static destruction, after a destroyed folder could no longer be asked.
class Settler {
public:
    static Settler &instance()
    {
        static Settler *settler = new Settler;
        return *settler;
    }

    void setDelay(std::chrono::milliseconds delay)
    {
        std::lock_guard lock(mutex_);
        delay_ = delay;
    }

    void opened(sqlite3 *handle, const std::string &file)
    {
        std::lock_guard lock(mutex_);
        if (handles_.insert(handle).second)
            ++open_[file];
    }

    void close(sqlite3 *handle, const std::string &file)
    {
        // SQLite's close removes the log and the shared memory only when no
        // other connection holds the file. Two connections closing at once
        // (threads ending together) each see the other's lock, and neither
        // removes them: so this program's closes come one at a time.
        std::lock_guard one(closeMutex_);
        if (countOut(handle, file))
            awaitFold(file);
        sqlite3_close_v2(handle);
    }

    void wrote(const std::string &file)
    {
        std::lock_guard lock(mutex_);
        due_[file] = Clock::now() + delay_;
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
        wake_.notify_one();
    }

private:
    Settler() = default;

    // Counts a connection out as it closes. True for the program's last
    // connection to its file: it folds the log and removes it as it closes,
    // and no fold starts after it.
    bool countOut(sqlite3 *handle, const std::string &file)
    {
        std::lock_guard lock(mutex_);
        if (handles_.erase(handle) == 0)
            return false;
        const auto it = open_.find(file);
        if (it == open_.end() || --it->second > 0)
            return false;
        open_.erase(it);
        due_.erase(file);
        return true;
    }

    // The last close waits for a fold of its file under way. That fold holds
    // a connection of its own, so the close would not be the last one: the
    // log and the shared memory would stay for the fold's close to remove,
    // which never comes when the program ends first. A reader or writer
    // keeps the fold no longer than its busy timeout.
    void awaitFold(const std::string &file)
    {
        std::unique_lock lock(mutex_);
        folded_.wait(lock, [&] { return folding_ != file; });
    }

    [[noreturn]] void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (due_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto next = due_.begin();
            for (auto it = due_.begin(); it != due_.end(); ++it)
                if (it->second < next->second)
                    next = it;
            if (Clock::now() < next->second) {
                wake_.wait_until(lock, next->second);
                continue;
            }
            const std::string file = next->first;
            due_.erase(next);
            if (!open_.count(file))
                continue;
            folding_ = file;
            lock.unlock();
            const bool done = fold(file);
            lock.lock();
            folding_.clear();
            folded_.notify_all();
            // A write meanwhile has set a later time of its own.
            if (!done && open_.count(file) && !due_.count(file))
                due_[file] = Clock::now() + retryDelay;
        }
    }

    // Folds the whole log into the file and empties it, on a connection of
    // its own so that it never waits on the program's threads. False when a
    // reader or writer kept it from finishing.
    static bool fold(const std::string &file)
    {
        sqlite3 *h = nullptr;
        if (sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(h);
            return true;  // gone or replaced: nothing of ours to fold
        }
        sqlite3_busy_timeout(h, 200);
        // A connection learns that the file runs with a log on its first read.
        if (sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(h);
            return false;
        }
        int logFrames = -1;
        int folded = -1;
        const int rc = sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &folded);
        sqlite3_close_v2(h);
        return rc == SQLITE_OK;
    }

    std::mutex closeMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // The file whose fold is under way ("" none), and its end.
    std::string folding_;
    std::condition_variable folded_;
    std::chrono::milliseconds delay_{2000};
    std::set<sqlite3 *> handles_;
    std::map<std::string, int> open_;
    std::map<std::string, Clock::time_point> due_;
    std::thread worker_;
};

std::string fileOf(sqlite3 *handle)
{
    const char *name = sqlite3_db_filename(handle, "main");
    return name ? std::string(name) : std::string();
}

int onCommit(void *, sqlite3 *handle, const char *schema, int logFrames)
{
    if (logFrames >= busyLogFrames)
        sqlite3_wal_checkpoint_v2(handle, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    const std::string file = fileOf(handle);
    if (!file.empty())
        Settler::instance().wrote(file);
    return SQLITE_OK;
}

}  // namespace

void setSettleDelay(std::chrono::milliseconds delay) { Settler::instance().setDelay(delay); }

namespace settle {

void opened(sqlite3 *handle)
{
    const std::string file = fileOf(handle);
    if (file.empty() || sqlite3_db_readonly(handle, "main") != 0)
        return;
    Settler::instance().opened(handle, file);
    sqlite3_wal_hook(handle, onCommit, nullptr);
}

void close(sqlite3 *handle)
{
    Settler::instance().close(handle, fileOf(handle));
}

}  // namespace settle

}  // namespace kz::db
