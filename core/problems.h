#pragma once
// Problems that the shared helpers find while they work. Each helper that
// would tell the user something collects the texts instead of showing them,
// so the web server (no desktop to show a box on) can log them; the desktop
// shows them in boxes (desktop/problems.h).

#include <QStringList>

namespace kz {

using Problems = QStringList;

}  // namespace kz
