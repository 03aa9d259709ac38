/*
 * Writes check-in sheets for one heat at a time to the end of a word document. appendSheet picks
 * one of four layouts: lanes and list flow down upright pages as heading, table and footer, while
 * trials and heights share one builder of landscape tables, fed with a column grid and a callback
 * for their own captions. SheetParams carries the wording and the row, lane and split rules in
 * which its two presets differ. The document is the only state passed between sheets, so each
 * sheet sets the orientation and paragraph format it needs before it writes.
 */
#include "sheets/checkin.h"

#include "platform/text/text.h"

#include <algorithm>
#include <limits>

namespace kz::sheets {

using word::Align;
using word::AutoFit;
using word::Border;
using word::Document;
using word::TableBehavior;
using word::VerticalAlign;

namespace {

const QString songti = QStringLiteral("宋体");
const QString crlf = QStringLiteral("\r\n");
const QString recorder12 = QStringLiteral("记录员:____________");

// An entry without a positive order gets an empty cell instead of a 0.
QString orderText(const Entry &e)
{
    return e.order > 0 ? QString::number(e.order) : QString();
}

// Title and heading blocks of the flowing layouts; leaves the last paragraph
// centred, where the heat's table goes.
void appendFlowHeading(Document &doc, Layout layout, const HeatHeading &heading, const SheetParams &params)
{
    // After turned sheets the flowing sheets go back to upright pages.
    if (doc.orientation() != word::Orientation::Portrait)
        doc.setOrientation(word::Orientation::Portrait);
    // The footer of an earlier flowing sheet turns the hyphen leader on, so it is turned off here
    // along with setting font and alignment afresh.
    doc.lastParagraph().setFontName(songti).setFontSize(16).setBold(true).setAlignment(Align::Center).setHyphensToMargin(false);
    // An empty title adds no line at all.
    if (!heading.title.isEmpty())
        doc.insertAfter(heading.title + crlf);
    doc.lastParagraph().setFontName(songti).setFontSize(12).setBold(false).setAlignment(Align::Distribute);
    doc.insertAfter(crlf + headingLine(layout, heading, params) + crlf);
    doc.lastParagraph().setAlignment(Align::Center);
}

// Recorder line and hyphen rule after a flowing layout's table.
void appendFlowFooter(Document &doc, const QString &recorder, int ruleLineEnds)
{
    doc.lastParagraph().setFontName(songti).setFontSize(12).setBold(false).setAlignment(Align::Justify);
    doc.insertAfter(crlf + recorder + crlf);
    // The rule spans the line: its hyphens run on in a tab's leader to the
    // margin (LibreOffice does not spread a run without blanks).
    doc.lastParagraph().setFontName(songti).setFontSize(10.5).setAlignment(Align::Distribute).setHyphensToMargin();
    // At least one line end always follows the rule, so whatever comes next starts in a paragraph
    // of its own.
    doc.insertAfter(crlf + QString(41, QLatin1Char('-')) + QLatin1Char('\t') + crlf.repeated(std::max(1, ruleLineEnds)));
}

// What differs between the two turned grids. Their columns are the sheet's
// columns; a sheet line is a table row.
struct TurnedGrid {
    int columns;
    // appendTurnedTable reads one width for each column, so this needs at least `columns` values.
    std::vector<double> widths;  // cm, column by column
    // Columns whose two caption rows merge, with their caption.
    std::vector<std::pair<int, const char16_t *>> captions;
};

// Columns 5 to 7, 10 and 11 have no caption here because theirs is split: a shared text in table
// row 3 and a round number below it, both written by appendTrialsSheets.
const TurnedGrid trialsGrid{
    17,
    {1, 1.6, 1.6, 2.2, 1, 1, 1, 1.4, 1, 1, 1, 1.4, 1, 1.4, 1.4, 0.6, 1.4},
    {{1, u"序号"},
     {2, u"号码"},
     {3, u"姓名"},
     {4, u"班级"},
     {8, u"成绩"},
     {9, u"45轮序"},
     {12, u"前5轮成绩"},
     {13, u"6轮序"},
     {14, u"6轮成绩"},
     {15, u"最终成绩"},
     {16, u"排名"},
     {17, u"备注"}},
};

// Four columns for the entry, then thirty of 0.4 cm, then three for result, rank and remark: 37 in
// all. The thirty are columns 5 to 34, which appendHeightsSheets joins in threes into ten boxes of
// 1.2 cm in the lower caption row.
std::vector<double> heightsWidths()
{
    std::vector<double> w{1, 1.6, 1.6, 2.2};
    w.insert(w.end(), 30, 0.4);
    w.insert(w.end(), {1.3, 0.6, 1.5});
    return w;
}

const TurnedGrid heightsGrid{
    37,
    heightsWidths(),
    {{1, u"序号"}, {2, u"号码"}, {3, u"姓名"}, {4, u"班级"}, {35, u"最终成绩"}, {36, u"排名"}, {37, u"备注"}},
};

// One turned table of m entries, taken from entries[next...]; `next` moves on.
// The layout's own captions between the shared steps come from `captionBand`.
template <typename CaptionBand>
void appendTurnedTable(Document &doc, const TurnedGrid &grid, int m, const QString &title,
                       const QString &headingText, const QString &recorder,
                       const std::vector<Entry> &entries, std::size_t &next, CaptionBand captionBand)
{
    // Every turned table starts a page of its own, on turned paper; the
    // document's very first table needs no break.
    if (doc.orientation() != word::Orientation::Landscape)
        doc.setOrientation(word::Orientation::Landscape);
    else if (doc.tableCount() > 0)
        doc.insertPageBreak();
    doc.lastParagraph().setFontName(songti).setFontSize(10.5).setBold(false).setAlignment(Align::Distribute).setHyphensToMargin(false);
    const int cols = grid.columns;
    // Rows 1 and 2 hold title and heading, 3 and 4 the captions, 5 to m + 4 the entries, and the
    // last one the recorder. With m = 12 that is 17 rows, with entries in 5 to 16.
    const int recorderRow = m + 5;
    word::Table t = doc.addTable(recorderRow, cols, TableBehavior::Word9, AutoFit::Content);

    // Entries fill the rows in sequence, not by their order number. If they run out before m, the
    // remaining rows stay blank for writing by hand.
    for (int p = 1; p <= m && next < entries.size(); ++p, ++next) {
        const Entry &e = entries[next];
        t.cell(4 + p, 1).setText(orderText(e));
        t.cell(4 + p, 2).setText(e.bib);
        t.cell(4 + p, 3).setText(e.name);
        t.cell(4 + p, 4).setText(e.classLabel);
    }

    t.setAlignment(Align::Center);
    t.setVerticalAlignment(VerticalAlign::Center);
    // Widths are set before the merges below, while every row still has one cell for each column.
    for (int c = 1; c <= cols; ++c)
        t.setColumnWidth(c, grid.widths[static_cast<std::size_t>(c - 1)]);
    // Narrow columns: a name of four characters still fits its 1.6 cm.
    t.setSideMargins(0.05);
    t.setRowHeights(0.5);
    t.setRowHeight(3, 0.6);
    t.setRowHeight(4, 0.6);

    t.cell(1, 1).merge(t.cell(1, cols));
    t.cell(2, 1).merge(t.cell(2, cols));

    word::Cell titleCell = t.cell(1, 1);
    for (Border b : {Border::Top, Border::Left, Border::Bottom, Border::Right})
        titleCell.removeBorder(b);
    titleCell.setFontSize(16);
    titleCell.setText(title);

    // The heading loses only its side borders, so the line under it remains as the upper edge of
    // the grid.
    word::Cell headingCell = t.cell(2, 1);
    headingCell.removeBorder(Border::Left);
    headingCell.removeBorder(Border::Right);
    headingCell.setAlignment(Align::Left);
    headingCell.setVerticalAlignment(VerticalAlign::Top);
    headingCell.setText(headingText);

    // These merges go downwards and leave the column numbers alone, so the captions can be
    // addressed by their grid column.
    for (const auto &[col, caption] : grid.captions) {
        t.cell(3, col).merge(t.cell(4, col));
        t.cell(3, col).setText(QString::fromUtf16(caption));
    }
    // Must follow the loop above: the band merges cells sideways in row 3, after which the cells
    // to the right no longer answer to their grid column.
    captionBand(t);

    t.cell(recorderRow, 1).merge(t.cell(recorderRow, cols));
    word::Cell recorderCell = t.cell(recorderRow, 1);
    // The top border stays and closes the grid above the recorder line.
    for (Border b : {Border::Left, Border::Bottom, Border::Right})
        recorderCell.removeBorder(b);
    recorderCell.setText(recorder);
}

template <typename CaptionBand>
int appendTurnedSheets(Document &doc, Layout layout, const TurnedGrid &grid, const QString &recorder,
                       const HeatHeading &heading, const std::vector<Entry> &entries,
                       const SheetParams &params, CaptionBand captionBand)
{
    // splitCount gives no fewer than the number of entries and the shares add up to it, so every
    // entry finds a row.
    const std::vector<int> plan = splitPlan(splitCount(entries, params.split));
    const QString headingText = headingLine(layout, heading, params);
    // Shared by all tables of the heat: each one goes on where the previous one stopped.
    std::size_t next = 0;
    for (int share : plan)
        appendTurnedTable(doc, grid, share, heading.title, headingText, recorder, entries, next, captionBand);
    return static_cast<int>(plan.size());
}

}  // namespace

QString numeral(int n)
{
    // Clamped before the cast, since a larger number would wrap around in 16 bits: 40000 becomes
    // 32767, and anything below -1 becomes -1.
    return kz::text::chineseNumeral(static_cast<qint16>(std::clamp<int>(n, -1, std::numeric_limits<qint16>::max())));
}

SheetParams SheetParams::printHelper()
{
    SheetParams p;
    p.lanesRecorder = recorder12;
    p.lanesRuleLineEnds = 2;
    // Here a heat with more entries than lanes widens the table. The document preset keeps the
    // lane count and refuses an entry that lies outside it.
    p.lanesGrowToEntries = true;
    p.listRecorder = QStringLiteral("记录员:_______________");
    p.listCaptions = {QStringLiteral("序号"), QStringLiteral("号码"), QStringLiteral("姓名"), QStringLiteral("班级"),
                      QStringLiteral("成绩"), QStringLiteral("排名"), QStringLiteral("备注")};
    // Rows follow the sequence of the entries, so gaps in the order numbers leave no blank rows.
    p.listRowsByOrder = false;
    p.split = SplitBasis::EntryCount;
    p.trialsUnitBlanks = 34;
    p.trialsColon = QStringLiteral("：");
    p.trialsRecorder = recorder12 + QLatin1Char(' ');
    p.heightsUnitBlanks = 36;
    p.heightsColon = QStringLiteral(":");
    p.heightsRecorder = recorder12 + QLatin1Char(' ');
    return p;
}

SheetParams SheetParams::document()
{
    SheetParams p;
    p.lanesRecorder = recorder12;
    p.lanesRuleLineEnds = 1;
    p.lanesGrowToEntries = false;
    p.listRecorder = recorder12;
    // The fifth caption is blanks only, which puts result and remark in columns 6 and 7; the other
    // preset has result, rank and remark in columns 5 to 7.
    p.listCaptions = {QStringLiteral("序号"), QStringLiteral("号码"), QStringLiteral("姓名"), QStringLiteral("班级"),
                      QStringLiteral("    "), QStringLiteral("成绩"), QStringLiteral("备注")};
    // Each entry goes to the row of its order number, and unused numbers stay as blank rows. The
    // split below goes by the highest order for turned sheets.
    p.listRowsByOrder = true;
    p.split = SplitBasis::HighestOrder;
    p.trialsUnitBlanks = 45;
    p.trialsColon = QStringLiteral("：");
    p.trialsRecorder = recorder12 + QLatin1Char(' ');
    p.heightsUnitBlanks = 45;
    p.heightsColon = QStringLiteral(":");
    p.heightsRecorder = recorder12;
    return p;
}

QString titleOfJobField(const QString &field)
{
    // Only the exact text "1" selects the first title; any other text, an empty one too, gets the
    // second.
    return field == QLatin1String("1") ? QStringLiteral("田 赛 检 录 表") : QStringLiteral("径 赛 检 录 表");
}

QString titleOfEventKind(int kind)
{
    if (kind == 1)
        return QStringLiteral("田 赛 检 录 表");
    if (kind == 2)
        return QStringLiteral("径 赛 检 录 表");
    // Unlike titleOfJobField, an unknown kind gets no title, and appendFlowHeading leaves out the
    // line for an empty one.
    return QString();
}

// The layouts differ only in the blanks between the parts. Lanes has two blanks, two, then one;
// list has one, two, two; the turned sheets have one throughout.
QString documentCompetition(Layout layout, const CompetitionNames &n)
{
    switch (layout) {
    case Layout::Lanes:
        return n.group + QLatin1String("  ") + n.sexPrefix + QLatin1String("  ") + n.eventLabel + QLatin1Char(' ') +
               n.roundWord;
    case Layout::List:
        return n.group + QLatin1Char(' ') + n.sexPrefix + QLatin1String("  ") + n.eventLabel + QLatin1String("  ") +
               n.roundWord;
    case Layout::Trials:
    case Layout::Heights:
        break;
    }
    return n.group + QLatin1Char(' ') + n.sexPrefix + QLatin1Char(' ') + n.eventLabel + QLatin1Char(' ') + n.roundWord;
}

QString headingLine(Layout layout, const HeatHeading &h, const SheetParams &params)
{
    switch (layout) {
    case Layout::Lanes:
    case Layout::List:
        return h.competition + QStringLiteral("    第 ") + numeral(h.heat) + QStringLiteral(" 组           单位:") +
               h.unit;
    case Layout::Trials:
        // The run of blanks pushes the unit to the right within the line. A negative setting
        // counts as none.
        return h.competition + QStringLiteral("    第(") + numeral(h.heat) + QStringLiteral(")组") +
               QString(std::max(0, params.trialsUnitBlanks), QLatin1Char(' ')) + QStringLiteral("单位") +
               params.trialsColon + h.unit;
    case Layout::Heights:
        break;
    }
    return h.competition + QStringLiteral("    第(") + numeral(h.heat) + QStringLiteral(")组") +
           QString(std::max(0, params.heightsUnitBlanks), QLatin1Char(' ')) + QStringLiteral("单位") +
           params.heightsColon + h.unit;
}

// Splits a count into tables of about twelve. Up to 15 stay in one table, and 0 or less gives a
// single share of 0.
std::vector<int> splitPlan(int count)
{
    count = std::max(0, count);
    if (count <= 15)
        return {count};
    // A remainder of four or more earns a table of its own; a smaller one is spread over the
    // others. 27 gives 2 tables and 28 gives 3. From 16 up there are at least two, so the division
    // below is never by zero.
    const int tables = count / 12 + (count % 12 >= 4 ? 1 : 0);
    const int share = count / tables;
    std::vector<int> plan(static_cast<std::size_t>(tables), share);
    // The last table takes what the even shares leave: 28 becomes 9, 9, 10, and 95 becomes seven
    // tables of 11 and one of 18.
    plan.back() = count - (tables - 1) * share;
    return plan;
}

int splitCount(const std::vector<Entry> &entries, SplitBasis basis)
{
    const int count = static_cast<int>(std::min<std::size_t>(entries.size(), std::numeric_limits<int>::max()));
    if (basis == SplitBasis::EntryCount)
        return count;
    // Orders 1, 2 and 5 give 5 although there are three entries; three entries that all have order
    // 0 give 3.
    int highest = 0;
    for (const Entry &e : entries)
        highest = std::max(highest, e.order);
    // Orders with gaps leave empty columns; missing or shared orders must not
    // leave entries out, so the split never takes fewer than all entries.
    return std::max(highest, count);
}

// With 8 lanes and 10 entries the result is 10 if the sheet may grow and 8 if not. It never falls
// below the given lane count.
int lanesOfSheet(std::size_t entryCount, int laneCount, const SheetParams &params)
{
    const int lanes = std::max(0, laneCount);
    if (!params.lanesGrowToEntries || entryCount <= static_cast<std::size_t>(lanes))
        return lanes;
    // Anything above maxLanes comes back as maxLanes + 1, which is enough for appendLanesSheet to
    // refuse it and avoids casting a very large size to int.
    return entryCount > static_cast<std::size_t>(maxLanes) ? maxLanes + 1 : static_cast<int>(entryCount);
}

// Returns the first entry whose order is no lane from 1 to laneCount, an order of 0 included, or
// null if there is none. The pointer leads into `entries` and holds only as long as that vector is
// unchanged.
const Entry *entryOffLanes(const std::vector<Entry> &entries, int laneCount)
{
    for (const Entry &e : entries)
        if (e.order < 1 || e.order > laneCount)
            return &e;
    return nullptr;
}

std::optional<OffLanes> firstEntryOffLanes(const std::vector<std::vector<Entry>> &heats, int laneCount,
                                           const SheetParams &params)
{
    // A grown lane count carries over to the heats after it: starting from 8 lanes, heats of 10
    // and then 9 entries both get 10, so order 10 is still a lane in the second one.
    int lanes = laneCount;
    for (std::size_t i = 0; i < heats.size(); ++i) {
        lanes = lanesOfSheet(heats[i].size(), lanes, params);
        // The heat number is the position in the list plus one, so an empty heat has no entry to
        // report but still counts.
        if (const Entry *e = entryOffLanes(heats[i], lanes))
            return OffLanes{static_cast<int>(i) + 1, e->order, lanes};
    }
    return std::nullopt;
}

QString offLanesMessage(const QString &competition, const OffLanes &off)
{
    // The numbers are filled into the last text only, before it is joined on, so a percent sign in
    // the competition name is left alone.
    return competition +
           QStringLiteral("发现学生分配的道次大于跑道道次,请至主界面的“显示详细信息”中调整分组分道数据，"
                          "或者重新给运动员分道。") +
           QStringLiteral("\n（第%1组，第%2道；每组%3道）").arg(numeral(off.heat)).arg(off.lane).arg(off.laneCount);
}

// Both refusals come before the first write, so a refused heat leaves the document untouched. The
// outcome carries the lane count used in every case, so a caller can hand it to the next heat as
// firstEntryOffLanes does.
LanesOutcome appendLanesSheet(Document &doc, const HeatHeading &heading, const std::vector<Entry> &entries,
                              int laneCount, const SheetParams &params)
{
    LanesOutcome out;
    out.laneCount = lanesOfSheet(entries.size(), laneCount, params);
    if (out.laneCount > maxLanes) {
        out.status = LanesOutcome::Status::TooManyLanes;
        return out;
    }
    if (!params.lanesGrowToEntries) {
        if (const Entry *e = entryOffLanes(entries, out.laneCount)) {
            out.status = LanesOutcome::Status::LaneOutside;
            out.lane = e->order;
            return out;
        }
    }

    appendFlowHeading(doc, Layout::Lanes, heading, params);
    // Lanes are columns here and the entry's details are rows. Column 1 holds the labels, so lane
    // 3 is column 4 and 8 lanes need 9 columns.
    word::Table t = doc.addTable(6, out.laneCount + 1, TableBehavior::Word9, AutoFit::Fixed);
    const char16_t *labels[] = {u"道次", u"号码", u"姓名", u"班级", u"成绩", u"备注"};
    for (int r = 1; r <= 6; ++r)
        t.cell(r, 1).setText(QString::fromUtf16(labels[r - 1]));
    for (int lane = 1; lane <= out.laneCount; ++lane)
        t.cell(1, lane + 1).setText(QStringLiteral("第") + numeral(lane) + QStringLiteral("道"));
    for (const Entry &e : entries) {
        if (e.order < 1 || e.order > out.laneCount)
            continue;  // only with lanesGrowToEntries: such an entry has no column
                       // (the check-in job is refused before it is sent)
        t.cell(2, e.order + 1).setText(e.bib);
        t.cell(3, e.order + 1).setText(e.name);
        t.cell(4, e.order + 1).setText(e.classLabel);
    }
    appendFlowFooter(doc, params.lanesRecorder, params.lanesRuleLineEnds);
    return out;
}

void appendListSheet(Document &doc, const HeatHeading &heading, const std::vector<Entry> &entries,
                     const SheetParams &params)
{
    appendFlowHeading(doc, Layout::List, heading, params);
    int rows = static_cast<int>(entries.size()) + 1;
    if (params.listRowsByOrder) {
        int highest = 0;
        for (const Entry &e : entries)
            highest = std::max(highest, e.order);
        // Orders 1, 2 and 5 make six rows: the captions, three entries, and blank rows 4 and 5 for
        // orders 3 and 4.
        rows = highest + 1;
    }
    word::Table t = doc.addTable(rows, 7, TableBehavior::Word9, AutoFit::Window);
    // Bounded by both the seven columns and the list, so a shorter caption list leaves the
    // remaining headings empty.
    for (int c = 1; c <= 7 && c <= params.listCaptions.size(); ++c)
        t.cell(1, c).setText(params.listCaptions[c - 1]);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry &e = entries[k];
        // The captions take row 1, so the first entry goes to row 2.
        int row = static_cast<int>(k) + 2;
        if (params.listRowsByOrder) {
            if (e.order < 1)
                continue;  // no row to address
            row = e.order + 1;
        }
        t.cell(row, 1).setText(orderText(e));
        t.cell(row, 2).setText(e.bib);
        t.cell(row, 3).setText(e.name);
        t.cell(row, 4).setText(e.classLabel);
    }
    appendFlowFooter(doc, params.listRecorder, 1);
}

