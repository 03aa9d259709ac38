/*
 * Turns a meet's competitions into rows of text for the grid and applies the grid's edits straight
 * to the database. Both edits refuse a closed meet first, then look the competition up inside
 * their transaction, so the group and combined event they act on are the stored ones, not those in
 * the grid. When the competition belongs to a combined event, a deletion widens to all its
 * components in the group, and a step does so for the settings the components share. The stepped
 * value itself starts from the text the caller passes in.
 */
#include "browser/competitions.h"

#include "core/athletewriter.h"
#include "core/meetdata.h"
#include "core/meets.h"
#include "core/numtext.h"

#include <algorithm>
#include <map>
#include <utility>

namespace kz::browser {

using kz::db::Database;

std::vector<QStringList> listCompetitions(Database &d, int meet)
{
    // The meet's combined events, by meet-event id (the first of an id counts).
    std::map<qint64, QString> combined;
    // emplace does not overwrite, which is what keeps the first name when an id comes twice.
    for (const kz::meetdata::Event &e : kz::meetdata::combinedEvents(d, meet))
        combined.emplace(e.id, e.name);

    // Competitions whose group, meet event and catalogue event are there, by
    // event and group.
    std::vector<kz::meetdata::CompetitionFacts> r;
    for (auto &f : kz::meetdata::meetCompetitions(d, meet))
        if (f.complete())
            r.push_back(std::move(f));
    // The stable sort leaves competitions of the same event and group in the order
    // meetCompetitions gave them.
    std::stable_sort(r.begin(), r.end(), [](const auto &a, const auto &b) {
        return std::pair(a.event->id, a.group->id) < std::pair(b.event->id, b.group->id);
    });
    std::vector<QStringList> out;
    out.reserve(r.size());
    for (const kz::meetdata::CompetitionFacts &f : r) {
        const kz::meetdata::Competition &c = f.competition;
        QStringList cells;
        for (int i = 0; i < CompetitionColumns; ++i)
            cells << QString();
        const qint64 of = c.combined;
        // A component shows its own event's name, a hyphen and the combined event's name. If the
        // combined event is not in the map, the row is still listed, but with an empty event cell.
        if (of > 0) {
            const auto it = combined.find(of);
            if (it != combined.end())
                cells[ColEvent] = f.event->name + QLatin1Char('-') + it->second;
        } else {
            cells[ColEvent] = f.event->name;
        }
        // The mixed entry form is tested first and wins over the group's sex. After that, a sex
        // other than 1 reads as female.
        const QString sex = f.catalogue()->entryForm == 3 ? QStringLiteral("-男女混合")
                            : f.group->sex == 1          ? QStringLiteral("-男子")
                                                         : QStringLiteral("-女子");
        cells[ColGroup] = f.group->name + sex;
        cells[ColPrelims] = c.preliminaries;
        cells[ColQualifiers] = c.qualifiers;
        cells[ColPlaces] = c.places;
        cells[ColMinusOne] = c.oneFewer;
        cells[ColHeatSize] = c.heatSize;
        cells[ColScoring] = c.scoring;
        cells[ColMultiplier] = c.multiplier;
        cells[ColId] = QString::number(c.id);
        cells[ColCombined] = QString::number(of);
        cells[ColCompGroup] = QString::number(c.group);
        out.push_back(cells);
    }
    return out;
}

bool isStepColumn(int column)
{
    return column == ColQualifiers || column == ColPlaces || column == ColHeatSize || column == ColScoring ||
           column == ColMultiplier;
}

namespace {

// The default stands for ColMultiplier, but any other column would land on KZ2 as well.
// stepSetting does not check its column, so callers must pass only one that isStepColumn accepts.
const char *settingOf(int column)
{
    switch (column) {
    case ColQualifiers:
        return "KZ10";
    case ColPlaces:
        return "KZ4";
    case ColHeatSize:
        return "KZ6";
    case ColScoring:
        return "KZ7";
    default:
        return "KZ2";
    }
}

// The combined event's own settings: the same for all its components in a group.
bool sharedByComponents(int column) { return column == ColPlaces || column == ColScoring || column == ColMultiplier; }

// Problems met while reading the number are dropped: the answer rests only on whether DAKZ11 has a
// row for the number headnum returns.
bool scoringExists(Database &d, const QString &text)
{
    QString t = text;
    kz::Problems ignored;
    const qint16 n = Module1::headnum(t, ignored);
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ11 WHERE KZ39 = ? LIMIT 1"), {static_cast<int>(n)}).empty();
}

}  // namespace

StepOutcome stepSetting(Database &d, int meet, int competition, int column, const QString &shown, int step)
{
    StepOutcome out;
    if (kz::meets::meetClosed(d, meet)) {
        out.kind = StepOutcome::Kind::Closed;
        out.text = shown;
        return out;
    }
    // Only the sign of step counts: 5 moves by one just as 1 does, and 0 counts as a step down.
    const qint16 bound = step > 0 ? 99 : 1;
    const qint16 by = step > 0 ? 1 : -1;
    QString text = Module1::stepnum(shown, bound, by);
    if (column == ColScoring && text != shown) {
        // Only to a scoring system there is: past the missing ones to the
        // next one in the step's direction, else not at all.
        while (text != shown && !scoringExists(d, text)) {
            const QString next = Module1::stepnum(text, bound, by);
            // An unchanged text means the bound is reached, and without this exit the loop would
            // not end. Going up from 3 with only systems 3 and 6 present, 4 and 5 are passed and 6
            // is taken; with none above 3 the search runs to 99 and 3 is put back.
            if (next == text) {
                text = shown;
                break;
            }
            text = next;
        }
    }
    out.text = text;

    kz::db::Transaction t(d);
    const auto r = kz::meetdata::competitionFacts(d, meet, competition);
    if (!r) {
        out.kind = StepOutcome::Kind::NotFound;
        out.text = shown;
        return out;
    }
    const qint64 of = r->competition.combined;
    // A column name cannot be bound as an SQL parameter, so it is joined into the statement. It
    // comes from settingOf's fixed literals, never from the cell's text.
    const QString setting = QLatin1String(settingOf(column));
    if (of > 0 && sharedByComponents(column)) {
        const qint64 group = r->competition.group;
        // Lists every component, so the caller can show the new text in their rows too and not
        // only in the stepped one.
        out.changed = kz::meetdata::componentCompetitions(d, meet, r->competition.group, r->competition.combined);
        d.exec(QStringLiteral("UPDATE DAKZ16 SET ") + setting + QStringLiteral(" = ? WHERE KZ3 = ? AND KZ136 = ? AND KZ11 = ?"),
               {text, meet, of, group});
        out.spread = true;
    } else {
        // A component's qualifiers and heat size are written here as well: they belong to the
        // single competition even when it has a combined event.
        d.exec(QStringLiteral("UPDATE DAKZ16 SET ") + setting + QStringLiteral(" = ? WHERE KZ3 = ? AND KZ9 = ?"),
               {text, meet, competition});
        out.changed.push_back(competition);
    }
    t.commit();
    return out;
}

DeleteOutcome deleteCompetition(Database &d, int meet, int competition)
{
    DeleteOutcome out;
    if (kz::meets::meetClosed(d, meet)) {
        out.kind = DeleteOutcome::Kind::Closed;
        return out;
    }
    kz::db::Transaction t(d);
    const auto r = kz::meetdata::competitionFacts(d, meet, competition);
    if (!r)
        return out;  // gone already (deleted with its combined event)
    // A combined event's component goes with the whole combined event.
    const int of = r->competition.combined;
    // The ids are collected before anything is deleted, because afterwards the components could no
    // longer be looked up. They serve both the entry check and the list handed back.
    const std::vector<int> ids = of > 0 ? kz::meetdata::componentCompetitions(d, meet, r->competition.group, of)
                                        : std::vector<int>{competition};
    // Checked inside the transaction that deletes: an entry made meanwhile
    // by the web server cannot slip in between.
    for (int id : ids)
        if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? LIMIT 1"), {meet, id}).empty()) {
            // One entry in any component stops the deletion of them all. Nothing has been deleted
            // yet at this point.
            out.kind = DeleteOutcome::Kind::HasEntries;
            return out;
        }
    if (of > 0)
        kz::athletewriter::deleteCombined(d, meet, r->competition.group, of);
    else
        kz::athletewriter::deleteCompetition(d, meet, competition);
    t.commit();
    out.deleted = ids;
    return out;
}

QString deleteCompetitionQuestion(const QString &group, const QString &event)
{
    return QStringLiteral("真的要删除“") + group + QLatin1Char(' ') + event + QStringLiteral("”这个运动会项目嘛？");
}

}  // namespace kz::browser
