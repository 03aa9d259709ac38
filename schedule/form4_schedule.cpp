// The schedule page's commands: placing rounds (">"), removing them ("<") and
// finishing the schedule ("开始自动分组分道"), with the procedures they use.
#include "schedule/form4.h"

#include "core/athletewriter.h"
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

#include <QComboBox>
#include <QRadioButton>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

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
//
// ">" asks every question first, with no write open (another program, the
// web registration server among them, may write meanwhile), and then writes
// the whole block in one transaction. Later rows of a block see what earlier
// rows will do (a cancelled competition is gone, a placed component gives its
// combined event a round, a dropped preliminary makes the final direct), so
// the questions are the ones the rows ask one after another. Inside the
// transaction each row's data is read again: when another program changed
// what a question or its answer rested on, nothing is written.

namespace {

// What one row of a ">" block reads before it is placed.
struct PlaceFacts {
    std::optional<kz::schedule::CompetitionRef> competition;
    QString entrants;    // "12人"
    int count = 0;       // its number
    bool thin = false;   // the cancel offer applies
    bool direct = false; // the direct-final offer applies

    bool operator==(const PlaceFacts &) const = default;
};

// What the rows before this one in the block will have done.
struct BlockSoFar {
    std::set<int> gone;                            // competitions cancelled
    std::set<std::pair<int, int>> goneCombined;    // (group, combined) cancelled
    std::set<std::pair<int, int>> combinedPlaced;  // (group, combined) given a round
};

struct PlaceStep {
    enum class Kind { Skip, Place, Cancel, CancelCombined, DirectFinal } kind = Kind::Skip;
    kz::schedule::WaitingItem item;
    PlaceFacts facts;
    QStringList results;  // the results the user agreed to lose
    bool finalWaiting = false;
};

// Another program changed the data a question rested on.
struct ChangedMeanwhile {};

QString changedMeanwhileText()
{
    return QStringLiteral("数据已被其他程序修改，本次操作未执行，请重新操作！");
}

// The row's facts: with the desktop's own boxes for odd entrant texts while
// asking (soFar given), silently inside the transaction, where the data file
// already holds what the earlier rows did.
PlaceFacts placeFacts(const kz::schedule::WaitingItem &item, const BlockSoFar *soFar)
{
    using namespace kz::schedule;
    auto &d = Module1::db();
    const int meet = Module1::ydhid;
    PlaceFacts f;
    kz::Problems ignored;
    f.entrants = soFar ? Module1::getluqurs(item.competition, item.type)
                       : kz::entrants::getluqurs(d, meet, item.competition, item.type, ignored);
    QString text = f.entrants;
    f.count = soFar ? Module1::headnum(text) : Module1::headnum(text, ignored);
    const int j = f.count;
    f.competition = findCompetition(d, meet, item.competition);
    if (f.competition && soFar &&
        (soFar->gone.count(f.competition->id) > 0 ||
         (f.competition->combined > 0 &&
          soFar->goneCombined.count({f.competition->group, f.competition->combined}) > 0)))
        f.competition.reset();
    if (!f.competition)
        return f;
    const auto &c = *f.competition;
    const bool combinedRound =
        c.combined > 0 && (combinedHasRound(d, meet, c.group, c.combined) ||
                           (soFar && soFar->combinedPlaced.count({c.group, c.combined}) > 0));
    f.thin = j < 3 && (c.combined <= 0 || !combinedRound);
    QString qualifiers = item.qualifiers;
    f.direct = item.type == QLatin1String("1") && Module1::headnum(qualifiers, ignored) >= j;
    return f;
}

// The final of competition s waiting in list g becomes a direct final there;
// whether it waited. (The data file's part, dropPreliminaries, is written
// with the rest of the block.)
bool markFinalDirect(FlexGrid *g, const QString &s)
{
    using kz::schedule::waiting::Column;
    for (int r = 1; r < g->rows(); ++r)
        if (Module1::numericValue(g->textMatrix(r, Column::Type)) == 2 && g->textMatrix(r, Column::Competition) == s) {
            g->setTextMatrix(r, Column::Type, QStringLiteral("3"));
            return true;
        }
    return false;
}

// One row's questions, asked with no write open; what the row will do.
PlaceStep planPlacing(FlexGrid *waiting, int row, BlockSoFar &soFar)
{
    using namespace kz::schedule;
    auto &d = Module1::db();
    const int meet = Module1::ydhid;
    PlaceStep step;
    step.item = WaitingItem::fromCells(rowCells(waiting, row));
    const WaitingItem &item = step.item;
    step.facts = placeFacts(item, &soFar);
    if (!step.facts.competition)
        return step;  // gone with an earlier row of this command
    const CompetitionRef competition = *step.facts.competition;
    const QString &t = step.facts.entrants;
    const int j = step.facts.count;

    if (step.facts.thin) {
        const QString text = item.label.chopped(std::min<qsizetype>(2, item.label.size())) +
                             (j > 0 ? QStringLiteral("只有") + t + QStringLiteral("报名") : QStringLiteral("无人报名")) +
                             QStringLiteral("，建议取消该比赛！\n\n是否取消该比赛？");
        if (kz::ui::askYesNo(text, QStringLiteral("报名人数过少，建议取消该比赛！"), false)) {
            if (competition.combined <= 0) {
                step.results = competitionResults(d, meet, competition.id);
                if (!allowResultsLoss(step.results))
                    step.kind = PlaceStep::Kind::Skip;
                else {
                    step.kind = PlaceStep::Kind::Cancel;
                    soFar.gone.insert(competition.id);
                }
                return step;
            }
            if (kz::ui::askYesNo(QStringLiteral("该项目为全能分项，此操作将把该全能比赛的所有分项比赛全部删除，是否继续？"),
                                 QString(), false)) {
                step.results = combinedResults(d, meet, competition.group, competition.combined);
                if (!allowResultsLoss(step.results))
                    step.kind = PlaceStep::Kind::Skip;
                else {
                    step.kind = PlaceStep::Kind::CancelCombined;
                    soFar.goneCombined.insert({competition.group, competition.combined});
                }
                return step;
            }
        }
    }

    if (item.type == QLatin1String("1")) {
        QString qualifiers = item.qualifiers;
        Module1::headnum(qualifiers);  // its box where the offer is weighed
    }
    if (step.facts.direct) {
        const QString text = item.label + QStringLiteral("只有") + t +
                             QStringLiteral("参加比赛,可以直接进行决赛！\n\n是否将该项目取消预赛，直接决赛？");
        if (kz::ui::askYesNo(text, QStringLiteral("报名人数偏少，建议直接决赛！"), false)) {
            step.kind = PlaceStep::Kind::DirectFinal;
            step.finalWaiting = markFinalDirect(waiting, item.competition);
            return step;
        }
    }

    step.kind = PlaceStep::Kind::Place;
    if (competition.combined > 0)
        soFar.combinedPlaced.insert({competition.group, competition.combined});
    return step;
}

// The rounds that ">" left waiting because they would start past 23:59 of
// the session's day.
QString pastMidnightText(const QStringList &rounds, const QString &session)
{
    return QStringLiteral("以下比赛若安排在") + session + QStringLiteral("，将在当天24:00以后才开始，因此未安排：\n\n") +
           rounds.join(QLatin1Char('\n')) + QStringLiteral("\n\n比赛不能跨过午夜，请把它们安排到其他时段。");
}

}  // namespace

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

    QStringList notices;
    QStringList pastMidnight;  // rounds left waiting: they would start past 23:59
    try {
        std::vector<PlaceStep> steps;
        BlockSoFar soFar;
        for (int r = block->first; r <= block->second; ++r)
            steps.push_back(planPlacing(g, r, soFar));

        auto &d = Module1::db();
        const int meet = Module1::ydhid;
        kz::db::Transaction command(d);
        for (const PlaceStep &step : steps) {
            if (step.kind == PlaceStep::Kind::Skip)
                continue;
            if (placeFacts(step.item, nullptr) != step.facts)
                throw ChangedMeanwhile{};
            const auto &c = *step.facts.competition;
            switch (step.kind) {
            case PlaceStep::Kind::Cancel:
                if (kz::schedule::competitionResults(d, meet, c.id) != step.results)
                    throw ChangedMeanwhile{};
                delbc99(step.item.competition);
                break;
            case PlaceStep::Kind::CancelCombined:
                if (kz::schedule::combinedResults(d, meet, c.group, c.combined) != step.results)
                    throw ChangedMeanwhile{};
                delqnbc(c.group, c.combined);
                break;
            case PlaceStep::Kind::DirectFinal:
                if (kz::schedule::dropPreliminaries(d, meet, c.id, step.finalWaiting) ==
                    kz::schedule::Dropped::PlacedFinalTurned)
                    notices << QStringLiteral(
                        "您事先设置了该比赛的决赛时间，由于该比赛预赛被取消，此前设置的决赛也被自动改成直决赛！");
                break;
            case PlaceStep::Kind::Place: {
                const auto placed = kz::schedule::placeRound(d, meet, step.item, step.facts.entrants, session());
                if (placed.badId)
                    notices << QStringLiteral("发现错误，错误号：077，请联系开发者!");
                if (placed.pastMidnight)
                    pastMidnight << step.item.label;
                break;
            }
            case PlaceStep::Kind::Skip:
                break;
            }
        }
        command.commit();
        if (!pastMidnight.isEmpty())
            notices << pastMidnightText(pastMidnight, Combo3->currentText());
        for (const QString &notice : notices)
            kz::ui::message(notice);
    } catch (const ChangedMeanwhile &) {
        kz::ui::message(changedMeanwhileText());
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

int Form4::delbc99(const QString &s)
{
    if (Module1::isNumericText(s))
        kz::athletewriter::deleteCompetition(Module1::db(), Module1::ydhid, idOf(s));
    return 0;
}

void Form4::delqnbc(int jsz9, int qnnu9) { kz::athletewriter::deleteCombined(Module1::db(), Module1::ydhid, jsz9, qnnu9); }

QString Form4::kstimestr(int sj) { return kz::schedule::sessionStart(Module1::db(), Module1::ydhid, sj); }

QString Form4::shijianadd(const QString &s1, int dn)
{
    const auto start = kz::schedule::newRoundStart(Module1::db(), Module1::ydhid, s1, dn);
    if (start.badId)
        kz::ui::message(QStringLiteral("发现错误，错误号：077，请联系开发者!"));
    return start.time;
}

// --- removing ------------------------------------------------------------------------
//
// "<" likewise asks first and writes the rounds it may take out in one
// transaction; a round whose heats or results changed meanwhile stops it.

namespace {

struct RemoveStep {
    QStringList cells;
    int round = 0;
    kz::schedule::RoundContents contents;
};

// The round's questions; nothing when the user keeps it (which ends the command).
std::optional<RemoveStep> planRemoving(const FlexGrid *scheduledGrid, int row)
{
    using namespace kz::schedule;
    RemoveStep step;
    step.cells = rowCells(scheduledGrid, row);
    step.round = idOf(step.cells.value(scheduled::Round));
    const QString label = step.cells.value(scheduled::Label);
    step.contents = roundContents(Module1::db(), Module1::ydhid, step.round);
    if (step.contents.heats) {
        if (!kz::ui::askYesNo(QStringLiteral("“") + label +
                                  QStringLiteral("”已经为参赛运动员分好道次，继续操作将删除该比赛的分组分道信息，"
                                                 "再次生成时会与原来的信息不一样，是否真的要删除该比赛的学生分组分道信息？"),
                              QStringLiteral("警告"), false))
            return std::nullopt;
        if (step.contents.results && !allowResultsLoss({label}))
            return std::nullopt;
    }
    return step;
}

}  // namespace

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
    std::vector<RemoveStep> steps;
    bool failed = false;
    try {
        for (int r = block->first; r <= block->second; ++r) {
            auto step = planRemoving(MSFlexGrid1, r);
            if (!step)
                break;
            steps.push_back(std::move(*step));
        }
        auto &d = Module1::db();
        kz::db::Transaction command(d);
        for (const RemoveStep &step : steps) {
            const auto now = kz::schedule::roundContents(d, Module1::ydhid, step.round);
            if (now.heats != step.contents.heats || now.results != step.contents.results)
                throw ChangedMeanwhile{};
            kz::schedule::removeRound(d, Module1::ydhid, step.round);
        }
        command.commit();
    } catch (const ChangedMeanwhile &) {
        kz::ui::message(changedMeanwhileText());
        failed = true;
    } catch (const kz::db::Error &e) {
        kz::ui::message(e.message());
        failed = true;
    }

    if (failed) {
        runListTask(1);
    } else {
        FlexGrid *g = MSFlexGrid2[k];
        for (const RemoveStep &step : steps)
            g->addItem(kz::schedule::waitingFromScheduled(step.cells).join(QLatin1Char('\t')));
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
