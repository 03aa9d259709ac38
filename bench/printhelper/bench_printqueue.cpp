// Print jobs through the real helper (Velpa.dat) to a CUPS queue of the
// cups-pdf printer, timed from the start of the Velpa that gets the job
// until its document is listed in the printer's queue:
//   - the first check-in sheet, which starts the print server and its
//     LibreOffice (no limit);
//   - with the server ended and then held warm as Kavora's competition
//     window holds it (Velpa.dat --warm): the first check-in sheet once its
//     LibreOffice has settled (limit 2000 ms), and one after a pause longer
//     than the server's idle time (limit 2000 ms); and what the warm server
//     takes in memory (its processes' proportional share, no limit);
//   - each check-in sheet after it (limit 2000 ms);
//   - the certificates of a job of six: the first (limit 2000 ms, as a
//     check-in sheet), and each one after the first, from the one before it
//     (limit 1000 ms).
// At the end the printer must have written every document.
#include "benchmeet.h"
#include "benchoptions.h"
#include "cupspdf.h"
#include "printwire/envelope.h"
#include "printwire/scrambler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨");

// A 100 m final of two heats of eight on the lanes sheet.
QString checkInJob(const QString &printer, int run)
{
    kz::printwire::JobWriter job(kz::printwire::checkInKind);
    const QStringList fields{"1", "8", "2", "1", "初中组 男子 100米 决赛", "秒", "1", printer, "实验中学 秋季运动会",
                             "0", "0", "0", "0", "0", "0", "0"};
    for (const QString &f : fields)
        job.field(f);
    job.closeHeader();
    for (int h = 0; h < 2; ++h) {
        job.record();
        for (int k = 1; k <= 8; ++k)
            job.item({QString::number(k), QStringLiteral("初一(%1)班").arg(k % 6 + 1),
                      QStringLiteral("%1").arg(run * 100 + h * 8 + k, 4, 10, QLatin1Char('0')),
                      family[(run + h + k) % family.size()] + QStringLiteral("小明")});
    }
    return kz::printwire::scramble(job.text()).text;
}

QString certificateJob(const QString &printer, int count, int templateNumber)
{
    kz::printwire::JobWriter job(kz::printwire::certificateKind);
    for (const QString &f : {QStringLiteral("秋季田径运动会"), QStringLiteral("实验中学"), QStringLiteral("1"), printer,
                             QString::number(templateNumber), QStringLiteral("1"), QStringLiteral("100米"),
                             QStringLiteral("男子"), QStringLiteral("初中"), QStringLiteral("0")})
        job.field(f);
    job.closeHeader();
    for (int k = 0; k < count; ++k) {
        job.record();
        job.endedCells({QStringLiteral("初一"), QStringLiteral("初一(%1)班").arg(k % 6 + 1),
                        family[k % family.size()] + QStringLiteral("小明"), QStringLiteral("12.%1秒").arg(k),
                        QString::number(k + 1), QStringLiteral("男子")});
    }
    return kz::printwire::scramble(job.text()).text;
}

// The processes of the print server with the work folders in tmp: the
// server, its LibreOffice and the bridge to it.
std::vector<qint64> serverProcesses(const QString &velpa, const QString &tmp)
{
    const QByteArray program = QFile::encodeName(velpa), folders = QFile::encodeName(tmp);
    return kz::cupspdf::processes([&](const QList<QByteArray> &a) {
        return (a.size() == 2 && a[0] == program && a[1] == "--serve") || a.join(' ').contains(folders);
    });
}

// CPU time of a process in clock ticks (-1 when it is gone).
long cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLong() + fields[12].toLong() : -1;
}

