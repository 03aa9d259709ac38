#pragma once
// Combined-event component points: a catalogue formula a*(b-X)^c or
// a*(X-b)^c evaluated for one stored result. Pure: no table, no message.

#include <QString>
#include <QtGlobal>

namespace kz::ranking {

// The value the formula's letter takes for stored result value: "T" seconds,
// "D" metres, "d" centimetres (the stored integer decoded in that unit,
// whatever the event's own unit); any other letter the raw integer.
float cjzhuanhuang(const QString &letter, qint32 value);

// Points of stored result value under formula; with an empty formula the
// result's own display text in unit, rounded half to even. Anything that
// cannot be evaluated gives 0.
qint32 jsqndf1(const QString &formula, qint32 value, const QString &unit);

}  // namespace kz::ranking
