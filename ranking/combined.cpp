/*
 * Scores a combined event for one group. qnchenjitj() walks the component finals, turns each
 * result into points and gathers them in one Tally per athlete; placeTallies() then ranks the
 * tallies, calling bijiaodaxiaoqn() on equal totals. That comparison reads the points back out of
 * the details text, so the text is working data as well as output, and its "result|points+" form
 * must stay in step with componentPoints(). The database is written only at the end, after the
 * checks that can stop the scoring.
 */
#include "ranking/combined.h"

#include "core/resultvalue.h"
#include "core/combinedpoints.h"
#include "core/meetdata.h"
#include "core/records.h"
#include "ranking/places.h"
#include "ranking/records.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>

namespace kz::ranking {

namespace {

// Each item ends with a plus sign, so the last piece of the split is empty and is skipped. Only
// the ASCII digits right after the bar count: "弃权|0分+" gives 0, and an item without a bar gives 0
// too.
std::vector<qint64> componentPoints(const QString &details)
{
    std::vector<qint64> out;
    const QStringList items = details.split(u'+');
    for (int i = 0; i + 1 < items.size(); ++i) {
        const QString &item = items[i];
        const int bar = static_cast<int>(item.indexOf(u'|'));
        const QString after = bar < 0 ? QString() : item.mid(bar + 1);
        int end = 0;
        while (end < after.size() && after[end].isDigit() && after[end].unicode() < 128)
            ++end;
        out.push_back(after.left(end).toLongLong());
    }
    return out;
}

}  // namespace

// Components are compared by position, so both texts must list them in the same order. Wins by
// majority can run in a circle among three athletes, so this must not serve as a comparator for
// std::sort.
int bijiaodaxiaoqn(const QString &first, const QString &second, kz::Problems &problems)
{
    if (first.split(u'+').size() != second.split(u'+').size()) {
        problems << QStringLiteral("发现错误，错误号：99");
        return 0;
    }
    std::vector<qint64> a = componentPoints(first);
    std::vector<qint64> b = componentPoints(second);
    int w1 = 0, w2 = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] > b[i])
            ++w1;
        else if (b[i] > a[i])
            ++w2;
    }
    if (w1 != w2)
        return w1 - w2;
    // With as many components won on each side, the best scores decide, highest first: 900, 700,
    // 800 against 850, 750, 800 is one win each, then 900 beats 850 and the first ranks ahead.
    std::sort(a.rbegin(), a.rend());
    std::sort(b.rbegin(), b.rend());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    return 0;
}

void placeTallies(std::vector<Tally> &tallies, int places, kz::Problems &problems)
{
    const auto withdrew = [](const Tally &t) { return t.statuses.contains(QStringLiteral("弃权")); };
    for (Tally &t : tallies) {
        t.place = 0;
        if (withdrew(t) || t.total <= 0)
            continue;
        // The place is one more than the number of athletes ahead. Totals 2400, 2400 and 2300 with
        // an unbroken tie give 1, 1, 3; with places = 2 the third gets 0.
        int a = 1;
        for (const Tally &k : tallies) {
            if (&k == &t || withdrew(k))
                continue;
            if (k.total > t.total || (k.total == t.total && bijiaodaxiaoqn(t.details, k.details, problems) < 0))
                ++a;
        }
        if (a <= places)
            t.place = a;
    }
}

QString noFormulaText(const QString &component)
{
    return component + QStringLiteral("比赛未设置全能得分公式，这将可能导致计分错误，请至“系统设置”中设置该比赛的全能得分公式。");
}

QString zeroPointsText(const QString &component, const QString &bib, const QString &name)
{
    return QStringLiteral("在全能比赛“") + component + QStringLiteral("”项目中") + bib + QStringLiteral("号") + name +
           QStringLiteral("运动员全能得分计算错误，原因可能是：\r\n1、此分项全能得分公式有问题，请修正后使用“重新排名”，"
                          "重新生成得分。\r\n2、您的成绩输入有误，请重新输入！");
}

