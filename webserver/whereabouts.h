#pragma once
// Where an athlete a class page or form showed stands now, in words for the
// class page's red line: a page may be old, and since it was shown he may
// have been deleted (his id nobody's, or taken by a pupil added since: a new
// athlete gets the meet's highest id plus one), or moved, re-sexed or
// renamed elsewhere, or deleted and added again under his own name in his
// class (a new id). The words tell the teacher where to look; while his id
// is still someone's, or a row of his name stands in his class and sex, they
// never offer to add him again.

#include "core/athletewriter.h"
#include "webserver/routes.h"

#include <QString>

namespace kz::webserver {

struct Whereabouts {
    kz::athletewriter::Standing standing = kz::athletewriter::Standing::Same;
    // Gone: "“甲”已被删除"; Again: "“甲”已被删除后又重新添加，现在列在下面的
    // 男子名单中"; Other: where his id stands now, e.g. "“甲”已在别处改为女生，
    // 现在列在下面的女子名单中". Empty with Same. No full stop.
    QString text;
};

// Again's words after the name: "已被删除后又重新添加，现在列在下面的男子名单中"
// (sex 2: 女子名单). The class page lists only pupils with an entry: one
// added again at the desk without any is said not to be in the list, and
// the teacher sent to the sports office. Throws kz::db::Error.
QString addedAgainText(Site &site, ClassId pageClass, const kz::athletewriter::Shown &shown);

// shown.name empty: the page's name for him is not known (the words then
// say "该运动员", cannot tell him renamed from re-sexed, nor added again
// from gone). Only the class
// of the page is named by its pupils' names: of another class only the
// class is told. Throws kz::db::Error.
Whereabouts whereabouts(Site &site, ClassId pageClass, const kz::athletewriter::Shown &shown);

}  // namespace kz::webserver
