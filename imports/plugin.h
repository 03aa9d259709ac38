#pragma once
// How the registration documents and imports plug in: the shell's wiring
// calls plugIn() once at start-up. It registers tasks 6 (the class
// registration forms), 7 (their import) and 16 (the web registration file).

namespace kz::imports {

void plugIn();

}  // namespace kz::imports
