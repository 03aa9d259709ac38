/*
 * Builds the wizard's first page, where the user enters the meet's details and ticks the events it
 * will hold, and moves on to the second page once the input passes. The events grid holds the
 * state: a row's tick decides whether its cells can be changed, how it is coloured and whether it
 * counts later. Clicks toggle cells directly or place one shared spin bar over the current cell,
 * and its steps are written back to that cell. Pressing Next checks the fields in order, then
 * copies the ticked events into another page's picker and sizes the columns of the groups grid.
 */
#include "wizard/form2.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/numtext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "wizard/form2_parts.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using kz::ui::FlexGrid;
using namespace wizard::parts;

// --- page 1: the meet and its events --------------------------------------------------

void Form2::buildPage1()
{
    QFrame *pg = Frame3[0];
    label(pg, QStringLiteral("主办单位："), QRect(10, 12, 80, 24));
    Text2[0] = box(pg, QRect(90, 12, 250, 24), QString());
    Text2[0]->setToolTip(QStringLiteral("本届比赛主办单位"));
    label(pg, QStringLiteral("运动会名称："), QRect(355, 12, 95, 24));
    Text2[1] = box(pg, QRect(450, 12, 327, 24), QString());
    Text2[1]->setToolTip(QStringLiteral("本届比赛名称"));

    label(pg, QStringLiteral("开赛时间："), QRect(10, 48, 80, 24));
    // The pattern limits which characters can be typed, not the shape of the date; nextFromPage1
    // parses it when Next is pressed.
    Text2[2] = box(pg, QRect(90, 48, 110, 24), QStringLiteral("[0-9./-]*"));
    Text2[2]->setText(wizard::todayText());
    label(pg, QStringLiteral("时长:"), QRect(210, 48, 40, 24));
    Text2[3] = box(pg, QRect(250, 48, 44, 24), QStringLiteral("[0-9.]*"), 4);
    Text2[3]->setText(QStringLiteral("2"));
    VScroll3 = new SpinBar(pg);
    // Without focus of its own, the bar leaves the keyboard where it was when the user clicks it.
    // Its x of 294 is the right edge of the duration box (250 + 44).
    VScroll3->setFocusPolicy(Qt::NoFocus);
    VScroll3->setGeometry(294, 48, SpinBar::barWidth, 24);
    VScroll3->show();
    connect(VScroll3, &SpinBar::stepped, this, kz::desktop::guarded([this](int step) { VScroll3_Change(step); }));
    label(pg, QStringLiteral("天"), QRect(315, 48, 20, 24));

    // The frame's caption takes the top of the frame: the boxes go below it,
    // however tall the font makes the caption, and the frame ends above the
    // events grid.
    auto *sessions = new QGroupBox(QStringLiteral("比赛时段"), pg);
    sessions->setGeometry(345, 36, 432, 70);
    // Worked example: if the contents start at 20, top is 22 and the frame becomes 22 + 24 + 8 =
    // 54 high. The cap of 70 ends the frame at 36 + 70 = 106 at the latest, just above the grid at
    // 108.
    const int top = sessions->contentsRect().top() + 2;
    sessions->resize(sessions->width(), std::min(top + 24 + 8, 70));
    const QString time = QStringLiteral("[0-9:]*");
    label(sessions, QStringLiteral("上午:"), QRect(10, top, 40, 24));
    Text1[0] = box(sessions, QRect(50, top, 60, 24), time, 5);
    label(sessions, QStringLiteral("-"), QRect(113, top, 10, 24));
    Text1[1] = box(sessions, QRect(125, top, 60, 24), time, 5);
    label(sessions, QStringLiteral("下午:"), QRect(220, top, 40, 24));
    Text1[2] = box(sessions, QRect(260, top, 60, 24), time, 5);
    label(sessions, QStringLiteral("-"), QRect(323, top, 10, 24));
    Text1[3] = box(sessions, QRect(335, top, 60, 24), time, 5);
    Text1[0]->setText(QStringLiteral("08:00"));
    Text1[1]->setText(QStringLiteral("11:00"));
    Text1[2]->setText(QStringLiteral("13:00"));
    Text1[3]->setText(QStringLiteral("17:00"));

    QLabel *choose = label(pg, QStringLiteral("请选择本次运动会开设的比赛项目"), QRect(10, 86, 330, 20));
    choose->setToolTip(QStringLiteral("勾选本次运动会开设的比赛项目，不要勾选不开设的项目。"));

    MSFlexGrid3 = new FlexGrid(pg);
    MSFlexGrid3->setGeometry(10, 108, eventsGridWidth, 372);
    MSFlexGrid3->setCols(EventCols);
    // The single row is for the headings, so events count from row 1 and a grid with fewer than
    // two rows has none.
    MSFlexGrid3->setRows(1);
    MSFlexGrid3->setFixedRows(1);
    MSFlexGrid3->setFixedCols(0);
    MSFlexGrid3->setTickColumn(true);
    // MSFlexGrid3_Click toggles the tick itself, because the row's colours must change together
    // with it.
    MSFlexGrid3->setTickOnClick(false);
    // Qt sends mouse moves without a pressed button only when tracking is on, and the tooltips are
    // chosen from those moves.
    MSFlexGrid3->setMouseTracking(true);

    QLabel *hint = label(pg, QStringLiteral("提示：勾选后点击蓝色字样可修改，请特别注意径赛道数是否正确。"),
                         QRect(10, pageHeight - 54, 500, 18));
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
    QPalette red = hint->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    hint->setPalette(red);

    // Must exist before hookGrid, which is given the bar. It has no fixed place: showSpinner3 puts
    // it over a cell or hides it.
    VScroll2 = new SpinBar(pg);
    connect(VScroll2, &SpinBar::stepped, this, kz::desktop::guarded([this](int step) { VScroll2_Change(step); }));
    hookGrid(MSFlexGrid3, true, VScroll2);
    // The mouse handlers get the cell under the pointer, read when the signal arrives, while the
    // spin bar's handlers work on the grid's current cell.
    connect(MSFlexGrid3, &FlexGrid::click, this,
            kz::desktop::guarded([this] { MSFlexGrid3_Click(MSFlexGrid3->mouseRow(), MSFlexGrid3->mouseCol()); }));
    connect(MSFlexGrid3, &FlexGrid::mouseUp, this,
            kz::desktop::guarded([this](Qt::MouseButton, const QPoint &) { MSFlexGrid3_MouseUp(MSFlexGrid3->mouseRow(), MSFlexGrid3->mouseCol()); }));
    connect(MSFlexGrid3, &FlexGrid::mouseMove, this,
            kz::desktop::guarded([this](Qt::MouseButtons, const QPoint &) { MSFlexGrid3_MouseMove(MSFlexGrid3->mouseRow(), MSFlexGrid3->mouseCol()); }));
    connect(MSFlexGrid3, &FlexGrid::rowColChange, this, kz::desktop::guarded([this] { MSFlexGrid3_RowColChange(); }));

    Command11[0] = button(pg, QStringLiteral("取消"), pageWidth - 280);
    Command15 = button(pg, QStringLiteral("上一步"), pageWidth - 190);
    // This is the first page, so there is nothing to go back to.
    Command15->setEnabled(false);
    Command3 = button(pg, QStringLiteral("下一步"), pageWidth - 100);
    connect(Command11[0], &QPushButton::clicked, this, kz::desktop::guarded([this] { Command11_Click(0); }));
    connect(Command3, &QPushButton::clicked, this, kz::desktop::guarded([this] { Command3_Click(); }));

    // Header row of the events grid; column 4 takes the room the others leave.
    FlexGrid *g = MSFlexGrid3;
    // With the widths as they stand this is 767 - 484 - 4 = 279. A changed column width below must
    // be changed in this sum too.
    const int rest = eventsGridWidth - (20 + 200 + 63 + 67 + 67 + 67) - 4;
    header(g, ETick, QString(), 20, Qt::AlignHCenter);
    header(g, EName, QStringLiteral("比赛项目"), 200, Qt::AlignHCenter);
    header(g, EPrelims, QStringLiteral("允许预决"), 63, Qt::AlignHCenter);
    header(g, EMultiplier, QStringLiteral("分值倍数"), 67, Qt::AlignLeft);
    header(g, EHeat, QStringLiteral("     分 组 分 道 及 比 赛 场 地"), rest, Qt::AlignLeft);
    header(g, EMinusOne, QStringLiteral("减一录取"), 67, Qt::AlignHCenter);
    header(g, EKind, QStringLiteral("比赛类型"), 67, Qt::AlignHCenter);
}


