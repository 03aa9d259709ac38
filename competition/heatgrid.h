#pragma once
// The rows of the result grid: a heat's athletes (one row per class in a
// team event) or a combined event's totals, as the texts of the grid's
// twelve columns.

#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "platform/db/db.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kz::competition {

// One grid row: the texts of columns 0 to 11 (column 0, the tick, stays
// empty), and the athlete as the row was read, whose id column 11 shows (a
// team row: the class's member whose id it holds). What the window does to
// the row later acts on him only while he still stands so.
struct GridRow {
    std::array<QString, 12> texts;
    kz::athletewriter::Shown athlete;
};

// The formula and unit that score a combined-event component's results.
struct ComponentFormula {
    QString formula;  // "" when the catalogue has none for the sex
    QString unit;
};
// Nothing when the round, its competition, group, meet event or catalogue
// event cannot be joined.
std::optional<ComponentFormula> componentFormula(kz::db::Database &d, int meet, int round);

// Stored points as the grid shows them: kz::text::pointsText and "分"
// ("12分", "7.5分", "0.5分", "0分").
QString pointsText(qint64 hundredths);
// "初一(3)班", or the short name alone for a grade of one class.
using kz::entryrules::classLabel;

// A heat of a round. entryForm above 1: one row per class, at its first row
// in lane order. With a formula (a combined-event component), column 9 shows
// the live points instead of the stored ones.
std::vector<GridRow> heatRows(kz::db::Database &d, int meet, int round, int heat, int entryForm,
                              const QString &unit, const std::optional<ComponentFormula> &formula);

// The totals of a combined event in a competition group, highest points
// first, athletes without points last.
std::vector<GridRow> combinedRows(kz::db::Database &d, int meet, int group, int combined, const QString &unit);

}  // namespace kz::competition
