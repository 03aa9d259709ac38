#pragma once
// The half-day sessions of a meet: session s is the morning of day (s + 1) / 2
// when s is odd and the afternoon of day s / 2 when s is even, day 1 being the
// start date; a meet of D days (halves allowed) has 2 × D sessions. The
// schedule page and the competition window list them from this one reading.

#include "platform/db/db.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kz::sessions {

// A stored start date: yyyy-mm-dd, also with "/" or "." between the parts,
// month and day with one or two digits; nothing for any other text or an
// impossible date.
std::optional<QDate> readStartDate(const QString &text);
// A start date as the user types it: any form readStartDate() reads, or
// mm-dd-yyyy.
std::optional<QDate> parseStartDate(const QString &text);

// The one reading of a time of day, wherever one is read: the session hours
// the wizard and the meet list take, the session starts and the round starts
// of the schedule. "h:m", one or two digits each ("9:5" is 09:05), blanks
// around it ignored; the hour below 24 (24:00 is no time of day: a session
// starting then would put its first round at 00:00) and the minute below 60.
// Gives the minutes after midnight; nothing for any other text.
std::optional<int> timeOfDay(const QString &text);

// A session's hours: its start and end in minutes after midnight.
struct SessionHours {
    int start = 0;
    int end = 0;
};
// The one rule of a session's hours, wherever they are taken or read (the
// wizard, the meet list, the schedule): two times of day, the end after the
// start. The wizard has a box for each; the meet list and the data file hold
// them as one text "start-end". Nothing for anything else.
std::optional<SessionHours> sessionHours(const QString &start, const QString &end);
std::optional<SessionHours> sessionHours(const QString &span);

// The number of sessions of a meet lasting `days` (halves allowed): twice the
// days, rounded half to even; 0 when it is no number or gives no session or
// more than a year's.
int sessionCount(const QString &days);

// The session labels ("10月11日上午", "10月11日下午", …) of a meet starting on
// startDate and lasting days; nothing when either cannot be read or the meet
// has no session.
std::optional<QStringList> sessionLabels(const QString &startDate, const QString &days);

// The session labels of a meet as stored; nothing when the meet has no row
// or its dates cannot make a session.
std::optional<QStringList> meetSessions(kz::db::Database &d, int meet);

}  // namespace kz::sessions
