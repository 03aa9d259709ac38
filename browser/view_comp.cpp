// Mode 2 of the meet browser: the current meet's competitions, stepping
// their settings with the spinner, adding and deleting competitions.
#include "browser/competitions.h"
#include "browser/view.h"
#include "browser/viewparts.h"

#include "core/meets.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

using kz::desktop::guarded;
using kz::ui::FlexGrid;
using namespace kz::browser;
using namespace kz::browser::parts;

namespace {

struct CompCaption {
    const char *text;
    int width;
};
// Indexed by grid column, with the tick column first. The last three entries have no caption and
// width 0: those columns take no room, yet their texts can still be read through textMatrix.
const CompCaption competitionCaptions[CompetitionColumns] = {
    {" ", 300},          {"比赛项目", 2400}, {"竞赛组", 2400}, {"允许预决", 550},         {"预赛录取", 550},
    {"决赛取名次", 750}, {"减一录取", 550},  {"分组分道及比赛场地", 2700}, {"分制", 750}, {"分值倍数", 550},
    {"", 0},             {"", 0},            {"", 0}};

// Whether the current meet may be changed here; says so when not.
bool writable()
{
    // Asks about the current meet in Module1::ydhid. The add and delete handlers call this before
    // they change anything.
    if (!kz::meets::meetClosed(Module1::db(), Module1::ydhid))
        return true;
    kz::ui::message(kz::meets::closedMeetText());
    return false;
}

}  // namespace

void view::buildCompetitionBar()
{
    Frame3 = bar(this);
    auto make = [this](const QString &text, int left) { return button(Frame3, text, left, 240, 1215, 375); };
    Command3 = make(QStringLiteral("删除项目"), 360);
    Command2 = make(QStringLiteral("增加项目"), 1920);
    Command4 = make(QStringLiteral("关 闭"), 3480);
    Check1 = new QCheckBox(QStringLiteral("我想修改选中的运动会项目的设置"), Frame3);
    Check1->setGeometry(px(5160), px(360), px(3495), px(255));
    connect(Command3, &QPushButton::clicked, this, guarded([this] { Command3_Click(); }));
    connect(Command2, &QPushButton::clicked, this, guarded([this] { Command2_Click(); }));
    connect(Command4, &QPushButton::clicked, this, [this] { reject(); });
    // The clicked signal comes from the user's action and not from setChecked, so changing the box
    // in code would not bring up the message of Check1_Click.
    connect(Check1, &QCheckBox::clicked, this, guarded([this] { Check1_Click(); }));
}

void view::listbc(int meet)
{
    FlexGrid *g = MSFlexGrid1;
    clearGrid(CompetitionColumns);
    g->setTickColumn(true);
    // Four-character captions in 550 twips take two lines, and so may a long
    // venue text: texts wrap, and a row grows where its lines need more room
    // than it has (the header's 450 twips hold two lines of small fonts only).
    g->setWordWrap(true);
    for (int c = 0; c < CompetitionColumns; ++c) {
        g->setTextMatrix(0, c, QString::fromUtf8(competitionCaptions[c].text));
        g->setColWidth(c, px(competitionCaptions[c].width));
    }
    // Measured only now, because the height of wrapped captions depends on the column widths set
    // in the loop above.
    g->setRowHeight(0, std::max(px(450), g->textHeight(0)));
    const auto rows = listCompetitions(Module1::db(), meet);
    g->setRows(2 + static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = 2 + static_cast<int>(i);
        // Column 0 is left to the tick, so the text at index 0 of a row is not shown. Each row
        // must hold at least CompetitionColumns texts.
        for (int c = 1; c < CompetitionColumns; ++c)
            g->setTextMatrix(r, c, rows[i][c]);
        // Must follow the texts of the row, since the height is measured from them.
        fitRowToText(r);
    }
    g->setRedraw(true);
}

// Only ever raises the height: a row whose text becomes shorter keeps its room until listbc fills
// the grid anew.
void view::fitRowToText(int r)
{
    FlexGrid *g = MSFlexGrid1;
    if (const int need = g->textHeight(r); need > g->rowHeight(r))
        g->setRowHeight(r, need);
}