// True if at least one ticked event is of the combined kind; an unticked combined event does not
// count. nextFromPage1 uses it to show or hide the combined column of the groups grid.
bool Form2::hasqnxm() const
{
    for (int r = 1; r < MSFlexGrid3->rows(); ++r)
        if (MSFlexGrid3->isTicked(r) && MSFlexGrid3->textMatrix(r, EKind) == wizard::kindCombined())
            return true;
    return false;
}

// Blue and bold mark the cells of a ticked row that react to clicks; an unticked row is grey
// throughout. The loops run over column ranges, so they depend on the order of EventCol.
void Form2::colourEventRow(int row, bool ticked)
{
    FlexGrid *g = MSFlexGrid3;
    if (ticked) {
        for (int c : {ETick, EName, EKind})
            g->setCellForeColor(row, c, normalText());
        for (int c = EPrelims; c <= EMinusOne; ++c) {
            g->setCellForeColor(row, c, blue);
            g->setCellFontBold(row, c, true);
        }
    } else {
        for (int c = EName; c <= EKind; ++c) {
            g->setCellForeColor(row, c, greyText());
            g->setCellFontBold(row, c, false);
        }
    }
}

void Form2::MSFlexGrid3_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid3;
    // Hidden first, so that every early return below leaves no bar over a cell it no longer
    // belongs to.
    VScroll2->hide();
    if (row < 1 || row >= g->rows() || col < 0 || col >= g->cols())
        return;
    // showSpinner3 looks at the grid's current cell, not at row and col, so the move has to come
    // before it.
    moveTo(g, row, col);
    if (col == ETick) {
        colourEventRow(row, g->toggleTicked(row));
        return;
    }
    // An unticked row can be selected, but its values stay as they are until it is ticked.
    if (!g->isTicked(row))
        return;
    if (col == EPrelims) {
        // A combined event never has preliminaries.
        if (g->textMatrix(row, EKind) != wizard::kindCombined())
            g->setTextMatrix(row, EPrelims, toggled(g->textMatrix(row, EPrelims)));
    } else if (col == EMinusOne) {
        g->setTextMatrix(row, EMinusOne, toggled(g->textMatrix(row, EMinusOne)));
    } else if (col == EMultiplier || col == EHeat) {
        showSpinner3(true);
    }
}

