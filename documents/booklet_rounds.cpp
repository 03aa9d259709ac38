/*
 * Turns a meet's stored rounds into per-session lists and formats the line each round is printed
 * as. sessionRounds settles the dates first, then reads the rounds and combined events once into
 * MeetRounds, from which roundsOfKind builds the track and the field lists. Callers walk sessions
 * from 1 up and pass each round to roundLine, which builds on roundLabel, numbering the rounds
 * themselves.
 */
#include "documents/booklet_rounds.h"

#include "core/meetdata.h"
#include "core/sessions.h"

#include <algorithm>
#include <climits>
#include <map>

namespace kz::documents::booklet {

// INT_MAX stands in for an unreadable time, so it compares greater than any minute of a day.
int minutesOfDay(const QString &time) { return kz::sessions::timeOfDay(time).value_or(INT_MAX); }

namespace {

// What both kinds are built from, read once.
struct MeetRounds {
    std::vector<kz::meetdata::RoundFacts> rounds;
    // The meet's combined events in stored order: a component names the
    // first whose meet-event id it carries.
    std::map<qint64, QString> combined;

    MeetRounds(kz::db::Database &d, int meet) : rounds(kz::meetdata::meetRounds(d, meet))
    {
        // emplace leaves an id that is already present alone, which is what makes the first stored
        // event win.
        for (const kz::meetdata::Event &e : kz::meetdata::combinedEvents(d, meet))
            combined.emplace(e.id, e.name);
    }
};

std::vector<std::vector<Round>> roundsOfKind(const MeetRounds &read, int sessions, int kind)
{
    // One list more than there are sessions, so that a session number is its own index: 4 sessions
    // give 5 lists, and list 0 stays empty. A negative count is raised to 0 before the cast to an
    // unsigned size.
    std::vector<std::vector<Round>> out(static_cast<std::size_t>(std::max(sessions, 0)) + 1);
    if (sessions <= 0)
        return out;
    for (const kz::meetdata::RoundFacts &f : read.rounds) {
        // complete() has to be tested first, since the catalogue, group and event pointers are
        // followed from here on. The session range check keeps the index into out within bounds.
        if (!f.complete() || f.catalogue()->kind != kind || f.round.session < 1 || f.round.session > sessions)
            continue;
        const kz::meetdata::CatalogueEvent &k = *f.catalogue();
        Round r;
        r.id = f.round.id;
        r.session = f.round.session;
        r.type = f.round.type;
        r.start = f.round.start;
        r.qualifiers = f.round.qualifiers;
        r.entrants = f.round.entrants;
        r.heatSize = f.competition.heatSize;
        r.combined = f.competition.combined;
        r.group = f.group->name;
        r.sex = f.group->sex;
        r.event = f.event->name;
        r.eventId = f.event->id;
        r.kind = k.kind;
        r.heatRule = k.heatRule;
        r.entryForm = k.entryForm;
        if (r.combined > 0) {
            const auto it = read.combined.find(r.combined);
            if (it != read.combined.end())
                r.combinedName = it->second;
        }
        out[static_cast<std::size_t>(r.session)].push_back(std::move(r));
    }
    // Both sorts are stable, so rounds that compare equal stay in the order they were read.
    for (auto &list : out) {
        if (kind == 2)
            std::stable_sort(list.begin(), list.end(), [](const Round &a, const Round &b) {
                return minutesOfDay(a.start) < minutesOfDay(b.start);
            });
        else
            std::stable_sort(list.begin(), list.end(), [](const Round &a, const Round &b) {
                if (a.eventId != b.eventId)
                    return a.eventId < b.eventId;
                return minutesOfDay(a.start) < minutesOfDay(b.start);
            });
    }
    return out;
}

}  // namespace

std::optional<SessionRounds> sessionRounds(kz::db::Database &d, int meet)
{
    const auto dates = meetDates(d, meet);
    if (!dates)
        return std::nullopt;
    const MeetRounds read(d, meet);
    return SessionRounds{*dates, roundsOfKind(read, dates->sessions, 2), roundsOfKind(read, dates->sessions, 1)};
}

QString roundLabel(int number, const Round &round)
{
    QString label = QString::number(number) + QLatin1Char('.') + round.group;
    // A mixed team is no men's event: it carries no sex word.
    if (round.entryForm != 3)
        label += round.sex == 1 ? QStringLiteral("男子 ") : QStringLiteral("女子 ");
    label += round.event;
    if (round.combined > 0 && !round.combinedName.isEmpty())
        label += QLatin1Char('[') + round.combinedName + QLatin1Char(']');
    // Characters count one each, whatever their printed width.
    const auto length = label.toUcs4().size();
    // Pads by characters: "1.初一男子 100米" has 11 and gets 4 blanks, while a label of 15 gets one, so
    // the next word never touches it.
    label += length < 15 ? QString(15 - length, QLatin1Char(' ')) : QStringLiteral(" ");
    return label;
}

QString roundLine(int number, const Round &round, int blanksBeforeTake)
{
    QString line = roundLabel(number, round);
    line += round.type == 1 ? QStringLiteral("预赛  ") : QStringLiteral("决赛  ");
    // A component of a combined event shows neither entrants nor qualifiers; three blanks lead
    // straight to its start time.
    if (round.combined == 0)
        line += round.entrants + QString(blanksBeforeTake, QLatin1Char(' ')) + QStringLiteral("取") +
                round.qualifiers + (round.type == 1 ? QStringLiteral("决赛    ") : QStringLiteral("      "));
    else
        line += QStringLiteral("   ");
    return line + round.start;
}

}  // namespace kz::documents::booklet
