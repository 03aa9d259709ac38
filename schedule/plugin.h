#pragma once
// How the schedule plugs into the program: the shell's wiring calls plugIn() once at
// start-up.

namespace kz::schedule {

// Fills the launcher's output and schedule view entries and registers the list and draw tasks.
void plugIn();

// The worker tasks alone (for tests that run them without the windows).
void registerTasks();

}  // namespace kz::schedule
