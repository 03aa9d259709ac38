/*
 * Finds the stored record a result has to be compared with. currentRecord() builds the row filter
 * with sexCondition(), adds the rule for the kind of round, picks the best value in code and then
 * reads that row in full by its rowid.
 */
#include "core/records.h"

#include "core/resultvalue.h"

#include <optional>

namespace kz::records {

int recordSex(bool mixed, int sex) { return mixed ? 1 : sex; }

void sexCondition(QString &sql, kz::db::Params &params, bool mixed, int sex)
{
    if (mixed)
        return;
    sql += QStringLiteral(" AND KZ62 = ?");
    params.push_back(sex);
}

kz::db::Result currentRecord(kz::db::Database &d, const RecordOf &of, bool preliminary, const QString &meetName,
                             bool higherIsBetter)
{
    QString rowsOf = QStringLiteral("KZ59 = ? AND KZ122 = ?");
    kz::db::Params ofParams{of.event, of.gradeGroup};
    sexCondition(rowsOf, ofParams, of.mixed, of.sex);

    QString sql = QStringLiteral("SELECT rowid, KZ63 FROM DAKZ12 WHERE ") + rowsOf +
                  QStringLiteral(" AND KZ63 IS NOT NULL AND ");
    kz::db::Params p = ofParams;
    if (preliminary) {
        sql += QStringLiteral("COALESCE(KZ58, '') <> ?");
    } else {
        // This excludes by value, so a row of another meet holding the same value drops out too.
        // The inner IS NOT NULL matters: one NULL in the list would make NOT IN reject every row.
        sql += QStringLiteral("KZ63 NOT IN (SELECT KZ63 FROM DAKZ12 WHERE ") + rowsOf +
               QStringLiteral(" AND KZ58 = ? AND KZ60 = '决赛' AND KZ63 IS NOT NULL)");
        // The subquery repeats rowsOf, so its parameters are needed a second time, ahead of
        // meetName, which fills the last placeholder in both branches.
        p.insert(p.end(), ofParams.begin(), ofParams.end());
    }
    p.push_back(meetName);
    // Chosen here, not by the stored integer's order: a value an older file
    // stored with a third digit below the second counts as it was meant.
    std::optional<qint64> bestRow, bestValue;
    for (const auto row : d.query(sql + QStringLiteral(" ORDER BY rowid"), p)) {
        const qint64 value = kz::resultvalue::comparedValue(row["KZ63"].toInt(), of.unit);
        if (!bestValue || (higherIsBetter ? value > *bestValue : value < *bestValue)) {
            bestValue = value;
            bestRow = row["rowid"].toInt();
        }
    }
    if (!bestRow)
        return {};
    return d.query(QStringLiteral("SELECT * FROM DAKZ12 WHERE rowid = ?"), {*bestRow});
}

}  // namespace kz::records
