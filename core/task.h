#pragma once
// The contract between the worker window and the long tasks of the
// subsystems. A task gets a context (status line, progress, cancel, letting
// events through) and the input its caller packed, and returns what a window
// is to show. It never reaches into the worker window or another window, so
// it runs the same with a fake context in tests.

#include "core/launchtypes.h"

#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>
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
// other answer the caller and the task agree on. A task never writes the
// desktop's state itself: the desktop's one runner takes over from value,
// and from inner, what the answers carry for the current meet.
struct Output {
    std::vector<QStringList> rows;
    std::any value;
    // The answers of the tasks this one ran inside itself (runInside), in the
    // order they ran, before value.
    std::vector<std::any> inner{};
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

// Runs the task of code inside the running one, in its context, and adds
// its answers (those it ran inside itself, then its own) to answers, for
// the outer task's Output::inner. False when no subsystem registered the code.
bool runInside(int code, Context &context, const std::any &input, std::vector<std::any> &answers);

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

// --- Tasks 6, 7 and 16: the class registration forms and the web registration
// file (the imports subsystem). They ask the user nothing themselves: every
// message and question goes to the caller's RegistrationAsker.
constexpr int registrationFormsTask = 6;
constexpr int registrationFormsImportTask = 7;
constexpr int webRegistrationImportTask = 16;

struct RegistrationAsker {
    // A message with an OK button; an empty title is the program's own.
    std::function<void(const QString &text, const QString &title)> tell;
    // A Yes/No question whose default button is No; true for Yes.
    std::function<bool(const QString &question)> askYesNo;
    // The correction of an unrecognised event name; nothing when cancelled.
    std::function<std::optional<kz::launch::NameAnswer>(const kz::launch::NameQuestion &)> correctName;
};

// Task 6: one form per class of the meet, into folder (ending with "/").
struct RegistrationFormsInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    QString meetName;
    QString folder;
    RegistrationAsker asker;
};

// Task 7 (the chosen form files) and task 16 (one web registration file).
struct RegistrationImportInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    QStringList files;
    RegistrationAsker asker;
};
// Their answer: the class stored last, by its label in the registration
// window's class list (empty when none was stored), for the caller to select.
struct RegistrationImportOutput {
    QString lastStoredClass;
    int storedClasses = 0;
};

}  // namespace kz::task

// --- School records (records/) ----------------------------------------------
namespace kz::task {

// Task 12, the records grid: the best record of every catalogue event (rows)
// for every grade group and sex (columns). Reads only.
constexpr int recordsGridTask = 12;
struct RecordsGridInput {
    kz::db::Database *db = nullptr;
};
// Its answer beside the rows (one per event: its name, then one text per
// column): the grid's header row, "比赛\竞赛组" and then each grade group's
// name with "男" and with "女".
struct RecordsGridOutput {
    QStringList header;
};

// Task 9, the records exchange table written to path.
constexpr int recordsExportTask = 9;
struct RecordsExportInput {
    kz::db::Database *db = nullptr;
    QString path;
};
// Its answer: whether the file was written (not when cancelled or when it
// could not be saved; problem then says why, empty on cancel).
struct RecordsExportOutput {
    bool saved = false;
    QString problem;
};

// Task 15, a filled-in records exchange table read into the records.
constexpr int recordsImportTask = 15;
struct RecordsImportInput {
    kz::db::Database *db = nullptr;
    QString path;
};
// Its answer: the messages for the user, in the order they arose, and the
// records added.
struct RecordsImportOutput {
    QStringList messages;
    int added = 0;
};

}  // namespace kz::task

// --- meet browser ------------------------------------------------------------
namespace kz::task {

// Task 10, the class ranking of a meet: one row per class, best first, each
// {class label, written total, rank (empty for a total of 0), score details}.
constexpr int classRankingTask = 10;
struct ClassRankingInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
};

}  // namespace kz::task

// --- Documents: the check-in sheets (8), the order booklet (11), the
// single-event results (13) and the total scores (14). The output page packs
// its check tree into a DocumentInput; each task takes the rows it needs.
namespace kz::task {

constexpr int checkinTask = 8;
constexpr int bookletTask = 11;
constexpr int eventResultsTask = 13;
constexpr int totalScoreTask = 14;

// One row of the output page's check tree, in the tree's order: whether its
// tick cell holds the tick, and its key (empty on rows that only group others).
struct DocumentRow {
    bool ticked = false;
    QString key;
};

struct DocumentInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    QString organiser;  // the page header starts with it
    QString meetName;   // the page header ends with it; the file name starts with it
    // Every row of the tree, hidden ones included: the check-in sheets step
    // their progress by the rows, ticked or not.
    std::vector<DocumentRow> rows;
    // The proofing box: the document asks the word processor not to mark
    // spelling and grammar.
    bool proofingOff = false;
    // The meet's combined events: name and meet-event id as text.
    std::vector<QStringList> combinedEvents;
};

// What a document task gives back: the path it saved (and opened); empty when
// nothing was saved (cancelled, or a failure the task reported).
struct DocumentOutput {
    QString path;
};

}  // namespace kz::task

namespace kz::task {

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

namespace kz::task {

// --- Score sheets and certificates (printjob/) -------------------------------
// Run by the competition window like task 17; their answer is a PrintJobAnswer.

// Task 18, the score sheet of the chosen item: a preliminary, a final or a
// combined event of one competition group.
constexpr int scoreSheetJobTask = 18;
struct ScoreSheetJobInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int roundId = 0;        // of the chosen item; for a combined event its group id
    int category = 0;       // 1 field, 2 track, 3 combined
    int entryForm = 0;      // 1 individual, 2 team of one sex, 3 mixed team
    int roundType = 0;      // 1 preliminary, 2 final after preliminaries, 3 direct final
    int laneFlag = 0;       // the event's heat rule: 1 lanes, 2 groups
    int sortDirection = 0;  // 1 lower is better
    int combinedId = 0;     // meet-event id of the chosen combined event
    QString itemText;       // the chosen item's text
    QString unit;           // result unit word
    int copies = 1;         // the count the window shows
    QString printers;       // the printer list: each name followed by ","
    QString programDir;
    QString organiser;
    QString meetName;
};

// Task 19, the certificates of the chosen item.
constexpr int certificateJobTask = 19;
struct CertificateJobInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int roundId = 0;     // of the chosen item; for a combined event its group id
    bool combined = false;  // the category chooser stands on "全能"
    int entryForm = 0;
    int roundType = 0;
    int combinedId = 0;
    // The athlete ids of the grid's rows that are ticked and have a place,
    // top to bottom; empty: every placed athlete.
    std::vector<int> ticked;
    QString printers;
    qint64 previousPid = 0;
    QString programDir;
    QString organiser;
    QString meetName;
};

}  // namespace kz::task
