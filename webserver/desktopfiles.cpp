/*
 * Writes, checks and removes a per-user autostart entry, and writes a URL shortcut file.
 * addAutostart looks at an entry already there through startsProgram, which splits each Exec value
 * with execWords and compares the words with the program; unless one matches, a new entry is built
 * with execArgument. So execArgument and execWords are two halves of one format and have to change
 * together. Both writers go through QSaveFile, which leaves an old file whole until commit
 * succeeds.
 */
#include "webserver/desktopfiles.h"

#include "platform/ipc/webserver.h"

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
        // Two backslashes go out because a reader undoes the string escapes first and the quoting
        // second: a$b is written "a\\$b", is "a\$b" after the first pass and a$b after the second.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += QStringLiteral("\\\\");
        // A lone percent sign would start a field code such as %f, so it is doubled; execWords
        // halves it again.
        if (c == '%')
            out += '%';
        out += c;
    }
    return '"' + out + '"';
}

// The words of an Exec value as a desktop entry's reader takes them: the
// string escapes first, then the quoting ("...", with \\ before " ` $ \\),
// "%%" a percent sign.
QStringList execWords(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept; before a letter with
        // no meaning of its own it is dropped and the letter stays.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar c = value[++i];
        text += c == 's' ? QChar(' ') : c == 'n' ? QChar('\n') : c == 't' ? QChar('\t') : c == 'r' ? QChar('\r') : c;
    }
    QStringList words;
    QString word;
    bool quoted = false;
    // Set once a word has begun, even by an opening quote alone, so "" gives an empty word while a
    // run of blanks gives none.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < text.size())
                word += text[++i];
            else
                word += c;
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ' ' || c == '\t') {
            if (any)
                words << word;
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words << word;
    for (QString &w : words)
        w.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return words;
}

}  // namespace

bool startsProgram(const QByteArray &entry, const QString &program)
{
    for (const QByteArray &raw : entry.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(QStringLiteral("Exec")))
            continue;
        const qsizetype eq = line.indexOf('=');
        // The key is compared whole, so one that merely begins with Exec is passed over.
        if (eq < 0 || line.left(eq).trimmed() != QStringLiteral("Exec"))
            continue;
        for (const QString &word : execWords(line.mid(eq + 1).trimmed()))
            if (kz::ipc::samePath(word, program))
                return true;
    }
    return false;
}

QString autostartDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString autostartFile(const QString &dir) { return dir + QStringLiteral("/KzWebBm.desktop"); }

Autostart addAutostart(const QString &program, const QString &dir)
{
    const QString path = autostartFile(dir);
    Autostart done = Autostart::Written;
    if (QFileInfo::exists(path)) {
        // One that starts this program stays as it is, whatever else it
        // holds; one that starts another program folder's server would
        // serve the wrong data file at the next log-in.
        QFile old(path);
        if (old.open(QIODevice::ReadOnly) && startsProgram(old.read(64 * 1024), program))
            return Autostart::Kept;
        done = Autostart::Rewritten;
    }
    if (program.size() < 3 || !QDir().mkpath(dir))
        return Autostart::Failed;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Autostart::Failed;
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=KzWebBm\nExec=") +
                         execArgument(program) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    // The result is not looked at here: QSaveFile remembers a failed write, and commit then
    // returns false and leaves the old entry in place.
    file.write(text.toUtf8());
    return file.commit() ? done : Autostart::Failed;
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
