// Handing a job to another process of the same user, and the signals that
// ask a program to end turned into calls on its event loop.
#include "platform/ipc/handoff.h"
#include "platform/ipc/instance.h"
#include "platform/ipc/signals.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <future>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace handoff_test {
namespace {

using kz::ipc::HandOver;
using kz::ipc::JobReceiver;

// Runs the event loop until done() or the time is up.
bool spinUntil(const std::function<bool()> &done, int ms = 15000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// A frame as a sender writes it.
QByteArray jobFrame(const QString &job)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    const QByteArray utf8 = job.toUtf8();
    out << quint32(0x4B5A564Au) << quint32(utf8.size());
    return frame + utf8;
}

class Receiving : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = kz::ipc::runtimeDir() + QStringLiteral("/handoff-%1").arg(++count);
        receiver = std::make_unique<JobReceiver>(
            [this](quint64 id, const QString &job) {
                received.emplace_back(id, job);
            },
            [this](quint64 id) { gone.push_back(id); });
        ASSERT_TRUE(receiver->listen(path));
    }
    // Sends on a thread of its own, as another process would.
    std::future<HandOver> send(const QString &job, int takenTimeoutMs = 15000)
    {
        return std::async(std::launch::async, [p = path, job, takenTimeoutMs] { return kz::ipc::handOver(p, job, takenTimeoutMs); });
    }
    static bool ready(std::future<HandOver> &f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

    QString path;
    std::unique_ptr<JobReceiver> receiver;
    std::vector<std::pair<quint64, QString>> received;
    std::vector<quint64> gone;
    static inline int count = 0;
};

TEST_F(Receiving, TheSenderHearsHowItsJobEnded)
{
    // A large job in Chinese arrives whole, however the socket cuts it.
    QString job;
    for (int i = 0; i < 40000; ++i)
        job += QStringLiteral("检录表∑张三€");
    auto sent = send(job);
    ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].second, job);
    EXPECT_FALSE(ready(sent));  // taken, and waiting for its end
    receiver->finish(received[0].first, 1, QStringLiteral("打印机“甲”拒绝了打印任务"), QStringLiteral("第一行\n第二行"));
    ASSERT_TRUE(spinUntil([&] { return ready(sent); }));
    const HandOver h = sent.get();
    EXPECT_EQ(h.status, HandOver::Status::Finished);
    EXPECT_EQ(h.code, 1);
    EXPECT_EQ(h.message, QStringLiteral("打印机“甲”拒绝了打印任务"));
    EXPECT_EQ(h.log, QStringLiteral("第一行\n第二行"));
    ASSERT_TRUE(spinUntil([&] { return receiver->connections() == 0; }));
    EXPECT_TRUE(gone.empty());  // a finished job's sender leaving is no loss
}

