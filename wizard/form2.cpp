// The wizard's frame: construction, moving between the pages, the cancel and
// what the pages hold. Each page lives in a file of its own: form2_meet.cpp
// (1), form2_groups.cpp (2), form2_lists.cpp (3), form2_competitions.cpp (4
// and the finish).
#include "wizard/form2.h"

#include "desktop/guard.h"
#include "desktop/numtext.h"
#include "platform/db/db.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "wizard/form2_parts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include <algorithm>

using kz::ui::FlexGrid;

namespace wizard::parts {

QColor normalText() { return QApplication::palette().color(QPalette::Active, QPalette::Text); }
QColor greyText() { return QApplication::palette().color(QPalette::Disabled, QPalette::Text); }

int lead(const QString &text)
{
    QString copy = text;
    return Module1::headnum(copy);
}

// Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box would then
// press one of them. Just the x position varies; the height above the page's lower edge is fixed.
QPushButton *button(QWidget *parent, const QString &text, int x)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(x, pageHeight - 38, 80, 28);
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const QString &text, const QRect &at)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(at);
    return l;
}

// An empty pattern means no validator and a maxLength of 0 or less keeps Qt's own limit. The box
// is the validator's parent and deletes it.
QLineEdit *box(QWidget *parent, const QRect &at, const QString &allowed, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setGeometry(at);
    if (!allowed.isEmpty())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), e));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

void header(FlexGrid *g, int col, const QString &text, int width, Qt::Alignment align)
{
    g->setTextMatrix(0, col, text);
    g->setColWidth(col, width);
    g->setColAlignment(col, align | Qt::AlignVCenter);
    g->setFixedAlignment(col, Qt::AlignCenter);
}

// A cell counts as set when it holds any text, so a set cell becomes empty and an empty one gets
// the tick.
QString toggled(const QString &cell) { return cell.isEmpty() ? tick : QString(); }

// Gives the name column what the other columns, the frame on both sides and a vertical scroll bar
// leave over. The combined column is counted by its constant and not its present width, so the
// result fits the state asked for and not the one on screen.
int groupsNameWidth(const FlexGrid *g, bool combined)
{
    int others = combined ? combinedWidth : 0;
    for (int c = 0; c < GroupCols; ++c)
        if (c != GName && c != GCombined)
            others += g->colWidth(c);
    return g->width() - 2 * g->frameWidth() - g->verticalScrollBar()->sizeHint().width() - others;
}

// Catches kz::db::Error alone; other exceptions pass on to the caller. Whatever the step did
// before failing stays done.
void reportReadErrors(const std::function<void()> &step)
{
    try {
        step();
    } catch (const kz::db::Error &e) {
        kz::ui::message(QStringLiteral("读取数据文件时出错：") + e.message());
    }
}

}  // namespace wizard::parts

using namespace wizard::parts;

// --- the window --------------------------------------------------------------------

Form2::Form2(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(pageWidth, pageHeight);
    QFont f(QStringLiteral("SimSun"));
    f.setPointSizeF(10.5);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(239, 247, 249));
    setPalette(p);
    setAutoFillBackground(true);

    // The four pages lie on top of each other at the same size. They are hidden explicitly because
    // page() relies on that flag.
    for (int i = 0; i < 4; ++i) {
        Frame3[i] = new QFrame(this);
        Frame3[i]->setGeometry(0, 0, pageWidth, pageHeight);
        Frame3[i]->hide();
    }
    // The pages must be built before showPage() and listxmzb(), which use their spinners and
    // grids.
    buildPage1();
    buildPage2();
    buildPage3();
    buildPage4();

    // Load: caption, defaults and the catalogues, then the wheel hook (last,
    // so a catalogue that cannot be read leaves no hook behind).
    showPage(0, QStringLiteral("新建运动会 ----设置运动会(1/4)"));
    listxmzb();
    FlexGrid::installWheelFilter(this);
    hooked_ = true;
}

Form2::~Form2()
{
    if (hooked_)
        FlexGrid::removeWheelFilter(this);
}

void Form2::done(int result)
{
    // Set before the base class closes the window, so that closeEvent() does not ask again after
    // the user has already confirmed. Clearing hooked_ keeps the destructor from removing the
    // wheel filter a second time.
    ending_ = true;
    if (hooked_) {
        FlexGrid::removeWheelFilter(this);
        hooked_ = false;
    }
    QDialog::done(result);
}

// Returns the page from 1 to 4, or 0 if none is shown. isHidden() reports the page's own flag, so
// the answer is right even while the dialog itself is not yet on screen, where isVisible() would
// be false.
int Form2::page() const
{
    for (int i = 0; i < 4; ++i)
        if (!Frame3[i]->isHidden())
            return i + 1;
    return 0;
}

