#include "schedule/form4.h"

bool Form4::busx = false;

Form4::Form4(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("表册输出"));
    resize(640, 480);
}
