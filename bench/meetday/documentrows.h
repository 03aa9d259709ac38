#pragma once
// The documents of the day read back row by row and held against the data
// file field by field (bib, name, class, lane or order, place, result, record
// mark, points, total, rank), each expected row built from the data file with
// the day's own queries. A document's tables are matched to what the data
// file gives as a whole (a heat, a competition, a grade group), each table by
// its rows: any field out of place shows as a table in the document that the
// data file does not give, and the one it should have been.

#include "platform/db/db.h"
#include "platform/word/word.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace meetday::docrows {

// Check-in sheets of the rounds (ids, in the tree's order): every heat's
// sheet, in whichever of the four layouts its event names.
QStringList checkinSheets(kz::db::Database &d, int meet, const QStringList &rounds, const kz::word::OpenedDocument &doc);
// The booklet's heat lists: every heat of every round that has heat rows.
QStringList heatLists(kz::db::Database &d, int meet, const std::vector<kz::word::ReadTable> &tables);
// The booklet's team lists: a table per class and sex holding exactly its
// athletes, each as bib and name.
QStringList teamLists(kz::db::Database &d, int meet, const std::vector<kz::word::ReadTable> &tables);
// The booklet's records tables: per grade group of the meet, every event of
// the meet with a record, its best men's and women's record.
QStringList bookletRecords(kz::db::Database &d, int meet, const std::vector<kz::word::ReadTable> &tables);
// Single-event results of the competitions (keys "event.group"): every
// placed athlete or team, in the order of places.
QStringList eventResults(kz::db::Database &d, int meet, const QStringList &keys, const kz::word::OpenedDocument &doc);
// The total-score document of every class: label, score entries, total and
// rank, in grade and class order.
QStringList totalScores(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc);
// The records exchange table: per grade group, every catalogue event's best
// men's and women's record.
QStringList recordsTable(kz::db::Database &d, const kz::word::OpenedDocument &doc);

}  // namespace meetday::docrows
