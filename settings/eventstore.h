#pragma once
// The event catalogue without a window, as the events page lists, opens for
// editing and deletes it. Window-free: callers show the messages.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

namespace kz::settings {

// Events below these ids come with the data file: the first ones stay for
// good, all of them keep their rules.
constexpr qint64 firstDeletableEvent = 18;
constexpr qint64 firstUserEvent = 23;

// One catalogue event. Codes stay as stored (Null included): the pages show
// an unknown code as an empty cell.
struct CatalogueEvent {
    qint64 id = 0;             // DAKZ8.KZ91
    QString idText;            // KZ91 as stored
    QString name;              // KZ88
    kz::db::Value kind;        // KZ86: 1 field, 2 track, 3 combined
    kz::db::Value form;        // KZ87: individual, team, mixed team
    kz::db::Value heatKind;    // KZ95: 1 lanes, else groups
    kz::db::Value sheet;       // KZ94: check-in sheet kind
    kz::db::Value venueId;     // KZ92
    QString unit;              // KZ93
    kz::db::Value sortOrder;   // KZ85: 1 lower is better
    kz::db::Value ties;        // KZ89
    kz::db::Value places;      // KZ90
    kz::db::Value menFormula;  // KZ139
    kz::db::Value womenFormula;  // KZ140
    kz::db::Value venueName;   // the venue's KZ78 (eventDetails only)
};

// In id order.
std::vector<CatalogueEvent> catalogueEvents(kz::db::Database &d);
// Venue texts by id: size, unit word and name.
std::map<qint64, QString> venueTexts(kz::db::Database &d);
// A combined event's component names in stored order.
QStringList componentNames(kz::db::Database &d, qint64 combinedId);
// One event with its venue's name; nothing when it is gone.
std::optional<CatalogueEvent> eventDetails(kz::db::Database &d, qint64 id);

// Whether the meet holds an event of that name.
bool eventInMeet(kz::db::Database &d, int meet, const QString &name);

// A component of a combined event stays while that event exists. Component
// rows of combined events that are gone are left-overs: they go here, in
// one transaction, when the event is free.
enum class ComponentUse { Free, InUse };
ComponentUse clearLeftoverComponentRows(kz::db::Database &d, qint64 eventId);

// The field and track events of single athletes a combined event can be
// made of, in stored order, each with whether it has both scoring formulas.
struct ComponentChoice {
    QString name;
    bool hasFormulas = false;
};
std::vector<ComponentChoice> componentChoices(kz::db::Database &d);

// What the event editor stores. Codes are list positions + 1.
struct EventInput {
    QString name;
    bool adding = false;  // a new event, else the one of that name
    bool combined = false;
    int kind = 0;              // KZ86
    QString unit;              // KZ93
    int sortOrder = 0;         // KZ85
    int ties = 0;              // KZ89
    QString note;              // KZ90
    int form = 0;              // KZ87 (not combined)
    int heatKind = 0;          // KZ95
    int sheet = 0;             // KZ94
    qint64 venueId = 0;        // KZ92
    kz::db::Value menFormula;  // KZ139: Null for none
    kz::db::Value womenFormula;  // KZ140
    QStringList components;    // names (combined)
};
enum class SaveEventResult { Saved, AlreadyExists, Missing, MissingComponent };
// Writes the event and (combined) its component rows in one transaction;
// a component gone since it was chosen leaves nothing written.
SaveEventResult saveEvent(kz::db::Database &d, const EventInput &in);

// The event goes with its own component rows (its components stay), in one
// transaction.
void deleteEvent(kz::db::Database &d, qint64 eventId);

}  // namespace kz::settings
