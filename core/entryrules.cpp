/*
 * Holds entries against the limits of a competition group. classLimits finds the limits by way of
 * gradeGroup; checkEntrySet judges a complete set of events and checkAddition judges events on top
 * of the stored ones, both through loadVerdict and classEntrants, returning the first breach met.
 * The checks read the data file as it stands and reserve nothing, so a check and the write it
 * allows belong in one transaction.
 */
#include "core/entryrules.h"

#include "core/meetdata.h"

#include <set>

namespace kz::entryrules {

using kz::db::Database;

QString gradeGroup(Database &d, qint64 gradeId)
{
    return d
        .query(QStringLiteral("SELECT KZ200 FROM DAKZ17 WHERE KZ201 = (SELECT KZ121 FROM DAKZ13 WHERE KZ109 = ? "
                              "ORDER BY rowid LIMIT 1) ORDER BY rowid LIMIT 1"),
               {gradeId})
        .scalar()
        .toText();
}

Limits classLimits(Database &d, int meet, qint64 gradeId, int sex)
{
    // Sex 0 borrows the limits of sex 1's group but gets group id 0, so the result does not pass
    // for that group itself. Without a group the default Limits comes back; the checks below do
    // not test for that, so the caller has to.
    const auto g = kz::meetdata::sexGroup(d, meet, gradeGroup(d, gradeId), sex == 0 ? 1 : sex);
    if (!g)
        return {};
    return {true, g->perClass, g->perAthlete, g->perEvent, g->combined, sex == 0 ? 0 : g->id};
}

namespace {

// The athletes of a class and sex the meet lists already.
qint64 classAthletes(Database &d, int meet, qint64 gradeId, int classNo, int sex)
{
    return d.query(QStringLiteral("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? AND KZ54 = ?"),
                   {meet, gradeId, classNo, sex})
        .scalar()
        .toInt();
}

}  // namespace

std::optional<QString> checkClassSize(Database &d, int meet, qint64 gradeId, int classNo, int sex, int perClass)
{
    const qint64 listed = classAthletes(d, meet, gradeId, classNo, sex);
    // The limit is the number allowed, so reaching it already refuses one more: with perClass 5, 4
    // listed pass and 5 do not.
    if (listed >= perClass)
        return additionRefusal({Breach::ClassFull, perClass, listed, 0, 0});
    return std::nullopt;
}

Verdict loadVerdict(qint64 individual, qint64 combined, const Limits &limits)
{
    // One combined event switches the athlete to the combined limit, which then covers his plain
    // events too; perAthlete is not consulted. With limits.combined 2, one combined and one plain
    // event pass, one combined and two plain make 3 and are refused.
    if (combined > 0) {
        if (individual + combined > limits.combined)
            return {Breach::Combined, limits.combined, individual + combined, 0, 0};
    } else if (individual > limits.perAthlete) {
        return {Breach::PerAthlete, limits.perAthlete, individual, 0, 0};
    }
    return {};
}

qint64 classEntrants(Database &d, int meet, const Athlete &athlete, int form, int event)
{
    if (!counts(form))
        return 0;  // teams count nowhere
    // Counted in one query: the registration window and the web server ask
    // it inside their writes.
    const QString match = form == 0 ? QStringLiteral("IFNULL(c.KZ136, 0) = ?")
                                    : QStringLiteral("c.KZ8 = ? AND IFNULL(c.KZ136, 0) = 0");
    // DISTINCT counts an athlete once however many components he is entered in, and his own id is
    // left out so that storing his entries again does not count him against himself.
    return d.query(QStringLiteral("SELECT COUNT(DISTINCT a.KZ57) FROM DAKZ15 a") + kz::meetdata::sql::entriesOfAthletes() +
                       QStringLiteral(" WHERE a.KZ53 = ? AND a.KZ56 = ? AND a.KZ55 = ? AND a.KZ54 = ? AND a.KZ57 <> ? AND ") +
                       match,
                   {meet, athlete.gradeId, athlete.classNo, athlete.sex, athlete.id, event})
        .scalar()
        .toInt();
}

Verdict checkEntrySet(Database &d, int meet, const Athlete &athlete, const std::vector<Choice> &events,
                      const Limits &limits)
{
    // Only a new athlete adds to the class size; a known one is already among those listed.
    if (athlete.id == 0) {
        const qint64 listed = classAthletes(d, meet, athlete.gradeId, athlete.classNo, athlete.sex);
        if (listed >= limits.perClass)
            return {Breach::ClassFull, limits.perClass, listed, 0, 0};
    }
    qint64 individual = 0;
    qint64 combined = 0;
    for (const Choice &e : events) {
        // The comparison adds 1 or 0, so a form other than 0 and 1 adds to neither sum.
        individual += e.form == 1;
        combined += e.form == 0;
    }
    if (const Verdict v = loadVerdict(individual, combined, limits))
        return v;
    for (const Choice &e : events) {
        if (!counts(e.form))
            continue;
        const qint64 others = classEntrants(d, meet, athlete, e.form, e.event);
        // others leaves this athlete out, hence the + 1: with perEvent 3, two others pass and
        // three are refused, with 3 reported as the count.
        if (others + 1 > limits.perEvent)
            return {Breach::PerEvent, limits.perEvent, others, e.event, e.form};
    }
    return {};
}

Verdict checkAddition(Database &d, int meet, const Athlete &athlete, const std::vector<Choice> &events,
                      const Limits &limits)
{
    qint64 individual = 0;
    qint64 combined = 0;
    for (const Choice &e : events) {
        individual += e.form == 1;
        combined += e.form == 0;
    }
    if (individual + combined == 0)
        return {};  // teams count nowhere

    // The athlete's individual entries: plain ones, and combined events
    // (each once however many components).
    qint64 n = 0;
    // The set folds components into their event: two plain entries and five components of one
    // combined event make n 2 and one combined, a load of 3 before the additions.
    std::set<int> theirCombined;
    for (const kz::meetdata::Entry &x : kz::meetdata::athleteEntries(d, meet, athlete.id)) {
        if (x.entryForm != 1)
            continue;
        if (x.combined == 0)
            ++n;
        else
            theirCombined.insert(x.combined);
    }
    // The same rule as for a whole set, with the added events.
    if (const Verdict load = loadVerdict(n + individual, static_cast<qint64>(theirCombined.size()) + combined, limits))
        return load;
    for (const Choice &e : events) {
        if (!counts(e.form))
            continue;
        const qint64 others = classEntrants(d, meet, athlete, e.form, e.event);
        if (others >= limits.perEvent)
            return {Breach::PerEvent, limits.perEvent, others, e.event, e.form};
    }
    return {};
}

QString additionRefusal(const Verdict &v)
{
    switch (v.breach) {
    case Breach::ClassFull:
        return QStringLiteral("该组只允许%1人参加比赛，已有%2人报名!").arg(v.limit).arg(v.count);
    case Breach::Combined:
        // loadVerdict's count includes the event being added, so 1 comes off to tell what he has
        // already: limit 2 and count 3 read as 2 entered. The class and event counts leave the
        // newcomer out and are printed as they are.
        return QStringLiteral("此组全能运动员限报%1项!该运动员已报%2项！").arg(v.limit).arg(v.count - 1);
    case Breach::PerAthlete:
        return QStringLiteral("此组每人限报%1项!该运动员已报%2项！").arg(v.limit).arg(v.count - 1);
    case Breach::PerEvent:
        return QStringLiteral("此项每组限报%1人!该项已经%2名运动员报名！").arg(v.limit).arg(v.count);
    case Breach::None:
        break;
    }
    return {};
}

QString classLabel(const QString &gradeName, int classCount, int classNo, const QString &unitWord)
{
    // A grade with a single class needs no number; otherwise class 3 reads as the grade name,
    // "(3)" and the unit word.
    if (classCount < 2)
        return gradeName;
    return gradeName + QLatin1Char('(') + QString::number(classNo) + QLatin1Char(')') + unitWord;
}

void saveLeaders(Database &d, int meet, qint64 gradeId, int classNo, const QString &leaders, bool addMissing)
{
    kz::db::Transaction t(d);
    // Only the first stored row of the class with KZ117 = 1 is changed, even if there are more.
    // The count of changed rows tells whether one existed, which makes the insert below depend on
    // this step; without addMissing a class that has no row stays without one.
    const int changed = d.exec(QStringLiteral("UPDATE DAKZ5 SET KZ115 = ? WHERE rowid = (SELECT rowid FROM DAKZ5 "
                                              "WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = ? AND KZ117 = 1 "
                                              "ORDER BY rowid LIMIT 1)"),
                               {leaders, meet, gradeId, classNo});
    if (changed == 0 && addMissing)
        d.exec(QStringLiteral("INSERT INTO DAKZ5(KZ117, KZ120, KZ119, KZ115, KZ118) VALUES(1, ?, ?, ?, ?)"),
               {gradeId, classNo, leaders, meet});
    t.commit();
}

// The id is not reserved: asked twice before a row is stored, it comes out the same, so ask within
// the transaction that inserts the athlete.
qint64 nextAthleteId(Database &d, int meet) { return d.nextId("DAKZ15", "KZ57", "KZ53", meet); }

}  // namespace kz::entryrules
