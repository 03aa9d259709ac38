#pragma once
// The steps of the meet day and what they share.

#include "reckoning.h"
#include "syncs.h"

#include "core/asker.h"
#include "platform/db/db.h"
#include "wizard/createmeet.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

namespace meetday {

struct Options {
    int athletes = 3000;
    int teachers = 0;     // 0: one for every 15 athletes (teachersOf)
    bool keep = false;  // leave the folders behind
    bool print = false;  // the print jobs too, through a cups-pdf queue
    QString plant;       // a known fault planted in the day (see plants.cpp)
};

// Class teachers registering at once: as the options give them, or one for
// every 15 athletes (200 for 3,000).
int teachersOf(const Options &options);

// The school the day is held at, sized for its athletes (registration.cpp):
// six grades of 20 classes, each sending some 25 athletes, up to 3,000
// athletes; more athletes fill more classes, up to the 30 a grade may have;
// past that the classes send more each. 每组限报 leaves a quarter more room
// than the busiest class and sex needs, and is never below 20.
struct School {
    int classesPerGrade = 20;  // of six grades
    int perClass = 20;         // 每组限报: athletes a class may enter of a sex
};
School schoolFor(const Options &options);

// The command line read into options: -1 when the day is to run, else the
// status to end with, how to run the day printed (the options and the
// faults --plant knows).
int readCommand(int argc, const char *const *argv, Options &options);

// A stretch of the day: its time, and the syncs waited for in it.
struct Span {
    QElapsedTimer timer;
    syncs::Tally at;
    Span() { restart(); }
    void restart()
    {
        timer.start();
        at = syncs::now();
    }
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
    // The record rows as they stood before the first result.
    std::vector<reckon::Record> recordsBefore;
    // What the day typed, by round and athlete: "result N" or "mark TEXT"
    // (for a team, every member's row).
    std::map<std::pair<qint64, qint64>, QString> typed;
    // The meet as the day planned it: what the stored groups, competitions
    // and sessions are held against.
    wizard::MeetPlan plan;
    // The step under way: what a failure thrown out of it is told under.
    QString step;
    // The syncs the step's work needs, as it counts them: one for each
    // transaction it stores (an athlete, an entry clicked in, a round drawn,
    // a result, a round ranked) and for each document written.
    long long syncsNeeded = 0;
    // Faults planted so far (one planted again and again is told once), on
    // any thread.
    std::atomic<int> planted = 0;

    // Prints a figure of the day in the benchmark form: the span's CPU time
    // on every thread (no wait for the disk shortens or lengthens it, and no
    // thread's work hides while another waits), or its wall time for the
    // printers, whose queue is outside the program. Under it the syncs, the
    // bytes written to the data file and its log, the time waited in syncs
    // and in all. A figure past its limit fails the day: every limit printed
    // is one the day holds. Given the syncs its work needs, more syncs or
    // more bytes written than their bounds (syncs::syncBound, bytesBound)
    // fail it too.
    enum class Clock { Cpu, Wall };
    void timed(const QString &what, const Span &span, double limitMs, long long syncsNeeded = -1, Clock clock = Clock::Cpu);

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
// The day as main runs it: an exception out of a step (a document the day
// cannot read back, a query that fails) ends it as that step's failure, with
// the exception's message; false then, as when a step could not go on.
bool runCaught(Day &day);

// The parts of the steps kept in files of their own; each bool one is false
// when the day cannot go on, each check records its failures in the day.
// registration.cpp: the teachers and the desktop registering at once, and
// registration over everywhere once drawn (the rows that broke it).
bool webRegistration(Day &day);
QStringList lateRegistration(Day &day);
// imports.cpp
void importClasses(Day &day);
// results.cpp
bool enterResults(Day &day);
void checkRanking(Day &day);
// records.cpp: last year's records, typed in before the results.
void typeOldRecords(Day &day);
// documents.cpp
void writeDocuments(Day &day, const QString &folder);
// printing.cpp
bool printJobs(Day &day, const QString &workFolder);
// plants.cpp: the faults --plant knows; where each is planted: "results",
// a step of the day ("meet", "registration", "numbering", "schedule",
// "draw"), "each result" (after every result stored), "within each result"
// (in every stored result's transaction), "each class page" (on the web
// server's thread, at every class page it serves), or the document after
// whose writing it goes in; and planting one (false when it could not be
// planted, with the failure recorded). A fault of a written document is
// planted in that document, at `document`. A fault of work alone may be
// planted on any thread.
QStringList plantKinds();
QString plantStep(const QString &kind);
bool plant(Day &day, const QString &kind, const QString &document = QString());

// What a step's code tells and asks, kept: every question answered no (an
// event name to correct left uncorrected). The asker holds this one's address.
struct Asked {
    QStringList told;
    QStringList questions;
    kz::Asker asker()
    {
        kz::Asker a;
        a.onTell = [this](const QString &text, const QString &) { told << text; };
        a.onYesNo = [this](const QString &q, kz::DefaultButton) {
            questions << q;
            return false;
        };
        a.onNameCorrection = [this](const kz::launch::NameQuestion &) -> std::optional<kz::launch::NameAnswer> {
            questions << QStringLiteral("an event name to correct");
            return std::nullopt;
        };
        return a;
    }
};

// The checks every later step repeats: athletes and entries neither lost nor
// duplicated since the snapshot, every limit kept.
struct Snapshot {
    QStringList athletes;  // "id|name|sex|grade|class"
    QStringList entries;   // "athlete|competition"
};
Snapshot snapshot(kz::db::Database &d, int meet);
void checkUnchanged(Day &day, const QString &step, const Snapshot &before);
void checkLimits(Day &day, const QString &step);
// The meet's sessions, competition groups (limits, bonuses) and competitions
// (qualifiers, places, heat size, scoring system, multiplier) as stored,
// field by field against the day's plan.
void checkPlanned(Day &day, const QString &step);

}  // namespace meetday