// Waits until the server's LibreOffice runs and has settled (under 30 ms of
// CPU in a second): what a teacher finds who opens the window and then prints.
bool waitForSettledOffice(const QString &tmp, int ms)
{
    const QByteArray folders = QFile::encodeName(tmp);
    const QDeadlineTimer deadline(ms);
    qint64 pid = 0;
    long ticks = -1;
    QElapsedTimer still;
    still.start();
    while (!deadline.hasExpired()) {
        const std::vector<qint64> offices = kz::cupspdf::processes([&](const QList<QByteArray> &a) {
            return !a.isEmpty() && a[0].endsWith("soffice.bin") && a.join(' ').contains(folders);
        });
        if (offices.size() == 1) {
            const long now = cpuTicks(offices[0]);
            if (offices[0] != pid || now - ticks > 3) {
                pid = offices[0];
                ticks = now;
                still.restart();
            } else if (still.elapsed() >= 1000) {
                return true;
            }
        }
        QThread::msleep(100);
    }
    return false;
}

// The proportional share of memory (PSS) of the processes, in MiB.
double pssMiB(const std::vector<qint64> &pids)
{
    double kib = 0;
    for (const qint64 pid : pids) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("Pss:"))
                kib += line.mid(4).trimmed().split(' ').value(0).toDouble();
    }
    return kib / 1024;
}

class Bench {
public:
    Bench(kz::cupspdf::Queue &queue, const QString &velpa) : queue_(queue), velpa_(velpa)
    {
        const QList<int> ids = queue_.jobIds();
        seen_ = QSet<int>(ids.begin(), ids.end());
    }

    // Starts a Velpa with the job.
    void send(const QString &job)
    {
        client_ = std::make_unique<QProcess>();
        client_->start(velpa_, {job});
        client_->waitForStarted(10000);
    }
    // Waits for the next job the queue lists; false when none comes in time.
    bool nextInQueue(int ms = 300000)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            for (const int id : queue_.jobIds())
                if (!seen_.contains(id)) {
                    seen_.insert(id);
                    ++documents_;
                    return true;
                }
            QThread::msleep(2);
        }
        return false;
    }
    // The Velpa ended well.
    bool ended()
    {
        if (!client_->waitForFinished(300000) || client_->exitCode() != 0) {
            std::fprintf(stderr, "Velpa: %s\n", client_->readAllStandardError().constData());
            return false;
        }
        return true;
    }
    int documents() const { return documents_; }

