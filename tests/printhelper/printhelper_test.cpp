// Velpa's intake: refusals it names, the check-in job read by field number,
// and the print session leaving no temporary file behind.
#include "platform/ipc/instance.h"
#include "platform/ui/ui.h"
#include "printhelper/certificates.h"
#include "printhelper/checkinsheets.h"
#include "printhelper/intake.h"
#include "printhelper/jobsindoubt.h"
#include "certificatejob.h"
#include "fakecups.h"
#include "platform/print/render.h"
#include "printhelper/server.h"
#include "printhelper/workfolder.h"
#include "printwire/envelope.h"
#include "testenv.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/time.h>
#include <unistd.h>

namespace printhelper_test {
namespace {

using kz::ui::Script;
using namespace kz::printhelper;

kz::ui::Reply ok() { return kz::ui::reply(kz::ui::Answer::Ok); }

// The file the helper keeps its jobs in doubt in, for the print service
// this process prints through: "Velpa-jobs-" and the first 20 hex digits of
// the SHA-256 of the service's name, in the runtime folder.
QString listFile()
{
    const QByteArray service = kz::print::serviceName().toUtf8();
    return kz::ipc::runtimeDir() + QStringLiteral("/Velpa-jobs-") +
           QString::fromLatin1(QCryptographicHash::hash(service, QCryptographicHash::Sha256).toHex().left(20));
}

// The jobs in that file (its "J <id> ..." lines), oldest first.
std::vector<int> jobsInDoubt()
{
    std::vector<int> ids;
    for (const QByteArray &line : kz::test::readAll(listFile()).split('\n'))
        if (line.startsWith("J "))
            ids.push_back(line.split(' ').value(1).toInt());
    return ids;
}

// The creations CUPS was silent to in that file (its "C <since> ..." lines).
int creationsInDoubt()
{
    int count = 0;
    for (const QByteArray &line : kz::test::readAll(listFile()).split('\n'))
        count += line.startsWith("C ") ? 1 : 0;
    return count;
}

JobTree checkInJob(const QString &layout, const QString &titleField, const QString &printer = QStringLiteral("甲"))
{
    kz::printwire::JobWriter job(kz::printwire::checkInKind);
    const QStringList fields{layout, "8", titleField, "2", "初中组 男子 跳远 决赛", "米", "2", printer,
                             "实验中学 秋季运动会", "21", "22", "23", "24", "298", "211", "99"};
    for (const QString &f : fields)
        job.field(f);
    job.closeHeader();
    job.record();
    job.item({"1", "初一(1)班", "001", "张三"});
    job.item({"2", "初一", "002\r\n003", "李四\r\n王五"});
    job.record();
    job.item({"12", "初二(2)班", "010", "赵六"});
    return kz::printwire::split(job.text());
}

TEST(VelpaIntake, RefusalsAreNamedInABox)
{
    struct Case {
        std::optional<JobTree> job;
        QString message;
    };
    kz::printwire::JobWriter other(QStringLiteral("CVOEIRXZMZ"));  // a token in another case
    other.field("1");
    // A certificate job where no template is: the test program's folder.
    kz::printwire::JobWriter certificates(kz::printwire::certificateKind);
    const Case cases[] = {
        {std::nullopt, "打印任务无法识别，未打印。"},
        {kz::printwire::split(other.text()), "打印任务无法识别，未打印。"},
        {kz::printwire::split(QStringLiteral("cvoei")), "打印任务无法识别，未打印。"},
        {kz::printwire::split(certificates.text()), "系统文件丢失,请重新安装程序!"},
    };
    for (const Case &c : cases) {
        Script script;
        script << ok();
        EXPECT_EQ(run(c.job), 1);
        EXPECT_EQ(script.messages(), QStringList{c.message});
    }
}

TEST(VelpaIntake, CheckInJobIsReadByFieldNumber)
{
    const CheckInJob job = readCheckInJob(checkInJob("3", "1"));
    EXPECT_EQ(job.layout, 3);
    EXPECT_EQ(job.laneCount, 8);
    EXPECT_EQ(job.title, QStringLiteral("田 赛 检 录 表"));
    EXPECT_EQ(job.heading, QStringLiteral("初中组 男子 跳远 决赛"));
    EXPECT_EQ(job.unit, QStringLiteral("米"));
    EXPECT_EQ(job.session.copies, 2);
    EXPECT_EQ(job.session.printer, QStringLiteral("甲"));
    EXPECT_EQ(job.session.pageHeader, QStringLiteral("实验中学 秋季运动会"));
    EXPECT_EQ(job.session.page, (std::array<int, 6>{21, 22, 23, 24, 298, 211}));
    ASSERT_EQ(job.heats.size(), 2u);
    ASSERT_EQ(job.heats[0].size(), 2u);
    EXPECT_EQ(job.heats[0][1].order, 2);
    EXPECT_EQ(job.heats[0][1].bib, QStringLiteral("002\r\n003"));
    EXPECT_EQ(job.heats[0][1].name, QStringLiteral("李四\r\n王五"));
    EXPECT_EQ(job.heats[0][1].classLabel, QStringLiteral("初一"));
    EXPECT_EQ(job.heats[1][0].order, 12);
    // Any title field but exactly "1" is a track sheet.
    for (const char *field : {"2", "", "01", " 1"})
        EXPECT_EQ(readCheckInJob(checkInJob("1", field)).title, QStringLiteral("径 赛 检 录 表")) << field;
}

TEST(VelpaIntake, EveryLayoutAddsItsSheetsAndAnOtherNumberNone)
{
    for (const char *layout : {"1", "2", "3", "4"}) {
        const CheckInJob job = readCheckInJob(checkInJob(layout, "1"));
        kz::word::Document doc = openDocument(job.session);
        EXPECT_EQ(buildCheckInSheets(doc, job), QString());
        EXPECT_GE(doc.tableCount(), 2) << layout;
    }
    const CheckInJob none = readCheckInJob(checkInJob("7", "1"));
    kz::word::Document doc = openDocument(none.session);
    EXPECT_EQ(buildCheckInSheets(doc, none), QString());
    EXPECT_EQ(doc.tableCount(), 0);
}

// The print session, with CUPS pointed at a socket where nothing listens.
class PrintSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmp = kz::test::freshDir(QStringLiteral("tmp"));
        qputenv("TMPDIR", tmp.toUtf8());
        qputenv("CUPS_SERVER", (kz::test::tempRoot() + "/no-cups.sock").toUtf8());
    }
    QString tmp;
};

