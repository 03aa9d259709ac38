#pragma once
// The settings window "系统设置": a page list on the left, one shared grid
// with a button bar per page, and two pages with panels of their own (the
// meet administration and data file, and the about page). Every change is
// written to the data file at once; closing the window saves nothing more.
//
// The window's code is split by page: sysset.cpp (frame, page switch, ticks,
// about), sysset_grades.cpp, sysset_events.cpp, sysset_venues.cpp,
// sysset_print.cpp, sysset_spin.cpp (value spinner), sysset_backup.cpp and
// sysset_records.cpp.

#include "core/launchtypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QGroupBox;
class SpinBar;
namespace kz::ui {
class FlexGrid;
}
namespace kz::settingsrows {
struct PrintRow;
}

class sysset : public QDialog {
    Q_OBJECT
public:
    explicit sysset(QWidget *parent = nullptr);
    ~sysset() override;

    // Page numbers: the index of each entry of List1.
    enum Page {
        PageNone = 0,
        PageGroups = 1,
        PageGrades = 2,
        PageEvents = 3,
        PageVenues = 4,
        PageRecords = 5,
        PageScoring = 6,
        PagePrint = 7,
        PagePaper = 8,
        PageAdvanced = 9,
        PageAbout = 10,
    };

    // Addresses of the about page; settings of the deployment. An empty
    // address makes its link do nothing.

    // --- controls, named as the rest of the program knows them -------------
    QListWidget *List1;
    QWidget *Picture1;                 // heading strip "设置内容"
    kz::ui::FlexGrid *MSFlexGrid1;     // the shared grid
    SpinBar *VScroll1;                 // value spinner

    // Button bars (at most one visible).
    QWidget *Frame10;  // grade groups
    QPushButton *Command16, *Command15;
    QWidget *Frame1;   // grades
    QPushButton *Command1, *Command2;
    QWidget *Frame2;   // event catalogue
    QPushButton *Command8, *Command18, *Command7;
    QWidget *Frame3;   // venues
    QPushButton *Command10, *Command9;
    QWidget *Frame4;   // school records (its buttons belong to the records code)
    QPushButton *Command12, *Command11, *Command6, *Command24, *Command25;
    QWidget *Frame7;   // scoring systems
    QPushButton *Command3, *Command4;
    QLabel *Label5;

    // Page panels.
    QWidget *Frame5;     // advanced page
    QGroupBox *Frame8;   // meet administration group
    QPushButton *Command5, *Command26, *Command14, *Command13, *Command17;
    QGroupBox *Frame11;  // data backup and import
    QPushButton *Command19, *Command20, *Command21;
    QWidget *Frame6;     // about page
    QLabel *Label3;      // about text
    QLabel *Label7;      // web-site link
    QLabel *Label8;      // mail link

    // Installed printers: first printer at index 0; printercount names.
    QStringList printerlist;
    int printercount = 0;
    // They are read off the window's thread when it opens, so the window
    // opens at once whatever the print service does. Until they are in, and
    // when the print service could not be asked (printerfailure says why, the
    // cause alone: "无法连接打印服务（CUPS）"),
    // the print page shows the stored printer choices by number and keeps
    // them: its printer rows do not step.
    bool printersread = false;
    QString printerfailure;
    // Takes the printers as read by printmod::readPrintersLater: their list
    // ("A,B,") and the cause when the print service could not be asked. A
    // print page on show rewrites its printer cells.
    void takePrinters(const QString &list, const QString &cause);

    // --- procedures ----------------------------------------------------------
    // Shows the bar or panel of page n and the grid for pages 1 to 8.
    void showfrm(int n);
    // Fill procedures: each rebuilds the whole grid of its page.
    void showzubei();
    void show1();
    void show2();
    void show3();
    void showjilu();  // the records page, from the records grid task
    void show5();
    void show6();
    void show7();

    // The page List1 shows (-1 when none is selected).
    int page() const;

