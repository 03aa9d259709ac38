#include "wizard/form2.h"

Form2::Form2(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("新建运动会"));
    resize(640, 480);
}
