#pragma once
// What the schedule and the heat lists share: the meet's scheduled rounds
// with their competition, group, event and catalogue event, and the label
// that opens a round's line.

#include "documents/booklet.h"
#include "platform/db/db.h"

#include <QString>

#include <optional>
#include <vector>

namespace kz::documents::booklet {

struct Round {
    qint64 id = 0;         // DAKZ1.KZ71
    int session = 0;       // KZ74
    int type = 0;          // KZ76: 1 preliminary, 2 final after preliminaries, 3 direct final
    QString start;         // KZ70, "8:30"
    QString qualifiers;    // KZ73
    QString entrants;      // KZ75
    QString heatSize;      // DAKZ16.KZ6
    qint64 combined = 0;   // DAKZ16.KZ136
    QString group;         // DAKZ6.KZ96
    int sex = 0;           // DAKZ6.KZ105
    QString event;         // DAKZ2.KZ43
    qint64 eventId = 0;    // DAKZ2.KZ45
    int kind = 0;          // DAKZ8.KZ86: 1 field, 2 track
    int heatRule = 0;      // KZ95: 1 lanes, 2 running order
    int entryForm = 0;     // KZ87: 1 individual, 2 team, 3 mixed team
    QString combinedName;  // the combined event it is a component of, when the meet has it
};

// What the schedule and the heat lists walk: the meet's sessions with their
// track and field rounds (each indexed by session), in booklet order: track
// by start time, field by meet event then start time, the stored order
// among equals. A round is listed only when its competition, group, meet
// event and catalogue event all exist. Nothing when the meet's dates cannot
// be read.
struct SessionRounds {
    MeetDates dates;
    std::vector<std::vector<Round>> track;
    std::vector<std::vector<Round>> field;
};
std::optional<SessionRounds> sessionRounds(kz::db::Database &d, int meet);

// The line's opening: number, ".", group, sex word (none for a mixed team),
// event and "[combined]", padded with blanks to 15 characters, or one blank
// after a label of 15 and more.
QString roundLabel(int number, const Round &round);

// The whole line of a round: its label, the round word, entrants and
// qualifiers (for a competition that is no component; `blanksBeforeTake`
// blanks before "取") and the start time.
QString roundLine(int number, const Round &round, int blanksBeforeTake);

// The start time as minutes of the day, read by the one time-of-day rule
// (kz::sessions::timeOfDay); times that cannot be read sort last.
int minutesOfDay(const QString &time);

}  // namespace kz::documents::booklet
