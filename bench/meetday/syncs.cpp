// The program's own fsync and fdatasync stand in front of the C library's:
// the executable exports them (CMakeLists.txt), so SQLite, Qt and our
// libraries all sync through them, on every thread. Each counts and times
// the call and hands it on to the next definition (the C library's, or a
// preloaded one's).
#include "syncs.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace meetday::syncs {

namespace {

using Clock = std::chrono::steady_clock;

// The syncs finished, the time at least one was under way, and since when
// the ones now under way have been.
struct State {
    std::mutex lock;
    std::string dataFile;  // as /proc names the file an fd is open on
    long long syncs = 0;
    long long ofDataFile = 0;
    Clock::duration waited{};
    int underWay = 0;
    Clock::time_point since;
};

State &state()
{
    static State s;
    return s;
}

// The file fd is open on, as /proc names it ("" when it cannot tell).
std::string fileOf(int fd)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 ? std::string(target, std::size_t(n)) : std::string();
}

template <class Real>
int counted(Real real, long number, int fd)
{
    State &s = state();
    const int error = errno;
    const std::string file = fileOf(fd);
    errno = error;
    bool dataFile = false;
    {
        const std::lock_guard hold(s.lock);
        dataFile = !file.empty() && file == s.dataFile;
        if (s.underWay++ == 0)
            s.since = Clock::now();
    }
    const int result = real ? real(fd) : int(::syscall(number, fd));
    const int syncError = errno;
    {
        const std::lock_guard hold(s.lock);
        ++s.syncs;
        s.ofDataFile += dataFile;
        if (--s.underWay == 0)
            s.waited += Clock::now() - s.since;
    }
    errno = syncError;
    return result;
}

using SyncCall = int (*)(int);

SyncCall next(const char *name) { return reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name)); }

}  // namespace

void watch(const QString &dataFile)
{
    State &s = state();
    const std::string path = QFileInfo(dataFile).canonicalFilePath().toStdString();
    const std::lock_guard hold(s.lock);
    s.dataFile = path;
}

Tally now()
{
    State &s = state();
    const std::lock_guard hold(s.lock);
    Clock::duration waited = s.waited;
    if (s.underWay > 0)
        waited += Clock::now() - s.since;
    return {s.syncs, s.ofDataFile, std::chrono::duration<double, std::milli>(waited).count()};
}

std::vector<double> measure(const QString &folder, int n)
{
    const QByteArray path = QDir(folder).filePath(QStringLiteral(".meetday-sync")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    std::vector<double> times;
    const std::vector<char> page(4096, 'x');
    for (int i = 0; i < n; ++i) {
        // A page more each time, as a log grows by its transactions.
        if (::write(fd, page.data(), page.size()) != ssize_t(page.size()))
            break;
        const auto start = Clock::now();
        if (::fdatasync(fd) != 0)
            break;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    ::close(fd);
    ::unlink(path.constData());
    return times;
}

}  // namespace meetday::syncs

extern "C" int fsync(int fd)
{
    static const meetday::syncs::SyncCall real = meetday::syncs::next("fsync");
    return meetday::syncs::counted(real, SYS_fsync, fd);
}

extern "C" int fdatasync(int fd)
{
    static const meetday::syncs::SyncCall real = meetday::syncs::next("fdatasync");
    return meetday::syncs::counted(real, SYS_fdatasync, fd);
}
