// A disk of a chosen speed for the meet day's tests: preloaded (LD_PRELOAD),
// it makes every fsync and fdatasync of the program take KZ_SYNC_DELAY_MS
// milliseconds: held that long before the C library's sync does its work,
// as a slow disk; with 0, returned at once without syncing, as a disk whose
// syncs cost nothing (a tmpfs). Unset, the syncs are the C library's alone.
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using SyncCall = int (*)(int);

// The delay in ms; -1 when unset.
long delayMs()
{
    const char *text = std::getenv("KZ_SYNC_DELAY_MS");
    if (!text || !*text)
        return -1;
    const long ms = std::strtol(text, nullptr, 10);
    return ms > 0 ? ms : 0;
}

int slowed(SyncCall real, long number, int fd)
{
    static const long ms = delayMs();
    if (ms == 0)
        return 0;
    if (ms > 0) {
        timespec left{ms / 1000, (ms % 1000) * 1000000};
        const int error = errno;
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
        errno = error;
    }
    return real ? real(fd) : int(::syscall(number, fd));
}

}  // namespace

extern "C" int fsync(int fd)
{
    static const SyncCall real = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fsync"));
    return slowed(real, SYS_fsync, fd);
}

extern "C" int fdatasync(int fd)
{
    static const SyncCall real = reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, "fdatasync"));
    return slowed(real, SYS_fdatasync, fd);
}
