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
// readers cut short copies some pages and never syncs the data file); the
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

}  // namespace meetday::syncs