void Form2::showPage(int index, const QString &caption)
{
    // The spinners are hidden on every page change, so none stays behind over a page it does not
    // belong to.
    for (SpinBar *s : {VScroll1, VScroll2, VScroll4})
        s->hide();
    for (int i = 0; i < 4; ++i)
        Frame3[i]->setVisible(i == index);
    setWindowTitle(caption);
}

void Form2::hookGrid(FlexGrid *grid, bool wheelTarget, SpinBar *spinner)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid, &FlexGrid::gotFocus, this, kz::desktop::guarded([grid, wheelTarget] {
        if (wheelTarget)
            FlexGrid::setWheelGrid(grid);
    }));
    connect(grid, &FlexGrid::lostFocus, this, kz::desktop::guarded([grid, spinner] {
        // Another grid may have become the wheel target already, so the target is cleared only
        // while it is still this grid.
        if (FlexGrid::wheelGrid() == grid)
            FlexGrid::setWheelGrid(nullptr);
        if (spinner)
            spinner->hide();
    }));
    if (spinner) {
        // The spinner is placed over a cell, and scrolling would move that cell away from under
        // it. The connection has the spinner as its context and ends with it.
        connect(grid, &FlexGrid::scrolled, spinner, kz::desktop::guarded([spinner] { spinner->hide(); }));
        // If a click on the spinner took the focus, the grid would lose it and the handler above
        // would hide the spinner during its own use.
        spinner->setFocusPolicy(Qt::NoFocus);
    }
}

void Form2::moveTo(FlexGrid *grid, int row, int col)
{
    // Positions in the fixed cells or outside the grid are ignored. The setters below are called
    // just for a row or column that really changes.
    if (row < grid->fixedRows() || col < grid->fixedCols() || row >= grid->rows() || col >= grid->cols())
        return;
    if (grid->row() != row)
        grid->setRow(row);
    if (grid->col() != col)
        grid->setCol(col);
}

bool Form2::mouseOverData(const FlexGrid *grid) const
{
    // Row 0 holds the headers, so it is excluded even for a grid without fixed rows.
    return grid->mouseRow() >= grid->fixedRows() && grid->mouseRow() >= 1 && grid->mouseCol() >= 0;
}


void Form2::listxmzb()
{
    FlexGrid *g = MSFlexGrid3;
    const auto events = wizard::catalogueEvents();
    g->setRedraw(false);
    // Row 0 is the header, so event i goes to row i + 1. eventsFromGrid() reads the rows back in
    // this order.
    g->setRows(1 + static_cast<int>(events.size()));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const auto &e = events[i];
        g->setCellFontBold(r, ETick, true);
        g->setTextMatrix(r, ETick, QString());
        g->setTextMatrix(r, EName, e.name);
        g->setTextMatrix(r, EPrelims, e.prelims);
        g->setTextMatrix(r, EMultiplier, e.multiplier);
        g->setTextMatrix(r, EHeat, e.heatSize);
        g->setTextMatrix(r, EMinusOne, e.minusOne);
        g->setTextMatrix(r, EKind, e.kind);
    }
    // Kept from the catalogue for plan(), which hands it to storeMeet() to recognise mixed teams
    // by name.
    hunxmlb = wizard::mixedTeamList(events);
    // The row count includes the header, so this applies from 20 events on. The 20 is taken off
    // the present width, so the column shrinks again with each run.
    if (g->rows() > 20)
        g->setColWidth(EHeat, g->colWidth(EHeat) - 20);
    g->setRedraw(true);

    FlexGrid *gg = MSFlexGrid1;
    const auto groups = wizard::catalogueGroups();
    gg->setRedraw(false);
    gg->setRows(1 + static_cast<int>(groups.size()));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const auto &c = groups[i];
        gg->setCellFontBold(r, GTick, true);
        gg->setTextMatrix(r, GTick, QString());
        gg->setTextMatrix(r, GName, c.name);
        // Both sexes start ticked, matching the defaults of GroupChoice. groupsFromGrid() compares
        // with this same mark.
        gg->setTextMatrix(r, GMen, tick);
        gg->setTextMatrix(r, GWomen, tick);
        gg->setTextMatrix(r, GPerClass, c.perClass);
        gg->setTextMatrix(r, GPerAthlete, c.perAthlete);
        gg->setTextMatrix(r, GPerEvent, c.perEvent);
        gg->setTextMatrix(r, GCombined, c.combined);
        gg->setTextMatrix(r, GPlaces, c.places);
        gg->setTextMatrix(r, GScoring, c.scoring);
        gg->setTextMatrix(r, GEqual, c.equalBonus);
        gg->setTextMatrix(r, GBreak, c.breakBonus);
    }
    gg->setRedraw(true);
}


bool Form2::cancelConfirmed() { return kz::ui::askYesNo(QStringLiteral("真的要取消新建运动会嘛？")); }

