#include "schedule/form4.h"

#include <QWidget>

bool Form4::busx = false;

Form4::Form4(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("表册输出"));
    resize(640, 480);
    Frame2 = new QWidget(this);
    Frame5 = new QWidget(this);
    Frame2->setGeometry(rect());
    Frame5->setGeometry(rect());
}
