// Times placing 300 rounds into one session as the ">" command does (one
// transaction; per round the entrant count, the start time after the rounds
// already placed, the heats and places, the insert), on a meet of six grade
// groups, both sexes and every built-in event, with 8 athletes per class and
// sex entered in 3 events each.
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
constexpr int groups = 6;

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    kz::bench::addCatalogue(d, groups, 2, 6);
    const int meet = wizard::storeMeet(kz::bench::plan("田径运动会"));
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

    kz::bench::Timings times(QString::asprintf("place %d rounds in one session (with start times)", roundsToPlace),
                             placeLimitMs);
    for (int run = 0; run < 15; ++run) {
        d.exec("DELETE FROM DAKZ1 WHERE KZ72 = ?", {meet});
        times.time([&] {
            kz::db::Transaction command(d);
            for (const QStringList &row : waiting) {
                const auto item = kz::schedule::WaitingItem::fromCells(row);
                kz::Problems problems;
                const QString entrants = kz::entrants::getluqurs(d, meet, item.competition, item.type, problems);
                kz::schedule::placeRound(d, meet, item, entrants, 1);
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
    return times.withinLimit() ? 0 : 1;
}
