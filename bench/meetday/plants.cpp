// Known faults planted in the day's data file, so that a run shows its
// checks catching each: `meetday --plant KIND` fails with the check that
// caught it. Most are planted after the results (the results' checks and the
// limits run, nothing after them); some once the meet is stored, the
// teachers have registered, the rounds are placed or the heats drawn (that
// step's checks run, nothing after them); some once a document is written,
// before it is read back (one in the document itself); and two during the
// numbering, after which the day runs on: one holds up the timed step, one
// changes what the day then scores by; three at every stored result, after
// which the day runs on too: one makes a sync more, one works longer, one
// writes more in the result's own transaction; and one at every class page
// the web server serves, on the server's thread.
#include "meetday.h"
#include "reckoning.h"

#include "platform/word/package.h"
#include "platform/word/word.h"

#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>

namespace meetday {

namespace {

// The finals of the meet's own competitions (no combined-event component),
// with entry form and sort direction of their event.
QString finals()
{
    return QStringLiteral("SELECT x.KZ71, x.KZ69, x.KZ76, k.KZ87, k.KZ85 FROM DAKZ1 x") + reckon::sql::roundCompetition +
           reckon::sql::competitionEvent + " WHERE x.KZ72 = ? AND x.KZ76 IN (2, 3) AND c.KZ136 = 0 ORDER BY x.KZ71";
}

// A final after preliminaries holding one athlete the preliminary did not
// qualify: the worst of those left out takes a finalist's row.
QString nonQualifier(kz::db::Database &d, int meet)
{
    for (const auto f : d.query(finals(), {meet})) {
        if (f["KZ76"].toInt() != 2 || f["KZ87"].toInt() != 1)
            continue;
        const int final = int(f["KZ71"].toInt());
        const bool lowerBetter = f["KZ85"].toInt() == 1;
        // The worst preliminary result of those in the final.
        const auto worstIn = d.query(QStringLiteral("SELECT %1(p.KZ36) FROM DAKZ4 p JOIN DAKZ1 r ON r.KZ71 = p.KZ34 AND r.KZ72 = p.KZ35 "
                                                    "WHERE p.KZ35 = ? AND r.KZ69 = ? AND r.KZ76 = 1 AND p.KZ32 IN "
                                                    "(SELECT KZ32 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?)")
                                         .arg(lowerBetter ? "max" : "min"),
                                     {meet, f["KZ69"].toInt(), meet, final});
        const auto out = d.query(QStringLiteral("SELECT p.KZ32, p.KZ36 FROM DAKZ4 p JOIN DAKZ1 r ON r.KZ71 = p.KZ34 AND r.KZ72 = p.KZ35 "
                                                "WHERE p.KZ35 = ? AND r.KZ69 = ? AND r.KZ76 = 1 AND (p.KZ33 IS NULL OR p.KZ33 = '') "
                                                "AND p.KZ36 %1 ? AND NOT EXISTS(SELECT 1 FROM DAKZ4 h WHERE h.KZ35 = p.KZ35 AND h.KZ34 = ? "
                                                "AND h.KZ32 = p.KZ32) ORDER BY p.KZ36 %2 LIMIT 1")
                                     .arg(lowerBetter ? ">" : "<", lowerBetter ? "DESC" : "ASC"),
                                 {meet, f["KZ69"].toInt(), worstIn.scalar().toInt(), final});
        if (worstIn.scalar().isNull() || out.empty())
            continue;
        const auto in = d.query("SELECT rowid AS id, KZ32 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? ORDER BY rowid LIMIT 1", {meet, final});
        d.exec("UPDATE DAKZ4 SET KZ32 = ? WHERE rowid = ?", {out[0]["KZ32"].toInt(), in[0]["id"].toInt()});
        return QStringLiteral("final %1: athlete %2 (preliminary result %3) in place of athlete %4")
            .arg(final)
            .arg(out[0]["KZ32"].toInt())
            .arg(out[0]["KZ36"].toInt())
            .arg(in[0]["KZ32"].toInt());
    }
    return {};
}

// A final after preliminaries in several heats with its two best qualifiers
// in one heat: the second exchanges heat and lane with a finalist of the
// best one's heat. Heat sizes, lanes and places stand as they were.
QString heatDeal(kz::db::Database &d, int meet)
{
    for (const auto f : d.query(finals(), {meet})) {
        if (f["KZ76"].toInt() != 2 || f["KZ87"].toInt() != 1)
            continue;
        const int final = int(f["KZ71"].toInt());
        // The finalists by preliminary result, best first.
        const auto in = d.query(QStringLiteral("SELECT h.rowid AS id, h.KZ32, h.KZ30, h.KZ37, p.KZ36 FROM DAKZ4 h JOIN DAKZ4 p "
                                               "ON p.KZ32 = h.KZ32 AND p.KZ35 = h.KZ35 JOIN DAKZ1 r ON r.KZ71 = p.KZ34 AND r.KZ72 = p.KZ35 "
                                               "WHERE h.KZ35 = ? AND h.KZ34 = ? AND r.KZ69 = ? AND r.KZ76 = 1 ORDER BY p.KZ36 %1, h.rowid")
                                    .arg(f["KZ85"].toInt() == 1 ? "ASC" : "DESC"),
                                {meet, final, f["KZ69"].toInt()});
        // The best two alone at their results, in two heats: no order of
        // tied qualifiers puts them in one.
        if (in.size() < 3 || in[0]["KZ36"].toInt() == in[1]["KZ36"].toInt() || in[1]["KZ36"].toInt() == in[2]["KZ36"].toInt() ||
            in[0]["KZ30"].toInt() == in[1]["KZ30"].toInt())
            continue;
        for (std::size_t k = 2; k < in.size(); ++k) {
            if (in[k]["KZ30"].toInt() != in[0]["KZ30"].toInt())
                continue;
            d.exec("UPDATE DAKZ4 SET KZ30 = ?, KZ37 = ? WHERE rowid = ?", {in[k]["KZ30"].toInt(), in[k]["KZ37"].toInt(), in[1]["id"].toInt()});
            d.exec("UPDATE DAKZ4 SET KZ30 = ?, KZ37 = ? WHERE rowid = ?", {in[1]["KZ30"].toInt(), in[1]["KZ37"].toInt(), in[k]["id"].toInt()});
            return QStringLiteral("final %1: qualifier 2 (athlete %2) moved into heat %3 beside qualifier 1 (athlete %4), athlete %5 to heat %6")
                .arg(final)
                .arg(in[1]["KZ32"].toInt())
                .arg(in[0]["KZ30"].toInt())
                .arg(in[0]["KZ32"].toInt())
                .arg(in[k]["KZ32"].toInt())
                .arg(in[1]["KZ30"].toInt());
        }
    }
    return {};
}

QString combinedTotal(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT rowid AS id, KZ126, KZ134 FROM DAKZ19 WHERE KZ125 = ? AND CAST(KZ134 AS INTEGER) > 500 "
                           "ORDER BY rowid LIMIT 1",
                           {meet});
    if (r.empty())
        return {};
    const qint64 lowered = r[0]["KZ134"].toInt() - 500;
    d.exec("UPDATE DAKZ19 SET KZ134 = ? WHERE rowid = ?", {QString::number(lowered), r[0]["id"].toInt()});
    return QStringLiteral("athlete %1: combined total %2 lowered to %3").arg(r[0]["KZ126"].toInt()).arg(r[0]["KZ134"].toText()).arg(lowered);
}

// Of two entries sharing a place, the second moved one place down.
QString splitShare(kz::db::Database &d, int meet)
{
    for (const auto f : d.query(finals(), {meet})) {
        const auto tied = d.query("SELECT KZ31, KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 IS NOT NULL AND KZ31 IN "
                                  "(SELECT KZ31 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 IS NOT NULL GROUP BY KZ31 "
                                  "HAVING count(DISTINCT KZ30 * 1000 + KZ37) > 1) ORDER BY KZ31, KZ30 DESC, KZ37 DESC LIMIT 1",
                                  {meet, f["KZ71"].toInt(), meet, f["KZ71"].toInt()});
        if (tied.empty())
            continue;
        d.exec("UPDATE DAKZ4 SET KZ31 = KZ31 + 1 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?",
               {meet, f["KZ71"].toInt(), tied[0]["KZ30"].toInt(), tied[0]["KZ37"].toInt()});
        return QStringLiteral("final %1: heat %2 lane %3 moved from the shared place %4 to %5")
            .arg(f["KZ71"].toInt())
            .arg(tied[0]["KZ30"].toInt())
            .arg(tied[0]["KZ37"].toInt())
            .arg(tied[0]["KZ31"].toInt())
            .arg(tied[0]["KZ31"].toInt() + 1);
    }
    return {};
}

QString doubledPoints(kz::db::Database &d, int meet)
{
    for (const auto f : d.query(finals(), {meet}))
        if (d.query("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ29 > 0", {meet, f["KZ71"].toInt()}).size()) {
            d.exec("UPDATE DAKZ4 SET KZ29 = KZ29 * 2 WHERE KZ35 = ? AND KZ34 = ? AND KZ29 IS NOT NULL", {meet, f["KZ71"].toInt()});
            return QStringLiteral("final %1: every point doubled").arg(f["KZ71"].toInt());
        }
    return {};
}

// The winner of the final with the most entries (past six, where a check
// once stopped looking) left without a place.
QString unplacedWinner(kz::db::Database &d, int meet)
{
    qint64 best = 0, units = 0;
    for (const auto f : d.query(finals(), {meet})) {
        const qint64 n = d.query("SELECT count(DISTINCT KZ30 * 1000 + KZ37) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, f["KZ71"].toInt()})
                             .scalar()
                             .toInt();
        if (n > units && d.query("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 = 1", {meet, f["KZ71"].toInt()}).size()) {
            units = n;
            best = f["KZ71"].toInt();
        }
    }
    if (units <= 6)
        return {};
    d.exec("UPDATE DAKZ4 SET KZ31 = NULL, KZ29 = NULL WHERE KZ35 = ? AND KZ34 = ? AND KZ31 = 1", {meet, best});
    return QStringLiteral("final %1 of %2 entries: its winner without a place").arg(best).arg(units);
}

// An athlete entered in one individual event more than 每人限报 allows: the
// first athlete without a combined event, in his group's first competition
// he is not in.
QString overLimit(kz::db::Database &d, int meet)
{
    const auto a = d.query("SELECT a.KZ57, g.KZ100, g.KZ102 FROM DAKZ15 a JOIN DAKZ13 r ON r.KZ109 = a.KZ56 "
                           "JOIN DAKZ17 z ON z.KZ201 = r.KZ121 JOIN DAKZ6 g ON g.KZ96 = z.KZ200 AND g.KZ105 = a.KZ54 AND g.KZ99 = a.KZ53 "
                           "WHERE a.KZ53 = ? AND NOT EXISTS(SELECT 1 FROM DAKZ3 x JOIN DAKZ16 c ON c.KZ9 = x.KZ82 AND c.KZ3 = x.KZ83 "
                           "WHERE x.KZ83 = a.KZ53 AND x.KZ84 = a.KZ57 AND c.KZ136 <> 0) ORDER BY a.KZ57 LIMIT 1",
                           {meet});
    if (a.empty())
        return {};
    const auto c = d.query(QStringLiteral("SELECT c.KZ9 FROM DAKZ16 c") + reckon::sql::competitionEvent +
                               " WHERE c.KZ3 = ? AND c.KZ11 = ? AND c.KZ136 = 0 AND k.KZ87 = 1 AND NOT EXISTS(SELECT 1 FROM DAKZ3 x "
                               "WHERE x.KZ83 = c.KZ3 AND x.KZ82 = c.KZ9 AND x.KZ84 = ?) ORDER BY c.KZ9",
                           {meet, a[0]["KZ100"].toInt(), a[0]["KZ57"].toInt()});
    const qint64 has = d.query(QStringLiteral("SELECT count(*) FROM DAKZ3 x JOIN DAKZ16 c ON c.KZ9 = x.KZ82 AND c.KZ3 = x.KZ83") +
                                   reckon::sql::competitionEvent + " WHERE x.KZ83 = ? AND x.KZ84 = ? AND k.KZ87 = 1",
                               {meet, a[0]["KZ57"].toInt()})
                           .scalar()
                           .toInt();
    const qint64 more = a[0]["KZ102"].toInt() + 1 - has;
    if (more < 1 || qint64(c.size()) < more)
        return {};
    for (qint64 i = 0; i < more; ++i)
        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {c[std::size_t(i)]["KZ9"].toInt(), meet, a[0]["KZ57"].toInt()});
    return QStringLiteral("athlete %1: entered in %2 more individual events, %3 in all, 每人限报 %4")
        .arg(a[0]["KZ57"].toInt())
        .arg(more)
        .arg(has + more)
        .arg(a[0]["KZ102"].toInt());
}

// Two athletes of a check-in sheet's heat who swap names once the sheets
// are written: the sheet still holds each bib, now beside the wrong name.
QString swappedNames(kz::db::Database &d, int meet)
{
    const auto two = d.query("SELECT a.KZ57, a.KZ51 FROM DAKZ4 h JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35 "
                             "WHERE h.KZ35 = ? AND h.KZ34 = (SELECT min(KZ34) FROM DAKZ4 WHERE KZ35 = ?) ORDER BY h.rowid LIMIT 2",
                             {meet, meet});
    if (two.size() < 2 || two[0]["KZ51"].toText() == two[1]["KZ51"].toText())
        return {};
    d.exec("UPDATE DAKZ15 SET KZ51 = ? WHERE KZ53 = ? AND KZ57 = ?", {two[1]["KZ51"].toText(), meet, two[0]["KZ57"].toInt()});
    d.exec("UPDATE DAKZ15 SET KZ51 = ? WHERE KZ53 = ? AND KZ57 = ?", {two[0]["KZ51"].toText(), meet, two[1]["KZ57"].toInt()});
    return QStringLiteral("athletes %1 and %2 swap names").arg(two[0]["KZ57"].toInt()).arg(two[1]["KZ57"].toInt());
}

// A placed final result changed once the single-event results are written:
// the document still shows the old one on the placed line.
QString changedResult(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT h.rowid AS id, h.KZ34, h.KZ32, h.KZ36 FROM DAKZ4 h JOIN DAKZ1 x ON x.KZ71 = h.KZ34 AND x.KZ72 = h.KZ35 "
                           "JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 WHERE h.KZ35 = ? AND x.KZ76 IN (2, 3) AND c.KZ136 = 0 "
                           "AND h.KZ31 = 1 ORDER BY h.rowid LIMIT 1",
                           {meet});
    if (r.empty())
        return {};
    d.exec("UPDATE DAKZ4 SET KZ36 = KZ36 + 1 WHERE rowid = ?", {r[0]["id"].toInt()});
    return QStringLiteral("round %1 athlete %2: result %3 now %4").arg(r[0]["KZ34"].toInt()).arg(r[0]["KZ32"].toInt()).arg(r[0]["KZ36"].toInt()).arg(r[0]["KZ36"].toInt() + 1);
}

