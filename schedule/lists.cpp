/*
 * Turns the meet's stored competitions and rounds into rows of text cells, in the column orders
 * the header fixes. Both list builders read the facts from the database, keep the complete ones of
 * one event kind, put them in order and write one row for each round. waitingFromScheduled and
 * sortWaiting work on finished rows alone, so "<" can move a removed round back into the waiting
 * grid without rebuilding that list.
 */
#include "schedule/lists.h"

#include "core/meetdata.h"
#include "core/meetstore.h"

#include <algorithm>

namespace kz::schedule {

namespace {

using kz::meetdata::CompetitionFacts;
using kz::meetdata::RoundFacts;

// What every list asks of a competition: its group, its meet event and the
// catalogue event of that name, of the kind listed.
bool listed(const CompetitionFacts &f, int kind) { return f.complete() && f.catalogue()->kind == kind; }

// The combined event's name in brackets for a component (first match of the
// meet's combined events), else nothing.
QString bracket(const std::vector<QStringList> &combined, qint64 of)
{
    if (of <= 0)
        return QString();
    const QString id = QString::number(of);
    // c[0] is the name and c[1] the id as text; an id that matches no entry gives no brackets.
    for (const QStringList &c : combined)
        if (c.size() > 1 && c[1] == id)
            return QLatin1Char('[') + c[0] + QLatin1Char(']');
    return QString();
}

// Both kinds of final, types 2 and 3, read the same; only type 1 is a preliminary.
QString roundWord(int type) { return type == Preliminary ? QStringLiteral("预赛") : QStringLiteral("决赛"); }

// The waiting list's sex word: a mixed team of a men's group has none; any
// group that is not a men's group reads as the women's.
QString waitingSexWord(qint64 sex, qint64 entryForm)
{
    if (sex == 1)
        return entryForm == 3 ? QString() : QStringLiteral("男子组");
    return QStringLiteral("女子组");
}

QString scheduledSexWord(qint64 sex, qint64 entryForm)
{
    // Unlike the waiting list's word, this one is left out for women's groups too, and for entry
    // forms above 3.
    if (entryForm >= 3)
        return QString();
    return sex == 1 ? QStringLiteral("男子组") : QStringLiteral("女子组");
}

// Needs complete facts, since group, event and catalogue entry are dereferenced unchecked; callers
// test complete() first.
QString scheduledLabel(const RoundFacts &f, const std::vector<QStringList> &combined)
{
    return f.group->name + f.event->name + bracket(combined, f.competition.combined) +
           scheduledSexWord(f.group->sex, f.catalogue()->entryForm) + roundWord(f.round.type);
}

}  // namespace

std::vector<QStringList> waitingRounds(kz::db::Database &d, int meet, int kind, const Progress &progress)
{
    const auto combined = kz::meetstore::combinedEvents(d, meet);
    std::vector<CompetitionFacts> rows;
    for (CompetitionFacts &f : kz::meetdata::meetCompetitions(d, meet))
        if (listed(f, kind))
            rows.push_back(std::move(f));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.competition.id < b.competition.id; });
    auto placed = kz::meetdata::placedRoundTypes(d, meet);

    std::vector<QStringList> out;
    const auto add = [&](const CompetitionFacts &f, int type) {
        const kz::meetdata::Competition &c = f.competition;
        // Only a direct final carries the combined event's name here, whereas scheduledLabel adds
        // it whatever the type.
        const QString label = f.group->name + f.event->name +
                              (type == DirectFinal ? bracket(combined, c.combined) : QString()) +
                              waitingSexWord(f.group->sex, f.catalogue()->entryForm) + roundWord(type);
        out.push_back({label, QString::number(type), QString::number(c.id),
                       type == Preliminary ? c.qualifiers : c.places, c.oneFewer, c.heatSize});
    };
    const double total = static_cast<double>(rows.size());
    std::size_t done = 0;
    for (const CompetitionFacts &f : rows) {
        // A competition may give no row or several, so progress counts competitions, not rows: the
        // second of four reports 0.5.
        for (const int type : kz::meetdata::waitingRoundTypes(f.competition, placed[f.competition.id]))
            add(f, type);
        if (progress)
            progress(static_cast<double>(++done) / total);
    }
    // Rows were added competition by competition, so types are mixed: (type 1, id 5), (2, 5), (1,
    // 7) becomes (1, 5), (1, 7), (2, 5).
    sortWaiting(out);
    return out;
}

std::vector<QStringList> scheduledRounds(kz::db::Database &d, int meet, int kind, int session,
                                         const Progress &progress)
{
    const auto combined = kz::meetstore::combinedEvents(d, meet);
    std::vector<RoundFacts> rows;
    for (RoundFacts &f : kz::meetdata::sessionRounds(d, meet, session))
        if (listed(f, kind))
            rows.push_back(std::move(f));
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.round.id < b.round.id; });
    std::vector<QStringList> out;
    out.reserve(rows.size());
    const double total = static_cast<double>(rows.size());
    for (const RoundFacts &f : rows) {
        const kz::meetdata::Competition &c = f.competition;
        const int type = f.round.type;
        // Cells must follow scheduled::Column. The round's own qualifiers fill Places; the
        // competition's figure fills Qualifiers, the cell that returns to the waiting list.
        out.push_back({scheduledLabel(f, combined), f.round.entrants, f.round.qualifiers, f.round.start,
                       QString::number(type), QString::number(f.round.competition), QString::number(f.round.id),
                       type == Preliminary ? c.qualifiers : c.places, c.oneFewer, c.heatSize});
        if (progress)
            progress(static_cast<double>(out.size()) / total);
    }
    return out;
}

QStringList waitingFromScheduled(const QStringList &s)
{
    QStringList w;
    // Listed in waiting::Column order; value() gives an empty cell where the row is too short, so
    // the result has six cells.
    for (int c : {scheduled::Label, scheduled::Type, scheduled::Competition, scheduled::Qualifiers,
                  scheduled::MinusOne, scheduled::HeatSize})
        w << s.value(c);
    return w;
}

void sortWaiting(std::vector<QStringList> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) {
        // Compared as numbers because as text "10" would sort before "9"; a missing or unreadable
        // cell counts as 0 and goes first.
        const double ta = a.value(waiting::Type).toDouble(), tb = b.value(waiting::Type).toDouble();
        if (ta != tb)
            return ta < tb;
        return a.value(waiting::Competition).toDouble() < b.value(waiting::Competition).toDouble();
    });
}

QString roundLabel(kz::db::Database &d, int meet, int round)
{
    const auto f = kz::meetdata::roundFacts(d, meet, round);
    // An unknown round or one with incomplete facts gives an empty label.
    if (!f || !f->complete())
        return QString();
    return scheduledLabel(*f, kz::meetstore::combinedEvents(d, meet));
}

}  // namespace kz::schedule
