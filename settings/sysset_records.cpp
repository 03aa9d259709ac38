// The records page of the settings window: its grid comes from the records
// grid task, its buttons reach the records code through the launcher table.
#include "settings/sysset.h"

#include "core/tasks/recordsgrid.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"

#include <algorithm>

void sysset::showjilu()
{
    const KeptView view = startGrid(1, false);
    // Until the records code is plugged in the page shows an empty grid.
    if (!kz::task::findTask<kz::task::RecordsGrid>())
        return;
    const auto out = Module1::runTask<kz::task::RecordsGrid>(kz::task::RecordsGridInput{&Module1::db()});
    kz::ui::FlexGrid *g = MSFlexGrid1;
    g->setRedraw(false);
    if (const auto &grid = out.value) {
        const int cols = std::max(1, static_cast<int>(grid->header.size()));
        g->setCols(cols);
        for (int c = 0; c < cols; ++c) {
            g->setTextMatrix(0, c, grid->header.value(c));
            g->setColAlignment(c, Qt::AlignCenter);
            g->setFixedAlignment(c, Qt::AlignCenter);
            // A group column is 260 twips a character of its header.
            const int twips = c == 0 ? 1500 : static_cast<int>(grid->header[c].toUcs4().size()) * 260;
            g->setColWidth(c, kz::ui::FlexGrid::twipsToPixels(twips));
        }
    }
    showRows(out.rows);
    // A column as wide as its longest record, so every value shows whole
    // ("12.30.05分" in a column of three characters' width).
    for (int c = 0; c < g->cols(); ++c)
        g->fitColWidth(c);
    g->setRedraw(true);
    if (g->cols() > 1 && g->rows() > 1) {
        g->setFixedCols(1);
        g->setCol(1);
    }
}

void sysset::recordsButton(kz::launch::RecordsAction action)
{
    VScroll1->hide();
    kz::ui::FlexGrid *g = MSFlexGrid1;
    kz::launch::RecordsCell cell;
    cell.row = std::max(g->row(), 0);
    cell.col = std::max(g->col(), 0);
    if (cell.row < g->rows() && cell.col < g->cols()) {
        cell.event = g->textMatrix(cell.row, 0);
        cell.header = g->textMatrix(0, cell.col);
        cell.text = g->textMatrix(cell.row, cell.col);
    }
    const kz::launch::RecordsReply reply = kz::launch::open(
        kz::launch::launchers().records, static_cast<QWidget *>(this), action, cell);
    switch (reply.grid) {
    case kz::launch::RecordsReply::Grid::SetCell:
        // The cell shows what was just done; the best record of the cell
        // shows again when the page is next filled.
        g->setTextMatrix(cell.row, cell.col, reply.cellText);
        g->fitColWidth(cell.col);
        break;
    case kz::launch::RecordsReply::Grid::Refill:
        showjilu();
        break;
    case kz::launch::RecordsReply::Grid::Unchanged:
        break;
    }
}

void sysset::Command12_Click() { recordsButton(kz::launch::RecordsAction::Details); }
void sysset::Command11_Click() { recordsButton(kz::launch::RecordsAction::Add); }
void sysset::Command6_Click() { recordsButton(kz::launch::RecordsAction::Delete); }
void sysset::Command24_Click() { recordsButton(kz::launch::RecordsAction::Export); }
void sysset::Command25_Click() { recordsButton(kz::launch::RecordsAction::Import); }
