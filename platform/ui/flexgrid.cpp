/*
 * Builds a grid with frozen header rows and columns on top of QTableWidget. The grid itself shows
 * the scrolling cells, while up to three child views laid over its viewport margins show the fixed
 * rows, the fixed columns and their corner, all sharing one model and one selection. Sizes,
 * alignments and merge flags live in arrays indexed by row or column, which the model's insert and
 * remove signals keep in step. Text and flag changes only mark the merges dirty; a paint, a press
 * or a queued call works them out. While redraw is off, row states, layout and merges wait for
 * setRedraw(true). Mouse events from each view are turned into grid coordinates and share one path
 * for press, release and click.
 */
#include "platform/ui/flexgrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kz::ui {

namespace {

// The picture is kept in the cell's own item, so it moves with the item when rows or columns are
// inserted, and setting it raises dataChanged like a new text does.
constexpr int PictureRole = Qt::UserRole + 1;

// A stated alignment always carries both directions; none stays none.
Qt::Alignment fullAlignment(Qt::Alignment a)
{
    // Empty must stay empty, because effectiveAlignment tests for it to pass on to the next
    // source. AlignRight alone becomes AlignRight with AlignVCenter; AlignTop alone becomes
    // AlignLeft with AlignTop.
    if (!a)
        return a;
    if (!(a & Qt::AlignHorizontal_Mask))
        a |= Qt::AlignLeft;
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    return a;
}

// Draws a cell the grid's way: header look for fixed cells, the selection
// as the grid's highlight setting says, and a cell picture with the text
// centred over it (a ticked box shows its bold "√" inside the box).
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(FlexGrid *grid, QObject *parent) : QStyledItemDelegate(parent), grid_(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        // Fills text, font and brushes from the item; the lines below then override parts of it,
        // so this has to come first.
        initStyleOption(&o, index);
        const int r = index.row();
        const int c = index.column();
        o.state &= ~QStyle::State_MouseOver;
        // A fixed cell never looks selected, even inside a selected block. A background set on the
        // cell itself has already arrived in the brush and wins over the common header colour.
        if (grid_->isFixedCell(r, c)) {
            o.state &= ~QStyle::State_Selected;
            if (o.backgroundBrush.style() == Qt::NoBrush)
                o.backgroundBrush = grid_->backColorFixed();
        }
        // The focus asked for is the grid's, not that of the view being painted: the frozen views
        // never take the focus.
        if (grid_->highLight() == FlexGrid::HighLight::Never ||
            (grid_->highLight() == FlexGrid::HighLight::WithFocus && !grid_->hasFocus()))
            o.state &= ~QStyle::State_Selected;
        if (!grid_->focusRect())
            o.state &= ~QStyle::State_HasFocus;
        o.displayAlignment = grid_->effectiveAlignment(r, c, o.text);

        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        QPixmap picture = index.data(PictureRole).value<QPixmap>();
        bool tickBox = false;
        // A picture set on the cell wins over the tick box, the same order cellPicture answers in.
        if (picture.isNull() && grid_->showsTickBox(r, c)) {
            picture = grid_->tickPixmap();
            tickBox = true;
        }
        if (picture.isNull()) {
            style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
            return;
        }

        const QString text = o.text;
        // Without its text the style draws just the background, selection and focus frame; the
        // picture goes over that and the text over the picture. Drawn together, the text would lie
        // under the picture.
        o.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, widget);
        // Sideways the picture follows the cell's alignment, in height it is centred. A 20 x 16
        // picture in a left-aligned cell of 60 x 20 starts at x 0, y 2. The size is taken in
        // device-independent pixels, so a high-resolution pixmap is not placed as if it were
        // larger.
        const QRect box = QStyle::alignedRect(
            o.direction, (o.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
            picture.deviceIndependentSize().toSize(), o.rect);
        painter->save();
        // A picture larger than its cell would otherwise paint over the neighbours.
        painter->setClipRect(o.rect);
        painter->drawPixmap(box, picture);
        if (!text.isEmpty()) {
            QFont font = o.font;
            if (tickBox)
                font.setBold(true);
            painter->setFont(font);
            const QPalette::ColorGroup group =
                !(o.state & QStyle::State_Enabled) ? QPalette::Disabled
                : (o.state & QStyle::State_Active) ? QPalette::Normal
                                                   : QPalette::Inactive;
            painter->setPen(o.palette.color(group, (o.state & QStyle::State_Selected)
                                                       ? QPalette::HighlightedText
                                                       : QPalette::Text));
            // Centred in the picture's box, not in the cell, so that a tick lands inside its
            // square wherever the alignment puts the picture.
            painter->drawText(box, Qt::AlignCenter, text);
        }
        painter->restore();
    }

private:
    FlexGrid *grid_;
};

// The program's one wheel target and the windows whose wheel feeds it.
QPointer<FlexGrid> g_wheelGrid;

// Sits on the application object and so sees the events of every widget; the tests in eventFilter
// let through whatever is not a vertical wheel over a listed window. The windows are held by
// QPointer, so one that is destroyed turns null instead of dangling.
class WheelFilter : public QObject {
public:
    using QObject::QObject;
    std::vector<QPointer<QWidget>> windows;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !g_wheelGrid)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !hooked(widget))
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Sideways wheels and the empty end-of-gesture events are not notches.
        const int delta = wheel->angleDelta().y();
        if (delta == 0)
            return false;
        g_wheelGrid->wheelScroll(delta);
        // Accepted as well as filtered: Qt offers a wheel event nobody accepted to the parent
        // widget next, and the filter would scroll the grid again for the same notch.
        wheel->accept();
        return true;
    }

private:
    bool hooked(QWidget *widget) const
    {
        // A widget counts when it is a listed window or lies inside one. isAncestorOf stops at
        // window borders, so a dialog opened from a listed window has to be listed itself.
        for (const QPointer<QWidget> &w : windows)
            if (w && (w == widget || w->isAncestorOf(widget)))
                return true;
        return false;
    }
};

// Made by the first installWheelFilter and owned by the application; when the application deletes
// it, the pointer turns null by itself.
QPointer<WheelFilter> g_wheelFilter;

}  // namespace

// A frozen view over one margin of the grid: the fixed rows, the fixed
// columns or their corner. It shares the grid's model and selection and
// hands every mouse event to the grid.
class FlexGrid::FixedView : public QTableView {
public:
    explicit FixedView(FlexGrid *grid) : QTableView(grid), grid_(grid)
    {
        // The model has to be set first: setModel gives the view a selection model of its own,
        // which the next line replaces with the grid's.
        setModel(grid->model());
        setSelectionModel(grid->selectionModel());
        setItemDelegate(new CellDelegate(grid, this));
        horizontalHeader()->hide();
        verticalHeader()->hide();
        // The style's own minimum would widen a narrow column here, and the frozen cells would no
        // longer line up with the scrolling ones.
        horizontalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setMinimumSectionSize(1);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The same scroll mode as the grid's, so that a scroll bar value means the same number of
        // rows or columns in both and follow can copy it as it is.
        setHorizontalScrollMode(ScrollPerItem);
        setVerticalScrollMode(ScrollPerItem);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setEditTriggers(NoEditTriggers);
        setTextElideMode(Qt::ElideRight);
        setAutoScroll(false);
        viewport()->setMouseTracking(true);
    }

    // Follows the grid's scroll position along one direction.
    void follow(Qt::Orientation orientation, int value)
    {
        // The pending layout has to be done first: it sets the scroll bar's range, and a value
        // beyond an outdated range would be cut to it, leaving the frozen cells out of step with
        // the grid.
        executeDelayedItemsLayout();
        updateGeometries();
        (orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar())
            ->setValue(value);
    }

