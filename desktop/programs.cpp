/*
 * Starts another program once the user interface layer allows it, and words the message for a
 * running web registration server that serves another folder or names none.
 */
#include "desktop/programs.h"

#include "platform/ipc/webserver.h"
#include "platform/ui/ui.h"

#include <QDir>

namespace kz::desktop {

bool startProgram(const QString &path, const QStringList &arguments)
{
    using kz::ui::Shown;
    // Asked before the script's note, so a refused start leaves no entry.
    if (!kz::ui::mayStart(Shown::Kind::Program, path))
        return false;
    // Noted before the start is tried, so a start that then fails is logged too.
    if (kz::ui::Script *script = kz::ui::activeScript())
        script->note(Shown{Shown::Kind::Program, path, QString()});
    return kz::ipc::startProgram(path, arguments);
}

QString notOwnServerText(const kz::ipc::FoundServer &found, const QString &ownFolder, const QString &switchWhere)
{
    const QString how = QStringLiteral("班主任的报名存入它所服务的文件夹的数据文件，本程序不会关闭它。要让本文件夹接收报名，"
                                       "请先在那个服务器的管理器窗口中点“关闭WEB电子报名”，再在%1点“运行”。")
                            .arg(switchWhere);
    // Both folders go into one arg call, so a "%2" inside the first path is not taken for a
    // placeholder.
    if (found.kind == kz::ipc::FoundServer::Other)
        return QStringLiteral("正在运行的WEB电子报名服务器服务的是另一个程序文件夹：\n%1\n\n本程序所在的文件夹是：\n%2\n\n")
                   .arg(QDir::toNativeSeparators(found.folder), QDir::toNativeSeparators(ownFolder)) +
               how;
    return QStringLiteral("有一个WEB电子报名服务器正在运行，但它没有说明服务的是哪个程序文件夹（可能是旧版本的服务器），"
                          "无法确认它属于本文件夹。") +
           how;
}

}  // namespace kz::desktop