// The first heat row of an individual final (no combined-event component)
// that also meets `condition`: its id, round, athlete, points and the
// group's bonus for a broken record.
kz::db::Result individualFinalRow(kz::db::Database &d, int meet, const char *condition)
{
    return d.query(QStringLiteral("SELECT h.rowid AS id, h.KZ34, h.KZ32, h.KZ29, g.KZ104 FROM DAKZ4 h "
                                  "JOIN DAKZ1 x ON x.KZ71 = h.KZ34 AND x.KZ72 = h.KZ35") +
                       reckon::sql::roundCompetition + reckon::sql::competitionGroup + reckon::sql::competitionEvent +
                       QStringLiteral(" WHERE h.KZ35 = ? AND x.KZ76 IN (2, 3) AND c.KZ136 = 0 AND k.KZ87 = 1 AND %1 ORDER BY h.rowid LIMIT 1")
                           .arg(QLatin1String(condition)),
                   {meet});
}

// A placed result of an individual final that broke no record marked
// 破纪录, with the bonus for it: place and points agree with the flag.
QString falseRecord(kz::db::Database &d, int meet)
{
    const auto r = individualFinalRow(d, meet, "h.KZ31 > 1 AND h.KZ29 > 0 AND h.KZ38 IS NULL");
    if (r.empty() || reckon::leading(r[0]["KZ104"].toText()) <= 0)
        return {};
    const qint64 points = r[0]["KZ29"].toInt() + reckon::leading(r[0]["KZ104"].toText()) * 100;
    d.exec("UPDATE DAKZ4 SET KZ38 = 2, KZ29 = ? WHERE rowid = ?", {points, r[0]["id"].toInt()});
    return QStringLiteral("round %1 athlete %2: marked 破纪录, points %3 now %4")
        .arg(r[0]["KZ34"].toInt())
        .arg(r[0]["KZ32"].toInt())
        .arg(r[0]["KZ29"].toInt())
        .arg(points);
}

