// Data backup, import and undo of the advanced page.
//
// Every copy is written under a temporary name, checked to be a whole data
// file of ours and only then put in place, so a failed copy never leaves a
// half-written file where a good one was.
#include "settings/sysset.h"

#include "core/globals.h"
#include "core/importdata.h"
#include "core/meet.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "settings/confirm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <filesystem>

namespace {

bool usableDataFile(const QString &path)
{
    const kz::db::FileCheck check = kz::db::Database::inspect(path, Module1::requiredTables());
    return check.ok && check.userVersion <= Module1::dataVersion;
}

// Moves a checked temporary file over dest in one step.
bool putInPlace(const QString &temp, const QString &dest)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temp.toStdString()), std::filesystem::path(dest.toStdString()), ec);
    if (ec) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

// The data file itself or one of its journal files.
bool isDataFile(const QString &path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString data = QFileInfo(Module1::dbpath).absoluteFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString dataCanonical = QFileInfo(Module1::dbpath).canonicalFilePath();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (target == data + suffix || (!canonical.isEmpty() && canonical == dataCanonical + suffix))
            return true;
    return false;
}

// A consistent copy of the open data file at dest.
bool backupTo(const QString &dest)
{
    if (!Module1::hasDb() || isDataFile(dest))
        return false;
    const QString temp = dest + QStringLiteral(".tmp");
    QFile::remove(temp);
    try {
        Module1::db().backupTo(temp);
    } catch (const kz::db::Error &) {
        QFile::remove(temp);
        return false;
    }
    if (!usableDataFile(temp)) {
        QFile::remove(temp);
        return false;
    }
    return putInPlace(temp, dest);
}

// A byte copy of a closed data file at dest.
bool copyTo(const QString &source, const QString &dest)
{
    const QString temp = dest + QStringLiteral(".tmp");
    QFile::remove(temp);
    if (!QFile::copy(source, temp) || QFileInfo(temp).size() != QFileInfo(source).size() || !usableDataFile(temp)) {
        QFile::remove(temp);
        return false;
    }
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return putInPlace(temp, dest);
}

// Closes the connection after folding its write-ahead log into the file, so
// the file on disk holds all the data.
void closeClean()
{
    if (Module1::hasDb()) {
        try {
            Module1::db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const kz::db::Error &) {
        }
    }
    Module1::closeDb();
}

}  // namespace

void sysset::Command19_Click()
{
    VScroll1->hide();
    const QString suggested = QStringLiteral("kzdata") + QTime::currentTime().toString(QStringLiteral("hhmmss")) +
                              QStringLiteral(".kzbk");
    const auto chosen = kz::ui::saveFile(QStringLiteral("保存数据备份文件"), QStringLiteral("数据备份文件|*.kzbk"),
                                         QDir::homePath(), suggested);
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    kz::ui::message(backupTo(chosen->trimmed()) ? QStringLiteral("备份成功！") : QStringLiteral("备份失败！"));
}

void sysset::Command20_Click()
{
    VScroll1->hide();
    Module1::importdata();
}

void sysset::Command21_Click()
{
    VScroll1->hide();
    if (!kz::ui::askYesNo(QStringLiteral("真的要撤消上一次导入操作嘛？")))
        return;
    if (!kz::settings::typedLetterConfirm(
            QStringLiteral("撤消最近一次的备分导入操作，将系统数据还原到前一次导入前的状态。为防止误操作，请输入下列字母：")))
        return;
    const QString autobk = Module1::apppath + QStringLiteral("/autobk.kzbk");
    if (!QFileInfo(autobk).isFile() || !usableDataFile(autobk)) {
        kz::ui::message(QStringLiteral("无法撤消上一次导入操作！"));
        return;
    }
    closeClean();
    // The data file as it is now goes to at2.kzb first; without that copy
    // nothing is replaced.
    if (!copyTo(Module1::dbpath, Module1::apppath + QStringLiteral("/at2.kzb"))) {
        kz::ui::message(QStringLiteral("无法保存当前数据文件的副本（at2.kzb），数据文件未被替换。"));
        Module1::binddb();
        return;
    }
    if (!Module1::replaceDataFile(autobk)) {
        kz::ui::message(QStringLiteral("无法撤消上一次导入操作！"));
        Module1::binddb();
        return;
    }
    kz::ui::message(QStringLiteral("操作成功，现在将关闭程序，请重新打开！"));
    QFile::remove(autobk);
    kz::ui::endProgram(0);
}
