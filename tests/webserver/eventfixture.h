#pragma once
// Events, competitions and athletes of the web test meet (meet 2 of
// webfixture.h), for the class page, the athlete form and storing:
//   catalogue and meet events 1 100米 (track), 2 跳远, 3 铅球, 7 跳高 (field),
//   4 4x100米接力 (team), 5 男女混合接力 (mixed team), 6 三项全能 (combined,
//   components 100米, 跳远, 铅球);
//   初中 men (group 1): 100米 c1, 跳远 c2, 铅球 c3, 接力 c4, 混合接力 c5,
//   全能 components c6..c8; 初中 women (group 2): 100米 c9, 跳远 c10,
//   跳高 c11, 接力 c12, 全能 components c13..c15; 高中 men (group 3):
//   100米 c16. Group limits as webfixture.h sets them: 8 a class, 2 each,
//   2 an event, 3 with a combined event.

#include "platform/db/db.h"
#include "webserver/site.h"

#include <QString>

#include <vector>

namespace kz::test {

void addWebEvents(const QString &path);
// The served meet's combined events, as start-up loads them.
std::vector<kz::webserver::CombinedEvent> webCombined(const QString &path);

// An athlete of meet 2 with entries in the given competitions.
void addWebAthlete(kz::db::Database &d, int id, const QString &name, int grade, int cls, int sex,
                   const std::vector<int> &competitions);

}  // namespace kz::test
