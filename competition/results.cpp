/*
 * Writes a result or a status mark to an athlete's heat row, or to the whole lane in a team event.
 * Both store functions work the same way: they open a transaction, refuse a closed meet, find the
 * athlete's heat and lane with laneOf(), and then build an UPDATE whose condition and parameters
 * come from rowsOf() and rowParams(). Those two must agree on the number and order of placeholders
 * for each value of team.
 */
#include "competition/results.h"

#include <optional>

namespace kz::competition {

namespace {

struct Lane {
    qint64 heat = 0;
    qint64 lane = 0;
};

std::optional<Lane> laneOf(kz::db::Database &d, int meet, int round, int athlete)
{
    // Should the athlete have several rows in the round, the oldest by rowid decides the heat and
    // lane.
    const auto r = d.query(QStringLiteral("SELECT KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?"
                                          " ORDER BY rowid LIMIT 1"),
                           {meet, round, athlete});
    if (r.empty())
        return std::nullopt;
    return Lane{r[0]["KZ30"].toInt(), r[0]["KZ37"].toInt()};
}

// The rows an update reaches: the athlete's own, and in a team event every
// row of the same heat and lane.
QString rowsOf(bool team)
{
    return team ? QStringLiteral(" WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?")
                : QStringLiteral(" WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?");
}

kz::db::Params rowParams(bool team, int meet, int round, int athlete, const Lane &l)
{
    if (team)
        return {meet, round, l.heat, l.lane};
    return {meet, round, athlete};
}

}  // namespace

Stored storeResult(kz::db::Database &d, int meet, const ResultInput &in)
{
    kz::db::Transaction t(d);
    if (meetClosed(d, meet))
        return Stored::Closed;
    const auto lane = laneOf(d, meet, in.round, in.athlete);
    if (!lane)
        return Stored::NoRow;
    const bool team = in.entryForm > 1;
    kz::db::Value result, flag, points;
    QString sets;
    // A value of 0 clears the result and the place together and adds no placeholder, while 1234 is
    // bound to KZ36 and leaves KZ31 alone.
    if (in.value < 1)
        sets = QStringLiteral("KZ36 = NULL, KZ31 = NULL, ");
    else {
        sets = QStringLiteral("KZ36 = ?, ");
        result = in.value;
    }
    if (in.recordFlag >= 1) {
        flag = in.recordFlag;
        // Bonuses are given in whole points and stored in hundredths, so a bonus of 5 becomes 500.
        // A component of a combined event, or a bonus of 0, leaves points unset although the flag
        // is still written.
        const int bonus = (in.recordFlag == 1 ? in.equalBonus : in.breakBonus) * 100;
        if (in.combinedEvent == 0 && bonus > 0)
            points = bonus;
    }
    // The parameters must follow the placeholders in the text: the value only if sets has one for
    // it, then flag, points and the row's keys.
    kz::db::Params params;
    if (in.value >= 1)
        params.push_back(result);
    params.push_back(flag);
    params.push_back(points);
    for (auto &p : rowParams(team, meet, in.round, in.athlete, *lane))
        params.push_back(p);
    d.exec(QStringLiteral("UPDATE DAKZ4 SET ") + sets + QStringLiteral("KZ38 = ?, KZ29 = ?") + rowsOf(team), params);

    if (in.roundType == 2 && in.recordFlag > 0) {
        // The record now stands in the final: the preliminary's flag and bonus go.
        const auto pre = d.query(
            QStringLiteral("SELECT h.KZ34, h.KZ30, h.KZ37 FROM DAKZ4 h JOIN DAKZ1 r ON r.KZ71 = h.KZ34 AND r.KZ72 = h.KZ35"
                           " WHERE h.KZ35 = ? AND h.KZ32 = ? AND h.KZ38 > 0 AND r.KZ76 = 1"
                           " AND r.KZ69 = (SELECT KZ69 FROM DAKZ1 WHERE KZ72 = ? AND KZ71 = ? ORDER BY rowid LIMIT 1)"
                           " ORDER BY h.rowid LIMIT 1"),
            {meet, in.athlete, meet, in.round});
        // The lane is cleared by heat and lane even for a single athlete, so in a team event all
        // rows of the preliminary lane lose flag and bonus together.
        if (!pre.empty())
            d.exec(QStringLiteral("UPDATE DAKZ4 SET KZ29 = NULL, KZ38 = NULL"
                                  " WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?"),
                   {meet, pre[0]["KZ34"], pre[0]["KZ30"], pre[0]["KZ37"]});
    }
    t.commit();
    return Stored::Done;
}

Stored storeStatus(kz::db::Database &d, int meet, const QString &mark, int round, int athlete, int entryForm)
{
    kz::db::Transaction t(d);
    if (meetClosed(d, meet))
        return Stored::Closed;
    const auto lane = laneOf(d, meet, round, athlete);
    if (!lane)
        return Stored::NoRow;
    const bool team = entryForm > 1;
    kz::db::Params params;
    QString sql;
    if (mark.isEmpty()) {
        sql = QStringLiteral("UPDATE DAKZ4 SET KZ33 = NULL");
    } else {
        sql = QStringLiteral("UPDATE DAKZ4 SET KZ33 = ?, KZ31 = NULL, KZ29 = NULL, KZ38 = NULL");
        // The mark has to come before the row keys because its placeholder stands in the SET part.
        params.push_back(mark);
    }
    for (auto &p : rowParams(team, meet, round, athlete, *lane))
        params.push_back(p);
    d.exec(sql + rowsOf(team), params);
    t.commit();
    return Stored::Done;
}

}  // namespace kz::competition
