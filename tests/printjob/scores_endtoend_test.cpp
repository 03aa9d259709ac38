// Score sheets and certificates the whole way to paper: the competition
// window's 成绩表 and 运动员奖状 buttons, the real Velpa.dat, LibreOffice and
// the cups-pdf queue of printtopdf.h. A preliminary's and a final's sheet,
// a combined event's turned sheet, and certificates from both templates,
// each read back from the printed PDF.
#include "printtopdf.h"

#include "core/resultvalue.h"
#include "platform/print/render.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QLabel>
#include <QThread>

#include <fcntl.h>
#include <optional>

namespace scores_endtoend_test {
namespace {

class ScoresToPdf : public kz::test::PrintToPdf {
protected:
    void buildMeet() override
    {
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远", "三项全能"};
        setup.noPrelims = {"跳远"};
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
        meet = kz::test::createMeet(setup);
        {
            kz::db::Transaction t(db());
            for (const char *grade : {"初一", "初二"})
                for (int cls = 1; cls <= (QString(grade) == "初一" ? 3 : 2); ++cls)
                    for (int i = 1; i <= 4; ++i)
                        men.push_back(kz::test::addAthlete(meet, kz::test::gradeId(grade), cls, 1,
                                                           nameOf(int(men.size()))));
            sprint = kz::test::competitionId(meet, QStringLiteral("100米"), QStringLiteral("初中"), 1);
            jump = kz::test::competitionId(meet, QStringLiteral("跳远"), QStringLiteral("初中"), 1);
            for (int i = 0; i < 12; ++i)
                kz::test::enter(meet, men[std::size_t(i)], sprint);
            for (int i = 0; i < 6; ++i)
                kz::test::enter(meet, men[std::size_t(i)], jump);
            kz::test::numberAthletes(meet);
            t.commit();
        }
        kz::test::placeAndDrawEveryRound(meet);
    }

    int roundOf(int competition, int type)
    {
        return int(db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = ? ORDER BY KZ71",
                              {meet, competition, type})
                       .scalar()
                       .toInt());
    }
    QString nameOfAthlete(int athlete)
    {
        return db().query("SELECT KZ51 FROM DAKZ15 WHERE KZ57 = ?", {athlete}).scalar().toText();
    }

    // Whether the newest document the queue received has landscape pages
    // (true where the queue is not our own and keeps none).
    bool lastReceivedIsLandscape()
    {
        const QStringList sent = queue->received(1);
        if (sent.isEmpty())
            return true;
        const QString info = kz::cupspdf::run(QStringLiteral("pdfinfo"), {sent.first()});
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
        EXPECT_TRUE(m.hasMatch()) << info.toStdString();
        return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
    }

    // The long jump final's results, its first three placed, and its
    // certificates on the first template.
    void placeTheJumpFinal()
    {
        const int round = roundOf(jump, 3);
        {
            kz::db::Transaction t(db());
            for (int i = 0; i < 6; ++i)
                db().exec("UPDATE DAKZ4 SET KZ36 = ?, KZ31 = ?, KZ29 = ? WHERE KZ34 = ? AND KZ32 = ?",
                          {50000 - 1000 * i, i < 3 ? kz::db::Value(i + 1) : kz::db::Value(), 800 - 100 * i, round,
                           men[std::size_t(i)]});
            t.commit();
        }
        db().exec("UPDATE DAKZ9 SET KZ16 = 1 WHERE KZ0 = 1");
    }

