#pragma once
// The multi-purpose dialog: one small modal window with one frame per job
// (event editor, component chooser, add a grade, add a competition, tie
// choice, event-name correction). The caller shows one frame, sets the
// caption, prepares the job and shows the dialog modally; the dialog is made
// afresh for every use and closes itself when its job ends.
//
// Each frame's code lives in its own file: addbisai_grade.cpp holds the
// add-grade frame.

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class addbisai : public QDialog {
    Q_OBJECT
public:
    explicit addbisai(QWidget *parent = nullptr);
    ~addbisai() override;

    // --- frames, each filling the window; hidden until a caller shows one ---
    QWidget *Frame1;  // event editor
    QWidget *Frame2;  // tie choice
    QWidget *Frame4;  // add a grade
    QWidget *Frame5;  // add a competition to the current meet
    QWidget *Frame6;  // event-name correction
    QWidget *Frame7;  // components of a combined event

    // --- add-grade frame ------------------------------------------------------
    QLineEdit *Text3;   // 年级名称
    QLineEdit *Text4;   // 年级简称
    QComboBox *Combo9;  // 班级数量
    QComboBox *Combo10; // 所属年级组别
    QLineEdit *Text5;   // 年级说明
    QPushButton *Command5;  // 确定
    QPushButton *Command6;  // 取消
    QLabel *Label3;     // explanation
    // Grade-group ids in the order of Combo10.
    std::vector<qint64> zubieid;

    void Command5_Click();
    void Command6_Click();

private:
    QWidget *makeFrame();
    void buildGradeFrame();
    void loadGradeFrame();
};
