#pragma once
// The one place that knows every subsystem: fills core's launcher table with
// their windows and lets each register its worker tasks. Kavora calls it
// once before the main window loads.

namespace kz::shell {

void wire();

}  // namespace kz::shell
