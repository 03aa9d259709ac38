#pragma once
// How the settings plugs into the program: the shell's wiring calls plugIn() once at
// start-up.

namespace kz::settings {

// Fills the launcher's settings, tie choice and name correction entries.
void plugIn();

}  // namespace kz::settings
