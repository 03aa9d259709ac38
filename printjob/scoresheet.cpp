/*
 * Builds the text of a score sheet job and hands it to the shared sender. The header fields come
 * first; then a combined event writes its stored results and returns early, while a preliminary or
 * final is checked, read into SheetRow values, ordered and written as one record. A preliminary
 * gets its places here, after ordering; a final shows its stored ones. A refusal leaves the text
 * empty with a message, so nothing is sent.
 */
#include "printjob/scoresheet.h"

#include "core/resultvalue.h"
#include "core/meetdata.h"
#include "core/settingsrows.h"
#include "platform/db/db.h"
#include "platform/text/text.h"
#include "printjob/headervalues.h"
#include "printjob/sending.h"
#include "printwire/envelope.h"

#include <algorithm>
#include <map>
#include <set>

namespace kz::printjob {

namespace {

// A status text wins over the record flag, so a row with both shows the status alone.
QString statusOrRecord(const kz::meetdata::HeatRow &r)
{
    const QString status = r.mark.toText();
    if (!status.isEmpty())
        return status;
    const qint64 record = r.recordFlag.toInt();
    if (record == 1)
        return QStringLiteral("平记录");
    if (record == 2)
        return QStringLiteral("破记录");
    return QString();
}

}  // namespace

// Compares with the exact words statusOrRecord returns: if they change there and not here,
// athletes with a record drop out of the ranking.
bool SheetRow::ranked() const
{
    return result != 0 && (remark.isEmpty() || remark == QStringLiteral("平记录") || remark == QStringLiteral("破记录"));
}

void orderRows(std::vector<SheetRow> &rows, bool lowerBetter)
{
    // The sort must be stable: unranked rows, and ranked ones equal in result and mark, compare as
    // equal and keep the order in which they were read.
    std::stable_sort(rows.begin(), rows.end(), [lowerBetter](const SheetRow &a, const SheetRow &b) {
        if (a.ranked() != b.ranked())
            return a.ranked();
        if (!a.ranked())
            return false;
        if (a.result != b.result)
            return lowerBetter ? a.result < b.result : a.result > b.result;
        // In a preliminary this puts a qualifier before a non-qualifier with the same result, and
        // keeps rows with equal result and mark adjacent, which the numbering relies on.
        return !a.mark.isEmpty() && b.mark.isEmpty();
    });
}

// Expects rows already sorted by orderRows, since it compares neighbours and stops at the first
// unranked row, whose place stays empty. Results 1100, 1100, 1120 with equal marks get 1, 1, 2; if
// only the first 1100 is marked, they get 1, 2, 3.
void numberPreliminaryPlaces(std::vector<SheetRow> &rows)
{
    int place = 0;
    for (std::size_t i = 0; i < rows.size() && rows[i].ranked(); ++i) {
        if (i == 0 || rows[i].result != rows[i - 1].result || rows[i].mark != rows[i - 1].mark)
            ++place;
        rows[i].place = QString::number(place);
    }
}

QString combinedPointsText(qint64 hundredths) { return kz::text::pointsText(hundredths) + QStringLiteral("分"); }

BuiltScoreSheet buildScoreSheetJob(kz::task::Context &ctx, const kz::task::ScoreSheetJobInput &in, int &steps)
{
    BuiltScoreSheet out;
    kz::db::Database &d = kz::task::database(in.db);
    // Clears the text but keeps messages gathered earlier, so the refusal comes last.
    const auto refuse = [&out](const QString &message) {
        out.text.clear();
        out.messages << message;
        return out;
    };
    const bool combined = in.category == 3;

    kz::printwire::JobWriter job(kz::printwire::scoreSheetKind);
    // Fields are written by position, so their order must stay. A combined event sends fixed
    // values for the lane flag and round type, whatever the input holds.
    job.field(combined ? 0 : in.laneFlag);
    job.field(in.category);
    job.field(combined ? 3 : in.roundType);
    job.field(in.itemText);
    job.field(in.unit);
    job.field(in.copies);

    const QStringList printers = printerNames(in.printers);
    if (printers.isEmpty())
        return refuse(noPrintersMessage(in.printersFailure, QStringLiteral("成绩表")));
    const auto printRow = kz::settingsrows::readPrintRow(d);
    job.field(printerByNumber(printers, printRow ? printRow->resultPrinter : std::nullopt));
    stepDone(ctx, steps);

    job.field(pageHeaderText(in.organiser, in.meetName));
    for (qint64 v : pageFields(d))
        job.field(v);
    stepDone(ctx, steps);

    if (combined) {
        job.field(1);
        // The group travels in the round's field.
        const auto rows = kz::meetdata::combinedResults(d, in.meet, in.roundId, in.combinedId);
        if (rows.empty())
            return refuse(QStringLiteral("该项全能比赛还未完成，无法打印成绩表！"));
        // Takes the first non-empty components text, as some rows may have none.
        QString components;
        for (const auto &r : rows)
            if (components.isEmpty())
                components = r.components.toText();
        job.field(components);
        job.record();
        for (const auto &r : rows) {
            const kz::meetdata::Athlete &a = r.athlete;
            job.item({a.bib, a.name, classLabel(a), QString::number(a.sex), r.details.toText(), r.total.toText(),
                      r.place.toText(), r.points.isNull() ? QString() : combinedPointsText(r.points.toInt()),
                      r.recordFlag.toText()});
        }
        stepDone(ctx, steps);
        out.text = job.text();
        return out;
    }

    // These two fill the positions where a combined event writes 1 and its components, so the
    // header has the same number of fields either way.
    job.field(0);
    job.field(QString());
    const bool preliminary = in.roundType == 1;
    std::set<qint64> finalists;
    if (preliminary) {
        // The checks below cover every preliminary round of the competition, not just the one
        // being printed, so its number is looked up first.
        const auto competition =
            d.query("SELECT KZ69 FROM DAKZ1 WHERE KZ71 = ? AND KZ72 = ? ORDER BY rowid LIMIT 1", {in.roundId, in.meet});
        const qint64 c = competition.empty() ? 0 : competition[0]["KZ69"].toInt();
        // A result of null or 0 counts as missing only if KZ33 is empty too; one such entry
        // refuses the whole sheet.
        const auto missing = d.query(
            "SELECT 1 FROM DAKZ4 JOIN DAKZ1 ON DAKZ1.KZ71 = DAKZ4.KZ34 AND DAKZ1.KZ72 = DAKZ4.KZ35"
            " WHERE DAKZ1.KZ69 = ? AND DAKZ1.KZ76 = 1 AND DAKZ4.KZ35 = ?"
            " AND (DAKZ4.KZ36 IS NULL OR DAKZ4.KZ36 = 0) AND (DAKZ4.KZ33 IS NULL OR DAKZ4.KZ33 = '')"
            " ORDER BY DAKZ4.rowid LIMIT 1",
            {c, in.meet});
        if (!missing.empty())
            return refuse(QStringLiteral("发现有运动员没有成绩，请输入后再输出成绩表。"));
        // Athlete ids entered in the competition's final; the row loop marks a preliminary row
        // whose athlete is among them.
        for (const auto r : d.query("SELECT DAKZ4.KZ32 FROM DAKZ4 JOIN DAKZ1 ON DAKZ1.KZ71 = DAKZ4.KZ34"
                                    " AND DAKZ1.KZ72 = DAKZ4.KZ35"
                                    " WHERE DAKZ1.KZ69 = ? AND DAKZ1.KZ76 = 2 AND DAKZ4.KZ35 = ?"
                                    " ORDER BY DAKZ4.rowid",
                                    {c, in.meet}))
            finalists.insert(r["KZ32"].toInt());
        if (finalists.empty())
            return refuse(QStringLiteral(
                "此预赛还未生成决赛安排，如果预赛已完成，请按“重新排名”生成决赛安排，再输出成绩表。"));
    } else {
        // One stored place is enough to go on; rows without a place are still printed, with that
        // cell empty.
        const auto placed = d.query(
            "SELECT 1 FROM DAKZ4 WHERE KZ34 = ? AND KZ35 = ? AND KZ31 IS NOT NULL ORDER BY rowid LIMIT 1",
            {in.roundId, in.meet});
        if (placed.empty())
            return refuse(QStringLiteral("该比赛未生成名次与得分，请按“重新排名”生成比赛名次与得分。"));
    }
    // With no rows the text and messages both stay empty, and sendBuilt then returns without
    // starting the helper.
    const auto read = kz::meetdata::roundHeatRows(d, in.meet, in.roundId);
    if (read.empty())
        return out;  // nothing to print, nothing to say
    std::vector<SheetRow> rows;
    // Heat and lane identify a team. Its first row read supplies the class, result, place and
    // mark, and later rows with the same pair are skipped; bib and name stay empty.
    std::set<std::pair<qint64, qint64>> teams;
    for (const auto &r : read) {
        SheetRow row;
        row.heat = r.heat;
        row.lane = int(r.lane.toInt());
        if (in.entryForm >= 2 && !teams.insert({row.heat, row.lane}).second)
            continue;  // a further member of a team already listed
        if (in.entryForm < 2) {
            row.bib = r.athlete.bib;
            row.name = r.athlete.name;
        }
        // Always with the class, even in a grade of one class (unlike classLabel).
        row.classLabel = r.athlete.grade.shortName + QLatin1Char('(') + QString::number(r.athlete.classNo) +
                         QLatin1Char(')') + r.athlete.grade.unit;
        // Kept as a number because the ordering compares it; it becomes text only when the items
        // are written.
        row.result = qint32(r.result.toInt());
        row.remark = statusOrRecord(r);
        if (preliminary) {
            if (finalists.count(r.athlete.id))
                row.mark = QStringLiteral("进决");
        } else {
            // The stored place is shown as it is, so ordering a final by result moves its rows
            // without renumbering them.
            row.place = r.place.toText();
            row.mark = r.points.toText();
        }
        rows.push_back(std::move(row));
    }
    stepDone(ctx, steps);
    // Must come before the numbering, which reads places off the sorted order.
    orderRows(rows, in.sortDirection == 1);
    if (preliminary)
        numberPreliminaryPlaces(rows);

    job.record();
    for (const SheetRow &row : rows) {
        // A stored 0 means no result and prints as an empty cell, without the unit.
        const QString result = row.result != 0 ? Module1::inttocj(row.result, in.unit) + in.unit : QString();
        job.item({QString::number(row.heat), QString::number(row.lane), row.bib, row.name, row.classLabel, result,
                  row.place, row.mark, row.remark});
    }
    out.text = job.text();
    return out;
}

kz::task::PrintJobAnswer printScoreSheet(kz::task::Context &ctx, const kz::task::ScoreSheetJobInput &in)
{
    // The same counter runs through building and sending, so the step added once the helper has
    // started continues the progress.
    int steps = 0;
    const BuiltScoreSheet built = buildScoreSheetJob(ctx, in, steps);
    return sendBuilt(ctx, steps, in.programDir, built,
                     {QStringLiteral("打印输出失败，文件丢失，请重新安装本系统！"),
                      QStringLiteral("打印输出失败，系统文件错误，请重新安装本系统！")});
}

}  // namespace kz::printjob
