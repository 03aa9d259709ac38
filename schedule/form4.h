#pragma once
// The output window "表册输出": schedule page and document output page.

#include <QDialog>

class QWidget;

class Form4 : public QDialog {
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);

    QWidget *Frame2;  // schedule page
    QWidget *Frame5;  // document output page

    // While true, the schedule page's kind options and session list re-list
    // the page through the worker window.
    static bool busx;
};

namespace kz::schedule {

// The output window showing only its schedule page, which the worker window
// (task 1, shown without waiting) fills while the window is open.
void showScheduleView(QWidget *parent);

// The schedule's worker tasks (the lists and the heat draw come with their
// windows).
void registerTasks();

}  // namespace kz::schedule
