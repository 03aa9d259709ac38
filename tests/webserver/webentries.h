#pragma once
// Events, competitions, athletes and entries for the web server's form and
// administrator tests, on top of makeWebDataFile (meet 2 is served):
//   meet events 1 100米, 2 跳远, 3 4×100米接力 (team), 4 五项全能 (combined),
//   5 跳高 and 6 铅球 (components of 4);
//   competitions of 初中 men (group 1): 1 100米, 3 跳远, 4 接力, 5 跳高 and
//   6 铅球 (in 五项全能); of 初中 women (group 2): 2 100米, 7 跳远;
//   athletes (id, name, class, sex: entries)
//     1 张三 初一(1) 男: 100米, 跳远            (full: 2 individual events)
//     2 李四 初一(1) 男: 100米, 接力            (not full: a team counts not)
//     3 王五 初一(1) 男: 跳高, 铅球, 100米      (not full: 五项全能 + 1 < 3)
//     4 赵六 初一(1) 女: 100米, 跳远
//     5 孙七 初一(2) 男: 100米
//     6 周八 初一(1) 男: no entry
//   and in the older meet 1 an athlete 1 "旧生" of 初一(1) 男 with an entry.
// Athlete ids come from core's rule (the meet's highest + 1).

#include "platform/db/db.h"
#include "webserver/site.h"

#include <QString>

#include <initializer_list>
#include <vector>

namespace kz::test {

void addWebEntries(const QString &path);

// The combined events of meet 2, as the server's start-up loads them.
std::vector<kz::webserver::CombinedEvent> webCombined();

// A new athlete of meet 2 with entries in the given competitions; his id.
qint64 addWebAthlete(kz::db::Database &d, int grade, int cls, int sex, const QString &name,
                     std::initializer_list<int> competitions);

}  // namespace kz::test
