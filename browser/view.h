#pragma once
// The meet browser: every meet (mode 1), the current meet's competitions
// (mode 2) and the results queries (mode 3), in one window with one grid and
// one button bar per mode. The logic is in meetlist.h, competitions.h and
// results.h; view.cpp holds the window and mode 1, view_comp.cpp mode 2 and
// view_query.cpp mode 3.

#include "browser/results.h"
#include "desktop/launcher.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class SpinBar;

namespace kz::ui {
class FlexGrid;
}

class view : public QDialog {
    Q_OBJECT
public:
    // Opens in one of its three modes; meetId is the meet whose competitions
    // mode 2 lists (the current meet).
    view(kz::launch::BrowseMode mode, int meetId, QWidget *parent = nullptr);
    ~view() override;

    kz::launch::BrowseMode mode() const { return mode_; }
    // The meet whose competitions mode 2 lists.
    short ydhnu = 0;

    kz::ui::FlexGrid *MSFlexGrid1;
    SpinBar *VScroll1;

    // Meet bar (mode 1).
    QWidget *Frame1;
    QPushButton *Command1;  // 删除运动会
    QPushButton *Command6;  // 关 闭
    QLabel *Label1;
    // Query bar (mode 3).
    QWidget *Frame2;
    QRadioButton *Option1;  // 学校成绩排名
    QRadioButton *Option2;  // 班级得分查询
    QRadioButton *Option3;  // 运动员得分查询
    QComboBox *Combo1;      // classes
    QComboBox *Combo2;      // bib, with the bibs found so far
    QPushButton *Command7;  // 关 闭
    // Competition bar (mode 2).
    QWidget *Frame3;
    QPushButton *Command3;  // 删除项目
    QPushButton *Command2;  // 增加项目
    QPushButton *Command4;  // 关 闭
    QCheckBox *Check1;      // 我想修改选中的运动会项目的设置

    // The grid's fillings.
    void listydh();
    void listbc(int meet);
    void listchenji();

    // Event handlers.
    void MSFlexGrid1_Click();
    void MSFlexGrid1_RowColChange();
    void MSFlexGrid1_DblClick();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Check1_Click();
    void VScroll1_Change(int step);
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Combo1_Click(int index);
    void Combo2_KeyEnter();
    void Combo2_Click(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    void buildMeetBar();
    void buildCompetitionBar();
    void buildQueryBar();
    void clearGrid(int cols);
    // Makes row r of the grid at least as high as its wrapped texts need.
    void fitRowToText(int r);
    void placeSpinner();
    void showClassRows(const std::vector<QStringList> &rows);
    void layOutClassQuery();

    kz::launch::BrowseMode mode_;
    int spinRow_ = 0;
    int spinCol_ = 0;
    // Class chooser items, by position.
    std::vector<kz::browser::ClassChoice> choices_;
};
