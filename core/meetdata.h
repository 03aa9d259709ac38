#pragma once
// The meet's data as every part of the programs reads it: a meet event with
// the catalogue event of its name, a competition with its group and event, a
// round with its competition, a competition's rounds, the entries of a
// class or an athlete, and heat rows and combined-event results with their
// athlete and his grade. The joins between these tables and the rule that
// picks a row live here alone; callers filter, sort and label.
//
// Ids are unique within a meet by the writers' rule; should a table hold an
// id twice anyway, its first stored row counts. A Null combined event
// (DAKZ16.KZ136) or component flag (DAKZ2.KZ137) reads as 0, none.

#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kz::meetdata {

// An event of the catalogue (DAKZ8).
struct CatalogueEvent {
    int id = 0;             // KZ91
    int kind = 0;           // KZ86: 1 field, 2 track, 3 combined
    int entryForm = 0;      // KZ87: 1 individual, 2 team of one sex, 3 mixed team; 0 combined
    int sortDirection = 0;  // KZ85: 1 lower is better, 2 higher is better
    kz::db::Value tieRule;  // KZ89, as stored
    int venue = 0;          // KZ92
    QString unit;           // KZ93
    int layout = 0;         // KZ94: check-in sheet layout
    int heatRule = 0;       // KZ95: 1 lanes, 2 groups
    QString menFormula;     // KZ139
    QString womenFormula;   // KZ140
    // The combined-event formula of a sex (1 men, any other women).
    const QString &formulaOf(int sex) const { return sex == 1 ? menFormula : womenFormula; }
};

// An event of the meet (DAKZ2) with the catalogue event of its name.
struct Event {
    int id = 0;                  // KZ45
    QString name;                // KZ43
    QString heatSize;            // KZ42: heat size and venue text of the wizard
    bool componentOnly = false;  // KZ137: only there as a combined event's component
    // Nothing when the catalogue has no event of the name (any more).
    std::optional<CatalogueEvent> catalogue;
};

// A competition group of the meet (DAKZ6).
struct Group {
    int id = 0;          // KZ100
    QString name;        // KZ96: the grade group's name
    int sex = 0;         // KZ105: 1 men, 2 women
    int perClass = 0;    // KZ106
    int perAthlete = 0;  // KZ102
    int perEvent = 0;    // KZ97
    int combined = 0;    // KZ138
    kz::db::Value equalBonus;  // KZ101, as stored
    kz::db::Value breakBonus;  // KZ104, as stored
};

// A competition (DAKZ16): one event in one group.
struct Competition {
    int id = 0;             // KZ9
    int event = 0;          // KZ8: the meet event
    int group = 0;          // KZ11
    int combined = 0;       // KZ136: the combined event's meet-event id; 0 none
    QString preliminaries;  // KZ1: "√" with preliminaries
    QString multiplier;     // KZ2: "n倍"
    QString places;         // KZ4: "n名"
    QString oneFewer;       // KZ5: "√" one place fewer
    QString heatSize;       // KZ6: "8道在弯道"
    QString scoring;        // KZ7: "n分制"
    QString qualifiers;     // KZ10: preliminary qualifiers "n人"
};

// A round (DAKZ1).
struct Round {
    int id = 0;           // KZ71
    int competition = 0;  // KZ69
    QString start;        // KZ70: "9:00"
    QString qualifiers;   // KZ73: "n人" or places "n名"
    int session = 0;      // KZ74
    QString entrants;     // KZ75: "12人/2组"
    int type = 0;         // KZ76: 1 preliminary, 2 final after preliminaries, 3 direct final
};

// A competition with its group and its meet event; either is nothing when
// the meet has none of that id.
struct CompetitionFacts {
    Competition competition;
    std::optional<Group> group;
    std::optional<Event> event;

    // The catalogue event of the competition's event; null when any link
    // of the chain is missing.
    const CatalogueEvent *catalogue() const { return event && event->catalogue ? &*event->catalogue : nullptr; }
    // Group, event and catalogue event are all there.
    bool complete() const { return group && catalogue(); }
};

