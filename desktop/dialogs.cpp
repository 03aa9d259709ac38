/*
 * Wraps the kz::ui file and folder dialogs, turning their optional or list results into plain
 * strings where empty means cancelled. Each wrapper sets the dialog owner before the call and
 * clears it afterwards. A multi-select result is one NUL-separated buffer; opening the dialog
 * leaves filelist untouched until the caller hands that buffer to splitfilelist().
 */
#include "desktop/dialogs.h"

#include "platform/ui/ui.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>

namespace Module1 {

QStringList filelist;

namespace {
const QChar nul(u'\0');
}

QString openfiledlg(QWidget *owner, const QString &title, const QString &filter, int multi)
{
    kz::ui::setOwner(owner);
    QString result;
    if (multi == 1) {
        const QStringList files = kz::ui::openFiles(title, filter, QDir::homePath());
        if (files.size() == 1) {
            result = files.first();
        } else if (files.size() > 1) {
            result = QFileInfo(files.first()).absolutePath() + nul;
            for (const QString &f : files)
                result += QFileInfo(f).fileName() + nul;
            result += nul;
        }
    } else if (auto f = kz::ui::openFile(title, filter, QDir::homePath())) {
        result = *f;
    }
    kz::ui::setOwner(nullptr);
    return result;
}

int splitfilelist(const QString &buffer)
{
    // The two closing NULs yield two empty pieces at the end: "/a", NUL, "x", NUL, "y", NUL, NUL
    // splits into 5 pieces. Pieces 1 and 2 are the names, and 5 - 4 = 1 is the last index. A
    // single full path has no NUL and gives one piece.
    const QStringList pieces = buffer.split(nul);
    if (pieces.size() < 4) {
        filelist = QStringList{pieces.value(0)};
        return 0;
    }
    QString folder = pieces.first();
    // The root folder already ends in a slash and must not get a second one.
    if (!folder.endsWith('/'))
        folder += '/';
    filelist.clear();
    for (qsizetype i = 1; i <= pieces.size() - 3; ++i)
        filelist << folder + pieces[i];
    return static_cast<int>(pieces.size()) - 4;
}

QString savefiledlg(const QString &defaultName, QWidget *owner, const QString &filter, const QString &startDir,
                    const QString &defaultExt, const QString &title)
{
    kz::ui::setOwner(owner);
    auto f = kz::ui::saveFile(title, filter, startDir.isEmpty() ? QDir::homePath() : startDir, defaultName);
    kz::ui::setOwner(nullptr);
    if (!f)
        return QString();
    QString path = f->trimmed();
    // defaultExt comes without its dot: "list" with "txt" becomes "list.txt", while a name with a
    // suffix keeps it.
    if (!defaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += '.' + defaultExt;
    return path;
}

QString browsefolder(QWidget *owner, const QString &title, const QString &startDir)
{
    kz::ui::setOwner(owner);
    auto f = kz::ui::chooseFolder(title, startDir.isEmpty() ? QDir::homePath() : startDir);
    kz::ui::setOwner(nullptr);
    return f.value_or(QString());
}

QRect getworkarea()
{
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    return QRect();
}

}  // namespace Module1
