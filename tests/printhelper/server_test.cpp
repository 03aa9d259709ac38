// Velpa's print server with a real LibreOffice and a CUPS queue of the
// cups-pdf printer: jobs handed to one server share its LibreOffice; it ends
// when idle; signalled to end, it ends its LibreOffice and removes its
// folder; killed outright, its LibreOffice dies with it and the next server
// sweeps its folder; a job whose sender was killed is left unprinted. And a
// certificate job that stops part-way on this queue says how far it came; a
// server killed or ended mid-job leaves its jobs to the next; a LibreOffice
// start again that hangs is told in the sender's box, and the holder tells
// of that job's wait; a job that waited for such a start is told with it; a
// job whose printer takes nothing is not held for a start, and one that
// comes while CUPS hangs up is left for its turn.
#include "certificatejob.h"
#include "cupspdf.h"
#include "cupspdfsuite.h"
#include "fakecups.h"
#include "platform/print/render.h"
#include "printhelper/certificates.h"
#include "printhelper/intake.h"
#include "printhelper/server.h"
#include "printhelper/session.h"
#include "printwire/envelope.h"
#include "printwire/scrambler.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace server_test {
namespace {

// A check-in job of the trials layout (its sheets print turned) for printer,
// as Velpa gets it (scrambled), or as the print session takes it.
QString plainCheckInJob(const QString &printer, const QString &name)
{
    kz::printwire::JobWriter job(kz::printwire::checkInKind);
    const QStringList fields{"3", "8", "1", "2", "初中组 男子 跳远 决赛", "米", "1", printer, "实验中学 秋季运动会",
                             "0", "0", "0", "0", "0", "0", "0"};
    for (const QString &f : fields)
        job.field(f);
    job.closeHeader();
    job.record();
    job.item({"1", "初一(1)班", "001", name});
    job.item({"2", "初一(2)班", "002", QStringLiteral("李四")});
    return job.text();
}

QString checkInJob(const QString &printer, const QString &name)
{
    return kz::printwire::scramble(plainCheckInJob(printer, name)).text;
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// What a Velpa has written on its standard error (its words go there
// before its box) once it holds text, waited for up to ms.
QByteArray saidUntil(QProcess &client, const char *text, int ms)
{
    QByteArray said;
    EXPECT_TRUE(waitUntil(
        [&] {
            client.waitForReadyRead(50);
            said += client.readAllStandardError();
            return said.contains(text);
        },
        ms))
        << "waited for " << text << ", heard: " << said.toStdString();
    return said;
}

// The parent of a process; 0 when it is gone.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The state and the parent follow the program's name in parentheses.
    return stat.readAll().split(')').last().trimmed().split(' ').value(1).toLongLong();
}

// The processes whose command line is wanted, less the children of one of
// them that have not yet become the program they start: until then a child
// bears its parent's command line (a server's LibreOffice and its bridge
// share the server's memory until their program runs; LibreOffice's own
// helpers, LibreOffice's), and a count taken then would see two servers.
std::vector<qint64> processes(const std::function<bool(const QList<QByteArray> &args)> &wanted)
{
    const std::vector<qint64> found = kz::cupspdf::processes(wanted);
    std::vector<qint64> own;
    for (const qint64 pid : found)
        if (std::find(found.begin(), found.end(), parentOf(pid)) == found.end())
            own.push_back(pid);
    return own;
}

// A renderer's options with the stand-in office (a bridge that gives an
// empty page for each document), in a work folder of its own.
kz::print::Renderer::Options rendererOn(const kz::test::StandInOffice &office)
{
    kz::print::Renderer::Options o;
    o.workFolder = kz::test::freshDir(QStringLiteral("renderer"));
    o.office = office.office;
    o.pythons = {office.python};
    return o;
}

class VelpaServer : public kz::test::CupsPdfSuite {
protected:
    void SetUp() override
    {
        CupsPdfSuite::SetUp();
        if (!ready())
            return;
        // A temporary folder of the test's own shows the server's folder, and
        // makes the server one of this test alone.
        tmp = kz::test::freshDir(QStringLiteral("tmp"));
        qputenv("TMPDIR", tmp.toUtf8());
        qputenv("KZ_VELPA_IDLE_MS", "600000");
        folder = kz::test::freshDir(QStringLiteral("program"));
        ASSERT_TRUE(QFile::link(kz::test::programDir() + "/Velpa.dat", folder + "/Velpa.dat"));
        velpa = folder + "/Velpa.dat";
    }
    void TearDown() override
    {
        for (auto &c : clients) {
            c->kill();
            c->waitForFinished(5000);
        }
        clients.clear();
        kz::cupspdf::endHelpers(folder);
        qunsetenv("TMPDIR");
        qunsetenv("KZ_VELPA_IDLE_MS");
    }

    // Starts Velpa with a job, as the main program does (to the queue's
    // printer unless another is named).
    QProcess &send(const QString &name, const QString &printer = QString())
    {
        clients.push_back(std::make_unique<QProcess>());
        QProcess &p = *clients.back();
        p.start(velpa, {checkInJob(printer.isEmpty() ? queue->name() : printer, name)});
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }
    static bool ended(QProcess &p, int ms = 240000)
    {
        return p.state() == QProcess::NotRunning || p.waitForFinished(ms);
    }

