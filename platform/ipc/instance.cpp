#include "platform/ipc/instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace kz::ipc {

QString runtimeDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/kz-runtime-") + qEnvironmentVariable("USER");
    QDir().mkpath(dir);
    return dir;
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
