// The result grid's fill: the chosen heat, or a combined event's totals.
#include "competition/cjinput.h"

#include "competition/heatgrid.h"
#include "desktop/globals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/placement.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <initializer_list>

using namespace kz::competition;

void cjinput::showFill(const std::vector<GridRow> &rows)
{
    MSGrid1->setRows(1 + int(rows.size()));
    listed_.clear();
    for (int r = 0; r < int(rows.size()); ++r) {
        MSGrid1->setCellFontBold(r + 1, 0, true);
        const GridRow &g = rows[std::size_t(r)];
        for (int c = 0; c < 12; ++c)
            MSGrid1->setTextMatrix(r + 1, c, g.texts[std::size_t(c)]);
        listed_.push_back(g.athlete);
    }
    fitColumns();
}

Shown cjinput::listedAthlete(int row) const
{
    // Every fill of data rows goes through showFill; a grid emptied without
    // it has no data row to ask about.
    if (row < 1 || row > int(listed_.size()))
        return {};
    return listed_[std::size_t(row - 1)];
}

void cjinput::fitColumns()
{
    // The tick column keeps its box's width; the athlete id column stays hidden.
    constexpr int first = 1, last = 10;
    std::array<int, 12> want = laidWidths_;
    for (int c = first; c <= last; ++c)
        for (int r = 1; r < MSGrid1->rows(); ++r)
            want[std::size_t(c)] = std::max(want[std::size_t(c)], MSGrid1->textWidth(r, c));
    // A header shown over neighbouring columns (成 绩 over the result and
    // its unit) needs its width from them together: the first one takes
    // what they lack.
    for (int c = first; c <= last;) {
        const QRect span = MSGrid1->mergedRange(0, c);
        const int spanEnd = std::min(last, span.right());
        int have = 0;
        for (int k = c; k <= spanEnd; ++k)
            have += want[std::size_t(k)];
        want[std::size_t(c)] += std::max(0, MSGrid1->textWidth(0, c) - have);
        c = spanEnd + 1;
    }
    int columns = 0;
    for (int c = 0; c <= last; ++c)
        columns += want[std::size_t(c)];
    const int bar = MSGrid1->hasVScroll() ? MSGrid1->verticalScrollBar()->sizeHint().width() : 0;
    const int needed = columns + 2 * MSGrid1->frameWidth() + bar;
    if (needed > MSGrid1->width())
        growWindow(needed - MSGrid1->width());
    // Where the screen allows no more, the name column gives way, then the
    // class column, never below their headers: a long name loses its end, a
    // bib, result, place or points text nothing.
    int over = needed - MSGrid1->width();
    for (const std::size_t c : {std::size_t(4), std::size_t(2)}) {
        const int cut = std::clamp(over, 0, want[c] - laidWidths_[c]);
        want[c] -= cut;
        over -= cut;
    }
    for (int c = first; c <= last; ++c)
        if (MSGrid1->colWidth(c) != want[std::size_t(c)])
            MSGrid1->setColWidth(c, want[std::size_t(c)]);
}

void cjinput::growWindow(int wanted)
{
    const QRect area = kz::ui::detail::availableArea(*this);
    const QMargins frame = kz::ui::detail::frameMargins(*this);
    const int room = area.width() - frame.left() - frame.right() - width();
    const int by = std::clamp(wanted, 0, std::max(0, room));
    if (by == 0)
        return;
    setFixedSize(width() + by, height());
    MSGrid1->resize(MSGrid1->width() + by, MSGrid1->height());
    for (QWidget *right : std::initializer_list<QWidget *>{Command1, Command2, Command3, Command4, Command5, Frame1, Frame2})
        right->move(right->x() + by, right->y());
    // The busy picture stays over the grid's middle.
    Picture1->move(Picture1->x() + by / 2, Picture1->y());
    // On screen: grown on both sides of its middle, then kept within the
    // free area (a window not yet shown is placed as it shows).
    if (isVisible()) {
        move(x() - by / 2, y());
        kz::ui::prepareWindow(*this);
    }
}

void cjinput::Combo4_Click()
{
    const int i = chosen();
    if (!jiuxu || i < 0)
        return;
    MSGrid1->setRedraw(false);
    const Params &p = bscs[std::size_t(i)];
    auto &d = Module1::db();
    if (Combo2->currentIndex() == 2) {
        MSGrid1->setRows(1);
        showFill(combinedRows(d, Module1::ydhid, p[RoundId], p[CombinedId], bsdw[std::size_t(i)]));
    } else {
        std::optional<ComponentFormula> formula;
        if (p[CombinedId] > 0) {
            formula = componentFormula(d, Module1::ydhid, p[RoundId]);
            if (!formula) {
                // The component's catalogue event is gone: say so and show
                // nothing rather than wrong points.
                MSGrid1->setRows(1);
                MSGrid1->setRedraw(true);
                kz::ui::message(QStringLiteral("错误号：0055！"));
                return;
            }
        }
        const auto rows = heatRows(d, Module1::ydhid, p[RoundId], Combo4->currentIndex() + 1, p[EntryForm],
                                   bsdw[std::size_t(i)], formula);
        MSGrid1->setRows(1);
        showFill(rows);
    }
    MSGrid1->setRedraw(true);
}