    std::vector<qint64> servers() const
    {
        const QByteArray program = QFile::encodeName(velpa);
        return processes([&](const QList<QByteArray> &a) { return a.size() == 2 && a[0] == program && a[1] == "--serve"; });
    }
    // The work folders in the test's temporary folder.
    QStringList workFolders() const
    {
        QStringList out;
        for (const QString &name : QDir(tmp).entryList({QStringLiteral("velpa-*")}, QDir::Dirs | QDir::Hidden))
            out << tmp + "/" + name;
        return out;
    }
    static std::vector<qint64> officesOf(const QString &workFolder)
    {
        const QByteArray mark = QFile::encodeName(workFolder);
        return processes([&](const QList<QByteArray> &a) {
            return !a.isEmpty() && a[0].endsWith("soffice.bin") && a.join(' ').contains(mark);
        });
    }
    // Starts a holder, as the competition window does, and waits until it
    // is told of a LibreOffice start under way: it holds the server.
    bool holdUntilToldOfAStart(QProcess &holder)
    {
        holder.start(velpa, {kz::printwire::warmArgument, QString::number(QCoreApplication::applicationPid())});
        EXPECT_TRUE(holder.waitForStarted(10000));
        QByteArray heard;
        qint64 waited = 0;
        int bound = 0;
        const bool told = waitUntil(
            [&] {
                holder.waitForReadyRead(50);
                heard += holder.readAllStandardOutput();
                for (const QByteArray &line : heard.split('\n'))
                    if (kz::printwire::readOfficeStartLine(QString::fromUtf8(line), waited, bound) && bound > 0)
                        return true;
                return false;
            },
            60000);
        EXPECT_TRUE(told) << heard.toStdString();
        return told;
    }
    // Waits for the server's LibreOffice: the job is under way.
    QString folderWithOffice()
    {
        QString found;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const QString &f : workFolders())
                    if (!officesOf(f).empty())
                        found = f;
                return !found.isEmpty();
            },
            120000));
        return found;
    }
    // The names printed since `before`, in the text of the printer's PDFs.
    QString printedSince(const QSet<QString> &before, int count, int ms = 240000)
    {
        QString text;
        const QStringList pdfs = queue->waitForPdfs(before, count, ms);
        EXPECT_EQ(pdfs.size(), count) << queue->failure().toStdString();
        for (const QString &pdf : pdfs) {
            text += kz::cupspdf::pdfText(pdf, true);
            QFile::remove(pdf);
        }
        return text;
    }

    QString tmp, folder, velpa;
    std::vector<std::unique_ptr<QProcess>> clients;
};

// Jobs one after another and two at once share one server and its
// LibreOffice; idle, the server ends and takes both along. Its idle time is
// short, to see that end, so a holder keeps it while the test still has jobs
// to send: otherwise it would end if a busy machine took longer than that to
// start the next Velpas, and they would start another server. Let go, the
// server ends when idle; so too after its last job where none holds it.
TEST_F(VelpaServer, JobsShareOneLibreOfficeAndTheServerEndsWhenIdle)
{
    qputenv("KZ_VELPA_IDLE_MS", "5000");
    QProcess holder;
    ASSERT_TRUE(holdUntilToldOfAStart(holder));
    const QSet<QString> before = queue->pdfs();
    QProcess &first = send(QStringLiteral("张一"));
    const QString work = folderWithOffice();
    ASSERT_TRUE(ended(first));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    // (A new profile has LibreOffice start twice: the one that printed counts.)
    const std::vector<qint64> office = officesOf(work);
    ASSERT_EQ(office.size(), 1u);
    const std::vector<qint64> server = servers();
    ASSERT_EQ(server.size(), 1u);

    // Two more at once: both handed to the same server and its LibreOffice.
    QProcess &second = send(QStringLiteral("王二"));
    QProcess &third = send(QStringLiteral("赵三"));
    ASSERT_TRUE(ended(second) && ended(third));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(third.exitCode(), 0) << third.readAllStandardError().toStdString();
    EXPECT_EQ(servers(), server);
    EXPECT_EQ(officesOf(work), office);
    EXPECT_EQ(workFolders(), QStringList{work});
    const QString printed = printedSince(before, 3);
    for (const char *name : {"张一", "王二", "赵三"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(name))) << name;

    // Let go and idle, it ends, and takes its LibreOffice and its folder along.
    holder.kill();
    holder.waitForFinished(5000);
    EXPECT_TRUE(waitUntil([&] { return servers().empty(); }, 30000));
    EXPECT_EQ(officesOf(work), std::vector<qint64>{});
    EXPECT_EQ(workFolders(), QStringList{});
    for (const QString &f : kz::print::Renderer::strayFiles(work))
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();

    // Unheld, a server ends when idle after its last job (one refused before
    // LibreOffice is needed).
    const QString absent = QStringLiteral("本电脑没有名为“无此打印机”的打印机，未打印。");
    QProcess &last = send(QStringLiteral("钱四"), QStringLiteral("无此打印机"));
    EXPECT_EQ(QString::fromUtf8(saidUntil(last, absent.toUtf8().constData(), 60000)).trimmed(),
              QStringLiteral("Velpa: ") + absent);
    EXPECT_TRUE(waitUntil([&] { return servers().empty(); }, 30000));
    EXPECT_EQ(workFolders(), QStringList{});
}

// TERM, INT or HUP while LibreOffice is busy with a job: the server ends
// LibreOffice, removes its folder and ends; the Velpa that sent the job says
// it was not printed whole.
TEST_F(VelpaServer, EndSignalsEndLibreOfficeAndRemoveTheFolder)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        QProcess &client = send(QStringLiteral("张一"));
        const QString work = folderWithOffice();
        const std::vector<qint64> server = servers();
        ASSERT_EQ(server.size(), 1u);
        ::kill(pid_t(server[0]), sig);
        EXPECT_TRUE(waitUntil([&] { return servers().empty(); }, 15000));
        // Killed, LibreOffice still takes a moment to go (a few hundred
        // milliseconds on a busy machine, and a LibreOffice the server was
        // just starting is killed as the server ends): its end is waited for.
        EXPECT_TRUE(waitUntil([&] { return officesOf(work).empty(); }, 15000)) << "LibreOffice outlived its server";
        EXPECT_FALSE(QFileInfo::exists(work));
        for (const QString &f : kz::print::Renderer::strayFiles(work))
            EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
        // Its message goes to standard error before its box.
        saidUntil(client, "意外结束", 30000);
        client.kill();
        client.waitForFinished(5000);
    }
}

// KILL: nothing can be done on the way out. LibreOffice dies with the server
// all the same; the folder stays until the next server sweeps it, and that
// one prints.
TEST_F(VelpaServer, AKilledServerTakesLibreOfficeAlongAndTheNextSweepsItsFolder)
{
    send(QStringLiteral("张一"));
    const QString work = folderWithOffice();
    const std::vector<qint64> office = officesOf(work);
    const std::vector<qint64> server = servers();
    ASSERT_EQ(server.size(), 1u);
    ::kill(pid_t(server[0]), SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return officesOf(work).empty(); }, 15000)) << "LibreOffice outlived its server";
    EXPECT_TRUE(QFileInfo::exists(work));

    const QSet<QString> before = queue->pdfs();
    QProcess &next = send(QStringLiteral("王二"));
    ASSERT_TRUE(ended(next));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(work));
    for (const QString &f : kz::print::Renderer::strayFiles(work))
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_EQ(workFolders().size(), 1);
    EXPECT_TRUE(printedSince(before, 1).contains(QStringLiteral("王二")));
}

