#pragma once
// The data file checked before use, and replaced by another one. (Asking the
// user for a backup and bringing it back: desktop/importdata.h.)

#include "platform/db/db.h"

#include <QString>

namespace Module1 {

// The data file's format version that this program writes and reads; a file
// reporting a higher one is "newer".
constexpr int dataVersion = 1;

// Looks at a file without changing it: SQLite, a version this program reads,
// SQLite's integrity check, every table of our schema with exactly its
// columns, and nothing (no table, index, trigger or view) that our schema
// does not define.
kz::db::FileCheck checkDataFile(const QString &path, kz::db::Depth depth = kz::db::Depth::Full);

// Writes SQLite's own words on a data-file problem (an error's detail) to
// standard error; the user is shown the message only. Nothing when empty.
void logDetail(const QString &detail);

// What replaceDataFile did.
struct Replacement {
    enum class Result { Replaced, SameFile, SourceUnusable, SafetyCopyFailed, InUse, Failed };
    Result result = Result::Failed;
    kz::db::FileCheck source;  // the check of the new data (SourceUnusable)
    QString problem;           // what went wrong, for the user
};

// Replaces the data file at dataFile by the data of source, keeping the data
// file as it was in keepAs. open is the program's open connection to the
// data file, or null when it has none. In this order: source is read through SQLite into a file
// beside the data file and checked there (so what is checked is what is put
// in place, and keepAs may even be source); the web registration server of
// the data file's folder, or one that does not say whose it is, is told to
// quit (another folder's runs on); the data file is copied to keepAs through SQLite (with what
// other programs committed to its log); the data file is released (no other
// program may hold it, and its log is folded in by SQLite, never deleted by
// us); the new file is renamed over it in one step. Nothing is replaced
// unless every earlier step succeeded. A data file this program judged
// unusable (the connection is closed) is never written: it is copied as it
// lies and replaced only when no log of another program lies beside it.
// The connection is closed when the data file was released; the caller
// reconnects.
Replacement replaceDataFile(kz::db::Database *open, const QString &dataFile, const QString &source,
                            const QString &keepAs);

}  // namespace Module1
