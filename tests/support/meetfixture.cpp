/*
 * Fills the data file with a meet for tests. createMeet first puts the grade groups into the
 * catalogue, then builds a wizard plan from the setup (events, groups, competitions) and stores it
 * through the wizard's own code; athletes, entries and bibs are written by SQL on top of that. The
 * ids returned by one call are the arguments of the next, so the meet has to exist before its
 * athletes, and both before entries and numbers. The loops that insert or number many rows each
 * run in one transaction.
 */
#include "meetfixture.h"

#include "core/entryrules.h"
#include "data/datafile.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "wizard/createmeet.h"

#include <algorithm>
#include <stdexcept>

namespace kz::test {

namespace {

kz::db::Database &db() { return Module1::db(); }

const GroupSetup *findGroup(const MeetSetup &setup, const QString &name)
{
    for (const auto &g : setup.groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

}  // namespace

void addGradeGroups(const std::vector<GroupSetup> &groups)
{
    auto &d = db();
    kz::db::Transaction t(d);
    for (const auto &g : groups) {
        qint64 groupId = d.query("SELECT KZ201 FROM DAKZ17 WHERE KZ200 = ? ORDER BY rowid LIMIT 1", {g.name})
                             .scalar()
                             .toInt();
        // An id of 0 stands for no such group: a new one is made. A group that exists keeps its id
        // and can still gain grades.
        if (groupId == 0) {
            groupId = d.nextId("DAKZ17", "KZ201");
            d.exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES(?, ?, '')", {g.name, groupId});
        }
        for (const auto &grade : g.grades) {
            // Grades are matched by name alone, whatever their group: one that exists stays in its
            // group with its number of classes, even if the setup says otherwise.
            if (!d.query("SELECT 1 FROM DAKZ13 WHERE KZ107 = ? ORDER BY rowid LIMIT 1", {grade.name}).empty())
                continue;
            const QString shortName = grade.shortName.isEmpty() ? grade.name.left(2) : grade.shortName;
            d.exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) "
                   "VALUES(?, 1, ?, '班', ?, '', ?, ?)",
                   {grade.name, d.nextId("DAKZ13", "KZ109"), grade.classes, shortName, groupId});
        }
    }
    t.commit();
}

int createMeet(const MeetSetup &setup)
{
    addGradeGroups(setup.groups);

    wizard::MeetPlan plan;
    plan.organiser = setup.organiser;
    plan.name = setup.name;
    plan.startDate = setup.startDate;
    plan.days = setup.days;

    plan.events = wizard::catalogueEvents();
    QStringList offered;
    for (auto &e : plan.events) {
        e.ticked = setup.events.isEmpty() || setup.events.contains(e.name);
        if (setup.noPrelims.contains(e.name))
            e.prelims.clear();
        if (e.ticked)
            offered << e.name;
    }
    // A misspelt name ticks nothing above; without this check the meet would just lack the event.
    for (const auto &name : setup.events)
        if (!offered.contains(name))
            throw std::runtime_error(("no catalogue event " + name).toStdString());
    plan.mixedTeams = wizard::mixedTeamList(plan.events);

    plan.groups = wizard::catalogueGroups();
    for (auto &g : plan.groups) {
        const GroupSetup *s = findGroup(setup, g.name);
        if (!s)
            continue;
        g.ticked = true;
        g.men = s->men;
        g.women = s->women;
        // The plan holds these settings as text with the unit attached: perClass 8 becomes 8人,
        // scoring 8 becomes 8分制.
        g.perClass = QString::number(s->perClass) + QStringLiteral("人");
        g.perAthlete = QString::number(s->perAthlete) + QStringLiteral("项");
        g.perEvent = QString::number(s->perEvent) + QStringLiteral("人");
        g.combined = QString::number(s->combined) + QStringLiteral("项");
        g.places = QString::number(s->places) + QStringLiteral("名");
        g.scoring = QString::number(s->scoring) + QStringLiteral("分制");
        g.equalBonus = QString::number(s->equalBonus) + QStringLiteral("分");
        g.breakBonus = QString::number(s->breakBonus) + QStringLiteral("分");
    }

    // Both sexes of a grade group pick the same events, in page-1 order.
    auto lists = wizard::competitionGroups(plan.groups);
    for (auto &l : lists) {
        // The label without its last four characters has to be the group's name. Where it matches
        // no group of the setup, all offered events are picked.
        const GroupSetup *s = findGroup(setup, l.label.chopped(4));
        for (const auto &name : offered)
            if (!s || s->events.isEmpty() || s->events.contains(name))
                l.list += name + QLatin1Char(';');
        // Reached, for instance, when a group names only events that the meet does not offer.
        if (l.list.isEmpty())
            throw std::runtime_error(("no events for " + l.label).toStdString());
    }
    const auto built = wizard::buildCompetitions(plan.events, plan.groups, lists);
    if (built.error != 0)
        throw std::runtime_error(built.message.toStdString());
    plan.competitions = built.rows;
    return wizard::storeMeet(plan);
}

int competitionId(int meet, const QString &event, const QString &group, int sex, const QString &combined)
{
    // The LEFT JOIN keeps competitions that have no combined event; COALESCE turns their missing
    // name into '' for the comparison with combined. Of several matches the lowest KZ9 wins.
    const auto r = db().query(
        "SELECT c.KZ9 FROM DAKZ16 c "
        "JOIN DAKZ2 e ON e.KZ44 = c.KZ3 AND e.KZ45 = c.KZ8 "
        "JOIN DAKZ6 g ON g.KZ99 = c.KZ3 AND g.KZ100 = c.KZ11 "
        "LEFT JOIN DAKZ2 o ON o.KZ44 = c.KZ3 AND o.KZ45 = c.KZ136 "
        "WHERE c.KZ3 = ? AND e.KZ43 = ? AND g.KZ96 = ? AND g.KZ105 = ? "
        "AND COALESCE(o.KZ43, '') = ? ORDER BY c.KZ9 LIMIT 1",
        {meet, event, group, sex, combined});
    return static_cast<int>(r.scalar().toInt());
}

int gradeId(const QString &name)
{
    return static_cast<int>(
        db().query("SELECT KZ109 FROM DAKZ13 WHERE KZ107 = ? ORDER BY rowid LIMIT 1", {name}).scalar().toInt());
}

int addAthlete(int meet, int grade, int cls, int sex, const QString &name, const QString &bib)
{
    auto &d = db();
    kz::db::Transaction t(d);
    // Reading the next id and inserting the row that uses it belong to one transaction.
    const int id = static_cast<int>(kz::entryrules::nextAthleteId(d, meet));
    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?, ?)",
           {bib.isEmpty() ? kz::db::Value() : kz::db::Value(bib), name, meet, sex, cls, grade, id});
    t.commit();
    return id;
}