    // Does nothing, because follow alone may move a frozen view. The shared selection model
    // reports each new current cell here too, and scrolling to it would part this view from the
    // grid.
    void scrollTo(const QModelIndex &, ScrollHint) override {}

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        if (grid_->redraw())
            QTableView::currentChanged(current, previous);
    }
    bool viewportEvent(QEvent *event) override
    {
        // A frozen view may be painted before the grid is, so it brings the merges up to date
        // itself.
        if (event->type() == QEvent::Paint && grid_->redraw())
            grid_->flushMerges();
        return QTableView::viewportEvent(event);
    }
    void mousePressEvent(QMouseEvent *e) override { forward(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { forward(e); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { forward(e); }
    void mouseMoveEvent(QMouseEvent *e) override { forward(e); }
    // Ignored, the wheel goes on to the parent instead of scrolling the frozen cells alone.
    void wheelEvent(QWheelEvent *e) override { e->ignore(); }

private:
    void forward(QMouseEvent *e)
    {
        // The grid's handlers work in grid coordinates, whichever view the event came from. This
        // lets a press on a header and a release over a scrolling cell be compared.
        grid_->fixedMouse(e, viewport()->mapTo(grid_, e->position().toPoint()));
    }

    FlexGrid *grid_;
};

// --- construction ------------------------------------------------------------

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent), tickPixmap_(tickPicture())
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ContiguousSelection);
    setHorizontalScrollMode(ScrollPerItem);
    setVerticalScrollMode(ScrollPerItem);
    // A text wider than its cell ends in "…": cut at either edge, a number
    // or a time would read as another ("12.30.05分" as "2.30.05分").
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setItemDelegate(new CellDelegate(this, this));
    viewport()->setMouseTracking(true);
    // See eventFilter: the scroll bars pass the wheel on instead of scrolling the grid themselves.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    backColorFixed_ = palette().color(QPalette::Button);
    setHighLight(HighLight::Always);

    // Listening to the model rather than to single calls keeps the per-row and per-column arrays
    // right however a row or column comes or goes: by setRowCount, insertRow or removeRow alike.
    // Those arrays need one entry for each row or column, since they are read without a bounds
    // check of their own.
    QAbstractItemModel *m = model();
    connect(m, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { onRowsInserted(first, last); });
    connect(m, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { onRowsRemoved(first, last); });
    connect(m, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex &, int first, int last) { onColsInserted(first, last); });
    connect(m, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex &, int first, int last) { onColsRemoved(first, last); });
    connect(m, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br) { onDataChanged(tl, br); });
    // Of the frozen views just the left one moves with vertical scrolling; the top view and the
    // corner hold the fixed rows, which stay.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (leftView_)
            leftView_->follow(Qt::Vertical, value);
        emit scrolled();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (topView_)
            topView_->follow(Qt::Horizontal, value);
        emit scrolled();
    });
    applyDefaultSizes();
}

FlexGrid::~FlexGrid()
{
    // Left to Qt, child widgets are deleted in the base class's destructor, when the members they
    // reach through their grid pointer are already gone. So they go first.
    delete cornerView_;
    delete leftView_;
    delete topView_;
}

// --- checks ------------------------------------------------------------------

void FlexGrid::checkRow(int r) const
{
    // Valid rows run from 0 to rows() - 1: with 3 rows, row 3 throws. In a grid without rows each
    // row number throws.
    if (r < 0 || r >= rows())
        throw FlexGridError("FlexGrid: row " + std::to_string(r) + " outside 0.." +
                            std::to_string(rows() - 1));
}

void FlexGrid::checkCol(int c) const
{
    if (c < 0 || c >= cols())
        throw FlexGridError("FlexGrid: column " + std::to_string(c) + " outside 0.." +
                            std::to_string(cols() - 1));
}

void FlexGrid::checkCell(int r, int c) const
{
    checkRow(r);
    checkCol(c);
}

// For setters that format a cell: an empty cell has no item, so one is made to carry the format.
// The table owns it. Readers use item() instead, so that looking at a cell does not create one.
QTableWidgetItem *FlexGrid::cellItem(int r, int c)
{
    checkCell(r, c);
    QTableWidgetItem *it = item(r, c);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(r, c, it);
    }
    return it;
}

std::vector<QTableView *> FlexGrid::views() const
{
    // The grid comes first, then the frozen views that exist. The const_cast lets const callers
    // and repainting code use the same list.
    std::vector<QTableView *> v{const_cast<FlexGrid *>(this)};
    for (QTableView *f : {static_cast<QTableView *>(topView_), static_cast<QTableView *>(leftView_),
                          static_cast<QTableView *>(cornerView_)})
        if (f)
            v.push_back(f);
    return v;
}

// --- shape -------------------------------------------------------------------

void FlexGrid::setRows(int n)
{
    // As many rows as fixed rows is allowed; there are then no scrolling rows. The arrays are not
    // touched here: setRowCount raises the insert or remove signal, whose handler resizes them.
    if (n < 0 || n < fixedRows_)
        throw FlexGridError("FlexGrid: rows below the fixed rows");
    setRowCount(n);
}

void FlexGrid::setCols(int n)
{
    if (n < 0 || n < fixedCols_)
        throw FlexGridError("FlexGrid: columns below the fixed columns");
    setColumnCount(n);
}

void FlexGrid::setFixedRows(int n)
{
    if (n < 0 || n > rows())
        throw FlexGridError("FlexGrid: fixed rows beyond the rows");
    const int old = fixedRows_;
    // Stored before the calls below, which read the new count to decide which views are needed and
    // which side a row belongs to.
    fixedRows_ = n;
    ensureFixedViews();
    // Up to the larger of the two counts, because rows change sides either way. From 1 to 3, rows
    // 1 and 2 leave the scrolling view; from 3 to 1, the same two return to it.
    for (int r = 0, end = std::max(old, n); r < end; ++r)
        applyRowState(r);
    markMergesDirty();
    layoutFixed();
    viewport()->update();
}

void FlexGrid::setFixedCols(int n)
{
    if (n < 0 || n > cols())
        throw FlexGridError("FlexGrid: fixed columns beyond the columns");
    const int old = fixedCols_;
    // The same order as in setFixedRows: the count, the views, the columns that change sides, then
    // the merges, which stop at the fixed boundary and so depend on it.
    fixedCols_ = n;
    ensureFixedViews();
    for (int c = 0, end = std::max(old, n); c < end; ++c)
        applyColState(c);
    markMergesDirty();
    layoutFixed();
    viewport()->update();
}

void FlexGrid::onRowsInserted(int first, int last)
{
    const int n = last - first + 1;
    // -1 stands for the default height and 0 for an unmerged row. The arrays have to grow before
    // applyRowState reads them below.
    rowH_.insert(rowH_.begin() + first, n, -1);
    mergeRow_.insert(mergeRow_.begin() + first, n, 0);
    // Rows pushed across the fixed boundary change their look too.
    const int end = std::max(last + 1, std::min(rows(), fixedRows_ + n));
    // The fixed count does not grow with an insertion. With 2 fixed rows and one row inserted at
    // 0, rows 0 to 2 are applied: the former fixed row 1 is now row 2 and has to appear among the
    // scrolling ones.
    for (int r = first; r < end; ++r)
        applyRowState(r);
    markMergesDirty();
    if (first < fixedRows_)
        layoutFixed();
}

void FlexGrid::onRowsRemoved(int first, int last)
{
    rowH_.erase(rowH_.begin() + first, rowH_.begin() + last + 1);
    mergeRow_.erase(mergeRow_.begin() + first, mergeRow_.begin() + last + 1);
    const int wasFixed = fixedRows_;
    // The count falls only when fewer rows are left than were fixed. Otherwise rows move up into
    // the fixed part: with 2 fixed rows of 5, removing row 0 makes the former row 2 the second
    // fixed row, which the loop then applies.
    fixedRows_ = std::min(fixedRows_, rows());
    for (int r = first; r < fixedRows_; ++r)
        applyRowState(r);
    markMergesDirty();
    if (first < wasFixed)
        layoutFixed();
}

