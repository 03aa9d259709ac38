#include "core/module2.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Module2 {

QString documentsFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    QDir().mkpath(dir);
    return dir;
}

QString safeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control || c == QChar(0))
            out += '_';
        else
            out += c;
    }
    // "." and ".." would name folders, not files.
    if (out == "." || out == "..")
        out = "_";
    return out;
}

namespace {

// A word processor's lock file of that name: LibreOffice's, or Word's owner
// file ("~$" in place of the name's first two characters). One may outlive
// the program that made it; its name is still not ours to take.
bool lockedName(const QString &folder, const QString &fileName)
{
    if (QFileInfo::exists(folder + QStringLiteral("/.~lock.") + fileName + '#'))
        return true;
    const QString owner = fileName.size() > 2 ? fileName.mid(2) : fileName;
    return QFileInfo::exists(folder + QStringLiteral("/~$") + owner);
}

}  // namespace

QString getdocname(const QString &name)
{
    const QString folder = documentsFolder();
    const QString base = safeFileName(name);
    for (int i = 0; i <= 1000; ++i) {
        const QString fileName = base + (i == 0 ? QString() : QString::number(i)) + QStringLiteral(".docx");
        if (!QFileInfo::exists(folder + '/' + fileName) && !lockedName(folder, fileName))
            return folder + '/' + fileName;
    }
    return QString();
}

}  // namespace Module2
