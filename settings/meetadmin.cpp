/*
 * Deletes a meet's schedule or marks the meet closed, each in one transaction. Cheap refusals on
 * the arguments come first, then a query looks for one row that forbids the action. Leaving before
 * commit writes nothing.
 */
#include "settings/meetadmin.h"

namespace kz::settings {

AdminResult deleteSchedule(kz::db::Database &d, int meetId, bool closed)
{
    if (meetId == 0)
        return AdminResult::NoMeet;
    if (closed)
        return AdminResult::Closed;
    kz::db::Transaction t(d);
    // Queried inside the transaction, so the check and the three deletes belong together.
    if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ36 IS NOT NULL ORDER BY rowid LIMIT 1"),
                 {meetId})
             .empty())
        return AdminResult::HasResults;
    d.exec(QStringLiteral("DELETE FROM DAKZ1 WHERE KZ72 = ?"), {meetId});
    d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ?"), {meetId});
    d.exec(QStringLiteral("DELETE FROM DAKZ19 WHERE KZ125 = ?"), {meetId});
    t.commit();
    return AdminResult::Done;
}

AdminResult closeMeet(kz::db::Database &d, int meetId, bool closed, bool phasesComplete)
{
    // Meet 0 is answered with Closed here, not NoMeet.
    if (closed || meetId == 0)
        return AdminResult::Closed;
    if (!phasesComplete)
        return AdminResult::Incomplete;
    kz::db::Transaction t(d);
    // Looks for one unfinished heat row: no result, and a status mark that is Null or empty.
    if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ36 IS NULL AND (KZ33 IS NULL OR KZ33 = '') "
                                "ORDER BY rowid LIMIT 1"),
                 {meetId})
             .empty())
        return AdminResult::NotAllEntered;
    // No updated row means the meet id isn't in DAKZ7.
    if (d.exec(QStringLiteral("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?"), {meetId}) == 0)
        return AdminResult::MissingRow;
    t.commit();
    return AdminResult::Done;
}

}  // namespace kz::settings
