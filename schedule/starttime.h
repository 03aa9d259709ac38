#pragma once
// Start times of rounds: a new round in a session follows the latest round
// already placed there on its field venue (field events) or on the track
// (track events), after the minutes that earlier round takes.

#include "core/sessions.h"
#include "platform/db/db.h"

#include <QString>

#include <optional>

namespace kz::schedule {

// Times of day (session starts, round starts) are read by the one rule the
// wizard and the meet list take them with: kz::sessions::timeOfDay.
// hh:mm on the 24-hour clock, two digits each; wraps past midnight.
QString timeText(int minutes);

// The last minute of a session's day a round may start at: a meet does not
// run past midnight.
constexpr int lastStart = 23 * 60 + 59;

// What the start of a new round depends on in its own competition: event
// kind (1 field, 2 track), venue, check-in sheet layout (1 and 2 track, 3
// field of three attempts, 4 field of many rounds) and entry form (1
// individual, above 1 team).
struct EventTraits {
    int kind = 2;
    int venue = 0;
    int layout = 3;
    int entryForm = 1;
};

// The round the new one follows: its start, its entrants-and-heats text
// ("12人/2组") and its event name.
struct EarlierRound {
    QString start;
    QString entrantsAndHeats;
    QString eventName;
};

// Minutes per unit (athlete or team for field layouts, heat for track
// layouts) of the earlier round, by the new round's layout and entry form
// and the keywords found in the earlier round's event name; the last
// matching keyword decides. A layout the table does not know takes 0
// minutes, so the new round keeps the earlier round's time.
int minutesPerUnit(int layout, int entryForm, const QString &earlierEventName);

// The units of the earlier round: its entrants (field) or heats (track), the
// leading number of the part before or after "/"; 1 without "/" or for 0.
int unitCount(bool field, const QString &entrantsAndHeats);

// The start of a new round: the session start (normalised to hh:mm) when no
// round comes before it, else the earlier start plus minutesPerUnit × units.
// A session start or earlier start that is no time of day counts as the
// session's default start (sessionDefault). Nothing when the round would
// start past 23:59 of the session's day.
std::optional<QString> startTime(const EventTraits &newRound, const std::optional<EarlierRound> &earlier,
                                 const QString &sessionStart, const QString &sessionDefault = QStringLiteral("08:00"));

// --- from the data file ---------------------------------------------------------

// The session's default start: "08:00" for a morning (odd) session, "13:00"
// for an afternoon.
QString defaultSessionStart(int session);

// The start of a session as the meet stores it, as hh:mm: the start of the
// morning (odd session) or afternoon hours, read by the one rule of a
// session's hours (kz::sessions::sessionHours); the default start when the
// meet has no row or its hours break that rule.
QString sessionStart(kz::db::Database &d, int meet, int session);

// The traits of a competition's event; the defaults (track, venue 0,
// layout 3, individual) when the competition and its events are not found.
EventTraits eventTraits(kz::db::Database &d, int meet, int competition);

// The latest round of a session that a new round of these traits follows:
// field rounds at the same venue, or any track round. Rounds whose start is
// no time of day are passed over; of rounds sharing the latest start, the
// one placed last.
std::optional<EarlierRound> earlierRound(kz::db::Database &d, int meet, int session, const EventTraits &traits);

// The start time of a new round of a competition (its id as text) in a
// session. badId when the id is not a number: the time is then "08:00".
// pastMidnight when the round would start past 23:59 of the session's day:
// the time is then empty, and the round is not to be placed there.
struct StartTime {
    QString time;
    bool badId = false;
    bool pastMidnight = false;
};
StartTime newRoundStart(kz::db::Database &d, int meet, const QString &competition, int session);

}  // namespace kz::schedule
