#pragma once
// The class page's small forms: deleting ticked athletes of one sex with
// their entries (POST /DEL1 men, /DEL2 women) and storing the class's
// leader names (POST /ADDLINGDUI).

#include "webserver/routes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::webserver {

// The athlete ids of every "field=" in a posted form, in order; nothing when
// one of them is no id (empty, not all digits, 0, or too large).
std::optional<std::vector<int>> postedIds(std::string_view body, std::string_view field);

Reply deleteMenRoute(Call &call);
Reply deleteWomenRoute(Call &call);
Reply setLeaderRoute(Call &call);

}  // namespace kz::webserver
