// The printer list never hangs or fails when no CUPS server answers, and
// every call names a print service that cannot be asked, within seconds,
// rather than taking it for one without printers.
#include "fakecups.h"
#include "platform/print/print.h"
#include "printers.h"
#include "testenv.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using kz::test::FakeCups;

TEST(Print, ListAnswersWithoutServer)
{
    qputenv("CUPS_SERVER", "127.0.0.1:1");  // nothing listens there
    EXPECT_TRUE(kz::print::printers().isEmpty());
    qunsetenv("CUPS_SERVER");
}

// Each server state against each call, for a named printer and the default
// one. The calls of one state run at once, each on a thread of its own, as
// Kavora asks off its window's thread.
TEST(Print, EveryCallNamesAServiceThatCannotBeAskedWithinSeconds)
{
    const QString cannotConnect = QStringLiteral("无法连接打印服务（CUPS），未打印。");
    const QString noAnswer = QStringLiteral("打印服务（CUPS）没有应答，未打印。");
    const QString noDefault = QStringLiteral("本电脑没有默认打印机，未打印。");
    const QString noSuchPrinter = QStringLiteral("本电脑没有名为“甲”的打印机，未打印。");
    struct Call {
        const char *what;
        std::function<QString()> run;
        QString withoutPrinters;  // what it says when the server answers with none
    };
    const Call calls[] = {
        {"the printer list", [] { return kz::print::listPrinters().failure.message; }, QString()},
        {"the check of the default printer", [] { return kz::print::checkPrinter(QString()).message; }, noDefault},
        {"the check of a named printer", [] { return kz::print::checkPrinter(QStringLiteral("甲")).message; },
         noSuchPrinter},
        {"printing on the default printer",
         [] {
             int job = -1;
             const QString said = kz::print::printPdf(QStringLiteral("/nonexistent.pdf"), QString(), 1,
                                                      QStringLiteral("检录表"), job)
                                      .message;
             EXPECT_EQ(job, 0);
             return said;
         },
         noDefault},
        {"printing on a named printer",
         [] {
             int job = -1;
             const QString said = kz::print::printPdf(QStringLiteral("/nonexistent.pdf"), QStringLiteral("甲"), 2,
                                                      QStringLiteral("检录表"), job)
                                      .message;
             EXPECT_EQ(job, 0);
             return said;
         },
         noSuchPrinter},
    };
    struct State {
        const char *what;
        FakeCups::Behaviour behaviour;
        QString cause;  // what every call says; empty: the server answers
    };
    const State states[] = {
        {"refuses the connection", FakeCups::Behaviour::Refuses, cannotConnect},
        {"hangs up", FakeCups::Behaviour::HangsUp, cannotConnect},
        {"never answers", FakeCups::Behaviour::Silent, noAnswer},
        {"answers with no printers", FakeCups::Behaviour::NoPrinters, QString()},
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.what);
        const FakeCups cups(state.behaviour);
        cups.use();
        std::vector<QString> said(std::size(calls));
        std::vector<qint64> took(std::size(calls));
        {
            std::vector<std::jthread> threads;
            for (std::size_t i = 0; i < std::size(calls); ++i)
                threads.emplace_back([&, i] {
                    QElapsedTimer timer;
                    timer.start();
                    said[i] = calls[i].run();
                    took[i] = timer.elapsed();
                });
        }
        for (std::size_t i = 0; i < std::size(calls); ++i) {
            SCOPED_TRACE(calls[i].what);
            EXPECT_EQ(said[i], state.cause.isEmpty() ? calls[i].withoutPrinters : state.cause);
            EXPECT_LT(took[i], 8000);  // five seconds for an answer, and some to spare
        }
        // The calls reached it, not another server.
        if (state.behaviour == FakeCups::Behaviour::NoPrinters) {
            EXPECT_GE(cups.answered(), int(std::size(calls)));
        } else if (state.behaviour != FakeCups::Behaviour::Refuses) {
            EXPECT_GE(cups.connections(), int(std::size(calls)));
        }
    }
    qunsetenv("CUPS_SERVER");
}

