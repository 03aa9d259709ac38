#include "printjob/checkin.h"

#include "core/meetdata.h"
#include "core/numtext.h"
#include "core/settingsrows.h"
#include "platform/db/db.h"
#include "printjob/headervalues.h"
#include "printjob/sending.h"
#include "printwire/envelope.h"
#include "sheets/checkin.h"

#include <algorithm>

namespace kz::printjob {

namespace {

// More heats than any round of a school meet has.
constexpr qint64 highestPrintedHeat = 999;

}  // namespace

BuiltJob buildCheckInJob(kz::task::Context &ctx, const kz::task::CheckInSheetJobInput &in, int &steps)
{
    BuiltJob out;
    kz::db::Database &d = kz::task::database(in.db);
    const auto refuse = [&out](const QString &message) {
        out.text.clear();
        out.messages << message;
        return out;
    };

    // Layout and heat size from the round's event.
    kz::printwire::JobWriter job(kz::printwire::checkInKind);
    int layout = 1;
    int laneCount = 12;
    const auto event = kz::meetdata::roundFacts(d, in.meet, in.roundId);
    if (!event || !event->catalogue()) {
        job.field(QStringLiteral("1"));
        job.field(QStringLiteral("12"));
    } else {
        layout = event->catalogue()->layout;
        job.field(layout);
        QString size = event->competition.heatSize;
        laneCount = Module1::headnum(size, out.messages);
        job.field(laneCount);
    }
    stepDone(ctx, steps);

    const QString heading = in.itemText.chopped(std::min<qsizetype>(2, in.itemText.size())) +
                            (in.preliminary ? QStringLiteral("预赛") : QStringLiteral("决赛"));
    job.field(in.category);
    job.field(in.entryForm);
    job.field(heading);
    job.field(in.unit);

    // The printers are read before any heat.
    const QStringList printers = printerNames(in.printers);
    if (printers.isEmpty())
        return refuse(noPrintersMessage(in.printersFailure, QStringLiteral("检录表")));
    const auto printRow = kz::settingsrows::readPrintRow(d);
    job.field(printRow && printRow->checkInCopies ? *printRow->checkInCopies : 1);
    job.field(printerByNumber(printers, printRow ? printRow->checkInPrinter : std::nullopt));
    stepDone(ctx, steps);

    job.field(pageHeaderText(in.organiser, in.meetName));
    for (qint64 v : pageFields(d))
        job.field(v);
    job.field(in.previousPid);
    job.closeHeader();
    stepDone(ctx, steps);

    // The round of the competition that is to print.
    const auto round = d.query("SELECT KZ69 FROM DAKZ1 WHERE KZ71 = ? AND KZ72 = ? ORDER BY rowid LIMIT 1",
                               {in.roundId, in.meet});
    QString competitionText = round.empty() ? QString() : round[0]["KZ69"].toText();
    const qint16 competition = round.empty() ? 0 : Module1::headnum(competitionText, out.messages);
    if (competition == 0)
        return refuse(QStringLiteral("发现错误，错误号：22034，无法打印。"));
    const int wanted = in.preliminary ? 1 : (in.roundType == 3 ? 3 : 2);
    const auto last = d.query(
        "SELECT DAKZ1.KZ71, DAKZ4.KZ30 FROM DAKZ1 JOIN DAKZ4 ON DAKZ4.KZ34 = DAKZ1.KZ71 AND DAKZ4.KZ35 = DAKZ1.KZ72"
        " WHERE DAKZ1.KZ69 = ? AND DAKZ1.KZ76 = ? AND DAKZ1.KZ72 = ?"
        " ORDER BY DAKZ4.KZ30 DESC, DAKZ1.rowid, DAKZ4.rowid LIMIT 1",
        {int(competition), wanted, in.meet});
    if (last.empty())
        return refuse(QStringLiteral("当前未生成") + heading + QStringLiteral("检录表，无法打印。"));
    const qint64 roundId = last[0]["KZ71"].toInt();
    const qint64 heats = last[0]["KZ30"].toInt();
    // A heat number no draw gives would only send empty records.
    if (roundId == 0 || heats <= 0 || heats > highestPrintedHeat)
        return refuse(QStringLiteral("发现错误，错误号9834，无法打印。"));

    const bool individual = in.entryForm == 1;
    // What the sheets will hold, to find a runner they would leave out.
    std::vector<std::vector<kz::sheets::Entry>> sheets;
    // One read for the round, by heat, lane and stored order; each heat is its span.
    const auto rows = kz::meetdata::roundHeatRows(d, in.meet, int(roundId));
    const auto byHeat = [](const kz::meetdata::HeatRow &r, qint64 heat) { return r.heat < heat; };
    auto from = rows.begin();
    // One record per heat number: the helper numbers the sheets by record.
    // A heat emptied in the competition window stays an empty record, which
    // prints no sheet, so the heats after it keep their own numbers.
    for (qint64 heat = 1; heat <= heats; ++heat) {
        auto &entries = sheets.emplace_back();
        job.record();
        from = std::lower_bound(from, rows.end(), heat, byHeat);
        const auto to = std::find_if(from, rows.end(), [heat](const auto &r) { return r.heat != heat; });
        for (auto i = from; i != to;) {
            const auto &first = *i;
            const qint64 lane = first.lane.toInt();
            QStringList bibs{first.athlete.bib};
            QStringList names{first.athlete.name};
            auto next = i + 1;
            if (!individual) {
                // A team: the consecutive rows of one lane.
                for (; next != to && next->lane.toInt() == lane; ++next) {
                    bibs << next->athlete.bib;
                    names << next->athlete.name;
                }
            }
            // Members one per line; a line break inside a text stays.
            job.item({first.lane.toText(), classLabel(first.athlete), bibs.join(QStringLiteral("\r\n")),
                      names.join(QStringLiteral("\r\n"))});
            entries.push_back({int(lane), QString(), QString(), QString()});
            i = next;
        }
        from = to;
        stepDone(ctx, steps);
    }
    // A lanes sheet has no column for a lane beyond its count: the helper
    // would print the sheet without that runner.
    if (layout == int(kz::sheets::Layout::Lanes)) {
        if (const auto off = kz::sheets::firstEntryOffLanes(sheets, laneCount, kz::sheets::SheetParams::printHelper()))
            return refuse(kz::sheets::offLanesMessage(heading, *off));
    }
    out.text = job.text();
    return out;
}

kz::task::PrintJobAnswer printCheckInSheets(kz::task::Context &ctx, const kz::task::CheckInSheetJobInput &in)
{
    int steps = 0;
    const BuiltJob built = buildCheckInJob(ctx, in, steps);
    return sendBuilt(ctx, steps, in.programDir, built,
                     {QStringLiteral("打印输出失败，系统文件丢失，请重新安装本系统！"),
                      QStringLiteral("打印输出失败，请重新安装本系统！")});
}

}  // namespace kz::printjob
