#pragma once
// The meet browser's worker task 10, the class ranking of a meet: one row
// per class, best first, each {class label, written total, rank (empty for a
// total of 0), score details}.

#include "core/task.h"

namespace kz::browser {

struct ClassRankingInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
};

struct ClassRankingTask : kz::task::TaskTypes<10, ClassRankingInput, kz::task::NoAnswer> {};

}  // namespace kz::browser