// The Velpa that sent a job is killed before its job is printed: the server
// leaves the job unprinted and goes on with the next.
TEST_F(VelpaServer, AJobWhoseSenderWasKilledIsLeftUnprinted)
{
    const QSet<QString> before = queue->pdfs();
    const qsizetype jobsBefore = queue->jobIds().size();
    QProcess &first = send(QStringLiteral("张一"));
    folderWithOffice();  // LibreOffice is starting: the job is not printed yet
    first.kill();
    first.waitForFinished(5000);
    QProcess &second = send(QStringLiteral("王二"));
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The second's PDF, with the usual time. Had the first been printed, it
    // would have reached the queue before the second: none other came.
    const QStringList pdfs = queue->waitForPdfs(before, 1, 240000);
    ASSERT_EQ(pdfs.size(), 1);
    const QStringList all = queue->waitForPdfs(before, 2, 0);
    QString printed;
    for (const QString &pdf : all) {
        printed += kz::cupspdf::pdfText(pdf, true);
        QFile::remove(pdf);
    }
    EXPECT_EQ(all.size(), 1) << printed.toStdString();
    EXPECT_EQ(queue->jobIds().size(), jobsBefore + 1);
    EXPECT_TRUE(printed.contains(QStringLiteral("王二")));
    EXPECT_FALSE(printed.contains(QStringLiteral("张一")));
}

// Five certificates; the print service stops answering when the fourth is
// to be sent. The teacher is told that three of five were printed and from
// which certificate and athlete on the rest were not. (LibreOffice stands in
// as a bridge that gives an empty page for each document.)
TEST_F(VelpaServer, ACertificateJobThatStopsPartWaySaysHowFarItCame)
{
    using namespace kz::printhelper;
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("fake-office")));
    kz::print::Renderer renderer(rendererOn(office));

    const kz::test::FakeCups silent(kz::test::FakeCups::Behaviour::Silent);
    const QByteArray cupsServer = qgetenv("CUPS_SERVER");
    const bool cupsServerSet = qEnvironmentVariableIsSet("CUPS_SERVER");
    PrintRun run;
    run.renderer = &renderer;
    run.folder = kz::test::freshDir(QStringLiteral("certificates"));
    // Asked between each certificate's render and its sending: the fourth
    // one rendered, the print service falls silent.
    run.cancelled = [&] {
        if (QFileInfo::exists(run.folder + "/certificate-4.pdf"))
            silent.use();
        return false;
    };
    const QList<int> jobsBefore = queue->jobIds();
    const QString said = printjiangzhuang(kz::printwire::split(kz::test::fiveCertificates(queue->name())),
                                          kz::test::programDir(), QDate(2026, 5, 1), run);
    if (cupsServerSet)
        qputenv("CUPS_SERVER", cupsServer);
    else
        qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);  // libcups reads it afresh
    EXPECT_EQ(said, QStringLiteral("打印服务（CUPS）没有应答，未打印。\n"
                                   "共5张奖状，已打印3张；从第4张（初一(4)班 赵同学）起的2张未打印，只需重新打印这2张。"));
    QList<int> sent = queue->jobIds();
    sent.removeIf([&](int id) { return jobsBefore.contains(id); });
    EXPECT_EQ(sent.size(), 3);
}

// The queue stopped, as a pause in the printer settings or CUPS itself after
// a failure of the printer stops it: nothing goes to it, where it would wait
// without a word and print on resume. Stopped before the job, the job is
// refused before anything is rendered; stopped after the first certificate,
// the job stops there and says how far it came. Each is named with the
// reason CUPS gives. (LibreOffice stands in as a bridge that gives an empty
// page for each document.)
TEST_F(VelpaServer, AStoppedQueueIsNamedWithItsReasonAndGetsNothing)
{
    using namespace kz::printhelper;
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("fake-office")));
    const QString stopped = QStringLiteral("打印机“%1”已暂停（%2），未打印。请先恢复这台打印机，再重新打印。");
    const struct {
        const char *what;
        int pauseAt;  // the certificate whose render pauses the queue; 0: paused before the job
        QString reason;
        QString said;
        int sent;
    } cases[] = {
        {"paused before the job", 0, QStringLiteral("换纸中"), stopped.arg(queue->name(), QStringLiteral("换纸中")), 0},
        {"stopped after the first certificate", 2, QStringLiteral("打印机没有应答"),
         stopped.arg(queue->name(), QStringLiteral("打印机没有应答")) +
             QStringLiteral("\n共5张奖状，已打印1张；从第2张（初一(2)班 王同学）起的4张未打印，只需重新打印这4张。"),
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kz::print::Renderer::Options o;
        o.workFolder = kz::test::freshDir(QStringLiteral("renderer"));
        o.office = office.office;
        o.pythons = {office.python};
        kz::print::Renderer renderer(o);
        PrintRun run;
        run.renderer = &renderer;
        run.folder = kz::test::freshDir(QStringLiteral("certificates"));
        bool paused = false;
        if (c.pauseAt == 0) {
            ASSERT_TRUE(paused = queue->pause(c.reason));
        }
        // Asked between each certificate's render and its sending. The
        // printed ones are done first, as a printer that fails stops the
        // queue once the job it failed on has ended (a job ending later
        // would put its own words in place of the reason).
        const QSet<QString> before = queue->pdfs();
        QStringList printed;
        run.cancelled = [&] {
            if (!paused && c.pauseAt > 0 &&
                QFileInfo::exists(run.folder + QStringLiteral("/certificate-%1.pdf").arg(c.pauseAt))) {
                printed = queue->waitForPdfs(before, c.pauseAt - 1, 240000);
                paused = queue->pause(c.reason);
            }
            return false;
        };
        const QList<int> jobsBefore = queue->jobIds();
        const QString said = printjiangzhuang(kz::printwire::split(kz::test::fiveCertificates(queue->name())),
                                              kz::test::programDir(), QDate(2026, 5, 1), run);
        const QList<int> jobsAfter = queue->jobIds();
        const bool resumed = queue->resume();
        EXPECT_TRUE(paused);
        EXPECT_TRUE(resumed);
        EXPECT_EQ(said, c.said);
        QList<int> sent = jobsAfter;
        sent.removeIf([&](int id) { return jobsBefore.contains(id); });
        EXPECT_EQ(sent.size(), c.sent);
        EXPECT_EQ(printed.size(), qMax(0, c.pauseAt - 1));
        for (const QString &pdf : printed)
            QFile::remove(pdf);
        // Refused before the work: nothing was rendered.
        if (c.pauseAt == 0) {
            EXPECT_FALSE(QFileInfo::exists(run.folder + QStringLiteral("/certificate-1.docx")));
        }
    }
}

