// The grid class: cells, shape, hidden rows and columns, fixed rows that do
// not scroll, merges, the tick column, current cell and mouse events, wheel
// scrolling and batched drawing.
#include "platform/ui/flexgrid.h"
#include "printers.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace flexgrid_test {
namespace {

using kz::ui::FlexGrid;
using kz::ui::FlexGridError;

// The text setTicked writes into a ticked cell. Reading a tick is looser: a cell with any text at
// all counts as ticked, so tests that check ticks ask isTicked instead of comparing with this.
const QString tick = QStringLiteral("√");

// A grid shown in its own window, as the windows use it: one fixed header
// row and `data` rows below it; every cell but the (tick) column 0 of the
// data rows holds "r<row>c<col>".
struct Screen {
    // Must stay declared before the grid: members are initialised in declaration order, and the
    // grid is built with this window as its parent. The window then owns the grid and deletes it,
    // which is why the grid is a plain pointer.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    FlexGrid *grid = new FlexGrid(window.get());

    // The row count has to be set before the fixed rows, because the grid throws when asked for
    // more fixed rows than it has rows. With data = 0 the result is a grid of headers alone, which
    // is valid.
    explicit Screen(int data, int cols = 4, int fixedRows = 1, QSize size = {400, 200})
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        grid->setRows(fixedRows + data);
        grid->setCols(cols);
        grid->setFixedRows(fixedRows);
        // Data rows start at column 1 because any text in column 0 would make the row count as
        // ticked. Header rows are filled from column 0.
        for (int r = 0; r < grid->rows(); ++r)
            for (int c = r < fixedRows ? 0 : 1; c < cols; ++c)
                grid->setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        window->resize(size);
        window->show();
        // Waiting for the window to be shown lets the layout give the grid its real size before a
        // test asks for cell rectangles. EXPECT is used because a fatal ASSERT returns from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Focus events reach widgets of the active window, so the tests on focus signals depend on
        // this.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

// Mouse events land on whatever widget shows the cell: the scrolling
// area or one of the frozen fixed views.
QWidget *widgetAt(FlexGrid &g, const QPoint &p)
{
    // childAt gives the innermost visible child at the point, or null where no child lies; the
    // grid itself then takes the event.
    QWidget *w = g.childAt(p);
    return w ? w : &g;
}

// Takes a point in grid coordinates and delivers the event to the widget found there, in that
// widget's own coordinates. `button` is the one that caused the event and `buttons` are those held
// after it: a release passes NoButton as the second, a move during a drag passes NoButton as the
// first.
void send(FlexGrid &g, QEvent::Type type, const QPoint &gridPos, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QWidget *w = widgetAt(g, gridPos);
    const QPointF local = w->mapFrom(&g, gridPos);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    // sendEvent is synchronous, so the grid's signals have been emitted and its state has changed
    // by the time this returns.
    QApplication::sendEvent(w, &e);
}

// Press and release on the same point with no move between them, which is what the grid takes for
// a click. The cell has to be on screen, as the point is the centre of its rectangle.
void clickCell(FlexGrid &g, int r, int c, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint p = g.cellRect(r, c).center();
    send(g, QEvent::MouseButtonPress, p, button, button);
    send(g, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

// Counting starts below the fixed rows: a header text in column 0, such as the "r0c0" that Screen
// writes, is not a tick.
std::set<int> tickedRows(const FlexGrid &g)
{
    std::set<int> s;
    for (int r = g.fixedRows(); r < g.rows(); ++r)
        if (g.isTicked(r))
            s.insert(r);
    return s;
}

// --- cells and shape -----------------------------------------------------------

TEST(FlexGrid, TextMatrixRoundTripsAndRefusesCellsOutsideTheGrid)
{
    // Cells, shape and merges need no visible window, so tests that use neither mouse nor geometry
    // build a bare grid.
    FlexGrid g;
    g.setRows(3);
    g.setCols(4);
    // Blanks at the start, in the middle and at the end must all come back: the grid neither trims
    // nor collapses them.
    g.setTextMatrix(0, 0, QStringLiteral("  班   级  "));
    g.setTextMatrix(2, 3, QStringLiteral("初一(3)班"));
    g.setTextMatrix(1, 1, tick);
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("  班   级  "));
    EXPECT_EQ(g.textMatrix(2, 3), QStringLiteral("初一(3)班"));
    EXPECT_EQ(g.textMatrix(1, 1), tick);
    // A cell never written reads as empty. QString compares null and empty strings as equal, so
    // this does not tell which of the two is returned.
    EXPECT_EQ(g.textMatrix(1, 2), QString());
    g.setTextMatrix(2, 3, QString());
    EXPECT_EQ(g.textMatrix(2, 3), QString());

    // Each pair is one step outside a 3 by 4 grid, whose valid rows are 0 to 2 and columns 0 to 3.
    // Reading and writing both have to throw, so a write can never grow the grid by accident.
    for (auto [r, c] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {3, 0}, {0, 4}}) {
        SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
        EXPECT_THROW(g.textMatrix(r, c), FlexGridError);
        EXPECT_THROW(g.setTextMatrix(r, c, "x"), FlexGridError);
    }
}

TEST(FlexGrid, RowsAndColsGrowAndShrinkWithoutStaleCells)
{
    FlexGrid g;
    g.setRows(2);
    g.setCols(2);
    g.setTextMatrix(1, 1, "keep");
    g.setRows(5);
    g.setCols(3);
    EXPECT_EQ(g.textMatrix(1, 1), "keep");
    EXPECT_EQ(g.textMatrix(4, 2), QString());

    // This is the last cell of the 5 by 3 grid. Shrinking to 2 by 2 cuts it off, and growing back
    // must not bring its text with it, while (1, 1) lies inside both shapes and survives.
    g.setTextMatrix(4, 2, "gone");
    g.setRows(2);
    g.setCols(2);
    g.setRows(5);
    g.setCols(3);
    EXPECT_EQ(g.textMatrix(4, 2), QString());  // a regrown cell starts empty
    EXPECT_EQ(g.textMatrix(1, 1), "keep");

    g.setFixedRows(1);
    EXPECT_THROW(g.setRows(0), FlexGridError);  // the header row stays
    g.setRows(1);                                // header only is a valid, empty grid
    EXPECT_EQ(g.rows(), 1);
    // One row is left, so two fixed rows cannot exist; likewise four fixed columns are refused in
    // a grid of three.
    EXPECT_THROW(g.setFixedRows(2), FlexGridError);
    EXPECT_THROW(g.setFixedCols(4), FlexGridError);
}

TEST(FlexGrid, AddItemSplitsTabsAndRowStateMovesWithItsRow)
{
    FlexGrid g;
    g.setRows(1);
    g.setCols(3);
    g.setFixedRows(1);
    // Four fields for three columns: the surplus one has no cell to go to, and the call must still
    // succeed.
    g.addItem("a\tb\tc\tbeyond");
    // Two tabs in a row make an empty field, which keeps its place, so column 1 stays empty.
    g.addItem("x\t\tz");
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(1, 2), "c");
    EXPECT_EQ(g.textMatrix(2, 1), QString());

