#include "ranking/records.h"

#include "ranking/round.h"

#include "core/meetdata.h"

#include <QDate>

namespace kz::ranking {

RecordTarget recordTargetOfRound(kz::db::Database &d, int meet, int round)
{
    const auto f = kz::meetdata::roundFacts(d, meet, round);
    if (!f || !f->group || !f->event)
        return {};
    return {f->event->name, f->group->name, f->catalogue() ? f->catalogue()->unit : QString()};
}

void updateRecord(kz::db::Database &d, int meet, const RecordTarget &target, int holder, qint64 value,
                  const QString &roundText)
{
    const auto h = d.query(QStringLiteral("SELECT a.KZ50, a.KZ51, a.KZ54, a.KZ55, gr.KZ107, gr.KZ110, gr.KZ111 FROM DAKZ15 a") +
                               kz::meetdata::sql::athleteGrade(true) +
                               QStringLiteral(" WHERE a.KZ53 = ? AND a.KZ57 = ? ORDER BY a.rowid LIMIT 1"),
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
