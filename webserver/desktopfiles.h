#pragma once
// The files the manager window writes for the desktop: the autostart entry
// (KzWebBm.desktop in the user's autostart folder) and the shortcut file
// that class teachers open to reach the server.

#include <QString>

namespace kz::webserver {

// The user's autostart folder ($XDG_CONFIG_HOME/autostart).
QString autostartDir();
QString autostartFile(const QString &dir = autostartDir());  // <dir>/KzWebBm.desktop

// Adds the entry that starts program at log-in, when there is none (one
// that is there is left as it is). False when it cannot be written.
bool addAutostart(const QString &program, const QString &dir = autostartDir());
// Removes the entry; true when it is gone (or was never there).
bool removeAutostart(const QString &dir = autostartDir());

// The text of the shortcut to the address ("[InternetShortcut]" and the URL).
QByteArray shortcutText(const QString &address);
// Writes the shortcut "运动会报名.url" into folder; false when it cannot.
bool writeShortcut(const QString &folder, const QString &address);

}  // namespace kz::webserver
