/*
 * Shows the competitions worked out from the earlier pages, lets the user adjust them, and stores
 * the meet. nextFromPage3() fills the grid. A click then moves the current cell and either toggles
 * its value or places VScroll4 over it, and each step of the spinner is written back to the
 * current cell. Components of one combined event are kept in step within their group. The finish
 * collects plan(), stores it, and only after that switches the program to the new meet and closes
 * the dialog.
 */
#include "wizard/form2.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/meet.h"
#include "desktop/programs.h"
#include "desktop/numtext.h"
#include "platform/db/db.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "wizard/form2_parts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

using kz::ui::FlexGrid;
using namespace wizard::parts;

// --- page 4: the competitions ------------------------------------------------------------

void Form2::fitHeaderRow(FlexGrid *g)
{
    // The widths are the layout's, so the narrow captions wrap in a smaller
    // size of the window's font, the row is as tall as the tallest caption
    // needs, and each caption is its own tool tip as well.
    g->setWordWrap(true);
    QFont small = font();
    small.setPointSize(9);
    // The row height is measured after this loop, so the smaller font counts. A measured height of
    // 40 gives a row of 43, while 20 gives the floor of 30.
    for (int c = 0; c < g->cols(); ++c) {
        QTableWidgetItem *it = g->item(0, c);
        if (!it || it->text().isEmpty() || g->colWidth(c) == 0)
            continue;
        it->setFont(small);
        it->setToolTip(it->text());
    }
    // Room for the cell's own margin as well.
    g->setRowHeight(0, std::max(30, g->textHeight(0) + 3));
}

// Leaves the grid with a bare header row. Captions and data rows come from nextFromPage3(), each
// time page 3 is completed.
void Form2::buildPage4()
{
    QFrame *pg = Frame3[3];
    MSFlexGrid4 = new FlexGrid(pg);
    MSFlexGrid4->setGeometry(0, 0, pageWidth, 489);
    MSFlexGrid4->setCols(13);
    MSFlexGrid4->setRows(1);
    MSFlexGrid4->setFixedRows(1);
    MSFlexGrid4->setFixedCols(1);
    MSFlexGrid4->setMouseTracking(true);

    Label3 = label(pg, QStringLiteral("提示：请仔细检查，确认无误后按完成，建立本次运动会！"), QRect(10, 495, 480, 24));
    QFont hintFont = Label3->font();
    hintFont.setPointSize(12);
    Label3->setFont(hintFont);

    Command11[3] = button(pg, QStringLiteral("取消"), pageWidth - 280);
    Command12 = button(pg, QStringLiteral("上一步"), pageWidth - 190);
    Command14 = button(pg, QStringLiteral("完成"), pageWidth - 100);
    connect(Command11[3], &QPushButton::clicked, this, kz::desktop::guarded([this] { Command11_Click(3); }));
    connect(Command12, &QPushButton::clicked, this, kz::desktop::guarded([this] { Command12_Click(); }));
    connect(Command14, &QPushButton::clicked, this, kz::desktop::guarded([this] { Command14_Click(); }));

    VScroll4 = new SpinBar(pg);
    connect(VScroll4, &SpinBar::stepped, this, kz::desktop::guarded([this](int step) { VScroll4_Change(step); }));
    hookGrid(MSFlexGrid4, true, VScroll4);
    connect(MSFlexGrid4, &FlexGrid::click, this,
            kz::desktop::guarded([this] { MSFlexGrid4_Click(MSFlexGrid4->mouseRow(), MSFlexGrid4->mouseCol()); }));
    connect(MSFlexGrid4, &FlexGrid::rowColChange, this, kz::desktop::guarded([this] { MSFlexGrid4_RowColChange(); }));
}

namespace {

// The rows that share a setting with row r of the competition grid: all
// components of its combined event in its group, or r alone.
std::vector<int> sharingRows(const FlexGrid *g, int r, int col)
{
    // The text from the first dash on identifies the combined event. "A-X" gives "-X", so "B-X" in
    // the same group shares the setting, while "B-Y" and a plain "X" do not. An event without a
    // dash stands alone, and column 6 is set for each row by itself.
    const QString event = g->textMatrix(r, 0);
    const qsizetype dash = event.indexOf(QLatin1Char('-'));
    if (dash < 0 || col == 6)
        return {r};
    const QString of = event.mid(dash);
    const QString group = g->textMatrix(r, 1);
    std::vector<int> rows;
    for (int other = 1; other < g->rows(); ++other)
        if (g->textMatrix(other, 1) == group && g->textMatrix(other, 0).endsWith(of) &&
            g->textMatrix(other, 0).contains(QLatin1Char('-')))
            rows.push_back(other);
    return rows;
}

// Columns whose value VScroll4 steps. Columns 2 and 5 are toggled by the click itself.
bool spinnable(int col) { return col == 3 || col == 4 || col == 6 || col == 7 || col == 8; }

}  // namespace