// The server killed while it prints five certificates, on a print service
// that falls silent at the fourth: the Velpa that sent the job says how far
// it came, as a job that stops says it. Once the fourth's document has gone
// whole it may have printed; before that it has not, also while CUPS has
// not yet said to go on with the document. Killed, or ended as a log-out
// ends it, while CUPS holds that go-ahead, the server leaves a job without
// its document, which the next helper takes back as it starts.
TEST_F(VelpaServer, AServerKilledMidJobSaysHowManyCertificatesArePrinted)
{
    using kz::test::FakeCups;
    const QByteArray cupsServer = qgetenv("CUPS_SERVER");
    const QString notYet = QStringLiteral("打印助手在打印这份任务时意外结束。\n共5张奖状，已打印3张；从第4张（初一(4)班 赵同学）"
                                          "起的2张未打印，只需重新打印这2张。");
    const struct {
        const char *what;
        FakeCups::Stall stall;
        int signal;
        QString said;
        int fourthAfter;  // the fourth's job's state once the next helper has started (7: taken back)
    } cases[] = {
        {"the fourth's document gone", FakeCups::Stall::AfterDocument, SIGKILL,
         QStringLiteral("打印助手在打印这份任务时意外结束。\n共5张奖状，已打印3张；第4张可能已经打印，请先查看打印机"
                        "（初一(4)班 赵同学）；从第5张（初一(5)班 孙同学）起的1张未打印。"),
         3},
        {"the fourth's job asked for", FakeCups::Stall::AtJobCreation, SIGKILL, notYet, 0},
        {"killed while CUPS holds the fourth's go-ahead", FakeCups::Stall::HoldsContinue, SIGKILL, notYet, 7},
        {"ended while CUPS holds the fourth's go-ahead", FakeCups::Stall::HoldsContinue, SIGTERM, notYet, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.stallAt(c.stall, 4);
        cups.use();  // for the Velpa started now, and the server it starts
        clients.push_back(std::make_unique<QProcess>());
        QProcess &client = *clients.back();
        const QString job = kz::test::fiveCertificates(QString::fromLatin1(FakeCups::printerName));
        client.start(velpa, {kz::printwire::scramble(job).text});
        qputenv("CUPS_SERVER", cupsServer);
        ASSERT_TRUE(client.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return cups.stalled() || cups.holdingContinue(); }, 240000));
        const std::vector<qint64> server = servers();
        ASSERT_EQ(server.size(), 1u);
        ::kill(pid_t(server[0]), c.signal);
        // Its message goes to standard error before its box.
        const QByteArray said = saidUntil(client, "张未打印", 30000);
        EXPECT_EQ(QString::fromUtf8(said).trimmed(), QStringLiteral("Velpa: ") + c.said);
        client.kill();
        client.waitForFinished(5000);
        EXPECT_TRUE(waitUntil([&] { return servers().empty(); }, 15000));
        if (c.fourthAfter != 7)
            continue;  // CUPS silent for good; or it has the document
        EXPECT_EQ(cups.jobState(4), 4);  // held for its document
        cups.use();
        clients.push_back(std::make_unique<QProcess>());
        clients.back()->start(velpa, {QString::fromLatin1(kz::printhelper::serveArgument)});
        qputenv("CUPS_SERVER", cupsServer);
        ASSERT_TRUE(clients.back()->waitForStarted(10000));
        EXPECT_TRUE(waitUntil([&] { return cups.jobState(4) == c.fourthAfter; }, 30000)) << cups.jobState(4);
        kz::cupspdf::endHelpers(folder);
    }
}

// A job of one document (a check-in sheet, a single certificate) whose
// server is killed mid-job: the Velpa that sent it names that document, as
// not printed before its document went (also while CUPS holds back the
// go-ahead for it), and as one that may have printed once it went whole.
TEST_F(VelpaServer, AServerKilledMidJobNamesTheDocumentOfAJobOfOne)
{
    using kz::test::FakeCups;
    const QByteArray cupsServer = qgetenv("CUPS_SERVER");
    const QString printer = QString::fromLatin1(FakeCups::printerName);
    const QString sheet = checkInJob(printer, QStringLiteral("张三"));
    const QString certificate = kz::printwire::scramble(kz::test::fiveCertificates(printer, 1)).text;
    const struct {
        const char *what;
        QString job;
        FakeCups::Stall stall;
        const char *last;  // the end of what it says
        QString said;
    } cases[] = {
        {"a sheet whose job is asked for", sheet, FakeCups::Stall::AtJobCreation, "未打印。",
         QStringLiteral("打印助手在打印这份任务时意外结束，检录表未打印。")},
        {"a sheet whose go-ahead CUPS holds", sheet, FakeCups::Stall::HoldsContinue, "未打印。",
         QStringLiteral("打印助手在打印这份任务时意外结束，检录表未打印。")},
        {"a sheet whose document has gone", sheet, FakeCups::Stall::AfterDocument, "查看打印机。",
         QStringLiteral("打印助手在打印这份任务时意外结束。\n检录表可能已经打印，请先查看打印机。")},
        {"a certificate whose job is asked for", certificate, FakeCups::Stall::AtJobCreation, "未打印。",
         QStringLiteral("打印助手在打印这份任务时意外结束，奖状未打印。")},
        {"a certificate whose document has gone", certificate, FakeCups::Stall::AfterDocument, "查看打印机。",
         QStringLiteral("打印助手在打印这份任务时意外结束。\n奖状可能已经打印，请先查看打印机。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.stallAt(c.stall, 1);
        cups.use();  // for the Velpa started now, and the server it starts
        clients.push_back(std::make_unique<QProcess>());
        QProcess &client = *clients.back();
        client.start(velpa, {c.job});
        qputenv("CUPS_SERVER", cupsServer);
        ASSERT_TRUE(client.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return cups.stalled() || cups.holdingContinue(); }, 240000));
        const std::vector<qint64> server = servers();
        ASSERT_EQ(server.size(), 1u);
        ::kill(pid_t(server[0]), SIGKILL);
        // Its message goes to standard error before its box.
        const QByteArray said = saidUntil(client, c.last, 30000);
        EXPECT_EQ(QString::fromUtf8(said).trimmed(), QStringLiteral("Velpa: ") + c.said);
        client.kill();
        client.waitForFinished(5000);
        EXPECT_TRUE(waitUntil([&] { return servers().empty(); }, 15000));
    }
}

