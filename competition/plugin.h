#pragma once
// How result entry plugs into the program: the shell's wiring calls plugIn()
// once at start-up.

#include <functional>

class cjinput;

namespace kz::competition {

// Fills the launcher's competition entry. prepare, when given, is the
// shell's joining done on each new window before it loads (the ranking).
void plugIn(std::function<void(cjinput &)> prepare = {});

}  // namespace kz::competition
