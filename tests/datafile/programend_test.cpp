// The two programs that keep the data file open, ended as a desktop ends them
// at log-out or shut-down (TERM, HUP) or a terminal does (INT): each closes
// the data file, so that what another connection wrote is in the file and
// no log or shared-memory file is left beside it for a file copied in later.
#include "platform/db/db.h"
#include "testenv.h"
#include "webfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace programend_test {
namespace {

using kz::db::Database;

bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A program folder of the test's own with the program and a data file that
// holds a meet open for registration.
QString programFolder(const QString &program)
{
    const QString dir = kz::test::freshDir("programs");
    const QString from = kz::test::programDir() + "/" + program;
    const QString to = dir + "/" + program;
    // A hard link where the folders share a disk, else a copy: the program
    // finds its folder from its own path, so a symbolic link would not do.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        QFile::copy(from, to);
    kz::test::makeWebDataFile(dir + "/KZDT.DAT");
    return dir;
}

// Whether the process has a handler of its own for sig (/proc's caught mask).
bool catches(qint64 pid, int sig)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

bool besideTheFile(const QString &data)
{
    return QFileInfo::exists(data + "-wal") || QFileInfo::exists(data + "-shm");
}

// Another connection commits a row while the program holds the file: the
// row stays in the log, as the program's own last writes would.
void writeWhileHeld(const QString &data)
{
    Database other = Database::open(data);
    other.exec("INSERT INTO DAKZ7(KZ20, KZ22, KZ23) VALUES(900, '关机前写入的运动会', 0)");
    other.close();
    ASSERT_GT(QFileInfo(data + "-wal").size(), 0) << "the program does not hold the file";
}

void expectClosedCleanly(QProcess &p, const QString &data)
{
    ASSERT_TRUE(p.waitForFinished(20000)) << "still running";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by the signal, not by itself";
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(besideTheFile(data)) << "a log or shared-memory file is left beside the data file";
    // The file alone holds the row.
    const Database after = Database::openReadOnly(data);
    EXPECT_EQ(after.query("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = 900").scalar().toText(), "关机前写入的运动会");
}

const int endSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Starts the program in a folder of its own, waits until it holds the data
// file (held() says so), commits a row beside it, ends it by the signal and
// looks at what it left.
static void endBySignal(const QString &program, int sig, const std::function<bool()> &held)
{
    SCOPED_TRACE(sig);
    const QString dir = programFolder(program);
    const QString data = dir + "/KZDT.DAT";
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(dir + "/" + program, {});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return held() && QFileInfo::exists(data + "-shm"); }))
        << "it never opened the data file";
    writeWhileHeld(data);
    ::kill(pid_t(p.processId()), sig);
    expectClosedCleanly(p, data);
}

TEST(ProgramEnd, KavoraClosesTheDataFileOnEachEndSignal)
{
    for (const int sig : endSignals) {
        // Held from its start; a moment more for the window to be up.
        endBySignal("Kavora", sig, [] {
            QThread::msleep(300);
            return true;
        });
    }
}

// Sorvel takes the first free port from 80: in a network of the test's own
// it takes nothing of the machine's. Needs the right to make one (root).
static bool ownNetwork()
{
    static const bool made = [] {
        if (::unshare(CLONE_NEWNET) != 0)
            return false;
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq lo{};
        std::snprintf(lo.ifr_name, sizeof lo.ifr_name, "lo");
        const bool up = ::ioctl(fd, SIOCGIFFLAGS, &lo) == 0 &&
                        (lo.ifr_flags = short(lo.ifr_flags | IFF_UP), ::ioctl(fd, SIOCSIFFLAGS, &lo) == 0);
        ::close(fd);
        return up;
    }();
    return made;
}

