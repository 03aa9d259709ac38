// Corrections to the shown heat: deleting, renaming, adding, replacing and
// redrawing. The window asks and tells; competition/corrections.h writes.
#include "competition/cjinput.h"

#include "competition/corrections.h"
#include "core/numtext.h"
#include "desktop/askname.h"
#include "desktop/globals.h"
#include "desktop/problems.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>

using namespace kz::competition;

namespace {

// "The athlete is already in this round, at heat h, lane l" for adding and
// replacing (replacing names him).
QString alreadyInText(const QString &name, const QString &bib, const kz::competition::Place &place)
{
    return QStringLiteral("该运动员") + name + QStringLiteral("(") + bib + QStringLiteral("号)已经参加该比赛，被安排在第") +
           QString::number(place.heat) + QStringLiteral("组第") + QString::number(place.lane) +
           QStringLiteral("道(位)。");
}

// Blanks inside the text go too, so "1 02" becomes "102". Callers measure the length after this,
// so blanks don't count towards the limit of ten.
QString noBlanks(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

const QString notFoundText = QStringLiteral(
    "未找到该运动员,如果这是一位还未报名或者还未分配号码的运动员的话,请到主界面的“报名管理”中添加该运动员，再进行本次操作。");

QString combinedLimitText(int limit, int count)
{
    return QStringLiteral("全能运动员只能参加") + QString::number(limit) + QStringLiteral("项比赛,该运动员已报") +
           QString::number(count) + QStringLiteral("项，不能再参加该比赛！");
}

// “甲” as a text names him.
QString quoted(const QString &who) { return QStringLiteral("“") + who + QStringLiteral("”"); }

// The athlete found by bib for an addition, and the new one of a
// replacement, as the words about him name him.
QString byBib(const QString &name, const QString &bib)
{
    return quoted(name + QStringLiteral("(") + bib + QStringLiteral("号)"));
}
QString addedWho(const QString &name, const QString &bib)
{
    return QStringLiteral("要添加的运动员") + byBib(name, bib);
}

// A ticked row left by a delete because its lane no longer holds it.
QString movedText(const QString &who, int lane)
{
    return quoted(who) + QStringLiteral("已不在第") + QString::number(lane) +
           QStringLiteral("道(位)（可能是在另一台电脑上被替换或重排了），没有按这一行删除任何人。表格将显示现在的情况。");
}

QString athleteLimitText(int count)
{
    return QStringLiteral("该运动员已参加") + QString::number(count) +
           QStringLiteral("项比赛，达到每人限报上限，不能再参加其他比赛！");
}

}  // namespace

// The gate of the four correction buttons. It must come before chosenFacts, which relies on the
// chosen index being valid.
bool cjinput::correctable() const
{
    // The combined view holds a group id where a round id stands.
    return !Module1::ydhclosed && chosen() >= 0 && Combo2->currentIndex() != 2;
}

// Needs a chosen competition: a negative chosen() would index far outside bscs.
RoundFacts cjinput::chosenFacts() const
{
    const Params &p = bscs[std::size_t(chosen())];
    return {p[RoundId], p[EntryForm], p[CombinedId]};
}

bool cjinput::ticked(int row) const { return MSGrid1->textMatrix(row, 0) == QStringLiteral("√"); }

// For an athlete whose stored data no longer match the row. After telling the user it reloads the
// heat, so the next attempt starts from present data.
void cjinput::notAsShown(const QString &who, bool gone)
{
    kz::ui::message(notAsShownText(who, gone));
    Combo4_Click();
}

// --- deleting ---------------------------------------------------------------

void cjinput::Command1_Click()
{
    // Row 0 is the header, so a single row means an empty heat.
    if (!correctable() || MSGrid1->rows() <= 1)
        return;
    const RoundFacts r = chosenFacts();
    const int heat = Combo4->currentIndex() + 1;
    // Entry form 1 is an individual entry. With any other form a row stands for a class, named in
    // column 2, and not for one athlete.
    const bool team = r.entryForm != 1;
    Deletion what;
    // The loop only collects; the database is changed by one deleteAthletes call after all
    // questions are answered. laneWho and componentWho grow in step with the lists in what, so an
    // index that comes back finds the right name.
    what.team = team;
    // Who each lane and component athlete is, for the words of one left.
    QStringList laneWho, componentWho;
    bool anyTicked = false;
    for (int row = 1; row < MSGrid1->rows(); ++row) {
        if (!ticked(row))
            continue;
        // Set before the questions, so a user who ticked a row and then answered No is not told to
        // tick one.
        anyTicked = true;
        const QString who = team ? MSGrid1->textMatrix(row, 2)
                                 : MSGrid1->textMatrix(row, 4) + QStringLiteral("(") + MSGrid1->textMatrix(row, 3) +
                                       QStringLiteral("号)");
        if (!kz::ui::askYesNo(QStringLiteral("真的要在“") + Combo3->currentText() + QStringLiteral("”比赛中删除“") + who +
                              QStringLiteral("”吗？")))
            continue;
        // Outside a combined event an athlete or class is removed by lane. A component of a
        // combined event takes the other path, where the athlete leaves all its components.
        if (r.combined < 1) {
            // A result in column 5 or a mark in column 10 each protect the row. Only this row is
            // skipped; the other ticked ones are still handled.
            if (!MSGrid1->textMatrix(row, 10).isEmpty() || !MSGrid1->textMatrix(row, 5).isEmpty()) {
                kz::ui::message(team ? QStringLiteral("不允许删除有比赛成绩的班级！")
                                     : QStringLiteral("不允许删除有比赛成绩的运动员！"));
                continue;
            }
            // The lane goes together with the athlete read from it, so the delete can tell that
            // the lane now holds someone else and report Kept::Moved.
            what.lanes.push_back({MSGrid1->textMatrix(row, 1).toInt(), listedAthlete(row)});
            laneWho << who;
            continue;
        }
        // A No here ends the asking but not the deletion: athletes accepted from earlier rows are
        // still removed below.
        if (!kz::ui::askYesNo(QStringLiteral("将在该全能比赛中的所有分项中删除该运动员，是否继续？")))
            break;
        const int athlete = int(listedAthlete(row).athlete.id);
        // Results typed in the components go with him: only on a plain Yes.
        if (hasComponentResults(Module1::db(), Module1::ydhid, r.round, r.combined, athlete) &&
            !kz::ui::askYesNo(QStringLiteral("该运动员在全能的分项中已有比赛成绩或违规弃权信息，删除后这些信息将一并删除，是否继续？"),
                              QString(), false))
            continue;
        // Recorded by athlete without a lane, because the deletion spans several components. That
        // is why the report below passes lane 0 for him.
        what.componentAthletes.push_back(listedAthlete(row));
        componentWho << who;
    }
    if (!anyTicked)
        kz::ui::message(QStringLiteral("请在左面表格第一列勾选需要删除的运动员！"));
    if (what.lanes.empty() && what.componentAthletes.empty())
        return;
    const Deleted done = deleteAthletes(Module1::db(), Module1::ydhid, r.round, heat, r.combined, what);
    const auto tell = [](const QString &who, Kept why, int lane) {
        kz::ui::message(why == Kept::Moved ? movedText(who, lane)
                                           : notAsShownText(quoted(who), why == Kept::Gone, true));
    };
    // Each kept entry carries its index in the submitted list, which leads back to both the name
    // and the lane.
    for (const auto &[i, why] : done.lanesKept)
        tell(laneWho[qsizetype(i)], why, what.lanes[i].lane);
    for (const auto &[i, why] : done.componentsKept)
        tell(componentWho[qsizetype(i)], why, 0);
    // Kept rows call for a reload as well: they were kept because the grid no longer matches the
    // database.
    if (done.removed > 0 || !done.lanesKept.empty() || !done.componentsKept.empty())
        Combo4_Click();
}

// --- renaming ---------------------------------------------------------------

void cjinput::MSGrid1_DblClick()
{
    // The result editor is holding a refused text and the focus, so the double click must not open
    // a name dialog over it.
    if (heldByPress_)
        return;
    const int row = MSGrid1->row();
    // Only the name column of an athlete row reacts.
    if (MSGrid1->rows() <= 1 || wuxiao || MSGrid1->col() != 4 || row < 1)
        return;
    if (!ticked(row)) {
        kz::ui::message(QStringLiteral("要修改运动员姓名，请先勾选该运动员!"));
        return;
    }
    const QString current = MSGrid1->textMatrix(row, 4);
    const auto asked =
        kz::desktop::askName(QStringLiteral("请输入该运动员新的名字!\n\n注意:修改姓名后该运动员所有的比赛将以新的名字出现。"),
                             QStringLiteral("修改运动员姓名") + QStringLiteral("-") + current, current);
    // Cancel gives no value, which differs from an empty name; both end without a write, as does
    // an unchanged name.
    if (!asked)
        return;
    const QString name = *asked;
    if (name.isEmpty() || name == current)
        return;
    if (!kz::ui::askYesNo(QStringLiteral("真的要将“") + current + QStringLiteral("”改名为“") + name + QStringLiteral("”嘛？"),
                          QStringLiteral("确定修改"), false))
        return;
    // The athlete as the grid read him goes along with the new name, so renameAthlete can report
    // Gone or Changed instead of renaming on stale data.
    const Shown shown = listedAthlete(row);
    switch (const Renamed renamed = renameAthlete(Module1::db(), Module1::ydhid, shown, name)) {
    case Renamed::Done:
        MSGrid1->setTextMatrix(row, 4, name);
        MSGrid1->setTextMatrix(row, 0, QString());
        // The row shows him by his new name now.
        if (row <= int(listed_.size()))
            listed_[std::size_t(row - 1)].name = name;
        // A longer name widens its column as a fill does, not cut till the next.
        fitColumns();
        break;
    case Renamed::Gone:
    case Renamed::Changed:
        notAsShown(quoted(shown.name), renamed == Renamed::Gone);
        break;
    case Renamed::TooLong:
        kz::ui::message(QStringLiteral("姓名太长！"));
        break;
    case Renamed::Closed:
        break;
    }
}

// --- adding -----------------------------------------------------------------

void cjinput::Command2_Click()
{
    if (!correctable())
        return;
    const RoundFacts r = chosenFacts();
    const int roundType = bscs[std::size_t(chosen())][RoundType];
    auto &d = Module1::db();
    // Used when the round has no heats yet: the first athlete added then opens heat 1.
    int heat = 1;
    if (Combo4->count() == 0) {
        // A final without heats is refused, since its athletes come from the preliminary results.
        if (roundType == 2) {
            kz::ui::message(QStringLiteral("该比赛的决赛运动员由预赛成绩自动生成。\n该比赛预赛未完成，不能在决赛添加新的运动员。"));
            return;
        }
    } else if (Combo4->currentIndex() < 0) {
        kz::ui::message(QStringLiteral("请指定第几组"));
        Combo4->setFocus();
        return;
    } else {
        heat = Combo4->currentIndex() + 1;
    }
    // The number of lanes in a heat, used below both to see whether the heat is full and as the
    // upper limit for a typed lane.
    const auto size = heatSize(d, Module1::ydhid, r.round);
    if (!size) {
        kz::ui::message(QStringLiteral("出错，错误号：22423！"));
        return;
    }
    const auto typed = kz::ui::inputbox(QStringLiteral("请输入需要添加的运动员号码！"), QStringLiteral("在该比赛中添加运动员"));
    if (!typed)
        return;
    const QString bib = noBlanks(*typed);
    if (bib.size() > 10) {
        kz::ui::message(QStringLiteral("编号太长！"));
        return;
    }
    // The verdict also carries what the later steps need: the athlete, the place he or his team
    // already has, and the limit and count for the messages.
    const AddVerdict v = checkAddition(d, Module1::ydhid, r, bib);
    switch (v.check) {
    case AddCheck::NotFound:
        kz::ui::message(notFoundText);
        return;
    case AddCheck::AlreadyIn:
        kz::ui::message(alreadyInText(QString(), bib, v.place));
        return;
    case AddCheck::WrongGroup:
        kz::ui::message(QStringLiteral("该运动名不能报名参加这个比赛。"));
        return;
    case AddCheck::CombinedLimit:
        kz::ui::message(combinedLimitText(v.limit, v.count));
        return;
    case AddCheck::AthleteLimit:
        kz::ui::message(athleteLimitText(v.count));
        return;
    case AddCheck::ClassLimit:
        kz::ui::message(QStringLiteral("该运动员所在竞赛组已有") + QString::number(v.count) +
                        QStringLiteral("人报名参加该比赛，经达到每项限报上限，不能再有其他运动名参加其他比赛！"));
        return;
    case AddCheck::Ok:
        break;
    }

    // An individual entry in a combined event is placed in its components in one go, so no heat or
    // lane is asked for. Each place is then shown as round, heat and lane: round 12, heat 2, lane
    // 5 reads "12  2  5".
    if (r.entryForm == 1 && r.combined != 0) {
        const auto placed = addToComponents(d, Module1::ydhid, v.athlete.group, r.combined, v.athlete.shown());
        if (placed.outcome == Added::Gone || placed.outcome == Added::Changed) {
            notAsShown(addedWho(v.athlete.name, bib), placed.outcome == Added::Gone);
            return;
        }
        if (placed.outcome == Added::NoCompetition) {
            kz::ui::message(QStringLiteral("出错，错误号：22423！"));
            return;
        }
        if (placed.outcome == Added::NoLane) {
            kz::ui::message(QStringLiteral("该全能分项的每组人数为0，无法安排该运动员！"));
            return;
        }
        if (placed.outcome != Added::Done)
            return;
        for (const ComponentPlace &p : placed.places)
            kz::ui::message(QString::number(p.round) + QStringLiteral("  ") + QString::number(p.heat) +
                            QStringLiteral("  ") + QString::number(p.lane) + QStringLiteral("  "));
        Combo4_Click();
        return;
    }

    int lane = 0;
    // The class already has a lane in this round, so the athlete shares it. Its heat replaces the
    // chosen one and may be a different heat from the one on screen.
    if (v.joinsTeam) {
        heat = v.place.heat;
        lane = v.place.lane;
    } else {
        // Grid rows without the header are the lanes in use. With a size of 8 and 8 rows the heat
        // is full; if there are 3 heats, a Yes moves the athlete to a new heat 4.
        if (MSGrid1->rows() - 1 >= *size) {
            if (!kz::ui::askYesNo(QStringLiteral("该比赛在这一组已经不能更容纳更多的运动员了。\n如果一定要添加运动员则必须重新为该比赛增加一组。\n\n是否新添一组从而可以添加新的运动员？")))
                return;
            heat = Combo4->count() + 1;
        }
        const bool team = r.entryForm != 1;
        // Asks until the lane is in range and free. Nothing has been written so far, so a cancel
        // leaves the round as it was.
        for (;;) {
            const auto answer = kz::ui::inputbox(
                team ? QStringLiteral("请输入该班级所在道次(序号)，不能是本组其他班级已经使用的道次(序号)。")
                     : QStringLiteral("请输入该运动员所在道次(序号)，不能是本组其他运动员已经使用的道次(序号)。"),
                team ? QStringLiteral("分配该班级的道次(序号)") : QStringLiteral("分配该运动员的道次(序号)"));
            if (!answer)
                return;
            QString text = answer->trimmed();
            kz::Problems problems;  // "数字太大，出错了。" for a number of five digits or more
            lane = Module1::headnum(text, problems);
            kz::showProblems(problems);
            if (lane < 1 || lane > *size) {
                kz::ui::message(QStringLiteral("您所给定的道次(序号)超出了本组所能分配的范围,请重新指定!"));
                continue;
            }
            // Asked of the database and not of the grid, which may be out of date and shows
            // nothing of a newly opened heat.
            if (laneTaken(d, Module1::ydhid, r.round, heat, lane)) {
                kz::ui::message(QStringLiteral("该道次(序号)已被使用，请输入其他未被使用的道次(序号)"));
                continue;
            }
            break;
        }
    }
    // The questions may have stood open for a while, so the athlete goes along as he was read and
    // a change since then comes back as Gone or Changed.
    const Added added = addAthlete(d, Module1::ydhid, r.round, heat, lane, v.athlete.shown(), v.joinsTeam);
    if (added == Added::Gone || added == Added::Changed) {
        notAsShown(addedWho(v.athlete.name, bib), added == Added::Gone);
        return;
    }
    if (added != Added::Done)
        return;
    // A heat beyond the chooser's count is new and gets its own entry, which is then selected.
    // This also covers heat 1 of a round that had none.
    if (heat > Combo4->count()) {
        Combo4->addItem(QStringLiteral("第") + QString::number(heat) + QStringLiteral("组"));
        select(Combo4, Combo4->count() - 1);
    } else {
        Combo4_Click();
    }
}

// --- replacing ----------------------------------------------------------------

void cjinput::Command3_Click()
{
    if (!correctable() || MSGrid1->rows() <= 1)
        return;
    const RoundFacts r = chosenFacts();
    const int heat = Combo4->currentIndex() + 1;
    const bool team = r.entryForm != 1;
    auto &d = Module1::db();
    const int rows = MSGrid1->rows() - 1;
    bool anyTicked = false;
    // The row count is checked again on each pass, because a successful replacement reloads the
    // grid and may leave it shorter.
    for (int row = 1; row <= rows && row < MSGrid1->rows(); ++row) {
        if (!ticked(row))
            continue;
        anyTicked = true;
        if (!MSGrid1->textMatrix(row, 5).isEmpty() || !MSGrid1->textMatrix(row, 10).isEmpty()) {
            kz::ui::message(QStringLiteral("不允许替换已经有成绩的运动员！"));
            continue;
        }
        const QString cls = MSGrid1->textMatrix(row, 2);
        const QString question =
            team ? QStringLiteral("您真的要替换“") + cls + QStringLiteral("”里的参赛运动员吗？")
                 : QStringLiteral("您真要用其他运动替换掉“") + cls + MSGrid1->textMatrix(row, 4) + QStringLiteral("(") +
                       MSGrid1->textMatrix(row, 3) + QStringLiteral("号)”嘛？");
        if (!kz::ui::askYesNo(question))
            continue;

        // The replaced athlete as read: the row's, or the member typed.
        Shown oldAthlete;
        QString description;
        if (!team) {
            oldAthlete = listedAthlete(row);
            description = MSGrid1->textMatrix(row, 4) + QStringLiteral("(") + MSGrid1->textMatrix(row, 3) + QStringLiteral("号)");
        } else {
            // A team row names only the class, so the member to be replaced has to be asked for by
            // bib. Cancelling ends the whole command, including the ticked rows still to come.
            for (;;) {
                const auto typed = kz::ui::inputbox(QStringLiteral("请输入需要被替换的运动员号码！"), QStringLiteral("在该比赛中替换运动员"));
                if (!typed)
                    return;
                const QString bib = noBlanks(*typed);
                if (bib.size() > 10) {
                    kz::ui::message(QStringLiteral("号码太长！"));
                    return;
                }
                const auto in = athleteInRound(d, Module1::ydhid, r.round, bib);
                if (!in) {
                    kz::ui::message(QStringLiteral("未在该比赛中找到该运动员,请输入已在该比赛中的运动员号码！"));
                    continue;
                }
                // Being in the round is not enough: the member must stand in this heat and in this
                // row's lane, or someone from another class would be replaced.
                if (in->place.heat != heat || in->place.lane != MSGrid1->textMatrix(row, 1).toInt()) {
                    kz::ui::message(QStringLiteral("请输入") + cls + QStringLiteral("的运动员的号码!"));
                    continue;
                }
                oldAthlete = in->athlete;
                description = in->athlete.name + QStringLiteral("(") + bib + QStringLiteral(")");
                break;
            }
        }

        // Only a new athlete of the wrong class or group is asked for again, as continue inside
        // the switch restarts this loop. The other refusals leave the method.
        for (;;) {
            const auto typed = kz::ui::inputbox(QStringLiteral("请输入新的运动员号码！\n该运动员将将代替“") + description +
                                                    QStringLiteral("”参加该比赛。"),
                                                QStringLiteral("在该比赛中替换运动员"));
            if (!typed)
                return;
            const QString bib = noBlanks(*typed);
            if (bib.size() > 10) {
                kz::ui::message(QStringLiteral("编号太长！"));
                return;
            }
            const auto found = athleteByBib(d, Module1::ydhid, bib);
            if (!found) {
                kz::ui::message(notFoundText);
                return;
            }
            const QString oldWho = QStringLiteral("被替换的运动员") + quoted(description);
            const QString newWho = QStringLiteral("新的运动员") + byBib(found->name, bib);
            // Both athletes are checked before anything is written; for a team, oldAthlete is the
            // member typed above and not the row's entry.
            const ReplaceVerdict v = checkReplacement(d, Module1::ydhid, r, oldAthlete, *found);
            switch (v.check) {
            case ReplaceCheck::OldGone:
            case ReplaceCheck::OldChanged:
                notAsShown(oldWho, v.check == ReplaceCheck::OldGone);
                return;
            case ReplaceCheck::OtherClass:
                kz::ui::message(QStringLiteral("输入的运动员必须与被替换运动员同属一个班级，请重新输入！"));
                continue;
            case ReplaceCheck::OtherGroup:
                kz::ui::message(QStringLiteral("输入的运动员必须与被替换运动员同属一个竞赛组，请重新输入！"));
                continue;
            case ReplaceCheck::AlreadyIn:
                kz::ui::message(alreadyInText(found->name, bib, v.place));
                return;
            case ReplaceCheck::ComponentResults:
                kz::ui::message(QStringLiteral("不允许替换在其他分项中已有成绩的运动员!"));
                return;
            case ReplaceCheck::CombinedLimit:
                kz::ui::message(combinedLimitText(v.limit, v.count));
                return;
            case ReplaceCheck::AthleteLimit:
                kz::ui::message(athleteLimitText(v.count));
                return;
            case ReplaceCheck::Ok:
                break;
            }
            // Either athlete may have changed since the check, so the outcome says which one and
            // the message names him by oldWho or newWho.
            switch (const Replaced replaced = replaceAthlete(d, Module1::ydhid, r, oldAthlete, found->shown())) {
            case Replaced::OldGone:
            case Replaced::OldChanged:
                notAsShown(oldWho, replaced == Replaced::OldGone);
                return;
            case Replaced::NewGone:
            case Replaced::NewChanged:
                notAsShown(newWho, replaced == Replaced::NewGone);
                return;
            case Replaced::NoRows:
                kz::ui::message(QStringLiteral("发现错误，003"));
                return;
            case Replaced::Closed:
                return;
            case Replaced::Done:
                break;
            }
            // Reloading before the next ticked row means that row is read from the new grid. The
            // break leaves only the inner loop.
            Combo4_Click();
            break;
        }
    }
    if (!anyTicked)
        kz::ui::message(QStringLiteral("请先在左边表格第一列中选中需要替换的运动员或者班级!"));
}

// --- redrawing --------------------------------------------------------------

qint16 cjinput::qunianji(const QString &text) { return qint16(gradeOfLabel(Module1::db(), text)); }

// Works from the label alone, where qunianji also needs the database. The result is cut to 16
// bits.
qint16 cjinput::qubanji(const QString &text) { return qint16(classOfLabel(text)); }

// Redraws the whole heat whatever rows are ticked: it reads the stored order, has the user edit it
// as text until no problem is left, then writes it through redrawHeat.
void cjinput::Command4_Click()
{
    if (!correctable() || MSGrid1->rows() <= 1)
        return;
    const RoundFacts r = chosenFacts();
    const int heat = Combo4->currentIndex() + 1;
    const bool team = r.entryForm != 1;
    auto &d = Module1::db();
    // Taken from the database, so results or marks entered elsewhere since the grid was filled are
    // noticed before the user types an order.
    const CurrentOrder now = currentOrder(d, Module1::ydhid, r.round, heat, r.entryForm);
    switch (now.state) {
    case OrderState::HasResult:
        kz::ui::message(QStringLiteral("不允许重排已经有成绩的比赛组。"));
        return;
    case OrderState::NoCompetition:
        kz::ui::message(QStringLiteral("出错，错误号：22423！"));
        return;
    case OrderState::LaneTooHigh:
        kz::ui::message(QStringLiteral("发现错误,错误号:22334"));
        return;
    case OrderState::Ok:
        break;
    }
    // The marks go only with a confirmed new order.
    if (now.hasMarks &&
        !kz::ui::askYesNo(QStringLiteral("发现有运动员的违规弃权测试信息，重排道次将使这些信息丢失，是否继续？")))
        return;
    // Position in the list is the lane: "102,0,305" puts 102 in lane 1, leaves lane 2 empty and
    // puts 305 in lane 3. Teams enter classes in place of bibs.
    const QString prompt = QStringLiteral("当前道次(顺序)排列:\n") + orderListText(now.labels) +
                           QStringLiteral("\n请按照你指定的顺序输入") +
                           (team ? QStringLiteral("班级") : QStringLiteral("学生号码")) +
                           QStringLiteral("，并用“,”隔开，空置的道次（序号）用“0”代替");
    QString proposal = orderDefault(now.labels);
    QStringList entries;
    for (;;) {
        const auto typed = kz::ui::inputbox(prompt, QStringLiteral("重排道次（顺序）"), proposal);
        if (!typed)
            return;
        // The typed text becomes the next proposal, so after a refusal the user corrects his own
        // entry and does not start again from the old order.
        proposal = normaliseOrder(*typed);
        entries = proposal.split(QLatin1Char(','));
        // The row count without the header tells the check how many athletes or classes the heat
        // shows. All problems are reported before the text is asked for again.
        const QStringList problems = orderProblems(entries, now.labels, now.size, MSGrid1->rows() - 1, team);
        for (const QString &p : problems)
            kz::ui::message(p);
        if (problems.isEmpty())
            break;
    }
    switch (redrawHeat(d, Module1::ydhid, r.round, heat, r.entryForm, entries)) {
    case Redrawn::Done:
        Combo4_Click();
        return;
    case Redrawn::NoAthlete:
    case Redrawn::Clash:
        kz::ui::message(QStringLiteral("发现错误，错误号：2235"));
        return;
    // The heat no longer allows a redraw although it did when the order was read; the user gets
    // the same words as for OrderState::HasResult.
    case Redrawn::Changed:
        kz::ui::message(QStringLiteral("不允许重排已经有成绩的比赛组。"));
        return;
    case Redrawn::Closed:
        return;
    }
}
