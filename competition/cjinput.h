#pragma once
// The competition window "比赛管理": choose a session, category, competition
// round and heat, read and type the heat's results, set status marks.
//
// cjinput.cpp lays the window out, loads it and handles the grid's mouse;
// cjinput_choosers.cpp the four choosers and the record display;
// cjinput_grid.cpp the grid fill; cjinput_editor.cpp the result editor and
// the status chooser; cjinput_corrections.cpp deleting, renaming, adding,
// replacing and redrawing; cjinput_print.cpp the print buttons and their busy
// picture.

#include "competition/choosers.h"
#include "competition/corrections.h"
#include "competition/heatgrid.h"
#include "competition/records.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace kz::ui {
class FlexGrid;
}
namespace kz::task {
class PrintServerHold;
}

class cjinput : public QDialog {
    Q_OBJECT
public:
    explicit cjinput(QWidget *parent = nullptr);
    ~cjinput() override;

    // Opening: the numbering gate, the lists and the record display. The
    // shell's launcher calls it before showing the window.
    void Form_Load();

    // --- controls ----------------------------------------------------------
    QComboBox *Combo1;  // session
    QComboBox *Combo2;  // category
    QComboBox *Combo3;  // competition round
    QComboBox *Combo4;  // heat
    QComboBox *Combo5;  // status chooser over the remark cell
    kz::ui::FlexGrid *MSGrid1;
    QLineEdit *Text1;   // result editor over the result cell
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5;
    QGroupBox *Frame1;  // admission and record
    QLabel *Label2, *Label3, *Label4;
    QGroupBox *Frame2;  // 实时打印
    QPushButton *Command9;  // 检录表
    QRadioButton *Option1, *Option2;
    QPushButton *Command10;  // 成绩表
    QPushButton *Command11;  // 运动员奖状
    QLabel *Label6;          // copies of the score sheet
    QWidget *Picture1;       // busy picture of a print job, hidden at rest
    QLabel *Label7;          // its caption
    QLabel *Image1;          // its progress bar
    // The bar's width in twips: at rest, and the busy picture's full width.
    static constexpr int printBarRest = 135;
    static constexpr int printPictureWidth = 6735;
    QScrollBar *VScroll1;
    // A job sent while the print server's LibreOffice is still starting
    // waits for it: this says so, with the seconds waited and the most it
    // may take, until the start has ended. Hidden otherwise; the window
    // stays usable meanwhile.
    QLabel *printWait;

    // --- window state ------------------------------------------------------
    std::vector<kz::competition::Params> bscs;
    std::vector<QString> bsdw;
    std::vector<kz::competition::CombinedEvent> qnxmlb;
    int qnxmn = -1;
    kz::competition::RecordTexts jiluxx;
    bool jiuxu = false;
    bool wuxiao = false;
    int bkblmd = 0;
    int dqhang = 0;
    int dqlie = 0;

    // Completion check and ranking through the launcher table (the ranking
    // is another subsystem): roundComplete is set when the round was
    // complete and was ranked or given its final.
    bool roundComplete = false;
    void cjfull();
    // Ranks the chosen round through the ranking's launcher entry (again:
    // "重新排名"), then shows the heat as stored when anything changed.
    void rankChosenRound(bool again);
    // The round the choosers show (DAKZ1.KZ71); 0 when none is chosen or
    // the combined view is shown (it is scored through its component rounds).
    int chosenRoundId() const;

    // --- procedures ----------------------------------------------------------
    void getqnxmlb();
    void listbisai(int session, int category);
    void listzubie(int round);
    void getandshowjilu(int item);
    // The grade and the class number of a class label.
    static qint16 qunianji(const QString &text);
    static qint16 qubanji(const QString &text);
    bool Savetext();
    bool savecj(int KZ71, int KZ57, qint32 DAKZ4, int jilu, int jiti, int pingjilu, int pojilu, int shijc,
                int sfqnnu);
    void savecjtj(const QString &ts, int KZ71, int KZ57, int jiti);
    static QString nutrue(const QString &DAKZ4, const QString &dw);
    static qint32 jsqndf1(const QString &gs, qint32 cj99, const QString &cjdw99);

