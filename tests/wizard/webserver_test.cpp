// Finding, stopping and starting the web registration server: the lines it
// is sent, whose server is stopped, the pause only after one was told to
// quit, and starting a program by its path.
#include "platform/ipc/webserver.h"

#include "wizardtest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <memory>

namespace webserver_test {
namespace {

using namespace wiztest;

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TMPDIR", kz::test::freshDir("sockets").toUtf8()); }
    QList<int> waits;
    kz::ipc::ScopedWait wait{[this](int ms) { waits << ms; }};
};

// The lines once one says 1146, or after ms.
QStringList linesWithin(const FakeWebServer &server, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!server.lines().contains("1146\n") && t.elapsed() < ms)
        QThread::msleep(10);
    return server.lines();
}

TEST_F(WebServerTest, NoServerMeansNoWait)
{
    EXPECT_EQ(kz::ipc::stopWebServer(kz::test::freshDir("own")).kind, kz::ipc::FoundServer::None);
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(WebServerTest, RunningServerIsToldToQuitThenWaitedFor)
{
    const QString own = kz::test::freshDir("own");
    FakeWebServer server(kz::ipc::webServerName(), own);
    ASSERT_TRUE(server.listening());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(kz::ipc::stopWebServer(own).kind, kz::ipc::FoundServer::Own);
    EXPECT_LT(t.elapsed(), 1000);  // the server answered and hung up: no waiting on the socket
    EXPECT_EQ(waits, QList<int>({3000}));
    EXPECT_EQ(linesWithin(server, 3000), QStringList({"folder\n", "1146\n"}));
}

TEST_F(WebServerTest, OtherNamesAreOtherServers)
{
    const QString own = kz::test::freshDir("own");
    FakeWebServer server("KzWebBm-other", own);
    EXPECT_EQ(kz::ipc::stopWebServer(own).kind, kz::ipc::FoundServer::None);
    EXPECT_EQ(kz::ipc::stopWebServer(own, "KzWebBm-other").kind, kz::ipc::FoundServer::Own);
    EXPECT_EQ(waits.size(), 1);
}

// Stopping before the data file is replaced or the server restarted: its
// own folder's server and one that does not say whose it is (it may be this
// folder's, older) are told to quit and waited for; another folder's is only
// asked whose it is and runs on, with no wait.
TEST_F(WebServerTest, StoppingEndsOnlyAServerThatMayServeTheFolderAsking)
{
    using Found = kz::ipc::FoundServer;
    const QString own = kz::test::freshDir("ownfolder");
    const QString other = kz::test::freshDir("otherfolder");
    const struct {
        const char *what;
        QString serves;  // empty: an older server that does not answer "folder"
        Found::Kind kind;
        bool stopped;
    } cases[] = {
        {"this folder's", own, Found::Own, true},
        {"another folder's", other, Found::Other, false},
        {"an older one that does not say", {}, Found::Unsaid, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        waits.clear();
        FakeWebServer server(kz::ipc::webServerName(), c.serves);
        ASSERT_TRUE(server.listening());
        const Found found = kz::ipc::stopWebServer(own);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.folder, c.serves);
        if (c.stopped) {
            EXPECT_EQ(waits, QList<int>({3000}));
            EXPECT_EQ(linesWithin(server, 3000), QStringList({"folder\n", "1146\n"}));
            EXPECT_EQ(kz::ipc::findWebServer(own).kind, Found::None);  // it has gone
        } else {
            EXPECT_TRUE(waits.isEmpty());
            EXPECT_EQ(server.lines(), QStringList({"folder\n"}));
            EXPECT_EQ(kz::ipc::findWebServer(other).kind, Found::Own);  // still serving
        }
    }
}

TEST_F(WebServerTest, OnlyTheServerOfTheFolderAskingIsItsOwnAndEndedByIt)
{
    using Found = kz::ipc::FoundServer;
    const QString own = kz::test::freshDir("ownfolder");
    const QString other = kz::test::freshDir("otherfolder");
    const QString link = kz::test::freshDir("links") + "/KZ";
    ASSERT_TRUE(QFile::link(own, link));
    const struct {
        const char *what;
        bool runs;
        QString serves;  // empty: an older server that does not answer "folder"
        Found::Kind kind;
    } cases[] = {
        {"none runs", false, {}, Found::None},
        {"this folder's", true, own, Found::Own},
        {"this folder's, reached by a link", true, link, Found::Own},
        {"another folder's", true, other, Found::Other},
        {"an older one that does not say", true, {}, Found::Unsaid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FakeWebServer> server;
        if (c.runs) {
            server = std::make_unique<FakeWebServer>(kz::ipc::webServerName(), c.serves);
            ASSERT_TRUE(server->listening());
        }
        const Found found = kz::ipc::findWebServer(own);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.folder, c.kind == Found::Own || c.kind == Found::Other ? c.serves : QString());
        EXPECT_EQ(kz::ipc::quitOwnWebServer(own).kind, c.kind);
        if (!server)
            continue;
        // Only its own is told to quit; the others were only asked whose they are.
        if (c.kind == Found::Own)
            EXPECT_TRUE(linesWithin(*server, 3000).contains("1146\n"));
        else
            EXPECT_EQ(server->lines(), QStringList({"folder\n", "folder\n"}));
    }
    EXPECT_TRUE(waits.isEmpty());
}

TEST(WebServerWait, RealPauseKeepsTime)
{
    QElapsedTimer t;
    t.start();
    kz::ipc::currentWait()(50);
    EXPECT_GE(t.elapsed(), 45);
    // Replacing and restoring.
    int seen = 0;
    {
        kz::ipc::ScopedWait w([&](int ms) { seen = ms; });
        kz::ipc::currentWait()(7);
    }
    EXPECT_EQ(seen, 7);
}

TEST(StartProgram, ByPathOnlyWhenItCanRun)
{
    const QString dir = kz::test::freshDir("program");
    EXPECT_FALSE(kz::ipc::startProgram(dir + "/Sorvel"));
    QFile f(dir + "/Sorvel");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/ran-$1\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(kz::ipc::startProgram(dir + "/Sorvel"));
    EXPECT_FALSE(kz::ipc::startProgram(dir));
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(kz::ipc::startProgram(dir + "/Sorvel", {"x"}));
    QElapsedTimer t;
    t.start();
    // A started program may wait long for a core on a busy machine.
    while (!QFile::exists(dir + "/ran-x") && t.elapsed() < 60000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(dir + "/ran-x"));
}

}  // namespace
}  // namespace webserver_test
