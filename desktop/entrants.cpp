/*
 * Binds the core entrant functions to the open connection and ydhid, showing the problems they
 * collect before handing back the result; db() throws when no file is open.
 */
#include "desktop/entrants.h"

#include "desktop/globals.h"
#include "desktop/problems.h"

namespace Module1 {

bool isteamxm(const QString &key, const QString &selector)
{
    kz::Problems problems;
    const bool team = kz::entrants::isteamxm(db(), ydhid, key, selector, problems);
    kz::showProblems(problems);
    return team;
}

QString getluqurs(const QString &id, const QString &kind)
{
    kz::Problems problems;
    const QString text = kz::entrants::getluqurs(db(), ydhid, id, kind, problems);
    kz::showProblems(problems);
    return text;
}

}  // namespace Module1
