#pragma once
// Numbering the athletes of a meet: registration's task, asked for by the
// desktop's windows and run by the order booklet inside itself.

#include "core/task.h"

#include <QString>

namespace kz::task {

// Its input: numberingState is the meet's as the caller knows it (0 no bibs,
// 1 some, 2 all); waiting names the window that opens only once every
// athlete has a bib ("比赛管理"): where the numbering stops short of that,
// its box says why and that this window was not opened. Empty: none waits.
struct NumberingInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int numberingState = 0;
    int start = 1;
    QString waiting = {};
};
// Its answer when it ran to an end: the numbering state now, and whether
// registration counts as complete (every athlete got a bib by a full
// numbering).
struct NumberingOutput {
    int numberingState = 0;
    bool registrationComplete = false;
};

struct Numbering : TaskTypes<5, NumberingInput, NumberingOutput> {};

}  // namespace kz::task
