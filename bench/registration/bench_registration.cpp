// Times registration on a meet of 5,000 athletes in 120 classes: opening the
// window with a class of 60 athletes listed, one click that enters an athlete
// in an event (the mouse's press and release, competition lookup, limit
// checks, write), the full bib numbering, and the fill-in of bibs for 20 and
// for 1,280 late athletes among bibs in use without a gap.
#include "benchmeet.h"
#include "benchoptions.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "registration/baoming.h"
#include "registration/numbering.h"
#include "wizard/createmeet.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr double openLimitMs = 50.0;
constexpr double enterLimitMs = 5.0;
constexpr double numberLimitMs = 200.0;
constexpr double fewLateLimitMs = 20.0;
constexpr double manyLateLimitMs = 200.0;
constexpr int athletesInAll = 5000;
constexpr int bigClass = 60;

int makeMeet(kz::db::Database &d)
{
    kz::bench::addCatalogue(d, 4, 3, 10, {"小学低年级", "小学高年级", "初中", "高中"});
    return wizard::storeMeet(kz::bench::plan("大运动会", {"99人", "99项", "99人", "99项"}));
}

// 60 athletes in the first class, the rest spread over the other 119, each
// with two entries in competitions of his group.
void fillAthletes(kz::db::Database &d, int meet)
{
    kz::db::Transaction t(d);
    const auto comps = d.query("SELECT c.KZ9, g.KZ96, g.KZ105 FROM DAKZ16 c JOIN DAKZ6 g ON g.KZ100 = c.KZ11 "
                               "AND g.KZ99 = c.KZ3 WHERE c.KZ3 = ? AND c.KZ136 = 0 ORDER BY c.KZ9",
                               {meet});
    for (int id = 1; id <= athletesInAll; ++id) {
        const int slot = id <= bigClass ? 0 : 1 + (id - bigClass) % 119;  // class 0..119
        const int grade = 1 + slot / 10;
        const int cls = 1 + slot % 10;
        const int sex = 1 + id % 2;
        d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?, ?)",
               {QString::asprintf("%04d", id), QString("运动员%1").arg(id), meet, sex, cls, grade, id});
        for (int k = 0; k < 2; ++k) {
            const auto c = comps[static_cast<std::size_t>((id * 3 + k * 5) % static_cast<int>(comps.size()))];
            d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {c["KZ9"].toInt(), meet, id});
        }
    }
    t.commit();
}

// A left click on a cell of the grid, as the mouse gives it.
void click(kz::ui::FlexGrid &g, int r, int c)
{
    const QPoint at = g.viewport()->mapFrom(&g, g.cellRect(r, c).center());
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, g.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g.viewport(), &e);
    }
}

// Times the fill-in for `late` athletes spread over the meet, the others
// holding their ids as bibs: each class's lowest bib is low, and nearly
// every number from it up to 5,000 is in use.
bool timeFillIn(kz::db::Database &d, int meet, int late, int runs, kz::bench::Timings &times)
{
    for (int run = 0; run < runs; ++run) {
        d.exec("UPDATE DAKZ15 SET KZ50 = printf('%04d', KZ57) WHERE KZ53 = ?", {meet});
        kz::db::Transaction t(d);
        for (int i = 0; i < late; ++i)
            d.exec("UPDATE DAKZ15 SET KZ50 = NULL WHERE KZ53 = ? AND KZ57 = ?",
                   {meet, 1 + static_cast<qint64>(i) * athletesInAll / late});
        t.commit();
        const auto given = times.time([&] { return kz::registration::fillInBibs(d, meet); });
        if (static_cast<int>(given.size()) != late || !kz::registration::allNumbered(d, meet)) {
            std::printf("filled in %zu bibs, not %d\n", given.size(), late);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the registration window on a meet of 5,000 "
                                                        "athletes: opening it, an entry's click, the full bib "
                                                        "numbering and the fill-in of bibs for late athletes."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    const int meet = makeMeet(d);
    fillAthletes(d, meet);
    Module1::loadydh();
    kz::ui::Script quiet;  // any box would end the run
    quiet.onUnexpected = [](const kz::ui::Shown &shown) {
        std::printf("unexpected box: %s\n", qPrintable(shown.text));
        std::exit(1);
    };

    kz::bench::Timings open("open the registration window with a class of 60 (5,000 athletes)", openLimitMs);
    for (int run = 0; run < 20; ++run) {
        // Made inside the timing, closed after it.
        std::optional<baoming> w;
        open.time([&] {
            w.emplace();
            w->findServer = [] { return kz::ipc::FoundServer{}; };
            w->Form_Load();
        });
        if (w->MSFlexGrid1->rows() != bigClass + 1) {
            std::printf("listed %d rows, not %d\n", w->MSFlexGrid1->rows() - 1, bigClass);
            return 1;
        }
    }

    baoming w;
    w.findServer = [] { return kz::ipc::FoundServer{}; };
    w.Form_Load();
    w.show();
    kz::ui::FlexGrid *g = w.MSFlexGrid1;
    // An event column the first athletes are not entered in: enter, withdraw.
    int col = 3;
    while (col < g->cols() - 4 && g->textMatrix(1, col) == kz::ui::FlexGrid::tickText())
        ++col;
    g->setTicked(1, true);
    kz::bench::Timings enter("enter one athlete in one event", enterLimitMs);
    for (int run = 0; run < 40; ++run) {
        const bool entering = g->textMatrix(1, col).isEmpty();
        // Only the entering clicks count; the withdrawing ones between them are not timed.
        if (entering)
            enter.time([&] { click(*g, 1, col); });
        else
            click(*g, 1, col);
        if (g->textMatrix(1, col).isEmpty() == entering) {
            std::printf("the click did not change the entry\n");
            return 1;
        }
    }
    // Full numbering of every athlete, as task 5 does it (plan, then one
    // transaction that writes every bib).
    kz::bench::Timings numbering("full numbering of 5,000 athletes in 120 classes", numberLimitMs);
    for (int run = 0; run < 10; ++run) {
        d.exec("UPDATE DAKZ15 SET KZ50 = NULL WHERE KZ53 = ?", {meet});
        const auto plan = numbering.time([&] {
            auto planned = kz::registration::planFullNumbering(d, meet, 1, 4);
            if (!kz::registration::applyNumbering(d, meet, planned).written)
                planned.bibs.clear();
            return planned;
        });
        if (plan.bibs.size() != athletesInAll || !kz::registration::allNumbered(d, meet)) {
            std::printf("numbered %zu athletes, not %d\n", plan.bibs.size(), athletesInAll);
            return 1;
        }
    }
    kz::bench::Timings fewLate("fill in bibs for 20 late athletes (5,000 athletes)", fewLateLimitMs);
    kz::bench::Timings manyLate("fill in bibs for 1,280 late athletes (5,000 athletes)", manyLateLimitMs);
    if (!timeFillIn(d, meet, 20, 20, fewLate) || !timeFillIn(d, meet, 1280, 10, manyLate))
        return 1;
    open.report();
    enter.report();
    numbering.report();
    fewLate.report();
    manyLate.report();
    return open.withinLimit() && enter.withinLimit() && numbering.withinLimit() && fewLate.withinLimit() &&
                   manyLate.withinLimit()
               ? 0
               : 1;
}
