/*
 * Reads a job's session values from its header and takes a finished document through to the
 * printer. readSession collects the values, openDocument applies the page ones to a new document
 * for a builder to fill, and printDocument saves, renders and sends it using a PrintRun. LocalRun
 * supplies such a run where the caller has none. Failures travel as user-ready text, and an empty
 * string means the document was printed.
 */
#include "printhelper/session.h"

#include "platform/print/print.h"
#include "printhelper/jobsindoubt.h"
#include "printhelper/workfolder.h"

#include <QDir>
#include <QElapsedTimer>

namespace kz::printhelper {

// Rounds halves to the even number in the default rounding mode: "2.5" gives 2, "3.5" gives 4. The
// range is tested before the cast, so "40000" gives 0 instead of overflowing.
qint16 numberField(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < -32768 || v > 32767)
        return 0;
    return qint16(std::nearbyint(v));
}

// Counts k from 0 and gives the field's first cell; k must not be negative.
QString headerField(const JobTree &job, int k)
{
    if (job.isEmpty() || k >= job[0].size() || job[0][k].isEmpty())
        return QString();
    return job[0][k][0];
}

SessionSettings readSession(const JobTree &job, int first)
{
    SessionSettings s;
    // A missing or unreadable field gives 0 here, replacing the struct's default of 1.
    s.copies = numberField(headerField(job, first));
    s.printer = headerField(job, first + 1);
    s.pageHeader = headerField(job, first + 2);
    // With first = 3 the page numbers come from fields 6 to 11.
    for (int i = 0; i < 6; ++i)
        s.page[std::size_t(i)] = numberField(headerField(job, first + 3 + i));
    return s;
}

kz::word::Document openDocument(const SessionSettings &s)
{
    kz::word::Document doc;
    doc.addPageNumbers();
    doc.setPageHeader(s.pageHeader);
    kz::word::PageSetup page;
    page.topMm = s.page[0];
    page.bottomMm = s.page[1];
    page.leftMm = s.page[2];
    page.rightMm = s.page[3];
    page.heightMm = s.page[4];
    page.widthMm = s.page[5];
    doc.setPage(page);
    return doc;
}

QString cancelledMessage() { return QStringLiteral("打印任务的发出者已退出，余下的未打印。"); }

QString notPrinted(const QString &cause, const QString &what)
{
    // Keeps the phrase from appearing twice. Otherwise a cause ending in "。" is followed directly
    // by what was not printed, and one without it is joined by "，".
    if (cause.endsWith(QStringLiteral("未打印。")))
        return cause;
    return cause + (cause.endsWith(QStringLiteral("。")) ? QString() : QStringLiteral("，")) + what +
           QStringLiteral("未打印。");
}

QString mayHavePrinted(const QString &what)
{
    return what + QStringLiteral("可能已经打印，请先查看打印机。");
}

struct LocalRun::Impl {
    std::unique_ptr<WorkFolder> folder;
    std::unique_ptr<kz::print::Renderer> renderer;
    PrintRun run;
};

LocalRun::LocalRun() : d(std::make_unique<Impl>())
{
    d->folder = WorkFolder::make();
    if (!d->folder)
        return;
    kz::print::Renderer::Options options;
    options.workFolder = d->folder->path();
    d->renderer = std::make_unique<kz::print::Renderer>(options);
    // The run only borrows the renderer, so it is valid no longer than this LocalRun. Its
    // cancelled, log and progress stay unset: such a run is never cancelled and reports nothing.
    d->run.renderer = d->renderer.get();
    d->run.folder = d->folder->path() + QStringLiteral("/job");
    QDir().mkpath(d->run.folder);
}

LocalRun::~LocalRun()
{
    d->renderer.reset();  // LibreOffice ends before its folder goes
    d->folder.reset();
}

const PrintRun *LocalRun::run() const { return d->folder ? &d->run : nullptr; }

QString LocalRun::failure() const { return QStringLiteral("无法建立临时文件夹，未打印。"); }

QString printDocument(kz::word::Document &doc, const SessionSettings &s, const QString &title, const PrintRun &run,
                      bool turned)
{
    // Only a printer CUPS lists is used, and a missing one is known before rendering.
    if (const auto failed = kz::print::checkPrinter(s.printer))
        return failed.message;
    if (run.isCancelled())
        return cancelledMessage();
    // The names are fixed, so two jobs must not use one folder at the same time.
    const QString docx = QDir(run.folder).filePath(QStringLiteral("sheets.docx"));
    const QString pdf = QDir(run.folder).filePath(QStringLiteral("sheets.pdf"));
    try {
        doc.save(docx);
    } catch (const kz::word::Error &e) {
        return notPrinted(e.message(), title);
    }
    QElapsedTimer timer;
    timer.start();
    if (const auto failed = run.renderer->render(docx, pdf))
        return notPrinted(failed.message, title);
    // A sheet laid out on turned pages prints with its top at the paper's
    // right edge, read after a quarter turn anticlockwise.
    if (turned) {
        if (const auto failed = kz::print::turnPagesClockwise(pdf))
            return notPrinted(failed.message, title);
    }
    // Covers rendering and turning, not saving; the restart makes the later elapsed time that of
    // the sending alone.
    const qint64 renderMs = timer.restart();
    if (run.isCancelled())
        return cancelledMessage();
    int jobId = 0;
    // From the moment its document goes, the sheet may print.
    const auto handing = [&] { run.report(mayHavePrinted(title)); };
    // This message is passed on without notPrinted, since the sheet may already have reached the
    // printer.
    if (const auto failed = sendPdf(pdf, s.printer, s.copies, title, jobId, handing))
        return failed.message;
    run.note(QStringLiteral("Velpa: render %1 ms, print %2 ms, CUPS job %3").arg(renderMs).arg(timer.elapsed()).arg(jobId));
    return QString();
}

QString printDocument(kz::word::Document &doc, const SessionSettings &s, const QString &title)
{
    const LocalRun local;
    if (!local.run())
        return local.failure();
    return printDocument(doc, s, title, *local.run());
}

}  // namespace kz::printhelper
