#pragma once
// A fresh shipped data file (its 22 catalogue events, no grade group) with
// grade groups and records added as a test needs them.

#include "datafixture.h"
#include "records/recordstore.h"

#include <QDate>

namespace recordstest {

class RecordsTest : public kz::test::DataFileTest {
protected:
    void addGroup(int id, const QString &name)
    {
        db().exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES(?, ?, '')", {name, id});
    }
    // A record as result entry or an earlier import leaves it (meet may be
    // empty); value in the unit's scale.
    void addRecord(const QString &event, const QString &group, int sex, qint32 value, const QString &unit,
                   const QString &name = QString(), const QString &grade = QString(),
                   const QString &className = QString(), const QString &meet = QString())
    {
        db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ122) "
                  "VALUES(?, ?, '决赛', ?, ?, ?, ?, ?, '', '2020-05-01', ?, ?)",
                  {meet, event, grade, sex, value, unit, name, className, group});
    }
    qint64 count(const QString &sql, const kz::db::Params &p = {})
    {
        return db().query(sql, p).scalar().toInt();
    }
    qint64 recordCount() { return count("SELECT COUNT(*) FROM DAKZ12"); }
};

}  // namespace recordstest
