#pragma once
// The meet's school-record rows: one per meet, event, grade group, sex and
// round text, added the first time and overwritten (date kept) afterwards.

#include "platform/db/db.h"

#include <QString>

namespace kz::ranking {

struct RecordTarget {
    QString event;
    QString group;
    QString unit;
    bool mixed = false;  // a mixed team's event: one record whatever sex holds it
};

// Event, group and unit of a round of meet; empty texts when not found.
RecordTarget recordTargetOfRound(kz::db::Database &d, int meet, int round);

// Adds or overwrites the row of meet for target, roundText ("决赛", "预赛")
// and the holder's sex (a mixed event's: its record's, whatever sex holds
// it), holder being the athlete id.
void updateRecord(kz::db::Database &d, int meet, const RecordTarget &target, int holder, qint64 value,
                  const QString &roundText);

}  // namespace kz::ranking