// A job CUPS stays silent about past the look-again time, between the job
// and its document, is said not to print and to be taken back; the print
// server does not forget it: running, it takes it back once CUPS answers
// (it looks now and then while a job is in doubt); killed meanwhile, the
// next server takes it back when it starts.
TEST_F(VelpaServer, AJobLeftWithoutItsDocumentIsTakenBackOnceCupsAnswersThoughTheServerWasKilled)
{
    using kz::test::FakeCups;
    const QByteArray cupsServer = qgetenv("CUPS_SERVER");
    qputenv("KZ_CUPS_LOOK_AGAIN_MS", "1000");
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the server killed, another started" : "the server running on");
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.stallAt(FakeCups::Stall::SilentAfterJob, 1, 10 * 60 * 1000);  // until answerAgain()
        cups.use();  // for the Velpas started now, and the servers
        clients.push_back(std::make_unique<QProcess>());
        QProcess &client = *clients.back();
        client.start(velpa, {checkInJob(QString::fromLatin1(FakeCups::printerName), QStringLiteral("张三"))});
        ASSERT_TRUE(client.waitForStarted(10000));
        // Its message goes to standard error before its box.
        const QByteArray said = saidUntil(client, "不会打印出来。", 240000);
        EXPECT_EQ(QString::fromUtf8(said).trimmed(),
                  QStringLiteral("Velpa: 打印服务（CUPS）没有应答，打印文档没有送全，未打印；"
                                 "这个打印任务会在打印服务恢复应答后撤下，不会打印出来。"));
        client.kill();
        client.waitForFinished(5000);
        EXPECT_EQ(cups.jobState(1), 4);  // waiting for its document
        if (killed) {
            const std::vector<qint64> server = servers();
            ASSERT_EQ(server.size(), 1u);
            ::kill(pid_t(server[0]), SIGKILL);
            ASSERT_TRUE(waitUntil([&] { return servers().empty(); }, 15000));
        }
        cups.answerAgain();
        if (killed) {
            EXPECT_EQ(cups.jobState(1), 4);  // no helper runs to take it back
            clients.push_back(std::make_unique<QProcess>());
            clients.back()->start(velpa, {QString::fromLatin1(kz::printhelper::serveArgument)});
            ASSERT_TRUE(clients.back()->waitForStarted(10000));
        }
        EXPECT_TRUE(waitUntil([&] { return cups.jobState(1) == 7; }, 60000));
        EXPECT_EQ(cups.cancelled(), 1);
        kz::cupspdf::endHelpers(folder);
    }
    qputenv("CUPS_SERVER", cupsServer);
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
}

// A Velpa that could not reach the server prints alone, and CUPS falls
// silent between its job and its document: the job it leaves without its
// document goes into the list after the running server last found it
// empty. The server asks about the list now and then all the same, and
// takes the job back once CUPS answers. (LibreOffice stands in as a bridge
// that gives an empty page.)
TEST_F(VelpaServer, AJobAHelperPrintingAloneLeftIsTakenBackByTheRunningServer)
{
    using kz::test::FakeCups;
    const QByteArray cupsServer = qgetenv("CUPS_SERVER");
    qputenv("KZ_CUPS_LOOK_AGAIN_MS", "1000");
    FakeCups cups(FakeCups::Behaviour::Prints);
    cups.stallAt(FakeCups::Stall::SilentAfterJob, 1, 10 * 60 * 1000);  // until answerAgain()
    cups.use();
    clients.push_back(std::make_unique<QProcess>());
    clients.back()->start(velpa, {QString::fromLatin1(kz::printhelper::serveArgument)});
    ASSERT_TRUE(clients.back()->waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return servers().size() == 1; }, 15000));
    QThread::msleep(2000);  // its look at its start is over: it found nothing
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("fake-office")));
    kz::print::Renderer renderer(rendererOn(office));
    kz::printhelper::PrintRun run;
    run.renderer = &renderer;
    run.folder = kz::test::freshDir(QStringLiteral("alone"));
    const QString job = plainCheckInJob(QString::fromLatin1(FakeCups::printerName), QStringLiteral("张三"));
    EXPECT_EQ(kz::printhelper::print(kz::printwire::split(job), run),
              QStringLiteral("打印服务（CUPS）没有应答，打印文档没有送全，未打印；"
                             "这个打印任务会在打印服务恢复应答后撤下，不会打印出来。"));
    EXPECT_EQ(cups.jobState(1), 4);  // waiting for its document
    cups.answerAgain();
    EXPECT_TRUE(waitUntil([&] { return cups.jobState(1) == 7; }, 60000));
    EXPECT_EQ(cups.cancelled(), 1);
    kz::cupspdf::endHelpers(folder);
    qputenv("CUPS_SERVER", cupsServer);
    cupsSetServer(nullptr);  // this thread's libcups reads it afresh, for the queue
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
}

