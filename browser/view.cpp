// The meet browser window: its layout, the grid conventions of all modes
// (tick column, spinner cell, wheel) and mode 1, the meet list.
#include "browser/view.h"

#include "browser/meetlist.h"
#include "browser/viewparts.h"
#include "core/meets.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/meet.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using kz::desktop::guarded;
using kz::launch::BrowseMode;
using kz::ui::FlexGrid;
using namespace kz::browser::parts;

namespace {

// Meet-list columns after the tick: caption and width in twips.
struct Caption {
    const char *text;
    int width;
};
// Entry i heads grid column i + 1, since column 0 holds the tick: the name stands in column 1 and
// the state in column 7. The cells that listydh writes follow the same order, so a change here
// needs one there.
const Caption meetCaptions[] = {{"运动会名称", 2500}, {"开赛时间", 1600}, {"时长", 750},     {"时段(上午)", 1300},
                                {"时段(下午)", 1300}, {"主办单位", 3200}, {"状态", 750}};
// The column after the seven captioned ones. The edit and delete handlers read the meet's id back
// from here.
constexpr int meetIdColumn = 8;

}  // namespace

// Builds the grid and the spinner first and fills the grid last, because each filling goes through
// clearGrid, which uses both of them. The mode decides which bar is shown and which filling runs.
view::view(BrowseMode mode, int meetId, QWidget *parent)
    : QDialog(parent), ydhnu(static_cast<short>(meetId)), mode_(mode)
{
    setFixedSize(px(11880), px(8370));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    setObjectName(QStringLiteral("view"));
    setStyleSheet(QStringLiteral("#view { background: rgb(239, 247, 249); }"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    setFont(f);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setGeometry(0, 0, px(11860), px(7695));
    MSFlexGrid1->setBackColor(Qt::white);
    MSFlexGrid1->setBackColorFixed(QColor(250, 250, 250));
    MSFlexGrid1->setTickOnClick(false);  // this window's click rules decide
    connect(MSFlexGrid1, &FlexGrid::click, this, guarded([this] { MSFlexGrid1_Click(); }));
    connect(MSFlexGrid1, &FlexGrid::dblClick, this, guarded([this] { MSFlexGrid1_DblClick(); }));
    connect(MSFlexGrid1, &FlexGrid::rowColChange, this, guarded([this] { MSFlexGrid1_RowColChange(); }));
    // The wheel target is static and so shared beyond this window. It follows the focus: set when
    // this grid gains it, cleared when the grid loses it.
    connect(MSFlexGrid1, &FlexGrid::gotFocus, this, [this] { FlexGrid::setWheelGrid(MSFlexGrid1); });
    connect(MSFlexGrid1, &FlexGrid::lostFocus, this, [] { FlexGrid::setWheelGrid(nullptr); });

    VScroll1 = new SpinBar(this);
    VScroll1->hide();
    VScroll1->installEventFilter(this);
    connect(VScroll1, &SpinBar::stepped, this, guarded([this](int step) { VScroll1_Change(step); }));

    // All three bars are built whatever the mode, so the widget pointers of the hidden bars are
    // set too.
    buildMeetBar();
    buildCompetitionBar();
    buildQueryBar();
    FlexGrid::installWheelFilter(this);

    switch (mode_) {
    case BrowseMode::Meets:
        setWindowTitle(QStringLiteral("查看、修改运动会"));
        Frame1->show();
        listydh();
        break;
    case BrowseMode::Competitions:
        setWindowTitle(QStringLiteral("查看、修改运动会比赛项目"));
        Frame3->show();
        listbc(ydhnu);
        break;
    case BrowseMode::Results:
        setWindowTitle(QStringLiteral("查询比赛成绩"));
        Frame2->show();
        listchenji();
        break;
    }
}

view::~view()
{
    // The shared wheel pointer must not outlive the grid it names. The comparison leaves it alone
    // when it names another grid by now.
    if (FlexGrid::wheelGrid() == MSFlexGrid1)
        FlexGrid::setWheelGrid(nullptr);
}

// QDialog's accept and reject both end here, so the close buttons, which call reject, also take
// off the wheel filter that the constructor installed.
void view::done(int r)
{
    FlexGrid::removeWheelFilter(this);
    QDialog::done(r);
}

bool view::eventFilter(QObject *watched, QEvent *event)
{
    // The spinner lies over a grid cell and goes away once the focus moves elsewhere. The event
    // itself is still passed on below.
    if (watched == VScroll1 && event->type() == QEvent::FocusOut)
        VScroll1->hide();
    if (watched == Combo2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter looks up the bib in the box. Returning true uses the key up, as a dialog would
        // otherwise take Enter as a press of its default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            kz::desktop::runGuarded([this] { Combo2_KeyEnter(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void view::buildMeetBar()
{
    Frame1 = bar(this);
    Command1 = button(Frame1, QStringLiteral("删除运动会"), 360, 240, 1335, 375);
    Command1->setToolTip(QStringLiteral("删除选中的运动会!"));
    Command6 = button(Frame1, QStringLiteral("关 闭"), 1920, 240, 1215, 375);
    Label1 = new QLabel(QStringLiteral("提示：需要修改请双击运动会的设置内容。"), Frame1);
    Label1->move(px(4080), px(360));
    Label1->adjustSize();
    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));
    connect(Command6, &QPushButton::clicked, this, [this] { reject(); });
}

// Brings the grid to the state every filling starts from: a header in row 0 and a dummy row 1 of
// height 0. Data in the meet and competition lists therefore begins at row 2, and a row count of 2
// means there is none. Redraw is off on return, so the caller must switch it on again once the
// grid is filled.
void view::clearGrid(int cols)
{
    FlexGrid *g = MSFlexGrid1;
    g->setRedraw(false);
    g->setFixedRows(0);
    g->setRows(0);
    g->clear();
    g->setRows(2);
    g->setFixedRows(1);
    g->setCols(cols);
    // Only the modes that make rows high enough for more lines wrap.
    g->setWordWrap(false);
    g->setRowHeight(0, -1);
    g->setRowHeight(1, 0);
    for (int c = 0; c < cols; ++c) {
        g->setColWidth(c, -1);
        g->setColAlignment(c, Qt::AlignCenter);
        g->setFixedAlignment(c, Qt::AlignCenter);
    }
    // The spinner's cell belonged to the old contents. Row 0 fails the row tests in placeSpinner
    // and VScroll1_Change, so no step can reach a new row by mistake.
    spinRow_ = spinCol_ = 0;
    VScroll1->hide();
}

void view::listydh()
{
    FlexGrid *g = MSFlexGrid1;
    clearGrid(9);
    g->setTickColumn(true);
    g->setTextMatrix(0, 0, QStringLiteral(" "));
    g->setColWidth(0, px(250));
    for (int i = 0; i < 7; ++i) {
        g->setTextMatrix(0, i + 1, QString::fromUtf8(meetCaptions[i].text));
        g->setColWidth(i + 1, px(meetCaptions[i].width));
    }
    g->setColAlignment(meetIdColumn, Qt::AlignLeft | Qt::AlignVCenter);
    g->setColWidth(meetIdColumn, 0);  // the id that edits and deletes go by
    const auto meets = kz::browser::listMeets(Module1::db());
    // Two rows go to the header and the dummy: three meets give 5 rows, and the first meet lands
    // in row 2.
    g->setRows(2 + static_cast<int>(meets.size()));
    int r = 2;
    for (const auto &m : meets) {
        const QString cells[] = {m.name,      m.startDate, m.days,
                                 m.morning,   m.afternoon, m.organiser,
                                 m.closed ? QStringLiteral("已结束") : QStringLiteral("进行中"),
                                 QString::number(m.id)};
        // Eight texts fill columns 1 to 8, the last of them being the id in meetIdColumn.
        for (int c = 0; c < 8; ++c)
            g->setTextMatrix(r, c + 1, cells[c]);
        ++r;
    }
    g->setRedraw(true);
}

// --- grid events of all modes -----------------------------------------------

void view::MSFlexGrid1_Click()
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() == 2 || g->row() < 2)
        return;
    // A click first forgets the spinner's cell. Further down, a step column of the competition
    // list sets it again.
    spinRow_ = spinCol_ = 0;
    if (mode_ == BrowseMode::Results)
        return;
    if (g->mouseCol() == 0) {
        // The row under the mouse is tested on its own, since it can be the header while the
        // current row is a data row.
        const int r = g->mouseRow();
        if (r < 2)
            return;
        // A tick can be taken off at any time, but setting one in the competition list needs
        // Check1.
        if (g->isTicked(r)) {
            g->setTicked(r, false);
        } else if (mode_ == BrowseMode::Competitions && !Check1->isChecked()) {
            kz::ui::message(QStringLiteral("请先勾选下方的“我想修改选中的运动会项目的设置”"));
            return;
        } else {
            g->setTicked(r, true);
        }
    }
    if (mode_ == BrowseMode::Competitions && kz::browser::isStepColumn(g->col())) {
        // Called directly because the spinner's cell was reset above; without this call the
        // clicked step column could stay without a spinner.
        MSFlexGrid1_RowColChange();
        return;
    }
    VScroll1->hide();
}

