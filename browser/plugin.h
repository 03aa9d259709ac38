#pragma once
// How the browser plugs into the program: the shell's wiring calls plugIn() once at
// start-up.

namespace kz::browser {

// Fills the launcher's browser entry and registers the class ranking task (10).
void plugIn();

}  // namespace kz::browser
