// Times the records grid (worker task 12's rows) of a catalogue of 60 events
// and 6 grade groups holding 2,000 records, and its showing in the settings
// window's grid. The catalogue is written straight into a fresh data file.
#include "benchmeet.h"
#include "benchoptions.h"
#include "platform/db/db.h"
#include "platform/ui/flexgrid.h"
#include "records/grid.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr double gridLimitMs = 50.0;
constexpr int events = 60;
constexpr int groups = 6;
constexpr int records = 2000;

void makeCatalogue(kz::db::Database &d)
{
    kz::db::Transaction t(d);
    // The shipped catalogue has 22 events; the rest are individual track
    // events, a quarter of them mixed teams.
    const int shipped = static_cast<int>(d.query("SELECT COUNT(*) FROM DAKZ8").scalar().toInt());
    for (int e = shipped + 1; e <= events; ++e)
        d.exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ91, KZ92, KZ93, KZ94, KZ95) "
               "VALUES(?, 2, ?, ?, 2, ?, 1, '秒', 1, 1)",
               {1 + e % 2, e % 4 == 0 ? 3 : 1, QString("项目%1").arg(e), e});
    for (int g = 1; g <= groups; ++g)
        d.exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES(?, ?, '')", {QString("组别%1").arg(g), g});
    const auto names = d.query("SELECT KZ88, KZ93 FROM DAKZ8 ORDER BY KZ91");
    for (int r = 0; r < records; ++r) {
        const auto row = names[static_cast<std::size_t>((r * 7) % names.size())];
        d.exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ122) "
               "VALUES('', ?, '决赛', '', ?, ?, ?, ?, '', '2026-01-01', '', ?)",
               {row["KZ88"].toText(), 1 + r % 2, 10000 + (r * 37) % 5000, row["KZ93"].toText(),
                QString("运动员%1").arg(r), QString("组别%1").arg(1 + (r / 2) % groups)});
    }
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the records grid of 2,000 records and its "
                                                        "showing in the settings window's grid."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    makeCatalogue(d);

    kz::bench::Timings rows("records grid rows, 60 events x 6 groups, 2000 records", gridLimitMs);
    kz::records::RecordsGrid grid;
    for (int run = 0; run < 30; ++run)
        rows.time([&] { grid = kz::records::recordsGrid(d); });
    if (grid.rows.size() != std::size_t(events) || grid.header.size() != 1 + 2 * groups) {
        std::printf("wrong grid: %zu rows, %lld columns\n", grid.rows.size(), static_cast<long long>(grid.header.size()));
        return 1;
    }

    // Shown as the records page shows it: redraw off, header, widths, rows.
    kz::ui::FlexGrid g;
    kz::bench::Timings shown("records grid rows shown in the settings grid", gridLimitMs);
    for (int run = 0; run < 30; ++run)
        shown.time([&] {
            grid = kz::records::recordsGrid(d);
            g.setRedraw(false);
            g.setFixedCols(0);
            g.setFixedRows(0);
            g.setRows(1);
            g.setCols(static_cast<int>(grid.header.size()));
            g.clear();
            g.setFixedRows(1);
            for (int c = 0; c < grid.header.size(); ++c) {
                g.setTextMatrix(0, c, grid.header[c]);
                g.setColAlignment(c, Qt::AlignCenter);
                g.setColWidth(c, kz::ui::FlexGrid::twipsToPixels(c == 0 ? 1500 : 5 * 260));
            }
            for (const QStringList &row : grid.rows) {
                const int r = g.rows();
                g.setRows(r + 1);
                for (int c = 0; c < row.size(); ++c)
                    g.setTextMatrix(r, c, row[c]);
            }
            g.setRedraw(true);
            g.setFixedCols(1);
        });
    rows.report();
    shown.report();
    return rows.withinLimit() && shown.withinLimit() ? 0 : 1;
}
