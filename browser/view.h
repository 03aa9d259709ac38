#pragma once
// The meet browser: meets, a meet's competitions, results queries.

#include "desktop/launcher.h"

#include <QDialog>

class QWidget;

class view : public QDialog {
    Q_OBJECT
public:
    // Opens in one of its three uses; meetId is the meet whose competitions
    // the competitions view lists.
    view(kz::launch::BrowseMode mode, int meetId, QWidget *parent = nullptr);

    kz::launch::BrowseMode mode() const { return mode_; }
    // The meet whose competitions the competitions view lists.
    short ydhnu = 0;

    // Button panels; the use decides the visible one.
    QWidget *Frame1;  // meets
    QWidget *Frame2;  // results queries
    QWidget *Frame3;  // competitions

private:
    kz::launch::BrowseMode mode_;
};

