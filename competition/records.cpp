#include "competition/records.h"

#include "core/records.h"

namespace kz::competition {

RecordLookup currentRecord(kz::db::Database &d, int meet, const QString &meetName, const Params &params,
                           bool combinedCategory)
{
    RecordLookup out;
    const QString head = QStringLiteral(
        "SELECT e.KZ43, g.KZ96, g.KZ105, r.KZ76 FROM DAKZ1 r JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = ?"
        " JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = ?");
    kz::db::Result found;
    if (combinedCategory)
        found = d.query(head + QStringLiteral(" JOIN DAKZ2 e ON e.KZ45 = c.KZ136 AND e.KZ44 = ?"
                                              " WHERE r.KZ72 = ? AND c.KZ136 = ? AND c.KZ11 = ? ORDER BY r.rowid LIMIT 1"),
                        {meet, meet, meet, meet, int(params[CombinedId]), int(params[RoundId])});
    else
        found = d.query(head + QStringLiteral(" JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = ?"
                                              " WHERE r.KZ72 = ? AND r.KZ71 = ? ORDER BY r.rowid LIMIT 1"),
                        {meet, meet, meet, meet, int(params[RoundId])});
    if (found.empty())
        return out;
    out.competitionFound = true;
    const QString event = found[0]["KZ43"].toText();
    const QString group = found[0]["KZ96"].toText();
    out.roundType = int(found[0]["KZ76"].toInt());
    const bool mixed = params[EntryForm] == 3;
    const auto rec = kz::records::currentRecord(
        d, {event, group, int(found[0]["KZ105"].toInt()), mixed}, out.roundType == 1, meetName,
        params[SortDirection] == 2);
    if (rec.empty())
        return out;
    const auto r = rec[0];
    RecordTexts t;
    t[0] = r["KZ58"].toText();
    t[1] = r["KZ59"].toText();
    t[2] = r["KZ60"].toText();
    t[3] = r["KZ61"].toText();
    t[4] = r["KZ68"].toText();
    if (!mixed)
        t[5] = r["KZ62"].toInt() == 1 ? QStringLiteral("男子组") : QStringLiteral("女子组");
    t[6] = QString::number(r["KZ63"].toInt());
    t[7] = r["KZ64"].toText();
    t[8] = r["KZ65"].toText();
    t[9] = r["KZ67"].toText();
    out.record = t;
    return out;
}

QString recordTip(const RecordTexts &r)
{
    return QStringLiteral("该比赛记录由") + r[3] + r[4] + QStringLiteral("的") + r[8] + QStringLiteral("于") + r[9] +
           QStringLiteral("在") + r[0] + r[1] + r[5] + r[2] + QStringLiteral("中创造！");
}

}  // namespace kz::competition
