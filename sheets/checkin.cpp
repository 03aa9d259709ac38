#include "sheets/checkin.h"

namespace kz::sheets {

SheetParams SheetParams::printHelper() { return {}; }
SheetParams SheetParams::document() { return {}; }
QString titleOfJobField(const QString &) { return {}; }
QString titleOfEventKind(int) { return {}; }
QString documentCompetition(Layout, const CompetitionNames &) { return {}; }
QString headingLine(Layout, const HeatHeading &, const SheetParams &) { return {}; }
std::vector<int> splitPlan(int) { return {}; }
int splitCount(const std::vector<Entry> &, SplitBasis) { return 0; }
LanesOutcome appendLanesSheet(word::Document &, const HeatHeading &, const std::vector<Entry> &,
                              int, const SheetParams &) { return {}; }
void appendListSheet(word::Document &, const HeatHeading &, const std::vector<Entry> &,
                     const SheetParams &) {}
int appendTrialsSheets(word::Document &, const HeatHeading &, const std::vector<Entry> &,
                       const SheetParams &) { return 0; }
int appendHeightsSheets(word::Document &, const HeatHeading &, const std::vector<Entry> &,
                        const SheetParams &) { return 0; }
bool appendSheet(word::Document &, int, const HeatHeading &, const std::vector<Entry> &, int,
                 const SheetParams &, LanesOutcome *) { return false; }

}  // namespace kz::sheets
