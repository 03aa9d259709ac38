#include "ranking/records.h"

#include "ranking/round.h"

#include <QDate>

namespace kz::ranking {

RecordTarget recordTargetOfRound(kz::db::Database &d, int meet, int round)
{
    const auto r = d.query("SELECT e.KZ43, g.KZ96, k.KZ93 FROM DAKZ1 r "
                           "JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72 "
                           "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = r.KZ72 "
                           "JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = r.KZ72 "
                           "LEFT JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
                           "WHERE r.KZ71 = ? AND r.KZ72 = ? ORDER BY r.rowid LIMIT 1",
                           {round, meet});
    if (r.empty())
        return {};
    return {r[0]["KZ43"].toText(), r[0]["KZ96"].toText(), r[0]["KZ93"].toText()};
}

void updateRecord(kz::db::Database &d, int meet, const RecordTarget &target, int holder, qint64 value,
                  const QString &roundText)
{
    const auto h = d.query("SELECT a.KZ50, a.KZ51, a.KZ54, a.KZ55, g.KZ107, g.KZ110, g.KZ111 FROM DAKZ15 a "
                           "LEFT JOIN DAKZ13 g ON g.KZ109 = a.KZ56 WHERE a.KZ53 = ? AND a.KZ57 = ? "
                           "ORDER BY a.rowid LIMIT 1",
                           {meet, holder});
    if (h.empty())
        return;
    const auto a = h[0];
    const QString classLabel = a["KZ111"].toInt() > 1
                                   ? "(" + QString::number(a["KZ55"].toInt()) + ")" + a["KZ110"].toText()
                                   : QString();
    const QString name = meetName(d, meet);
    const int sex = static_cast<int>(a["KZ54"].toInt());
    kz::db::Transaction t(d);
    const auto existing = d.query("SELECT rowid FROM DAKZ12 WHERE KZ58 = ? AND KZ59 = ? AND KZ60 = ? AND "
                                  "KZ122 = ? AND KZ62 = ? ORDER BY rowid LIMIT 1",
                                  {name, target.event, roundText, target.group, sex});
    if (existing.empty())
        d.exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ122, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ61) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {name, target.event, roundText, target.group, sex, value, target.unit, a["KZ51"], a["KZ50"],
                QDate::currentDate().toString("yyyy-MM-dd"), classLabel, a["KZ107"]});
    else
        d.exec("UPDATE DAKZ12 SET KZ63 = ?, KZ64 = ?, KZ65 = ?, KZ66 = ?, KZ68 = ?, KZ61 = ? WHERE rowid = ?",
               {value, target.unit, a["KZ51"], a["KZ50"], classLabel, a["KZ107"], existing.scalar()});
    t.commit();
}

}  // namespace kz::ranking
