#pragma once
// The current meet's administration without a window: deleting its schedule
// and heats, and closing it. (Re-initialising is core's kz::meetstore::reinitMeet.)

#include "platform/db/db.h"

namespace kz::settings {

enum class AdminResult { Done, NoMeet, Closed, HasResults, Incomplete, NotAllEntered, MissingRow };

// Deletes the meet's rounds, heat rows and combined-event results in one
// transaction; refuses a closed meet and one with any result.
AdminResult deleteSchedule(kz::db::Database &d, int meetId, bool closed);

// Closes the meet (DAKZ7.KZ23 = 1) when every phase is complete and every
// heat row holds a result or a status mark.
AdminResult closeMeet(kz::db::Database &d, int meetId, bool closed, bool phasesComplete);

}  // namespace kz::settings
