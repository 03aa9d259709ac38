#include "core/importdata.h"

#include "core/globals.h"
#include "core/meet.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QFileInfo>

namespace Module1 {

const std::vector<QString> &requiredTables()
{
    static const std::vector<QString> tables = {
        "DAKZ1",  "DAKZ2",  "DAKZ3",  "DAKZ4",  "DAKZ5",  "DAKZ6",  "DAKZ7",  "DAKZ8",  "DAKZ9",  "DAKZ10",
        "DAKZ11", "DAKZ12", "DAKZ13", "DAKZ15", "DAKZ16", "DAKZ17", "DAKZ18", "DAKZ19", "DAKZ20"};
    return tables;
}

namespace {

// Copies a file to dest through a temporary file beside dest, so dest is
// either the old file or the whole new one.
bool copyOver(const QString &source, const QString &dest)
{
    const QString temp = dest + QStringLiteral(".tmp");
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return false;
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (QFileInfo::exists(dest) && !QFile::remove(dest)) {
        QFile::remove(temp);
        return false;
    }
    if (!QFile::rename(temp, dest)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

// Closes the connection after folding its write-ahead log into the file, so
// the file on disk is the whole data.
void closeClean()
{
    if (hasDb()) {
        try {
            db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const kz::db::Error &) {
        }
    }
    closeDb();
}

}  // namespace

bool replaceDataFile(const QString &source)
{
    if (!copyOver(source, dbpath))
        return false;
    // Journal files of the old data file must never be applied to the new one.
    QFile::remove(dbpath + QStringLiteral("-wal"));
    QFile::remove(dbpath + QStringLiteral("-shm"));
    QFile::remove(dbpath + QStringLiteral("-journal"));
    return true;
}

bool importdata()
{
    const auto chosen = kz::ui::openFile(QStringLiteral("导入备份的数据文件"), QStringLiteral("数据备份文件|*.kzbk"));
    if (!chosen || chosen->trimmed().isEmpty())
        return false;
    const QString path = chosen->trimmed();

    // The file is looked at before it replaces anything.
    const kz::db::FileCheck check = kz::db::Database::inspect(path, requiredTables());
    QString problem;
    if (!check.ok)
        problem = QStringLiteral("所选文件不是本系统的数据备份文件。\n") + check.problem;
    else if (check.userVersion > dataVersion)
        problem = QStringLiteral("所选文件的数据库版本（%1）比本程序新，无法导入。").arg(check.userVersion);
    if (!problem.isEmpty()) {
        kz::ui::message(problem);
        kz::ui::message(QStringLiteral("导入失败！"));
        return false;
    }

    closeClean();
    const QString autobk = apppath + QStringLiteral("/autobk.kzbk");
    bool ok = true;
    if (QFileInfo::exists(dbpath) && !copyOver(dbpath, autobk)) {
        kz::ui::message(QStringLiteral("无法保存当前数据文件的自动备份（autobk.kzbk），数据文件未被替换。"));
        ok = false;
    }
    if (ok)
        ok = replaceDataFile(path);
    kz::ui::message(ok ? QStringLiteral("导入成功！") : QStringLiteral("导入失败！"));
    binddb();
    loadydh();
    return ok;
}

}  // namespace Module1
