#pragma once
// The output window "表册输出": schedule page and document output page.

#include <QDialog>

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