// A job is created first and its document sent after it. A server that
// falls silent before the job exists has surely printed nothing; one that
// falls silent once the document has come whole may print it all the same,
// and that is said, not taken for a document that did not print (after the
// look-again time of looking for the job again, shortened here: the price of
// the next case), and the job is left in doubt for a later look. A job
// whose document CUPS did not get whole, whether it stopped reading part-way,
// left what was sent unread, broke the connection under it or fell silent
// between the job and its document and lost it, is taken back (else it would
// wait in the queue without one) once CUPS answers again, and it has surely
// not printed. A broken connection is said to have broken, not taken for the
// printer refusing the job.
TEST(Print, ADocumentSentWholeIsNotTakenForOneThatDidNotPrint)
{
    const QString dir = kz::test::freshDir(QStringLiteral("print"));
    const auto file = [&](const QString &name, qsizetype size) {
        const QString path = dir + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return path;
    };
    const QString sheet = file(QStringLiteral("sheet.pdf"), 200 * 1024);  // more than one piece of the sending
    // Fits whole in what the connection holds unread; more than it holds.
    const QString small = file(QStringLiteral("small.pdf"), 16 * 1024);
    const QString large = file(QStringLiteral("large.pdf"), 24 * 1024 * 1024);
    const QString maybe = QStringLiteral("打印服务（CUPS）收下打印文档后没有应答，可能已经打印，请先查看打印机。");
    const QString noAnswer = QStringLiteral("打印服务（CUPS）没有应答，未打印。");
    const QString broke = QStringLiteral("与打印服务（CUPS）的连接在发送打印文档时断开，打印文档没有送全，未打印。");
    const struct {
        const char *what;
        FakeCups::Stall stall;
        int silenceMs;
        QString pdf;
        QString message;
        bool handed;
        int documents;
        int cancelled;
        int withinMs;  // five seconds for an answer, as many again for a look at the job, and some to spare
        bool goAhead;  // CUPS said to go on with the document: `handing` is called
        bool inDoubt = false;
    } cases[] = {
        {"answers throughout", FakeCups::Stall::Never, 0, sheet, QString(), false, 1, 0, 8000, true},
        // CUPS may read the creation later: in doubt, with no job.
        {"silent when the job is to be created", FakeCups::Stall::AtJobCreation, 0, sheet, noAnswer, false, 0, 0, 8000,
         false, true},
        // Five seconds, then a second of looking again, each look up to
        // seven seconds.
        {"silent once the document came whole", FakeCups::Stall::AfterDocument, 0, sheet, maybe, true, 1, 0, 20000,
         true, true},
        {"leaves a small document unread", FakeCups::Stall::InDocument, 0, small, noAnswer, false, 0, 1, 13000, true},
        {"stops reading a large document", FakeCups::Stall::InDocument, 0, large, noAnswer, false, 0, 1, 13000, true},
        {"breaks the connection in a large document", FakeCups::Stall::DropsInDocument, 0, large, broke, false, 0, 1,
         8000, true},
        // Within the look-again time (the default half minute, not waited
        // for: it answers at 12 s).
        {"silent 12 s between the job and its document", FakeCups::Stall::SilentAfterJob, 12000, small, noAnswer, false,
         0, 1, 30000, false},
        // A second of looking again for its go-ahead: nothing of the
        // document went, and the job is taken back.
        {"holds its go-ahead", FakeCups::Stall::HoldsContinue, 0, sheet, noAnswer, false, 0, 1, 8000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stall == FakeCups::Stall::AfterDocument || c.stall == FakeCups::Stall::HoldsContinue)
            qputenv("KZ_CUPS_LOOK_AGAIN_MS", "1000");
        else
            qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.stallAt(c.stall, 1, c.silenceMs);
        cups.use();
        int job = -1;
        bool handing = false;
        QElapsedTimer timer;
        timer.start();
        const kz::print::Failure f = kz::print::printPdf(c.pdf, QString::fromLatin1(FakeCups::printerName), 1,
                                                         QStringLiteral("检录表"), job, [&] { handing = true; });
        EXPECT_LT(timer.elapsed(), c.withinMs);
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.handed, c.handed);
        EXPECT_EQ(f.inDoubt, c.inDoubt);
        EXPECT_EQ(handing, c.goAhead);
        EXPECT_EQ(cups.documents(), c.documents);
        EXPECT_EQ(cups.cancelled(), c.cancelled);
        if (c.stall == FakeCups::Stall::AtJobCreation) {
            EXPECT_EQ(job, 0);
        } else {
            EXPECT_EQ(job, 1);
            // A job that did not print is not left to wait in the queue.
            if (!c.handed && !c.message.isEmpty()) {
                EXPECT_EQ(cups.jobState(1), 7);
            }
        }
    }
    qunsetenv("CUPS_SERVER");
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
}