    // --- handlers (the user's choices arrive here; tests call them) ---------
    void Combo1_Click();
    void Combo2_Click();
    void Combo3_Click();
    void Combo4_Click();
    void Combo5_Click();
    void Combo5_LostFocus();
    void MSGrid1_MouseDown(int y);
    void MSGrid1_MouseMove(int row, int col);
    void MSGrid1_Click(int row, int col);
    // KeyAscii 0 afterwards: the key is swallowed.
    void Text1_KeyPress(int &KeyAscii);
    // The characters the result box takes, by key or from an input method:
    // digits, and "." once the box holds something.
    static bool typable(int ch, bool boxEmpty);
    static QString typableText(const QString &text, bool boxEmpty);
    void Text1_KeyUp(int KeyCode);
    // Leaving the box commits its text and hides it; toGrid: a press on the
    // grid took the focus, and a refusal then keeps the box on its own row.
    void Text1_LostFocus(bool toGrid = false);
    void Command1_Click();  // delete the ticked athletes
    void Command2_Click();  // add an athlete by bib
    void Command3_Click();  // replace a ticked athlete
    void Command4_Click();  // redraw the heat's lanes or order
    void MSGrid1_DblClick();  // rename the ticked athlete of the current row
    void Command5_Click();
    void Command9_Click();  // check-in sheets of the chosen round
    void Command10_Click();  // score sheet of the chosen item
    void Command11_Click();  // certificates of the chosen item
    // The copies spinner: 1 one copy more, 3 one fewer (it rests at 2).
    void VScroll1_Change(int value);
    // End of a print job: the busy picture hidden, the print buttons enabled
    // (Enau2: all but 检录表).
    void Enau1();
    void Enau2();
    // The print helper's server kept warm while the window is open (task
    // 20), started from here alone: given each printer list the window reads
    // (as it opens, and for each print job), it holds the server while the
    // window can print (heats drawn, a printer listed), and starts a holder
    // again when the last one has ended; none on the way out (a log-out).
    void keepPrintServerWarm(const QString &printers);
    // After a job was sent by the helper with this process id, started by
    // the click `click` timed: follows that job, showing printWait while it waits
    // for the held server's LibreOffice to start, the seconds counted from
    // the click, until the job prints or is given up.
    void followPrintWait(qint64 helperPid, const QElapsedTimer &click);
    // Shows or hides printWait as the followed job stands now.
    void showPrintWait();
    void Form_QueryUnload();

    // Selects an item by code and runs the list's Click handler, as the
    // window's own code does.
    void select(QComboBox *list, int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The columns' widths as laid out on opening (the header texts give
    // most of them): the least each column is given.
    std::array<int, 12> laidWidths_{};
    void layOut();
    // Every shown column as wide as its longest text, headers included, the
    // window grown for them as far as the screen's free area allows; where
    // it allows no more, the name and class columns give way.
    void fitColumns();
    // Widens the window, the grid and what lies right of it by up to
    // `wanted` pixels, as the free area allows.
    void growWindow(int wanted);
    void setPointsHeader(int item);
    void setAthleteButtons(int category);
    void placeEditor(int row, int topPad, int heightPad);
    void hideEditor();
    // What the commit of a key or focus change did with the box's text.
    enum class Commit {
        Unchanged,  // the text is the cell's: nothing to store
        Stored,
        Refused,    // not stored, its box shown: the text is kept for retyping
        Ended,      // stored, and it completed the round: the editing is over
    };
    Commit commit();
    void moveEditor(bool down);
    void showFill(const std::vector<kz::competition::GridRow> &rows);
    // The athlete a data row of the grid showed, as it was read when the
    // grid was filled (a rename since by this window included).
    kz::competition::Shown listedAthlete(int row) const;
    // Says that an athlete the window read no longer stands so and shows
    // the heat as it is now.
    void notAsShown(const QString &who, bool gone);
    int chosen() const;  // index of the chosen competition, -1 none
    kz::competition::RoundFacts chosenFacts() const;
    bool ticked(int row) const;
    // The athletes of the grid's data rows, row 1 first, as read.
    std::vector<kz::competition::Shown> listed_;
    bool correctable() const;
    bool committing_ = false;
    // The box holds a text refused as a press on the grid took the focus: it
    // stays on its own row, and that press does nothing more.
    bool heldByPress_ = false;
    std::shared_ptr<kz::task::PrintServerHold> printServer_;
    QTimer *printWaitClock_ = nullptr;  // refreshes printWait each second while a job is followed
    qint64 printWaitPid_ = 0;  // the helper of the job followed; 0: none
    QElapsedTimer printWaitClick_;  // since the click of the job followed
};
