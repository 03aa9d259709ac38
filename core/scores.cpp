/*
 * Turns the scored rows of a meet into score entries, sums them per class and ranks the classes.
 * Heat rows and combined-event rows come from two separate queries, become entries through
 * eventEntry() and combinedEntry(), and are grouped by byClass() for the class readers;
 * athleteEntries() reads the same rows by bib without grouping. Points stay integer hundredths
 * until they are written as text. Nothing is kept between calls: each reader builds its own
 * Catalogue before it converts rows. rankClasses() needs the totals that summaryOf() fills in.
 */
#include "core/scores.h"

#include "core/meetdata.h"
#include "platform/text/text.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace kz::scores {

using kz::db::Database;
using kz::db::Params;
using kz::db::Value;

QString totalText(qint64 hundredths) { return kz::text::pointsText(hundredths); }

// Zero and negative flags give no word, 1 an equalled record, and anything above 1 a broken one.
QString recordWord(qint64 flag)
{
    if (flag <= 0)
        return QString();
    return flag == 1 ? QStringLiteral("平记录") : QStringLiteral("破记录");
}

namespace {

// An empty place stays empty instead of turning into 0, so the sentence then reads "第名".
QString placeText(const Value &place) { return place.isEmpty() ? QString() : QString::number(place.toInt()); }

// The closing "；" lets summaryOf() join these texts without adding a separator.
QString tail(qint64 recordFlag, qint64 hundredths)
{
    return recordWord(recordFlag) + QStringLiteral("得") + kz::text::pointsText(hundredths) + QStringLiteral("分；");
}

}  // namespace

QString eventScoreText(const QString &event, bool preliminary, const Value &place, qint64 recordFlag,
                       qint64 hundredths)
{
    // The whole "第…名" chain belongs to the else branch, so a preliminary round ignores the place
    // even when one is stored.
    const QString round =
        preliminary ? QStringLiteral("预赛") : QStringLiteral("第") + placeText(place) + QStringLiteral("名");
    return event + round + tail(recordFlag, hundredths);
}

QString combinedScoreText(const QString &event, const Value &place, qint64 recordFlag, qint64 hundredths)
{
    return event + QStringLiteral("第") + placeText(place) + QStringLiteral("名") + tail(recordFlag, hundredths);
}

namespace {

// What one read gives; a filter narrows it to a class or a bib.
enum class Filter { Meet, Class, Bib };

// athleteOf() reads these aliases by name, and the joined athlete table must be called a in any
// query that uses them.
const QString athleteColumns = QStringLiteral(
    "a.KZ57 AS athlete, a.KZ51 AS name, a.KZ54 AS sex, a.KZ50 AS bib, a.KZ56 AS grade, a.KZ55 AS cls");

// What the rows need of the catalogue, read once: the grades by id (the
// first row of an id) and the entry form of the meet's events by name (those
// the catalogue still has).
struct Catalogue {
    struct Grade {
        QString shortName;
        int classes = 0;
    };
    std::map<qint64, Grade> grades;
    std::map<QString, qint64> forms;

