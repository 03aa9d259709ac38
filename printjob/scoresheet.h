#pragma once
// The score sheet job of the chosen item (成绩表): a preliminary with its
// places and qualifiers, a final with its places and points, or a combined
// event of one competition group.

#include "core/task.h"
#include "printjob/sending.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::printjob {

inline const QString scoreSheetCaption = QStringLiteral("正在准备打印成绩表，请稍侯……");

kz::task::PrintJobAnswer printScoreSheet(kz::task::Context &ctx, const kz::task::ScoreSheetJobInput &in);

// The job text, or the messages that refuse it (text empty).
using BuiltScoreSheet = BuiltJob;
BuiltScoreSheet buildScoreSheetJob(kz::task::Context &ctx, const kz::task::ScoreSheetJobInput &in, int &steps);

// One line of a preliminary or final before it is written: cells 0 to 8,
// cell 5 still the stored result (0: none).
struct SheetRow {
    int heat = 0;
    int lane = 0;
    QString bib, name, classLabel;
    qint32 result = 0;
    QString place;   // cell 6
    QString mark;    // cell 7: "进决" or the stored points
    QString remark;  // cell 8
    // A result and no status mark (a record mark is no status).
    bool ranked() const;
};

// Orders the rows: ranked ones first, the better result first (lower is
// better when lowerBetter), on equal results a filled cell 7 first; rows not
// ranked keep their order.
void orderRows(std::vector<SheetRow> &rows, bool lowerBetter);
// A preliminary's places over the leading ranked rows: dense, the same place
// when result and cell 7 equal the row above's.
void numberPreliminaryPlaces(std::vector<SheetRow> &rows);

// Points of a combined event as the job writes them: kz::text::pointsText
// of the stored hundredths, then "分" (650: 6.5分).
QString combinedPointsText(qint64 hundredths);

}  // namespace kz::printjob
