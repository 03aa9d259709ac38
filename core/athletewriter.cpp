/*
 * Creates, changes and deletes athletes together with their event entries and heat rows.
 * Writer::write() makes all its checks before its first write, inside one transaction, so a
 * refusal changes nothing. Work that starts from a row on screen first asks standing() whether the
 * database still holds that row, comparing id, grade, class, sex and name, because an id may occur
 * on more than one row. Deletion refuses athletes who have results and removes dependent rows
 * before the athletes themselves. Functions that change several tables rely on nested transactions
 * when they are called from one another.
 */
#include "core/athletewriter.h"

#include "core/meetdata.h"

#include <algorithm>

namespace kz::athletewriter {

using kz::db::Database;
namespace rules = kz::entryrules;

namespace {

// --- what the writer reads and writes, in one place -----------------------------------

// The men's group of a group's grade group: mixed teams compete under the
// men. 0 when there is none.
int mensGroup(Database &d, int meet, int group)
{
    const auto own = kz::meetdata::group(d, meet, group);
    if (!own)
        return 0;
    // The search uses the group's own name with sex 1, so a men's group can find itself;
    // competitionsOf() allows for that.
    const auto men = kz::meetdata::sexGroup(d, meet, own->name, 1);
    return men ? men->id : 0;
}

// Whether heats are drawn for a round of a competition.
bool heatsDrawn(Database &d, int meet, qint64 competition)
{
    // A heat row names its round but not its competition, hence the join through the rounds. One
    // row is enough for a yes.
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 h JOIN DAKZ1 r ON r.KZ72 = h.KZ35 AND r.KZ71 = h.KZ34 "
                                   "WHERE h.KZ35 = ? AND r.KZ69 = ? LIMIT 1"),
                    {meet, competition})
                .empty();
}

void insertAthlete(Database &d, int meet, const Athlete &a, qint64 id, const QString &name)
{
    d.exec(QStringLiteral("INSERT INTO DAKZ15(KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?)"),
           {name, meet, a.sex, a.classNo, a.gradeId, id});
}

// Sets a column (name KZ51, bib KZ50) of an athlete's row: the row of his
// id, class and sex, and of his name as shown where it is known.
void setRow(Database &d, int meet, const Athlete &a, const std::optional<QString> &shownName, const char *column,
            const QString &value)
{
    // By the id's index ("+" keeps SQLite off the class's, which would
    // walk the whole class for each row written).
    QString sql = QStringLiteral("UPDATE DAKZ15 SET %1 = ? WHERE KZ53 = ? AND KZ57 = ? AND +KZ56 = ? AND +KZ55 = ? "
                                 "AND +KZ54 = ?")
                      .arg(QLatin1String(column));
    // The values follow the placeholders in order, and the name goes last because its condition is
    // appended last. The column name is put into the SQL text itself, so it must be a fixed name
    // from the code, as it is in both callers.
    kz::db::Params p{value, meet, a.id, a.gradeId, a.classNo, a.sex};
    if (shownName) {
        sql += QStringLiteral(" AND +KZ51 = ?");
        p.push_back(*shownName);
    }
    d.exec(sql, p);
}

void clearEntries(Database &d, int meet, qint64 athlete)
{
    d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ84 = ?"), {meet, athlete});
}

void insertEntry(Database &d, int meet, qint64 athlete, qint64 competition)
{
    d.exec(QStringLiteral("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)"), {competition, meet, athlete});
}

// The first entry row of an athlete in a competition; null when none.
kz::db::Value entryRow(Database &d, int meet, qint64 athlete, qint64 competition)
{
    // The rowid is returned rather than a yes or no so that deleteEntryRow() can remove exactly
    // this row and leave a duplicate entry standing.
    return d.query(QStringLiteral("SELECT rowid FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? AND KZ84 = ? ORDER BY rowid LIMIT 1"),
                   {meet, competition, athlete})
        .scalar();
}

void deleteEntryRow(Database &d, const kz::db::Value &row)
{
    d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE rowid = ?"), {row});
}

// Whether a class has an athlete of that name and sex (the athlete's
// grade, class and sex); a known athlete's own row does not count.
bool nameTaken(Database &d, int meet, const Athlete &a, const QString &name)
{
    // A new athlete has id 0, so the last condition excludes nobody as long as real ids start
    // above 0. For a known athlete it lets him keep his present name.
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? AND KZ54 = ? "
                                   "AND KZ51 = ? AND KZ57 <> ? LIMIT 1"),
                    {meet, a.gradeId, a.classNo, a.sex, name, a.id})
                .empty();
}