// LibreOffice dies while the held server is idle, and its start again for
// the next certificate job hangs: the Velpa that sent the job tells its
// sender's words in its box, as every failure. (LibreOffice's program is
// stood in for by one that runs the real one until told to hang.)
TEST_F(VelpaServer, ALibreOfficeStartAgainThatHangsIsToldInABox)
{
    using kz::test::FakeCups;
    const QString bin = kz::test::freshDir(QStringLiteral("restart-hangs"));
    const QString hang = kz::test::officeThatHangsOnceTold(bin);
    FakeCups cups(FakeCups::Behaviour::Prints);
    const QByteArray path = qgetenv("PATH"), cupsServer = qgetenv("CUPS_SERVER");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    cups.use();
    QProcess holder;
    holder.start(velpa, {kz::printwire::warmArgument, QString::number(QCoreApplication::applicationPid())});
    ASSERT_TRUE(holder.waitForStarted(10000));
    const QString work = folderWithOffice();
    // Ready: a job prints.
    clients.push_back(std::make_unique<QProcess>());
    QProcess &first = *clients.back();
    first.start(velpa, {checkInJob(QString::fromLatin1(FakeCups::printerName), QStringLiteral("张三"))});
    ASSERT_TRUE(first.waitForStarted(10000));
    const qint64 firstPid = first.processId();
    ASSERT_TRUE(ended(first));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    QFile(hang).open(QIODevice::WriteOnly);
    for (const qint64 office : officesOf(work))
        ::kill(pid_t(office), SIGKILL);

    clients.push_back(std::make_unique<QProcess>());
    QProcess &client = *clients.back();
    client.start(velpa, {kz::printwire::scramble(kz::test::fiveCertificates(QString::fromLatin1(FakeCups::printerName), 4)).text});
    qputenv("PATH", path);
    qputenv("CUPS_SERVER", cupsServer);
    ASSERT_TRUE(client.waitForStarted(10000));
    const QByteArray said = saidUntil(client, "都未打印", 240000);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Velpa: LibreOffice重新启动超过\\d+秒仍未就绪，未能生成打印文档。\n"
                                                  "共4张奖状，都未打印。$"))
                    .match(QString::fromUtf8(said).trimmed())
                    .hasMatch())
        << said.toStdString();
    // Its box is up: it waits for the teacher.
    EXPECT_FALSE(client.waitForFinished(1500));
    EXPECT_EQ(cups.documents(), 1);
    // The holder told its program of this job alone: it waited for the
    // start, then for none, then it ended.
    QByteArray heard;
    while (holder.waitForReadyRead(200))
        heard += holder.readAllStandardOutput();
    heard += holder.readAllStandardOutput();
    QStringList told;
    for (const QByteArray &line : heard.split('\n')) {
        kz::printwire::JobStanding standing;
        if (kz::printwire::readJobLine(QString::fromUtf8(line), standing))
            told << QStringLiteral("%1 %2 %3")
                        .arg(standing.sender == client.processId() ? QStringLiteral("this")
                                                                   : QString::number(standing.sender))
                        .arg(standing.ended ? QStringLiteral("ended") : QStringLiteral("waits"))
                        .arg(standing.leftMs > 0 ? QStringLiteral("left") : QStringLiteral("none"));
    }
    told.removeIf([&](const QString &t) { return t.startsWith(QString::number(firstPid) + ' '); });
    EXPECT_EQ(told, (QStringList{"this waits left", "this waits none", "this ended none"}));
    holder.kill();
    holder.waitForFinished(5000);
}

// A job that comes while another job's LibreOffice start again hangs has
// waited for that start: it is told with that job, when the start is given
// up, not held for a start of its own after it; a job sent after the failure
// starts LibreOffice afresh and prints. So too on a held server when a holder
// connected during that start: its request was for that very start, and the
// server starts again only once the jobs that waited are told. (Each start
// of the stand-in that hangs leaves a line in its file.)
TEST_F(VelpaServer, AJobThatWaitedForAStartThatHungIsToldWithIt)
{
    const QString bin = kz::test::freshDir(QStringLiteral("start-hangs"));
    const QString hang = kz::test::officeThatHangsOnceTold(bin);
    const QString hanging = bin + QStringLiteral("/hanging");
    // Every Velpa of the test goes to the one server of this path.
    struct Restore {
        QByteArray path = qgetenv("PATH");
        ~Restore() { qputenv("PATH", path); }
    } restore;
    qputenv("PATH", bin.toUtf8() + ':' + restore.path);
    const auto starts = [&] { return kz::test::readAll(hanging).count('\n'); };

    // LibreOffice has answered once: a job prints.
    QSet<QString> before = queue->pdfs();
    QProcess &first = send(QStringLiteral("张一"));
    ASSERT_TRUE(ended(first));
    ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    printedSince(before, 1);
    const QStringList work = workFolders();
    ASSERT_EQ(work.size(), 1);

    const QRegularExpression told(QStringLiteral("^Velpa: LibreOffice重新启动超过(\\d+)秒仍未就绪，未能生成打印文档。检录表未打印。$"));
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held, a holder connected during the start" : "not held");
        QFile::remove(hanging);
        QFile(hang).open(QIODevice::WriteOnly);
        for (const qint64 office : officesOf(work[0]))
            ::kill(pid_t(office), SIGKILL);
        // The first job's start again is under way, and hangs.
        QProcess &a = send(QStringLiteral("王一"));
        ASSERT_TRUE(waitUntil([&] { return starts() == 1; }, 60000));
        QProcess holder;
        if (held) {
            // Connected: it is told of the start under way.
            ASSERT_TRUE(holdUntilToldOfAStart(holder));
        }
        QProcess &b = send(QStringLiteral("王二"));

        // Both told when that start is given up, with its seconds.
        const QByteArray saidA = saidUntil(a, "未能生成打印文档", 240000);
        QElapsedTimer sinceA;
        sinceA.start();
        const QByteArray saidB = saidUntil(b, "未能生成打印文档", 240000);
        const auto wordsA = told.match(QString::fromUtf8(saidA).trimmed());
        ASSERT_TRUE(wordsA.hasMatch()) << saidA.toStdString();
        EXPECT_TRUE(told.match(QString::fromUtf8(saidB).trimmed()).hasMatch()) << saidB.toStdString();
        // The second job was not held a start of its own (nor the holder's)
        // after it: that would tell it a whole bound later.
        EXPECT_LT(sinceA.elapsed(), wordsA.captured(1).toInt() * 1000 / 2);
        // One start hung for both; held, the server may have begun its next.
        EXPECT_LE(starts(), held ? 2 : 1);
        EXPECT_FALSE(b.waitForFinished(500));  // its box is up

        if (held) {
            holder.kill();
            holder.waitForFinished(5000);
            continue;
        }
        // The next job starts LibreOffice afresh and prints.
        QFile::remove(hang);
        before = queue->pdfs();
        QProcess &c = send(QStringLiteral("王三"));
        ASSERT_TRUE(ended(c)) << c.readAllStandardError().toStdString();
        EXPECT_EQ(c.exitCode(), 0) << c.readAllStandardError().toStdString();
        EXPECT_TRUE(printedSince(before, 1).contains(QStringLiteral("王三")));
        EXPECT_EQ(starts(), 1);
    }
}

