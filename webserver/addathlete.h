#pragma once
// POST /ADD: the athlete form stored. The form is checked, then, in one
// transaction of core's athlete writer under the entry write lock, the
// class's limits are checked again against the data file as it is (the
// page's script can be skipped), the athlete gets his id (a new one) or his
// new name, and his entries are replaced by the ticked events, all or
// nothing.

#include "webserver/routes.h"

namespace kz::webserver {

Reply addAthleteRoute(Call &call);

}  // namespace kz::webserver
