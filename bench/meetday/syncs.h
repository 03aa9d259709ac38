#pragma once
// What the day's program asks of the disk and of the processor: every sync,
// counted and timed, the bytes written to the data file and its log, and the
// CPU time of all its threads. A stored result waits for one sync (its own
// transaction, as the data file's safety needs): on a slow disk that waiting
// makes most of a step's wall time, and while one thread waits another
// works. So a step's limit holds the CPU time of every thread, which no wait
// for the disk shortens or lengthens, and bounds of their own hold how many
// syncs it makes and how many bytes they wait for.

#include <QString>

namespace meetday::syncs {

// The data file whose own syncs and writes (SQLite folding its log into it)
// are told apart from its log's and other files'.
void watch(const QString &dataFile);

// Since the program started, on every thread: the syncs, those of the data
// file itself among them, and the syncs of its log that began a fold (SQLite
// syncing the log before it copies pages into the data file: a fold that
// readers cut short copies what it can, maybe nothing, and never syncs the
// data file); the
// bytes written to the data file and to its log; the time at least one sync
// was under way (syncs of several threads at once waited for once); the CPU
// time of every thread, those ended too.
struct Tally {
    long long syncs = 0;
    long long ofDataFile = 0;
    long long ofFolds = 0;
    long long bytes = 0;
    double waitedMs = 0;
    double cpuMs = 0;
};
Tally now();
inline Tally operator-(const Tally &a, const Tally &b)
{
    return {a.syncs - b.syncs, a.ofDataFile - b.ofDataFile, a.ofFolds - b.ofFolds, a.bytes - b.bytes, a.waitedMs - b.waitedMs,
            a.cpuMs - b.cpuMs};
}

// The syncs a stretch of work may make, given the syncs its work needs and
// what it did: those needed, room for the few it makes beside the work it
// counts (20, and 1 in 20), and SQLite's folds of the log into the data
// file, whose number is SQLite's and the readers' to choose: one for the
// log's sync that begins each fold (a fold that readers cut short ends
// there) and two for each sync of the data file itself (the file, and the
// log's header when it starts again).
long long syncBound(long long needed, const Tally &done);

// The bytes it may write to the data file and its log: 64 KB for each sync
// needed (a stored result, athlete or entry changes a few pages, written to
// the log and again when a fold copies them into the file; the numbering, a
// draw or a ranked round more) and 16 MB beside (reads beside the stores, a
// fold of pages logged before). 128 KB more with every stored result passes
// it.
long long bytesBound(long long needed);

}  // namespace meetday::syncs