// CUPS silent past the look-again time and answering only later. Silent
// before it has read the document's request, the document is not sent: the
// job is said not to print and to be taken back, and it is once CUPS
// answers. Silent once the document came whole, it may have printed: said
// so, and the job, which has its document, is let go, never cancelled.
// Neither is taken for settled while CUPS is still silent.
TEST(Print, AJobCupsStaysSilentAboutIsTakenBackOnceItAnswersOnlyWithoutItsDocument)
{
    qputenv("KZ_CUPS_LOOK_AGAIN_MS", "1000");
    const QString pdf = kz::test::freshDir(QStringLiteral("silent")) + QStringLiteral("/sheet.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(16 * 1024, 'x'));
    }
    const struct {
        const char *what;
        FakeCups::Stall stall;
        QString message;
        bool handed;
        int documents;
        int stateAfter;  // once CUPS answers and the job is looked at
    } cases[] = {
        {"silent between the job and its document", FakeCups::Stall::SilentAfterJob,
         QStringLiteral("打印服务（CUPS）没有应答，打印文档没有送全，未打印；这个打印任务会在打印服务恢复应答后撤下，"
                        "不会打印出来。"),
         false, 0, 7},
        {"silent once the document came whole", FakeCups::Stall::AfterDocument,
         QStringLiteral("打印服务（CUPS）收下打印文档后没有应答，可能已经打印，请先查看打印机。"), true, 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.stallAt(c.stall, 1, 10 * 60 * 1000);  // until answerAgain()
        cups.use();
        int job = -1;
        QElapsedTimer timer;
        timer.start();
        const kz::print::Failure f =
            kz::print::printPdf(pdf, QString::fromLatin1(FakeCups::printerName), 1, QStringLiteral("检录表"), job);
        // A second for the go-ahead, one of waiting for it or of looking
        // again, five for the answer a take-back waits for; not half a minute.
        EXPECT_LT(timer.elapsed(), 20000);
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.handed, c.handed);
        EXPECT_TRUE(f.inDoubt);
        EXPECT_EQ(job, 1);
        EXPECT_EQ(cups.documents(), c.documents);
        EXPECT_EQ(cups.cancelled(), 0);
        cups.answerAgain();
        EXPECT_EQ(kz::print::takeBackEmptyJobs({job}), std::vector<int>{});
        EXPECT_EQ(cups.jobState(1), c.stateAfter);
        EXPECT_EQ(cups.cancelled(), c.stateAfter == 7 ? 1 : 0);
    }
    qunsetenv("CUPS_SERVER");
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
}

