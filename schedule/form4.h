#pragma once
// The output window "表册输出": the schedule page Frame2, where the rounds of
// the meet's competitions are placed into half-day sessions, laid over the
// document output page Frame5. Loading runs the gate YCJC1, which brings the
// meet to the phase the documents need and picks the page.
//
// The window's code is split by concern: form4.cpp (loading, the gate, kind
// and session, closing), form4_layout.cpp (controls), form4_lists.cpp (the
// list tasks and the grids), form4_schedule.cpp (place, remove, finish),
// form4_output.cpp (the output page: documents, check tree, start).

#include "core/task.h"
#include "core/tasks/documents.h"
#include "schedule/tasks.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
namespace kz::ui {
class FlexGrid;
}
namespace kz::schedule {
struct TreeRow;
}

class Form4 : public QDialog {
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);
    ~Form4() override;

    // While true, the kind options and the session list re-list the page
    // through the worker window; the settings window sets it before showing
    // the schedule page.
    static bool busx;
    // The document chosen on the output page; -1 none.
    int bclx = -1;

    // --- controls, named as the rest of the program knows them ---------------
    QWidget *Frame2;  // schedule page
    QWidget *Frame5;  // document output page

    // Schedule page. Label1 holds elements 2 to 4.
    std::array<QLabel *, 5> Label1{};
    QWidget *Picture1;
    std::array<QRadioButton *, 2> Option1{};  // 田赛, 径赛
    QWidget *Label4;                          // frame of the session list
    QComboBox *Combo3;                        // sessions
    std::array<kz::ui::FlexGrid *, 2> MSFlexGrid2{};  // waiting: field, track
    kz::ui::FlexGrid *MSFlexGrid1;                    // scheduled
    QPushButton *Command3;  // >
    QPushButton *Command4;  // <
    QPushButton *Command2;  // 开始自动分组分道
    QPushButton *Command5;  // 关  闭
    QLabel *Label5;         // hint
    QLabel *Label8;         // 查看图解说明

    // Output page.
    QLabel *Label2;                   // prompt
    std::array<QLabel *, 4> Label3{};  // the four documents
    QLabel *Label7;                   // ◆ beside the chosen document
    QLabel *Label6;                   // hint
    QCheckBox *Check1;                // 选择输出(全选/全不选)
    QCheckBox *Check2;                // proofing marks off in the document
    QPushButton *Command6;            // 开始生成
    QPushButton *Command9;            // 关闭
    kz::ui::FlexGrid *MSFlexGrid3;    // the check tree

    // The meet's combined events: name and meet-event id as text.
    std::vector<QStringList> qnxmlb;
    int qnxmn = -1;

    // --- loading and the gate -------------------------------------------------
    // Runs once, before the window first shows (or when called first).
    void Form_Load();
    void Form_Unload();
    bool loaded() const { return loaded_; }
    // True when the schedule is complete and heats exist.
    bool YCJC1();
    bool jianchaanbai() { return YCJC1(); }
    void getqnxmlb();

    // --- event handlers ----------------------------------------------------------
    void Option1_Click(int index);
    void Combo3_Click();
    void Command5_Click();  // 关  闭
    void Label8_MouseUp(Qt::MouseButton button);
    void Command3_Click();  // >
    void Command4_Click();  // <
    void Command2_Click();  // 开始自动分组分道

    // Output page.
    void Label3_Click(int index);
    void MSFlexGrid3_Click();  // at the grid's current cell
    void Check1_Click();       // after the box has changed
    void Command6_Click();     // 开始生成
    void Command9_Click();     // 关闭

    // --- procedures ---------------------------------------------------------------
    // The level of a tree row's letter: "A" to "G" give 1 to 7, anything else 0.
    static int GETABCSZ(const QString &letter);
    // The check trees (the results trees and the check-in tree).
    void listjianlubiao();
    void listdanxian();
    void listzongfen();
    // The check tree's columns: the level letter and the key.
    static constexpr int levelColumn = 7;
    static constexpr int keyColumn = 8;
    // What a document task takes from the page: the tree's rows with the
    // document's tick column, the proofing box and the meet.
    kz::task::DocumentInput documentInput() const;

    // Deletes a competition with its heat rows, rounds and entries; 0.
    int delbc99(const QString &s);
    // Deletes the components of combined event qnnu9 in competition group jsz9.
    void delqnbc(int jsz9, int qnnu9);
    // The start of session sj as the meet stores it.
    QString kstimestr(int sj);
    // The start time of a new round of competition s1 in session dn; empty
    // when it would start past 23:59 of the session's day.
    QString shijianadd(const QString &s1, int dn);

    // The kind the page shows (1 field, 2 track) and the chosen session.
    int kind() const;
    int session() const;
    // Fills the grids from what task 1 gave back.
    void showLists(const kz::task::OutputOf<kz::schedule::ListsTask> &output);

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSchedulePage();
    void buildOutputPage();
    void showTree(const std::vector<kz::schedule::TreeRow> &rows);
    void writeBookletRows();
    bool anyTicked(int fromRow, int column) const;
    void layOutGrids();
    // Task 1 (the waiting lists and the scheduled list) or task 2 (the
    // scheduled list alone), and the grids filled from it.
    void runListTask(int code);
    void showWaiting(int k, const std::vector<QStringList> &rows);
    void showScheduled(const std::vector<QStringList> &rows);
    // The kind options' captions and tool tips from the waiting lists.
    enum class CaptionMoment { Gate, Placed, Removed };
    void setKindCaptions(CaptionMoment moment);
    bool refuseClosedMeet();
    void openSchedulePage();

    bool loaded_ = false;
    bool unloaded_ = false;
};

namespace kz::schedule {

// The output window showing only its schedule page, which the worker window
// (task 1, shown without waiting) fills while the window is open.
void showScheduleView(QWidget *parent);

}  // namespace kz::schedule