TEST_F(PrintSession, APrinterCupsDoesNotListIsRefused)
{
    const kz::test::FakeCups cups(kz::test::FakeCups::Behaviour::NoPrinters);  // answers, lists none
    cups.use();
    Script script;
    script << ok();
    EXPECT_EQ(run(checkInJob("1", "2")), 1);
    EXPECT_EQ(script.messages(), QStringList{"本电脑没有名为“甲”的打印机，未打印。"});
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// A print service that cannot be asked is named within seconds, for a named
// printer and the default one, not taken for one without printers.
TEST_F(PrintSession, AServiceThatCannotBeAskedIsNamedWithinSeconds)
{
    using kz::test::FakeCups;
    const QString cannotConnect = QStringLiteral("无法连接打印服务（CUPS），未打印。");
    const struct {
        const char *what;
        FakeCups::Behaviour behaviour;
        QString message;
    } cases[] = {
        {"refuses the connection", FakeCups::Behaviour::Refuses, cannotConnect},
        {"hangs up", FakeCups::Behaviour::HangsUp, cannotConnect},
        {"never answers", FakeCups::Behaviour::Silent, QStringLiteral("打印服务（CUPS）没有应答，未打印。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FakeCups cups(c.behaviour);
        cups.use();
        QElapsedTimer took;
        took.start();
        Script script;
        script << ok();
        EXPECT_EQ(run(checkInJob("1", "2")), 1);  // on printer 甲
        EXPECT_EQ(script.messages(), QStringList{c.message});
        EXPECT_LT(took.restart(), 8000);  // five seconds for an answer, and some to spare
        const CheckInJob job = readCheckInJob(checkInJob("2", "2"));
        kz::word::Document doc = openDocument(job.session);
        ASSERT_EQ(buildCheckInSheets(doc, job), QString());
        SessionSettings s = job.session;
        s.printer.clear();
        EXPECT_EQ(printDocument(doc, s, QStringLiteral("检录表")), c.message);
        EXPECT_LT(took.elapsed(), 8000);
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }
}

TEST_F(PrintSession, AFailedSendIsNamedAndTheTemporaryFilesGo)
{
    const CheckInJob job = readCheckInJob(checkInJob("2", "2"));
    kz::word::Document doc = openDocument(job.session);
    ASSERT_EQ(buildCheckInSheets(doc, job), QString());
    SessionSettings s = job.session;
    s.printer.clear();  // the default printer: no server answers
    EXPECT_EQ(printDocument(doc, s, QStringLiteral("检录表")), QStringLiteral("无法连接打印服务（CUPS），未打印。"));
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

// With the default printer and no server each builder says so before any
// rendering: a stand-in LibreOffice first on the path marks whether it ran.
TEST_F(PrintSession, NoServerIsToldBeforeRendering)
{
    const QString bin = kz::test::freshDir(QStringLiteral("bin"));
    const QString marker = bin + QStringLiteral("/rendered");
    QFile fake(bin + QStringLiteral("/soffice"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8());
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);

    const auto sheets = [] {
        const CheckInJob job = readCheckInJob(checkInJob("2", "2"));
        kz::word::Document doc = openDocument(job.session);
        EXPECT_EQ(buildCheckInSheets(doc, job), QString());
        SessionSettings s = job.session;
        s.printer.clear();
        return printDocument(doc, s, QStringLiteral("检录表"));
    };
    const auto certificates = [] {
        kz::printwire::JobWriter job(kz::printwire::certificateKind);
        for (const char *f : {"秋季运动会", "实验中学", "1", "", "1", "1", "100米", "男子", "初中", "0"})
            job.field(QString::fromUtf8(f));
        job.closeHeader();
        QString text = job.text() + kz::printwire::recordSeparator;
        for (const char *cell : {"初一", "初一(1)班", "张三", "12.34秒", "一", "男子"})
            text += QString::fromUtf8(cell) + kz::printwire::cellSeparator;
        return printjiangzhuang(kz::printwire::split(text), kz::test::programDir(), QDate(2026, 1, 1));
    };
    const std::pair<const char *, std::function<QString()>> builders[] = {{"check-in sheets", sheets},
                                                                          {"certificates", certificates}};
    for (const auto &[what, build] : builders) {
        SCOPED_TRACE(what);
        EXPECT_EQ(build(), QStringLiteral("无法连接打印服务（CUPS），未打印。"));
        EXPECT_FALSE(QFile::exists(marker));
    }
    qputenv("PATH", path);
}

// A renderer's options with the stand-in office, in a work folder of its own.
static kz::print::Renderer::Options rendererOn(const kz::test::StandInOffice &office)
{
    kz::print::Renderer::Options o;
    o.workFolder = kz::test::freshDir(QStringLiteral("renderer"));
    o.office = office.office;
    o.pythons = {office.python};
    return o;
}

// LibreOffice that cannot start (its bridge python3's own): the box says the
// document could not be made and what was not printed, a sheet and a
// certificate alike; a job of several certificates says how far it came.
TEST_F(PrintSession, AJobWhoseDocumentCouldNotBeMadeSaysWhatWasNotPrinted)
{
    using kz::test::FakeCups;
    const QString broken =
        kz::test::shellScript(kz::test::freshDir(QStringLiteral("broken")) + QStringLiteral("/soffice.bin"),
                              QStringLiteral("exit 1"));
    FakeCups cups(FakeCups::Behaviour::Prints);
    cups.use();
    const QString printer = QString::fromLatin1(FakeCups::printerName);
    const QString cannotStart = QStringLiteral("LibreOffice无法启动，未能生成打印文档。");
    const auto certificates = [&](int count) {
        return kz::printwire::split(kz::test::fiveCertificates(printer, count));
    };
    const struct {
        const char *what;
        std::function<QString(const PrintRun &)> print;
        QString said;
    } cases[] = {
        {"check-in sheets", [&](const PrintRun &run) { return print(checkInJob("1", "2", printer), run); },
         cannotStart + QStringLiteral("检录表未打印。")},
        {"a certificate",
         [&](const PrintRun &run) { return printjiangzhuang(certificates(1), kz::test::programDir(), QDate(2026, 5, 1), run); },
         cannotStart + QStringLiteral("奖状未打印。")},
        {"five certificates",
         [&](const PrintRun &run) { return printjiangzhuang(certificates(5), kz::test::programDir(), QDate(2026, 5, 1), run); },
         cannotStart + QStringLiteral("\n共5张奖状，都未打印。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kz::print::Renderer::Options o;
        o.workFolder = kz::test::freshDir(QStringLiteral("renderer"));
        o.office = broken;
        kz::print::Renderer renderer(o);
        PrintRun run;
        run.renderer = &renderer;
        run.folder = kz::test::freshDir(QStringLiteral("job"));
        EXPECT_EQ(c.print(run), c.said);
    }
    EXPECT_EQ(cups.jobsCreated(), 0);
    EXPECT_EQ(notPrinted(QStringLiteral("成绩表无法排版：表格中没有第9列。"), QStringLiteral("成绩表")),
              QStringLiteral("成绩表无法排版：表格中没有第9列。成绩表未打印。"));
    EXPECT_EQ(notPrinted(QStringLiteral("第2组的检录表无法排版：文档已关闭"), QStringLiteral("检录表")),
              QStringLiteral("第2组的检录表无法排版：文档已关闭，检录表未打印。"));
    EXPECT_EQ(notPrinted(QStringLiteral("LibreOffice生成打印文档超过10秒仍未完成，未打印。"), QStringLiteral("检录表")),
              QStringLiteral("LibreOffice生成打印文档超过10秒仍未完成，未打印。"));
}

// A job that waited in the server's queue for a LibreOffice start that hung
// (handed its failure, as the server does) and then met a printer that takes
// nothing says both, the start it waited through first: a print service that
// does not answer, or a stopped printer, refused before anything is rendered
// and nothing sent. Where the render meets the start's failure, that is said
// once.
TEST_F(PrintSession, AJobThatWaitedForAStartThatHungSaysItWhateverElseStopsIt)
{
    using kz::test::FakeCups;
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("office")));
    kz::print::Renderer renderer(rendererOn(office));
    const QString hung = QStringLiteral("LibreOffice重新启动超过120秒仍未就绪，未能生成打印文档。");
    const struct {
        const char *what;
        FakeCups::Behaviour behaviour;
        bool stopped;
        QString said;
    } cases[] = {
        {"the print service does not answer", FakeCups::Behaviour::Silent, false,
         hung + QStringLiteral("\n打印服务（CUPS）没有应答，未打印。")},
        {"the printer is stopped", FakeCups::Behaviour::Prints, true,
         hung + QStringLiteral("\n打印机“KZ_Fake”已暂停（换纸中），未打印。请先恢复这台打印机，再重新打印。")},
        {"the printer takes jobs: the render meets it", FakeCups::Behaviour::Prints, false,
         hung + QStringLiteral("检录表未打印。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCups cups(c.behaviour);
        if (c.stopped)
            cups.stopPrinter("换纸中");
        cups.use();
        PrintRun run;
        run.renderer = &renderer;
        run.folder = kz::test::freshDir(QStringLiteral("job"));
        renderer.failNextStart({hung});
        EXPECT_EQ(print(checkInJob("1", "2", QString::fromLatin1(FakeCups::printerName)), run), c.said);
        renderer.failNextStart({});
        EXPECT_EQ(cups.jobsCreated(), 0);
        EXPECT_TRUE(renderer.processIds().empty());
    }
}

// What the print server asks of each job as it comes: where CUPS says the
// job's printer takes nothing, the words print() refuses it with, whatever
// its kind; nothing where print() would not ask the printer first (a layout
// that fails, a certificate job without its template), nor where CUPS
// cannot be asked (it may answer by the job's turn), which print() then
// tells in its own words. Neither renders or sends anything.
TEST_F(PrintSession, APrinterRefusalIsSaidAsPrintSaysIt)
{
    using kz::test::FakeCups;
    const QString fake = QString::fromLatin1(FakeCups::printerName);
    const QString stopped = QStringLiteral("打印机“KZ_Fake”已暂停（换纸中），未打印。请先恢复这台打印机，再重新打印。");
    kz::printwire::JobWriter score(kz::printwire::scoreSheetKind);
    for (const QString &f : QStringList{"1", "2", "3", "初中 男子 100米 决赛", "秒", "1", fake, "实验中学 秋季运动会", "30",
                                        "30", "30", "30", "294", "210", "0", ""})
        score.field(f);
    score.record();
    score.item({"1", "4", "001", "张三", "初一(1)班", "12.34秒", "1", "650", ""});
    // A heat of 63 on the lanes layout: more lanes than a sheet has.
    kz::printwire::JobWriter lanes(kz::printwire::checkInKind);
    for (const QString &f : QStringList{"1", "8", "2", "2", "初中组 男子 100米 决赛", "秒", "1", fake,
                                        "实验中学 秋季运动会", "0", "0", "0", "0", "0", "0", "0"})
        lanes.field(f);
    lanes.closeHeader();
    lanes.record();
    for (int k = 1; k <= 63; ++k)
        lanes.item({QString::number(k), "初一(1)班", QString::number(k), "张三"});
    const struct {
        const char *what;
        FakeCups::Behaviour cups;
        JobTree job;
        QString refused;
        QString said;
    } cases[] = {
        {"check-in sheets, a printer CUPS does not have", FakeCups::Behaviour::Prints, checkInJob("1", "2"),
         QStringLiteral("本电脑没有名为“甲”的打印机，未打印。"), QStringLiteral("本电脑没有名为“甲”的打印机，未打印。")},
        {"check-in sheets, a stopped printer", FakeCups::Behaviour::Prints, checkInJob("3", "2", fake), stopped, stopped},
        {"a score sheet, a stopped printer", FakeCups::Behaviour::Prints, kz::printwire::split(score.text()), stopped,
         stopped},
        {"a layout that fails, a stopped printer", FakeCups::Behaviour::Prints, kz::printwire::split(lanes.text()),
         QString(), QStringLiteral("第1组的道次太多（63道），无法打印检录表。")},
        {"certificates without their template, a stopped printer", FakeCups::Behaviour::Prints,
         kz::printwire::split(kz::test::fiveCertificates(fake)), QString(), QStringLiteral("系统文件丢失,请重新安装程序!")},
        {"check-in sheets, a CUPS that cannot be asked", FakeCups::Behaviour::Refuses, checkInJob("3", "2", fake),
         QString(), QStringLiteral("无法连接打印服务（CUPS），未打印。")},
    };
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("office")));
    kz::print::Renderer renderer(rendererOn(office));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCups cups(c.cups);
        cups.stopPrinter("换纸中");
        cups.use();
        EXPECT_EQ(printerRefusal(c.job), c.refused);
        PrintRun run;
        run.renderer = &renderer;
        run.folder = kz::test::freshDir(QStringLiteral("job"));
        EXPECT_EQ(print(c.job, run), c.said);
        EXPECT_EQ(cups.jobsCreated(), 0);
    }
    EXPECT_TRUE(renderer.processIds().empty());
}

// A CUPS that answers and then hangs up on a question of the printer's check
// (as a cupsd that restarts does) has not said the printer is missing: the
// job is not refused as it comes (printerRefusal, asked once), and at its
// turn print() asks again while CUPS does not answer, within the look-again
// time: a CUPS that answers again meanwhile prints the job, or says why the
// printer takes nothing; one that keeps hanging up is said not to answer,
// never to lack the printer, and nothing is rendered or sent.
TEST_F(PrintSession, ACupsThatHangsUpLeavesTheJobToItsTurnThenAnswersOrIsSaidNotTo)
{
    using kz::test::FakeCups;
    const QString fake = QString::fromLatin1(FakeCups::printerName);
    constexpr int getPrinters = 0x4002, getPrinterAttributes = 0x000B;
    const struct {
        const char *what;
        int operation;
        int times;  // negative: until the end
        bool stopped;
        QString said;
    } cases[] = {
        {"hangs up at the listing for good", getPrinters, -1, false, QStringLiteral("打印服务（CUPS）没有应答，未打印。")},
        {"hangs up at a stopped printer's reasons twice", getPrinterAttributes, 2, true,
         QStringLiteral("打印机“KZ_Fake”已暂停（换纸中），未打印。请先恢复这台打印机，再重新打印。")},
        // Last: it starts the stand-in LibreOffice.
        {"hangs up at the listing three times", getPrinters, 3, false, QString()},
    };
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("office")));
    kz::print::Renderer renderer(rendererOn(office));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.times < 0)
            qputenv("KZ_CUPS_LOOK_AGAIN_MS", "1000");
        else
            qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
        FakeCups cups(FakeCups::Behaviour::Prints);
        if (c.stopped)
            cups.stopPrinter("换纸中");
        cups.failAt(c.operation, c.times);
        cups.use();
        const JobTree job = checkInJob("3", "2", fake);
        EXPECT_EQ(printerRefusal(job), QString());
        EXPECT_EQ(cups.failed(), 1);
        PrintRun run;
        run.renderer = &renderer;
        run.folder = kz::test::freshDir(QStringLiteral("job"));
        EXPECT_EQ(print(job, run), c.said);
        EXPECT_EQ(cups.documents(), c.said.isEmpty() ? 1 : 0);
        EXPECT_EQ(cups.jobsCreated(), c.said.isEmpty() ? 1 : 0);
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(renderer.processIds().empty());
        }
    }
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
}

