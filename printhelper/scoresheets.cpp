/*
 * Turns a score sheet job into a Word document and prints it. printchengjibiao reads the job tree
 * into a ScoreSheetJob, opens a document with the job's session settings, has buildScoreSheet fill
 * it, and prints only if that gave back no message. A single round becomes one eight-column table
 * on the page as it stands. A combined event is first described as blocks of columns, then cut
 * into parts that fit a landscape page, and each part is drawn for ten athletes at a time. The
 * sheets are built from the positions of cells in each item, which differ between the two kinds.
 */
#include "printhelper/scoresheets.h"

#include "platform/text/text.h"

#include <functional>

namespace kz::printhelper {

namespace {

using kz::word::Align;
using kz::word::Border;
using kz::word::VerticalAlign;

const QString songti = QStringLiteral("宋体");
const QString heiti = QStringLiteral("黑体");

// A cell the item does not have reads as an empty string, so a short item leaves blanks in its row
// instead of failing.
QString cellOf(const QStringList &item, int k) { return item.value(k); }

// Cells of an item here: 0 and 1 the group and lane or order, 2 to 4 number, name and class, 5 the
// result, 6 the rank, 7 the qualifying mark or the points, 8 the remark. With no items the
// headings stay and no table is added.
void buildRoundSheet(kz::word::Document &doc, const ScoreSheetJob &job)
{
    // Any round type other than 1 is laid out as a final.
    const bool preliminary = job.roundType == 1;
    doc.lastParagraph().setFontName(heiti).setFontSize(18).setAlignment(Align::Center);
    doc.insertAfter((preliminary ? QStringLiteral("预 赛") : QStringLiteral("决 赛")) + QStringLiteral(" 成 绩 表\r\n"));
    doc.lastParagraph().setFontName(songti).setFontSize(12).setBold(false).setAlignment(Align::Left);
    doc.insertAfter(QStringLiteral("\r\n") + job.title + QStringLiteral("\r\n"));
    doc.lastParagraph().setAlignment(Align::Center);
    const int n = int(job.items.size());
    if (n == 0)
        return;
    // One caption row and a row for each item. Table cells count from 1, so item v stands in row v
    // + 2: the first item in row 2, the last in row n + 1.
    kz::word::Table t = doc.addTable(n + 1, 8, kz::word::TableBehavior::Word9, kz::word::AutoFit::Fixed);
    const QStringList captions{job.laneFlag == 1 ? QStringLiteral("组-道") : QStringLiteral("组-序"),
                               QStringLiteral("号码"),
                               QStringLiteral("姓名"),
                               QStringLiteral("班级"),
                               QStringLiteral("成绩"),
                               preliminary ? QStringLiteral("排名") : QStringLiteral("名次"),
                               preliminary ? QStringLiteral("录取") : QStringLiteral("得分"),
                               QStringLiteral("备注")};
    for (int c = 0; c < 8; ++c)
        t.cell(1, c + 1).setText(captions[c]);
    for (int v = 0; v < n; ++v) {
        const QStringList &item = job.items[std::size_t(v)];
        const int row = v + 2;
        t.cell(row, 1).setText(cellOf(item, 0) + QLatin1Char('-') + cellOf(item, 1));
        t.cell(row, 2).setText(cellOf(item, 2));
        t.cell(row, 3).setText(cellOf(item, 3));
        t.cell(row, 4).setText(cellOf(item, 4));
        // The wrapping words are added only around a rank that is there; an athlete without one
        // keeps a blank cell, not "第名".
        t.cell(row, 5).setText(cellOf(item, 5));
        if (!cellOf(item, 6).isEmpty())
            t.cell(row, 6).setText(QStringLiteral("第") + cellOf(item, 6) + QStringLiteral("名"));
        // The same cell means two things: a preliminary's text is shown as it came, a final's is
        // turned from hundredths into points.
        t.cell(row, 7).setText(preliminary ? cellOf(item, 7) : finalPointsText(cellOf(item, 7)));
        t.cell(row, 8).setText(cellOf(item, 8));
    }
    // In centimetres, 15.2 together; the order is that of the captions above.
    const double widths[8] = {1.5, 1.4, 2, 2.5, 2.2, 1.8, 1.8, 2};
    for (int c = 0; c < 8; ++c)
        t.setColumnWidth(c + 1, widths[c]);
}

// --- the combined-event sheet --------------------------------------------

// A block of sheet columns: one column whose caption fills both caption
// lines, or a component's two columns (成绩, 计分) under its name.
struct Block {
    // combinedBlocks fills these fields by position, so their order must not change without
    // changing it too.
    QString caption;
    bool pair = false;
    double width = 0;  // of each column
    // The text of column 0 (and 1 for a pair) for an athlete: item and its
    // running number on the whole sheet.
    std::function<QString(const QStringList &, int, int)> text;
};

// Cell 4 holds a "result|points" pair for each component, each ended by "+". "11.5|800+6.2|700+"
// splits into three pieces, the empty last one is dropped, and p = 1 gives "6.2" and "700". For a
// component without a pair the list is empty, and the caller's value(col) then gives a blank.
QStringList detailPair(const QStringList &item, int p)
{
    QStringList pairs = cellOf(item, 4).split(QLatin1Char('+'));
    pairs.removeLast();
    if (p >= pairs.size())
        return {};
    return pairs[p].split(QLatin1Char('|'));
}

// The order matters: cutIntoParts takes blocks 0 and 2 as the columns to repeat. The component
// lambdas keep c by value, as they are called long after the loop has ended.
std::vector<Block> combinedBlocks(const ScoreSheetJob &job)
{
    std::vector<Block> b;
    b.push_back({QStringLiteral("序号"), false, 1, [](const QStringList &, int number, int) {
                     return QString::number(number);
                 }});
    b.push_back({QStringLiteral("号码"), false, 1.2, [](const QStringList &i, int, int) { return cellOf(i, 0); }});
    b.push_back({QStringLiteral("姓名"), false, 1.6, [](const QStringList &i, int, int) { return cellOf(i, 1); }});
    b.push_back({QStringLiteral("班级"), false, 2, [](const QStringList &i, int, int) { return cellOf(i, 2); }});
    for (int c = 0; c < job.components.size(); ++c)
        b.push_back({job.components[c], true, 1.2, [c](const QStringList &i, int, int col) {
                         return detailPair(i, c).value(col);
                     }});
    b.push_back({QStringLiteral("总分"), false, 1.2, [](const QStringList &i, int, int) { return cellOf(i, 5); }});
    b.push_back({QStringLiteral("名次"), false, 0.6, [](const QStringList &i, int, int) { return cellOf(i, 6); }});
    b.push_back({QStringLiteral("得分"), false, 1.2, [](const QStringList &i, int, int) { return cellOf(i, 7); }});
    b.push_back({QStringLiteral("备注"), false, 1.2, [](const QStringList &i, int, int) {
                     // Empty means no remark, "1" a record equalled, and any other text a record
                     // broken.
                     const QString flag = cellOf(i, 8);
                     if (flag.isEmpty())
                         return QString();
                     return flag == QStringLiteral("1") ? QStringLiteral("平记录") : QStringLiteral("破记录");
                 }});
    return b;
}

double blockWidth(const Block &b) { return b.pair ? 2 * b.width : b.width; }

// The blocks cut into page-wide parts. A part after the first starts again
// with 序号 and 姓名, so its lines can be matched with the first part's.
std::vector<std::vector<Block>> cutIntoParts(const std::vector<Block> &blocks, double textWidthCm)
{
    std::vector<std::vector<Block>> parts(1);
    double used = 0;
    const std::vector<Block> again{blocks[0], blocks[2]};
    for (const Block &b : blocks) {
        // A block that would overrun the width opens a new part, the small tolerance absorbing
        // rounding in the sum. On A4 with Word's margins 24.62 cm are free: seven components bring
        // the columns up to 名次 to 24.4, so 得分 (1.2) starts the next part, whose count begins at
        // 2.6. The size test lets a part that has no more than two blocks take one more however
        // wide, so no part consists of the repeated columns alone.
        if (!parts.back().empty() && used + blockWidth(b) > textWidthCm + 1e-6 && parts.back().size() > again.size()) {
            parts.emplace_back(again);
            used = 0;
            for (const Block &a : again)
                used += blockWidth(a);
        }
        parts.back().push_back(b);
        used += blockWidth(b);
    }
    return parts;
}

void appendCombinedTable(kz::word::Document &doc, const ScoreSheetJob &job, const std::vector<Block> &part,
                         std::size_t first, std::size_t count)
{
    // The first table turns the document to landscape; each later one finds it turned and starts
    // on a new page.
    if (doc.orientation() != kz::word::Orientation::Landscape)
        doc.setOrientation(kz::word::Orientation::Landscape);
    else if (doc.tableCount() > 0)
        doc.insertPageBreak();
    doc.lastParagraph().setFontName(songti).setFontSize(10.5).setBold(false).setAlignment(Align::Center);
    int cols = 0;
    for (const Block &b : part)
        cols += b.pair ? 2 : 1;
    // Rows 1 and 2 are the title and the heading, 3 and 4 the caption lines; athletes start in row
    // 5.
    const int rows = 4 + int(count);
    kz::word::Table t = doc.addTable(rows, cols, kz::word::TableBehavior::Word9, kz::word::AutoFit::Fixed);

    int col = 1;
    std::vector<int> singles, pairs;
    for (const Block &b : part) {
        t.cell(3, col).setText(b.caption);
        if (b.pair) {
            t.cell(4, col).setText(QStringLiteral("成绩"));
            t.cell(4, col + 1).setText(QStringLiteral("计分"));
            pairs.push_back(col);
        } else {
            singles.push_back(col);
        }
        for (std::size_t a = 0; a < count; ++a) {
            const QStringList &item = job.items[first + a];
            const int row = 5 + int(a);
            // The running number counts over the whole sheet, not the table: the first athlete of
            // the second ten gets 11. It is the same in every part.
            t.cell(row, col).setText(b.text(item, int(first + a) + 1, 0));
            if (b.pair)
                t.cell(row, col + 1).setText(b.text(item, int(first + a) + 1, 1));
        }
        t.setColumnWidth(col, b.width);
        if (b.pair)
            t.setColumnWidth(col + 1, b.width);
        col += b.pair ? 2 : 1;
    }
    t.setAlignment(Align::Center);
    t.setVerticalAlignment(VerticalAlign::Center);
    t.setSideMargins(0.05);
    t.setRowHeights(0.5);
    // Set after the common height, which would otherwise overwrite these two.
    t.setRowHeight(1, 1);
    t.setRowHeight(2, 1);

    // Merges: the single captions down both caption lines, then the
    // components' names over their two columns, right to left so that the
    // columns still to merge keep their numbers.
    for (int c : singles)
        t.cell(3, c).merge(t.cell(4, c));
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        t.cell(3, *it).merge(t.cell(3, *it + 1));
    t.cell(1, 1).merge(t.cell(1, cols));
    t.cell(2, 1).merge(t.cell(2, cols));

    // Taken after the merge, so that text, font and borders apply to the full-width cell.
    kz::word::Cell titleCell = t.cell(1, 1);
    titleCell.setFontName(heiti);
    titleCell.setFontSize(16);
    titleCell.setText(QStringLiteral("全 能 比 赛 成 绩 表"));
    for (Border b : {Border::Top, Border::Left, Border::Bottom, Border::Right})
        titleCell.removeBorder(b);
    kz::word::Cell heading = t.cell(2, 1);
    heading.setFontName(heiti);
    heading.setFontSize(12);
    heading.setAlignment(Align::Justify);
    heading.setText(job.title);
    // The line's two ends, as the sheet is read.
    heading.removeBorder(Border::Left);
    heading.removeBorder(Border::Right);
}

// Without athletes nothing is added, and that counts as success.
void buildCombinedSheet(kz::word::Document &doc, const ScoreSheetJob &job)
{
    const std::size_t n = job.items.size();
    if (n == 0)
        return;
    // The landscape page's text width: the portrait page's height less its
    // top and bottom margins (A4 and Word's margins where the job has none).
    const auto &p = job.session.page;
    const double heightMm = p[4] > 0 ? p[4] : 297;
    const double topMm = p[0] > 0 ? p[0] : 25.4;
    const double bottomMm = p[1] > 0 ? p[1] : 25.4;
    const double textWidthCm = (heightMm - topMm - bottomMm) / 10.0;
    const auto parts = cutIntoParts(combinedBlocks(job), textWidthCm);
    // 23 athletes make groups of 10, 10 and 3. All parts of one group come before the next group,
    // so the pages that continue each other lie together.
    for (std::size_t first = 0; first < n; first += 10) {
        const std::size_t count = std::min<std::size_t>(10, n - first);
        for (const auto &part : parts)
            appendCombinedTable(doc, job, part, first, count);
    }
}

}  // namespace

ScoreSheetJob readScoreSheetJob(const JobTree &job)
{
    ScoreSheetJob j;
    j.laneFlag = numberField(headerField(job, 1));
    j.roundType = numberField(headerField(job, 3));
    j.title = headerField(job, 4);
    j.session = readSession(job, 6);
    j.combined = numberField(headerField(job, 15)) == 1;
    j.components = headerField(job, 16).split(QLatin1Char(';'));
    // Each name ends with ";", so the last piece is no component. An empty field splits into one
    // empty piece, and dropping it leaves no components.
    j.components.removeLast();
    if (job.size() > 1) {
        // Every item ends with "∑": the last piece is the rest after it.
        for (qsizetype k = 0; k + 1 < job[1].size(); ++k)
            j.items.push_back(job[1][k]);
    }
    return j;
}

QString finalPointsText(const QString &cell)
{
    if (cell.isEmpty())
        return QString();
    bool ok = false;
    const int v = cell.toInt(&ok);
    // Text such as "6.5" or "DNS" is no integer and passes through unchanged, while "650" becomes
    // "6.5分".
    if (!ok || v < 0 || v > 32767)
        return cell;
    return kz::text::pointsText(v) + QStringLiteral("分");
}

QString buildScoreSheet(kz::word::Document &doc, const ScoreSheetJob &job)
{
    // Only the Word layer's errors become a message here. What was added before the error stays in
    // doc, so a caller must not print it after a non-empty answer.
    try {
        if (job.combined)
            buildCombinedSheet(doc, job);
        else
            buildRoundSheet(doc, job);
    } catch (const kz::word::Error &e) {
        return notPrinted(QStringLiteral("成绩表无法排版：%1").arg(e.message()), QStringLiteral("成绩表"));
    }
    return QString();
}

QString printchengjibiao(const JobTree &tree, const PrintRun &run)
{
    const ScoreSheetJob job = readScoreSheetJob(tree);
    kz::word::Document doc = openDocument(job.session);
    if (const QString failed = buildScoreSheet(doc, job); !failed.isEmpty())
        return failed;
    // The combined event's sheet stands on turned pages.
    return printDocument(doc, job.session, QStringLiteral("成绩表"), run, job.combined);
}

}  // namespace kz::printhelper
