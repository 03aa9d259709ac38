#pragma once
// Combined-event component points: a catalogue formula a*(b-X)^c or
// a*(X-b)^c evaluated for one stored result. Pure: no table, no message.
// The competition window shows them live, the ranking totals them.

#include <QString>
#include <QtGlobal>

namespace kz::combined {

// The value the formula's letter takes for stored result value: "T" seconds,
// "D" metres, "d" centimetres (the stored integer decoded in that unit,
// whatever the event's own unit); any other letter the raw integer.
float letterValue(const QString &letter, qint32 value);

// Points of stored result value under formula; with an empty formula the
// result's own display text in unit, rounded half to even. Anything that
// cannot be evaluated gives 0.
qint32 formulaPoints(const QString &formula, qint32 value, const QString &unit);

}  // namespace kz::combined
