#pragma once
// The one place that knows every subsystem: calls each one's plug-in
// function, which fills its launcher entries and registers its worker tasks.
// Kavora calls it once before the main window loads.

namespace kz::shell {

void wire();

}  // namespace kz::shell
