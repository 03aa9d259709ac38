#pragma once
// The check-in sheets (检录表): one heat's tables appended to a document.
//
// Two programs print them: the print helper (from a print job) and the
// desktop's check-in document (from the data file). Both draw the same four
// grids; where their sheets differ only in texts and small rules (blanks and
// colons of a heading, the recorder line, the list captions, what a turned
// table's split counts), the difference is a SheetParams value, and each
// program takes its preset: SheetParams::printHelper() or
// SheetParams::document().
//
// Inputs are plain values: the caller has read its job or its heat rows and
// grouped a team's members into one Entry beforehand.
//
// Layouts 3 (trials) and 4 (heights) print turned: each table stands on a
// landscape page of its own (a section of the document), so the printed
// portrait sheet is read turned a quarter turn (the print helper turns these
// pages a quarter turn clockwise for the paper: read with its right edge at
// the top). The table is the sheet as it is read: one table row per sheet
// line, one table column per sheet column.
// (A portrait table with text turned downward would do in Word, but
// LibreOffice, which prints our documents, keeps Chinese characters upright
// there.) The flowing layouts 1 and 2 go back to portrait pages, on a new page,
// when they follow a turned table.

#include "platform/word/word.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kz::sheets {

// The layouts, numbered as the event catalogue numbers them.
enum class Layout { Lanes = 1, List = 2, Trials = 3, Heights = 4 };

// One line of a sheet: an athlete, or a team (its members' bibs and names one
// per line, joined by "\r\n", no line end after the last).
struct Entry {
    int order = 0;  // lane (lanes layout) or running order; 0 or below: none
    QString bib;
    QString name;
    QString classLabel;
};

// What a heat's heading shows.
struct HeatHeading {
    QString title;        // sheet title; empty: no title is written
    QString competition;  // the text before the heat number, e.g. "初中组  男子   100米 决赛"
    int heat = 1;         // heat number from 1 (its numeral: 一 … 十, digits above 10)
    QString unit;         // result unit, e.g. "秒"
};

// What a turned layout's split counts.
enum class SplitBasis {
    EntryCount,    // the number of entries (print helper)
    HighestOrder,  // the highest running order of the heat (document); entries
                   // are still dealt out by position
};

// The differences between the two programs' sheets.
struct SheetParams {
    // Lanes layout.
    QString lanesRecorder;        // recorder line below the table
    int lanesRuleLineEnds = 1;    // line ends after the hyphen rule
    bool lanesGrowToEntries = false;  // the lane count rises to the number of
                                      // entries; entries on a lane above it are
                                      // left out. Otherwise such a lane stops the sheet.
    // List layout.
    QString listRecorder;
    QStringList listCaptions;     // row 1, columns 1 to 7
    bool listRowsByOrder = false; // row = running order + 1, rows = highest order + 1;
                                  // otherwise row = position + 2, rows = entries + 1
    // Turned layouts.
    SplitBasis split = SplitBasis::EntryCount;
    int trialsUnitBlanks = 0;     // blanks between ")组" and "单位"
    QString trialsColon;          // after "单位"
    QString trialsRecorder;
    int heightsUnitBlanks = 0;
    QString heightsColon;
    QString heightsRecorder;

    static SheetParams printHelper();
    static SheetParams document();
};

// ---- Texts

// The numeral of a heat or a lane: 一 … 十, digits above 10.
QString numeral(int n);

// The print helper's sheet title from its job's title field: "田 赛 检 录 表"
// for exactly "1", else "径 赛 检 录 表".
QString titleOfJobField(const QString &field);
// The document's sheet title from the event kind: 1 field "田 赛 检 录 表",
// 2 track "径 赛 检 录 表", any other kind the empty text (no title).
QString titleOfEventKind(int kind);

// The parts the document joins into a heading's competition text.
struct CompetitionNames {
    QString group;       // grade-group name
    QString sexPrefix;   // "男子 ", "女子 " (trailing blank) or empty (mixed team)
    QString eventLabel;  // event name, with "[combined event]" for a component
    QString roundWord;   // "预赛" or "决赛"
};
// The document's competition text; each layout joins the parts with blanks of
// its own. (The print helper takes its job's heading field as it is.)
QString documentCompetition(Layout layout, const CompetitionNames &names);

// The heading line of a heat as the layout prints it (lanes and list: the line
// between the two line ends of the heading block; trials and heights: the
// heading cell's text).
QString headingLine(Layout layout, const HeatHeading &heading, const SheetParams &params);

// ---- Split rule of the turned layouts

// The entries per table for a heat of `count`: one table up to 15; above it
// Int(count / 12) tables, one more when count mod 12 is 4 or more; every
// table but the last takes Int(count / tables), the last the rest. 0 gives
// one table of 0; below 0 counts as 0.
std::vector<int> splitPlan(int count);

