#pragma once
// How the new-meet wizard plugs into the program: the shell's wiring calls plugIn() once at
// start-up.

namespace kz::wizard {

// Fills the launcher's wizard entry.
void plugIn();

}  // namespace kz::wizard
