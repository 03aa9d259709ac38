// The renderer: one LibreOffice kept for every document, started afresh when
// it ends or hangs, ended without a trace; one run per document where no
// python3 has UNO; pages turned a quarter turn for printing.
#include "platform/print/render.h"

#include "cupspdf.h"
#include "testenv.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace render_test {
namespace {

using kz::print::Renderer;

// A landscape document with text: the certificate template of the program folder.
QString sample() { return kz::test::programDir() + QStringLiteral("/Awards1.docx"); }

// A script that stands in for a program: it runs the shell text given.
QString script(const QString &dir, const QString &name, const QString &body)
{
    return kz::test::shellScript(dir + QLatin1Char('/') + name, body);
}

using kz::cupspdf::alive;

// The processes whose command line mentions the folder.
std::vector<qint64> processesOf(const QString &folder)
{
    const QByteArray mark = QFile::encodeName(folder);
    return kz::cupspdf::processes([&](const QList<QByteArray> &args) {
        return std::any_of(args.begin(), args.end(), [&](const QByteArray &arg) { return arg.contains(mark); });
    });
}

// A bridge that answers no document; each start leaves a line in the file
// starts, runs the shell text beforeReady, then says it is ready.
QString silentBridge(const QString &bin, const QString &starts, const QString &beforeReady = QString())
{
    return script(bin, QStringLiteral("python3"),
                  QStringLiteral("[ \"$2\" = 'import uno' ] && exit 0\n"
                                 "echo start >> '%1'\n"
                                 "%2\n"
                                 "echo '{\"ready\": true}'\n"
                                 "exec sleep 600")
                      .arg(starts, beforeReady));
}

// A renderer working in folder. The bounds are tried on stand-ins, each
// test setting its own; a real LibreOffice's first start, which on a busy
// machine (a build or another test command beside this one) may take longer
// than the program's two minutes, is given ten.
Renderer::Options options(const QString &folder)
{
    Renderer::Options o;
    o.workFolder = folder;
    o.startTimeoutMs = 600000;
    return o;
}

// One LibreOffice for every document, a document it cannot read among them
// (named, and no reason to replace it); stopped, nothing of it is left.
TEST(Renderer, OneLibreOfficeRendersEveryDocumentAndEndsWithoutATrace)
{
    const QString dir = kz::test::freshDir(QStringLiteral("kept"));
    const QString bad = dir + QStringLiteral("/bad.docx");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not a document");
    f.close();
    std::vector<qint64> first;
    {
        Renderer r(options(dir));
        for (int n = 1; n <= 3; ++n) {
            const QString pdf = dir + QStringLiteral("/out-%1.pdf").arg(n);
            ASSERT_EQ(r.render(sample(), pdf).message, QString()) << n;
            EXPECT_GT(QFileInfo(pdf).size(), 1000) << n;
            EXPECT_TRUE(kz::test::pdfText(pdf).contains(QStringLiteral("日期"))) << n;
            if (n == 1) {
                first = r.processIds();
                EXPECT_TRUE(r.render(bad, dir + QStringLiteral("/bad.pdf"))
                                .message.startsWith(QStringLiteral("LibreOffice未能生成打印文档。")));
            }
            EXPECT_EQ(r.processIds(), first) << "a LibreOffice of its own for document " << n;
        }
        EXPECT_TRUE(r.kept());
        EXPECT_EQ(first.size(), 2u);  // LibreOffice and its bridge
    }
    for (const qint64 pid : first)
        EXPECT_FALSE(alive(pid)) << pid;
    EXPECT_EQ(processesOf(dir), std::vector<qint64>{});
    for (const QString &stray : Renderer::strayFiles(dir))
        EXPECT_FALSE(QFileInfo::exists(stray)) << stray.toStdString();
    // Its temporary files stayed in the work folder.
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/lo-tmp")).isDir());
}

// LibreOffice killed, then stopped so it never answers: each time the next
// document gets a LibreOffice of its own and is printed all the same.
TEST(Renderer, ALibreOfficeThatEndedOrHangsIsStartedAfresh)
{
    const QString dir = kz::test::freshDir(QStringLiteral("afresh"));
    // The default time for a document: a LibreOffice started afresh renders
    // its first as fast as the next.
    Renderer r(options(dir));
    ASSERT_EQ(r.render(sample(), dir + QStringLiteral("/a.pdf")).message, QString());
    for (const int sig : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(sig);
        const qint64 office = r.processIds().at(0);
        ::kill(pid_t(office), sig);
        const QString pdf = dir + QStringLiteral("/b-%1.pdf").arg(sig);
        EXPECT_EQ(r.render(sample(), pdf).message, QString());
        EXPECT_GT(QFileInfo(pdf).size(), 1000);
        ASSERT_FALSE(r.processIds().empty());
        EXPECT_NE(r.processIds().at(0), office);
        EXPECT_FALSE(alive(office));
    }
}

// A LibreOffice that never comes up, one that ends at once, and one that
// comes up and then hangs on every document: each is named, and nothing of
// them is left running. One that ends is tried twice; one that never comes
// up has had its whole bound and is not started again for the document (the
// message names the seconds). A hung document is given up within seconds
// (the default time), not the minutes of a first start.
TEST(Renderer, ALibreOfficeThatNeverAnswersIsNamed)
{
    const QString bin = kz::test::freshDir(QStringLiteral("fake-office"));
    const QString starts = bin + QStringLiteral("/starts");
    const QString offices = bin + QStringLiteral("/offices");
    const QString bridge = silentBridge(bin, starts);
    const struct {
        const char *body;
        QString bridge;  // empty: python3 with UNO
        const char *message;
        int withinMs;
        int officeStarts;
        int bridgeStarts;  // -1: not counted
    } cases[] = {
        {"exec sleep 600", QString(), "LibreOffice启动超过2秒仍未就绪，未能生成打印文档。", 30000, 1, -1},
        {"exit 1", QString(), "LibreOffice无法启动，未能生成打印文档。", 30000, 2, -1},
        {"exec sleep 600", bridge,
         "LibreOffice生成打印文档超过10秒仍未完成（已重新启动LibreOffice再试一次），未打印。", 25000, 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body + (" " + c.bridge.toStdString()));
        QFile::remove(starts);
        QFile::remove(offices);
        const QString dir = kz::test::freshDir(QStringLiteral("never"));
        Renderer::Options o = options(dir);
        o.office = script(bin, QStringLiteral("soffice.bin"),
                          QStringLiteral("echo start >> '%1'\n").arg(offices) + QString::fromUtf8(c.body));
        o.startTimeoutMs = 1500;
        if (!c.bridge.isEmpty())
            o.pythons = {c.bridge};
        Renderer r(o);
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(r.render(sample(), dir + QStringLiteral("/x.pdf")).message, QString::fromUtf8(c.message));
        EXPECT_LT(took.elapsed(), c.withinMs);
        EXPECT_EQ(kz::test::readAll(offices).count("start"), c.officeStarts);
        if (c.bridgeStarts >= 0) {
            EXPECT_EQ(kz::test::readAll(starts).count("start"), c.bridgeStarts);
        }
        EXPECT_TRUE(r.processIds().empty());
        EXPECT_EQ(processesOf(dir), std::vector<qint64>{});
    }
}

// A first start that hangs holds its document for one bound, not two; the
// next document starts LibreOffice afresh and is printed. The Renderer's
// owner hears of the start that hung as it is given up, and of no other. A
// document that has waited for a start that hung (a print server's start
// before any job, or another job's) is told so at once, and the one after it
// starts afresh.
TEST(Renderer, AFirstStartThatHangsIsGivenUpOnceAndTheNextDocumentPrints)
{
    const QString bin = kz::test::freshDir(QStringLiteral("hung-first"));
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(bin);
    const QString starts = bin + QStringLiteral("/starts");
    // Its bridge hangs at its first start only.
    const QString bridge =
        script(bin, QStringLiteral("python-first-hangs"),
               QStringLiteral("[ \"$2\" = 'import uno' ] && exit 0\n"
                              "echo start >> '%1'\n"
                              "[ \"$(wc -l < '%1')\" -eq 1 ] && exec sleep 600\n"
                              "exec '%2' \"$@\"")
                   .arg(starts, office.python));
    const QString dir = kz::test::freshDir(QStringLiteral("hung-first-work"));
    Renderer::Options o = options(dir);
    o.office = office.office;
    o.pythons = {bridge};
    o.startTimeoutMs = 3000;
    QStringList heard;  // of starts that hung
    o.startHung = [&](const kz::print::Failure &f) { heard << f.message; };
    Renderer r(o);
    const QString hung = QStringLiteral("LibreOffice启动超过3秒仍未就绪，未能生成打印文档。");
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(r.render(sample(), dir + QStringLiteral("/x.pdf")).message, hung);
    EXPECT_LT(took.elapsed(), 30000);
    EXPECT_EQ(kz::test::readAll(starts).count("start"), 1);
    EXPECT_TRUE(r.processIds().empty());
    EXPECT_EQ(heard, QStringList{hung});

    const QString pdf = dir + QStringLiteral("/y.pdf");
    EXPECT_EQ(r.render(sample(), pdf).message, QString());
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_EQ(kz::test::readAll(starts).count("start"), 2);

    // Waited for a start that hung: told at once, nothing started for it;
    // the next document starts LibreOffice again.
    r.stop();
    r.failNextStart({hung});
    took.restart();
    EXPECT_EQ(r.render(sample(), dir + QStringLiteral("/z.pdf")).message, hung);
    EXPECT_LT(took.elapsed(), 3000);
    EXPECT_EQ(kz::test::readAll(starts).count("start"), 2);
    EXPECT_EQ(r.render(sample(), pdf).message, QString());
    EXPECT_EQ(kz::test::readAll(starts).count("start"), 3);
    EXPECT_EQ(heard, QStringList{hung});
}

// A LibreOffice that answered once and then hangs on a document is started
// again; one started again (its profile made) that hangs itself while
// starting is given up once it has done nothing for the stall time, named in
// seconds, not at the start's bound; so is the next document's, which starts
// it again.
TEST(Renderer, ALibreOfficeStartedAgainThatHangsIsGivenUpOnceItDoesNothing)
{
    const QString bin = kz::test::freshDir(QStringLiteral("fake-office"));
    // Started again, the bridge is never ready.
    const QString starts = bin + QStringLiteral("/starts");
    const QString bridge =
        silentBridge(bin, starts, QStringLiteral("[ \"$(wc -l < '%1')\" -eq 1 ] || exec sleep 600").arg(starts));
    const QString dir = kz::test::freshDir(QStringLiteral("again"));
    Renderer::Options o = options(dir);
    o.office = script(bin, QStringLiteral("soffice.bin"), QStringLiteral("exec sleep 600"));
    o.pythons = {bridge};
    o.startTimeoutMs = 60000;
    o.stallTimeoutMs = 1500;
    o.renderTimeoutMs = 1000;
    QStringList heard;  // of starts that hung
    o.startHung = [&](const kz::print::Failure &f) { heard << f.message; };
    Renderer r(o);
    const QRegularExpression said(QStringLiteral("^LibreOffice重新启动超过[1-9]秒仍未就绪，未能生成打印文档。$"));
    QElapsedTimer took;
    took.start();
    const QString first = r.render(sample(), dir + QStringLiteral("/x.pdf")).message;
    EXPECT_TRUE(said.match(first).hasMatch()) << first.toStdString();
    EXPECT_LT(took.restart(), 20000);
    EXPECT_EQ(kz::test::readAll(starts).count("start"), 2);
    const QString next = r.render(sample(), dir + QStringLiteral("/y.pdf")).message;
    EXPECT_TRUE(said.match(next).hasMatch()) << next.toStdString();
    EXPECT_LT(took.elapsed(), 20000);
    EXPECT_EQ(heard, (QStringList{first, next}));
    EXPECT_TRUE(r.processIds().empty());
    EXPECT_EQ(processesOf(dir), std::vector<qint64>{});
}

// A start, first or again, is judged by what LibreOffice does: one that
// works is waited for however slowly it comes up (a busy machine, a virus
// scan), up to the start's bound; one that has done nothing for the stall
// time has hung, however much it did before. Who waits longer so: whoever
// waits for a start that hangs while it computes, told only at the bound.
TEST(Renderer, AStartIsJudgedByWhatLibreOfficeDoes)
{
    const QString bin = kz::test::freshDir(QStringLiteral("working-office"));
    const kz::test::StandInOffice page = kz::test::emptyPageOffice(bin);
    const QString spinning = script(bin, QStringLiteral("soffice-spins"), QStringLiteral("while :; do :; done"));
    const QString starts = bin + QStringLiteral("/starts");
    {
        // It works all along; its bridge is ready 1 s after the first start,
        // 5 s after a start again: more than twice the first.
        const QString dir = kz::test::freshDir(QStringLiteral("working"));
        Renderer::Options o = options(dir);
        o.office = spinning;
        o.pythons = {script(bin, QStringLiteral("python-slow"),
                            QStringLiteral("[ \"$2\" = 'import uno' ] && exit 0\n"
                                           "echo start >> '%1'\n"
                                           "if [ \"$(wc -l < '%1')\" -eq 1 ]; then sleep 1; else sleep 5; fi\n"
                                           "exec '%2' \"$@\"")
                                .arg(starts, page.python))};
        o.startTimeoutMs = 60000;
        o.stallTimeoutMs = 1500;
        Renderer r(o);
        ASSERT_EQ(r.render(sample(), dir + QStringLiteral("/x.pdf")).message, QString());
        for (const qint64 pid : r.processIds())  // its stand-in bridge renders without it
            ::kill(pid_t(pid), SIGKILL);
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(r.render(sample(), dir + QStringLiteral("/y.pdf")).message, QString());
        EXPECT_GE(took.elapsed(), 5000);
        EXPECT_EQ(kz::test::readAll(starts).count("start"), 2);
    }
    // Its bridge is never ready.
    const QString never = script(bin, QStringLiteral("python-never"),
                                 QStringLiteral("[ \"$2\" = 'import uno' ] && exit 0\nexec sleep 600"));
    const struct {
        const char *what;
        QString office;
        int boundMs;
        const char *message;
        int atLeastMs;
    } cases[] = {
        // Given up at its bound, not before.
        {"computes without end", spinning, 3000, "^LibreOffice启动超过3秒仍未就绪，未能生成打印文档。$", 3000},
        // Given up once it has done nothing for the stall time.
        {"computes for 2 s, then does nothing",
         script(bin, QStringLiteral("soffice-stops"),
                QStringLiteral("exec /usr/bin/python3 -c 'import time\n"
                               "end = time.monotonic() + 2\n"
                               "while time.monotonic() < end: pass\n"
                               "time.sleep(600)'")),
         60000, "^LibreOffice启动超过\\d+秒仍未就绪，未能生成打印文档。$", 3000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = kz::test::freshDir(QStringLiteral("never-ready"));
        Renderer::Options o = options(dir);
        o.office = c.office;
        o.pythons = {never};
        o.startTimeoutMs = c.boundMs;
        o.stallTimeoutMs = 1500;
        Renderer r(o);
        QElapsedTimer took;
        took.start();
        const QString said = r.render(sample(), dir + QStringLiteral("/x.pdf")).message;
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.message)).match(said).hasMatch()) << said.toStdString();
        EXPECT_GE(took.elapsed(), c.atLeastMs);
        EXPECT_LT(took.elapsed(), 30000);
        EXPECT_TRUE(r.processIds().empty());
        EXPECT_EQ(processesOf(dir), std::vector<qint64>{});
    }
}

