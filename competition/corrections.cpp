/*
 * Corrects a drawn heat by hand: athletes are deleted, renamed, added or replaced, and the lanes
 * of a heat are put in a new order. The heat rows are in DAKZ4, and a replacement also carries the
 * entries in DAKZ3 along. checkAddition and checkReplacement only read and return a verdict, so
 * the caller can put questions before it writes. Time passes meanwhile, so the writing functions
 * compare the athletes again with the Shown values read earlier, or, for a redraw, the heat's rows
 * with the typed order. Those that change heat rows open a transaction, ask meetClosed first and
 * commit as their last step; an earlier return commits nothing.
 */
#include "competition/corrections.h"

#include "competition/heatgrid.h"
#include "competition/results.h"
#include "core/entryrules.h"
#include "core/meetdata.h"
#include "core/numtext.h"
#include "core/problems.h"
#include "platform/text/namerule.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace kz::competition {

using kz::db::Database;
namespace writer = kz::athletewriter;

namespace {

// Nothing while an athlete read earlier stands so; else gone (nobody has his
// id) or changed (his id is another row's, or he was deleted and added again
// under another id), as the caller tells it.
template <typename Result>
std::optional<Result> notAsRead(Database &d, int meet, const Shown &athlete, Result gone, Result changed)
{
    // The result type is a template parameter so that each writer can name the two losses in its
    // own enum. The return after the switch means that a standing without a case of its own also
    // counts as changed, never as unchanged.
    switch (writer::standing(d, meet, athlete)) {
    case writer::Standing::Same:
        return std::nullopt;
    case writer::Standing::Gone:
        return gone;
    case writer::Standing::Again:  // never here: the desk tells no rows that came after (no CameAfter)
    case writer::Standing::Other:
        break;
    }
    return changed;
}

// The athlete a of a heat row h.
QString heatAthlete() { return kz::meetdata::sql::athleteOf("h.KZ35", "h.KZ32"); }

// Registration reads a limit of 0 as "no limit worth naming".
int limitOf(int stored) { return stored == 0 ? 99 : stored; }

// What the corrections need to know of a round's competition, taken out of the larger RoundFacts.
// sizeText is still the stored text; sizeOf turns it into a number.
struct RoundHome {
    int competition = 0;
    int group = 0;
    int combined = 0;
    QString sizeText;
    int roundType = 0;  // 2: final after preliminaries
};
// Empty when roundFacts knows nothing of the round, so callers have to settle what a round without
// its competition means for them.
std::optional<RoundHome> roundHome(Database &d, int meet, int round)
{
    const auto f = kz::meetdata::roundFacts(d, meet, round);
    if (!f)
        return std::nullopt;
    const kz::meetdata::Competition &c = f->competition;
    return RoundHome{c.id, c.group, c.combined, c.heatSize, f->round.type};
}

// The component rounds of a combined event in one competition group.
std::vector<int> componentRounds(Database &d, int meet, int group, int combined)
{
    std::vector<int> out;
    // The result can be empty. Callers that build an IN list from it test for that before they
    // query.
    for (const auto &f : kz::meetdata::componentRounds(d, meet, group, combined))
        out.push_back(f.round.id);
    return out;
}

// The round of each of an athlete's heat rows, in stored order; rows of a
// round without its competition are left out.
std::vector<kz::meetdata::RoundFacts> roundsOfHeatRows(Database &d, int meet, int athlete)
{
    // Remembers the facts of each round already looked up, failed lookups included, so several
    // heat rows in one round cost one lookup.
    std::map<int, std::optional<kz::meetdata::RoundFacts>> known;
    std::vector<kz::meetdata::RoundFacts> out;
    for (const auto &row :
         d.query(QStringLiteral("SELECT KZ34 FROM DAKZ4 WHERE KZ35 = ? AND KZ32 = ? AND KZ34 IS NOT NULL ORDER BY rowid"),
                 {meet, athlete})) {
        const int round = int(row["KZ34"].toInt());
        auto it = known.find(round);
        if (it == known.end())
            it = known.emplace(round, kz::meetdata::roundFacts(d, meet, round)).first;
        // One element per heat row, not per round: two rows in the same round give two elements.
        if (it->second)
            out.push_back(*it->second);
    }
    return out;
}

// "?, ?, ?" for a list of ids, which join the parameters.
QString marks(std::size_t n)
{
    QStringList q;
    for (std::size_t i = 0; i < n; ++i)
        q << QStringLiteral("?");
    return q.join(QStringLiteral(", "));
}

// headnum gets a copy because it works on a text variable of the caller's. The problems it notes
// are dropped, so the returned number is all that tells of a bad size; addToComponents refuses one
// below 1 and currentOrder raises a negative one to 0.
int sizeOf(const QString &text)
{
    QString t = text;
    kz::Problems ignored;
    return Module1::headnum(t, ignored);
}

}  // namespace

