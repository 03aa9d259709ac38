#pragma once
// A fixture meet taken to drawn heats, as a user does it: every waiting round
// placed in one session, then the heat and lane draw.

namespace kz::test {

// Places every waiting field and track round of the meet in session and
// draws the heats (the draw's notices are not shown). The current meet's
// states are loaded afterwards.
void placeAndDrawEveryRound(int meet, int session = 1);

}  // namespace kz::test
