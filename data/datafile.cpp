/*
 * Creates data files and describes what a proper one holds. buildDataFile() runs both scripts into
 * a temporary sibling of the target, closes it and renames it into place; on an exception the
 * temporary file and its companions are removed before the error goes on. createDataFile() feeds
 * it the compiled-in scripts. The schema accessors share one description, read from an in-memory
 * database on first use.
 */
#include "data/datafile.h"

#include "platform/db/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace kz::data {

FileExists::FileExists(const QString &path)
    : std::runtime_error((path + QStringLiteral(" exists, kept")).toStdString())
{
}

namespace {

bool present(const QString &path)
{
    // exists() follows a symbolic link and is false for one whose target is gone, so links are
    // tested separately: a dangling link still occupies the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name in the target's folder that nothing else uses.
QString temporaryName(const QString &path)
{
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    for (;;) {
        // For KZDT.DAT, process 4711 and random value 0x2a this gives
        // ".KZDT.DAT.4711-0000002a.tmp". The same folder matters: a rename there stays on one file
        // system.
        const QString candidate = dir.filePath(
            QStringLiteral(".%1.%2-%3.tmp")
                .arg(target.fileName())
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!present(candidate))
            return candidate;
    }
}

void removeWithCompanions(const QString &file)
{
    // The empty suffix stands for the database file itself, the others for SQLite's side files.
    // Those that do not exist just make remove() return false, which is ignored.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

QString readResource(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("compiled-in script missing: " + name).toStdString());
    return QString::fromUtf8(f.readAll());
}

}  // namespace

void buildDataFile(const QString &path, const QString &schemaSql, const QString &builtinSql)
{
    if (present(path))
        throw FileExists(path);
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo(dir).isDir())
        throw std::runtime_error(("folder does not exist: " + dir).toStdString());

    const QString temp = temporaryName(path);
    try {
        {
            db::Database d = db::Database::open(temp, true);
            {
                db::Transaction t(d);
                d.execScript(schemaSql);
                d.execScript(builtinSql);
                t.commit();
            }
            // Ship one self-contained file; the programs switch to WAL when
            // they open it.
            d.execScript(QStringLiteral("PRAGMA journal_mode=DELETE"));
            d.close();
        }
        // QFile::rename never replaces an existing file, so a file that
        // appeared meanwhile is kept too.
        if (!QFile::rename(temp, path)) {
            // rename() reports only failure, so a second look at the target tells a file that
            // appeared meanwhile from other causes.
            if (present(path))
                throw FileExists(path);
            throw std::runtime_error(("cannot rename " + temp + " to " + path).toStdString());
        }
    } catch (...) {
        removeWithCompanions(temp);
        throw;
    }
}

QString schemaSql() { return readResource(QStringLiteral(":/kz/data/schema.sql")); }
QString builtinSql() { return readResource(QStringLiteral(":/kz/data/builtin.sql")); }

void createDataFile(const QString &path)
{
    buildDataFile(path, schemaSql(), builtinSql());
}

namespace {

// The compiled-in schema, made once in memory.
struct Shipped {
    db::Schema tables;
    db::SchemaObjects objects;
};
const Shipped &shipped()
{
    // A local static is initialised once, even with several threads calling. If the lambda throws,
    // nothing is kept and the next call tries again.
    static const Shipped made = [] {
        db::Database d = db::Database::open(QStringLiteral(":memory:"), true);
        d.execScript(schemaSql());
        return Shipped{d.schema(), d.objects()};
    }();
    return made;
}

}  // namespace

const db::Schema &schemaTables() { return shipped().tables; }

const db::SchemaObjects &schemaObjects() { return shipped().objects; }

}  // namespace kz::data