// gone picks the wording of what happened, deleting the wording of the outcome. A deletion speaks
// of this row alone because deleteAthletes goes on with the other rows after keeping one.
QString notAsShownText(const QString &who, bool gone, bool deleting)
{
    // Not the web: it stores nothing once the meet has a round. Nor another
    // window here: they are modal, and the program runs once per user. So
    // another computer on the data file (or another login on this one).
    return who +
           (gone ? QStringLiteral("已在别处（如另一台电脑上）被删除，")
                 : QStringLiteral("已在别处（如另一台电脑上）被删除或修改，")) +
           (deleting ? QStringLiteral("没有按这一行删除任何人。") : QStringLiteral("未作任何更改。")) +
           QStringLiteral("表格将显示现在的情况。");
}

// Empty means the round has no competition to ask. A number below 1 is still possible and is left
// to the caller, as addToComponents does with its NoLane outcome.
std::optional<int> heatSize(Database &d, int meet, int round)
{
    const auto home = roundHome(d, meet, round);
    if (!home)
        return std::nullopt;
    return sizeOf(home->sizeText);
}

// Gives nothing in three cases: an unknown bib, a sex other than 1 or 2, and a grade without
// limits for that sex. checkAddition reports all three as NotFound. If a bib is stored twice in
// the meet, the row with the lowest rowid is taken.
std::optional<AthleteFound> athleteByBib(Database &d, int meet, const QString &bib)
{
    const auto r = d.query(QStringLiteral("SELECT KZ57, KZ51, KZ54, KZ56, KZ55 FROM DAKZ15 WHERE KZ53 = ? AND KZ50 = ? "
                                          "ORDER BY rowid LIMIT 1"),
                           {meet, bib});
    if (r.empty())
        return std::nullopt;
    const auto a = r[0];
    AthleteFound f;
    f.id = int(a["KZ57"].toInt());
    f.name = a["KZ51"].toText();
    f.sex = int(a["KZ54"].toInt());
    f.grade = int(a["KZ56"].toInt());
    f.cls = int(a["KZ55"].toInt());
    // His competition group is the one of his sex; without a sex he has none.
    if (f.sex != 1 && f.sex != 2)
        return std::nullopt;
    // The group comes with the limits: they are looked up by grade and sex, and the same answer
    // names the competition group that checkAddition compares with the round's.
    const kz::entryrules::Limits limits = kz::entryrules::classLimits(d, meet, f.grade, f.sex);
    if (!limits.found)
        return std::nullopt;
    f.group = limits.groupId;
    f.groupName = kz::entryrules::gradeGroup(d, f.grade);
    // The limits are compared with >= against the events he already has: a stored 2 refuses the
    // third event, while a stored 0 arrives here as 99 and refuses only from 99 events on.
    f.perAthlete = limitOf(limits.perAthlete);
    f.perEvent = limitOf(limits.perEvent);
    f.combined = limitOf(limits.combined);
    return f;
}

// Events that count towards an athlete's limits. Only rounds of entry form 1 count; a heat row
// outside combined events adds one, while all component rows of one combined event add one
// together. Two plain rows and five rows of combined event 7 give 2 + 1 = 3.
int eventCount(Database &d, int meet, int athlete)
{
    int count = 0;
    std::set<int> combined;
    for (const auto &f : roundsOfHeatRows(d, meet, athlete)) {
        // Without its catalogue event a round cannot tell its entry form, so it is left out of the
        // count.
        if (!f.catalogue() || f.catalogue()->entryForm != 1)
            continue;
        if (f.competition.combined == 0)
            ++count;
        else
            combined.insert(f.competition.combined);
    }
    return count + int(combined.size());
}

// Decides whether the combined limit applies to an athlete even when the round at hand is not a
// component. The entry form plays no part here, unlike in eventCount.
bool inAnyComponent(Database &d, int meet, int athlete)
{
    for (const auto &f : roundsOfHeatRows(d, meet, athlete))
        if (f.competition.combined > 0)
            return true;
    return false;
}

// Heat first, then lane. An empty answer also serves as the test that the athlete is not in the
// round, which both checks and both adding functions use. With several rows the first stored one
// is given.
std::optional<Place> placeInRound(Database &d, int meet, int round, int athlete)
{
    const auto r = d.query(QStringLiteral("SELECT KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ? "
                                          "ORDER BY rowid LIMIT 1"),
                           {meet, round, athlete});
    if (r.empty())
        return std::nullopt;
    return Place{int(r[0]["KZ30"].toInt()), int(r[0]["KZ37"].toInt())};
}

// --- deleting and renaming -------------------------------------------------

