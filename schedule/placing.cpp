/*
 * Turns the texts of a waiting row into a stored round, and answers what a round or competition
 * already holds before it is changed or removed. The pure helpers read leading numbers from the
 * cells and derive the heat count and the qualifiers text. placeRound joins these with a start
 * time computed from the rounds already in the session and inserts one DAKZ1 row. Functions that
 * write open a transaction and commit as their last database step, so leaving early stores
 * nothing.
 */
#include "schedule/placing.h"

#include "core/meetdata.h"
#include "core/numtext.h"
#include "schedule/lists.h"
#include "schedule/sqlparts.h"
#include "schedule/starttime.h"

#include <algorithm>
#include <cmath>

namespace kz::schedule {

namespace {

// Small counts written by the schedule and the wizard; no box for them.
int leadingCount(QString text)
{
    kz::Problems ignored;
    return Module1::headnum(text, ignored);
}

using sql::heldResult;

QStringList labelsOf(kz::db::Database &d, int meet, const std::vector<int> &rounds)
{
    QStringList labels;
    for (const int round : rounds) {
        // A round without a label is still listed, by its number, so the list never hides a round
        // that holds results.
        const QString label = roundLabel(d, meet, round);
        labels << (label.isEmpty() ? QString::number(round) : label);
    }
    return labels;
}

}  // namespace

WaitingItem WaitingItem::fromCells(const QStringList &cells)
{
    // value() gives an empty string for an index past the end, so a short row yields empty fields.
    return {cells.value(waiting::Label),     cells.value(waiting::Type),     cells.value(waiting::Competition),
            cells.value(waiting::Qualifiers), cells.value(waiting::MinusOne), cells.value(waiting::HeatSize)};
}

int heatSizeOf(const WaitingItem &item)
{
    // The result can still be 0 when neither text starts with a number; heatCount then makes one
    // heat.
    const int p = leadingCount(item.heatSize);
    return p != 0 ? p : leadingCount(item.qualifiers);
}

int heatCount(int entrants, int heatSize)
{
    // This also keeps a zero heat size away from the division below, and gives one heat for no
    // entrants.
    if (heatSize <= 0 || heatSize >= entrants)
        return 1;
    // Rounds up in integers: 17 entrants in heats of 8 give 24 / 8 = 3, and 16 give 23 / 8 = 2.
    return (entrants + heatSize - 1) / heatSize;
}

QString entrantsAndHeats(const QString &entrants, int heats)
{
    return entrants + QLatin1Char('/') + QString::number(heats) + QStringLiteral("组");
}

QString qualifiersOrPlaces(const WaitingItem &item, int entrants)
{
    // "8人" with 12 entrants is returned unchanged. "6名" with 4 entrants becomes "4名", or "3名" for
    // a direct final whose minusOne cell is filled. "0名" becomes "1名" whatever the entrants.
    const int n = leadingCount(item.qualifiers);
    if (n >= 1 && n < entrants)
        return item.qualifiers;
    // Never below one: also the competition's own "0名" or empty text. A text
    // without a unit word takes the round's own.
    const QString last = item.qualifiers.right(1);
    // The unit is just the last character of the text, so "12" has none and takes the one for the
    // round's type.
    const QString unit = !last.isEmpty() && !last.at(0).isDigit()
                             ? last
                             : (item.type.trimmed() == QLatin1String("1") ? QStringLiteral("人") : QStringLiteral("名"));
    const bool fewer = item.type.trimmed() == QLatin1String("3") && !item.minusOne.isEmpty();
    const int m = n < 1 ? 1 : std::max(1, fewer ? entrants - 1 : entrants);
    return QString::number(m) + unit;
}

std::optional<CompetitionRef> findCompetition(kz::db::Database &d, int meet, const QString &id)
{
    if (!Module1::isNumericText(id))
        return std::nullopt;
    // The value is tested as a double before the cast: "3.5" is no id, and a number beyond int's
    // range must not reach the conversion.
    const double v = Module1::numericValue(id);
    if (std::trunc(v) != v || std::fabs(v) > 1e9)
        return std::nullopt;
    const auto c = kz::meetdata::competitionFacts(d, meet, static_cast<int>(v));
    if (!c)
        return std::nullopt;
    return CompetitionRef{c->competition.id, c->competition.group, c->competition.combined};
}

bool combinedHasRound(kz::db::Database &d, int meet, int group, int combined)
{
    return !kz::meetdata::componentRounds(d, meet, group, combined).empty();
}

QStringList competitionResults(kz::db::Database &d, int meet, int competition)
{
    std::vector<int> rounds;
    // The heldResult fragment names its columns through the alias h, so every query using it must
    // call the heat table h. EXISTS lists a round once, however many of its heat rows hold
    // results.
    for (const auto r : d.query(QStringLiteral("SELECT r.KZ71 FROM DAKZ1 r WHERE r.KZ72 = ? AND r.KZ69 = ?"
                                               " AND EXISTS(SELECT 1 FROM DAKZ4 h WHERE h.KZ35 = r.KZ72"
                                               " AND h.KZ34 = r.KZ71 AND ") +
                                    QLatin1String(heldResult) + QStringLiteral(") ORDER BY r.KZ71"),
                                {meet, competition}))
        rounds.push_back(static_cast<int>(r["KZ71"].toInt()));
    return labelsOf(d, meet, rounds);
}

QStringList combinedResults(kz::db::Database &d, int meet, int group, int combined)
{
    std::vector<int> rounds;
    for (const auto &f : kz::meetdata::componentRounds(d, meet, group, combined))
        if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ4 h WHERE h.KZ35 = ? AND h.KZ34 = ? AND ") +
                         QLatin1String(heldResult) + QStringLiteral(" LIMIT 1"),
                     {meet, f.round.id})
                 .empty())
            rounds.push_back(f.round.id);
    // Sorted by round id to match the order competitionResults gets from its query.
    std::stable_sort(rounds.begin(), rounds.end());
    return labelsOf(d, meet, rounds);
}

