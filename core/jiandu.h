#pragma once
// The worker window: runs one long task by its code, with a status line, a
// progress bar and, for the document tasks, a Cancel button.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class FlexGrid;

namespace Module1 {
// The task code the next showing of the worker window runs (1..16; 4 unused).
extern int jdtype;
}  // namespace Module1

class jiandu : public QDialog {
    Q_OBJECT
public:
    using Task = std::function<void(jiandu &)>;

    explicit jiandu(QWidget *parent = nullptr);
    ~jiandu() override;

    // Each subsystem registers the procedure of its task codes at start-up.
    static void registerTask(int code, Task task);
    static bool hasTask(int code);
    static void clearTasks();  // tests
    // Codes whose tasks offer Cancel.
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

    // Progress: fraction 0..1 of the full bar (520 pixels).
    void setProgress(double fraction);
    int progressWidth() const;
    void setStatus(const QString &text);
    // Lets pending user events through (the moment a Cancel click is handled).
    void pump();

    // Event handlers.
    void Timer1_Timer();
    void Command1_Click();

    static constexpr int fullWidth = 520;

private:
    int code_ = 0;
    bool started_ = false;
};

namespace Module1 {
// Sets jdtype and shows the worker window modally; returns when the task is
// done and the window has closed.
void runjiandu(int code);
}  // namespace Module1
