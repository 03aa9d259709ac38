#pragma once
// Every sync the day's program asks of the disk, counted and timed, and the
// disk's sync time where the data file lies. A stored result waits for one
// sync (its own transaction, as the data file's safety needs): on a disk
// whose sync takes milliseconds that waiting, not the work, makes most of a
// step's time, so a step's limit holds the time beyond its syncs and a
// bound of its own holds how many it makes.

#include <QString>

#include <vector>

namespace meetday::syncs {

// The data file whose own syncs (SQLite folding its log into it) are told
// apart from its log's and other files'.
void watch(const QString &dataFile);

// The syncs since the program started (every thread's), those of the data
// file itself among them, and the time at least one of them was under way:
// syncs of several threads at once are waited for once.
struct Tally {
    long long syncs = 0;
    long long ofDataFile = 0;
    double waitedMs = 0;
};
Tally now();
inline Tally operator-(const Tally &a, const Tally &b)
{
    return {a.syncs - b.syncs, a.ofDataFile - b.ofDataFile, a.waitedMs - b.waitedMs};
}

// The disk's sync time in folder: n times a page written to a file of its
// own there and synced; each sync's time in ms (empty when the file cannot
// be written). The file is removed.
std::vector<double> measure(const QString &folder, int n);

}  // namespace meetday::syncs
