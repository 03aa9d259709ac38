#include "webserver/desktopfiles.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace kz::webserver {

namespace {

// A program path as one argument of an Exec line: quoted, with the
// characters the desktop entry format reserves escaped.
QString execArgument(const QString &path)
{
    QString out;
    for (const QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += QStringLiteral("\\\\");
        if (c == '%')
            out += '%';
        out += c;
    }
    return '"' + out + '"';
}

}  // namespace

QString autostartDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString autostartFile(const QString &dir) { return dir + QStringLiteral("/KzWebBm.desktop"); }

bool addAutostart(const QString &program, const QString &dir)
{
    const QString path = autostartFile(dir);
    if (QFileInfo::exists(path))
        return true;
    if (program.size() < 3 || !QDir().mkpath(dir))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=KzWebBm\nExec=") +
                         execArgument(program) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    return file.commit();
}

bool removeAutostart(const QString &dir)
{
    const QString path = autostartFile(dir);
    return !QFileInfo::exists(path) || QFile::remove(path);
}

QByteArray shortcutText(const QString &address)
{
    return "[InternetShortcut]\r\nURL=http://" + address.toUtf8() + "\r\n";
}

bool writeShortcut(const QString &folder, const QString &address)
{
    QSaveFile file(QDir(folder).filePath(QStringLiteral("运动会报名.url")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(shortcutText(address));
    return file.commit();
}

}  // namespace kz::webserver