// A result of an individual final that broke the record left unmarked, its
// bonus taken off its points.
QString unmarkedRecord(kz::db::Database &d, int meet)
{
    const auto r = individualFinalRow(d, meet, "h.KZ38 = 2 AND h.KZ31 > 0");
    if (r.empty())
        return {};
    const qint64 points = r[0]["KZ29"].toInt() - reckon::leading(r[0]["KZ104"].toText()) * 100;
    if (points > 0)
        d.exec("UPDATE DAKZ4 SET KZ38 = NULL, KZ29 = ? WHERE rowid = ?", {points, r[0]["id"].toInt()});
    else
        d.exec("UPDATE DAKZ4 SET KZ38 = NULL, KZ29 = NULL, KZ31 = NULL WHERE rowid = ?", {r[0]["id"].toInt()});
    return QStringLiteral("round %1 athlete %2: its broken record unmarked, points %3 now %4")
        .arg(r[0]["KZ34"].toInt())
        .arg(r[0]["KZ32"].toInt())
        .arg(r[0]["KZ29"].toInt())
        .arg(points);
}

// This meet's record of an individual final rewritten to its runner-up:
// value, name, bib, sex, class and grade all his.
QString runnerUpRecord(kz::db::Database &d, int meet)
{
    const QString meetName = d.query("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = ?", {meet}).scalar().toText();
    const auto r = d.query("SELECT t.rowid AS id, t.KZ59, t.KZ122, t.KZ65, a.KZ51, a.KZ50, a.KZ54, a.KZ55, a.KZ36, g.KZ107, g.KZ110, g.KZ111 "
                           "FROM DAKZ12 t JOIN DAKZ2 e ON e.KZ43 = t.KZ59 AND e.KZ44 = ? JOIN DAKZ16 c ON c.KZ8 = e.KZ45 AND c.KZ3 = e.KZ44 "
                           "AND c.KZ136 = 0 JOIN DAKZ6 p ON p.KZ100 = c.KZ11 AND p.KZ99 = c.KZ3 AND p.KZ96 = t.KZ122 AND p.KZ105 = t.KZ62 "
                           "JOIN DAKZ1 x ON x.KZ69 = c.KZ9 AND x.KZ72 = c.KZ3 AND x.KZ76 IN (2, 3) "
                           "JOIN (SELECT h.KZ34, h.KZ36, s.* FROM DAKZ4 h JOIN DAKZ15 s ON s.KZ57 = h.KZ32 AND s.KZ53 = h.KZ35 "
                           "WHERE h.KZ35 = ? AND h.KZ31 = 2) a ON a.KZ34 = x.KZ71 AND a.KZ36 <> t.KZ63 "
                           "JOIN DAKZ13 g ON g.KZ109 = a.KZ56 "
                           "WHERE t.KZ58 = ? AND t.KZ60 = '决赛' ORDER BY t.rowid LIMIT 1",
                           {meet, meet, meetName});
    if (r.empty())
        return {};
    const QString cls = reckon::classLabel(r[0]["KZ111"].toInt(), r[0]["KZ55"].toInt(), r[0]["KZ110"].toText());
    d.exec("UPDATE DAKZ12 SET KZ63 = ?, KZ65 = ?, KZ66 = ?, KZ62 = ?, KZ68 = ?, KZ61 = ? WHERE rowid = ?",
           {r[0]["KZ36"].toInt(), r[0]["KZ51"].toText(), r[0]["KZ50"].toText(), r[0]["KZ54"].toInt(), cls, r[0]["KZ107"].toText(),
            r[0]["id"].toInt()});
    return QStringLiteral("%1 %2: this meet's record of %3 now names the runner-up %4")
        .arg(r[0]["KZ59"].toText(), r[0]["KZ122"].toText(), r[0]["KZ65"].toText(), r[0]["KZ51"].toText());
}

