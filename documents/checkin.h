#pragma once
// The check-in sheets (检录表), worker task 8: one sheet per heat of every
// round ticked in the output page's check tree, in the tree's order, each in
// the layout its catalogue event names (lanes, list, trials, heights), in one
// document saved under the meet's name followed by 检录表.

#include "core/task.h"
#include "core/tasks/documents.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kz::db {
class Database;
}

namespace kz::documents {

// One ticked round as the sheets need it.
struct CheckinRound {
    int id = 0;
    QString group;          // grade-group name
    int sex = 0;            // 1 male, 2 female
    QString eventName;
    int combinedEvent = 0;  // meet-event id of the combined event, 0 none
    int roundType = 0;      // 1 preliminary, else final
    int kind = 0;           // 1 field, 2 track
    int entryForm = 0;      // 1 individual, 2 team of one sex, 3 mixed team
    int layout = 0;         // 1 lanes, 2 list, 3 trials, 4 heights
    QString unit;
    QString heatSizeText;
};

// The round of the meet with that id, with its competition, group, meet
// event and the catalogue event of its name; nothing when one of them is gone.
std::optional<CheckinRound> readCheckinRound(kz::db::Database &db, int meet, int roundId);

// The texts every layout of a round prints.
struct RoundTexts {
    QString sexPrefix;   // "男子 ", "女子 ", or empty for a mixed team
    QString eventLabel;  // the event name, "[combined event]" after it for a component
    QString roundWord;   // "预赛" or "决赛"
    int heatSize = 0;    // the leading number of the heat size text
};
RoundTexts roundTexts(const CheckinRound &round, const std::vector<QStringList> &combinedEvents);

// The class label of the sheets: the grade's short name, with the class
// number in brackets when the grade has more than one class.
QString checkinClassLabel(const QString &shortName, int classNumber, int classCount);

// One heat row of a round: an athlete with its lane or running order.
struct HeatRow {
    int heat = 0;
    QString bib;
    QString name;
    QString classLabel;
    int order = 0;
};
// Every heat row of the round, by heat, then lane or order.
std::vector<HeatRow> readHeatRows(kz::db::Database &db, int meet, int roundId);

// The heats of a round as the sheets take them: every heat from 1 up that
// has rows, under its stored number (an emptied heat leaves its number
// unused); each heat's entries by order, a team's members
// (consecutive rows of one order) joined into one entry, one line each.
struct HeatEntries {
    int heat = 0;
    struct Entry {
        int order = 0;
        QString bib;
        QString name;
        QString classLabel;  // a team's: of its last member
    };
    std::vector<Entry> entries;
};
std::vector<HeatEntries> heatsOf(const std::vector<HeatRow> &rows, int entryForm);

// Task 8: the check-in sheets of the ticked rounds.
kz::task::DocumentOutput makejianlubiao(kz::task::Context &context, const kz::task::DocumentInput &input);

}  // namespace kz::documents
