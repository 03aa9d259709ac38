#pragma once
// How result entry plugs into the program: the shell's wiring calls plugIn()
// once at start-up.

namespace kz::competition {

// Fills the launcher's competition entry.
void plugIn();

}  // namespace kz::competition