Dropped dropPreliminaries(kz::db::Database &d, int meet, int competition, bool finalWaiting)
{
    kz::db::Transaction t(d);
    Dropped outcome = Dropped::FinalWaiting;
    if (!finalWaiting) {
        // Only a final of type 2 is turned. A second call finds type 3 and reports NoFinal.
        const int turned = d.exec(QStringLiteral("UPDATE DAKZ1 SET KZ76 = 3 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = 2"),
                                  {meet, competition});
        // Leaves before the update of DAKZ16, so a competition without a placed final keeps its
        // preliminary texts.
        if (turned == 0)
            return Dropped::NoFinal;
        outcome = Dropped::PlacedFinalTurned;
    }
    d.exec(QStringLiteral("UPDATE DAKZ16 SET KZ1 = '', KZ10 = '' WHERE KZ3 = ? AND KZ9 = ?"), {meet, competition});
    t.commit();
    return outcome;
}

Placed placeRound(kz::db::Database &d, int meet, const WaitingItem &item, const QString &entrants, int session)
{
    const int j = leadingCount(entrants);
    kz::db::Transaction t(d);
    // Must run before the insert, or the new round would itself count as one already in the
    // session.
    const StartTime start = newRoundStart(d, meet, item.competition, session);
    if (start.pastMidnight)
        return {0, false, true};
    // The id is taken inside the transaction that also inserts the row, so the two steps stand or
    // fall together.
    const int round = static_cast<int>(d.nextId("DAKZ1", "KZ71", "KZ72", meet));
    // With entrants "17人", heat size "8道" and qualifiers "8人", the row stores "8人" and "17人/3组".
    d.exec(QStringLiteral("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76)"
                          " VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
           {static_cast<qint64>(Module1::numericValue(item.competition)), start.time, round, meet,
            qualifiersOrPlaces(item, j), session, entrantsAndHeats(entrants, heatCount(j, heatSizeOf(item))),
            static_cast<qint64>(Module1::numericValue(item.type))});
    t.commit();
    return {round, start.badId};
}

RoundContents roundContents(kz::db::Database &d, int meet, int round)
{
    // An aggregate without GROUP BY returns one row even when nothing matches, so r[0] exists. SUM
    // over no rows is NULL, which COALESCE turns into 0.
    const auto r = d.query(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(") + QLatin1String(heldResult) +
                               QStringLiteral("), 0) AS results FROM DAKZ4 h WHERE h.KZ35 = ? AND h.KZ34 = ?"),
                           {meet, round});
    return {r[0]["n"].toInt() > 0, r[0]["results"].toInt() > 0};
}

void removeRound(kz::db::Database &d, int meet, int round)
{
    kz::db::Transaction t(d);
    // Heat rows point to their round by meet and round id. Deleting both in one transaction keeps
    // them from outliving it, where a later round given the same id would pick them up.
    d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?"), {meet, round});
    d.exec(QStringLiteral("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ71 = ?"), {meet, round});
    t.commit();
}

}  // namespace kz::schedule