// --- the rule ----------------------------------------------------------------------------

// A plain event (individual, team, mixed team) must have its competition
// in a group; a combined event may lack components there, and a row of no
// shape stands for none.
bool plainForm(int form) { return form >= 1 && form <= 3; }

}  // namespace

// Turns a choice into the competitions to enter. Form 0, a combined event, can give several, one
// for each component the group holds; forms 1 to 3 give one at most; any other form gives none. An
// empty list is no error here, and Writer::write() decides what it means.
std::vector<qint64> competitionsOf(Database &d, int meet, int group, const Choice &choice)
{
    namespace md = kz::meetdata;
    switch (choice.form) {
    case 0: {
        const std::vector<int> components = md::componentCompetitions(d, meet, group, choice.event);
        return std::vector<qint64>(components.begin(), components.end());
    }
    case 1:
    case 2:
    case 3: {
        if (const int own = md::plainCompetition(d, meet, group, choice.event))
            return {own};
        // Only a mixed team falls back on the men's group. If the group is itself the men's, the
        // lookup above has already failed there and is not repeated.
        if (choice.form != 3)
            return {};
        const int men = mensGroup(d, meet, group);
        if (men == 0 || men == group)
            return {};
        if (const int theirs = md::plainCompetition(d, meet, men, choice.event))
            return {theirs};
        return {};
    }
    default:
        return {};
    }
}

// Nothing means that no row has this id in this grade, class and sex; a row with an empty name
// still returns a text. Callers that only need to know whether he exists must therefore test the
// optional, not the text.
std::optional<QString> classAthleteName(Database &d, int meet, const Athlete &a)
{
    const auto rows = d.query(QStringLiteral("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ? AND KZ56 = ? "
                                             "AND KZ55 = ? AND KZ54 = ? LIMIT 1"),
                              {meet, a.id, a.gradeId, a.classNo, a.sex});
    if (rows.empty())
        return std::nullopt;
    return rows.scalar().toText();
}

std::vector<Shown> rowsOf(Database &d, int meet, qint64 id)
{
    std::vector<Shown> out;
    for (const auto r : d.query(QStringLiteral("SELECT KZ56, KZ55, KZ54, KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ? "
                                               "ORDER BY rowid"),
                                {meet, id}))
        out.push_back({{id, r["KZ56"].toInt(), static_cast<int>(r["KZ55"].toInt()), static_cast<int>(r["KZ54"].toInt())},
                       r["KZ51"].toText()});
    return out;
}

std::vector<Shown> namesakes(Database &d, int meet, const Shown &shown)
{
    std::vector<Shown> out;
    // Without a name there is nothing to recognise him by, and the query would match every unnamed
    // athlete of the class.
    if (shown.name.isEmpty())
        return out;
    const Athlete &a = shown.athlete;
    for (const auto r : d.query(QStringLiteral("SELECT KZ57 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? "
                                               "AND KZ54 = ? AND KZ51 = ? AND KZ57 <> ? ORDER BY KZ57, rowid"),
                                {meet, a.gradeId, a.classNo, a.sex, shown.name, a.id}))
        out.push_back({{r["KZ57"].toInt(), a.gradeId, a.classNo, a.sex}, shown.name});
    return out;
}

// MAX over a meet without athletes is NULL, not a number; cameAfter() accepts a highest id of 0 or
// less for such a case.
qint64 highestId(Database &d, int meet)
{
    return d.query(QStringLiteral("SELECT MAX(KZ57) FROM DAKZ15 WHERE KZ53 = ?"), {meet}).scalar().toInt();
}

// Builds the test for athletes added since highestId() was taken. With a highest id of 40, a row
// with id 41 came after and one with id 40 did not. For 0 or less it returns an empty function,
// which standingByMatch() reads as "do not look for a successor".
CameAfter cameAfter(qint64 highest)
{
    if (highest <= 0)
        return {};
    return [highest](const Shown &row) { return row.athlete.id > highest; };
}

