// The schedule page's lists: running the list tasks and filling the grids
// from the rows they give back, and the kind options' captions.
#include "schedule/form4.h"

#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "platform/ui/flexgrid.h"
#include "schedule/lists.h"
#include "schedule/tasks.h"

#include <QRadioButton>

// Fetches the schedule page's lists and puts them into the grids. A request carries the database,
// the meet, the kind and the session as the page shows them at that moment; task 1 returns waiting
// and scheduled rows, any other code runs the task for scheduled rows alone. setKindCaptions then
// counts what the waiting grids hold, so it must follow a fill.
void Form4::runListTask(int code)
{
    kz::db::Database *d = Module1::hasDb() ? &Module1::db() : nullptr;
    const kz::schedule::ListRequest request{d, Module1::ydhid, kind(), session()};
    if (code == kz::schedule::ListsTask::code)
        showLists(Module1::runTask<kz::schedule::ListsTask>(request));
    else
        showScheduled(Module1::runTask<kz::schedule::ScheduledListTask>(request).rows);
}

void Form4::showLists(const kz::task::OutputOf<kz::schedule::ListsTask> &output)
{
    // Without a value the waiting grids keep their rows and visibility; the scheduled grid is
    // replaced either way.
    if (const auto &lists = output.value) {
        showWaiting(0, lists->field);
        showWaiting(1, lists->track);
        // kind() counts from 1 and the grids from 0: track is kind 2, so grid 1 is shown and grid
        // 0 hidden.
        const int k = kind() - 1;
        MSFlexGrid2[k]->show();
        MSFlexGrid2[1 - k]->hide();
    }
    showScheduled(output.rows);
}

namespace {

void fill(kz::ui::FlexGrid *g, const std::vector<QStringList> &rows)
{
    g->setRedraw(false);
    // Cutting back to the header first discards the old data rows, so no earlier text remains in
    // cells the new rows leave unset.
    g->setRows(1);
    // Row 0 is the header, so three data rows make four grid rows and rows[0] lands in row 1.
    // Surplus cells are dropped and missing ones stay blank.
    g->setRows(1 + static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < g->cols() && c < rows[r].size(); ++c)
            g->setTextMatrix(r + 1, c, rows[r][c]);
    g->setRedraw(true);
}

}  // namespace

void Form4::showWaiting(int k, const std::vector<QStringList> &rows) { fill(MSFlexGrid2[k], rows); }

void Form4::showScheduled(const std::vector<QStringList> &rows)
{
    fill(MSFlexGrid1, rows);
    // An empty list shows no highlight, only a light focus rectangle.
    MSFlexGrid1->setHighLight(rows.empty() ? kz::ui::FlexGrid::HighLight::Never : kz::ui::FlexGrid::HighLight::Always);
    MSFlexGrid1->setFocusRect(rows.empty());
}

void Form4::setKindCaptions(CaptionMoment moment)
{
    const char *names[] = {"田赛", "径赛"};
    for (int i = 0; i < 2; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        // Leaves out the header row: a field grid of 4 rows gives 3 and the caption 田赛(剩3项未安排).
        const int n = MSFlexGrid2[i]->rows() - 1;
        QString text, tip;
        if (n > 0) {
            text = name + QStringLiteral("(剩") + QString::number(n) + QStringLiteral("项未安排)");
            tip = QStringLiteral("还剩") + QString::number(n) + QStringLiteral("项") + name + QStringLiteral("比赛项目未安排.");
        } else if (moment == CaptionMoment::Gate) {
            // The moment matters only for an empty list: the gate says 完成, while placing and
            // removing say 已全部安排.
            text = name + QStringLiteral("(完成)");
            tip = name + QStringLiteral("已全部安排.");
        } else {
            text = name + QStringLiteral("(已全部安排)");
            tip = moment == CaptionMoment::Placed ? QStringLiteral("所有") + name + QStringLiteral("项目已全部安排.")
                                                  : name + QStringLiteral("项目已全部安排.");
        }
        Option1[i]->setText(text);
        Option1[i]->setToolTip(tip);
    }
}
