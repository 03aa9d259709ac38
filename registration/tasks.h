#pragma once
// Registration's worker tasks: task 5 numbers the athletes.

#include "core/task.h"
#include "core/tasks/numbering.h"
#include "platform/db/db.h"
#include "registration/numberranges.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

namespace kz::registration {

// Numbering as the worker window runs it: full numbering while no athlete
// has a bib, then the fill-in while some have none. Its answer is the
// numbering state after it (2 only once every athlete has a bib) and whether
// a full numbering gave every athlete one.
kz::task::NumberingOutput makehaoma(kz::task::Context &context, const kz::task::NumberingInput &input);
// The full numbering alone; nothing when it numbered nothing (no settings
// row, declined, or the ranges window closed without numbering). With the
// manual setting the ranges window numbers, and ranges gets what it wrote;
// athletes it left without a bib are for the caller's fill-in to number and
// to report. waiting as in the task's input: each stop says it left that
// window shut, the stops that are silent without it too.
std::optional<kz::task::NumberingOutput> bianhaoma(kz::task::Context &context, kz::db::Database &d, int meet, int start,
                                                   std::optional<RangeNumbering> &ranges,
                                                   const QString &waiting = {});
// The fill-in, with its status and progress; returns the bibs given
// (athlete id, bib).
std::vector<std::pair<qint64, QString>> buhaoma(kz::task::Context &context, kz::db::Database &d, int meet);

}  // namespace kz::registration
