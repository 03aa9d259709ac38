/*
 * Turns the meet's stored rounds into the entries the competition window offers, each a label
 * paired with a row of numbers read later by Param. competitionList works in three passes: it
 * keeps the rounds of the wanted category, sorts an index over them, then builds label and numbers
 * through paramsOf, sexWord and roundWord. Numbers stored as text go through head, which hands the
 * caller's problem collection on. The remaining functions each read or format one small thing and
 * share no state with it.
 */
#include "competition/choosers.h"

#include "core/meetdata.h"
#include "core/numtext.h"
#include "core/sessions.h"
#include "core/settingsrows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace kz::competition {

std::vector<CombinedEvent> combinedEvents(kz::db::Database &d, int meet)
{
    std::vector<CombinedEvent> out;
    for (const kz::meetdata::Event &e : kz::meetdata::combinedEvents(d, meet))
        out.push_back({e.name, e.id});
    return out;
}

namespace {

qint16 head(QString text, kz::Problems &problems) { return Module1::headnum(text, problems); }
qint16 head(const kz::db::Value &v, kz::Problems &problems) { return head(v.toText(), problems); }

// A listed round: its facts, the event it is listed under (the combined
// event under 全能) and that event's catalogue event.
struct Listed {
    // The facts and events pointed to live in containers local to competitionList, which must not
    // change while a Listed is in use.
    const kz::meetdata::RoundFacts *facts;
    const kz::meetdata::Event *event;
    const kz::meetdata::CatalogueEvent *catalogue;
};

Params paramsOf(const Listed &l, int category, kz::Problems &problems)
{
    const kz::meetdata::RoundFacts &f = *l.facts;
    Params p{};
    // Under 全能 one item stands for a group and a whole combined event, so no single round id fits
    // and the group id takes its place. Check Category before using this element as a round.
    p[RoundId] = qint16(category == 3 ? f.group->id : f.round.id);
    p[Category] = qint16(category);
    p[EntryForm] = qint16(l.catalogue->entryForm);
    p[RoundType] = qint16(f.round.type);
    p[Qualifiers] = head(f.round.qualifiers, problems);
    p[MinusOne] = f.competition.oneFewer.isEmpty() ? 0 : 1;
    p[EqualBonus] = head(f.group->equalBonus, problems);
    p[BreakBonus] = head(f.group->breakBonus, problems);
    p[Scoring] = head(f.competition.scoring, problems);
    p[Multiplier] = head(f.competition.multiplier, problems);
    p[TieRule] = head(l.catalogue->tieRule, problems);
    p[SortDirection] = qint16(l.catalogue->sortDirection);
    p[HeatRule] = qint16(l.catalogue->heatRule);
    p[CombinedId] = qint16(f.competition.combined);
    return p;
}

QString sexWord(const Listed &l)
{
    return l.facts->group->sex == 1 ? QStringLiteral(" 男子 ") : QStringLiteral(" 女子 ");
}

QString roundWord(const Listed &l)
{
    return l.facts->round.type == 1 ? QStringLiteral(" 预赛") : QStringLiteral(" 决赛");
}

}  // namespace

