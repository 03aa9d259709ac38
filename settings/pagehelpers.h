#pragma once
// Shapes the settings window's pages and the multi-purpose dialog's frames
// have in common: bulk actions over the ticked grid rows, filling a page
// grid, input boxes, and the small widget rows of the dialog's frames.

#include "platform/ui/flexgrid.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

class addbisai;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
namespace kz::settings {

struct NamedId;

// --- ticked rows -------------------------------------------------------------

// What a bulk action did with one ticked row.
enum class RowDone {
    Kept,     // refused, not confirmed or only looked at
    Deleted,  // the row's item is gone: the page wants refilling
    Stop,     // leave the remaining rows alone
};

struct TickedWalk {
    bool ticked = false;   // at least one row was ticked
    bool deleted = false;  // at least one visit said Deleted
};

// Visits the ticked rows from 1 to the last, in order, until a visit says Stop.
TickedWalk forEachTicked(const kz::ui::FlexGrid &grid, const std::function<RowDone(int row)> &visit);

// A bulk delete: the walk, then noneTicked when no row was ticked, else the
// refill when anything was deleted.
void deleteTicked(const kz::ui::FlexGrid &grid, const QString &noneTicked, const std::function<void()> &refill,
                  const std::function<RowDone(int row)> &visit);

// --- page grids --------------------------------------------------------------

// Header texts and widths of a page grid's columns, column 0 first.
template <std::size_t N>
void setHeader(kz::ui::FlexGrid &grid, const char *const (&heads)[N], const int (&widths)[N])
{
    for (std::size_t c = 0; c < N; ++c) {
        grid.setTextMatrix(0, static_cast<int>(c), QString::fromUtf8(heads[c]));
        grid.setColWidth(static_cast<int>(c), widths[c]);
    }
}

// One grid row per given row from row 1 on, its cells from column 1 on;
// drawing is held off meanwhile.
void fillRows(kz::ui::FlexGrid &grid, const std::vector<QStringList> &rows);

// Opens the multi-purpose dialog modally on one of its frames (the others
// stay hidden, as every frame starts).
void openDialogFrame(QWidget *parent, QWidget *addbisai::*frame, const QString &title);

// --- input boxes -------------------------------------------------------------

// (A name is asked for with kz::desktop::askName, as every window asks.)

// The text, or after telling tooLong its first n characters.
QString capChars(const QString &text, int n, const QString &tooLong);

// --- dialog frames -----------------------------------------------------------

// The "确定" and "取消" buttons at the foot of a frame, their tops at y
// (taken apart with std::tie).
std::pair<QPushButton *, QPushButton *> okCancelButtons(QWidget *frame, int y);

// A right-aligned row caption.
QLabel *rowCaption(QWidget *frame, const QString &text, const QRect &geometry);

// A word-wrapped text block read from its top left.
QLabel *textBlock(QWidget *frame, const QString &text, const QRect &geometry);

// Fills a list with the names and keeps their ids in the same order; the
// first entry is chosen, none when there is none.
void fillIdList(QComboBox *box, std::vector<qint64> &ids, const std::vector<NamedId> &rows);

}  // namespace kz::settings
