/*
 * Turns the event and grade-group catalogues into default choices, builds the competitions from
 * what was chosen, and stores the finished meet. catalogueEvents() and catalogueGroups() supply
 * the rows, competitionGroups() makes the labels that carry an event list, and buildCompetitions()
 * crosses events with those lists into sorted 13-column text rows. storeMeet() takes such rows
 * apart again, so the label suffixes, the "component-combined" names and the column numbers are a
 * contract between the two. The remaining functions check names, dates and session times and step
 * the number of days.
 */
#include "wizard/createmeet.h"

#include "core/meets.h"
#include "core/meetstore.h"
#include "core/sessions.h"
#include "desktop/globals.h"
#include "desktop/numtext.h"
#include "platform/db/db.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace wizard {

using kz::db::Params;
using kz::db::Value;

QString kindCombined() { return QStringLiteral("个人全能"); }
QString kindIndividual() { return QStringLiteral("个人单项"); }
QString kindTeam() { return QStringLiteral("团体赛"); }
QString kindMixedTeam() { return QStringLiteral("混团体赛"); }
// Both suffixes are four characters long, the leading space included. buildCompetitions() cuts
// four characters off a label to get the grade group back, so "初中 男子组" gives "初中"; a suffix of
// another length would break that lookup.
QString menSuffix() { return QStringLiteral(" 男子组"); }
QString womenSuffix() { return QStringLiteral(" 女子组"); }

namespace {

const QString tick = QStringLiteral("√");

// headnum() cleans its argument; the callers here need theirs unchanged.
int lead(const QString &text)
{
    QString copy = text;
    return Module1::headnum(copy);
}

// Null becomes empty text, so the heat text can be put together even when the LEFT JOIN found no
// venue row.
QString joined(const Value &v) { return v.isNull() ? QString() : v.toText(); }

// The names of a combined event's components, by the combined event's name.
// Empty when the catalogue has no such event.
std::optional<qint64> catalogueId(const QString &name)
{
    // If several rows carry the name, the lowest rowid counts. A row whose id is null is treated
    // like a missing event.
    const auto r = Module1::db().query(QStringLiteral("SELECT KZ91 FROM DAKZ8 WHERE KZ88 = ? ORDER BY rowid LIMIT 1"),
                                       {name});
    if (r.empty() || r[0]["KZ91"].isNull())
        return std::nullopt;
    return r[0]["KZ91"].toInt();
}

QStringList componentNames(qint64 combinedId)
{
    // The inner join yields no name for a link whose component is not in the event table, so the
    // list can be shorter than the number of links.
    const auto r = Module1::db().query(QStringLiteral("SELECT e.KZ88 FROM DAKZ18 c JOIN DAKZ8 e ON e.KZ91 = c.KZ124 "
                                                      "WHERE c.KZ123 = ? ORDER BY c.rowid, e.rowid"),
                                       {combinedId});
    QStringList names;
    for (const auto row : r)
        names << row["KZ88"].toText();
    return names;
}

QStringList componentNamesOf(const QString &combinedName)
{
    const auto id = catalogueId(combinedName);
    // An unknown name gives an empty list here, while buildCompetitions() calls catalogueId()
    // itself and turns the same case into error 8829.
    return id ? componentNames(*id) : QStringList();
}

// The grades of a grade group: id and number of classes, in display order.
kz::db::Result gradesOf(const QString &groupName)
{
    // An unknown group name and a group without grades look the same to the caller: both give an
    // empty result.
    return Module1::db().query(QStringLiteral("SELECT g.KZ109, g.KZ111 FROM DAKZ13 g JOIN DAKZ17 gg ON g.KZ121 = gg.KZ201 "
                                              "WHERE gg.KZ200 = ? ORDER BY g.KZ109, g.rowid"),
                               {groupName});
}

}  // namespace

// --- catalogue defaults ------------------------------------------------------

