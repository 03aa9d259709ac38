#pragma once
// The entry rules: the limits of the competition group a class competes in,
// the checks an athlete's entries must pass, and the athlete ids. The
// registration window and the web server apply the same rules, each with
// its own connection; callers show the refusals.

#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kz::entryrules {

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

// Whether an athlete may be entered in an event: nothing when he may, else
// the refusal. form is the event's entry form (1 individual, 2 team of one
// sex, 3 mixed team, 0 combined event); event is the meet-event id, for a
// combined event its own id. Teams count against no limit. An athlete in a
// combined event, or entering one, is held to the combined limit, counting
// each combined event once; otherwise to the per-athlete limit. The class's
// athletes of his sex already in the event are held to the per-event limit.
std::optional<QString> checkLimits(kz::db::Database &d, int meet, const Athlete &athlete, int form, int event,
                                   const Limits &limits);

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
