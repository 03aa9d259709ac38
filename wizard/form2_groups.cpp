/*
 * Lets the user tick grade groups and set their limits, then checks the choices and lays out page
 * 3 from them. Clicks and cell changes decide whether VScroll1 lies over the current cell, and its
 * steps change that cell or, with Check2 on, the same column of each ticked row. The rows
 * themselves are not created here, only the columns and the header. Going forward runs
 * nextFromPage2(), which stops at the first problem and otherwise rebuilds the page-3 grid before
 * showing it.
 */
#include "wizard/form2.h"

#include "desktop/guard.h"
#include "desktop/numtext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "wizard/form2_parts.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

using kz::ui::FlexGrid;
using namespace wizard::parts;

// --- page 2: the grade groups -------------------------------------------------------

void Form2::buildPage2()
{
    QFrame *pg = Frame3[1];
    label(pg, QStringLiteral("请选择参加本次运动会的年级组别:"), QRect(9, 6, 400, 20));
    MSFlexGrid1 = new FlexGrid(pg);
    MSFlexGrid1->setGeometry(9, 28, 769, 460);
    MSFlexGrid1->setCols(GroupCols);
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(0);
    MSFlexGrid1->setTickColumn(true);
    // MSFlexGrid1_Click() toggles the tick itself, because the row's colours must change with it,
    // so the grid's own toggling is switched off.
    MSFlexGrid1->setTickOnClick(false);
    // Without tracking, Qt reports mouse moves only while a button is held, and the tips below
    // depend on plain hovering.
    MSFlexGrid1->setMouseTracking(true);

    Check2 = new QCheckBox(QStringLiteral("当设置其中一个年级组时，其他年级组也同步修改。"), pg);
    Check2->setGeometry(9, pageHeight - 40, 420, 24);
    Check2->setToolTip(QStringLiteral("当修改基中一项时，其他年级组也同时修改。"));

    Command11[2] = button(pg, QStringLiteral("取消"), pageWidth - 280);
    Command1 = button(pg, QStringLiteral("上一步"), pageWidth - 190);
    Command6 = button(pg, QStringLiteral("下一步"), pageWidth - 100);
    connect(Command11[2], &QPushButton::clicked, this, kz::desktop::guarded([this] { Command11_Click(2); }));
    connect(Command1, &QPushButton::clicked, this, kz::desktop::guarded([this] { Command1_Click(); }));
    connect(Command6, &QPushButton::clicked, this, kz::desktop::guarded([this] { Command6_Click(); }));

    VScroll1 = new SpinBar(pg);
    connect(VScroll1, &SpinBar::stepped, this, kz::desktop::guarded([this](int step) { VScroll1_Change(step); }));
    // Not a wheel target: the wheel does not scroll this grid.
    hookGrid(MSFlexGrid1, false, VScroll1);
    connect(MSFlexGrid1, &FlexGrid::click, this,
            kz::desktop::guarded([this] { MSFlexGrid1_Click(MSFlexGrid1->mouseRow(), MSFlexGrid1->mouseCol()); }));
    connect(MSFlexGrid1, &FlexGrid::mouseUp, this,
            kz::desktop::guarded([this](Qt::MouseButton, const QPoint &) { MSFlexGrid1_MouseUp(MSFlexGrid1->mouseRow(), MSFlexGrid1->mouseCol()); }));
    connect(MSFlexGrid1, &FlexGrid::mouseMove, this,
            kz::desktop::guarded([this](Qt::MouseButtons, const QPoint &) { MSFlexGrid1_MouseMove(MSFlexGrid1->mouseRow(), MSFlexGrid1->mouseCol()); }));
    connect(MSFlexGrid1, &FlexGrid::rowColChange, this, kz::desktop::guarded([this] { MSFlexGrid1_RowColChange(); }));

    FlexGrid *g = MSFlexGrid1;
    header(g, GTick, QString(), 20, Qt::AlignHCenter);
    // The zero width is a placeholder: the real one is set at the end, once the other columns have
    // theirs.
    header(g, GName, QStringLiteral("参赛组别名称"), 0, Qt::AlignHCenter);
    header(g, GMen, QStringLiteral("男子组"), 50, Qt::AlignHCenter);
    header(g, GWomen, QStringLiteral("女子组"), 50, Qt::AlignHCenter);
    header(g, GPerClass, QStringLiteral("每组限报"), 63, Qt::AlignLeft);
    header(g, GPerAthlete, QStringLiteral("每人限报"), 63, Qt::AlignLeft);
    header(g, GPerEvent, QStringLiteral("每项限报"), 63, Qt::AlignLeft);
    // A zero width hides this column, and nextFromPage2() then does not ask for its value.
    header(g, GCombined, QStringLiteral("全能限报"), 0, Qt::AlignLeft);
    header(g, GPlaces, QStringLiteral("取名次"), 50, Qt::AlignLeft);
    header(g, GScoring, QStringLiteral("分制"), 50, Qt::AlignLeft);
    header(g, GEqual, QStringLiteral("平纪录加分"), 77, Qt::AlignLeft);
    header(g, GBreak, QStringLiteral("破纪录加分"), 77, Qt::AlignLeft);
    g->setColWidth(GName, groupsNameWidth(g, false));
}