bool hasComponentResults(Database &d, int meet, int round, int combined, int athlete)
{
    const auto home = roundHome(d, meet, round);
    if (!home)
        return false;
    // The group is that of the shown round, since the same combined event can be held in several
    // groups and only this one's component rounds matter.
    const auto rounds = componentRounds(d, meet, home->group, combined);
    if (rounds.empty())
        return false;
    // The order follows the question marks in the statement: meet, athlete, then one id for each
    // mark that marks() writes.
    kz::db::Params p{meet, athlete};
    for (int r : rounds)
        p.push_back(r);
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ32 = ? AND KZ34 IN (") + marks(rounds.size()) +
                        QStringLiteral(") AND (KZ36 IS NOT NULL OR KZ33 IS NOT NULL) ORDER BY rowid LIMIT 1"),
                    p)
                .empty();
}

namespace {
// Why a lane of the shown heat is not as its row showed it, if it is not:
// an athlete's lane holds his heat row while he stands as shown; a team's
// lane holds a row of the shown class (the row showed the class alone).
std::optional<Kept> laneKept(Database &d, int meet, int round, int heat, const ShownLane &l, bool team)
{
    const kz::entryrules::Athlete &a = l.athlete.athlete;
    // One row of the class in the lane is enough. The members are not compared, because the list
    // showed the team by its class only.
    if (team) {
        const bool held = !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 h") + heatAthlete() +
                                       QStringLiteral(" WHERE h.KZ35 = ? AND h.KZ34 = ? AND h.KZ30 = ? AND h.KZ37 = ? "
                                                      "AND a.KZ56 = ? AND a.KZ55 = ? LIMIT 1"),
                                   {meet, round, heat, l.lane, a.gradeId, a.classNo})
                               .empty();
        return held ? std::nullopt : std::optional<Kept>(Kept::Moved);
    }
    // Asked before the lane, so an athlete who was deleted or altered is reported as Gone or
    // Changed and not merely as Moved.
    if (const auto lost = notAsRead(d, meet, l.athlete, Kept::Gone, Kept::Changed))
        return lost;
    const bool held = !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ? "
                                              "AND KZ32 = ? LIMIT 1"),
                               {meet, round, heat, l.lane, a.id})
                           .empty();
    return held ? std::nullopt : std::optional<Kept>(Kept::Moved);
}
}  // namespace

// Each lane and each component athlete is judged alone, and those kept do not stop the rest.
// lanesKept and componentsKept hold positions in the lists of the request, so the caller can find
// the row again. removed counts database rows: a team of four in one lane adds 4.
Deleted deleteAthletes(Database &d, int meet, int round, int heat, int combined, const Deletion &what)
{
    Deleted out;
    kz::db::Transaction t(d);
    // Asked inside the transaction that does the deleting, not before it, so the answer belongs to
    // the same piece of work.
    if (meetClosed(d, meet)) {
        out.closed = true;
        return out;
    }
    for (std::size_t i = 0; i < what.lanes.size(); ++i) {
        const int lane = what.lanes[i].lane;
        if (const auto kept = laneKept(d, meet, round, heat, what.lanes[i], what.team)) {
            out.lanesKept.emplace_back(i, *kept);
            continue;
        }
        // A result typed meanwhile keeps its lane.
        if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ? "
                                    "AND (KZ36 IS NOT NULL OR (KZ33 IS NOT NULL AND KZ33 <> '')) ORDER BY rowid LIMIT 1"),
                     {meet, round, heat, lane})
                 .empty())
            continue;
        // Deletes by lane and not by athlete, so that all members of a team leave together.
        out.removed += d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?"),
                              {meet, round, heat, lane});
    }
    if (!what.componentAthletes.empty()) {
        const auto home = roundHome(d, meet, round);
        // A round without its competition yields an empty list, and the loop over the rounds below
        // then removes nothing.
        const auto rounds = home ? componentRounds(d, meet, home->group, combined) : std::vector<int>{};
        for (std::size_t i = 0; i < what.componentAthletes.size(); ++i) {
            const Shown &athlete = what.componentAthletes[i];
            if (const auto lost = notAsRead(d, meet, athlete, Kept::Gone, Kept::Changed)) {
                out.componentsKept.emplace_back(i, *lost);
                continue;
            }
            for (int r : rounds)
                out.removed += d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?"),
                                      {meet, r, athlete.athlete.id});
        }
    }
    // Reached also when some lanes or athletes were kept: the deletions that did apply are stored,
    // and the caller learns of the others from the lists.
    t.commit();
    return out;
}

// The length is tested first, so a name that is too long is refused without touching the database.
// The rest is left to the athlete writer, whose refusals are translated into this file's own enum.
Renamed renameAthlete(Database &d, int meet, const Shown &athlete, const QString &name)
{
    if (kz::text::nameLength(name) > kz::text::longestName)
        return Renamed::TooLong;
    // The closed test is handed over as a function for the writer to call, and its answer comes
    // back as Refusal::Closed.
    const writer::Outcome out =
        writer::rename(d, meet, athlete, name, false, [&d, meet] { return meetClosed(d, meet); });
    switch (out.refusal) {
    case writer::Refusal::None:
        return Renamed::Done;
    case writer::Refusal::Closed:
        return Renamed::Closed;
    default:  // NotAsShown: no other refusal is asked for
        return out.standing == writer::Standing::Gone ? Renamed::Gone : Renamed::Changed;
    }
}

