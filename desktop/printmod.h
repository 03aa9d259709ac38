#pragma once

#include <QString>

namespace printmod {

// The installed printers' names, each followed by ",": "A,B," for two
// printers, "" for none or when no CUPS server answers. Callers split at ","
// so the highest piece index equals the number of printers.
QString listprinters();

}  // namespace printmod
