#pragma once
// How the ranking plugs into the desktop: the shell's wiring calls plugIn()
// once at start-up. Result entry ranks its rounds through the launcher entry
// it fills, with the desktop's boxes for the ranking's questions.

namespace kz::ranking {

void plugIn();

}  // namespace kz::ranking