// A round with its competition's facts.
struct RoundFacts : CompetitionFacts {
    Round round;
};

// The catalogue event of a name, whether the meet has it or not; nothing
// when the catalogue has none.
std::optional<CatalogueEvent> catalogueEvent(kz::db::Database &d, const QString &name);

// The meet's events, in stored order.
std::vector<Event> meetEvents(kz::db::Database &d, int meet);
// One meet event; nothing when the meet has none of the id.
std::optional<Event> meetEvent(kz::db::Database &d, int meet, int id);
// The first of events with the id; null when none has it.
const Event *findEvent(const std::vector<Event> &events, int id);
// The meet's combined events (catalogue kind 3), in stored order.
std::vector<Event> combinedEvents(kz::db::Database &d, int meet);

// One competition group; nothing when the meet has none of the id.
std::optional<Group> group(kz::db::Database &d, int meet, int id);
// The competition group of a grade group (by name) and sex (1 men, 2
// women), the first stored; nothing when the meet has none.
std::optional<Group> sexGroup(kz::db::Database &d, int meet, const QString &gradeGroup, int sex);

// One competition; nothing when the meet has none of the id.
std::optional<CompetitionFacts> competitionFacts(kz::db::Database &d, int meet, int id);
// The meet's competitions, in stored order.
std::vector<CompetitionFacts> meetCompetitions(kz::db::Database &d, int meet);

// The order the entry lists (the web package, the Word registration forms)
// give a group's competitions: by combined event (plain events first), entry
// form, kind and meet event. Both need their catalogue event.
bool entryListOrder(const CompetitionFacts &a, const CompetitionFacts &b);

// The competitions of a combined event's components in one group, in stored
// order.
std::vector<int> componentCompetitions(kz::db::Database &d, int meet, int group, int combined);
// The competition of a plain event (no combined event's component) in one
// group, the first stored; 0 when there is none.
int plainCompetition(kz::db::Database &d, int meet, int group, int event);

// One round with its competition; nothing when the meet has no round of the
// id or the round no competition.
std::optional<RoundFacts> roundFacts(kz::db::Database &d, int meet, int round);
// The meet's rounds that have their competition, in stored order: the one
// read for lists over the whole meet.
std::vector<RoundFacts> meetRounds(kz::db::Database &d, int meet);
// The rounds of a half-day session that have their competition, in stored
// order.
std::vector<RoundFacts> sessionRounds(kz::db::Database &d, int meet, int session);
// A competition's rounds, in stored order.
std::vector<Round> competitionRounds(kz::db::Database &d, int meet, int competition);
// The rounds of a combined event's components in one group, in stored order.
std::vector<RoundFacts> componentRounds(kz::db::Database &d, int meet, int group, int combined);

// The round types a competition still waits for, given the types of the
// rounds it has: with preliminaries the preliminary (1) and the final after
// them (2; a direct final stands for it), else a direct final (3) while it
// has no round at all.
std::vector<int> waitingRoundTypes(const Competition &competition, const std::set<int> &placedTypes);
// The types of each competition's rounds, by competition id.
std::map<int, std::set<int>> placedRoundTypes(kz::db::Database &d, int meet);

// One entry (DAKZ3) with its competition.
struct Entry {
    int athlete = 0;      // KZ84
    int sex = 0;          // the athlete's (DAKZ15.KZ54); 0 where not read
    int competition = 0;  // KZ82
    int event = 0;        // the competition's meet event
    int combined = 0;     // the competition's combined event; 0 none
    // The entry form of the event's catalogue event; nothing when the meet
    // event or the catalogue event is missing.
    std::optional<int> entryForm;
};

// The entries of a class's athletes whose competition the meet has, in
// stored order.
std::vector<Entry> classEntries(kz::db::Database &d, int meet, qint64 gradeId, int classNo);
// The entries of an athlete whose competition the meet has, in stored
// order (his sex is not read).
std::vector<Entry> athleteEntries(kz::db::Database &d, int meet, qint64 athlete);

