#pragma once
// Where an athlete a class page or form showed stands now, as facts: a page
// may be old, and since it was shown he may have been deleted (his id
// nobody's, or taken by a pupil added since: a new athlete gets the meet's
// highest id plus one), or moved, re-sexed or renamed elsewhere, or deleted
// and added again under his own name in his class (a new id). Two pupils of
// one name are real: a row of his name is called he, added again, only
// where the page can tell it came after the page was served (core's
// cameAfter). The words for each place a page tells it are in
// whereaboutswords.h; nothing here is worded.

#include "core/athletewriter.h"
#include "webserver/classpage.h"
#include "webserver/routes.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace kz::webserver {

// Where a row stands on the class page: the page lists only pupils of its
// class with an entry.
enum class Placement {
    None,        // no row
    Listed,      // in the list of its sex on this page
    InClass,     // in this class, without any entry: on no list of the page
    OtherClass,  // in another class
};

// Pupils of the shown athlete's name in his class, other than the row the
// words name (Whereabouts::now): one group per sex and per whether the page
// can tell they came after it. None is named as he.
struct Namesakes {
    int sex = 1;
    bool cameAfter = false;
    std::size_t listed = 0;    // in the list of their sex on the page
    std::size_t unlisted = 0;  // in the class without any entry
};

struct Whereabouts {
    kz::athletewriter::Standing standing = kz::athletewriter::Standing::Same;
    // The row the words name: the one on his id (Same, Other), or his row
    // added again (Again: of his name, class and sex, after the page; a
    // listed one first). None with Gone.
    std::optional<kz::athletewriter::Shown> now;
    Placement placement = Placement::None;  // where now stands
    bool hisName = false;                   // now carries the name shown: he, moved, re-sexed or added again
    // Pupils of his name beside now, his sex first (before, after), then the
    // other sex (before, after): with Gone and Again only, where his id
    // tells nothing of him. Groups without anyone are left out.
    std::vector<Namesakes> namesakes;
};

// The class page's lists of one class, each read once when first asked: a
// caller telling of many athletes on one page (the delete's ticks) keeps
// one. Read after the writes the words tell of.
class ClassLists {
public:
    ClassLists(Site &site, ClassId cls) : site_(site), cls_(cls) {}
    // Whether the list of that sex shows the row: it shows only pupils with
    // an entry. Throws kz::db::Error.
    bool shows(const kz::athletewriter::Shown &row);

private:
    Site &site_;
    ClassId cls_;
    std::array<std::optional<std::vector<ClassAthlete>>, 2> lists_;
};

// Where shown stands now, told on the page of pageClass; after tells rows
// that came after the page or form. A name not known (empty) finds no
// pupil of his name. Throws kz::db::Error.
Whereabouts whereabouts(Site &site, ClassLists &lists, ClassId pageClass, const kz::athletewriter::Shown &shown,
                        const kz::athletewriter::CameAfter &after);

// Whether a pupil of shown's name in his class and the other sex came after
// the page or form: he may be she now. Asked inside the store's write,
// before any list is read. Throws kz::db::Error.
bool otherSexAfter(kz::db::Database &d, int meet, const kz::athletewriter::Shown &shown,
                   const kz::athletewriter::CameAfter &after);

}  // namespace kz::webserver
