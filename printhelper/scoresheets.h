#pragma once
// The score sheets of a score sheet job: a preliminary's or a final's one
// table of every athlete, or a combined event's turned tables of ten athletes.
//
// The combined-event sheet prints turned, as the turned check-in sheets do:
// each table stands on a landscape page and is the sheet as it is read (one
// table row per sheet line, one table column per sheet column), since
// LibreOffice keeps Chinese characters upright in text turned by direction;
// the page is turned a quarter turn clockwise for the paper, so the sheet is
// read with the paper's right edge at the top.
// A sheet wider than the page's text width (the portrait page's printable
// height) continues on the next page, its athletes named again by their
// running number and name.

#include "printhelper/intake.h"
#include "printhelper/session.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::printhelper {

struct ScoreSheetJob {
    int laneFlag = 0;   // field 1: 1 lanes
    int roundType = 0;  // field 3: 1 preliminary
    QString title;      // field 4
    bool combined = false;  // field 15 is 1
    QStringList components;  // field 16 cut at ";", the piece after the last ";" dropped
    SessionSettings session;
    std::vector<QStringList> items;  // record 1's items, cells cut at "€"
};

ScoreSheetJob readScoreSheetJob(const JobTree &job);

// The points column of a final: the cell's hundredths as kz::text::pointsText
// writes them and "分" ("7分", "6.5分", "0.05分", "0分"); empty for an empty
// cell; a cell that is no integer from 0 to 32767 shows as it is.
QString finalPointsText(const QString &cell);

// Appends the sheet to doc. Empty when it worked, else the user's words.
QString buildScoreSheet(kz::word::Document &doc, const ScoreSheetJob &job);

// The builder of the token "dlvZzwMdsT": reads, builds, prints.
QString printchengjibiao(const JobTree &job, const PrintRun &run);

}  // namespace kz::printhelper