// --- adding -----------------------------------------------------------------

AddVerdict checkAddition(Database &d, int meet, const RoundFacts &r, const QString &bib)
{
    // The checks run in a fixed order and the first that objects decides: known bib, not yet in
    // the round, right group, then the limits or the team's lane. Later ones lean on earlier ones,
    // as all need the athlete that was found.
    AddVerdict v;
    const auto found = athleteByBib(d, meet, bib);
    if (!found) {
        v.check = AddCheck::NotFound;
        return v;
    }
    v.athlete = *found;
    if (const auto at = placeInRound(d, meet, r.round, found->id)) {
        v.check = AddCheck::AlreadyIn;
        v.place = *at;
        return v;
    }
    const auto home = roundHome(d, meet, r.round);
    // Entry form 3 also accepts a group of the same name. An athlete's group depends on his sex,
    // so in a class team of both sexes some members belong to another group id than the round's,
    // though the name agrees.
    bool sameGroup = home && home->group == found->group;
    if (!sameGroup && home && r.entryForm == 3) {
        const auto group = kz::meetdata::group(d, meet, home->group);
        sameGroup = (group ? group->name : QString()) == found->groupName;
    }
    if (!sameGroup) {
        v.check = AddCheck::WrongGroup;
        return v;
    }
    if (r.entryForm == 1) {
        // The combined limit is tried before the general one, and only if this round is a
        // component or he already has a component. With a combined limit of 1 and one event so
        // far, 1 >= 1 gives CombinedLimit with limit 1 and count 1.
        const int e = eventCount(d, meet, found->id);
        if ((r.combined >= 1 || inAnyComponent(d, meet, found->id)) && e >= found->combined) {
            v.check = AddCheck::CombinedLimit;
            v.limit = found->combined;
            v.count = e;
            return v;
        }
        if (e >= found->perAthlete) {
            v.check = AddCheck::AthleteLimit;
            v.count = e;
            return v;
        }
        // Counts the round's athletes of his grade, class and sex over all heats. With perEvent 2
        // and two already in, n is 2 and he is refused as the third.
        const int n = int(d.query(QStringLiteral("SELECT COUNT(*) FROM DAKZ4 h") + heatAthlete() +
                                      QStringLiteral(" WHERE h.KZ35 = ? AND h.KZ34 = ? AND a.KZ56 = ? AND a.KZ55 = ? "
                                                     "AND a.KZ54 = ?"),
                                  {meet, r.round, found->grade, found->cls, found->sex})
                              .scalar()
                              .toInt());
        if (n >= found->perEvent) {
            v.check = AddCheck::ClassLimit;
            v.count = n;
            return v;
        }
    } else {
        // Team rounds have no limits here; the question is whether his class already has a lane.
        // Form 2 keeps the sexes apart, so a mate must share his sex as well. The first stored
        // mate gives heat and lane, and joinsTeam later lets addAthlete put him into that occupied
        // lane.
        QString sql = QStringLiteral("SELECT h.KZ30, h.KZ37 FROM DAKZ4 h") + heatAthlete() +
                      QStringLiteral(" WHERE h.KZ35 = ? AND h.KZ34 = ? AND a.KZ56 = ? AND a.KZ55 = ?");
        kz::db::Params p{meet, r.round, found->grade, found->cls};
        if (r.entryForm == 2) {
            sql += QStringLiteral(" AND a.KZ54 = ?");
            p.push_back(found->sex);
        }
        const auto mates = d.query(sql + QStringLiteral(" ORDER BY h.rowid LIMIT 1"), p);
        if (!mates.empty()) {
            v.joinsTeam = true;
            v.place = {int(mates[0]["KZ30"].toInt()), int(mates[0]["KZ37"].toInt())};
        }
    }
    v.check = AddCheck::Ok;
    return v;
}

// Any heat row counts, even one whose athlete no longer exists, because the athlete table is not
// joined.
bool laneTaken(Database &d, int meet, int round, int heat, int lane)
{
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ? "
                                   "ORDER BY rowid LIMIT 1"),
                    {meet, round, heat, lane})
                .empty();
}

namespace {
// Names only the place and the athlete. The result columns KZ36 and KZ33 are not set, so a new row
// takes their defaults.
void insertRow(Database &d, int meet, int round, int heat, int lane, int athlete)
{
    d.exec(QStringLiteral("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37, KZ32) VALUES(?, ?, ?, ?, ?)"),
           {meet, round, heat, lane, athlete});
}
}  // namespace

