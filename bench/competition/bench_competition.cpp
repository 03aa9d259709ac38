// Times the result grid's refill when the user switches heats in a round of
// 200 entrants (25 heats of 8 lanes, results, places and points stored).
#include "benchmeet.h"
#include "benchoptions.h"
#include "competition/cjinput.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr double switchLimitMs = 20.0;
// A multiple of lanes, since main expects entrants / lanes = 25 heats with every lane filled; 201
// would store a 26th heat while the division still gave 25. The text '200人/25组' in fillRound
// repeats these figures.
constexpr int entrants = 200;
constexpr int lanes = 8;

// The men's 100米 of the first group as one direct final with every entrant
// drawn into heats of eight.
void fillRound(kz::db::Database &d, int meet)
{
    kz::db::Transaction t(d);
    const int competition = int(d.query("SELECT c.KZ9 FROM DAKZ16 c JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3"
                                        " JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = c.KZ3"
                                        " WHERE c.KZ3 = ? AND e.KZ43 = '100米' AND g.KZ105 = 1 ORDER BY c.rowid LIMIT 1",
                                        {meet})
                                    .scalar()
                                    .toInt());
    // The round is number 1 in KZ71, and the DAKZ4 rows below carry the same 1 in KZ34 to belong
    // to it.
    d.exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76)"
           " VALUES(?, '9:00', 1, ?, '8名', 1, '200人/25组', 3)",
           {competition, meet});
    const int grade = int(d.query("SELECT KZ109 FROM DAKZ13 ORDER BY KZ109 LIMIT 1").scalar().toInt());
    for (int a = 1; a <= entrants; ++a) {
        d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, 1, ?, ?, ?)",
               {QString::asprintf("%04d", a), QStringLiteral("运动员%1").arg(a), meet, 1 + a % 10, grade, a});
        // Heats fill one after another: entrant 8 gets heat 1, lane 8; entrant 9 heat 2, lane 1;
        // entrant 200 heat 25, lane 8.
        const int heat = 1 + (a - 1) / lanes;
        const int lane = 1 + (a - 1) % lanes;
        // KZ36 runs from 12007 to 13400, so within a heat it rises in the same order as KZ31,
        // which equals the lane.
        d.exec("INSERT INTO DAKZ4(KZ29, KZ30, KZ31, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(?, ?, ?, ?, 1, ?, ?, ?)",
               {lane * 100, heat, lane, a, meet, 12000 + a * 7, lane});
    }
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the result grid's refill when the user switches "
                                                        "heats in a round of 200 entrants."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    // Qt picks its platform when the QApplication is built, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    kz::bench::addCatalogue(d, 1, 3, 10);
    const int meet = wizard::storeMeet(kz::bench::plan(
        QStringLiteral("大运动会"), {}, [](const wizard::EventChoice &e) { return e.name == QStringLiteral("100米"); },
        true));
    fillRound(d, meet);
    Module1::loadydh();
    kz::ui::Script quiet;  // any box would end the run
    quiet.onUnexpected = [](const kz::ui::Shown &shown) {
        std::printf("unexpected box: %s\n", qPrintable(shown.text));
        std::exit(1);
    };

    cjinput w;
    w.Form_Load();
    w.select(w.Combo2, 1);  // 径赛
    // This also keeps the count above zero for the remainder taken in the loop.
    if (w.Combo4->count() != entrants / lanes) {
        std::printf("listed %d heats, not %d\n", w.Combo4->count(), entrants / lanes);
        return 1;
    }
    kz::bench::Timings times("switch heats in a round of 200 entrants (grid refill)", switchLimitMs);
    for (int run = 0; run < 100; ++run) {
        // 7 shares no factor with 25, so the indices go 1, 8, 15, 22, 4 and on: each run changes
        // the heat, and 100 runs visit each heat four times.
        const int heat = (run * 7 + 1) % w.Combo4->count();
        times.time([&] { w.select(w.Combo4, heat); });
        // Checked outside the timed call: a header row plus eight lanes, so a refill that drops
        // rows cannot pass as a fast one.
        if (w.MSGrid1->rows() != lanes + 1) {
            std::printf("heat %d shows %d rows, not %d\n", heat + 1, w.MSGrid1->rows() - 1, lanes);
            return 1;
        }
    }
    times.report();
    return times.withinLimit() ? 0 : 1;
}
