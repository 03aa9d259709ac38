// The printer list never hangs or fails when no CUPS server answers, and
// every call names a print service that cannot be asked, within seconds,
// rather than taking it for one without printers; one that cuts a question
// is asked again where the call says so. Jobs left in doubt are
// taken back only by the mark they bear; a printer that takes no job is
// refused before anything goes to it. The last tests hold a real CUPS (a
// queue of the cups-pdf printer) to what the stand-in stands in for.
#include "cupspdf.h"
#include "cupspdfsuite.h"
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
#include <memory>
#include <thread>
#include <vector>

namespace print_test {
namespace {

using kz::test::FakeCups;

// A file of a few bytes standing for a document, in a fresh folder named so.
QString smallPdf(const QString &folder)
{
    const QString pdf = kz::test::freshDir(folder) + QStringLiteral("/sheet.pdf");
    QFile f(pdf);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    return pdf;
}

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

// A CUPS that has answered and then cuts a question of the check (hangs up,
// as a cupsd that restarts does) or fails it (a server error) has not said
// that it has no such printer, nor that a stopped one stopped for no reason:
// each call says it did not answer, and sends nothing. Asked once, at once;
// else asked again, on a fresh connection, for the look-again time
// (shortened where CUPS keeps failing), and a CUPS that answers meanwhile is
// heard: the printer is there, and the job goes.
TEST(Print, AQuestionCupsCutsIsNoAnswerAndIsAskedAgain)
{
    const QString pdf = smallPdf(QStringLiteral("cut"));
    const QString name = QString::fromLatin1(FakeCups::printerName);
    const QString noAnswer = QStringLiteral("打印服务（CUPS）没有应答，未打印。");
    const QString stopped = QStringLiteral("打印机“KZ_Fake”已暂停（换纸中），未打印。请先恢复这台打印机，再重新打印。");
    constexpr int getPrinters = 0x4002, getPrinterAttributes = 0x000B;
    const struct {
        const char *what;
        int operation;
        int times;  // negative: every time
        int status;  // 0: hangs up
        bool stopped;
        QString once;   // what a call that asks once says
        QString again;  // what a call that asks again says
        bool listed;    // whether the printer list (asked once) names the printer
    } cases[] = {
        {"hangs up at the listing", getPrinters, -1, 0, false, noAnswer, noAnswer, false},
        {"fails the listing (service unavailable)", getPrinters, -1, 0x0503, false, noAnswer, noAnswer, false},
        {"hangs up at a stopped printer's reasons", getPrinterAttributes, -1, 0, true, noAnswer, noAnswer, true},
        {"hangs up at the listing three times, then answers", getPrinters, 3, 0, false, noAnswer, QString(), false},
        {"hangs up at a stopped printer's reasons once, then answers", getPrinterAttributes, 1, 0, true, noAnswer,
         stopped, true},
    };
    struct Call {
        const char *what;
        bool again;
        std::function<QString(const FakeCups &)> run;
    };
    const Call calls[] = {
        {"the check of a named printer, asked once", false,
         [&](const FakeCups &) { return kz::print::checkPrinter(name, kz::print::Patience::AskOnce).message; }},
        {"the check of a named printer", true, [&](const FakeCups &) { return kz::print::checkPrinter(name).message; }},
        {"the check of the default printer", true,
         [&](const FakeCups &) { return kz::print::checkPrinter(QString()).message; }},
        {"printing on a named printer", true,
         [&](const FakeCups &cups) {
             int job = -1;
             const QString said = kz::print::printPdf(pdf, name, 1, QStringLiteral("检录表"), job).message;
             EXPECT_EQ(cups.jobsCreated(), said.isEmpty() ? 1 : 0);
             EXPECT_EQ(cups.documents(), said.isEmpty() ? 1 : 0);
             EXPECT_EQ(job, said.isEmpty() ? 1 : 0);
             return said;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool keeps = c.times < 0;
        if (keeps)
            qputenv("KZ_CUPS_LOOK_AGAIN_MS", "1000");
        else
            qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
        const auto cupsFailing = [&] {
            auto cups = std::make_unique<FakeCups>(FakeCups::Behaviour::Prints);
            if (c.stopped)
                cups->stopPrinter("换纸中");
            cups->failAt(c.operation, c.times, c.status);
            cups->use();
            return cups;
        };
        {
            const auto cups = cupsFailing();
            const kz::print::PrinterList list = kz::print::listPrinters();
            EXPECT_EQ(list.names, c.listed ? QStringList{name} : QStringList{});
            EXPECT_EQ(list.failure.message, c.listed ? QString() : noAnswer);
        }
        for (const Call &call : calls) {
            SCOPED_TRACE(call.what);
            const auto cups = cupsFailing();
            QElapsedTimer timer;
            timer.start();
            EXPECT_EQ(call.run(*cups), call.again ? c.again : c.once);
            const qint64 took = timer.elapsed();
            if (!call.again) {
                EXPECT_EQ(cups->failed(), 1);
            } else if (keeps) {
                // Asked again for the look-again time, not for good.
                EXPECT_GE(cups->failed(), 2);
                EXPECT_GE(took, 1000);
                EXPECT_LT(took, 1000 + 8000);
            } else {
                EXPECT_EQ(cups->failed(), c.times);
            }
        }
    }
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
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
// answers, by its id and the mark it bears. Silent once the document came
// whole, it may have printed: said so, and the job, which has its document,
// is let go, never cancelled. Neither is taken for settled while CUPS is
// still silent.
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
        const QByteArray mark = kz::print::newJobMark();
        const kz::print::Failure f = kz::print::printPdf(pdf, QString::fromLatin1(FakeCups::printerName), 1,
                                                         QStringLiteral("检录表"), job, {}, {}, mark);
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
        EXPECT_EQ(kz::print::takeBackEmptyJobs({{job, mark}}), std::vector<int>{});
        EXPECT_EQ(cups.jobState(1), c.stateAfter);
        EXPECT_EQ(cups.cancelled(), c.stateAfter == 7 ? 1 : 0);
    }
    qunsetenv("CUPS_SERVER");
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
}

// Of the jobs left in doubt, only one CUPS holds still waiting (not begun)
// with no document, bearing the mark it was created with, is taken back;
// one with its document, one begun or done, one CUPS no longer knows and
// one bearing another sender's mark (its id names another job now) are let
// go untouched. A job noted without a mark (by an older helper) is known by
// its id. While CUPS cannot be asked, every one stays in doubt.
TEST(Print, OnlyAJobWaitingWithoutItsDocumentIsTakenBack)
{
    {
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.use();
        const QByteArray another = kz::print::newJobMark();
        const struct {
            const char *what;
            int state, documents;
            bool noted;  // with the mark it bears; else another's, or none
            bool marked;
            int stateAfter;
        } jobs[] = {
            {"held for its document", 4, 0, true, true, 7},
            {"pending without a document", 3, 0, true, true, 7},
            {"pending with its document", 3, 1, true, true, 3},
            {"printing without a document", 5, 0, true, true, 5},
            {"stopped with its document", 6, 1, true, true, 6},
            {"printed", 9, 1, true, true, 9},
            {"cancelled already", 7, 0, true, true, 7},
            {"another sender's, held for its document", 4, 0, false, true, 4},
            {"noted without a mark, held for its document", 4, 0, true, false, 7},
        };
        std::vector<kz::print::OwnJob> asked;
        for (const auto &j : jobs) {
            const QByteArray mark = kz::print::newJobMark();
            const int id = cups.addJob(j.state, j.documents, "检录表", cupsUser(), 0, mark.toStdString());
            asked.push_back({id, !j.marked ? QByteArray() : j.noted ? mark : another});
        }
        asked.push_back({99, kz::print::newJobMark()});  // no such job
        EXPECT_EQ(kz::print::takeBackEmptyJobs(asked), std::vector<int>{});
        for (std::size_t i = 0; i < std::size(jobs); ++i) {
            SCOPED_TRACE(jobs[i].what);
            EXPECT_EQ(cups.jobState(asked[i].id), jobs[i].stateAfter);
        }
        EXPECT_EQ(cups.cancelled(), 3);
    }
    for (const FakeCups::Behaviour behaviour : {FakeCups::Behaviour::Refuses, FakeCups::Behaviour::Silent}) {
        FakeCups cups(behaviour);
        cups.use();
        EXPECT_EQ(kz::print::takeBackEmptyJobs({{3, kz::print::newJobMark()}, {5, {}}}), (std::vector<int>{3, 5}));
    }
    qunsetenv("CUPS_SERVER");
}

// A creation CUPS stayed silent to may be made later: of this user's jobs,
// the one bearing the creation's mark is taken back while it waits without
// a document, and found but let go once it has its document. Every sender's
// sheets bear the same title: another's job of that title, made since and
// still waiting for its document, is never touched. While CUPS cannot be
// asked, nothing is said to be found.
TEST(Print, AJobMadeFromACreationCupsWasSilentToIsFoundByItsMarkAlone)
{
    FakeCups cups(FakeCups::Behaviour::Prints);
    cups.use();
    const std::string me = cupsUser();
    const QByteArray ours = kz::print::newJobMark();
    const QByteArray oursWithDocument = kz::print::newJobMark();
    const int neighbours = cups.addJob(4, 0, "检录表", me, 0, kz::print::newJobMark().toStdString());
    const int older = cups.addJob(4, 0, "检录表", me, QDateTime::currentSecsSinceEpoch() - 3600);
    const int mine = cups.addJob(4, 0, "检录表", me, 0, ours.toStdString());
    const int sent = cups.addJob(3, 1, "检录表", me, 0, oursWithDocument.toStdString());
    EXPECT_EQ(kz::print::takeBackMarkedJob(ours), std::optional<bool>(true));
    EXPECT_EQ(cups.jobState(mine), 7);
    EXPECT_EQ(kz::print::takeBackMarkedJob(ours), std::optional<bool>(false));  // no longer waiting
    EXPECT_EQ(kz::print::takeBackMarkedJob(oursWithDocument), std::optional<bool>(true));
    EXPECT_EQ(cups.jobState(sent), 3);
    EXPECT_EQ(kz::print::takeBackMarkedJob(kz::print::newJobMark()), std::optional<bool>(false));
    EXPECT_EQ(cups.jobState(neighbours), 4);
    EXPECT_EQ(cups.jobState(older), 4);
    EXPECT_EQ(cups.cancelled(), 1);
    for (const FakeCups::Behaviour behaviour : {FakeCups::Behaviour::Refuses, FakeCups::Behaviour::Silent}) {
        FakeCups gone(behaviour);
        gone.use();
        EXPECT_EQ(kz::print::takeBackMarkedJob(ours), std::nullopt);
    }
    qunsetenv("CUPS_SERVER");
}

// CUPS takes a document into a job it no longer holds (cancelled by another
// sender or in the queue, or aborted, between the job and its document) and
// answers that it did: the job's state says it will not print, and so do
// the words. A job left as it was is no failure.
TEST(Print, ADocumentTakenIntoAJobCupsNoLongerHoldsIsNotPrinted)
{
    const QString pdf = smallPdf(QStringLiteral("gone"));
    const struct {
        int state;  // the job's once it was created (0: left as it was)
        QString said;
    } cases[] = {
        {7, QStringLiteral("打印任务已在打印服务（CUPS）中被取消，未打印。")},
        {8, QStringLiteral("打印任务已被打印服务（CUPS）中止，未打印。")},
        {0, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.use();
        int job = -1;
        const kz::print::Failure f = kz::print::printPdf(
            pdf, QString::fromLatin1(FakeCups::printerName), 1, QStringLiteral("检录表"), job, {}, [&](int id) {
                if (c.state > 0)
                    cups.setJobState(id, c.state);
            });
        EXPECT_EQ(f.message, c.said);
        EXPECT_FALSE(f.handed);
        EXPECT_FALSE(f.inDoubt);
        EXPECT_EQ(job, 1);
        EXPECT_EQ(cups.documents(), 1);
        EXPECT_EQ(cups.jobState(1), c.state > 0 ? c.state : 3);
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
    const QString pdf = smallPdf(QStringLiteral("stopped"));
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

// A printer set not to accept jobs (cupsreject, or "reject jobs" in the
// printer settings) refuses every job: the check before the work and the
// sending say so in Chinese, naming the printer and CUPS's reason (the words
// given with the refusal, not CUPS's own "Rejecting Jobs"), and no job is
// created. Stopped as well, it is named as stopped.
TEST(Print, APrinterNotAcceptingJobsIsRefusedWithItsReason)
{
    const QString pdf = smallPdf(QStringLiteral("rejecting"));
    const QString name = QString::fromLatin1(FakeCups::printerName);
    const QString rejecting =
        QStringLiteral("打印机“KZ_Fake”不接受打印任务%1，未打印。请先让这台打印机接受打印任务，再重新打印。");
    const struct {
        const char *message;
        bool stopped;
        QString said;
    } cases[] = {
        {"换纸中", false, rejecting.arg(QStringLiteral("（换纸中）"))},
        {"Rejecting Jobs", false, rejecting.arg(QString())},
        {"", false, rejecting.arg(QString())},
        {"换纸中", true, QStringLiteral("打印机“KZ_Fake”已暂停（换纸中），未打印。请先恢复这台打印机，再重新打印。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        SCOPED_TRACE(c.stopped);
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.rejectJobs(c.message);
        if (c.stopped)
            cups.stopPrinter(c.message);
        cups.use();
        EXPECT_EQ(kz::print::checkPrinter(name).message, c.said);
        EXPECT_EQ(kz::print::checkPrinter(QString()).message, c.said);  // the default printer
        int job = -1;
        const kz::print::Failure f = kz::print::printPdf(pdf, name, 1, QStringLiteral("检录表"), job);
        EXPECT_EQ(f.message, c.said);
        EXPECT_EQ(f.printerStopped, c.stopped);
        EXPECT_EQ(job, 0);
        EXPECT_EQ(cups.jobsCreated(), 0);
    }
    qunsetenv("CUPS_SERVER");
}

// The same on a real CUPS, with a queue of the cups-pdf printer: what CUPS
// keeps of a job and answers, that the stand-in above stands in for.
class PrintOnCups : public kz::test::CupsPdfSuite {
protected:
    void SetUp() override
    {
        CupsPdfSuite::SetUp();
        if (ready())
            pdf = smallPdf(QStringLiteral("on-cups"));
    }

    // A job of this user on the queue, without a document (as a sender
    // leaves it between its job and its document), bearing mark (empty:
    // none, CUPS gives it one of its own). Its id; 0 when CUPS made none.
    static int emptyJob(const QByteArray &mark)
    {
        const QByteArray name = queue->name().toUtf8();
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                         name.constData());
        ipp_t *request = ippNewRequest(IPP_OP_CREATE_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "检录表");
        if (!mark.isEmpty())
            ippAddString(request, IPP_TAG_JOB, IPP_TAG_URI, "job-uuid", nullptr, mark.constData());
        ipp_t *answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, ("/printers/" + name).constData());
        ipp_attribute_t *id = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER);
        const int job = id ? ippGetInteger(id, 0) : 0;
        ippDelete(answer);
        return job;
    }
    static kz::print::JobState stateOf(int job) { return kz::print::jobStates({job}).at(0); }

    QString pdf;
};

// CUPS keeps the mark a job was created with as its job-uuid: the job of a
// creation it was silent to is found by it and taken back, while another
// sender's job of the same title, made since and still waiting for its
// document, is found by nothing of ours and left to its sender; asked by
// its id with our mark, it is let go too.
TEST_F(PrintOnCups, OnlyTheJobBearingOurMarkIsTakenBack)
{
    const QByteArray mark = kz::print::newJobMark();
    const int neighbours = emptyJob({});
    const int ours = emptyJob(mark);
    ASSERT_GT(neighbours, 0);
    ASSERT_GT(ours, 0);
    EXPECT_EQ(kz::print::takeBackMarkedJob(mark), std::optional<bool>(true));
    EXPECT_EQ(stateOf(ours), kz::print::JobState::NotPrinted);
    EXPECT_EQ(stateOf(neighbours), kz::print::JobState::Waiting);
    EXPECT_EQ(kz::print::takeBackEmptyJobs({{neighbours, mark}}), std::vector<int>{});
    EXPECT_EQ(stateOf(neighbours), kz::print::JobState::Waiting);
    EXPECT_EQ(kz::print::takeBackMarkedJob(mark), std::optional<bool>(false));  // cancelled: no longer waiting
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue->name().toUtf8().constData(), neighbours, 0);
}

// A job cancelled between its creation and its document (as another
// sender's take-back did, or a teacher in the queue): CUPS takes the
// document and answers that it did, the job cancelled; it is told as not
// printed, and nothing comes out.
TEST_F(PrintOnCups, ADocumentSentIntoAJobCancelledMeanwhileIsNotPrinted)
{
    const QSet<QString> before = queue->pdfs();
    int job = 0;
    const QByteArray name = queue->name().toUtf8();
    const kz::print::Failure f = kz::print::printPdf(
        pdf, queue->name(), 1, QStringLiteral("检录表"), job, {},
        [&](int id) { EXPECT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), id, 0), IPP_STATUS_OK); },
        kz::print::newJobMark());
    EXPECT_EQ(f.message, QStringLiteral("打印任务已在打印服务（CUPS）中被取消，未打印。"));
    EXPECT_FALSE(f.handed);
    ASSERT_GT(job, 0);
    EXPECT_EQ(stateOf(job), kz::print::JobState::NotPrinted);
    EXPECT_EQ(queue->waitForPdfs(before, 1, 0), QStringList{});
}

// A queue set not to accept jobs (cupsreject) is told before anything is
// created, with the reason given to it, or none for CUPS's own "Rejecting
// Jobs"; set to accept them again, it is no longer refused.
TEST_F(PrintOnCups, AQueueSetNotToAcceptJobsIsRefusedBeforeAnyJob)
{
    const QString refused = QStringLiteral("打印机“%1”不接受打印任务%2，未打印。请先让这台打印机接受打印任务，再重新打印。");
    const struct {
        QString reason;
        QString said;
    } cases[] = {
        {QStringLiteral("换纸中"), refused.arg(queue->name(), QStringLiteral("（换纸中）"))},
        {QString(), refused.arg(queue->name(), QString())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        ASSERT_TRUE(queue->reject(c.reason));
        const QList<int> jobsBefore = queue->jobIds();
        const QString checked = kz::print::checkPrinter(queue->name()).message;
        int job = -1;
        const kz::print::Failure f =
            kz::print::printPdf(pdf, queue->name(), 1, QStringLiteral("检录表"), job, {}, {}, kz::print::newJobMark());
        const QList<int> jobsAfter = queue->jobIds();
        EXPECT_TRUE(queue->accept());
        EXPECT_EQ(checked, c.said);
        EXPECT_EQ(f.message, c.said);
        EXPECT_EQ(job, 0);
        EXPECT_EQ(jobsAfter, jobsBefore);
    }
    EXPECT_EQ(kz::print::checkPrinter(queue->name()).message, QString());
}

}  // namespace
}  // namespace print_test
