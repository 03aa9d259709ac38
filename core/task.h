#pragma once
// The contract between the worker window and the long tasks of the
// subsystems. A task gets a context (status line, progress, cancel, letting
// events through) and the input its caller packed, and returns what a window
// is to show. It never reaches into the worker window or another window, so
// it runs the same with a fake context in tests.

#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <stdexcept>
#include <vector>

namespace kz::db {
class Database;
}

namespace kz::task {

class Context {
public:
    virtual ~Context() = default;
    // The status line, in the task's own words.
    virtual void setStatus(const QString &text) = 0;
    // The progress bar: fraction 0..1 of the full bar.
    virtual void setProgress(double fraction) = 0;
    // Lets pending user events through (the moment a Cancel click is handled).
    virtual void pump() = 0;
    // Whether the user asked the task to stop; tested after each unit of work.
    virtual bool cancelled() const = 0;
};

// What a task gives back: rows for the window that asked for it, and any
// other answer the caller and the task agree on.
struct Output {
    std::vector<QStringList> rows;
    std::any value;
};

struct Task {
    // Offers the Cancel button.
    bool cancellable = false;
    // The status line before the task starts; empty keeps the window's own.
    QString firstStatus;
    std::function<Output(Context &, const std::any &input)> run;
};

// A caller packed an input the task does not take. A fault of the program,
// not of the data: the task stops and the worker window says so.
class WrongInput : public std::runtime_error {
public:
    explicit WrongInput(int code);
};

// The input a task takes; throws WrongInput for anything else (an empty
// input too), so a mistaken caller never runs the task on made-up defaults.
template <typename T>
const T &inputOf(int code, const std::any &input)
{
    if (const T *value = std::any_cast<T>(&input))
        return *value;
    throw WrongInput(code);
}

// The data file a task was given; none (no file open) is the data file's
// own error, as if the task had asked the program for it.
kz::db::Database &database(kz::db::Database *db);

// Each subsystem registers its tasks by code from its plug-in function.
void registerTask(int code, Task task);
// Nothing when no subsystem registered the code.
const Task *findTask(int code);
void clearTasks();  // tests

// Inputs and answers of the tasks that windows of other subsystems ask for;
// a subsystem's own tasks keep theirs in its own header.

// Task 5, numbering the athletes of a meet. numberingState is the meet's as
// the caller knows it (0 no bibs, 1 some, 2 all).
constexpr int numberingTask = 5;
struct NumberingInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int numberingState = 0;
    int start = 1;
};
// Its answer when it ran to an end: the numbering state now, and whether
// registration counts as complete (every athlete got a bib by a full
// numbering).
struct NumberingOutput {
    int numberingState = 0;
    bool registrationComplete = false;
};

// Task 3, the heat and lane draw of a meet; a closed meet is refused.
constexpr int drawTask = 3;
struct DrawInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    bool closed = false;
};
// Its answer when the draw ran (nothing when it was refused): the heats
// state now (0 no heat rows, 2 drawn).
struct DrawOutput {
    int heatsState = 0;
};

// A context with no window: the status and progress are kept for a look
// afterwards, and cancel is asked for by setting cancelAfterPumps.
class QuietContext : public Context {
public:
    void setStatus(const QString &text) override { statuses.push_back(text); }
    void setProgress(double f) override { progress = f; }
    void pump() override { ++pumps; }
    bool cancelled() const override { return cancelAfterPumps >= 0 && pumps >= cancelAfterPumps; }

    QStringList statuses;
    double progress = 0;
    int pumps = 0;
    int cancelAfterPumps = -1;
};

// --- Print jobs (printjob/) --------------------------------------------------
// Not worker-window tasks: the competition window runs them itself, its busy
// picture being the context (setProgress: completed steps / printJobSteps,
// at most the full bar).
constexpr int printJobSteps = 5;

// Task 17, the check-in sheet job of the chosen competition: builds the job,
// sends it to the print helper. The window packs what its choosers show.
constexpr int checkInSheetJobTask = 17;
struct CheckInSheetJobInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int roundId = 0;        // of the chosen item
    int category = 0;       // 1 field, 2 track
    int entryForm = 0;      // 1 individual, 2 team of one sex, 3 mixed team
    int roundType = 0;      // of the chosen item: 1, 2, 3 (direct final)
    QString itemText;       // the chosen item's text, ending in its round word
    QString unit;           // result unit word
    bool preliminary = false;  // "预赛" set rather than "决赛"
    QString printers;       // the printer list: each name followed by ","
    qint64 previousPid = 0;
    QString programDir;     // where Velpa.dat is
    QString organiser;
    QString meetName;
};
// Its answer: the messages for the user in order, and the started helper's
// process id (0 when none was started).
struct PrintJobAnswer {
    QStringList messages;
    qint64 pid = 0;
};

}  // namespace kz::task
