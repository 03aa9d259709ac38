#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace kz::test {

namespace {
QTemporaryDir &root()
{
    static QTemporaryDir dir(QDir::tempPath() + "/kztest-XXXXXX");
    return dir;
}
int counter = 0;
}  // namespace

QString tempRoot() { return root().path(); }

QString freshDir(const QString &name)
{
    QString path = tempRoot() + "/" + name + "-" + QString::number(++counter);
    QDir().mkpath(path);
    return path;
}

QString sourceDir() { return QStringLiteral(KZ_SOURCE_DIR); }
QString programDir() { return QStringLiteral(KZ_PROGRAM_DIR); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace kz::test
