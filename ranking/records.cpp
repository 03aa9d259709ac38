#include "ranking/records.h"

#include "ranking/round.h"

#include "core/meetdata.h"
#include "core/records.h"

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
    const auto *k = f->catalogue();
    return {f->event->name, f->group->name, k ? k->unit : QString(), k && k->entryForm == 3};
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
    const int sex = kz::records::recordSex(target.mixed, a->sex);
    // A column Null in his row (a grade the catalogue lacks, no bib yet)
    // stays Null in the record.
    const kz::db::Value holderName = nullable(a->name), bib = nullable(a->bib), grade = nullable(a->grade.name);
    kz::db::Transaction t(d);
    // A mixed event's row of this meet and round is found whatever sex an
    // earlier ranking stored it under, and takes the record's sex; a second
    // such row (one ranking stored a boy's, a later one a girl's) is the
    // same record twice and goes.
    QString find = QStringLiteral("SELECT rowid FROM DAKZ12 WHERE KZ58 = ? AND KZ59 = ? AND KZ60 = ? AND KZ122 = ?");
    kz::db::Params findParams{name, target.event, roundText, target.group};
    kz::records::sexCondition(find, findParams, target.mixed, sex);
    const auto existing = d.query(find + QStringLiteral(" ORDER BY rowid"), findParams);
    if (target.mixed)
        for (std::size_t i = 1; i < existing.size(); ++i)
            d.exec("DELETE FROM DAKZ12 WHERE rowid = ?", {existing[i]["rowid"].toInt()});
    if (existing.empty())
        d.exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ122, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ61) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {name, target.event, roundText, target.group, sex, value, target.unit, holderName, bib,
                QDate::currentDate().toString("yyyy-MM-dd"), classLabel, grade});
    else
        d.exec("UPDATE DAKZ12 SET KZ62 = ?, KZ63 = ?, KZ64 = ?, KZ65 = ?, KZ66 = ?, KZ68 = ?, KZ61 = ? WHERE rowid = ?",
               {sex, value, target.unit, holderName, bib, classLabel, grade, existing[0]["rowid"].toInt()});
    t.commit();
}

}  // namespace kz::ranking
