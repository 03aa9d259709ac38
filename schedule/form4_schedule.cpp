// The schedule page's commands: placing rounds (">"), removing them ("<") and
// finishing the schedule ("开始自动分组分道"), with the procedures they use.
#include "schedule/form4.h"

#include "core/meets.h"
#include "desktop/entrants.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "desktop/numtext.h"
#include "platform/db/db.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "schedule/starttime.h"

#include <QRadioButton>

#include <algorithm>

namespace {

using kz::ui::FlexGrid;

QStringList rowCells(const FlexGrid *g, int r)
{
    QStringList cells;
    for (int c = 0; c < g->cols(); ++c)
        cells << g->textMatrix(r, c);
    return cells;
}

// The data rows of the block between the current row and the other end of
// the selection, top first; nothing when the current row is no data row.
std::optional<std::pair<int, int>> selectedBlock(const FlexGrid *g)
{
    const int last = g->rows() - 1;
    const int current = g->row();
    if (current < 1 || current > last)
        return std::nullopt;
    const int other = std::clamp(g->rowSel(), 1, last);
    return std::make_pair(std::min(current, other), std::max(current, other));
}

int idOf(const QString &text) { return static_cast<int>(Module1::numericValue(text)); }

// Results are never deleted without the user's word: names the rounds that
// hold them and asks, No being the default.
bool allowResultsLoss(const QStringList &rounds)
{
    if (rounds.isEmpty())
        return true;
    return kz::ui::askYesNo(QStringLiteral("下列比赛已有比赛成绩，继续操作将删除这些成绩：\n") +
                                rounds.join(QLatin1Char('\n')) + QStringLiteral("\n\n真的要删除嘛？"),
                            QStringLiteral("警告"), false);
}

}  // namespace

bool Form4::refuseClosedMeet()
{
    if (!Module1::ydhclosed)
        return false;
    kz::ui::message(kz::meets::closedMeetText());
    return true;
}

// --- placing ------------------------------------------------------------------------

void Form4::Command3_Click()
{
    const int k = Option1[0]->isChecked() ? 0 : 1;
    FlexGrid *g = MSFlexGrid2[k];
    const auto block = selectedBlock(g);
    if (!block) {
        kz::ui::message(QStringLiteral("请在左侧表格中用拖动操作，选中一组比赛项目"));
        return;
    }
    if (refuseClosedMeet())
        return;
    try {
        kz::db::Transaction command(Module1::db());
        for (int r = block->first; r <= block->second; ++r)
            placeRow(k, r);
        command.commit();
    } catch (const kz::db::Error &e) {
        kz::ui::message(e.message());
    }

    runListTask(1);
    if (MSFlexGrid2[0]->rows() > 1 || MSFlexGrid2[1]->rows() > 1)
        Module1::rczt = 1;
    setKindCaptions(CaptionMoment::Placed);
    if (g->rows() > 1) {
        g->setTopRow(std::min(block->first, g->rows() - 1));
        g->setRow(0);
    }
    g->setFocus();
}

bool Form4::placeRow(int k, int row)
{
    using namespace kz::schedule;
    auto &d = Module1::db();
    const int meet = Module1::ydhid;
    const WaitingItem item = WaitingItem::fromCells(rowCells(MSFlexGrid2[k], row));
    const QString t = Module1::getluqurs(item.competition, item.type);
    QString count = t;
    const int j = Module1::headnum(count);
    const auto competition = findCompetition(d, meet, item.competition);
    if (!competition)
        return false;  // gone with an earlier row of this command

    if (j < 3 && (competition->combined <= 0 || !combinedHasRound(d, meet, competition->group, competition->combined))) {
        const QString text = item.label.chopped(std::min<qsizetype>(2, item.label.size())) +
                             (j > 0 ? QStringLiteral("只有") + t + QStringLiteral("报名") : QStringLiteral("无人报名")) +
                             QStringLiteral("，建议取消该比赛！\n\n是否取消该比赛？");
        if (kz::ui::askYesNo(text, QStringLiteral("报名人数过少，建议取消该比赛！"), false)) {
            if (competition->combined <= 0) {
                if (!allowResultsLoss(competitionResults(d, meet, competition->id)))
                    return false;
                delbc99(item.competition);
                return false;
            }
            if (kz::ui::askYesNo(QStringLiteral("该项目为全能分项，此操作将把该全能比赛的所有分项比赛全部删除，是否继续？"),
                                 QString(), false)) {
                if (!allowResultsLoss(combinedResults(d, meet, competition->group, competition->combined)))
                    return false;
                delqnbc(competition->group, competition->combined);
                return false;
            }
        }
    }

    QString qualifiers = item.qualifiers;
    if (item.type == QLatin1String("1") && Module1::headnum(qualifiers) >= j) {
        const QString text = item.label + QStringLiteral("只有") + t +
                             QStringLiteral("参加比赛,可以直接进行决赛！\n\n是否将该项目取消预赛，直接决赛？");
        if (kz::ui::askYesNo(text, QStringLiteral("报名人数偏少，建议直接决赛！"), false)) {
            gzj(item.competition, k);
            return false;
        }
    }

    const Placed placed = placeRound(d, meet, item, t, session());
    if (placed.badId)
        kz::ui::message(QStringLiteral("发现错误，错误号：077，请联系开发者!"));
    return true;
}

