#pragma once
// A ready meet for tests: grade groups and grades in the catalogue, a meet
// created through the wizard's own store code (the same rows a user gets
// from the four pages), athletes, entries and bib numbers.
//
// Everything works on the program's one connection, Module1::db().
//
//     kz::test::useFreshDataFile(kz::test::freshDir("meet"));
//     kz::test::MeetSetup setup;
//     setup.events = {"100米", "跳远", "4×100米接力", "迎面接力", "三项全能"};
//     setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
//     const int meet = kz::test::createMeet(setup);
//     kz::test::fillAthletes(meet, 4, 2);

#include "datafixture.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::test {

struct GradeSetup {
    GradeSetup(const QString &name, const QString &shortName = QString(), int classes = 2)
        : name(name), shortName(shortName), classes(classes)
    {
    }
    QString name;
    QString shortName;  // 1 or 2 characters; the first two of the name when empty
    int classes;
};

// A grade group and the settings of its competition groups; set the limits
// after construction (GroupSetup g("初中", {...}); g.places = 8;).
struct GroupSetup {
    explicit GroupSetup(const QString &name, std::vector<GradeSetup> grades = {})
        : name(name), grades(std::move(grades))
    {
    }
    QString name;
    std::vector<GradeSetup> grades;
    bool men = true;
    bool women = true;
    int perClass = 8;    // 每组限报
    int perAthlete = 2;  // 每人限报
    int perEvent = 2;    // 每项限报
    int combined = 3;    // 全能限报 (stored only when a combined event is chosen)
    int places = 6;      // 取名次
    int scoring = 8;     // 分制
    int equalBonus = 0;
    int breakBonus = 0;
    // The events of this group's competition groups, by catalogue name;
    // empty means every event of the meet.
    QStringList events;
};

struct MeetSetup {
    QString name = QStringLiteral("测试运动会");
    QString organiser = QStringLiteral("实验中学");
    QString startDate = QStringLiteral("2026-10-11");
    QString days = QStringLiteral("2");
    // Events offered, by catalogue name; empty means every catalogue event.
    QStringList events;
    // Events whose preliminaries are switched off (direct finals only).
    QStringList noPrelims;
    std::vector<GroupSetup> groups;
};

// Adds the grade groups and their grades to the catalogue; ones that exist
// by name are left as they are. Returns nothing; ids follow the catalogue.
void addGradeGroups(const std::vector<GroupSetup> &groups);

// Adds the catalogue rows and creates the meet as the wizard's finish does.
// Returns the meet id. Throws std::runtime_error for an unknown event name or
// a meet the wizard would refuse to build.
int createMeet(const MeetSetup &setup);

// A competition of the meet: an event (by name) of a grade group and sex
// (1 men, 2 women; a mixed team is filed under 1). For a combined-event
// component give the combined event's name. 0 when there is none.
int competitionId(int meet, const QString &event, const QString &group, int sex,
                  const QString &combined = QString());

// The grade id of a grade, by name (0 when none).
int gradeId(const QString &name);

// Adds one athlete (no bib unless given); returns the athlete id.
int addAthlete(int meet, int grade, int cls, int sex, const QString &name, const QString &bib = QString());
// Enters an athlete in a competition.
void enter(int meet, int athlete, int competition);

// Gives every class of the meet perClassAndSex athletes of each sex taking
// part, named like 初一3班男2, and enters each in up to entriesPerAthlete
// individual competitions of its group (not team or combined events), in
// turn so that the entries spread over the competitions. The limits of the
// competition groups are not checked. Returns the number of athletes.
int fillAthletes(int meet, int perClassAndSex, int entriesPerAthlete);

// Numbers the meet's athletes 1, 2, ... with leading zeros to the width
// (by grade, class, sex and id).
void numberAthletes(int meet, int digits = 3);

}  // namespace kz::test
