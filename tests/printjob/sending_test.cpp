// Sending a print job: the size limit of the scrambled job, and starting the
// helper from the program folder.
#include "platform/ipc/signals.h"
#include "printjob/sending.h"
#include "printwire/scrambler.h"
#include "testenv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace sending_test {
namespace {

using namespace kz::printjob;
using kz::printwire::maxScrambledLength;
using kz::printwire::scramble;

// A stand-in helper that writes its argument to a file.
class Sending : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kz::test::freshDir(QStringLiteral("send"));
        QFile helper(folder + "/Velpa.dat");
        ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
        helper.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/argument.tmp\"\n"
                     "mv \"$(dirname \"$0\")/argument.tmp\" \"$(dirname \"$0\")/argument\"\n");
        helper.close();
        helper.setPermissions(helper.permissions() | QFile::ExeOwner);
    }
    QByteArray waitForArgument()
    {
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(folder + "/argument") && !deadline.hasExpired())
            QThread::msleep(20);
        return kz::test::readAll(folder + "/argument");
    }
    QString folder;
    const SendTexts texts{QStringLiteral("缺"), QStringLiteral("败")};
};

TEST_F(Sending, ExactlyTheLimitIsSentOneMoreIsRefused)
{
    // Every ASCII character scrambles to three digits and the separator.
    const QString atLimit(maxScrambledLength / 4, QLatin1Char('a'));
    ASSERT_EQ(scramble(atLimit).text.size(), 37000);
    const SendResult sent = send(folder, atLimit, texts);
    ASSERT_EQ(sent.outcome, SendResult::Outcome::Started);
    EXPECT_GT(sent.pid, 0);
    EXPECT_EQ(waitForArgument(), scramble(atLimit).text.toLatin1());
    QFile::remove(folder + "/argument");

    // 中 last, in the second half: -10544 + 731 = -9813, four letters and digits.
    const QString overLimit = QString(maxScrambledLength / 4 - 1, QLatin1Char('a')) + QStringLiteral("中");
    ASSERT_EQ(scramble(overLimit).text.size(), 37001);
    const SendResult refused = send(folder, overLimit, texts);
    EXPECT_EQ(refused.outcome, SendResult::Outcome::TooLarge);
    EXPECT_EQ(refused.message, QStringLiteral("数据量太大，无法打印。请联系开发者。"));
    EXPECT_EQ(refused.pid, 0);
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(folder + "/argument"));
}

TEST_F(Sending, MissingOrBrokenHelperIsNamed)
{
    const SendResult missing = send(kz::test::freshDir(QStringLiteral("empty")), QStringLiteral("x"), texts);
    EXPECT_EQ(missing.outcome, SendResult::Outcome::FileMissing);
    EXPECT_EQ(missing.message, QStringLiteral("缺"));
    QFile::setPermissions(folder + "/Velpa.dat", QFile::ReadOwner | QFile::WriteOwner);
    const SendResult broken = send(folder, QStringLiteral("x"), texts);
    EXPECT_EQ(broken.outcome, SendResult::Outcome::StartFailed);
    EXPECT_EQ(broken.message, QStringLiteral("败"));
}

TEST_F(Sending, AFolderWithBlanksStillStartsTheHelper)
{
    const QString blanks = kz::test::freshDir(QStringLiteral("with blanks 程序"));
    ASSERT_TRUE(QFile::copy(folder + "/Velpa.dat", blanks + "/Velpa.dat"));
    QFile::setPermissions(blanks + "/Velpa.dat", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    folder = blanks;
    ASSERT_EQ(send(folder, QStringLiteral("中A"), texts).outcome, SendResult::Outcome::Started);
    EXPECT_EQ(waitForArgument(), scramble(QStringLiteral("中A")).text.toLatin1());
}

// A job built while a log-out's signal came (its call still waiting for the
// busy main thread) is not sent: the helper would print after the program
// has gone.
TEST_F(Sending, NothingIsSentOnceTheProgramIsAskedToEnd)
{
    auto endSignals = std::make_unique<kz::ipc::EndSignals>([](int) {});
    ::raise(SIGTERM);
    const SendResult ending = send(folder, QStringLiteral("x"), texts);
    EXPECT_EQ(ending.outcome, SendResult::Outcome::Ending);
    EXPECT_EQ(ending.message, QStringLiteral("程序正在退出，打印任务没有发送，什么也没有打印。"));
    EXPECT_EQ(ending.pid, 0);
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(folder + "/argument"));
    // The next program's watcher starts afresh.
    endSignals.reset();
    endSignals = std::make_unique<kz::ipc::EndSignals>([](int) {});
    EXPECT_EQ(send(folder, QStringLiteral("x"), texts).outcome, SendResult::Outcome::Started);
    EXPECT_EQ(waitForArgument(), scramble(QStringLiteral("x")).text.toLatin1());
}

}  // namespace
}  // namespace sending_test
