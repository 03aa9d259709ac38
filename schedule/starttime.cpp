#include "schedule/starttime.h"

#include "core/numtext.h"

#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace kz::schedule {

namespace {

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

std::optional<int> timeOfDay(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    if (h > 23 || min > 59)
        return std::nullopt;
    return h * 60 + min;
}

QString timeText(int minutes)
{
    minutes %= day;
    if (minutes < 0)
        minutes += day;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int minutesPerUnit(int layout, int entryForm, const QString &earlierEventName)
{
    static const Keyword threeAttempts[] = {{"铅球", 8}, {"手榴弹", 8}, {"垒球", 5}};
    static const Keyword trackIndividual[] = {{"60", 3},  {"100", 3},  {"200", 4}, {"400", 6},
                                              {"800", 8}, {"1500", 10}, {"3000", 20}};
    static const Keyword trackTeam[] = {{"60", 8}, {"100", 10}, {"200", 15}, {"400", 20}};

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
    const int n = leading(field ? entrantsAndHeats.left(slash) : entrantsAndHeats.mid(slash + 1));
    return n > 0 ? n : 1;
}

QString startTime(const EventTraits &newRound, const std::optional<EarlierRound> &earlier,
                  const QString &sessionStart, const QString &sessionDefault)
{
    const int fallback = timeOfDay(sessionDefault).value_or(8 * 60);
    if (!earlier)
        return timeText(timeOfDay(sessionStart).value_or(fallback));
    const int from = timeOfDay(earlier->start).value_or(fallback);
    const int units = unitCount(newRound.kind == 1, earlier->entrantsAndHeats);
    return timeText(from + minutesPerUnit(newRound.layout, newRound.entryForm, earlier->eventName) * units);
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
    const QString hours = r[0][session % 2 != 0 ? "KZ28" : "KZ26"].toText();
    return hours.section(QLatin1Char('-'), 0, 0);
}

EventTraits eventTraits(kz::db::Database &d, int meet, int competition)
{
    const auto r = d.query(QStringLiteral("SELECT k.KZ86, k.KZ92, k.KZ94, k.KZ87 FROM DAKZ16 c"
                                          " JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3"
                                          " JOIN DAKZ8 k ON k.KZ88 = e.KZ43"
                                          " WHERE c.KZ3 = ? AND c.KZ9 = ? ORDER BY c.rowid, k.rowid LIMIT 1"),
                           {meet, competition});
    EventTraits t;
    if (r.empty())
        return t;
    t.kind = static_cast<int>(r[0]["KZ86"].toInt());
    t.venue = static_cast<int>(r[0]["KZ92"].toInt());
    t.layout = static_cast<int>(r[0]["KZ94"].toInt());
    t.entryForm = static_cast<int>(r[0]["KZ87"].toInt());
    return t;
}

std::optional<EarlierRound> earlierRound(kz::db::Database &d, int meet, int session, const EventTraits &traits)
{
    // The meet events that count are found once, not joined for every round.
    const bool field = traits.kind == 1;
    QString events = QStringLiteral("SELECT e.KZ45 FROM DAKZ2 e JOIN DAKZ8 k ON k.KZ88 = e.KZ43"
                                    " WHERE e.KZ44 = ?1 AND k.KZ86 = ?3");
    kz::db::Params params{meet, session, field ? 1 : 2};
    if (field) {
        events += QStringLiteral(" AND k.KZ92 = ?4");
        params.emplace_back(traits.venue);
    }
    const auto rows = d.query(QStringLiteral("SELECT r.KZ70, r.KZ75, e.KZ43 FROM DAKZ1 r"
                                             " JOIN DAKZ16 c ON c.KZ3 = r.KZ72 AND c.KZ9 = r.KZ69"
                                             " JOIN DAKZ2 e ON e.KZ44 = r.KZ72 AND e.KZ45 = c.KZ8"
                                             " WHERE r.KZ72 = ?1 AND r.KZ74 = ?2 AND c.KZ8 IN (") +
                                  events + QStringLiteral(") ORDER BY r.KZ71, r.rowid"),
                              params);

    std::optional<EarlierRound> latest;
    int latestTime = -1;
    for (const auto row : rows) {
        const QString start = row["KZ70"].toText();
        const auto t = timeOfDay(start);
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
    const EventTraits traits = std::trunc(id) == id && std::fabs(id) < 1e9
                                   ? eventTraits(d, meet, static_cast<int>(id))
                                   : EventTraits{};
    return {startTime(traits, earlierRound(d, meet, session, traits), sessionStart(d, meet, session),
                      defaultSessionStart(session)),
            false};
}

}  // namespace kz::schedule
