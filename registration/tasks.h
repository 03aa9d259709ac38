#pragma once
// Registration's worker tasks: task 5 numbers the athletes.

#include "core/task.h"

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace kz::registration {

// Numbering as the worker window runs it: full numbering while no athlete
// has a bib, then the fill-in while some have none. The states follow:
// Module1::bhzt 2 (and bmjindu 100 after a full numbering) only once every
// athlete has a bib.
void makehaoma(kz::task::Context &context, int start);
// False when it numbered nothing (no settings row, declined, or the ranges
// window closed without numbering).
bool bianhaoma(kz::task::Context &context, int start);
// The fill-in, with its status and progress; returns the bibs given
// (athlete id, bib).
std::vector<std::pair<qint64, QString>> buhaoma(kz::task::Context &context);

// Registers task 5; the shell calls it at start-up.
void registerTasks();

}  // namespace kz::registration
