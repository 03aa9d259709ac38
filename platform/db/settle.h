#pragma once
// Folding a data file's write-ahead log into the file soon after the last
// write. While a program has the file open its log lies beside it; a program
// killed then leaves the log behind, and SQLite applies a leftover log to
// whatever file bears the name at the next open, also to another office's
// file copied in meanwhile. So once writing has settled, the log is folded
// into the file and emptied: a kill at rest leaves nothing a copied file
// could take.

#include <sqlite3.h>

namespace kz::db::settle {

// Called for each writable connection as it opens and closes: only files
// this program still has open are folded.
void opened(sqlite3 *handle);
void closing(sqlite3 *handle);

}  // namespace kz::db::settle