    Catalogue(Database &d, int meet)
    {
        // emplace() leaves a key that is already there alone, so the rowid order decides which row
        // of a repeated id is kept.
        for (const auto row : d.query(QStringLiteral("SELECT KZ109, KZ113, KZ111 FROM DAKZ13 ORDER BY rowid")))
            grades.emplace(row["KZ109"].toInt(), Grade{row["KZ113"].toText(), static_cast<int>(row["KZ111"].toInt())});
        // An event without a catalogue entry gets no form here, which is what makes eventEntry()
        // drop its rows.
        for (const kz::meetdata::Event &e : kz::meetdata::meetEvents(d, meet))
            if (e.catalogue)
                forms.emplace(e.name, e.catalogue->entryForm);
    }
};

// Runs a read whose first parameter is the meet, narrowed by the filter
// (extra holds its values) and in the stored order of its table's rows.
kz::db::Result filtered(Database &d, QString sql, const QString &table, int meet, Filter filter, const Params &extra)
{
    // The conditions are appended with AND, so sql must already have its WHERE. Their placeholders
    // follow the meet's, so extra must hold the grade id and then the class number, or the bib
    // alone.
    if (filter == Filter::Class)
        sql += QStringLiteral(" AND a.KZ56 = ? AND a.KZ55 = ?");
    else if (filter == Filter::Bib)
        sql += QStringLiteral(" AND a.KZ50 = ?");
    // table is the alias used in the query's FROM. The order matters beyond display: byClass()
    // keeps the first row it meets of a team.
    sql += QStringLiteral(" ORDER BY ") + table + QStringLiteral(".rowid");
    Params params{meet};
    params.insert(params.end(), extra.begin(), extra.end());
    return d.query(sql, params);
}

// Rows without points are left out (a NULL in KZ29 fails the comparison too), a missing KZ136
// counts as 0, and a row needs a meet event to pass.
kz::db::Result eventRows(Database &d, int meet, Filter filter, const Params &extra)
{
    // One query over every scored row: the round's competition and meet
    // event, and the athlete, joined as core's readers join them. The grades
    // and the catalogue are read once beside it: joined per row, they would
    // make the ranking half as slow again.
    const QString sql = QStringLiteral("SELECT ") + athleteColumns +
                        QStringLiteral(", h.KZ29, h.KZ30, h.KZ31, h.KZ37, h.KZ38, r.KZ71, r.KZ76, e.KZ43 "
                                       "FROM DAKZ4 h "
                                       "JOIN DAKZ1 r ON r.KZ72 = h.KZ35 AND r.KZ71 = h.KZ34") +
                        kz::meetdata::sql::roundCompetition() + kz::meetdata::sql::competitionEvent() +
                        kz::meetdata::sql::athleteOf("h.KZ35", "h.KZ32") +
                        QStringLiteral(" WHERE h.KZ35 = ? AND h.KZ29 > 0 AND IFNULL(c.KZ136, 0) = 0"
                                       " AND e.KZ45 IS NOT NULL");
    return filtered(d, sql, QStringLiteral("h"), meet, filter, extra);
}

// The inner join on DAKZ2 drops a combined row whose event the meet does not have.
kz::db::Result combinedRows(Database &d, int meet, Filter filter, const Params &extra)
{
    const QString sql = QStringLiteral("SELECT ") + athleteColumns +
                        QStringLiteral(", z.KZ129, z.KZ130, z.KZ135, e.KZ43 FROM DAKZ19 z "
                                       "JOIN DAKZ2 e ON e.KZ44 = z.KZ125 AND e.KZ45 = z.KZ132") +
                        kz::meetdata::sql::athleteOf("z.KZ125", "z.KZ126") +
                        QStringLiteral(" WHERE z.KZ125 = ? AND z.KZ129 > 0");
    return filtered(d, sql, QStringLiteral("z"), meet, filter, extra);
}

ScoreEntry athleteOf(const kz::db::Row &row, const Catalogue &catalogue)
{
    ScoreEntry e;
    e.athlete = row["athlete"].toInt();
    e.name = row["name"].toText();
    e.sex = static_cast<int>(row["sex"].toInt());
    e.bib = row["bib"].toText();
    e.gradeId = row["grade"].toInt();
    e.classNo = static_cast<int>(row["cls"].toInt());
    // With an unknown grade the entry is still made; its short name and class count keep the
    // defaults of ScoreEntry.
    if (const auto it = catalogue.grades.find(e.gradeId); it != catalogue.grades.end()) {
        e.shortName = it->second.shortName;
        e.classCount = it->second.classes;
    }
    return e;
}

// A heat row counts only while its event is still in the catalogue.
std::optional<ScoreEntry> eventEntry(const kz::db::Row &row, const Catalogue &catalogue)
{
    const QString event = row["KZ43"].toText();
    const auto form = catalogue.forms.find(event);
    if (form == catalogue.forms.end())
        return std::nullopt;
    ScoreEntry e = athleteOf(row, catalogue);
    e.hundredths = row["KZ29"].toInt();
    // Only entry form 1 is an athlete's own result; athleteEntries() passes over the other forms.
    e.individual = form->second == 1;
    e.text = eventScoreText(event, row["KZ76"].toInt() == 1, row["KZ31"], row["KZ38"].toInt(), e.hundredths);
    return e;
}

// Unlike eventEntry(), this does not look the event up in the catalogue's forms, so it always
// gives an entry, and always an individual one.
ScoreEntry combinedEntry(const kz::db::Row &row, const Catalogue &catalogue)
{
    ScoreEntry e = athleteOf(row, catalogue);
    e.hundredths = row["KZ129"].toInt();
    e.combined = true;
    e.individual = true;
    e.text = combinedScoreText(row["KZ43"].toText(), row["KZ130"], row["KZ135"].toInt(), e.hundredths);
    return e;
}

using ClassKey = std::pair<qint64, int>;
using TeamKey = std::tuple<qint64, qint64, qint64>;  // round, heat, lane

// The entries of every class in the reads, by class: a team's performance once per class.
std::map<ClassKey, std::vector<ScoreEntry>> byClass(const kz::db::Result &events, const kz::db::Result &combined,
                                                    const Catalogue &catalogue)
{
    std::map<ClassKey, std::vector<ScoreEntry>> out;
    // Kept per class, so a team with runners from two classes counts once in each of them.
    std::map<ClassKey, std::set<TeamKey>> taken;
    for (const auto row : events) {
        auto entry = eventEntry(row, catalogue);
        if (!entry)
            continue;
        const ClassKey cls{entry->gradeId, entry->classNo};
        // insert() reports false when the class already has this round, heat and lane. Four
        // runners of one class in round 7, heat 2, lane 4 thus give one entry, carrying the first
        // runner's name and bib, and the points are not counted four times.
        if (!taken[cls].insert({row["KZ71"].toInt(), row["KZ30"].toInt(), row["KZ37"].toInt()}).second)
            continue;
        out[cls].push_back(std::move(*entry));
    }
    // Combined rows belong to single athletes, so each one is added without the team check.
    for (const auto row : combined) {
        ScoreEntry e = combinedEntry(row, catalogue);
        out[{e.gradeId, e.classNo}].push_back(std::move(e));
    }
    return out;
}

}  // namespace

