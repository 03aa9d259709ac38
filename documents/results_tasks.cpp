// The two results documents as worker tasks: what each writes into the
// common frame, unit by unit, and where each stops.
#include "core/entryrules.h"
#include "documents/frame.h"
#include "documents/results.h"
#include "platform/db/db.h"

#include <algorithm>
#include <limits>

namespace kz::documents {

namespace {

using kz::word::Align;

const QString keyFirstWrong = QStringLiteral("发现错误，错误号：22442");
const QString keySecondWrong = QStringLiteral("发现错误，错误号：32442");

// The message of a key that does not read; empty when it reads.
QString keyProblem(const TreeKey &key)
{
    switch (key.problem) {
    case TreeKey::Problem::First:
        return keyFirstWrong;
    case TreeKey::Problem::Second:
        return keySecondWrong;
    case TreeKey::Problem::None:
        break;
    }
    return QString();
}

// Row 1 takes the headings and the lines start at row 2, so the table must already have
// lines.size() + 1 rows and at least 6 columns. Word counts cells from 1, hence c + 1 for the
// zero-based column.
void fillResultsTable(kz::word::Table &table, const std::vector<ResultLine> &lines)
{
    const QStringList header = {QStringLiteral("姓名"), QStringLiteral("号码"), QStringLiteral("班级"),
                                QStringLiteral("名次"), QStringLiteral("成绩"), QStringLiteral("备注")};
    for (int c = 0; c < header.size(); ++c)
        table.cell(1, c + 1).setText(header[c]);
    int r = 2;
    for (const ResultLine &l : lines) {
        // The order here must match the headings above, since a value's position alone decides its
        // column.
        const QString cells[] = {l.name, l.bib, l.classLabel, l.place, l.result, l.mark};
        for (int c = 0; c < 6; ++c)
            if (!cells[c].isEmpty())
                table.cell(r, c + 1).setText(cells[c]);
        ++r;
    }
}

// Writes the ticked competitions; false when the document was dropped (a
// Cancel, or a stop already reported). Competitions without a final are
// left out and named in skipped.
bool writeCompetitions(Frame &frame, QStringList &skipped)
{
    const kz::task::DocumentInput &in = frame.input();
    frame.append(eventResultsTitle() + QStringLiteral("\r\n"), QStringLiteral("黑体"), 18, false, Align::Center);
    const std::size_t count = in.rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Every row moves the bar, ticked or not: with 4 rows it stands at 0.25, 0.5, 0.75 and 1.
        // With no rows the loop never runs, so nothing is divided by zero.
        frame.progress(static_cast<double>(i + 1) / static_cast<double>(count));
        if (!frame.goOn())
            return false;
        const kz::task::DocumentRow &row = in.rows[i];
        if (!row.ticked || row.key.isEmpty())
            continue;
        const TreeKey key = parseTreeKey(row.key);
        if (const QString problem = keyProblem(key); !problem.isEmpty()) {
            frame.fail(problem);
            return false;
        }
        ResultsCompetition c;
        std::vector<ResultLine> lines;
        // All reads for a competition come before its heading is written, so one that turns out to
        // have no final leaves nothing in the document.
        try {
            const auto event = readResultsEvent(frame.db(), frame.meet(), key.first);
            if (!event) {
                frame.fail(QStringLiteral("发现错误，错误号：12442"));
                return false;
            }
            c = *event;
            const bool group = readResultsGroup(frame.db(), frame.meet(), key.second, c);
            // Unlike a missing final, an incomplete event or group ends the whole document. The
            // test comes after readResultsGroup because it looks at c as that call leaves it.
            if (c.eventName.isEmpty() || !group || c.groupName.isEmpty() || c.kind == 0) {
                frame.fail(QStringLiteral("错误228"));
                return false;
            }
            // Kind 3 gets its lines straight from the event and group, without looking for a
            // final; the other kinds need the final's round first.
            if (c.kind == 3) {
                lines = combinedLines(frame.db(), frame.meet(), key.first, key.second);
            } else {
                const auto final = finalRoundOf(frame.db(), frame.meet(), key.first, key.second);
                if (!final) {
                    // No final: the competition is left out, the others are written.
                    skipped << competitionLabel(c);
                    continue;
                }
                lines = finalLines(frame.db(), frame.meet(), *final, c.entryForm, c.unit);
            }
        } catch (const kz::db::Error &e) {
            frame.fail(QStringLiteral("读取比赛成绩数据出错：") + e.message());
            return false;
        }
        frame.append(resultsHeading(c) + QStringLiteral("\r\n"), QStringLiteral("黑体"), 12, false, Align::Center);
        // Set after the bold-face heading, because neither the note nor the table below names a
        // font of its own.
        frame.format(QStringLiteral("宋体"), 12, false, Align::Center);
        // No lines means a note in place of a table that would hold only its headings; the
        // competition still counts as written and is not added to skipped.
        if (lines.empty()) {
            frame.append(noPlacesNote() + QStringLiteral("\r\n"));
            continue;
        }
        try {
            // One row more than the lines, for the headings: 3 lines give 4 rows. The 6 columns
            // are those fillResultsTable writes.
            kz::word::Table table = frame.addTable(static_cast<int>(lines.size()) + 1, 6,
                                                   kz::word::TableBehavior::Word9, kz::word::AutoFit::Fixed);
            fillResultsTable(table, lines);
        } catch (const kz::word::Error &e) {
            frame.fail(resultsHeading(c) + QStringLiteral("无法生成：") + e.message());
            return false;
        }
    }
    return true;
}

// Both documents share this layout and differ only in the document word and the status text.
FrameSpec resultsSpec(const QString &documentWord, const QString &status)
{
    FrameSpec spec;
    spec.documentWord = documentWord;
    spec.paperRow = 3;
    spec.pageNumbers = true;
    spec.openedStatus = status;
    return spec;
}

// The ticked classes of the tree with their labels; false when the document
// was dropped on a key that does not read or a grade that is gone.
bool gatherClasses(Frame &frame, std::vector<TickedClass> &classes)
{
    const kz::task::DocumentInput &in = frame.input();
    const std::size_t count = in.rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Half the bar for the gathering; no Cancel is offered here.
        frame.progress(0.5 * static_cast<double>(i + 1) / static_cast<double>(count));
        const kz::task::DocumentRow &row = in.rows[i];
        if (!row.ticked || row.key.isEmpty())
            continue;
        TreeKey key = parseTreeKey(row.key);
        // The class number is narrowed to int further down, so a value outside that range, such as
        // 2147483648, is refused here as a problem of the second part. A problem found by the
        // parser is kept as it is.
        if (key.problem == TreeKey::Problem::None &&
            (key.second < std::numeric_limits<int>::min() || key.second > std::numeric_limits<int>::max()))
            key.problem = TreeKey::Problem::Second;
        if (const QString problem = keyProblem(key); !problem.isEmpty()) {
            frame.fail(problem);
            return false;
        }
        std::optional<GradeOfClass> grade;
        try {
            grade = readGradeOfClass(frame.db(), key.first);
        } catch (const kz::db::Error &e) {
            frame.fail(QStringLiteral("读取年级数据出错：") + e.message());
            return false;
        }
        if (!grade) {
            frame.fail(QStringLiteral("错误号：334"));
            return false;
        }
        const int classNo = static_cast<int>(key.second);
        // Clamped before the cast so that it cannot overflow: a stored -1 becomes 0, and anything
        // above the largest int becomes that int.
        const int classCount = static_cast<int>(std::clamp<qint64>(grade->classCount, 0, std::numeric_limits<int>::max()));
        classes.push_back(
            {key.first, classNo, kz::entryrules::classLabel(grade->name, classCount, classNo, grade->classWord)});
    }
    return true;
}