// The log-in page: the thread that answers it opens the data file and keeps it.
static bool sorvelServes()
{
    const std::string page = kz::test::roundTrip(80, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    return page.rfind("HTTP/1.1 200", 0) == 0;
}

TEST(ProgramEnd, SorvelClosesTheDataFileOnEachEndSignal)
{
    if (!ownNetwork())
        GTEST_SKIP() << "no network namespace of our own (needs root)";
    for (const int sig : endSignals) {
        endBySignal("Sorvel", sig, sorvelServes);
        // A log-out is not the quit button: the server starts again at the next log-in.
        EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/KzWebBm.desktop"));
    }
}

// Sorvel refuses to start once the meet's heats are drawn, in an OK-only box
// shown before its window's loop runs; its OK also removes the autostart
// entry, so that the refusal does not come again at each log-in. A log-out
// while that box is on screen counts as its OK: Sorvel ends at once, with 0,
// the entry gone and nothing beside the file.
TEST(ProgramEnd, SorvelEndsOnEachEndSignalWhileItsStartUpRefusalIsOnScreen)
{
    const QString autostart = qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart";
    for (const int sig : endSignals) {
        SCOPED_TRACE(sig);
        const QString dir = programFolder("Sorvel");
        const QString data = dir + "/KZDT.DAT";
        Database::open(data).exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) SELECT 1, 1, max(KZ20), 3 FROM DAKZ7");
        // The entry an earlier start from this folder wrote.
        ASSERT_TRUE(QDir().mkpath(autostart));
        QFile entry(autostart + "/KzWebBm.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(("[Desktop Entry]\nType=Application\nName=KzWebBm\nExec=\"" + dir + "/Sorvel\"\n"
                     "X-GNOME-Autostart-enabled=true\n").toUtf8());
        entry.close();
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(dir + "/Sorvel", {});
        ASSERT_TRUE(p.waitForStarted());
        // It catches the end signals just before the refusal; a moment more for the box.
        ASSERT_TRUE(waitFor([&] { return catches(p.processId(), sig); })) << "it never caught the signal";
        QThread::msleep(300);
        ASSERT_EQ(p.state(), QProcess::Running) << "it ended before the signal";
        ::kill(pid_t(p.processId()), sig);
        const bool ended = p.waitForFinished(5000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(ended) << "still running 5 s after the signal";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(entry.fileName())) << "the refusal's OK did not run";
        EXPECT_FALSE(besideTheFile(data));
    }
}

// Sorvel folds its log into the file 2 s after its own last write, on a
// connection of its own. Ended by a signal at steps of a few milliseconds
// across that moment, each time in a fresh folder after a class changed its
// password, it leaves nothing beside the file, which alone holds the change.
TEST(ProgramEnd, SorvelEndedAcrossTheFoldOfItsLogLeavesNothingBesideTheFile)
{
    if (!ownNetwork())
        GTEST_SKIP() << "no network namespace of our own (needs root)";
    const auto post = [](const std::string &path, const std::string &body, const std::string &token) {
        std::string r = "POST " + path +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
        if (!token.empty())
            r += "Cookie: session=" + token + "\r\n";
        return kz::test::roundTrip(80, r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    QStringList left;
    for (int after = 1990; after <= 2050; after += 4) {
        SCOPED_TRACE(after);
        const QString dir = programFolder("Sorvel");
        const QString data = dir + "/KZDT.DAT";
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(dir + "/Sorvel", {});
        ASSERT_TRUE(p.waitForStarted());
        ASSERT_TRUE(waitFor(sorvelServes)) << "it never served";
        // 初一(2) logs in with 3517 and makes it abcd.
        const std::string login = post("/LOGIN", "D1=1%2C2&TP=3517&PS=1&B1=%CC%E1%BD%BB", {});
        const auto at = login.find("Set-Cookie:session=");
        ASSERT_NE(at, std::string::npos) << login.substr(0, 200);
        const std::string token = login.substr(at + 19, login.find("\r\n", at) - at - 19);
        const std::string changed = post("/PASS", "pold=3517&pnew1=abcd&pnew2=abcd", token);
        QElapsedTimer since;
        since.start();
        ASSERT_EQ(changed.rfind("HTTP/1.1 200", 0), 0u) << changed.substr(0, 200);
        while (since.elapsed() < after)
            QThread::usleep(200);
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(20000)) << "still running";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        if (besideTheFile(data)) {
            left << QString::number(after);
            continue;
        }
        const Database file = Database::openReadOnly(data);
        EXPECT_EQ(file.query("SELECT count(*) FROM DAKZ5 WHERE KZ116 = 'abcd'").scalar().toInt(), 1);
    }
    EXPECT_EQ(left, QStringList{}) << "ms after the write that left a log or shared-memory file";
}

}  // namespace
}  // namespace programend_test
