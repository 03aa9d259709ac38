/*
 * Makes a meet whose first rounds hold athletes and have their places in the schedule. placedMeet
 * stores the catalogue, then the meet, and then calls fill, which needs both. fill enters the
 * athletes before it asks for the waiting rounds, all in one transaction.
 */
#include "placedmeet.h"

#include "benchmeet.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "wizard/createmeet.h"

#include <algorithm>
#include <vector>

namespace kz::bench {

namespace {

// Each athlete entered in one of the first `rounds` competitions, in turn;
// those rounds placed as direct finals.
void fill(kz::db::Database &d, int meet, int athletes, int rounds)
{
    kz::db::Transaction t(d);
    // Whole division: 480 athletes in 40 rounds give "12人". With a remainder, the first
    // competitions get one athlete more than this says.
    const QString entrants = QString::number(athletes / rounds) + QStringLiteral("人");
    const auto comps = d.query("SELECT c.KZ9, g.KZ105, z.KZ201 FROM DAKZ16 c JOIN DAKZ6 g ON g.KZ99 = c.KZ3 AND g.KZ100 = c.KZ11 "
                               "JOIN DAKZ17 z ON z.KZ200 = g.KZ96 WHERE c.KZ3 = ? ORDER BY c.KZ9 LIMIT ?",
                               {meet, rounds});
    for (int a = 0; a < athletes; ++a) {
        const auto c = comps[std::size_t(a % rounds)];
        // The class moves on after each full turn of the rounds, from 1 to 10 and round again. The
        // group's number KZ201 serves as the grade, which holds only because placedMeet asks for
        // one grade a group.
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
            // The waiting rounds are those of the whole meet; the ones outside the chosen
            // competitions got no athletes and stay unplaced.
            if (std::find(chosen.begin(), chosen.end(), item.competition.toLongLong()) == chosen.end())
                continue;
            // The last argument goes 1, 2, 3, 4, 1 and so on, counted on from field to track.
            kz::schedule::placeRound(d, meet, item, entrants, 1 + placed++ % 4);
        }
    t.commit();
}

}  // namespace

int placedMeet(kz::db::Database &d, int athletes, int rounds)
{
    addCatalogue(d, 3, 1, 10);
    const int meet = wizard::storeMeet(
        plan("田径运动会", {}, [](const wizard::EventChoice &e) { return e.kind == wizard::kindIndividual(); }, true));
    fill(d, meet, athletes, rounds);
    return meet;
}

}  // namespace kz::bench
