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

// Called for each writable connection as it opens: only files this program
// still has open are folded.
void opened(sqlite3 *handle);
// Closes a connection (any, read-only ones too). The program's closes come
// one at a time, and its last close of a file waits for a fold of that file
// under way: that close then removes the log and the shared memory, whatever
// the moment a program ends.
void close(sqlite3 *handle);

}  // namespace kz::db::settle