CompetitionList competitionList(kz::db::Database &d, int meet, int session, int category,
                                const std::vector<CombinedEvent> &combined, kz::Problems &problems)
{
    // Under 全能 every session's rounds, else the session's.
    const std::vector<kz::meetdata::RoundFacts> rounds =
        category == 3 ? kz::meetdata::meetRounds(d, meet) : kz::meetdata::sessionRounds(d, meet, session);
    const std::vector<kz::meetdata::Event> events =
        category == 3 ? kz::meetdata::meetEvents(d, meet) : std::vector<kz::meetdata::Event>();
    std::vector<Listed> rows;
    for (const kz::meetdata::RoundFacts &f : rounds) {
        // The group is dereferenced later for its id, name, sex and bonuses, so a round without
        // one has to drop out here.
        if (!f.group)
            continue;
        if (category == 3) {
            // Under 全能 a component is listed under its combined event.
            const kz::meetdata::Event *e = kz::meetdata::findEvent(events, f.competition.combined);
            if (e && e->catalogue && e->catalogue->kind == 3)
                rows.push_back({&f, e, &*e->catalogue});
        } else if (const kz::meetdata::CatalogueEvent *k = f.catalogue();
                   k && k->kind == category) {
            rows.push_back({&f, &*f.event, k});
        }
    }
    CompetitionList out;
    // Counted before duplicates are merged: under 全能, three component rounds of one group and
    // combined event give rows 3 but one item.
    out.rows = int(rows.size());
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (category == 3) {
        // By group, then combined event, each in stored round order.
        std::stable_sort(order.begin(), order.end(), [&rows](std::size_t a, std::size_t b) {
            const int ga = rows[a].facts->group->id, gb = rows[b].facts->group->id;
            if (ga != gb)
                return ga < gb;
            return rows[a].event->id < rows[b].event->id;
        });
    } else {
        // Start times are texts such as "9:00" and "10:30": read as times
        // (by the one time-of-day rule), not compared as texts. A time that
        // cannot be read goes last.
        const auto minutes = [&rows](std::size_t i) {
            // INT_MAX puts unreadable starts behind every real time; two of them compare equal,
            // and the stable sort keeps their stored order.
            return kz::sessions::timeOfDay(rows[i].facts->round.start).value_or(INT_MAX);
        };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            // 田赛 rounds stay together by event id and only then go by time: event 5 at 10:30 comes
            // before event 7 at 9:00. 径赛 rounds go by time alone.
            if (category == 1) {
                const int ea = rows[a].event->id, eb = rows[b].event->id;
                if (ea != eb)
                    return ea < eb;
            }
            return minutes(a) < minutes(b);
        });
    }
    std::set<std::pair<int, int>> listed;
    for (const std::size_t i : order) {
        const Listed &row = rows[i];
        const kz::meetdata::RoundFacts &f = *row.facts;
        CompetitionItem item;
        item.unit = row.catalogue->unit;
        // Runs before the duplicate check below, so the numbers of component rounds that get
        // skipped are still read with problems at hand.
        item.params = paramsOf(row, category, problems);
        if (category == 3) {
            // insert reports false for a pair already seen, so the first round in sorted order
            // supplies the item's parameters and label.
            if (!listed.insert({f.group->id, row.event->id}).second)
                continue;
            item.text = f.group->name + sexWord(row) + row.event->name + roundWord(row);
        } else if (row.catalogue->entryForm == 3) {
            item.text = f.group->name + QStringLiteral(" 男女混合 ") + row.event->name + roundWord(row);
        } else {
            QString tag;
            // A component round in the ordinary lists shows its combined event in brackets, for
            // instance "甲组 男子 100米[五项全能] 决赛"; an id not found in combined leaves the tag empty.
            if (const int c = f.competition.combined; c > 0) {
                for (const auto &e : combined)
                    if (e.id == c) {
                        tag = QLatin1Char('[') + e.name + QLatin1Char(']');
                        break;
                    }
            }
            item.text = f.group->name + sexWord(row) + row.event->name + tag + roundWord(row);
        }
        out.items.push_back(std::move(item));
    }
    return out;
}

int heatCount(kz::db::Database &d, int meet, int round)
{
    // The arguments fill the placeholders in order, KZ35 with meet and KZ34 with round. MAX over
    // no rows is NULL, which ends up as 0.
    return int(d.query(QStringLiteral("SELECT MAX(KZ30) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?"), {meet, round})
                   .scalar()
                   .toInt());
}

QStringList heatItems(int heats)
{
    QStringList out;
    for (int i = 1; i <= heats; ++i)
        out << QStringLiteral("第%1组/共%2组").arg(i).arg(heats);
    return out;
}

std::optional<int> scoreSheetCopies(kz::db::Database &d)
{
    const auto paper = kz::settingsrows::readPaperRow(d, kz::settingsrows::PaperOf::Documents);
    // A missing row and an unset count look the same to the caller, which then keeps its own
    // default.
    if (!paper || !paper->resultSheetCopies)
        return std::nullopt;
    return int(*paper->resultSheetCopies);
}

}  // namespace kz::competition