// A job to a printer that takes nothing (a stopped one, one CUPS does not
// have), check-in sheets or certificates, sent while the server's
// LibreOffice starts, for a holder or for another job, is refused at once
// with the words an idle server gives it, and nothing goes to CUPS; the
// start goes on for whoever waits for it. (A stand-in LibreOffice first on
// the path notes its start, works on, so it is never taken to hang, and
// never answers.)
TEST_F(VelpaServer, AJobToAPrinterThatTakesNothingIsNotHeldForLibreOfficesStart)
{
    const QString bin = kz::test::freshDir(QStringLiteral("starting-office"));
    const QString started = bin + QStringLiteral("/started");
    kz::test::shellScript(bin + QStringLiteral("/soffice"), QStringLiteral("exit 1"));
    kz::test::shellScript(bin + QStringLiteral("/soffice.bin"),
                          QStringLiteral("echo $$ >> '%1'\nwhile :; do echo; sleep 1; done > /dev/null").arg(started));
    // Every Velpa of the test goes to the one server of this path.
    struct Restore {
        QByteArray path = qgetenv("PATH");
        ~Restore() { qputenv("PATH", path); }
    } restore;
    qputenv("PATH", bin.toUtf8() + ':' + restore.path);
    const QString absent = QStringLiteral("无此打印机");
    const QString stopped =
        QStringLiteral("打印机“%1”已暂停（换纸中），未打印。请先恢复这台打印机，再重新打印。").arg(queue->name());
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "the start a holder asked for" : "another job's start");
        QFile::remove(started);
        QProcess holder;
        if (held) {
            ASSERT_TRUE(holdUntilToldOfAStart(holder));
        } else {
            send(QStringLiteral("张一"));  // its printer takes jobs: it starts LibreOffice
        }
        ASSERT_TRUE(waitUntil([&] { return !kz::test::readAll(started).isEmpty(); }, 60000));
        const qint64 office = kz::test::readAll(started).trimmed().toLongLong();
        ASSERT_TRUE(queue->pause(QStringLiteral("换纸中")));
        const QList<int> jobsBefore = queue->jobIds();
        clients.push_back(std::make_unique<QProcess>());
        QProcess &certificates = *clients.back();
        certificates.start(velpa, {kz::printwire::scramble(kz::test::fiveCertificates(queue->name())).text});
        EXPECT_TRUE(certificates.waitForStarted(10000));
        const std::pair<QProcess *, QString> refused[] = {
            {&send(QStringLiteral("王二")), stopped},
            {&send(QStringLiteral("赵三"), absent), QStringLiteral("本电脑没有名为“%1”的打印机，未打印。").arg(absent)},
            {&certificates, stopped},
        };
        QStringList said;
        for (const auto &[client, words] : refused)
            said << QString::fromUtf8(saidUntil(*client, words.toUtf8().constData(), 240000)).trimmed();
        // Told while the start goes on.
        EXPECT_TRUE(kz::cupspdf::alive(office));
        EXPECT_TRUE(queue->resume());
        for (std::size_t k = 0; k < std::size(refused); ++k)
            EXPECT_EQ(said.value(qsizetype(k)), QStringLiteral("Velpa: ") + refused[k].second);
        EXPECT_EQ(queue->jobIds(), jobsBefore);
        EXPECT_EQ(servers().size(), 1u);
        holder.kill();
        holder.waitForFinished(5000);
        for (auto &c : clients) {
            c->kill();
            c->waitForFinished(5000);
        }
        kz::cupspdf::endHelpers(folder);
        EXPECT_TRUE(waitUntil([&] { return !kz::cupspdf::alive(office); }, 15000)) << "the start outlived its server";
    }
}

// A job that comes while the server's LibreOffice starts and CUPS hangs up on
// the listing of its printers (as a cupsd that restarts does) is not refused
// for a printer CUPS never said it lacks: it is left for its turn, and prints
// once CUPS answers again. A job that meets a CUPS that keeps hanging up is
// said, after the look-again time (shortened here), to meet a CUPS that does
// not answer, never to lack its printer. (A stand-in first on the path keeps
// LibreOffice's start working until the test lets it go on to the real one.)
TEST_F(VelpaServer, AJobThatComesWhileCupsHangsUpIsLeftForItsTurn)
{
    using kz::test::FakeCups;
    constexpr int getPrinters = 0x4002;
    const QString bin = kz::test::freshDir(QStringLiteral("office-held"));
    const QString gate = bin + QStringLiteral("/go");
    const QString real = QFileInfo(QStringLiteral("/usr/bin/soffice")).canonicalPath() + QStringLiteral("/soffice.bin");
    kz::test::shellScript(bin + QStringLiteral("/soffice"), QStringLiteral("exit 1"));
    kz::test::shellScript(bin + QStringLiteral("/soffice.bin"),
                          QStringLiteral("while [ ! -e '%1' ]; do echo; sleep 0.2; done > /dev/null\nexec '%2' \"$@\"")
                              .arg(gate, real));
    // Every Velpa of the test goes to the one server of this path and CUPS.
    struct Restore {
        QByteArray path = qgetenv("PATH");
        std::optional<QByteArray> cups =
            qEnvironmentVariableIsSet("CUPS_SERVER") ? std::optional(qgetenv("CUPS_SERVER")) : std::nullopt;
        ~Restore()
        {
            qputenv("PATH", path);
            if (cups)
                qputenv("CUPS_SERVER", *cups);
            else
                qunsetenv("CUPS_SERVER");
            qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
        }
    } restore;
    qputenv("PATH", bin.toUtf8() + ':' + restore.path);
    qputenv("KZ_CUPS_LOOK_AGAIN_MS", "3000");
    FakeCups cups(FakeCups::Behaviour::Prints);
    cups.failAt(getPrinters);
    cups.use();
    const QString printer = QString::fromLatin1(FakeCups::printerName);

    QProcess holder;
    ASSERT_TRUE(holdUntilToldOfAStart(holder));
    QProcess &first = send(QStringLiteral("张三"), printer);
    // Its printer asked as it came, during the start: CUPS hung up.
    ASSERT_TRUE(waitUntil([&] { return cups.failed() >= 1; }, 60000));
    cups.answerAgain();
    QFile(gate).open(QIODevice::WriteOnly);
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            first.waitForFinished(50);
            said += first.readAllStandardError();
            return first.state() == QProcess::NotRunning || said.contains("未打印");
        },
        240000))
        << said.toStdString();
    EXPECT_EQ(first.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("未打印")) << said.toStdString();
    EXPECT_EQ(cups.documents(), 1);

    // CUPS hangs up for good: as it comes, at its turn and again.
    const int failedBefore = cups.failed();
    cups.failAt(getPrinters);
    QProcess &second = send(QStringLiteral("李四"), printer);
    const QString words = QStringLiteral("打印服务（CUPS）没有应答，未打印。");
    EXPECT_EQ(QString::fromUtf8(saidUntil(second, words.toUtf8().constData(), 60000)).trimmed(),
              QStringLiteral("Velpa: ") + words);
    EXPECT_GE(cups.failed(), failedBefore + 3);
    EXPECT_EQ(cups.jobsCreated(), 1);
    holder.kill();
    holder.waitForFinished(5000);
}

