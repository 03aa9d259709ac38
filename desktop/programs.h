#pragma once
// Starting another program of the program folder (the web registration
// server) from the desktop.

#include "platform/ipc/webserver.h"

#include <QString>
#include <QStringList>

namespace kz::desktop {

// Starts the program at path detached, in its own folder
// (kz::ipc::startProgram); false when it cannot be started. Nothing starts on
// the way out (kz::ui::mayStart): false then. A test's script logs each start
// asked for (kz::ui::Shown::Kind::Program; quiet when refused).
bool startProgram(const QString &path, const QStringList &arguments = {});

// For a box: the web registration server that runs is not this program
// folder's (found is Other or Unsaid), so this folder's own cannot start
// beside it. Says whose it is (the folder it serves beside ownFolder), that
// it is not closed from here and how to switch; switchWhere names the place
// of the web switch ("这里" in the registration window).
QString notOwnServerText(const kz::ipc::FoundServer &found, const QString &ownFolder, const QString &switchWhere);

}  // namespace kz::desktop
