#pragma once
// Entrant counts of a competition's rounds and the team-event test, on any
// connection and meet.

#include "core/problems.h"
#include "platform/db/db.h"

#include <QString>

namespace kz::entrants {

// Whether a competition or a catalogue event is a team event (entry form
// DAKZ8.KZ87 above 1). selector "DAKZ16": key is a competition id of the
// meet; a key that is not a number adds "发现错误，错误号：203，请联系开发者！"
// to problems and gives false. selector "all": key is a catalogue event name.
// Any other selector gives false. Database errors reach the caller.
bool isteamxm(kz::db::Database &d, int meet, const QString &key, const QString &selector, kz::Problems &problems);

// The entrants of a round of competition id as a number text: the entries
// followed by "人", or for a team event the classes entered followed by "队".
// kind is the round type as text ("1" preliminary, "2" final after
// preliminaries, "3" direct final). A final after preliminaries is capped by
// the competition's qualifier text DAKZ16.KZ10 (returned as stored when its
// number is below the count); without one it adds
// "未发现预赛后录取人数设置,将自动进行设置！错误号:883,请联系开发者!" to
// problems and caps at 12. An id that is not a number adds message 203 and
// gives "0人".
QString getluqurs(kz::db::Database &d, int meet, const QString &id, const QString &kind, kz::Problems &problems);

}  // namespace kz::entrants