// A certificate job on a print service that falls silent part-way. A
// certificate whose document went whole may have printed: it is named as one
// to look for at the printer, and only those after it are counted as not
// printed; one whose job was never created is counted with the rest. The run
// hears, as the job goes on, what is to be said should the job end there:
// last of all the same as the job says. The job CUPS stays silent about is
// kept in doubt. (CUPS is silent for good: a second of looking again shows
// it as well as half a minute.)
TEST_F(PrintSession, ACertificateThatMayHavePrintedIsNamedAsSuch)
{
    using kz::test::FakeCups;
    qputenv("KZ_CUPS_LOOK_AGAIN_MS", "1000");
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("office")));
    kz::print::Renderer renderer(rendererOn(office));
    const QString silentAfter = QStringLiteral("打印服务（CUPS）收下打印文档后没有应答。\n");
    const struct {
        const char *what;
        int certificates;
        FakeCups::Stall stall;
        int nth;
        QString said;
        int documents;
    } cases[] = {
        {"the fourth of five sent whole", 5, FakeCups::Stall::AfterDocument, 4,
         silentAfter + "共5张奖状，已打印3张；第4张可能已经打印，请先查看打印机（初一(4)班 赵同学）；"
                       "从第5张（初一(5)班 孙同学）起的1张未打印。",
         4},
        {"the last of five sent whole", 5, FakeCups::Stall::AfterDocument, 5,
         silentAfter + "共5张奖状，已打印4张；第5张可能已经打印，请先查看打印机（初一(5)班 孙同学）。", 5},
        {"the first of five sent whole", 5, FakeCups::Stall::AfterDocument, 1,
         silentAfter + "共5张奖状，第1张可能已经打印，请先查看打印机（初一(1)班 张同学）；"
                       "从第2张（初一(2)班 王同学）起的4张未打印。",
         1},
        {"the fourth's job never created", 5, FakeCups::Stall::AtJobCreation, 4,
         QStringLiteral("打印服务（CUPS）没有应答，未打印。\n"
                        "共5张奖状，已打印3张；从第4张（初一(4)班 赵同学）起的2张未打印，只需重新打印这2张。"),
         3},
        {"a job of one sent whole", 1, FakeCups::Stall::AfterDocument, 1,
         QStringLiteral("打印服务（CUPS）收下打印文档后没有应答，可能已经打印，请先查看打印机。"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.stallAt(c.stall, c.nth);
        cups.use();
        QStringList heard;
        PrintRun run;
        run.renderer = &renderer;
        run.folder = kz::test::freshDir(QStringLiteral("certificates"));
        run.progress = [&heard](const QString &standing) { heard << standing; };
        const QString said =
            printjiangzhuang(kz::printwire::split(kz::test::fiveCertificates(QString::fromLatin1(FakeCups::printerName),
                                                                             c.certificates)),
                             kz::test::programDir(), QDate(2026, 5, 1), run);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(cups.documents(), c.documents);
        EXPECT_EQ(jobsInDoubt(), c.stall == FakeCups::Stall::AfterDocument ? std::vector<int>{c.nth} : std::vector<int>{});
        if (c.certificates > 1) {
            ASSERT_FALSE(heard.isEmpty());
            EXPECT_EQ(heard.first(), QStringLiteral("共5张奖状，都未打印。"));
            EXPECT_EQ(heard.last(), said.section(QLatin1Char('\n'), 1));
        } else {
            // Told as its document went: it may have printed.
            EXPECT_EQ(heard, QStringList{QStringLiteral("奖状可能已经打印，请先查看打印机。")});
        }
    }
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
}

// CUPS silent past the look-again time at the second of five certificates,
// and answering only after the job has ended. Silent before it read the
// second's document, the words say that certificate did not print and its
// job will be taken back; the job is kept in doubt, and the next job, before
// anything else, takes it back, then prints. Silent once the document came
// whole, it may have printed: the next job lets it go, never cancelled.
TEST_F(PrintSession, ACertificateLeftWithoutItsDocumentIsTakenBackByTheNextJob)
{
    using kz::test::FakeCups;
    qputenv("KZ_CUPS_LOOK_AGAIN_MS", "1000");
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("office")));
    kz::print::Renderer renderer(rendererOn(office));
    const struct {
        const char *what;
        FakeCups::Stall stall;
        QString said;
        int stateAfter;  // the second's job, once the next job has looked at it
    } cases[] = {
        {"silent between the second's job and its document", FakeCups::Stall::SilentAfterJob,
         QStringLiteral("打印服务（CUPS）没有应答，打印文档没有送全，未打印；这个打印任务会在打印服务恢复应答后撤下，"
                        "不会打印出来。\n"
                        "共5张奖状，已打印1张；从第2张（初一(2)班 王同学）起的4张未打印，只需重新打印这4张。"),
         7},
        {"silent once the second's document came whole", FakeCups::Stall::AfterDocument,
         QStringLiteral("打印服务（CUPS）收下打印文档后没有应答。\n"
                        "共5张奖状，已打印1张；第2张可能已经打印，请先查看打印机（初一(2)班 王同学）；"
                        "从第3张（初一(3)班 李同学）起的3张未打印。"),
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCups cups(FakeCups::Behaviour::Prints);
        cups.stallAt(c.stall, 2, 10 * 60 * 1000);  // until answerAgain()
        cups.use();
        PrintRun run;
        run.renderer = &renderer;
        run.folder = kz::test::freshDir(QStringLiteral("certificates"));
        const QString said =
            printjiangzhuang(kz::printwire::split(kz::test::fiveCertificates(QString::fromLatin1(FakeCups::printerName))),
                             kz::test::programDir(), QDate(2026, 5, 1), run);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(jobsInDoubt(), std::vector<int>{2});
        EXPECT_EQ(cups.jobState(2), c.stall == FakeCups::Stall::AfterDocument ? 3 : 4);
        EXPECT_EQ(cups.cancelled(), 0);
        cups.answerAgain();
        // The next job looks first, and prints.
        run.folder = kz::test::freshDir(QStringLiteral("next"));
        const int documents = cups.documents();
        EXPECT_EQ(print(checkInJob("1", "2", QString::fromLatin1(FakeCups::printerName)), run), QString());
        EXPECT_EQ(cups.documents(), documents + 1);
        EXPECT_EQ(cups.jobState(2), c.stateAfter);
        EXPECT_EQ(cups.cancelled(), c.stateAfter == 7 ? 1 : 0);
        EXPECT_EQ(jobsInDoubt(), std::vector<int>{});
    }
    qunsetenv("KZ_CUPS_LOOK_AGAIN_MS");
}

