#include "schedule/outputtrees.h"

#include "core/entryrules.h"
#include "core/sessions.h"

#include <algorithm>

namespace kz::schedule {

std::vector<TreeRow> bookletTree()
{
    return {{1, QStringLiteral("代表队名单"), {}, true},
            {1, QStringLiteral("竞赛日程表"), {}, true},
            {1, QStringLiteral("竞赛分组表"), {}, true},
            {1, QStringLiteral("纪录成绩表"), {}, true}};
}

namespace {

QString bracketOf(const std::vector<QStringList> &combined, qint64 of)
{
    if (of <= 0)
        return QString();
    for (const QStringList &c : combined)
        if (c.size() > 1 && c[1].toLongLong() == of)
            return QLatin1Char('[') + c[0] + QLatin1Char(']');
    return QString();
}

// The rounds of one session and kind, by round id.
void appendRounds(kz::db::Database &d, int meet, int session, int kind, const std::vector<QStringList> &combined,
                  std::vector<TreeRow> &out)
{
    const auto rows = d.query(QStringLiteral(
        "SELECT r.KZ71, r.KZ76, g.KZ96, g.KZ105, e.KZ43, c.KZ136, k.KZ87"
        " FROM DAKZ1 r"
        " JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72"
        " JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = r.KZ72"
        " JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = r.KZ72"
        " JOIN DAKZ8 k ON k.KZ88 = e.KZ43"
        " WHERE r.KZ72 = ? AND r.KZ74 = ? AND k.KZ86 = ?"
        " ORDER BY r.KZ71, r.rowid, k.rowid"),
        {meet, session, kind});
    for (const auto row : rows) {
        QString label = row.at(2).toText();
        if (row.at(6).toInt() != 3)
            label += row.at(3).toInt() == 1 ? QStringLiteral("男子组") : QStringLiteral("女子组");
        label += row.at(4).toText() + bracketOf(combined, row.at(5).toInt());
        label += row.at(1).toInt() == 1 ? QStringLiteral("预赛") : QStringLiteral("决赛");
        out.push_back({4, label, QString::number(row.at(0).toInt()), false});
    }
}

void appendHalfDay(kz::db::Database &d, int meet, int session, const std::vector<QStringList> &combined,
                   std::vector<TreeRow> &out)
{
    out.push_back({2, session % 2 == 1 ? QStringLiteral("上午") : QStringLiteral("下午"), {}, true});
    out.push_back({3, QStringLiteral("径赛"), {}, true});
    appendRounds(d, meet, session, 2, combined, out);
    out.push_back({3, QStringLiteral("田赛"), {}, true});
    appendRounds(d, meet, session, 1, combined, out);
}

}  // namespace

std::optional<std::vector<TreeRow>> checkinTree(kz::db::Database &d, int meet,
                                                const std::vector<QStringList> &combinedEvents)
{
    const auto meetRow =
        d.query(QStringLiteral("SELECT KZ25, KZ24 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1"), {meet});
    if (meetRow.empty())
        return std::nullopt;
    const auto start = kz::sessions::readStartDate(meetRow[0].at(0).toText());
    const int sessions = kz::sessions::sessionCount(meetRow[0].at(1).toText());
    std::vector<TreeRow> out;
    for (int i = 1; i <= sessions; i += 2) {
        out.push_back({1, start ? start->addDays(i / 2).toString(QStringLiteral("yyyy-MM-dd")) : QString(), {},
                       true});
        appendHalfDay(d, meet, i, combinedEvents, out);
        if (i + 1 <= sessions)
            appendHalfDay(d, meet, i + 1, combinedEvents, out);
    }
    return out;
}

std::vector<TreeRow> eventResultsTree(kz::db::Database &d, int meet)
{
    const auto events = d.query(QStringLiteral(
        "SELECT e.KZ45, e.KZ43, k.KZ87, k.KZ86 FROM DAKZ2 e JOIN DAKZ8 k ON k.KZ88 = e.KZ43"
        " WHERE e.KZ44 = ? AND e.KZ137 = 0 ORDER BY e.KZ45, e.rowid, k.rowid"),
        {meet});
    std::vector<TreeRow> out;
    for (const auto ev : events) {
        const qint64 id = ev.at(0).toInt();
        const bool mixed = ev.at(2).toInt() == 3;
        const bool combined = ev.at(3).toInt() == 3;
        out.push_back({1, ev.at(1).toText(), {}, true});
        // A combined event's groups are those of its component competitions.
        const auto groups = d.query(
            QStringLiteral("SELECT g.KZ96, g.KZ105, g.KZ100 FROM DAKZ6 g WHERE g.KZ99 = ? AND g.KZ100 IN"
                           " (SELECT c.KZ11 FROM DAKZ16 c WHERE c.KZ3 = ? AND ") +
                (combined ? QStringLiteral("c.KZ136 = ?") : QStringLiteral("c.KZ8 = ?")) +
                QStringLiteral(") ORDER BY g.KZ100, g.rowid"),
            {meet, meet, id});
        for (const auto g : groups) {
            QString label = g.at(0).toText() + QStringLiteral(" - ");
            if (mixed)
                label += QStringLiteral("[男女混合]");
            else
                label += g.at(1).toInt() == 1 ? QStringLiteral("[男子]") : QStringLiteral("[女子]");
            out.push_back({2, label, QString::number(id) + QLatin1Char('.') + QString::number(g.at(2).toInt())});
        }
    }
    return out;
}

std::vector<TreeRow> totalScoreTree(kz::db::Database &d, int meet)
{
    const auto groups = d.query(QStringLiteral(
        "SELECT s.KZ200, s.KZ201 FROM DAKZ17 s WHERE s.KZ200 IN (SELECT g.KZ96 FROM DAKZ6 g WHERE g.KZ99 = ?)"
        " ORDER BY s.KZ201, s.rowid"),
        {meet});
    std::vector<TreeRow> out;
    for (const auto gg : groups) {
        out.push_back({1, gg.at(0).toText(), {}, true});
        const auto grades = d.query(
            QStringLiteral("SELECT KZ109, KZ107, KZ111, KZ110 FROM DAKZ13 WHERE KZ121 = ? ORDER BY KZ109, rowid"),
            {gg.at(1).toInt()});
        for (const auto gr : grades) {
            const qint64 classes = gr.at(2).toInt();
            const QString name = gr.at(1).toText();
            // A count beyond any school's classes is a damaged row, not a
            // reason to build a tree without end.
            const int count = static_cast<int>(std::min<qint64>(classes, 999));
            for (int k = 1; k <= count; ++k)
                out.push_back({2, kz::entryrules::classLabel(name, count, k, gr.at(3).toText()),
                               QString::number(gr.at(0).toInt()) + QLatin1Char('.') + QString::number(k)});
        }
    }
    return out;
}

}  // namespace kz::schedule
