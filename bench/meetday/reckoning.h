#pragma once
// The meet day's own reckoning: places, points, finalists, combined-event
// scores, class totals, record flags and this meet's record rows worked out
// again from the stored results, the records before the meet and the rules,
// with none of the system's ranking, scoring, record or result-text code, so
// that the checks hold the data file against the rules and not against the
// code that wrote it. Where the rules leave a choice to the user (a tie that
// one place must settle, the finalists at a tied cut), every choice the rules
// allow is accepted.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace meetday::reckon {

// The joins the day's own queries read rounds and competitions by, each
// written once: a round x (DAKZ1) to its competition c (DAKZ16); c to its
// meet event e (DAKZ2) and the catalogue event k of e's name (DAKZ8, the
// first stored of the name); c to its group g (DAKZ6). Inner joins: a row
// missing a link drops out. The day's own SQL, not core's readers: it reads
// the data file apart from the code it checks.
namespace sql {
inline constexpr char roundCompetition[] = " JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72";
inline constexpr char competitionEvent[] = " JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3"
                                           " JOIN DAKZ8 k ON k.rowid = (SELECT min(rowid) FROM DAKZ8 WHERE KZ88 = e.KZ43)";
inline constexpr char competitionGroup[] = " JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = c.KZ3";
}  // namespace sql

// The leading whole number of a text ("6名" gives 6, "8分制" 8), 0 when none.
qint64 leading(const QString &text);
// A result integer as it is shown for its unit ("12.34", "1.05.23", "5.02");
// "" for 0.
QString shown(qint64 value, const QString &unit);
// The points of a combined-event component result by its formula
// ("a*(b-X)^c" or "a*(X-b)^c"; an empty formula scores the shown value).
qint64 formulaPoints(const QString &formula, qint64 value, const QString &unit);
// Points in hundredths as the score texts write them: 750 gives "7.5".
QString pointsText(qint64 hundredths);
// The points of places 1, 2, 3, … of a scoring system N: its stored list,
// else N, N-2, N-3, …, 1.
std::vector<qint64> pointsList(kz::db::Database &d, qint64 n);
// The points in hundredths of each of `tied` entries sharing the places
// whose points sum to `sum`: whole-number arithmetic, (sum × 100) / tied
// rounded down. (Worked out in floating point as sum / tied × 100 it comes
// out one hundredth short for some five-way ties: 41 / 5 × 100 gives 819.)
qint64 sharedPoints(qint64 sum, qint64 tied);
// The same share worked out in floating point, sum / tied × 100 rounded
// down: the rounding the rules do not use, which the day tells apart.
qint64 floatSharedPoints(qint64 sum, qint64 tied);
// The points that `count` entries tied from place `first` + 1 share: the
// sum of the list's points of their places (a place past the list gives 0).
qint64 placesSum(const std::vector<qint64> &list, qint64 first, qint64 count);

// Numbers as "1,2,3" (or with another text between them).
template <class Numbers>
QString listed(const Numbers &numbers, const QString &between = QStringLiteral(","))
{
    QStringList t;
    for (const auto x : numbers)
        t << QString::number(x);
    return t.join(between);
}

// A class as records, results and forms name it after the grade: "(n)" and
// the grade's class word, or nothing for a grade of one class.
QString classLabel(qint64 classes, qint64 cls, const QString &word);

// The heats of a round (heat → the lanes or running orders of its entries)
// against the draw's rules: `units` entries dealt into the fewest heats of
// at most `size` (one heat when they fit or no size is set), sizes
// differing by one at most, numbered 1, 2, … without a gap; in each heat of
// m entries lanes (heat rule 1) the m in the middle of `size`, else running
// orders 1..m. The rows that break them, each starting with `what`.
QStringList heatsByRule(const QString &what, std::map<qint64, std::vector<qint64>> lanes, qint64 units, qint64 size, int heatRule,
                        const QString &unitsWord);
// Every first round (preliminary or direct final) of the meet held to
// heatsByRule: its units are its competition's entrants, or for a team event
// their classes.
QStringList firstRounds(kz::db::Database &d, int meet);
// Every round's start time against the schedule's rule, rounds taken in the
// order they were placed: the first of its session on its field venue, or
// the first track round of its session, starts when the session starts;
// every other follows the latest placed before it there, by the minutes per
// athlete or heat of that round's event (the table of the rule), past
// midnight wrapped, the latest taken by time of day. A session's start is
// read as a time of day ("9:5" is 09:05); times are hh:mm.
QStringList startTimes(kz::db::Database &d, int meet);

// A school record row (DAKZ12).
struct Record {
    QString meet, event, round, group, grade, className, name, bib, unit;
    int sex = 0;
    qint64 value = 0;
    QString text() const;  // every field, for messages and comparisons
};
// Every record row of the data file, in stored order.
std::vector<Record> readRecords(kz::db::Database &d);

// A class's points as the rules give them: its score entries (each ending in
// "分；", in no particular order) and its total in hundredths.
struct ClassTotal {
    QStringList entries;
    qint64 hundredths = 0;
    QString written() const;  // the total as the score texts write it
};
using ClassKey = std::pair<qint64, int>;  // grade id, class number
// Whether a written class total is the exact sum of its hundredths, written
// as the points are: tied classes then show one total and share a place.
bool totalHolds(const QString &written, qint64 hundredths);

struct Reckoning {
    // Rows that disagree with the rules, each naming round, athlete and what
    // the rules give.
    QStringList places;     // places and points of every round
    QStringList flags;      // the record flag of every heat row
    QStringList records;    // this meet's record rows, and the others untouched
    QStringList finalists;  // each final after preliminaries: its qualifiers, heats and lanes
    QStringList deals;      // each final after preliminaries in several heats: its qualifiers dealt in turn
    QStringList combined;   // every combined-event result row
    std::map<ClassKey, ClassTotal> classes;  // every class with points
    int finals = 0;         // finals ranked
    int lineUps = 0;        // finals after preliminaries held against their qualifiers
    int multiHeatFinals = 0;  // of those, dealt into more than one heat
    int cutTies = 0;          // of those, with entries tied at the qualifying cut
    int leftOut = 0;          // of those, leaving out an entry of a worse result than every finalist's
    int combinedGroups = 0;
    int sharedTies = 0;   // ties at a place reached, shared
    int settledTies = 0;  // ties at a place reached, settled one place each
    int flagged = 0;      // heat rows the records flag (equalled or broken)
    int recordRows = 0;   // record rows this meet's results set
    // Five entries sharing a place where the shared points' two roundings
    // (whole numbers, floating point) differ.
    int fiveWayTies = 0;
};

// `before`: the record rows as they stood before the first result of the
// meet, against which every result is measured again.
Reckoning reckon(kz::db::Database &d, int meet, const std::vector<Record> &before);

// Dense ranks of the totals (equal written totals share one; "0" gets none).
std::map<ClassKey, int> classRanks(const std::map<ClassKey, ClassTotal> &classes);

}  // namespace meetday::reckon