// Sorts a remembered row into one of four states. If the id still exists, one matching row makes
// it Same, otherwise it is Other. If the id is gone, a namesake in the same class and sex that
// passes after makes it Again, for instance when a list was imported anew under new ids; without
// one, or without the test, it is Gone.
Standing standingByMatch(Database &d, int meet, const Shown &shown,
                         const std::function<bool(const Shown &row)> &asShown, const CameAfter &after)
{
    const std::vector<Shown> rows = rowsOf(d, meet, shown.athlete.id);
    if (rows.empty()) {
        if (!after)
            return Standing::Gone;
        const std::vector<Shown> same = namesakes(d, meet, shown);
        return std::any_of(same.begin(), same.end(), after) ? Standing::Again : Standing::Gone;
    }
    return std::any_of(rows.begin(), rows.end(), asShown) ? Standing::Same : Standing::Other;
}

bool isAsShown(const Shown &row, const Shown &shown)
{
    return row.athlete.id == shown.athlete.id && row.athlete.gradeId == shown.athlete.gradeId &&
           row.athlete.classNo == shown.athlete.classNo && row.athlete.sex == shown.athlete.sex && row.name == shown.name;
}

Standing standing(Database &d, int meet, const Shown &shown, const CameAfter &after)
{
    return standingByMatch(d, meet, shown, [&shown](const Shown &row) { return isAsShown(row, shown); }, after);
}

// Remembers the result for each group, form and event, so writing many athletes with one Writer
// looks each up once. Empty results are kept too, so a competition created after the first lookup
// is not noticed through this cache.
const std::vector<qint64> &Writer::competitions(int group, const Choice &choice)
{
    const auto key = std::make_pair(group, std::make_pair(choice.form, choice.event));
    auto it = found_.find(key);
    if (it == found_.end())
        it = found_.emplace(key, competitionsOf(d_, meet_, group, choice)).first;
    return it->second;
}

// Checks in a fixed order and returns the first refusal, then writes the athlete's row and after
// it his entries. Every return before the commit leaves the transaction uncommitted. The id in the
// outcome is the given one, or the newly assigned one for a new athlete.
Outcome Writer::write(const Change &c, Progress *progress)
{
    Progress local;
    Progress &at = progress ? *progress : local;
    // Set before the work of each step, so if a database call throws, the caller's Progress still
    // names the step and the choice that failed.
    const auto step = [&at](Step s, std::size_t choice = 0) { at = {s, choice}; };
    Outcome out;
    out.id = c.athlete.id;
    const auto refuse = [&out](Refusal r) {
        out.refusal = r;
        return out;
    };
    const bool known = c.athlete.id != 0;

    step(Step::Begin);
    kz::db::Transaction t(d_);
    // Asked inside the transaction, so that the answer and the writes that depend on it belong
    // together.
    if (c.closed && c.closed())
        return refuse(Refusal::Closed);

    step(Step::Athlete);
    if (known && c.knownInClass && !classAthleteName(d_, meet_, c.athlete))
        return refuse(Refusal::NotInClass);
    if (known && c.shownName) {
        out.standing = standing(d_, meet_, {c.athlete, *c.shownName});
        if (out.standing != Standing::Same)
            return refuse(Refusal::NotAsShown);
    }
    // For a known athlete an empty name means that the name stays, so there is nothing to check. A
    // new athlete is checked even with an empty name.
    if (c.uniqueName && (!known || !c.name.isEmpty()) && nameTaken(d_, meet_, c.athlete, c.name))
        return refuse(Refusal::NameTaken);

    // Each chosen event's competitions, before anything is counted: an
    // event the group does not hold cannot be entered at all.
    std::vector<std::vector<qint64>> targets;
    bool any = false;
    if (!c.choices.empty()) {
        int group = c.group;
        if (group == 0)
            group = rules::classLimits(d_, meet_, c.athlete.gradeId, c.athlete.sex).groupId;
        for (std::size_t i = 0; i < c.choices.size(); ++i) {
            step(Step::Competitions, i);
            // An empty list is pushed as well, which keeps targets[i] in step with c.choices[i];
            // the entry loop below reports its progress by that index.
            targets.push_back(group == 0 ? std::vector<qint64>{} : competitions(group, c.choices[i]));
            // A plain event without a competition is refused whatever skipEmpty says. A combined
            // event without components passes only with skipEmpty, and the choice that failed is
            // reported.
            if (targets.back().empty() && (plainForm(c.choices[i].form) || !c.skipEmpty)) {
                out.choice = i;
                return refuse(Refusal::NoCompetition);
            }
            any = any || !targets.back().empty();
        }
    }

    step(Step::Limits);
    // Removing entries cannot exceed a limit and skips the check. Replace is judged as a complete
    // set because the old entries are about to be deleted, Add as an addition.
    if (c.limits.found && c.entries != Entries::Remove) {
        out.verdict = c.entries == Entries::Replace
                          ? rules::checkEntrySet(d_, meet_, c.athlete, c.choices, c.limits)
                          : rules::checkAddition(d_, meet_, c.athlete, c.choices, c.limits);
        if (out.verdict)
            return refuse(Refusal::Limits);
    }
    // Some empty choices are tolerated, but if all of them are empty the call is refused instead
    // of reporting success for nothing.
    if (c.skipEmpty && !c.choices.empty() && !any)
        return refuse(Refusal::NothingEntered);
    // This applies to removals too: one drawn heat in one of the competitions refuses the whole
    // change.
    if (c.heatsRefuse)
        for (const auto &competitions : targets)
            for (const qint64 competition : competitions)
                if (heatsDrawn(d_, meet_, competition))
                    return refuse(Refusal::HeatsDrawn);

    if (!known) {
        step(Step::NewId);
        // The id is taken in the same transaction that inserts the row, and only after all checks,
        // so a refusal uses up no id.
        out.id = rules::nextAthleteId(d_, meet_);
        step(Step::AthleteRow);
        insertAthlete(d_, meet_, c.athlete, out.id, c.name);
    } else if (!c.name.isEmpty()) {
        step(Step::AthleteRow);
        setRow(d_, meet_, c.athlete, c.shownName, "KZ51", c.name);
    }
    // Replace clears the entries even when no events are chosen, which leaves the athlete entered
    // in nothing.
    if (c.entries == Entries::Replace) {
        step(Step::AthleteRow);
        clearEntries(d_, meet_, out.id);
    }
    std::vector<qint64> entered;  // Replace: each competition once
    for (std::size_t i = 0; i < targets.size(); ++i) {
        step(Step::Entries, i);
        for (const qint64 competition : targets[i]) {
            switch (c.entries) {
            case Entries::Replace:
                // Two choices can lead to the same competition, and the second must not add
                // another row. The continue goes on with the next competition of the loop, not
                // with the code after the switch.
                if (std::find(entered.begin(), entered.end(), competition) != entered.end())
                    continue;
                entered.push_back(competition);
                insertEntry(d_, meet_, out.id, competition);
                break;
            case Entries::Add:
                // An existing entry is kept as it is, so adding the same event twice leaves one
                // row.
                if (entryRow(d_, meet_, out.id, competition).isNull())
                    insertEntry(d_, meet_, out.id, competition);
                break;
            case Entries::Remove:
                // Removes the oldest matching row only, and an athlete who is not entered is
                // passed over without a refusal.
                if (const kz::db::Value row = entryRow(d_, meet_, out.id, competition); !row.isNull())
                    deleteEntryRow(d_, row);
                break;
            }
        }
    }
    step(Step::Commit);
    t.commit();
    return out;
}

