#include "browser/view.h"

#include "core/meet.h"

#include <QVBoxLayout>
#include <QWidget>

short view::ydhnu = 0;

view::view(QWidget *parent) : QDialog(parent)
{
    switch (Module1::viewmode) {
    case 1:
        setWindowTitle(QStringLiteral("查看、修改运动会"));
        break;
    case 2:
        setWindowTitle(QStringLiteral("查看、修改运动会比赛项目"));
        break;
    default:
        setWindowTitle(QStringLiteral("查询比赛成绩"));
        break;
    }
    auto *layout = new QVBoxLayout(this);
    Frame1 = new QWidget(this);
    Frame2 = new QWidget(this);
    Frame3 = new QWidget(this);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addWidget(Frame3);
    resize(640, 480);
}
