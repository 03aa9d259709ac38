#pragma once
// The two lists of the schedule page, always rebuilt from the data file: the
// waiting list (every round of a competition that still lacks a place in the
// schedule, for one event kind) and the scheduled list (the rounds placed in
// one kind and one half-day session). Rows come back as the grid's text
// cells, in the column layouts below, which the place and remove commands
// read back.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kz::schedule {

// Round types as stored and listed.
enum RoundType { Preliminary = 1, FinalAfterPreliminaries = 2, DirectFinal = 3 };
// Event kinds of the lists.
enum EventKind { Field = 1, Track = 2 };

// Columns of a waiting row.
namespace waiting {
enum Column { Label, Type, Competition, Qualifiers, MinusOne, HeatSize, Columns };
}
// Columns of a scheduled row. Label, Type, Competition, Qualifiers, MinusOne
// and HeatSize carry the waiting row's cells, so a removed round goes back
// unchanged.
namespace scheduled {
enum Column { Label, Entrants, Places, Start, Type, Competition, Round, Qualifiers, MinusOne, HeatSize, Columns };
}

// The fraction done, called after each row.
using Progress = std::function<void(double)>;

// The waiting rounds of a kind, sorted by type, then competition id:
// preliminaries, finals after preliminaries, direct finals.
std::vector<QStringList> waitingRounds(kz::db::Database &d, int meet, int kind, const Progress &progress = {});

// The rounds of a kind placed in a session, in the order they were placed.
std::vector<QStringList> scheduledRounds(kz::db::Database &d, int meet, int kind, int session,
                                         const Progress &progress = {});

// A waiting row made from a scheduled one (for "<").
QStringList waitingFromScheduled(const QStringList &scheduledRow);

// Sorts waiting rows as waitingRounds() does (type, then competition id,
// both as numbers).
void sortWaiting(std::vector<QStringList> &rows);

// The label of a round as the scheduled list shows it (also used to name
// rounds in questions).
QString roundLabel(kz::db::Database &d, int meet, int round);

}  // namespace kz::schedule
