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
    bool mixed = false;  // a mixed team's event: see recordSex()
    // The event's unit, which its values are compared in
    // (kz::resultvalue::comparedValue); empty for a combined event's points.
    QString unit = {};
};

// A mixed team's event has one record whatever sex holds it: every writer
// stores it under sex 1, and every reader takes its rows of any sex, since
// rankings before this rule stored it under its holder's sex (a girl's
// under 2). recordSex() is the sex a record of (mixed, sex) is written and
// keyed under; sexCondition() narrows a query on DAKZ12 to the rows of that
// record: " AND KZ62 = ?" with its parameter, nothing for a mixed event.
int recordSex(bool mixed, int sex);
void sexCondition(QString &sql, kz::db::Params &params, bool mixed, int sex);

// The record a result of a round must equal or beat: the best stored value
// (the highest when higherIsBetter, else the lowest, as comparedValue()
// reads it in of.unit; the first stored of equals) of the event, grade
// group and sex. A preliminary is measured against the records of other
// meets only; any other round leaves out just the values this meet
// (meetName) set in a final. The record's row, every column; empty when
// there is none.
kz::db::Result currentRecord(kz::db::Database &d, const RecordOf &of, bool preliminary, const QString &meetName,
                             bool higherIsBetter);

}  // namespace kz::records
