// Times placing 300 rounds into one session as the ">" command does (one
// transaction; per round the entrant count, the start time after the rounds
// already placed, the heats and places, the insert), on a meet of six grade
// groups, both sexes and every built-in event, with 8 athletes per class and
// sex entered in 3 events each.
#include "core/entrants.h"
#include "benchmeet.h"
#include "core/globals.h"
#include "core/meet.h"
#include "data/datafile.h"
#include "platform/db/db.h"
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

constexpr double placeLimitMs = 300.0;
constexpr int roundsToPlace = 300;
constexpr int groups = 6;

void addAthletes(kz::db::Database &d, int meet)
{
    kz::db::Transaction t(d);
    const auto competitionGroups = d.query("SELECT KZ96, KZ105, KZ100 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {meet});
    int athlete = 0;
    for (const auto g : competitionGroups) {
        const auto comps = d.query("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ11 = ? ORDER BY KZ9",
                                   {meet, g["KZ100"].toInt()});
        const auto grades = d.query("SELECT r.KZ109, r.KZ111 FROM DAKZ13 r JOIN DAKZ17 z ON z.KZ201 = r.KZ121 "
                                    "WHERE z.KZ200 = ? ORDER BY r.KZ109",
                                    {g["KZ96"].toText()});
        for (const auto grade : grades)
            for (int cls = 1; cls <= grade["KZ111"].toInt(); ++cls)
                for (int i = 0; i < 8; ++i) {
                    ++athlete;
                    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?, ?)",
                           {QString::asprintf("%04d", athlete), QString("运动员%1").arg(athlete), meet,
                            g["KZ105"].toInt(), cls, grade["KZ109"].toInt(), athlete});
                    for (int k = 0; k < 3; ++k)
                        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)",
                               {comps[(athlete + k * 7) % comps.size()]["KZ9"].toInt(), meet, athlete});
                }
    }
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Module1::setAppPath(dir.path());
    kz::data::createDataFile(Module1::dbpath);
    Module1::binddb();
    auto &d = Module1::db();
    kz::bench::addCatalogue(d, groups, 2, 6);
    const int meet = wizard::storeMeet(kz::bench::plan("田径运动会"));
    addAthletes(d, meet);

    // Field rounds first, then track, as a user would drag them.
    std::vector<QStringList> waiting = kz::schedule::waitingRounds(d, meet, kz::schedule::Field);
    const auto track = kz::schedule::waitingRounds(d, meet, kz::schedule::Track);
    waiting.insert(waiting.end(), track.begin(), track.end());
    if (waiting.size() < static_cast<std::size_t>(roundsToPlace)) {
        std::printf("only %zu waiting rounds\n", waiting.size());
        return 1;
    }
    waiting.resize(roundsToPlace);

    std::vector<double> times;
    for (int run = 0; run < 15; ++run) {
        d.exec("DELETE FROM DAKZ1 WHERE KZ72 = ?", {meet});
        QElapsedTimer t;
        t.start();
        kz::db::Transaction command(d);
        for (const QStringList &row : waiting) {
            const auto item = kz::schedule::WaitingItem::fromCells(row);
            kz::Problems problems;
            const QString entrants = kz::entrants::getluqurs(d, meet, item.competition, item.type, problems);
            kz::schedule::placeRound(d, meet, item, entrants, 1);
        }
        command.commit();
        times.push_back(msSince(t));
    }
    const auto placed = d.query("SELECT count(*), count(DISTINCT KZ70) FROM DAKZ1 WHERE KZ72 = ?", {meet});
    std::printf("meet: %lld competitions, %lld athletes; placed %lld rounds with %lld distinct start times\n",
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(placed[0].at(0).toInt()), static_cast<long long>(placed[0].at(1).toInt()));
    std::printf("place %d rounds in one session (with start times): median %.2f ms, worst %.2f ms (limit %.0f ms)\n",
                roundsToPlace, median(times), *std::max_element(times.begin(), times.end()), placeLimitMs);
    return median(times) < placeLimitMs ? 0 : 1;
}