void enter(int meet, int athlete, int competition)
{
    db().exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {competition, meet, athlete});
}

int fillAthletes(int meet, int perClassAndSex, int entriesPerAthlete)
{
    auto &d = db();
    kz::db::Transaction t(d);
    // Asked for once and then counted up here, so nothing else may add athletes to the meet until
    // the commit.
    int next = static_cast<int>(kz::entryrules::nextAthleteId(d, meet));
    int added = 0;
    const auto groups = d.query("SELECT KZ96, KZ105, KZ100 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {meet});
    for (const auto g : groups) {
        const int sex = static_cast<int>(g["KZ105"].toInt());
        const auto competitions = d.query("SELECT c.KZ9 FROM DAKZ16 c "
                                          "JOIN DAKZ2 e ON e.KZ44 = c.KZ3 AND e.KZ45 = c.KZ8 "
                                          "JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
                                          "WHERE c.KZ3 = ? AND c.KZ11 = ? AND c.KZ136 = 0 AND k.KZ87 = 1 "
                                          "ORDER BY c.KZ9",
                                          {meet, g["KZ100"].toInt()});
        const int count = static_cast<int>(competitions.size());
        // A group with no individual competition gives 0 here, so the entry loop is skipped and %
        // count never divides by zero.
        const int perAthlete = std::min(entriesPerAthlete, count);
        const auto grades = d.query("SELECT g.KZ109, g.KZ111, g.KZ113 FROM DAKZ13 g "
                                    "JOIN DAKZ17 z ON z.KZ201 = g.KZ121 WHERE z.KZ200 = ? ORDER BY g.KZ109",
                                    {g["KZ96"].toText()});
        for (const auto grade : grades) {
            for (int cls = 1; cls <= grade["KZ111"].toInt(); ++cls) {
                for (int i = 1; i <= perClassAndSex; ++i) {
                    const int id = next++;
                    const QString name = grade["KZ113"].toText() + QString::number(cls) + QStringLiteral("班") +
                                         (sex == 1 ? QStringLiteral("男") : QStringLiteral("女")) +
                                         QString::number(i);
                    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(NULL, ?, ?, ?, ?, ?, ?)",
                           {name, meet, sex, cls, grade["KZ109"].toInt(), id});
                    ++added;
                    for (int k = 0; k < perAthlete; ++k) {
                        // Deals the competitions out in turn. With count 5 and perAthlete 2,
                        // athlete 1 gets indexes 0 and 1, athlete 2 gets 2 and 3, athlete 3 gets 4
                        // and 0. As perAthlete is at most count, nobody gets the same competition
                        // twice. The dealing starts again with every class.
                        const int c = ((i - 1) * perAthlete + k) % count;
                        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)",
                               {competitions[c]["KZ9"].toInt(), meet, id});
                    }
                }
            }
        }
    }
    t.commit();
    return added;
}

void numberAthletes(int meet, int digits)
{
    auto &d = db();
    kz::db::Transaction t(d);
    const auto athletes = d.query("SELECT KZ57 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ56, KZ55, KZ54, KZ57", {meet});
    int bib = 0;
    // Bibs are text padded to digits: with 3, the first is 001; 1000 is longer than the width and
    // stays whole. Bibs given before are overwritten.
    for (const auto a : athletes)
        d.exec("UPDATE DAKZ15 SET KZ50 = ? WHERE KZ53 = ? AND KZ57 = ?",
               {QString::number(++bib).rightJustified(digits, QLatin1Char('0')), meet, a["KZ57"].toInt()});
    t.commit();
}

}  // namespace kz::test
