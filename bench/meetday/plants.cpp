// Known faults planted in the day's data file, so that a run shows its
// checks catching each: `meetday --plant KIND` fails with the check that
// caught it. Most are planted after the results (the results' checks and the
// limits run, nothing after them); two once a document is written, before it
// is read back, and one holds up a timed step (the day then runs on through
// the documents).
#include "meetday.h"

#include <QThread>

#include <cstdio>
#include <functional>
#include <map>

namespace meetday {

namespace {

// The finals of the meet's own competitions (no combined-event component),
// with entry form and sort direction of their event.
const char *kFinals = "SELECT x.KZ71, x.KZ69, x.KZ76, k.KZ87, k.KZ85 FROM DAKZ1 x JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 "
                      "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 "
                      "JOIN DAKZ8 k ON k.rowid = (SELECT min(rowid) FROM DAKZ8 WHERE KZ88 = e.KZ43) "
                      "WHERE x.KZ72 = ? AND x.KZ76 IN (2, 3) AND c.KZ136 = 0 ORDER BY x.KZ71";

// A final after preliminaries holding one athlete the preliminary did not
// qualify: the worst of those left out takes a finalist's row.
QString nonQualifier(kz::db::Database &d, int meet)
{
    for (const auto f : d.query(kFinals, {meet})) {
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
    for (const auto f : d.query(kFinals, {meet})) {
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
    for (const auto f : d.query(kFinals, {meet}))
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
    for (const auto f : d.query(kFinals, {meet})) {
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
    const auto c = d.query("SELECT c.KZ9 FROM DAKZ16 c JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 "
                           "JOIN DAKZ8 k ON k.rowid = (SELECT min(rowid) FROM DAKZ8 WHERE KZ88 = e.KZ43) "
                           "WHERE c.KZ3 = ? AND c.KZ11 = ? AND c.KZ136 = 0 AND k.KZ87 = 1 AND NOT EXISTS(SELECT 1 FROM DAKZ3 x "
                           "WHERE x.KZ83 = c.KZ3 AND x.KZ82 = c.KZ9 AND x.KZ84 = ?) ORDER BY c.KZ9",
                           {meet, a[0]["KZ100"].toInt(), a[0]["KZ57"].toInt()});
    const qint64 has = d.query("SELECT count(*) FROM DAKZ3 x JOIN DAKZ16 c ON c.KZ9 = x.KZ82 AND c.KZ3 = x.KZ83 JOIN DAKZ2 e "
                               "ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 JOIN DAKZ8 k ON k.rowid = (SELECT min(rowid) FROM DAKZ8 "
                               "WHERE KZ88 = e.KZ43) WHERE x.KZ83 = ? AND x.KZ84 = ? AND k.KZ87 = 1",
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

// The numbering held up past its limit: the figure's line must fail the day.
QString slowNumbering(kz::db::Database &, int)
{
    QThread::msleep(1000);
    return QStringLiteral("the numbering held up 1000 ms");
}

const std::map<QString, std::function<QString(kz::db::Database &, int)>> &plants()
{
    static const std::map<QString, std::function<QString(kz::db::Database &, int)>> all{
        {QStringLiteral("non-qualifier"), nonQualifier},     {QStringLiteral("combined-total"), combinedTotal},
        {QStringLiteral("split-share"), splitShare},         {QStringLiteral("doubled-points"), doubledPoints},
        {QStringLiteral("unplaced-winner"), unplacedWinner}, {QStringLiteral("over-limit"), overLimit},
        {QStringLiteral("swapped-names"), swappedNames},     {QStringLiteral("changed-result"), changedResult},
        {QStringLiteral("slow-numbering"), slowNumbering}};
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
    if (kind == QLatin1String("swapped-names"))
        return QStringLiteral("check-in sheets");
    if (kind == QLatin1String("changed-result"))
        return QStringLiteral("single-event results");
    if (kind == QLatin1String("slow-numbering"))
        return QStringLiteral("numbering");
    return QStringLiteral("results");
}

bool plant(Day &day, const QString &kind)
{
    const auto it = plants().find(kind);
    const QString done = it == plants().end() ? QString() : it->second(day.d, day.meet);
    if (done.isEmpty())
        return day.check(QStringLiteral("planting"), QStringLiteral("the fault is planted"),
                         {QStringLiteral("%1: %2").arg(kind, it == plants().end() ? QStringLiteral("no such fault; known: ") + plantKinds().join(QStringLiteral(", "))
                                                                                  : QStringLiteral("nothing in the day to plant it in"))});
    std::printf("  planted %s: %s\n", qPrintable(kind), qPrintable(done));
    return true;
}

}  // namespace meetday
