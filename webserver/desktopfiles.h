#pragma once
// The files the manager window writes for the desktop: the autostart entry
// (KzWebBm.desktop in the user's autostart folder) and the shortcut file
// that class teachers open to reach the server.

#include <QString>

namespace kz::webserver {

// The user's autostart folder ($XDG_CONFIG_HOME/autostart).
QString autostartDir();
QString autostartFile(const QString &dir = autostartDir());  // <dir>/KzWebBm.desktop

// Makes the entry start program at log-in: one that starts it already is
// left as it is, whatever else it holds; one that starts another program
// (another program folder's server) is written anew.
enum class Autostart { Kept, Written, Rewritten, Failed };
Autostart addAutostart(const QString &program, const QString &dir = autostartDir());
// Whether a desktop entry's Exec line names program (the same file) among
// its words.
bool startsProgram(const QByteArray &entry, const QString &program);
// Removes the entry; true when it is gone (or was never there).
bool removeAutostart(const QString &dir = autostartDir());

// The text of the shortcut to the address ("[InternetShortcut]" and the URL).
QByteArray shortcutText(const QString &address);
// Writes the shortcut "运动会报名.url" into folder; false when it cannot.
bool writeShortcut(const QString &folder, const QString &address);

}  // namespace kz::webserver
