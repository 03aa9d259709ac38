/*
 * Builds the web registration package in a staging folder and moves it into place once its
 * database is filled. makePackageFolder copies the sources, readWebMeet gathers events, grades and
 * the class password from the data file, writePackageDatabase stores them at the path
 * stagedDatabase gives, and publishPackageFolder renames the folder. FolderBuild carries the
 * staging and final paths from step to step. A caller that stops between building and publishing
 * has to call discardPackageFolder itself, since only failed copies and failed publishing clean up
 * here.
 */
#include "registration/webpackage.h"

#include "core/meetdata.h"
#include "core/meetstore.h"
#include "platform/db/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace kz::registration {

using kz::db::Database;

// Built once, on the first call; the reference stays valid until the program ends. isSiteFile
// tests the source numbers, so a renumbering has to be made there too.
const std::vector<PackageFile> &packageFiles()
{
    static const std::vector<PackageFile> files = {
        {QStringLiteral("1"), QStringLiteral("kavora.dll")},
        {QStringLiteral("2"), QStringLiteral("index.asp")},
        {QStringLiteral("3"), QStringLiteral("default.asp")},
        {QStringLiteral("4"), QStringLiteral("simplexed-main.css")},
        {QStringLiteral("5"), QStringLiteral("webhelp.htm")},
        {QStringLiteral("6"), QStringLiteral("data.asp")},
        {QStringLiteral("7"), QStringLiteral("安装运动会报名.EXE")},
    };
    return files;
}

namespace {

QString sourcePath(const QString &programFolder, const PackageFile &f)
{
    return programFolder + QStringLiteral("/kzfile/") + f.source;
}

// QFileInfo::exists follows a link, so it is false for a link whose target is gone. The isSymLink
// test catches that case, and the name counts as taken.
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

// Tests with isFile, so a folder that bears a source's name still counts as missing.
std::vector<PackageFile> missingPackageSources(const QString &programFolder)
{
    std::vector<PackageFile> out;
    for (const auto &f : packageFiles())
        if (!QFileInfo(sourcePath(programFolder, f)).isFile())
            out.push_back(f);
    return out;
}

bool isSiteFile(const PackageFile &file)
{
    return file.source != QLatin1String("4") && file.source != QLatin1String("5") && file.source != QLatin1String("6");
}

// Both "/srv/a" and "/srv/a/" give "/srv/a/Webbm".
QString packageFolder(const QString &chosen)
{
    QString path = chosen;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QStringLiteral("Webbm");
}

namespace {

// A new folder beside the package folder, made for this build alone and
// only its owner's (0700 from the start, whatever the umask lets through);
// empty when none could be made.
QString makeStagingFolder(const QString &packageFolder)
{
    // mkdir tests the name and takes it in one step, so two builds at the same time cannot end up
    // in one folder. The limit ends the loop if the names keep being taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = kz::db::stagingPathBeside(packageFolder);
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0)
            return candidate;
        // Only a taken name is worth another try; a missing parent or a lack of rights would fail
        // the same way again.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

}  // namespace

FolderBuild makePackageFolder(const QString &programFolder, const QString &chosen)
{
    FolderBuild out;
    out.folder = packageFolder(chosen);
    // An early refusal that spares the copying. The name can still be taken while the package is
    // built, so publishPackageFolder tests again.
    if (present(out.folder)) {
        out.result = FolderResult::Exists;
        return out;
    }
    // Staged beside the final folder because a rename works only within one file system.
    out.staging = makeStagingFolder(out.folder);
    if (out.staging.isEmpty()) {
        out.result = FolderResult::CreateFailed;
        return out;
    }
    for (const auto &f : packageFiles()) {
        const QString target = out.staging + QLatin1Char('/') + f.target;
        // QFile::copy gives the target the source's permissions, which is why they are adjusted
        // below. A failure to set them counts as a failed copy.
        bool copied = QFile::copy(sourcePath(programFolder, f), target);
        // The copies are the user's to change (data.asp is filled next),
        // also when the program folder is installed read-only; data.asp,
        // which gets the administrator's password, the user's alone.
        if (copied)
            copied = f.target == QLatin1String("data.asp")
                         ? QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         : QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        if (!copied) {
            // Removes the files copied so far as well. out.staging keeps the old path, so a caller
            // has to go by result.
            discardPackageFolder(out);
            out.result = FolderResult::CopyFailed;
            // Named under the final folder, which the user knows; the staging folder is no place
            // to point to after the clean-up.
            out.failed = out.folder + QLatin1Char('/') + f.target;
            return out;
        }
    }
    return out;
}

// Valid until publishPackageFolder has run; after that the database lies in build.folder or went
// with the staging folder.
QString stagedDatabase(const FolderBuild &build) { return build.staging + QStringLiteral("/data.asp"); }

PublishResult publishPackageFolder(const FolderBuild &build)
{
    const QByteArray from = QFile::encodeName(build.staging);
    const QByteArray to = QFile::encodeName(build.folder);
    // Never over a "Webbm" that appeared meanwhile, not even an empty one.
    int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // EINVAL comes from a file system without support for the flag, ENOSYS from a kernel without
    // the call. Other errors go straight to the evaluation below.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system that cannot promise it: look, then rename.
        rc = present(build.folder) ? -1 : ::rename(from.constData(), to.constData());
        // With the name taken, the -1 above leaves errno at EINVAL or ENOSYS, which would be
        // reported as Failed. Setting EEXIST turns it into Exists.
        if (rc != 0 && present(build.folder))
            errno = EEXIST;
    }
    if (rc == 0)
        return PublishResult::Done;
    // Read before the clean-up, whose own system calls can overwrite errno. ENOTEMPTY is what a
    // plain rename can give for a folder with content.
    const bool exists = errno == EEXIST || errno == ENOTEMPTY;
    discardPackageFolder(build);
    return exists ? PublishResult::Exists : PublishResult::Failed;
}

