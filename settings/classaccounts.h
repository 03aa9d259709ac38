#pragma once
// Class accounts (DAKZ5) of the open current meet for a grade added to the
// catalogue, so that every class of the meet's grade groups can register.
// Nothing here takes an account away: changing or deleting a grade leaves
// the accounts (with their leaders and passwords) as they are. The account
// rules themselves are core's (kz::meetstore).

#include <QString>
#include <QtGlobal>

namespace kz::settings {

// Gives classes from..to of the grade their account in the current meet
// (empty leaders, the default class password) when that meet is open and
// competes in the grade's group; a class that has one already keeps it. Runs inside the caller's
// transaction. Returns the number of accounts added.
int addClassAccounts(qint64 gradeId, int from, int to);

}  // namespace kz::settings
