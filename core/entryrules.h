#pragma once
// The entry rules: the limits of the competition group a class competes in,
// the checks an athlete's entries must pass, and the athlete ids. The
// registration window and the web server apply the same rules, each with
// its own connection; callers show the refusals.

#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace kz::entryrules {

// The longest class leaders text the registration window takes; imports
// hold their leaders to the same. (A name's length is the name rule's,
// kz::text::longestName.)
constexpr int longestLeaders = 25;

// The grade group (name) of a grade; "" when the grade has none.
QString gradeGroup(kz::db::Database &d, qint64 gradeId);

// The entry limits of a competition group.
struct Limits {
    bool found = false;
    int perClass = 0;    // 每组限报: athletes of a class and sex
    int perAthlete = 0;  // 每人限报: events of an athlete
    int perEvent = 0;    // 每项限报: athletes of a class and sex in an event
    int combined = 0;    // 全能限报: events of an athlete in a combined event
    int groupId = 0;     // the group, when one sex is asked for; 0 with both
};

// The limits of the meet's competition group of a grade's grade group and
// sex (1 men, 2 women). Sex 0 (both sexes shown) reads the men's group and
// names no group. found is false when the meet has no such group.
Limits classLimits(kz::db::Database &d, int meet, qint64 gradeId, int sex);

// An athlete as the checks see him.
struct Athlete {
    qint64 id = 0;
    qint64 gradeId = 0;
    int classNo = 0;
    int sex = 0;
};

// Whether a class may take one more athlete of a sex (每组限报): nothing
// when it may, else the refusal naming the athletes it has.
std::optional<QString> checkClassSize(kz::db::Database &d, int meet, qint64 gradeId, int classNo, int sex,
                                      int perClass);

// What an athlete's entries, or a class's athletes, break of the limits.
enum class Breach {
    None,
    ClassFull,   // the class has perClass athletes of the sex already
    PerAthlete,  // more individual events than perAthlete
    Combined,    // with a combined event: more events than combined
    PerEvent,    // the class's athletes of the sex in one event past perEvent
};
struct Verdict {
    Breach breach = Breach::None;
    int limit = 0;     // the limit broken
    qint64 count = 0;  // what there is already: athletes of the class, the
                       // athlete's events, the class's others in the event
    int event = 0;     // PerEvent: the event (form 0: the combined event)
    int form = 0;      // PerEvent: its entry form
    explicit operator bool() const { return breach != Breach::None; }
};

// The rule for an athlete's load: individual events and combined events
// (each once). With a combined event the two together are held to the
// combined limit, without one the individual events to the per-athlete one.
Verdict loadVerdict(qint64 individual, qint64 combined, const Limits &limits);

// The class's athletes of the athlete's sex already entered in an event
// (form 0: in any component of the combined event), each once, the athlete
// himself not counted. Teams (forms 2, 3) are never counted: 0.
qint64 classEntrants(kz::db::Database &d, int meet, const Athlete &athlete, int form, int event);

// One event chosen for an athlete: entry form (1 individual, 2 team of one
// sex, 3 mixed team, 0 combined event; noForm: a catalogue row of none of
// these shapes, which counts nowhere and enters nothing) and meet-event id
// (a combined event's own id).
struct Choice {
    int form = 0;
    int event = 0;
};
constexpr int noForm = -1;

// Whether a chosen event counts against the limits: individual and combined
// events do, teams (and rows of no shape) do not.
inline bool counts(int form) { return form == 0 || form == 1; }

// Whether a whole set of events may replace an athlete's entries: the load
// rule over the set, the per-event limit for each individual and combined
// event, and, for a new athlete (id 0), room in the class. Run it inside the
// transaction that writes the set, so nothing written meanwhile slips past.
Verdict checkEntrySet(kz::db::Database &d, int meet, const Athlete &athlete, const std::vector<Choice> &events,
                      const Limits &limits);

// Whether events may be added to an athlete's entries: the load rule over
// his entries and the added ones, the per-event limit for each added
// individual or combined event. Added teams alone count against nothing.
// Run it inside the transaction that writes them.
Verdict checkAddition(kz::db::Database &d, int meet, const Athlete &athlete, const std::vector<Choice> &events,
                      const Limits &limits);

// The refusal of one added event as the registration window words it (what
// the athlete has already is the verdict's count less that event; the class
// full names the athletes it has); "" for no breach.
QString additionRefusal(const Verdict &verdict);

// The label of a class: the grade's name alone when it has fewer than two
// classes, else name, "(", number, ")" and the unit word, without blanks
// between them. The registration window lists classes by it and the
// imports select the class they stored by it.
QString classLabel(const QString &gradeName, int classCount, int classNo, const QString &unitWord);

// Stores a class's leaders in its account row. A class without one gets a
// row with no password (never '': the web log-in would take an empty one),
// unless addMissing is false: then only an existing row changes.
void saveLeaders(kz::db::Database &d, int meet, qint64 gradeId, int classNo, const QString &leaders,
                 bool addMissing = true);

// The id of a new athlete of the meet: the meet's highest + 1. Call it inside
// the transaction that inserts the athlete, so two programs never take the
// same id.
qint64 nextAthleteId(kz::db::Database &d, int meet);

}  // namespace kz::entryrules