std::vector<EventChoice> catalogueEvents()
{
    // The LEFT JOIN keeps events without a matching venue row. The order chosen here is the row
    // order of the first page, which buildCompetitions() uses as its first sort key.
    const auto r = Module1::db().query(QStringLiteral(
        "SELECT e.KZ88, e.KZ86, e.KZ95, e.KZ87, v.KZ78, v.KZ79, v.KZ80 FROM DAKZ8 e "
        "LEFT JOIN DAKZ10 v ON e.KZ92 = v.KZ77 ORDER BY e.KZ91, e.rowid"));
    std::vector<EventChoice> out;
    out.reserve(r.size());
    for (const auto row : r) {
        EventChoice e;
        e.name = row["KZ88"].toText();
        const qint64 kind = row["KZ86"].toInt();
        const qint64 form = row["KZ87"].toInt();
        const qint64 heatRule = row["KZ95"].toInt();
        // The kind is tested before the form, so an event of kind 3 is combined whatever its form.
        // Preliminaries start ticked just for form 1 with heat rule 1.
        if (kind == 3) {
            e.multiplier = QStringLiteral("2倍");
            e.kind = kindCombined();
        } else if (form == 1) {
            e.prelims = heatRule == 1 ? tick : QString();
            e.multiplier = QStringLiteral("1倍");
            e.kind = kindIndividual();
        } else if (form == 2) {
            e.multiplier = QStringLiteral("2倍");
            e.kind = kindTeam();
        } else {
            e.multiplier = QStringLiteral("2倍");
            e.kind = kindMixedTeam();
        }
        const Value &size = row["KZ79"];
        const QString unit = joined(row["KZ80"]);
        const QString venue = joined(row["KZ78"]);
        // Rule 1 makes "8道在直道" from size 8, unit "道" and venue "直道". Rule 2 adds "/组", and for
        // kinds other than 1 it doubles the size and fixes the unit, so 4 becomes "8人/组在" plus the
        // venue. Another rule leaves the text empty.
        if (heatRule == 1)
            e.heatSize = joined(size) + unit + QStringLiteral("在") + venue;
        else if (heatRule == 2 && kind == 1)
            e.heatSize = joined(size) + unit + QStringLiteral("/组在") + venue;
        else if (heatRule == 2)
            // A race run in groups takes two lanes' worth of runners a group.
            e.heatSize = (size.isNull() ? QString() : QString::number(size.toInt() * 2)) +
                         QStringLiteral("人/组在") + venue;
        e.minusOne = tick;
        out.push_back(e);
    }
    return out;
}

QString mixedTeamList(const std::vector<EventChoice> &events)
{
    // The bar on both sides of a name lets storeMeet() search for "|name|" and match whole names.
    // Without mixed teams the result is a single bar.
    QString list = QStringLiteral("|");
    for (const auto &e : events)
        if (e.kind == kindMixedTeam())
            list += e.name + QLatin1Char('|');
    return list;
}

std::vector<GroupChoice> catalogueGroups()
{
    const auto r = Module1::db().query(QStringLiteral("SELECT KZ200 FROM DAKZ17 ORDER BY KZ201, rowid"));
    std::vector<GroupChoice> out;
    for (const auto row : r) {
        GroupChoice g;
        g.name = row["KZ200"].toText();
        out.push_back(g);
    }
    return out;
}

bool groupHasGrades(const QString &groupName) { return !gradesOf(groupName).empty(); }

std::vector<GroupEvents> competitionGroups(const std::vector<GroupChoice> &groups)
{
    std::vector<GroupEvents> out;
    for (const auto &g : groups) {
        if (!g.ticked)
            continue;
        // A ticked group with both flags off yields no label. storeMeet() skips such a group in
        // the same way, for its group rows and its accounts.
        if (g.men)
            out.push_back({g.name + menSuffix(), QString()});
        if (g.women)
            out.push_back({g.name + womenSuffix(), QString()});
    }
    return out;
}

// --- event lists ---------------------------------------------------------------

bool listHas(const QString &list, const QString &name)
{
    // The added leading ";" gives the first entry a separator on both sides as well. So "00米" is
    // not found in "100米;", though it is part of the text.
    return (QLatin1Char(';') + list).contains(QLatin1Char(';') + name + QLatin1Char(';'));
}

QString listAdd(const QString &list, const QString &name)
{
    return listHas(list, name) ? list : list + name + QLatin1Char(';');
}

QString listRemove(const QString &list, const QString &name)
{
    if (!listHas(list, name))
        return list;
    // Work on ";" + list so that only a whole entry matches.
    QString padded = QLatin1Char(';') + list;
    const QString entry = QLatin1Char(';') + name + QLatin1Char(';');
    // With list "100米;跳远;" and name "跳远" the entry is found at 5. Removing from 6 for 3 characters
    // keeps the separator in front, and mid(1) drops the added one, leaving "100米;".
    const qsizetype at = padded.indexOf(entry);
    padded.remove(at + 1, entry.size() - 1);
    return padded.mid(1);
}

// --- the competitions --------------------------------------------------------

