#include "cupspdf.h"

#include "printhelper/server.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kz::cupspdf {

namespace {

const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

bool serverAnswers()
{
    int cancel = 0;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 1500,
                                &cancel);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

// Where cups-pdf writes the jobs of a user it does not know.
QString anonymousFolder()
{
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray &line : conf.readAll().split('\n'))
            if (line.startsWith("AnonDirName"))
                return QString::fromUtf8(line.mid(11).trimmed());
    return QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
}

// A PDF as pdfs() lists it: its name with its time of change.
QString stamped(const QFileInfo &f)
{
    return f.fileName() + QLatin1Char('\t') + QString::number(f.lastModified().toMSecsSinceEpoch());
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The first folder between / and path that user lp (whom cupsd runs the
// print filters as) cannot pass through; empty when there is none.
QString closedToLp(const QString &path)
{
    const passwd *lp = ::getpwnam("lp");
    if (!lp)
        return QString();
    QString at;
    for (const QString &part : QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at += QLatin1Char('/') + part;
        struct stat st {};
        if (::stat(QFile::encodeName(at).constData(), &st) != 0)
            break;  // made later, open to it
        const mode_t need = st.st_uid == lp->pw_uid ? S_IXUSR : st.st_gid == lp->pw_gid ? S_IXGRP : S_IXOTH;
        if (!(st.st_mode & need))
            return at;
    }
    return QString();
}

}  // namespace

qint64 reserveJobRange()
{
    // As many ranges as CUPS's job ids hold.
    constexpr qint64 jobRanges = 2147483647 / jobsPerRange;
    // Machine-wide places writable by root alone first: only root runs a
    // cupsd of its own.
    for (const char *path : {"/run/kz-cupspdf-job-ranges", "/var/tmp/kz-cupspdf-job-ranges"}) {
        const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            continue;
        }
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        const qint64 range = n > 0 ? std::max<qint64>(0, QByteArray(text, int(n)).trimmed().toLongLong()) % jobRanges : 0;
        const QByteArray next = QByteArray::number((range + 1) % jobRanges) + '\n';
        const bool kept =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, next.constData(), size_t(next.size()), 0) == next.size();
        ::close(fd);  // the lock with it
        if (kept)
            return range * jobsPerRange + 1;
    }
    return 0;
}

namespace {

// A program run to its end (at most a minute) in the environment given.
QString runIn(const QProcessEnvironment &environment, const QString &program, const QStringList &args, int *exitCode)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// lpadmin, as the user this process runs as: not as the unknown user that
// CUPS_USER names for the queue's jobs once a queue was started, whom CUPS
// refuses to administer.
QString admin(const QStringList &args, int *exitCode = nullptr)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CUPS_USER"));
    return runIn(environment, QStringLiteral("lpadmin"), args, exitCode);
}

}  // namespace

QString run(const QString &program, const QStringList &args, int *exitCode)
{
    return runIn(QProcessEnvironment::systemEnvironment(), program, args, exitCode);
}

