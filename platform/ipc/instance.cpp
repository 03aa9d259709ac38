#include "platform/ipc/instance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace kz::ipc {

namespace {

// A folder no other user can have put anything into: a real directory (not
// a link to one), ours, and closed to everyone else.
bool isPrivate(const QString &dir)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// Makes the folder when it is missing; true when it is (now) ours alone.
bool claim(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir);
    // The umask may have taken bits away; a folder we have just made is ours
    // to set exactly.
    if (::mkdir(path.constData(), 0700) == 0)
        ::chmod(path.constData(), 0700);
    return isPrivate(dir);
}

}  // namespace

QString runtimeDir()
{
    // The session's folder, when the system gives one that is really ours
    // (after su, for one, it may still name the previous user's).
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && claim(xdg))
        return xdg;

    // Otherwise a folder of our own in the shared temporary directory. Anyone
    // can make a folder there first, so one that is not ours alone is passed
    // over for the next name. The names come in a fixed order so every
    // process of the user settles on the same folder, and the lock and the
    // socket in it still meet.
    const QString base = QDir::tempPath() + QStringLiteral("/kz-") + QString::number(::geteuid());
    for (int i = 0; i < 100; ++i) {
        const QString dir = i == 0 ? base : base + '-' + QString::number(i);
        if (claim(dir))
            return dir;
    }
    // All of them taken by someone else: the home folder is out of their reach.
    const QString home = QDir::homePath() + QStringLiteral("/.kz-runtime");
    claim(home);
    return home;
}

SingleInstance::SingleInstance(const QString &name)
{
    QString file = name;
    file.replace('/', '_').replace('\\', '_');
    path_ = runtimeDir() + '/' + file + QStringLiteral(".lock");
    lock_ = std::make_unique<QLockFile>(path_);
    // Only a dead owner makes a lock stale, never its age.
    lock_->setStaleLockTime(0);
    acquired_ = lock_->tryLock(0);
}

SingleInstance::~SingleInstance() = default;

}  // namespace kz::ipc