std::vector<ScoreEntry> classEntries(Database &d, int meet, qint64 gradeId, int classNo)
{
    const Params cls{gradeId, classNo};
    const Catalogue catalogue(d, meet);
    auto all = byClass(eventRows(d, meet, Filter::Class, cls), combinedRows(d, meet, Filter::Class, cls), catalogue);
    // operator[] creates an empty list for a class without entries, so the caller gets an empty
    // vector. The map is local, so its list can be moved out.
    return std::move(all[{gradeId, classNo}]);
}

// Team results are skipped here, so no check for repeated teams is needed. Heat results come
// first, then combined ones, each in stored order.
std::vector<ScoreEntry> athleteEntries(Database &d, int meet, const QString &bib)
{
    const Catalogue catalogue(d, meet);
    std::vector<ScoreEntry> out;
    // An athlete's own results: individual events only.
    for (const auto row : eventRows(d, meet, Filter::Bib, {bib}))
        if (auto e = eventEntry(row, catalogue); e && e->individual)
            out.push_back(std::move(*e));
    for (const auto row : combinedRows(d, meet, Filter::Bib, {bib.trimmed()}))
        out.push_back(combinedEntry(row, catalogue));
    return out;
}

qint64 totalOf(const std::vector<ScoreEntry> &entries)
{
    qint64 total = 0;
    for (const ScoreEntry &e : entries)
        total += e.hundredths;
    return total;
}

ClassScore summaryOf(const MeetClass &cls, const std::vector<ScoreEntry> &entries)
{
    ClassScore s;
    s.cls = cls;
    for (const ScoreEntry &e : entries)
        s.details += e.text;
    // The total must be set before it is written out: entries of 900 and 450 hundredths give 1350,
    // and written is made from that sum.
    s.hundredths = totalOf(entries);
    s.written = totalText(s.hundredths);
    return s;
}

// Reads the meet once and shares the rows out, instead of querying per class. The result has one
// score for each element of classes, in the same order; entries of a class not listed there are
// left out.
std::vector<ClassScore> classScores(Database &d, int meet, const std::vector<MeetClass> &classes)
{
    const Catalogue catalogue(d, meet);
    auto all = byClass(eventRows(d, meet, Filter::Meet, {}), combinedRows(d, meet, Filter::Meet, {}), catalogue);
    std::vector<ClassScore> out;
    out.reserve(classes.size());
    for (const MeetClass &c : classes) {
        const auto it = all.find({c.gradeId, c.classNo});
        // A class without entries still gets a score, with a total of 0. The found list is copied,
        // so a class listed twice gets the same entries both times.
        out.push_back(summaryOf(c, it == all.end() ? std::vector<ScoreEntry>() : it->second));
    }
    return out;
}

// Sorts by total, highest first, and numbers the places without gaps after a tie: 900, 900, 700, 0
// get 1, 1, 2 and no rank. The stable sort keeps tied classes in the order they came in.
void rankClasses(std::vector<ClassScore> &classes)
{
    std::stable_sort(classes.begin(), classes.end(),
                     [](const ClassScore &a, const ClassScore &b) { return a.hundredths > b.hundredths; });
    int counter = 1;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        ClassScore &c = classes[i];
        // Clears a rank left from an earlier call, so a class whose total is now 0 ends up without
        // one.
        c.rank.reset();
        if (c.hundredths == 0)
            continue;
        c.rank = counter;
        // The counter moves only when the next total differs, and the bounds test comes first
        // because the last class has no successor to compare with.
        if (i + 1 < classes.size() && classes[i + 1].hundredths != c.hundredths)
            ++counter;
    }
}

}  // namespace kz::scores
