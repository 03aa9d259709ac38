#pragma once
// Velpa's intake: one print job per run, dispatched on its kind token.

#include "printwire/envelope.h"

#include <optional>

namespace kz::printhelper {

// A decoded job as the wire format's split() takes it apart: its records
// (0 the header), each split at "∑" into pieces, each piece split at "€" into
// cells. The header's field k is the first cell of record 0's piece k.
using kz::printwire::JobTree;

// Prints the job; nothing when the argument did not decode (the user is
// told). Every failure is shown in a message box naming its cause; the result
// is the program's exit code (0 printed or nothing to do, 1 failed).
int run(const std::optional<JobTree> &job);

}  // namespace kz::printhelper
