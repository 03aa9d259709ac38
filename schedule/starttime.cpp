/*
 * Computes when a new round starts, working in minutes since midnight and returning hh:mm text.
 * newRoundStart drives the work: it reads the traits of the new competition, uses them to find the
 * round to follow in the session, and passes both to startTime with the session's own start.
 * startTime and the helpers above it need no database, so the timing rules can be exercised alone.
 * The duration mixes two sources: layout, kind and entry form come from the new round, but the
 * event name and unit count from the earlier one.
 */
#include "schedule/starttime.h"

#include "core/meetdata.h"
#include "core/numtext.h"


#include <cmath>
#include <utility>

namespace kz::schedule {

namespace {

using kz::sessions::timeOfDay;

// Minutes in a day, the modulus timeText wraps by.
constexpr int day = 24 * 60;

// The leading number of a part of a text, without the "number too big" box:
// these parts are small counts written by the schedule itself.
int leading(QString text)
{
    kz::Problems ignored;
    return Module1::headnum(text, ignored);
}

struct Keyword {
    const char *text;
    int minutes;
};

}  // namespace

QString timeText(int minutes)
{
    // The remainder keeps the sign of its operand, so negatives need the correction: -30 becomes
    // 1410, or "23:30". 1500 becomes 60, or "01:00".
    minutes %= day;
    if (minutes < 0)
        minutes += day;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int minutesPerUnit(int layout, int entryForm, const QString &earlierEventName)
{
    // Order matters in these tables, since a later match replaces an earlier one. Adding a keyword
    // that is part of another one can change existing times.
    static const Keyword threeAttempts[] = {{"铅球", 8}, {"手榴弹", 8}, {"垒球", 5}};
    static const Keyword trackIndividual[] = {{"60", 3},  {"100", 3},  {"200", 4}, {"400", 6},
                                              {"800", 8}, {"1500", 10}, {"3000", 20}};
    static const Keyword trackTeam[] = {{"60", 8}, {"100", 10}, {"200", 15}, {"400", 20}};

    // value enters as the default and survives when no keyword is found. The loop has no early
    // exit: a name holding both "铅球" and "垒球" gets 5, not 8.
    const auto lastMatch = [&earlierEventName](int value, const auto &table) {
        for (const Keyword &k : table)
            if (earlierEventName.contains(QString::fromUtf8(k.text)))
                value = k.minutes;
        return value;
    };
    switch (layout) {
    case 3:
        return lastMatch(4, threeAttempts);
    case 4:
        return 8;
    case 1:
    case 2:
        // The same distance takes longer for teams: "100" gives 3 minutes a heat for individuals
        // and 10 for any other entry form.
        return entryForm == 1 ? lastMatch(10, trackIndividual) : lastMatch(10, trackTeam);
    default:
        return 0;
    }
}

int unitCount(bool field, const QString &entrantsAndHeats)
{
    const qsizetype slash = entrantsAndHeats.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return 1;
    // "12人/2组" counts 12 for a field event and 2 for a track event. A part without a usable number
    // counts as 1, so the earlier round still takes time.
    const int n = leading(field ? entrantsAndHeats.left(slash) : entrantsAndHeats.mid(slash + 1));
    return n > 0 ? n : 1;
}

std::optional<QString> startTime(const EventTraits &newRound, const std::optional<EarlierRound> &earlier,
                                 const QString &sessionStart, const QString &sessionDefault)
{
    // If the default itself cannot be read, 08:00 (480 minutes) stands in, so the steps below
    // always have a number.
    const int fallback = timeOfDay(sessionDefault).value_or(8 * 60);
    if (!earlier)
        return timeText(timeOfDay(sessionStart).value_or(fallback));
    const int from = timeOfDay(earlier->start).value_or(fallback);
    // Example: after an individual 100 m round at 08:00 with "12人/2组", a track round of layout 1
    // starts at 480 + 3 × 2 = 486, or "08:06". After shot put with the same text, a field round of
    // layout 3 starts at 480 + 8 × 12 = 576, or "09:36".
    const int units = unitCount(newRound.kind == 1, earlier->entrantsAndHeats);
    // Counted on, not round the clock: a start past midnight would come
    // before the session's own rounds.
    const qint64 start = from + qint64(minutesPerUnit(newRound.layout, newRound.entryForm, earlier->eventName)) * units;
    // 23:59 itself is still allowed. The sum is compared as 64 bits, so a huge entrant count is
    // refused here and cannot overflow into an early time.
    if (start > lastStart)
        return std::nullopt;
    return timeText(int(start));
}

// --- from the data file ---------------------------------------------------------

QString defaultSessionStart(int session)
{
    return session % 2 != 0 ? QStringLiteral("08:00") : QStringLiteral("13:00");
}

QString sessionStart(kz::db::Database &d, int meet, int session)
{
    const auto r = d.query(QStringLiteral("SELECT KZ28, KZ26 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1"), {meet});
    if (r.empty())
        return defaultSessionStart(session);
    // The two columns hold morning and afternoon hours for the whole meet, so all odd sessions
    // share one start and all even sessions the other.
    const auto hours = kz::sessions::sessionHours(r[0][session % 2 != 0 ? "KZ28" : "KZ26"].toText());
    return hours ? timeText(hours->start) : defaultSessionStart(session);
}

EventTraits eventTraits(kz::db::Database &d, int meet, int competition)
{
    const auto c = kz::meetdata::competitionFacts(d, meet, competition);
    EventTraits t;
    if (!c || !c->catalogue())
        return t;
    // k refers into c, which ends with this call; that is why the values are copied into t.
    const kz::meetdata::CatalogueEvent &k = *c->catalogue();
    t.kind = k.kind;
    t.venue = k.venue;
    t.layout = k.layout;
    t.entryForm = k.entryForm;
    return t;
}

std::optional<EarlierRound> earlierRound(kz::db::Database &d, int meet, int session, const EventTraits &traits)
{
    // One query over the session: the meet events that count are found once,
    // not joined for every round.
    namespace sql = kz::meetdata::sql;
    // Every kind other than 1 is treated as track, matching the kind 2 default of EventTraits.
    const bool field = traits.kind == 1;
    QString events = QStringLiteral("SELECT e.KZ45 FROM DAKZ2 e") + sql::eventCatalogue() +
                     QStringLiteral(" WHERE e.KZ44 = ?1 AND k.KZ86 = ?3");
    // Parameters are numbered because the subquery and the outer query share ?1. ?4 exists only
    // for field events, so its SQL and its value must be added together.
    kz::db::Params params{meet, session, field ? 1 : 2};
    if (field) {
        events += QStringLiteral(" AND k.KZ92 = ?4");
        params.emplace_back(traits.venue);
    }
    // The order by round id is what makes the tie rule in the loop below work.
    const auto rows = d.query(QStringLiteral("SELECT r.KZ70, r.KZ75, e.KZ43 FROM DAKZ1 r") + sql::roundCompetition() +
                                  sql::competitionEvent() + QStringLiteral(" WHERE r.KZ72 = ?1 AND r.KZ74 = ?2 AND c.KZ8 IN (") +
                                  events + QStringLiteral(") ORDER BY r.KZ71, r.rowid"),
                              params);

    std::optional<EarlierRound> latest;
    // Starts below any time of day, so a round at 00:00 can still be taken.
    int latestTime = -1;
    for (const auto row : rows) {
        const QString start = row["KZ70"].toText();
        const auto t = timeOfDay(start);
        // Equal times pass this test and replace the kept round. For 09:00, 08:30 and 09:00 in id
        // order, the third is returned.
        if (!t || *t < latestTime)
            continue;
        latestTime = *t;
        latest = EarlierRound{start, row["KZ75"].toText(), row["KZ43"].toText()};
    }
    return latest;
}

StartTime newRoundStart(kz::db::Database &d, int meet, const QString &competition, int session)
{
    if (!Module1::isNumericText(competition))
        return {QStringLiteral("08:00"), true};
    const double id = Module1::numericValue(competition);
    // A fractional or very large number is not cast to int; it gets the default traits and is
    // still timed, without badId.
    const EventTraits traits = std::trunc(id) == id && std::fabs(id) < 1e9
                                   ? eventTraits(d, meet, static_cast<int>(id))
                                   : EventTraits{};
    const auto time = startTime(traits, earlierRound(d, meet, session, traits), sessionStart(d, meet, session),
                                defaultSessionStart(session));
    // An empty time with pastMidnight set tells placeRound to stop before it inserts anything.
    if (!time)
        return {QString(), false, true};
    return {*time, false};
}

}  // namespace kz::schedule
