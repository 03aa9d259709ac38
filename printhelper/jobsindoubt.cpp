#include "printhelper/jobsindoubt.h"

#include "platform/ipc/instance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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

// A mark as newJobMark() makes it: a UUID URN, no longer than this.
constexpr qsizetype maxMarkBytes = 64;
// What a full list takes, with room to spare: what lies beyond is not read.
constexpr qint64 maxListBytes = maxJobsInDoubt * (2 * maxMarkBytes + 64);
// How long a creation CUPS was silent to is looked for once CUPS answers
// without such a job: it may not have read the request yet.
constexpr qint64 creationLookSeconds = 120;

// One line of the list: a job by its id and mark, or a creation CUPS stayed
// silent to, by its mark and when it was asked for. While the process that
// sends it runs (its owner), only that process settles it.
struct Entry {
    int id = 0;          // a job; 0: a creation
    qint64 since = 0;    // a creation: asked for then (seconds since the epoch)
    QByteArray mark;     // the job's mark (its job-uuid); empty: none (a job an older helper noted)
    QByteArray owner;    // the sending process ("pid:start"); empty: none, left in doubt

    bool sameAs(const Entry &e) const { return id > 0 ? e.id == id : e.id == 0 && e.mark == mark; }
};

bool isMark(const QByteArray &mark) { return mark.startsWith("urn:uuid:") && mark.size() <= maxMarkBytes; }

// This process as an owner: its id and the time it started, so that a later
// process under the same id is not taken for it.
QByteArray processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray text = stat.read(4096);
    // The fields after the name, which ends at the last ')': the start time
    // is the 22nd field, the 20th after it.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

QByteArray thisOwner()
{
    static const QByteArray owner = QByteArray::number(qint64(::getpid())) + ':' + processStart(::getpid());
    return owner;
}

// Whether the entry's sender still runs (and so may still settle it).
bool ownerRuns(const QByteArray &owner)
{
    if (owner.isEmpty())
        return false;
    if (owner == thisOwner())
        return true;
    const qsizetype colon = owner.indexOf(':');
    bool ok = false;
    const qint64 pid = owner.left(colon).toLongLong(&ok);
    if (colon < 0 || !ok || pid <= 0)
        return false;
    // Without its start time (no /proc to read it from), a process under
    // that id is taken for it.
    if (owner.mid(colon + 1).isEmpty())
        return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    const QByteArray start = processStart(pid);
    return !start.isEmpty() && start == owner.mid(colon + 1);
}

// "J <id> <owner> <mark>", "C <since> <owner> <mark>", "-" for no owner or
// mark. A bare id, or "J <id> <owner>", is a job an older helper noted,
// without a mark; a creation it noted by its title alone is passed over, as
// no job can be told its own by that.
QByteArray lineOf(const Entry &e)
{
    const QByteArray owner = e.owner.isEmpty() ? QByteArray("-") : e.owner;
    const QByteArray mark = e.mark.isEmpty() ? QByteArray("-") : e.mark;
    if (e.id > 0)
        return "J " + QByteArray::number(e.id) + ' ' + owner + ' ' + mark + '\n';
    return "C " + QByteArray::number(e.since) + ' ' + owner + ' ' + mark + '\n';
}

std::optional<Entry> readLine(const QByteArray &line)
{
    const QList<QByteArray> f = line.simplified().split(' ');
    bool ok = false;
    Entry e;
    if (f.size() == 1) {
        e.id = f[0].toInt(&ok);
    } else if ((f.size() == 3 || f.size() == 4) && f[0] == "J") {
        e.id = f[1].toInt(&ok);
        e.owner = f[2] == "-" ? QByteArray() : f[2];
        e.mark = f.size() == 4 && f[3] != "-" ? f[3] : QByteArray();
        ok = ok && (e.mark.isEmpty() || isMark(e.mark));
    } else if (f.size() == 4 && f[0] == "C") {
        e.since = f[1].toLongLong(&ok);
        e.owner = f[2] == "-" ? QByteArray() : f[2];
        e.mark = f[3];
        return ok && e.since > 0 && isMark(e.mark) ? std::optional(e) : std::nullopt;
    }
    return ok && e.id > 0 ? std::optional(e) : std::nullopt;
}

// The entries in the file, oldest first; what is no entry is passed over.
std::vector<Entry> readList(const QString &path)
{
    std::vector<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : file.read(maxListBytes).split('\n')) {
        const std::optional<Entry> e = readLine(line);
        if (e && std::none_of(entries.begin(), entries.end(), [&](const Entry &o) { return o.sameAs(*e); }))
            entries.push_back(*e);
    }
    if (entries.size() > std::size_t(maxJobsInDoubt))
        entries.erase(entries.begin(), entries.end() - maxJobsInDoubt);
    return entries;
}