// Group and limits were settled by checkAddition and are not asked again. Repeated here is what
// may have changed since: the meet's state, the athlete himself, his presence in the round and the
// lane. A lane in use is refused unless he joins his team there.
Added addAthlete(Database &d, int meet, int round, int heat, int lane, const Shown &shown, bool joinsTeam)
{
    kz::db::Transaction t(d);
    if (meetClosed(d, meet))
        return Added::Closed;
    if (const auto lost = notAsRead(d, meet, shown, Added::Gone, Added::Changed))
        return *lost;
    const int athlete = int(shown.athlete.id);
    if (placeInRound(d, meet, round, athlete))
        return Added::AlreadyIn;
    if (!joinsTeam && laneTaken(d, meet, round, heat, lane))
        return Added::LaneTaken;
    insertRow(d, meet, round, heat, lane, athlete);
    t.commit();
    return Added::Done;
}

// Puts the athlete into the first free lane of each component round, or into none: a round that
// fails returns before the commit. Rounds he is already in are passed over and do not appear in
// places.
ComponentAddition addToComponents(Database &d, int meet, int group, int combined, const Shown &shown)
{
    ComponentAddition out;
    kz::db::Transaction t(d);
    if (meetClosed(d, meet)) {
        out.outcome = Added::Closed;
        return out;
    }
    if (const auto lost = notAsRead(d, meet, shown, Added::Gone, Added::Changed)) {
        out.outcome = *lost;
        return out;
    }
    const int athlete = int(shown.athlete.id);
    for (int round : componentRounds(d, meet, group, combined)) {
        if (placeInRound(d, meet, round, athlete))
            continue;
        const auto size = heatSize(d, meet, round);
        if (!size) {
            out.outcome = Added::NoCompetition;
            // The places found for earlier rounds were never committed, so they must not be
            // reported.
            out.places.clear();
            return out;
        }
        // The search below ends only if a heat has at least one lane. Without this test a size of
        // 0 would make it run on for ever. The single place with heat 0 and lane 0 tells the
        // caller which round it was.
        if (*size < 1) {
            out.outcome = Added::NoLane;
            out.places = {{round, 0, 0}};
            return out;
        }
        // Heat number to the lanes in use. A heat with no rows reads as an empty set, which is how
        // the search can open a new heat after the last one.
        std::map<int, std::set<int>> taken;
        for (const auto &r : d.query(QStringLiteral("SELECT KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? ORDER BY rowid"),
                                     {meet, round}))
            taken[int(r["KZ30"].toInt())].insert(int(r["KZ37"].toInt()));
        ComponentPlace at{round, 0, 0};
        // The break leaves only the lane loop; the heat loop stops because at.heat is no longer 0.
        // With 8 lanes, heat 1 full and lanes 1 and 3 used in heat 2, the athlete gets heat 2,
        // lane 2.
        for (int heat = 1; at.heat == 0; ++heat)
            for (int lane = 1; lane <= *size; ++lane)
                if (!taken[heat].count(lane)) {
                    at = {round, heat, lane};
                    break;
                }
        insertRow(d, meet, round, at.heat, at.lane, athlete);
        out.places.push_back(at);
    }
    t.commit();
    return out;
}

// --- replacing ----------------------------------------------------------------

std::optional<InRound> athleteInRound(Database &d, int meet, int round, const QString &bib)
{
    // Finds a bib among the athletes of this round only. The athlete's particulars come along so
    // that the result can later be compared with what is stored then.
    const auto r = d.query(QStringLiteral("SELECT h.KZ32, h.KZ30, h.KZ37, a.KZ51, a.KZ54, a.KZ55, a.KZ56 FROM DAKZ4 h") +
                               heatAthlete() +
                               QStringLiteral(" WHERE h.KZ35 = ? AND h.KZ34 = ? AND a.KZ50 = ? ORDER BY h.rowid LIMIT 1"),
                           {meet, round, bib});
    if (r.empty())
        return std::nullopt;
    const auto a = r[0];
    // Filled by position: id, grade, class and sex, then the name, then heat and lane. Reordering
    // the members of these types would mix up the numbers without a compile error.
    return InRound{{{a["KZ32"].toInt(), a["KZ56"].toInt(), int(a["KZ55"].toInt()), int(a["KZ54"].toInt())},
                    a["KZ51"].toText()},
                   {int(a["KZ30"].toInt()), int(a["KZ37"].toInt())}};
}

namespace {
// The rounds a replacement reaches.
std::vector<int> replacedRounds(Database &d, int meet, const RoundFacts &r)
{
    // Outside combined events this is the round itself. A combined event is replaced in all its
    // component rounds at once, so that one athlete does not start it and another finish it. An
    // empty list makes replaceAthlete end with NoRows.
    if (r.combined < 1)
        return {r.round};
    const auto home = roundHome(d, meet, r.round);
    return home ? componentRounds(d, meet, home->group, r.combined) : std::vector<int>{};
}
}  // namespace