    std::vector<int> men;
    int sprint = 0, jump = 0;
};

TEST_F(ScoresToPdf, PreliminaryAndFinalSheets)
{
    // The preliminary: results of all twelve, one foul; the best eight in
    // the final, which has its places and points.
    const int prelim = roundOf(sprint, 1), final = roundOf(sprint, 2);
    std::vector<std::pair<int, int>> ranked;  // athlete, result
    {
        kz::db::Transaction t(db());
        for (int i = 0; i < 12; ++i) {
            const int athlete = men[std::size_t(i)];
            if (i == 11) {
                db().exec("UPDATE DAKZ4 SET KZ33 = '犯规' WHERE KZ34 = ? AND KZ32 = ?", {prelim, athlete});
                continue;
            }
            const int result = 12500 - 50 * i;  // the last athletes run fastest
            db().exec("UPDATE DAKZ4 SET KZ36 = ? WHERE KZ34 = ? AND KZ32 = ?", {result, prelim, athlete});
            ranked.emplace_back(athlete, result);
        }
        std::sort(ranked.begin(), ranked.end(), [](auto a, auto b) { return a.second < b.second; });
        const int points[] = {800, 700, 650, 500, 400, 300, 200, 100};
        for (int k = 0; k < 8; ++k)
            db().exec("INSERT INTO DAKZ4 (KZ29, KZ30, KZ31, KZ32, KZ34, KZ35, KZ36, KZ37, KZ38)"
                      " VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)",
                      {points[k], k + 1, ranked[std::size_t(k)].first, final, meet, ranked[std::size_t(k)].second - 10,
                       k + 1, k == 0 ? 2 : 0});
        t.commit();
    }
    const auto scoreSheet = [](cjinput &w) { w.Command10_Click(); };
    const auto pre = press(1, QStringLiteral("初中 男子 100米 预赛"), scoreSheet);
    ASSERT_EQ(pre.size(), 1u);
    const QString flat = squeezed(pre[0].printer);
    // The printer's copy keeps the Chinese; the digits are read from the copy
    // the queue received (see printtopdf.h).
    for (const char *text : {"预赛成绩表", "初中男子", "组-道", "排名", "录取", "进决", "犯规"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(text))) << text << "\n" << pre[0].printer.toStdString();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(flat.contains(nameOfAthlete(men[std::size_t(i)]))) << i;
    EXPECT_EQ(flat.count(QStringLiteral("进决")), 8);
    // Places by result, best first: the fastest is first on the sheet.
    EXPECT_LT(flat.indexOf(nameOfAthlete(ranked[0].first)), flat.indexOf(nameOfAthlete(ranked[1].first)));
    for (const char *text : {"初中男子100米预赛", "第1名", "第9名"})
        EXPECT_TRUE(squeezed(pre[0].received).contains(QString::fromUtf8(text))) << text << pre[0].received.toStdString();

    const auto fin = press(1, QStringLiteral("初中 男子 100米 决赛"), scoreSheet);
    ASSERT_EQ(fin.size(), 1u);
    const QString f = squeezed(fin[0].printer);
    for (const char *text : {"决赛成绩表", "名次", "得分", "破记录"})
        EXPECT_TRUE(f.contains(QString::fromUtf8(text))) << text << "\n" << fin[0].printer.toStdString();
    const QString received = squeezed(fin[0].received);
    for (const char *text : {"第1名", "8分", "6.5分", "1分", "测试运动会"})
        EXPECT_TRUE(received.contains(QString::fromUtf8(text))) << text << "\n" << fin[0].received.toStdString();
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(f.contains(nameOfAthlete(ranked[std::size_t(k)].first))) << k;
    EXPECT_FALSE(f.contains(nameOfAthlete(men[11])));  // the foul did not go through
}

TEST_F(ScoresToPdf, CombinedSheetPrintsTurnedAndItsCertificatesOnTheSecondTemplate)
{
    const int group = int(
        db().query("SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ? AND KZ96 = '初中' AND KZ105 = 1", {meet}).scalar().toInt());
    const int combined =
        int(db().query("SELECT KZ45 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = '三项全能'", {meet}).scalar().toInt());
    {
        kz::db::Transaction t(db());
        for (int i = 0; i < 3; ++i)
            db().exec("INSERT INTO DAKZ19 (KZ125, KZ126, KZ127, KZ128, KZ129, KZ130, KZ131, KZ132, KZ133, KZ134, KZ135)"
                      " VALUES (?, ?, '60米;立定跳远;掷垒球;', ?, ?, ?, ?, ?, '', ?, ?)",
                      {meet, men[std::size_t(i)],
                       i == 2 ? QStringLiteral("弃权|0分+") : QStringLiteral("8.5秒|560+2.10米|430+35米|380+"),
                       i == 2 ? kz::db::Value() : kz::db::Value(700 - 50 * i), i == 2 ? kz::db::Value() : kz::db::Value(i + 1),
                       group, combined, i == 2 ? kz::db::Value() : kz::db::Value(1370 - i), i == 0 ? "1" : ""});
        t.commit();
    }
    const auto sheet = press(2, QStringLiteral("初中 男子 三项全能 决赛"), [](cjinput &w) { w.Command10_Click(); });
    ASSERT_EQ(sheet.size(), 1u);
    const QString flat = squeezed(sheet[0].printer);
    for (const char *text : {"全能比赛成绩表", "初中男子三项全能", "立定跳远", "掷垒球", "计分", "总分", "平记", "弃权"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(text))) << text << "\n" << sheet[0].printer.toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(flat.contains(nameOfAthlete(men[std::size_t(i)]))) << i;
    const QString received = squeezed(sheet[0].received);
    for (const char *text : {"7分", "6.5分", "1370"})
        EXPECT_TRUE(received.contains(QString::fromUtf8(text))) << text << "\n" << sheet[0].received.toStdString();
    // Turned: the queue got a landscape page, turned a quarter turn
    // clockwise, and it printed with the sheet's top (its page header) down
    // the paper's right edge.
    EXPECT_TRUE(lastReceivedIsLandscape());
    EXPECT_TRUE(runsDownTheRightEdge(sheet[0].printerPdf, QStringLiteral("测试运动会")));
    if (!sheet[0].receivedPdf.isEmpty()) {
        EXPECT_TRUE(runsDownTheRightEdge(sheet[0].receivedPdf, QStringLiteral("测试运动会")));
    }

    db().exec("UPDATE DAKZ9 SET KZ16 = 2 WHERE KZ0 = 1");
    const auto certificates = press(2, QStringLiteral("初中 男子 三项全能 决赛"), [](cjinput &w) { w.Command11_Click(); }, 2, true);
    ASSERT_EQ(certificates.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const QString c = squeezed(certificates[std::size_t(i)].printer);
        EXPECT_TRUE(c.contains(nameOfAthlete(men[std::size_t(i)]))) << i << "\n" << c.toStdString();
        // The second template's own words and its 成绩 box.
        EXPECT_TRUE(c.contains(QStringLiteral("在初中男子三项全能中荣获"))) << c.toStdString();
        EXPECT_TRUE(squeezed(certificates[std::size_t(i)].received).contains(QString::number(1370 - i)));
    }
}

TEST_F(ScoresToPdf, CertificatesOfAFinalOnTheFirstTemplate)
{
    placeTheJumpFinal();
    const auto certificates = press(0, QStringLiteral("初中 男子 跳远 决赛"), [](cjinput &w) { w.Command11_Click(); }, 3, true);
    ASSERT_EQ(certificates.size(), 3u);
    const QString numerals[] = {QStringLiteral("荣获第一名"), QStringLiteral("荣获第二名"), QStringLiteral("荣获第三名")};
    const QString today = QStringLiteral("%1年%2月%3日")
                              .arg(QDate::currentDate().year())
                              .arg(QDate::currentDate().month())
                              .arg(QDate::currentDate().day());
    for (int i = 0; i < 3; ++i) {
        const QString c = squeezed(certificates[std::size_t(i)].printer);
        for (const QString &text : {nameOfAthlete(men[std::size_t(i)]), numerals[i], QStringLiteral("测试运动会"),
                                    QStringLiteral("初中男子跳远比赛"), QStringLiteral("实验中学"), QStringLiteral("奖状"),
                                    QStringLiteral("同学")})
            EXPECT_TRUE(c.contains(text)) << i << " " << text.toStdString() << "\n" << c.toStdString();
        EXPECT_TRUE(squeezed(certificates[std::size_t(i)].received).contains(today)) << i;
        // The explanation box is emptied.
        EXPECT_FALSE(c.contains(QStringLiteral("说明"))) << c.toStdString();
    }
}

// LibreOffice dies while the print server that the competition window holds
// is idle, and its start again for the next certificate click hangs: the
// window says the job waits, counted from the click, and stops once the job
// is given up; the helper the click started tells the teacher why in its
// box, as every failure (the words on its standard error first). So when
// the window has held the server since it opened; for a click that comes
// while the held server starts LibreOffice again after such a job (and that
// start hangs too): that job is given up with the start it came during,
// within that start's bound of its click, not held for another, however late
// the window's holder reached the server (on a busy machine, during the
// first job's start); and when the click itself starts the holder, the one
// before having ended. Every figure is the program's own: the bound its
// words name, and the most the window's line said. (LibreOffice's program
// is stood in for by one that runs the real one until told to hang; each
// case starts from a server of its own whose LibreOffice has printed a
// check-in sheet, so that the next start is a start again.)
TEST_F(ScoresToPdf, ALibreOfficeStartAgainThatHangsIsToldWhileTheWindowFollowsTheJob)
{
    placeTheJumpFinal();
    const QString bin = kz::test::freshDir(QStringLiteral("restart-hangs"));
    const QString hang = kz::test::officeThatHangsOnceTold(bin);
    // For the helpers the window starts and the servers they start; a
    // temporary folder of the test's own shows the server's LibreOffice.
    const QString tmp = kz::test::freshDir(QStringLiteral("tmp"));
    struct Restore {
        QByteArray path = qgetenv("PATH");
        std::optional<QByteArray> tmpdir =
            qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
        ~Restore()
        {
            qputenv("PATH", path);
            tmpdir ? qputenv("TMPDIR", *tmpdir) : qunsetenv("TMPDIR");
        }
    } restore;
    qputenv("PATH", bin.toUtf8() + ':' + restore.path);
    qputenv("TMPDIR", tmp.toUtf8());

    const QByteArray helper = QFile::encodeName(folder + QStringLiteral("/Velpa.dat"));
    const QList<QByteArray> holderArgs{helper, "--warm", QByteArray::number(QCoreApplication::applicationPid())};
    const auto holders = [&] {
        return kz::cupspdf::processes([&](const QList<QByteArray> &a) { return a == holderArgs; });
    };
    const auto offices = [&] {
        const QByteArray mark = QFile::encodeName(tmp);
        return kz::cupspdf::processes([&](const QList<QByteArray> &a) {
            return !a.isEmpty() && a[0].endsWith("soffice.bin") && a.join(' ').contains(mark);
        });
    };
    const auto pump = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    };