// A certificate job that stops part-way says how far it came, by what CUPS
// says of the jobs it took: the printer stopped, those that came out, those
// waiting in its queue (they print once it is resumed) and those cancelled
// (to print again with the rest); the connection broken under a document, or
// CUPS silent between a job and its document, the job without its document
// cancelled as soon as CUPS answers again and said not to have printed. The
// printer set not to accept jobs part-way: those it took before print on.
TEST_F(PrintSession, ACertificateJobThatStopsSaysWhatCameOutWhatWaitsAndWhatToPrintAgain)
{
    using kz::test::FakeCups;
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("office")));
    kz::print::Renderer renderer(rendererOn(office));
    const QString outOfPaper =
        QStringLiteral("打印机“KZ_Fake”已暂停（缺纸），未打印。请先恢复这台打印机，再重新打印。\n");
    const struct {
        const char *what;
        int certificates;
        int stopAfter;  // documents taken before the printer stops; 0: it does not
        std::vector<int> states;
        FakeCups::Stall stall;
        int nth;
        QString said;
        int cancelledJob;  // the job cancelled for want of its document; 0: none
        int rejectAfter = 0;  // documents taken before the printer refuses jobs; 0: it does not
    } cases[] = {
        {"stopped after six of eight: three out, three waiting", 8, 6, {9, 9, 9, 3, 3, 6}, FakeCups::Stall::Never, 0,
         outOfPaper + "共8张奖状，已打印3张；3张（第4至6张）在已暂停的打印机队列中，恢复这台打印机后会打印出来；"
                      "从第7张（初一(7)班 王同学）起的2张未打印，只需重新打印这2张。",
         0},
        {"stopped after four of five, one of them cancelled", 5, 4, {9, 7, 3, 9}, FakeCups::Stall::Never, 0,
         outOfPaper + "共5张奖状，已打印2张；1张（第3张）在已暂停的打印机队列中，恢复这台打印机后会打印出来；"
                      "第2张的打印任务已被取消，未打印；从第5张（初一(5)班 孙同学）起的1张未打印，只需重新打印这2张。",
         0},
        {"stopped after two of five, none out", 5, 2, {3, 3}, FakeCups::Stall::Never, 0,
         outOfPaper + "共5张奖状，2张（第1至2张）在已暂停的打印机队列中，恢复这台打印机后会打印出来；"
                      "从第3张（初一(3)班 李同学）起的3张未打印，只需重新打印这3张。",
         0},
        {"the connection broken in the third", 5, 0, {}, FakeCups::Stall::DropsInDocument, 3,
         QStringLiteral("与打印服务（CUPS）的连接在发送打印文档时断开，打印文档没有送全，未打印。\n"
                        "共5张奖状，已打印2张；从第3张（初一(3)班 李同学）起的3张未打印，只需重新打印这3张。"),
         3},
        {"silent for 8 s between the second's job and its document", 5, 0, {}, FakeCups::Stall::SilentAfterJob, 2,
         QStringLiteral("打印服务（CUPS）没有应答，未打印。\n"
                        "共5张奖状，已打印1张；从第2张（初一(2)班 王同学）起的4张未打印，只需重新打印这4张。"),
         2},
        {"set not to accept jobs after two of five", 5, 0, {}, FakeCups::Stall::Never, 0,
         QStringLiteral("打印机“KZ_Fake”不接受打印任务（换纸中），未打印。请先让这台打印机接受打印任务，再重新打印。\n"
                        "共5张奖状，已打印2张；从第3张（初一(3)班 李同学）起的3张未打印，只需重新打印这3张。"),
         0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeCups cups(FakeCups::Behaviour::Prints);
        if (c.stopAfter > 0)
            cups.stopPrinter("", {"media-empty-error"}, c.stopAfter);
        if (c.rejectAfter > 0)
            cups.rejectJobs("换纸中", c.rejectAfter);
        cups.giveJobStates(c.states);
        cups.stallAt(c.stall, c.nth, 8000);
        cups.use();
        PrintRun run;
        run.renderer = &renderer;
        run.folder = kz::test::freshDir(QStringLiteral("certificates"));
        const QString said =
            printjiangzhuang(kz::printwire::split(kz::test::fiveCertificates(QString::fromLatin1(FakeCups::printerName),
                                                                             c.certificates)),
                             kz::test::programDir(), QDate(2026, 5, 1), run);
        EXPECT_EQ(said, c.said);
        if (c.cancelledJob > 0) {
            EXPECT_EQ(cups.jobState(c.cancelledJob), 7);
            EXPECT_EQ(cups.cancelled(), 1);
        } else {
            EXPECT_EQ(cups.cancelled(), 0);
        }
    }
}

