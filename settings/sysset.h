#pragma once
// The settings window "系统设置".

#include <QDialog>

class sysset : public QDialog {
    Q_OBJECT
public:
    explicit sysset(QWidget *parent = nullptr);
};
