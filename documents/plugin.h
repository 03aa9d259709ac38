#pragma once
// How the documents plug into the program: the shell's wiring calls plugIn()
// once at start-up. It registers the document tasks of the output page.

namespace kz::documents {

void plugIn();

}  // namespace kz::documents
