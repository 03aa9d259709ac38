#pragma once
// Where an athlete a class page or form showed stands now, in words for the
// class page's red line: a page may be old, and since it was shown he may
// have been deleted (his id nobody's, or taken by a pupil added since: a new
// athlete gets the meet's highest id plus one), or moved, re-sexed or
// renamed elsewhere. The words tell the teacher where to look; while his id
// is still someone's they never offer to add him again.

#include "core/athletewriter.h"
#include "webserver/routes.h"

#include <QString>

namespace kz::webserver {

struct Whereabouts {
    kz::athletewriter::Standing standing = kz::athletewriter::Standing::Same;
    // Gone: "“甲”已被删除"; Other: where his id stands now, e.g. "“甲”已在别处
    // 改为女生，现在列在下面的女子名单中". Empty with Same. No full stop.
    QString text;
};

// shown.name empty: the page's name for him is not known (the words then
// say "该运动员" and cannot tell him renamed from re-sexed). Only the class
// of the page is named by its pupils' names: of another class only the
// class is told. Throws kz::db::Error.
Whereabouts whereabouts(Site &site, ClassId pageClass, const kz::athletewriter::Shown &shown);

}  // namespace kz::webserver
