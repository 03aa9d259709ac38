#pragma once

#include "platform/db/db.h"

#include <QString>

namespace Module1 {

// Looks at a file without changing it: SQLite, a version this program reads,
// SQLite's integrity check, every table of our schema with exactly its
// columns, and nothing (no table, index, trigger or view) that our schema
// does not define.
kz::db::FileCheck checkDataFile(const QString &path, kz::db::Depth depth = kz::db::Depth::Full);

// Asks for a backup file and brings it back over the data file, keeping the
// data file as it was in autobk.kzbk. The chosen file is checked first, and
// nothing is replaced when it is no data file of ours, when the safety copy
// fails or when another program still holds the data file. Choosing
// autobk.kzbk itself brings it back and keeps the data file in its place, so
// that import can be undone as well. Reconnects and reloads the current meet
// in every case but cancel and a refused file. True when the data file was
// replaced.
bool importdata();

// What replaceDataFile did.
struct Replacement {
    enum class Result { Replaced, SameFile, SourceUnusable, SafetyCopyFailed, InUse, Failed };
    Result result = Result::Failed;
    kz::db::FileCheck source;  // the check of the new data (SourceUnusable)
    QString problem;           // what went wrong, for the user
};

// Replaces the data file by the data of source, keeping the data file as it
// was in keepAs. In this order: source is read through SQLite into a file
// beside the data file and checked there (so what is checked is what is put
// in place, and keepAs may even be source); the web registration server is
// told to quit; the data file is copied to keepAs through SQLite (with what
// other programs committed to its log); the data file is released (no other
// program may hold it, and its log is folded in by SQLite, never deleted by
// us); the new file is renamed over it in one step. Nothing is replaced
// unless every earlier step succeeded. A data file this program judged
// unusable (the connection is closed) is never written: it is copied as it
// lies and replaced only when no log of another program lies beside it.
// The connection is closed when the data file was released; the caller
// reconnects.
Replacement replaceDataFile(const QString &source, const QString &keepAs);

}  // namespace Module1