// A row of the total-score table: cells 1-2 and 3-6 merged, so the four
// cells stand 2 : 4 : 1 : 1.
void writeTotalRow(kz::word::Table &table, int r, const QString &label, const QString &details, const QString &total,
                   const QString &rank)
{
    // Label, total and rank are written while the row still has its eight cells, because merging
    // renumbers the cells to the right.
    if (!label.isEmpty())
        table.cell(r, 1).setText(label);
    if (!total.isEmpty())
        table.cell(r, 7).setText(total);
    if (!rank.isEmpty())
        table.cell(r, 8).setText(rank);
    // The right-hand merge comes first: cells 1 and 2 are still separate, so the merged cell keeps
    // number 3 and the details can be written there. Merging 1 and 2 earlier would shift it to
    // number 2.
    table.cell(r, 3).merge(table.cell(r, 6));
    if (!details.isEmpty())
        table.cell(r, 3).setText(details);
    table.cell(r, 1).merge(table.cell(r, 2));
}

// Gathers all ticked classes, computes their rows in one call and only then builds the table.
// Gathering fills the first half of the progress bar and writing the rows the second; a false
// return means the document must not be finished.
bool writeTotalScores(Frame &frame)
{
    frame.append(totalScoreTitle() + QStringLiteral("\r\n"), QStringLiteral("黑体"), 18, false, Align::Center);
    frame.append(totalScoreNote() + QStringLiteral("\r\n"), QStringLiteral("宋体"), 12, false, Align::Left);
    frame.format(QStringLiteral("宋体"), 12, false, Align::Center);

    std::vector<TickedClass> classes;
    if (!gatherClasses(frame, classes))
        return false;
    std::vector<TotalScoreRow> rows;
    try {
        rows = totalScoreRows(frame.db(), frame.meet(), classes);
    } catch (const kz::db::Error &e) {
        frame.fail(QStringLiteral("读取班级得分数据出错：") + e.message());
        return false;
    }
    try {
        // Created with 8 columns because writeTotalRow addresses cells up to 8 before merging each
        // row down to four.
        kz::word::Table table = frame.addTable(static_cast<int>(rows.size()) + 1, 8, kz::word::TableBehavior::Word9,
                                               kz::word::AutoFit::Fixed);
        // The headings go through the same function as the data, so their cells are merged the
        // same way and line up.
        writeTotalRow(table, 1, QStringLiteral("班级"), QStringLiteral(" 得 分 详 情"), QStringLiteral("总分"),
                      QStringLiteral("排名"));
        const std::size_t n = rows.size();
        for (std::size_t r = 0; r < n; ++r) {
            // Continues from the half reached by gatherClasses: with 4 rows the bar goes to 0.625,
            // 0.75, 0.875 and 1.
            frame.progress(0.5 + 0.5 * static_cast<double>(r + 1) / static_cast<double>(n));
            if (!frame.goOn())
                return false;
            const TotalScoreRow &row = rows[r];
            // r counts from 0 and row 1 holds the headings, so the first class lands in row 2.
            writeTotalRow(table, static_cast<int>(r) + 2, row.label, row.details, row.total, row.rank);
        }
    } catch (const kz::word::Error &e) {
        frame.fail(QStringLiteral("总分表无法生成：") + e.message());
        return false;
    }
    return true;
}

}  // namespace