void view::MSFlexGrid1_RowColChange()
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() == 2 || g->row() < 2)
        return;
    spinRow_ = g->row();
    spinCol_ = g->col();
    placeSpinner();
}

// Shows the spinner only over a filled step cell of a ticked competition while Check1 is on.
// Otherwise it is hidden, but spinRow_ and spinCol_ keep their values.
void view::placeSpinner()
{
    FlexGrid *g = MSFlexGrid1;
    if (mode_ == BrowseMode::Competitions && Check1->isChecked() && kz::browser::isStepColumn(spinCol_) &&
        spinRow_ >= 2 && spinRow_ < g->rows() && g->isTicked(spinRow_) && !g->textMatrix(spinRow_, spinCol_).isEmpty())
        VScroll1->placeOver(g, spinRow_, spinCol_);
    else
        VScroll1->hide();
}

// --- mode 1: editing and deleting meets ----------------------------------------

void view::MSFlexGrid1_DblClick()
{
    if (mode_ != BrowseMode::Meets)
        return;
    FlexGrid *g = MSFlexGrid1;
    const int r = g->row();
    const int c = g->col();
    if (r < 2 || r >= g->rows())
        return;
    if (!g->isTicked(r)) {
        kz::ui::message(QStringLiteral("要修改该运动会的内容，请先在第一列勾选这个运动会。"));
        return;
    }
    // The state in column 7 and the id in column 8 cannot be edited. The column number is cast
    // straight to MeetColumn below, so the values of that enum must match the grid's order.
    if (c < 1 || c > 6)
        return;
    const int meet = g->textMatrix(r, meetIdColumn).toInt();
    // A closed meet is read-only: refused before anything is typed.
    if (kz::browser::meetReadOnly(Module1::db(), meet)) {
        kz::ui::message(kz::meets::closedMeetText());
        return;
    }
    const auto column = static_cast<kz::browser::MeetColumn>(c);
    const QString shown = g->textMatrix(r, c);
    const auto typed = kz::ui::inputbox(kz::browser::editPrompt(column), QStringLiteral("修改运动会"), shown);
    // No value at all ends the edit, while an empty text counts as an answer and goes on to
    // editMeet.
    if (!typed)
        return;
    const auto outcome = kz::browser::editMeet(Module1::db(), meet, column, shown, *typed);
    using Kind = kz::browser::EditOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Unchanged:
    case Kind::Ignored:
        return;
    case Kind::Refused:
    case Kind::Closed:
    case Kind::NotFound:
        kz::ui::message(outcome.message);
        return;
    case Kind::Saved:
        break;
    }
    // The cell takes the text reported as stored, not the one typed. Only this cell changes, so
    // the list needs no refill.
    g->setTextMatrix(r, c, outcome.stored);
    // Print jobs and the main window show the current meet's new values at once.
    if (meet == Module1::ydhid)
        Module1::loadydh();
}

