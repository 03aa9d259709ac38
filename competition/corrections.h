#pragma once
// Corrections to a round's athletes once the heats are drawn: deleting,
// renaming, adding, replacing, and redrawing a heat's lanes or running order.
// Every writer checks the closed meet and writes in one transaction.

#include "core/athletewriter.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kz::competition {

// An athlete as the window read him: from a grid row, or found by his bib.
// A write that names him acts only while he still stands so (core's one
// check, in the writing transaction): since he was read he may have been
// deleted (at another desk on the file: the web stores nothing once the
// meet has a round) and his id given to a pupil added since, or changed
// elsewhere.
using Shown = kz::athletewriter::Shown;

// What the window says when an athlete it read no longer stands so: who
// names him as the window knows him ("“甲”", "被替换的运动员“甲”"); gone:
// nobody has his id (else he was deleted or changed); deleting: the row of
// a delete, among others ticked.
QString notAsShownText(const QString &who, bool gone, bool deleting = false);

// --- shared look-ups ---------------------------------------------------------

// The heat size of a round: the leading number of its competition's heat size
// text; nothing when the round or its competition is missing.
std::optional<int> heatSize(kz::db::Database &d, int meet, int round);

// An athlete of the meet found by bib, with his competition group.
struct AthleteFound {
    int id = 0;
    QString name;
    int sex = 0;
    int grade = 0;
    int cls = 0;
    int group = 0;
    QString groupName;
    // Limits as registration reads them: 0 stands for 99.
    int perAthlete = 99;  // 每人限报
    int perEvent = 99;    // 每项限报
    int combined = 99;    // 全能限报
    // As read: his id, class, sex and name.
    Shown shown() const { return {{id, grade, cls, sex}, name}; }
};
// Nothing when no athlete has the bib or his grade group has no competition
// group of his sex in the meet.
std::optional<AthleteFound> athleteByBib(kz::db::Database &d, int meet, const QString &bib);

// The number of events an athlete stands in: each round outside combined
// events counts one, each combined event one.
int eventCount(kz::db::Database &d, int meet, int athlete);
// Whether the athlete stands in any combined event's component round.
bool inAnyComponent(kz::db::Database &d, int meet, int athlete);

struct Place {
    int heat = 0;
    int lane = 0;
};
// The athlete's first row in the round.
std::optional<Place> placeInRound(kz::db::Database &d, int meet, int round, int athlete);

// --- deleting and renaming -------------------------------------------------

// A row of the shown heat: its lane and the athlete it showed.
struct ShownLane {
    int lane = 0;
    Shown athlete;
};
// What one run of the delete button removes.
struct Deletion {
    // Lanes of the shown heat (round outside combined events), each while it
    // still holds the row's athlete, who stands as the row showed him: an
    // athlete his id, class, sex and name; a team (team true) its member's
    // id and class.
    std::vector<ShownLane> lanes;
    bool team = false;
    // Athletes removed from every component round of the group, each while
    // he stands as shown.
    std::vector<Shown> componentAthletes;
};
// Why a row to delete was left: its athlete went (nobody has his id), or
// changed (deleted, or changed elsewhere), or he no longer holds the lane.
enum class Kept { Gone, Changed, Moved };
struct Deleted {
    bool closed = false;  // the meet is closed: nothing removed
    int removed = 0;      // heat rows removed
    // The rows left as they no longer stand as shown, by their index in
    // Deletion::lanes and Deletion::componentAthletes.
    std::vector<std::pair<std::size_t, Kept>> lanesKept, componentsKept;
};
// Whether the athlete has a result or status mark in a component round of the
// combined event in the round's competition group.
bool hasComponentResults(kz::db::Database &d, int meet, int round, int combined, int athlete);
// Removes the rows in one transaction. Lanes holding a result or mark are
// left alone, and so are rows that no longer stand as shown.
Deleted deleteAthletes(kz::db::Database &d, int meet, int round, int heat, int combined, const Deletion &what);

enum class Renamed { Done, TooLong, Closed, Gone, Changed };
// Renames the athlete as the row showed him, through core's one rename: only
// while he stands so (Gone, Changed: nothing written). The name as the name
// rule gives it (kz::text::checkName), held to its length as registration
// holds it: a renamed athlete is one registration could have stored. A
// classmate's name is not refused here.
Renamed renameAthlete(kz::db::Database &d, int meet, const Shown &athlete, const QString &name);

// --- adding -----------------------------------------------------------------

struct RoundFacts {
    int round = 0;
    int entryForm = 1;  // 1 individual, 2 team of one sex, 3 mixed team
    int combined = 0;   // combined event of which the round is a component, 0 none
};

