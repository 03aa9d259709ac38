#pragma once
// The fixture of the print tests that go the whole way: the competition
// window's print buttons on a fixture meet, the real Velpa.dat, LibreOffice,
// a CUPS queue with the cups-pdf printer, and the text of the PDF it writes.
//
// As root the test starts its own cupsd with a configuration folder and a
// socket of its own (beside any running one); otherwise it uses the CUPS
// server that answers. It adds its queue and removes what it made. It skips
// only when no cupsd can run for it.
//
// cups-pdf turns what it prints into PostScript and back; a CJK font in CFF
// form (Noto) loses its text on that way, a TrueType one keeps it. So the
// helper renders here with a private font configuration that sends 宋体 and
// 黑体 to WenQuanYi Zen Hei: the pages look the same, and pdftotext reads the
// Chinese of the printer's PDF. Its digits may still come out as Type 3
// shapes without text (cairo's PostScript on that way does that to some
// Latin glyphs), so with a cupsd of our own, which keeps the files it was
// sent, the bibs are read from the document the queue received.

#include "competition/cjinput.h"
#include "core/task.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "heatsfixture.h"
#include "meetfixture.h"
#include "platform/print/print.h"
#include "platform/ui/ui.h"
#include "printjob/plugin.h"
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>
#include <functional>

namespace kz::test {

inline const QString queueName = QStringLiteral("KZ_Test_PDF_%1").arg(::getpid());
inline const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

inline QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

inline bool serverAnswers()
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
inline QString anonymousFolder()
{
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray &line : conf.readAll().split('\n'))
            if (line.startsWith("AnonDirName"))
                return QString::fromUtf8(line.mid(11).trimmed());
    return QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
}

