#pragma once
// Registration's worker tasks: task 5 numbers the athletes.

#include "core/task.h"

namespace kz::registration {

// Numbering as the worker window runs it: full numbering while no athlete
// has a bib, then the fill-in while some have none. The states follow:
// Module1::bhzt 2 (and bmjindu 100 after a full numbering) only once every
// athlete has a bib.
void makehaoma(kz::task::Context &context, int start);
// False when it numbered nothing (no settings row, declined, or the ranges
// window was asked).
bool bianhaoma(kz::task::Context &context, int start);
void buhaoma();

// Registers task 5; the shell calls it at start-up.
void registerTasks();

}  // namespace kz::registration