void Form2::Command11_Click(int)
{
    if (cancelConfirmed())
        reject();
}

void Form2::keyPressEvent(QKeyEvent *event)
{
    kz::desktop::runGuarded([&] {
        // Escape is handled here because QDialog's own handling would reject at once, without the
        // question.
        if (event->matches(QKeySequence::Cancel)) {
            // The cancel button of the page shown (index 0 page 1, 2 page 2,
            // 1 page 3, 3 page 4).
            const int cancelOf[] = {0, 2, 1, 3};
            // Should no page be shown, page() gives 0 and the clamp makes it page 1, so the index
            // stays within the table.
            Command11_Click(cancelOf[std::clamp(page(), 1, 4) - 1]);
            return;
        }
        QDialog::keyPressEvent(event);
    });
}

void Form2::closeEvent(QCloseEvent *event)
{
    const bool ran = kz::desktop::runGuarded([&] {
        // Asks just for a window that is on screen and not already ending. After a Yes,
        // QDialog::closeEvent() rejects the dialog, which leads through done().
        if (isVisible() && !ending_ && !cancelConfirmed()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    });
    // A question that failed is no Yes: the new meet stays open.
    if (!ran)
        event->ignore();
}


// --- what the pages hold --------------------------------------------------------------

std::vector<wizard::EventChoice> Form2::eventsFromGrid() const
{
    std::vector<wizard::EventChoice> out;
    const FlexGrid *g = MSFlexGrid3;
    // Unticked rows are included too: the index in the result plus 1 must remain the grid row, as
    // buildCompetitions() uses it for sorting and for finding components.
    for (int r = 1; r < g->rows(); ++r) {
        wizard::EventChoice e;
        e.ticked = g->isTicked(r);
        e.name = g->textMatrix(r, EName);
        e.prelims = g->textMatrix(r, EPrelims);
        e.multiplier = g->textMatrix(r, EMultiplier);
        e.heatSize = g->textMatrix(r, EHeat);
        e.minusOne = g->textMatrix(r, EMinusOne);
        e.kind = g->textMatrix(r, EKind);
        out.push_back(e);
    }
    return out;
}

std::vector<wizard::GroupChoice> Form2::groupsFromGrid() const
{
    std::vector<wizard::GroupChoice> out;
    const FlexGrid *g = MSFlexGrid1;
    for (int r = 1; r < g->rows(); ++r) {
        wizard::GroupChoice c;
        c.ticked = g->isTicked(r);
        c.name = g->textMatrix(r, GName);
        c.men = g->textMatrix(r, GMen) == tick;
        c.women = g->textMatrix(r, GWomen) == tick;
        c.perClass = g->textMatrix(r, GPerClass);
        c.perAthlete = g->textMatrix(r, GPerAthlete);
        c.perEvent = g->textMatrix(r, GPerEvent);
        c.combined = g->textMatrix(r, GCombined);
        c.places = g->textMatrix(r, GPlaces);
        c.scoring = g->textMatrix(r, GScoring);
        c.equalBonus = g->textMatrix(r, GEqual);
        c.breakBonus = g->textMatrix(r, GBreak);
        out.push_back(c);
    }
    return out;
}

std::vector<wizard::GroupEvents> Form2::listsFromGrid() const
{
    std::vector<wizard::GroupEvents> out;
    const FlexGrid *g = MSFlexGrid2;
    // Column 0 is the group label and column 1 its event list. The row order becomes the last sort
    // key of the competitions.
    for (int r = 1; r < g->rows(); ++r)
        out.push_back({g->textMatrix(r, 0), g->textMatrix(r, 1)});
    return out;
}

wizard::MeetPlan Form2::plan() const
{
    wizard::MeetPlan p;
    p.organiser = Text2[0]->text();
    p.name = Text2[1]->text().trimmed();
    p.startDate = Text2[2]->text();
    p.days = Text2[3]->text();
    p.morningFrom = Text1[0]->text();
    p.morningTo = Text1[1]->text();
    p.afternoonFrom = Text1[2]->text();
    p.afternoonTo = Text1[3]->text();
    p.events = eventsFromGrid();
    p.mixedTeams = hunxmlb;
    p.groups = groupsFromGrid();
    const FlexGrid *g = MSFlexGrid4;
    for (int r = 1; r < g->rows(); ++r) {
        wizard::CompetitionRow row;
        // Column numbers are the same in the grid and in CompetitionRow. If the grid has fewer
        // than 13 columns, the rest stay empty; storeMeet() needs column 9 to tell components from
        // plain events.
        for (int c = 0; c < 13 && c < g->cols(); ++c)
            row.col[c] = g->textMatrix(r, c);
        p.competitions.push_back(row);
    }
    return p;
}