void FlexGrid::onColsInserted(int first, int last)
{
    const int n = last - first + 1;
    // Columns carry two more arrays than rows, for the alignments. An empty alignment leaves the
    // choice to effectiveAlignment.
    colW_.insert(colW_.begin() + first, n, -1);
    mergeCol_.insert(mergeCol_.begin() + first, n, 0);
    colAlign_.insert(colAlign_.begin() + first, n, Qt::Alignment());
    fixedAlign_.insert(fixedAlign_.begin() + first, n, Qt::Alignment());
    const int end = std::max(last + 1, std::min(cols(), fixedCols_ + n));
    for (int c = first; c < end; ++c)
        applyColState(c);
    markMergesDirty();
    if (first < fixedCols_)
        layoutFixed();
}

void FlexGrid::onColsRemoved(int first, int last)
{
    colW_.erase(colW_.begin() + first, colW_.begin() + last + 1);
    mergeCol_.erase(mergeCol_.begin() + first, mergeCol_.begin() + last + 1);
    colAlign_.erase(colAlign_.begin() + first, colAlign_.begin() + last + 1);
    fixedAlign_.erase(fixedAlign_.begin() + first, fixedAlign_.begin() + last + 1);
    const int wasFixed = fixedCols_;
    fixedCols_ = std::min(fixedCols_, cols());
    for (int c = first; c < fixedCols_; ++c)
        applyColState(c);
    markMergesDirty();
    if (first < wasFixed)
        layoutFixed();
}

void FlexGrid::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Nothing to find out when merging is off or a new computation is already due; this keeps long
    // fills cheap.
    if (mergeMode_ == MergeMode::Never || mergesDirty_)
        return;
    // A change matters only when it touches a row or column marked for merging. One such cell is
    // enough, because the merges are computed anew as a whole.
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
            if (mergeRow_[r] || mergeCol_[c]) {
                markMergesDirty();
                return;
            }
}

// --- texts -------------------------------------------------------------------

QString FlexGrid::textMatrix(int r, int c) const
{
    checkCell(r, c);
    const QTableWidgetItem *it = item(r, c);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int r, int c, const QString &text)
{
    checkCell(r, c);
    // An empty text for a cell without an item makes none, so a large grid that is mostly empty
    // stays light. textMatrix reads such a cell as empty anyway.
    if (QTableWidgetItem *it = item(r, c))
        it->setText(text);
    else if (!text.isEmpty())
        setItem(r, c, new QTableWidgetItem(text));
}

void FlexGrid::addItem(const QString &tabbedText, int index)
{
    // -1 appends, and so does an index equal to rows(). Fields beyond the last column are dropped:
    // "a", "b" and "c" parted by tabs fill just the first two cells of a two-column grid.
    if (index == -1)
        index = rows();
    if (index < 0 || index > rows())
        throw FlexGridError("FlexGrid: addItem index outside the grid");
    insertRow(index);
    const QStringList fields = tabbedText.split(QLatin1Char('\t'));
    for (int c = 0, n = std::min<int>(fields.size(), cols()); c < n; ++c)
        setTextMatrix(index, c, fields[c]);
}

void FlexGrid::removeItem(int r)
{
    checkRow(r);
    removeRow(r);
}

void FlexGrid::clear()
{
    // Kept as plain numbers, because clearContents resets the model and the index is worthless
    // afterwards. Items go with their formats; sizes, column alignments and merge flags stay.
    const QModelIndex current = currentIndex();
    const int r = current.row();
    const int c = current.column();
    clearContents();
    // Emptying the cells keeps the current cell where it was.
    if (r >= 0 && c >= 0) {
        // With signals on, handlers would be told of a left and an entered cell although the
        // current cell is the same. NoUpdate puts back the current cell without selecting it.
        const QSignalBlocker block(selectionModel());
        selectionModel()->setCurrentIndex(model()->index(r, c), QItemSelectionModel::NoUpdate);
    }
    // A model reset raises no dataChanged, so onDataChanged has not noticed that the texts are
    // gone.
    markMergesDirty();
    for (QTableView *v : views())
        v->viewport()->update();
}

void FlexGrid::setFormatString(const QString &format)
{
    const QStringList fields = format.split(QLatin1Char('|'));
    // One column for each field, but never fewer than the fixed ones. "<Name|^No|>Points" gives
    // three columns aligned left, centred and right, with the marks taken off the texts. Columns
    // beyond the last field are removed.
    setCols(std::max<int>(fields.size(), fixedCols_));
    if (rows() == 0)
        setRows(1);
    for (int c = 0; c < fields.size(); ++c) {
        QString text = fields[c];
        Qt::Alignment a;
        if (text.startsWith(QLatin1Char('<')))
            a = Qt::AlignLeft;
        else if (text.startsWith(QLatin1Char('^')))
            a = Qt::AlignHCenter;
        else if (text.startsWith(QLatin1Char('>')))
            a = Qt::AlignRight;
        if (a)
            text.remove(0, 1);
        setTextMatrix(0, c, text);
        // A field without a mark clears the column's alignment, so its cells fall back to the rule
        // by content.
        setColAlignment(c, a);
        setColWidth(c, fontMetrics().horizontalAdvance(text) + 8);
    }
}

// --- sizes -------------------------------------------------------------------

int FlexGrid::twipsToPixels(int twips)
{
    // 15 twips to a pixel, rounded to the nearest: 1000 twips are 66.67, so 67 pixels. A negative
    // size meaning "default" must not come through here: -1 becomes 0, which hides the row or
    // column.
    return static_cast<int>(std::lround(twips / 15.0));
}

int FlexGrid::colWidth(int c) const
{
    checkCol(c);
    const int w = colW_[c];
    return w < 0 ? defaultColW_ : w;
}

void FlexGrid::setColWidth(int c, int px)
{
    checkCol(c);
    // Any negative width means the default and is stored as -1; 0 hides the column. Fixed columns
    // also change the margin, hence the new layout below.
    colW_[c] = px < 0 ? -1 : px;
    applyColState(c);
    if (c < fixedCols_)
        layoutFixed();
}

int FlexGrid::rowHeight(int r) const
{
    checkRow(r);
    const int h = rowH_[r];
    // The minimum raises a height that was set but does not bring back a hidden row. With a
    // minimum of 20, a stored 12 gives 20, a stored 0 stays 0, and -1 gives the default.
    return h < 0 ? defaultRowH_ : h == 0 ? 0 : std::max(h, rowHeightMin_);
}

void FlexGrid::setRowHeight(int r, int px)
{
    checkRow(r);
    rowH_[r] = px < 0 ? -1 : px;
    applyRowState(r);
    if (r < fixedRows_)
        layoutFixed();
}

void FlexGrid::setRowHeightMin(int px)
{
    rowHeightMin_ = std::max(0, px);
    applyDefaultSizes();
}

int FlexGrid::textHeight(int r) const
{
    checkRow(r);
    // The grid line takes one pixel of the cell, so it is taken off the width the text may use and
    // added to the height at the end. A row without texts gives just this line.
    const int line = showGrid() ? 1 : 0;
    int tallest = 0;
    for (int c = 0; c < cols(); ++c) {
        const QTableWidgetItem *it = item(r, c);
        const int width = colWidth(c);
        if (!it || it->text().isEmpty() || width == 0)
            continue;
        // The options the grid draws its cells with: its own font, not the
        // program's, and its wrapping.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // Width fixed and height left open, so the delegate answers how tall the text becomes when
        // wrapped to the column. Each cell is measured at its own column's width, without merged
        // neighbours.
        option.rect = QRect(0, 0, width - line, QWIDGETSIZE_MAX);
        tallest = std::max(tallest, itemDelegate()->sizeHint(option, model()->index(r, c)).height());
    }
    return tallest + line;
}

