#include "ranking/records.h"

#include "ranking/round.h"

#include "core/meetdata.h"

#include <QDate>

namespace kz::ranking {

namespace {

// A text column as it was read: a Null one reads as a null string.
kz::db::Value nullable(const QString &text) { return text.isNull() ? kz::db::Value() : kz::db::Value(text); }

}  // namespace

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
    const auto a = kz::meetdata::athlete(d, meet, holder);
    if (!a)
        return;
    const QString classLabel =
        a->grade.classes > 1 ? "(" + QString::number(a->classNo) + ")" + a->grade.unit : QString();
    const QString name = meetName(d, meet);
    const int sex = a->sex;
    // A column Null in his row (a grade the catalogue lacks, no bib yet)
    // stays Null in the record.
    const kz::db::Value holderName = nullable(a->name), bib = nullable(a->bib), grade = nullable(a->grade.name);
    kz::db::Transaction t(d);
    const auto existing = d.query("SELECT rowid FROM DAKZ12 WHERE KZ58 = ? AND KZ59 = ? AND KZ60 = ? AND "
                                  "KZ122 = ? AND KZ62 = ? ORDER BY rowid LIMIT 1",
                                  {name, target.event, roundText, target.group, sex});
    if (existing.empty())
        d.exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ122, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ61) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {name, target.event, roundText, target.group, sex, value, target.unit, holderName, bib,
                QDate::currentDate().toString("yyyy-MM-dd"), classLabel, grade});
    else
        d.exec("UPDATE DAKZ12 SET KZ63 = ?, KZ64 = ?, KZ65 = ?, KZ66 = ?, KZ68 = ?, KZ61 = ? WHERE rowid = ?",
               {value, target.unit, holderName, bib, classLabel, grade, existing.scalar()});
    t.commit();
}

}  // namespace kz::ranking