inline QSet<QString> pdfsIn(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

class PrintToPdf : public kz::test::DataFileTest {
protected:
    // The server and queue serve every suite of the program: made by the
    // first suite, removed when the program's tests end (CupsForAllSuites).
    static void SetUpTestSuite()
    {
        if (prepared)
            return;
        prepared = true;
        // cups-pdf writes every run's files into one anonymous folder of the
        // machine, so two test runs printing at once would take each other's
        // PDFs: one run prints at a time.
        machineLock = new QLockFile(QDir::temp().absoluteFilePath(QStringLiteral("kz-print-test.lock")));
        if (!machineLock->tryLock(30 * 60 * 1000)) {
            setupFailure = "another test run kept the print test lock for 30 minutes";
            return;
        }
        skipReason.clear();
        setupFailure.clear();
        if (::geteuid() != 0) {
            // cups-pdf runs as root under cupsd; a cupsd of our own cannot give it that.
            if (!serverAnswers()) {
                skipReason = "no CUPS server answers and, not being root, this test cannot run cupsd with the "
                             "cups-pdf backend";
                return;
            }
        }
        if (!QFileInfo(ppd).isFile()) {
            setupFailure = "printer-driver-cups-pdf is not installed (no " + ppd.toStdString() +
                           "): scripts/deps.sh --test installs it";
            return;
        }
        // As root, always a cupsd of our own (beside any other, on its own
        // socket): it keeps the files it was sent. Otherwise the running one.
        if ((::geteuid() == 0 || !serverAnswers()) && !startOwnServer())
            return;
        int code = 0;
        const QString said = run(QStringLiteral("lpadmin"),
                                 {"-p", queueName, "-E", "-v", "cups-pdf:/", "-P", ppd, "-o",
                                  "pdftops-renderer-default=pdftocairo"},
                                 &code);
        ASSERT_EQ(code, 0) << said.toStdString();
        queueAdded = true;

        // The font configuration of the helper (see above) and an unknown
        // job user, so cups-pdf writes into its anonymous folder.
        const QString fonts = kz::test::freshDir(QStringLiteral("fonts")) + QStringLiteral("/fonts.conf");
        QFile f(fonts);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n");
        for (const char *family : {"宋体", "黑体", "SimSun", "SimHei"})
            f.write(QByteArray("  <match target=\"pattern\"><test name=\"family\"><string>") + family +
                    "</string></test><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
                    "<string>WenQuanYi Zen Hei</string></edit></match>\n");
        f.write("  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n");
        f.close();
        qputenv("FONTCONFIG_FILE", fonts.toUtf8());
        qputenv("CUPS_USER", "kz-print-test-nobody");
    }

    static bool startOwnServer()
    {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/usr/bin"});
        if (cupsd.isEmpty()) {
            skipReason = "cupsd is not installed";
            return false;
        }
        // A folder that the filters (user lp) can pass through.
        serverDir = QDir::temp().absoluteFilePath(QStringLiteral("kz-cups-%1").arg(::getpid()));
        QDir(serverDir).removeRecursively();
        for (const char *sub : {"spool", "cache", "state", "tmp", "log"})
            QDir().mkpath(serverDir + "/" + sub);
        QFile::setPermissions(serverDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(serverDir + "/tmp", QFile::permissions(serverDir) | QFile::WriteGroup | QFile::WriteOther);
        const QString socket = serverDir + "/cups.sock";
        QFile conf(serverDir + "/cupsd.conf");
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(("Listen " + socket + "\nWebInterface No\nBrowsing No\nLogLevel info\nPreserveJobFiles Yes\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                       .toUtf8());
        conf.close();
        QFile files(serverDir + "/cups-files.conf");
        if (!files.open(QIODevice::WriteOnly))
            return false;
        files.write(("ServerRoot " + serverDir + "\nRequestRoot " + serverDir + "/spool\nCacheDir " + serverDir +
                     "/cache\nStateDir " + serverDir + "/state\nTempDir " + serverDir + "/tmp\nAccessLog " +
                     serverDir + "/log/access_log\nErrorLog " + serverDir + "/log/error_log\nPageLog " + serverDir +
                     "/log/page_log\n")
                        .toUtf8());
        files.close();
        server = new QProcess;
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->start(cupsd, {"-f", "-c", serverDir + "/cupsd.conf", "-s", serverDir + "/cups-files.conf"});
        if (!server->waitForStarted(10000)) {
            skipReason = "cupsd cannot run: " + server->errorString().toStdString();
            return false;
        }
        qputenv("CUPS_SERVER", socket.toUtf8());
        cupsSetServer(socket.toUtf8().constData());
        QDeadlineTimer deadline(15000);
        while (!serverAnswers() && !deadline.hasExpired() && server->state() == QProcess::Running)
            QThread::msleep(100);
        if (!serverAnswers()) {
            skipReason = "cupsd cannot run: " + QString::fromLocal8Bit(server->readAll()).toStdString() +
                         QString::fromLocal8Bit(kz::test::readAll(serverDir + "/log/error_log")).toStdString();
            stopOwnServer();
            return false;
        }
        return true;
    }

    static void stopOwnServer()
    {
        if (server) {
            server->terminate();
            if (!server->waitForFinished(10000))
                server->kill();
            server->waitForFinished(5000);
            delete server;
            server = nullptr;
        }
        if (!serverDir.isEmpty())
            QDir(serverDir).removeRecursively();
        serverDir.clear();
    }

public:
    static void removeQueueAndServer()
    {
        if (queueAdded)
            run(QStringLiteral("lpadmin"), {"-x", queueName});
        queueAdded = false;
        stopOwnServer();
    }

protected:
    void SetUp() override
    {
        if (!skipReason.empty())
            GTEST_SKIP() << "Skipped: " << skipReason;
        if (!setupFailure.empty())
            FAIL() << setupFailure;
        DataFileTest::SetUp();
        // The real helper, from the program folder of the build.
        ASSERT_TRUE(QFile::link(kz::test::programDir() + "/Velpa.dat", folder + "/Velpa.dat"));
        kz::printjob::plugIn();
        buildMeet();
        // The check-in sheets go to our queue: its number in the printer list.
        const QStringList printers = kz::print::printers();
        const qsizetype at = printers.indexOf(queueName);
        ASSERT_GE(at, 0) << printers.join(',').toStdString();
        // Every kind of job (check-in, score sheet, certificate) prints there.
        db().exec("UPDATE DAKZ9 SET KZ13 = ?, KZ14 = ?, KZ15 = ?, KZ12 = 1 WHERE KZ0 = 1",
                  {int(at + 1), int(at + 1), int(at + 1)});
    }
    void TearDown() override
    {
        endHelpers();
        kz::task::clearTasks();
        if (skipReason.empty() && setupFailure.empty())
            DataFileTest::TearDown();
    }

    // A helper of this test's program folder still running (one whose PDF
    // never came, stuck on its message box) would outlive the test and keep
    // the test runner waiting on its output: each gets a few seconds to end,
    // then is killed.
    void endHelpers() const
    {
        if (folder.isEmpty())
            return;
        const QByteArray helper = QFile::encodeName(folder + QStringLiteral("/Velpa.dat"));
        QDeadlineTimer deadline(10000);
        for (;;) {
            std::vector<pid_t> alive;
            for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                bool number = false;
                const pid_t pid = entry.toInt(&number);
                if (!number)
                    continue;
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').value(0) == helper)
                    alive.push_back(pid);
            }
            if (alive.empty())
                return;
            if (deadline.hasExpired()) {
                for (pid_t pid : alive)
                    ::kill(pid, SIGKILL);
                return;
            }
            QThread::msleep(200);
        }
    }

    // Short names, as names are: a long one would wrap in its cell.
    static QString nameOf(int k)
    {
        const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许");
        const QString given = QStringLiteral("明亮强伟军平刚勇毅俊峰健涛斌杰磊鹏飞宇浩");
        return family[k % family.size()] + QStringLiteral("小") + given[k % given.size()];
    }

    virtual void buildMeet()
    {
        kz::test::MeetSetup setup;
        setup.events = {"100米", "800米", "跳远", "跳高", "4×100米接力"};
        setup.noPrelims = setup.events;
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
        meet = kz::test::createMeet(setup);
        std::vector<int> men;
        {
            kz::db::Transaction t(db());
            for (const char *grade : {"初一", "初二"})
                for (int cls = 1; cls <= (QString(grade) == "初一" ? 3 : 2); ++cls)
                    for (int i = 1; i <= 4; ++i)
                        men.push_back(kz::test::addAthlete(meet, kz::test::gradeId(grade), cls, 1,
                                                           nameOf(int(men.size()))));
            const auto enterFirst = [&](const char *event, int count) {
                const int c = kz::test::competitionId(meet, QString::fromUtf8(event), QStringLiteral("初中"), 1);
                for (int i = 0; i < count; ++i)
                    kz::test::enter(meet, men[std::size_t(i)], c);
            };
            enterFirst("100米", 11);
            enterFirst("800米", 6);
            enterFirst("跳远", 7);
            enterFirst("跳高", 5);
            enterFirst("4×100米接力", 8);
            kz::test::numberAthletes(meet);
            t.commit();
        }
        kz::test::placeAndDrawEveryRound(meet);
    }

    struct Printed {
        QString printer;   // the text of the PDF the printer wrote
        QString received;  // of the document the queue received
    };
    // Chooses an item of a category in a new competition window.
    static bool choose(cjinput &w, int category, const QString &item)
    {
        w.select(w.Combo2, category);
        int index = -1;
        for (int i = 0; i < w.Combo3->count(); ++i)
            if (w.Combo3->itemText(i) == item)
                index = i;
        EXPECT_GE(index, 0) << item.toStdString();
        if (index < 0)
            return false;
        w.select(w.Combo3, index);
        return true;
    }
    // Presses a print button (click) on an item and returns the texts of the
    // `count` documents printed, in the order they were printed, or fails.
    // With raw, the texts are in the order they were written (boxes of
    // text running downward read as written) rather than laid out.
    std::vector<Printed> press(int category, const QString &item, const std::function<void(cjinput &)> &click,
                               int count = 1, bool raw = false)
    {
        const QString out = anonymousFolder();
        const QSet<QString> before = pdfsIn(out);
        kz::ui::Script script;
        cjinput w;
        w.Form_Load();
        if (!choose(w, category, item))
            return {};
        const qint32 before_pid = Module1::printpid;
        QElapsedTimer timer;
        timer.start();
        click(w);
        EXPECT_EQ(script.messages(), QStringList{});
        const qint32 pid = Module1::printpid;
        EXPECT_GT(pid, 0);
        EXPECT_NE(pid, before_pid);
        // The helper runs on its own; wait for the printer's files.
        QStringList pdfs;
        QDeadlineTimer deadline(180000 + 30000 * count);
        while (pdfs.size() < count && !deadline.hasExpired()) {
            QThread::msleep(200);
            pdfs.clear();
            for (const QString &name : pdfsIn(out) - before)
                if (QFileInfo(out + "/" + name).size() > 0)
                    pdfs << out + "/" + name;
        }
        if (pdfs.size() < count) {
            if (pid > 0)
                ::kill(pid, SIGKILL);  // a helper stuck on a message box
            ADD_FAILURE() << "only " << pdfs.size() << " of " << count << " PDFs from the printer for "
                          << item.toStdString();
            return {};
        }
        QThread::msleep(500);  // the backend finishes writing
        std::sort(pdfs.begin(), pdfs.end(), [](const QString &a, const QString &b) {
            return QFileInfo(a).lastModified() < QFileInfo(b).lastModified();
        });
        std::printf("%s: %d on paper after %lld ms\n", qPrintable(item), count, static_cast<long long>(timer.elapsed()));
        std::vector<Printed> printed;
        for (const QString &pdf : pdfs) {
            const QString text = run(QStringLiteral("pdftotext"), {raw ? "-raw" : "-layout", pdf, "-"});
            if (const QByteArray keep = qgetenv("KZ_KEEP_PRINTED"); !keep.isEmpty())
                QFile::copy(pdf, QString::fromUtf8(keep) + "/" + QFileInfo(pdf).fileName());
            QFile::remove(pdf);
            printed.push_back({text, text});
        }
        // The documents the queue received, when it is our own queue: the
        // newest `count` of them, oldest first.
        if (!serverDir.isEmpty()) {
            QFileInfoList sent =
                QDir(serverDir + "/spool").entryInfoList({QStringLiteral("d*-001")}, QDir::Files, QDir::Time);
            EXPECT_GE(sent.size(), count);
            for (int k = 0; k < count && k < sent.size(); ++k)
                printed[std::size_t(count - 1 - k)].received =
                    run(QStringLiteral("pdftotext"), {raw ? "-raw" : "-layout", sent[k].absoluteFilePath(), "-"});
        }
        return printed;
    }
    // Presses 检录表 (决赛 set) on an item.
    Printed printItem(int category, const QString &item)
    {
        const auto printed = press(category, item, [](cjinput &w) {
            EXPECT_TRUE(w.Option2->isChecked());
            w.Command9_Click();
        });
        return printed.empty() ? Printed{} : printed.front();
    }

    // Bib and name of every athlete of a round, by heat.
    std::vector<std::pair<QString, QString>> athletesOf(const char *event)
    {
        std::vector<std::pair<QString, QString>> out;
        const int c = kz::test::competitionId(meet, QString::fromUtf8(event), QStringLiteral("初中"), 1);
        for (const auto r : db().query("SELECT DAKZ15.KZ50, DAKZ15.KZ51 FROM DAKZ4 JOIN DAKZ1 ON DAKZ1.KZ71 = DAKZ4.KZ34"
                                       " JOIN DAKZ15 ON DAKZ15.KZ57 = DAKZ4.KZ32 WHERE DAKZ1.KZ69 = ?"
                                       " ORDER BY DAKZ4.KZ30, DAKZ4.KZ37",
                                       {c}))
            out.emplace_back(r["KZ50"].toText(), r["KZ51"].toText());
        return out;
    }
    static void expectEveryone(const Printed &p, const std::vector<std::pair<QString, QString>> &athletes)
    {
        ASSERT_FALSE(athletes.empty());
        for (const auto &[bib, name] : athletes) {
            EXPECT_TRUE(p.printer.contains(name)) << name.toStdString() << "\n" << p.printer.toStdString();
            EXPECT_TRUE(p.received.contains(name)) << name.toStdString();
            EXPECT_TRUE(p.received.contains(bib)) << bib.toStdString() << "\n" << p.received.toStdString();
        }
    }
    static QString squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s+"))); }

    int meet = 0;
    static inline std::string skipReason;
    static inline std::string setupFailure;
    static inline bool queueAdded = false;
    static inline bool prepared = false;
    static inline QProcess *server = nullptr;
    static inline QString serverDir;
    static inline QLockFile *machineLock = nullptr;
};

// Removes the queue and stops the server once all suites have run.
class CupsForAllSuites : public ::testing::Environment {
public:
    void TearDown() override { PrintToPdf::removeQueueAndServer(); }
};
inline ::testing::Environment *const cupsForAllSuites = ::testing::AddGlobalTestEnvironment(new CupsForAllSuites);

}  // namespace kz::test
