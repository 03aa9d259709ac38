/*
 * Reads and writes the event catalogue table DAKZ8 with its venue (DAKZ10) and component (DAKZ18)
 * tables. The reading functions turn rows into CatalogueEvent through one shared column list and
 * one converter, while saveEvent and deleteEvent change the event and its component rows together
 * in a transaction. Rows are ordered by rowid so that, where an id or name occurs twice, the row
 * stored first is the one consistently picked. Results come back as enums or optionals, and no
 * window is opened here.
 */
#include "settings/eventstore.h"

namespace kz::settings {

using kz::db::Database;

namespace {

// The columns carry the alias e, so a query using this list must name DAKZ8 as e. eventOf looks
// each one up by name, so a column dropped here breaks it.
const QString eventColumns = QStringLiteral("e.KZ91, e.KZ88, e.KZ86, e.KZ87, e.KZ95, e.KZ94, e.KZ92, e.KZ93, e.KZ85, "
                                            "e.KZ89, e.KZ90, e.KZ139, e.KZ140");

// Leaves venueName unset, because that text comes from another table; eventDetails adds it.
CatalogueEvent eventOf(const kz::db::Row &e)
{
    CatalogueEvent out;
    out.id = e["KZ91"].toInt();
    out.idText = e["KZ91"].toText();
    out.name = e["KZ88"].toText();
    out.kind = e["KZ86"];
    out.form = e["KZ87"];
    out.heatKind = e["KZ95"];
    out.sheet = e["KZ94"];
    out.venueId = e["KZ92"];
    out.unit = e["KZ93"].toText();
    out.sortOrder = e["KZ85"];
    out.ties = e["KZ89"];
    out.places = e["KZ90"];
    out.menFormula = e["KZ139"];
    out.womenFormula = e["KZ140"];
    return out;
}

}  // namespace

std::vector<CatalogueEvent> catalogueEvents(Database &d)
{
    std::vector<CatalogueEvent> out;
    for (const auto e : d.query(QStringLiteral("SELECT %1 FROM DAKZ8 e ORDER BY e.KZ91, e.rowid").arg(eventColumns)))
        out.push_back(eventOf(e));
    return out;
}

std::map<qint64, QString> venueTexts(Database &d)
{
    std::map<qint64, QString> venues;
    // try_emplace keeps the first row of a repeated venue id; plain assignment would let the last
    // one win.
    for (const auto row : d.query(QStringLiteral("SELECT KZ77, KZ78, KZ79, KZ80 FROM DAKZ10 ORDER BY rowid")))
        venues.try_emplace(row["KZ77"].toInt(), row["KZ79"].toText() + row["KZ80"].toText() + row["KZ78"].toText());
    return venues;
}

QStringList componentNames(Database &d, qint64 combinedId)
{
    QStringList names;
    for (const auto row : d.query(QStringLiteral("SELECT e.KZ88 FROM DAKZ18 c JOIN DAKZ8 e ON e.KZ91 = c.KZ124 "
                                                 "WHERE c.KZ123 = ? ORDER BY c.rowid, e.rowid"),
                                  {combinedId}))
        names << row["KZ88"].toText();
    return names;
}

std::optional<CatalogueEvent> eventDetails(Database &d, qint64 id)
{
    // The venue is a subselect and not a join, so an event whose venue row is gone is still found,
    // with a Null venue name.
    const kz::db::Result found =
        d.query(QStringLiteral("SELECT %1, (SELECT v.KZ78 FROM DAKZ10 v WHERE v.KZ77 = e.KZ92 ORDER BY v.rowid LIMIT 1) "
                               "AS venue FROM DAKZ8 e WHERE e.KZ91 = ? ORDER BY e.rowid LIMIT 1")
                    .arg(eventColumns),
                {id});
    if (found.empty())
        return std::nullopt;
    CatalogueEvent e = eventOf(found[0]);
    e.venueName = found[0]["venue"];
    return e;
}

bool eventInMeet(Database &d, int meet, const QString &name)
{
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = ? ORDER BY rowid LIMIT 1"),
                    {meet, name})
                .empty();
}

// Rows are judged by their combined event (KZ123): present counts the DAKZ8 rows that still carry
// that id, and 0 marks a left-over.
ComponentUse clearLeftoverComponentRows(Database &d, qint64 eventId)
{
    const kz::db::Result usedBy =
        d.query(QStringLiteral("SELECT c.KZ123, (SELECT count(*) FROM DAKZ8 e WHERE e.KZ91 = c.KZ123) AS present "
                               "FROM DAKZ18 c WHERE c.KZ124 = ? ORDER BY c.rowid"),
                {eventId});
    // This pass ends before anything is deleted, so one living combined event keeps all the rows,
    // left-overs included.
    for (const auto u : usedBy)
        if (u["present"].toInt() > 0)
            return ComponentUse::InUse;
    if (!usedBy.empty()) {
        kz::db::Transaction t(d);
        // Deletes by KZ123, so a vanished combined event loses its whole component list. If event
        // 30 is gone and had components 5 and 6, asking about 5 also removes the row for 6.
        for (const auto u : usedBy)
            d.exec(QStringLiteral("DELETE FROM DAKZ18 WHERE KZ123 = ?"), {u["KZ123"].toInt()});
        t.commit();
    }
    return ComponentUse::Free;
}

