#pragma once
// A round as the ranking sees it: the competition parameters the competition
// window keeps per chooser item, read here from the data file for callers
// that hold only a round id.

#include "core/meets.h"
#include "platform/db/db.h"

#include <QString>

#include <optional>

namespace kz::ranking {

struct RoundParams {
    int round = 0;          // DAKZ1.KZ71
    int entryForm = 1;      // 1 individual, 2 team, 3 mixed team
    int type = 0;           // 1 preliminary, 2 final after preliminaries, 3 direct final
    int places = 0;         // qualifiers (preliminary) or places (final)
    bool oneFewer = false;  // 减一录取
    int equalBonus = 0;
    int breakBonus = 0;
    int scoring = 0;        // N of N分制
    int multiplier = 0;
    int tieRule = 1;        // 1 share, 2 ask, 3 no ties
    int sortDirection = 1;  // 1 lower is better
    int heatRule = 1;       // 1 lanes, 2 running order
    int combined = 0;       // combined event (DAKZ2.KZ45) of a component; 0 none
    QString unit;           // the event's: results and the record compare in it
    // The competition's current school record (what the window shows), as
    // stored, compared through kz::resultvalue::comparedValue in unit;
    // nothing when it has none.
    std::optional<qint64> currentRecord;
};

// The parameters of a round of meet, with its current record as the record
// display finds it. Nothing when the round or its competition is missing.
std::optional<RoundParams> roundParams(kz::db::Database &d, int meet, int round);

// A closed (or missing) meet is read-only: the one rule of core.
using kz::meets::meetClosed;
QString meetName(kz::db::Database &d, int meet);

}  // namespace kz::ranking