enum class AddCheck {
    Ok,
    NotFound,
    AlreadyIn,      // place holds his heat and lane
    WrongGroup,
    CombinedLimit,  // limit, count
    AthleteLimit,   // count
    ClassLimit,     // count
};
struct AddVerdict {
    AddCheck check = AddCheck::NotFound;
    AthleteFound athlete;
    Place place;     // AlreadyIn: where he stands; team: his class's place when joined
    bool joinsTeam = false;
    int limit = 0;
    int count = 0;
};
// Every test of adding the athlete with this bib to the round, nothing written.
AddVerdict checkAddition(kz::db::Database &d, int meet, const RoundFacts &r, const QString &bib);

// Whether a row of the round's heat holds the lane.
bool laneTaken(kz::db::Database &d, int meet, int round, int heat, int lane);

// Gone, Changed: the athlete no longer stands as found; nothing written.
enum class Added { Done, Closed, AlreadyIn, LaneTaken, NoCompetition, NoLane, Gone, Changed };
// One row at the given heat and lane for the athlete as found; joining a
// class's team shares its lane, anyone else needs a free one.
Added addAthlete(kz::db::Database &d, int meet, int round, int heat, int lane, const Shown &athlete,
                 bool joinsTeam = false);

struct ComponentPlace {
    int round = 0;
    int heat = 0;
    int lane = 0;
};
struct ComponentAddition {
    Added outcome = Added::Done;
    std::vector<ComponentPlace> places;
};
// The athlete in every component round of the combined event in his group,
// at the first free lane of each (rounds where he stands already are passed
// over). All rounds or none; none while he does not stand as found.
ComponentAddition addToComponents(kz::db::Database &d, int meet, int group, int combined, const Shown &athlete);

// --- replacing ----------------------------------------------------------------

// The athlete with the bib who stands in the round.
struct InRound {
    Shown athlete;
    Place place;
};
std::optional<InRound> athleteInRound(kz::db::Database &d, int meet, int round, const QString &bib);

enum class ReplaceCheck {
    Ok,
    OldGone,             // the replaced athlete: nobody has his id
    OldChanged,          // the replaced athlete: deleted, or changed elsewhere
    OtherClass,          // mixed team: ask again
    OtherGroup,          // ask again
    AlreadyIn,           // place
    ComponentResults,
    CombinedLimit,       // limit, count
    AthleteLimit,        // count
};
struct ReplaceVerdict {
    ReplaceCheck check = ReplaceCheck::Ok;
    Place place;
    int limit = 0;
    int count = 0;
};
// Every test of the replacement, nothing written: the replaced athlete as
// read (the ticked row's, or the one typed by bib) must stand so.
ReplaceVerdict checkReplacement(kz::db::Database &d, int meet, const RoundFacts &r, const Shown &oldAthlete,
                                const AthleteFound &newAthlete);

// Old..., New...: that athlete no longer stands as read; nothing written.
enum class Replaced { Done, Closed, NoRows, OldGone, OldChanged, NewGone, NewChanged };
// The new athlete takes the old one's rows in the round (a component: in
// every component round of the group) and his entries for those competitions;
// in a final after preliminaries the old athlete keeps his entry and the new
// one gains an entry when he has none. Both only while they stand as read.
Replaced replaceAthlete(kz::db::Database &d, int meet, const RoundFacts &r, const Shown &oldAthlete,
                        const Shown &newAthlete);

// --- redrawing --------------------------------------------------------------

// The grade of a class label ("初一(3)班", or a short name alone); 0 none.
int gradeOfLabel(kz::db::Database &d, const QString &label);
// The class number of a class label; 1 when it names none.
int classOfLabel(const QString &label);

enum class OrderState { Ok, HasResult, NoCompetition, LaneTooHigh };
struct CurrentOrder {
    OrderState state = OrderState::Ok;
    int size = 0;            // heat size N
    QStringList labels;      // positions 1..N, "" empty
    bool hasMarks = false;
    int entries = 0;         // athletes, in a team event classes
};
// The heat as the redraw sees it; rows whose athlete or grade is gone are
// left out (the redraw removes them).
CurrentOrder currentOrder(kz::db::Database &d, int meet, int round, int heat, int entryForm);
// "1：101\n2：\n" ...
QString orderListText(const QStringList &labels);
// "101,0,102"
QString orderDefault(const QStringList &labels);
// Separators to ",", blanks and trailing commas dropped, a leading empty
// position written "0".
QString normaliseOrder(QString answer);
// The messages a typed order earns, in the order they are shown; none: the
// order is usable.
QStringList orderProblems(const QStringList &entries, const QStringList &labels, int size, int rows, bool team);

enum class Redrawn { Done, Closed, NoAthlete, Clash, Changed };
// Removes rows whose athlete or grade is gone, clears the status marks and
// gives each listed entry its position, in one transaction.
Redrawn redrawHeat(kz::db::Database &d, int meet, int round, int heat, int entryForm, const QStringList &entries);

}  // namespace kz::competition
