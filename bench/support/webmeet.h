#pragma once
// The meet the web load programs serve: one grade group of `grades` grades
// of ten classes, every class's account with the password 3517, and meet 1
// with its entry limits and events for men and women.

#include <QString>

#include <vector>

namespace kz::bench::webmeet {

constexpr int kMeet = 1;
constexpr int kClassesPerGrade = 10;
constexpr int kPerClass = 8, kPerAthlete = 2, kPerEvent = 2, kCombined = 3;

// Events: 1..6 individual, 7 a team, 8 the combined event of 1, 4 and 6.
struct EventDef {
    int id;
    const char *name;
    int kind;
    int form;
};
inline constexpr EventDef kEvents[] = {{1, "100米", 2, 1}, {2, "200米", 2, 1}, {3, "400米", 2, 1},
                                       {4, "跳远", 1, 1},  {5, "跳高", 1, 1},  {6, "铅球", 1, 1},
                                       {7, "4x100米接力", 2, 2}, {8, "三项全能", 3, 0}};
inline constexpr int kComponents[] = {1, 4, 6};

// Competition ids: group g (1 men, 2 women) has 100 (g - 1) + event for a
// plain event and 100 (g - 1) + 50 + component for the combined event's.
inline int competition(int sex, int event) { return 100 * (sex - 1) + event; }
std::vector<int> competitionsOf(int sex, int event);

// A fresh data file at path holding the meet.
void makeMeet(const QString &path, int grades);

}  // namespace kz::bench::webmeet
