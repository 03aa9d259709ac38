#pragma once
// The documents of the day read back row by row and held against the data
// file field by field (bib, name, class, lane or order, place, result, record
// mark, points, total, rank), each expected row built from the data file with
// the day's own queries. A document's tables are matched to what the data
// file gives as a whole (a heat, a competition, a grade group), each table by
// its rows and with the heading it stands under: any field out of place
// shows as a table in the document that the data file does not give, and the
// one it should have been.

#include "reckoning.h"

#include "platform/db/db.h"
#include "platform/word/word.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace meetday::docrows {

// The bound the day reads its own documents back within: a part or a package
// far larger than any it writes (the reader's defaults are for documents from
// outside, and the day's check-in sheets outgrow them past some 4,000
// athletes).
kz::word::ReadLimits ownDocuments();
kz::word::OpenedDocument openOwn(const QString &path);

// A document's body in order: a paragraph with its text (line breaks as
// "\v", tabs as "\t"), or a top-level table by its index in
// OpenedDocument::tables().
struct BodyItem {
    bool table = false;
    QString text;
    std::size_t index = 0;
};
std::vector<BodyItem> bodyOf(const QString &path);

// The order booklet's four sections, each the body after its title up to the
// next; `missing` holds for each section, in that order, nothing or the row
// that says its title is missing.
struct Booklet {
    std::vector<BodyItem> teams, schedule, heats, records;
    std::vector<QStringList> missing;
};
Booklet bookletSections(const std::vector<BodyItem> &body);

// A document read back whole: its tables, and its body in order, read at
// once on two threads.
struct ReadBack {
    kz::word::OpenedDocument doc;
    std::vector<BodyItem> body;
};
ReadBack readBack(const QString &path);

// Check-in sheets of the rounds (ids, in the tree's order): every heat's
// sheet under its title and heading, in whichever of the four layouts its
// event names.
QStringList checkinSheets(kz::db::Database &d, int meet, const QStringList &rounds, const kz::word::OpenedDocument &doc,
                          const std::vector<BodyItem> &body);
// The booklet's schedule: every half-day session's date, its track and field
// rounds each on a line with its entrants, qualifiers or places and start
// time, in the order of their start times (field rounds by event first).
QStringList bookletSchedule(kz::db::Database &d, int meet, const std::vector<BodyItem> &section);
// The booklet's heat lists: every session and kind, every round under its
// title line, every heat of it that has heat rows under its number.
QStringList heatLists(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc, const std::vector<BodyItem> &section);
// The booklet's team lists: a table per class and sex holding exactly its
// athletes, each as bib and name, under its class's heading and its sex's
// line.
QStringList teamLists(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc, const std::vector<BodyItem> &section);
// The booklet's records tables: per grade group of the meet, under its
// subtitle, every event of the meet with a record, its best men's and
// women's record.
QStringList bookletRecords(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc, const std::vector<BodyItem> &section);
// Single-event results of the competitions (keys "event.group"): under each
// competition's heading every placed athlete or team, in the order of
// places, or the note that it has none.
QStringList eventResults(kz::db::Database &d, int meet, const QStringList &keys, const kz::word::OpenedDocument &doc,
                         const std::vector<BodyItem> &body);
// The total-score document of every class: label, score entries, total and
// rank, in grade and class order (the points reckoned against the records
// before the meet).
QStringList totalScores(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc,
                        const std::vector<reckon::Record> &recordsBefore);
// The records exchange table: per grade group, every catalogue event's best
// men's and women's record.
QStringList recordsTable(kz::db::Database &d, const kz::word::OpenedDocument &doc);

}  // namespace meetday::docrows
