#pragma once
// The program's grid: an MSFlexGrid-like table on QTableWidget.
//
// Indexes are the ones the windows use: row 0 is the first fixed row and
// textMatrix(0, c) a header text; fixed rows and columns are ordinary rows
// and columns that are drawn with the header look and do not scroll (they
// live in small frozen views laid over the grid's margins). All sizes are
// pixels (twipsToPixels() converts the old layout unit); a column width or
// row height of 0 hides the column or row.
//
// Reads and writes outside the grid throw FlexGridError, so callers can
// treat "a cell that cannot be read" as they need to.

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QTableWidget>

#include <stdexcept>
#include <vector>

class QTableView;

namespace kz::ui {

struct FlexGridError : std::out_of_range {
    using std::out_of_range::out_of_range;
};

class FlexGrid : public QTableWidget {
    Q_OBJECT

public:
    // How equal neighbouring cells of rows / columns flagged for merging are
    // joined: Never; in both directions (Free, RestrictAll); only along rows;
    // only down columns.
    enum class MergeMode { Never, Free, RestrictRows, RestrictColumns, RestrictAll };
    // When the selection is shown highlighted.
    enum class HighLight { Never, Always, WithFocus };

    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;

    // --- shape -----------------------------------------------------------
    int rows() const { return rowCount(); }
    void setRows(int n);  // never below fixedRows()
    int cols() const { return columnCount(); }
    void setCols(int n);  // never below fixedCols()
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n);  // at most rows()
    int fixedCols() const { return fixedCols_; }
    void setFixedCols(int n);  // at most cols()