int FlexGrid::textWidth(int r, int c) const
{
    checkCell(r, c);
    const QTableWidgetItem *it = item(r, c);
    if (!it || it->text().isEmpty())
        return 0;
    // One line in the grid's own font, margins and grid line included.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // With wrapping on, the hint could be the width of a text broken over lines; here the full
    // single line is wanted.
    option.features &= ~QStyleOptionViewItem::WrapText;
    option.rect = QRect(0, 0, QWIDGETSIZE_MAX, rowHeight(r));
    return itemDelegate()->sizeHint(option, model()->index(r, c)).width() + (showGrid() ? 1 : 0);
}

void FlexGrid::fitColWidth(int c)
{
    checkCol(c);
    // A hidden column stays hidden rather than being opened by its texts.
    if (colWidth(c) == 0)
        return;
    // Starts from the present width, so the column can only grow: at 40 pixels, texts of 30 and 55
    // make it 55, and a text of 30 alone leaves it at 40.
    int widest = colWidth(c);
    // Hidden rows too: a row is often sized only after its texts are in.
    for (int r = 0; r < rows(); ++r)
        widest = std::max(widest, textWidth(r, c));
    if (widest != colWidth(c))
        setColWidth(c, widest);
}

bool FlexGrid::hasVScroll()
{
    // Qt puts layout off, so without this the scroll bar could still have the range from before
    // the last rows were added or hidden.
    syncLayout();
    return verticalScrollBar()->maximum() > verticalScrollBar()->minimum();
}

void FlexGrid::applyDefaultSizes()
{
    // Four pixels more than the font's height, or the minimum if that is larger: a font 16 high
    // gives 20. Afterwards each row and column is applied again, because those without a size of
    // their own depend on the defaults.
    defaultRowH_ = std::max(rowHeightMin_, fontMetrics().height() + 4);
    for (QTableView *v : views()) {
        v->verticalHeader()->setDefaultSectionSize(defaultRowH_);
        v->horizontalHeader()->setDefaultSectionSize(defaultColW_);
    }
    applyAllStates();
}

void FlexGrid::applyRowState(int r)
{
    // The table's cost of appending a row grows with its hidden rows, so a
    // fill that hides rows as it goes would slow down row by row: while
    // drawing is off the heights wait and are applied once at the end.
    if (!redraw_) {
        // A single flag is enough: rowH_ already holds the wanted heights, and setRedraw(true)
        // applies all rows from it.
        rowStatesPending_ = true;
        return;
    }
    const int h = rowH_[r];
    const bool fixed = r < fixedRows_;
    const int want = h < 0 ? defaultRowH_ : std::max(h, rowHeightMin_);
    auto apply = [&](QTableView *v, bool hidden) {
        // States that already hold are skipped, because hiding or resizing makes a view lay itself
        // out again. Showing comes before sizing: a hidden section reports the size 0 and would be
        // compared wrongly.
        if (v->isRowHidden(r) != hidden)
            v->setRowHidden(r, hidden);
        if (!hidden && v->verticalHeader()->sectionSize(r) != want)
            v->verticalHeader()->resizeSection(r, want);
    };
    // The scrolling views show only scrolling rows; the frozen ones on top
    // only fixed rows (rows below them are clipped away).
    apply(this, fixed || h == 0);
    if (leftView_)
        apply(leftView_, fixed || h == 0);
    if (fixed) {
        if (topView_)
            apply(topView_, h == 0);
        if (cornerView_)
            apply(cornerView_, h == 0);
    }
}

void FlexGrid::applyColState(int c)
{
    const int w = colW_[c];
    const bool fixed = c < fixedCols_;
    const int want = w < 0 ? defaultColW_ : w;
    auto apply = [&](QTableView *v, bool hidden) {
        if (v->isColumnHidden(c) != hidden)
            v->setColumnHidden(c, hidden);
        if (!hidden && v->horizontalHeader()->sectionSize(c) != want)
            v->horizontalHeader()->resizeSection(c, want);
    };
    // The mirror of applyRowState: the scrolling columns show in the grid and the top view, the
    // fixed ones in the left view and the corner. A scrolling column needs no hiding in those two,
    // since it lies beyond their right edge. Columns are applied even while drawing is off.
    apply(this, fixed || w == 0);
    if (topView_)
        apply(topView_, fixed || w == 0);
    if (fixed) {
        if (leftView_)
            apply(leftView_, w == 0);
        if (cornerView_)
            apply(cornerView_, w == 0);
    }
}

void FlexGrid::applyAllStates()
{
    for (int r = 0; r < rows(); ++r)
        applyRowState(r);
    for (int c = 0; c < cols(); ++c)
        applyColState(c);
    layoutFixed();
}

// --- frozen views --------------------------------------------------------------

void FlexGrid::ensureFixedViews()
{
    bool created = false;
    auto make = [&](FixedView *&view, bool needed) {
        // Views are made when first needed and kept from then on. If the fixed count goes back to
        // 0, placeFixedViews hides the view.
        if (view || !needed)
            return;
        view = new FixedView(this);
        view->raise();
        view->verticalHeader()->setDefaultSectionSize(defaultRowH_);
        view->horizontalHeader()->setDefaultSectionSize(defaultColW_);
        created = true;
    };
    make(topView_, fixedRows_ > 0);
    make(leftView_, fixedCols_ > 0);
    make(cornerView_, fixedRows_ > 0 && fixedCols_ > 0);
    // A new view knows neither the sizes, the hidden rows and columns nor the merges, so all of
    // them are applied again.
    if (created) {
        applyAllStates();
        applySpans();
    }
}

void FlexGrid::layoutFixed()
{
    if (!redraw_)
        return;
    // The margins are the sum of what is fixed: rows of 20 and 24 and one column of 40 give 44 at
    // the top and 40 at the left. Hidden rows and columns add 0.
    int height = 0;
    for (int r = 0; r < fixedRows_; ++r)
        height += rowHeight(r);
    int width = 0;
    for (int c = 0; c < fixedCols_; ++c)
        width += colWidth(c);
    fixedMargins_ = QMargins(width, height, 0, 0);
    // New margins resize the viewport, which leads back here through viewportEvent; the comparison
    // ends that round.
    if (viewportMargins() != fixedMargins_)
        setViewportMargins(fixedMargins_);
    placeFixedViews();
}

void FlexGrid::placeFixedViews()
{
    // Moving the views can set off further layout; the flag keeps a nested call from starting over
    // in the middle.
    if (inLayout_ || !redraw_)
        return;
    inLayout_ = true;
    const int width = fixedMargins_.left();
    const int height = fixedMargins_.top();
    const QRect vp = viewport()->geometry();
    auto place = [&](FixedView *view, const QRect &rect, bool shown) {
        if (!view)
            return;
        if (view->geometry() != rect)
            view->setGeometry(rect);
        // Grid lines and wrapping are settings of each view. They are copied here so that fixed
        // and scrolling cells look alike, and only when they differ, to save repaints.
        if (view->showGrid() != showGrid())
            view->setShowGrid(showGrid());
        if (view->gridStyle() != gridStyle())
            view->setGridStyle(gridStyle());
        if (view->wordWrap() != wordWrap())
            view->setWordWrap(wordWrap());
        view->setVisible(shown && !rect.isEmpty());
    };
    // With the viewport at (40, 44), 300 x 200 in size and the margins 40 and 44, the top view
    // takes (0 + 40, 0) with 300 x 44, the left one (0, 44) with 40 x 200 and the corner (0, 0)
    // with 40 x 44.
    place(topView_, QRect(vp.left(), vp.top() - height, vp.width(), height), fixedRows_ > 0);
    place(leftView_, QRect(vp.left() - width, vp.top(), width, vp.height()), fixedCols_ > 0);
    place(cornerView_, QRect(vp.left() - width, vp.top() - height, width, height),
          fixedRows_ > 0 && fixedCols_ > 0);
    if (topView_)
        topView_->follow(Qt::Horizontal, horizontalScrollBar()->value());
    if (leftView_)
        leftView_->follow(Qt::Vertical, verticalScrollBar()->value());
    inLayout_ = false;
}

