#pragma once
// The classes of a meet, in the one order the numbering, the order booklet
// and the class ranking rely on.

#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace kz::classlist {

// One class of the meet: grades by the lowest competition group of their
// grade group, then grade id; classes 1 to the grade's number of classes.
struct ClassRow {
    qint64 gradeId = 0;
    int classNo = 0;
    int limit = 0;  // 每组限报 of the grade's first competition group
    QString gradeName;
    int classCount = 0;
    QString shortName;
    QString unitWord;  // the grade's class unit word, "班"
};

// Each grade is taken once, at its first row (grades are told apart by
// name); a meet without competition groups has no class.
std::vector<ClassRow> listbanji(kz::db::Database &d, int meet);

}  // namespace kz::classlist