// Runs the competitions through one Frame and calls finish only when all were handled. After a
// Cancel or a failure the path stays empty and the frame's messages are returned.
kz::task::DocumentOutput makedanxiang(kz::task::Context &context, const kz::task::DocumentInput &in)
{
    Frame frame(context, in, resultsSpec(QStringLiteral("单项成绩表"), QStringLiteral("正在输出单项成绩表,请稍候......")));
    QStringList skipped;
    if (!writeCompetitions(frame, skipped))
        return {QString(), frame.messages()};
    kz::task::DocumentOutput saved = frame.finish();
    // Competitions left out are reported only with a document that has a path; without one there
    // is nothing for the note to refer to.
    if (!saved.path.isEmpty() && !skipped.isEmpty())
        saved.afterOpening << skippedCompetitionsText(skipped);
    return saved;
}

// Same course as makedanxiang, but no class is ever skipped: one that cannot be read stops the
// document, so there is no list to add after finish.
kz::task::DocumentOutput makezongfen(kz::task::Context &context, const kz::task::DocumentInput &in)
{
    Frame frame(context, in, resultsSpec(QStringLiteral("总分表"), QStringLiteral("正在输出总分表,请稍候......")));
    if (!writeTotalScores(frame))
        return {QString(), frame.messages()};
    return frame.finish();
}

}  // namespace kz::documents