void discardPackageFolder(const FolderBuild &build)
{
    // An empty path makes QDir stand for the working directory, which removeRecursively would then
    // delete. staging is empty when the build was refused or no folder could be made.
    if (!build.staging.isEmpty())
        QDir(build.staging).removeRecursively();
}

// Sorts the group's competitions once, then walks them for each sex. Men with a sprint, a relay
// and a mixed relay get "sprint;relay;mixed relay;", and the women's list ends with the same
// "mixed relay;".
EventLists eventLists(Database &d, int meet, const QString &groupName, const std::vector<QStringList> &combined)
{
    EventLists out;
    // Lives outside the loop: the men's pass fills it and the women's pass reuses it, so sex 1 has
    // to come first.
    QString mixed;
    std::vector<kz::meetdata::CompetitionFacts> groupRows;
    for (auto &f : kz::meetdata::meetCompetitions(d, meet))
        if (f.complete() && f.group->name == groupName)
            groupRows.push_back(std::move(f));
    std::stable_sort(groupRows.begin(), groupRows.end(), kz::meetdata::entryListOrder);
    for (const int sex : {1, 2}) {
        // Pointers into groupRows, valid because that vector does not change after the sort.
        std::vector<const kz::meetdata::CompetitionFacts *> rows;
        for (const auto &f : groupRows)
            if (f.group->sex == sex)
                rows.push_back(&f);
        QString individual, team;
        for (const kz::meetdata::CompetitionFacts *row : rows) {
            const qint64 form = row->catalogue()->entryForm;
            const QString name = row->event->name;
            if (form == 1 && row->competition.combined == 0) {
                individual += name + QLatin1Char(';');
            } else if (form == 1) {
                // A component stands for its combined event, named once.
                const QString of = QString::number(row->competition.combined);
                // The combined event takes the place of its first component in the list. If no
                // entry has the id, the component adds nothing.
                for (const auto &c : combined) {
                    if (c.size() < 2 || c[1] != of)
                        continue;
                    // Separators on both sides make the search match whole names: "jump" is not
                    // found in ";long jump;", because ";jump;" does not occur there.
                    const QString entry = QLatin1Char(';') + c[0] + QLatin1Char(';');
                    if (!(QLatin1Char(';') + individual).contains(entry))
                        individual += c[0] + QLatin1Char(';');
                    break;
                }
            } else if (form == 2) {
                team += name + QLatin1Char(';');
            } else if (sex == 1) {
                // Mixed teams are filed under the men's group only.
                mixed += name + QLatin1Char(';');
            }
        }
        (sex == 1 ? out.men : out.women) = individual + team + mixed;
    }
    return out;
}

