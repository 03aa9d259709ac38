/*
 * Turns a meet's date, day-count and time texts into checked values and builds its half-day labels
 * from them. The label path runs from the stored row in meetSessions to sessionLabels, which needs
 * both a readable start date and a session count above 0. Hours take a separate path through
 * timeOfDay. Unreadable text gives nullopt, or 0 from sessionCount.
 */
#include "core/sessions.h"

#include "core/numtext.h"

#include <QRegularExpression>

#include <cmath>

namespace kz::sessions {

std::optional<QDate> readStartDate(const QString &text)
{
    // The \2 makes the second separator repeat the first: 2024/10/11 matches, 2024-10/11 does not.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits only; QDate turns away dates such as 2023-02-30.
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> parseStartDate(const QString &text)
{
    if (const auto date = readStartDate(text))
        return date;
    static const QRegularExpression monthFirst(QStringLiteral("^(\\d{1,2})-(\\d{1,2})-(\\d{4})$"));
    const auto m = monthFirst.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<int> timeOfDay(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{1,2})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    if (h > 23 || min > 59)
        return std::nullopt;
    return h * 60 + min;
}

std::optional<SessionHours> sessionHours(const QString &start, const QString &end)
{
    const auto from = timeOfDay(start);
    const auto to = timeOfDay(end);
    // Equal times are refused too, so a session cannot be empty or run past midnight.
    if (!from || !to || *to <= *from)
        return std::nullopt;
    return SessionHours{*from, *to};
}

std::optional<SessionHours> sessionHours(const QString &span)
{
    const QStringList parts = span.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return std::nullopt;
    return sessionHours(parts[0], parts[1]);
}

namespace {

QString dayLabel(const QDate &date)
{
    return QString::number(date.month()) + QStringLiteral("月") + QString::number(date.day()) + QStringLiteral("日");
}

}  // namespace

int sessionCount(const QString &days)
{
    const QString d = days.trimmed();
    if (!Module1::isNumericText(d))
        return 0;
    // 1.25 days give 2.5, rounded to 2 sessions; 1.75 give 3.5, rounded to 4. The negated test
    // below also refuses a NaN.
    const double halves = std::nearbyint(2.0 * Module1::numericValue(d));
    // A meet longer than a year is no school meet; the bound keeps the lists finite.
    if (!(halves >= 1) || halves > 2 * 366)
        return 0;
    return static_cast<int>(halves);
}

std::optional<QStringList> sessionLabels(const QString &startDate, const QString &days)
{
    const auto start = readStartDate(startDate);
    const int n = sessionCount(days);
    if (!start || n == 0)
        return std::nullopt;
    QStringList labels;
    // i is the odd number of each morning session, so i / 2 counts the days after the start: 1
    // gives 0, 3 gives 1. With n = 3 the last day gets a morning only.
    for (int i = 1; i <= n; i += 2) {
        const QString date = dayLabel(start->addDays(i / 2));
        labels << date + QStringLiteral("上午");
        if (i + 1 <= n)
            labels << date + QStringLiteral("下午");
    }
    return labels;
}

std::optional<QStringList> meetSessions(kz::db::Database &d, int meet)
{
    const auto r = d.query(QStringLiteral("SELECT KZ25, KZ24 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1"), {meet});
    if (r.empty())
        return std::nullopt;
    return sessionLabels(r[0]["KZ25"].toText(), r[0]["KZ24"].toText());
}

}  // namespace kz::sessions
