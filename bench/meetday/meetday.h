#pragma once
// The steps of the meet day and what they share.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace meetday {

struct Options {
    int athletes = 3000;
    int teachers = 200;
    bool keep = false;  // leave the folders behind
    bool print = false;  // the print jobs too, through a cups-pdf queue
};

// A check that broke: the step, the check, the rows that broke it.
struct Failure {
    QString step;
    QString check;
    QStringList rows;
};

struct Day {
    kz::db::Database &d;  // the desktop program's connection
    int meet = 0;
    Options options;
    std::vector<Failure> failures;
    QString dataFile;

    // Records a failure when rows is not empty; whether it held.
    bool check(const QString &step, const QString &what, const QStringList &rows)
    {
        if (!rows.isEmpty())
            failures.push_back({step, what, rows});
        return rows.isEmpty();
    }
};

// The whole day, step by step, each step's line printed; false when a step
// could not go on.
bool run(Day &day);

// The steps (steps.cpp, registration.cpp, …); each returns false when the
// day cannot go on.
bool createMeet(Day &day);
bool registerAthletes(Day &day);
bool numberScheduleDraw(Day &day);

// The checks every later step repeats: athletes and entries neither lost nor
// duplicated since the snapshot, every limit kept.
struct Snapshot {
    QStringList athletes;  // "id|name|sex|grade|class"
    QStringList entries;   // "athlete|competition"
};
Snapshot snapshot(kz::db::Database &d, int meet);
void checkUnchanged(Day &day, const QString &step, const Snapshot &before);
void checkLimits(Day &day, const QString &step);

}  // namespace meetday
