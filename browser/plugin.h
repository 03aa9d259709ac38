#pragma once
// How the browser plugs into the program: the shell's wiring calls plugIn() once at
// start-up.

namespace kz::browser {

// Fills the launcher's browser entry (it has no worker tasks yet).
void plugIn();

}  // namespace kz::browser