    // --- texts -----------------------------------------------------------
    QString textMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString &text);
    // Inserts a row at index (-1 = at the end) with its cells taken from the
    // tab-separated text, from column 0 on; surplus fields are dropped.
    void addItem(const QString &tabbedText, int index = -1);
    void removeItem(int r);
    // Empties every cell (texts, pictures, colours, bold, cell alignments);
    // rows, columns, sizes and merge flags stay.
    void clear();
    // Header texts in one string: fields split by "|", each optionally led
    // by "<" (left), "^" (centre) or ">" (right). Sets the column count,
    // row 0's texts, the column alignments and widths that fit the texts.
    void setFormatString(const QString &format);

    // --- sizes (pixels) -------------------------------------------------
    static int twipsToPixels(int twips);  // 15 twips a pixel
    int colWidth(int c) const;            // 0 when hidden
    void setColWidth(int c, int px);      // 0 hides, -1 back to the default
    int rowHeight(int r) const;           // 0 when hidden
    void setRowHeight(int r, int px);     // 0 hides, -1 back to the default
    int rowHeightMin() const { return rowHeightMin_; }
    void setRowHeightMin(int px);         // also the height of new rows
    bool hasVScroll();                    // a vertical scroll bar is shown
    // The height row r needs for the texts of its shown cells to be seen
    // whole at their columns' widths, on lines where the grid wraps; the
    // grid line included.
    int textHeight(int r) const;
    // The width cell (r, c) needs for its text to be seen whole on one line,
    // the grid line included; 0 for an empty cell. A text wider than its
    // cell is drawn shortened with "…" at its end, never cut at an edge.
    int textWidth(int r, int c) const;
    // Widens column c (never narrows it, never shows a hidden one) so that
    // the text of every row fits it whole on one line.
    void fitColWidth(int c);

    // --- current cell, selection, scrolling -------------------------------
    int row() const;
    int col() const;
    void setRow(int r);  // moves the current cell; does not scroll
    void setCol(int c);
    // The other end of the selected block (the current cell is one end).
    int rowSel() const;
    int colSel() const;
    void setRowSel(int r);
    void setColSel(int c);
    // The first scrollable row shown at the top.
    int topRow() const;
    // Scrolls so that row r comes to the top, as far as the grid can scroll.
    // False (and no change) for a fixed row or a row beyond the grid.
    bool setTopRow(int r);

    // The cell under the mouse at its last event over the grid; -1 where
    // the pointer was beyond the last row or column.
    int mouseRow() const { return mouseRow_; }
    int mouseCol() const { return mouseCol_; }
    // The cell under a point in the grid's own coordinates (-1 where none).
    int rowAtPoint(const QPoint &p) const;
    int colAtPoint(const QPoint &p) const;
    // A cell's rectangle in the grid's own coordinates, for laying controls
    // over it (a merged cell reports its own part); empty when hidden.
    QRect cellRect(int r, int c) const;
    QRect cellRect() const { return cellRect(row(), col()); }

    // --- look ------------------------------------------------------------
    // Alignments: a cell's own, else (fixed rows) the column's fixed
    // alignment, else the column's; unset means numbers right, text left,
    // vertically centred.
    void setColAlignment(int c, Qt::Alignment a);
    Qt::Alignment colAlignment(int c) const;
    void setFixedAlignment(int c, Qt::Alignment a);
    void setCellAlignment(int r, int c, Qt::Alignment a);
    Qt::Alignment cellAlignment(int r, int c) const;  // the one in effect
    void setCellBackColor(int r, int c, const QColor &color);  // invalid = none
    QColor cellBackColor(int r, int c) const;
    void setCellForeColor(int r, int c, const QColor &color);
    QColor cellForeColor(int r, int c) const;
    void setCellFontBold(int r, int c, bool bold);
    bool cellFontBold(int r, int c) const;
    // A picture drawn in the cell, with the cell's text centred over it.
    void setCellPicture(int r, int c, const QPixmap &picture);
    QPixmap cellPicture(int r, int c) const;  // as shown (tick cells too)
    void setBackColor(const QColor &color);
    void setBackColorFixed(const QColor &color);
    QColor backColorFixed() const { return backColorFixed_; }
    void setGridColor(const QColor &color);
    void setHighLight(HighLight h);
    HighLight highLight() const { return highLight_; }
    void setFocusRect(bool on);
    bool focusRect() const { return focusRect_; }

    // --- merging ---------------------------------------------------------
    // Neighbouring cells of a flagged row (or column) that hold the same
    // non-empty text and no picture are shown as one cell. Merges never
    // cross from fixed into scrolling cells. They follow every change of the
    // texts (after setRedraw(true) when drawing is off).
    void setMergeCells(MergeMode mode);
    void setMergeRow(int r, bool on);
    bool mergeRow(int r) const;
    void setMergeCol(int c, bool on);
    bool mergeCol(int c) const;
    // The block of cells (x = column, y = row) that cell (r, c) is shown in.
    QRect mergedRange(int r, int c);

    // --- drawing ---------------------------------------------------------
    // Off: nothing is painted and merges wait, so large fills stay fast;
    // on: one repaint.
    void setRedraw(bool on);
    bool redraw() const { return redraw_; }

    // --- tick column -----------------------------------------------------
    static QString tickText();      // "√"
    static QPixmap tickPicture();   // the empty tick box, 20 x 16
    // Column 0 of every scrolling row shows the tick box; a row is ticked
    // when that cell holds any text, and ticking writes tickText().
    void setTickColumn(bool on);
    // With the tick column on, a click on column 0 of a data row toggles
    // that row (tickToggled), and on column 0 of a fixed row applies
    // tickAll() (allTicked). Windows with their own rules turn this off and
    // call the helpers below.
    void setTickOnClick(bool on);
    bool isTicked(int r) const;
    void setTicked(int r, bool on);
    bool toggleTicked(int r);  // returns the new state
    // All data rows take the same tick, decided by the first data row:
    // unticked when it is ticked, ticked otherwise. Returns the new state;
    // false and no change when there is no data row.
    bool tickAll();

    // --- mouse wheel -----------------------------------------------------
    // One wheel notch: delta <= 0 (towards the user) moves the top row one
    // shown row down, delta > 0 one shown row up while the top row is above
    // 0. At either end nothing changes.
    void wheelScroll(int delta);
    // The program's one wheel target, set by grids as they take the focus.
    static FlexGrid *wheelGrid();
    static void setWheelGrid(FlexGrid *grid);
    // While a window is hooked, every vertical wheel notch over it scrolls
    // the wheel target by one row (and goes nowhere else); with no target
    // the wheel works as usual. Grids never scroll by the wheel themselves.
    static void installWheelFilter(QWidget *window);
    static void removeWheelFilter(QWidget *window);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // internal, used by the frozen views
    void fixedMouse(QMouseEvent *event, const QPoint &gridPos);
    void flushMerges();
    bool isFixedCell(int r, int c) const { return r < fixedRows_ || c < fixedCols_; }
    bool showsTickBox(int r, int c) const;
    Qt::Alignment effectiveAlignment(int r, int c, const QString &text) const;
    const QPixmap &tickPixmap() const { return tickPixmap_; }

