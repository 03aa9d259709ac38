#pragma once
// The meet list of the meet browser without its window: every meet, the
// checks of an edited column, and deleting a meet with all its rows.

#include "platform/db/db.h"

#include <QString>

#include <vector>

namespace kz::browser {

struct MeetRow {
    int id = 0;
    QString name;       // KZ22
    QString startDate;  // KZ25
    QString days;       // KZ24
    QString morning;    // KZ28
    QString afternoon;  // KZ26
    QString organiser;  // KZ21
    bool closed = false;
};
// Every meet, newest first.
std::vector<MeetRow> listMeets(kz::db::Database &d);

// A session text "h:mm-h:mm" by the one rule of a session's hours
// (kz::sessions::sessionHours): two times of day, the end after the start.
bool sdzhen(const QString &text);

// The editable columns of the meet list, by grid column.
enum class MeetColumn { Name = 1, StartDate = 2, Days = 3, Morning = 4, Afternoon = 5, Organiser = 6 };
// The input box's prompt of a column.
QString editPrompt(MeetColumn column);
// What the typed text becomes before it is checked: blanks removed, and for
// the sessions full-width colons and hyphens made ASCII.
QString cleanTyped(MeetColumn column, const QString &typed);

struct EditOutcome {
    enum class Kind {
        Unchanged,  // the same text as shown: nothing to do
        Ignored,    // an empty name or organiser: nothing, silently
        Refused,    // the check failed: message
        Closed,     // the meet is closed: message
        NotFound,   // no meet with that id: message
        Saved,      // written: stored is the new cell text
    };
    Kind kind = Kind::Unchanged;
    QString message;
    QString stored;
};
// Whether a meet is there and closed: its values are read-only then, and an
// edit is refused before anything is typed.
bool meetReadOnly(kz::db::Database &d, int meet);

// Checks the typed text for the column of the meet (by id) whose cell shows
// shown, and writes it. A start date is stored as yyyy-mm-dd.
EditOutcome editMeet(kz::db::Database &d, int meet, MeetColumn column, const QString &shown, const QString &typed);

// Deletes a meet and every row of it (rounds, events, entries, heat rows,
// class accounts, competition groups, athletes, competitions, combined-event
// results and its competition snapshot) in one transaction; school records
// stay. False when there is no such meet.
bool deleteMeet(kz::db::Database &d, int meet);

// The question before a meet is deleted.
QString deleteQuestion(const QString &name);

}  // namespace kz::browser