ReplaceVerdict checkReplacement(Database &d, int meet, const RoundFacts &r, const Shown &shownOld, const AthleteFound &n)
{
    ReplaceVerdict v;
    if (const auto lost = notAsRead(d, meet, shownOld, ReplaceCheck::OldGone, ReplaceCheck::OldChanged)) {
        v.check = *lost;
        return v;
    }
    const kz::entryrules::Athlete &old = shownOld.athlete;
    const int oldAthlete = int(old.id);
    // Form 3 asks for the same grade and class and leaves the sex open; the other forms ask for
    // the same sex too. This is why no class limit follows: exchanging two athletes of one class
    // and sex leaves its number in the round unchanged.
    const bool sameClass = old.gradeId == n.grade && old.classNo == n.cls;
    if (r.entryForm == 3 && !sameClass) {
        v.check = ReplaceCheck::OtherClass;
        return v;
    }
    if (r.entryForm != 3 && !(sameClass && old.sex == n.sex)) {
        v.check = ReplaceCheck::OtherGroup;
        return v;
    }
    if (const auto at = placeInRound(d, meet, r.round, n.id)) {
        v.check = ReplaceCheck::AlreadyIn;
        v.place = *at;
        return v;
    }
    // Results already stored in any component round belong to the old athlete, and a replacement
    // would pass them to the new one.
    if (r.combined > 0) {
        const auto rounds = replacedRounds(d, meet, r);
        kz::db::Params p{meet, oldAthlete};
        for (int x : rounds)
            p.push_back(x);
        if (!rounds.empty() &&
            !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ32 = ? AND KZ34 IN (") + marks(rounds.size()) +
                         QStringLiteral(") AND (KZ36 IS NOT NULL OR KZ33 IS NOT NULL) ORDER BY rowid LIMIT 1"),
                     p)
                 .empty()) {
            v.check = ReplaceCheck::ComponentResults;
            return v;
        }
    }
    if (r.entryForm == 1) {
        // Counts the events of the substitute, not of the athlete who leaves. The combined limit
        // comes first, as in checkAddition.
        const int e = eventCount(d, meet, n.id);
        if ((r.combined > 0 || inAnyComponent(d, meet, n.id)) && e >= n.combined) {
            v.check = ReplaceCheck::CombinedLimit;
            v.limit = n.combined;
            v.count = e;
            return v;
        }
        if (e >= n.perAthlete) {
            v.check = ReplaceCheck::AthleteLimit;
            v.count = e;
            return v;
        }
    }
    // No check objected, so v.check goes out as it was constructed.
    return v;
}

Replaced replaceAthlete(Database &d, int meet, const RoundFacts &r, const Shown &shownOld, const Shown &shownNew)
{
    kz::db::Transaction t(d);
    if (meetClosed(d, meet))
        return Replaced::Closed;
    // Both as read before the questions, or nobody is written.
    if (const auto lost = notAsRead(d, meet, shownOld, Replaced::OldGone, Replaced::OldChanged))
        return *lost;
    if (const auto lost = notAsRead(d, meet, shownNew, Replaced::NewGone, Replaced::NewChanged))
        return *lost;
    const int oldAthlete = int(shownOld.athlete.id);
    const int newAthlete = int(shownNew.athlete.id);
    // Worked out again here, not taken from the check, so that it is read in the same transaction
    // as the updates.
    const auto rounds = replacedRounds(d, meet, r);
    int changed = 0;
    // competition -> whether the replaced athlete keeps his entry in it
    std::map<int, bool> competitions;
    for (int round : rounds) {
        // Only the athlete's id changes. Heat and lane stay with the row, so the substitute takes
        // exactly the place that was given up.
        changed += d.exec(QStringLiteral("UPDATE DAKZ4 SET KZ32 = ? WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?"),
                          {newAthlete, meet, round, oldAthlete});
        // A competition not met before starts as false. One final after preliminaries is enough to
        // turn it true, and later rounds of the same competition cannot turn it back.
        if (const auto home = roundHome(d, meet, round))
            competitions[home->competition] = competitions[home->competition] || home->roundType == 2;
    }
    // The replaced athlete has no row left in these rounds. Returning here also keeps the entries
    // in DAKZ3 as they were.
    if (changed == 0)
        return Replaced::NoRows;
    // Registration and the heats keep agreeing: the entry goes with the place.
    // In a final after preliminaries the replaced athlete ran the preliminary
    // and keeps his entry; the substitute gains one beside it.
    for (const auto &[c, keepOld] : competitions) {
        // Whether the substitute is already entered decides how the entry is moved: if so, handing
        // him the old one would enter him twice, so the old one is deleted instead.
        const bool has = !d.query(QStringLiteral("SELECT 1 FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? AND KZ84 = ? ORDER BY rowid LIMIT 1"),
                                  {meet, c, newAthlete})
                              .empty();
        if (keepOld) {
            if (!has)
                d.exec(QStringLiteral("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)"), {c, meet, newAthlete});
        } else if (has) {
            d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? AND KZ84 = ?"), {meet, c, oldAthlete});
        } else {
            d.exec(QStringLiteral("UPDATE DAKZ3 SET KZ84 = ? WHERE KZ83 = ? AND KZ82 = ? AND KZ84 = ?"),
                   {newAthlete, meet, c, oldAthlete});
        }
    }
    t.commit();
    return Replaced::Done;
}

