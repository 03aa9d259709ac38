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

}  // namespace

QString run(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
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
    const QString said = run(QStringLiteral("lpadmin"),
                             {"-p", name_, "-E", "-v", "cups-pdf:/", "-P", ppd, "-o", "pdftops-renderer-default=pdftocairo"},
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
    // A folder that the filters (user lp) can pass through.
    serverDir_ = QDir::temp().absoluteFilePath(QStringLiteral("kz-cups-%1").arg(::getpid()));
    QDir(serverDir_).removeRecursively();
    for (const char *sub : {"spool", "cache", "state", "tmp", "log"})
        QDir().mkpath(serverDir_ + "/" + sub);
    QFile::setPermissions(serverDir_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(serverDir_ + "/tmp", QFile::permissions(serverDir_) | QFile::WriteGroup | QFile::WriteOther);
    const QString socket = serverDir_ + "/cups.sock";
    // Its jobs are numbered from a range of this process's own: cups-pdf
    // names the files of every server's jobs in one folder by job id, and a
    // server numbering from 1 would write another run's names.
    const qint64 firstJob = qint64(::getpid() % 200000) * 10000 + 1;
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
        for (const QString &pdf : ownPdfs(false))
            QFile::remove(pdf);
        run(QStringLiteral("lpadmin"), {"-x", name_});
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
    }
    cupsFreeJobs(n, jobs);
    return out;
}

QStringList Queue::ownPdfs(bool doneOnly) const
{
    const Jobs mine = jobs();
    const QSet<int> &wanted = doneOnly ? mine.done : mine.all;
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
    QSet<QString> out;
    for (const QString &pdf : ownPdfs(false))
        out.insert(stamped(QFileInfo(pdf)));
    return out;
}

QStringList Queue::waitForPdfs(const QSet<QString> &before, int count, int timeoutMs) const
{
    QStringList found;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        found.clear();
        // A job done has its file written whole.
        for (const QString &pdf : ownPdfs(true)) {
            const QFileInfo f(pdf);
            if (f.size() > 0 && !before.contains(stamped(f)))
                found << pdf;
        }
        if (found.size() >= count || deadline.hasExpired())
            break;
        QThread::msleep(200);
    }
    // Jobs are numbered in the order they were sent.
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        return jobOf(QFileInfo(a).fileName()) < jobOf(QFileInfo(b).fileName());
    });
    return found;
}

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
