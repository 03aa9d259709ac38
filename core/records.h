#pragma once
// The school record (DAKZ12) a result is measured against: one reading for
// the result entry's display, the ranking and the combined events.

#include "platform/db/db.h"

#include <QString>

namespace kz::records {

// Whose records count.
struct RecordOf {
    QString event;       // KZ59: the event's name
    QString gradeGroup;  // KZ122
    int sex = 1;         // KZ62: 1 men, 2 women
    // A mixed team's record is stored under its holder's sex, whichever that
    // is: there every sex counts.
    bool mixed = false;
};

// The record a result of a round must equal or beat: the best stored value
// (the highest when higherIsBetter, else the lowest) of the event, grade
// group and sex. A preliminary is measured against the records of other
// meets only; any other round leaves out just the values this meet
// (meetName) set in a final. The record's row, every column; empty when
// there is none.
kz::db::Result currentRecord(kz::db::Database &d, const RecordOf &of, bool preliminary, const QString &meetName,
                             bool higherIsBetter);

}  // namespace kz::records