int Form4::delbc99(const QString &s)
{
    if (Module1::isNumericText(s))
        kz::schedule::deleteCompetition(Module1::db(), Module1::ydhid, idOf(s));
    return 0;
}

void Form4::delqnbc(int jsz9, int qnnu9) { kz::schedule::deleteCombined(Module1::db(), Module1::ydhid, jsz9, qnnu9); }

bool Form4::gzj(const QString &s, int gn)
{
    using kz::schedule::waiting::Column;
    if (!Module1::isNumericText(s))
        return false;
    FlexGrid *g = MSFlexGrid2[gn];
    int found = 0;
    for (int r = 1; r < g->rows() && found == 0; ++r)
        if (Module1::numericValue(g->textMatrix(r, Column::Type)) == 2 && g->textMatrix(r, Column::Competition) == s)
            found = r;
    const auto dropped = kz::schedule::dropPreliminaries(Module1::db(), Module1::ydhid, idOf(s), found > 0);
    if (found > 0) {
        g->setTextMatrix(found, Column::Type, QStringLiteral("3"));
        return true;
    }
    if (dropped == kz::schedule::Dropped::PlacedFinalTurned)
        kz::ui::message(QStringLiteral("您事先设置了该比赛的决赛时间，由于该比赛预赛被取消，此前设置的决赛也被自动改成直决赛！"));
    return false;
}

QString Form4::kstimestr(int sj) { return kz::schedule::sessionStart(Module1::db(), Module1::ydhid, sj); }

QString Form4::shijianadd(const QString &s1, int dn)
{
    const auto start = kz::schedule::newRoundStart(Module1::db(), Module1::ydhid, s1, dn);
    if (start.badId)
        kz::ui::message(QStringLiteral("发现错误，错误号：077，请联系开发者!"));
    return start.time;
}

// --- removing ------------------------------------------------------------------------

void Form4::Command4_Click()
{
    const int k = Option1[0]->isChecked() ? 0 : 1;
    const auto block = selectedBlock(MSFlexGrid1);
    if (!block) {
        kz::ui::message(QStringLiteral("请在右边表格中选择需要删除的比赛项目!"));
        return;
    }
    if (refuseClosedMeet())
        return;
    bool failed = false;
    try {
        kz::db::Transaction command(Module1::db());
        for (int r = block->first; r <= block->second; ++r)
            if (!removeRow(r, k))
                break;
        command.commit();
    } catch (const kz::db::Error &e) {
        kz::ui::message(e.message());
        failed = true;
    }

    if (failed) {
        runListTask(1);  // the waiting grid got rows the data file did not keep
    } else {
        FlexGrid *g = MSFlexGrid2[k];
        std::vector<QStringList> rows;
        for (int r = 1; r < g->rows(); ++r)
            rows.push_back(rowCells(g, r));
        kz::schedule::sortWaiting(rows);
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < g->cols(); ++c)
                g->setTextMatrix(r + 1, c, rows[r].value(c));
        runListTask(2);
    }
    if (MSFlexGrid2[0]->rows() > 1 || MSFlexGrid2[1]->rows() > 1)
        Module1::rczt = 1;
    setKindCaptions(CaptionMoment::Removed);
}

bool Form4::removeRow(int row, int k)
{
    using namespace kz::schedule;
    auto &d = Module1::db();
    const QStringList cells = rowCells(MSFlexGrid1, row);
    const int round = idOf(cells.value(scheduled::Round));
    const QString label = cells.value(scheduled::Label);
    const RoundContents contents = roundContents(d, Module1::ydhid, round);
    if (contents.heats) {
        if (!kz::ui::askYesNo(QStringLiteral("“") + label +
                                  QStringLiteral("”已经为参赛运动员分好道次，继续操作将删除该比赛的分组分道信息，"
                                                 "再次生成时会与原来的信息不一样，是否真的要删除该比赛的学生分组分道信息？"),
                              QStringLiteral("警告"), false))
            return false;
        if (contents.results && !allowResultsLoss({label}))
            return false;
    }
    removeRound(d, Module1::ydhid, round);
    MSFlexGrid2[k]->addItem(waitingFromScheduled(cells).join(QLatin1Char('\t')));
    return true;
}

// --- finishing ----------------------------------------------------------------------

void Form4::Command2_Click()
{
    const int field = MSFlexGrid2[0]->rows() - 1;
    const int track = MSFlexGrid2[1]->rows() - 1;
    if (field == 0 && track == 0) {
        if (refuseClosedMeet())
            return;
        Module1::rczt = 2;
        Module1::runDraw();
        Frame2->hide();
        Frame5->show();
        setWindowTitle(QStringLiteral("表册输出"));
        return;
    }
    const int k = track > 0 ? 1 : 0;
    kz::ui::message(QStringLiteral("还有") + QString::number(k == 1 ? track : field) +
                    (k == 1 ? QStringLiteral("项径赛比赛项目未安排！") : QStringLiteral("项田赛比赛项目未安排！")));
    Option1[k]->setChecked(true);
}