// --- redrawing --------------------------------------------------------------

namespace {
// A class label taken apart. The class is 1 unless the label gives a number.
struct LabelParts {
    QString grade;
    int cls = 1;
};
// Looks at the last pair of brackets: "A(3)" gives grade "A" and class 3, and "A(2.7)" gives 2.
// Without brackets, or with something other than a number between them, the whole text is the
// grade and the class is 1.
LabelParts splitLabel(const QString &text)
{
    const qsizetype a = text.lastIndexOf(QLatin1Char('('));
    const qsizetype b = text.lastIndexOf(QLatin1Char(')'));
    if (a >= 0 && b > a) {
        bool ok = false;
        const double n = text.mid(a + 1, b - a - 1).toDouble(&ok);
        if (ok)
            return {text.left(a), int(std::floor(n))};
    }
    return {text, 1};
}

// One row of a heat as the redraw sees it. The label is what the user types to name it, and rowid
// is how the row is found again for the update.
struct HeatRow {
    qint64 rowid = 0;
    int athlete = 0;
    int lane = 0;
    QString label;
};
// The heat's rows that have their athlete and grade, in lane order.
std::vector<HeatRow> heatRowsOf(const std::vector<kz::meetdata::HeatRow> &read, int entryForm)
{
    std::vector<HeatRow> out;
    for (const auto &r : read) {
        const kz::meetdata::Athlete &a = r.athlete;
        // In form 1 the label is the bib. Otherwise it is the class label, so all members of a
        // team carry the same one and move together.
        const QString label =
            entryForm == 1 ? a.bib : classLabel(a.grade.shortName, a.grade.classes, a.classNo, a.grade.unit);
        out.push_back({r.row, int(a.id), int(r.lane.toInt()), label});
    }
    return out;
}
}  // namespace

int gradeOfLabel(Database &d, const QString &label)
{
    // The brackets are cut off before the comparison, so the stored name must equal the part in
    // front of them. If several grades share it, the lowest rowid is taken.
    return int(d.query(QStringLiteral("SELECT KZ109 FROM DAKZ13 WHERE KZ113 = ? ORDER BY rowid LIMIT 1"),
                       {splitLabel(label).grade})
                   .scalar()
                   .toInt());
}

int classOfLabel(const QString &label) { return splitLabel(label).cls; }

// Reads the heat as a list in which position i stands for lane i + 1, with an empty text for a
// free lane. A state other than the initial one means that the list is missing or incomplete. Any
// stored result stops it at once, before the size is even asked.
CurrentOrder currentOrder(Database &d, int meet, int round, int heat, int entryForm)
{
    CurrentOrder o;
    const auto read = kz::meetdata::roundHeatRows(d, meet, round, heat);
    const auto rows = heatRowsOf(read, entryForm);
    if (std::any_of(read.begin(), read.end(), [](const auto &r) { return !r.result.isNull(); })) {
        o.state = OrderState::HasResult;
        return o;
    }
    o.hasMarks = std::any_of(read.begin(), read.end(), [](const auto &r) { return !r.mark.isNull(); });
    const auto size = heatSize(d, meet, round);
    if (!size) {
        o.state = OrderState::NoCompetition;
        return o;
    }
    o.size = std::max(0, *size);
    for (int i = 0; i < o.size; ++i)
        o.labels << QString();
    std::set<QString> seen;
    for (const auto &r : rows) {
        // The list has exactly o.size places, so a higher lane would write beyond its end. With 8
        // lanes, a row in lane 9 ends the reading.
        if (r.lane > o.size) {
            o.state = OrderState::LaneTooHigh;
            return o;
        }
        // A row without a usable lane gets no position, but it is still counted among the entries
        // below.
        if (r.lane >= 1)
            o.labels[r.lane - 1] = r.label;
        seen.insert(r.label);
    }
    // Different labels, not rows: a team of four counts once, just as it is typed once in an
    // order.
    o.entries = int(seen.size());
    return o;
}

// One line for each lane, counted from 1. A free lane shows its number with nothing after it.
QString orderListText(const QStringList &labels)
{
    QString s;
    for (int i = 0; i < labels.size(); ++i)
        s += QString::number(i + 1) + QStringLiteral("：") + labels[i] + QStringLiteral("\n");
    return s;
}

