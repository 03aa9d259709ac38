#pragma once
// The manual bib numbering window "手工编排学生号码".

#include <QDialog>

class stzdblbh : public QDialog {
    Q_OBJECT
public:
    explicit stzdblbh(QWidget *parent = nullptr);
};
