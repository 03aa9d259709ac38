#pragma once
// The meet the draw and the check-in sheet benchmarks share: many athletes
// in placed direct-final rounds, ready to be drawn.

#include "platform/db/db.h"

namespace kz::bench {

// A meet of three grade groups (one grade of 10 classes each) with the
// individual events as direct finals; `athletes` athletes, each entered in
// one of the first `rounds` competitions (athletes / rounds a competition),
// and those rounds placed over four sessions. The meet's id.
int placedMeet(kz::db::Database &d, int athletes, int rounds);

}  // namespace kz::bench
