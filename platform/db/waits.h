#pragma once
// Waiting for another connection's write lock on a data file, and leaving
// the lock to a writer that waits.
//
// SQLite lets one connection write at a time. A connection that finds the
// lock taken tries again every few milliseconds (SQLite's own waiting backs
// off to a tenth of a second, and so misses the moment a writer that writes
// back to back lets go), and gives up after the busy timeout, unless the
// program's watch (db.h, setLockWaitWatch) keeps a write waiting. While a
// write waits, it holds a shared lock on the data file's folder (flock: it goes
// with the connection, and with the process when that is killed, and leaves
// no file behind): a connection that gives way (Database::setGivesWay) does
// not begin a write transaction while another holds it, so the lock is left
// free between its transactions until the waiting writer has had it.

#include <QString>

#include <chrono>

namespace kz::db::waits {

// How long a connection waits for a lock unless the watch keeps it waiting,
// and how long one that gives way waits for a waiting writer at most.
inline constexpr std::chrono::milliseconds busyTimeout{5000};
// When the watch hears of a wait first, and how often after that.
inline constexpr std::chrono::milliseconds watchAfter{1000};
inline constexpr std::chrono::milliseconds watchEvery{100};

// One connection's waiting.
class Turn {
public:
    // file: the data file the connection has open.
    explicit Turn(const QString &file);
    ~Turn();
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    // SQLite's busy handler for the connection (arg: its Turn).
    static int onBusy(void *turn, int tries);
    // A statement of the connection has ended: a wait, if there was one,
    // is over (the lock taken, or given up).
    void over();
    // Before a write transaction of a connection that gives way: returns
    // once no other writer waits (or after busyTimeout).
    void giveWay();
    // True while the watch runs inside a wait: the connection is in the
    // middle of a statement and takes no other.
    bool watching() const { return watching_; }

    bool givesWay = false;
    // Whether the statement under way writes (a write transaction's BEGIN
    // included): only a writer says that it waits, and only a write's wait
    // is the watch's; a read waits as unwatched.
    bool writes = false;

private:
    int busy(int tries);
    int folder_ = -1;
    bool waiting_ = false;
    bool announced_ = false;
    bool watched_ = false;
    bool kept_ = false;  // the watch's last answer: wait on past busyTimeout
    bool watching_ = false;
    std::chrono::steady_clock::time_point since_;
    std::chrono::steady_clock::time_point nextWatch_;
};

}  // namespace kz::db::waits
