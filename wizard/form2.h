#pragma once
// The new-meet wizard "新建运动会".

#include <QDialog>

class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);
};
