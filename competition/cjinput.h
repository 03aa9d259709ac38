#pragma once
// The competition window: athletes of a heat, results, certificates.

#include <QDialog>

class cjinput : public QDialog {
    Q_OBJECT
public:
    explicit cjinput(QWidget *parent = nullptr);

    // Answer of the tie-choice dialog: 1..8 the chosen athlete, 0 cancelled.
    static short bkblmd;
};
