#pragma once
// The registration window "运动员管理": the athletes of one class and their
// entries, the entry limits, bibs, names, the class leaders, the commands of
// registration and the web registration switch.
//
// baoming.cpp lays the window out, opens it and lists the grid;
// baoming_grid.cpp holds the grid's clicks and the leader box;
// baoming_commands.cpp the command buttons and the web switch.

#include "core/tasks/registration.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/ui.h"
#include "registration/entries.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace kz::ui {
class FlexGrid;
}

class baoming : public QDialog {
    Q_OBJECT
public:
    explicit baoming(QWidget *parent = nullptr);
    ~baoming() override;

    // Opening: lists the first class; the shell's launcher calls it before
    // showing the window.
    void Form_Load();

    // Busy flag: while set, choosing a class or sex lists nothing.
    static bool busha;

    // --- controls ----------------------------------------------------------
    QWidget *Picture1;         // top bar
    QWidget *Picture2;         // bottom bar
    QComboBox *Combo1;         // 班级-
    QComboBox *Combo3;         // 性别-: 全部, 男子组, 女子组
    QLineEdit *Text1;          // 领队:
    kz::ui::FlexGrid *MSFlexGrid1;
    QLabel *Label3;            // the limits
    // The buttons 0, 1, 2, 4, 5 and 7 (3 and 6 are commands without a
    // button of their own in the layout; see Command1_Click).
    std::array<QPushButton *, 8> Command1{};
    QGroupBox *Frame1;         // Word电子报名
    QGroupBox *Frame2;         // Web网页电子报名
    std::array<QRadioButton *, 2> Option1{};  // 运行, 关闭
    // Buttons of the two web commands that have none in the layout, in the
    // web registration frame.
    QPushButton *Command2;     // 导入报名文件 (command 3)
    QPushButton *Command3;     // 生成网页包 (command 6)

    // --- window state --------------------------------------------------------
    std::vector<QString> njid;  // grade id of each class entry
    std::vector<QString> bjh;   // class number of each class entry
    std::vector<QStringList> qnxmlb;  // the meet's combined events: name, meet-event id
    int qnxmn = -1;
    std::vector<int> xmlx;      // entry form of each event column (index = column - 3)
    std::vector<int> xmid;      // meet-event id of each event column
    int mzxb = 0, mrxb = 0, mxxb = 0, qnxb = 0;  // 每组, 每人, 每项, 全能限报
    int jszid = 0;              // the shown competition group (0: both sexes)
    int dqh = 0;                // row whose entry a click is changing
    bool wxdj = false;          // the last press fell outside the athletes' cells
    QString yld;                // the leader box's text when it got the focus

    // --- procedures ----------------------------------------------------------
    void listst(int JSZ1, int zb);
    void getqnxmlb();

    // The class entries as listed (index = Combo1's list index).
    const std::vector<kz::registration::ClassEntry> &classes() const { return classes_; }

    // --- event handlers ------------------------------------------------------
    void Combo1_Click();
    void Combo3_Click();
    void MSFlexGrid1_Click();
    void MSFlexGrid1_DblClick();
    void MSFlexGrid1_MouseDown(Qt::MouseButton button, const QPoint &pos);
    void MSFlexGrid1_MouseMove(const QPoint &pos);
    void Text1_GotFocus();
    void Text1_KeyPress(int &KeyAscii);
    void Text1_LostFocus();
    void Command1_Click(int index);
    void Option1_Click(int index);

    // The web registration server that runs, seen from this program
    // folder: only its own is shown as running and ended from here, another
    // folder's is named; replaced by tests.
    std::function<kz::ipc::FoundServer()> findServer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Sets the web switch to what this folder's server really does, without
    // running the switch's handling: after every command that starts or
    // stops it.
    void showServerState();
    kz::ipc::FoundServer foundServer() const;
    // The switch's handling (Option1_Click), with the server as found a
    // moment ago, or asked now (nullopt).
    void switchServer(int index, const std::optional<kz::ipc::FoundServer> &asked);
    void buildLayout();
    void layoutBars();
    void fillGrid(const kz::registration::Listing &listing, const kz::registration::ClassEntry &cls);
    // The bib and name columns as wide as their texts, then the event
    // columns sharing what is left.
    void setColumnWidths();
    void setEventWidths();
    // Column of the hidden athlete id, the first of the hidden ones (id,
    // sex, class, grade) from the right.
    int idCol() const;
    kz::registration::Athlete athleteOf(int row) const;
    // The athlete as the row shows him, name included.
    kz::registration::Shown shownOf(int row) const;
    // A row no longer stands as shown: says so, then lists the class as it
    // is now.
    void notAsShown(int row, bool gone);
    const kz::registration::ClassEntry *currentClass() const;
    kz::registration::EventColumn columnOf(int col) const;
    void changeBib(int row);
    void rename(int row);

    // Commands.
    void addAthlete();
    void deleteTicked();
    void LOADDOCBM();
    void loadwebbm();
    // How the imports and the form writer ask the user: questions in boxes,
    // the name correction through the launcher table; their messages are
    // gathered for one box after the task, however many a file gives, the
    // refusals before the stored classes.
    kz::Asker importAsker();
    kz::ui::TaskMessages taskMessages_;
    void showTaskMessages();
    // After an import: its messages, the phase states, and the class stored
    // last selected.
    void afterImport(const kz::task::Output<kz::task::RegistrationImportOutput> &out);
    void makewordbm();
    void makewebbm();
    bool savewebdata(const QString &databasePath, const QString &adminPassword, QString &classPassword,
                     const QString &shownPath = QString());
    void closeRegistration();

    std::vector<kz::registration::ClassEntry> classes_;
};