void Form2::MSFlexGrid4_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid4;
    // Hidden before anything else, so that a click on a toggled column or outside the data leaves
    // no spinner over the old cell.
    VScroll4->hide();
    if (row < 1 || col < 1 || row >= g->rows() || col >= g->cols())
        return;
    moveTo(g, row, col);
    if (col == 2) {
        // A component row cannot gain the tick here: clicking it only clears columns 2 and 3.
        const bool component = g->textMatrix(row, 0).contains(QLatin1Char('-'));
        if (component || !g->textMatrix(row, 2).isEmpty()) {
            g->setTextMatrix(row, 2, QString());
            g->setTextMatrix(row, 3, QString());
        } else {
            g->setTextMatrix(row, 2, tick);
            // Column 3 starts from the number lead() gives for column 6, so 8 becomes "8人". When
            // the tick goes, column 3 is emptied with it, and an empty cell gets no spinner.
            g->setTextMatrix(row, 3, QString::number(lead(g->textMatrix(row, 6))) + QStringLiteral("人"));
        }
    } else if (col == 5) {
        const QString value = toggled(g->textMatrix(row, 5));
        // The value is toggled once, from the clicked row, and then copied. Rows that differed
        // before end up equal instead of each being flipped.
        for (int r : sharingRows(g, row, 5))
            g->setTextMatrix(r, 5, value);
    } else if (spinnable(col)) {
        // Called directly so that the spinner hidden above returns even when the clicked cell was
        // already the current one.
        MSFlexGrid4_RowColChange();
    }
}

void Form2::MSFlexGrid4_RowColChange()
{
    FlexGrid *g = MSFlexGrid4;
    const int r = g->row();
    const int c = g->col();
    if (r < 1 || c < 1 || r >= g->rows() || g->mouseRow() == 0 || g->mouseCol() == 0) {
        VScroll4->hide();
        return;
    }
    if (spinnable(c) && !g->textMatrix(r, c).isEmpty())
        VScroll4->placeOver(g, r, c);
    else
        VScroll4->hide();
}

void Form2::VScroll4_Change(int step)
{
    FlexGrid *g = MSFlexGrid4;
    const int r = g->row();
    const int c = g->col();
    // The step acts on the grid's current cell, so the conditions for placing the spinner are
    // checked again here.
    if (r < 1 || r >= g->rows() || !spinnable(c) || g->textMatrix(r, c).isEmpty())
        return;
    // The limit passed is 99 going up and 1 going down, so a step down does not aim for zero.
    const QString text = step > 0 ? Module1::stepnum(g->textMatrix(r, c), 99, 1)
                                  : Module1::stepnum(g->textMatrix(r, c), 1, -1);
    for (int other : sharingRows(g, r, c))
        g->setTextMatrix(other, c, text);
}

// Page 3 keeps its lists, but going forward again refills page 4, and adjustments made there are
// replaced.
void Form2::Command12_Click() { showPage(2, QStringLiteral("新建运动会 ----设置各竞赛组比赛项目(3/4)")); }


// --- the finish -------------------------------------------------------------------------

void Form2::Command14_Click()
{
    // Read once, so the name in the message below is the one that was stored.
    const wizard::MeetPlan p = plan();
    int meet = 0;
    // Either exception returns before the globals change and before accept(), so the dialog stays
    // open with its pages filled and the finish can be tried again.
    try {
        meet = wizard::storeMeet(p);
    } catch (const wizard::StoreError &e) {
        kz::ui::message(e.message());
        return;
    } catch (const kz::db::Error &e) {
        kz::ui::message(QStringLiteral("写入数据文件时出错，运动会没有建立：") + e.message());
        return;
    }

    Module1::ydhid = meet;
    Module1::loadydh();

    const QString offer = QStringLiteral("您已经成功建立“") + p.name + QStringLiteral("”！") +
                          QStringLiteral("\n\n") + QStringLiteral("是否现在就打开WEB网页电子报名，方便班主任报名？");
    if (kz::ui::msgbox(offer, kz::ui::Buttons::YesNo, QStringLiteral("恭喜您！"), kz::ui::Icon::Question,
                       kz::ui::Answer::Yes) == kz::ui::Answer::Yes) {
        // A running server keeps the meet it started with: restart it.
        // Another program folder's runs on, and holding the single copy it
        // leaves ours unable to start: the user is told whose it is.
        const kz::ipc::FoundServer found = kz::ipc::stopWebServer(Module1::apppath);
        const QString program = Module1::apppath + QStringLiteral("/Sorvel");
        if (found.kind == kz::ipc::FoundServer::Other)
            kz::ui::message(QStringLiteral("新运动会已经建立，但WEB网页电子报名没有打开：同一时间只能运行一个WEB电子报名服务器。\n\n") +
                            kz::desktop::notOwnServerText(found, Module1::apppath, QStringLiteral("“运动员管理”窗口中")));
        else if (!kz::desktop::startProgram(program))
            kz::ui::message(QStringLiteral("无法启动WEB网页电子报名程序“") + program +
                            QStringLiteral("”，请检查该程序文件是否存在。新运动会已经建立。"));
    }
    // Reached after either answer and also when the server could not be started: the meet is
    // already stored, so those messages only inform.
    accept();
}