Outcome write(Database &d, int meet, const Change &change, Progress *progress)
{
    return Writer(d, meet).write(change, progress);
}

// Goes through write() with no choices, so the limits and heats settings stay at their defaults
// and only the name can change. The shown name is passed on, so a row altered in the meantime
// gives NotAsShown. An empty name leaves the old one in place.
Outcome rename(Database &d, int meet, const Shown &shown, const QString &name, bool uniqueName,
               const std::function<bool()> &closed)
{
    Change change;
    change.athlete = shown.athlete;
    change.name = name;
    change.entries = Entries::Add;  // no events: his entries stay
    change.shownName = shown.name;
    change.uniqueName = uniqueName;
    change.closed = closed;
    return write(d, meet, change);
}

Standing setBib(Database &d, int meet, const Shown &shown, const QString &bib)
{
    // The check and the write in one transaction; within the caller's no
    // savepoint is needed (one statement writes), and the numbering writes
    // thousands.
    std::optional<kz::db::Transaction> t;
    // With a transaction already open, the bib becomes final only when the caller commits;
    // otherwise this function commits its own.
    if (!d.inTransaction())
        t.emplace(d);
    const Standing now = standing(d, meet, shown);
    if (now != Standing::Same)
        return now;
    setRow(d, meet, shown.athlete, shown.name, "KZ50", bib);
    if (t)
        t->commit();
    return now;
}

Removal Removal::shown(const Shown &athlete, CameAfter after)
{
    Removal r;
    r.scope = Scope::Shown;
    r.which = athlete.athlete;
    r.name = athlete.name;
    r.after = std::move(after);
    return r;
}