// Two athletes of an individual final, second and third, exchange their
// results with the places and points that go with them: the final still
// ranks as the rules give it, on results nobody typed.
QString swappedResults(kz::db::Database &d, int meet)
{
    for (const auto f : d.query(finals(), {meet})) {
        if (f["KZ87"].toInt() != 1)
            continue;
        const auto two = d.query("SELECT rowid AS id, KZ32, KZ36, KZ31, KZ29, KZ38 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 IN (2, 3) "
                                 "AND KZ38 IS NULL ORDER BY KZ31, rowid",
                                 {meet, f["KZ71"].toInt()});
        if (two.size() != 2 || two[0]["KZ31"].toInt() != 2 || two[1]["KZ31"].toInt() != 3 ||
            two[0]["KZ36"].toInt() == two[1]["KZ36"].toInt())
            continue;
        for (int k : {0, 1})
            d.exec("UPDATE DAKZ4 SET KZ36 = ?, KZ31 = ?, KZ29 = ? WHERE rowid = ?",
                   {two[std::size_t(1 - k)]["KZ36"].toInt(), two[std::size_t(1 - k)]["KZ31"].toInt(), two[std::size_t(1 - k)]["KZ29"].toInt(),
                    two[std::size_t(k)]["id"].toInt()});
        return QStringLiteral("final %1: athletes %2 and %3 exchange results %4 and %5")
            .arg(f["KZ71"].toInt())
            .arg(two[0]["KZ32"].toInt())
            .arg(two[1]["KZ32"].toInt())
            .arg(two[0]["KZ36"].toInt())
            .arg(two[1]["KZ36"].toInt());
    }
    return {};
}

// Five entries sharing a place whose points were worked out in floating
// point, S / 5 × 100 rounded down, where the rules' whole-number (S × 100) / 5
// gives one hundredth more.
QString roundedShare(kz::db::Database &d, int meet)
{
    for (const auto f : d.query(finals(), {meet})) {
        const auto place = d.query("SELECT KZ31 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 IS NOT NULL GROUP BY KZ31 "
                                   "HAVING count(DISTINCT KZ30 * 1000 + KZ37) = 5 ORDER BY KZ31 LIMIT 1",
                                   {meet, f["KZ71"].toInt()});
        if (place.empty())
            continue;
        const auto c = d.query("SELECT c.KZ7, c.KZ2 FROM DAKZ1 x JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 WHERE x.KZ71 = ? "
                               "AND x.KZ72 = ?",
                               {f["KZ71"].toInt(), meet});
        const auto list = reckon::pointsList(d, reckon::leading(c[0]["KZ7"].toText()));
        const qint64 sum = reckon::placesSum(list, place.scalar().toInt() - 1, 5);
        const qint64 floored = reckon::floatSharedPoints(sum, 5);
        if (floored == reckon::sharedPoints(sum, 5))
            continue;
        const qint64 less = (reckon::sharedPoints(sum, 5) - floored) * reckon::leading(c[0]["KZ2"].toText());
        d.exec("UPDATE DAKZ4 SET KZ29 = KZ29 - ? WHERE KZ35 = ? AND KZ34 = ? AND KZ31 = ?",
               {less, meet, f["KZ71"].toInt(), place.scalar().toInt()});
        return QStringLiteral("final %1: the five sharing place %2 get %3 points less each (%4 × 100 / 5 in floating point)")
            .arg(f["KZ71"].toInt())
            .arg(place.scalar().toInt())
            .arg(less)
            .arg(sum);
    }
    return {};
}