// A grade of the catalogue (DAKZ13).
struct Grade {
    qint64 id = 0;       // KZ109
    QString name;        // KZ107
    QString shortName;   // KZ113
    QString unit;        // KZ110: the class unit word, "班" as a rule
    int classes = 0;     // KZ111
};

// An athlete of the meet (DAKZ15) with the grade of his class, as a heat
// row or a combined-event result names him: what a class label is made of.
struct Athlete {
    qint64 id = 0;     // KZ57
    QString bib;       // KZ50
    QString name;      // KZ51
    int sex = 0;       // KZ54
    int classNo = 0;   // KZ55
    Grade grade;       // KZ56 and its row
};

// A heat row (DAKZ4) with its athlete. The result columns as stored: Null
// is no value.
struct HeatRow {
    qint64 row = 0;  // rowid
    int round = 0;   // KZ34
    int heat = 0;    // KZ30
    kz::db::Value lane;        // KZ37: lane or running order
    kz::db::Value result;      // KZ36
    kz::db::Value mark;        // KZ33: status mark
    kz::db::Value place;       // KZ31
    kz::db::Value points;      // KZ29: points x 100
    kz::db::Value recordFlag;  // KZ38
    Athlete athlete;           // KZ32 and his row
};

// A combined-event result (DAKZ19) with its athlete; columns as stored.
struct CombinedResult {
    qint64 row = 0;              // rowid
    kz::db::Value components;    // KZ127
    kz::db::Value details;       // KZ128
    kz::db::Value points;        // KZ129: place points x 100
    kz::db::Value place;         // KZ130
    kz::db::Value marks;         // KZ133
    kz::db::Value total;         // KZ134: formula points
    kz::db::Value recordFlag;    // KZ135
    Athlete athlete;             // KZ126 and his row
};

// An athlete of the meet, the first stored row of his id, with his grade:
// its texts empty and its classes 0 when the catalogue lacks it; nothing
// when the meet has no athlete of the id.
std::optional<Athlete> athlete(kz::db::Database &d, int meet, qint64 id);

// The heat rows of a round whose athlete and grade are there, by heat, lane
// and stored order; of one heat only when heat is given.
std::vector<HeatRow> roundHeatRows(kz::db::Database &d, int meet, int round, std::optional<int> heat = std::nullopt);
// The heat rows of the meet whose athlete and grade are there, by round,
// heat, lane and stored order.
std::vector<HeatRow> meetHeatRows(kz::db::Database &d, int meet);
// The combined-event results of a group whose athlete and grade are there,
// by points (most first, none last) and stored order.
std::vector<CombinedResult> combinedResults(kz::db::Database &d, int meet, int group, int combined);

// The joins of the readers, for the few queries over many rows that must
// filter or count in SQL to stay fast. Aliases: r a round (DAKZ1), c a
// competition (DAKZ16), g its group (DAKZ6), e its meet event (DAKZ2), k the
// catalogue event of the meet event's name (DAKZ8), a an athlete (DAKZ15),
// gr his grade (DAKZ13); each the first stored row of its id. g, e and k are
// left joins: Null columns where the row is missing. A subquery x of each
// stays inside its join.
namespace sql {
// The competition c of the meet and id the outer row's columns hold.
QString competitionOf(const char *meetColumn, const char *idColumn);
// The competition c of round r.
QString roundCompetition();
QString competitionGroup();
QString competitionEvent();
QString eventCatalogue();
// The entries d of the athletes a (DAKZ15) and their competition c: a query
// from the athletes it names to their entries.
QString entriesOfAthletes();
// The athlete a (DAKZ15) of the meet and id the outer row's columns hold
// (a heat row h: "h.KZ35", "h.KZ32"); left: Null columns where he is gone.
QString athleteOf(const char *meetColumn, const char *idColumn, bool left = false);
// The grade gr (DAKZ13) of athlete a.
QString athleteGrade(bool left = false);
}  // namespace sql

}  // namespace kz::meetdata
