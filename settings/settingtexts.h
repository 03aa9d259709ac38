#pragma once
// Value texts of the settings pages, shared by their fill procedures, the
// spinner and the add actions.

#include <QString>
#include <QStringList>

namespace kz::settings {

// "奖状模板一" for 1, "奖状模板二" for any other value.
QString templateText(qint64 value);
// The three choices of the finalists' order and of the bib numbering, for
// the stored values 1, 2, 3.
const QStringList &finalsOrderTexts();
const QStringList &numberingTexts();
// "默认打印机" for 0, else the name of printer min(index, count) (1-based).
QString printerText(const QStringList &printers, int count, qint64 index);

// The points offered for a new scoring system N: N, then N-2 down to 1,
// joined by "," (8 gives 8,6,5,4,3,2,1; 2 gives 2).
QString suggestedPoints(int n);

}  // namespace kz::settings