// Colours a row to match its tick: a ticked row has blue, bold settings, an unticked one is grey.
// "all" is set when the header ticks or unticks the whole grid, and it extends the weight change:
// ticking then makes the tick cell bold as well, and unticking takes the bold off the name.
void Form2::colourGroupRow(int row, bool ticked, bool all)
{
    FlexGrid *g = MSFlexGrid1;
    for (int c = 0; c < GroupCols; ++c) {
        if (ticked) {
            g->setCellForeColor(row, c, c <= GName ? normalText() : blue);
            if (c != GName && (all || c > GName))
                g->setCellFontBold(row, c, true);
        } else {
            // Unticking one row leaves its tick and name in their own weight.
            g->setCellForeColor(row, c, greyText());
            if (c > (all ? GTick : GName))
                g->setCellFontBold(row, c, false);
        }
    }
}

// Handles data rows only; the header's tick cell is served by MSFlexGrid1_MouseUp(). An unticked
// row reacts to nothing but its tick column, so its settings stay as they are until it takes part.
void Form2::MSFlexGrid1_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid1;
    if (row < 1 || row >= g->rows() || col < 0 || col >= g->cols()) {
        VScroll1->hide();
        return;
    }
    moveTo(g, row, col);
    if (col == GTick) {
        VScroll1->hide();
        colourGroupRow(row, g->toggleTicked(row), false);
        return;
    }
    if (!g->isTicked(row)) {
        VScroll1->hide();
        return;
    }
    if (col == GMen || col == GWomen) {
        VScroll1->hide();
        g->setTextMatrix(row, col, toggled(g->textMatrix(row, col)));
        return;
    }
    // What remains is the name or a number column. showSpinner1() sorts them out and hides the
    // spinner for the name.
    showSpinner1(true);
}

void Form2::MSFlexGrid1_MouseUp(int row, int col)
{
    FlexGrid *g = MSFlexGrid1;
    if (row != 0 || col != GTick || g->rows() < 2)
        return;
    VScroll1->hide();
    g->setRedraw(false);
    // tickAll() changes the rows together and returns the state they now have, which the loop uses
    // for the colours. Redrawing is off meanwhile, so the grid is painted once at the end.
    const bool on = g->tickAll();
    for (int r = 1; r < g->rows(); ++r)
        colourGroupRow(r, on, true);
    g->setRedraw(true);
}

void Form2::MSFlexGrid1_MouseMove(int row, int col)
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() < 2)
        return;
    // Indexed by column number, so the entries must stay in the order of the grid's columns. A
    // column added in the middle needs its tip at the same place.
    static const QStringList tips{
        QString(),  // column 0 below
        QStringLiteral("年级别组名称"),
        QStringLiteral("该年级组男子是否参赛。"),
        QStringLiteral("该年级组女子是否参赛"),
        QStringLiteral("每一组(男女各为一组)限报人数"),
        QStringLiteral("每个运动员限报项目(团体赛除外)"),
        QStringLiteral("每项比赛一组内限报人数"),
        QStringLiteral("报名个人全能的运动员的限报项目"),
        QStringLiteral("决赛最终取名次数"),
        QStringLiteral("得分分制"),
        QStringLiteral("平记录加分"),
        QStringLiteral("破记录加分"),
    };
    // Stays empty outside the columns, which clears the tip left by the previous cell.
    QString tip;
    if (col == GTick)
        tip = row == 0 ? QStringLiteral("点此全选或全不选") : QStringLiteral("勾选则表示该年级组参加本次运动会。");
    else if (col > 0 && col < tips.size())
        tip = tips[col];
    g->setToolTip(tip);
}

void Form2::showSpinner1(bool overData)
{
    FlexGrid *g = MSFlexGrid1;
    const int r = g->row();
    const int c = g->col();
    // The comparison relies on the number columns lying side by side from GPerClass to GBreak. The
    // row must be ticked as well.
    if (overData && r >= 1 && r < g->rows() && c >= GPerClass && c <= GBreak && g->isTicked(r))
        VScroll1->placeOver(g, r, c);
    else
        VScroll1->hide();
}

void Form2::MSFlexGrid1_RowColChange() { showSpinner1(mouseOverData(MSFlexGrid1)); }