    // --- event handlers ------------------------------------------------------
    void List1_Click();
    void MSFlexGrid1_MouseUp(Qt::MouseButton button, const QPoint &pos);
    void MSFlexGrid1_Click();
    void VScroll1_Change(int step);
    void Label7_MouseDown(Qt::MouseButton button);
    void Label8_MouseDown(Qt::MouseButton button);

    void Command16_Click();  // 增加组别
    void Command15_Click();  // 删除组别
    void Command1_Click();   // 增加年级
    void Command2_Click();   // 删除年级
    void Command8_Click();   // 增加比赛项目
    void Command18_Click();  // 编辑比赛项目
    void Command7_Click();   // 删除比赛项目
    void Command10_Click();  // 增加场地
    void Command9_Click();   // 删除场地
    void Command3_Click();   // 增加分制
    void Command4_Click();   // 删除分制
    void Command19_Click();  // 备份当前系统数据
    void Command20_Click();  // 导入备份的系统数据
    void Command21_Click();  // 撤消最近一次的导入备份操作
    void Command5_Click();   // 初始化本次运动会
    void Command26_Click();  // 手工重排学生号码
    void Command14_Click();  // 显示比赛日程安排
    void Command13_Click();  // 删除比赛日程及分组分道安排
    void Command17_Click();  // 关闭本次运动会
    void Command12_Click();  // 显示详情
    void Command11_Click();  // 增加记录
    void Command6_Click();   // 删除记录
    void Command24_Click();  // 生成导入表
    void Command25_Click();  // 成绩导入

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrame();
    void buildBars();
    void buildAdvanced();
    void buildAdmin();
    void buildAbout();
    // A column of buttons in a group box of the advanced page, each with its
    // explanation below it; the first button's top is at y, each next one
    // step lower.
    struct ExplainedButton {
        QPushButton **button;
        const char *caption;
        const char *tooltip;  // nullptr: none
        const char *explanation;
        void (sysset::*click)();
    };
    void buildButtonColumn(QWidget *box, std::initializer_list<ExplainedButton> rows, int y, int width,
                           int labelHeight, int step);
    QString aboutText() const;
    // Starts reading the printers; takePrinters takes them when they are in.
    void loadPrinters();
    // What the shared grid showed before a refill of its page: the top row,
    // the sideways scroll and the current cell, put back (as far as the new
    // rows allow) when the filler is done and this goes out of scope. So the
    // next tick after an action still lands on the row the user sees.
    class KeptView {
    public:
        KeptView(kz::ui::FlexGrid *grid, bool keep);
        ~KeptView();
        // Handing it on leaves the putting back to the new holder.
        KeptView(KeptView &&other) noexcept;
        KeptView(const KeptView &) = delete;
        KeptView &operator=(const KeptView &) = delete;
        KeptView &operator=(KeptView &&) = delete;

    private:
        kz::ui::FlexGrid *grid_;
        bool keep_;
        int topRow_ = 0;
        int sideways_ = 0;
        int row_ = -1;  // -1: no current cell
        int col_ = -1;
    };
    // Starts a page's grid: no rows but the header, cols columns, the tick
    // column on or off, every column centred. Refilling the page the grid
    // shows keeps its view: the filler holds the returned KeptView until it
    // has added its rows. A new page starts at its top.
    KeptView startGrid(int cols, bool ticks, int fixedCols = 0);
    // The page the grid was last filled for (-1 before the first fill).
    int filledPage_ = -1;
    // A button of the records page: the records code asks its questions on
    // the current cell, and the grid takes what it answers.
    void recordsButton(kz::launch::RecordsAction action);
    // Appends rows that a worker task gave back to the grid.
    void showRows(const std::vector<QStringList> &rows);

    // One step of the spinner on each kind of page.
    void stepClassCount(int row, int step);
    void stepVenueSize(int row, int step);
    void stepPrint(int row, int step);
    // The print page's printer cells (rows 2 to 4) from settings row 1.
    void showPrinterCells(const kz::settingsrows::PrintRow &row);
    void stepPaper(int row, int step);
    void openTemplate();
};