std::vector<ComponentChoice> componentChoices(Database &d)
{
    std::vector<ComponentChoice> out;
    // A Null kind or form fails the comparisons, so such an event isn't offered.
    for (const auto row : d.query(
             QStringLiteral("SELECT KZ88, KZ139, KZ140 FROM DAKZ8 WHERE KZ86 < 3 AND KZ87 = 1 ORDER BY rowid")))
        out.push_back({row["KZ88"].toText(), !row["KZ139"].isNull() && !row["KZ140"].isNull()});
    return out;
}

// The name is the key for both adding and editing, so an edit can't rename an event. Both refusals
// come before the transaction opens.
SaveEventResult saveEvent(Database &d, const EventInput &in)
{
    const kz::db::Result existing =
        d.query(QStringLiteral("SELECT rowid AS r, KZ91 FROM DAKZ8 WHERE KZ88 = ? ORDER BY rowid LIMIT 1"), {in.name});
    if (in.adding && !existing.empty())
        return SaveEventResult::AlreadyExists;
    if (!in.adding && existing.empty())
        return SaveEventResult::Missing;

    kz::db::Transaction t(d);
    qint64 id = 0;
    qint64 rowid = 0;
    if (in.adding) {
        id = d.nextId("DAKZ8", "KZ91");
        d.exec(QStringLiteral("INSERT INTO DAKZ8(KZ91, KZ88) VALUES(?, ?)"), {id, in.name});
        rowid = d.lastInsertRowId();
    } else {
        id = existing[0]["KZ91"].toInt();
        // The updates below go by rowid, so only the first of several events with the same name
        // changes.
        rowid = existing[0]["r"].toInt();
    }
    if (in.combined) {
        // A combined event has no form, heat kind, sheet or venue of its own, so these are set to
        // 0. The formulas KZ139 and KZ140 aren't in this statement and keep their stored values.
        d.exec(QStringLiteral("UPDATE DAKZ8 SET KZ86 = ?, KZ93 = ?, KZ85 = ?, KZ89 = ?, KZ90 = ?, "
                              "KZ87 = 0, KZ95 = 0, KZ94 = 0, KZ92 = 0 WHERE rowid = ?"),
               {in.kind, in.unit, in.sortOrder, in.ties, in.note, rowid});
        // The component list is replaced as a whole: old rows go first, then the names are
        // inserted in the order given.
        d.exec(QStringLiteral("DELETE FROM DAKZ18 WHERE KZ123 = ?"), {id});
        for (const QString &component : in.components) {
            const kz::db::Result found =
                d.query(QStringLiteral("SELECT KZ91 FROM DAKZ8 WHERE KZ88 = ? ORDER BY rowid LIMIT 1"), {component});
            if (found.empty())
                return SaveEventResult::MissingComponent;  // rolled back
            const qint64 componentId = found[0]["KZ91"].toInt();
            // A component named twice, or two names leading to one id, gives a single row.
            if (d.query(QStringLiteral("SELECT 1 FROM DAKZ18 WHERE KZ123 = ? AND KZ124 = ? ORDER BY rowid"),
                        {id, componentId})
                    .empty())
                d.exec(QStringLiteral("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(?, ?)"), {id, componentId});
        }
    } else {
        d.exec(QStringLiteral("UPDATE DAKZ8 SET KZ86 = ?, KZ93 = ?, KZ85 = ?, KZ89 = ?, KZ90 = ?, "
                              "KZ87 = ?, KZ95 = ?, KZ94 = ?, KZ92 = ?, KZ139 = ?, KZ140 = ? WHERE rowid = ?"),
               {in.kind, in.unit, in.sortOrder, in.ties, in.note, in.form, in.heatKind, in.sheet, in.venueId,
                in.menFormula, in.womenFormula, rowid});
    }
    t.commit();
    return SaveEventResult::Saved;
}

// Rows that name this event as a component (KZ124) aren't touched here; clearLeftoverComponentRows
// deals with those.
void deleteEvent(Database &d, qint64 eventId)
{
    kz::db::Transaction t(d);
    d.exec(QStringLiteral("DELETE FROM DAKZ8 WHERE KZ91 = ?"), {eventId});
    d.exec(QStringLiteral("DELETE FROM DAKZ18 WHERE KZ123 = ?"), {eventId});
    t.commit();
}

}  // namespace kz::settings