// An athlete's entry in an individual event moved, once the teachers have
// registered, to the same event's competition of the other sex's group.
QString otherSexEntry(kz::db::Database &d, int meet)
{
    const auto r = d.query(QStringLiteral("SELECT x.rowid AS id, x.KZ84, x.KZ82, o.KZ9 AS other FROM DAKZ3 x "
                                          "JOIN DAKZ16 c ON c.KZ9 = x.KZ82 AND c.KZ3 = x.KZ83") +
                               reckon::sql::competitionGroup + reckon::sql::competitionEvent +
                               " JOIN DAKZ6 h ON h.KZ99 = g.KZ99 AND h.KZ96 = g.KZ96 AND h.KZ105 <> g.KZ105 "
                               "JOIN DAKZ16 o ON o.KZ3 = c.KZ3 AND o.KZ8 = c.KZ8 AND o.KZ11 = h.KZ100 AND o.KZ136 = 0 "
                               "WHERE x.KZ83 = ? AND c.KZ136 = 0 AND k.KZ87 = 1 AND NOT EXISTS(SELECT 1 FROM DAKZ3 y WHERE y.KZ83 = x.KZ83 "
                               "AND y.KZ84 = x.KZ84 AND y.KZ82 = o.KZ9) ORDER BY x.rowid LIMIT 1",
                           {meet});
    if (r.empty())
        return {};
    d.exec("UPDATE DAKZ3 SET KZ82 = ? WHERE rowid = ?", {r[0]["other"].toInt(), r[0]["id"].toInt()});
    return QStringLiteral("athlete %1: his entry in competition %2 moved to competition %3 of the other sex")
        .arg(r[0]["KZ84"].toInt())
        .arg(r[0]["KZ82"].toInt())
        .arg(r[0]["other"].toInt());
}

// Heats 1 and 2 of a round exchanged once the check-in sheets are written:
// each sheet now holds the other heat's entries under its heading.
QString heatHeading(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT KZ34 FROM DAKZ4 WHERE KZ35 = ? AND KZ30 = 2 ORDER BY KZ34 LIMIT 1", {meet});
    if (r.empty())
        return {};
    d.exec("UPDATE DAKZ4 SET KZ30 = 3 - KZ30 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 IN (1, 2)", {meet, r[0]["KZ34"].toInt()});
    return QStringLiteral("round %1: heats 1 and 2 exchanged").arg(r[0]["KZ34"].toInt());
}

// The heats of two rounds of one event in two grade groups exchanged once
// the booklet is written: the same tables, each under the other round's
// title.
QString roundHeading(kz::db::Database &d, int meet)
{
    const auto r = d.query(
        "SELECT a.KZ71 AS one, b.KZ71 AS two FROM DAKZ1 a JOIN DAKZ16 ca ON ca.KZ9 = a.KZ69 AND ca.KZ3 = a.KZ72 "
        "JOIN DAKZ1 b ON b.KZ72 = a.KZ72 AND b.KZ76 = a.KZ76 AND b.KZ71 > a.KZ71 JOIN DAKZ16 cb ON cb.KZ9 = b.KZ69 AND cb.KZ3 = b.KZ72 "
        "AND cb.KZ8 = ca.KZ8 AND cb.KZ11 <> ca.KZ11 AND cb.KZ6 = ca.KZ6 AND cb.KZ136 = 0 "
        "WHERE a.KZ72 = ? AND ca.KZ136 = 0 AND EXISTS(SELECT 1 FROM DAKZ4 h WHERE h.KZ35 = a.KZ72 AND h.KZ34 = a.KZ71) "
        "AND EXISTS(SELECT 1 FROM DAKZ4 h WHERE h.KZ35 = b.KZ72 AND h.KZ34 = b.KZ71) ORDER BY a.KZ71, b.KZ71 LIMIT 1",
        {meet});
    if (r.empty())
        return {};
    d.exec("UPDATE DAKZ4 SET KZ34 = CASE KZ34 WHEN ? THEN ? ELSE ? END WHERE KZ35 = ? AND KZ34 IN (?, ?)",
           {r[0]["one"].toInt(), r[0]["two"].toInt(), r[0]["one"].toInt(), meet, r[0]["one"].toInt(), r[0]["two"].toInt()});
    return QStringLiteral("rounds %1 and %2 exchange their heats").arg(r[0]["one"].toInt()).arg(r[0]["two"].toInt());
}

// The men's and women's competitions of an individual event of a grade group
// exchange their groups once the single-event results are written: each
// table now stands under the other group's heading.
QString groupHeading(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT a.KZ9 AS one, a.KZ11 AS g1, b.KZ9 AS two, b.KZ11 AS g2 FROM DAKZ16 a "
                           "JOIN DAKZ6 ga ON ga.KZ100 = a.KZ11 AND ga.KZ99 = a.KZ3 "
                           "JOIN DAKZ6 gb ON gb.KZ99 = ga.KZ99 AND gb.KZ96 = ga.KZ96 AND gb.KZ105 <> ga.KZ105 "
                           "JOIN DAKZ16 b ON b.KZ3 = a.KZ3 AND b.KZ8 = a.KZ8 AND b.KZ11 = gb.KZ100 AND b.KZ136 = 0 "
                           "JOIN DAKZ2 e ON e.KZ45 = a.KZ8 AND e.KZ44 = a.KZ3 "
                           "JOIN DAKZ8 k ON k.rowid = (SELECT min(rowid) FROM DAKZ8 WHERE KZ88 = e.KZ43) "
                           "WHERE a.KZ3 = ? AND a.KZ136 = 0 AND k.KZ87 = 1 AND ga.KZ105 = 1 "
                           "AND EXISTS(SELECT 1 FROM DAKZ1 x JOIN DAKZ4 h ON h.KZ34 = x.KZ71 AND h.KZ35 = x.KZ72 WHERE x.KZ69 = a.KZ9 "
                           "AND x.KZ72 = a.KZ3 AND x.KZ76 > 1 AND h.KZ31 > 0) "
                           "AND EXISTS(SELECT 1 FROM DAKZ1 x JOIN DAKZ4 h ON h.KZ34 = x.KZ71 AND h.KZ35 = x.KZ72 WHERE x.KZ69 = b.KZ9 "
                           "AND x.KZ72 = b.KZ3 AND x.KZ76 > 1 AND h.KZ31 > 0) ORDER BY a.KZ9 LIMIT 1",
                           {meet});
    if (r.empty())
        return {};
    d.exec("UPDATE DAKZ16 SET KZ11 = ? WHERE KZ3 = ? AND KZ9 = ?", {r[0]["g2"].toInt(), meet, r[0]["one"].toInt()});
    d.exec("UPDATE DAKZ16 SET KZ11 = ? WHERE KZ3 = ? AND KZ9 = ?", {r[0]["g1"].toInt(), meet, r[0]["two"].toInt()});
    return QStringLiteral("competitions %1 and %2 exchange their groups").arg(r[0]["one"].toInt()).arg(r[0]["two"].toInt());
}

