#pragma once
// The one place that knows every subsystem: calls each one's plug-in
// function, which fills its launcher entries and registers its worker tasks,
// and joins the ranking to result entry. Kavora calls it once before the
// main window loads.

class cjinput;

namespace kz::shell {

void wire();

// Lets the competition window rank its rounds: after a stored result and on
// "重新排名" it runs the ranking with the desktop's boxes and shows the heat
// again.
void attachRanking(cjinput &window);

}  // namespace kz::shell