TEST_F(Receiving, WhoFindsNoReceiverHasHandedNothingOver)
{
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(kz::ipc::handOver(path + QStringLiteral("-none"), QStringLiteral("x")).status, HandOver::Status::NotTaken);
    EXPECT_LT(t.elapsed(), 3000);

    // A closed receiver takes no one new, and lets go of whoever had not
    // handed over a job yet; the jobs it took stay its own.
    auto taken = send(QStringLiteral("甲"));
    ASSERT_TRUE(spinUntil([&] { return received.size() == 1; }));
    QLocalSocket waiting;
    waiting.connectToServer(path);
    ASSERT_TRUE(waiting.waitForConnected(2000));
    ASSERT_TRUE(spinUntil([&] { return receiver->connections() == 2; }));
    receiver->close();
    EXPECT_EQ(kz::ipc::handOver(path, QStringLiteral("乙")).status, HandOver::Status::NotTaken);
    ASSERT_TRUE(spinUntil([&] { return waiting.state() == QLocalSocket::UnconnectedState || !waiting.waitForReadyRead(10); }));
    EXPECT_EQ(receiver->connections(), 1);
    receiver->finish(received[0].first, 0, QString(), QString());
    ASSERT_TRUE(spinUntil([&] { return ready(taken); }));
    EXPECT_EQ(taken.get().status, HandOver::Status::Finished);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(Receiving, AReceiverThatGoesLosesTheJobsItTook)
{
    auto sent = send(QStringLiteral("甲"));
    ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
    receiver.reset();
    ASSERT_TRUE(spinUntil([&] { return ready(sent); }));
    EXPECT_EQ(sent.get().status, HandOver::Status::Lost);
}

// Meanwhile the receiver says what the sender is to say should it go away
// before the end: a receiver gone at once after (its unsent data thrown away)
// leaves the sender its last words, a long text in Chinese whole; a job
// finished has no use for them.
TEST_F(Receiving, TheSenderKeepsTheLastWordsOfAReceiverThatWent)
{
    QString last;
    for (int i = 0; i < 20000; ++i)
        last += QStringLiteral("已打印");
    auto lost = send(QStringLiteral("甲"));
    auto finished = send(QStringLiteral("乙"));
    ASSERT_TRUE(spinUntil([&] { return received.size() == 2; }));
    for (const auto &[id, job] : received) {
        receiver->progress(id, QStringLiteral("共5张奖状，都未打印。"));
        receiver->progress(id, job == QStringLiteral("甲") ? last : QStringLiteral("共5张奖状，已打印1张"));
    }
    const quint64 finishedId = received[0].second == QStringLiteral("乙") ? received[0].first : received[1].first;
    receiver->finish(finishedId, 0, QString(), QString());
    ASSERT_TRUE(spinUntil([&] { return ready(finished); }));
    const HandOver done = finished.get();
    EXPECT_EQ(done.status, HandOver::Status::Finished);
    EXPECT_EQ(done.code, 0);
    receiver.reset();
    ASSERT_TRUE(spinUntil([&] { return ready(lost); }));
    const HandOver h = lost.get();
    EXPECT_EQ(h.status, HandOver::Status::Lost);
    EXPECT_EQ(h.progress, last);
}

TEST_F(Receiving, ASenderThatGoesBeforeTheEndIsReported)
{
    QLocalSocket sender;
    sender.connectToServer(path);
    ASSERT_TRUE(sender.waitForConnected(2000));
    sender.write(jobFrame(QStringLiteral("甲")));
    ASSERT_TRUE(sender.waitForBytesWritten(2000));
    ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
    ASSERT_TRUE(sender.waitForReadyRead(5000) || sender.bytesAvailable());
    EXPECT_EQ(sender.read(1), QByteArray(1, '\1'));  // taken
    sender.abort();
    ASSERT_TRUE(spinUntil([&] { return !gone.empty(); }));
    EXPECT_EQ(gone, std::vector<quint64>{received[0].first});
    receiver->finish(received[0].first, 0, QString(), QString());  // to no one: nothing happens
}

// What is not a job of ours is dropped unread and never taken.
TEST_F(Receiving, WhatIsNoJobIsDropped)
{
    for (const QByteArray &bytes : {QByteArray("GET / HTTP/1.0\r\n\r\n"), QByteArray("KZVJ\xff\xff\xff\xff", 8)}) {
        QLocalSocket sender;
        sender.connectToServer(path);
        ASSERT_TRUE(sender.waitForConnected(2000));
        sender.write(bytes);
        sender.flush();
        ASSERT_TRUE(spinUntil([&] { return receiver->connections() == 0; }));
    }
    EXPECT_TRUE(received.empty());
}

// A process of another user that reaches the socket gets nothing taken.
TEST_F(Receiving, AnotherUsersSenderIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can send as another user";
    // A socket where the other user can reach it.
    QTemporaryDir openDir(QStringLiteral("/tmp/kz-handoff-XXXXXX"));
    ASSERT_TRUE(openDir.isValid());
    const QString open = openDir.filePath(QStringLiteral("jobs"));
    ::chmod(QFile::encodeName(openDir.path()).constData(), 0777);
    JobReceiver other([this](quint64 id, const QString &job) { received.emplace_back(id, job); }, [](quint64) {});
    ASSERT_TRUE(other.listen(open));
    ::chmod(QFile::encodeName(open).constData(), 0777);
    const QByteArray frame = jobFrame(QStringLiteral("甲"));
    const QByteArray where = QFile::encodeName(open);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here on: the child of a threaded program.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, where.constData(), std::min<std::size_t>(where.size(), sizeof a.sun_path - 1));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            ::_exit(3);
        // Dropped at once, the write may fail already: refused all the same.
        ::signal(SIGPIPE, SIG_IGN);
        if (::write(fd, frame.constData(), std::size_t(frame.size())) != frame.size())
            ::_exit(0);
        char byte = 0;
        ::_exit(::read(fd, &byte, 1) == 1 ? 5 : 0);  // 0: closed without a word
    }
    int status = -1;
    ASSERT_TRUE(spinUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(received.empty());
}

TEST(EndSignals, EachBecomesACallOnTheEventLoop)
{
    std::vector<int> got;
    {
        kz::ipc::EndSignals watch([&](int sig) { got.push_back(sig); });
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            ::raise(sig);
            ASSERT_TRUE(spinUntil([&] { return !got.empty() && got.back() == sig; })) << sig;
        }
    }
    EXPECT_EQ(got, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    // Gone with the watcher: the default handlers are back.
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A program that ends on the signal it caught ends as if it had not caught it.
TEST(EndSignals, EndingByTheSignalShowsTheSignal)
{
    const pid_t child = ::fork();
    if (child == 0)
        kz::ipc::EndSignals::endBy(SIGHUP);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

}  // namespace
}  // namespace handoff_test
