// Data backup, import and undo of the advanced page.
//
// Copies of the data file are read through SQLite (so they hold what every
// program has committed, its log included) and written under a temporary
// name that is renamed into place, so a failed copy never leaves a
// half-written file where a good one was. The undo replaces the data file the
// same way the import does.
#include "settings/sysset.h"

#include "desktop/globals.h"
#include "desktop/importdata.h"
#include "desktop/meet.h"
#include "platform/db/files.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "settings/confirm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace {

bool usableDataFile(const QString &path)
{
    return Module1::checkDataFile(path, kz::db::Depth::Quick).ok;
}

// The data file itself or one of its journal files.
bool isDataFile(const QString &path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString data = kz::db::resolvedPath(Module1::dbpath);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (target == QFileInfo(Module1::dbpath).absoluteFilePath() + suffix || target == data + suffix ||
            kz::db::sameFile(path, data + suffix))
            return true;
    return false;
}

// A consistent copy of the open data file at dest, checked before it is put
// in place.
bool backupTo(const QString &dest)
{
    if (!Module1::hasDb() || isDataFile(dest))
        return false;
    try {
        const QByteArray content = Module1::db().image();
        kz::db::StagedFile copy(dest);
        return copy.isValid() && copy.write(content) && usableDataFile(copy.path()) && copy.commit();
    } catch (const kz::db::Error &) {
        return false;
    }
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
    // The data file as it is now goes to at2.kzb first; without that copy
    // nothing is replaced.
    const Module1::Replacement r = Module1::replaceDataFile(autobk, Module1::apppath + QStringLiteral("/at2.kzb"));
    using Result = Module1::Replacement::Result;
    switch (r.result) {
    case Result::Replaced:
        kz::ui::message(QStringLiteral("操作成功，现在将关闭程序，请重新打开！"));
        QFile::remove(autobk);
        kz::ui::endProgram(0);
    case Result::SafetyCopyFailed:
        kz::ui::message(QStringLiteral("无法保存当前数据文件的副本（at2.kzb），数据文件未被替换。"));
        break;
    case Result::InUse:
        kz::ui::message(r.problem);
        kz::ui::message(QStringLiteral("无法撤消上一次导入操作！"));
        break;
    case Result::SameFile:
    case Result::SourceUnusable:
    case Result::Failed:
        kz::ui::message(QStringLiteral("无法撤消上一次导入操作！"));
        break;
    }
    Module1::binddb();
}
