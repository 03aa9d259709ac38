#include "webserver/whereabouts.h"

#include "webserver/classpage.h"
#include "webserver/login.h"
#include "webserver/site.h"

#include <algorithm>

namespace kz::webserver {

namespace writer = kz::athletewriter;

namespace {

QString listOf(int sex) { return sex == 1 ? QStringLiteral("男子名单") : QStringLiteral("女子名单"); }

// Where rows of the page's class and of one sex stand on the page: in the
// list of the sex when it shows any of them, else, without any entry,
// nowhere on it (the list shows only pupils with an entry).
QString listedText(Site &site, ClassId pageClass, int sex, const std::vector<writer::Shown> &rows)
{
    const auto listed = classAthletes(site, pageClass, sex, {});
    const bool shown = std::any_of(rows.begin(), rows.end(), [&listed](const writer::Shown &row) {
        return std::any_of(listed.begin(), listed.end(), [&row](const ClassAthlete &a) { return a.id == row.athlete.id; });
    });
    if (shown)
        return QStringLiteral("现在列在下面的%1中").arg(listOf(sex));
    return QStringLiteral("现在是本班的%1运动员，但还没有报名任何比赛，不在下面的%2中（如需为其报名，请与运动会管理老师联系）")
        .arg(sex == 1 ? QStringLiteral("男") : QStringLiteral("女"), listOf(sex));
}

}  // namespace

QString addedAgainText(Site &site, ClassId pageClass, const writer::Shown &shown)
{
    return QStringLiteral("已被删除后又重新添加，") +
           listedText(site, pageClass, shown.athlete.sex, writer::namesakes(site.db(), site.meet().id, shown));
}

Whereabouts whereabouts(Site &site, ClassId pageClass, const writer::Shown &shown)
{
    Whereabouts out;
    const QString who = shown.name.isEmpty() ? QStringLiteral("该运动员") : QStringLiteral("“%1”").arg(shown.name);
    auto &d = site.db();
    const int meet = site.meet().id;
    // Core's one check tells Same, Gone and Again; the words of Other need
    // the rows of his id.
    out.standing = writer::standing(d, meet, shown);
    if (out.standing == writer::Standing::Same)
        return out;
    if (out.standing == writer::Standing::Gone) {
        out.text = who + QStringLiteral("已被删除");
        return out;
    }
    // A row of his name in his class and sex is he, added again under a
    // new id: the teacher finds him in the list, and must not add him.
    if (out.standing == writer::Standing::Again) {
        out.text = who + addedAgainText(site, pageClass, shown);
        return out;
    }
    const std::vector<writer::Shown> rows = writer::rowsOf(d, meet, shown.athlete.id);
    // A row of his name tells him moved or re-sexed; else his id is another
    // name's: he renamed, or deleted and the id given to a pupil added since.
    const auto named = std::find_if(rows.begin(), rows.end(), [&shown](const writer::Shown &r) {
        return !shown.name.isEmpty() && r.name == shown.name;
    });
    const writer::Shown &now = named != rows.end() ? *named : rows.front();
    const bool ourClass = now.athlete.gradeId == pageClass.grade && now.athlete.classNo == pageClass.classNo;
    const QString list = listOf(now.athlete.sex);
    if (ourClass && named != rows.end()) {
        out.text = who + QStringLiteral("已在别处改为%1生，").arg(now.athlete.sex == 1 ? QStringLiteral("男") : QStringLiteral("女")) +
                   listedText(site, pageClass, now.athlete.sex, {now});
    } else if (ourClass) {
        const QString other = QStringLiteral("“%1”").arg(now.name);
        out.text = QStringLiteral("%1原来的编号现在是下面%2中的%3（可能是%1已改名为%3，也可能%1已被删除、编号给了后来添加的%3）")
                       .arg(who, list, other);
    } else if (named != rows.end()) {
        const ClassId moved{static_cast<int>(now.athlete.gradeId), now.athlete.classNo};
        out.text = who + QStringLiteral("已在别处改到%1，不在本班的名单中").arg(classLabel(site, moved));
    } else {
        out.text = who + QStringLiteral("原来的编号现在属于别的班级的运动员");
    }
    return out;
}

}  // namespace kz::webserver
