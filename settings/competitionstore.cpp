/*
 * Supplies the choices for a new competition and writes it to DAKZ16. addCompetition resolves the
 * group and event names to ids within the meet, then takes one of two paths: a combined event
 * yields a row for each component still lacking, anything else a single row. Failed lookups become
 * 0 or empty text and are turned into DataError before the row concerned is inserted. KZ136
 * separates the two kinds of row, holding the combined event's id for a component and 0 for a
 * competition of its own.
 */
#include "settings/competitionstore.h"

#include "core/meetdata.h"

#include <algorithm>

namespace kz::settings {

using kz::db::Database;

namespace {

// The meet's competition with this event, group and combined event.
bool competitionExists(Database &d, int meet, qint64 event, qint64 group, qint64 combined)
{
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ16 WHERE KZ3 = ? AND KZ8 = ? AND KZ11 = ? AND KZ136 = ? "
                                   "ORDER BY rowid LIMIT 1"),
                    {meet, event, group, combined})
                .empty();
}

// Must run inside the caller's transaction, since it draws an id and then uses it. In a loop each
// call has to insert before the next one draws its id.
void insertCompetition(Database &d, int meet, qint64 event, qint64 group, qint64 combined, const QString &heatSize,
                       const CompetitionSettings &s)
{
    const qint64 id = d.nextId("DAKZ16", "KZ9", "KZ3", meet);
    d.exec(QStringLiteral("INSERT INTO DAKZ16(KZ9, KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ3, KZ136) "
                          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {id, group, event, s.prelims, s.qualifiers, s.places, s.minusOne, heatSize, s.scoring, s.multiplier, meet,
            combined});
}

}  // namespace

std::vector<MeetGroupChoice> meetGroupChoices(Database &d, int meet)
{
    std::vector<MeetGroupChoice> out;
    for (const auto row : d.query(QStringLiteral("SELECT KZ96, KZ105 FROM DAKZ6 WHERE KZ99 = ? ORDER BY rowid"), {meet}))
        out.push_back({row["KZ96"].toText(), row["KZ105"].toInt() == 1});
    return out;
}

QStringList meetEventChoices(Database &d, int meet)
{
    QStringList out;
    for (const kz::meetdata::Event &e : kz::meetdata::meetEvents(d, meet))
        if (!e.componentOnly)
            out << e.name;
    return out;
}

// Asks the catalogue, not the meet, and takes the first stored event of that name. Kind 3 is the
// one addCompetition treats as combined.
qint64 catalogueKind(Database &d, const QString &eventName)
{
    return d.query(QStringLiteral("SELECT KZ86 FROM DAKZ8 WHERE KZ88 = ? ORDER BY rowid LIMIT 1"), {eventName})
        .scalar()
        .toInt();
}

// The settings are taken by value because the combined path blanks two of them for its own rows.
AddCompetitionResult addCompetition(Database &d, int meet, const QString &groupName, int sex,
                                    const QString &eventName, CompetitionSettings s)
{
    const auto groupOf = [&](int sx) {
        return d
            .query(QStringLiteral("SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ? AND KZ96 = ? AND KZ105 = ? "
                                  "ORDER BY rowid LIMIT 1"),
                   {meet, groupName, sx})
            .scalar();
    };
    qint64 group = groupOf(sex).toInt();

    // The meet's first event of the name that the catalogue knows.
    const auto events = kz::meetdata::meetEvents(d, meet);
    const auto named = std::find_if(events.begin(), events.end(), [&](const kz::meetdata::Event &e) {
        return e.name == eventName && e.catalogue;
    });
    const bool found = named != events.end();
    // An unknown event leaves kind and form at 0, so it skips both special cases and ends at the
    // DataError test further down.
    const qint64 event = found ? named->id : 0;
    const QString heatSize = found ? named->heatSize : QString();
    const qint64 form = found ? named->catalogue->entryForm : 0;
    const qint64 kind = found ? named->catalogue->kind : 0;
    const qint64 catalogueId = found ? named->catalogue->id : 0;

    if (kind == 3) {
        // The components the meet has, each a direct final of this group.
        const kz::db::Result components =
            d.query(QStringLiteral("SELECT KZ45, KZ42 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 IN "
                                   "(SELECT k.KZ88 FROM DAKZ18 c JOIN DAKZ8 k ON k.KZ91 = c.KZ124 "
                                   "WHERE c.KZ123 = ?) ORDER BY rowid"),
                    {meet, catalogueId});
        // Direct finals have no preliminary round and no qualifiers; the places, scoring and
        // multiplier chosen by the user still apply to each component.
        s.prelims.clear();
        s.qualifiers.clear();
        // All missing components or none.
        kz::db::Transaction t(d);
        // This path does not return Exists: components already present are skipped. With three
        // components and one already there, two rows are added.
        for (const auto c : components) {
            if (c["KZ42"].isEmpty() || event == 0 || group == 0)
                return AddCompetitionResult::DataError;  // rolled back
            // The combined event's id goes in as the last key, so the same event entered on its
            // own, with 0 there, does not count as present.
            const qint64 component = c["KZ45"].toInt();
            if (competitionExists(d, meet, component, group, event))
                continue;
            insertCompetition(d, meet, component, group, event, c["KZ42"].toText(), s);
        }
        t.commit();
        return AddCompetitionResult::Added;
    }

    // A mixed team competes under the men's group of its grade group.
    if (form == 3) {
        // Replaces the group found for the requested sex; if the meet has no men's group of that
        // name, the earlier one stays.
        const kz::db::Value men = groupOf(1);
        if (!men.isNull())
            group = men.toInt();
    }
    // Tested only after the mixed-team switch, which can still supply a group when the requested
    // sex had none.
    if (heatSize.isEmpty() || event == 0 || group == 0)
        return AddCompetitionResult::DataError;
    if (competitionExists(d, meet, event, group, 0))
        return AddCompetitionResult::Exists;
    kz::db::Transaction t(d);
    insertCompetition(d, meet, event, group, 0, heatSize, s);
    t.commit();
    return AddCompetitionResult::Added;
}

}  // namespace kz::settings