// The list of jobs in doubt is a small file of the helper's own in the
// runtime folder: at most 32 jobs, the oldest let go first, each once; what
// is in the file but no job is passed over, and a file grown past what a
// full list takes is read no further. A fresh copy a killed helper left
// half-written is written over, or cleared at the next look; the file goes
// with the last job. Each is seen by what the next look takes back.
TEST_F(PrintSession, TheJobsInDoubtAreFewAndKeptInAFileOfTheirOwn)
{
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    const QString pdf = tmp + QStringLiteral("/sheet.pdf");
    write(pdf, "%PDF-1.4\n");
    {
        // Forty jobs held for their documents, all in the file; a job sent
        // meanwhile writes the list again.
        kz::test::FakeCups cups(kz::test::FakeCups::Behaviour::Prints);
        cups.use();
        const QString list = listFile();
        QByteArray text;
        for (int id = 1; id <= 40; ++id) {
            const QByteArray mark = kz::print::newJobMark();
            cups.addJob(4, 0, "检录表", cupsUser(), 0, mark.toStdString());
            text += "J " + QByteArray::number(id) + " - " + mark + '\n';
        }
        write(list, text);
        int job = 0;
        EXPECT_EQ(sendPdf(pdf, QString::fromLatin1(kz::test::FakeCups::printerName), 1, QStringLiteral("检录表"), job)
                      .message,
                  QString());
        EXPECT_EQ(job, 41);
        std::vector<int> kept;
        for (int id = 40 - maxJobsInDoubt + 2; id <= 40; ++id)
            kept.push_back(id);
        EXPECT_EQ(jobsInDoubt(), kept);  // the oldest let go as the sent one was noted
        lookAtJobsInDoubt();
        for (int id = 1; id <= 40; ++id)
            EXPECT_EQ(cups.jobState(id), id < kept.front() ? 4 : 7) << id;
        EXPECT_FALSE(QFile::exists(list));
    }
    kz::test::FakeCups cups(kz::test::FakeCups::Behaviour::Prints);
    cups.use();
    const QString list = listFile();
    for (int id = 1; id <= 14; ++id)
        cups.addJob(4, 0);
    write(list, "7\nabc\n-3\n0\n7\nJ 8 - not-a-mark\nC 1 - 6b\n 12 \n" + QByteArray(64 * 1024, '9') + "\n13\n");
    write(list + QStringLiteral(".new"), "1\n2\n3");
    lookAtJobsInDoubt();
    EXPECT_FALSE(QFile::exists(list + QStringLiteral(".new")));
    for (int id = 1; id <= 14; ++id)
        EXPECT_EQ(cups.jobState(id), id == 7 || id == 12 ? 7 : 4) << id;
    EXPECT_EQ(cups.cancelled(), 2);
    EXPECT_FALSE(QFile::exists(list));
    // A fresh copy left alone, the list gone: cleared at the next look.
    write(list + QStringLiteral(".new"), "5\n");
    lookAtJobsInDoubt();
    EXPECT_FALSE(QFile::exists(list + QStringLiteral(".new")));
    EXPECT_EQ(cups.jobState(5), 4);
    EXPECT_EQ(cups.cancelled(), 2);
}