// The result starts as NoMeetData, so the first two early returns need not set it. meet can be
// partly filled when the result is not Done, so callers have to test result first.
MeetRead readWebMeet(Database &d, int meet)
{
    MeetRead out;
    const auto row = d.query(QStringLiteral("SELECT KZ22, KZ21, KZ25 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1"),
                             {meet});
    if (row.empty())
        return out;
    WebMeet &m = out.meet;
    m.name = row[0]["KZ22"].toText();
    m.organiser = row[0]["KZ21"].toText();
    m.startDate = row[0]["KZ25"].toText();

    // The catalogue test also guards the dereference in the push.
    for (const kz::meetdata::Event &e : kz::meetdata::meetEvents(d, meet))
        if (!e.componentOnly && e.catalogue)
            m.events.push_back({e.name, e.catalogue->entryForm});
    if (m.events.empty())
        return out;

    const auto password = kz::meetstore::defaultClassPassword(d);
    if (!password) {
        out.result = ReadResult::NoPassword;
        return out;
    }
    m.classPassword = *password;

    // Every grade once, with the limits of the first competition group met
    // (both sexes of a grade group carry the same ones); grades in the order
    // of the class list of the registration window.
    const auto grades = d.query(QStringLiteral("SELECT gr.KZ107, gr.KZ113, gr.KZ111, gr.KZ110, g.KZ96, g.KZ102, "
                                               "g.KZ106, g.KZ97, g.KZ138 FROM DAKZ6 g "
                                               "JOIN DAKZ17 gg ON gg.KZ200 = g.KZ96 "
                                               "JOIN DAKZ13 gr ON gr.KZ121 = gg.KZ201 "
                                               "WHERE g.KZ99 = ? ORDER BY g.KZ100, gr.KZ109, g.rowid, gr.rowid"),
                                {meet});
    const auto combined = kz::meetstore::combinedEvents(d, meet);
    // A grade reached through two groups comes back as two rows. The first in the query's order
    // wins, so the ORDER BY also decides whose limits and group name are kept.
    QSet<QString> seen;
    for (const auto g : grades) {
        const QString name = g["KZ107"].toText();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        WebGrade grade;
        grade.name = name;
        grade.shortName = g["KZ113"].toText();
        grade.classes = static_cast<int>(g["KZ111"].toInt());
        grade.perAthlete = g["KZ102"].toText();
        grade.perClass = g["KZ106"].toText();
        grade.perEvent = g["KZ97"].toText();
        grade.combined = g["KZ138"].toText();
        grade.groupName = g["KZ96"].toText();
        grade.unitWord = g["KZ110"].toText();
        // Looked up by group name, so grades of one group get the same lists.
        const EventLists lists = eventLists(d, meet, grade.groupName, combined);
        grade.menEvents = lists.men;
        grade.womenEvents = lists.women;
        m.grades.push_back(std::move(grade));
    }
    // Reached also when the query found no grade; the package then has events but no class
    // accounts.
    out.result = ReadResult::Done;
    return out;
}

// Grade "G7", number 3 and unit word "X" give "G7(3)X"; writePackageDatabase stores the result as
// the account's name.
QString accountName(const QString &gradeName, int classNo, const QString &unitWord)
{
    return gradeName + QLatin1Char('(') + QString::number(classNo) + QLatin1Char(')') + unitWord;
}

QString newAdminPassword()
{
    // No 0/O/o, 1/I/i/l: read off a message box and typed in by hand.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789");
    // The system generator needs no seed. bounded excludes its limit, so the index runs 0..54 over
    // the 55 characters; ten of them give nearly 58 bits.
    QRandomGenerator *random = QRandomGenerator::system();
    QString out;
    for (int i = 0; i < 10; ++i)
        out += alphabet[static_cast<qsizetype>(random->bounded(static_cast<quint32>(alphabet.size())))];
    return out;
}

// Each table is emptied before it is filled, so rows already in the copied file do not survive and
// a second run leaves no duplicates.
void writePackageDatabase(const QString &path, const WebMeet &m, const QString &adminPassword)
{
    Database p = Database::open(path);
    {
        kz::db::Transaction t(p);
        p.exec(QStringLiteral("DELETE FROM WebKZ55"));
        for (const auto &e : m.events)
            p.exec(QStringLiteral("INSERT INTO WebKZ55(QW51, QW52) VALUES(?, ?)"), {e.name, QString::number(e.form)});

        p.exec(QStringLiteral("DELETE FROM WebKZ44"));
        // Numbers run from 1 in the order of m.grades, the order readWebMeet settled.
        int number = 0;
        for (const auto &g : m.grades)
            p.exec(QStringLiteral("INSERT INTO WebKZ44(QW31, QW32, QW33, QW34, QW35, QW36, QW37, QW38, QW39, QW40, "
                                  "QW41, QW42) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {++number, g.name, g.shortName, QString::number(g.classes), g.perAthlete, g.perClass, g.perEvent,
                    g.combined, g.menEvents, g.womenEvents, g.groupName, g.unitWord});

        // Only emptied: nothing from the meet goes into this table.
        p.exec(QStringLiteral("DELETE FROM WebKZ33"));

        p.exec(QStringLiteral("DELETE FROM WebKZ22"));
        p.exec(QStringLiteral("INSERT INTO WebKZ22(QW11, QW12, QW13) VALUES(1, 'admin', ?)"), {adminPassword});
        // A grade with three classes gets accounts 1, 2 and 3, and one with zero gets none. QW11
        // is 0 here and 1 for the administrator.
        for (const auto &g : m.grades)
            for (int k = 1; k <= g.classes; ++k)
                p.exec(QStringLiteral("INSERT INTO WebKZ22(QW11, QW12, QW13, QW14, QW15) VALUES(0, ?, ?, ?, ?)"),
                       {accountName(g.name, k, g.unitWord), m.classPassword, g.name, k});

        p.exec(QStringLiteral("DELETE FROM WebKZ12"));
        p.exec(QStringLiteral("INSERT INTO WebKZ12(QW1, QW2, QW3, QW4, QW5) VALUES(?, ?, ?, 0, 1)"),
               {m.name, m.organiser, m.startDate});
        t.commit();
    }
    // The package is copied to a web server as a folder: one file, no log.
    p.query(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // Closed here so that this connection no longer holds the file when the folder is renamed.
    p.close();
}

}  // namespace kz::registration