// Two classes of a grade, both with athletes, exchange their team leaders
// once the booklet is written: each class's tables in its team lists stand
// under a heading naming the other's leaders. (Not the first classes, whose
// registration forms are read back without leaders.)
QString classHeading(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT a.rowid AS one, b.rowid AS two, a.KZ120, a.KZ119 AS c1, b.KZ119 AS c2 FROM DAKZ5 a "
                           "JOIN DAKZ5 b ON b.KZ118 = a.KZ118 AND b.KZ117 = 1 AND b.KZ120 = a.KZ120 AND b.KZ119 > 1 "
                           "AND b.KZ119 <> a.KZ119 AND ifnull(b.KZ115, '') <> ifnull(a.KZ115, '') "
                           "WHERE a.KZ118 = ? AND a.KZ117 = 1 AND a.KZ119 > 1 "
                           "AND EXISTS(SELECT 1 FROM DAKZ15 x WHERE x.KZ53 = a.KZ118 AND x.KZ56 = a.KZ120 AND x.KZ55 = a.KZ119) "
                           "AND EXISTS(SELECT 1 FROM DAKZ15 x WHERE x.KZ53 = b.KZ118 AND x.KZ56 = b.KZ120 AND x.KZ55 = b.KZ119) "
                           "ORDER BY a.rowid, b.rowid LIMIT 1",
                           {meet});
    if (r.empty())
        return {};
    const auto leaders = [&](qint64 row) { return d.query("SELECT KZ115 FROM DAKZ5 WHERE rowid = ?", {row}).scalar(); };
    const auto one = leaders(r[0]["one"].toInt()), two = leaders(r[0]["two"].toInt());
    d.exec("UPDATE DAKZ5 SET KZ115 = ? WHERE rowid = ?", {two, r[0]["one"].toInt()});
    d.exec("UPDATE DAKZ5 SET KZ115 = ? WHERE rowid = ?", {one, r[0]["two"].toInt()});
    return QStringLiteral("grade %1: classes %2 and %3 exchange their leaders \"%4\" and \"%5\"")
        .arg(r[0]["KZ120"].toInt())
        .arg(r[0]["c1"].toInt())
        .arg(r[0]["c2"].toInt())
        .arg(one.toText(), two.toText());
}

// A grade group of the meet renamed, with its grades and records, once the
// booklet is written: its records table stands under the old name.
QString recordsHeading(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT KZ96 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100 LIMIT 1", {meet});
    if (r.empty())
        return {};
    const QString old = r[0]["KZ96"].toText(), renamed = old + QStringLiteral("部");
    d.exec("UPDATE DAKZ6 SET KZ96 = ? WHERE KZ99 = ? AND KZ96 = ?", {renamed, meet, old});
    d.exec("UPDATE DAKZ17 SET KZ200 = ? WHERE KZ200 = ?", {renamed, old});
    d.exec("UPDATE DAKZ12 SET KZ122 = ? WHERE KZ122 = ?", {renamed, old});
    return QStringLiteral("grade group %1 renamed %2").arg(old, renamed);
}

// A round's start time moved by a minute once the booklet is written: its
// schedule still shows the old one.
QString startTime(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT KZ71, KZ70 FROM DAKZ1 WHERE KZ72 = ? AND KZ70 GLOB '*:[0-5][0-8]' ORDER BY KZ71 LIMIT 1", {meet});
    if (r.empty())
        return {};
    const QString old = r[0]["KZ70"].toText();
    const QString moved = old.left(old.size() - 1) + QChar(old.back().unicode() + 1);
    d.exec("UPDATE DAKZ1 SET KZ70 = ? WHERE KZ72 = ? AND KZ71 = ?", {moved, meet, r[0]["KZ71"].toInt()});
    return QStringLiteral("round %1 starts at %2, not %3").arg(r[0]["KZ71"].toInt()).arg(moved, old);
}

// A competition group's 每人限报 raised by one as the meet is stored: the
// limits checked later are the stored ones, the plan's no longer.
QString changedLimit(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT rowid AS id, KZ96, KZ105, KZ102 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100 LIMIT 1", {meet});
    if (r.empty())
        return {};
    d.exec("UPDATE DAKZ6 SET KZ102 = KZ102 + 1 WHERE rowid = ?", {r[0]["id"].toInt()});
    return QStringLiteral("group %1 sex %2: 每人限报 %3 now %4")
        .arg(r[0]["KZ96"].toText())
        .arg(r[0]["KZ105"].toInt())
        .arg(r[0]["KZ102"].toInt())
        .arg(r[0]["KZ102"].toInt() + 1);
}

// A competition's scoring system changed before its results: its points are
// given, and reckoned again, by the changed system, which the plan does not
// hold.
QString changedScoring(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT c.rowid AS id, c.KZ9, c.KZ7 FROM DAKZ16 c WHERE c.KZ3 = ? AND c.KZ136 = 0 "
                           "AND EXISTS(SELECT 1 FROM DAKZ3 x WHERE x.KZ82 = c.KZ9 AND x.KZ83 = c.KZ3) ORDER BY c.KZ9 LIMIT 1",
                           {meet});
    if (r.empty())
        return {};
    const QString changed = QStringLiteral("%1分制").arg(reckon::leading(r[0]["KZ7"].toText()) + 2);
    d.exec("UPDATE DAKZ16 SET KZ7 = ? WHERE rowid = ?", {changed, r[0]["id"].toInt()});
    return QStringLiteral("competition %1: scored by %2, not %3").arg(r[0]["KZ9"].toInt()).arg(changed, r[0]["KZ7"].toText());
}