void FlexGrid::syncLayout()
{
    executeDelayedItemsLayout();
    updateGeometries();
}

void FlexGrid::updateGeometries()
{
    // The table sets the margins for its own (hidden) headers: the fixed
    // rows and columns take them back.
    QTableWidget::updateGeometries();
    if (viewportMargins() != fixedMargins_)
        setViewportMargins(fixedMargins_);
    placeFixedViews();
}

void FlexGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    layoutFixed();
}

bool FlexGrid::viewportEvent(QEvent *event)
{
    // A paint queued before drawing went off may still arrive: it shows the
    // cells as they are, but merges wait for setRedraw(true).
    if (event->type() == QEvent::Paint && redraw_)
        flushMerges();
    const bool result = QTableWidget::viewportEvent(event);
    // The viewport also changes size when a scroll bar appears, and the frozen views have to
    // follow.
    if (event->type() == QEvent::Resize)
        layoutFixed();
    return result;
}

void FlexGrid::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    // The default row height comes from the font.
    if (event->type() == QEvent::FontChange)
        applyDefaultSizes();
}

bool FlexGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll bars do not take the wheel either; it goes on to the window.
    if (event->type() == QEvent::Wheel &&
        (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        event->ignore();
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

// --- current cell, selection, scrolling ------------------------------------

int FlexGrid::row() const
{
    // While leaveCell is being sent, the current index is already the new cell; a handler asking
    // for the row is given the one being left.
    if (leaving_.isValid())
        return leaving_.row();
    const QModelIndex i = currentIndex();
    // Without a current cell the first scrolling row is answered, or the last row when all are
    // fixed: 1 fixed row of 5 gives 1, 1 of 1 gives 0, and an empty grid gives 0 too.
    return i.isValid() ? i.row() : std::min(fixedRows_, std::max(0, rows() - 1));
}

int FlexGrid::col() const
{
    if (leaving_.isValid())
        return leaving_.column();
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : std::min(fixedCols_, std::max(0, cols() - 1));
}

void FlexGrid::moveCurrent(int r, int c)
{
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows)
        flags |= QItemSelectionModel::Rows;
    else if (selectionBehavior() == SelectColumns)
        flags |= QItemSelectionModel::Columns;
    // A current cell set from code leaves the scroll position alone; scrollTo checks this flag. It
    // has to cover the whole call, because the view scrolls from within setCurrentIndex.
    noAutoScroll_ = true;
    selectionModel()->setCurrentIndex(model()->index(r, c), flags);
    noAutoScroll_ = false;
}

void FlexGrid::setRow(int r)
{
    checkRow(r);
    // Without a column there is no valid index to make current, so this is an error and not a
    // silent loss of the current cell.
    if (cols() == 0)
        throw FlexGridError("FlexGrid: no columns");
    moveCurrent(r, col());
}

void FlexGrid::setCol(int c)
{
    checkCol(c);
    if (rows() == 0)
        throw FlexGridError("FlexGrid: no rows");
    moveCurrent(row(), c);
}

int FlexGrid::rowSel() const
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return row();
    // The far end of the selected block seen from the current cell. With rows 2 to 5 selected,
    // current row 2 gives 5 and current row 5 gives 2. If no range holds the current cell, its own
    // row is the answer.
    for (const QItemSelectionRange &range : selectionModel()->selection())
        if (range.contains(cur))
            return range.top() == cur.row() ? range.bottom() : range.top();
    return cur.row();
}

int FlexGrid::colSel() const
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return col();
    for (const QItemSelectionRange &range : selectionModel()->selection())
        if (range.contains(cur))
            return range.left() == cur.column() ? range.right() : range.left();
    return cur.column();
}

void FlexGrid::setRowSel(int r)
{
    checkRow(r);
    // The block's other column end is read before the selection is replaced, so changing the row
    // end keeps the width. The current cell stays put, since select() does not move it.
    const int c = colSel();
    selectionModel()->select(QItemSelection(model()->index(row(), col()), model()->index(r, c)),
                             QItemSelectionModel::ClearAndSelect);
}

void FlexGrid::setColSel(int c)
{
    checkCol(c);
    const int r = rowSel();
    selectionModel()->select(QItemSelection(model()->index(row(), col()), model()->index(r, c)),
                             QItemSelectionModel::ClearAndSelect);
}

void FlexGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // With drawing off, the table's repaint of the two cells would lay out
    // the whole grid again for every row a fill appends; setRedraw(true)
    // repaints once instead.
    if (redraw_)
        QTableWidget::currentChanged(current, previous);
    // The very first current cell has no predecessor, so no leaveCell goes out. Otherwise the
    // order is leaveCell, enterCell, rowColChange, and leaving_ is cleared before the second, so
    // row() and col() then give the new cell. The signals go out even while drawing is off.
    if (previous.isValid()) {
        leaving_ = previous;
        emit leaveCell();
        leaving_ = QModelIndex();
    }
    emit enterCell();
    emit rowColChange();
}

void FlexGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!noAutoScroll_)
        QTableWidget::scrollTo(index, hint);
}

int FlexGrid::topRow() const
{
    // Position 0 is the upper edge of the scrolling viewport. With no row there, the first
    // scrolling row number is given.
    const int r = rowAt(0);
    return r >= 0 ? r : fixedRows_;
}

bool FlexGrid::setTopRow(int r)
{
    if (r < fixedRows_ || r >= rows())
        return false;
    syncLayout();
    // One scroll step per shown scrolling row above the wanted one.
    int steps = 0;
    // The bar counts shown rows, not row numbers. With 1 fixed row and row 3 hidden, row 5 is
    // reached in 3 steps: rows 1, 2 and 4. Near the end the bar stops at its maximum, so the
    // wanted row may end up below the top although true is returned.
    for (int i = fixedRows_; i < r; ++i)
        if (rowH_[i] != 0)
            ++steps;
    verticalScrollBar()->setValue(steps);
    return true;
}

int FlexGrid::shownRowAfter(int r) const
{
    // Goes by the stored heights rather than the view's hidden state, which lags behind while
    // drawing is off. The fixed rows are never an answer; -1 means there is no further row.
    for (int i = std::max(r + 1, fixedRows_); i < rows(); ++i)
        if (rowH_[i] != 0)
            return i;
    return -1;
}

int FlexGrid::shownRowBefore(int r) const
{
    for (int i = std::min(r - 1, rows() - 1); i >= fixedRows_; --i)
        if (rowH_[i] != 0)
            return i;
    return -1;
}

const QTableView *FlexGrid::regionView(bool fixedRow, bool fixedCol) const
{
    if (fixedRow)
        return fixedCol ? cornerView_ : topView_;
    return fixedCol ? static_cast<const QTableView *>(leftView_) : this;
}

const QTableView *FlexGrid::viewAtPoint(const QPoint &p) const
{
    // Above or left of the scrolling area lie the fixed rows and columns.
    const QRect vp = viewport()->geometry();
    const bool top = p.y() < vp.top();
    const bool left = p.x() < vp.left();
    // A strip above or left of the viewport without fixed cells behind it belongs to no view.
    if ((top && fixedRows_ == 0) || (left && fixedCols_ == 0))
        return nullptr;
    return regionView(top, left);
}