private:
    kz::cupspdf::Queue &queue_;
    QString velpa_;
    QSet<int> seen_;
    std::unique_ptr<QProcess> client_;
    int documents_ = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times print jobs through the real print helper to a "
                                                        "cups-pdf queue, from the start of the helper until\n"
                                                        "its document is listed in the printer's queue."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    // The Velpas it starts show a box only on a failure; none needs a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Folders of our own: the print server of this run is ours alone.
    QTemporaryDir home;
    for (const char *sub : {"runtime", "tmp", "program", "fonts"})
        QDir().mkpath(home.filePath(QString::fromLatin1(sub)));
    QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home.filePath("runtime").toUtf8());
    const QString program = home.filePath("program");
    QFile::link(QStringLiteral(KZ_PROGRAM_DIR) + "/Velpa.dat", program + "/Velpa.dat");

    kz::cupspdf::Queue queue;
    if (queue.start(home.filePath("fonts")) != kz::cupspdf::Queue::Started::Ready) {
        std::printf("check-in sheet, job to the printer's queue: not measured: %s\n", qPrintable(queue.reason()));
        return 0;
    }
    qputenv("TMPDIR", home.filePath("tmp").toUtf8());
    const QSet<QString> pdfsBefore = queue.pdfs();
    Bench bench(queue, program + "/Velpa.dat");
    bool ok = true;

    QElapsedTimer first;
    first.start();
    bench.send(checkInJob(queue.name(), 0));
    ok = bench.nextInQueue() && bench.ended() && ok;
    std::printf("first check-in sheet, the print server and its LibreOffice started, job to the printer's queue: "
                "%.0f ms (no limit)\n",
                kz::bench::msSince(first));

    // Kavora's competition window opens: the server is held warm from then
    // on. Its first sheet, and one after a pause longer than its idle time.
    kz::cupspdf::endHelpers(program);
    qputenv("KZ_VELPA_IDLE_MS", "3000");
    QProcess holder;
    holder.start(program + "/Velpa.dat", {kz::printwire::warmArgument, QString::number(QCoreApplication::applicationPid())});
    ok = holder.waitForStarted(10000) && waitForSettledOffice(home.filePath("tmp"), 300000) && ok;
    const std::vector<qint64> warmProcesses = serverProcesses(program + "/Velpa.dat", home.filePath("tmp"));
    std::printf("print server kept warm: %.0f MiB in %d processes (proportional share; server, LibreOffice, bridge; "
                "no limit), holder %.0f MiB\n",
                pssMiB(warmProcesses), int(warmProcesses.size()), pssMiB({holder.processId()}));
    kz::bench::Timings warmFirst(QStringLiteral("first check-in sheet of the day, server kept warm, job to the printer's queue"),
                                 2000);
    kz::bench::Timings afterPause(
        QStringLiteral("check-in sheet after a pause longer than the server's idle time, kept warm, job to the printer's queue"),
        2000);
    for (int run = 0; run < 3 && ok; ++run) {
        if (run > 0) {
            // Another day: the server ended, the window opened again.
            holder.kill();
            holder.waitForFinished(5000);
            kz::cupspdf::endHelpers(program);
            holder.start(program + "/Velpa.dat",
                         {kz::printwire::warmArgument, QString::number(QCoreApplication::applicationPid())});
            ok = holder.waitForStarted(10000) && waitForSettledOffice(home.filePath("tmp"), 300000);
        }
        ok = ok && warmFirst.time([&] {
                       bench.send(checkInJob(queue.name(), 20 + run));
                       return bench.nextInQueue();
                   }) &&
             bench.ended();
        QThread::msleep(4000);
        ok = ok && afterPause.time([&] {
                       bench.send(checkInJob(queue.name(), 30 + run));
                       return bench.nextInQueue();
                   }) &&
             bench.ended();
    }
    warmFirst.report();
    afterPause.report();
    ok = ok && warmFirst.withinLimit() && afterPause.withinLimit();

    kz::bench::Timings sheets(QStringLiteral("check-in sheet, job to the printer's queue"), 2000);
    for (int run = 1; run <= 10 && ok; ++run) {
        ok = sheets.time([&] {
                 bench.send(checkInJob(queue.name(), run));
                 return bench.nextInQueue();
             }) &&
             bench.ended();
    }
    sheets.report();
    ok = ok && sheets.withinLimit();

    std::vector<double> firstCertificates, laterCertificates;
    for (int templateNumber : {1, 2, 1}) {
        QElapsedTimer t;
        t.start();
        bench.send(certificateJob(queue.name(), 6, templateNumber));
        for (int k = 0; k < 6 && ok; ++k) {
            ok = bench.nextInQueue();
            (k == 0 ? firstCertificates : laterCertificates).push_back(kz::bench::msSince(t));
            t.restart();
        }
        ok = ok && bench.ended();
    }
    kz::bench::report("first certificate of a job, job to the printer's queue", firstCertificates, 2000);
    kz::bench::report("certificate after the first, job to the printer's queue", laterCertificates, 1000);
    ok = ok && kz::bench::median(firstCertificates) < 2000 && kz::bench::median(laterCertificates) < 1000;

    // The printer writes every document it was sent.
    const int printed = int(queue.waitForPdfs(pdfsBefore, bench.documents(), 300000).size());
    std::printf("documents in the queue: %d, printed by the printer: %d\n", bench.documents(), printed);
    ok = ok && printed == bench.documents();
    holder.kill();
    holder.waitForFinished(5000);
    kz::cupspdf::endHelpers(program);
    return ok ? 0 : 1;
}
