#pragma once
// The administrator's pages: every class's entries (GET /ADMIN?B=<key>) and
// every class's leaders and passwords (GET /ADMIN?P=<key>). The manager
// window's buttons make the key and open them on the loopback address; they
// answer nobody else, whatever key is sent.

#include "webserver/routes.h"

#include <QString>

#include <string_view>

namespace kz::webserver {

// Whether the text after "/ADMIN?B=" or "/ADMIN?P=" in the path begins with
// the key (exact case; more may follow). A key of fewer than five
// characters opens nothing, so neither does the empty key before the first
// click.
bool isAdminKey(std::string_view path, const QString &key);

Reply adminEntriesPage(Call &call);
Reply adminPasswordsPage(Call &call);

Reply adminEntriesRoute(Call &call);
Reply adminPasswordsRoute(Call &call);

}  // namespace kz::webserver
