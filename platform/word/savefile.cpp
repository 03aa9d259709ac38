#include "platform/word/package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kz::word::detail {

namespace {

const QString savePrefix = QStringLiteral(".~kzsave.");
constexpr int saveTagLength = 10;

// The cause of a failed system call in the user's words, as the data file's
// messages name theirs; empty where the system said nothing we can name.
QString causeOf(int number)
{
    switch (number) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满。请腾出磁盘空间后再试。");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("没有写入该文件夹的权限（或磁盘是只读的）。");
    case EIO:
        return QStringLiteral("读写磁盘时出错。请检查磁盘后再试。");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在。");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长。");
    case EFBIG:
        return QStringLiteral("文件太大，超出了磁盘或系统允许的大小。");
    default:
        return number ? QStringLiteral("系统错误号%1。").arg(number) : QString();
    }
}

Error saveFailed(const QString &path, int number)
{
    const QString cause = causeOf(number);
    return Error(Error::Kind::Write, cause.isEmpty() ? QStringLiteral("无法保存文档“%1”。").arg(path)
                                                     : QStringLiteral("无法保存文档“%1”：%2").arg(path, cause));
}

QByteArray native(const QString &path) { return QFile::encodeName(path); }

QString newSaveName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < saveTagLength; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return savePrefix + tag;
}

// Whether a file name is one of saveFile's temporary files.
bool isSaveTemporary(const QString &fileName)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(savePrefix) + QStringLiteral("[A-Za-z0-9]{%1}").arg(saveTagLength)));
    return pattern.match(fileName).hasMatch();
}

bool sameInode(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporary files of saves that were killed in `folder`: a save
// that runs holds its file's lock, so a file whose lock can be had is left
// over. Anything else there is not ours and stays.
void removeKilledSaves(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({savePrefix + '*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!isSaveTemporary(name))
            continue;
        const QByteArray path = native(folder + '/' + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.constData(), &named) == 0 && sameInode(held, named))
            ::unlink(path.constData());
        ::close(fd);
    }
}

// A new temporary file in `folder`, created and locked; -1 with errno set
// when none could be made.
int createSaveFile(const QString &folder, QString &temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + '/' + newSaveName();
        const QByteArray path = native(temp);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Another save's clean-up may have found the file before the lock
        // was taken: then it is that one's to remove, and we take another.
        struct stat st {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((!locked && errno == EWOULDBLOCK) || (::fstat(fd, &st) == 0 && st.st_nlink == 0)) {
            ::close(fd);
            continue;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeWhole(int fd, const std::string &bytes)
{
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = writeCall()(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

}  // namespace

WriteCall &writeCall()
{
    static WriteCall call = &::write;
    return call;
}

void saveFile(const QString &path, const std::string &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    removeKilledSaves(folder);
    QString temp;
    const int fd = createSaveFile(folder, temp);
    if (fd < 0)
        throw saveFailed(path, errno);
    const QByteArray tempPath = native(temp);
    // A file replaced keeps its permissions.
    struct stat old {};
    if (::stat(native(path).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = writeWhole(fd, bytes);
    int number = ok ? 0 : errno;
    // On disk before it replaces the old document: a write error that shows
    // only when the data reaches the stick or share fails this save, and a
    // power cut cannot leave an empty document in the old one's place.
    if (ok && ::fdatasync(fd) != 0) {
        ok = false;
        number = errno;
    }
    if (ok && ::rename(tempPath.constData(), native(path).constData()) != 0) {
        ok = false;
        number = errno;
    }
    if (!ok)
        ::unlink(tempPath.constData());
    // The lock goes with the descriptor, once the file is in place or gone.
    ::close(fd);
    if (!ok)
        throw saveFailed(path, number);
}

}  // namespace kz::word::detail
