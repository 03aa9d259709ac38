#pragma once
// Where an athlete a class page or form showed stands now, in words for the
// class page's red line: a page may be old, and since it was shown he may
// have been deleted (his id nobody's, or taken by a pupil added since: a new
// athlete gets the meet's highest id plus one), or moved, re-sexed or
// renamed elsewhere, or deleted and added again under his own name in his
// class (a new id). Two pupils of one name are real: a row of his name is
// called he, added again, only where the page can tell it came after the
// page was served (core's cameAfter); else the words name it as possibly
// another child, and never as he. Every line is true of the class page
// under it, which lists only pupils with an entry.

#include "core/athletewriter.h"
#include "webserver/classpage.h"
#include "webserver/routes.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace kz::webserver {

struct Whereabouts {
    kz::athletewriter::Standing standing = kz::athletewriter::Standing::Same;
    // Gone: "“甲”已被删除"; Again: "“甲”已被删除后又重新添加，现在列在下面的
    // 男子名单中"; Other: where his id stands now, e.g. "“甲”已在别处改为女生，
    // 现在列在下面的女子名单中". Empty with Same. No full stop.
    QString text;
    // Pupils of his name in his class the page cannot tell came after it
    // (his sex), or of the other sex: "下面男子名单中的“甲”可能是另一名同名的
    // 学生", "下面女子名单中有一名“甲”，可能是“甲”改为女生后重新添加的，也可能
    // 是另一名同名的学生"; joined by "；", no full stop. Empty when none.
    QString besides;
    // The pupil text points at stands in the list below (the teacher may
    // open or tick him there); or stands in the class, not in the list.
    bool inList = false;
    bool offList = false;
    // Gone, and a pupil of his name in the other sex came after the page:
    // maybe he, deleted and added again as the other sex at the desk.
    bool otherSexAfter = false;
};

// The class page's lists of one class, each read once when first asked: a
// caller telling of many athletes on one page (the delete's ticks) keeps
// one. Read after the writes the words tell of.
class ClassLists {
public:
    ClassLists(Site &site, ClassId cls) : site_(site), cls_(cls) {}
    // How many of rows (of one sex) the list of that sex shows: it shows only
    // pupils with an entry. Throws kz::db::Error.
    std::size_t shown(int sex, const std::vector<kz::athletewriter::Shown> &rows);

private:
    Site &site_;
    ClassId cls_;
    std::array<std::optional<std::vector<ClassAthlete>>, 2> lists_;
};

// The words for shown, named who (empty: "“name”", or "该运动员" when his
// name is not known; the words then cannot tell him renamed from re-sexed,
// nor find a pupil of his name). after tells rows that came after the page
// or form. Only the class of the page is named by its pupils' names: of
// another class only the class is told. Throws kz::db::Error.
Whereabouts whereabouts(Site &site, ClassId pageClass, const kz::athletewriter::Shown &shown,
                        const kz::athletewriter::CameAfter &after, const QString &who = {});
// The same, with the page's lists kept by the caller.
Whereabouts whereabouts(Site &site, ClassLists &lists, ClassId pageClass, const kz::athletewriter::Shown &shown,
                        const kz::athletewriter::CameAfter &after, const QString &who = {});

// Whether a pupil of shown's name in his class and the other sex came after
// the page or form: he may be she now. Throws kz::db::Error.
bool otherSexAfter(kz::db::Database &d, int meet, const kz::athletewriter::Shown &shown,
                   const kz::athletewriter::CameAfter &after);

}  // namespace kz::webserver
