#pragma once
// The web registration package without a window: the folder "Webbm" with the
// seven files of the program folder's kzfile/, and its database data.asp
// filled from the meet (events, grades with limits and event lists, log-in
// accounts, the meet). The meet is read over the caller's connection to the
// data file; data.asp is written over a connection of its own, so the data
// file's connection never leaves the data file.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::registration {

// A file of the package: its name in <program folder>/kzfile and its name in
// the package folder, in the order they are copied.
struct PackageFile {
    QString source;
    QString target;
};
const std::vector<PackageFile> &packageFiles();

// The source files missing from <programFolder>/kzfile, in the order of
// packageFiles(); empty when all seven are there.
std::vector<PackageFile> missingPackageSources(const QString &programFolder);

// Files 1, 2, 3 and 7 are the school's web site's own: no install of this
// program brings them.
bool isSiteFile(const PackageFile &file);

// The package folder for a chosen folder: the chosen path, "/" unless it
// ends with one, and "Webbm".
QString packageFolder(const QString &chosen);

// Starts the package for the chosen folder: the seven files are copied into
// a private folder beside the package folder (folder and data.asp the
// user's alone: the package database will hold the administrator's
// password), which
// publishPackageFolder renames into place once the package is complete. So
// "Webbm" appears whole in one step or not at all, whenever the program is
// stopped. Refuses a "Webbm" that exists in any form (folder, file, link),
// changing nothing; a failed copy removes the folder it made.
enum class FolderResult { Done, Exists, CreateFailed, CopyFailed };
struct FolderBuild {
    FolderResult result = FolderResult::Done;
    QString folder;   // the package folder
    QString staging;  // where it is built (Done)
    QString failed;   // the target that could not be copied
};
FolderBuild makePackageFolder(const QString &programFolder, const QString &chosen);

// The package database in the folder being built.
QString stagedDatabase(const FolderBuild &build);

// Puts the built package in place by one rename that never replaces
// anything: Exists when a "Webbm" appeared meanwhile (it is left alone),
// Failed when the rename failed otherwise; in both cases the built folder is
// removed.
enum class PublishResult { Done, Exists, Failed };
PublishResult publishPackageFolder(const FolderBuild &build);

// Removes the folder a build was made in (the package is not published).
void discardPackageFolder(const FolderBuild &build);

// What the package says about the meet.
struct WebEvent {
    QString name;
    int form = 0;  // 0 combined, 1 individual, 2 team of one sex, 3 mixed team
};
struct WebGrade {
    QString name;
    QString shortName;
    int classes = 0;
    QString perAthlete;  // 每人限报, as stored
    QString perClass;    // 每组限报
    QString perEvent;    // 每项限报
    QString combined;    // 全能限报
    QString groupName;
    QString unitWord;
    QString menEvents;    // "a;b;", empty for none
    QString womenEvents;
};
struct WebMeet {
    QString name;
    QString organiser;
    QString startDate;
    std::vector<WebEvent> events;
    std::vector<WebGrade> grades;
    QString classPassword;  // the default class password (settings row 4)
};

// Reads the meet. NoMeetData: the meet's row is missing or it has no event
// of its own; NoPassword: the default class password setting is missing.
// Throws kz::db::Error on a data-file failure.
enum class ReadResult { Done, NoMeetData, NoPassword };
struct MeetRead {
    ReadResult result = ReadResult::NoMeetData;
    WebMeet meet;
};
MeetRead readWebMeet(kz::db::Database &d, int meet);

// The men's and women's event lists of a grade group: individual events
// (field before track, each by meet-event id), the combined events once
// each, team events, then the mixed-team events, every name followed by
// ";". Mixed teams belong to the men's group and join both lists.
// combined: the meet's combined events, name and meet-event id as text.
struct EventLists {
    QString men;
    QString women;
};
EventLists eventLists(kz::db::Database &d, int meet, const QString &groupName,
                      const std::vector<QStringList> &combined);

// The name of a class account: always the grade name, "(", the number, ")"
// and the unit word, also for a grade of one class.
QString accountName(const QString &gradeName, int classNo, const QString &unitWord);

// A fresh administrator password: cryptographically random, from letters and
// digits that cannot be mistaken for one another.
QString newAdminPassword();

// Empties the five tables of the package database at path (an existing
// file) and writes the meet into them, in one transaction; afterwards the
// file stands alone (no log beside it). Throws kz::db::Error.
void writePackageDatabase(const QString &path, const WebMeet &meet, const QString &adminPassword);

}  // namespace kz::registration