int FlexGrid::rowAtPoint(const QPoint &p) const
{
    const QTableView *v = viewAtPoint(p);
    // The views answer in the coordinates of their own viewport, so the point is converted first.
    // The result is a row of the shared model, or -1 beyond the last one.
    return v ? v->rowAt(v->viewport()->mapFrom(this, p).y()) : -1;
}

int FlexGrid::colAtPoint(const QPoint &p) const
{
    const QTableView *v = viewAtPoint(p);
    return v ? v->columnAt(v->viewport()->mapFrom(this, p).x()) : -1;
}

QRect FlexGrid::cellRect(int r, int c) const
{
    checkCell(r, c);
    // Brings the margins and frozen views up to date, so that the position is the one on screen. A
    // hidden cell gives an empty rectangle, and a merged cell just its own share; mergedRange
    // tells the whole block.
    const_cast<FlexGrid *>(this)->layoutFixed();
    const QTableView *v = regionView(r < fixedRows_, c < fixedCols_);
    if (!v || v->isRowHidden(r) || v->isColumnHidden(c))
        return {};
    const QPoint at(v->columnViewportPosition(c), v->rowViewportPosition(r));
    return {v->viewport()->mapTo(this, at), QSize(v->columnWidth(c), v->QTableView::rowHeight(r))};
}

// --- look ----------------------------------------------------------------------

void FlexGrid::setColAlignment(int c, Qt::Alignment a)
{
    checkCol(c);
    colAlign_[c] = fullAlignment(a);
    for (QTableView *v : views())
        v->viewport()->update();
}

Qt::Alignment FlexGrid::colAlignment(int c) const
{
    checkCol(c);
    return colAlign_[c];
}

void FlexGrid::setFixedAlignment(int c, Qt::Alignment a)
{
    checkCol(c);
    fixedAlign_[c] = fullAlignment(a);
    for (QTableView *v : views())
        v->viewport()->update();
}

void FlexGrid::setCellAlignment(int r, int c, Qt::Alignment a)
{
    a = fullAlignment(a);
    // An empty alignment removes the cell's own, and the cell goes by its column again.
    cellItem(r, c)->setData(Qt::TextAlignmentRole,
                            a ? QVariant(static_cast<int>(a)) : QVariant());
}

Qt::Alignment FlexGrid::cellAlignment(int r, int c) const
{
    return effectiveAlignment(r, c, textMatrix(r, c));
}

Qt::Alignment FlexGrid::effectiveAlignment(int r, int c, const QString &text) const
{
    // The first that is set wins: the cell's own, then for fixed rows the column's header
    // alignment, then the column's, then the content. By content "12.5" goes right, "12.5m" and an
    // empty text go left. Column and row are not checked here, so callers pass valid ones.
    if (const QTableWidgetItem *it = item(r, c)) {
        const QVariant v = it->data(Qt::TextAlignmentRole);
        if (v.isValid() && v.toInt() != 0)
            return Qt::Alignment(v.toInt());
    }
    if (r < fixedRows_ && fixedAlign_[c])
        return fixedAlign_[c];
    if (colAlign_[c])
        return colAlign_[c];
    // Unset: numbers to the right, anything else to the left.
    bool number = false;
    text.trimmed().toDouble(&number);
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

void FlexGrid::setCellBackColor(int r, int c, const QColor &color)
{
    cellItem(r, c)->setData(Qt::BackgroundRole, color.isValid() ? QVariant(QBrush(color)) : QVariant());
}

QColor FlexGrid::cellBackColor(int r, int c) const
{
    checkCell(r, c);
    const QTableWidgetItem *it = item(r, c);
    const QBrush b = it ? it->background() : QBrush();
    return b.style() == Qt::NoBrush ? QColor() : b.color();
}

void FlexGrid::setCellForeColor(int r, int c, const QColor &color)
{
    cellItem(r, c)->setData(Qt::ForegroundRole, color.isValid() ? QVariant(QBrush(color)) : QVariant());
}

QColor FlexGrid::cellForeColor(int r, int c) const
{
    checkCell(r, c);
    const QTableWidgetItem *it = item(r, c);
    const QBrush b = it ? it->foreground() : QBrush();
    return b.style() == Qt::NoBrush ? QColor() : b.color();
}

void FlexGrid::setCellFontBold(int r, int c, bool bold)
{
    QTableWidgetItem *it = cellItem(r, c);
    QFont f = it->font();
    f.setBold(bold);
    it->setFont(f);
}

bool FlexGrid::cellFontBold(int r, int c) const
{
    checkCell(r, c);
    const QTableWidgetItem *it = item(r, c);
    return it && it->font().bold();
}

void FlexGrid::setCellPicture(int r, int c, const QPixmap &picture)
{
    // A null picture removes the entry altogether, because mergeable asks whether there is one.
    cellItem(r, c)->setData(PictureRole, picture.isNull() ? QVariant() : QVariant(picture));
}

QPixmap FlexGrid::cellPicture(int r, int c) const
{
    checkCell(r, c);
    if (const QTableWidgetItem *it = item(r, c)) {
        const QPixmap p = it->data(PictureRole).value<QPixmap>();
        if (!p.isNull())
            return p;
    }
    return showsTickBox(r, c) ? tickPixmap_ : QPixmap();
}

void FlexGrid::setBackColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void FlexGrid::setBackColorFixed(const QColor &color)
{
    backColorFixed_ = color;
    for (QTableView *v : views())
        v->viewport()->update();
}

void FlexGrid::setGridColor(const QColor &color)
{
    // The selector also matches the frozen views, which are children of the grid, so all lines get
    // one colour. Each call replaces the grid's whole style sheet.
    setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(color.name()));
}

void FlexGrid::setHighLight(HighLight h)
{
    highLight_ = h;
    if (h == HighLight::Always) {
        // Same colours with and without the focus.
        QPalette p = palette();
        for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
            p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
        setPalette(p);
    }
    viewport()->update();
}

void FlexGrid::setFocusRect(bool on)
{
    focusRect_ = on;
    viewport()->update();
}

// --- merging -------------------------------------------------------------------

void FlexGrid::setMergeCells(MergeMode mode)
{
    mergeMode_ = mode;
    markMergesDirty();
}

void FlexGrid::setMergeRow(int r, bool on)
{
    checkRow(r);
    mergeRow_[r] = on;
    markMergesDirty();
}

bool FlexGrid::mergeRow(int r) const
{
    checkRow(r);
    return mergeRow_[r];
}

void FlexGrid::setMergeCol(int c, bool on)
{
    checkCol(c);
    mergeCol_[c] = on;
    markMergesDirty();
}

bool FlexGrid::mergeCol(int c) const
{
    checkCol(c);
    return mergeCol_[c];
}

QRect FlexGrid::mergedRange(int r, int c)
{
    checkCell(r, c);
    // The spans may be out of date after a change. In the result x and width are columns, y and
    // height rows: row 2 merged over columns 1 to 3 is QRect(1, 2, 3, 1). A cell outside any merge
    // gives itself.
    flushMerges();
    for (const Span &s : spans_)
        if (r >= s.row && r < s.row + s.rowSpan && c >= s.col && c < s.col + s.colSpan)
            return QRect(s.col, s.row, s.colSpan, s.rowSpan);
    return QRect(c, r, 1, 1);
}

void FlexGrid::markMergesDirty()
{
    // With merging switched off but spans left over, one more run is needed to clear them.
    if (mergeMode_ == MergeMode::Never && spans_.empty())
        return;
    mergesDirty_ = true;
    // At most one call is waiting, however many cells change before it runs. With drawing off none
    // is queued, since setRedraw(true) does the work; should drawing go off while one waits, the
    // merges simply stay dirty.
    if (redraw_ && !mergeFlushQueued_) {
        mergeFlushQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                mergeFlushQueued_ = false;
                if (redraw_)
                    flushMerges();
            },
            Qt::QueuedConnection);
    }
}

