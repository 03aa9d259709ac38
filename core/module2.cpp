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

QString getdocname(const QString &name)
{
    const QString folder = documentsFolder();
    const QString base = folder + '/' + safeFileName(name);
    for (int i = 0; i <= 1000; ++i) {
        const QString candidate = base + (i == 0 ? QString() : QString::number(i)) + QStringLiteral(".docx");
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

}  // namespace Module2