// Of the jobs left in doubt, only one CUPS holds still waiting (not begun)
// with no document is taken back; one with its document, one begun or
// done, and one CUPS no longer knows are let go untouched. While CUPS cannot
// be asked, every one stays in doubt.
TEST(Print, OnlyAJobWaitingWithoutItsDocumentIsTakenBack)
{
    {
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.use();
        const struct {
            const char *what;
            int state, documents;
            int stateAfter;
        } jobs[] = {
            {"held for its document", 4, 0, 7},
            {"pending without a document", 3, 0, 7},
            {"pending with its document", 3, 1, 3},
            {"printing without a document", 5, 0, 5},
            {"stopped with its document", 6, 1, 6},
            {"printed", 9, 1, 9},
            {"cancelled already", 7, 0, 7},
        };
        std::vector<int> ids;
        for (const auto &j : jobs)
            ids.push_back(cups.addJob(j.state, j.documents));
        ids.push_back(99);  // no such job
        EXPECT_EQ(kz::print::takeBackEmptyJobs(ids), std::vector<int>{});
        for (std::size_t i = 0; i < std::size(jobs); ++i) {
            SCOPED_TRACE(jobs[i].what);
            EXPECT_EQ(cups.jobState(ids[i]), jobs[i].stateAfter);
        }
        EXPECT_EQ(cups.cancelled(), 2);
    }
    for (const FakeCups::Behaviour behaviour : {FakeCups::Behaviour::Refuses, FakeCups::Behaviour::Silent}) {
        FakeCups cups(behaviour);
        cups.use();
        EXPECT_EQ(kz::print::takeBackEmptyJobs({3, 5}), (std::vector<int>{3, 5}));
    }
    qunsetenv("CUPS_SERVER");
}

// A creation CUPS stayed silent to may be made later: of this user's jobs,
// one named as the creation was, without a document, still waiting and made
// since it was asked for, is taken back; none other is, nor one the helper
// knows by its id. While CUPS cannot be asked, nothing is said to be done.
TEST(Print, AJobMadeFromACreationCupsWasSilentToIsFoundByItsTitle)
{
    FakeCups cups(FakeCups::Behaviour::Prints);
    cups.use();
    const std::string me = cupsUser();
    const long long since = QDateTime::currentSecsSinceEpoch() - 60;
    const struct {
        const char *what;
        int state, documents;
        std::string title, user;
        long long created;
        int stateAfter;
    } jobs[] = {
        {"ours, held for its document", 4, 0, "奖状2", me, since, 7},
        {"ours, pending without a document", 3, 0, "奖状2", me, since + 30, 7},
        {"ours, with its document", 3, 1, "奖状2", me, since, 3},
        {"ours, printing", 5, 0, "奖状2", me, since, 5},
        {"ours, made before it was asked for", 4, 0, "奖状2", me, since - 1, 4},
        {"ours, another title", 4, 0, "奖状3", me, since, 4},
        {"another user's", 4, 0, "奖状2", "someone-else", since, 4},
        {"ours, known by its id", 4, 0, "奖状2", me, since, 4},
    };
    std::vector<int> ids;
    for (const auto &j : jobs)
        ids.push_back(cups.addJob(j.state, j.documents, j.title, j.user, j.created));
    EXPECT_EQ(kz::print::takeBackUnknownJobs(QStringLiteral("奖状2"), since, {ids.back()}), std::optional<int>(2));
    for (std::size_t i = 0; i < std::size(jobs); ++i) {
        SCOPED_TRACE(jobs[i].what);
        EXPECT_EQ(cups.jobState(ids[i]), jobs[i].stateAfter);
    }
    EXPECT_EQ(kz::print::takeBackUnknownJobs(QStringLiteral("奖状2"), since, {ids.back()}), std::optional<int>(0));
    for (const FakeCups::Behaviour behaviour : {FakeCups::Behaviour::Refuses, FakeCups::Behaviour::Silent}) {
        FakeCups gone(behaviour);
        gone.use();
        EXPECT_EQ(kz::print::takeBackUnknownJobs(QStringLiteral("奖状2"), since, {}), std::nullopt);
    }
    qunsetenv("CUPS_SERVER");
}

