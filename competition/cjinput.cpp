#include "competition/cjinput.h"

cjinput::cjinput(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("比赛管理---增加删除修改参赛运动员、比赛成绩录入、奖状打印"));
    resize(640, 480);
}
