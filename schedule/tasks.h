#pragma once
// The schedule's worker tasks and what callers pack for them:
//   1  the waiting lists of both kinds and the scheduled list
//   2  the scheduled list
//   3  the heat and lane draw
// Tasks work on the connection and meet their callers give, and give the
// rows back; the schedule page fills its grids from them.

#include "core/task.h"
#include "core/tasks/draw.h"
#include "schedule/draw.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace kz::schedule {

// Input of tasks 1 and 2: the meet, the event kind (1 field, 2 track) and
// the session (from 1) of the scheduled list.
struct ListRequest {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int kind = 1;
    int session = 1;
};

// The value of task 1's output; its rows are the scheduled list (task 2
// gives only those rows).
struct WaitingLists {
    std::vector<QStringList> field;
    std::vector<QStringList> track;
};

struct ListsTask : kz::task::TaskTypes<1, ListRequest, WaitingLists> {};
struct ScheduledListTask : kz::task::TaskTypes<2, ListRequest, kz::task::NoAnswer> {};

// The procedures behind tasks 1 and 2, as the worker runs them.
WaitingLists listweianpai(kz::task::Context &context, const ListRequest &request);
std::vector<QStringList> listrichen(kz::task::Context &context, const ListRequest &request);
// Task 3: the refusal of a closed meet, the confirmation before finals' heat
// rows go, and the draw. Nothing when it was refused; the task's answer is
// then no heats state at all (kz::task::DrawOutput otherwise).
std::optional<DrawReport> makefzfd(kz::task::Context &context, const kz::task::DrawInput &input);

}  // namespace kz::schedule
