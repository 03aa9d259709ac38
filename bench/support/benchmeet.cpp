/*
 * Builds the data that benchmarks time their work on, from an empty folder to a meet full of
 * entries. useFreshDataFile gives the connection the other steps write through, and addCatalogue
 * then stores grade groups and grades. plan only returns a wizard plan, which the caller has to
 * store before addAthletes can fill it. addAthletes finds its work by querying the stored meet and
 * catalogue, so a group without competitions or grades there would break or empty its loops.
 */
#include "benchmeet.h"

#include "data/datafile.h"
#include "desktop/globals.h"
#include "desktop/meet.h"

namespace kz::bench {

kz::db::Database &useFreshDataFile(const QTemporaryDir &folder)
{
    // The order matters: dbpath is read after setAppPath has the folder, and binddb connects once
    // the file exists. QTemporaryDir deletes its folder when destroyed, so folder has to outlive
    // the use of the connection.
    Module1::setAppPath(folder.path());
    kz::data::createDataFile(Module1::dbpath);
    Module1::binddb();
    return Module1::db();
}

void addCatalogue(kz::db::Database &d, int groups, int gradesPerGroup, int classes, const QStringList &names)
{
    kz::db::Transaction t(d);
    // Runs on across the groups so that no grade number repeats: with two grades a group, group 2
    // holds grades 3 and 4.
    int grade = 0;
    for (int g = 1; g <= groups; ++g) {
        const QString name = g <= names.size() ? names[g - 1] : QStringLiteral("组别%1").arg(g);
        d.exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES(?, ?, '')", {name, g});
        for (int k = 0; k < gradesPerGroup; ++k) {
            ++grade;
            d.exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) "
                   "VALUES(?, 1, ?, '班', ?, '', ?, ?)",
                   {QStringLiteral("年级%1").arg(grade), grade, classes, QStringLiteral("G%1").arg(grade), g});
        }
    }
    t.commit();
}

wizard::MeetPlan plan(const QString &name, const Limits &limits,
                      const std::function<bool(const wizard::EventChoice &)> &take, bool directFinals)
{
    wizard::MeetPlan p;
    p.organiser = QStringLiteral("实验中学");
    p.name = name;
    p.startDate = QStringLiteral("2026-10-11");
    p.events = wizard::catalogueEvents();
    QString list;
    for (auto &e : p.events) {
        if (take && !take(e))
            continue;
        e.ticked = true;
        if (directFinals)
            e.prelims.clear();
        // Only ticked events get here, each name closed by a semicolon, as in "100米;跳远;". Every
        // competition group below is given this same list.
        list += e.name + QLatin1Char(';');
    }
    p.mixedTeams = wizard::mixedTeamList(p.events);
    p.groups = wizard::catalogueGroups();
    for (auto &g : p.groups) {
        g.ticked = true;
        g.perClass = limits.perClass;
        g.perAthlete = limits.perAthlete;
        g.perEvent = limits.perEvent;
        g.combined = limits.combined;
        g.places = QStringLiteral("6名");
        g.scoring = QStringLiteral("8分制");
    }
    auto lists = wizard::competitionGroups(p.groups);
    for (auto &l : lists)
        l.list = list;
    p.competitions = wizard::buildCompetitions(p.events, p.groups, lists).rows;
    return p;
}

void addAthletes(kz::db::Database &d, int meet, int perClass, int entries, bool withHeats)
{
    kz::db::Transaction t(d);
    const auto groups = d.query("SELECT KZ96, KZ105, KZ100 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {meet});
    int athlete = 0;
    for (const auto g : groups) {
        const auto comps = d.query("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ11 = ? ORDER BY KZ9",
                                   {meet, g["KZ100"].toInt()});
        const auto grades = d.query("SELECT r.KZ109, r.KZ111 FROM DAKZ13 r JOIN DAKZ17 z ON z.KZ201 = r.KZ121 "
                                    "WHERE z.KZ200 = ? ORDER BY r.KZ109",
                                    {g["KZ96"].toText()});
        for (const auto grade : grades)
            for (int cls = 1; cls <= grade["KZ111"].toInt(); ++cls)
                for (int i = 0; i < perClass; ++i) {
                    // Counts on over all groups and classes, so bib, name and KZ57 stay unique
                    // within the meet. It starts at 1 in each call, so a second call for the same
                    // meet would repeat them.
                    ++athlete;
                    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?, ?)",
                           {QString::asprintf("%04d", athlete), QStringLiteral("运动员%1").arg(athlete), meet,
                            g["KZ105"].toInt(), cls, grade["KZ109"].toInt(), athlete});
                    for (int k = 0; k < entries; ++k) {
                        // Steps seven competitions at a time: athlete 3 with three entries among
                        // ten gets indexes 3, 0 and 7. Among n competitions the indexes repeat
                        // after n entries, or after n / 7 when 7 divides n.
                        const auto c = comps[std::size_t(athlete + k * 7) % comps.size()]["KZ9"].toInt();
                        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {c, meet, athlete});
                        if (withHeats)
                            d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, ?, ?, ?)",
                                   {athlete, c, meet, 1 + athlete % 8});
                    }
                }
        if (withHeats)
            for (const auto c : comps)
                d.exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) "
                       "VALUES(?, '9:00', ?, ?, '6名', 1, '8人/1组', 3)",
                       {c["KZ9"].toInt(), c["KZ9"].toInt(), meet});
    }
    t.commit();
}

}  // namespace kz::bench