// A list whose lock another helper holds past the wait (five seconds) is
// not taken for an empty one: its job stays, and the next look, the lock
// free, takes it back.
TEST_F(PrintSession, AListThatCannotBeReadNowKeepsItsJobsForTheNextLook)
{
    kz::test::FakeCups cups(kz::test::FakeCups::Behaviour::Prints);
    cups.use();
    const QByteArray mark = kz::print::newJobMark();
    cups.addJob(4, 0, "检录表", cupsUser(), 0, mark.toStdString());  // held for its document
    const QString list = listFile();
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("J 1 - " + mark + '\n');
    }
    QLockFile held(list + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    lookAtJobsInDoubt();
    EXPECT_EQ(cups.jobState(1), 4);
    EXPECT_EQ(jobsInDoubt(), std::vector<int>{1});
    held.unlock();
    lookAtJobsInDoubt();
    EXPECT_EQ(cups.jobState(1), 7);
    EXPECT_FALSE(QFile::exists(list));
}

// The list is a journal of jobs being sent: a job whose sender still runs is
// that sender's alone, and the look of another helper leaves it be; one
// whose sender has ended (its id now another process's, or none's) is taken
// back when CUPS holds it without a document and it bears its mark. A file
// an older helper wrote (bare ids, no marks) is read as jobs without a
// sender, known by their ids.
TEST_F(PrintSession, AJobWhoseSenderRunsIsLeftToIt)
{
    kz::test::FakeCups cups(kz::test::FakeCups::Behaviour::Prints);
    cups.use();
    std::vector<QByteArray> marks;
    for (int i = 0; i < 5; ++i) {
        marks.push_back(kz::print::newJobMark());
        cups.addJob(4, 0, "检录表", cupsUser(), 0, marks.back().toStdString());  // each held for its document
    }
    QProcess sender;
    sender.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sender.waitForStarted(5000));
    const auto started = [](qint64 pid) {
        const QByteArray stat = kz::test::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19);
    };
    const QByteArray live = QByteArray::number(sender.processId()) + ':' + started(sender.processId());
    const QByteArray reused = QByteArray::number(sender.processId()) + ":1";  // its id, another start
    const QString list = listFile();
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("J 1 " + live + ' ' + marks[0] + "\nJ 2 " + reused + ' ' + marks[1] + "\nJ 3 999999999:5 " + marks[2] +
                "\n4\nJ 5 -\n");
    }
    lookAtJobsInDoubt();
    EXPECT_EQ(cups.jobState(1), 4);
    for (const int taken : {2, 3, 4, 5})
        EXPECT_EQ(cups.jobState(taken), 7) << taken;
    EXPECT_EQ(jobsInDoubt(), std::vector<int>{1});
    sender.kill();
    sender.waitForFinished(5000);
    lookAtJobsInDoubt();  // its sender gone: any helper's
    EXPECT_EQ(cups.jobState(1), 7);
    EXPECT_EQ(jobsInDoubt(), std::vector<int>{});
    EXPECT_FALSE(QFile::exists(list));
}

