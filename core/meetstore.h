#pragma once
// What several windows and the web server write about a meet as a whole:
// the class accounts of a meet and putting a meet back to its state at
// creation. Window-free: callers show the messages.

#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace kz::meetstore {

// A refusal that left nothing behind: the number and the message to show.
class StoreError : public std::runtime_error {
public:
    StoreError(int code, const QString &message);
    int code() const { return code_; }
    QString message() const { return message_; }

private:
    int code_;
    QString message_;
};

// The default class password (settings row 4); nothing when the row or its
// value is missing.
std::optional<QString> defaultClassPassword(kz::db::Database &d);
// The same, or a StoreError with missingPasswordText() when it is missing:
// no account is made without the school's password setting.
QString requireClassPassword(kz::db::Database &d);
QString missingPasswordText();

// Gives every class of every grade of the grade group its account in the
// meet (empty leaders, the password). Runs inside the caller's transaction.
// Returns the number of grades the group has.
int addGroupAccounts(kz::db::Database &d, int meet, const QString &groupName, const QString &password);

// Whether the meet competes in the grade's grade group.
bool gradeInMeet(kz::db::Database &d, int meet, qint64 gradeId);

// Gives classes from..to of the grade their account in the meet when the
// meet competes in the grade's group; a class that has one keeps it. Runs
// inside the caller's transaction. Returns the number of accounts added.
int addClassAccounts(kz::db::Database &d, int meet, qint64 gradeId, int from, int to);

// The meet's combined events: name (DAKZ2.KZ43) and meet-event id
// (DAKZ2.KZ45) as text, in stored order.
std::vector<QStringList> combinedEvents(kz::db::Database &d, int meet);

// Whether the meet has any heat row: its heats state is "drawn" then, even
// while a round placed after the draw still waits for the draw command.
bool hasHeatRows(kz::db::Database &d, int meet);

// Puts a meet back to its state at creation: deletes its athletes, entries,
// accounts, heats, rounds, combined results and competitions, copies the
// competitions back from the snapshot and re-creates the class accounts, in
// one transaction. Refuses a meet with a result, and a closed meet, without
// a change; a missing meet has nothing to put back. Throws StoreError when
// the default class password is missing and kz::db::Error on a data-file
// failure (nothing changed).
enum class ReinitResult { Done, HasResults, Closed, NoMeet };
ReinitResult reinitMeet(kz::db::Database &d, int meetId);

}  // namespace kz::meetstore
