/*
 * Ranks a final and works out its points. makemingci reduces the rows to one entry per heat and
 * lane, fetches the points list and hands both to assignPlaces, which touches no table or window
 * and asks about ties through two callbacks. assignPlaces fills the entries as it goes, so a stop
 * midway leaves them half placed; makemingci writes them only after Done.
 */
#include "ranking/places.h"

#include "ranking/records.h"

#include "core/meetdata.h"

#include <QStringList>

#include <set>
#include <utility>

namespace kz::ranking {

// With 8 places and the rule on, a direct final of 6 entries gives 5 places and one of 9 entries
// gives 8.
int placesToGive(int roundType, bool oneFewer, int places, int entryCount)
{
    if (roundType == 3 && oneFewer && entryCount <= places)
        return entryCount - 1;
    return places;
}

// A scoring of 9 gives the eight values 9, 7, 6, 5, 4, 3, 2, 1. Below 2 the list is empty.
std::vector<int> builtinPoints(int scoring)
{
    std::vector<int> out;
    if (scoring < 2)
        return out;
    out.push_back(scoring);
    for (int v = scoring - 2; v >= 1; --v)
        out.push_back(v);
    return out;
}

// A piece that is no number becomes 0 instead of being dropped, so the later points keep their
// places: "9,,6" gives 9, 0, 6.
std::vector<int> parsePoints(const QString &text)
{
    std::vector<int> out;
    for (const QString &piece : text.split(u','))
        out.push_back(piece.trimmed().toInt());
    return out;
}

std::vector<int> pointsList(kz::db::Database &d, int scoring)
{
    const auto r = d.query("SELECT KZ40 FROM DAKZ11 WHERE KZ39 = ? ORDER BY rowid LIMIT 1", {scoring});
    return r.empty() ? builtinPoints(scoring) : parsePoints(r[0]["KZ40"].toText());
}

namespace {

int pointAt(const std::vector<int> &points, int index)
{
    return index >= 0 && index < static_cast<int>(points.size()) ? points[static_cast<std::size_t>(index)] : 0;
}

// In whole points; assignPlaces scales it by 100 and leaves it out of the multiplier.
int bonusOf(const Entry &e, const PlaceRules &rules)
{
    return e.recordFlag == 1 ? rules.equalBonus : e.recordFlag == 2 ? rules.breakBonus : 0;
}

}  // namespace

// With points 9, 7, 6, two tied from index 1 get (7 + 6) * 100 / 2 = 650 each. Two tied from index
// 2 get 6 * 100 / 2 = 300, as places past the list add nothing but still count in the division.
int sharedPoints(const std::vector<int> &points, int first, int tied)
{
    long long sum = 0;
    for (int x = first; x < first + tied && x < static_cast<int>(points.size()); ++x)
        sum += pointAt(points, x);
    return tied > 0 ? static_cast<int>(sum * 100 / tied) : 0;
}

PlaceOutcome assignPlaces(std::vector<Entry> &entries, const std::vector<int> &points, const PlaceRules &rules,
                          const TieAsker &asker)
{
    const int n = static_cast<int>(entries.size());
    int w = 0;  // index of the entry to place next
    int m = 0;  // index into the points list: the place to give is m + 1
    while (w < n) {
        int tied = 1;
        while (w + tied < n && entries[static_cast<std::size_t>(w + tied)].result ==
                                   entries[static_cast<std::size_t>(w)].result)
            ++tied;
        if (tied > 8)
            return PlaceOutcome::TooManyTied;
        const int place = m + 1;
        int rule = tied == 1 ? 0 : rules.tieRule;
        // A Yes turns the tie into sharing, a No into a choice. Without a callback the tie goes to
        // the choice too, and without that one it ends as Cancelled.
        if (rule == 2)
            rule = asker.allowShare && asker.allowShare(place, tied) ? 1 : 3;
        if (rule == 1) {
            const int shared = sharedPoints(points, m, tied);
            for (int k = w; k < w + tied; ++k) {
                Entry &e = entries[static_cast<std::size_t>(k)];
                e.place = place;
                e.points = shared * rules.multiplier + bonusOf(e, rules) * 100;
            }
            // Sharing uses up as many places as there are tied entries: two sharing place 2 are
            // followed by place 4. w stops on the last of them because the loop end adds one more.
            m += tied;
            w += tied - 1;
        } else {
            if (tied > 1) {
                const std::vector<Entry> group(entries.begin() + w, entries.begin() + w + tied);
                const int chosen = asker.choose ? asker.choose(place, group) : 0;
                if (chosen < 1 || chosen > tied)
                    return PlaceOutcome::Cancelled;
                // Only the chosen entry is placed in this pass. The others stay behind it and are
                // met again as a smaller tie for the next place, with a new question if two or
                // more are left.
                std::swap(entries[static_cast<std::size_t>(w)], entries[static_cast<std::size_t>(w + chosen - 1)]);
            }
            Entry &e = entries[static_cast<std::size_t>(w)];
            e.place = place;
            e.points = (pointAt(points, m) * rules.multiplier + bonusOf(e, rules)) * 100;
            m += 1;
        }
        // Entries after this point keep place 0, which makemingci stores as Null.
        if (place >= rules.places || m >= rules.places)
            break;
        ++w;
    }
    return PlaceOutcome::Done;
}

QString pointsShortText(int scoring)
{
    return QString::number(scoring) + QStringLiteral("分制内的分数不足，不能够完成分制，请调整分制。");
}

QString tooManyTiedText() { return QStringLiteral("成绩并列人数超过8个，您的成绩录入肯定出了问题。请仔细检查"); }

QString cancelledText() { return QStringLiteral("操作被取消,该比赛没有被排名及计算得分!"); }

QString shareQuestion(int place, int tied)
{
    return QStringLiteral("排列到第%1名时发现有%2个学生成绩并列，\r\n\r\n是否允许他们并列第%1名？").arg(place).arg(tied);
}

QString tieChoiceCaption() { return QStringLiteral("选择运动员"); }

QString tieChoiceLabel(int place, int tied)
{
    return QStringLiteral("    排列到第%1名时发现有%2个学生成绩并列，请\r\n\r\n在下方并列运动员中选择获得该名次的运动员，"
                          "\r\n\r\n其余运动员将作下一名处理。")
        .arg(place)
        .arg(tied);
}

RankResult makemingci(kz::db::Database &d, int meet, const RoundParams &round, const kz::Asker &ui, bool clearEarlier)
{
    if (meetClosed(d, meet))
        return RankResult::Closed;
    const auto rows = d.query(QStringLiteral("SELECT KZ30, KZ37, KZ32, KZ33, KZ36, KZ38 FROM DAKZ4 "
                                             "WHERE KZ35 = ? AND KZ34 = ? ORDER BY KZ36 %1, rowid")
                                  .arg(round.sortDirection == 1 ? "ASC" : "DESC"),
                              {meet, round.round});
    if (rows.empty())
        return RankResult::NoRows;
    std::set<std::pair<qint64, qint64>> seen;
    int entryCount = 0;
    std::vector<Entry> entries;
    for (const auto row : rows) {
        if (!seen.insert({row["KZ30"].toInt(), row["KZ37"].toInt()}).second)
            continue;
        // Counted before the status mark is looked at: a marked entry is not ranked, yet it counts
        // for the one-place-fewer rule.
        ++entryCount;
        if (!row["KZ33"].isNull())
            continue;
        entries.push_back({static_cast<int>(row["KZ32"].toInt()), static_cast<int>(row["KZ30"].toInt()),
                           static_cast<int>(row["KZ37"].toInt()), static_cast<qint32>(row["KZ36"].toInt()),
                           static_cast<int>(row["KZ38"].toInt()), 0, 0});
    }
    const int places = placesToGive(round.type, round.oneFewer, round.places, entryCount);
    const std::vector<int> points = pointsList(d, round.scoring);
    if (static_cast<int>(points.size()) < places) {
        ui.tell(pointsShortText(round.scoring));
        return RankResult::Stopped;
    }

    // Tells a 0 caused by a missing athlete from the user's own cancel, so that cancelledText does
    // not follow the error message.
    bool missingAthlete = false;
    TieAsker asker;
    asker.allowShare = [&ui](int place, int tied) { return ui.askYesNo(shareQuestion(place, tied), kz::DefaultButton::Yes); };
    asker.choose = [&](int place, const std::vector<Entry> &group) {
        kz::launch::TieQuestion q;
        q.place = place;
        for (const Entry &e : group) {
            const auto a = kz::meetdata::athlete(d, meet, e.athlete);
            if (!a) {
                ui.tell(QStringLiteral("发现错误,错误号:342"));
                missingAthlete = true;
                return 0;
            }
            // Choices keep the order of group, since assignPlaces uses the answer as a position in
            // it counted from 1.
            q.choices << a->bib + QStringLiteral("  ") + a->name;
        }
        return ui.tieChoice(q);
    };
    const PlaceRules rules{places, round.tieRule, round.multiplier, round.equalBonus, round.breakBonus};
    switch (assignPlaces(entries, points, rules, asker)) {
    case PlaceOutcome::TooManyTied:
        ui.tell(tooManyTiedText());
        return RankResult::Stopped;
    case PlaceOutcome::Cancelled:
        if (!missingAthlete)
            ui.tell(cancelledText());
        return RankResult::Stopped;
    case PlaceOutcome::Done:
        break;
    }

    kz::db::Transaction t(d);
    // A ranking again clears every row's places and points (the bonuses stored
    // with the results included) first. Otherwise only the rows of the ranked
    // entries are written: a marked entry keeps the bonus stored with its result.
    if (clearEarlier)
        d.exec("UPDATE DAKZ4 SET KZ31 = NULL, KZ29 = NULL WHERE KZ35 = ? AND KZ34 = ?", {meet, round.round});
    // Matching by heat and lane gives every member of a team the same place and points.
    for (const Entry &e : entries)
        d.exec("UPDATE DAKZ4 SET KZ31 = ?, KZ29 = ? WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?",
               {e.place >= 1 ? kz::db::Value(e.place) : kz::db::Value(),
                e.place >= 1 && e.points >= 1 ? kz::db::Value(e.points) : kz::db::Value(), meet, round.round,
                e.heat, e.lane});
    // Without round.currentRecord the winner's result is written whatever its flag. After a choice
    // for first place the chosen athlete stands in front and becomes the holder.
    if (!entries.empty() && (!round.currentRecord || entries.front().recordFlag == 2))
        updateRecord(d, meet, recordTargetOfRound(d, meet, round.round), entries.front().athlete,
                     entries.front().result, QStringLiteral("决赛"));
    t.commit();
    return RankResult::Ranked;
}

}  // namespace kz::ranking
