#pragma once
// The competition window: athletes of a heat, results, certificates.

#include <QDialog>

class cjinput : public QDialog {
    Q_OBJECT
public:
    explicit cjinput(QWidget *parent = nullptr);
};
