#pragma once
// The class registration store: one class as a form or the web registration
// file gives it (grade, class, leaders, and for each sex a table of athlete
// slots naming the events entered), checked against the meet and stored in
// place of the class's athletes and entries. Both imports use it.
//
// Nothing here opens a box: messages and questions go to the caller's
// asker (kz::Asker, core/asker.h).

#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "core/task.h"
#include "core/tasks/registration.h"
#include "platform/db/db.h"
#include "platform/text/namerule.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

namespace kz::imports {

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

// Where a class record came from, as every message about it names it: the
// file, and in the web registration file the line.
struct RecordSource {
    QString file;
    qsizetype line = 0;  // 0: a form, the whole file is the record

    // "D:/报名/初一(1)班报名表.docx", "D:/报名/bm.txt第5行".
    QString where() const;
    // What stands before a message about the record: where(), then a line
    // break.
    QString prefix() const { return where() + QStringLiteral("\r\n"); }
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
// That refusal: the grade has no class of the number written so.
QString noSuchClass(const QString &gradeName, const QString &classWritten);

// Why an imported athlete name or leaders text cannot be stored, as the
// registration window would refuse it typed (the name rule, more
// characters than the window takes: a name's are counted as the user
// counts them, kz::text::longestName); empty when it can. The name is the
// name rule's answer for the text read (kz::text::checkName), asked once.
QString nameRefusal(const kz::text::Name &name);
QString leadersRefusal(const QString &leaders);

// One athlete slot: cell 0 the name ("" a free slot), cells 1..P individual
// events, the rest team events; P is the sex's perAthlete.
using AthleteTable = std::vector<QStringList>;
// The events a slot's cells stand for, in cell order (empty cells left out),
// as the checks found them.
using ChosenEvents = std::vector<kz::entryrules::Choice>;

// A form's athlete table of a sex (0 men, 1 women) as messages name it.
QString athleteTableName(int sex);

struct ClassRecord {
    ClassInfo info;
    RecordSource source;
    // The athlete tables are a form's: a slot is a row of its sex's table,
    // after the heading row. Else a slot is the sex's n-th athlete.
    bool formRows = false;
    QString leaders;
    std::array<AthleteTable, 2> tables;  // 0 men, 1 women
    std::array<std::vector<ChosenEvents>, 2> chosen;  // one per table row, after checkClass
    // The rows whose events count but are not stored for want of a name,
    // as the success message names them.
    QStringList namelessRows;

    // A slot as messages name it: "男运动员报名表第3行", "男子第2个运动员".
    QString slotText(int sex, std::size_t slot) const;
};

// Event names as people wrote them, turned into the meet's events; which
// competitions they enter is the athlete writer's rule (core/athletewriter.h),
// and the resolver's writer stores the import's athletes.
class EventResolver {
public:
    EventResolver(kz::db::Database &d, int meet, const Asker &asker);
    kz::athletewriter::Writer &writer() { return writer_; }

    // 0 unknown, 1 individual (combined events too), 2 team.
    int getxmlx(const QString &name);
    // The event a name stands for in a group: one of the cell's kind (0
    // individual, combined events too; 1 team) that enters a competition of
    // the group, else the one the user picks in the correction dialog among
    // the group's competitions of that kind. The user is asked once per
    // import about a name in a group and kind: the answer, or the lack of
    // one, holds for the rest of the import. prefix stands before the
    // message of a question left unanswered.
    struct Found {
        enum class Status { Empty, Chosen, NoAnswer } status = Status::Empty;
        kz::entryrules::Choice choice;
    };
    Found getbsid(const QString &name, int group, int kind, const QString &classText, const QString &athleteText,
                  const QString &prefix = QString());

private:
    kz::db::Database &d_;
    int meet_;
    const Asker &asker_;
    // What the data file said, for the whole import: the catalogue and the
    // meet's competitions do not change while it runs. facts_: the meet's
    // events by name, read when the resolver is made.
    struct EventFacts {
        int form = 0;   // DAKZ8.KZ87
        int kind = 0;   // DAKZ8.KZ86
        int id = 0;     // meet-event id
    };
    QHash<QString, EventFacts> facts_;
    // The event of each name, group and kind, found or the user's answer,
    // for the whole import; nothing: the user gave no answer.
    QHash<QString, std::optional<kz::entryrules::Choice>> resolved_;
    QHash<QString, int> kinds_;
    std::vector<QStringList> combined_;
    kz::athletewriter::Writer writer_;
};

// One run of an import, from its first class record to its last: the event
// names resolved and what the user answered, which holds for the rest of the
// run.
struct ImportRun {
    ImportRun(kz::db::Database &d, int meet, const Asker &asker) : asker(asker), events(d, meet, asker) {}
    // Every message and question of the run goes here.
    const Asker &asker;
    EventResolver events;
    // The answer to the overwrite question, by grade id and class number: a
    // class is asked about once per import.
    QHash<QPair<qint64, int>, bool> overwrite;
};

// Steps before anything is stored: every event cell resolved into
// record.chosen, no event twice for an athlete, the per-event and
// combined-event limits. The events of a row without a name take part (they
// are resolved and counted) though they are never stored. prefix stands
// before the refusals. False: refused, the user told.
bool checkClass(ClassRecord &record, const QString &prefix, EventResolver &resolver, const Asker &asker);

// Replaces the class's athletes and entries and records its leaders, in one
// transaction, after asking before an overwrite (default No) — the class's
// first overwrite in the run only: the answer holds for its later records —
// each athlete with his chosen events through core's athlete writer (new ids
// are taken inside the transaction). A class of which an athlete has a
// result stored in a heat row is not replaced: the user is told, and nothing
// of the record is stored. Tells the user the class is stored, and
// which rows' events were left out for want of a name; every message and the
// question name the record's source.
enum class WriteResult { Stored, Declined };
WriteResult writeClass(kz::db::Database &d, int meet, ClassRecord &record, ImportRun &run);

// Whether the meet may take imported classes: not closed, no heats drawn.
// Tells the user why not.
bool meetTakesImports(kz::db::Database &d, int meet, const Asker &asker);

}  // namespace kz::imports
