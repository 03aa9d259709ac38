#include "competition/choosers.h"

#include "core/numtext.h"
#include "core/settingsrows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace kz::competition {

std::vector<CombinedEvent> combinedEvents(kz::db::Database &d, int meet)
{
    std::vector<CombinedEvent> out;
    for (const auto row : d.query(QStringLiteral("SELECT e.KZ43, e.KZ45 FROM DAKZ2 e JOIN DAKZ8 k ON k.KZ88 = e.KZ43"
                                                 " WHERE e.KZ44 = ? AND k.KZ86 = 3 ORDER BY e.rowid"),
                                  {meet}))
        out.push_back({row["KZ43"].toText(), int(row["KZ45"].toInt())});
    return out;
}

std::optional<int> startMinutes(const QString &time)
{
    const QStringList parts = time.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    bool okH = false, okM = false;
    const int h = parts[0].toInt(&okH);
    const int m = parts[1].toInt(&okM);
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
        return std::nullopt;
    return h * 60 + m;
}

namespace {

qint16 head(const kz::db::Value &v, kz::Problems &problems)
{
    QString t = v.toText();
    return Module1::headnum(t, problems);
}

Params paramsOf(const kz::db::Row &row, int category, kz::Problems &problems)
{
    Params p{};
    p[RoundId] = qint16(category == 3 ? row["KZ100"].toInt() : row["KZ71"].toInt());
    p[Category] = qint16(category);
    p[EntryForm] = qint16(row["KZ87"].toInt());
    p[RoundType] = qint16(row["KZ76"].toInt());
    p[Qualifiers] = head(row["KZ73"], problems);
    p[MinusOne] = row["KZ5"].isEmpty() ? 0 : 1;
    p[EqualBonus] = head(row["KZ101"], problems);
    p[BreakBonus] = head(row["KZ104"], problems);
    p[Scoring] = head(row["KZ7"], problems);
    p[Multiplier] = head(row["KZ2"], problems);
    p[TieRule] = head(row["KZ89"], problems);
    p[SortDirection] = qint16(row["KZ85"].toInt());
    p[HeatRule] = qint16(row["KZ95"].toInt());
    p[CombinedId] = qint16(row["KZ136"].toInt());
    return p;
}

QString sexWord(const kz::db::Row &row)
{
    return row["KZ105"].toInt() == 1 ? QStringLiteral(" 男子 ") : QStringLiteral(" 女子 ");
}

QString roundWord(const kz::db::Row &row)
{
    return row["KZ76"].toInt() == 1 ? QStringLiteral(" 预赛") : QStringLiteral(" 决赛");
}

}  // namespace

CompetitionList competitionList(kz::db::Database &d, int meet, int session, int category,
                                const std::vector<CombinedEvent> &combined, kz::Problems &problems)
{
    const QString columns = QStringLiteral(
        "SELECT g.KZ100, g.KZ96, g.KZ105, g.KZ101, g.KZ104, e.KZ45, e.KZ43, r.KZ76, r.KZ71, r.KZ73, r.KZ70,"
        " c.KZ5, c.KZ7, c.KZ2, c.KZ136, k.KZ87, k.KZ89, k.KZ93, k.KZ85, k.KZ95"
        " FROM DAKZ1 r JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = ?"
        " JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = ?");
    kz::db::Result rows;
    if (category == 3) {
        rows = d.query(columns + QStringLiteral(" JOIN DAKZ2 e ON e.KZ45 = c.KZ136 AND e.KZ44 = ?"
                                                " JOIN DAKZ8 k ON k.KZ88 = e.KZ43"
                                                " WHERE r.KZ72 = ? AND k.KZ86 = 3 ORDER BY g.KZ100, e.KZ45, r.rowid"),
                       {meet, meet, meet, meet});
    } else {
        rows = d.query(columns + QStringLiteral(" JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = ?"
                                                " JOIN DAKZ8 k ON k.KZ88 = e.KZ43"
                                                " WHERE r.KZ72 = ? AND k.KZ86 = ? AND r.KZ74 = ? ORDER BY r.rowid"),
                       {meet, meet, meet, meet, category, session});
    }
    CompetitionList out;
    out.rows = int(rows.size());
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (category != 3) {
        // Start times are texts such as "9:00" and "10:30": read as times,
        // not compared as texts. A time that cannot be read goes last.
        const auto minutes = [&rows](std::size_t i) { return startMinutes(rows[i]["KZ70"].toText()).value_or(INT_MAX); };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (category == 1) {
                const qint64 ea = rows[a]["KZ45"].toInt(), eb = rows[b]["KZ45"].toInt();
                if (ea != eb)
                    return ea < eb;
            }
            return minutes(a) < minutes(b);
        });
    }
    std::set<std::pair<qint64, qint64>> listed;
    for (const std::size_t i : order) {
        const auto row = rows[i];
        CompetitionItem item;
        item.unit = row["KZ93"].toText();
        item.params = paramsOf(row, category, problems);
        if (category == 3) {
            if (!listed.insert({row["KZ100"].toInt(), row["KZ45"].toInt()}).second)
                continue;
            item.text = row["KZ96"].toText() + sexWord(row) + row["KZ43"].toText() + roundWord(row);
        } else if (row["KZ87"].toInt() == 3) {
            item.text = row["KZ96"].toText() + QStringLiteral(" 男女混合 ") + row["KZ43"].toText() + roundWord(row);
        } else {
            QString tag;
            if (const qint64 c = row["KZ136"].toInt(); c > 0) {
                for (const auto &e : combined)
                    if (e.id == c) {
                        tag = QLatin1Char('[') + e.name + QLatin1Char(']');
                        break;
                    }
            }
            item.text = row["KZ96"].toText() + sexWord(row) + row["KZ43"].toText() + tag + roundWord(row);
        }
        out.items.push_back(std::move(item));
    }
    return out;
}

int heatCount(kz::db::Database &d, int meet, int round)
{
    return int(d.query(QStringLiteral("SELECT MAX(KZ30) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?"), {meet, round})
                   .scalar()
                   .toInt());
}

QStringList heatItems(int heats)
{
    QStringList out;
    for (int i = 1; i <= heats; ++i)
        out << QStringLiteral("第%1组/共%2组").arg(i).arg(heats);
    return out;
}

std::optional<int> scoreSheetCopies(kz::db::Database &d)
{
    const auto paper = kz::settingsrows::readPaperRow(d, kz::settingsrows::PaperOf::Documents);
    if (!paper || !paper->resultSheetCopies)
        return std::nullopt;
    return int(*paper->resultSheetCopies);
}

}  // namespace kz::competition