// A free lane becomes 0, the sign that orderProblems and redrawHeat pass over. Labels 12, empty
// and 15 give "12,0,15", so accepting the default unchanged keeps every lane.
QString orderDefault(const QStringList &labels)
{
    QStringList parts;
    for (const QString &l : labels)
        parts << (l.isEmpty() ? QStringLiteral("0") : l);
    return parts.join(QLatin1Char(','));
}

// Brings a typed order to labels separated by commas. "，12、 15。" becomes ",12,15," after the
// replacements, then ",12,15", and at last "0,12,15".
QString normaliseOrder(QString answer)
{
    answer.remove(QLatin1Char(' '));
    for (const char *sep : {"，", ".", "。", "/", "、", ";", "；", "\\"})
        answer.replace(QString::fromUtf8(sep), QStringLiteral(","));
    // Separators at the end name no lane and are cut off. Those in the middle stay, as an empty
    // entry between two commas leaves that lane free.
    while (answer.endsWith(QLatin1Char(',')))
        answer.chop(1);
    // An empty first entry means that lane 1 is free, and the 0 says so openly. This comes after
    // the trimming, so an answer of commas alone ends up empty.
    if (answer.startsWith(QLatin1Char(',')))
        answer.prepend(QLatin1Char('0'));
    return answer;
}

// Checks a typed order before redrawHeat gets it and returns the messages to show; an empty list
// means no objection. Free lanes count towards the size limit but not towards the number of
// entries that rows asks for.
QStringList orderProblems(const QStringList &entries, const QStringList &labels, int size, int rows, bool team)
{
    QStringList out;
    if (entries.size() > size)
        out << QStringLiteral("分配的个数超出了规定的分组或者分道数");
    int counted = 0;
    for (const QString &e : entries) {
        if (e.isEmpty() || e == QStringLiteral("0"))
            continue;
        ++counted;
        // A number given twice is said as such, before whether it belongs here.
        if (entries.count(e) > 1) {
            out << QStringLiteral("同一个号码不能重复出现！");
            break;
        }
        if (!labels.contains(e)) {
            out << e + (team ? QStringLiteral("班不是本组参赛班级") : QStringLiteral("号不是本组比赛的运动员！"));
            break;
        }
    }
    if (counted < rows)
        out << QStringLiteral("请将输入本组比赛所有运动员号码进行排列！");
    return out;
}

// Entry i gives lane i + 1. The typed order was made from an earlier reading, so it has to fit the
// rows as they are now: an entry that matches no row gives NoAthlete, and a row left without an
// entry gives Clash. Either way the deletion and the clearing done before are not committed.
Redrawn redrawHeat(Database &d, int meet, int round, int heat, int entryForm, const QStringList &entries)
{
    kz::db::Transaction t(d);
    if (meetClosed(d, meet))
        return Redrawn::Closed;
    // Rows whose athlete or grade is gone have no place in the new order.
    d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND NOT EXISTS "
                          "(SELECT 1 FROM DAKZ4 h") +
               heatAthlete() + kz::meetdata::sql::athleteGrade() +
               QStringLiteral(" WHERE h.rowid = DAKZ4.rowid)"),
           {meet, round, heat});
    // currentOrder refused a heat with results, but one may have been stored while the order was
    // being typed.
    if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ36 IS NOT NULL "
                                "ORDER BY rowid LIMIT 1"),
                 {meet, round, heat})
             .empty())
        return Redrawn::Changed;
    // KZ33 was noted for the old order and is cleared throughout the heat.
    d.exec(QStringLiteral("UPDATE DAKZ4 SET KZ33 = NULL WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ33 IS NOT NULL"),
           {meet, round, heat});
    const auto rows = heatRowsOf(kz::meetdata::roundHeatRows(d, meet, round, heat), entryForm);
    std::map<qint64, int> lanes;  // heat row -> new lane
    for (int i = 0; i < entries.size(); ++i) {
        const QString &e = entries[i];
        if (e.isEmpty() || e == QStringLiteral("0"))
            continue;
        int hits = 0;
        for (const auto &r : rows)
            if (r.label == e) {
                // No break after a match: for a team the label fits several rows, and all of them
                // must get the lane.
                lanes[r.rowid] = i + 1;
                ++hits;
            }
        if (hits == 0)
            return Redrawn::NoAthlete;
    }
    // Every row of the heat takes a listed place, so no two entries share one.
    if (lanes.size() != rows.size())
        return Redrawn::Clash;
    // Addressed by rowid because lanes are exchanged: when lanes 1 and 2 swap, a search by lane
    // would, after the first update, find both rows in the same lane.
    for (const auto &[rowid, lane] : lanes)
        d.exec(QStringLiteral("UPDATE DAKZ4 SET KZ37 = ? WHERE rowid = ?"), {lane, rowid});
    t.commit();
    return Redrawn::Done;
}

}  // namespace kz::competition
