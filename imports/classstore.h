#pragma once
// The class registration store: one class as a form or the web registration
// file gives it (grade, class, leaders, and for each sex a table of athlete
// slots naming the events entered), checked against the meet and stored in
// place of the class's athletes and entries. Both imports use it.
//
// Nothing here opens a box: messages and questions go to the caller's
// RegistrationAsker (core/task.h).

#include "core/task.h"
#include "core/tasks/registration.h"
#include "platform/db/db.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <vector>

namespace kz::imports {

using Asker = kz::task::RegistrationAsker;

// The limits of the competition group of one sex; all 0 when the meet has
// no such group (its athletes are then ignored).
struct SexLimits {
    int perClass = 0;    // athletes of a class
    int perAthlete = 0;  // individual events of an athlete
    int perEvent = 0;    // athletes of a class in one event
    int combined = 0;    // events of an athlete who enters a combined event
    int groupId = 0;
};

// A limit as the meet stores it: a number, or a text such as "8人" whose
// leading number counts.
int limitValue(const kz::db::Value &stored);
// The limits of a competition group row (DAKZ6 with KZ106, KZ102, KZ97,
// KZ138 and KZ100).
SexLimits limitsOf(const kz::db::Row &group);

// The name of the meet's combined event with meet-event id `of` among
// combinedEvents(); "" when there is none.
QString combinedName(const std::vector<QStringList> &combined, qint64 of);

struct ClassInfo {
    QString gradeName;
    int classNo = 1;
    qint64 gradeId = 0;
    int classCount = 0;
    QString unitWord;
    QString groupName;
    std::array<SexLimits, 2> limits;  // 0 men, 1 women

    // 三年级(2)班: always with the class number.
    QString classLabel() const;
    // As the registration window lists the class: the grade alone for a
    // grade of one class.
    QString displayLabel() const;
};

// Looking a class up: grade, class, then the limits of its grade group.
enum class Lookup { Found, NoGrade, NoClass, NoLimits };
struct LookupResult {
    Lookup status = Lookup::NoGrade;
    QString message;  // the refusal of NoGrade and NoClass
    ClassInfo info;
};
// A class number below 1 is class 1. The refusal of a class the grade lacks
// names classWritten when it is given: the number as the file wrote it.
LookupResult findClass(kz::db::Database &d, int meet, const QString &gradeName, int classNo,
                       const QString &classWritten = QString());

// Why an imported athlete name or leaders text cannot be stored, as the
// registration window would refuse it typed (a control or broken character,
// more characters than its box takes); empty when it can.
QString nameRefusal(const QString &name);
QString leadersRefusal(const QString &leaders);

// One athlete slot: cell 0 the name ("" a free slot), cells 1..P individual
// events, the rest team events; P is the sex's perAthlete. After the checks
// the event cells hold competition ids ("0" none).
using AthleteTable = std::vector<QStringList>;

struct ClassRecord {
    ClassInfo info;
    QString leaders;
    std::array<AthleteTable, 2> tables;  // 0 men, 1 women
    // The rows whose events count but are not stored for want of a name,
    // as the success message names them.
    QStringList namelessRows;
};

// Event names as people wrote them, turned into the meet's competitions.
class EventResolver {
public:
    EventResolver(kz::db::Database &d, int meet, const Asker &asker);

    // 0 unknown, 1 individual (combined events too), 2 team.
    int getxmlx(const QString &name);
    // The competition a name stands for in a group: its id as text, "0" for
    // an empty name, "00" when the user gave no answer in the correction
    // dialog. kind: 0 individual, 1 team. A mixed-team event is looked up in
    // menGroup. A combined event gives one of its components, always the
    // same one.
    QString getbsid(const QString &name, int group, int kind, int menGroup, const QString &classText,
                    const QString &athleteText);

    // Answers the user asked to keep hold for one class only.
    void clearCache() { cache_.clear(); }

private:
    kz::db::Database &d_;
    int meet_;
    const Asker &asker_;
    // The user's answers, for one class.
    QHash<QString, QString> cache_;
    // What the data file said, for the whole import: the catalogue and the
    // meet's competitions do not change while it runs.
    struct EventFacts {
        bool mixed = false;
        int kind = 0;  // DAKZ8.KZ86
        qint64 id = 0;  // meet-event id
    };
    QHash<QString, EventFacts> facts_;
    QHash<QString, QString> found_;
    QHash<QString, int> kinds_;
    std::vector<QStringList> combined_;
};

// Steps before anything is stored: every event cell resolved, no event
// twice for an athlete, the per-event and combined-event limits. The events
// of a row without a name take part (they are resolved and counted) though
// they are never stored. prefix stands before the refusals. False: refused,
// the user told.
bool checkClass(kz::db::Database &d, int meet, ClassRecord &record, const QString &prefix, EventResolver &resolver,
                const Asker &asker);

// Replaces the class's athletes and entries and records its leaders, in one
// transaction (new athlete ids are taken inside it), after asking before an
// overwrite (default No). Tells the user the class is stored, and which
// rows' events were left out for want of a name.
enum class WriteResult { Stored, Declined };
WriteResult writeClass(kz::db::Database &d, int meet, ClassRecord &record, const Asker &asker);

// Whether the meet may take imported classes: not closed, no heats drawn.
// Tells the user why not.
bool meetTakesImports(kz::db::Database &d, int meet, const Asker &asker);

}  // namespace kz::imports
