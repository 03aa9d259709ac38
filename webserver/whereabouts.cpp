#include "webserver/whereabouts.h"

#include "webserver/classpage.h"
#include "webserver/site.h"

#include <algorithm>

namespace kz::webserver {

namespace writer = kz::athletewriter;

namespace {

std::vector<writer::Shown> ofOtherSex(kz::db::Database &d, int meet, const writer::Shown &shown)
{
    if (shown.name.isEmpty())
        return {};
    writer::Shown other = shown;
    other.athlete.sex = shown.athlete.sex == 1 ? 2 : 1;
    return writer::namesakes(d, meet, other);
}

Placement placementOf(ClassLists &lists, ClassId pageClass, const writer::Shown &row)
{
    if (row.athlete.gradeId != pageClass.grade || row.athlete.classNo != pageClass.classNo)
        return Placement::OtherClass;
    return lists.shows(row) ? Placement::Listed : Placement::InClass;
}

// Rows of one sex into a before and an after group, as the page can tell.
void addGroups(ClassLists &lists, int sex, const std::vector<writer::Shown> &rows, const writer::CameAfter &after,
               std::vector<Namesakes> &out)
{
    Namesakes before{sex, false, 0, 0}, later{sex, true, 0, 0};
    for (const writer::Shown &row : rows) {
        Namesakes &g = after && after(row) ? later : before;
        (lists.shows(row) ? g.listed : g.unlisted) += 1;
    }
    for (const Namesakes &g : {before, later})
        if (g.listed + g.unlisted > 0)
            out.push_back(g);
}

}  // namespace

bool ClassLists::shows(const writer::Shown &row)
{
    auto &listed = lists_[row.athlete.sex == 1 ? 0 : 1];
    if (!listed)
        listed = classAthletes(site_, cls_, row.athlete.sex, {});
    return std::any_of(listed->begin(), listed->end(), [&row](const ClassAthlete &a) { return a.id == row.athlete.id; });
}

bool otherSexAfter(kz::db::Database &d, int meet, const writer::Shown &shown, const writer::CameAfter &after)
{
    if (!after)
        return false;
    const auto others = ofOtherSex(d, meet, shown);
    return std::any_of(others.begin(), others.end(), after);
}

Whereabouts whereabouts(Site &site, ClassLists &lists, ClassId pageClass, const writer::Shown &shown,
                        const writer::CameAfter &after)
{
    Whereabouts out;
    auto &d = site.db();
    const int meet = site.meet().id;
    // Core's one check tells Same, Gone, Again and Other; the rest is read
    // here.
    out.standing = writer::standing(d, meet, shown, after);
    if (out.standing == writer::Standing::Same || out.standing == writer::Standing::Other) {
        // A row of his name on his id is he (moved or re-sexed); else his id
        // is another name's: he renamed, or deleted and the id given to a
        // pupil added since.
        const std::vector<writer::Shown> rows = writer::rowsOf(d, meet, shown.athlete.id);
        if (rows.empty())  // deleted between the two reads: told as the check found him
            return out;
        const auto named = std::find_if(rows.begin(), rows.end(), [&shown](const writer::Shown &r) {
            return !shown.name.isEmpty() && r.name == shown.name;
        });
        out.now = named != rows.end() ? *named : rows.front();
        out.hisName = named != rows.end();
        out.placement = placementOf(lists, pageClass, *out.now);
        return out;
    }
    // Nobody has his id. Of the pupils of his name in his class and sex, one
    // that came after the page is he, added again (a listed one first); the
    // rest may be other children of his name.
    std::vector<writer::Shown> own = writer::namesakes(d, meet, shown);
    if (out.standing == writer::Standing::Again) {
        auto he = std::find_if(own.begin(), own.end(), [&](const writer::Shown &r) { return after(r) && lists.shows(r); });
        if (he == own.end())
            he = std::find_if(own.begin(), own.end(), after);
        if (he != own.end()) {
            out.now = *he;
            out.hisName = true;
            out.placement = placementOf(lists, pageClass, *he);
            own.erase(he);
        }
    }
    addGroups(lists, shown.athlete.sex, own, after, out.namesakes);
    addGroups(lists, shown.athlete.sex == 1 ? 2 : 1, ofOtherSex(d, meet, shown), after, out.namesakes);
    return out;
}

}  // namespace kz::webserver
