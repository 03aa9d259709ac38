// The result grid's fill: the chosen heat, or a combined event's totals.
#include "competition/cjinput.h"

#include "competition/heatgrid.h"
#include "desktop/globals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QFontMetrics>

#include <algorithm>

using namespace kz::competition;

void cjinput::showFill(const std::vector<GridRow> &rows)
{
    MSGrid1->setRows(1 + int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        MSGrid1->setCellFontBold(r + 1, 0, true);
        const GridRow &g = rows[std::size_t(r)];
        for (int c = 0; c < 12; ++c)
            MSGrid1->setTextMatrix(r + 1, c, g[std::size_t(c)]);
    }
    if (!rows.empty()) {
        // The unit column fits its text; the class and name columns are
        // never narrower than their longest text, so no name is cut.
        const QFontMetrics metrics(MSGrid1->font());
        const int pad = kz::ui::FlexGrid::twipsToPixels(100);
        MSGrid1->setColWidth(6, metrics.horizontalAdvance(rows.front()[6]) + pad);
        for (int c : {2, 4}) {
            int widest = nameWidths_[std::size_t(c == 2 ? 0 : 1)];
            for (const GridRow &g : rows)
                widest = std::max(widest, metrics.horizontalAdvance(g[std::size_t(c)]) + 2 * pad);
            MSGrid1->setColWidth(c, widest);
        }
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
