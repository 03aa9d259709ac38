#pragma once
// How registration plugs into the program: the shell's wiring calls plugIn() once at
// start-up.

namespace kz::registration {

// Fills the launcher's registration and manual numbering entries and registers the numbering task.
void plugIn();

// The worker tasks alone (for tests that run them without the windows).
void registerTasks();

}  // namespace kz::registration
