#pragma once
// The one writer of an athlete with his entries: the registration window,
// the imports and the web server store through it. One transaction holds
// the athlete's checks, each chosen event turned into the competitions of
// his group, the entry limits (core/entryrules.h) checked against the data
// file as it is, a new athlete's id, his row and his entries; a refusal
// stores nothing. What the writers differ in is asked for in the change.

#include "core/entryrules.h"
#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kz::athletewriter {

using kz::entryrules::Athlete;
using kz::entryrules::Choice;

// The competitions a chosen event enters an athlete of a competition group
// in: a plain event's competition of the group (a mixed team's, where the
// group has none, that of the men's group of its grade group: mixed teams
// compete under the men), every component of a combined event in the group,
// in their order. Empty when none fits.
std::vector<qint64> competitionsOf(kz::db::Database &d, int meet, int group, const Choice &choice);

// The name of the row of an athlete id in a class and sex (the athlete's
// grade, class and sex), when there is one; else nothing.
std::optional<QString> classAthleteName(kz::db::Database &d, int meet, const Athlete &athlete);

// --- acting on an athlete a list showed ----------------------------------------------------

// An athlete as a page or window listed him: his id, class, sex and name.
// A list may be old: since it was shown he may have been deleted and his id
// taken by a pupil added since (a new athlete gets the meet's highest id
// plus one), or he may have been moved, re-sexed or renamed elsewhere. What
// acts on a row shown earlier acts only while the row still stands so.
struct Shown {
    Athlete athlete;
    QString name;
};

// Where an athlete shown earlier stands now.
enum class Standing {
    Same,   // a row of his id, class, sex and name
    Gone,   // nobody has his id, and no row of his name that came after the
            // list stands in his class and sex (another pupil of his name may)
    Again,  // nobody has his id, and a row of his name stands in his class and
            // sex that came after the list: deleted and added again
    Other,  // his id is another row's: another pupil's, or his own changed elsewhere
};
// Tells a row that came after a list showed an athlete. Two pupils of one
// name are real, so a row of his name makes him "added again" only where
// the list can tell it came after; empty: it cannot tell, and none did.
using CameAfter = std::function<bool(const Shown &row)>;
// The meet's highest athlete id now, 0 with none: a list that keeps it,
// read after its rows, can tell rows added after it (cameAfter).
qint64 highestId(kz::db::Database &d, int meet);
// Rows above highest came after: a new athlete takes the meet's highest id
// plus one. A row at or below it may have stood then, or come since on an
// id freed meanwhile: not known, so not after. highest 0: none did.
CameAfter cameAfter(qint64 highest);
// Whether a row stands as an athlete was shown: his id, class, sex and name.
bool isAsShown(const Shown &row, const Shown &shown);
// Same while a row of his id stands as shown.
Standing standing(kz::db::Database &d, int meet, const Shown &shown, const CameAfter &after = {});
// The same, a row of his id matched by the caller's own test asShown: for a
// caller that keeps only a print of the row it showed. shown gives the id
// and, for Again, the class, sex and name; with his name not known (empty)
// nobody has his id is Gone.
Standing standingByMatch(kz::db::Database &d, int meet, const Shown &shown,
                         const std::function<bool(const Shown &row)> &asShown, const CameAfter &after = {});
// The rows of an id now, for the words that tell where a shown athlete went.
std::vector<Shown> rowsOf(kz::db::Database &d, int meet, qint64 id);
// The rows of his name in his class and sex under another id, in id order:
// another pupil of his name, or he added again after his row was deleted.
// Empty for an empty name. For the other sex, ask with the sex changed.
std::vector<Shown> namesakes(kz::db::Database &d, int meet, const Shown &shown);

// What becomes of the athlete's entries.
enum class Entries {
    Replace,  // they become the chosen events (a new athlete: his first)
    Add,      // the chosen events are added to a known athlete's
    Remove,   // the chosen events are withdrawn from a known athlete's
};

struct Change {
    Athlete athlete;  // id 0: a new athlete, who gets the meet's next id
    QString name;     // a new athlete's name; a known athlete's new one ("" keeps his)
    Entries entries = Entries::Replace;
    std::vector<Choice> choices;
    int group = 0;  // his competition group; 0: the group of his grade and sex
    // What adding is held to (Replace: the whole set and, for a new
    // athlete, the class size; Add: the added events). found false: the
    // writer checks no limit (the imports hold a class's record whole,
    // which replaces every athlete of the class).
    kz::entryrules::Limits limits;

