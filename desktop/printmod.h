#pragma once

#include <QString>

#include <functional>

class QObject;

namespace printmod {

// The installed printers' names, each followed by ",": "A,B," for two
// printers, "" for none or when no CUPS server answers. Callers split at ","
// so the highest piece index equals the number of printers.
QString listprinters();

// listprinters' text, and why it is empty when the print service could not
// be asked (empty when it answered): as said of a print, and the cause alone.
struct Printers {
    QString list;
    QString failure;
    QString cause;
};
// Both read the printers off the calling thread: a print service that is
// slow to answer leaves the windows painting and their timers running
// meanwhile; the user's input waits until the answer is in.
Printers readPrinters();

// Reads the printers on a thread of their own and returns at once; done gets
// them on context's thread when the answer is in, a few seconds at most, and
// not at all when context is gone by then. For a window that opens without
// waiting for the print service.
void readPrintersLater(QObject *context, std::function<void(const Printers &)> done);

}  // namespace printmod
