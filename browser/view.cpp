#include "browser/view.h"

#include <QVBoxLayout>
#include <QWidget>

view::view(kz::launch::BrowseMode mode, int meetId, QWidget *parent)
    : QDialog(parent), ydhnu(static_cast<short>(meetId)), mode_(mode)
{
    using kz::launch::BrowseMode;
    switch (mode) {
    case BrowseMode::Meets:
        setWindowTitle(QStringLiteral("查看、修改运动会"));
        break;
    case BrowseMode::Competitions:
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
    Frame1->setVisible(mode != BrowseMode::Competitions);
    Frame2->setVisible(mode == BrowseMode::Results);
    Frame3->setVisible(mode == BrowseMode::Competitions);
    resize(640, 480);
}

