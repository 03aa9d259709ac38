// Times placing 300 rounds as the ">" command does (one transaction; per
// round the entrant count, the start time after the rounds already placed,
// the heats and places, the insert), in turn into the 16 sessions of an
// eight-day meet (no round starts past midnight, so one session cannot take
// them all), on a meet of six grade groups, both sexes and every built-in
// event, with 8 athletes per class and sex entered in 3 events each.
#include "benchoptions.h"
#include "core/entrants.h"
#include "benchmeet.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "wizard/createmeet.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr double placeLimitMs = 300.0;
constexpr int roundsToPlace = 300;
constexpr int days = 8;
constexpr int groups = 6;

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times placing 300 rounds into the 16 sessions of an "
                                                        "eight-day meet."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    kz::bench::addCatalogue(d, groups, 2, 6);
    auto plan = kz::bench::plan("田径运动会");
    plan.days = QString::number(days);
    const int meet = wizard::storeMeet(plan);
    kz::bench::addAthletes(d, meet, 8, 3);

    // Field rounds first, then track, as a user would drag them.
    std::vector<QStringList> waiting = kz::schedule::waitingRounds(d, meet, kz::schedule::Field);
    const auto track = kz::schedule::waitingRounds(d, meet, kz::schedule::Track);
    waiting.insert(waiting.end(), track.begin(), track.end());
    if (waiting.size() < static_cast<std::size_t>(roundsToPlace)) {
        std::printf("only %zu waiting rounds\n", waiting.size());
        return 1;
    }
    waiting.resize(roundsToPlace);

    kz::bench::Timings times(QString::asprintf("place %d rounds into %d sessions (with start times)", roundsToPlace, 2 * days),
                             placeLimitMs);
    for (int run = 0; run < 15; ++run) {
        d.exec("DELETE FROM DAKZ1 WHERE KZ72 = ?", {meet});
        times.time([&] {
            kz::db::Transaction command(d);
            int turn = 0;
            for (const QStringList &row : waiting) {
                const auto item = kz::schedule::WaitingItem::fromCells(row);
                kz::Problems problems;
                const QString entrants = kz::entrants::getluqurs(d, meet, item.competition, item.type, problems);
                kz::schedule::placeRound(d, meet, item, entrants, 1 + turn++ % (2 * days));
            }
            command.commit();
        });
    }
    const auto placed = d.query("SELECT count(*), count(DISTINCT KZ70) FROM DAKZ1 WHERE KZ72 = ?", {meet});
    std::printf("meet: %lld competitions, %lld athletes; placed %lld rounds with %lld distinct start times\n",
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(placed[0].at(0).toInt()), static_cast<long long>(placed[0].at(1).toInt()));
    times.report();
    if (placed[0].at(0).toInt() != roundsToPlace) {
        std::printf("only %lld of %d rounds placed\n", static_cast<long long>(placed[0].at(0).toInt()), roundsToPlace);
        return 1;
    }
    return times.withinLimit() ? 0 : 1;
}
