#pragma once
// Bibs from hand-typed number ranges, without a window: reading a typed
// start number, the width of the bibs it gives, the ranges of the classes
// and their conflicts, and numbering every class from its start. The manual
// numbering window reads its cells and calls these.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace kz::registration {

// The whole number a typed start stands for: digits with at most one full
// stop (at least one digit), rounded with halves to the even number.
// Nothing when the text is no number (empty, a full stop alone, letters).
std::optional<int> startValue(const QString &text);

// The width of the bibs a typed start gives: exactly four characters give
// four digits ("0001"), anything else three ("001").
int rangeDigits(const QString &startText);

// The athletes of one sex (1 men, 2 women) of a class in the meet.
int countAthletes(kz::db::Database &d, int meet, qint64 gradeId, int classNo, int sex);

// One class of the window's grid with the starts typed for it and the
// athletes it has (filled by the caller for the check, recounted by the
// numbering).
struct RangeRow {
    qint64 gradeId = 0;
    int classNo = 0;
    QString label;       // the class as every message names it
    QString start;       // common start, or the men's in separate numbering
    QString womenStart;  // separate numbering only
    int men = 0;
    int women = 0;
};

// The numbers a class (or one sex of it) is given: count numbers from start;
// a range without athletes is the single number start.
struct NumberRange {
    int start = 0;
    int count = 0;
    int digits = 3;
    int end() const { return count > 0 ? start + count - 1 : start; }
    bool overlaps(const NumberRange &other) const { return start <= other.end() && other.start <= end(); }
};

// The ranges of a row that passed: common numbering uses `first` only;
// separate numbering has the men's range first and the women's second.
struct RowRanges {
    std::size_t row = 0;
    NumberRange first;
    NumberRange women;
};
// The box that shows a row's two ranges in separate numbering, numbers
// without leading zeros: "101-130   131-152".
QString rangesText(const RowRanges &ranges);

// The check of every row: starts that are numbers of at most four
// characters and at least 1, then no two ranges sharing a number.
struct RangeCheck {
    std::vector<RowRanges> passed;  // the rows examined and found good, in grid order
    std::optional<QString> refusal;  // the message of the first failure
    // The failing row, or for a conflict the row owning the earlier range.
    std::optional<std::size_t> refusedRow;
};
RangeCheck checkRanges(const std::vector<RangeRow> &rows, bool separate);

// Numbering every class of the grid from its typed start, in one
// transaction: the rows are counted again and checked, every athlete of a
// row is given its bib (common numbering: men then women, each by id, on
// from the start; separate numbering: each sex from its own start), and
// the meet's other athletes are looked at.
enum class RangeOutcome {
    Done,        // every athlete of the meet has a bib now
    NoClasses,   // an empty grid: nothing written
    NoAthletes,  // the meet has no athlete: nothing written
    Refused,     // the ranges conflict with the athletes counted now: nothing written
    Clash,       // an athlete outside the grid keeps a bib just given to another: nothing written
    LeftOut,     // written, but athletes outside the grid still have no bib
};
struct LeftOutAthlete {
    qint64 id = 0;  // athlete id
    QString who;    // class and name, as the messages name him
};
struct RangeNumbering {
    RangeOutcome outcome = RangeOutcome::NoClasses;
    int numbered = 0;         // athletes given a bib
    QString refusal;          // Refused, Clash: why
    std::vector<LeftOutAthlete> withoutBib;  // LeftOut: each athlete still without a bib
};
RangeNumbering numberRanges(kz::db::Database &d, int meet, std::vector<RangeRow> rows, bool separate);

// The message for the user after a numbering.
QString rangeNumberingText(const RangeNumbering &result);
// The message after a numbering that left athletes out and the fill-in that
// followed it: each of them with the bib the fill-in gave him (given: athlete
// id and bib).
QString leftOutFilledInText(const RangeNumbering &result, const std::vector<std::pair<qint64, QString>> &given);

}  // namespace kz::registration
