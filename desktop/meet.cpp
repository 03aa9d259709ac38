#include "desktop/meet.h"

#include "core/meetdata.h"
#include "core/meets.h"
#include "core/meetstore.h"
#include "desktop/globals.h"
#include "desktop/importdata.h"
#include "platform/db/files.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace Module1 {

QString apppath;

MeetNotifier &meetNotifier()
{
    static MeetNotifier notifier;
    return notifier;
}

void setAppPath(const QString &folder)
{
    apppath = folder;
    dbpath = folder + QStringLiteral("/KZDT.DAT");
}

namespace {

// How binddb judged the data file. Only a sound file that we may write is
// opened for writing; any other is left closed and never written (no WAL
// switch, no log made beside it), and loadydh says why.
struct Verdict {
    enum class State { Usable, Damaged, Newer, Busy, FileReadOnly, FolderReadOnly, DiskFull, DiskError };
    State state = State::Usable;
    int version = 0;
    QString detail;  // SQLite's words, for standard error
};
Verdict verdict;

// What a failed look at the data file says at start-up: only damage is
// damage; a lock, a full disk or one that will not be read or written is not.
Verdict::State stateOf(kz::db::FileCheck::Verdict check)
{
    using Check = kz::db::FileCheck::Verdict;
    switch (check) {
    case Check::Newer:
        return Verdict::State::Newer;
    case Check::Busy:
        return Verdict::State::Busy;
    case Check::DiskFull:
        return Verdict::State::DiskFull;
    case Check::DiskError:
        return Verdict::State::DiskError;
    default:
        return Verdict::State::Damaged;
    }
}

}  // namespace

void binddb()
{
    closeDb();
    verdict = Verdict();
    using State = Verdict::State;
    // A file we may not write cannot be repaired by an import either.
    switch (kz::db::writeAccess(dbpath)) {
    case kz::db::Access::FolderReadOnly:
        verdict.state = State::FolderReadOnly;
        return;
    case kz::db::Access::FileReadOnly:
        verdict.state = State::FileReadOnly;
        return;
    case kz::db::Access::Writable:
        break;
    }
    // Looked at read-only first, with the full integrity check (the quick
    // one passes indexes that no longer match their tables): a damaged file
    // is never opened for writing.
    const kz::db::FileCheck check = checkDataFile(dbpath, kz::db::Depth::Full);
    verdict.detail = check.detail;
    if (!check.ok) {
        verdict.state = stateOf(check.verdict);
        verdict.version = check.userVersion;
        return;
    }
    try {
        setDb(kz::db::Database::open(dbpath));
    } catch (const kz::db::Error &e) {
        verdict.state = stateOf(kz::db::verdictOf(e));
        verdict.detail = e.detail();
    }
}