QString pdfText(const QString &pdf, bool raw)
{
    return run(QStringLiteral("pdftotext"), {raw ? QStringLiteral("-raw") : QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

Queue::Queue() : name_(QStringLiteral("KZ_Test_PDF_%1").arg(::getpid())) {}

Queue::~Queue() { stop(); }

Queue::Started Queue::start(const QString &workFolder)
{
    reason_.clear();
    if (::geteuid() != 0 && !serverAnswers()) {
        // cups-pdf runs as root under cupsd; a cupsd of our own cannot give it that.
        reason_ = QStringLiteral("no CUPS server answers and, not being root, this program cannot run cupsd with "
                                 "the cups-pdf backend");
        return Started::CannotRun;
    }
    if (!QFileInfo(ppd).isFile()) {
        reason_ = QStringLiteral("printer-driver-cups-pdf is not installed (no %1): scripts/deps.sh --test installs it").arg(ppd);
        return Started::Failed;
    }
    // As root, always a cupsd of our own (beside any other, on its own
    // socket): it keeps the files it was sent. Otherwise the running one.
    if (::geteuid() == 0 && !startOwnServer())
        return reason_.startsWith(QStringLiteral("cupsd")) ? Started::CannotRun : Started::Failed;
    int code = 0;
    const QString said = admin({"-p", name_, "-E", "-v", "cups-pdf:/", "-P", ppd, "-o", "pdftops-renderer-default=pdftocairo"},
                             &code);
    if (code != 0) {
        reason_ = QStringLiteral("lpadmin could not add the queue: ") + said;
        return Started::Failed;
    }
    queueAdded_ = true;

    // The font configuration (see the header) and an unknown job user, so
    // cups-pdf writes into its anonymous folder.
    QDir().mkpath(workFolder);
    QByteArray conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const char *family : {"宋体", "黑体", "SimSun", "SimHei"})
        conf += QByteArray("  <match target=\"pattern\"><test name=\"family\"><string>") + family +
                "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
                "<string>WenQuanYi Zen Hei</string></edit></match>\n";
    conf += "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n";
    const QString fonts = workFolder + QStringLiteral("/fonts.conf");
    if (!writeFile(fonts, conf)) {
        reason_ = QStringLiteral("cannot write ") + fonts;
        return Started::Failed;
    }
    qputenv("FONTCONFIG_FILE", fonts.toUtf8());
    qputenv("CUPS_USER", "kz-print-test-nobody");
    return Started::Ready;
}

bool Queue::startOwnServer()
{
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/usr/bin"});
    if (cupsd.isEmpty()) {
        reason_ = QStringLiteral("cupsd is not installed");
        return false;
    }
    // A folder that the filters (user lp) can pass through: they read the
    // jobs' files from its spool. One that they cannot reach fails every
    // job; that is said at once.
    serverDir_ = QDir::temp().absoluteFilePath(QStringLiteral("kz-cups-%1").arg(::getpid()));
    if (const QString closed = closedToLp(serverDir_); !closed.isEmpty()) {
        reason_ = QStringLiteral("the temporary folder %1 (TMPDIR) is closed to user lp, who runs the print filters "
                                 "of our cupsd and must read its spool below it (a folder made by mktemp -d is); "
                                 "open it to others (chmod o+x %1) or use another TMPDIR")
                      .arg(closed);
        serverDir_.clear();
        return false;
    }
    QDir(serverDir_).removeRecursively();
    for (const char *sub : {"spool", "cache", "state", "tmp", "log"})
        QDir().mkpath(serverDir_ + "/" + sub);
    QFile::setPermissions(serverDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(serverDir_ + "/tmp", QFile::permissions(serverDir_) | QFile::WriteGroup | QFile::WriteOther);
    const QString socket = serverDir_ + "/cups.sock";
    // Its jobs are numbered from a range of this run's own: cups-pdf names
    // the files of every server's jobs in one folder by job id, and a server
    // numbering from 1 would write another run's names.
    const qint64 firstJob = reserveJobRange();
    if (firstJob <= 0) {
        reason_ = QStringLiteral("no range of job numbers could be reserved (in /run or /var/tmp)");
        return false;
    }
    const bool written =
        writeFile(serverDir_ + "/cupsd.conf",
                  ("Listen " + socket + "\nWebInterface No\nBrowsing No\nLogLevel info\nPreserveJobFiles Yes\n"
                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                      .toUtf8()) &&
        writeFile(serverDir_ + "/cups-files.conf",
                  ("ServerRoot " + serverDir_ + "\nRequestRoot " + serverDir_ + "/spool\nCacheDir " + serverDir_ +
                   "/cache\nStateDir " + serverDir_ + "/state\nTempDir " + serverDir_ + "/tmp\nAccessLog " + serverDir_ +
                   "/log/access_log\nErrorLog " + serverDir_ + "/log/error_log\nPageLog " + serverDir_ + "/log/page_log\n")
                      .toUtf8()) &&
        writeFile(serverDir_ + "/cache/job.cache", QStringLiteral("NextJobId %1\n").arg(firstJob).toUtf8());
    if (!written) {
        reason_ = QStringLiteral("cannot write the server configuration in ") + serverDir_;
        return false;
    }
    server_ = new QProcess;
    server_->setProcessChannelMode(QProcess::MergedChannels);
    server_->start(cupsd, {"-f", "-c", serverDir_ + "/cupsd.conf", "-s", serverDir_ + "/cups-files.conf"});
    if (!server_->waitForStarted(10000)) {
        reason_ = QStringLiteral("cupsd cannot run: ") + server_->errorString();
        stopOwnServer();
        return false;
    }
    qputenv("CUPS_SERVER", socket.toUtf8());
    cupsSetServer(socket.toUtf8().constData());
    QDeadlineTimer deadline(15000);
    while (!serverAnswers() && !deadline.hasExpired() && server_->state() == QProcess::Running)
        QThread::msleep(100);
    if (!serverAnswers()) {
        QFile log(serverDir_ + "/log/error_log");
        reason_ = QStringLiteral("cupsd cannot run: ") + QString::fromLocal8Bit(server_->readAll()) +
                  (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
        stopOwnServer();
        return false;
    }
    return true;
}

void Queue::stopOwnServer()
{
    if (server_) {
        server_->terminate();
        if (!server_->waitForFinished(10000))
            server_->kill();
        server_->waitForFinished(5000);
        delete server_;
        server_ = nullptr;
    }
    if (!serverDir_.isEmpty())
        QDir(serverDir_).removeRecursively();
    serverDir_.clear();
}

void Queue::stop()
{
    if (queueAdded_) {
        // Ours left untaken (a test that failed half-way); nobody else's.
        for (const QString &pdf : ownPdfs(jobs().all))
            QFile::remove(pdf);
        admin({"-x", name_});
    }
    queueAdded_ = false;
    stopOwnServer();
}

QString Queue::folder() { return anonymousFolder(); }

int Queue::jobOf(const QString &fileName)
{
    // cups-pdf labels a file with its job after the title or before it.
    static const QRegularExpression label(QStringLiteral("(?:-job_(\\d+)\\.pdf$|^job_(\\d+)-)"));
    const QRegularExpressionMatch m = label.match(fileName);
    if (!m.hasMatch())
        return 0;
    return (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
}

Queue::Jobs Queue::jobs() const
{
    Jobs out;
    if (!queueAdded_)
        return out;
    cups_job_t *jobs = nullptr;
    const QByteArray queue = name_.toUtf8();
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i) {
        out.all.insert(jobs[i].id);
        if (jobs[i].state == IPP_JSTATE_COMPLETED)
            out.done.insert(jobs[i].id);
        else if (jobs[i].state >= IPP_JSTATE_STOPPED)
            out.unprinted.insert(jobs[i].id);  // stopped, cancelled or aborted: no PDF comes
    }
    cupsFreeJobs(n, jobs);
    return out;
}

QStringList Queue::ownPdfs(const QSet<int> &wanted)
{
    QStringList out;
    if (wanted.isEmpty())
        return out;
    const QString dir = anonymousFolder();
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files))
        if (wanted.contains(jobOf(name)))
            out << dir + QLatin1Char('/') + name;
    return out;
}

QSet<QString> Queue::pdfs() const
{
    // A server of our own may number a job as an earlier run's did: a file
    // left by that run and written again counts as new with its new time.
    const Jobs mine = jobs();
    told_ += mine.unprinted;  // not news to a wait that starts from here
    QSet<QString> out;
    for (const QString &pdf : ownPdfs(mine.all))
        out.insert(stamped(QFileInfo(pdf)));
    return out;
}

QString Queue::whyUnprinted(int job) const
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(job).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t *answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QStringList said;
    for (const char *name : {"job-state", "job-state-reasons", "job-printer-state-message"}) {
        ipp_attribute_t *a = answer ? ippFindAttribute(answer, name, IPP_TAG_ZERO) : nullptr;
        if (!a)
            continue;
        QStringList values;
        for (int i = 0; i < ippGetCount(a); ++i) {
            if (ippGetValueTag(a) == IPP_TAG_ENUM)
                values << QString::fromUtf8(ippEnumString(name, ippGetInteger(a, i)));
            else
                values << QString::fromUtf8(ippGetString(a, i, nullptr));
        }
        said << values.join(QLatin1Char(','));
    }
    ippDelete(answer);
    QString why = QStringLiteral("job %1 of %2 was not printed: %3").arg(job).arg(name_, said.join(QStringLiteral("; ")));
    // Our own server's log has the filters' own words.
    QFile log(serverDir_ + QStringLiteral("/log/error_log"));
    if (!serverDir_.isEmpty() && log.open(QIODevice::ReadOnly)) {
        static const QRegularExpression telling(QStringLiteral("^E |denied|unable|error|stopped with status|crashed"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QString mark = QStringLiteral("[Job %1] ").arg(job);
        QStringList lines;
        for (const QString &line : QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n')))
            if (line.contains(mark) && line.contains(telling) && !line.contains(QStringLiteral("with no errors")))
                lines << line.section(mark, 1);
        if (!lines.isEmpty())
            why += QStringLiteral("\n  ") + lines.mid(std::max<qsizetype>(0, lines.size() - 8)).join(QStringLiteral("\n  "));
    }
    return why;
}

QString Queue::printerStopped() const
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/printers/%1").arg(name_).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ipp_t *answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString why;
    ipp_attribute_t *state = answer ? ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM) : nullptr;
    if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
        ipp_attribute_t *message = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT);
        why = QStringLiteral("the printer %1 has stopped: %2")
                  .arg(name_, message ? QString::fromUtf8(ippGetString(message, 0, nullptr)) : QString());
    }
    ippDelete(answer);
    return why;
}

QStringList Queue::waitForPdfs(const QSet<QString> &before, int count, int timeoutMs) const
{
    failure_.clear();
    QStringList found;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        found.clear();
        const Jobs mine = jobs();
        // A job done has its file written whole.
        for (const QString &pdf : ownPdfs(mine.done)) {
            const QFileInfo f(pdf);
            if (f.size() > 0 && !before.contains(stamped(f)))
                found << pdf;
        }
        if (found.size() >= count || deadline.hasExpired())
            break;
        // A job CUPS gave up, or a printer it stopped, brings no PDF however
        // long one waits.
        QStringList why;
        for (const int job : mine.unprinted - told_)
            why << whyUnprinted(job);
        told_ += mine.unprinted;
        if (why.isEmpty() && !(mine.all - mine.done - mine.unprinted).isEmpty())
            if (const QString stopped = printerStopped(); !stopped.isEmpty())
                why << stopped;
        if (!why.isEmpty()) {
            failure_ = why.join(QLatin1Char('\n'));
            std::fprintf(stderr, "cups-pdf queue: %s\n", failure_.toLocal8Bit().constData());
            break;
        }
        QThread::msleep(200);
    }
    // Jobs are numbered in the order they were sent.
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        return jobOf(QFileInfo(a).fileName()) < jobOf(QFileInfo(b).fileName());
    });
    return found;
}