    // Height and merge flag belong to the row, not to its index.
    g.setRowHeight(2, 0);
    g.setMergeRow(2, true);
    // Inserting at index 1 pushes "a" to row 2 and "x" to row 3. The zero height and the merge
    // flag set on row 2 must therefore be found on row 3, and the new row and "a" must have
    // neither.
    g.addItem("new", 1);
    EXPECT_EQ(g.textMatrix(1, 0), "new");
    EXPECT_EQ(g.textMatrix(3, 0), "x");
    EXPECT_EQ(g.rowHeight(3), 0);
    EXPECT_TRUE(g.mergeRow(3));
    EXPECT_FALSE(g.mergeRow(2));
    EXPECT_GT(g.rowHeight(2), 0);

    // Removing a row moves the ones below it up with their state: "x" and its zero height are back
    // at row 2. Three rows remain, so index 3 is already outside.
    g.removeItem(1);
    EXPECT_EQ(g.textMatrix(1, 0), "a");
    EXPECT_EQ(g.rowHeight(2), 0);
    EXPECT_THROW(g.removeItem(3), FlexGridError);
    EXPECT_THROW(g.addItem("late", 5), FlexGridError);
}

TEST(FlexGrid, ClearEmptiesCellsAndKeepsShapeSizesAndCurrentCell)
{
    FlexGrid g;
    g.setRows(4);
    g.setCols(3);
    g.setFixedRows(1);
    g.setTextMatrix(2, 1, "text");
    g.setCellPicture(2, 0, FlexGrid::tickPicture());
    g.setCellBackColor(2, 1, Qt::red);
    g.setCellFontBold(2, 1, true);
    g.setColWidth(2, 0);
    g.setRowHeight(3, 0);
    g.setMergeRow(2, true);
    g.setRow(2);
    g.setCol(1);

    // What belongs to the contents goes: text, picture, colour and bold. What belongs to the
    // layout stays: counts, hidden columns and rows, merge flags and the current cell. A caller
    // can refill the grid without setting it up again.
    g.clear();
    EXPECT_EQ(g.textMatrix(2, 1), QString());
    EXPECT_TRUE(g.cellPicture(2, 0).isNull());
    // An invalid colour means the cell has no background of its own.
    EXPECT_FALSE(g.cellBackColor(2, 1).isValid());
    EXPECT_FALSE(g.cellFontBold(2, 1));
    EXPECT_EQ(g.rows(), 4);
    EXPECT_EQ(g.cols(), 3);
    EXPECT_EQ(g.colWidth(2), 0);
    EXPECT_EQ(g.rowHeight(3), 0);
    EXPECT_TRUE(g.isColumnHidden(2));
    EXPECT_TRUE(g.isRowHidden(3));
    EXPECT_TRUE(g.mergeRow(2));
    EXPECT_EQ(g.row(), 2);
    EXPECT_EQ(g.col(), 1);
}

TEST(FlexGrid, ZeroSizeHidesAColumnOrRowWhoseCellsStayReadable)
{
    Screen s(5);
    FlexGrid &g = *s.grid;
    // Size 0 is how a column or row is hidden. Its cells keep their texts, so code can hold a
    // record's id in a column the user never sees.
    g.setColWidth(3, 0);  // an id column
    g.setRowHeight(2, 0);
    EXPECT_EQ(g.colWidth(3), 0);
    EXPECT_EQ(g.rowHeight(2), 0);
    EXPECT_TRUE(g.cellRect(1, 3).isEmpty());
    EXPECT_TRUE(g.cellRect(2, 1).isEmpty());
    EXPECT_EQ(g.textMatrix(2, 3), "r2c3");
    // The next shown row sits where the hidden one would be.
    EXPECT_EQ(g.cellRect(3, 1).top(), g.cellRect(1, 1).bottom() + 1);

    // A positive size shows the column or row again at exactly that size.
    g.setColWidth(3, 50);
    g.setRowHeight(2, 30);
    EXPECT_EQ(g.cellRect(1, 3).width(), 50);
    EXPECT_EQ(g.cellRect(2, 1).height(), 30);
    // A height of -1 takes the row back to the default, here compared with row 1, whose height was
    // never set.
    g.setRowHeight(2, -1);
    EXPECT_EQ(g.rowHeight(2), g.rowHeight(1));
}

TEST(FlexGrid, TextHeightIsWhatTheLongestTextNeedsWrappedWhereTheGridWraps)
{
    FlexGrid g;
    g.setRows(2);
    g.setCols(3);
    // Three widths for three cases: column 0 is too narrow for its text, column 1 is wide enough
    // for one line, and column 2 is hidden.
    g.setColWidth(0, 40);
    g.setColWidth(1, 200);
    g.setColWidth(2, 0);
    const int line = QFontMetrics(g.font()).height();
    // An empty row needs only its grid line.
    EXPECT_LT(g.textHeight(1), line);
    g.setTextMatrix(0, 1, "预赛录取");
    const int oneLine = g.textHeight(0);
    // The height may include some padding beyond the line itself, but less than a second line, so
    // the check holds for any font.
    EXPECT_GE(oneLine, line);
    EXPECT_LT(oneLine, 2 * line);
    // A narrow cell's text takes lines only where the grid wraps; a hidden
    // column's text never counts.
    g.setTextMatrix(0, 0, "分组分道及比赛场地");
    // These 140 characters would need many lines if the hidden column were measured, so the
    // unchanged height below shows that it is skipped.
    g.setTextMatrix(0, 2, QString("很长的说明文字").repeated(20));
    EXPECT_EQ(g.textHeight(0), oneLine);
    // With wrapping on, the nine characters in the 40 pixel column 0 need at least three lines and
    // now decide the height of the row.
    g.setWordWrap(true);
    EXPECT_GE(g.textHeight(0), 3 * line);
    EXPECT_THROW(g.textHeight(2), FlexGridError);

    // Measured in the grid's own font, as its cells are drawn, not in the
    // program's.
    QFont big = g.font();
    // QFontInfo gives the size really used. QFont::pointSizeF returns -1 for a font set in pixels,
    // and doubling that would not be a valid size.
    big.setPointSizeF(2 * QFontInfo(big).pointSizeF());
    g.setFont(big);
    const int bigLine = QFontMetrics(big).height();
    EXPECT_GE(g.textHeight(0), 3 * bigLine);
    g.setWordWrap(false);
    EXPECT_GE(g.textHeight(0), bigLine);
}

// A number too wide for its cell, aligned right, centred or left, is drawn
// shortened with "…" at its end, never cut at an edge where it would read as
// another number ("123456.78" as "23456.78"); a column fitted to its texts
// shows every one whole, and is never narrowed.
TEST(FlexGrid, ATextWiderThanItsCellEndsInAnEllipsisAndAFittedColumnShowsItWhole)
{
    Screen s(2, 3);
    FlexGrid *g = s.grid;
    const QString number = QStringLiteral("123456.78");
    const int narrow = 40;
    // The blank space the text keeps on each side of a cell. It has to match what the drawing
    // uses, since the expected shortening and the widths below are both computed from it.
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    // The room left for text in a 40 pixel cell: two margins and one more pixel come off, the same
    // amounts that textWidth adds further down.
    const QString shortened = QFontMetrics(g->font()).elidedText(number, Qt::ElideRight, narrow - 1 - 2 * margin);
    // If the number fitted whole, both cells would hold the same text and equal pictures would
    // prove nothing, so the test stops here.
    ASSERT_TRUE(shortened.endsWith(QChar(0x2026))) << shortened.toStdString();
    // Renders just the cell's part of the scrolling area into an image. It suits rows 1 and 2 in
    // this test, which are not fixed and so are drawn there.
    const auto drawn = [g](int r, int c) { return g->viewport()->grab(g->visualRect(g->model()->index(r, c))).toImage(); };
    for (const Qt::Alignment a : {Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft}) {
        g->setColAlignment(1, a | Qt::AlignVCenter);
        g->setColWidth(1, narrow);
        // Row 1 gets the full number and row 2 the text already shortened, which fits. Identical
        // pictures mean the grid cut the first one at the same character and placed it the same
        // way for this alignment.
        g->setTextMatrix(1, 1, number);
        g->setTextMatrix(2, 1, shortened);
        QApplication::processEvents();
        EXPECT_EQ(drawn(1, 1), drawn(2, 1)) << int(a);
    }

    EXPECT_EQ(g->textWidth(1, 2), QFontMetrics(g->font()).horizontalAdvance("r1c2") + 2 * margin + 1);
    // An empty cell needs no width at all, not even its margins.
    EXPECT_EQ(g->textWidth(2, 0), 0);  // the empty tick cell
    // The widest text in the column is the number in row 1, so the fitted width equals that cell's
    // textWidth.
    g->fitColWidth(1);
    EXPECT_EQ(g->colWidth(1), g->textWidth(1, 1));
    EXPECT_GE(g->colWidth(1), QFontMetrics(g->font()).horizontalAdvance(number) + 2 * margin + 1);
    // The column is already wider than its texts need, so fitting leaves it at 300.
    g->setColWidth(2, 300);
    g->fitColWidth(2);
    EXPECT_EQ(g->colWidth(2), 300);
    // Fitting must not bring a hidden column back: 0 stays 0 although the column has texts.
    g->setColWidth(2, 0);
    g->fitColWidth(2);
    EXPECT_EQ(g->colWidth(2), 0);
}

TEST(FlexGrid, TwipsBecomePixels)
{
    // Fifteen twips make one pixel, rounded to the nearest: 250 / 15 = 16.67 gives 17, while 1100
    // / 15 = 73.33 gives 73. Cutting off the fraction would fail on 250.
    for (auto [twips, px] : std::vector<std::pair<int, int>>{{0, 0}, {15, 1}, {250, 17}, {300, 20},
                                                             {1100, 73}, {8000, 533}})
        EXPECT_EQ(FlexGrid::twipsToPixels(twips), px) << twips;
}

// --- fixed rows and columns ----------------------------------------------------

TEST(FlexGrid, FixedRowStaysOnTopWhileTheRowsBelowScroll)
{
    Screen s(60);
    FlexGrid &g = *s.grid;
    const QRect header = g.cellRect(0, 1);
    // topRow is the first of the scrolling rows, so with one fixed row an unscrolled grid answers
    // 1, not 0.
    EXPECT_EQ(g.topRow(), 1);
    EXPECT_EQ(g.cellRect(1, 1).top(), header.bottom() + 1);

    ASSERT_TRUE(g.setTopRow(20));
    EXPECT_EQ(g.topRow(), 20);
    EXPECT_EQ(g.cellRect(0, 1), header);
    EXPECT_EQ(g.cellRect(20, 1).top(), header.bottom() + 1);
    // rowAtPoint takes grid coordinates and has to find the right row both in the frozen header
    // and in the scrolled area.
    EXPECT_EQ(g.rowAtPoint(header.center()), 0);
    EXPECT_EQ(g.rowAtPoint(g.cellRect(20, 1).center()), 20);
}

TEST(FlexGrid, FixedColumnsStayLeftWhileColumnsScrollSideways)
{
    Screen s(3, 12, 1, {300, 200});
    FlexGrid &g = *s.grid;
    g.setFixedCols(2);
    // Twelve columns of 80 pixels need 960 in a window 300 wide, so there is something to scroll;
    // the two fixed ones keep the first 160.
    for (int c = 0; c < g.cols(); ++c)
        g.setColWidth(c, 80);
    const QRect name = g.cellRect(1, 1);
    // The scroll bar counts columns, not pixels. The first scrolling column is 2, so a value of 5
    // puts column 7 right beside the fixed ones.
    g.horizontalScrollBar()->setValue(5);
    EXPECT_EQ(g.cellRect(1, 1), name);
    EXPECT_EQ(g.cellRect(1, 7).left(), name.right() + 1);
    EXPECT_EQ(g.cellRect(0, 7).left(), name.right() + 1);  // the header follows its column
    EXPECT_EQ(g.colAtPoint(g.cellRect(1, 7).center()), 7);
    EXPECT_EQ(g.colAtPoint(name.center()), 1);
}

TEST(FlexGrid, PressOnAHeaderSelectsItsColumnFromTheFirstDataRow)
{
    Screen s(5);
    FlexGrid &g = *s.grid;
    // Moves the current cell away from row 1, so that finding it there afterwards is the work of
    // the press.
    g.setRow(4);
    clickCell(g, 0, 2);
    EXPECT_EQ(g.mouseRow(), 0);
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.col(), 2);
    // The selection runs from the current cell (1, 2) to the last row, 5. mouseRow still says 0:
    // it tells where the mouse was, not which cell is current.
    EXPECT_EQ(g.rowSel(), 5);
    EXPECT_EQ(g.colSel(), 2);
}

