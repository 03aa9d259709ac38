#pragma once
// The meet browser: meets, a meet's competitions, results queries.

#include <QDialog>

class QWidget;

class view : public QDialog {
    Q_OBJECT
public:
    explicit view(QWidget *parent = nullptr);

    // The meet whose competitions the competitions view lists.
    static short ydhnu;

    // Button panels; the opener chooses the visible one before showing.
    QWidget *Frame1;  // meets
    QWidget *Frame2;  // results queries
    QWidget *Frame3;  // competitions
};
