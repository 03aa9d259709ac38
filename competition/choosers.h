#pragma once
// What the competition window's choosers list besides the half-day sessions
// (core/sessions.h): the meet's combined events, the competition rounds of a
// session and category with their parameters, and the heats of a round.

#include "core/problems.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace kz::competition {

// Elements of a competition's parameter row (cjinput.bscs).
enum Param {
    RoundId = 0,        // for a combined event: the competition group id
    Category = 1,       // 1 田赛, 2 径赛, 3 全能
    EntryForm = 2,      // 1 individual, 2 team of one sex, 3 mixed team
    RoundType = 3,      // 1 preliminary, 2 final after preliminaries, 3 direct final
    Qualifiers = 4,     // qualifiers (preliminary) or places (final)
    MinusOne = 5,
    EqualBonus = 6,
    BreakBonus = 7,
    Scoring = 8,
    Multiplier = 9,
    TieRule = 10,
    SortDirection = 11, // 1 lower is better
    HeatRule = 12,      // 1 lanes
    CombinedId = 13,    // meet-event id of the combined event, 0 none
};
using Params = std::array<qint16, 14>;

struct CombinedEvent {
    QString name;
    int id = 0;  // meet-event id
};
std::vector<CombinedEvent> combinedEvents(kz::db::Database &d, int meet);

struct CompetitionItem {
    QString text;
    Params params{};
    QString unit;
};
// The competition list of a session and category (1 田赛, 2 径赛: rounds of
// the session; 3 全能: one item per group and combined event, any session).
// rows is the number of rows the query returned (at least items.size()).
struct CompetitionList {
    std::vector<CompetitionItem> items;
    int rows = 0;
};
CompetitionList competitionList(kz::db::Database &d, int meet, int session, int category,
                                const std::vector<CombinedEvent> &combined, kz::Problems &problems);

// The highest heat number of a round; 0 when it has no heat rows.
int heatCount(kz::db::Database &d, int meet, int round);
// "第1组/共3组", ...
QStringList heatItems(int heats);

// Copies of the score sheet from settings row 3; nothing when not set.
std::optional<int> scoreSheetCopies(kz::db::Database &d);

}  // namespace kz::competition
