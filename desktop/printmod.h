#pragma once

#include <QString>

namespace printmod {

// The installed printers' names, each followed by ",": "A,B," for two
// printers, "" for none or when no CUPS server answers. Callers split at ","
// so the highest piece index equals the number of printers.
QString listprinters();

// listprinters' text, and why it is empty when the print service could not
// be asked (empty when it answered).
struct Printers {
    QString list;
    QString failure;
};
// Both read the printers off the calling thread: a print service that is
// slow to answer leaves the windows painting and their timers running
// meanwhile; the user's input waits until the answer is in.
Printers readPrinters();

}  // namespace printmod
