#pragma once
// Once the served meet has a round, registration has ended: every request of
// a logged-in class gets the read-only class page in place of what it asked
// for, and nothing more is stored through the web.

#include "webserver/routes.h"

namespace kz::webserver {

Reply closedClassPageRoute(Call &call);

}  // namespace kz::webserver
