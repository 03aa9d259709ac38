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
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class jiandu : public QDialog, public kz::task::Context {
    Q_OBJECT
public:
    // Runs the task registered under code (1..16; 4 unused) with input.
    explicit jiandu(int code, std::any input = {}, QWidget *parent = nullptr);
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
    // What the task gave back (empty until it has run, or when it failed).
    const kz::task::Output &output() const { return output_; }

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
    std::any input_;
    kz::task::Output output_;
};

namespace Module1 {
// Shows the worker window modally for the task of code with input; returns
// what the task gave back when it is done and the window has closed (nothing
// when it failed: the window has told the user why). The current meet's
// state has then taken over the answer (performTask).
kz::task::Output runTask(int code, std::any input = {});
// Runs task in context and takes over into the current meet's state what
// its answers carry: the answers of the tasks it ran inside itself, then its
// own (takeAnswer). The one way the desktop runs a task, the worker window's
// and the competition window's busy picture alike, so that no caller can
// forget the answer. Throws what the task throws; nothing is taken over then.
kz::task::Output performTask(const kz::task::Task &task, kz::task::Context &context, const std::any &input);
// What an answer carries for the current meet: the numbering state (and a
// registration made complete), the heats state, the print helper started.
// Answers of other kinds are the asking window's to show.
void takeAnswer(const std::any &answer);
// Numbering (task 5) and the draw (task 3) of the current meet, as every
// window asks for them, packed from the meet's state.
void runNumbering();
void runDraw();
}  // namespace Module1
