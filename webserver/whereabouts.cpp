#include "webserver/whereabouts.h"

#include "webserver/classpage.h"
#include "webserver/login.h"
#include "webserver/site.h"

#include <algorithm>
#include <array>
#include <optional>

namespace kz::webserver {

namespace writer = kz::athletewriter;

namespace {

QString listOf(int sex) { return sex == 1 ? QStringLiteral("男子名单") : QStringLiteral("女子名单"); }
QString sexOf(int sex) { return sex == 1 ? QStringLiteral("男") : QStringLiteral("女"); }
QString inQuotes(const QString &name) { return QStringLiteral("“%1”").arg(name); }
QString countWord(std::size_t n) { return n == 1 ? QStringLiteral("一名") : QStringLiteral("%1名").arg(n); }

// Where rows of the page's class and of one sex stand on the page: in the
// list of the sex when it shows any of them, else, without any entry,
// nowhere on it.
QString listedText(bool listed, int sex)
{
    if (listed)
        return QStringLiteral("现在列在下面的%1中").arg(listOf(sex));
    return QStringLiteral("现在是本班的%1运动员，但还没有报名任何比赛，不在下面的%2中（如需为其报名，请与运动会管理老师联系）")
        .arg(sexOf(sex), listOf(sex));
}

// Pupils of a name in the page's class and of one sex, who may be other
// children of that name: those the list shows, then those it does not.
// resexed: they came after the page, and are of the other sex than the
// pupil shown, who may be one of them now. alsoHim: the words have just
// named one of the name in the list as he.
QStringList namesakeText(ClassLists &lists, int sex, const QString &name, const std::vector<writer::Shown> &rows, bool ownSex,
                         bool resexed, bool alsoHim)
{
    QStringList out;
    if (rows.empty())
        return out;
    const std::size_t listed = lists.shown(sex, rows);
    const std::size_t unlisted = rows.size() - listed;
    const auto maybe = [&](std::size_t n) {
        if (resexed)
            return QStringLiteral("可能是%1改为%2生后重新添加的，也可能是另一名同名的学生").arg(inQuotes(name), sexOf(sex));
        return n == 1 ? QStringLiteral("可能是另一名同名的学生") : QStringLiteral("可能是其他同名的学生");
    };
    if (listed > 0) {
        if (ownSex && !alsoHim)
            out << QStringLiteral("下面%1中的%2%3").arg(listOf(sex), listed == 1 ? QString() : countWord(listed), inQuotes(name)) +
                       maybe(listed);
        else
            out << QStringLiteral("下面%1中%2%3%4，").arg(listOf(sex), ownSex ? QStringLiteral("另有") : QStringLiteral("有"),
                                                        countWord(listed), inQuotes(name)) +
                       maybe(listed);
    }
    if (unlisted > 0)
        out << QStringLiteral("本班%1%2%3生%4，还没有报名任何比赛，不在下面的名单中，")
                       .arg(ownSex ? QStringLiteral("另有") : QStringLiteral("有"), countWord(unlisted), sexOf(sex),
                            inQuotes(name)) +
                   maybe(unlisted);
    return out;
}

std::vector<writer::Shown> ofOtherSex(kz::db::Database &d, int meet, const writer::Shown &shown)
{
    if (shown.name.isEmpty())
        return {};
    writer::Shown other = shown;
    other.athlete.sex = shown.athlete.sex == 1 ? 2 : 1;
    return writer::namesakes(d, meet, other);
}

}  // namespace

std::size_t ClassLists::shown(int sex, const std::vector<writer::Shown> &rows)
{
    auto &listed = lists_[sex == 1 ? 0 : 1];
    if (!listed)
        listed = classAthletes(site_, cls_, sex, {});
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const writer::Shown &row) {
        return std::any_of(listed->begin(), listed->end(), [&row](const ClassAthlete &a) { return a.id == row.athlete.id; });
    }));
}

bool otherSexAfter(kz::db::Database &d, int meet, const writer::Shown &shown, const writer::CameAfter &after)
{
    if (!after)
        return false;
    const auto others = ofOtherSex(d, meet, shown);
    return std::any_of(others.begin(), others.end(), after);
}

Whereabouts whereabouts(Site &site, ClassId pageClass, const writer::Shown &shown, const writer::CameAfter &after,
                        const QString &who)
{
    ClassLists lists(site, pageClass);
    return whereabouts(site, lists, pageClass, shown, after, who);
}

Whereabouts whereabouts(Site &site, ClassLists &lists, ClassId pageClass, const writer::Shown &shown,
                        const writer::CameAfter &after, const QString &whoGiven)
{
    Whereabouts out;
    const QString who = !whoGiven.isEmpty()      ? whoGiven
                        : shown.name.isEmpty() ? QStringLiteral("该运动员")
                                               : inQuotes(shown.name);
    auto &d = site.db();
    const int meet = site.meet().id;
    // Core's one check tells Same, Gone and Again; the words need the rows
    // of his id, or of his name.
    out.standing = writer::standing(d, meet, shown, after);
    if (out.standing == writer::Standing::Same)
        return out;
    const int sex = shown.athlete.sex;
    if (out.standing != writer::Standing::Other) {
        // Nobody has his id. Of the pupils of his name in his class and sex,
        // one that came after the page is he, added again; the rest may be
        // other children of his name.
        std::vector<writer::Shown> later, before;
        for (const writer::Shown &row : writer::namesakes(d, meet, shown))
            (after && after(row) ? later : before).push_back(row);
        if (out.standing == writer::Standing::Again) {
            const bool listed = lists.shown(sex, later) > 0;
            out.text = who + QStringLiteral("已被删除后又重新添加，") + listedText(listed, sex);
            out.inList = listed;
            out.offList = !listed;
        } else {
            out.text = who + QStringLiteral("已被删除");
        }
        QStringList besides = namesakeText(lists, sex, shown.name, before, true, false, !later.empty());
        const auto others = ofOtherSex(d, meet, shown);
        out.otherSexAfter = after && std::any_of(others.begin(), others.end(), after);
        besides << namesakeText(lists, sex == 1 ? 2 : 1, shown.name, others, false, out.otherSexAfter, false);
        out.besides = besides.join(QStringLiteral("；"));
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
    if (ourClass) {
        const bool listed = lists.shown(now.athlete.sex, {now}) > 0;
        out.inList = listed;
        out.offList = !listed;
        if (named != rows.end()) {
            out.text = who + QStringLiteral("已在别处改为%1生，").arg(sexOf(now.athlete.sex)) +
                       listedText(listed, now.athlete.sex);
        } else {
            const QString other = inQuotes(now.name);
            out.text = QStringLiteral("%1可能已在别处改名为%2，也可能已被删除、%2是后来添加的；%2").arg(who, other) +
                       listedText(listed, now.athlete.sex);
        }
    } else if (named != rows.end()) {
        const ClassId moved{static_cast<int>(now.athlete.gradeId), now.athlete.classNo};
        out.text = who + QStringLiteral("已在别处改到%1，不在本班的名单中").arg(classLabel(site, moved));
    } else {
        out.text = who + QStringLiteral("现在不在本班的名单中");
    }
    return out;
}

}  // namespace kz::webserver