// --- merges --------------------------------------------------------------------

TEST(FlexGrid, FlaggedRowsJoinEqualNonEmptyNeighbours)
{
    struct Case {
        const char *name;
        std::vector<QString> row;  // texts of columns 0..5 of row 1
        int col;                   // the cell asked about
        QRect block;               // x column, y row, width, height
    };
    // A block reads as column, row, width, height: QRect(1, 1, 3, 1) is columns 1 to 3 of row 1.
    // The cell asked about may be anywhere in its block, as in the first case (the middle) and the
    // last (the right end).
    const std::vector<Case> cases = {
        {"equal run", {"a", "L", "L", "L", "b", "c"}, 2, QRect(1, 1, 3, 1)},
        {"unequal neighbours", {"a", "L", "M", "L", "b", "c"}, 1, QRect(1, 1, 1, 1)},
        {"empty cells never join", {"a", "", "", "", "b", "c"}, 2, QRect(2, 1, 1, 1)},
        {"run to the last column", {"a", "b", "c", "d", "L", "L"}, 5, QRect(4, 1, 2, 1)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        FlexGrid g;
        g.setRows(3);
        g.setCols(6);
        g.setMergeCells(FlexGrid::MergeMode::RestrictRows);
        for (int c = 0; c < 6; ++c) {
            g.setTextMatrix(1, c, k.row[c]);
            // Row 2 gets the same texts but no merge flag, so it shows that equal texts alone do
            // not join.
            g.setTextMatrix(2, c, k.row[c]);
        }
        g.setMergeRow(1, true);
        EXPECT_EQ(g.mergedRange(1, k.col), k.block);
        EXPECT_EQ(g.mergedRange(2, k.col), QRect(k.col, 2, 1, 1));  // not flagged
    }
}

TEST(FlexGrid, MergesFollowTextsModeAndTheFixedBoundary)
{
    FlexGrid g;
    g.setRows(3);
    g.setCols(5);
    g.setFixedCols(2);
    for (int c = 0; c < 5; ++c)
        g.setTextMatrix(1, c, "same");
    // Flagging a row is not enough: the merge mode must allow row merges too, and the two can be
    // set in either order.
    g.setMergeRow(1, true);
    EXPECT_EQ(g.mergedRange(1, 3), QRect(3, 1, 1, 1));  // mode still "never"

    g.setMergeCells(FlexGrid::MergeMode::RestrictRows);
    // All five texts are equal, yet the run breaks between columns 1 and 2. A block across that
    // line would lie partly in a frozen view and partly in the scrolling area.
    EXPECT_EQ(g.mergedRange(1, 0), QRect(0, 1, 2, 1));  // fixed part on its own
    EXPECT_EQ(g.mergedRange(1, 3), QRect(2, 1, 3, 1));
    EXPECT_EQ(g.columnSpan(1, 2), 3);

    // Blocks follow the current texts. Changing column 3 leaves 2 and 4 without an equal
    // neighbour, so each is on its own although their texts are still the same.
    g.setTextMatrix(1, 3, "other");  // a later fill splits the block
    EXPECT_EQ(g.mergedRange(1, 2), QRect(2, 1, 1, 1));
    EXPECT_EQ(g.mergedRange(1, 4), QRect(4, 1, 1, 1));

    g.setMergeCells(FlexGrid::MergeMode::Never);
    EXPECT_EQ(g.mergedRange(1, 0), QRect(0, 1, 1, 1));
    EXPECT_EQ(g.columnSpan(1, 0), 1);
}

TEST(FlexGrid, PictureAndTickCellsNeverJoinTheirNeighbours)
{
    FlexGrid g;
    g.setRows(3);
    g.setCols(4);
    g.setFixedRows(1);
    g.setMergeCells(FlexGrid::MergeMode::Free);
    // A single blank is a text, so these cells do join; empty cells would stay apart and the test
    // would show nothing.
    for (int r = 1; r < 3; ++r) {
        g.setMergeRow(r, true);
        for (int c = 0; c < 4; ++c)
            g.setTextMatrix(r, c, " ");
    }
    // Each data row now shows a tick box in column 0, which keeps that cell out of the run: in row
    // 1 columns 1 to 3 remain. In row 2 the picture at column 1 stands alone as well, leaving
    // columns 2 and 3.
    g.setTickColumn(true);
    g.setCellPicture(2, 1, FlexGrid::tickPicture());
    EXPECT_EQ(g.mergedRange(1, 0), QRect(0, 1, 1, 1));
    EXPECT_EQ(g.mergedRange(1, 1), QRect(1, 1, 3, 1));
    EXPECT_EQ(g.mergedRange(2, 1), QRect(1, 2, 1, 1));
    EXPECT_EQ(g.mergedRange(2, 2), QRect(2, 2, 2, 1));
}

TEST(FlexGrid, ColumnMergesRunDownAndGiveWayToRowMerges)
{
    FlexGrid g;
    g.setRows(5);
    g.setCols(3);
    g.setFixedRows(1);
    for (int r = 0; r < 5; ++r)
        g.setTextMatrix(r, 1, r == 4 ? "other" : "grade");
    // Gives cell (2, 1) an equal neighbour on its right. That has no effect while only columns
    // merge, and matters once row 2 is flagged below.
    g.setTextMatrix(2, 2, "grade");
    g.setMergeCol(1, true);
    g.setMergeCells(FlexGrid::MergeMode::RestrictColumns);
    // Column 1 holds "grade" in rows 0 to 3. The fixed header does not join the data, so the block
    // is rows 1 to 3.
    EXPECT_EQ(g.mergedRange(2, 1), QRect(1, 1, 1, 3));  // header row 0 stays apart
    EXPECT_EQ(g.mergedRange(0, 1), QRect(1, 0, 1, 1));

    g.setMergeRow(2, true);
    // Both kinds of merge are now possible and cell (2, 1) could be in either. The row wins, and
    // since a block has to be a rectangle, rows 1 and 3 of the column are left single.
    g.setMergeCells(FlexGrid::MergeMode::Free);
    EXPECT_EQ(g.mergedRange(2, 1), QRect(1, 2, 2, 1));  // the row took cell (2, 1)
    EXPECT_EQ(g.mergedRange(1, 1), QRect(1, 1, 1, 1));
    EXPECT_EQ(g.mergedRange(3, 1), QRect(1, 3, 1, 1));
}

// --- drawing batches -----------------------------------------------------------

TEST(FlexGrid, RedrawOffHoldsPaintingAndMergesUntilSwitchedOn)
{
    Screen s(2);
    FlexGrid &g = *s.grid;
    g.setMergeCells(FlexGrid::MergeMode::RestrictRows);
    g.setMergeRow(1, true);
    // Lets pending work from the setup finish, so that what is seen below comes from the batch
    // alone.
    QApplication::processEvents();

    g.setRedraw(false);
    EXPECT_FALSE(g.redraw());
    EXPECT_FALSE(g.viewport()->updatesEnabled());
    g.setTextMatrix(1, 1, "x");
    g.setTextMatrix(1, 2, "x");
    g.setRowHeight(2, 0);
    // Gives a recomputation that was merely postponed to the event loop the chance to run; it must
    // not happen before drawing is switched on.
    QApplication::processEvents();
    EXPECT_EQ(g.columnSpan(1, 1), 1);  // nothing recomputed while drawing is off
    // The stored size can be read back at once, even while drawing is off.
    EXPECT_EQ(g.rowHeight(2), 0);

    g.setRedraw(true);
    EXPECT_TRUE(g.viewport()->updatesEnabled());
    // Switching on catches up before it returns: the merge is there with no event processing in
    // between.
    EXPECT_EQ(g.columnSpan(1, 1), 2);
    EXPECT_TRUE(g.isRowHidden(2));
    EXPECT_TRUE(g.cellRect(2, 1).isEmpty());
}

TEST(FlexGrid, FillOfFiveThousandRowsRowByRow)
{
    // The result grid's way of filling: grow by one row, make its tick cell
    // current, bold it, give it the box, write the texts.
    Screen s(0, 12);
    FlexGrid &g = *s.grid;
    g.setMergeCells(FlexGrid::MergeMode::RestrictRows);
    g.setMergeRow(0, true);
    // Drawing is off for the whole fill, so layout and merges are not redone for each of the 5000
    // rows.
    g.setRedraw(false);
    g.setRows(1);
    // Each text is i * 100 + c with c below 100, so no two data cells share one; the last is 5000
    // * 100 + 11 = 500011.
    for (int i = 1; i <= 5000; ++i) {
        g.setRows(g.rows() + 1);
        const int r = g.rows() - 1;
        g.setRow(r);
        g.setCol(0);
        g.setCellFontBold(r, 0, true);
        g.setCellPicture(r, 0, FlexGrid::tickPicture());
        for (int c = 1; c < 12; ++c)
            g.setTextMatrix(r, c, QString::number(i * 100 + c));
    }
    g.setRedraw(true);
    EXPECT_EQ(g.rows(), 5001);
    EXPECT_EQ(g.textMatrix(5000, 11), "500011");
    EXPECT_EQ(g.row(), 5000);
    EXPECT_EQ(g.topRow(), 1);  // moving the current cell did not scroll
    EXPECT_TRUE(g.hasVScroll());
}

// --- tick column ---------------------------------------------------------------

TEST(FlexGrid, TickBoxShowsInDataRowsAndTicksAreTexts)
{
    FlexGrid g;
    g.setRows(3);
    g.setCols(2);
    g.setFixedRows(1);
    // The box comes from the tick column setting, not from a picture stored in the cells, so it is
    // absent until that is switched on. Afterwards it shows in column 0 of the data rows and not
    // in the header.
    EXPECT_TRUE(g.cellPicture(1, 0).isNull());
    g.setTickColumn(true);
    EXPECT_TRUE(g.cellPicture(0, 0).isNull());
    EXPECT_FALSE(g.cellPicture(2, 0).isNull());
    EXPECT_TRUE(g.cellPicture(2, 1).isNull());

    g.setTicked(2, true);
    EXPECT_EQ(g.textMatrix(2, 0), tick);
    g.setTextMatrix(1, 0, "any text");  // any text counts as ticked
    EXPECT_TRUE(g.isTicked(1));
    // toggleTicked returns the new state. Unticking empties the cell, whatever text had ticked it.
    EXPECT_FALSE(g.toggleTicked(1));
    EXPECT_EQ(g.textMatrix(1, 0), QString());

    const QImage box = FlexGrid::tickPicture().toImage();
    EXPECT_EQ(box.size(), QSize(20, 16));
    // These two points lie on the outline of the box. The inside and the area around it are
    // transparent, so the cell's own background shows through.
    EXPECT_EQ(box.pixelColor(5, 3), QColor(12, 158, 167));
    EXPECT_EQ(box.pixelColor(14, 12), QColor(12, 158, 167));
    EXPECT_EQ(box.pixelColor(9, 7).alpha(), 0);
    EXPECT_EQ(box.pixelColor(0, 0).alpha(), 0);
}

TEST(FlexGrid, ClicksInTheTickColumnFollowTheTickRules)
{
    struct Case {
        const char *name;
        std::set<int> before;
        int row, col;  // where the mouse goes
        std::set<int> after;
    };
    // The header looks at row 1 alone to choose between ticking and unticking all: {2, 3} becomes
    // all four because row 1 is unticked, and {1} becomes none because it is ticked.
    const std::vector<Case> cases = {
        {"data row ticks", {}, 2, 0, {2}},
        {"data row unticks", {2, 3}, 2, 0, {3}},
        {"header ticks all while row 1 is unticked", {2, 3}, 0, 0, {1, 2, 3, 4}},
        {"header unticks all once row 1 is ticked", {1}, 0, 0, {}},
        {"header unticks all when all are ticked", {1, 2, 3, 4}, 0, 0, {}},
        {"other columns leave the ticks", {3}, 2, 1, {3}},
        {"other header cells leave the ticks", {3}, 0, 1, {3}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Screen s(4);
        FlexGrid &g = *s.grid;
        g.setTickColumn(true);
        for (int r = 1; r < g.rows(); ++r)
            g.setTicked(r, k.before.count(r) > 0);
        clickCell(g, k.row, k.col);
        EXPECT_EQ(tickedRows(g), k.after);
    }
}

TEST(FlexGrid, TickSignalsComeBeforeTheClickAndCanBeTurnedOff)
{
    Screen s(3);
    FlexGrid &g = *s.grid;
    g.setTickColumn(true);
    QStringList order;
    QObject::connect(&g, &FlexGrid::tickToggled, [&](int r, bool on) {
        order << QStringLiteral("tick %1 %2").arg(r).arg(on);
    });
    // A click on the header gives one allTicked signal and no tickToggled for the single rows.
    QObject::connect(&g, &FlexGrid::allTicked, [&](bool on) { order << QStringLiteral("all %1").arg(on); });
    QObject::connect(&g, &FlexGrid::mouseUp, [&] { order << "up"; });
    QObject::connect(&g, &FlexGrid::click, [&] { order << "click " + QString::number(g.row()); });
    clickCell(g, 2, 0);
    clickCell(g, 0, 0);
    // The tick is already changed when mouseUp and click arrive, so their handlers can read the
    // new state. The last entry says row 1 because pressing the header made the first data row
    // current.
    EXPECT_EQ(order, QStringList({"tick 2 1", "up", "click 2", "all 1", "up", "click 1"}));

    // The ticks themselves stay. With the rule still on, these clicks would have unticked row 3
    // and then all rows, so the full set below shows that both were ignored.
    g.setTickOnClick(false);
    clickCell(g, 3, 0);
    clickCell(g, 0, 0);
    EXPECT_EQ(tickedRows(g), (std::set<int>{1, 2, 3}));
}

TEST(FlexGrid, OnlyALeftClickTicks)
{
    Screen s(3);
    FlexGrid &g = *s.grid;
    g.setTickColumn(true);
    clickCell(g, 2, 0, Qt::RightButton);
    clickCell(g, 0, 0, Qt::RightButton);
    EXPECT_EQ(tickedRows(g), std::set<int>{});
    clickCell(g, 2, 0);
    EXPECT_EQ(tickedRows(g), std::set<int>{2});
}

TEST(FlexGrid, HeaderOnlyGridIgnoresTickClicks)
{
    Screen s(0);
    FlexGrid &g = *s.grid;
    g.setTickColumn(true);
    // There is no row 1 to decide by, so nothing is ticked and no signal is sent; tickAll reports
    // this by returning false.
    QSignalSpy all(&g, &FlexGrid::allTicked);
    clickCell(g, 0, 0);
    EXPECT_EQ(all.count(), 0);
    EXPECT_FALSE(g.tickAll());
}

TEST(FlexGrid, TickColumnWorksInAFixedColumn)
{
    Screen s(3, 6);
    FlexGrid &g = *s.grid;
    // The tick column is now shown by a frozen view instead of the scrolling area, so the clicks
    // arrive at a different widget and must still follow the same rules.
    g.setFixedCols(2);
    g.setTickColumn(true);
    clickCell(g, 2, 0);
    EXPECT_EQ(tickedRows(g), std::set<int>{2});
    clickCell(g, 0, 0);
    EXPECT_EQ(tickedRows(g), (std::set<int>{1, 2, 3}));
}

// --- current cell and mouse events --------------------------------------------

TEST(FlexGrid, CurrentCellChangesAnnounceOldAndNewCellWithoutScrolling)
{
    Screen s(50);
    FlexGrid &g = *s.grid;
    // The starting cell is set before the handlers are connected, so these two moves are not
    // recorded.
    g.setRow(3);
    g.setCol(1);
    QStringList seen;
    // The handler asks the grid for its current cell at the moment of the signal. Reading "3,1"
    // here proves that leaveCell is sent before the change, and enterCell after it.
    QObject::connect(&g, &FlexGrid::leaveCell, [&] { seen << QStringLiteral("leave %1,%2").arg(g.row()).arg(g.col()); });
    QObject::connect(&g, &FlexGrid::enterCell, [&] { seen << QStringLiteral("enter %1,%2").arg(g.row()).arg(g.col()); });
    g.setRow(40);
    EXPECT_EQ(seen, QStringList({"leave 3,1", "enter 40,1"}));
    EXPECT_EQ(g.topRow(), 1);
    // Without arguments cellRect means the current cell.
    EXPECT_EQ(g.cellRect(), g.cellRect(40, 1));
    // Rows run from 0 to 50 and columns from 0 to 3, so both calls go one past the end.
    EXPECT_THROW(g.setRow(51), FlexGridError);
    EXPECT_THROW(g.setCol(4), FlexGridError);
}

TEST(FlexGrid, DoubleClickGivesOneClickThenTheDoubleClick)
{
    Screen s(3);
    FlexGrid &g = *s.grid;
    QStringList seen;
    QObject::connect(&g, &FlexGrid::mouseDown, [&] { seen << "down"; });
    QObject::connect(&g, &FlexGrid::mouseUp, [&] { seen << "up"; });
    QObject::connect(&g, &FlexGrid::click, [&] { seen << "click"; });
    QObject::connect(&g, &FlexGrid::dblClick, [&] {
        seen << QStringLiteral("dbl %1,%2").arg(g.mouseRow()).arg(g.mouseCol());
    });
    const QPoint p = g.cellRect(2, 1).center();
    send(g, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    send(g, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    // Qt sends the double-click event in place of the second press. So there is no second
    // mouseDown, and the release that follows gives mouseUp but no second click.
    send(g, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    send(g, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(seen, QStringList({"down", "up", "click", "dbl 2,1", "up"}));
    EXPECT_EQ(g.row(), 2);
}

TEST(FlexGrid, MouseBeyondTheLastRowIsNoCellAndNoClick)
{
    // The window is taller than the header and two rows, which leaves an empty area below them to
    // aim at.
    Screen s(2, 4, 1, {400, 300});
    FlexGrid &g = *s.grid;
    g.setRow(2);
    QSignalSpy downs(&g, &FlexGrid::mouseDown);
    QSignalSpy ups(&g, &FlexGrid::mouseUp);
    QSignalSpy clicks(&g, &FlexGrid::click);
    QSignalSpy doubles(&g, &FlexGrid::dblClick);
    const QPoint below(g.cellRect(2, 1).center().x(), g.cellRect(2, 1).bottom() + 40);
    QWidget *w = widgetAt(g, below);
    const QPoint at = w->mapFrom(&g, below);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    // The two directions are answered separately: there is no row under the mouse, but the column
    // is still found from its x position.
    EXPECT_EQ(g.mouseRow(), -1);
    EXPECT_EQ(g.mouseCol(), 1);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    // For a widget, mouseDClick sends the double-click event alone, so the release has to be sent
    // by hand.
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    // The grid saw the presses, but they were on no cell.
    EXPECT_EQ(downs.count(), 1);
    // One mouseUp for each of the two releases. The double-click adds nothing to the mouseDown
    // count, which stays at the one press.
    EXPECT_EQ(ups.count(), 2);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(doubles.count(), 0);
    EXPECT_EQ(g.row(), 2);
}

// What a click reports, by real mouse events on the widgets that show the
// cells: the cell under the mouse, made current before the signal, and only
// for the left button.
TEST(FlexGrid, OnlyTheLeftButtonClicksAndTheClickedCellIsCurrentFirst)
{
    struct Case {
        const char *name;
        Qt::MouseButton button;
        int row, col;  // where the mouse clicks
        bool clicks;
        int currentRow, currentCol;  // the current cell after it
    };
    const std::vector<Case> cases = {
        {"left on a data cell", Qt::LeftButton, 4, 2, true, 4, 2},
        {"left on a fixed cell selects what lies below it", Qt::LeftButton, 0, 3, true, 1, 3},
        {"right on a data cell", Qt::RightButton, 4, 2, false, 2, 1},
        {"middle on a data cell", Qt::MiddleButton, 4, 2, false, 2, 1},
        {"right on a fixed cell", Qt::RightButton, 0, 3, false, 2, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Screen s(5);
        FlexGrid &g = *s.grid;
        // The current cell starts at (2, 1), so the cases for the right and middle buttons can
        // show that they leave it where it was.
        g.setRow(2);
        g.setCol(1);
        QStringList seen;
        QObject::connect(&g, &FlexGrid::mouseDown, [&](Qt::MouseButton b) { seen << QStringLiteral("down %1").arg(int(b)); });
        QObject::connect(&g, &FlexGrid::mouseUp, [&](Qt::MouseButton b) { seen << QStringLiteral("up %1").arg(int(b)); });
        // Reading the current cell inside the handler checks the order: it must have moved before
        // the click is announced.
        QObject::connect(&g, &FlexGrid::click, [&] {
            seen << QStringLiteral("click %1,%2 at %3,%4").arg(g.row()).arg(g.col()).arg(g.mouseRow()).arg(g.mouseCol());
        });
        const QPoint p = g.cellRect(k.row, k.col).center();
        QWidget *w = widgetAt(g, p);
        QTest::mouseClick(w, k.button, {}, w->mapFrom(&g, p));
        // Down and up are reported for each tested button, with Qt's numbers 1 for left, 2 for
        // right and 4 for middle. The click, if there is one, comes after both.
        QStringList expected{QStringLiteral("down %1").arg(int(k.button)), QStringLiteral("up %1").arg(int(k.button))};
        if (k.clicks)
            expected << QStringLiteral("click %1,%2 at %3,%4").arg(k.currentRow).arg(k.currentCol).arg(k.row).arg(k.col);
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(g.row(), k.currentRow);
        EXPECT_EQ(g.col(), k.currentCol);
    }
}

TEST(FlexGrid, OnlyTheLeftButtonDoubleClicksOnACell)
{
    Screen s(5);
    FlexGrid &g = *s.grid;
    QStringList seen;
    QObject::connect(&g, &FlexGrid::mouseDown, [&](Qt::MouseButton b) { seen << QStringLiteral("down %1").arg(int(b)); });
    QObject::connect(&g, &FlexGrid::click, [&] { seen << "click"; });
    QObject::connect(&g, &FlexGrid::dblClick, [&] {
        seen << QStringLiteral("dbl %1,%2 at %3,%4").arg(g.row()).arg(g.col()).arg(g.mouseRow()).arg(g.mouseCol());
    });
    // Sends the full series of a real double-click: press, release, double-click, release. The
    // list is cleared first, so each call is judged on its own.
    const auto doubleClick = [&](Qt::MouseButton button, int r, int c) {
        seen.clear();
        const QPoint p = g.cellRect(r, c).center();
        QWidget *w = widgetAt(g, p);
        const QPoint at = w->mapFrom(&g, p);
        QTest::mouseClick(w, button, {}, at);
        QTest::mouseDClick(w, button, {}, at);
        QTest::mouseRelease(w, button, {}, at);
    };
    g.setRow(1);
    doubleClick(Qt::LeftButton, 3, 2);
    EXPECT_EQ(seen, QStringList({"down 1", "click", "dbl 3,2 at 3,2"}));
    // The header: its press selected the column below it, yet the mouse is
    // on row 0.
    doubleClick(Qt::LeftButton, 0, 2);
    EXPECT_EQ(seen, QStringList({"down 1", "click", "dbl 1,2 at 0,2"}));
    // Another button's second press is a press, never a double-click.
    g.setRow(4);
    doubleClick(Qt::RightButton, 3, 2);
    EXPECT_EQ(seen, QStringList({"down 2", "down 2"}));
    EXPECT_EQ(g.row(), 4);
}

TEST(FlexGrid, ADragFromCellToCellIsNoClick)
{
    Screen s(5);
    FlexGrid &g = *s.grid;
    QSignalSpy clicks(&g, &FlexGrid::click);
    send(g, QEvent::MouseButtonPress, g.cellRect(1, 1).center(), Qt::LeftButton, Qt::LeftButton);
    // The left button is still held during the move, which makes it a drag. The release is then on
    // another cell than the press, so no click follows.
    send(g, QEvent::MouseMove, g.cellRect(3, 1).center(), Qt::NoButton, Qt::LeftButton);
    send(g, QEvent::MouseButtonRelease, g.cellRect(3, 1).center(), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(g.row(), 1);
    EXPECT_EQ(g.rowSel(), 3);
}

TEST(FlexGrid, DragSelectsABlockAndKeepsTheCurrentCellWhereItBegan)
{
    Screen s(8);
    FlexGrid &g = *s.grid;
    // Once downwards and once upwards: row is where the drag began and rowSel where it ended, so
    // after dragging from 6 to 3 rowSel is the smaller one. Code that walks a selection has to
    // order the two first.
    for (auto [from, to] : std::vector<std::pair<int, int>>{{2, 5}, {6, 3}}) {
        send(g, QEvent::MouseButtonPress, g.cellRect(from, 0).center(), Qt::LeftButton, Qt::LeftButton);
        send(g, QEvent::MouseMove, g.cellRect(to, 0).center(), Qt::NoButton, Qt::LeftButton);
        send(g, QEvent::MouseButtonRelease, g.cellRect(to, 0).center(), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(g.row(), from);
        EXPECT_EQ(g.rowSel(), to);
    }
}

// --- scrolling and the wheel ---------------------------------------------------

TEST(FlexGrid, SetTopRowRefusesFixedRowsAndRowsBeyondTheGrid)
{
    Screen s(40);
    FlexGrid &g = *s.grid;
    // The first is no row, 0 is the fixed header, and 41 is one past the last row of 1 + 40. A
    // refused call returns false, does not throw, and leaves the scroll position alone.
    for (int r : {-1, 0, 41}) {
        EXPECT_FALSE(g.setTopRow(r)) << r;
        EXPECT_EQ(g.topRow(), 1);
    }
    // Row 40 exists, so the call succeeds, but the grid cannot scroll until its last row is at the
    // top. True therefore does not promise that topRow() equals the row asked for.
    EXPECT_TRUE(g.setTopRow(40));  // as far as the grid scrolls
    EXPECT_GT(g.topRow(), 1);
    EXPECT_LT(g.topRow(), 40);
}

TEST(FlexGrid, WheelMovesOneRowPerNotchAndStopsQuietlyAtBothEnds)
{
    Screen s(40);
    FlexGrid &g = *s.grid;
    // 120 is the angle Qt reports for one notch of a common wheel; positive means away from the
    // user, towards the first rows.
    g.wheelScroll(120);  // away from the user at the top: nothing
    EXPECT_EQ(g.topRow(), 1);
    g.wheelScroll(-120);
    EXPECT_EQ(g.topRow(), 2);
    g.wheelScroll(0);  // zero counts as towards the user
    EXPECT_EQ(g.topRow(), 3);
    g.wheelScroll(120);
    EXPECT_EQ(g.topRow(), 2);

    int last = g.topRow();
    // Sixty notches are more than the forty rows, so the end is certainly reached. No notch may
    // move the grid by more than one row on the way.
    for (int i = 0; i < 60; ++i) {
        g.wheelScroll(-120);
        EXPECT_LE(g.topRow() - last, 1);
        last = g.topRow();
    }
    EXPECT_GT(last, 20);
    EXPECT_NO_THROW(g.wheelScroll(-120));
    EXPECT_EQ(g.topRow(), last);  // the last rows are on screen: no change
}

TEST(FlexGrid, WheelStepsOverHiddenRows)
{
    Screen s(40);
    FlexGrid &g = *s.grid;
    // Rows 3 to 10 have height 0. If the wheel counted them, eight notches would seem to do
    // nothing; instead one goes from 2 straight to 11, and one comes back.
    for (int r = 3; r <= 10; ++r)
        g.setRowHeight(r, 0);
    g.setTopRow(2);
    g.wheelScroll(-120);
    EXPECT_EQ(g.topRow(), 11);
    g.wheelScroll(120);
    EXPECT_EQ(g.topRow(), 2);
}

TEST(FlexGrid, HookedWindowSendsEveryNotchToTheWheelGrid)
{
    Screen s(40);
    FlexGrid &g = *s.grid;
    auto *edit = new QLineEdit(s.window.get());
    edit->show();
    // Sends a wheel event to the target and returns whether it was accepted. The angle's y part is
    // the usual wheel, its x part the sideways one.
    auto wheel = [&](QWidget *target, QPoint angle) {
        QWheelEvent e(QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), QPoint(), angle,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    };

    wheel(g.viewport(), {0, -120});  // no hook: a grid never scrolls itself
    EXPECT_EQ(g.topRow(), 1);

    // Two things are needed for scrolling: the filter on the window the event passes through, and
    // a grid named as the target. The steps below take away one at a time.
    FlexGrid::installWheelFilter(s.window.get());
    FlexGrid::setWheelGrid(&g);
    EXPECT_TRUE(wheel(edit, {0, -120}));  // over any control of the window
    EXPECT_TRUE(wheel(g.viewport(), {0, -120}));
    // Two notches from row 1, one over the edit and one over the grid itself. Each counts once, so
    // the grid does not also scroll on its own.
    EXPECT_EQ(g.topRow(), 3);
    wheel(g.viewport(), {0, 120});
    EXPECT_EQ(g.topRow(), 2);
    wheel(g.viewport(), {-120, 0});  // sideways is no notch
    EXPECT_EQ(g.topRow(), 2);

    QWidget other;  // a window without the hook
    auto *otherEdit = new QLineEdit(&other);
    wheel(otherEdit, {0, -120});
    EXPECT_EQ(g.topRow(), 2);

    FlexGrid::setWheelGrid(nullptr);  // focus left the grid
    wheel(edit, {0, -120});
    EXPECT_EQ(g.topRow(), 2);

    FlexGrid::setWheelGrid(&g);
    // The target is still set, but without the filter the window's events no longer reach it.
    FlexGrid::removeWheelFilter(s.window.get());
    wheel(edit, {0, -120});
    EXPECT_EQ(g.topRow(), 2);

    {
        FlexGrid gone;
        // The grid is destroyed while it is the target. The target is shared by the whole program,
        // so it must be dropped then, or the next notch would go to a deleted object.
        FlexGrid::setWheelGrid(&gone);
    }
    EXPECT_EQ(FlexGrid::wheelGrid(), nullptr);  // a closed window's grid is no target
}

TEST(FlexGrid, FocusSignalsLetAGridClaimTheWheel)
{
    Screen s(5);
    FlexGrid &g = *s.grid;
    auto *edit = new QLineEdit(s.window.get());
    edit->show();
    // The edit takes the focus first, so that giving it to the grid is a real change and sends
    // gotFocus.
    edit->setFocus(Qt::TabFocusReason);
    QObject::connect(&g, &FlexGrid::gotFocus, [&] { FlexGrid::setWheelGrid(&g); });
    QObject::connect(&g, &FlexGrid::lostFocus, [] { FlexGrid::setWheelGrid(nullptr); });
    g.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(FlexGrid::wheelGrid(), &g);
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(FlexGrid::wheelGrid(), nullptr);
    clickCell(g, 0, 1);  // a press on a header gives the grid the focus too
    EXPECT_EQ(FlexGrid::wheelGrid(), &g);
    // The target outlives this test, so it is reset for the ones that follow.
    FlexGrid::setWheelGrid(nullptr);
}

// --- look ----------------------------------------------------------------------

TEST(FlexGrid, FormatStringLaysOutHeaderTextsAlignmentsAndWidths)
{
    FlexGrid g;
    g.setRows(1);
    g.setFixedRows(1);
    // Bars separate the columns, and a leading mark sets the alignment: ^ centres and < aligns
    // left. The marks are not part of the header text.
    g.setFormatString(QStringLiteral("^  |^序号|<名称|KZ57"));
    // The format sets the number of columns. The checks below use column numbers up to 3 and would
    // throw with fewer, so the test stops here if it is wrong.
    ASSERT_EQ(g.cols(), 4);
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("序号"));
    EXPECT_EQ(g.textMatrix(0, 3), "KZ57");
    EXPECT_EQ(g.colAlignment(1), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(g.colAlignment(2), Qt::AlignLeft | Qt::AlignVCenter);
    // With no mark the column has no alignment of its own, which leaves the choice to the contents
    // of each cell.
    EXPECT_EQ(g.colAlignment(3), Qt::Alignment());
    // The widths follow the header texts: two blanks need less room than two Chinese characters.
    EXPECT_GT(g.colWidth(1), g.colWidth(0));
}

TEST(FlexGrid, AlignmentComesFromCellThenFixedThenColumnThenContent)
{
    FlexGrid g;
    g.setRows(3);
    g.setCols(2);
    g.setFixedRows(1);
    g.setTextMatrix(1, 0, "12.5");
    g.setTextMatrix(2, 0, "name");
    // Nothing is set yet, so the text decides: a number goes to the right, other text to the left.
    EXPECT_EQ(g.cellAlignment(1, 0), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(g.cellAlignment(2, 0), Qt::AlignLeft | Qt::AlignVCenter);
    // An alignment without a vertical part is centred vertically, as the next check shows; one
    // that names its own, like AlignBottom below, keeps it.
    g.setColAlignment(0, Qt::AlignHCenter);
    EXPECT_EQ(g.cellAlignment(1, 0), Qt::AlignHCenter | Qt::AlignVCenter);
    // This applies to the fixed rows of the column, so the header changes while data row 2 keeps
    // the column's centring.
    g.setFixedAlignment(0, Qt::AlignLeft | Qt::AlignBottom);
    EXPECT_EQ(g.cellAlignment(0, 0), Qt::AlignLeft | Qt::AlignBottom);
    EXPECT_EQ(g.cellAlignment(2, 0), Qt::AlignHCenter | Qt::AlignVCenter);
    // The cell's own setting comes first and overrides the column's.
    g.setCellAlignment(2, 0, Qt::AlignRight);
    EXPECT_EQ(g.cellAlignment(2, 0), Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace
}  // namespace flexgrid_test
