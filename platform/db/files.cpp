/*
 * Answers questions about a data file's place on disk and replaces such a file whole. The checks
 * go through the system's own calls, with paths first encoded by native(); writeAccess() and
 * foreignJournal() follow links with resolvedPath() before they look. A replacement goes in a
 * fixed order: the StagedFile constructor claims a temporary name in the destination's folder,
 * write() fills and flushes it, and commit() renames it. commit() refuses unless the last write()
 * succeeded, and the destructor unlinks what was not committed.
 */
#include "platform/db/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kz::db {

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Asked with the effective rights (AT_EACCESS), as open() would use them, not
// the real ones that access() takes.
bool mayAccess(const QString &path, int mode)
{
    return ::faccessat(AT_FDCWD, native(path).constData(), mode, AT_EACCESS) == 0;
}

bool statOf(const QString &path, struct stat &st)
{
    return ::stat(native(path).constData(), &st) == 0;
}

// A rename changes the folder, not the file's data, so the folder needs an fsync of its own to
// make the new name durable.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const QByteArray &content)
{
    const char *p = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write() may take less than it was given: of 10 bytes with 4 taken, p moves on by 4 and
        // the loop goes round for the other 6.
        p += n;
        left -= n;
    }
    return true;
}

}  // namespace

Access writeAccess(const QString &path)
{
    // Only a refusal counts; a folder or file that is not there is for the
    // caller to report.
    const auto refused = [](const QString &p, int mode) {
        // errno tells something only after a failed call, so mayAccess() must come first. ENOENT
        // is not in the list, so a missing folder gives Writable.
        return !mayAccess(p, mode) && (errno == EACCES || errno == EPERM || errno == EROFS);
    };
    const QFileInfo info(resolvedPath(path));
    // Creating or renaming an entry needs both write and search rights on the folder. It is asked
    // first, so when both are refused the folder is reported.
    if (refused(info.absolutePath(), W_OK | X_OK))
        return Access::FolderReadOnly;
    if (info.exists() && refused(info.absoluteFilePath(), R_OK | W_OK))
        return Access::FileReadOnly;
    return Access::Writable;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    return statOf(a, sa) && statOf(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString resolvedPath(const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist; the absolute form then stands
    // in.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

QString foreignJournal(const QString &path)
{
    const QString base = resolvedPath(path);
    const QFileInfo wal(base + QStringLiteral("-wal"));
    if (wal.exists())
        return wal.absoluteFilePath();
    const QFileInfo journal(base + QStringLiteral("-journal"));
    // An empty rollback journal holds nothing to roll back, whereas a -wal file counts above at
    // any size.
    if (journal.exists() && journal.size() > 0)
        return journal.absoluteFilePath();
    return QString();
}

QString stagingPathBeside(const QString &target)
{
    const QFileInfo info(target);
    // Staying in the target's folder keeps the later rename within one file system. With
    // /data/a.db, process 42 and random value 0x1f the name is /data/.a.db.42-0000001f.tmp.
    return info.absolutePath() + QStringLiteral("/.%1.%2-%3.tmp")
                                     .arg(info.fileName())
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// --- StagedFile --------------------------------------------------------------

StagedFile::StagedFile(const QString &destination) : destination_(QFileInfo(destination).absoluteFilePath())
{
    const QFileInfo target(destination_);
    if (!target.absoluteDir().exists())
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = stagingPathBeside(destination_);
        // O_EXCL makes the check and the creation one step, so two writers cannot claim the same
        // name.
        const int fd = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temp_ = candidate;
            return;
        }
        // Only a name already taken is worth another try; after any other error temp_ stays empty
        // and isValid() is false.
        if (errno != EEXIST)
            return;
    }
}

StagedFile::~StagedFile()
{
    if (!temp_.isEmpty() && !committed_)
        ::unlink(native(temp_).constData());
}

bool StagedFile::write(const QByteArray &content)
{
    if (temp_.isEmpty() || committed_)
        return false;
    const int fd = ::open(native(temp_).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The replacement keeps the rights the old file had (a shared install
    // may have opened it to a group).
    struct stat st {};
    // The mask drops the file type bits: 0100664 becomes 0664.
    if (statOf(destination_, st) && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
    // The data must reach the disk before commit() renames it, or a crash could leave the new name
    // on unfinished content.
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    // close() stands first so that it runs even when writing failed.
    ok = ::close(fd) == 0 && ok;
    // A failed second write also withdraws an earlier success, since O_TRUNC has already emptied
    // the file.
    written_ = ok;
    return ok;
}

bool StagedFile::commit()
{
    if (temp_.isEmpty() || !written_ || committed_)
        return false;
    if (::rename(native(temp_).constData(), native(destination_).constData()) != 0)
        return false;
    // From here the temporary name is gone, so the destructor must not unlink it; a failed folder
    // sync does not turn the result into false.
    committed_ = true;
    // The rename itself must survive a power cut as well.
    syncFolder(QFileInfo(destination_).absolutePath());
    return true;
}

}  // namespace kz::db