bool Queue::setState(const QString &tool, const QStringList &args) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CUPS_USER"));  // as admin() does
    int code = 0;
    runIn(environment, tool, args + QStringList{name_}, &code);
    return code == 0;
}

bool Queue::pause(const QString &reason) { return setState(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), reason}); }

bool Queue::resume() { return setState(QStringLiteral("cupsenable"), {}); }

bool Queue::reject(const QString &reason)
{
    return setState(QStringLiteral("cupsreject"), reason.isEmpty() ? QStringList{} : QStringList{"-r", reason});
}

bool Queue::accept() { return setState(QStringLiteral("cupsaccept"), {}); }

QList<int> Queue::jobIds() const
{
    QList<int> ids = jobs().all.values();
    std::sort(ids.begin(), ids.end());
    return ids;
}

QStringList Queue::received(int count) const
{
    if (serverDir_.isEmpty())
        return {};
    const QFileInfoList sent = QDir(serverDir_ + "/spool").entryInfoList({QStringLiteral("d*-001")}, QDir::Files, QDir::Time);
    QStringList out;
    for (int k = std::min<int>(count, int(sent.size())) - 1; k >= 0; --k)
        out << sent[k].absoluteFilePath();
    return out;
}

TestStart startForTests(Queue &queue, const QString &workFolder)
{
    TestStart out;
    switch (queue.start(workFolder)) {
    case Queue::Started::Ready:
        break;
    case Queue::Started::CannotRun:
        out.skipReason = queue.reason().toStdString();
        break;
    case Queue::Started::Failed:
        out.setupFailure = queue.reason().toStdString();
        break;
    }
    return out;
}

bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the program's name in parentheses.
    return !stat.readAll().split(')').value(1).trimmed().startsWith('Z');
}

std::vector<qint64> processes(const std::function<bool(const QList<QByteArray> &args)> &wanted)
{
    std::vector<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // Each argument ends with a zero byte: the piece after the last is none.
        QList<QByteArray> args = cmdline.readAll().split('\0');
        if (!args.isEmpty() && args.back().isEmpty())
            args.pop_back();
        if (wanted(args) && alive(pid))
            found.push_back(pid);
    }
    return found;
}

void endHelpers(const QString &programFolder, int graceMs)
{
    if (programFolder.isEmpty())
        return;
    const QByteArray helper = QFile::encodeName(programFolder + QStringLiteral("/Velpa.dat"));
    // The helpers of the folder: those with a job, and the print servers
    // (started with the one argument serveArgument).
    const QList<QByteArray> server{helper, QByteArray(kz::printhelper::serveArgument)};
    const auto isJob = [&](const QList<QByteArray> &a) { return a.value(0) == helper && a != server; };
    const auto isServer = [&](const QList<QByteArray> &a) { return a == server; };
    QDeadlineTimer deadline(graceMs);
    for (std::vector<qint64> jobs = processes(isJob); !jobs.empty(); jobs = processes(isJob)) {
        if (deadline.hasExpired()) {
            for (qint64 pid : jobs)
                ::kill(pid_t(pid), SIGKILL);
            break;
        }
        QThread::msleep(200);
    }
    // A server waits for the next job a while: asked to end, it ends its
    // LibreOffice and removes its folder.
    for (qint64 pid : processes(isServer))
        ::kill(pid_t(pid), SIGTERM);
    QDeadlineTimer serversEnd(10000);
    for (std::vector<qint64> servers = processes(isServer); !servers.empty(); servers = processes(isServer)) {
        if (serversEnd.hasExpired()) {
            for (qint64 pid : servers)
                ::kill(pid_t(pid), SIGKILL);
            break;
        }
        QThread::msleep(50);
    }
}

}  // namespace kz::cupspdf
