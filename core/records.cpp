#include "core/records.h"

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

    QString sql = QStringLiteral("SELECT * FROM DAKZ12 WHERE ") + rowsOf + QStringLiteral(" AND KZ63 IS NOT NULL AND ");
    kz::db::Params p = ofParams;
    if (preliminary) {
        sql += QStringLiteral("COALESCE(KZ58, '') <> ?");
    } else {
        sql += QStringLiteral("KZ63 NOT IN (SELECT KZ63 FROM DAKZ12 WHERE ") + rowsOf +
               QStringLiteral(" AND KZ58 = ? AND KZ60 = '决赛' AND KZ63 IS NOT NULL)");
        p.insert(p.end(), ofParams.begin(), ofParams.end());
    }
    p.push_back(meetName);
    sql += higherIsBetter ? QStringLiteral(" ORDER BY KZ63 DESC, rowid LIMIT 1")
                          : QStringLiteral(" ORDER BY KZ63 ASC, rowid LIMIT 1");
    return d.query(sql, p);
}

}  // namespace kz::records