void Form2::VScroll1_Change(int step)
{
    FlexGrid *g = MSFlexGrid1;
    const int r = g->row();
    const int c = g->col();
    // The same limits as in showSpinner1(), checked again because the current cell is looked up
    // anew at each step.
    if (r < 1 || r >= g->rows() || c < GPerClass || c > GBreak || !g->isTicked(r))
        return;
    // Zero is allowed going down, since the two bonus columns may hold it. The other numbers are
    // checked for being positive when the user goes on.
    const QString text = step > 0 ? Module1::stepnum(g->textMatrix(r, c), 999, 1)
                                  : Module1::stepnum(g->textMatrix(r, c), 0, -1);
    if (Check2->isChecked()) {
        // The resulting value is copied, not the step. With 3 in the current row and 5 in another
        // ticked row, one step up leaves 4 in both. Unticked rows keep their own values.
        for (int other = 1; other < g->rows(); ++other)
            if (g->isTicked(other))
                g->setTextMatrix(other, c, text);
    } else {
        g->setTextMatrix(r, c, text);
    }
}

void Form2::Command1_Click() { showPage(0, QStringLiteral("新建运动会 ----设置运动会(1/4)")); }

void Form2::Command6_Click()
{
    // The page changes only as the last step of nextFromPage2(), so an error raised while reading
    // leaves page 2 in view.
    reportReadErrors([this] { nextFromPage2(); });
}

void Form2::nextFromPage2()
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() < 2) {
        kz::ui::message(QStringLiteral("未发现任何可用的年级组别，请至“系统设置”中添加年级组别，然后在该年级组别内添加年级。"));
        return;
    }
    bool any = false;
    // One ticked row with men or women chosen is enough to go on.
    for (int r = 1; r < g->rows() && !any; ++r)
        any = g->isTicked(r) && (!g->textMatrix(r, GMen).isEmpty() || !g->textMatrix(r, GWomen).isEmpty());
    if (!any) {
        kz::ui::message(QStringLiteral("未选择任何年级组别，请勾选参加本次比赛的年级别组！"));
        return;
    }
    // Taken from the column width, so a hidden column cannot block the user with a value that
    // cannot be seen or set.
    const bool combinedShown = g->colWidth(GCombined) > 0;
    for (int r = 1; r < g->rows(); ++r) {
        if (!g->isTicked(r))
            continue;
        const QString name = g->textMatrix(r, GName);
        if (!wizard::groupHasGrades(name)) {
            kz::ui::message(QStringLiteral("在“") + name +
                            QStringLiteral("”这个年级组别未找到任何年级，请至“系统设置——年级设置”中增加年级，并将该年级的年级组别设置为“") +
                            name + QStringLiteral("”"));
            return;
        }
        // The two bonus columns are left out because zero is a valid bonus. For the others the
        // message quotes the column's caption, and the current cell moves to the one to be filled
        // in.
        for (int c : {GPerClass, GPerAthlete, GPerEvent, GCombined, GPlaces, GScoring}) {
            if (c == GCombined && !combinedShown)
                continue;
            if (lead(g->textMatrix(r, c)) > 0)
                continue;
            kz::ui::message(QStringLiteral("请设置“") + name + QStringLiteral("”的“") + g->textMatrix(0, c) +
                            QStringLiteral("”"));
            moveTo(g, r, c);
            return;
        }
    }

    // Page 3: one row per competition group, lists empty.
    FlexGrid *t = MSFlexGrid2;
    t->setRedraw(false);
    // Cutting the grid back to its header drops the earlier rows, so lists chosen on page 3 before
    // coming back here are gone.
    t->setRows(1);
    t->setCols(3);
    t->setFixedRows(1);
    t->setFixedCols(1);
    // Column 0 fits the first group's name with room for the sex word, and
    // every label whole where a later group's name is longer.
    const auto groups = wizard::competitionGroups(groupsFromGrid());
    const QFontMetrics metrics(font());
    int first = std::max(17, metrics.horizontalAdvance(g->textMatrix(1, GName) + QStringLiteral("我是回车键")));
    for (const auto &group : groups)
        first = std::max(first, metrics.horizontalAdvance(group.label) + 2 * cellMargin);
    header(t, 0, QStringLiteral("竞赛组"), first, Qt::AlignHCenter);
    // The events column takes what is left after the first column and 80 for the last one. With a
    // grid 780 wide and a first column of 120 it gets 580, and it never goes below zero.
    header(t, 1, QStringLiteral("                          比 赛 项 目"), std::max(0, t->width() - 80 - first),
           Qt::AlignLeft);
    header(t, 2, QStringLiteral("设置项目 "), 77, Qt::AlignHCenter);
    for (const auto &group : groups) {
        const int r = t->rows();
        t->setRows(r + 1);
        t->setTextMatrix(r, 0, group.label);
        t->setTextMatrix(r, 1, QString());
        t->setTextMatrix(r, 2, QStringLiteral("设置项目"));
        t->setCellForeColor(r, 2, blue);
        if (r % 2 == 0) {
            t->setCellBackColor(r, 1, shade);
            t->setCellBackColor(r, 2, shade);
        }
    }
    t->setRedraw(true);
    // No row is being edited in the rebuilt grid. MSFxxlist_Click() does nothing until a click on
    // "设置项目" sets the row again.
    dqzbh = 0;
    dyhpy = 0;
    showPage(2, QStringLiteral("新建运动会 ----设置各竞赛组比赛项目(3/4)"));
}
