#include "testenv.h"

#include <sys/inotify.h>
#include <unistd.h>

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

std::vector<std::pair<std::uint32_t, QString>> inotifyEvents(int fd)
{
    std::vector<std::pair<std::uint32_t, QString>> events;
    alignas(inotify_event) char buffer[16384];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (char *p = buffer; p < buffer + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            events.emplace_back(e->mask, e->len ? QString::fromLocal8Bit(e->name) : QString());
            p += sizeof(inotify_event) + e->len;
        }
    }
    return events;
}

}  // namespace kz::test
