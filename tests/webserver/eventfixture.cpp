/*
 * Writes the events, competitions and athletes of the web test meet straight into its data file.
 * addWebEvents() comes first: webCombined() reads the combined event back through loadStartup(),
 * and addWebAthlete() enters athletes by the competition numbers written there. Each of the two
 * writers works in one transaction, so its rows are committed together.
 */
#include "eventfixture.h"

namespace kz::test {

void addWebEvents(const QString &path)
{
    auto d = kz::db::Database::open(path);
    kz::db::Transaction t(d);
    const struct {
        int id, kind, form;
        const char *name;
    } events[] = {{1, 2, 1, "100米"},       {2, 1, 1, "跳远"},         {3, 1, 1, "铅球"},     {4, 2, 2, "4x100米接力"},
                  {5, 2, 3, "男女混合接力"}, {6, 3, 0, "三项全能"},     {7, 1, 1, "跳高"}};
    for (const auto &e : events) {
        // The shipped catalogue has some of these names: ours replace them.
        d.exec("DELETE FROM DAKZ8 WHERE KZ88 = ?", {e.name});
        // The catalogue id is 1000 + id, so 三项全能 is 1006; the component rows below rely on that.
        d.exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ91, KZ92, KZ93, KZ94, KZ95) "
               "VALUES(1, ?, ?, ?, 1, ?, 1, '秒', 1, 1)",
               {e.kind, e.form, e.name, 1000 + e.id});
        d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('', ?, 2, ?, 0)", {e.name, e.id});
    }
    d.exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(1006, 1001), (1006, 1002), (1006, 1003)");
    // "of" is the combined event a competition is part of, 0 when it stands alone: {7, 2, 1, 6} is
    // the 跳远 of 三项全能 for group 1.
    const struct {
        int competition, event, group, of;
    } comps[] = {{1, 1, 1, 0}, {2, 2, 1, 0},  {3, 3, 1, 0},  {4, 4, 1, 0},  {5, 5, 1, 0},  {6, 1, 1, 6},
                 {7, 2, 1, 6}, {8, 3, 1, 6},  {9, 1, 2, 0},  {10, 2, 2, 0}, {11, 7, 2, 0}, {12, 4, 2, 0},
                 {13, 1, 2, 6}, {14, 2, 2, 6}, {15, 3, 2, 6}, {16, 1, 3, 0}};
    for (const auto &c : comps)
        d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(2, ?, ?, ?, ?)",
               {c.event, c.competition, c.group, c.of});
    t.commit();
}

std::vector<kz::webserver::CombinedEvent> webCombined(const QString &path)
{
    return kz::webserver::loadStartup(path).combined;
}

void addWebAthlete(kz::db::Database &d, int id, const QString &name, int grade, int cls, int sex,
                   const std::vector<int> &competitions)
{
    kz::db::Transaction t(d);
    // The values follow the columns, not the parameters: sex, class, then grade.
    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES('', ?, 2, ?, ?, ?, ?)",
           {name, sex, cls, grade, id});
    for (int c : competitions)
        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, 2, ?)", {c, id});
    t.commit();
}

}  // namespace kz::test
