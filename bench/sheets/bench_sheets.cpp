// Times the check-in sheets of one round of 40 heats, built as the print
// helper builds them and saved as .docx, in each of the four layouts (lanes:
// 8 lanes a heat; the others 12 athletes a heat, one relay team among them).
// Target: under 100 ms a round.
#include "benchmeet.h"
#include "benchoptions.h"
#include "sheets/checkin.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kz::sheets;

namespace {

const int kHeats = 40;

std::vector<Entry> heat(int h, int size)
{
    std::vector<Entry> out;
    for (int i = 1; i <= size; ++i)
        out.push_back({i, QString::number(h * 100 + i), QStringLiteral("张小明%1").arg(i),
                       QStringLiteral("初一(%1)").arg(i % 9 + 1)});
    out[2].bib += QStringLiteral("\r\n%1\r\n%2\r\n%3").arg(h * 100 + 50).arg(h * 100 + 51).arg(h * 100 + 52);
    out[2].name += QStringLiteral("\r\n李四\r\n王五\r\n赵六");
    return out;
}

double buildRound(int layout, const QString &path)
{
    const SheetParams params = SheetParams::printHelper();
    QElapsedTimer timer;
    timer.start();
    kz::word::Document doc;
    doc.setPage({210, 294, 30, 30, 30, 30});
    doc.setPageHeader(QStringLiteral("实验中学第十届田径运动会"));
    doc.addPageNumbers();
    int lanes = 8;
    for (int h = 1; h <= kHeats; ++h) {
        const HeatHeading heading{titleOfJobField(layout >= 3 ? "1" : "2"), QStringLiteral("初中组 男子 100米 决赛"),
                                  h, layout >= 3 ? QStringLiteral("米") : QStringLiteral("秒")};
        LanesOutcome out;
        appendSheet(doc, layout, heading, heat(h, layout == 1 ? 8 : 12), lanes, params, &out);
        if (layout == 1)
            lanes = out.laneCount;
    }
    doc.save(path);
    return kz::bench::msSince(timer);
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the check-in sheets of one round of 40 heats in "
                                                        "each of the four layouts."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QTemporaryDir dir;
    const char *names[] = {"", "lanes", "list", "trials", "heights"};
    for (int layout = 1; layout <= 4; ++layout) {
        std::vector<double> times;
        for (int run = 0; run < 9; ++run)
            times.push_back(buildRound(layout, dir.path() + "/round.docx"));
        const QByteArray what = QStringLiteral("check-in sheets, %1 layout, %2 heats built and saved as .docx")
                                    .arg(names[layout])
                                    .arg(kHeats)
                                    .toUtf8();
        kz::bench::report(what.constData(), times, 100);
    }
}
