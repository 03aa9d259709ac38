#include "printhelper/workfolder.h"

#include "platform/print/render.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace kz::printhelper {

namespace {

// A real folder (no link) of our own.
bool ours(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool removeAll(const QString &path)
{
    // What is still being written into it while it goes (a document of a
    // job that was running) may need a second pass.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QDir(path).removeRecursively();
        if (!QFileInfo::exists(path))
            return true;
        QThread::msleep(20);
    }
    return false;
}

}  // namespace

std::unique_ptr<WorkFolder> WorkFolder::make()
{
    QTemporaryDir dir(QDir::temp().absoluteFilePath(QStringLiteral("velpa-XXXXXX")));
    if (!dir.isValid())
        return nullptr;
    dir.setAutoRemove(false);
    std::unique_ptr<WorkFolder> folder(new WorkFolder);
    folder->path_ = dir.path();
    folder->lock_ = std::make_unique<QLockFile>(dir.filePath(QString::fromLatin1(ownerLockName)));
    folder->lock_->setStaleLockTime(0);
    if (!folder->lock_->tryLock(0)) {
        folder->lock_.reset();
        folder->remove();
        return nullptr;
    }
    return folder;
}

WorkFolder::~WorkFolder() { remove(); }

void WorkFolder::remove()
{
    if (path_.isEmpty())
        return;
    // The lock goes last, so no sweeper takes the folder for an ended one's
    // while it is still being emptied.
    const QString lock = QDir(path_).filePath(QString::fromLatin1(ownerLockName));
    for (const QFileInfo &entry : QDir(path_).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.absoluteFilePath() == lock)
            continue;
        if (entry.isDir() && !entry.isSymLink())
            removeAll(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
    if (lock_)
        lock_->unlock();
    lock_.reset();
    removeAll(path_);
    path_.clear();
}

QStringList sweepWorkFolders(const QString &tempDir, int unlockedAgeSeconds)
{
    QStringList swept;
    const QDir temp(tempDir);
    for (const QFileInfo &entry : temp.entryInfoList({QStringLiteral("velpa-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = entry.absoluteFilePath();
        if (!ours(path))
            continue;
        const QString lockPath = QDir(path).filePath(QString::fromLatin1(ownerLockName));
        if (QFileInfo::exists(lockPath)) {
            // Taken only when its owner has ended (whatever its age).
            QLockFile lock(lockPath);
            lock.setStaleLockTime(0);
            if (!lock.tryLock(0))
                continue;
            lock.unlock();
        } else if (entry.lastModified().secsTo(QDateTime::currentDateTime()) < unlockedAgeSeconds) {
            continue;  // being made right now, or an older helper's at work
        }
        if (removeAll(path)) {
            for (const QString &stray : kz::print::Renderer::strayFiles(path))
                QFile::remove(stray);
            swept << path;
        }
    }
    return swept;
}

}  // namespace kz::printhelper
