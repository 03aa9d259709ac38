#pragma once

#include <QString>

#include <vector>

namespace Module1 {

// The tables a file must hold to count as one of our data files.
const std::vector<QString> &requiredTables();

// Asks for a backup file and brings it back over the data file, keeping the
// data file as it was in autobk.kzbk. The chosen file is checked first, and
// nothing is replaced when it is no data file of ours or when the safety copy
// fails. Reconnects and reloads the current meet in every case but cancel.
// True when the data file was replaced.
bool importdata();

// Replaces the data file by a copy of source (through a temporary file and a
// rename, so a failure leaves the old file whole). Removes stale journal files
// of the old one. False on failure. The connection must be closed.
bool replaceDataFile(const QString &source);

}  // namespace Module1
