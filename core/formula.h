#pragma once
// The check of a combined-event scoring formula before the event catalogue
// stores it.

#include <QString>

namespace Module1 {

// True when formula has the shape a*(b-X)^c or a*(X-b)^c: a, b and c numbers
// (sign, digits, decimal fraction), X one of "T", "D", "d", "A" (exact case),
// exactly one "*", one "^" and one "-" inside the brackets. Removes every
// blank from formula in place. Shows nothing.
bool checkgongshi(QString &formula);

}  // namespace Module1