TEST(Renderer, WithoutUnoEachDocumentHasALibreOfficeRunOfItsOwn)
{
    const QString dir = kz::test::freshDir(QStringLiteral("oneshot"));
    Renderer::Options o = options(dir);
    o.pythons = {script(kz::test::freshDir(QStringLiteral("nouno")), QStringLiteral("python3"), QStringLiteral("exit 1"))};
    Renderer r(o);
    const QString pdf = dir + QStringLiteral("/named by the caller.pdf");
    ASSERT_EQ(r.render(sample(), pdf).message, QString());
    EXPECT_FALSE(r.kept());
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_TRUE(r.processIds().empty());
    EXPECT_EQ(processesOf(dir), std::vector<qint64>{});
}

// Where the first word that starts with wordStart stands on the page as it
// is shown (turned, when it is), in points from the top left corner.
kz::test::WordBox boxOf(const QString &pdf, const QString &wordStart)
{
    const kz::test::PageWords page = kz::test::pdfWordBoxes(pdf, 1);
    for (const kz::test::WordBox &word : page.words)
        if (word.text.startsWith(wordStart))
            return word;
    ADD_FAILURE() << "no " << wordStart.toStdString() << " in " << pdf.toStdString();
    return {};
}

// A page laid out landscape is turned a quarter turn clockwise: it stands
// portrait, read after a quarter turn anticlockwise (its right edge at the
// top). The template's note runs along the bottom of its landscape page; on
// the turned page it runs down the left edge.
TEST(Renderer, PagesTurnAQuarterClockwise)
{
    const QString dir = kz::test::freshDir(QStringLiteral("turn"));
    const QString pdf = dir + QStringLiteral("/page.pdf");
    {
        Renderer r(options(dir));
        ASSERT_EQ(r.render(sample(), pdf).message, QString());
    }
    const std::vector<kz::test::PageSize> size = kz::test::pdfPageSizes(pdf);
    ASSERT_EQ(size.size(), 1u);
    ASSERT_GT(size[0].width, size[0].height);
    const QString note = QStringLiteral("说明");
    const kz::test::WordBox before = boxOf(pdf, note);
    EXPECT_GT(before.top, size[0].height * 0.8);
    EXPECT_GT(before.right - before.left, size[0].width * 0.6);

    ASSERT_EQ(kz::print::turnPagesClockwise(pdf).message, QString());
    EXPECT_TRUE(kz::test::runTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression("Page rot:\\s+90")));
    const kz::test::WordBox after = boxOf(pdf, note);
    EXPECT_LT(after.right, size[0].height * 0.2);  // at the left edge
    EXPECT_GT(after.bottom - after.top, size[0].width * 0.6);  // running down it
    EXPECT_NEAR(after.top, before.left, 1);  // its start at the top

    EXPECT_FALSE(kz::print::turnPagesClockwise(dir + QStringLiteral("/none.pdf")).message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/none.pdf.turned")));
}

}  // namespace
}  // namespace render_test