signals:
    // A click is a left-button press and release on one cell; a double
    // click the second left press on a cell. Both come with that cell
    // under the mouse (mouseRow(), mouseCol()) and, for a scrolling cell,
    // made the current cell first; a press on a fixed cell has selected
    // what lies beyond it. Other buttons, presses beyond the last row or
    // column, and drags from one cell to another give no click.
    void click();
    void dblClick();
    void mouseDown(Qt::MouseButton button, const QPoint &pos);
    void mouseUp(Qt::MouseButton button, const QPoint &pos);
    void mouseMove(Qt::MouseButtons buttons, const QPoint &pos);
    // Around every change of the current cell: during leaveCell row() and
    // col() still give the old cell.
    void leaveCell();
    void enterCell();
    void rowColChange();
    void gotFocus();
    void lostFocus();
    void scrolled();
    void tickToggled(int row, bool ticked);
    void allTicked(bool ticked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;

private:
    class FixedView;
    struct Span {
        int row, col, rowSpan, colSpan;
    };

    void checkCell(int r, int c) const;
    void checkRow(int r) const;
    void checkCol(int c) const;
    QTableWidgetItem *cellItem(int r, int c);
    std::vector<QTableView *> views() const;
    // The view that shows the cells of a fixed / scrolling row and column.
    const QTableView *regionView(bool fixedRow, bool fixedCol) const;
    const QTableView *viewAtPoint(const QPoint &p) const;
    void ensureFixedViews();
    void applyRowState(int r);
    void applyColState(int c);
    void applyAllStates();
    void applyDefaultSizes();
    void layoutFixed();
    void placeFixedViews();
    void syncLayout();
    void moveCurrent(int r, int c);
    void markMergesDirty();
    bool mergeable(int r, int c) const;
    void applySpans();
    void updateMouse(const QPoint &gridPos);
    void bigSelect(int r, int c);
    void dragSelect(const QPoint &gridPos);
    void notePress(Qt::MouseButton button);
    void currentToMouse();
    void doubleClick();
    void releaseMouse(Qt::MouseButton button, const QPoint &gridPos);
    void autoTick();
    int shownRowAfter(int r) const;
    int shownRowBefore(int r) const;
    void onRowsInserted(int first, int last);
    void onRowsRemoved(int first, int last);
    void onColsInserted(int first, int last);
    void onColsRemoved(int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    int fixedRows_ = 0;
    int fixedCols_ = 0;
    std::vector<int> rowH_;        // -1 default, 0 hidden, else pixels
    std::vector<int> colW_;
    std::vector<char> mergeRow_;
    std::vector<char> mergeCol_;
    std::vector<Qt::Alignment> colAlign_;
    std::vector<Qt::Alignment> fixedAlign_;
    std::vector<Span> spans_;
    QMargins fixedMargins_;
    MergeMode mergeMode_ = MergeMode::Never;
    bool mergesDirty_ = false;
    bool mergeFlushQueued_ = false;
    bool rowStatesPending_ = false;
    bool redraw_ = true;
    bool tickColumn_ = false;
    bool tickOnClick_ = true;
    bool focusRect_ = true;
    bool noAutoScroll_ = false;
    bool inLayout_ = false;
    HighLight highLight_ = HighLight::Always;
    QColor backColorFixed_;
    int rowHeightMin_ = 0;
    int defaultRowH_ = 0;
    int defaultColW_ = 64;
    QPixmap tickPixmap_;
    FixedView *topView_ = nullptr;     // fixed rows over scrolling columns
    FixedView *leftView_ = nullptr;    // fixed columns beside scrolling rows
    FixedView *cornerView_ = nullptr;  // fixed rows and columns
    QModelIndex leaving_;              // the old cell while leaveCell runs
    QPersistentModelIndex dragAnchor_;
    int mouseRow_ = -1;
    int mouseCol_ = -1;
    int pressRow_ = -1;  // the cell of the left press that may become a click
    int pressCol_ = -1;
    bool pressed_ = false;  // a left press on a cell, neither released nor doubled since
};

}  // namespace kz::ui