// The fresh copy a new list is written to before it is renamed over the old.
QString freshCopy(const QString &path) { return path + QStringLiteral(".new"); }
const QLatin1String lockSuffix(".lock");

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Makes the folder's entries (a rename, a removal) last through a power cut.
void syncFolder(const QString &path)
{
    const int dir = ::open(QFile::encodeName(path.left(path.lastIndexOf(QLatin1Char('/')))).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Writes the list whole or not at all, and lasting before it is used: a
// fresh file beside it, synced, renamed over it (one a process killed
// meanwhile left is written over by the next, or cleared at the next look).
// An empty list removes the file.
void writeList(const QString &path, const std::vector<Entry> &entries)
{
    if (entries.empty()) {
        QFile::remove(path);
        syncFolder(path);
        return;
    }
    QByteArray text;
    for (const Entry &e : entries)
        text += lineOf(e);
    const QByteArray fresh = QFile::encodeName(freshCopy(path));
    const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(fresh.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(fresh.constData());
        return;
    }
    syncFolder(path);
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

// Changes the list under its lock, at most maxJobsInDoubt entries kept (the
// oldest let go first); written only when changed.
void changeList(const std::function<void(std::vector<Entry> &)> &change)
{
    const QString path = listPath();
    const ListLock lock(path);
    if (!lock.held())
        return;
    std::vector<Entry> entries = readList(path);
    const std::vector<Entry> before = entries;
    change(entries);
    if (entries.size() > std::size_t(maxJobsInDoubt))
        entries.erase(entries.begin(), entries.end() - maxJobsInDoubt);
    const bool same = entries.size() == before.size() &&
                      std::equal(entries.begin(), entries.end(), before.begin(), [](const Entry &a, const Entry &b) {
                          return a.sameAs(b) && a.owner == b.owner;
                      });
    if (!same)
        writeList(path, entries);
}

void removeEntry(std::vector<Entry> &entries, const Entry &e)
{
    std::erase_if(entries, [&](const Entry &o) { return o.sameAs(e); });
}

// The entries as they are now, what a helper killed while writing left
// cleared too; none when the list could not be read (its lock held past the
// wait).
std::optional<std::vector<Entry>> readEntries()
{
    const QString path = listPath();
    if (!QFile::exists(path) && !QFile::exists(freshCopy(path)) && !QFile::exists(path + lockSuffix))
        return std::vector<Entry>{};
    const ListLock lock(path);
    if (!lock.held())
        return std::nullopt;
    QFile::remove(freshCopy(path));  // none is being written: the lock is ours
    return readList(path);
}

}  // namespace

kz::print::Failure sendPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId,
                           const std::function<void()> &handing)
{
    // Noted before CUPS is asked, so that a helper ended meanwhile leaves
    // the job to the next: first the creation, by the mark the job is to
    // bear, then the job from the moment CUPS created it, until CUPS has
    // answered for its document.
    Entry creation;
    creation.since = QDateTime::currentSecsSinceEpoch();
    creation.mark = kz::print::newJobMark();
    creation.owner = thisOwner();
    changeList([&](std::vector<Entry> &entries) { entries.push_back(creation); });
    Entry job;
    job.mark = creation.mark;
    job.owner = thisOwner();
    const kz::print::Failure failed = kz::print::printPdf(
        pdf, printer, copies, title, jobId, handing,
        [&](int id) {
            job.id = id;
            changeList([&](std::vector<Entry> &entries) {
                removeEntry(entries, creation);
                entries.push_back(job);
            });
        },
        creation.mark);
    changeList([&](std::vector<Entry> &entries) {
        if (job.id > 0)
            removeEntry(entries, creation);
        const Entry &mine = job.id > 0 ? job : creation;
        if (!failed.inDoubt) {
            removeEntry(entries, mine);
            return;
        }
        // Left in doubt, it is any helper's to take back from now on.
        bool kept = false;
        for (Entry &e : entries)
            if (e.sameAs(mine)) {
                e.owner.clear();
                kept = true;
            }
        if (!kept) {
            entries.push_back(mine);
            entries.back().owner.clear();
        }
    });
    return failed;
}

void lookAtJobsInDoubt()
{
    // A list it cannot read now (its lock held past the wait) is left as it
    // is, for the next look.
    const std::vector<Entry> entries = readEntries().value_or(std::vector<Entry>{});
    // Those a running helper is sending are its own to settle.
    std::vector<kz::print::OwnJob> asked;
    std::vector<Entry> creations;
    for (const Entry &e : entries) {
        if (ownerRuns(e.owner))
            continue;
        if (e.id > 0)
            asked.push_back({e.id, e.mark});
        else
            creations.push_back(e);
    }
    if (asked.empty() && creations.empty())
        return;
    const std::vector<int> left = kz::print::takeBackEmptyJobs(asked);
    std::vector<Entry> settled;
    for (const kz::print::OwnJob &j : asked)
        if (std::find(left.begin(), left.end(), j.id) == left.end()) {
            Entry e;
            e.id = j.id;
            settled.push_back(e);
        }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const Entry &c : creations) {
        const std::optional<bool> found = kz::print::takeBackMarkedJob(c.mark);
        // CUPS answered: found (and taken back, or let go), or not made
        // once it has had the time to read what it was sent.
        if (found && (*found || now - c.since > creationLookSeconds))
            settled.push_back(c);
    }
    // Those noted meanwhile stay; those settled go.
    changeList([&](std::vector<Entry> &list) {
        for (const Entry &e : settled)
            removeEntry(list, e);
    });
}

}  // namespace kz::printhelper
