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
#include <vector>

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

// Each subsystem registers its tasks by code from its registerTasks().
void registerTask(int code, Task task);
// Nothing when no subsystem registered the code.
const Task *findTask(int code);
void clearTasks();  // tests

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