bool FlexGrid::mergeable(int r, int c) const
{
    // Tick boxes, empty cells and cells with a picture never merge. A true result also guarantees
    // that the cell has an item, which the text lookup in flushMerges relies on.
    if (showsTickBox(r, c))
        return false;
    const QTableWidgetItem *it = item(r, c);
    return it && !it->text().isEmpty() && !it->data(PictureRole).isValid();
}

void FlexGrid::flushMerges()
{
    if (!mergesDirty_)
        return;
    mergesDirty_ = false;
    spans_.clear();
    const int nr = rows();
    const int nc = cols();
    if (mergeMode_ != MergeMode::Never) {
        const bool alongRows = mergeMode_ != MergeMode::RestrictColumns;
        const bool downCols = mergeMode_ != MergeMode::RestrictRows;
        std::vector<char> taken;
        // Only when both directions merge can a cell be claimed twice. The rows go first and mark
        // what they take, so the spans never overlap.
        if (alongRows && downCols)
            taken.assign(static_cast<size_t>(nr) * nc, 0);
        auto text = [this](int r, int c) { return item(r, c)->text(); };
        if (alongRows)
            for (int r = 0; r < nr; ++r) {
                if (!mergeRow_[r])
                    continue;
                for (int c = 0; c < nc;) {
                    // A run ends at the fixed boundary, because the cells on its two sides are
                    // drawn by different views. With 1 fixed column, the texts A A B B B give one
                    // span, columns 2 to 4; the two A stay apart.
                    const int stop = c < fixedCols_ ? fixedCols_ : nc;
                    int e = c + 1;
                    if (mergeable(r, c)) {
                        const QString t = text(r, c);
                        while (e < stop && mergeable(r, e) && text(r, e) == t)
                            ++e;
                    }
                    if (e - c > 1) {
                        spans_.push_back({r, c, 1, e - c});
                        if (!taken.empty())
                            std::fill_n(taken.begin() + static_cast<long>(r) * nc + c, e - c, 1);
                    }
                    c = e;
                }
            }
        if (downCols)
            for (int c = 0; c < nc; ++c) {
                if (!mergeCol_[c])
                    continue;
                auto free = [&](int r) {
                    // A cell already taken by a row span breaks the run down the column, just as a
                    // different text does.
                    return (taken.empty() || !taken[static_cast<size_t>(r) * nc + c]) &&
                           mergeable(r, c);
                };
                for (int r = 0; r < nr;) {
                    const int stop = r < fixedRows_ ? fixedRows_ : nr;
                    int e = r + 1;
                    if (free(r)) {
                        const QString t = text(r, c);
                        while (e < stop && free(e) && text(e, c) == t)
                            ++e;
                    }
                    if (e - r > 1)
                        spans_.push_back({r, c, e - r, 1});
                    r = e;
                }
            }
    }
    applySpans();
}

void FlexGrid::applySpans()
{
    for (QTableView *v : views()) {
        // Every view gets all the spans, as they share the model's row and column numbers; the old
        // ones go first, so that none survives a changed text.
        v->clearSpans();
        for (const Span &s : spans_)
            v->setSpan(s.row, s.col, s.rowSpan, s.colSpan);
    }
}

// --- drawing -------------------------------------------------------------------

void FlexGrid::setRedraw(bool on)
{
    // Calls are not counted: however often drawing was switched off, one call with true switches
    // it on.
    if (on == redraw_)
        return;
    redraw_ = on;
    if (!on) {
        setUpdatesEnabled(false);
        return;
    }
    // The order matters: redraw_ is already true, or applyRowState would only set the flag again.
    // Heights and merges are settled before updates are allowed, so the rows are laid out and
    // repainted once in their final state.
    if (rowStatesPending_) {
        rowStatesPending_ = false;
        for (int r = 0; r < rows(); ++r)
            applyRowState(r);
    }
    flushMerges();
    setUpdatesEnabled(true);
    layoutFixed();
    syncLayout();
    for (QTableView *v : views())
        v->viewport()->update();
}

// --- tick column ---------------------------------------------------------------

QString FlexGrid::tickText()
{
    return QStringLiteral("\u221A");
}

QPixmap FlexGrid::tickPicture()
{
    // An empty 10 x 10 box in teal, centred on a clear 20 x 16 picture.
    QPixmap picture(20, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(12, 158, 167));
    // An outline drawn with width 9 covers 10 pixels: columns 5 to 14 and rows 3 to 12, leaving 5
    // pixels on each side and 3 above and below.
    p.drawRect(5, 3, 9, 9);
    return picture;
}

bool FlexGrid::showsTickBox(int r, int c) const
{
    return tickColumn_ && c == 0 && r >= fixedRows_;
}

void FlexGrid::setTickColumn(bool on)
{
    tickColumn_ = on;
    // Tick cells do not merge, so switching the column on or off changes what may merge.
    markMergesDirty();
    for (QTableView *v : views())
        v->viewport()->update();
}

void FlexGrid::setTickOnClick(bool on)
{
    tickOnClick_ = on;
}

bool FlexGrid::isTicked(int r) const
{
    // Any text in column 0 counts as a tick, not just the tick sign; setTicked writes and clears
    // that text.
    return !textMatrix(r, 0).isEmpty();
}

void FlexGrid::setTicked(int r, bool on)
{
    setTextMatrix(r, 0, on ? tickText() : QString());
}

bool FlexGrid::toggleTicked(int r)
{
    const bool on = !isTicked(r);
    setTicked(r, on);
    return on;
}

bool FlexGrid::tickAll()
{
    if (rows() <= fixedRows_ || cols() == 0)
        return false;
    // The first scrolling row decides for all: if it is ticked, every tick goes, otherwise every
    // row gets one, also in a mixed list. The new state is returned.
    const bool on = !isTicked(fixedRows_);
    const bool drawing = redraw_;
    setRedraw(false);
    for (int r = fixedRows_; r < rows(); ++r)
        setTicked(r, on);
    // Puts back the state found, so a caller who had switched drawing off keeps it off.
    setRedraw(drawing);
    return on;
}

void FlexGrid::autoTick()
{
    if (!tickColumn_ || !tickOnClick_ || rows() <= fixedRows_ || mouseCol_ != 0 || mouseRow_ < 0)
        return;
    // A click on a fixed row of column 0 ticks or clears all rows, one on a scrolling row only
    // that row. Both signals carry the state after the change.
    if (mouseRow_ < fixedRows_) {
        emit allTicked(tickAll());
    } else {
        const int r = mouseRow_;
        emit tickToggled(r, toggleTicked(r));
    }
}

// --- mouse -----------------------------------------------------------------------

void FlexGrid::updateMouse(const QPoint &gridPos)
{
    mouseRow_ = rowAtPoint(gridPos);
    mouseCol_ = colAtPoint(gridPos);
}

void FlexGrid::mousePressEvent(QMouseEvent *event)
{
    // Merges first, so that the press meets the cells as they are about to be shown. updateMouse
    // has to come before notePress, which remembers the cell it found.
    flushMerges();
    const QPoint gp = viewport()->mapTo(this, event->position().toPoint());
    updateMouse(gp);
    notePress(event->button());
    if (event->button() == Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        // Taken after the base class has made the pressed cell current. A press beyond the cells
        // leaves no anchor, and moving the mouse then selects nothing.
        dragAnchor_ = indexAt(event->position().toPoint()).isValid() ? currentIndex() : QModelIndex();
    } else {
        // Other buttons take the focus but skip the base class, so they change neither the current
        // cell nor the selection.
        setFocus(Qt::MouseFocusReason);
    }
    emit mouseDown(event->button(), gp);
}

void FlexGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint gp = viewport()->mapTo(this, event->position().toPoint());
    updateMouse(gp);
    if ((event->buttons() & Qt::LeftButton) && dragAnchor_.isValid())
        dragSelect(gp);
    emit mouseMove(event->buttons(), gp);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        QTableWidget::mouseReleaseEvent(event);
        dragAnchor_ = QModelIndex();
    }
    releaseMouse(event->button(), viewport()->mapTo(this, event->position().toPoint()));
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint gp = viewport()->mapTo(this, event->position().toPoint());
    if (event->button() != Qt::LeftButton) {
        // Only the left button double-clicks; another button's second
        // press is a press like its first.
        QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers());
        mousePressEvent(&press);
        return;
    }
    flushMerges();
    updateMouse(gp);
    doubleClick();
}

// Only the left button clicks, and only on a cell: a press and a release of
// it on the same cell. Other buttons and presses beyond the last row or
// column give mouseDown and mouseUp alone, so a handler that reads the
// current cell never acts on a cell the mouse is not on.
void FlexGrid::notePress(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    pressRow_ = mouseRow_;
    pressCol_ = mouseCol_;
    pressed_ = mouseRow_ >= 0 && mouseCol_ >= 0;
}

// The cell under the mouse becomes the current cell before a click or a
// double-click is reported (a fixed cell keeps what its press selected).
void FlexGrid::currentToMouse()
{
    if (mouseRow_ < 0 || mouseCol_ < 0 || isFixedCell(mouseRow_, mouseCol_))
        return;
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || cur.row() != mouseRow_ || cur.column() != mouseCol_)
        moveCurrent(mouseRow_, mouseCol_);
}

void FlexGrid::doubleClick()
{
    // The release that follows is no click.
    pressed_ = false;
    if (mouseRow_ < 0 || mouseCol_ < 0)
        return;
    currentToMouse();
    emit dblClick();
}

void FlexGrid::releaseMouse(Qt::MouseButton button, const QPoint &gridPos)
{
    updateMouse(gridPos);
    bool clicked = false;
    if (button == Qt::LeftButton) {
        // Decided before any signal goes out. Both positions are rows and columns of the whole
        // grid, so a press on a header and a release on a cell differ and make no click.
        clicked = pressed_ && mouseRow_ == pressRow_ && mouseCol_ == pressCol_;
        pressed_ = false;
    }
    // The cell becomes current and its tick changes before mouseUp, and click comes last; its
    // handlers therefore see both already done.
    if (clicked) {
        currentToMouse();
        autoTick();
    }
    emit mouseUp(button, gridPos);
    if (clicked)
        emit click();
}

void FlexGrid::fixedMouse(QMouseEvent *event, const QPoint &gridPos)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton) {
            updateMouse(gridPos);
            doubleClick();
            break;
        }
        [[fallthrough]];  // another button's second press is a press
    case QEvent::MouseButtonPress:
        flushMerges();
        setFocus(Qt::MouseFocusReason);
        updateMouse(gridPos);
        notePress(event->button());
        // Takes the place of the base class's press. No drag anchor is set, so a drag that starts
        // on a header does not extend the selection.
        if (event->button() == Qt::LeftButton)
            bigSelect(mouseRow_, mouseCol_);
        emit mouseDown(event->button(), gridPos);
        break;
    case QEvent::MouseButtonRelease:
        releaseMouse(event->button(), gridPos);
        break;
    case QEvent::MouseMove:
        updateMouse(gridPos);
        emit mouseMove(event->buttons(), gridPos);
        break;
    default:
        break;
    }
}

// A press on a fixed cell selects what lies beyond it: a column header its
// column, a row header its row, the corner everything; the current cell
// becomes the first scrolling cell of that block.
void FlexGrid::bigSelect(int r, int c)
{
    if (r < 0 || c < 0)
        return;
    const int nr = rows();
    const int nc = cols();
    int top = r, left = c, bottom = r, right = c;
    // With 1 fixed row and column in a grid of 5 x 4, a press on (0, 2) selects rows 1 to 4 of
    // column 2, on (3, 0) columns 1 to 3 of row 3, and on (0, 0) the whole scrolling part. Without
    // scrolling cells there is nothing to select.
    if (r < fixedRows_) {
        if (nr <= fixedRows_)
            return;
        top = fixedRows_;
        bottom = nr - 1;
    }
    if (c < fixedCols_) {
        if (nc <= fixedCols_)
            return;
        left = fixedCols_;
        right = nc - 1;
    }
    // Has to come before the selection, because it clears it down to the new current cell.
    moveCurrent(top, left);
    selectionModel()->select(QItemSelection(model()->index(top, left), model()->index(bottom, right)),
                             QItemSelectionModel::ClearAndSelect);
}

void FlexGrid::dragSelect(const QPoint &gridPos)
{
    if (selectionMode() == SingleSelection || selectionMode() == NoSelection)
        return;
    int r = rowAtPoint(gridPos);
    int c = colAtPoint(gridPos);
    if (r < 0 || c < 0)
        return;
    // Dragged over a header, the selection ends at the first scrolling row or column.
    r = std::max(r, fixedRows_);
    c = std::max(c, fixedCols_);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows)
        flags |= QItemSelectionModel::Rows;
    else if (selectionBehavior() == SelectColumns)
        flags |= QItemSelectionModel::Columns;
    // The current cell stays where the drag began; the other end follows.
    selectionModel()->select(QItemSelection(dragAnchor_, model()->index(r, c)), flags);
}

// --- focus and wheel -------------------------------------------------------------

void FlexGrid::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    // Only this setting draws differently with and without the focus. The scrolling part is
    // enough, as fixed cells never show the selection.
    if (highLight_ == HighLight::WithFocus)
        viewport()->update();
    // A menu or list opening over the grid takes the focus only for a while and is not reported,
    // neither here nor on leaving.
    if (event->reason() != Qt::PopupFocusReason)
        emit gotFocus();
}

void FlexGrid::focusOutEvent(QFocusEvent *event)
{
    QTableWidget::focusOutEvent(event);
    if (highLight_ == HighLight::WithFocus)
        viewport()->update();
    if (event->reason() != Qt::PopupFocusReason)
        emit lostFocus();
}

void FlexGrid::wheelEvent(QWheelEvent *event)
{
    // A grid never scrolls itself: the wheel goes on to the window's hook.
    event->ignore();
}

void FlexGrid::wheelScroll(int delta)
{
    const int top = topRow();
    int target = -1;
    // One shown row for each event, whatever its size: 120 and 240 both go up by one, negative
    // values down by one. Hidden rows are passed over.
    if (delta <= 0)
        target = shownRowAfter(top);
    else if (top > 0)
        target = shownRowBefore(top);
    if (target >= 0)
        setTopRow(target);  // beyond either end it simply does not move
}

FlexGrid *FlexGrid::wheelGrid()
{
    return g_wheelGrid.data();
}

void FlexGrid::setWheelGrid(FlexGrid *grid)
{
    // Held weakly: null, or a grid that has been destroyed, makes the filter let the wheel
    // through.
    g_wheelGrid = grid;
}

void FlexGrid::installWheelFilter(QWidget *window)
{
    if (!window)
        return;
    // One filter serves all windows, so a notch is handled once however many are listed.
    if (!g_wheelFilter) {
        g_wheelFilter = new WheelFilter(qApp);
        qApp->installEventFilter(g_wheelFilter);
    }
    auto &list = g_wheelFilter->windows;
    // Windows destroyed since then have turned null and are dropped here; the search after it
    // keeps a window from being listed twice.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    if (std::find(list.begin(), list.end(), window) == list.end())
        list.emplace_back(window);
}

void FlexGrid::removeWheelFilter(QWidget *window)
{
    if (!g_wheelFilter)
        return;
    auto &list = g_wheelFilter->windows;
    // The filter itself stays installed; with its list empty it lets everything pass.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [window](const QPointer<QWidget> &w) { return !w || w == window; }),
               list.end());
}

}  // namespace kz::ui