// Handles the heading of the tick column, which MSFlexGrid3_Click ignores because it starts at row
// 1. The state tickAll returns is applied to the colours of all event rows.
void Form2::MSFlexGrid3_MouseUp(int row, int col)
{
    FlexGrid *g = MSFlexGrid3;
    if (row != 0 || col != ETick || g->rows() < 2)
        return;
    g->setRedraw(false);
    const bool on = g->tickAll();
    for (int r = 1; r < g->rows(); ++r)
        colourEventRow(r, on);
    g->setRedraw(true);
}

void Form2::MSFlexGrid3_MouseMove(int row, int col)
{
    FlexGrid *g = MSFlexGrid3;
    if (g->rows() < 2)
        return;
    QString tip;
    switch (col) {
    case ETick:
        tip = row == 0 ? QStringLiteral("点此全选或全不选") : QStringLiteral("勾选则在本次运动会中开设此比赛项目。");
        break;
    case EName:
        tip = QStringLiteral("比赛项目");
        break;
    case EPrelims:
        tip = QStringLiteral("打勾则该比赛报名人数超过决赛人数时,将被安排先预赛，后决赛,否则直接决赛!");
        break;
    case EMultiplier:
        tip = QStringLiteral("设置该比赛项目在计分时是否加倍计分");
        break;
    case EHeat: {
        // The row is checked because the pointer may be outside the rows. The heading's own text
        // names no lane type, so it gets the tip about group size.
        const QString text = row >= 0 && row < g->rows() ? g->textMatrix(row, EHeat) : QString();
        const bool track = text.contains(QStringLiteral("弯道")) || text.contains(QStringLiteral("直道")) ||
                           text.contains(QStringLiteral("栏道"));
        tip = track ? QStringLiteral("径赛项目的开出道数及每组人数直接影响比赛分组与分道，请正确设置。")
                    : QStringLiteral("每组人数是运动员分组依据，请正确设置。");
        break;
    }
    case EMinusOne:
        tip = QStringLiteral("打勾则该比赛报名人数等于或者少于决赛取名次数，则减一名录取！比如决赛取六名，只有五人报名参加比赛，则最后只取四名！");
        break;
    case EKind:
        tip = QStringLiteral("个人单项指成绩以个人计的比赛,团体赛指分成男女两组的团体比赛,混团体赛指男女混合搭配的团体比赛.");
        break;
    default:
        break;
    }
    // Outside the known columns the tip is empty, which clears the previous one.
    g->setToolTip(tip);
}

// Shows the bar only over the multiplier or heat cell of a ticked event. The heat text must not be
// empty, even when the current cell is the multiplier.
void Form2::showSpinner3(bool overData)
{
    FlexGrid *g = MSFlexGrid3;
    const int r = g->row();
    const int c = g->col();
    if (overData && r >= 1 && r < g->rows() && (c == EMultiplier || c == EHeat) && g->isTicked(r) &&
        !g->textMatrix(r, EHeat).isEmpty())
        VScroll2->placeOver(g, r, c);
    else
        VScroll2->hide();
}

