// The registration window's web registration package (command 6): the
// folder builder and the database filler, showing what the window-free
// builder in webpackage.cpp reports.
#include "registration/baoming.h"

#include "core/meetstore.h"
#include "desktop/dialogs.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/ui/ui.h"
#include "registration/webpackage.h"

#include <QDir>

namespace reg = kz::registration;

namespace {

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// The missing sources by name, with what each becomes in the package; files
// of the school's web site say that no reinstall brings them.
QString missingSourcesText(const std::vector<reg::PackageFile> &missing)
{
    QString text = QStringLiteral("系统文件损失，请重新安装本软件！\n缺少以下文件：");
    for (const auto &f : missing) {
        text += QLatin1Char('\n') + shown(Module1::apppath + QStringLiteral("/kzfile/") + f.source);
        text += reg::isSiteFile(f) ? QStringLiteral("（Web报名文件中的“%1”，属于学校网站的报名程序，重新安装本软件不会带来此文件，"
                                                     "请从网站的报名程序中复制到此处）")
                                         .arg(f.target)
                                   : QStringLiteral("（Web报名文件中的“%1”）").arg(f.target);
    }
    return text;
}

}  // namespace

// The filler: reads the current meet from the data file, then writes the
// package database at databasePath over its own connection; classPassword
// gets the password the class accounts were given. False after showing why
// (naming the database as shownPath, where the package will be); the caller
// then removes the package folder.
bool baoming::savewebdata(const QString &databasePath, const QString &adminPassword, QString &classPassword,
                          const QString &shownPath)
{
    reg::MeetRead read;
    try {
        read = reg::readWebMeet(Module1::db(), Module1::ydhid);
    } catch (const kz::db::Error &e) {
        kz::ui::message(QStringLiteral("读取运动会数据时出错，未能生成Web报名文件。") + e.message());
        return false;
    }
    switch (read.result) {
    case reg::ReadResult::NoMeetData:
        kz::ui::message(QStringLiteral("未发现运动会数据"));
        return false;
    case reg::ReadResult::NoPassword:
        kz::ui::message(kz::meetstore::missingPasswordText());
        return false;
    case reg::ReadResult::Done:
        break;
    }
    getqnxmlb();
    try {
        reg::writePackageDatabase(databasePath, read.meet, adminPassword);
    } catch (const kz::db::Error &) {
        kz::ui::message(QStringLiteral("写入Web报名数据库“") + shown(shownPath.isEmpty() ? databasePath : shownPath) +
                        QStringLiteral("”时出错，未能生成Web报名文件，请检查磁盘空间和写入权限后重试。"));
        return false;
    }
    classPassword = read.meet.classPassword;
    return true;
}

void baoming::makewebbm()
{
    if (const auto missing = reg::missingPackageSources(Module1::apppath); !missing.empty()) {
        kz::ui::message(missingSourcesText(missing));
        return;
    }
    const QString chosen = Module1::browsefolder(this, QStringLiteral("请指定存放报名表的文件夹...."));
    if (chosen.isEmpty())
        return;

    const reg::FolderBuild folder = reg::makePackageFolder(Module1::apppath, chosen);
    switch (folder.result) {
    case reg::FolderResult::Exists:
        kz::ui::message(QStringLiteral("该位置已经存在Web报名文件！"));
        return;
    case reg::FolderResult::CreateFailed:
        kz::ui::message(QStringLiteral("无法创建文件夹“") + shown(folder.folder) +
                        QStringLiteral("”，未能生成Web报名文件，请检查该位置是否允许写入。"));
        return;
    case reg::FolderResult::CopyFailed:
        kz::ui::message(QStringLiteral("复制文件“") + shown(folder.failed) +
                        QStringLiteral("”时出错，未能生成Web报名文件，请检查磁盘空间和写入权限后重试。"));
        return;
    case reg::FolderResult::Done:
        break;
    }

    const QString adminPassword = reg::newAdminPassword();
    QString classPassword;
    if (!savewebdata(reg::stagedDatabase(folder), adminPassword, classPassword,
                     folder.folder + QStringLiteral("/data.asp"))) {
        reg::discardPackageFolder(folder);
        return;
    }
    switch (reg::publishPackageFolder(folder)) {
    case reg::PublishResult::Exists:
        kz::ui::message(QStringLiteral("该位置已经存在Web报名文件！"));
        return;
    case reg::PublishResult::Failed:
        kz::ui::message(QStringLiteral("无法创建文件夹“") + shown(folder.folder) +
                        QStringLiteral("”，未能生成Web报名文件，请检查该位置是否允许写入。"));
        return;
    case reg::PublishResult::Done:
        break;
    }
    kz::ui::message(QStringLiteral("已经成功生成WEB网页电子报名文件！\n"
                                   "请将“Webbm”文件夹复制到网站根目录。然后在网站服务器上运行该文件夹内的“安装运动会报名”程序。"));
    kz::ui::message(QStringLiteral("班级用户密码均为“") + classPassword + QStringLiteral("”，管理员密码为“") +
                    adminPassword + QStringLiteral("”，建议马上修改管理员密码！"));
}
