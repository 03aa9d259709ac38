#pragma once
// Storing a typed result or a status mark on a heat row, and on every row of
// the same heat and lane in a team event, in one transaction.

#include "core/meets.h"
#include "platform/db/db.h"

#include <QString>

namespace kz::competition {

enum class Stored {
    Done,
    NoRow,   // the athlete has no row in the round
    Closed,  // the meet is closed (or gone): nothing is written
};

struct ResultInput {
    int round = 0;
    int athlete = 0;
    qint32 value = 0;      // below 1: no result
    int recordFlag = 0;    // 0 none, 1 equalled, 2 broken
    int entryForm = 1;     // above 1: team event
    int equalBonus = 0;
    int breakBonus = 0;
    int roundType = 3;     // 2: final after preliminaries
    int combinedEvent = 0; // a component of a combined event earns no bonus here
};

// Result, record flag and record bonus; the place stays (cleared with the
// result), the status mark is never touched. A record in a final after
// preliminaries takes the flag and bonus off the athlete's preliminary lane.
Stored storeResult(kz::db::Database &d, int meet, const ResultInput &in);

// A status mark ("" clears it and nothing else); a mark clears place, points
// and record flag, never the result.
Stored storeStatus(kz::db::Database &d, int meet, const QString &mark, int round, int athlete, int entryForm);

// A closed (or missing) meet is read-only: the one rule of core.
using kz::meets::meetClosed;

}  // namespace kz::competition