    // What only some writers ask for.
    std::function<bool()> closed;  // asked first: true stores nothing
    bool knownInClass = false;     // a known athlete must be one of his class and sex
    // A known athlete's name as the list showed him: he must still stand as
    // shown (Standing::Same: his id, class, sex and this name), else nothing
    // is stored (NotAsShown).
    std::optional<QString> shownName;
    // The name (a new athlete's, or a known one's new one) must be free in
    // his class and sex.
    bool uniqueName = false;
    bool heatsRefuse = false;      // a competition with heats drawn takes no change
    // A combined event without components in the group (or a row of no
    // shape) enters nothing instead of being refused; a change whose events
    // then enter nothing at all stores nothing.
    bool skipEmpty = false;
};

enum class Refusal { None, Closed, NotInClass, NotAsShown, NameTaken, NoCompetition, Limits, NothingEntered, HeatsDrawn };

struct Outcome {
    Refusal refusal = Refusal::None;
    qint64 id = 0;                     // the athlete's id; a new one's once stored
    kz::entryrules::Verdict verdict;   // Limits: what the change breaks
    std::size_t choice = 0;            // NoCompetition: the chosen event that has none
    Standing standing = Standing::Same;  // NotAsShown: where the shown athlete stands
    bool stored() const { return refusal == Refusal::None; }
};

// Where a write stands, for a caller that names the step a failure of the
// data file stopped.
enum class Step { Begin, Athlete, Competitions, Limits, NewId, AthleteRow, Entries, Commit };
struct Progress {
    Step step = Step::Begin;
    std::size_t choice = 0;  // Competitions and Entries: the chosen event
};

// One writer for a meet. It keeps the competitions it found: a writer that
// stores many athletes (an import) asks the data file once per event and
// group, so it lives no longer than the meet's competitions stay as they
// are. Throws kz::db::Error; nothing is stored then.
class Writer {
public:
    Writer(kz::db::Database &d, int meet) : d_(d), meet_(meet) {}
    Outcome write(const Change &change, Progress *progress = nullptr);
    // competitionsOf(), kept.
    const std::vector<qint64> &competitions(int group, const Choice &choice);

private:
    kz::db::Database &d_;
    int meet_;
    std::map<std::pair<int, std::pair<int, int>>, std::vector<qint64>> found_;
};

// One change with a writer of its own.
Outcome write(kz::db::Database &d, int meet, const Change &change, Progress *progress = nullptr);

// --- an athlete's own row -----------------------------------------------------------------
// The one rename and the one bib of an athlete a list showed: each checks,
// in the transaction that writes (its own, or the caller's), that he still
// stands as shown, and writes his row alone.

// His row takes the new name (kz::text::checkName's, held to its length by
// the caller). uniqueName: it must be free in his class and sex (NameTaken);
// closed: asked first, true stores nothing (Closed). NotAsShown: standing
// says where he stands; nothing written.
Outcome rename(kz::db::Database &d, int meet, const Shown &shown, const QString &name, bool uniqueName,
               const std::function<bool()> &closed = {});
// His row takes the bib, while he stands as shown; where he stands (Same:
// written).
Standing setBib(kz::db::Database &d, int meet, const Shown &shown, const QString &bib);

// --- deleting ------------------------------------------------------------------------------
// Each in one transaction of its own, or in the caller's.

// The athletes a deletion takes.
struct Removal {
    // An athlete only while he stands as a list showed him (standing(),
    // with after telling rows that came after the list).
    static Removal shown(const Shown &athlete, CameAfter after = {});
    // Every athlete of a class, of both sexes.
    static Removal wholeClass(qint64 gradeId, int classNo);

    enum class Scope { Shown, WholeClass };
    Scope scope = Scope::Shown;
    Athlete which;
    QString name;     // Shown: his name as shown
    CameAfter after;  // Shown: rows that came after the list
};

enum class Removed {
    Done,       // deleted (also when nothing was there to delete)
    NotThere,   // shown: nobody has his id (Standing::Gone)
    Again,      // shown: nobody has his id, a row of his name came after (Standing::Again); nothing deleted
    Changed,    // shown: his id is another row's (Standing::Other); nothing deleted
    HasResult,  // one of them has a result; nothing deleted
};

// Whether an athlete has a result stored in a heat row: deleteAthletes keeps
// him, for every caller alike.
bool hasResult(kz::db::Database &d, int meet, qint64 athlete);

// Deletes athletes with everything that names them by id: their entries
// and their heat rows (a heat row of nobody would be drawn, printed and
// ranked, and taken over by the next new athlete of the id). A result is
// never deleted with them: an athlete with a result stored in a heat row
// stays, and with him every other athlete of the removal (HasResult), for
// every caller alike.
Removed deleteAthletes(kz::db::Database &d, int meet, const Removal &removal);

// Deletes a competition with its rounds and their heat rows, and its
// entries: every stored row of the id.
void deleteCompetition(kz::db::Database &d, int meet, int competition);
// Deletes every component competition of a combined event in a group as
// above, in one transaction.
void deleteCombined(kz::db::Database &d, int meet, int group, int combined);

}  // namespace kz::athletewriter