    // Clicks 运动员奖状 with the helper's standard error in a file of the
    // test's, and follows the job until the window's line has gone after
    // the helper's words; then the helper must still be up in its box.
    struct Followed {
        qint64 toldAt = -1, hiddenAt = -1;  // the helper's words, the line gone: since the click
        int boundSeconds = 0;               // of the start, as the words name it
    };
    const QRegularExpression waitLine(QStringLiteral("^打印任务正在等待LibreOffice启动：已等待(\\d+)秒（最长(\\d+)秒）$"));
    const QRegularExpression told(QStringLiteral("^Velpa: LibreOffice重新启动超过(\\d+)秒仍未就绪，未能生成打印文档。\n"
                                                 "共3张奖状，都未打印。$"));
    // Followed no longer than the longest start the program allows, and the
    // time its helper may take to reach the server.
    const int followMs = kz::print::Renderer::Options().startTimeoutMs + 60000;
    int clicks = 0;
    const auto clickAndFollow = [&](cjinput &w) {
        Followed f;
        const QString said = folder + QStringLiteral("/helper-said-%1.txt").arg(++clicks);
        QElapsedTimer click;
        {
            const int saved = ::dup(2);
            const int file = ::open(QFile::encodeName(said).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            EXPECT_GE(file, 0);
            ::dup2(file, 2);
            ::close(file);
            click.start();
            w.Command11_Click();
            ::dup2(saved, 2);
            ::close(saved);
        }
        const qint64 job = Module1::printpid;
        EXPECT_GT(job, 0);
        QString line;  // the window's waiting line, as first seen
        while (click.elapsed() < followMs && f.hiddenAt < 0) {
            pump(50);
            if (line.isEmpty() && !w.printWait->isHidden())
                line = w.printWait->text();
            if (f.toldAt < 0 && QString::fromUtf8(kz::test::readAll(said)).contains(QStringLiteral("都未打印")))
                f.toldAt = click.elapsed();
            if (f.toldAt >= 0 && w.printWait->isHidden())
                f.hiddenAt = click.elapsed();
        }
        const QString words = QString::fromUtf8(kz::test::readAll(said)).trimmed();
        const auto bound = told.match(words);
        EXPECT_TRUE(bound.hasMatch()) << words.toStdString();
        f.boundSeconds = bound.captured(1).toInt();
        // The most it may take, counted from the click, is the end of the
        // start it waits for (its one bound: one that stops making progress
        // is told sooner): told by then (in whole seconds, rounded up; the
        // words take a moment to reach the helper's standard error), and not
        // held for a start after it.
        const auto most = waitLine.match(line);
        EXPECT_TRUE(most.hasMatch()) << line.toStdString();
        const qint64 mostMs = most.captured(2).toLongLong() * 1000;
        EXPECT_LE(f.toldAt, mostMs + 1000) << line.toStdString();
        EXPECT_LT(mostMs, kz::print::Renderer::Options().startTimeoutMs * 3 / 2) << line.toStdString();
        // The line goes with the job, not with a start that follows it (that
        // would hold it a whole bound longer).
        EXPECT_GE(f.hiddenAt, 0);
        EXPECT_LT(f.hiddenAt - f.toldAt, f.boundSeconds * 1000 / 2);
        // Its box is up: the helper waits for the teacher.
        pump(1500);
        EXPECT_TRUE(kz::cupspdf::alive(job)) << words.toStdString();
        ::kill(pid_t(job), SIGKILL);
        return f;
    };

    for (const bool clickStartsHolder : {false, true}) {
        SCOPED_TRACE(clickStartsHolder ? "the click starts the holder" : "held since the window opened");
        QFile::remove(hang);
        endHelpers();
        // LibreOffice has answered once: it prints a sheet.
        ASSERT_FALSE(printItem(0, QStringLiteral("初中 男子 跳远 决赛")).printer.isEmpty());
        ASSERT_EQ(offices().size(), 1u);

        kz::ui::Script script;
        cjinput w;
        w.Form_Load();
        ASSERT_TRUE(choose(w, 0, QStringLiteral("初中 男子 跳远 决赛")));
        // The window holds the server once it has read the printers.
        for (QDeadlineTimer held(30000); holders().empty() && !held.hasExpired();)
            pump(50);
        ASSERT_EQ(holders().size(), 1u);
        QFile(hang).open(QIODevice::WriteOnly);
        for (const qint64 office : offices())
            ::kill(pid_t(office), SIGKILL);
        if (clickStartsHolder) {
            ::kill(pid_t(holders().front()), SIGKILL);
            for (QDeadlineTimer gone(10000); !holders().empty() && !gone.hasExpired();)
                pump(50);
        }
        pump(500);  // idle a while with LibreOffice dead

        const Followed first = clickAndFollow(w);
        // It waited as long as the words say the start went on.
        EXPECT_GE(first.toldAt, first.boundSeconds * 1000 - 1000);
        if (!clickStartsHolder) {
            SCOPED_TRACE("a click while the held server's start again hangs");
            const Followed next = clickAndFollow(w);
            // Given up with the start that had begun before it, within that
            // start's bound of the click.
            EXPECT_LT(next.toldAt, next.boundSeconds * 1000);
        }
        EXPECT_EQ(script.messages(), QStringList{});
    }
    QFile::remove(hang);
    endHelpers();
}

}  // namespace
}  // namespace scores_endtoend_test