// A stopped printer (paused, or stopped by CUPS when it failed) takes every
// job and prints none until it is resumed: the check before the work and the
// sending refuse it, named with CUPS's reason, and no job is created. The
// standard reasons read in Chinese, others as CUPS gives them; the words
// given with a pause are kept, CUPS's own "Paused" and a printer's English
// for a standard reason are not. Only errors say why it stopped: a warning
// (toner low) or a report is no cause, save a printer CUPS cannot reach.
TEST(Print, AStoppedPrinterIsRefusedWithItsReason)
{
    const QString pdf = kz::test::freshDir(QStringLiteral("stopped")) + QStringLiteral("/sheet.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    const QString name = QString::fromLatin1(FakeCups::printerName);
    const QString stopped = QStringLiteral("打印机“KZ_Fake”已暂停（%1），未打印。请先恢复这台打印机，再重新打印。");
    const QString paused = QStringLiteral("打印机“KZ_Fake”已暂停，未打印。请先恢复这台打印机，再重新打印。");
    const struct {
        const char *message;
        std::vector<std::string> reasons;
        QString said;
    } cases[] = {
        {"换纸中", {"paused"}, stopped.arg(QStringLiteral("换纸中"))},
        {"", {"paused"}, paused},
        {"Paused", {"paused"}, paused},
        {"Paper jam in tray 1", {"media-jam-error"}, stopped.arg(QStringLiteral("卡纸"))},
        {"", {"paused", "media-empty-error", "door-open-warning"}, stopped.arg(QStringLiteral("缺纸"))},
        {"Unplugged or turned off", {"offline-report"}, stopped.arg(QStringLiteral("打印机脱机"))},
        {"", {"toner-low-warning", "cover-open-error", "marker-supply-empty-error"},
         stopped.arg(QStringLiteral("机盖未关、墨水或墨粉已用完"))},
        // A warning or a report of supplies is no cause: the jam is.
        {"", {"paused", "toner-low-warning", "media-jam-error"}, stopped.arg(QStringLiteral("卡纸"))},
        {"Toner low", {"paused", "toner-low-warning", "marker-supply-low-report"}, paused},
        {"", {"media-low-report", "media-needed"}, stopped.arg(QStringLiteral("需要装纸"))},
        {"纸盒2没有A4纸", {"media-empty-error"}, stopped.arg(QStringLiteral("缺纸；纸盒2没有A4纸"))},
        {"Fuser unit failure", {"com.example-fuser-error", "cups-waiting-for-job-completed-report"},
         stopped.arg(QStringLiteral("com.example-fuser-error；Fuser unit failure"))},
        {"Printer is on fire", {"other"}, stopped.arg(QStringLiteral("Printer is on fire"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        SCOPED_TRACE(c.reasons.back());
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.stopPrinter(c.message, c.reasons);
        cups.use();
        EXPECT_EQ(kz::print::checkPrinter(name).message, c.said);
        EXPECT_EQ(kz::print::checkPrinter(QString()).message, c.said);  // the default printer
        int job = -1;
        bool handing = false;
        const kz::print::Failure f = kz::print::printPdf(pdf, name, 1, QStringLiteral("检录表"), job, [&] { handing = true; });
        EXPECT_EQ(f.message, c.said);
        EXPECT_TRUE(f.printerStopped);
        EXPECT_EQ(job, 0);
        EXPECT_FALSE(handing);
        EXPECT_EQ(cups.jobsCreated(), 0);
    }
    // A printer that prints, whatever it warns of, is no stopped one.
    {
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.warnPrinter({"toner-low-warning", "media-jam-warning", "marker-supply-low-report"});
        cups.use();
        EXPECT_EQ(kz::print::checkPrinter(name).message, QString());
        int job = -1;
        const kz::print::Failure f = kz::print::printPdf(pdf, name, 1, QStringLiteral("检录表"), job);
        EXPECT_EQ(f.message, QString());
        EXPECT_EQ(job, 1);
        EXPECT_EQ(cups.documents(), 1);
    }
    qunsetenv("CUPS_SERVER");
}
