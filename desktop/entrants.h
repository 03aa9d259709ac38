#pragma once
// The team-event test and the entrant counts for the current meet, through
// the program's one connection, with their problems shown in boxes.

#include "core/entrants.h"

namespace Module1 {

// kz::entrants::isteamxm on the current meet (a key that is not a number
// shows "发现错误，错误号：203，请联系开发者！" and gives false).
bool isteamxm(const QString &key, const QString &selector);

// kz::entrants::getluqurs on the current meet, showing its problems.
QString getluqurs(const QString &id, const QString &kind);

}  // namespace Module1
