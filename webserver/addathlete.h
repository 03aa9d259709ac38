#pragma once
// POST /ADD: the athlete form stored. The form is checked, then, in core's
// athlete writer, in a savepoint of the transaction the adds waiting together
// share (addbatch.h), the class's limits are checked again against the data
// file as it is (the page's script can be skipped), the athlete gets his id
// (a new one) or his new name, and his entries are replaced by the ticked
// events, all or nothing. The reply comes once the transaction is stored.

#include "webserver/routes.h"

namespace kz::webserver {

Reply addAthleteRoute(Call &call);

}  // namespace kz::webserver
