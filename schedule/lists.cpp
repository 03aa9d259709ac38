#include "schedule/lists.h"

#include "core/meetstore.h"

#include <algorithm>

namespace kz::schedule {

namespace {

// The joins every list makes: a competition of the meet with its group, its
// meet event and the catalogue event of that name.
const char *const competitionJoins = " JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = c.KZ3"
                                     " JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3"
                                     " JOIN DAKZ8 k ON k.KZ88 = e.KZ43";

// The combined event's name in brackets for a component (first match of the
// meet's combined events), else nothing.
QString bracket(const std::vector<QStringList> &combined, qint64 of)
{
    if (of <= 0)
        return QString();
    const QString id = QString::number(of);
    for (const QStringList &c : combined)
        if (c.size() > 1 && c[1] == id)
            return QLatin1Char('[') + c[0] + QLatin1Char(']');
    return QString();
}

QString roundWord(int type) { return type == Preliminary ? QStringLiteral("预赛") : QStringLiteral("决赛"); }

// The waiting list's sex word: a mixed team of a men's group has none; any
// group that is not a men's group reads as the women's.
QString waitingSexWord(qint64 sex, qint64 entryForm)
{
    if (sex == 1)
        return entryForm == 3 ? QString() : QStringLiteral("男子组");
    return QStringLiteral("女子组");
}

QString scheduledSexWord(qint64 sex, qint64 entryForm)
{
    if (entryForm >= 3)
        return QString();
    return sex == 1 ? QStringLiteral("男子组") : QStringLiteral("女子组");
}

QString scheduledLabel(const kz::db::Row &row, const std::vector<QStringList> &combined)
{
    const int type = static_cast<int>(row["KZ76"].toInt());
    return row["KZ96"].toText() + row["KZ43"].toText() + bracket(combined, row["KZ136"].toInt()) +
           scheduledSexWord(row["KZ105"].toInt(), row["KZ87"].toInt()) + roundWord(type);
}

const char *const scheduledColumns =
    "SELECT r.KZ71, r.KZ69, r.KZ70, r.KZ73, r.KZ75, r.KZ76, c.KZ4, c.KZ5, c.KZ6, c.KZ10, c.KZ136,"
    " g.KZ96, g.KZ105, e.KZ43, k.KZ87 FROM DAKZ1 r"
    " JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72";

}  // namespace

std::vector<QStringList> waitingRounds(kz::db::Database &d, int meet, int kind, const Progress &progress)
{
    const auto combined = kz::meetstore::combinedEvents(d, meet);
    const auto rows = d.query(
        QStringLiteral("SELECT c.KZ9, c.KZ1, c.KZ4, c.KZ5, c.KZ6, c.KZ10, c.KZ136, g.KZ96, g.KZ105, e.KZ43, k.KZ87,"
                       " EXISTS(SELECT 1 FROM DAKZ1 r WHERE r.KZ72 = c.KZ3 AND r.KZ69 = c.KZ9) AS anyRound,"
                       " EXISTS(SELECT 1 FROM DAKZ1 r WHERE r.KZ72 = c.KZ3 AND r.KZ69 = c.KZ9 AND r.KZ76 = 1)"
                       "  AS preliminary,"
                       " EXISTS(SELECT 1 FROM DAKZ1 r WHERE r.KZ72 = c.KZ3 AND r.KZ69 = c.KZ9 AND r.KZ76 IN (2, 3))"
                       "  AS final"
                       " FROM DAKZ16 c") +
            QLatin1String(competitionJoins) + QStringLiteral(" WHERE c.KZ3 = ? AND k.KZ86 = ? ORDER BY c.KZ9, c.rowid"),
        {meet, kind});

    std::vector<QStringList> out;
    const auto add = [&](const kz::db::Row &row, int type) {
        const QString label = row["KZ96"].toText() + row["KZ43"].toText() +
                              (type == DirectFinal ? bracket(combined, row["KZ136"].toInt()) : QString()) +
                              waitingSexWord(row["KZ105"].toInt(), row["KZ87"].toInt()) + roundWord(type);
        out.push_back({label, QString::number(type), row["KZ9"].toText(),
                       (type == Preliminary ? row["KZ10"] : row["KZ4"]).toText(), row["KZ5"].toText(),
                       row["KZ6"].toText()});
    };
    const double total = static_cast<double>(rows.size());
    std::size_t done = 0;
    for (const auto row : rows) {
        if (row["KZ1"].isEmpty()) {
            if (row["anyRound"].toInt() == 0)
                add(row, DirectFinal);
        } else {
            if (row["preliminary"].toInt() == 0)
                add(row, Preliminary);
            if (row["final"].toInt() == 0)
                add(row, FinalAfterPreliminaries);
        }
        if (progress)
            progress(static_cast<double>(++done) / total);
    }
    sortWaiting(out);
    return out;
}

std::vector<QStringList> scheduledRounds(kz::db::Database &d, int meet, int kind, int session,
                                         const Progress &progress)
{
    const auto combined = kz::meetstore::combinedEvents(d, meet);
    const auto rows = d.query(QLatin1String(scheduledColumns) + QLatin1String(competitionJoins) +
                                  QStringLiteral(" WHERE r.KZ72 = ? AND k.KZ86 = ? AND r.KZ74 = ?"
                                                 " ORDER BY r.KZ71, r.rowid"),
                              {meet, kind, session});
    std::vector<QStringList> out;
    out.reserve(rows.size());
    const double total = static_cast<double>(rows.size());
    for (const auto row : rows) {
        const int type = static_cast<int>(row["KZ76"].toInt());
        out.push_back({scheduledLabel(row, combined), row["KZ75"].toText(), row["KZ73"].toText(),
                       row["KZ70"].toText(), row["KZ76"].toText(), row["KZ69"].toText(), row["KZ71"].toText(),
                       (type == Preliminary ? row["KZ10"] : row["KZ4"]).toText(), row["KZ5"].toText(),
                       row["KZ6"].toText()});
        if (progress)
            progress(static_cast<double>(out.size()) / total);
    }
    return out;
}

QStringList waitingFromScheduled(const QStringList &s)
{
    QStringList w;
    for (int c : {scheduled::Label, scheduled::Type, scheduled::Competition, scheduled::Qualifiers,
                  scheduled::MinusOne, scheduled::HeatSize})
        w << s.value(c);
    return w;
}

void sortWaiting(std::vector<QStringList> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) {
        const double ta = a.value(waiting::Type).toDouble(), tb = b.value(waiting::Type).toDouble();
        if (ta != tb)
            return ta < tb;
        return a.value(waiting::Competition).toDouble() < b.value(waiting::Competition).toDouble();
    });
}

QString roundLabel(kz::db::Database &d, int meet, int round)
{
    const auto rows = d.query(QLatin1String(scheduledColumns) + QLatin1String(competitionJoins) +
                                  QStringLiteral(" WHERE r.KZ72 = ? AND r.KZ71 = ? ORDER BY r.rowid LIMIT 1"),
                              {meet, round});
    if (rows.empty())
        return QString();
    return scheduledLabel(rows[0], kz::meetstore::combinedEvents(d, meet));
}

}  // namespace kz::schedule
