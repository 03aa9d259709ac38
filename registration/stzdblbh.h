#pragma once
// The manual bib numbering window "手工编排学生号码": a start number typed
// per class (or per class and sex), checked against every other range, then
// every athlete of the meet numbered on from it.
//
// stzdblbh.cpp lays the window out, loads the class grid and numbers;
// stzdblbh_editor.cpp holds the box laid over a start-number cell.

#include "registration/numberranges.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kz::ui {
class FlexGrid;
}

class stzdblbh : public QDialog {
    Q_OBJECT
public:
    // Builds and loads the window (the shell shows it modally as it is).
    explicit stzdblbh(QWidget *parent = nullptr);

    // --- controls ----------------------------------------------------------
    kz::ui::FlexGrid *MSFGd1;  // the class grid
    QLineEdit *Text1;          // the editor laid over a start-number cell
    QCheckBox *Check1;         // 男女独立编号
    QPushButton *Command1;     // 开始排列学生号码
    QLabel *Label1;            // the instructions

    // Grid columns: hidden grade id and class number, the class label, the
    // start (men's in separate numbering) and the women's start.
    enum Column { GradeCol = 0, ClassCol = 1, LabelCol = 2, StartCol = 3, WomenCol = 4 };

    // --- procedures ----------------------------------------------------------
    void Form_Load();
    void setcols();
    bool hasvscroll(kz::ui::FlexGrid *grid);
    bool checkhd();
    int countnan(qint64 gradeId, int classNo);
    int countnv(qint64 gradeId, int classNo);

    // Set by the numbering task, whose fill-in follows the window at once:
    // athletes the ranges leave without a bib are then not reported here,
    // since the fill-in gives them bibs; the task reports them.
    bool fillInFollows = false;
    // What the last numbering wrote (every athlete numbered, or some left
    // without a bib); nothing while no numbering has written.
    std::optional<kz::registration::RangeNumbering> numbering;

    // --- event handlers ------------------------------------------------------
    void Check1_Click();
    void MSFGd1_Click();
    void Text1_KeyPress(int &KeyAscii);
    void Text1_LostFocus();
    void Command1_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    bool separate() const;
    std::vector<kz::registration::RangeRow> readRows() const;
    // Opens the editor over a start-number cell: current cell, editing
    // cell, the cell's text all selected, the focus.
    void editCell(int r, int c);

    int editRow_ = 0;  // the cell the editor serves
    int editCol_ = 0;
};

namespace kz::registration {
// Shows the manual numbering window modally as the numbering task shows it,
// its fill-in following at once: what the window wrote, nothing when it
// closed without writing.
std::optional<RangeNumbering> numberByRangesBeforeFillIn(QWidget *parent);
}  // namespace kz::registration
