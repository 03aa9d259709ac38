// The cups-pdf queue of the print tests: cups-pdf writes the files of every
// run on the machine into one folder, and a run takes, and removes, only the
// PDFs of its own queue's jobs.
#include "cupspdf.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace queue_test {
namespace {

// A one-page PDF to print.
QString writePdf(const QString &path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(QPointF(500, 500), QStringLiteral("kz queue test"));
    painter.end();
    return path;
}

// Another run's files turn up in the machine's folder while ours prints: one
// labelled with a job of another server, one labelled before its title, one
// not labelled at all. The queue hands over its own job's PDF alone, however
// long it is given, leaves the others where they are, and on stopping removes
// its own that was left untaken and nothing else.
TEST(CupsPdfQueue, TakesAndRemovesThePdfsOfItsOwnJobsAlone)
{
    auto queue = std::make_unique<kz::cupspdf::Queue>();
    const kz::cupspdf::TestStart started = kz::cupspdf::startForTests(*queue, kz::test::freshDir(QStringLiteral("fonts")));
    if (!started.skipReason.empty())
        GTEST_SKIP() << "Skipped: " << started.skipReason;
    ASSERT_EQ(started.setupFailure, "");
    const QString document = writePdf(kz::test::freshDir(QStringLiteral("doc")) + QStringLiteral("/page.pdf"));

    const QSet<QString> before = queue->pdfs();
    const QString folder = kz::cupspdf::Queue::folder();
    const QString mark = QString::number(::getpid());
    const QStringList others{folder + QStringLiteral("/kz-other-%1-job_2147483000.pdf").arg(mark),
                             folder + QStringLiteral("/job_2147483001-kz-other-%1.pdf").arg(mark),
                             folder + QStringLiteral("/kz-other-%1.pdf").arg(mark)};
    for (const QString &other : others)
        ASSERT_TRUE(QFile::copy(document, other)) << other.toStdString();

    // Two jobs of ours: one taken, one left.
    for (int k = 0; k < 2; ++k) {
        int code = -1;
        const QString said = kz::cupspdf::run(QStringLiteral("lp"), {"-d", queue->name(), "-t", QStringLiteral("检录表"), document}, &code);
        ASSERT_EQ(code, 0) << said.toStdString();
    }
    const QStringList taken = queue->waitForPdfs(before, 2, 120000);
    ASSERT_EQ(taken.size(), 2);
    const QList<int> jobs = queue->jobIds();
    ASSERT_EQ(jobs.size(), 2);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(kz::cupspdf::Queue::jobOf(QFileInfo(taken[k]).fileName()), jobs[k]) << taken[k].toStdString();
    EXPECT_EQ(queue->waitForPdfs(before, 3, 0), taken);
    for (const QString &other : others)
        EXPECT_TRUE(QFileInfo::exists(other)) << other.toStdString();

    ASSERT_TRUE(QFile::remove(taken[0]));
    queue.reset();
    EXPECT_FALSE(QFileInfo::exists(taken[1]));
    for (const QString &other : others) {
        EXPECT_TRUE(QFileInfo::exists(other)) << other.toStdString();
        QFile::remove(other);
    }
}

// A job CUPS cannot print (a "PDF" its filters refuse) ends the wait for its
// PDF at once, with CUPS's reason and its filters' words, not after the
// minutes the wait was given; a later wait has no news of it.
TEST(CupsPdfQueue, AJobCupsWillNotPrintEndsTheWaitWithItsReason)
{
    auto queue = std::make_unique<kz::cupspdf::Queue>();
    const kz::cupspdf::TestStart started = kz::cupspdf::startForTests(*queue, kz::test::freshDir(QStringLiteral("fonts")));
    if (!started.skipReason.empty())
        GTEST_SKIP() << "Skipped: " << started.skipReason;
    ASSERT_EQ(started.setupFailure, "");
    const QString broken = kz::test::freshDir(QStringLiteral("doc")) + QStringLiteral("/broken.pdf");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\nnot a document\n");
    f.close();

    const QSet<QString> before = queue->pdfs();
    int code = -1;
    const QString said = kz::cupspdf::run(QStringLiteral("lp"), {"-d", queue->name(), broken}, &code);
    ASSERT_EQ(code, 0) << said.toStdString();
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(queue->waitForPdfs(before, 1, 240000), QStringList{});
    EXPECT_LT(took.elapsed(), 60000);
    const QString why = queue->failure();
    EXPECT_TRUE(why.contains(QStringLiteral("was not printed"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("filter"), Qt::CaseInsensitive)) << why.toStdString();
    EXPECT_EQ(queue->waitForPdfs(before, 1, 0), QStringList{});
    EXPECT_EQ(queue->failure(), QString());
}

// Run as root, the queue runs a cupsd of its own below the temporary folder,
// whose filters run as user lp: a temporary folder lp cannot pass through
// (as mktemp -d makes it) is refused up front, named.
TEST(CupsPdfQueue, ATemporaryFolderClosedToThePrintFiltersIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Skipped: only root runs a cupsd of its own";
    // Made as mktemp -d makes it: open to its owner alone.
    QTemporaryDir made(QDir::tempPath() + QStringLiteral("/kz-closed-XXXXXX"));
    ASSERT_TRUE(made.isValid());
    const QString closed = made.path();
    const QByteArray tmpdir = qgetenv("TMPDIR");
    const bool tmpdirSet = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", closed.toUtf8());
    kz::cupspdf::Queue queue;
    const kz::cupspdf::Queue::Started started = queue.start(kz::test::freshDir(QStringLiteral("fonts")));
    if (tmpdirSet)
        qputenv("TMPDIR", tmpdir);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(started, kz::cupspdf::Queue::Started::Failed);
    EXPECT_TRUE(queue.reason().contains(closed)) << queue.reason().toStdString();
    EXPECT_TRUE(queue.reason().contains(QStringLiteral("user lp"))) << queue.reason().toStdString();
    EXPECT_EQ(QDir(closed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// Ranges of job numbers taken at once, from many threads, are each a run's
// own, and each lies within CUPS's job ids.
TEST(CupsPdfQueue, RangesOfJobNumbersTakenAtOnceAreNeverShared)
{
    std::vector<std::vector<qint64>> taken(8);
    {
        std::vector<std::jthread> threads;
        for (auto &mine : taken)
            threads.emplace_back([&mine] {
                for (int k = 0; k < 40; ++k)
                    mine.push_back(kz::cupspdf::reserveJobRange());
            });
    }
    std::set<qint64> all;
    for (const auto &mine : taken)
        for (const qint64 first : mine) {
            EXPECT_GT(first, 0);
            EXPECT_EQ(first % kz::cupspdf::jobsPerRange, 1);
            EXPECT_LE(first + kz::cupspdf::jobsPerRange - 1, 2147483647);
            all.insert(first);
        }
    EXPECT_EQ(all.size(), 8u * 40u);
}

}  // namespace
}  // namespace queue_test
