#pragma once
// The contract between the worker window and the long tasks of the
// subsystems. A task gets a context (status line, progress, cancel, letting
// events through) and the input its caller packed, and returns what a window
// is to show. It never reaches into the worker window or another window, so
// it runs the same with a fake context in tests.
//
// A task is named by a descriptor that ties its code to the types of its
// input and answer, so that neither the task nor a caller can mistake them:
//
//   struct Numbering : TaskTypes<5, NumberingInput, NumberingOutput> {};
//   registerTask<Numbering>({false, QString(), run});  // run(Context &, const NumberingInput &)
//   Module1::runTask<Numbering>(NumberingInput{...});   // gives an Output<NumberingOutput>
//
// A subsystem keeps its tasks' descriptors in its own header; those of work
// that other subsystems ask for sit in core/tasks/, one small header a kind.

#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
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

// The answer of a task that gives back rows only.
struct NoAnswer {};

// A descriptor's code and types; each task's descriptor is a struct of its
// own deriving from it, so that two tasks of like types stay two.
template <int Code, typename Input, typename Answer>
struct TaskTypes {
    static constexpr int code = Code;
    using In = Input;
    using Out = Answer;
};

// What a task gives back: rows for the window that asked for it, and its
// answer of the type its descriptor names. A task never writes the desktop's
// state itself: the desktop's one runner takes over from value, and from
// inner, what the answers carry for the current meet.
template <typename Answer>
struct Output {
    std::vector<QStringList> rows;
    // Nothing when the task gave none (it failed, or had none to give).
    std::optional<Answer> value{};
    // The answers of the tasks this one ran inside itself (runInside), in the
    // order they ran, before value; each of its own task's answer type.
    std::vector<std::any> inner{};
};

template <typename Descriptor>
using OutputOf = Output<typename Descriptor::Out>;

template <typename Descriptor>
struct Task {
    // Offers the Cancel button.
    bool cancellable = false;
    // The status line before the task starts; empty keeps the window's own.
    QString firstStatus;
    std::function<OutputOf<Descriptor>(Context &, const typename Descriptor::In &)> run;
};

// What the worker window shows of a registered task, whatever its types.
struct TaskInfo {
    bool cancellable = false;
    QString firstStatus;
};

namespace detail {
// The table's entry for one code: the task as the descriptor that
// registered it gave it, and that descriptor's key.
struct Entry {
    TaskInfo info;
    const void *descriptor = nullptr;
    std::shared_ptr<const void> task;
};
// One address per descriptor type: the key its entries carry.
template <typename Descriptor>
inline constexpr char descriptorKey = 0;
void put(int code, Entry entry);
const Entry *find(int code);
}  // namespace detail

// Each subsystem registers its tasks from its plug-in function. A code holds
// one task: registering it again replaces the task there.
template <typename Descriptor>
void registerTask(Task<Descriptor> task)
{
    detail::Entry entry;
    entry.info = {task.cancellable, task.firstStatus};
    entry.descriptor = &detail::descriptorKey<Descriptor>;
    entry.task = std::make_shared<const Task<Descriptor>>(std::move(task));
    detail::put(Descriptor::code, std::move(entry));
}

// The task of the descriptor; nothing when no subsystem registered it (nor
// when its code holds a task of another descriptor). It stays whole while
// held, even when the code is registered again meanwhile.
template <typename Descriptor>
std::shared_ptr<const Task<Descriptor>> findTask()
{
    const detail::Entry *entry = detail::find(Descriptor::code);
    if (!entry || entry->descriptor != &detail::descriptorKey<Descriptor>)
        return nullptr;
    return {entry->task, static_cast<const Task<Descriptor> *>(entry->task.get())};
}

// What the task registered under code shows; nothing when none is.
const TaskInfo *taskInfo(int code);
void clearTasks();  // tests

// The data file a task was given; none (no file open) is the data file's
// own error, as if the task had asked the program for it.
kz::db::Database &database(kz::db::Database *db);

// Runs the task of the descriptor inside the running one, in its context,
// and adds its answers (those it ran inside itself, then its own) to
// answers, for the outer task's Output::inner. False when no subsystem
// registered the task.
template <typename Descriptor>
bool runInside(Context &context, const typename Descriptor::In &input, std::vector<std::any> &answers)
{
    const auto task = findTask<Descriptor>();
    if (!task || !task->run)
        return false;
    OutputOf<Descriptor> out = task->run(context, input);
    for (std::any &answer : out.inner)
        answers.push_back(std::move(answer));
    if (out.value)
        answers.emplace_back(std::move(*out.value));
    return true;
}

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

}  // namespace kz::task
