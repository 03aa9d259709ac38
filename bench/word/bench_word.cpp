// Times the document layer on the size of a large meet's order booklet:
// about 300 pages holding 2,000 small tables (heat lists of 4 rows and 8
// columns, every seventh a lanes sheet of 6 rows and 9 columns), each under
// its round's title line. Writes the document, then opens it and reads every
// cell text back. Targets: under 1 s each way.
#include "benchoptions.h"
#include "platform/word/word.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kz::word;

namespace {

const int kTables = 2000;

void build(Document &doc)
{
    doc.setPage(PageSetup{210, 294, 30, 30, 30, 30});
    doc.setPageHeader(QStringLiteral("实验中学第十届田径运动会"));
    doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(18).setAlignment(Align::Center);
    doc.insertAfter(QStringLiteral("竞  赛  分  组  表\r\n"));
    for (int i = 0; i < kTables; ++i) {
        doc.lastParagraph().setFontName(QStringLiteral("宋体")).setFontSize(12).setBold(true).setAlignment(Align::Justify);
        doc.insertAfter(QStringLiteral("初中组 男子 100米 预赛 共%1人 分%2组 录取8名 09:%3\r\n")
                            .arg(40 + i % 9).arg(5).arg(i % 60, 2, 10, QLatin1Char('0')));
        doc.lastParagraph().setBold(false).setAlignment(Align::Center);
        const bool lanes = i % 7 == 0;
        Table t = lanes ? doc.addTable(6, 9, TableBehavior::Word9, AutoFit::Fixed) : doc.addTable(4, 8);
        t.cell(1, 1).setText(QStringLiteral("第%1组").arg(i % 5 + 1));
        t.cell(2, 1).setText(QStringLiteral("号码"));
        t.cell(3, 1).setText(QStringLiteral("姓名"));
        t.cell(4, 1).setText(QStringLiteral("班级"));
        for (int c = 2; c <= t.columns(); ++c) {
            t.cell(1, c).setText(QString::number(c - 1));
            t.cell(2, c).setText(QString::number(1000 + i * 8 + c));
            t.cell(3, c).setText(QStringLiteral("张小明"));
            t.cell(4, c).setText(QStringLiteral("初一(%1)").arg(c));
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the document layer on a large order booklet of "
                                                        "2,000 small tables: written, then read back."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QTemporaryDir dir;
    const QString path = dir.path() + "/booklet.docx";
    double bestWrite = 1e9, bestRead = 1e9;
    for (int round = 1; round <= 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        Document doc;
        build(doc);
        const double built = timer.nsecsElapsed() / 1e9;
        doc.save(path);
        const double written = timer.nsecsElapsed() / 1e9;

        timer.restart();
        OpenedDocument back = OpenedDocument::open(path);
        long long cells = 0, chars = 0;
        for (const ReadTable &t : back.tables())
            for (int r = 1; r <= t.rows(); ++r)
                for (int c = 1; c <= t.columns(); ++c)
                    if (t.hasCell(r, c)) {
                        ++cells;
                        chars += t.cellText(r, c).size();
                    }
        const double read = timer.nsecsElapsed() / 1e9;
        std::printf("run %d: build %.3f s, write %.3f s (incl. build), read %.3f s; %zu tables, %lld cells, "
                    "%lld characters, %.1f MB file\n",
                    round, built, written, read, back.tables().size(), cells, chars,
                    QFileInfo(path).size() / 1e6);
        bestWrite = std::min(bestWrite, written);
        bestRead = std::min(bestRead, read);
    }
    std::printf("best: write %.3f s (target < 1 s), read %.3f s (target < 1 s)\n", bestWrite, bestRead);
    return bestWrite < 1.0 && bestRead < 1.0 ? 0 : 1;
}
