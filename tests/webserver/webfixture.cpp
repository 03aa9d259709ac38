/*
 * Builds a fresh data file and fills it in one transaction with grade groups, grades, two meets,
 * the groups taking part and the class accounts of meet 2, then hands the path back.
 */
#include "webfixture.h"

#include "data/datafile.h"

namespace kz::test {

QString makeWebDataFile(const QString &path)
{
    kz::data::createDataFile(path);
    auto d = kz::db::Database::open(path);
    kz::db::Transaction t(d);
    d.exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES('初中', 1, ''), ('高中', 2, ''), ('小学', 3, '')");
    d.exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) VALUES"
           "('初一年级', 1, 1, '班', 3, '', '初一', 1), ('初二年级', 1, 2, '班', 1, '', '初二', 1),"
           "('高一年级', 1, 3, '班', 2, '', '高一', 2), ('一年级', 1, 4, '班', 2, '', '一年', 3)");
    d.exec("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ25) VALUES"
           "(1, '实验中学', '春季运动会', 0, '2026-04-01'), (2, '实验中学', '秋季运动会', 0, '2026-10-11')");
    // KZ99 is the meet: 初中 has two rows in meet 2 (KZ105 1 and 2), 高中 has one, and the 小学 row
    // belongs to meet 1.
    d.exec("INSERT INTO DAKZ6(KZ96, KZ97, KZ99, KZ100, KZ102, KZ105, KZ106, KZ138) VALUES"
           "('初中', 2, 2, 1, 2, 1, 8, 3), ('初中', 2, 2, 2, 2, 2, 8, 3), ('高中', 2, 2, 3, 2, 1, 8, 3),"
           "('小学', 2, 1, 1, 2, 1, 8, 3)");
    // The password is a Value and not a text so that the account of 初二 can hold Null.
    const struct {
        int grade, cls;
        kz::db::Value password;
    } accounts[] = {{1, 1, "3517"}, {1, 2, "3517"}, {1, 3, "3517"}, {2, 1, kz::db::Value()},
                    {3, 1, "3517"}, {3, 2, ""}};
    for (const auto &a : accounts)
        d.exec("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) VALUES('', '', ?, 1, 2, ?, ?)",
               {a.password, a.cls, a.grade});
    t.commit();
    return path;
}

}  // namespace kz::test
