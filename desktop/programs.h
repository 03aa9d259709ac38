#pragma once
// Starting another program of the program folder (the web registration
// server) from the desktop.

#include <QString>
#include <QStringList>

namespace kz::desktop {

// Starts the program at path detached, in its own folder
// (kz::ipc::startProgram); false when it cannot be started. Nothing starts on
// the way out (kz::ui::mayStart): false then. A test's script logs each start
// asked for (kz::ui::Shown::Kind::Program; quiet when refused).
bool startProgram(const QString &path, const QStringList &arguments = {});

}  // namespace kz::desktop
