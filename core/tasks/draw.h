#pragma once
// The heat and lane draw of a meet: the schedule's task, asked for by the
// desktop's windows.

#include "core/task.h"

namespace kz::task {

// Its input; a closed meet is refused.
struct DrawInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    bool closed = false;
};
// Its answer when the draw ran (nothing when it was refused): the heats
// state now (0 no heat rows, 2 drawn).
struct DrawOutput {
    int heatsState = 0;
};

struct Draw : TaskTypes<3, DrawInput, DrawOutput> {};

}  // namespace kz::task
