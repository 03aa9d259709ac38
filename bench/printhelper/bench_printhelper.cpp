// The check-in sheets of a 40-heat round, each layout: job read and .docx
// built and written (limit 100 ms); then, once, the render to PDF by
// LibreOffice and, when KZ_BENCH_PRINTER names a CUPS queue, the send to it
// (reported without a limit).
#include "benchmeet.h"
#include "benchoptions.h"
#include "printhelper/checkinsheets.h"
#include "printwire/envelope.h"
#include "rendersend.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString jobText(int layout, int heats, int perHeat)
{
    kz::printwire::JobWriter job(kz::printwire::checkInKind);
    const QStringList fields{QString::number(layout), QStringLiteral("8"), QString(layout >= 3 ? "1" : "2"),
                             QStringLiteral("1"), QStringLiteral("初中组 男子 项目 决赛"), QStringLiteral("秒"),
                             QStringLiteral("1"), QString(), QStringLiteral("实验中学 秋季运动会"), "30", "30", "30",
                             "30", "294", "210", "0"};
    for (const QString &f : fields)
        job.field(f);
    job.closeHeader();
    const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨");
    for (int h = 0; h < heats; ++h) {
        job.record();
        for (int k = 1; k <= perHeat; ++k)
            job.item({QString::number(k), QStringLiteral("初一(%1)班").arg(k % 6 + 1),
                      QStringLiteral("%1").arg(h * perHeat + k, 3, 10, QLatin1Char('0')),
                      family[(h + k) % family.size()] + QStringLiteral("小明")});
    }
    return job.text();
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the check-in sheets of a 40-heat round in each "
                                                        "layout, then one rendered to PDF by LibreOffice\n"
                                                        "(and sent to the CUPS queue KZ_BENCH_PRINTER names, "
                                                        "when it names one)."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bool ok = true;
    QString lastDocx;
    for (int layout = 1; layout <= 4; ++layout) {
        const QString text = jobText(layout, 40, 8);
        lastDocx = dir.filePath(QStringLiteral("layout%1.docx").arg(layout));
        kz::bench::Timings timings(QStringLiteral("check-in sheets, 40 heats, layout %1, .docx").arg(layout), 100);
        for (int run = 0; run < 15; ++run) {
            const QString failed = timings.time([&] {
                const auto job = kz::printhelper::readCheckInJob(kz::printwire::split(text));
                kz::word::Document doc = kz::printhelper::openDocument(job.session);
                QString problem = kz::printhelper::buildCheckInSheets(doc, job);
                if (problem.isEmpty())
                    doc.save(lastDocx);
                return problem;
            });
            if (!failed.isEmpty()) {
                std::fprintf(stderr, "layout %d: %s\n", layout, qPrintable(failed));
                return 1;
            }
        }
        timings.report();
        ok = ok && timings.withinLimit();
    }

    // Render and print, once each, on their own lines.
    kz::bench::renderAndSend(lastDocx, dir.path(), "render .docx to PDF (LibreOffice)", ", layout 4",
                             "send PDF to CUPS");
    return ok ? 0 : 1;
}