void view::Command1_Click()
{
    FlexGrid *g = MSFlexGrid1;
    // The rows are collected before the first question, and the grid is not refilled until the
    // loop has ended, so these row numbers stay good while meets are deleted.
    std::vector<int> ticked;
    for (int r = 2; r < g->rows(); ++r)
        if (g->isTicked(r))
            ticked.push_back(r);
    if (ticked.empty()) {
        kz::ui::message(QStringLiteral("您未勾选任何运动会！"));
        return;
    }
    for (int r : ticked) {
        // A No skips this meet only; the other ticked ones are still asked about.
        if (!kz::ui::askYesNo(kz::browser::deleteQuestion(g->textMatrix(r, 1)), QString(), false))
            continue;
        const int meet = g->textMatrix(r, meetIdColumn).toInt();
        // The web server serves the newest meet: it must not go on writing
        // athletes of a meet that is gone. Another program folder's serves
        // its own data file and runs on.
        if (const auto newest = kz::meets::newestMeet(Module1::db()); newest && newest->id == meet)
            kz::ipc::stopWebServer(Module1::apppath);
        // Deleting comes after the newest-meet test, which needs the meet to be still there. The
        // test is made afresh for each row, as one deletion can make another meet the newest.
        kz::browser::deleteMeet(Module1::db(), meet);
    }
    listydh();
    // The current meet may be among those deleted, so the shared meet data is loaded again too.
    Module1::loadydh();
}
