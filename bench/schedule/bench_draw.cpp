// Times the whole heat and lane draw (worker task 3's work after its
// questions) for a meet of 3,000 athletes in 60 rounds: 50 entrants a round,
// lane events in 8 lanes and running-order events, one transaction a round.
#include "benchmeet.h"
#include "core/task.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "schedule/draw.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "wizard/createmeet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using kz::bench::median;
using kz::bench::msSince;

namespace {

constexpr double drawLimitMs = 1000.0;
constexpr int athletes = 3000;
constexpr int rounds = 60;

// 3,000 athletes, each entered in one of the first 60 competitions, 50 a
// competition; the 60 rounds placed.
void fill(kz::db::Database &d, int meet)
{
    kz::db::Transaction t(d);
    const auto comps = d.query("SELECT c.KZ9, g.KZ105, z.KZ201 FROM DAKZ16 c JOIN DAKZ6 g ON g.KZ99 = c.KZ3 AND g.KZ100 = c.KZ11 "
                               "JOIN DAKZ17 z ON z.KZ200 = g.KZ96 WHERE c.KZ3 = ? ORDER BY c.KZ9 LIMIT ?",
                               {meet, rounds});
    for (int a = 0; a < athletes; ++a) {
        const auto c = comps[std::size_t(a % rounds)];
        d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?, ?)",
               {QString::asprintf("%04d", a + 1), QString("运动员%1").arg(a + 1), meet, c["KZ105"].toInt(),
                1 + (a / rounds) % 10, c["KZ201"].toInt(), a + 1});
        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {c["KZ9"].toInt(), meet, a + 1});
    }
    std::vector<qint64> chosen;
    for (const auto c : comps)
        chosen.push_back(c["KZ9"].toInt());
    int placed = 0;
    for (int kind : {kz::schedule::Field, kz::schedule::Track})
        for (const auto &row : kz::schedule::waitingRounds(d, meet, kind)) {
            const auto item = kz::schedule::WaitingItem::fromCells(row);
            if (std::find(chosen.begin(), chosen.end(), item.competition.toLongLong()) == chosen.end())
                continue;
            kz::schedule::placeRound(d, meet, item, "50人", 1 + placed++ % 4);
        }
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    kz::bench::addCatalogue(d, 3, 1, 10);
    const int meet = wizard::storeMeet(kz::bench::plan(
        "田径运动会", {}, [](const wizard::EventChoice &e) { return e.kind == wizard::kindIndividual(); }, true));
    fill(d, meet);

    std::vector<double> times;
    kz::task::QuietContext context;
    int drawn = 0;
    for (int run = 0; run < 11; ++run) {
        d.exec("DELETE FROM DAKZ4 WHERE KZ35 = ?", {meet});
        QElapsedTimer t;
        t.start();
        drawn = kz::schedule::drawHeats(d, meet, context).drawn;
        times.push_back(msSince(t));
    }
    std::printf("meet: %lld athletes, %lld rounds, %d drawn, %lld heat rows, %lld heats\n",
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?", {meet}).scalar().toInt()),
                drawn,
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(
                    d.query("SELECT count(*) FROM (SELECT DISTINCT KZ34, KZ30 FROM DAKZ4 WHERE KZ35 = ?)", {meet})
                        .scalar()
                        .toInt()));
    std::printf("draw heats and lanes (%d athletes, %d rounds): median %.2f ms, worst %.2f ms (limit %.0f ms)\n",
                athletes, rounds, median(times), *std::max_element(times.begin(), times.end()), drawLimitMs);
    return median(times) < drawLimitMs ? 0 : 1;
}
