#include "registration/stzdblbh.h"

stzdblbh::stzdblbh(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("手工编排学生号码"));
    resize(640, 480);
}