void Form2::MSFlexGrid3_RowColChange() { showSpinner3(mouseOverData(MSFlexGrid3)); }

void Form2::VScroll2_Change(int step)
{
    FlexGrid *g = MSFlexGrid3;
    const int r = g->row();
    const int c = g->col();
    // The same conditions as in showSpinner3, tested again so that a step never writes to a
    // heading, an unticked row or another column.
    if (r < 1 || r >= g->rows() || (c != EMultiplier && c != EHeat) || !g->isTicked(r) ||
        g->textMatrix(r, EHeat).isEmpty())
        return;
    const QString text = g->textMatrix(r, c);
    // Stepping up passes 99 as the limit and stepping down passes 1; a step that is not positive
    // counts as down.
    g->setTextMatrix(r, c, step > 0 ? Module1::stepnum(text, 99, 1) : Module1::stepnum(text, 1, -1));
}

void Form2::VScroll3_Change(int step)
{
    // When stepDays gives no value, the box keeps its text.
    if (const auto days = wizard::stepDays(Text2[3]->text(), step))
        Text2[3]->setText(*days);
}

void Form2::Command3_Click()
{
    // The step looks up the meet's name in the database, so a read error can occur inside it.
    reportReadErrors([this] { nextFromPage1(); });
}

// Each failed check shows one message and returns before the picker, the groups grid or the page
// changes; a bad date also resets its box to today.
void Form2::nextFromPage1()
{
    const QString name = Text2[1]->text().trimmed();
    if (Text2[0]->text().trimmed().isEmpty()) {
        kz::ui::message(QStringLiteral("请输入主办单位！"));
        return;
    }
    if (name.isEmpty()) {
        kz::ui::message(QStringLiteral("请输入运动会名称！"));
        return;
    }
    if (Text2[2]->text().trimmed().isEmpty()) {
        kz::ui::message(QStringLiteral("请输入开赛时间！"));
        return;
    }
    // A duration the rest of the program cannot split into half-day
    // sessions counts as not given.
    if (!wizard::daysOk(Text2[3]->text())) {
        kz::ui::message(QStringLiteral("请输入比赛时长！"));
        return;
    }
    if (wizard::meetNameTaken(Module1::db(), name)) {
        kz::ui::message(QStringLiteral("已存在该名称的运动会，请重命名本次运动会！"));
        return;
    }
    if (!wizard::parseStartDate(Text2[2]->text())) {
        kz::ui::message(QStringLiteral("开赛日期不正确，应该是类似2008-10-11的格式，请重新输入！"));
        Text2[2]->setText(wizard::todayText());
        return;
    }
    // Both the morning and the afternoon session must pass; one bad pair stops the step.
    if (!wizard::sessionOk(Text1[0]->text(), Text1[1]->text()) ||
        !wizard::sessionOk(Text1[2]->text(), Text1[3]->text())) {
        kz::ui::message(QStringLiteral("错误的比赛时段"));
        return;
    }
    bool any = false;
    for (int r = 1; r < MSFlexGrid3->rows() && !any; ++r)
        any = MSFlexGrid3->isTicked(r);
    if (!any) {
        kz::ui::message(QStringLiteral("请勾选本次运动会开设的比赛比赛项目。"));
        return;
    }

    // The picker of page 3 offers the ticked events.
    FlexGrid *p = MSFxxlist;
    p->setRedraw(false);
    // Emptied first, so coming back and pressing Next again neither repeats events nor keeps ones
    // since unticked.
    p->setRows(0);
    for (int r = 1; r < MSFlexGrid3->rows(); ++r) {
        if (!MSFlexGrid3->isTicked(r))
            continue;
        // The picker has no heading row and no gaps: if events 2 and 5 are ticked, they become its
        // rows 0 and 1.
        const int i = p->rows();
        p->setRows(i + 1);
        p->setCellFontBold(i, 0, true);
        p->setTextMatrix(i, 0, QString());
        p->setTextMatrix(i, 1, MSFlexGrid3->textMatrix(r, EName));
        p->setTextMatrix(i, 2, MSFlexGrid3->textMatrix(r, EKind));
    }
    p->setRedraw(true);

    const bool combined = hasqnxm();
    // Width 0 hides the combined column when no ticked event needs it, and the name column is then
    // sized for the room left.
    MSFlexGrid1->setColWidth(GCombined, combined ? combinedWidth : 0);
    MSFlexGrid1->setColWidth(GName, groupsNameWidth(MSFlexGrid1, combined));
    showPage(1, QStringLiteral("新建运动会 ----设置比赛年级(2/4)"));
}
