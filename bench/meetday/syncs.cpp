// The program's own fsync, fdatasync, write and pwrite64 (SQLite's page
// writes) stand in front of the C library's: the executable exports them
// (CMakeLists.txt), so SQLite, Qt and our libraries all sync and write
// through them, on every thread. Each counts the call and hands it on to the next definition (the C
// library's, or a preloaded one's).
#include "syncs.h"

#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace meetday::syncs {

namespace {

using Clock = std::chrono::steady_clock;

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
    bool is(const struct stat &st) const { return known && st.st_dev == dev && st.st_ino == ino; }
};

FileId idOf(const char *path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 ? FileId{st.st_dev, st.st_ino, true} : FileId{};
}

// The syncs finished, the time at least one was under way, since when the
// ones now under way have been, and the data file and its log as the disk
// names them.
struct State {
    std::mutex lock;
    std::string dataFile, log;
    FileId dataId, logId;
    long long syncs = 0;
    long long ofDataFile = 0;
    long long ofFolds = 0;
    long long bytes = 0;
    bool logSinceFold = false;  // pages written to the log since the last fold began
    Clock::duration waited{};
    int underWay = 0;
    Clock::time_point since;
};

State &state()
{
    static State s;
    return s;
}

enum class Kind { Other, DataFile, Log };

// What fd is open on. The log is made again when a fold empties it or
// connections come back: where its id is not the one known, the file at the
// log's path is looked at.
Kind kindOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Kind::Other;
    State &s = state();
    const std::lock_guard hold(s.lock);
    if (s.dataFile.empty())
        return Kind::Other;
    if (s.dataId.is(st))
        return Kind::DataFile;
    if (s.logId.is(st))
        return Kind::Log;
    if (const FileId log = idOf(s.log.c_str()); log.is(st)) {
        s.logId = log;
        return Kind::Log;
    }
    return Kind::Other;
}

// A fold begins with a sync of the log that nothing written to the log on
// its thread came before (a commit writes its pages, then syncs; the log's
// header when it starts again likewise). A fold that readers cut short may
// find no page it can copy yet and end there. A sync of the log is counted
// as a fold's when pages were written to the log since the last fold began:
// no two folds without something new to fold (a sync with nothing written
// since costs the disk nothing).
thread_local bool wroteLog = false;

void wrote(int fd, long long n)
{
    if (n <= 0)
        return;
    const int error = errno;
    const Kind kind = kindOf(fd);
    errno = error;
    if (kind == Kind::Other)
        return;
    State &s = state();
    const std::lock_guard hold(s.lock);
    s.bytes += n;
    if (kind == Kind::Log) {
        wroteLog = true;
        s.logSinceFold = true;
    }
}

template <class Real>
int synced(Real real, long number, int fd)
{
    State &s = state();
    const int error = errno;
    const Kind kind = kindOf(fd);
    errno = error;
    {
        const std::lock_guard hold(s.lock);
        if (s.underWay++ == 0)
            s.since = Clock::now();
    }
    const int result = real ? real(fd) : int(::syscall(number, fd));
    const int syncError = errno;
    {
        const std::lock_guard hold(s.lock);
        ++s.syncs;
        s.ofDataFile += kind == Kind::DataFile;
        if (kind == Kind::Log) {
            if (!wroteLog && s.logSinceFold) {
                ++s.ofFolds;
                s.logSinceFold = false;
            }
            wroteLog = false;
        }
        if (--s.underWay == 0)
            s.waited += Clock::now() - s.since;
    }
    errno = syncError;
    return result;
}

template <class Call>
Call next(const char *name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

using SyncCall = int (*)(int);
using WriteCall = ssize_t (*)(int, const void *, size_t);
using PwriteCall = ssize_t (*)(int, const void *, size_t, off64_t);

}  // namespace

void watch(const QString &dataFile)
{
    State &s = state();
    const std::string path = QFileInfo(dataFile).canonicalFilePath().toStdString();
    const std::lock_guard hold(s.lock);
    s.dataFile = path;
    s.log = path + "-wal";
    s.dataId = idOf(s.dataFile.c_str());
    s.logId = idOf(s.log.c_str());
}

Tally now()
{
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    State &s = state();
    const std::lock_guard hold(s.lock);
    Clock::duration waited = s.waited;
    if (s.underWay > 0)
        waited += Clock::now() - s.since;
    return {s.syncs, s.ofDataFile, s.ofFolds, s.bytes, std::chrono::duration<double, std::milli>(waited).count(),
            double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6};
}

long long syncBound(long long needed, const Tally &done) { return needed + needed / 20 + 20 + done.ofFolds + 2 * done.ofDataFile; }

long long bytesBound(long long needed) { return needed * (64 << 10) + (16ll << 20); }

}  // namespace meetday::syncs

using namespace meetday::syncs;

extern "C" int fsync(int fd)
{
    static const SyncCall real = next<SyncCall>("fsync");
    return synced(real, SYS_fsync, fd);
}

extern "C" int fdatasync(int fd)
{
    static const SyncCall real = next<SyncCall>("fdatasync");
    return synced(real, SYS_fdatasync, fd);
}

extern "C" ssize_t write(int fd, const void *bytes, size_t n)
{
    static const WriteCall real = next<WriteCall>("write");
    const ssize_t done = real ? real(fd, bytes, n) : ssize_t(::syscall(SYS_write, fd, bytes, n));
    wrote(fd, done);
    return done;
}

extern "C" ssize_t pwrite64(int fd, const void *bytes, size_t n, off64_t at)
{
    static const PwriteCall real = next<PwriteCall>("pwrite64");
    const ssize_t done = real ? real(fd, bytes, n, at) : ssize_t(::syscall(SYS_pwrite64, fd, bytes, n, at));
    wrote(fd, done);
    return done;
}
