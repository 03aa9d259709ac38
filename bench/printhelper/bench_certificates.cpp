// 100 certificates filled as documents: the template of the program folder
// copied and opened once, its boxes found once, then each certificate's
// values written into the boxes and the document written out (limit 1 s for
// the hundred). Then, once, the render of one certificate to PDF by
// LibreOffice and, when KZ_BENCH_PRINTER names a CUPS queue, the send to it
// (reported without a limit).
#include "benchmeet.h"
#include "benchoptions.h"
#include "printhelper/certificates.h"
#include "printwire/envelope.h"
#include "rendersend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QString jobText(int certificates, int templateNumber)
{
    kz::printwire::JobWriter job(kz::printwire::certificateKind);
    for (const QString &f : {QStringLiteral("秋季田径运动会"), QStringLiteral("实验中学"), QStringLiteral("1"), QString(),
                             QString::number(templateNumber), QStringLiteral("1"), QStringLiteral("100米"),
                             QStringLiteral("男子"), QStringLiteral("初中"), QStringLiteral("0")})
        job.field(f);
    job.closeHeader();
    const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨");
    for (int k = 0; k < certificates; ++k) {
        job.record();
        job.endedCells({QStringLiteral("初一"), QStringLiteral("初一(%1)班").arg(k % 6 + 1),
                        family[k % family.size()] + QStringLiteral("小明"), QStringLiteral("12.%1秒").arg(k % 100),
                        QStringLiteral("一"), QStringLiteral("男子")});
    }
    return job.text();
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times 100 certificates filled as documents, then one "
                                                        "rendered to PDF by LibreOffice\n"
                                                        "(and sent to the CUPS queue KZ_BENCH_PRINTER names, "
                                                        "when it names one)."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bool ok = true;
    QString lastDocx;
    for (int templateNumber : {1, 2}) {
        const auto job = kz::printhelper::readCertificateJob(kz::printwire::split(jobText(100, templateNumber)));
        const QString source = QStringLiteral(KZ_PROGRAM_DIR) + "/" + kz::printhelper::templateFile(job);
        kz::bench::Timings timings(
            QStringLiteral("100 certificates, template %1, filled and written as .docx").arg(templateNumber), 1000);
        for (int run = 0; run < 5; ++run) {
            const QString failed = timings.time([&] {
                const QString copy = dir.filePath(QStringLiteral("template-%1.docx").arg(run));
                QFile::remove(copy);
                if (!QFile::copy(source, copy))
                    return QStringLiteral("no template ") + source;
                auto doc = kz::word::OpenedDocument::open(copy);
                kz::printhelper::CertificateFiller filler;
                if (QString problem = filler.prepare(doc); !problem.isEmpty())
                    return problem;
                for (std::size_t r = 0; r < job.records.size(); ++r) {
                    filler.fill(job, *job.records[r], QDate(2026, 10, 11));
                    lastDocx = dir.filePath(QStringLiteral("certificate-%1.docx").arg(r + 1));
                    doc.saveAs(lastDocx);
                }
                return QString();
            });
            if (!failed.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(failed));
                return 1;
            }
        }
        timings.report();
        ok = ok && timings.withinLimit();
    }

    kz::bench::renderAndSend(lastDocx, dir.path(), "render one certificate to PDF (LibreOffice)", "",
                             "send one certificate to CUPS");
    return ok ? 0 : 1;
}