// The number a turned layout splits: the entry count, or the highest order
// (never fewer than the entries, so missing or shared orders leave no entry out).
int splitCount(const std::vector<Entry> &entries, SplitBasis basis);

// The most lanes a lanes table can take (63 columns less the caption column).
constexpr int maxLanes = 62;

// ---- Lanes of the lanes layout

// The lane count a lanes sheet of `entryCount` entries is made with from
// `laneCount`: with lanesGrowToEntries raised to the entry count (maxLanes + 1
// for more than maxLanes), otherwise laneCount itself (0 for below 0).
int lanesOfSheet(std::size_t entryCount, int laneCount, const SheetParams &params);

// The first entry whose lane has no column among `laneCount` lanes (below 1 or
// above laneCount); null when each has one.
const Entry *entryOffLanes(const std::vector<Entry> &entries, int laneCount);

// An entry that a round's lanes sheets leave without a column.
struct OffLanes {
    int heat = 0;       // from 1
    int lane = 0;       // the entry's lane
    int laneCount = 0;  // the lanes its heat's sheet has
};
// The first such entry of a round's heats, laid out one after the other from
// `laneCount` as the print helper lays out a job (a raised count holds for
// the heats after it); none when every entry has its column.
std::optional<OffLanes> firstEntryOffLanes(const std::vector<std::vector<Entry>> &heats, int laneCount,
                                           const SheetParams &params);

// The check-in document's message for it; `competition` names the round
// (the document: its lanes heading's competition text).
QString offLanesMessage(const QString &competition, const OffLanes &off);

// ---- Layouts
// Every layout appends at the end of `doc`. A kz::word::Error from the
// document layer (a failed write of the document, say) passes through.

// Layout 1, lanes: title, heading, a table of 6 rows and lanes + 1 columns
// (column 1 the captions, column L + 1 lane L), recorder line, hyphen rule.
struct LanesOutcome {
    enum class Status {
        Written,
        LaneOutside,  // an entry's lane is below 1 or above the lane count (`lane`)
        TooManyLanes  // the lane count is above maxLanes (`laneCount`)
    };
    Status status = Status::Written;
    int laneCount = 0;  // the lane count the table was made with (the raised one
                        // with lanesGrowToEntries: carry it to the next heat)
    int lane = 0;       // the offending lane with LaneOutside
};
// Nothing is appended unless the status is Written.
LanesOutcome appendLanesSheet(word::Document &doc, const HeatHeading &heading,
                              const std::vector<Entry> &entries, int laneCount,
                              const SheetParams &params);

// Layout 2, list: title, heading, a table of 7 columns with one row per entry,
// recorder line, hyphen rule.
void appendListSheet(word::Document &doc, const HeatHeading &heading,
                     const std::vector<Entry> &entries, const SheetParams &params);

// Layout 3, trials. A table of m entries has m + 5 rows and 17 columns, on a
// landscape page of its own (no break before the document's first table):
//   row 1          the title (one cell, no lines, 16 pt)
//   row 2          the heading (one cell, left and top aligned, open at both ends)
//   rows 3 and 4   the captions: columns 1-4, 8, 9 and 12-17 span both rows
//                  ("序号", "号码", "姓名", "班级", "成绩", "45轮序", "前5轮成绩",
//                  "6轮序", "6轮成绩", "最终成绩", "排名", "备注"); row 3 has
//                  "前三轮成绩" over columns 5-7 and "45轮成绩" over 10-11, row 4
//                  "1" "2" "3" in columns 5-7 and "4" "5" in 10-11
//   rows 5 … m + 4 the entries in order: column 1 order, 2 bib, 3 name, 4 class
//   row m + 5      the recorder line (one cell, only its top line)
// Read back cell by cell (Word's numbering after merges): title (1, 1),
// heading (2, 1), recorder (m + 5, 1); entry p's cells (4 + p, 1 … 4).
// Returns the number of tables added.
int appendTrialsSheets(word::Document &doc, const HeatHeading &heading,
                       const std::vector<Entry> &entries, const SheetParams &params);

// Layout 4, heights: as trials with 37 columns: 1-4 as trials, 5-34 thirty
// attempt columns ("成                    绩" over them in row 3, ten empty
// bar-height cells of three columns each in row 4), 35 "最终成绩", 36 "排名",
// 37 "备注".
int appendHeightsSheets(word::Document &doc, const HeatHeading &heading,
                        const std::vector<Entry> &entries, const SheetParams &params);

// The layout by number; any other layout number, and a heat without
// entries, adds nothing.
// Returns false (nothing appended) for a lanes sheet whose outcome is not
// Written; `lanes` (may be null) receives the lanes outcome.
bool appendSheet(word::Document &doc, int layout, const HeatHeading &heading,
                 const std::vector<Entry> &entries, int laneCount, const SheetParams &params,
                 LanesOutcome *lanes = nullptr);

}  // namespace kz::sheets
