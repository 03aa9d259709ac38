#pragma once
// The check trees of the output page, read from the data file: the check-in
// sheet tree (days, half days, track and field, rounds) and the two results
// trees (events with their groups; grade groups with their classes). Each
// gives its rows in the tree's order; the page writes them into its grid.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kz::schedule {

// One node of a check tree: level 1 ("A") to 4 ("D"), its label, and the key
// the document task takes (empty on rows that only group others).
struct TreeRow {
    int level = 1;
    QString label;
    QString key;
    bool branch = false;  // has an expander cell (closed when built)
};

// The order booklet's four fixed rows.
std::vector<TreeRow> bookletTree();

// The check-in sheet tree. Nothing when the meet has no row (the page says
// "未发现运动会时间，请检查运动会设置!"). combinedEvents: name and meet-event id
// as text, for the bracketed name of a combined event's component.
std::optional<std::vector<TreeRow>> checkinTree(kz::db::Database &d, int meet,
                                                const std::vector<QStringList> &combinedEvents);

// The single-event results tree: key "meet-event id.group id".
std::vector<TreeRow> eventResultsTree(kz::db::Database &d, int meet);

// The total-score tree: key "grade id.class number".
std::vector<TreeRow> totalScoreTree(kz::db::Database &d, int meet);

}  // namespace kz::schedule