// CUPS silent to a job's creation, past the answer's five seconds, and
// making the job all the same once it answers again (as cupsd makes one it
// read late): the job is said not to have printed, and the next job, once
// CUPS answers, takes that job back by the mark it bears. Every sender's
// check-in sheets bear the same title: the job another helper of this user
// made meanwhile, still waiting for its document, is its own and is not
// touched (its document prints), nor the one another user left, nor one of
// ours made before.
TEST_F(PrintSession, AJobCupsMadeFromACreationItWasSilentToIsTakenBack)
{
    using kz::test::FakeCups;
    const kz::test::StandInOffice office = kz::test::emptyPageOffice(kz::test::freshDir(QStringLiteral("office")));
    kz::print::Renderer renderer(rendererOn(office));
    FakeCups cups(FakeCups::Behaviour::Prints);
    const int older = cups.addJob(4, 0, "检录表", cupsUser(), QDateTime::currentSecsSinceEpoch() - 3600);
    const int others = cups.addJob(4, 0, "检录表", "someone-else");
    cups.stallAt(FakeCups::Stall::SilentAtJobCreation, 4, 10 * 60 * 1000);  // until answerAgain()
    cups.use();
    PrintRun run;
    run.renderer = &renderer;
    run.folder = kz::test::freshDir(QStringLiteral("sheets"));
    const QString printer = QString::fromLatin1(FakeCups::printerName);
    // Another helper's job, made since, its document still to come.
    const int neighbours = cups.addJob(4, 0, "检录表", cupsUser(), 0, kz::print::newJobMark().toStdString());
    EXPECT_EQ(print(checkInJob("1", "2", printer), run), QStringLiteral("打印服务（CUPS）没有应答，未打印。"));
    EXPECT_EQ(cups.jobsCreated(), 4);
    EXPECT_EQ(cups.jobState(4), 4);  // made, and held for a document that never comes
    EXPECT_EQ(jobsInDoubt(), std::vector<int>{});
    EXPECT_EQ(creationsInDoubt(), 1);  // kept by the mark it was to bear
    cups.answerAgain();
    run.folder = kz::test::freshDir(QStringLiteral("next"));
    EXPECT_EQ(print(checkInJob("1", "2", printer), run), QString());
    EXPECT_EQ(cups.jobState(4), 7);
    EXPECT_EQ(cups.cancelled(), 1);
    EXPECT_EQ(cups.jobState(neighbours), 4);
    EXPECT_EQ(cups.jobState(older), 4);
    EXPECT_EQ(cups.jobState(others), 4);
    EXPECT_EQ(cups.documents(), 1);  // the next job's
    EXPECT_FALSE(QFile::exists(listFile()));  // it went with the last entry
}

