// A slow disk for the meet day's tests: preloaded (LD_PRELOAD), it holds
// every fsync and fdatasync of the program for KZ_SYNC_DELAY_MS milliseconds
// (none when unset) before the C library's sync does its work, as a disk
// whose sync takes that long.
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using SyncCall = int (*)(int);

long delayMs()
{
    const char *text = std::getenv("KZ_SYNC_DELAY_MS");
    const long ms = text ? std::strtol(text, nullptr, 10) : 0;
    return ms > 0 ? ms : 0;
}

int slowed(SyncCall real, long number, int fd)
{
    static const long ms = delayMs();
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    const int error = errno;
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = error;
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
