#pragma once
// The class log-in: the log-in page (the answer to "/" and to every request
// that fits no route) and the posted log-in form.

#include "webserver/routes.h"

#include <QString>

#include <string>
#include <vector>

namespace kz::db {
class Database;
}

namespace kz::webserver {

// One entry of the page's class list.
struct ClassEntry {
    ClassId cls;
    QString label;  // short name, "(n)" when the grade has more than one class, unit word
};
// The classes of the grades whose grade group competes in the meet.
std::vector<ClassEntry> classList(kz::db::Database &d, int meet);
// The class as the log-in page's list names it ("初一(2)班"), for the log
// and the class page's words.
QString classLabel(Site &site, ClassId cls);

// The log-in page; errorLine (a wrong password, or an address that guessed
// too often and must wait) is shown in red below
// the form; selected marks the chosen class (the first when it is 0-0). Ends
// the browser's session.
Reply loginPage(Call &call, const QString &errorLine = {}, ClassId selected = {});
// POST /LOGIN: the redirect to the class page with a new session, or the
// page again with the error line. An address that typed a wrong password
// for the class too often in a row, or for any classes more than its
// allowance, gets the page with the lock line, the right password included,
// until its lock ends; one paused for wrong passwords at other classes only
// is told so. While the guard's table is full and the allowance the
// addresses outside it share is used up, a try from outside it gets a line
// of its own (LoginGuard); the log hears of a full table, seldom. So it does
// of log-ins the full session table refuses (SessionTable).
Reply doLogin(Call &call);

// The log-in page for a request whose session has ended (idle too long,
// given way to newer log-ins, or the cookie of another address): its red
// line says so and, when the request sent a form, that nothing of it was
// stored.
Reply endedSessionPage(Call &call, bool sent);

// The log-in page for a class's form made for another class (formClass)
// than the browser's session is for now, the browser having logged in to
// that one in another tab since: its red line names the class the browser is
// logged in to and says that nothing of the form was stored; the form's class
// is chosen. The browser's session goes on.
Reply otherClassPage(Call &call, ClassId formClass);

// Whether two passwords are equal, in a time that depends on their lengths
// alone.
bool samePassword(const std::string &a, const std::string &b);

// The class accounts (rowids) whose password is typed, as the form sent it;
// every account is compared whatever matched before, and a Null password
// is no password: nothing typed matches it. With KNOWN, also whether the
// class has an account at all. Throws kz::db::Error.
std::vector<qint64> accountsWithPassword(kz::db::Database &d, int meet, ClassId cls, const std::string &typed,
                                         bool *known = nullptr);

// The number of classes of the meet that have an account (those that can
// log in). Throws kz::db::Error.
std::size_t classAccountCount(kz::db::Database &d, int meet);

// Route rows.
Reply loginRoute(Call &call);
Reply loginPostRoute(Call &call);

}  // namespace kz::webserver
