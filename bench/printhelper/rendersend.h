// The print helper benches' last step: one written .docx rendered to PDF by
// LibreOffice as Velpa renders it (a Renderer, started for it: the time
// includes LibreOffice's start) and, when KZ_BENCH_PRINTER names a CUPS
// queue, the PDF sent to it; each timed once and reported without a limit.
#pragma once

#include "benchmeet.h"
#include "platform/print/print.h"
#include "platform/print/render.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>

#include <cstdio>

namespace kz::bench {

// RENDER and SEND name the steps in the report ("render … (LibreOffice)",
// "send … to CUPS"); DONE follows RENDER on its timed line alone.
inline void renderAndSend(const QString &docx, const QString &dir, const char *render, const char *done,
                          const char *send)
{
    const QString pdf = QDir(dir).absoluteFilePath(QFileInfo(docx).completeBaseName() + QStringLiteral(".pdf"));
    kz::print::Renderer::Options options;
    options.workFolder = QDir(dir).absoluteFilePath(QStringLiteral("renderer"));
    kz::print::Renderer renderer(options);
    QElapsedTimer t;
    t.start();
    if (const auto failed = renderer.render(docx, pdf)) {
        std::printf("%s: failed: %s\n", render, qPrintable(failed.message));
        return;
    }
    std::printf("%s%s: %.0f ms (no limit)\n", render, done, msSince(t));
    const QString printer = qEnvironmentVariable("KZ_BENCH_PRINTER");
    if (printer.isEmpty()) {
        std::printf("%s: not measured (set KZ_BENCH_PRINTER to a queue)\n", send);
    } else {
        t.restart();
        int jobId = 0;
        const auto failed = kz::print::printPdf(pdf, printer, 1, QStringLiteral("bench"), jobId);
        std::printf("%s queue %s: %s%.0f ms (no limit)\n", send, qPrintable(printer),
                    failed ? qPrintable(failed.message + " ") : "", msSince(t));
    }
}

}  // namespace kz::bench
