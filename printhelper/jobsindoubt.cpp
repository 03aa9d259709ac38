#include "printhelper/jobsindoubt.h"

#include "platform/ipc/instance.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLockFile>

#include <algorithm>
#include <cstdio>

namespace kz::printhelper {

namespace {

// The list's file for the CUPS server this process prints through: job ids
// are that server's.
QString listPath()
{
    const QByteArray key = kz::print::serviceName().toUtf8();
    return kz::ipc::runtimeDir() + QStringLiteral("/Velpa-jobs-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20));
}

// What a full list takes, with room to spare: what lies beyond is not read.
constexpr qint64 maxListBytes = 1024;

// The ids in the file, one a line, oldest first; what is not an id is passed over.
std::vector<int> readList(const QString &path)
{
    std::vector<int> ids;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray &line : file.read(maxListBytes).split('\n')) {
        bool ok = false;
        const int id = line.trimmed().toInt(&ok);
        if (ok && id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    if (ids.size() > std::size_t(maxJobsInDoubt))
        ids.erase(ids.begin(), ids.end() - maxJobsInDoubt);
    return ids;
}

// The fresh copy a new list is written to before it is renamed over the old.
QString freshCopy(const QString &path) { return path + QStringLiteral(".new"); }
const QLatin1String lockSuffix(".lock");

// Writes the list whole or not at all: a fresh file beside it, renamed over
// it (one a process killed meanwhile left is written over by the next). An
// empty list removes the file.
void writeList(const QString &path, const std::vector<int> &ids)
{
    if (ids.empty()) {
        QFile::remove(path);
        return;
    }
    QByteArray text;
    for (const int id : ids)
        text += QByteArray::number(id) + '\n';
    const QString fresh = freshCopy(path);
    QFile file(fresh);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        file.close();
        QFile::remove(fresh);
        return;
    }
    file.close();
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(fresh);
}

// Held while the list is read and written, never while CUPS is asked: the
// print server and a Velpa printing alone may change it at once. A killed
// holder's lock is taken over.
class ListLock {
public:
    explicit ListLock(const QString &path) : lock_(path + lockSuffix) { held_ = lock_.tryLock(5000); }
    bool held() const { return held_; }

private:
    QLockFile lock_;
    bool held_ = false;
};

}  // namespace

kz::print::Failure sendPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId,
                           const std::function<void()> &handing)
{
    const kz::print::Failure failed = kz::print::printPdf(pdf, printer, copies, title, jobId, handing);
    if (failed.inDoubt && jobId > 0)
        keepInDoubt(jobId);
    return failed;
}

void keepInDoubt(int jobId)
{
    const QString path = listPath();
    const ListLock lock(path);
    if (!lock.held())
        return;
    std::vector<int> ids = readList(path);
    if (std::find(ids.begin(), ids.end(), jobId) != ids.end())
        return;
    ids.push_back(jobId);
    if (ids.size() > std::size_t(maxJobsInDoubt))
        ids.erase(ids.begin());
    writeList(path, ids);
}

std::vector<int> jobsInDoubt()
{
    const QString path = listPath();
    // What a helper killed while it wrote the list left is cleared, too.
    if (!QFile::exists(path) && !QFile::exists(freshCopy(path)) && !QFile::exists(path + lockSuffix))
        return {};
    const ListLock lock(path);
    if (!lock.held())
        return {};
    QFile::remove(freshCopy(path));  // none is being written: the lock is ours
    return readList(path);
}

void lookAtJobsInDoubt()
{
    const std::vector<int> asked = jobsInDoubt();
    if (asked.empty())
        return;
    const std::vector<int> left = kz::print::takeBackEmptyJobs(asked);
    const QString path = listPath();
    const ListLock lock(path);
    if (!lock.held())
        return;
    // Those kept meanwhile stay; those settled go.
    std::vector<int> ids = readList(path);
    std::erase_if(ids, [&](int id) {
        return std::find(asked.begin(), asked.end(), id) != asked.end() &&
               std::find(left.begin(), left.end(), id) == left.end();
    });
    writeList(path, ids);
}

}  // namespace kz::printhelper