BuildResult buildCompetitions(const std::vector<EventChoice> &events, const std::vector<GroupChoice> &groups,
                              const std::vector<GroupEvents> &lists)
{
    BuildResult out;
    QHash<QString, int> eventRow;  // name -> row on the first page (from 1)
    // When a name occurs twice, its first row wins; components take their heat size and sort key
    // from that row.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (!eventRow.contains(events[i].name))
            eventRow.insert(events[i].name, static_cast<int>(i) + 1);

    struct Combined {
        qint64 id;
        QStringList components;
    };
    // Filled on first use, so the catalogue is asked once per combined event and not again for
    // each group.
    QHash<QString, Combined> combined;

    for (std::size_t ei = 0; ei < events.size(); ++ei) {
        const EventChoice &e = events[ei];
        const bool mixed = e.kind == kindMixedTeam();
        for (std::size_t gi = 0; gi < lists.size(); ++gi) {
            const GroupEvents &g = lists[gi];
            // The lists decide what is built; the ticked flag of the event is not consulted.
            if (!listHas(g.list, e.name))
                continue;
            // A mixed team is one competition per grade group, under its men.
            if (mixed && g.label.endsWith(QStringLiteral("女子组")))
                continue;
            const QString gradeGroup = g.label.left(g.label.size() - 4);
            int places = 0;
            QString scoring;
            for (const auto &gr : groups)
                if (gr.name == gradeGroup) {
                    places = lead(gr.places);
                    scoring = gr.scoring;
                    break;
                }
            const QString groupRow = QString::number(gi + 1);

            if (e.kind != kindCombined()) {
                CompetitionRow row;
                auto &c = row.col;
                const int heat = lead(e.heatSize);
                const bool prelims = !e.prelims.isEmpty();
                c[0] = e.name;
                // A mixed team carries the bare grade group. storeMeet() puts the men's suffix
                // back to find the group row, so the two places must agree.
                c[1] = mixed ? gradeGroup : g.label;
                c[2] = prelims ? tick : QString();
                c[3] = prelims ? QString::number(heat) + QStringLiteral("人") : QString();
                c[4] = QString::number(prelims ? std::min(heat, places) : places) + QStringLiteral("名");
                // With preliminaries the final cannot have more places than one heat holds: heat 8
                // and 10 places give "8名", heat 8 and 6 places give "6名". Without them the group's
                // places stand.
                c[5] = e.minusOne;
                c[6] = e.heatSize;
                c[7] = scoring;
                c[8] = e.multiplier;
                c[9] = QStringLiteral("0");
                c[10] = QString::number(ei + 1);
                c[11] = QStringLiteral("0");
                c[12] = groupRow;
                out.rows.push_back(row);
                continue;
            }

            if (!combined.contains(e.name)) {
                const auto id = catalogueId(e.name);
                if (!id) {
                    // Rows of earlier events may already be in the result; starting afresh means
                    // an error is returned without a partial list.
                    out = BuildResult{};
                    out.error = 8829;
                    out.message = QStringLiteral("错误号：8829");
                    return out;
                }
                combined.insert(e.name, Combined{*id, componentNames(*id)});
            }
            const Combined &ce = combined[e.name];
            // A combined event needs at least two components, each with a row on the first page.
            // This check also guarantees that the row looked up below is at least 1.
            bool complete = ce.components.size() >= 2;
            for (const auto &name : ce.components)
                complete = complete && eventRow.contains(name);
            if (!complete) {
                out = BuildResult{};
                out.error = 34901;
                out.message = QStringLiteral("发现错误，错误号：34901");
                return out;
            }
            for (const auto &name : ce.components) {
                // A component is sorted and given its heat size by its own row, but takes
                // multiplier and 减一录取 from the combined event. Columns 2 and 3 stay empty, so it
                // has no preliminaries.
                const int row1 = eventRow.value(name);
                CompetitionRow row;
                auto &c = row.col;
                c[0] = name + QLatin1Char('-') + e.name;
                c[1] = g.label;
                c[4] = QString::number(places) + QStringLiteral("名");
                c[5] = e.minusOne;
                c[6] = events[row1 - 1].heatSize;
                c[7] = scoring;
                c[8] = e.multiplier;
                c[9] = QString::number(ce.id);
                c[10] = QString::number(row1);
                c[11] = QString::number(ce.id);
                c[12] = groupRow;
                out.rows.push_back(row);
            }
        }
    }

    // The keys are compared as numbers, since as text "10" would come before "9". A plain event
    // has 0 as second key, so keys (3,0,1), (3,0,2), (3,17,1), (5,0,1) are in order: "跳远" for its
    // groups, then "跳远" within a combined event.
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const CompetitionRow &a, const CompetitionRow &b) {
        for (int k : {10, 11, 12}) {
            const qint64 x = a.col[k].toLongLong();
            const qint64 y = b.col[k].toLongLong();
            if (x != y)
                return x < y;
        }
        return false;
    });
    return out;
}