// Sex and name are left unset because deleteAthletes() does not use them for this scope: boys and
// girls of the class go together.
Removal Removal::wholeClass(qint64 gradeId, int classNo)
{
    Removal r;
    r.scope = Scope::WholeClass;
    r.which.gradeId = gradeId;
    r.which.classNo = classNo;
    return r;
}

namespace {

// Whether one of the athletes an id list names (ids: "(?)" or a subquery;
// params: the meet, then what ids takes) has a result in a heat row.
bool resultAmong(Database &d, const QString &ids, const kz::db::Params &params)
{
    // The text of ids becomes part of the SQL, so its placeholders must match the values that
    // follow the meet in params.
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ36 IS NOT NULL AND KZ32 IN ") + ids +
                        QStringLiteral(" LIMIT 1"),
                    params)
                .empty();
}

}  // namespace

bool hasResult(Database &d, int meet, qint64 athlete) { return resultAmong(d, QStringLiteral("(?)"), {meet, athlete}); }

Removed deleteAthletes(Database &d, int meet, const Removal &removal)
{
    const Athlete &a = removal.which;
    // The athletes' rows, and the ids their entries and heat rows name.
    QString rows;
    kz::db::Params rowParams{meet};
    QString ids;
    kz::db::Params idParams;
    switch (removal.scope) {
    case Removal::Scope::Shown:
        rows = QStringLiteral("KZ53 = ? AND KZ57 = ? AND KZ56 = ? AND KZ55 = ? AND KZ54 = ? AND KZ51 = ?");
        rowParams.insert(rowParams.end(), {a.id, a.gradeId, a.classNo, a.sex, removal.name});
        ids = QStringLiteral("(?)");
        idParams = {a.id};
        break;
    case Removal::Scope::WholeClass:
        rows = QStringLiteral("KZ53 = ? AND KZ56 = ? AND KZ55 = ?");
        rowParams.insert(rowParams.end(), {a.gradeId, a.classNo});
        // The subquery carries the same condition as rows, so it needs the meet again. The list
        // named therefore holds meet, meet, grade, class: the first for the outer statement, the
        // other three for the subquery.
        ids = QStringLiteral("(SELECT KZ57 FROM DAKZ15 WHERE ") + rows + QLatin1Char(')');
        idParams = rowParams;
        break;
    }
    kz::db::Params named{meet};
    named.insert(named.end(), idParams.begin(), idParams.end());

    kz::db::Transaction t(d);
    // A whole class has no single remembered row to compare, so only the Shown scope is checked
    // for changes.
    if (removal.scope == Removal::Scope::Shown)
        switch (standing(d, meet, {a, removal.name}, removal.after)) {
        case Standing::Same:
            break;
        case Standing::Gone:
            return Removed::NotThere;
        case Standing::Again:
            return Removed::Again;
        case Standing::Other:
            return Removed::Changed;
        }
    // For a class, one athlete with a result keeps everybody: nothing is deleted.
    if (resultAmong(d, ids, named))
        return Removed::HasResult;
    // The athletes' rows must go last. For a whole class the ids come from a subquery on DAKZ15,
    // which would find nobody once those rows were deleted, and the heat rows and entries would
    // stay behind.
    d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ32 IN ") + ids, named);
    d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ84 IN ") + ids, named);
    d.exec(QStringLiteral("DELETE FROM DAKZ15 WHERE ") + rows, rowParams);
    t.commit();
    return Removed::Done;
}

void deleteCompetition(Database &d, int meet, int competition)
{
    kz::db::Transaction t(d);
    // The heat rows go first because their rounds are looked up in DAKZ1, which the next statement
    // empties for this competition. The numbered placeholders let the meet be bound once and used
    // twice.
    d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ?1 AND KZ34 IN"
                          " (SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ?1 AND KZ69 = ?2)"),
           {meet, competition});
    d.exec(QStringLiteral("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?"), {meet, competition});
    d.exec(QStringLiteral("DELETE FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?"), {meet, competition});
    d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ?"), {meet, competition});
    t.commit();
}

void deleteCombined(Database &d, int meet, int group, int combined)
{
    // The outer transaction holds the components together: deleteCompetition() commits its own
    // part each time, but a failure halfway must undo the components already deleted.
    kz::db::Transaction t(d);
    for (const int component : kz::meetdata::componentCompetitions(d, meet, group, combined))
        deleteCompetition(d, meet, component);
    t.commit();
}

}  // namespace kz::athletewriter
