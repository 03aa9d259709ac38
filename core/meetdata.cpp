/*
 * Reads a meet's tables through SQL put together from shared fragments and turns the rows into
 * plain structs. The sql functions supply the joins, the column constants name what to select, and
 * the ...Where helpers add a caller's condition, run the query and hand each row as Cells to small
 * converters such as eventOf and athleteFrom. The public functions mostly choose a condition, an
 * order and whether one row or a list comes back. Fragments depend on aliases joined before them,
 * and converters on columns the query selected, so a change to one side must be matched on the
 * other. Nothing is kept between calls.
 */
#include "core/meetdata.h"

#include <tuple>

namespace kz::meetdata {

using kz::db::Database;
using kz::db::Row;

namespace {

// The first stored row of an id: the one rule every join follows. Rows x of
// table match condition, which may name an outer row. (The first row by
// order and limit, not by MIN(): SQLite then stops at the first index
// entry, which the web pages' load feels.)
QString firstRowOf(const char *table, const QString &condition)
{
    // The subquery gives a single rowid, or Null when no row matches. A comparison with Null is
    // not true, so an inner join then drops the outer row and a left join fills its columns with
    // Null. The condition must qualify inner columns with x and outer ones with their own alias.
    return QStringLiteral("(SELECT x.rowid FROM %1 x WHERE %2 ORDER BY x.rowid LIMIT 1)")
        .arg(QLatin1String(table), condition);
}

// Joining on one rowid adds at most one row per outer row, so a duplicated id cannot multiply the
// results. The text starts with a space so that fragments can be strung together directly.
QString firstRowJoin(const char *join, const char *alias, const char *table, const QString &condition)
{
    return QStringLiteral(" %1 %2 %3 ON %3.rowid = ").arg(QLatin1String(join), QLatin1String(table), QLatin1String(alias)) +
           firstRowOf(table, condition);
}

}  // namespace

namespace sql {

// An inner join: an outer row whose competition is missing disappears. For "r.KZ72" and "r.KZ69"
// the subquery's condition becomes x.KZ3 = r.KZ72 AND x.KZ9 = r.KZ69. The alias is fixed as c, so
// a query can take this fragment once.
QString competitionOf(const char *meet, const char *id)
{
    return firstRowJoin("JOIN", "c", "DAKZ16",
                    QStringLiteral("x.KZ3 = %1 AND x.KZ9 = %2").arg(QLatin1String(meet), QLatin1String(id)));
}

QString roundCompetition() { return competitionOf("r.KZ72", "r.KZ69"); }

// Reads c, so it must follow the table or join that brings in c.
QString competitionGroup()
{
    return firstRowJoin("LEFT JOIN", "g", "DAKZ6", QStringLiteral("x.KZ99 = c.KZ3 AND x.KZ100 = c.KZ11"));
}

// Also needs c before it, and must itself stand before eventCatalogue, which reads e.
QString competitionEvent()
{
    return firstRowJoin("LEFT JOIN", "e", "DAKZ2", QStringLiteral("x.KZ44 = c.KZ3 AND x.KZ45 = c.KZ8"));
}

// The link is the event's name, not an id. Where e is missing its name is Null and matches
// nothing, so k is then Null as well.
QString eventCatalogue() { return firstRowJoin("LEFT JOIN", "k", "DAKZ8", QStringLiteral("x.KZ88 = e.KZ43")); }

// SQLite does not reorder tables around a CROSS JOIN, which keeps a as the outer loop; a plain
// JOIN would leave that choice to the planner. The ON condition still limits d to the athlete's
// own entries.
QString entriesOfAthletes()
{
    // The athletes first, then their entries: never every entry of the meet
    // (the web server and the registration window ask inside their writes).
    return QStringLiteral(" CROSS JOIN DAKZ3 d ON d.KZ83 = a.KZ53 AND d.KZ84 = a.KZ57") + competitionOf("d.KZ83", "d.KZ82");
}

QString athleteOf(const char *meet, const char *id, bool left)
{
    return firstRowJoin(left ? "LEFT JOIN" : "JOIN", "a", "DAKZ15",
                        QStringLiteral("x.KZ53 = %1 AND x.KZ57 = %2").arg(QLatin1String(meet), QLatin1String(id)));
}

// Needs a before it. After a left-joined athlete, left must be true here too: a missing athlete
// has a Null grade id, and an inner join would drop the very row the first join kept.
QString athleteGrade(bool left)
{
    return firstRowJoin(left ? "LEFT JOIN" : "JOIN", "gr", "DAKZ13", QStringLiteral("x.KZ109 = a.KZ56"));
}

}  // namespace sql

namespace {

using namespace sql;

// The converters find columns by name without the table alias, so a KZ name may occur once in a
// query's select list. The rowids carry names of their own (k_at, e_at, g_at) because they tell
// whether a left join found its row.
const char *const catalogueColumns =
    "k.rowid AS k_at, k.KZ91, k.KZ86, k.KZ87, k.KZ85, k.KZ89, k.KZ92, k.KZ93, k.KZ94, k.KZ95, k.KZ139, k.KZ140";
const char *const eventColumns = "e.rowid AS e_at, e.KZ45, e.KZ43, e.KZ42, e.KZ137";
const char *const groupColumns =
    "g.rowid AS g_at, g.KZ100, g.KZ96, g.KZ105, g.KZ106, g.KZ102, g.KZ97, g.KZ138, g.KZ101, g.KZ104";
const char *const competitionColumns = "c.KZ9, c.KZ8, c.KZ11, c.KZ136, c.KZ1, c.KZ2, c.KZ4, c.KZ5, c.KZ6, c.KZ7, c.KZ10";
const char *const roundColumns = "r.KZ71, r.KZ69, r.KZ70, r.KZ73, r.KZ74, r.KZ75, r.KZ76";
// Takes columns from both a and gr, so a query using it needs the athlete and the grade joined.
const char *const athleteColumns = "a.KZ57, a.KZ50, a.KZ51, a.KZ54, a.KZ55, a.KZ56, gr.KZ107, gr.KZ113, gr.KZ110, gr.KZ111";

// Ends before FROM. The caller must add a source for c and then the joins for g, e and k, since
// columns of all four are selected.
QString competitionSelect()
{
    return QStringLiteral("SELECT ") + QLatin1String(competitionColumns) + QStringLiteral(", ") +
           QLatin1String(groupColumns) + QStringLiteral(", ") + QLatin1String(eventColumns) + QStringLiteral(", ") +
           QLatin1String(catalogueColumns);
}

// Rounds r with their competition c and its facts.
QString roundSelect()
{
    // The order of the joins matters: c is found through r, g and e through c, and k through e.
    return competitionSelect() + QStringLiteral(", ") + QLatin1String(roundColumns) + QStringLiteral(" FROM DAKZ1 r") +
           roundCompetition() + competitionGroup() + competitionEvent() + eventCatalogue();
}

// The cells of a row by column name, each name looked up once per result:
// the lists read many rows of many columns.
class Positions {
public:
    // Keeps a reference, so the result must outlive this object. The positions belong to that
    // result's column layout; another query needs its own Positions.
    explicit Positions(const kz::db::Result &result) : result_(result) {}
    int of(const char *column)
    {
        // This compares addresses, not text, which is cheap but means callers should pass string
        // literals. The same name at another address costs one more lookup and gives the same
        // position; a reused buffer with changed text would give a wrong one.
        for (const auto &[name, at] : known_)
            if (name == column)
                return at;
        const int at = result_.columnIndex(QLatin1String(column));
        known_.emplace_back(column, at);
        return at;
    }

private:
    const kz::db::Result &result_;
    std::vector<std::pair<const char *, int>> known_;
};

// A short-lived view of one row. All rows of a result share one Positions, and reading through a
// const Cells can still add to it because the member is a reference.
struct Cells {
    Row row;
    Positions &positions;
    const kz::db::Value &operator[](const char *column) const { return row.at(positions.of(column)); }
};

int intOf(const Cells &row, const char *column) { return static_cast<int>(row[column].toInt()); }

std::optional<CatalogueEvent> catalogueOf(const Cells &row)
{
    // A stored row has a rowid, so Null here can only mean that the left join found no row.
    // Testing a data column instead would confuse a missing row with a Null value in an existing
    // one.
    if (row["k_at"].isNull())
        return std::nullopt;
    CatalogueEvent k;
    k.id = intOf(row, "KZ91");
    k.kind = intOf(row, "KZ86");
    k.entryForm = intOf(row, "KZ87");
    k.sortDirection = intOf(row, "KZ85");
    k.tieRule = row["KZ89"];
    k.venue = intOf(row, "KZ92");
    k.unit = row["KZ93"].toText();
    k.layout = intOf(row, "KZ94");
    k.heatRule = intOf(row, "KZ95");
    k.menFormula = row["KZ139"].toText();
    k.womenFormula = row["KZ140"].toText();
    return k;
}

// Builds the catalogue part from the same row, so a query read with this must select
// catalogueColumns as well as eventColumns.
std::optional<Event> eventOf(const Cells &row)
{
    if (row["e_at"].isNull())
        return std::nullopt;
    Event e;
    e.id = intOf(row, "KZ45");
    e.name = row["KZ43"].toText();
    e.heatSize = row["KZ42"].toText();
    e.componentOnly = row["KZ137"].toInt() != 0;
    e.catalogue = catalogueOf(row);
    return e;
}

std::optional<Group> groupOf(const Cells &row)
{
    if (row["g_at"].isNull())
        return std::nullopt;
    Group g;
    g.id = intOf(row, "KZ100");
    g.name = row["KZ96"].toText();
    g.sex = intOf(row, "KZ105");
    g.perClass = intOf(row, "KZ106");
    g.perAthlete = intOf(row, "KZ102");
    g.perEvent = intOf(row, "KZ97");
    g.combined = intOf(row, "KZ138");
    g.equalBonus = row["KZ101"];
    g.breakBonus = row["KZ104"];
    return g;
}

// Takes the base type so that RoundFacts, which derives from it, can be filled the same way. It
// does not test whether c is there: its callers read from DAKZ16 or inner join it.
void fillCompetition(CompetitionFacts &f, const Cells &row)
{
    Competition &c = f.competition;
    c.id = intOf(row, "KZ9");
    c.event = intOf(row, "KZ8");
    c.group = intOf(row, "KZ11");
    c.combined = intOf(row, "KZ136");
    c.preliminaries = row["KZ1"].toText();
    c.multiplier = row["KZ2"].toText();
    c.places = row["KZ4"].toText();
    c.oneFewer = row["KZ5"].toText();
    c.heatSize = row["KZ6"].toText();
    c.scoring = row["KZ7"].toText();
    c.qualifiers = row["KZ10"].toText();
    f.group = groupOf(row);
    f.event = eventOf(row);
}

// Uses only columns of r, so it serves both the queries that join the competition and
// competitionRounds, which does not.
Round roundOf(const Cells &row)
{
    Round r;
    r.id = intOf(row, "KZ71");
    r.competition = intOf(row, "KZ69");
    r.start = row["KZ70"].toText();
    r.qualifiers = row["KZ73"].toText();
    r.session = intOf(row, "KZ74");
    r.entrants = row["KZ75"].toText();
    r.type = intOf(row, "KZ76");
    return r;
}

RoundFacts roundFactsOf(const Cells &row)
{
    RoundFacts f;
    fillCompetition(f, row);
    f.round = roundOf(row);
    return f;
}

// The condition is SQL text that may name r, c, g, e or k; values belong in params, in the order
// of the question marks. A round without its competition is already gone through the inner join.
std::vector<RoundFacts> roundsWhere(Database &d, const QString &where, const kz::db::Params &params)
{
    std::vector<RoundFacts> out;
    const auto rows = d.query(roundSelect() + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY r.rowid"),
                              params);
    out.reserve(rows.size());
    Positions at(rows);
    for (const auto row : rows)
        out.push_back(roundFactsOf({row, at}));
    return out;
}

// Here c is the table read from, not a first-row join, so a condition on meet and id alone could
// return several rows. A caller that wants one row narrows by rowid, as competitionFacts does.
std::vector<CompetitionFacts> competitionsWhere(Database &d, const QString &where, const kz::db::Params &params)
{
    std::vector<CompetitionFacts> out;
    const auto rows = d.query(competitionSelect() + QStringLiteral(" FROM DAKZ16 c") + competitionGroup() +
                                  competitionEvent() + eventCatalogue() +
                                  QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY c.rowid"),
                              params);
    out.reserve(rows.size());
    Positions at(rows);
    for (const auto row : rows) {
        CompetitionFacts f;
        fillCompetition(f, {row, at});
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<Event> eventsWhere(Database &d, const QString &where, const kz::db::Params &params)
{
    std::vector<Event> out;
    const auto rows = d.query(QStringLiteral("SELECT ") + QLatin1String(eventColumns) + QStringLiteral(", ") +
                                  QLatin1String(catalogueColumns) + QStringLiteral(" FROM DAKZ2 e") + eventCatalogue() +
                                  QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY e.rowid"),
                              params);
    out.reserve(rows.size());
    Positions at(rows);
    // eventOf can be dereferenced unchecked because e is the table read from, so e_at is not Null.
    // Only the catalogue part may be missing.
    for (const auto row : rows)
        out.push_back(*eventOf({row, at}));
    return out;
}

// Entries d (from: the tables they are read from, with the competition c)
// with its meet event e and catalogue event k.
std::vector<Entry> entriesWhere(Database &d, const QString &from, const QString &where, const kz::db::Params &params,
                                bool withSex)
{
    // The from text must bring in d and c, because the event join reads c. With withSex it must
    // bring in a too, or a.KZ54 names no table.
    const QString sql = QStringLiteral("SELECT d.KZ84, d.KZ82, c.KZ8, c.KZ136, k.rowid AS k_at, k.KZ87") +
                        (withSex ? QStringLiteral(", a.KZ54") : QString()) + from + competitionEvent() +
                        eventCatalogue() + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY d.rowid");
    std::vector<Entry> out;
    const auto rows = d.query(sql, params);
    Positions at(rows);
    for (const auto r : rows) {
        const Cells row{r, at};
        Entry e;
        e.athlete = intOf(row, "KZ84");
        e.sex = withSex ? intOf(row, "KZ54") : 0;
        e.competition = intOf(row, "KZ82");
        e.event = intOf(row, "KZ8");
        e.combined = intOf(row, "KZ136");
        // Leaves entryForm empty when the catalogue event is missing, which keeps that case apart
        // from a stored form of 0.
        if (!row["k_at"].isNull())
            e.entryForm = intOf(row, "KZ87");
        out.push_back(e);
    }
    return out;
}

// The grade id comes from the athlete's own row and the other grade fields from gr. With a
// left-joined grade the id therefore survives even when the grade's row is gone.
Athlete athleteFrom(const Cells &row)
{
    Athlete a;
    a.id = row["KZ57"].toInt();
    a.bib = row["KZ50"].toText();
    a.name = row["KZ51"].toText();
    a.sex = intOf(row, "KZ54");
    a.classNo = intOf(row, "KZ55");
    a.grade.id = row["KZ56"].toInt();
    a.grade.name = row["KZ107"].toText();
    a.grade.shortName = row["KZ113"].toText();
    a.grade.unit = row["KZ110"].toText();
    a.grade.classes = intOf(row, "KZ111");
    return a;
}

// Both where and order are put into the SQL as they stand, so they may name h, a and gr. Athlete
// and grade are inner joins here, and a heat row lacking either is left out.
std::vector<HeatRow> heatRowsWhere(Database &d, const QString &where, const QString &order, const kz::db::Params &params)
{
    const auto rows = d.query(QStringLiteral("SELECT h.rowid AS h_at, h.KZ34, h.KZ30, h.KZ37, h.KZ36, h.KZ33, h.KZ31, "
                                             "h.KZ29, h.KZ38, ") +
                                  QLatin1String(athleteColumns) + QStringLiteral(" FROM DAKZ4 h") +
                                  athleteOf("h.KZ35", "h.KZ32") + athleteGrade() + QStringLiteral(" WHERE ") + where +
                                  QStringLiteral(" ORDER BY ") + order,
                              params);
    std::vector<HeatRow> out;
    out.reserve(rows.size());
    Positions at(rows);
    for (const auto r : rows) {
        const Cells row{r, at};
        HeatRow h;
        h.row = row["h_at"].toInt();
        h.round = intOf(row, "KZ34");
        h.heat = intOf(row, "KZ30");
        h.lane = row["KZ37"];
        h.result = row["KZ36"];
        h.mark = row["KZ33"];
        h.place = row["KZ31"];
        h.points = row["KZ29"];
        h.recordFlag = row["KZ38"];
        h.athlete = athleteFrom(row);
        out.push_back(std::move(h));
    }
    return out;
}

// No other table is joined, so the condition may name g alone. Ordering by rowid before the limit
// is what makes the first stored row win.
std::optional<Group> firstGroupWhere(Database &d, const QString &where, const kz::db::Params &params)
{
    const auto rows = d.query(QStringLiteral("SELECT ") + QLatin1String(groupColumns) + QStringLiteral(" FROM DAKZ6 g WHERE ") +
                                  where + QStringLiteral(" ORDER BY g.rowid LIMIT 1"),
                              params);
    if (rows.empty())
        return std::nullopt;
    Positions at(rows);
    return groupOf({rows[0], at});
}

}  // namespace

std::optional<CatalogueEvent> catalogueEvent(Database &d, const QString &name)
{
    const auto rows = d.query(QStringLiteral("SELECT ") + QLatin1String(catalogueColumns) +
                                  QStringLiteral(" FROM DAKZ8 k WHERE k.KZ88 = ? ORDER BY k.rowid LIMIT 1"),
                              {name});
    if (rows.empty())
        return std::nullopt;
    Positions at(rows);
    return catalogueOf({rows[0], at});
}

std::vector<Event> meetEvents(Database &d, int meet) { return eventsWhere(d, QStringLiteral("e.KZ44 = ?"), {meet}); }

std::optional<Event> meetEvent(Database &d, int meet, int id)
{
    // Comparing rowid with the first-row subquery leaves at most one event while reusing the list
    // reader. The two question marks sit inside the subquery and take meet, then id; without a
    // match the subquery is Null and the list is empty.
    auto found = eventsWhere(
        d, QStringLiteral("e.rowid = ") + firstRowOf("DAKZ2", QStringLiteral("x.KZ44 = ? AND x.KZ45 = ?")), {meet, id});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// The pointer refers into the caller's vector and is valid only while that vector lives and is not
// changed.
const Event *findEvent(const std::vector<Event> &events, int id)
{
    for (const Event &e : events)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The test on k.KZ86 also removes events without a catalogue event, since their left-joined
// columns are Null and Null = 3 is not true.
std::vector<Event> combinedEvents(Database &d, int meet)
{
    return eventsWhere(d, QStringLiteral("e.KZ44 = ? AND k.KZ86 = 3"), {meet});
}

std::optional<Group> group(Database &d, int meet, int id)
{
    return firstGroupWhere(d, QStringLiteral("g.KZ99 = ? AND g.KZ100 = ?"), {meet, id});
}

std::optional<Group> sexGroup(Database &d, int meet, const QString &gradeGroup, int sex)
{
    return firstGroupWhere(d, QStringLiteral("g.KZ99 = ? AND g.KZ96 = ? AND g.KZ105 = ?"), {meet, gradeGroup, sex});
}

std::optional<CompetitionFacts> competitionFacts(Database &d, int meet, int id)
{
    auto found = competitionsWhere(
        d, QStringLiteral("c.rowid = ") + firstRowOf("DAKZ16", QStringLiteral("x.KZ3 = ? AND x.KZ9 = ?")), {meet, id});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<CompetitionFacts> meetCompetitions(Database &d, int meet)
{
    return competitionsWhere(d, QStringLiteral("c.KZ3 = ?"), {meet});
}

// Dereferences event and catalogue() unchecked, so filter by complete() before sorting. The keys
// compare from left to right: (0, 1, 2, 7) comes before (0, 2, 1, 3) because entry form 1 is below
// 2, and both come before any key whose combined event is 5.
bool entryListOrder(const CompetitionFacts &a, const CompetitionFacts &b)
{
    const auto key = [](const CompetitionFacts &f) {
        return std::tuple(f.competition.combined, f.catalogue()->entryForm, f.catalogue()->kind, f.event->id);
    };
    return key(a) < key(b);
}

// KZ136 is compared directly, so a Null there matches no value of combined, not even 0. Plain
// events are plainCompetition's case.
std::vector<int> componentCompetitions(Database &d, int meet, int group, int combined)
{
    std::vector<int> out;
    for (const auto row : d.query(QStringLiteral("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ11 = ? AND KZ136 = ? "
                                                 "ORDER BY rowid"),
                                  {meet, group, combined}))
        out.push_back(static_cast<int>(row["KZ9"].toInt()));
    return out;
}

int plainCompetition(Database &d, int meet, int group, int event)
{
    // IFNULL makes a Null KZ136 count as 0; a bare comparison with 0 would pass over such plain
    // competitions.
    return static_cast<int>(d.query(QStringLiteral("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ11 = ? AND KZ8 = ? "
                                                   "AND IFNULL(KZ136, 0) = 0 ORDER BY rowid LIMIT 1"),
                                    {meet, group, event})
                                .scalar()
                                .toInt());
}

std::optional<RoundFacts> roundFacts(Database &d, int meet, int round)
{
    auto found = roundsWhere(d, QStringLiteral("r.KZ72 = ? AND r.KZ71 = ?"), {meet, round});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<RoundFacts> meetRounds(Database &d, int meet) { return roundsWhere(d, QStringLiteral("r.KZ72 = ?"), {meet}); }

std::vector<RoundFacts> sessionRounds(Database &d, int meet, int session)
{
    return roundsWhere(d, QStringLiteral("r.KZ72 = ? AND r.KZ74 = ?"), {meet, session});
}

// Reads DAKZ1 alone, so the rounds come back even when the competition's own row is missing,
// unlike in the readers built on roundsWhere.
std::vector<Round> competitionRounds(Database &d, int meet, int competition)
{
    std::vector<Round> out;
    const auto rows = d.query(QStringLiteral("SELECT ") + QLatin1String(roundColumns) +
                                  QStringLiteral(" FROM DAKZ1 r WHERE r.KZ72 = ? AND r.KZ69 = ? ORDER BY r.rowid"),
                              {meet, competition});
    Positions at(rows);
    for (const auto row : rows)
        out.push_back(roundOf({row, at}));
    return out;
}

// Can filter on c because roundSelect joins it; the group and the combined event are columns of
// the competition, not of the round.
std::vector<RoundFacts> componentRounds(Database &d, int meet, int group, int combined)
{
    return roundsWhere(d, QStringLiteral("r.KZ72 = ? AND c.KZ11 = ? AND c.KZ136 = ?"), {meet, group, combined});
}

// Any text in preliminaries counts as having them. Without them, no rounds gives {3} and a round
// of whatever type gives an empty list. With them, no rounds gives {1, 2}, {1} gives {2}, {3}
// gives {1}, and {1, 3} gives an empty list.
std::vector<int> waitingRoundTypes(const Competition &competition, const std::set<int> &placedTypes)
{
    if (competition.preliminaries.isEmpty())
        return placedTypes.empty() ? std::vector<int>{3} : std::vector<int>{};
    std::vector<int> out;
    if (!placedTypes.count(1))
        out.push_back(1);
    if (!placedTypes.count(2) && !placedTypes.count(3))
        out.push_back(2);
    return out;
}

// Yields the sets waitingRoundTypes takes. A competition without rounds has no key, so a caller
// must treat a missing key as an empty set. Rounds with a Null KZ69 are skipped, as they belong to
// no competition; several rounds of one type count once.
std::map<int, std::set<int>> placedRoundTypes(Database &d, int meet)
{
    std::map<int, std::set<int>> out;
    for (const auto row : d.query(QStringLiteral("SELECT KZ69, KZ76 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 IS NOT NULL ORDER BY rowid"),
                                  {meet}))
        out[static_cast<int>(row["KZ69"].toInt())].insert(static_cast<int>(row["KZ76"].toInt()));
    return out;
}

// Starts from the athletes, which puts a in the query and lets the sex be read along with the
// entries.
std::vector<Entry> classEntries(Database &d, int meet, qint64 gradeId, int classNo)
{
    return entriesWhere(d, QStringLiteral(" FROM DAKZ15 a") + entriesOfAthletes(),
                        QStringLiteral("a.KZ53 = ? AND a.KZ56 = ? AND a.KZ55 = ?"), {meet, gradeId, classNo}, true);
}

// Starts from the entries without joining DAKZ15, so it does not depend on the athlete's row. That
// is why withSex must be false here.
std::vector<Entry> athleteEntries(Database &d, int meet, qint64 athlete)
{
    return entriesWhere(d, QStringLiteral(" FROM DAKZ3 d") + competitionOf("d.KZ83", "d.KZ82"),
                        QStringLiteral("d.KZ83 = ? AND d.KZ84 = ?"), {meet, athlete}, false);
}

std::optional<Athlete> athlete(Database &d, int meet, qint64 id)
{
    // The grade is left-joined, unlike in the heat row and combined result readers, so an athlete
    // whose grade is gone is still found.
    const auto rows = d.query(QStringLiteral("SELECT ") + QLatin1String(athleteColumns) + QStringLiteral(" FROM DAKZ15 a") +
                                  athleteGrade(true) +
                                  QStringLiteral(" WHERE a.KZ53 = ? AND a.KZ57 = ? ORDER BY a.rowid LIMIT 1"),
                              {meet, id});
    if (rows.empty())
        return std::nullopt;
    Positions at(rows);
    return athleteFrom({rows[0], at});
}

std::vector<HeatRow> roundHeatRows(Database &d, int meet, int round, std::optional<int> heat)
{
    // Tests whether a heat was given, not its value, so heat 0 still filters. The order leaves out
    // KZ30 because it is the same in all these rows. SQLite sorts Null lanes first.
    if (heat)
        return heatRowsWhere(d, QStringLiteral("h.KZ35 = ? AND h.KZ34 = ? AND h.KZ30 = ?"),
                             QStringLiteral("h.KZ37, h.rowid"), {meet, round, *heat});
    return heatRowsWhere(d, QStringLiteral("h.KZ35 = ? AND h.KZ34 = ?"), QStringLiteral("h.KZ30, h.KZ37, h.rowid"),
                         {meet, round});
}

// The order keeps the rows of a round, and within it those of a heat, next to each other, so a
// caller can split the list in one pass.
std::vector<HeatRow> meetHeatRows(Database &d, int meet)
{
    return heatRowsWhere(d, QStringLiteral("h.KZ35 = ?"), QStringLiteral("h.KZ34, h.KZ30, h.KZ37, h.rowid"), {meet});
}

std::vector<CombinedResult> combinedResults(Database &d, int meet, int group, int combined)
{
    // The key KZ129 IS NULL is 0 for rows with points and 1 for those without, so the latter go
    // last: points of 700, Null and 900 come out as 900, 700, Null. Equal points stay in stored
    // order through the rowid.
    const auto rows = d.query(QStringLiteral("SELECT z.rowid AS z_at, z.KZ127, z.KZ128, z.KZ129, z.KZ130, z.KZ133, "
                                             "z.KZ134, z.KZ135, ") +
                                  QLatin1String(athleteColumns) + QStringLiteral(" FROM DAKZ19 z") +
                                  athleteOf("z.KZ125", "z.KZ126") + athleteGrade() +
                                  QStringLiteral(" WHERE z.KZ125 = ? AND z.KZ131 = ? AND z.KZ132 = ?"
                                                 " ORDER BY z.KZ129 IS NULL, z.KZ129 DESC, z.rowid"),
                              {meet, group, combined});
    std::vector<CombinedResult> out;
    out.reserve(rows.size());
    Positions at(rows);
    for (const auto r : rows) {
        const Cells row{r, at};
        CombinedResult z;
        z.row = row["z_at"].toInt();
        z.components = row["KZ127"];
        z.details = row["KZ128"];
        z.points = row["KZ129"];
        z.place = row["KZ130"];
        z.marks = row["KZ133"];
        z.total = row["KZ134"];
        z.recordFlag = row["KZ135"];
        z.athlete = athleteFrom(row);
        out.push_back(std::move(z));
    }
    return out;
}

}  // namespace kz::meetdata
