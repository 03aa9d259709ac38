#pragma once
// Problems that the shared helpers find while they work. Each helper that
// would tell the user something has a form that collects the texts instead
// of showing them, so the web server (no desktop to show a box on) can log
// them; the desktop form shows each in a box, as the windows expect.

#include <QStringList>

namespace kz {

using Problems = QStringList;

// Shows each problem in a message box, in order.
void showProblems(const Problems &problems);

}  // namespace kz
