/*
 * Fills meet 2 of an existing data file with plain SQL. Events, competitions and the older meet's
 * athlete are committed first; the athletes of meet 2 follow, one transaction each, so their
 * entries find the competitions already stored. Numbers passed in the later calls must match those
 * given in the inserts.
 */
#include "webentries.h"

#include "core/entryrules.h"

namespace kz::test {

qint64 addWebAthlete(kz::db::Database &d, int grade, int cls, int sex, const QString &name,
                     std::initializer_list<int> competitions)
{
    kz::db::Transaction t(d);
    // The id is read inside the transaction that uses it, so athlete and entries are stored under
    // one number together.
    const qint64 id = kz::entryrules::nextAthleteId(d, 2);
    d.exec("INSERT INTO DAKZ15(KZ57, KZ51, KZ53, KZ54, KZ55, KZ56) VALUES(?, ?, 2, ?, ?, ?)", {id, name, sex, cls, grade});
    for (const int c : competitions)
        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, 2, ?)", {c, id});
    t.commit();
    return id;
}

void addWebEntries(const QString &path)
{
    auto d = kz::db::Database::open(path);
    {
        kz::db::Transaction t(d);
        d.exec("INSERT INTO DAKZ2(KZ43, KZ44, KZ45, KZ137) VALUES('100米', 2, 1, 0), ('跳远', 2, 2, 0),"
               "('4×100米接力', 2, 3, 0), ('五项全能', 2, 4, 0), ('跳高', 2, 5, 1), ('铅球', 2, 6, 1)");
        d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(2, 1, 1, 1, 0), (2, 1, 2, 2, 0),"
               "(2, 2, 3, 1, 0), (2, 3, 4, 1, 0), (2, 5, 5, 1, 4), (2, 6, 6, 1, 4), (2, 2, 7, 2, 0)");
        // The older meet's athlete shares id 1 with this meet's first.
        d.exec("INSERT INTO DAKZ15(KZ57, KZ51, KZ53, KZ54, KZ55, KZ56) VALUES(1, '旧生', 1, 1, 1, 1)");
        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(1, 1, 1)");
        t.commit();
    }
    // The order of these calls fixes the ids 1 to 6, as each new athlete gets the meet's highest
    // id plus one.
    addWebAthlete(d, 1, 1, 1, "张三", {1, 3});
    addWebAthlete(d, 1, 1, 1, "李四", {1, 4});
    addWebAthlete(d, 1, 1, 1, "王五", {5, 6, 1});
    addWebAthlete(d, 1, 1, 2, "赵六", {2, 7});
    addWebAthlete(d, 1, 2, 1, "孙七", {1});
    addWebAthlete(d, 1, 1, 1, "周八", {});
}

std::vector<kz::webserver::CombinedEvent> webCombined() { return {{4, QStringLiteral("五项全能")}}; }

}  // namespace kz::test
