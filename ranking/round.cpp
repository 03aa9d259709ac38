#include "ranking/round.h"

#include "core/numtext.h"
#include "core/records.h"

namespace kz::ranking {

namespace {

int numberIn(const kz::db::Value &v)
{
    QString text = v.toText();
    kz::Problems ignored;  // a number too big for a setting counts as none
    return Module1::headnum(text, ignored);
}

}  // namespace

QString meetName(kz::db::Database &d, int meet)
{
    return d.query("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1", {meet}).scalar().toText();
}

std::optional<RoundParams> roundParams(kz::db::Database &d, int meet, int round)
{
    const auto r = d.query(
        "SELECT r.KZ71, r.KZ73, r.KZ76, c.KZ5, c.KZ7, c.KZ2, c.KZ136, g.KZ96, g.KZ101, g.KZ104, g.KZ105, "
        "e.KZ43, k.KZ87, k.KZ89, k.KZ85, k.KZ95 "
        "FROM DAKZ1 r JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72 "
        "JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = r.KZ72 "
        "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = r.KZ72 "
        "JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
        "WHERE r.KZ72 = ? AND r.KZ71 = ? ORDER BY r.rowid LIMIT 1",
        {meet, round});
    if (r.empty())
        return std::nullopt;
    const auto row = r[0];
    RoundParams p;
    p.round = round;
    p.entryForm = static_cast<int>(row["KZ87"].toInt());
    p.type = static_cast<int>(row["KZ76"].toInt());
    p.places = numberIn(row["KZ73"]);
    p.oneFewer = !row["KZ5"].isEmpty();
    p.equalBonus = numberIn(row["KZ101"]);
    p.breakBonus = numberIn(row["KZ104"]);
    p.scoring = numberIn(row["KZ7"]);
    p.multiplier = numberIn(row["KZ2"]);
    p.tieRule = numberIn(row["KZ89"]);
    p.sortDirection = static_cast<int>(row["KZ85"].toInt());
    p.heatRule = static_cast<int>(row["KZ95"].toInt());
    p.combined = static_cast<int>(row["KZ136"].toInt());

    // The record a result must equal or beat.
    const auto rec = kz::records::currentRecord(
        d, {row["KZ43"].toText(), row["KZ96"].toText(), static_cast<int>(row["KZ105"].toInt()), p.entryForm == 3},
        p.type == 1, meetName(d, meet), p.sortDirection == 2);
    if (!rec.empty())
        p.currentRecord = rec[0]["KZ63"].toInt();
    return p;
}

}  // namespace kz::ranking
