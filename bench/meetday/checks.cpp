// The checks every step repeats.
#include "meetday.h"

#include <map>
#include <set>
#include <tuple>

namespace meetday {

// Puts a meet's athletes and entries into lines of text that checkUnchanged can compare later. An
// athlete's line holds id, name, sex, grade and class; the bib is left out, so numbering does not
// count as a change. An entry's line is athlete and competition. Repeated rows stay as repeated
// lines, which is how a duplicate is found.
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
    // An altered row shows up twice, as its old text lost and its new text appeared. From A, B to
    // A, A, C the result is B lost, A duplicated and C appeared.
    QStringList out;
    // Multisets keep how often each row occurs; the plain sets in the loops name each distinct row
    // once, however many copies came or went.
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

// Takes a second snapshot and holds it against the one the caller took before its step. Only the
// rows and their number count, not their order.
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
    // Athletes and the counts below keep pointers to these values. A std::map leaves its elements
    // where they are when others are added, so the pointers hold; a container that moves its
    // elements would break them.
    std::map<std::pair<QString, int>, Limits> limits;  // grade group, sex
    for (const auto g : d.query("SELECT KZ96, KZ105, KZ106, KZ102, KZ97, KZ138 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {day.meet}))
        limits.try_emplace({g["KZ96"].toText(), int(g["KZ105"].toInt())},
                           Limits{g["KZ106"].toInt(), g["KZ102"].toInt(), g["KZ97"].toInt(), g["KZ138"].toInt()});
    struct Athlete {
        qint64 grade = 0;
        int cls = 0, sex = 0;
        // Stays null for an athlete without a competition group. He is reported once for that and
        // left out of all three counts.
        const Limits *limits = nullptr;
        // Sets, so the components of one combined event, which share its id, count once.
        std::set<qint64> individual, combined;
    };
    std::map<qint64, Athlete> athletes;
    QStringList classRows, loadRows, eventRows;
    // The left joins keep an athlete whose grade or grade group has no row; inner joins would drop
    // him unseen.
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
        // Reaching the limit is allowed; only a count above it is reported.
        if (c.first > c.second->perClass)
            classRows << QStringLiteral("grade %1 class %2 sex %3: %4 athletes, limit %5")
                             .arg(grade).arg(cls).arg(sex).arg(c.first).arg(c.second->perClass);
    }
    // The event's form comes from a subquery with LIMIT 1, because a join would repeat the entry
    // if the catalogue held two events of the same name.
    for (const auto r : d.query("SELECT x.KZ84, c.KZ8, c.KZ136, (SELECT k.KZ87 FROM DAKZ8 k WHERE k.KZ88 = e.KZ43 ORDER BY k.rowid LIMIT 1) AS form "
                                "FROM DAKZ3 x JOIN DAKZ16 c ON c.KZ9 = x.KZ82 AND c.KZ3 = x.KZ83 "
                                "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = x.KZ83 WHERE x.KZ83 = ? ORDER BY x.KZ84",
                                {day.meet})) {
        const auto it = athletes.find(r["KZ84"].toInt());
        if (it == athletes.end() || r["form"].toInt() != 1)
            continue;
        // A component is filed under its combined event's id, not its own event, so entries in
        // four components of combined event 3 leave a single 3 in the set.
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
        // One combined event is enough to switch limits. With 每人限报 2 and 全能限报 3, two individual
        // events and a combined one make 3 and pass, while three individual events alone are too
        // many.
        if (c > 0 ? n + c > a.limits->combined : n > a.limits->perAthlete)
            loadRows << QStringLiteral("athlete %1: %2 individual and %3 combined events, limit %4 (%5)")
                            .arg(id)
                            .arg(n)
                            .arg(c)
                            .arg(c > 0 ? a.limits->combined : a.limits->perAthlete)
                            .arg(c > 0 ? QStringLiteral("全能限报") : QStringLiteral("每人限报"));
        // A new key starts with a count of zero, so the first athlete makes it 1.
        for (const qint64 e : a.individual)
            perEvent[{a.grade, a.cls, a.sex, e}] = {perEvent[{a.grade, a.cls, a.sex, e}].first + 1, a.limits};
        // The minus sign keeps the two kinds of id apart: event 5 is counted under 5 and combined
        // event 5 under -5.
        for (const qint64 e : a.combined)
            perEvent[{a.grade, a.cls, a.sex, -e}] = {perEvent[{a.grade, a.cls, a.sex, -e}].first + 1, a.limits};
    }
    for (const auto &[key, c] : perEvent) {
        const auto &[grade, cls, sex, event] = key;
        if (c.first > c.second->perEvent)
            eventRows << QStringLiteral("grade %1 class %2 sex %3 event %4: %5 athletes, limit %6")
                             .arg(grade).arg(cls).arg(sex).arg(event).arg(c.first).arg(c.second->perEvent);
    }
    // All three checks are made whatever the first ones find, each with its own list, which is
    // empty when nothing is over.
    day.check(step, QStringLiteral("athletes of a class and sex within 每组限报"), classRows);
    day.check(step, QStringLiteral("events of an athlete within 每人限报/全能限报"), loadRows);
    day.check(step, QStringLiteral("athletes of a class in an event within 每项限报"), eventRows);
}

void checkPlanned(Day &day, const QString &step)
{
    auto &d = day.d;
    const wizard::MeetPlan &plan = day.plan;
    QStringList rows;
    // Compares text with text, so numbers are turned into strings before they get here.
    const auto differs = [&](const QString &what, const QString &field, const QString &stored, const QString &planned) {
        if (stored != planned)
            rows << QStringLiteral("%1: %2 \"%3\", the plan gives \"%4\"").arg(what, field, stored, planned);
    };
    const auto meet = d.query("SELECT KZ22, KZ24, KZ28, KZ26 FROM DAKZ7 WHERE KZ20 = ?", {day.meet});
    // Without this return, meet[0] below would read a row that is not there.
    if (meet.empty()) {
        day.check(step, QStringLiteral("the meet as planned, field by field"), {QStringLiteral("no meet row")});
        return;
    }
    differs(QStringLiteral("the meet"), QStringLiteral("name"), meet[0]["KZ22"].toText(), plan.name.trimmed());
    differs(QStringLiteral("the meet"), QStringLiteral("days"), meet[0]["KZ24"].toText(), plan.days.trimmed());
    // The plan keeps a session's two ends apart and the data file keeps them in one column, joined
    // by a hyphen.
    differs(QStringLiteral("the meet"), QStringLiteral("morning session"), meet[0]["KZ28"].toText(), plan.morningFrom + QLatin1Char('-') + plan.morningTo);
    differs(QStringLiteral("the meet"), QStringLiteral("afternoon session"), meet[0]["KZ26"].toText(),
            plan.afternoonFrom + QLatin1Char('-') + plan.afternoonTo);

    // Competition groups: each ticked grade group once per sex it takes.
    bool anyCombined = false;
    // 全能限报 is expected in the groups only if a combined event is ticked; otherwise the stored
    // value must be 0, whatever the plan's group says.
    for (const auto &e : plan.events)
        anyCombined = anyCombined || (e.ticked && e.kind == wizard::kindCombined());
    std::map<std::pair<QString, int>, kz::db::Row> stored;  // rows of groupRows
    const auto groupRows =
        d.query("SELECT KZ96, KZ105, KZ106, KZ102, KZ97, KZ138, KZ101, KZ104, KZ100 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {day.meet});
    // The first row of a group and sex is kept for the comparison, and a further one is reported
    // here.
    for (const auto g : groupRows)
        if (!stored.try_emplace({g["KZ96"].toText(), int(g["KZ105"].toInt())}, g).second)
            rows << QStringLiteral("group %1 sex %2 stored twice").arg(g["KZ96"].toText()).arg(g["KZ105"].toInt());
    std::map<qint64, QString> labels;  // group id → its label as the plan's competitions name it
    std::size_t planned = 0;
    for (const auto &g : plan.groups) {
        if (!g.ticked)
            continue;
        for (const int sex : {1, 2}) {
            if ((sex == 1 && !g.men) || (sex == 2 && !g.women))
                continue;
            // Counted before the lookup, so a group that was not stored still belongs to the
            // planned total.
            ++planned;
            const QString what = QStringLiteral("group %1 %2").arg(g.name, sex == 1 ? QStringLiteral("男子") : QStringLiteral("女子"));
            const auto it = stored.find({g.name, sex});
            if (it == stored.end()) {
                rows << what + QStringLiteral(": not stored");
                continue;
            }
            const kz::db::Row &r = it->second;
            labels[r["KZ100"].toInt()] = g.name + (sex == 1 ? wizard::menSuffix() : wizard::womenSuffix());
            const auto number = [&](const char *column) { return QString::number(r[column].toInt()); };
            // The plan writes its numbers with a unit, such as 2分, while the columns hold bare
            // numbers; both sides become plain digits before they are compared.
            const auto lead = [](const QString &text) { return QString::number(reckon::leading(text)); };
            differs(what, QStringLiteral("每组限报"), number("KZ106"), lead(g.perClass));
            differs(what, QStringLiteral("每人限报"), number("KZ102"), lead(g.perAthlete));
            differs(what, QStringLiteral("每项限报"), number("KZ97"), lead(g.perEvent));
            differs(what, QStringLiteral("全能限报"), number("KZ138"), anyCombined ? lead(g.combined) : QStringLiteral("0"));
            differs(what, QStringLiteral("平纪录加分"), number("KZ101"), lead(g.equalBonus));
            differs(what, QStringLiteral("破纪录加分"), number("KZ104"), lead(g.breakBonus));
        }
    }
    // The loop above finds only planned groups that are missing; the totals also show stored
    // groups that nobody planned.
    if (stored.size() != planned)
        rows << QStringLiteral("%1 competition groups stored, %2 planned").arg(stored.size()).arg(planned);

    // Competitions: the plan's rows in order, numbered from 1.
    std::map<qint64, kz::db::Row> competitions;  // rows of competitionRows
    // The left join keeps a competition whose event row is missing, so it is reported for its
    // event name and not as unstored.
    const auto competitionRows = d.query("SELECT c.KZ9, c.KZ11, c.KZ1, c.KZ10, c.KZ4, c.KZ5, c.KZ6, c.KZ7, c.KZ2, e.KZ43 FROM DAKZ16 c "
                                         "LEFT JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 WHERE c.KZ3 = ? ORDER BY c.KZ9",
                                         {day.meet});
    for (const auto c : competitionRows)
        competitions.emplace(c["KZ9"].toInt(), c);
    for (std::size_t k = 0; k < plan.competitions.size(); ++k) {
        const auto &col = plan.competitions[k].col;
        // The plan's index starts at 0 and the stored numbers at 1, so plan row 0 is looked up as
        // competition 1.
        const qint64 number = qint64(k) + 1;
        const QString what = QStringLiteral("competition %1 (%2 %3)").arg(number).arg(col[0], col[1]);
        const auto it = competitions.find(number);
        if (it == competitions.end()) {
            rows << what + QStringLiteral(": not stored");
            continue;
        }
        const kz::db::Row &c = it->second;
        // Only the part of the plan's event name before the first hyphen is compared; a name
        // without one is compared whole.
        differs(what, QStringLiteral("event"), c["KZ43"].toText(), col[0].section(QLatin1Char('-'), 0, 0));
        // A mixed team's competition names its grade group alone and is kept
        // under the group's men.
        const auto label = labels.find(c["KZ11"].toInt());
        // A group that got no label above is shown by its bare id, which then appears in the
        // reported difference.
        const QString group = label == labels.end() ? QString::number(c["KZ11"].toInt()) : label->second;
        // Either form passes: the label exactly as planned, or the planned name with the men's
        // suffix added.
        if (group != col[1] && group != col[1] + wizard::menSuffix())
            differs(what, QStringLiteral("group"), group, col[1]);
        // From here on the plan's columns 2 to 8 are compared exactly as written, with no trimming
        // and no reading of numbers.
        differs(what, QStringLiteral("允许预决"), c["KZ1"].toText(), col[2]);
        differs(what, QStringLiteral("预赛取人数"), c["KZ10"].toText(), col[3]);
        differs(what, QStringLiteral("决赛取名次"), c["KZ4"].toText(), col[4]);
        differs(what, QStringLiteral("减一录取"), c["KZ5"].toText(), col[5]);
        differs(what, QStringLiteral("heat size"), c["KZ6"].toText(), col[6]);
        differs(what, QStringLiteral("分制"), c["KZ7"].toText(), col[7]);
        differs(what, QStringLiteral("分值倍数"), c["KZ2"].toText(), col[8]);
    }
    // Shows competitions stored beyond the plan's last number, which the loop never looks up.
    if (competitions.size() != plan.competitions.size())
        rows << QStringLiteral("%1 competitions stored, %2 planned").arg(competitions.size()).arg(plan.competitions.size());
    day.check(step, QStringLiteral("the meet as planned, field by field"), rows);
}

}  // namespace meetday