// The first round placed in a session starting ten minutes after the
// session does.
QString sessionStart(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT KZ71, KZ70, KZ74 FROM DAKZ1 WHERE KZ72 = ? AND KZ70 GLOB '[0-2][0-9]:[0-4][0-9]' ORDER BY KZ71 LIMIT 1",
                           {meet});
    if (r.empty())
        return {};
    const QString old = r[0]["KZ70"].toText();
    const QString moved = old.left(3) + QString::number(old.mid(3, 1).toInt() + 1) + old.mid(4);
    d.exec("UPDATE DAKZ1 SET KZ70 = ? WHERE KZ72 = ? AND KZ71 = ?", {moved, meet, r[0]["KZ71"].toInt()});
    return QStringLiteral("round %1, the first of session %2: starts at %3, not %4").arg(r[0]["KZ71"].toInt()).arg(r[0]["KZ74"].toInt()).arg(moved, old);
}

// The last heat of a drawn round renumbered one up: heats 1, …, n − 1, n + 1.
QString heatGap(kz::db::Database &d, int meet)
{
    const auto r = d.query("SELECT KZ34, max(KZ30) AS last FROM DAKZ4 WHERE KZ35 = ? GROUP BY KZ34 HAVING max(KZ30) >= 2 ORDER BY KZ34 LIMIT 1",
                           {meet});
    if (r.empty())
        return {};
    const qint64 last = r[0]["last"].toInt();
    d.exec("UPDATE DAKZ4 SET KZ30 = ? WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ?", {last + 1, meet, r[0]["KZ34"].toInt(), last});
    return QStringLiteral("round %1: heat %2 renumbered %3").arg(r[0]["KZ34"].toInt()).arg(last).arg(last + 1);
}

// An entrant of an individual round's smallest heat moved to its largest,
// on the lane after its last: two heats whose sizes differ by two or more.
QString heatSize(kz::db::Database &d, int meet)
{
    for (const auto round : d.query(QStringLiteral("SELECT h.KZ34 FROM DAKZ4 h JOIN DAKZ1 x ON x.KZ71 = h.KZ34 AND x.KZ72 = h.KZ35") +
                                        reckon::sql::roundCompetition + reckon::sql::competitionEvent +
                                        " WHERE h.KZ35 = ? AND k.KZ87 = 1 GROUP BY h.KZ34 HAVING count(DISTINCT h.KZ30) >= 2 ORDER BY h.KZ34",
                                    {meet})) {
        const qint64 id = round["KZ34"].toInt();
        const auto heats = d.query("SELECT KZ30, count(*) AS n, max(KZ37) AS lane FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? GROUP BY KZ30 "
                                   "ORDER BY n, KZ30 DESC",
                                   {meet, id});
        const auto from = heats[0], to = heats[heats.size() - 1];
        if (from["n"].toInt() < 2)
            continue;
        const auto row = d.query("SELECT rowid AS id, KZ32 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? ORDER BY KZ37 LIMIT 1",
                                 {meet, id, from["KZ30"].toInt()});
        d.exec("UPDATE DAKZ4 SET KZ30 = ?, KZ37 = ? WHERE rowid = ?", {to["KZ30"].toInt(), to["lane"].toInt() + 1, row[0]["id"].toInt()});
        return QStringLiteral("round %1: athlete %2 moved from heat %3 of %4 to heat %5 of %6")
            .arg(id)
            .arg(row[0]["KZ32"].toInt())
            .arg(from["KZ30"].toInt())
            .arg(from["n"].toInt())
            .arg(to["KZ30"].toInt())
            .arg(to["n"].toInt());
    }
    return {};
}

// The best class's total in the written total-score document turned into
// 0.5: one wrong total, every rank as it was.
QString classTotal(const QString &document)
{
    namespace detail = kz::word::detail;
    QString total;
    try {
        const auto doc = kz::word::OpenedDocument::open(document);
        if (doc.tables().empty())
            return {};
        const auto &t = doc.tables().front();
        for (int r = 2; r <= t.rows() && total.isEmpty(); ++r)
            if (t.hasCell(r, 4) && t.cellText(r, 4).trimmed() == QLatin1String("1"))
                total = t.cellText(r, 3).trimmed();
        if (total.isEmpty())
            return {};
        auto entries = detail::readPackage(document);
        for (auto &e : entries) {
            if (detail::partKey(e.name) != "word/document.xml")
                continue;
            QString xml = QString::fromStdString(e.data);
            const QRegularExpression cell(QStringLiteral("(<w:t(?:\\s[^>]*)?>)") + QRegularExpression::escape(total) + QStringLiteral("(</w:t>)"));
            const QRegularExpressionMatch m = cell.match(xml);
            if (!m.hasMatch())
                return {};
            xml.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + QStringLiteral("0.5") + m.captured(2));
            e.data = xml.toStdString();
            detail::writePackage(document, entries);
            return QStringLiteral("the total %1 of a class ranked 1 written 0.5").arg(total);
        }
    } catch (const kz::word::Error &) {
    }
    return {};
}

// The written total-score document cut to its first half, as a full disk
// leaves a file: reading it back throws, and the day must end as a failed
// check of its step, never an abort.
QString cutDocument(const QString &document)
{
    QFile file(document);
    const qint64 size = file.size();
    if (size < 2 || !file.resize(size / 2))
        return {};
    return QStringLiteral("the total-score document cut from %1 to %2 bytes").arg(size).arg(size / 2);
}

// Work on the calling thread: ms of its own CPU time, however busy the
// machine (a plant that slept would be no work at all).
void work(double ms)
{
    const auto cpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    static std::atomic<unsigned> sink{0};
    unsigned x = 1;
    for (const double until = cpu() + ms; cpu() < until;)
        for (int i = 0; i < 10000; ++i)
            x = x * 1664525u + 1013904223u;
    sink += x;
}

