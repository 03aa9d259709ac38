#pragma once
// Bringing a backup back over the desktop's data file.

#include "core/importdata.h"

namespace Module1 {

// Asks for a backup file and brings it back over the data file, keeping the
// data file as it was in autobk.kzbk. The chosen file is checked first, and
// nothing is replaced when it is no data file of ours, when the safety copy
// fails or when another program still holds the data file. Choosing
// autobk.kzbk itself brings it back and keeps the data file in its place, so
// that import can be undone as well. Reconnects and reloads the current meet
// in every case but cancel and a refused file. True when the data file was
// replaced.
bool importdata();

// replaceDataFile on the program's data file (dbpath) and its one connection.
Replacement replaceDataFile(const QString &source, const QString &keepAs);

}  // namespace Module1
