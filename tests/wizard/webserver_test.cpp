// Finding, stopping and starting the web registration server: the line it
// is sent, the pause only after a server was found, and starting a program
// by its path.
#include "platform/ipc/webserver.h"

#include "wizardtest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace wiztest;

namespace {

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TMPDIR", kz::test::freshDir("sockets").toUtf8()); }
    QList<int> waits;
    kz::ipc::ScopedWait wait{[this](int ms) { waits << ms; }};
};

QStringList linesWithin(const FakeWebServer &server, int ms)
{
    QElapsedTimer t;
    t.start();
    while (server.lines().isEmpty() && t.elapsed() < ms)
        QThread::msleep(10);
    return server.lines();
}

}  // namespace

TEST_F(WebServerTest, NoServerMeansNoWait)
{
    EXPECT_FALSE(kz::ipc::stopWebServer());
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(WebServerTest, RunningServerIsToldToQuitThenWaitedFor)
{
    FakeWebServer server(kz::ipc::webServerName());
    ASSERT_TRUE(server.listening());
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(kz::ipc::stopWebServer());
    EXPECT_LT(t.elapsed(), 1000);  // the server hung up: no waiting on the socket
    EXPECT_EQ(waits, QList<int>({3000}));
    EXPECT_EQ(linesWithin(server, 3000), QStringList({"1146\n"}));
}

TEST_F(WebServerTest, OtherNamesAreOtherServers)
{
    FakeWebServer server("KzWebBm-other");
    EXPECT_FALSE(kz::ipc::stopWebServer());
    EXPECT_TRUE(kz::ipc::stopWebServer("KzWebBm-other"));
    EXPECT_EQ(waits.size(), 1);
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
    while (!QFile::exists(dir + "/ran-x") && t.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(dir + "/ran-x"));
}