// The numbering held up past its limit: the figure's line must fail the day.
QString slowNumbering(kz::db::Database &, int)
{
    work(1000);
    return QStringLiteral("the numbering held up by 1000 ms of work");
}

// A store that syncs twice: after every stored result a row of the meet is
// changed and changed back in a transaction of its own (SQLite writes
// nothing for a row written unchanged). The results' syncs must pass their
// bound, whatever the disk's speed.
QString syncedTwice(kz::db::Database &d, int meet)
{
    const auto row = d.query("SELECT min(rowid) FROM DAKZ4 WHERE KZ35 = ?", {meet}).scalar().toInt();
    d.exec("UPDATE DAKZ4 SET KZ35 = KZ35 + 1000000 WHERE rowid = ?", {row});
    d.exec("UPDATE DAKZ4 SET KZ35 = KZ35 - 1000000 WHERE rowid = ?", {row});
    return QStringLiteral("a row of the meet written again after every stored result");
}

// A store that works longer: 25 ms more work at every stored result. The
// results' CPU time must pass its limit, however slow the disk's syncs
// make the step.
QString slowStore()
{
    work(25);
    return QStringLiteral("25 ms more work at every stored result");
}

// A store that writes more: 128 KB of fresh bytes in a row of a table of
// its own, in the result's transaction, so that the sync the result waits
// for anyway waits for them too. The results' bytes must pass their bound.
QString bulkyStore(kz::db::Database &d, int)
{
    d.exec("CREATE TABLE IF NOT EXISTS meetday_bulk (id INTEGER PRIMARY KEY, bytes BLOB)");
    d.exec("INSERT OR REPLACE INTO meetday_bulk (id, bytes) VALUES (1, randomblob(131072))");
    return QStringLiteral("128 KB more written in every stored result's transaction");
}

// A web server that works longer: 30 ms more work on the server's thread
// for every class page it serves. The registration's CPU time must pass
// its limit, though the teacher waiting for the page does no work meanwhile
// and other threads wait for their syncs.
QString slowClassPage()
{
    work(30);
    return QStringLiteral("30 ms more work on the web server's thread for every class page");
}

// A fault: how to plant it, and where (see plantStep); a fault of a written
// document is planted in its file.
// A fault of work alone, on whichever thread it is planted, touches no data
// file.
struct Plant {
    std::function<QString(kz::db::Database &, int)> make;
    const char *step = "results";
    std::function<QString(const QString &document)> edit = {};
    std::function<QString()> work = {};
};

const std::map<QString, Plant> &plants()
{
    static const std::map<QString, Plant> all{
        {QStringLiteral("non-qualifier"), {nonQualifier}},
        {QStringLiteral("heat-deal"), {heatDeal}},
        {QStringLiteral("combined-total"), {combinedTotal}},
        {QStringLiteral("split-share"), {splitShare}},
        {QStringLiteral("doubled-points"), {doubledPoints}},
        {QStringLiteral("unplaced-winner"), {unplacedWinner}},
        {QStringLiteral("over-limit"), {overLimit}},
        {QStringLiteral("swapped-names"), {swappedNames, "check-in sheets"}},
        {QStringLiteral("changed-result"), {changedResult, "single-event results"}},
        {QStringLiteral("slow-numbering"), {slowNumbering, "numbering"}},
        {QStringLiteral("synced-twice"), {syncedTwice, "each result"}},
        {QStringLiteral("slow-store"), {{}, "each result", {}, slowStore}},
        {QStringLiteral("bulky-store"), {bulkyStore, "within each result"}},
        {QStringLiteral("slow-class-page"), {{}, "each class page", {}, slowClassPage}},
        {QStringLiteral("false-record"), {falseRecord}},
        {QStringLiteral("unmarked-record"), {unmarkedRecord}},
        {QStringLiteral("runner-up-record"), {runnerUpRecord}},
        {QStringLiteral("swapped-results"), {swappedResults}},
        {QStringLiteral("rounded-share"), {roundedShare}},
        {QStringLiteral("other-sex-entry"), {otherSexEntry, "registration"}},
        {QStringLiteral("heat-heading"), {heatHeading, "check-in sheets"}},
        {QStringLiteral("round-heading"), {roundHeading, "order booklet"}},
        {QStringLiteral("group-heading"), {groupHeading, "single-event results"}},
        {QStringLiteral("start-time"), {startTime, "order booklet"}},
        {QStringLiteral("class-heading"), {classHeading, "order booklet"}},
        {QStringLiteral("records-heading"), {recordsHeading, "order booklet"}},
        {QStringLiteral("changed-limit"), {changedLimit, "meet"}},
        {QStringLiteral("changed-scoring"), {changedScoring, "numbering"}},
        {QStringLiteral("session-start"), {sessionStart, "schedule"}},
        {QStringLiteral("heat-gap"), {heatGap, "draw"}},
        {QStringLiteral("heat-size"), {heatSize, "draw"}},
        {QStringLiteral("class-total"), {{}, "total-score document", classTotal}},
        {QStringLiteral("cut-document"), {{}, "total-score document", cutDocument}}};
    return all;
}

}  // namespace

QStringList plantKinds()
{
    QStringList out;
    for (const auto &[kind, f] : plants())
        out << kind;
    return out;
}

QString plantStep(const QString &kind)
{
    const auto it = plants().find(kind);
    return QString::fromLatin1(it == plants().end() ? Plant().step : it->second.step);
}

bool plant(Day &day, const QString &kind, const QString &document)
{
    // The command line takes known faults alone.
    const Plant &p = plants().at(kind);
    QString done;
    if (p.work)
        done = p.work();
    else {
        // A fault of several rows goes in whole or not at all.
        kz::db::Transaction transaction(day.d);
        done = p.edit ? p.edit(document) : p.make(day.d, day.meet);
        if (done.isEmpty())
            return day.check(QStringLiteral("planting"), QStringLiteral("the fault is planted"),
                             {QStringLiteral("%1: nothing in the day to plant it in").arg(kind)});
        transaction.commit();
    }
    // One planted again and again is told once.
    if (day.planted++ == 0)
        std::printf("  planted %s: %s\n", qPrintable(kind), qPrintable(done));
    return true;
}

}  // namespace meetday
