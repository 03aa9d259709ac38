#pragma once
// The new-meet wizard "新建运动会": four pages of choices (the meet and its
// events, the grade groups with their limits, each group's events, the list
// of competitions) and the finish that writes the meet. Nothing is written
// before the finish; the pages keep everything in their controls.
//
// Controls and event handlers are public so that tests drive the pages the
// way a user does. Grid handlers take the cell under the mouse.

#include "wizard/createmeet.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class SpinBar;
namespace kz::ui {
class FlexGrid;
}

class Form2 : public QDialog {
    Q_OBJECT

public:
    explicit Form2(QWidget *parent = nullptr);
    ~Form2() override;

    // --- the pages (index 0..3 for pages 1..4) -----------------------------
    std::array<QFrame *, 4> Frame3{};
    // The page shown, 1..4.
    int page() const;

    // Page 1: organiser, meet name, start date, days; session times
    // (morning from, to, afternoon from, to); the events grid and its spinner;
    // the days spinner.
    std::array<QLineEdit *, 4> Text2{};
    std::array<QLineEdit *, 4> Text1{};
    kz::ui::FlexGrid *MSFlexGrid3 = nullptr;
    SpinBar *VScroll2 = nullptr;
    SpinBar *VScroll3 = nullptr;
    // Page 2: the groups grid, its spinner, "same change for every group".
    kz::ui::FlexGrid *MSFlexGrid1 = nullptr;
    SpinBar *VScroll1 = nullptr;
    QCheckBox *Check2 = nullptr;
    // Page 3: the group grid, the picker panel with its title, close link,
    // event list and "men and women alike" box.
    kz::ui::FlexGrid *MSFlexGrid2 = nullptr;
    QFrame *Picture1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    kz::ui::FlexGrid *MSFxxlist = nullptr;
    QCheckBox *Check1 = nullptr;
    QLabel *Label2 = nullptr;
    // Page 4: the competition grid and its spinner.
    kz::ui::FlexGrid *MSFlexGrid4 = nullptr;
    SpinBar *VScroll4 = nullptr;
    QLabel *Label3 = nullptr;
    // Buttons: cancel on every page (index 0 page 1, 2 page 2, 1 page 3,
    // 3 page 4); back and forward.
    std::array<QPushButton *, 4> Command11{};
    QPushButton *Command15 = nullptr;  // page 1 back (always disabled)
    QPushButton *Command3 = nullptr;   // page 1 next
    QPushButton *Command1 = nullptr;   // page 2 back
    QPushButton *Command6 = nullptr;   // page 2 next
    QPushButton *Command10 = nullptr;  // page 3 back
    QPushButton *Command13 = nullptr;  // page 3 next
    QPushButton *Command12 = nullptr;  // page 4 back
    QPushButton *Command14 = nullptr;  // finish

    // The mixed-team events: "|" then each name followed by "|".
    QString hunxmlb;
    // The page-3 row whose list the picker edits, and the offset to the
    // other sex of its grade group (0 for none).
    qint16 dqzbh = 0;
    qint16 dyhpy = 0;

    // --- procedures ----------------------------------------------------------
    // Fills the events grid and the groups grid from the catalogues.
    void listxmzb();
    // Whether an individual combined event is ticked on page 1.
    bool hasqnxm() const;
    // Adds an event to (or removes it from) the partner row's list.
    void addordellmstxt(const QString &name, bool add);
    // What the four pages hold, as the finish stores it.
    wizard::MeetPlan plan() const;

    // --- event handlers ----------------------------------------------------------
    void Command11_Click(int index);  // cancel
    void Command3_Click();            // page 1 -> 2
    void Command1_Click();            // page 2 -> 1
    void Command6_Click();            // page 2 -> 3
    void Command10_Click();           // page 3 -> 2
    void Command13_Click();           // page 3 -> 4
    void Command12_Click();           // page 4 -> 3
    void Command14_Click();           // finish

    void MSFlexGrid3_Click(int row, int col);
    void MSFlexGrid3_MouseUp(int row, int col);
    void MSFlexGrid3_MouseMove(int row, int col);
    void MSFlexGrid3_RowColChange();
    void VScroll2_Change(int step);
    void VScroll3_Change(int step);

    void MSFlexGrid1_Click(int row, int col);
    void MSFlexGrid1_MouseUp(int row, int col);
    void MSFlexGrid1_MouseMove(int row, int col);
    void MSFlexGrid1_RowColChange();
    void VScroll1_Change(int step);

    void MSFlexGrid2_Click(int row, int col);
    void MSFlexGrid2_MouseMove(int row, int col);
    void MSFxxlist_Click(int row, int col);
    void Label5_Click();

    void MSFlexGrid4_Click(int row, int col);
    void MSFlexGrid4_RowColChange();
    void VScroll4_Change(int step);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape and the title bar's close are a cancel: they ask the same
    // question as "取消" and keep every page on No.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The page-3 panel's title drags it and its close link hides it; any
    // other event goes on to the dialog's own filter.
    bool panelEvent(QObject *watched, QEvent *event);
    void nextFromPage1();
    void nextFromPage2();
    void nextFromPage3();
    void buildPage1();
    void buildPage2();
    void buildPage3();
    void buildPage4();
    void showPage(int index, const QString &caption);
    // Asks whether to drop the new meet; true on Yes.
    bool cancelConfirmed();
    // Makes page 4's header row tall enough for its wrapped captions and
    // gives each caption its tool tip.
    void fitHeaderRow(kz::ui::FlexGrid *grid);
    void hookGrid(kz::ui::FlexGrid *grid, bool wheelTarget, SpinBar *spinner);

    void colourEventRow(int row, bool ticked);
    void colourGroupRow(int row, bool ticked, bool all);
    void colourPickerRow(int row, bool ticked);
    void showSpinner3(bool mouseOverData);
    void showSpinner1(bool mouseOverData);
    void fitListRow(int row);
    bool mouseOverData(const kz::ui::FlexGrid *grid) const;
    static void moveTo(kz::ui::FlexGrid *grid, int row, int col);

    std::vector<wizard::EventChoice> eventsFromGrid() const;
    std::vector<wizard::GroupChoice> groupsFromGrid() const;
    std::vector<wizard::GroupEvents> listsFromGrid() const;

    QPoint dragOffset_;
    bool dragging_ = false;
    bool hooked_ = false;
    // Set once the window is ending through done(): closing then asks nothing.
    bool ending_ = false;
};
