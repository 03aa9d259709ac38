// The cups-pdf queue of the print tests: cups-pdf writes the files of every
// run on the machine into one folder, and a run takes, and removes, only the
// PDFs of its own queue's jobs.
#include "cupspdf.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <unistd.h>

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

}  // namespace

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