int appendTrialsSheets(Document &doc, const HeatHeading &heading, const std::vector<Entry> &entries,
                       const SheetParams &params)
{
    return appendTurnedSheets(doc, Layout::Trials, trialsGrid, params.trialsRecorder, heading, entries, params,
                              [](word::Table &t) {
                                  // Right to left: a merge renumbers the cells to its right.
                                  t.cell(3, 10).merge(t.cell(3, 11));
                                  t.cell(3, 10).setText(QStringLiteral("45轮成绩"));
                                  t.cell(3, 5).merge(t.cell(3, 7));
                                  t.cell(3, 5).setText(QStringLiteral("前三轮成绩"));
                                  // The marks go into row 4, whose cells keep their grid numbers
                                  // because the sideways merges above touch row 3 only.
                                  const std::pair<int, const char *> marks[] = {
                                      {5, "1"}, {6, "2"}, {7, "3"}, {10, "4"}, {11, "5"}};
                                  for (const auto &[col, mark] : marks)
                                      t.cell(4, col).setText(QString::fromLatin1(mark));
                              });
}

int appendHeightsSheets(Document &doc, const HeatHeading &heading, const std::vector<Entry> &entries,
                        const SheetParams &params)
{
    return appendTurnedSheets(doc, Layout::Heights, heightsGrid, params.heightsRecorder, heading, entries, params,
                              [](word::Table &t) {
                                  // One caption spans all thirty narrow columns in row 3. In row 4
                                  // box b covers columns 3b + 2 to 3b + 4, so box 1 is 5 to 7 and
                                  // box 10 is 32 to 34.
                                  t.cell(3, 5).merge(t.cell(3, 34));
                                  t.cell(3, 5).setText(QStringLiteral("成                    绩"));
                                  // Right to left: a merge renumbers the cells to its right.
                                  for (int b = 10; b >= 1; --b)
                                      t.cell(4, 3 * b + 2).merge(t.cell(4, 3 * b + 4));
                              });
}

