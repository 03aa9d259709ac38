#include "printhelper/session.h"

#include "platform/print/print.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace kz::printhelper {

qint16 numberField(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < -32768 || v > 32767)
        return 0;
    return qint16(std::nearbyint(v));
}

QString headerField(const JobTree &job, int k)
{
    if (job.isEmpty() || k >= job[0].size() || job[0][k].isEmpty())
        return QString();
    return job[0][k][0];
}

SessionSettings readSession(const JobTree &job, int first)
{
    SessionSettings s;
    s.copies = numberField(headerField(job, first));
    s.printer = headerField(job, first + 1);
    s.pageHeader = headerField(job, first + 2);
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

QString printDocument(kz::word::Document &doc, const SessionSettings &s, const QString &title)
{
    // Only a printer CUPS lists is used, and a missing one is known before rendering.
    if (const auto failed = kz::print::checkPrinter(s.printer))
        return failed.message;

    // Removed with everything in it when this function leaves, whatever the path.
    QTemporaryDir work(QDir::temp().absoluteFilePath(QStringLiteral("velpa-XXXXXX")));
    if (!work.isValid())
        return QStringLiteral("无法建立临时文件夹，未打印。");
    const QString docx = work.filePath(QStringLiteral("sheets.docx"));
    try {
        doc.save(docx);
    } catch (const kz::word::Error &e) {
        return e.message();
    }
    QElapsedTimer timer;
    timer.start();
    QString pdf;
    if (const auto failed = kz::print::renderPdf(docx, work.path(), work.path(), pdf))
        return failed.message;
    const qint64 renderMs = timer.restart();
    int jobId = 0;
    if (const auto failed = kz::print::printPdf(pdf, s.printer, s.copies, title, jobId))
        return failed.message;
    // The times go to standard error for whoever started us from a terminal.
    std::fprintf(stderr, "Velpa: render %lld ms, print %lld ms, CUPS job %d\n", static_cast<long long>(renderMs),
                 static_cast<long long>(timer.elapsed()), jobId);
    return QString();
}

}  // namespace kz::printhelper