namespace {

// Offers the backup import after a data-file failure; ends the program.
[[noreturn]] void offerImportAndEnd()
{
    closeDb();
    if (importdata())
        kz::ui::message(QStringLiteral("请重新打开本程序！"));
    kz::ui::endProgram(0);
}

[[noreturn]] void damagedAndEnd(const QString &detail)
{
    closeDb();
    logDetail(detail);
    kz::ui::message(QStringLiteral("数据文件已被破坏，请立即导入正确的数据文件。"));
    offerImportAndEnd();
}

[[noreturn]] void newerAndEnd(int version)
{
    closeDb();
    kz::ui::message(QStringLiteral("数据库版本错误，当然数据库版本为：") + QString::number(version) +
                    QStringLiteral("。"));
    offerImportAndEnd();
}

// No import can help a file we may not write: say so and end.
[[noreturn]] void readOnlyAndEnd(bool folder)
{
    closeDb();
    const QFileInfo file(kz::db::resolvedPath(dbpath));
    kz::ui::message(folder ? QStringLiteral("数据文件所在的文件夹“%1”是只读的，本程序无法在其中写入数据。"
                                            "请让管理员为当前用户开放该文件夹的写入权限后，再打开本程序。")
                                 .arg(QDir::toNativeSeparators(file.absolutePath()))
                           : QStringLiteral("数据文件“%1”是只读的，本程序无法写入。"
                                            "请让管理员为当前用户开放该文件的写入权限后，再打开本程序。")
                                 .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
    kz::ui::endProgram(1);
}

// A full disk, or one that will not serve the file, is no damage either: no
// import could help, so none is offered.
[[noreturn]] void diskAndEnd(bool full, const QString &detail)
{
    closeDb();
    logDetail(detail);
    const QString file = QDir::toNativeSeparators(kz::db::resolvedPath(dbpath));
    kz::ui::message(full ? QStringLiteral("数据文件“%1”所在的磁盘已满，本程序无法写入数据文件。"
                                          "请腾出磁盘空间后，再打开本程序。")
                               .arg(file)
                         : QStringLiteral("读写数据文件“%1”时磁盘出错，本程序无法写入数据文件。"
                                          "请检查磁盘后，再打开本程序。")
                               .arg(file));
    kz::ui::endProgram(1);
}

// A file another program keeps locked is not damaged: no import is offered
// over it.
[[noreturn]] void busyAndEnd(const QString &detail)
{
    closeDb();
    logDetail(detail);
    kz::ui::message(QStringLiteral("数据文件正被其他程序占用，请稍后再打开本程序。"));
    kz::ui::endProgram(1);
}

// Says why the data file cannot be used, and ends.
[[noreturn]] void unusableAndEnd(const Verdict &v)
{
    using State = Verdict::State;
    switch (v.state) {
    case State::FileReadOnly:
        readOnlyAndEnd(false);
    case State::FolderReadOnly:
        readOnlyAndEnd(true);
    case State::Newer:
        newerAndEnd(v.version);
    case State::Busy:
        busyAndEnd(v.detail);
    case State::DiskFull:
        diskAndEnd(true, v.detail);
    case State::DiskError:
        diskAndEnd(false, v.detail);
    case State::Damaged:
    case State::Usable:
        break;
    }
    damagedAndEnd(v.detail);
}

void clearMeet()
{
    ydhid = 0;
    ydhname.clear();
    ydhzbdw.clear();
    ydhdate.clear();
}

}  // namespace

void loadydh()
{
    if (!hasDb())
        unusableAndEnd(verdict);
    // Whatever the load reads may find the file damaged, not only the first
    // query: every data-file error takes the damaged-file way (but a lock
    // held by another program or a disk that will not serve, which say
    // nothing about the file).
    Verdict failure;  // Usable while the load goes well
    try {
        const std::optional<kz::meets::Meet> meet = kz::meets::newestMeet(db());
        const int version = db().userVersion();
        if (version > dataVersion) {
            failure.state = Verdict::State::Newer;
            failure.version = version;
        } else {
            if (!meet) {
                clearMeet();
            } else {
                ydhid = meet->id;
                ydhname = meet->name;
                ydhzbdw = meet->organiser;
                ydhdate = meet->startDate;
                ydhclosed = meet->closed;
            }
            calcydhzt();
        }
    } catch (const kz::db::Error &e) {
        failure.state = stateOf(kz::db::verdictOf(e));
        failure.detail = e.detail().isEmpty() ? e.message() : e.detail();
    }
    if (failure.state != Verdict::State::Usable)
        unusableAndEnd(failure);
    emit meetNotifier().loaded();
}

void calcydhzt()
{
    if (ydhid == 0) {
        bmjindu = 100;
        bhzt = 2;
        fzzt = 2;
        ydhclosed = true;
        return;
    }
    auto &d = db();
    const kz::db::Params meet{ydhid};

    // Planned total: each competition group's limit per class and sex times
    // the classes of every grade in its grade group.
    qint64 planned = d.query(QStringLiteral(
                                 "SELECT COALESCE(SUM(g.KZ106 * gr.KZ111), 0) FROM DAKZ6 g "
                                 "JOIN DAKZ17 gg ON gg.KZ200 = g.KZ96 "
                                 "JOIN DAKZ13 gr ON gr.KZ121 = gg.KZ201 WHERE g.KZ99 = ?"),
                             meet)
                         .scalar()
                         .toInt();
    if (planned == 0)
        planned = 1;

    const auto counts = d.query(QStringLiteral(
                                    "SELECT COALESCE(SUM(CASE WHEN KZ50 IS NULL OR KZ50 = '' THEN 1 ELSE 0 END), 0) AS u, "
                                    "count(*) AS n FROM DAKZ15 WHERE KZ53 = ?"),
                                meet);
    const qint64 unnumbered = counts[0]["u"].toInt();
    const qint64 numbered = counts[0]["n"].toInt() - unnumbered;
    bmjindu = static_cast<int>(std::nearbyint(static_cast<double>(unnumbered + numbered) * 100.0 /
                                              static_cast<double>(planned)));
    if (unnumbered > 0) {
        bhzt = numbered > 0 ? 1 : 0;
    } else {
        bhzt = 2;
        if (numbered > 0)
            bmjindu = 100;
    }

    // Any heat row means drawn: a round that lacks its rows later waits for
    // the draw command, so nothing is ever redrawn by itself.
    fzzt = kz::meetstore::hasHeatRows(d, ydhid) ? 2 : 0;

    if (d.query(QStringLiteral("SELECT 1 FROM DAKZ1 WHERE KZ72 = ? LIMIT 1"), meet).empty()) {
        rczt = 0;
        return;
    }
    // A competition counts when its group, its meet event and the catalogue
    // event of that name all exist; it is scheduled when it has its rounds.
    auto placed = kz::meetdata::placedRoundTypes(d, ydhid);
    bool gap = false;
    for (const kz::meetdata::CompetitionFacts &c : kz::meetdata::meetCompetitions(d, ydhid))
        if (c.complete() && !kz::meetdata::waitingRoundTypes(c.competition, placed[c.competition.id]).empty()) {
            gap = true;
            break;
        }
    rczt = gap ? 1 : 2;
}

}  // namespace Module1
