#pragma once
// The desktop's form of the shared helpers' problems: each in a box.

#include "core/problems.h"

namespace kz {

// Shows each problem in a message box, in order.
void showProblems(const Problems &problems);

}  // namespace kz
