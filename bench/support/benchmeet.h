#pragma once
// What the benchmark programs share: timing figures in the one line form,
// and the large catalogue and meet they time their work on.

#include "benchtiming.h"
#include "platform/db/db.h"
#include "wizard/createmeet.h"

#include <QTemporaryDir>
#include <QString>
#include <QStringList>

#include <functional>

namespace kz::bench {

// Points the program at a fresh shipped data file in folder and connects
// to it; the program's connection.
kz::db::Database &useFreshDataFile(const QTemporaryDir &folder);

// Grade groups named names (or 组别1, 组别2, … when names is empty), each with
// gradesPerGroup grades (年级1, 年级2, … with short names G1, G2, …) of
// `classes` classes.
void addCatalogue(kz::db::Database &d, int groups, int gradesPerGroup, int classes,
                  const QStringList &names = {});

struct Limits {
    QString perClass = QStringLiteral("8人");
    QString perAthlete = QStringLiteral("3项");
    QString perEvent = QStringLiteral("2人");
    QString combined = QStringLiteral("3项");
};

// A meet as the wizard would build it with every catalogue grade group and
// the events `take` accepts (every event when empty); directFinals drops the
// preliminaries of them all.
wizard::MeetPlan plan(const QString &name, const Limits &limits = {},
                      const std::function<bool(const wizard::EventChoice &)> &take = {}, bool directFinals = false);

// perClass athletes of each competition group's sex in every class of its
// grade group, bibs 0001 on, each entered in `entries` competitions of the
// group. withHeats also gives every entry a heat row and every competition a
// direct final, as a scheduled and drawn meet has them. One transaction.
void addAthletes(kz::db::Database &d, int meet, int perClass, int entries, bool withHeats = false);

}  // namespace kz::bench
