#pragma once
// The worker window: runs one long task by its code, with a status line, a
// progress bar and, for the tasks that offer it, a Cancel button. The tasks
// themselves belong to the subsystems (core/task.h); this window is their
// context.

#include "core/task.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace kz::task {
// The answers that carry the current meet's state (core/tasks/).
struct NumberingOutput;
struct DrawOutput;
struct PrintJobAnswer;
}  // namespace kz::task

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class jiandu : public QDialog, public kz::task::Context {
    Q_OBJECT
public:
    // What the window runs in its own context: the task registered under the
    // code with its caller's input (Module1::runTask packs it).
    using Job = std::function<void(kz::task::Context &)>;

    // Runs job, the task registered under code (1..16; 4 unused); no job:
    // the task is not there.
    explicit jiandu(int code, Job job = {}, QWidget *parent = nullptr);
    ~jiandu() override;

    // Whether the task of a code offers Cancel (as its subsystem registered it).
    static bool hasCancel(int code);

    // Controls, named as the rest of the program knows them.
    QWidget *Picture2;
    QLabel *Label1;   // status line
    QLabel *Label2;   // progress track
    QLabel *Image1;   // progress bar
    QPushButton *Command1;  // 取消
    QTimer *Timer1;

    bool quxiao = false;    // Cancel requested
    bool wancheng = false;  // the task has run
    // The current meet's combined events: name and meet-event id as text.
    std::vector<QStringList> qnxmlb;
    int qnxmn = -1;

    void getqnxmlb();

    // The task context.
    void setProgress(double fraction) override;
    void setStatus(const QString &text) override;
    void pump() override;
    bool cancelled() const override { return quxiao; }

    int progressWidth() const;
    // The code of the task this window runs.
    int code() const { return code_; }

    // Event handlers.
    void Timer1_Timer();
    void Command1_Click();

    static constexpr int fullWidth = 520;

public slots:
    // Escape and the window manager's close do not stop a running task.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int code_ = 0;
    bool started_ = false;
    Job job_;
};

namespace Module1 {
// What an answer carries for the current meet: the numbering state (and a
// registration made complete), the heats state, the print helper started.
void takeAnswer(const kz::task::NumberingOutput &answer);
void takeAnswer(const kz::task::DrawOutput &answer);
void takeAnswer(const kz::task::PrintJobAnswer &answer);
// Answers of other kinds are the asking window's to show.
template <typename Answer>
void takeAnswer(const Answer &)
{
}
// The answer of a task run inside another, of one of the kinds above;
// checkInnerAnswers() refuses the others first, and this takes nothing of
// them.
void takeAnswer(const std::any &answer);
// Throws std::logic_error when an answer of a task run inside another is of
// none of the kinds above: a task run inside that the take-over has not
// learnt would otherwise have its answer dropped unseen.
void checkInnerAnswers(const std::vector<std::any> &answers);

// Runs task in context and takes over into the current meet's state what
// its answers carry: the answers of the tasks it ran inside itself, then its
// own (takeAnswer). The one way the desktop runs a task, the worker window's
// and the competition window's busy picture alike, so that no caller can
// forget the answer. Throws what the task throws, and checkInnerAnswers()'s
// error; nothing is taken over then.
template <typename Descriptor>
kz::task::OutputOf<Descriptor> performTask(const kz::task::Task<Descriptor> &task, kz::task::Context &context,
                                           const typename Descriptor::In &input)
{
    kz::task::OutputOf<Descriptor> out = task.run(context, input);
    checkInnerAnswers(out.inner);
    for (const std::any &answer : out.inner)
        takeAnswer(answer);
    if (out.value)
        takeAnswer(*out.value);
    return out;
}

// Shows the worker window modally for the task registered under code,
// running job in it (no job: the task is not there).
void runWorker(int code, const jiandu::Job &job);

// The worker window's job for the task of the descriptor: runs it with input
// through performTask and leaves what it gave back in out. No job when no
// subsystem registered the task.
template <typename Descriptor>
jiandu::Job taskJob(typename Descriptor::In input, std::shared_ptr<kz::task::OutputOf<Descriptor>> out)
{
    auto task = kz::task::findTask<Descriptor>();
    if (!task || !task->run)
        return {};
    return [task = std::move(task), input = std::move(input), out = std::move(out)](kz::task::Context &context) {
        *out = performTask(*task, context, input);
    };
}

// Shows the worker window modally for the task of the descriptor with input;
// returns what the task gave back when it is done and the window has closed
// (nothing when it failed: the window has told the user why). The current
// meet's state has then taken over the answer (performTask).
template <typename Descriptor>
kz::task::OutputOf<Descriptor> runTask(const typename Descriptor::In &input)
{
    auto out = std::make_shared<kz::task::OutputOf<Descriptor>>();
    runWorker(Descriptor::code, taskJob<Descriptor>(input, out));
    return std::move(*out);
}

// Numbering (task 5) and the draw (task 3) of the current meet, as every
// window asks for them, packed from the meet's state. waiting: the window
// that opens only once every athlete has a bib, for the numbering's boxes
// (kz::task::NumberingInput). False when the numbering gave no answer: it
// failed, and the worker window said only why.
bool runNumbering(const QString &waiting = {});
void runDraw();
}  // namespace Module1
