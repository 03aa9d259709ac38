#pragma once
// The competitions of a meet in the meet browser without its window: the
// list, stepping a setting with the spinner (spread over a combined event's
// components where the setting is the combined event's own), and deleting
// competitions with their rounds, heat rows and entries.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::browser {

// Grid columns of the competition list.
enum CompetitionColumn {
    ColEvent = 1,
    ColGroup = 2,
    ColPrelims = 3,
    ColQualifiers = 4,
    ColPlaces = 5,
    ColMinusOne = 6,
    ColHeatSize = 7,
    ColScoring = 8,
    ColMultiplier = 9,
    ColId = 10,
    ColCombined = 11,
    ColCompGroup = 12,
    CompetitionColumns = 13,
};

// One row per competition, ordered by meet event and competition group; 13
// texts, column 0 (the tick) empty.
std::vector<QStringList> listCompetitions(kz::db::Database &d, int meet);

// Whether the spinner steps a grid column (4, 5, 7, 8, 9).
bool isStepColumn(int column);

struct StepOutcome {
    enum class Kind { Saved, NotFound, Closed };
    Kind kind = Kind::Saved;
    QString text;              // the cell's new text
    bool spread = false;       // written to every component of the combined event in the group
    std::vector<int> changed;  // the competitions written
};
// Steps the cell text of a competition's column by +1 (bound 99) or -1
// (bound 1) and saves it at once. A scoring system steps only to one that
// exists. On a combined-event component the places, scoring system and
// multiplier go to every component of the same combined event and group.
StepOutcome stepSetting(kz::db::Database &d, int meet, int competition, int column, const QString &shown, int step);

struct DeleteOutcome {
    enum class Kind { Deleted, HasEntries, Closed };
    Kind kind = Kind::Deleted;
    std::vector<int> deleted;  // competitions removed (none left to remove: empty)
};
// Deletes a competition, or for a combined-event component every component
// of that combined event in its group, with their entries, heat rows and
// rounds, in one transaction that first finds no entry of them.
DeleteOutcome deleteCompetition(kz::db::Database &d, int meet, int competition);

// The question before a competition is deleted.
QString deleteCompetitionQuestion(const QString &group, const QString &event);

}  // namespace kz::browser