CombinedResult qnchenjitj(kz::db::Database &d, int meet, const RoundParams &round, int group, const kz::Asker &ui)
{
    if (meetClosed(d, meet))
        return CombinedResult::Closed;
    const auto ev = kz::meetdata::meetEvent(d, meet, round.combined);
    const kz::meetdata::CatalogueEvent *evCatalogue = ev && ev->catalogue ? &*ev->catalogue : nullptr;
    const QString eventName = ev ? ev->name : QString();
    const int direction = !ev ? 2 : evCatalogue ? evCatalogue->sortDirection : 0;
    const QString eventUnit = evCatalogue ? evCatalogue->unit : QString();
    const auto gr = kz::meetdata::group(d, meet, group);
    const QString groupName = gr ? gr->name : QString();
    const int sex = gr ? gr->sex : 1;

    // The direct finals of the components, by competition and round.
    std::vector<kz::meetdata::RoundFacts> rounds;
    for (auto &f : kz::meetdata::componentRounds(d, meet, group, round.combined))
        if (f.round.type == 3)
            rounds.push_back(std::move(f));
    // This order fixes the sequence of the items in each tally's events and details, which the tie
    // comparison relies on.
    std::stable_sort(rounds.begin(), rounds.end(), [](const auto &a, const auto &b) {
        return std::pair(a.competition.id, a.round.id) < std::pair(b.competition.id, b.round.id);
    });
    std::vector<Tally> tallies;
    // Maps an athlete to an index in tallies; a pointer or reference would dangle when the vector
    // grows.
    std::map<int, std::size_t> byAthlete;
    for (const kz::meetdata::RoundFacts &r : rounds) {
        const auto rows = r.event ? d.query(QStringLiteral("SELECT h.KZ36, h.KZ32, h.KZ33, a.KZ50, a.KZ51 FROM DAKZ4 h") +
                                                kz::meetdata::sql::athleteOf("h.KZ35", "h.KZ32", true) +
                                                QStringLiteral(" WHERE h.KZ35 = ? AND h.KZ34 = ? ORDER BY h.rowid"),
                                            {meet, r.round.id})
                                  : kz::db::Result();
        // A component without rows is left out alone; the others still count.
        if (rows.empty())
            continue;
        const QString formula = r.catalogue() ? r.catalogue()->formulaOf(sex) : QString();
        // r.event is set here: without it rows would be empty and the loop would have moved on.
        const QString component = r.event->name;
        const QString unit = r.catalogue() ? r.catalogue()->unit : QString();
        // A missing formula is reported once per component and does not stop the scoring.
        if (formula.isEmpty())
            ui.tell(noFormulaText(component));
        for (const auto row : rows) {
            const qint32 value = static_cast<qint32>(row["KZ36"].toInt());
            const qint32 points = kz::combined::formulaPoints(formula, value, unit);
            // A stored result worth 0 points is reported, while a row without a result passes
            // silently.
            if (!row["KZ36"].isNull() && points == 0)
                ui.tell(zeroPointsText(component, row["KZ50"].toText(), row["KZ51"].toText()));
            const int athlete = static_cast<int>(row["KZ32"].toInt());
            auto found = byAthlete.find(athlete);
            if (found == byAthlete.end()) {
                found = byAthlete.emplace(athlete, tallies.size()).first;
                tallies.push_back({});
                tallies.back().athlete = athlete;
            }
            Tally &t = tallies[found->second];
            t.events += component + u';';
            // A row with a mark adds nothing to the total, even if it holds a result as well. Its
            // mark also goes into statuses, where placeTallies() looks for a withdrawal.
            if (row["KZ33"].isNull()) {
                t.details += Module1::inttocj(value, unit) + unit + u'|' + QString::number(points) + u'+';
                t.total += points;
            } else {
                const QString mark = row["KZ33"].toText();
                t.details += mark + QStringLiteral("|0分+");
                t.statuses += mark + u';';
            }
        }
    }

    const int places = placesToGive(round.type, round.oneFewer, round.places, static_cast<int>(tallies.size()));
    // The reference: the best other record by the event's direction, leaving
    // out the values this meet set in its own final; points, compared as
    // stored (no unit).
    const QString name = meetName(d, meet);
    const auto ref =
        kz::records::currentRecord(d, {eventName, groupName, sex, false, QString()}, false, name, direction != 1);
    const std::vector<int> points = pointsList(d, round.scoring);
    // Stops before anything is written, so the group's earlier DAKZ19 rows stay as they were.
    if (static_cast<int>(points.size()) < places) {
        ui.tell(pointsShortText(round.scoring));
        return CombinedResult::Stopped;
    }
    kz::Problems problems;
    placeTallies(tallies, places, problems);
    // Each tied pair is compared from both sides, so the same message can turn up several times.
    problems.removeDuplicates();
    for (const QString &p : problems)
        ui.tell(p);
    for (Tally &t : tallies) {
        if (t.statuses.contains(QStringLiteral("弃权")) || t.total <= 0 || ref.empty())
            continue;
        const qint64 r = ref[0]["KZ63"].toInt();
        // Against a record of 5000, a total of 5000 sets 1. Direction 1 means lower is better, so
        // 4900 sets 2; otherwise 5100 does.
        if (t.total == r)
            t.recordFlag = 1;
        else if (direction == 1 ? t.total < r : t.total > r)
            t.recordFlag = 2;
    }
    const Tally *winner = nullptr;
    for (Tally &t : tallies) {
        if (t.place >= 1) {
            // The bonus is added after the multiplier: 9 points times 2 with a bonus of 9 gives
            // (18 + 9) * 100 = 2700. An athlete without a place gets no bonus, though the record
            // flag is still stored.
            const int bonus = t.recordFlag == 1 ? round.equalBonus : t.recordFlag == 2 ? round.breakBonus : 0;
            const int p = t.place - 1 < static_cast<int>(points.size()) ? points[static_cast<std::size_t>(t.place - 1)] : 0;
            t.points = (p * round.multiplier + bonus) * 100;
        }
        // Of athletes sharing first place, the last in tally order is kept. The pointer leads into
        // tallies, which must not grow from here on.
        if (t.place == 1)
            winner = &t;
    }

    kz::db::Transaction tx(d);
    // Clearing the group's rows for this combined event first lets a repeated scoring replace them
    // instead of adding a second set.
    d.exec("DELETE FROM DAKZ19 WHERE KZ125 = ? AND KZ131 = ? AND KZ132 = ?", {meet, group, round.combined});
    // Athletes without a place are stored too, with null place and points, so their details and
    // total remain available.
    for (const Tally &t : tallies)
        d.exec("INSERT INTO DAKZ19(KZ125, KZ126, KZ127, KZ128, KZ129, KZ130, KZ131, KZ132, KZ133, KZ134, KZ135) "
               "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {meet, t.athlete, t.events, t.details, t.place >= 1 ? kz::db::Value(t.points) : kz::db::Value(),
                t.place >= 1 ? kz::db::Value(t.place) : kz::db::Value(), group, round.combined, t.statuses,
                QString::number(t.total),
                t.recordFlag ? kz::db::Value(QString::number(t.recordFlag)) : kz::db::Value()});
    // With no earlier record the winner's total becomes the first one; a merely equalled record
    // leaves the record row alone. It runs before commit() so that it belongs to the same
    // transaction as the scores.
    if (winner && (winner->recordFlag == 2 || ref.empty()))
        updateRecord(d, meet, {eventName, groupName, eventUnit}, winner->athlete, winner->total,
                     QStringLiteral("决赛"));
    tx.commit();
    return CombinedResult::Scored;
}

}  // namespace kz::ranking
