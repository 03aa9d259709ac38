/*
 * Assigns events to each competition group and turns the finished choices into the rows of page 4.
 * A click in the last column of the group grid selects the row to edit, looks for its partner of
 * the other sex and opens a movable panel with that row's events ticked. Each click in the panel
 * rebuilds the row's list from the ticks and may carry it over to the partner. dqzbh and dyhpy
 * link the two grids, so a row must be selected before a click in the panel has an effect. Going
 * forward needs a list in each row.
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
#include <QMouseEvent>
#include <QPushButton>

using kz::ui::FlexGrid;
using namespace wizard::parts;

// --- page 3: each group's events --------------------------------------------------------

void Form2::buildPage3()
{
    QFrame *pg = Frame3[2];
    MSFlexGrid2 = new FlexGrid(pg);
    MSFlexGrid2->setGeometry(0, 0, pageWidth, 489);
    MSFlexGrid2->setCols(3);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setFixedRows(1);
    MSFlexGrid2->setFixedCols(1);
    MSFlexGrid2->setMouseTracking(true);
    // Neither grid of this page has a spinner, hence the null pointer.
    hookGrid(MSFlexGrid2, true, nullptr);
    connect(MSFlexGrid2, &FlexGrid::click, this,
            kz::desktop::guarded([this] { MSFlexGrid2_Click(MSFlexGrid2->mouseRow(), MSFlexGrid2->mouseCol()); }));
    connect(MSFlexGrid2, &FlexGrid::mouseMove, this,
            kz::desktop::guarded([this](Qt::MouseButtons, const QPoint &) { MSFlexGrid2_MouseMove(MSFlexGrid2->mouseRow(), MSFlexGrid2->mouseCol()); }));

    Label2 = label(pg, QStringLiteral("提示：点击“设置项目”设置每个竞赛组的比赛项目。"), QRect(10, 495, 480, 24));
    QFont hintFont = Label2->font();
    hintFont.setPointSize(12);
    Label2->setFont(hintFont);

    Command11[1] = button(pg, QStringLiteral("取消"), pageWidth - 280);
    Command10 = button(pg, QStringLiteral("上一步"), pageWidth - 190);
    Command13 = button(pg, QStringLiteral("下一步"), pageWidth - 100);
    connect(Command11[1], &QPushButton::clicked, this, kz::desktop::guarded([this] { Command11_Click(1); }));
    connect(Command10, &QPushButton::clicked, this, kz::desktop::guarded([this] { Command10_Click(); }));
    connect(Command13, &QPushButton::clicked, this, kz::desktop::guarded([this] { Command13_Click(); }));

    Picture1 = new QFrame(pg);
    Picture1->setGeometry(272, 56, 273, 425);
    Picture1->setFrameShape(QFrame::Box);
    QPalette pp = Picture1->palette();
    pp.setColor(QPalette::Window, shade);
    Picture1->setPalette(pp);
    // Makes the panel paint its shade; otherwise the page's grid would show through behind the
    // labels.
    Picture1->setAutoFillBackground(true);
    QFont small(QStringLiteral("SimSun"));
    small.setPointSize(9);
    Picture1->setFont(small);

    // The title holds three lines (the question, an empty line, the group's
    // label): as tall as they need in the panel's font, the list below it.
    const int titleHeight = std::max(49, 3 * QFontMetrics(small).lineSpacing() + 4);
    Label4 = label(Picture1, QStringLiteral("选择该竞赛组比赛项目"), QRect(1, 1, 236, titleHeight));
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4->setCursor(Qt::SizeAllCursor);
    Label4->setWordWrap(true);
    // A QLabel has no click signal, so dragging by the title and closing by the link both arrive
    // through eventFilter().
    Label4->installEventFilter(this);
    Label5 = label(Picture1, QStringLiteral("关闭"), QRect(238, 4, 32, 18));
    QPalette lp = Label5->palette();
    lp.setColor(QPalette::WindowText, blue);
    Label5->setPalette(lp);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->installEventFilter(this);

    MSFxxlist = new FlexGrid(Picture1);
    // The bottom edge stays at 395 however tall the title is: a title of 49 puts the list at 50
    // with a height of 345. The check box at 399 therefore keeps its place.
    MSFxxlist->setGeometry(1, 1 + titleHeight, 271, 395 - (1 + titleHeight));
    MSFxxlist->setCols(3);
    MSFxxlist->setRows(0);
    MSFxxlist->setFixedRows(0);
    MSFxxlist->setFixedCols(0);
    MSFxxlist->setTickColumn(true);
    // The click handler sets the tick, because the colours and the lists have to follow it.
    MSFxxlist->setTickOnClick(false);
    MSFxxlist->setColWidth(0, 20);
    MSFxxlist->setColAlignment(0, Qt::AlignCenter);
    MSFxxlist->setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    MSFxxlist->setColAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
    MSFxxlist->setColWidth(1, 150);
    MSFxxlist->setColWidth(2, 80);
    hookGrid(MSFxxlist, true, nullptr);
    connect(MSFxxlist, &FlexGrid::click, this, kz::desktop::guarded([this] { MSFxxlist_Click(MSFxxlist->mouseRow(), MSFxxlist->mouseCol()); }));

    Check1 = new QCheckBox(QStringLiteral("同一年级组男女一致!"), Picture1);
    Check1->setGeometry(6, 399, 260, 22);
    // Looked at on each click in the event list, so a change of this box takes effect with the
    // next such click.
    Check1->setChecked(true);
    Picture1->hide();
}

void Form2::MSFlexGrid2_MouseMove(int, int col)
{
    MSFlexGrid2->viewport()->setCursor(col == 2 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Column 2 opens the panel for the clicked row and column 1 closes it. Opening reads the row's
// stored list back into the ticks, so the panel shows the current choice each time.
void Form2::MSFlexGrid2_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid2;
    if (row < 1 || col < 1 || row >= g->rows() || col >= g->cols())
        return;
    moveTo(g, row, col);
    if (col == 1) {
        Picture1->hide();
        return;
    }
    if (col != 2)
        return;

    dqzbh = static_cast<qint16>(row);
    g->setRedraw(false);
    for (int r = 1; r < g->rows(); ++r) {
        // Bold italics mark the row the panel is editing and, in the same pass, are taken off the
        // one edited before.
        g->setCellFontBold(r, 2, r == row);
        if (QTableWidgetItem *it = g->item(r, 2)) {
            QFont f = it->font();
            f.setItalic(r == row);
            it->setFont(f);
        }
    }
    g->setRedraw(true);

    // The other sex of the same grade group shares the list when asked to.
    dyhpy = 0;
    const QString label = g->textMatrix(row, 0);
    int candidate = 0;
    // A men's row looks at the row below it, other rows at the one above. If rows 3 and 4 belong
    // to one grade group, clicking 3 gives an offset of 1 and clicking 4 gives -1.
    if (label.endsWith(QStringLiteral("男子组")) && row < g->rows() - 1)
        candidate = row + 1;
    else if (row >= 2)
        candidate = row - 1;
    // Neighbouring rows may belong to different grade groups, for instance when a group has one
    // sex only. They count as partners just when their labels agree without the last four
    // characters.
    if (candidate > 0 && g->textMatrix(candidate, 0).chopped(4) == label.chopped(4))
        dyhpy = static_cast<qint16>(candidate - row);

    Label4->setText(QStringLiteral("请选择该竞赛组的比赛项目") + QStringLiteral("\n\n") + label);
    const QString list = g->textMatrix(row, 1);
    FlexGrid *p = MSFxxlist;
    p->setRedraw(false);
    for (int r = 0; r < p->rows(); ++r) {
        // An empty list leaves everything unticked without asking listHas().
        const bool on = !list.isEmpty() && wizard::listHas(list, p->textMatrix(r, 1));
        p->setTextMatrix(r, 0, on ? tick : QString());
        colourPickerRow(r, on);
    }
    if (p->rows() > 0)
        p->setTopRow(0);
    p->setRedraw(true);
    // Brings the panel back to its starting place, wherever it was dragged before, and above the
    // grid.
    Picture1->move(272, 56);
    Picture1->show();
    Picture1->raise();
}

void Form2::colourPickerRow(int row, bool ticked)
{
    for (int c = 0; c < 3; ++c)
        MSFxxlist->setCellForeColor(row, c, ticked ? normalText() : greyText());
}

void Form2::fitListRow(int row)
{
    FlexGrid *g = MSFlexGrid2;
    const int width = g->colWidth(1);
    const int text = QFontMetrics(font()).horizontalAdvance(g->textMatrix(row, 1));
    // Rounds up to whole lines: a text of 1100 in a column of 500 takes 3, which gives a height of
    // 64. A single line would come to 21 and is raised to 24. A column without width counts as no
    // lines, which avoids dividing by zero.
    const int lines = width > 0 ? (text + width - 1) / width : 0;
    g->setRowHeight(row, std::max(24, static_cast<int>(std::lround(lines * 64.0 / 3.0))));
}

void Form2::MSFxxlist_Click(int row, int col)
{
    FlexGrid *g = MSFlexGrid2;
    FlexGrid *p = MSFxxlist;
    // Both bounds matter: nextFromPage2() sets dqzbh to 0 when it rebuilds the grid, and the row
    // count can be different afterwards.
    if (dqzbh < 1 || dqzbh >= g->rows())
        return;
    // Only the tick column changes a tick. A click elsewhere in the list still stores the ticks
    // again below and copies them when Check1 is on.
    if (col == 0 && row >= 0 && row < p->rows()) {
        const bool on = !p->isTicked(row);
        p->setTextMatrix(row, 0, on ? tick : QString());
        colourPickerRow(row, on);
        // A mixed team is contested by the grade group's men and women
        // together, so both lists keep it.
        if (!Check1->isChecked() && p->textMatrix(row, 2) == wizard::kindMixedTeam())
            addordellmstxt(p->textMatrix(row, 1), on);
    }
    // The list is built anew from the ticks, each name followed by a semicolon, so it follows the
    // panel's order and not the order of clicking. Ticking A and C gives "A;C;", and no ticks give
    // an empty text, which nextFromPage3() refuses.
    QString list;
    for (int r = 0; r < p->rows(); ++r)
        if (p->isTicked(r))
            list += p->textMatrix(r, 1) + QLatin1Char(';');
    g->setTextMatrix(dqzbh, 1, list);
    fitListRow(dqzbh);
    if (Check1->isChecked()) {
        // Without a partner the offset is 0, and the same row is simply written a second time.
        const int partner = dqzbh + dyhpy;
        if (partner >= 1 && partner < g->rows()) {
            g->setTextMatrix(partner, 1, list);
            fitListRow(partner);
        }
    }
}

// Changes a single event in the partner's list and leaves its other events alone, unlike the full
// copy made when Check1 is on. Does nothing when the edited row has no partner.
void Form2::addordellmstxt(const QString &name, bool add)
{
    if (dyhpy == 0)
        return;
    const int partner = dqzbh + dyhpy;
    if (partner < 1 || partner >= MSFlexGrid2->rows())
        return;
    const QString list = MSFlexGrid2->textMatrix(partner, 1);
    MSFlexGrid2->setTextMatrix(partner, 1, add ? wizard::listAdd(list, name) : wizard::listRemove(list, name));
}

void Form2::Label5_Click() { Picture1->hide(); }

void Form2::Command10_Click()
{
    // The panel would otherwise still be open when the user returns to this page.
    Picture1->hide();
    showPage(1, QStringLiteral("新建运动会 ----设置参赛的年级组别(2/4)"));
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    // Stays false unless panelEvent() runs to its end and says the event was used up.
    bool handled = false;
    kz::desktop::runGuarded([&] { handled = panelEvent(watched, event); });
    return handled;
}

bool Form2::panelEvent(QObject *watched, QEvent *event)
{
    if (watched == Label5 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label5_Click();
        return true;
    }
    if (watched == Label4) {
        // The cast comes before the type is known, so "me" may only be used inside the mouse cases
        // below.
        auto *me = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (me->button() == Qt::LeftButton) {
                dragging_ = true;
                // Remembers where in the panel the title was gripped. The label starts at (1, 1),
                // so a press at (10, 5) on it is kept as (11, 6).
                dragOffset_ = Label4->mapTo(Picture1, me->position().toPoint());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (dragging_) {
                // The panel follows the mouse, kept inside its page.
                QPoint to = Frame3[2]->mapFromGlobal(me->globalPosition().toPoint()) - dragOffset_;
                // With that grip and the mouse at (300, 70) on the page, the panel goes to (289,
                // 64). The limits keep all of it on the page, and the inner maximum keeps the
                // upper limit from falling below zero.
                to.setX(std::clamp(to.x(), 0, std::max(0, Frame3[2]->width() - Picture1->width())));
                to.setY(std::clamp(to.y(), 0, std::max(0, Frame3[2]->height() - Picture1->height())));
                Picture1->move(to);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragging_ && me->button() == Qt::LeftButton) {
                dragging_ = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    // Events not used above, such as painting of the labels, go on as usual.
    return QDialog::eventFilter(watched, event);
}

void Form2::Command13_Click()
{
    reportReadErrors([this] { nextFromPage3(); });
}

void Form2::nextFromPage3()
{
    Picture1->hide();
    FlexGrid *t = MSFlexGrid2;
    // Each group must have at least one event. The first one without stops the step and is named
    // in the message.
    for (int r = 1; r < t->rows(); ++r)
        if (t->textMatrix(r, 1).isEmpty()) {
            kz::ui::message(QStringLiteral("请设置“") + t->textMatrix(r, 0) + QStringLiteral("”的比赛项目！"));
            return;
        }
    // A catalogue that changed under the window leaves the pages as they are.
    const auto built = wizard::buildCompetitions(eventsFromGrid(), groupsFromGrid(), listsFromGrid());
    // Checked before page 4 is touched, so a refusal leaves the rows from an earlier pass in
    // place.
    if (built.error != 0) {
        kz::ui::message(built.message);
        return;
    }

    FlexGrid *g = MSFlexGrid4;
    VScroll4->hide();
    g->setRedraw(false);
    g->setRows(1);
    g->setCols(13);
    g->setFixedRows(1);
    g->setFixedCols(1);
    // The visible columns add up to 768. Widen one only with that total in mind, as the narrow
    // captions are wrapped to save room.
    header(g, 0, QStringLiteral("项目"), 167, Qt::AlignHCenter);
    header(g, 1, QStringLiteral("竞赛组"), 167, Qt::AlignHCenter);
    header(g, 2, QStringLiteral("允许预决"), 37, Qt::AlignHCenter);
    header(g, 3, QStringLiteral("预赛取人数"), 50, Qt::AlignHCenter);
    header(g, 4, QStringLiteral("决赛取名次"), 50, Qt::AlignHCenter);
    header(g, 5, QStringLiteral("减一录取"), 37, Qt::AlignHCenter);
    header(g, 6, QStringLiteral("分组分道及比赛场地"), 167, Qt::AlignHCenter);
    header(g, 7, QStringLiteral("分制"), 50, Qt::AlignHCenter);
    header(g, 8, QStringLiteral("分值倍数"), 43, Qt::AlignLeft);
    // Only marks a component row ("0" or a catalogue id): hidden, so that
    // the grid fits its width, a vertical scroll bar included.
    header(g, 9, QString(), 0, Qt::AlignHCenter);
    // These columns are hidden too, but the loop below still fills them, so each row of the grid
    // holds all 13 values.
    for (int c = 10; c <= 12; ++c)
        header(g, c, QString(), 0, Qt::AlignHCenter);
    // Must follow the captions and their widths, because the wrapped height is measured from both.
    fitHeaderRow(g);
    g->setRows(1 + static_cast<int>(built.rows.size()));
    for (std::size_t i = 0; i < built.rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        for (int c = 0; c < 13; ++c)
            g->setTextMatrix(r, c, built.rows[i].col[c]);
        // Blue and bold mark the columns that react to a click or to the spinner.
        for (int c = 2; c <= 8; ++c) {
            g->setCellFontBold(r, c, true);
            g->setCellForeColor(r, c, blue);
        }
    }
    g->setRedraw(true);
    showPage(3, QStringLiteral("新建运动会 ----检查最后的设置(4/4)"));
}
