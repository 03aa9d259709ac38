#pragma once
// How the records plug in: the shell's wiring calls plugIn() once at
// start-up. It registers the records tasks (12 the grid, 9 and 15 the
// exchange table) and fills the launcher entry of the records page's buttons.

namespace kz::records {

void plugIn();

}  // namespace kz::records
