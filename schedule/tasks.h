#pragma once
// The schedule's worker tasks and what callers pack for them:
//   1  the waiting lists of both kinds and the scheduled list
//   2  the scheduled list
//   3  the heat and lane draw
// Tasks work on the program's connection and the current meet, and give the
// rows back; the schedule page fills its grids from them.

#include "core/task.h"
#include "schedule/draw.h"

#include <QStringList>

#include <vector>

namespace kz::schedule {

// Input of tasks 1 and 2: the event kind (1 field, 2 track) and the session
// (from 1) of the scheduled list.
struct ListRequest {
    int kind = 1;
    int session = 1;
};

// The value of task 1's output; its rows are the scheduled list (task 2
// gives only those rows).
struct WaitingLists {
    std::vector<QStringList> field;
    std::vector<QStringList> track;
};

// The procedures behind tasks 1 and 2, as the worker runs them.
WaitingLists listweianpai(kz::task::Context &context);
std::vector<QStringList> listrichen(kz::task::Context &context, int kind, int session);
// Task 3: the confirmation before finals' heat rows go, the draw, and the
// heats state (2 once the meet has a heat row; a refusal leaves it). Its
// output's value is the DrawReport.
DrawReport makefzfd(kz::task::Context &context);

}  // namespace kz::schedule
