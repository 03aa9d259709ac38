#include "core/importdata.h"

#include "data/datafile.h"
#include "platform/db/db.h"
#include "platform/db/files.h"
#include "platform/ipc/webserver.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdio>
#include <memory>

namespace Module1 {

kz::db::FileCheck checkDataFile(const QString &path, kz::db::Depth depth)
{
    return kz::db::Database::check(path, kz::data::schemaTables(), dataVersion, depth, &kz::data::schemaObjects());
}

void logDetail(const QString &detail)
{
    if (!detail.isEmpty())
        std::fprintf(stderr, "%s\n", detail.toLocal8Bit().constData());
}

namespace {

using kz::db::Database;
using Result = Replacement::Result;

const QString inUse = QStringLiteral("数据文件正被其他程序（如WEB电子报名管理器）使用，现在不能替换。请关闭使用它的程序后再试。");

// The data file as it is now, written beside dest and put in place by the
// caller once the data file can really be replaced (so a refused replacement
// leaves an earlier copy at dest alone). Read through our connection when we
// have one (it sees what every program committed); a file we judged unusable
// is read through SQLite without writing to it, or byte for byte when SQLite
// cannot read it at all. Null when the copy could not be made.
std::unique_ptr<kz::db::StagedFile> keepCopy(Database *open, const QString &target, const QString &dest)
{
    if (kz::db::sameFile(dest, target))
        return nullptr;
    const bool live = open != nullptr;
    QByteArray content;
    try {
        content = live ? open->image() : Database::imageOf(target);
    } catch (const kz::db::Error &e) {
        logDetail(e.detail());
        if (live)
            return nullptr;
        QFile f(target);
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        content = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return nullptr;
    }
    auto copy = std::make_unique<kz::db::StagedFile>(dest);
    if (!copy->isValid() || !copy->write(content))
        return nullptr;
    // A copy of a sound file must read back as one.
    if (live && !Database::check(copy->path(), {}, INT_MAX, kz::db::Depth::Quick).ok)
        return nullptr;
    return copy;
}

// Makes sure no program holds the data file any more and no log of it is
// left to be applied to its replacement, without writing to the file. Our own
// connection takes the file for itself (SQLite grants that only to its one
// user, waiting its busy time for the server to let go); closing it then
// folds the log into the file and removes it, as SQLite does for the last
// user.
bool release(Database *open, const QString &target, QString &problem)
{
    if (open) {
        try {
            open->query(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            open->query(QStringLiteral("BEGIN IMMEDIATE"));
            open->query(QStringLiteral("COMMIT"));
        } catch (const kz::db::Error &e) {
            logDetail(e.detail());
            open->close();
            problem = inUse;
            return false;
        }
        open->close();
    }
    const QString journal = kz::db::foreignJournal(target);
    if (!journal.isEmpty()) {
        problem = QStringLiteral("数据文件旁有其他程序的日志文件“%1”：数据文件正被其他程序使用，或上次没有正常关闭，现在不能替换。"
                                 "请关闭使用它的程序后再试。")
                      .arg(journal);
        return false;
    }
    return true;
}

}  // namespace

Replacement replaceDataFile(Database *open, const QString &dataFile, const QString &source, const QString &keepAs)
{
    if (open && !open->isOpen())
        open = nullptr;
    Replacement r;
    const QString target = kz::db::resolvedPath(dataFile);
    if (kz::db::sameFile(source, target)) {
        r.result = Result::SameFile;
        r.problem = QStringLiteral("所选文件就是当前的数据文件。");
        return r;
    }

    kz::db::StagedFile staged(target);
    const QString cannotWrite =
        QStringLiteral("无法在文件夹“%1”中写入文件，数据文件未被替换。").arg(QFileInfo(target).absolutePath());
    if (!staged.isValid()) {
        r.problem = cannotWrite;
        return r;
    }
    QByteArray content;
    try {
        content = Database::imageOf(source);
    } catch (const kz::db::Error &e) {
        r.result = Result::SourceUnusable;
        const bool present = QFileInfo(source).isFile();
        r.source.verdict = present ? kz::db::verdictOf(e) : kz::db::FileCheck::Verdict::Missing;
        r.source.problem = present ? kz::db::unreadableText(e) : QStringLiteral("找不到文件：%1").arg(source);
        r.source.detail = e.detail();
        r.problem = r.source.problem;
        return r;
    }
    if (!staged.write(content)) {
        r.problem = cannotWrite;
        return r;
    }
    r.source = checkDataFile(staged.path());
    if (!r.source.ok) {
        r.result = Result::SourceUnusable;
        r.problem = r.source.problem;
        return r;
    }

    // The server of the data file's own program folder (or one that does not
    // say whose it is) must let the file go; another folder's serves another
    // data file and runs on.
    kz::ipc::stopWebServer(QFileInfo(dataFile).absolutePath());

    const QString copyFailed =
        QStringLiteral("无法保存当前数据文件的副本（%1），数据文件未被替换。").arg(QFileInfo(keepAs).fileName());
    std::unique_ptr<kz::db::StagedFile> kept;
    if (QFileInfo::exists(target)) {
        kept = keepCopy(open, target, keepAs);
        if (!kept) {
            r.result = Result::SafetyCopyFailed;
            r.problem = copyFailed;
            return r;
        }
    }
    if (!release(open, target, r.problem)) {
        r.result = Result::InUse;
        return r;
    }
    if (kept && !kept->commit()) {
        r.result = Result::SafetyCopyFailed;
        r.problem = copyFailed;
        return r;
    }
    if (!staged.commit()) {
        r.problem = QStringLiteral("无法替换数据文件“%1”，数据文件未被替换。").arg(target);
        return r;
    }
    r.result = Result::Replaced;
    r.problem.clear();
    return r;
}

}  // namespace Module1
