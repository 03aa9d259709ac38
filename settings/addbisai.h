#pragma once
// The multi-purpose dialog: one small modal window with one frame per job
// (event editor, component chooser, add a grade, add a competition, tie
// choice, event-name correction). The caller shows one frame, sets the
// caption, prepares the job and shows the dialog modally; the dialog is made
// afresh for every use and closes itself when its job ends.
//
// Each frame's code lives in its own file: addbisai_event.cpp holds the
// event editor and its component chooser, addbisai_grade.cpp the add-grade
// frame, addbisai_comp.cpp the add-competition frame and addbisai_choice.cpp
// the tie-choice and name-correction frames.

#include "desktop/launcher.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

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

    // The labels of the control array Label1: 0 to 9 the row captions of the
    // event editor ("比赛名称:" to "注释:"), 28 the class, 29 the athlete and
    // 30 the unrecognised name of the name correction, 32 the caption
    // "包含比赛:" and 33 the component box of a combined event.
    QLabel *Label1(int index) const;

    // --- event editor (Frame1) ----------------------------------------------
    QLineEdit *Text1;   // 比赛名称; enabled = add, disabled = edit
    QComboBox *Combo1;  // 比赛类型
    QComboBox *Combo2;  // 项目类型
    QComboBox *Combo3;  // 分组分道
    QComboBox *Combo7;  // 比赛场地
    QComboBox *Combo5;  // 检录表类型
    QLabel *Label8;     // link "查看图例"
    QComboBox *Combo6;  // 名次并列
    QComboBox *Combo4;  // 成绩单位
    QComboBox *Combo8;  // 成绩排序
    QLineEdit *Text2;   // 注释
    QWidget *Frame8;    // component check box and formulas
    QCheckBox *Check2;  // 允许此项目作为全能比赛的分项
    QLabel *Label4;     // "全能单项得分计算公式："
    QLabel *Label5;     // "男子："
    QLabel *Label6;     // "女子："
    QLineEdit *Text6;   // men's formula
    QLineEdit *Text7;   // women's formula
    QPushButton *Command1;  // 确定
    QPushButton *Command2;  // 取消
    // Venue ids in the order of Combo7.
    std::vector<qint64> venueIds;

    // --- component chooser (Frame7) ------------------------------------------
    QListWidget *List1;      // individual field and track events, tick per line
    QPushButton *Command11;  // 确定
    QPushButton *Command12;  // 取消

    // --- add-grade frame (Frame4) --------------------------------------------
    QLineEdit *Text3;   // 年级名称
    QLineEdit *Text4;   // 年级简称
    QComboBox *Combo9;  // 班级数量
    QComboBox *Combo10; // 所属年级组别
    QLineEdit *Text5;   // 年级说明
    QPushButton *Command5;  // 确定
    QPushButton *Command6;  // 取消
    QLabel *Label3;     // explanation
    // Grade-group ids in the order of Combo10.
    std::vector<qint64> groupIds;

    // --- add-competition frame (Frame5) --------------------------------------
    // 0 年级组别, 1 比赛项目, 2 预决赛, 3 预赛录取, 4 决赛预取, 5 减一录取,
    // 6 分制, 7 分值倍数.
    std::array<QComboBox *, 8> Combo11;
    QLabel *Label7;         // note
    QPushButton *Command8;  // 确定
    QPushButton *Command7;  // 取消

    // --- tie choice (Frame2) -------------------------------------------------
    QLabel *Label2;  // the question, set by the caller
    QGroupBox *Frame3;
    std::array<QRadioButton *, 8> Option1;  // one per tied athlete
    QPushButton *Command3;  // 确定
    QPushButton *Command4;  // 取消
    // The answer: 1..8 the chosen athlete, 0 cancelled.
    short bkblmd = 0;

    // --- event-name correction (Frame6) --------------------------------------
    QComboBox *Combo12;  // candidates, filled by the caller
    QCheckBox *Check1;   // 所在竞赛组下次遇到相同内容时作同样处理。
    QPushButton *Command9;   // 确定
    QPushButton *Command10;  // 取消
    // The answer: element 0 the chosen position in Combo12 (-1 = cancelled),
    // element 1 = 1 when the same answer is to be applied to the same text again.
    short xiuzheng[2] = {-1, 0};

    // --- procedures and event handlers ---------------------------------------
    // Asks for the men's and women's component formulas and shows them; false
    // when either input box was cancelled.
    bool getgongshi();
    // Shows the rows of a field or track event, or those of a combined event
    // (the component box in place of entry form, heat rule, venue and sheet).
    void showKindRows(bool combined);
    // Shows or hides the formula captions and boxes (the check box stays).
    void showFormulas(bool shown);

    void Combo1_Click();
    void Combo2_Click();
    void Check2_MouseUp();
    void Label8_MouseDown(Qt::MouseButton button);
    void Label1_Click(int index);
    void Command1_Click();
    void Command2_Click();
    void Command11_Click();
    void Command12_Click();

    void Command5_Click();
    void Command6_Click();

    void Combo11_Click(int index);
    void Command8_Click();
    void Command7_Click();

    void Command3_Click();
    void Command4_Click();
    void Command9_Click();
    void Command10_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeFrame();
    void buildEventFrame();
    void buildChooserFrame();
    void loadEventFrame();
    void connectEventFrame();
    void showChooser();
    // The names in the component box, in order.
    QStringList componentNames() const;

    void buildGradeFrame();
    void loadGradeFrame();

    void buildCompFrame();
    void loadCompFrame();
    void connectCompFrame();

    void buildChoiceFrames();

    std::map<int, QLabel *> label1_;
    // What the chooser offers: per line of List1 whether both formulas are set.
    std::vector<bool> hasFormulas_;
};

namespace kz::settings {

// The two questions other subsystems ask in the middle of their work, each
// one use of the dialog; the answer is the return value.
int askTieChoice(QWidget *parent, const kz::launch::TieQuestion &question);
std::optional<kz::launch::NameAnswer> askNameCorrection(QWidget *parent, const kz::launch::NameQuestion &question);

}  // namespace kz::settings
