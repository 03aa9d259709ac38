#pragma once
// The school's catalogue without a window: grade groups, grades, venues and
// scoring systems as the settings pages list, add, step and delete them.
// Window-free: callers ask their questions first, then call a write, and
// show the messages from what comes back.

#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace kz::settings {

// A name and its id, for lists that keep ids in the order of their names.
struct NamedId {
    QString name;
    qint64 id = 0;
};

// --- grade groups ---------------------------------------------------------------

struct GradeGroupRow {
    QString name;         // DAKZ17.KZ200
    QString description;  // KZ202
    QString id;           // KZ201, as stored
};
// In id order.
std::vector<GradeGroupRow> gradeGroups(kz::db::Database &d);
// Name and id in stored order (the add-grade frame's list).
std::vector<NamedId> gradeGroupChoices(kz::db::Database &d);
bool gradeGroupExists(kz::db::Database &d, const QString &name);
// Adds the group with the next free id, in one transaction.
qint64 addGradeGroup(kz::db::Database &d, const QString &name, const QString &description);
// A meet, open or closed, whose competition groups use the grade group or
// with an athlete of one of its grades: its name.
std::optional<QString> meetUsingGradeGroup(kz::db::Database &d, qint64 groupId, const QString &name);
// The group goes with its grades, all or nothing.
void deleteGradeGroup(kz::db::Database &d, qint64 groupId);

// --- grades ---------------------------------------------------------------------

struct GradeRow {
    QString name;       // DAKZ13.KZ107
    QString shortName;  // KZ113
    QString classes;    // KZ111
    QString id;         // KZ109
    QString groupName;  // the grade group's KZ200
};
// Grades whose group exists, in id order.
std::vector<GradeRow> grades(kz::db::Database &d);
// A meet with an athlete of the grade: its name. Athletes name their grade
// by id, so such a grade stays; class accounts do not keep a grade.
std::optional<QString> meetUsingGrade(kz::db::Database &d, qint64 gradeId);
void deleteGrade(kz::db::Database &d, qint64 gradeId);

enum class NewGradeResult { Added, NameTaken, ShortNameTaken };
struct NewGrade {
    QString name;
    QString shortName;
    int classes = 0;
    QString classUnit;    // KZ110
    QString description;  // KZ112
    qint64 groupId = 0;
};
// Adds the grade and, when the current meet (0 for none) is open and competes
// in its group, the accounts of its classes, all or nothing. A closed meet
// gets no account.
NewGradeResult addGrade(kz::db::Database &d, int currentMeet, const NewGrade &grade);

// Whether the meet has an athlete in the given class of the grade.
bool classHasAthletes(kz::db::Database &d, int meet, qint64 gradeId, int classNumber);
// Sets a grade's number of classes; false when the grade is gone. The
// meet's class accounts stay as they are.
bool setClassCount(kz::db::Database &d, qint64 gradeId, int classes);

// --- venues ---------------------------------------------------------------------

// Venues below this id come with the data file and stay.
constexpr qint64 firstUserVenue = 12;

struct VenueRow {
    QString name;         // DAKZ10.KZ78
    QString size;         // KZ79
    QString unit;         // KZ80
    QString description;  // KZ81
    QString id;           // KZ77
};
// In id order.
std::vector<VenueRow> venues(kz::db::Database &d);
// Name and id in stored order (the event editor's list).
std::vector<NamedId> venueChoices(kz::db::Database &d);
bool venueExists(kz::db::Database &d, const QString &name);
qint64 addVenue(kz::db::Database &d, const QString &name, int size, const QString &unit, const QString &description);
// The first catalogue event held on the venue: its name.
std::optional<QString> eventUsingVenue(kz::db::Database &d, qint64 venueId);
// False when nothing was deleted.
bool deleteVenue(kz::db::Database &d, qint64 venueId);
// Sets a venue's size; its unit word, or nothing when the venue is gone.
std::optional<QString> setVenueSize(kz::db::Database &d, qint64 venueId, int size);

// --- scoring systems ------------------------------------------------------------

struct ScoringRow {
    std::optional<QString> places;  // DAKZ11.KZ39
    QString points;                 // KZ40
    QString id;                     // KZ41
};
// In id order.
std::vector<ScoringRow> scoringSystems(kz::db::Database &d);
bool scoringSystemExists(kz::db::Database &d, int places);
qint64 addScoringSystem(kz::db::Database &d, int places, const QString &points);
bool deleteScoringSystem(kz::db::Database &d, qint64 id);

}  // namespace kz::settings
