#pragma once
// GET /VIEW: the page of the logged-in class.

#include "webserver/routes.h"

namespace kz::webserver {

Reply classPageRoute(Call &call);

}  // namespace kz::webserver