// A holder started from a thread that ends while its program runs on holds
// all the same, past the server's idle time: its end follows its parent
// program, not the thread that started it. Ended, its server ends when idle.
TEST_F(VelpaServer, AWarmHolderOutlivesTheThreadThatStartedIt)
{
    qputenv("KZ_VELPA_IDLE_MS", "2000");
    pid_t holder = 0;
    std::thread([&] {
        QByteArray program = QFile::encodeName(velpa);
        QByteArray warm(kz::printwire::warmArgument.toLatin1());
        QByteArray parent = QByteArray::number(::getpid());
        char *argv[] = {program.data(), warm.data(), parent.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&holder, program.constData(), nullptr, nullptr, argv, environ), 0);
        // It holds: its server's LibreOffice has started.
        folderWithOffice();
    }).join();
    ASSERT_GT(holder, 0);
    QThread::msleep(3000);
    EXPECT_TRUE(kz::cupspdf::alive(holder));
    EXPECT_EQ(servers().size(), 1u);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(waitUntil([&] { return servers().empty(); }, 30000));
}

// The holder killed while its server's LibreOffice start hangs: no one needs
// that start any more, so the server ends when idle without waiting out the
// start's two-minute bound, and the hung LibreOffice goes with it. Before,
// the holder passes on to its program that the start is under way and its
// bound. (A stand-in LibreOffice first on the path notes its start and never
// answers.)
TEST_F(VelpaServer, AServerWhoseHolderWentEndsWhileItsLibreOfficeStartHangs)
{
    qputenv("KZ_VELPA_IDLE_MS", "1000");
    const QString bin = kz::test::freshDir(QStringLiteral("hung-office"));
    const QString started = bin + QStringLiteral("/started");
    kz::test::shellScript(bin + QStringLiteral("/soffice"), QStringLiteral("exit 1"));
    kz::test::shellScript(bin + QStringLiteral("/soffice.bin"),
                          QStringLiteral("echo $$ >> '%1'\nexec sleep 600").arg(started));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    QProcess holder;
    holder.start(velpa, {kz::printwire::warmArgument, QString::number(QCoreApplication::applicationPid())});
    qputenv("PATH", path);
    ASSERT_TRUE(holder.waitForStarted(10000));
    // The start is under way: the stand-in runs.
    ASSERT_TRUE(waitUntil([&] { return !kz::test::readAll(started).isEmpty(); }, 60000));
    const qint64 office = kz::test::readAll(started).trimmed().split('\n').last().toLongLong();
    ASSERT_EQ(servers().size(), 1u);
    QByteArray said;
    qint64 waited = -1;
    int bound = -1;
    EXPECT_TRUE(waitUntil(
        [&] {
            holder.waitForReadyRead(50);
            said += holder.readAllStandardOutput();
            return kz::printwire::readOfficeStartLine(QString::fromUtf8(said).trimmed(), waited, bound);
        },
        30000))
        << said.toStdString();
    EXPECT_EQ(bound, 120000);  // a first start's
    EXPECT_GE(waited, 0);
    holder.kill();
    holder.waitForFinished(5000);
    // Idle after a second; far sooner than the start's bound.
    EXPECT_TRUE(waitUntil([&] { return servers().empty(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return !kz::cupspdf::alive(office); }, 10000)) << "the hung start outlived its server";
    EXPECT_EQ(workFolders(), QStringList{});
}

// Held warm by a Velpa whose parent stands in for Kavora: the server starts
// its LibreOffice before any job, prints with it, and outlasts its idle time
// while held; the parent killed, the holder goes with it, and the server
// ends when idle and takes LibreOffice and its folder along. A holder whose
// server is killed ends too.
TEST_F(VelpaServer, AWarmHolderKeepsTheServerAndItsLibreOfficeWhileItsParentRuns)
{
    qputenv("KZ_VELPA_IDLE_MS", "2000");
    const QByteArray program = QFile::encodeName(velpa);
    const auto holders = [&] {
        return processes([&](const QList<QByteArray> &a) { return a.size() == 3 && a[0] == program && a[1] == "--warm"; });
    };
    // The parent: a shell that starts the holder with its own process id.
    QProcess parent;
    parent.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" --warm $$ & wait"), velpa});
    ASSERT_TRUE(parent.waitForStarted(10000));
    const QString work = folderWithOffice();  // no job sent yet
    const std::vector<qint64> server = servers();
    ASSERT_EQ(server.size(), 1u);
    ASSERT_EQ(holders().size(), 1u);

    const QSet<QString> before = queue->pdfs();
    QProcess &job = send(QStringLiteral("张一"));
    ASSERT_TRUE(ended(job));
    EXPECT_EQ(job.exitCode(), 0) << job.readAllStandardError().toStdString();
    const QString printed = printedSince(before, 1);
    EXPECT_TRUE(printed.contains(QStringLiteral("张一"))) << printed.toStdString();
    // (A new profile has LibreOffice start twice: the one that printed counts.)
    const std::vector<qint64> office = officesOf(work);
    ASSERT_EQ(office.size(), 1u);
    QThread::msleep(3000);  // more than its idle time
    EXPECT_EQ(servers(), server);
    EXPECT_EQ(officesOf(work), office);

    ::kill(pid_t(parent.processId()), SIGKILL);
    parent.waitForFinished(5000);
    EXPECT_TRUE(waitUntil([&] { return holders().empty(); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return servers().empty(); }, 30000));
    EXPECT_EQ(officesOf(work), std::vector<qint64>{});
    EXPECT_EQ(workFolders(), QStringList{});

    QProcess holder;
    holder.start(velpa, {kz::printwire::warmArgument, QString::number(QCoreApplication::applicationPid())});
    folderWithOffice();  // held: its server starts LibreOffice
    ASSERT_EQ(servers().size(), 1u);
    ::kill(pid_t(servers().at(0)), SIGKILL);
    EXPECT_TRUE(holder.waitForFinished(15000));
}

}  // namespace
}  // namespace server_test