void view::Check1_Click()
{
    // Hidden on ticking and unticking alike. After ticking, a cell has to be chosen again before
    // placeSpinner shows the spinner there.
    VScroll1->hide();
    if (Check1->isChecked())
        kz::ui::message(QStringLiteral("为防止误操作，除了勾选此处之外，您还必须在表格第一列勾选您想修改的运动会项目，"
                                       "这样才可以修改。\r\n可修改项有：预赛录取、决赛录取、分组分道、分制、分值倍数。"));
}

// Steps the cell remembered in spinRow_ and spinCol_, not the grid's current one. The grid is
// changed only after stepSetting reports Saved, so a refused step leaves the old text standing.
void view::VScroll1_Change(int step)
{
    FlexGrid *g = MSFlexGrid1;
    const int r = spinRow_;
    const int c = spinCol_;
    if (r < 2 || r >= g->rows() || !isStepColumn(c))
        return;
    const auto outcome = stepSetting(Module1::db(), Module1::ydhid, g->textMatrix(r, ColId).toInt(), c,
                                     g->textMatrix(r, c), step);
    switch (outcome.kind) {
    case StepOutcome::Kind::Closed:
        kz::ui::message(kz::meets::closedMeetText());
        return;
    case StepOutcome::Kind::NotFound:
        kz::ui::message(QStringLiteral("错误号434"));
        return;
    case StepOutcome::Kind::Saved:
        break;
    }
    // A spread setting holds for more than one competition: the rows that agree with row r in both
    // ColCompGroup and ColCombined get the new text. Row r matches itself and so needs no extra
    // write.
    if (outcome.spread) {
        for (int row = 2; row < g->rows(); ++row)
            if (g->textMatrix(row, ColCompGroup) == g->textMatrix(r, ColCompGroup) &&
                g->textMatrix(row, ColCombined) == g->textMatrix(r, ColCombined)) {
                g->setTextMatrix(row, c, outcome.text);
                fitRowToText(row);
            }
    } else {
        g->setTextMatrix(r, c, outcome.text);
        fitRowToText(r);
    }
}

void view::Command2_Click()
{
    if (!writable())
        return;
    kz::launch::open(kz::launch::launchers().addCompetition, this);
    // The list is read again whatever came of the call, and clearGrid hides the spinner on the
    // way.
    listbc(Module1::ydhid);
}

void view::Command3_Click()
{
    FlexGrid *g = MSFlexGrid1;
    bool any = false;
    // Looks for a tick first, so the message about a closed meet appears only when there is
    // something to delete.
    for (int r = 2; r < g->rows(); ++r)
        any = any || g->isTicked(r);
    if (any && !writable())
        return;
    for (int r = 2; r < g->rows(); ++r) {
        if (!g->isTicked(r))
            continue;
        // A No passes on to the next ticked row.
        if (!kz::ui::askYesNo(deleteCompetitionQuestion(g->textMatrix(r, ColGroup), g->textMatrix(r, ColEvent))))
            continue;
        // A value other than 0 marks a combined competition. Its deletion takes the parts along,
        // hence the second question.
        if (g->textMatrix(r, ColCombined) != QLatin1String("0") &&
            !kz::ui::askYesNo(QStringLiteral("此项操作将删除该全能比赛的所有分项比赛，是否继续？"), QString(), false))
            return;
        // The grid keeps its rows during the loop, so r still points at the right competition
        // after earlier deletions; listbc removes the deleted ones at the end.
        const auto outcome = deleteCompetition(Module1::db(), Module1::ydhid, g->textMatrix(r, ColId).toInt());
        switch (outcome.kind) {
        case DeleteOutcome::Kind::Closed:
            kz::ui::message(kz::meets::closedMeetText());
            return;
        case DeleteOutcome::Kind::HasEntries:
            kz::ui::message(QStringLiteral("不能删除已经有运动员报名的运动会项目。"));
            // Entries protect this competition only, and the loop goes on with the next row.
            continue;
        case DeleteOutcome::Kind::Deleted:
            kz::ui::message(QStringLiteral("删除完成！"));
            // Leaves the switch, not the loop.
            break;
        }
    }
    listbc(Module1::ydhid);
}
