// The checks every step repeats.
#include "meetday.h"

#include "core/entryrules.h"

#include <map>
#include <set>
#include <tuple>

namespace meetday {

namespace rules = kz::entryrules;

Snapshot snapshot(kz::db::Database &d, int meet)
{
    Snapshot s;
    for (const auto r : d.query("SELECT KZ57, KZ51, KZ54, KZ56, KZ55 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ57, rowid", {meet}))
        s.athletes << QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(r["KZ57"].toInt())
                          .arg(r["KZ51"].toText())
                          .arg(r["KZ54"].toInt())
                          .arg(r["KZ56"].toInt())
                          .arg(r["KZ55"].toInt());
    for (const auto r : d.query("SELECT KZ84, KZ82 FROM DAKZ3 WHERE KZ83 = ? ORDER BY KZ84, KZ82, rowid", {meet}))
        s.entries << QStringLiteral("%1|%2").arg(r["KZ84"].toInt()).arg(r["KZ82"].toInt());
    return s;
}

namespace {

// The rows of one list not in the other, and those twice in after.
QStringList difference(const QStringList &before, const QStringList &after, const QString &what)
{
    QStringList out;
    const std::multiset<QString> a(before.begin(), before.end()), b(after.begin(), after.end());
    for (const auto &row : std::set<QString>(before.begin(), before.end()))
        if (b.count(row) < a.count(row))
            out << what + QStringLiteral(" lost: ") + row;
    for (const auto &row : std::set<QString>(after.begin(), after.end()))
        if (b.count(row) > a.count(row))
            out << what + (a.count(row) ? QStringLiteral(" duplicated: ") : QStringLiteral(" appeared: ")) + row;
    return out;
}

}  // namespace

void checkUnchanged(Day &day, const QString &step, const Snapshot &before)
{
    const Snapshot now = snapshot(day.d, day.meet);
    day.check(step, QStringLiteral("no athlete lost or duplicated"), difference(before.athletes, now.athletes, "athlete"));
    day.check(step, QStringLiteral("no entry lost or duplicated"), difference(before.entries, now.entries, "entry"));
}

void checkLimits(Day &day, const QString &step)
{
    auto &d = day.d;
    std::map<std::pair<qint64, int>, rules::Limits> limits;  // grade, sex
    auto limitsOf = [&](qint64 grade, int sex) -> const rules::Limits & {
        auto it = limits.find({grade, sex});
        if (it == limits.end())
            it = limits.emplace(std::pair{grade, sex}, rules::classLimits(d, day.meet, grade, sex)).first;
        return it->second;
    };
    QStringList classRows, loadRows, eventRows;
    for (const auto r : d.query("SELECT KZ56, KZ55, KZ54, count(*) AS n FROM DAKZ15 WHERE KZ53 = ? "
                                "GROUP BY KZ56, KZ55, KZ54 ORDER BY KZ56, KZ55, KZ54",
                                {day.meet})) {
        const auto &l = limitsOf(r["KZ56"].toInt(), int(r["KZ54"].toInt()));
        if (!l.found || (l.perClass > 0 && r["n"].toInt() > l.perClass))
            classRows << QStringLiteral("grade %1 class %2 sex %3: %4 athletes, limit %5")
                             .arg(r["KZ56"].toInt())
                             .arg(r["KZ55"].toInt())
                             .arg(r["KZ54"].toInt())
                             .arg(r["n"].toInt())
                             .arg(l.found ? QString::number(l.perClass) : QStringLiteral("no group"));
    }
    struct Load {
        qint64 grade = 0;
        int cls = 0, sex = 0;
        std::set<int> individual, combined;
    };
    std::map<qint64, Load> loads;
    for (const auto r : d.query(
             "SELECT a.KZ57, a.KZ56, a.KZ55, a.KZ54, c.KZ8, c.KZ136, "
             "(SELECT k.KZ87 FROM DAKZ8 k WHERE k.KZ88 = e.KZ43 ORDER BY k.rowid LIMIT 1) AS form, "
             "(SELECT k.KZ86 FROM DAKZ8 k WHERE k.KZ88 = e.KZ43 ORDER BY k.rowid LIMIT 1) AS kind "
             "FROM DAKZ3 x JOIN DAKZ15 a ON a.KZ57 = x.KZ84 AND a.KZ53 = x.KZ83 "
             "JOIN DAKZ16 c ON c.KZ9 = x.KZ82 AND c.KZ3 = x.KZ83 "
             "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = x.KZ83 WHERE x.KZ83 = ? ORDER BY a.KZ57",
             {day.meet})) {
        Load &l = loads[r["KZ57"].toInt()];
        l.grade = r["KZ56"].toInt();
        l.cls = int(r["KZ55"].toInt());
        l.sex = int(r["KZ54"].toInt());
        if (r["KZ136"].toInt() != 0)
            l.combined.insert(int(r["KZ136"].toInt()));
        else if (r["form"].toInt() == 1 && r["kind"].toInt() < 3)
            l.individual.insert(int(r["KZ8"].toInt()));
    }
    std::map<std::tuple<qint64, int, int, int>, int> perEvent;  // grade, class, sex, event (combined: −id)
    for (const auto &[id, l] : loads) {
        const auto &lim = limitsOf(l.grade, l.sex);
        if (const auto v = rules::loadVerdict(qint64(l.individual.size()), qint64(l.combined.size()), lim))
            loadRows << QStringLiteral("athlete %1: %2 individual and %3 combined events, limit %4")
                            .arg(id)
                            .arg(l.individual.size())
                            .arg(l.combined.size())
                            .arg(v.limit);
        for (int e : l.individual)
            ++perEvent[{l.grade, l.cls, l.sex, e}];
        for (int e : l.combined)
            ++perEvent[{l.grade, l.cls, l.sex, -e}];
    }
    for (const auto &[key, n] : perEvent) {
        const auto &lim = limitsOf(std::get<0>(key), std::get<2>(key));
        if (lim.perEvent > 0 && n > lim.perEvent)
            eventRows << QStringLiteral("grade %1 class %2 sex %3 event %4: %5 athletes, limit %6")
                             .arg(std::get<0>(key))
                             .arg(std::get<1>(key))
                             .arg(std::get<2>(key))
                             .arg(std::get<3>(key))
                             .arg(n)
                             .arg(lim.perEvent);
    }
    day.check(step, QStringLiteral("athletes of a class and sex within 每组限报"), classRows);
    day.check(step, QStringLiteral("events of an athlete within 每人限报/全能限报"), loadRows);
    day.check(step, QStringLiteral("athletes of a class in an event within 每项限报"), eventRows);
}

}  // namespace meetday
