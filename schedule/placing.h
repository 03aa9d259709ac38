#pragma once
// Placing rounds into the schedule and taking them out again, and what ">"
// may do on its way: cancel a thin competition (or every component of a thin
// combined event in its group) and turn a thin competition's final into a
// direct final. Each writer runs in its own transaction (a savepoint inside
// the command's), so a command writes all or nothing.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kz::schedule {

// The cells of a waiting row as ">" reads them (see lists.h).
struct WaitingItem {
    QString label;
    QString type;         // "1", "2" or "3"
    QString competition;  // competition id
    QString qualifiers;   // "8人" for a preliminary, "6名" for a final
    QString minusOne;     // "√" or empty
    QString heatSize;     // "8道在直道"
    static WaitingItem fromCells(const QStringList &cells);
};

// --- what a placed round holds (pure) -------------------------------------------

// The heat size of a waiting row: the leading number of its heat-size text,
// else that of its qualifiers text.
int heatSizeOf(const WaitingItem &item);
// Heats for j units in heats of p: the smallest h with h × p ≥ j; one heat
// when p ≥ j or p is 0.
int heatCount(int entrants, int heatSize);
// "12人/2组".
QString entrantsAndHeats(const QString &entrants, int heats);
// The qualifiers or places of the round: the row's text when its number is
// from 1 to below the entrants; else the entrants (one fewer for a direct
// final with the one-place-fewer rule), 1 for a text whose number is below 1,
// and the text's unit word ("人" or "名" by the round when it has none).
QString qualifiersOrPlaces(const WaitingItem &item, int entrants);

// --- the competition behind a waiting row -----------------------------------------

struct CompetitionRef {
    int id = 0;
    int group = 0;     // DAKZ16.KZ11
    int combined = 0;  // meet-event id of its combined event, 0 for none
    bool operator==(const CompetitionRef &) const = default;
};
std::optional<CompetitionRef> findCompetition(kz::db::Database &d, int meet, const QString &id);

// Whether a component competition of the combined event in the group has a round.
bool combinedHasRound(kz::db::Database &d, int meet, int group, int combined);

// The labels of the rounds that hold results (a result value or a status
// mark in a heat row), of one competition or of a combined event's
// components in a group; empty when none.
QStringList competitionResults(kz::db::Database &d, int meet, int competition);
QStringList combinedResults(kz::db::Database &d, int meet, int group, int combined);

// Drops a competition's preliminaries: it has none and no qualifiers after
// this. When its final is not waiting and is already placed, that round
// becomes a direct final.
enum class Dropped { FinalWaiting, PlacedFinalTurned, NoFinal };
Dropped dropPreliminaries(kz::db::Database &d, int meet, int competition, bool finalWaiting);

// Places the round of a waiting row in a session: entrants text t (from
// the competition's entrant count), heats, qualifiers or places, the start
// time after the rounds already in the session, the next round id. A round
// that would start past 23:59 of the session's day is not placed.
struct Placed {
    int round = 0;
    bool badId = false;         // the row's competition id is no number (start "08:00")
    bool pastMidnight = false;  // not placed: it would start past 23:59
};
Placed placeRound(kz::db::Database &d, int meet, const WaitingItem &item, const QString &entrants, int session);

// --- removing ------------------------------------------------------------------------

struct RoundContents {
    bool heats = false;   // heat rows exist
    bool results = false; // some hold a result or a status mark
};
RoundContents roundContents(kz::db::Database &d, int meet, int round);
// Deletes a round with its heat rows.
void removeRound(kz::db::Database &d, int meet, int round);

}  // namespace kz::schedule
