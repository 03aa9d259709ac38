#pragma once
// Velpa's intake: one print job per run, dispatched on its kind token.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kz::printhelper {

// A decoded job taken apart by the print job's own reader: its records
// (0 the header), each split at "∑" into pieces, each piece split at "€" into
// cells. The header's field k is the first cell of record 0's piece k.
using JobTree = QList<QList<QStringList>>;

// Prints the job; nothing when the argument did not decode (the user is
// told). Every failure is shown in a message box naming its cause; the result
// is the program's exit code (0 printed or nothing to do, 1 failed).
int run(const std::optional<JobTree> &job);

// The kind tokens this helper prints (field 0). The job's writer has its own
// copy beside the scrambler; a test keeps the two the same.
struct KindTokens {
    QString checkIn, scoreSheet, certificate;
};
KindTokens kindTokens();

}  // namespace kz::printhelper