// --- storing -------------------------------------------------------------------

int storeMeet(const MeetPlan &plan)
{
    kz::db::Database &d = Module1::db();
    // Asked for before the transaction opens, as the accounts at the end cannot be made without
    // it.
    const QString password = kz::meetstore::requireClassPassword(d);

    kz::db::Transaction t(d);

    const auto newest = kz::meets::newestMeet(d);
    // The first meet gets id 1, later ones the newest id plus 1.
    const int meet = newest ? newest->id + 1 : 1;

    // A date that cannot be parsed is stored as the trimmed text; rejecting it is up to the
    // caller.
    const auto date = parseStartDate(plan.startDate);
    d.exec(QStringLiteral("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ25, KZ24, KZ28, KZ26, KZ27, KZ23) "
                          "VALUES(?, ?, ?, ?, ?, ?, ?, '学校运动会', 0)"),
           {meet, plan.organiser, plan.name.trimmed(), date ? dateText(*date) : plan.startDate.trimmed(),
            plan.days.trimmed(), plan.morningFrom + QLatin1Char('-') + plan.morningTo,
            plan.afternoonFrom + QLatin1Char('-') + plan.afternoonTo});

    // Components of the ticked combined events join the meet's events.
    QString components = QStringLiteral("|");
    bool anyCombined = false;
    for (const auto &e : plan.events)
        if (e.ticked && e.kind == kindCombined()) {
            anyCombined = true;
            for (const auto &name : componentNamesOf(e.name))
                components += name + QLatin1Char('|');
        }

    // Rows already stored under this id would mix with the new ones, so each table filled per meet
    // is cleared before its inserts.
    d.exec(QStringLiteral("DELETE FROM DAKZ2 WHERE KZ44 = ?"), {meet});
    QStringList eventList;
    for (const auto &e : plan.events) {
        // An unticked event is still stored when a ticked combined event needs it; KZ137 is then 1
        // instead of 0. KZ45 is its position in eventList, counted from 1, which the competitions
        // refer to.
        const bool component = components.contains(QLatin1Char('|') + e.name + QLatin1Char('|'));
        if (!e.ticked && !component)
            continue;
        eventList << e.name;
        d.exec(QStringLiteral("INSERT INTO DAKZ2(KZ43, KZ42, KZ44, KZ137, KZ45) VALUES(?, ?, ?, ?, ?)"),
               {e.name, e.heatSize, meet, e.ticked ? 0 : 1, static_cast<int>(eventList.size())});
    }

    d.exec(QStringLiteral("DELETE FROM DAKZ6 WHERE KZ99 = ?"), {meet});
    QStringList groupList;
    for (const auto &g : plan.groups) {
        if (!g.ticked)
            continue;
        for (int sex : {1, 2}) {
            if ((sex == 1 && !g.men) || (sex == 2 && !g.women))
                continue;
            // These labels must be spelled as competitionGroups() spells them, because the
            // competitions find their group by comparing the text. The position, from 1, is stored
            // in KZ100.
            groupList << g.name + (sex == 1 ? menSuffix() : womenSuffix());
            d.exec(QStringLiteral("INSERT INTO DAKZ6(KZ96, KZ105, KZ106, KZ102, KZ97, KZ138, KZ101, KZ104, KZ99, KZ100) "
                                  "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {g.name, sex, lead(g.perClass), lead(g.perAthlete), lead(g.perEvent),
                    anyCombined ? lead(g.combined) : 0, lead(g.equalBonus), lead(g.breakBonus), meet,
                    static_cast<int>(groupList.size())});
        }
    }

    d.exec(QStringLiteral("DELETE FROM DAKZ16 WHERE KZ3 = ?"), {meet});
    int number = 0;
    for (const auto &row : plan.competitions) {
        // Competitions are numbered from 1 in the order given, so the sort in buildCompetitions()
        // settles the stored numbers.
        ++number;
        const auto &c = row.col;
        // "跳远-五项全能" is looked up as "跳远"; the part after the dash is used for the combined event
        // below.
        const qsizetype dash = c[0].indexOf(QLatin1Char('-'));
        const QString eventName = dash < 0 ? c[0] : c[0].left(dash);
        const bool mixed = plan.mixedTeams.contains(QLatin1Char('|') + c[0] + QLatin1Char('|'));
        const QString label = mixed ? c[1] + menSuffix() : c[1];
        const qsizetype event = eventList.indexOf(eventName);
        const qsizetype group = groupList.indexOf(label);
        if (event < 0 || group < 0)
            throw StoreError(121, QStringLiteral("发生的不可预知的错误，错误信息：121"));
        int of = 0;
        // For a component this is the combined event's position in eventList, from 1. A name not
        // found gives -1 + 1 = 0, the same value as for a plain event.
        if (c[9] != QStringLiteral("0") && dash >= 0)
            of = static_cast<int>(eventList.indexOf(c[0].mid(dash + 1))) + 1;
        d.exec(QStringLiteral("INSERT INTO DAKZ16(KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ136, KZ9, KZ3) "
                              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {static_cast<int>(group) + 1, static_cast<int>(event) + 1, c[2], c[3], c[4], c[5], c[6], c[7], c[8],
                of, number, meet});
    }

    d.exec(QStringLiteral("DELETE FROM DAKZ20 WHERE KZ3 = ?"), {meet});
    // The snapshot is copied from the stored rows, so it has to follow the last competition
    // insert. The rowid order keeps both tables in the same sequence.
    d.exec(QStringLiteral("INSERT INTO DAKZ20(KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ9, KZ3, KZ136) "
                          "SELECT KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ9, KZ3, KZ136 FROM DAKZ16 "
                          "WHERE KZ3 = ? ORDER BY rowid"),
           {meet});

    d.exec(QStringLiteral("DELETE FROM DAKZ5 WHERE KZ118 = ?"), {meet});
    for (const auto &g : plan.groups) {
        if (!g.ticked || (!g.men && !g.women))
            continue;
        if (kz::meetstore::addGroupAccounts(d, meet, g.name, password) == 0)
            throw StoreError(1102, QStringLiteral("错误1102，请联系开发者。"));
    }

    // The throws above leave the function before this point, so the transaction ends without a
    // commit.
    t.commit();
    return meet;
}

// --- first page ------------------------------------------------------------------

bool meetNameTaken(kz::db::Database &d, const QString &name)
{
    // storeMeet() stores the name trimmed, so the name passed here should be trimmed as well.
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ7 WHERE KZ22 = ? ORDER BY rowid LIMIT 1"), {name}).empty();
}

std::optional<QDate> parseStartDate(const QString &text) { return kz::sessions::parseStartDate(text); }

QString dateText(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString todayText() { return dateText(QDate::currentDate()); }

std::optional<int> sessionMinutes(const QString &text) { return kz::sessions::timeOfDay(text); }

bool sessionOk(const QString &from, const QString &to) { return kz::sessions::sessionHours(from, to).has_value(); }

bool daysOk(const QString &text)
{
    const QString t = text.trimmed();
    if (!Module1::isNumericText(t))
        return false;
    // Doubling turns half days into whole numbers: 2.5 gives 5 and passes, 2.3 gives 4.6 and
    // fails. The limits 1 and 182 stand for 0.5 and 91 days.
    const double halves = Module1::numericValue(t) * 2;
    return halves >= 1 && halves <= 182 && halves == std::floor(halves);
}

std::optional<QString> stepDays(const QString &text, int step)
{
    if (!Module1::isNumericText(text))
        return std::nullopt;
    // Working in whole tenths avoids comparing fractions; "2.5" becomes 25.
    auto tenths = [](const QString &t) { return static_cast<long long>(std::nearbyint(Module1::numericValue(t) * 10)); };
    long long n = tenths(text);
    if (n % 10 != 0 && n % 10 != 5) {
        // Counted as the half day it lies in: 2.3 steps as 2.5.
        const QString half = text.left(text.size() - 1) + QLatin1Char('5');
        if (!Module1::isNumericText(half))
            return std::nullopt;
        n = tenths(half);
    }
    double value;
    // Up to 10 days a step is half a day, above that a whole one. Going up, 9.5 gives 10 and 10
    // gives 11; going down, 11 gives 10 and 10 gives 9.5. The last step up is from 90 to 91, the
    // last one down from 1 to 0.5.
    if (step > 0) {
        if (n > 900)
            return std::nullopt;
        value = static_cast<double>(n <= 95 ? n + 5 : n + 10) / 10;
    } else {
        if (n < 10)
            return std::nullopt;
        value = static_cast<double>(n <= 100 ? n - 5 : n - 10) / 10;
    }
    return QString::number(value);
}

}  // namespace wizard
