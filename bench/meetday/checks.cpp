// The checks every step repeats.
#include "meetday.h"

#include <map>
#include <set>
#include <tuple>

namespace meetday {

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

// The limits of each athlete's competition group (the group of his grade's
// grade group and his sex), read from the data file: 每组限报 athletes of a
// class and sex, 每人限报 individual events of an athlete, 全能限报 events of an
// athlete with a combined event (each combined event counting once; 每人限报
// then plays no part), 每项限报 athletes of a class and sex in an individual
// event or a combined event. Team events count nowhere.
void checkLimits(Day &day, const QString &step)
{
    auto &d = day.d;
    struct Limits {
        qint64 perClass = 0, perAthlete = 0, perEvent = 0, combined = 0;
    };
    std::map<std::pair<QString, int>, Limits> limits;  // grade group, sex
    for (const auto g : d.query("SELECT KZ96, KZ105, KZ106, KZ102, KZ97, KZ138 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {day.meet}))
        limits.try_emplace({g["KZ96"].toText(), int(g["KZ105"].toInt())},
                           Limits{g["KZ106"].toInt(), g["KZ102"].toInt(), g["KZ97"].toInt(), g["KZ138"].toInt()});
    struct Athlete {
        qint64 grade = 0;
        int cls = 0, sex = 0;
        const Limits *limits = nullptr;
        std::set<qint64> individual, combined;
    };
    std::map<qint64, Athlete> athletes;
    QStringList classRows, loadRows, eventRows;
    for (const auto a : d.query("SELECT a.KZ57, a.KZ56, a.KZ55, a.KZ54, z.KZ200 FROM DAKZ15 a LEFT JOIN DAKZ13 r ON r.KZ109 = a.KZ56 "
                                "LEFT JOIN DAKZ17 z ON z.KZ201 = r.KZ121 WHERE a.KZ53 = ? ORDER BY a.KZ57",
                                {day.meet})) {
        Athlete &x = athletes[a["KZ57"].toInt()];
        x.grade = a["KZ56"].toInt();
        x.cls = int(a["KZ55"].toInt());
        x.sex = int(a["KZ54"].toInt());
        const auto it = limits.find({a["KZ200"].toText(), x.sex});
        if (it == limits.end())
            classRows << QStringLiteral("athlete %1 (grade %2 class %3 sex %4): no competition group")
                             .arg(a["KZ57"].toInt()).arg(x.grade).arg(x.cls).arg(x.sex);
        else
            x.limits = &it->second;
    }
    // A class and sex share one group: its limits stand beside the counts.
    std::map<std::tuple<qint64, int, int>, std::pair<int, const Limits *>> perClass;  // grade, class, sex
    for (const auto &[id, a] : athletes)
        if (a.limits) {
            auto &c = perClass[{a.grade, a.cls, a.sex}];
            ++c.first;
            c.second = a.limits;
        }
    for (const auto &[key, c] : perClass) {
        const auto &[grade, cls, sex] = key;
        if (c.first > c.second->perClass)
            classRows << QStringLiteral("grade %1 class %2 sex %3: %4 athletes, limit %5")
                             .arg(grade).arg(cls).arg(sex).arg(c.first).arg(c.second->perClass);
    }
    for (const auto r : d.query("SELECT x.KZ84, c.KZ8, c.KZ136, (SELECT k.KZ87 FROM DAKZ8 k WHERE k.KZ88 = e.KZ43 ORDER BY k.rowid LIMIT 1) AS form "
                                "FROM DAKZ3 x JOIN DAKZ16 c ON c.KZ9 = x.KZ82 AND c.KZ3 = x.KZ83 "
                                "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = x.KZ83 WHERE x.KZ83 = ? ORDER BY x.KZ84",
                                {day.meet})) {
        const auto it = athletes.find(r["KZ84"].toInt());
        if (it == athletes.end() || r["form"].toInt() != 1)
            continue;
        if (r["KZ136"].toInt() != 0)
            it->second.combined.insert(r["KZ136"].toInt());
        else
            it->second.individual.insert(r["KZ8"].toInt());
    }
    std::map<std::tuple<qint64, int, int, qint64>, std::pair<int, const Limits *>> perEvent;  // grade, class, sex, event (a combined event: −id)
    for (const auto &[id, a] : athletes) {
        if (!a.limits)
            continue;
        const qint64 n = qint64(a.individual.size()), c = qint64(a.combined.size());
        if (c > 0 ? n + c > a.limits->combined : n > a.limits->perAthlete)
            loadRows << QStringLiteral("athlete %1: %2 individual and %3 combined events, limit %4 (%5)")
                            .arg(id)
                            .arg(n)
                            .arg(c)
                            .arg(c > 0 ? a.limits->combined : a.limits->perAthlete)
                            .arg(c > 0 ? QStringLiteral("全能限报") : QStringLiteral("每人限报"));
        for (const qint64 e : a.individual)
            perEvent[{a.grade, a.cls, a.sex, e}] = {perEvent[{a.grade, a.cls, a.sex, e}].first + 1, a.limits};
        for (const qint64 e : a.combined)
            perEvent[{a.grade, a.cls, a.sex, -e}] = {perEvent[{a.grade, a.cls, a.sex, -e}].first + 1, a.limits};
    }
    for (const auto &[key, c] : perEvent) {
        const auto &[grade, cls, sex, event] = key;
        if (c.first > c.second->perEvent)
            eventRows << QStringLiteral("grade %1 class %2 sex %3 event %4: %5 athletes, limit %6")
                             .arg(grade).arg(cls).arg(sex).arg(event).arg(c.first).arg(c.second->perEvent);
    }
    day.check(step, QStringLiteral("athletes of a class and sex within 每组限报"), classRows);
    day.check(step, QStringLiteral("events of an athlete within 每人限报/全能限报"), loadRows);
    day.check(step, QStringLiteral("athletes of a class in an event within 每项限报"), eventRows);
}

}  // namespace meetday