TEST(VelpaProgram, WithoutAJobItEndsAtOnce)
{
    QProcess velpa;
    velpa.start(kz::test::programDir() + "/Velpa.dat", {});
    ASSERT_TRUE(velpa.waitForFinished(30000));
    EXPECT_EQ(velpa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velpa.exitCode(), 0);
}

// Velpa's words go to its standard error before its box, and that is the
// one Kavora had: a pipe whose reader has gone (Kavora started by a
// launcher or a terminal that is no more) must not end it before the
// teacher has seen them. Refused at once, it is still up in its box a
// while later.
TEST(VelpaProgram, AStandardErrorNobodyReadsAnyMoreLeavesTheBoxUp)
{
    QProcess velpa;
    velpa.setStandardErrorFile(QProcess::nullDevice());
    velpa.setChildProcessModifier([] {
        int gone[2];
        if (::pipe(gone) == 0) {
            ::close(gone[0]);
            ::dup2(gone[1], 2);
            ::close(gone[1]);
        }
    });
    velpa.start(kz::test::programDir() + "/Velpa.dat", {QStringLiteral("cvoei")});
    ASSERT_TRUE(velpa.waitForStarted(10000));
    EXPECT_FALSE(velpa.waitForFinished(3000))
        << (velpa.exitStatus() == QProcess::CrashExit ? "killed by signal " : "ended with ") << velpa.exitCode();
    velpa.kill();
    velpa.waitForFinished(5000);
}

// What a new server sweeps from the temporary folder: the folders whose
// owner has ended (a killed server's), and old ones without an owner (an
// older helper's); never a running owner's, one being made, a link or
// another user's.
TEST(WorkFolders, OnlyFoldersOfEndedOwnersAreSwept)
{
    const QString tmp = kz::test::freshDir(QStringLiteral("sweep"));
    qputenv("TMPDIR", tmp.toUtf8());
    const auto folders = [&] { return QDir(tmp).entryList({QStringLiteral("velpa-*")}, QDir::AllEntries | QDir::System); };

    // A server killed outright leaves its folder and its lock behind.
    QProcess server;
    server.start(kz::test::programDir() + "/Velpa.dat", {QString::fromLatin1(kz::printhelper::serveArgument)});
    ASSERT_TRUE(server.waitForStarted(10000));
    const QDeadlineTimer deadline(30000);
    while (folders().isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(folders().size(), 1);
    const QString killed = tmp + "/" + folders().at(0);
    QThread::msleep(200);
    server.kill();
    server.waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(killed + "/" + kz::printhelper::ownerLockName));

    const auto live = kz::printhelper::WorkFolder::make();
    ASSERT_TRUE(live);
    const QString fresh = tmp + "/velpa-fresh1", old = tmp + "/velpa-older1", elsewhere = kz::test::freshDir("elsewhere");
    for (const QString &dir : {fresh, old})
        QDir().mkpath(dir + "/lo-profile");
    timeval times[2]{{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(old).constData(), times), 0);
    ASSERT_EQ(::utimes(QFile::encodeName(elsewhere).constData(), times), 0);
    ASSERT_TRUE(QFile::link(elsewhere, tmp + "/velpa-link01"));
    // Another user's (when the test may give one away).
    const QString others = tmp + "/velpa-other1";
    QDir().mkpath(others);
    ASSERT_EQ(::utimes(QFile::encodeName(others).constData(), times), 0);
    const bool givenAway = ::chown(QFile::encodeName(others).constData(), 65534, 65534) == 0;
    if (!givenAway)
        QDir(others).removeRecursively();

    // Compared as sets: the killed server's folder has a random name.
    QStringList swept = kz::printhelper::sweepWorkFolders(tmp), expected{killed, old};
    swept.sort();
    expected.sort();
    EXPECT_EQ(swept, expected);
    for (const QString &gone : {killed, old})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    for (const QString &kept : {live->path(), fresh, tmp + "/velpa-link01", elsewhere})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_EQ(QFileInfo::exists(others), givenAway);

    // Its own folder goes when its owner is done with it.
    const QString livePath = live->path();
    live->remove();
    EXPECT_FALSE(QFileInfo::exists(livePath));
    qunsetenv("TMPDIR");
}

}  // namespace
}  // namespace printhelper_test