// False means only that a lanes sheet was refused. True covers a written sheet, an empty heat, and
// a layout number that matches none of the four, for which nothing is written.
bool appendSheet(Document &doc, int layout, const HeatHeading &heading, const std::vector<Entry> &entries,
                 int laneCount, const SheetParams &params, LanesOutcome *lanes)
{
    // A heat without entries (one emptied in the competition window, sent
    // as an empty record so that the heats after it keep their numbers) has
    // no sheet.
    if (entries.empty()) {
        // The lane count is handed back here too, so a count carried from heat to heat survives an
        // empty one.
        if (lanes)
            *lanes = LanesOutcome{LanesOutcome::Status::Written, std::max(0, laneCount), 0};
        return true;
    }
    switch (layout) {
    case static_cast<int>(Layout::Lanes): {
        const LanesOutcome out = appendLanesSheet(doc, heading, entries, laneCount, params);
        // Filled in on refusal as well, with the status and the lane at fault. The other three
        // layouts leave `lanes` as it was.
        if (lanes)
            *lanes = out;
        return out.status == LanesOutcome::Status::Written;
    }
    case static_cast<int>(Layout::List):
        appendListSheet(doc, heading, entries, params);
        return true;
    case static_cast<int>(Layout::Trials):
        appendTrialsSheets(doc, heading, entries, params);
        return true;
    case static_cast<int>(Layout::Heights):
        appendHeightsSheets(doc, heading, entries, params);
        return true;
    default:
        return true;
    }
}

}  // namespace kz::sheets
