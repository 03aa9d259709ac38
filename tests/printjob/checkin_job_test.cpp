// The check-in sheet job of a round: its header, heat records and team items,
// its refusals, and the competition window's button around it, with the
// print server kept warm while the window is open.
#include "competition/cjinput.h"
#include "competition/corrections.h"
#include "competition/heatgrid.h"
#include "cupspdf.h"
#include "desktop/globals.h"
#include "jobfixture.h"
#include "desktop/meet.h"
#include "fakecups.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "printjob/checkin.h"
#include "printwire/envelope.h"
#include "printjob/plugin.h"
#include "testenv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace checkin_job_test {
namespace {

using kz::ui::Script;
using namespace kz::printjob;
using namespace kz::printwire;

class CheckInJob : public kz::test::PrintJobTest {
protected:
    kz::task::CheckInSheetJobInput input(int competition, int category, int entryForm, const char *item,
                                         const char *unit)
    {
        auto in = jobInput<kz::task::CheckInSheetJobInput>(competition);
        in.category = category;
        in.entryForm = entryForm;
        in.roundType = 3;
        in.itemText = QString::fromUtf8(item);
        in.unit = QString::fromUtf8(unit);
        in.previousPid = 4711;
        return in;
    }
    BuiltJob build(const kz::task::CheckInSheetJobInput &in) { return quietly(buildCheckInJob, in); }
    static QStringList header(const BuiltJob &job) { return PrintJobTest::header(job.text); }
};

TEST_F(CheckInJob, HeaderCarriesEveryFieldInOrder)
{
    db().exec("UPDATE DAKZ9 SET KZ12 = 211, KZ13 = 298, KZ14 = 21, KZ15 = 22, KZ16 = 23, KZ17 = 24 WHERE KZ0 = 3");
    const BuiltJob job = build(input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒"));
    ASSERT_EQ(job.messages, QStringList{});
    // Heat size: the leading number of "8道在直道".
    EXPECT_EQ(header(job), (QStringList{"cvoeirxzmz", "1", "8", "2", "1", "初中 男子 100米 决赛", "秒", "1", "",
                                        "实验中学 秋季运动会", "21", "22", "23", "24", "298", "211", "4711", ""}));
    // Every field, the last one too, is followed by "∑".
    EXPECT_TRUE(job.text.section(recordSeparator, 0, 0).endsWith(QStringLiteral("4711∑")));
}

TEST_F(CheckInJob, PrinterNumberPicksFromTheListOrTheDefault)
{
    struct Case {
        kz::db::Value number;
        QString printer;
    };
    for (const Case &c : {Case{2, "乙"}, Case{1, "甲"}, Case{3, ""}, Case{0, ""}, Case{nullptr, ""}}) {
        db().exec("UPDATE DAKZ9 SET KZ13 = ?, KZ12 = 3 WHERE KZ0 = 1", {c.number});
        const QStringList h = header(build(input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒")));
        EXPECT_EQ(h[8], c.printer);
        EXPECT_EQ(h[7], "3");
    }
    // No settings rows at all: one copy, the default printer, the default page.
    db().exec("DELETE FROM DAKZ9 WHERE KZ0 IN (1, 3)");
    const QStringList h = header(build(input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒")));
    EXPECT_EQ(h.mid(7, 2), (QStringList{"1", ""}));
    EXPECT_EQ(h.mid(10, 6), (QStringList{"30", "30", "30", "30", "294", "210"}));
}

TEST_F(CheckInJob, HeatsListLanesClassesBibsAndNames)
{
    // 初一 has three classes; then, as a grade of one class, its short name alone.
    for (int classes : {3, 1}) {
        db().exec("UPDATE DAKZ13 SET KZ111 = ? WHERE KZ107 = '初一'", {classes});
        const BuiltJob job = build(input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒"));
        const JobTree tree = split(job.text);
        const auto rows = db().query(
            "SELECT DAKZ4.KZ30, DAKZ4.KZ37, DAKZ15.KZ50, DAKZ15.KZ51, DAKZ15.KZ55, DAKZ13.KZ113, DAKZ13.KZ111"
            " FROM DAKZ4 JOIN DAKZ15 ON DAKZ15.KZ57 = DAKZ4.KZ32 JOIN DAKZ13 ON DAKZ13.KZ109 = DAKZ15.KZ56"
            " WHERE DAKZ4.KZ34 = ? ORDER BY DAKZ4.KZ30, DAKZ4.KZ37",
            {roundOf(m.sprint)});
        ASSERT_EQ(rows.size(), 12u);
        ASSERT_EQ(tree.size(), rows[rows.size() - 1]["KZ30"].toInt() + 1);
        std::vector<int> seen(std::size_t(tree.size()), 0);
        for (const auto r : rows) {
            const int heat = int(r["KZ30"].toInt());
            const QStringList &item = tree[heat][seen[std::size_t(heat)]++];
            const QString label = r["KZ111"].toInt() > 1
                                      ? r["KZ113"].toText() + "(" + r["KZ55"].toText() + ")班"
                                      : r["KZ113"].toText();
            EXPECT_EQ(label.size(), classes > 1 ? 6 : 2) << label.toStdString();
            EXPECT_EQ(item, (QStringList{r["KZ37"].toText(), label, r["KZ50"].toText(), r["KZ51"].toText()}));
        }
        for (qsizetype heat = 1; heat < tree.size(); ++heat)
            EXPECT_EQ(tree[heat].size(), seen[std::size_t(heat)] + 1);  // and the empty rest
    }
}

TEST_F(CheckInJob, ATeamIsOneItemWithItsMembersOnePerLine)
{
    const BuiltJob job = build(input(m.relay, 2, 2, "初中 男子 4×100米接力 决赛", "秒"));
    ASSERT_EQ(job.messages, QStringList{});
    const JobTree tree = split(job.text);
    ASSERT_EQ(tree.size(), 2);
    ASSERT_EQ(tree[1].size(), 3);  // two teams and the empty rest
    for (int t = 0; t < 2; ++t) {
        const QStringList names = tree[1][t][3].split(QStringLiteral("\r\n"));
        ASSERT_EQ(names.size(), 4) << tree[1][t][3].toStdString();
        const QString cls = names[0].left(5);  // 初一1班 or 初一2班
        for (const QString &n : names)
            EXPECT_TRUE(n.startsWith(cls)) << n.toStdString();
        EXPECT_EQ(tree[1][t][2].split(QStringLiteral("\r\n")).size(), 4);
        EXPECT_FALSE(tree[1][t][3].endsWith('\n'));
    }
}

TEST_F(CheckInJob, TypedSeparatorsCannotShiftFields)
{
    db().exec("UPDATE DAKZ15 SET KZ51 = '张∑三€' WHERE KZ53 = ?", {m.meet});
    Module1::ydhname = QStringLiteral("秋季∏运动会");
    auto in = input(m.sprint, 2, 1, "初中 男子 100米∑ 决赛", "秒€");
    in.meetName = Module1::ydhname;
    const BuiltJob job = build(in);
    const QStringList h = header(job);
    ASSERT_EQ(h.size(), 18);
    EXPECT_EQ(h[5], QStringLiteral("初中 男子 100米 决赛"));
    EXPECT_EQ(h[6], QStringLiteral("秒"));
    EXPECT_EQ(h[9], QStringLiteral("实验中学 秋季运动会"));
    const JobTree tree = split(job.text);
    for (qsizetype heat = 1; heat < tree.size(); ++heat)
        for (qsizetype k = 0; k + 1 < tree[heat].size(); ++k) {
            ASSERT_EQ(tree[heat][k].size(), 4);
            EXPECT_EQ(tree[heat][k][3], QStringLiteral("张三"));
        }
}

TEST_F(CheckInJob, RefusalsSayWhy)
{
    auto noPrinter = input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒");
    noPrinter.printers.clear();
    EXPECT_EQ(build(noPrinter).messages, QStringList{"本电脑未发现联机的打印机，无法打印检录表。"});
    // A print service that could not be asked is named, not taken for one without printers.
    auto noService = noPrinter;
    noService.printersFailure = QStringLiteral("打印服务（CUPS）没有应答，未打印。");
    EXPECT_EQ(build(noService).messages, QStringList{"打印服务（CUPS）没有应答，未打印。"});

    auto noRound = input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒");
    noRound.roundId = 999999;
    const BuiltJob lost = build(noRound);
    EXPECT_EQ(lost.messages, QStringList{"发现错误，错误号：22034，无法打印。"});
    EXPECT_TRUE(lost.text.isEmpty());

    // A direct final has no preliminary.
    auto prelim = input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒");
    prelim.preliminary = true;
    EXPECT_EQ(build(prelim).messages, QStringList{"当前未生成初中 男子 100米 预赛检录表，无法打印。"});

    // A heat number no draw gives.
    db().exec("UPDATE DAKZ4 SET KZ30 = 1000 WHERE KZ34 = ?", {roundOf(m.sprint)});
    EXPECT_EQ(build(input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒")).messages,
              QStringList{"发现错误，错误号9834，无法打印。"});
}

// Every athlete of a heat deleted in the competition window: the heat stays
// an empty record, which the helper prints no sheet for, so every heat after
// it is sent, under its own number (the helper numbers sheets by record).
TEST_F(CheckInJob, AnEmptiedHeatKeepsTheNumbersOfTheHeatsAfterIt)
{
    const int round = roundOf(m.sprint);
    const auto heatRows = [&](int heat) {
        QStringList bibs;
        for (const auto r : db().query("SELECT DAKZ15.KZ50 FROM DAKZ4 JOIN DAKZ15 ON DAKZ15.KZ57 = DAKZ4.KZ32 AND"
                                       " DAKZ15.KZ53 = DAKZ4.KZ35 WHERE DAKZ4.KZ34 = ? AND DAKZ4.KZ35 = ? AND"
                                       " DAKZ4.KZ30 = ? ORDER BY DAKZ4.KZ37, DAKZ4.rowid",
                                       {round, m.meet, heat}))
            bibs << r.at(0).toText();
        return bibs;
    };
    const QStringList second = heatRows(2);
    ASSERT_FALSE(second.isEmpty());
    // Every row of heat 1 as the window lists it.
    kz::competition::Deletion all;
    for (const auto &row : kz::competition::heatRows(db(), m.meet, round, 1, 1, QString(), std::nullopt))
        all.lanes.push_back({row.texts[1].toInt(), row.athlete});
    ASSERT_FALSE(all.lanes.empty());
    ASSERT_EQ(kz::competition::deleteAthletes(db(), m.meet, round, 1, 0, all).removed, int(all.lanes.size()));
    ASSERT_TRUE(heatRows(1).isEmpty());

    const BuiltJob job = build(input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒"));
    EXPECT_EQ(job.messages, QStringList{});
    const JobTree tree = split(job.text);
    ASSERT_EQ(tree.size(), 3);
    EXPECT_EQ(tree[1].size(), 1);  // no item, only the empty rest
    ASSERT_EQ(tree[2].size(), second.size() + 1);
    for (qsizetype k = 0; k < second.size(); ++k)
        EXPECT_EQ(tree[2][k][2], second[k]);
}

// A lanes sheet has no column for a lane beyond its count; the print helper
// would leave that runner off and report nothing. The job is refused with the
// check-in document's message; a count the helper widens to its heat's
// runners keeps them all.
TEST_F(CheckInJob, ARunnerTheLanesSheetWouldLeaveOutRefusesTheJob)
{
    const int round = roundOf(m.sprint);
    // Each heat's runners in lanes 1, 2, … in their stored order.
    db().exec("UPDATE DAKZ4 SET KZ37 = (SELECT COUNT(*) FROM DAKZ4 o WHERE o.KZ34 = DAKZ4.KZ34"
              " AND o.KZ30 = DAKZ4.KZ30 AND o.rowid <= DAKZ4.rowid) WHERE KZ34 = ?",
              {round});
    const auto heatOne = db().query("SELECT rowid FROM DAKZ4 WHERE KZ34 = ? AND KZ30 = 1 ORDER BY rowid", {round});
    ASSERT_GE(heatOne.size(), 3u);
    const int runners = int(heatOne.size());
    ASSERT_EQ(db().query("SELECT MAX(KZ37) FROM DAKZ4 WHERE KZ34 = ?", {round}).scalar().toInt(), runners);
    const kz::db::Value last = heatOne[heatOne.size() - 1]["rowid"];
    const QString refusal = QStringLiteral(
        "初中 男子 100米 决赛发现学生分配的道次大于跑道道次,请至主界面的“显示详细信息”中调整分组分道数据，"
        "或者重新给运动员分道。\n（第一组，第%1道；每组%2道）");
    struct Case {
        const char *what;
        QString heatSize;  // the competition's heat size and venue text
        int lastLane;      // of heat 1's last runner
        QStringList messages;
    };
    const Case cases[] = {
        {"all within the lanes", "8道在直道", runners, {}},
        {"a lane above the count", "8道在直道", 9, {refusal.arg(9).arg(8)}},
        {"no lane", "8道在直道", 0, {refusal.arg(0).arg(8)}},
        {"the sheet widened to the heat's runners", QStringLiteral("%1道").arg(runners - 1), runners, {}},
        {"widened, yet a lane beyond", QStringLiteral("%1道").arg(runners - 1), runners + 1,
         {refusal.arg(runners + 1).arg(runners)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db().exec("UPDATE DAKZ16 SET KZ6 = ? WHERE KZ9 = ? AND KZ3 = ?", {c.heatSize, m.sprint, m.meet});
        db().exec("UPDATE DAKZ4 SET KZ37 = ? WHERE rowid = ?", {c.lastLane, last});
        const BuiltJob job = build(input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒"));
        EXPECT_EQ(job.messages, c.messages);
        EXPECT_EQ(job.text.isEmpty(), !c.messages.isEmpty());
    }
}

TEST_F(CheckInJob, SendingNamesAMissingHelperAndKeepsNoPid)
{
    kz::task::QuietContext ctx;
    const auto answer = printCheckInSheets(ctx, input(m.sprint, 2, 1, "初中 男子 100米 决赛", "秒"));
    EXPECT_EQ(answer.messages, QStringList{"打印输出失败，系统文件丢失，请重新安装本系统！"});
    EXPECT_EQ(answer.pid, 0);
    EXPECT_DOUBLE_EQ(ctx.progress, 1.0);  // every step before the send completed
}

// The competition window's button.
class CheckInButton : public CheckInJob {
protected:
    void SetUp() override
    {
        CheckInJob::SetUp();
        kz::printjob::plugIn();
    }
    void TearDown() override
    {
        kz::task::clearTasks();
        CheckInJob::TearDown();
    }
    static void chooseSprint(cjinput &w)
    {
        w.select(w.Combo2, 1);
        for (int i = 0; i < w.Combo3->count(); ++i)
            if (w.Combo3->itemText(i) == QStringLiteral("初中 男子 100米 决赛"))
                w.select(w.Combo3, i);
        ASSERT_EQ(w.Combo3->currentText(), QStringLiteral("初中 男子 100米 决赛"));
    }
};

TEST_F(CheckInButton, NothingChosenOnlyEnablesTheButtons)
{
    Script script;
    cjinput w;
    w.Form_Load();
    w.Combo3->setCurrentIndex(-1);
    w.Command10->setEnabled(false);
    w.Command9_Click();
    EXPECT_EQ(script.messages(), QStringList{});
    EXPECT_TRUE(w.Command9->isEnabled());
    EXPECT_TRUE(w.Command10->isEnabled());
    EXPECT_TRUE(w.Picture1->isHidden());
}

// The helpers the stand-in Velpa.dat of the program folder has seen started:
// it notes its process id and arguments, then waits.
class WarmHolder : public CheckInButton {
protected:
    void SetUp() override
    {
        CheckInButton::SetUp();
        Module1::printpid = 0;  // an earlier test's job leaves its helper's id
        ASSERT_TRUE(QFileInfo(kz::test::shellScript(folder + "/Velpa.dat",
                                                    "echo \"$$ $*\" >> \"$(dirname \"$0\")/started\"\n"
                                                    "exec sleep 600 >/dev/null 2>&1"))
                        .isExecutable());
    }
    void TearDown() override
    {
        for (const QByteArray &line : startedLines())
            ::kill(pid_t(line.split(' ')[0].toLongLong()), SIGKILL);
        endAllIn(folder);
        CheckInButton::TearDown();
    }
    // Every process still running in the program folder: the jobs' helpers
    // (started detached there, holding the test's output while they run) and
    // the holders, also one started a moment ago that has not noted its id
    // yet.
    static void endAllIn(const QString &dir)
    {
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        for (const qint64 pid : kz::cupspdf::processes([](const QList<QByteArray> &) { return true; }))
            if (pid != QCoreApplication::applicationPid() &&
                QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget() == canonical)
                ::kill(pid_t(pid), SIGKILL);
    }
    QList<QByteArray> startedLines() const
    {
        QList<QByteArray> lines = kz::test::readAll(folder + "/started").split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    // The warm holders started so far (their process ids), once there are
    // atLeast or msWait have passed; the window's events go on meanwhile.
    std::vector<qint64> holders(std::size_t atLeast, int msWait = 10000) const
    {
        const QByteArray arguments = " --warm " + QByteArray::number(QCoreApplication::applicationPid());
        const QDeadlineTimer deadline(msWait);
        for (;;) {
            std::vector<qint64> pids;
            for (const QByteArray &line : startedLines())
                if (line.endsWith(arguments))
                    pids.push_back(line.split(' ')[0].toLongLong());
            if (pids.size() >= atLeast || deadline.hasExpired())
                return pids;
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    }
    // Running: there and no zombie.
    static bool runs(qint64 pid)
    {
        const QByteArray stat = kz::test::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        return !stat.isEmpty() && !stat.mid(stat.lastIndexOf(')') + 2, 1).contains('Z');
    }
};

// While the window is open and can print, a helper started with the warm
// argument and this program's process id keeps the print server warm; a
// print job starts one again when it has ended, and none is left when the
// window closes.
TEST_F(WarmHolder, WhileTheWindowIsOpenAHelperKeepsThePrintServerWarm)
{
    kz::test::FakeCups printService(kz::test::FakeCups::Behaviour::Prints);
    printService.use();
    Script script;
    std::vector<qint64> pids;
    {
        cjinput w;
        w.Form_Load();
        pids = holders(1);
        ASSERT_EQ(pids.size(), 1u);
        EXPECT_TRUE(runs(pids[0]));

        chooseSprint(w);
        w.Command9_Click();  // held: none more
        EXPECT_GT(Module1::printpid, 0);
        EXPECT_EQ(holders(2, 500).size(), 1u);
        ::kill(pid_t(pids[0]), SIGKILL);
        const QDeadlineTimer deadline(10000);
        while (runs(pids[0]) && !deadline.hasExpired())
            QThread::msleep(20);
        w.Command9_Click();  // its holder gone: another
        pids = holders(2);
        ASSERT_EQ(pids.size(), 2u);
        EXPECT_TRUE(runs(pids[1]));
    }
    EXPECT_FALSE(runs(pids[1]));
    EXPECT_EQ(holders(3, 500).size(), 2u);
    EXPECT_EQ(script.messages(), QStringList{});
    qunsetenv("CUPS_SERVER");
}

// A job that waits for the held server's LibreOffice to start is followed
// by its own helper: the window says it waits, the seconds counted from the
// click and the most it may take, from the moment the holder tells of it
// (also a holder the click itself started) until the job has ended, printed
// or given up, though the server's start goes on. (The stand-in helper for
// the job notes its process id and runs until told to end; held, it says
// that job waits with 115 s of the start's bound left, a while after the
// click, and that it has ended once told to.)
TEST_F(WarmHolder, AJobThatWaitsForLibreOfficeSaysSoFromItsClickUntilItEnds)
{
    const QString ended = folder + "/job-ended";
    kz::test::shellScript(folder + "/Velpa.dat",
                          QStringLiteral("dir=\"$(dirname \"$0\")\"\n"
                                         "echo \"$$ $*\" >> \"$dir/started\"\n"
                                         "if [ \"$1\" != --warm ]; then\n"
                                         "  echo $$ > \"$dir/job.new\"; mv \"$dir/job.new\" \"$dir/job\"\n"
                                         "  while [ ! -e '%1' ]; do sleep 0.1; done; exit 0\n"
                                         "fi\n"
                                         "echo 'office-start 5000 120000'\n"
                                         "while [ ! -e \"$dir/job\" ]; do sleep 0.1; done\n"
                                         "sleep 1.5\n"
                                         "echo \"job-wait $(cat \"$dir/job\") 115000\"\n"
                                         "while [ ! -e '%1' ]; do sleep 0.1; done\n"
                                         "echo \"job-end $(cat \"$dir/job\")\"\n"
                                         "exec sleep 600 >/dev/null 2>&1")
                              .arg(ended));
    kz::test::FakeCups printService(kz::test::FakeCups::Behaviour::Prints);
    printService.use();
    const auto until = [](const std::function<bool()> &done, int ms) {
        const QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        return done();
    };
    for (const bool clickStartsHolder : {false, true}) {
        SCOPED_TRACE(clickStartsHolder ? "the click starts the holder" : "held since the window opened");
        QFile::remove(ended);
        QFile::remove(folder + "/job");
        Script script;
        cjinput w;
        w.Form_Load();
        const std::size_t before = holders(1).size();
        ASSERT_GE(before, 1u);
        if (clickStartsHolder) {
            const std::vector<qint64> killed = holders(before);
            for (const qint64 pid : killed)
                ::kill(pid_t(pid), SIGKILL);
            ASSERT_TRUE(until([&] { return std::none_of(killed.begin(), killed.end(), runs); }, 10000));
        }
        EXPECT_TRUE(w.printWait->isHidden());  // no job sent: nothing waits
        chooseSprint(w);
        QElapsedTimer sinceClick;
        sinceClick.start();
        w.Command9_Click();
        EXPECT_GT(Module1::printpid, 0);
        EXPECT_EQ(holders(before + 1, 3000).size(), clickStartsHolder ? before + 1 : before);
        EXPECT_TRUE(w.Command9->isEnabled());  // the window is not held meanwhile
        ASSERT_TRUE(until([&] { return !w.printWait->isHidden(); }, 15000));
        const QString said = w.printWait->text();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^打印任务正在等待LibreOffice启动：已等待(\\d+)秒（最长(\\d+)秒）$")).match(said);
        ASSERT_TRUE(m.hasMatch()) << said.toStdString();
        // From the click: the 1.5 s before the holder told of it count.
        const int waited = m.captured(1).toInt(), most = m.captured(2).toInt();
        EXPECT_GE(waited, 2);
        EXPECT_LE(waited, (sinceClick.elapsed() + 999) / 1000);
        // The most is the seconds from the click until the holder's line was
        // read, at least the holder's 1.5 s, and the bound left (115 s) on
        // top; it does not grow as the wait goes on (on a busy machine the
        // line may be read a while before the window first shows it).
        EXPECT_GE(most, 115 + 2);
        EXPECT_LE(most, 115 + (sinceClick.elapsed() + 999) / 1000 + 1);
        until([] { return false; }, 1100);
        const QRegularExpressionMatch later =
            QRegularExpression(QStringLiteral("（最长(\\d+)秒）$")).match(w.printWait->text());
        ASSERT_TRUE(later.hasMatch()) << w.printWait->text().toStdString();
        EXPECT_NEAR(later.captured(1).toInt(), most, 1);
        if (!clickStartsHolder && !qEnvironmentVariableIsEmpty("KZ_PRINTWAIT_PNG")) {
            w.show();
            w.grab().save(qEnvironmentVariable("KZ_PRINTWAIT_PNG"));
        }
        // Ended (given up), while the server's start goes on: the line goes.
        QFile(ended).open(QIODevice::WriteOnly);
        EXPECT_TRUE(until([&] { return w.printWait->isHidden(); }, 15000));
        QThread::msleep(1200);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.printWait->isHidden());
        EXPECT_EQ(script.messages(), QStringList{});
        for (const QByteArray &line : startedLines())
            ::kill(pid_t(line.split(' ')[0].toLongLong()), SIGKILL);
        QFile::remove(folder + "/started");
    }
    qunsetenv("CUPS_SERVER");
}

// A printer list read in once a log-out has begun starts no helper: nothing
// starts on the way out.
TEST_F(WarmHolder, NoHelperStartsOnTheWayOut)
{
    // The list the window reads as it opens starts nothing either way.
    const kz::test::FakeCups printService(kz::test::FakeCups::Behaviour::NoPrinters);
    printService.use();
    Script script;
    bool ended = false;
    cjinput w;
    w.Form_Load();
    kz::ui::closeAllWindows([&] { ended = true; });
    w.keepPrintServerWarm("KZ-PDF");
    const QDeadlineTimer deadline(10000);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    EXPECT_EQ(holders(1, 1000).size(), 0u);
    ASSERT_FALSE(script.log().empty());
    EXPECT_EQ(script.log().back().kind, kz::ui::Shown::Kind::Program);
    EXPECT_TRUE(script.log().back().quiet);
    // Afterwards the window keeps its server warm again.
    w.keepPrintServerWarm("KZ-PDF");
    EXPECT_EQ(holders(1).size(), 1u);
    qunsetenv("CUPS_SERVER");
}

// Without a printer the job is refused and ended; a window that can print
// nothing keeps no print server warm, neither when it opens nor at the job.
TEST_F(WarmHolder, WithoutAPrinterItRefusesAndEndsTheJob)
{
    const kz::test::FakeCups printService(kz::test::FakeCups::Behaviour::NoPrinters);
    printService.use();
    Script script;
    script << kz::ui::reply(kz::ui::Answer::Ok);
    cjinput w;
    w.Form_Load();
    const QDeadlineTimer deadline(10000);
    while (printService.answered() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_EQ(holders(1, 1000).size(), 0u);
    chooseSprint(w);
    w.Command9_Click();
    EXPECT_EQ(script.messages(), QStringList{"本电脑未发现联机的打印机，无法打印检录表。"});
    EXPECT_TRUE(w.Command9->isEnabled());
    EXPECT_TRUE(w.Picture1->isHidden());
    EXPECT_EQ(w.Image1->width(), kz::ui::FlexGrid::twipsToPixels(cjinput::printBarRest));
    EXPECT_EQ(Module1::printpid, 0);
    EXPECT_EQ(holders(1, 1000).size(), 0u);
    EXPECT_EQ(startedLines(), QList<QByteArray>{});
    qunsetenv("CUPS_SERVER");
}

// Nor does one with no heats drawn, though a printer is listed.
TEST_F(WarmHolder, AWindowWithNoHeatsKeepsNoServerWarm)
{
    const kz::test::FakeCups printService(kz::test::FakeCups::Behaviour::Prints);
    printService.use();
    const int drawn = Module1::fzzt;
    Module1::fzzt = 0;
    Script script;
    script << kz::ui::reply(kz::ui::Answer::Ok);
    {
        cjinput w;
        w.Form_Load();
        EXPECT_EQ(holders(1, 3000).size(), 0u);
    }
    Module1::fzzt = drawn;
    EXPECT_EQ(script.messages(), QStringList{"当前运动会未进行分组分道安排，没有任何比赛可以管理！"});
    qunsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace checkin_job_test
