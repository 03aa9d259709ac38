#pragma once
// GET /BAOMING1 and /BAOMING2 (men, women), with "?id=" and an athlete id
// to change him: the name field, a box per open event, and the script that
// holds the choice to the group's limits before the form goes to /ADD.

#include "webserver/routes.h"

#include <QString>

namespace kz::webserver {

Reply athleteFormPage(Call &call, int sex);
Reply athleteFormMenRoute(Call &call);
Reply athleteFormWomenRoute(Call &call);

// Text for a JavaScript string literal in '…' or "…" inside a script of a
// CP936 page: quotes, backslash, <, >, &, line ends and what CP936 lacks as
// \x / \u escapes (a page's numeric references mean nothing in a script).
QString jsEscaped(const QString &text);

}  // namespace kz::webserver
