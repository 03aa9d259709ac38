/*
 * Lets the user pick a backup and puts it in place of the data file, then reports the outcome. The
 * replacement itself is done by the core overload of replaceDataFile(); the code here supplies the
 * program's connection and path and translates each result into messages. Outcomes that may have
 * disturbed the connection end with binddb() and then loadydh().
 */
#include "desktop/importdata.h"

#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/ui/ui.h"

namespace Module1 {

namespace {

using Result = Replacement::Result;

}  // namespace

Replacement replaceDataFile(const QString &source, const QString &keepAs)
{
    // Without an open file a null pointer is passed, since db() would throw; an import can thus be
    // tried with no connection.
    return replaceDataFile(hasDb() ? &db() : nullptr, dbpath, source, keepAs);
}

bool importdata()
{
    const auto chosen = kz::ui::openFile(QStringLiteral("导入备份的数据文件"), QStringLiteral("数据备份文件|*.kzbk"));
    if (!chosen || chosen->trimmed().isEmpty())
        return false;
    const QString path = chosen->trimmed();

    // The safety copy has one fixed name in the program folder, the same for each import.
    const Replacement r = replaceDataFile(path, apppath + QStringLiteral("/autobk.kzbk"));
    switch (r.result) {
    case Result::Replaced:
        kz::ui::message(QStringLiteral("导入成功！"));
        binddb();
        loadydh();
        return true;
    case Result::SameFile:
        // Nothing was touched: the file chosen is the one in use.
        kz::ui::message(QStringLiteral("所选文件就是当前正在使用的数据文件，无需导入。"));
        return false;
    case Result::SourceUnusable:
        // The technical detail goes to the log; the boxes below carry only the wording meant for
        // the user.
        logDetail(r.source.detail);
        if (r.source.verdict == kz::db::FileCheck::Verdict::Newer)
            kz::ui::message(QStringLiteral("所选文件的数据库版本（%1）比本程序新，无法导入。").arg(r.source.userVersion));
        else if (r.source.verdict == kz::db::FileCheck::Verdict::DiskFull ||
                 r.source.verdict == kz::db::FileCheck::Verdict::DiskError ||
                 r.source.verdict == kz::db::FileCheck::Verdict::Busy)
            // The disk or another program stood in the way: nothing is
            // known against the file itself.
            kz::ui::message(r.source.problem);
        else
            kz::ui::message(QStringLiteral("所选文件不是本系统的数据备份文件。\n") + r.source.problem);
        // The user sees two boxes here, the reason and then the failure. Returning at once skips
        // the reconnect below.
        kz::ui::message(QStringLiteral("导入失败！"));
        return false;
    case Result::SafetyCopyFailed:
        kz::ui::message(QStringLiteral("无法保存当前数据文件的自动备份（autobk.kzbk），数据文件未被替换。"));
        // Leaves the switch for the shared tail, which reports the failure, reconnects and reloads
        // the meet although the import did not succeed.
        break;
    case Result::InUse:
    case Result::Failed:
        kz::ui::message(r.problem);
        break;
    }
    kz::ui::message(QStringLiteral("导入失败！"));
    binddb();
    loadydh();
    return false;
}

}  // namespace Module1
