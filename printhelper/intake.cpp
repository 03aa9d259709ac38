#include "printhelper/intake.h"

#include "printhelper/certificates.h"
#include "printhelper/checkinsheets.h"
#include "printhelper/jobsindoubt.h"
#include "printhelper/scoresheets.h"
#include "printhelper/server.h"
#include "printhelper/session.h"
#include "platform/print/print.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace kz::printhelper {

namespace {

// Shows a failure in a message box (and on standard error); gives 1.
int fail(const QString &message)
{
    // Also on standard error, for whoever started the helper from a terminal.
    std::fprintf(stderr, "Velpa: %s\n", message.toUtf8().constData());
    kz::ui::message(message, QStringLiteral("打印"));
    return 1;
}

// The words for a job that did not decode or names no builder.
QString unknownJobMessage() { return QStringLiteral("打印任务无法识别，未打印。"); }

// What a job prints, as its failures name it.
QString documentOf(const JobTree &job)
{
    const QString kind = headerField(job, 0).left(kz::printwire::kindLength);
    if (kind == kz::printwire::checkInKind)
        return QStringLiteral("检录表");
    if (kind == kz::printwire::scoreSheetKind)
        return QStringLiteral("成绩表");
    return QStringLiteral("奖状");
}

// Whether the job's kind token names a builder.
bool known(const JobTree &job)
{
    const QString kind = headerField(job, 0).left(kz::printwire::kindLength);
    return kind == kz::printwire::checkInKind || kind == kz::printwire::scoreSheetKind ||
           kind == kz::printwire::certificateKind;
}

// The job printed by the builder its kind token names.
QString printByKind(const JobTree &job, const PrintRun &run)
{
    const QString kind = headerField(job, 0).left(kz::printwire::kindLength);
    if (kind == kz::printwire::checkInKind)
        return printjianlubiao(job, run);
    if (kind == kz::printwire::scoreSheetKind)
        return printchengjibiao(job, run);
    if (kind == kz::printwire::certificateKind)
        return printjiangzhuang(job, QCoreApplication::applicationDirPath(), QDate::currentDate(), run);
    return unknownJobMessage();
}

// The words of a printer that takes nothing, as CUPS answered of it; empty
// when it takes jobs, or when CUPS could not be asked now or cut a question
// (it may answer by the job's turn, when the job asks again, and again while
// it does not answer): asked once, so that the jobs after it are not held.
QString refusedBy(const QString &printer)
{
    const kz::print::Failure refused = kz::print::checkPrinter(printer, kz::print::Patience::AskOnce);
    return refused.cause.isEmpty() ? refused.message : QString();
}

}  // namespace

QString printerRefusal(const JobTree &job)
{
    const QString kind = headerField(job, 0).left(kz::printwire::kindLength);
    if (kind == kz::printwire::certificateKind) {
        // As printjiangzhuang: the template first; a job with no whole record
        // asks no printer.
        const CertificateJob certificates = readCertificateJob(job);
        const QString source = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(templateFile(certificates));
        const auto &records = certificates.records;
        if (!QFileInfo(source).isFile() ||
            std::none_of(records.begin(), records.end(), [](const auto &r) { return r.has_value(); }))
            return QString();
        return refusedBy(certificates.printer);
    }
    // The sheets: print() tells a layout that fails before it asks the
    // printer, so a refusal stands only where the layout holds (made only
    // for a printer that refuses).
    const auto refusal = [](const SessionSettings &session, const auto &layout) {
        const QString refused = refusedBy(session.printer);
        if (refused.isEmpty())
            return QString();
        kz::word::Document doc = openDocument(session);
        return layout(doc).isEmpty() ? refused : QString();
    };
    if (kind == kz::printwire::checkInKind) {
        const CheckInJob sheets = readCheckInJob(job);
        return refusal(sheets.session, [&](kz::word::Document &doc) { return buildCheckInSheets(doc, sheets); });
    }
    if (kind == kz::printwire::scoreSheetKind) {
        const ScoreSheetJob sheet = readScoreSheetJob(job);
        return refusal(sheet.session, [&](kz::word::Document &doc) { return buildScoreSheet(doc, sheet); });
    }
    return QString();
}

QString print(const JobTree &job, const PrintRun &run)
{
    // Jobs an earlier one left in doubt, before this one asks CUPS anything.
    lookAtJobsInDoubt();
    const QString failed = printByKind(job, run);
    // A job that waited for a LibreOffice start that hung and stopped before
    // any render met that failure (the printer is checked first: a stopped
    // one, or a CUPS that does not answer) says both, the wait first.
    if (const auto waited = run.renderer->pendingStartFailure(); waited && !failed.isEmpty())
        return waited.message + QLatin1Char('\n') + failed;
    return failed;
}

int run(const std::optional<JobTree> &job)
{
    if (!job || !known(*job))
        return fail(unknownJobMessage());
    const LocalRun local;
    if (!local.run())
        return fail(local.failure());
    const QString failed = print(*job, *local.run());
    return failed.isEmpty() ? 0 : fail(failed);
}

int handOverOrRun(const std::optional<QString> &plainJob)
{
    const std::optional<JobTree> job = plainJob ? std::optional(kz::printwire::split(*plainJob)) : std::nullopt;
    if (!job || !known(*job))
        return fail(unknownJobMessage());
    const Handed handed = handToServer(*plainJob);
    switch (handed.status) {
    case Handed::Status::Printed:
        if (!handed.log.isEmpty())
            std::fprintf(stderr, "%s\n", handed.log.toUtf8().constData());
        return 0;
    case Handed::Status::Failed:
        if (!handed.log.isEmpty())
            std::fprintf(stderr, "%s\n", handed.log.toUtf8().constData());
        return fail(handed.message);
    case Handed::Status::Lost: {
        // The server tells how far the job came before anything of it may
        // print: untold, nothing went to the printer.
        const QString lost = QStringLiteral("打印助手在打印这份任务时意外结束");
        if (!handed.progress.isEmpty())
            return fail(lost + QStringLiteral("。\n") + handed.progress);
        return fail(notPrinted(lost, documentOf(*job)));
    }
    case Handed::Status::NoServer:
        break;
    }
    // No server could be reached: this process prints the job itself.
    return run(job);
}

}  // namespace kz::printhelper
