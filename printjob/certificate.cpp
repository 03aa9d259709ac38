/*
 * Builds the text of a certificate print job from the meet's database and hands it on for sending.
 * buildCertificateJob writes the header fields common to both kinds, then either lets
 * combinedRecords finish a combined event or gathers the winners of a single round itself. In the
 * second case the records are collected before the header is closed, because the header repeats
 * values of the last one. A job that cannot be built comes back with empty text and a message
 * saying why. printCertificates runs the build and the sending with one shared step counter.
 */
#include "printjob/certificate.h"

#include "core/numtext.h"
#include "core/resultvalue.h"
#include "core/entryrules.h"
#include "core/meetdata.h"
#include "core/settingsrows.h"
#include "platform/db/db.h"
#include "printjob/headervalues.h"
#include "printjob/sending.h"
#include "printwire/envelope.h"

#include <algorithm>
#include <set>

namespace kz::printjob {

using kz::printwire::JobWriter;

namespace {

// Codes 1 and 2 read the same under both rules; they part on other values, so 0 gives 男子 for an
// individual event and 女子 for a combined one.
QString sexText(qint64 sex, bool womenOnlyOn2)
{
    // Individual events: 2 is female, anything else male; combined events:
    // 1 is male, anything else female.
    if (womenOnlyOn2)
        return sex == 2 ? QStringLiteral("女子") : QStringLiteral("男子");
    return sex == 1 ? QStringLiteral("男子") : QStringLiteral("女子");
}

// Fields 7 to 10 and the records of a combined event (printqnjz).
bool combinedRecords(kz::db::Database &d, const kz::task::CertificateJobInput &in, JobWriter &job,
                     BuiltCertificates &out)
{
    // Completes the header the caller began with six fields, then adds the records. On false the
    // job is left half written and must be dropped; the reason is already in out.messages.
    const auto event = kz::meetdata::meetEvent(d, in.meet, in.combinedId);
    const auto group = kz::meetdata::group(d, in.meet, in.roundId);
    const QString sex = sexText(group ? group->sex : 0, false);
    job.field(event ? event->name : QString());
    job.field(sex);
    job.field(group ? group->name : QString());
    job.field(in.previousPid);
    job.closeHeader();

    // The group's placed results, most points first; a ticked athlete's own
    // is his first stored one.
    std::vector<kz::meetdata::CombinedResult> placed;
    for (auto &r : kz::meetdata::combinedResults(d, in.meet, in.roundId, in.combinedId))
        if (!r.place.isNull())
            placed.push_back(std::move(r));
    // These point into placed, which must not change from here on.
    std::vector<const kz::meetdata::CombinedResult *> found;
    if (!in.ticked.empty()) {
        for (int athlete : in.ticked) {
            const kz::meetdata::CombinedResult *first = nullptr;
            // Compares stored rows, not points: with placed results in rows 12 and 5, the
            // athlete's certificate shows row 5 even if row 12 has more points.
            for (const auto &r : placed)
                if (r.athlete.id == athlete && (!first || r.row < first->row))
                    first = &r;
            // One ticked athlete without a placed result stops the whole job, including those
            // already found.
            if (!first) {
                out.messages << QStringLiteral("未找到该名运动员的获奖信息！");
                return false;
            }
            found.push_back(first);
        }
    } else {
        if (placed.empty()) {
            out.messages << QStringLiteral("该项全能比赛还未完成，无法打印奖状！");
            return false;
        }
        // With nobody ticked each placed result gets a certificate, in the order of the list.
        for (const auto &r : placed)
            found.push_back(&r);
    }
    for (const kz::meetdata::CombinedResult *r : found) {
        const kz::meetdata::Athlete &a = r->athlete;
        job.record();
        job.endedCells({a.grade.name, classLabel(a), a.name, r->total.toText(), r->place.toText(), sex});
        ++out.certificates;
    }
    return true;
}

}  // namespace

BuiltCertificates buildCertificateJob(kz::task::Context &ctx, const kz::task::CertificateJobInput &in, int &steps)
{
    BuiltCertificates out;
    kz::db::Database &d = kz::task::database(in.db);
    // Drops any text but keeps earlier messages, so a refusal late in the build still carries the
    // notes on winners left out before it.
    const auto refuse = [&out](const QString &message) {
        out.text.clear();
        out.messages << message;
        return out;
    };

    JobWriter job(kz::printwire::certificateKind);
    job.field(in.meetName);
    job.field(in.organiser);
    job.field(1);
    const QStringList printers = printerNames(in.printers);
    if (printers.isEmpty())
        return refuse(noPrintersMessage(in.printersFailure, QStringLiteral("奖状")));
    const auto printRow = kz::settingsrows::readPrintRow(d);
    // The number is looked up in the list just fetched; without a settings row it is passed as
    // unset, and the template below falls back to 1.
    job.field(printerByNumber(printers, printRow ? printRow->certificatePrinter : std::nullopt));
    job.field(printRow && printRow->certificateTemplate ? *printRow->certificateTemplate : 1);
    job.field(in.combined ? 0 : in.entryForm);
    stepDone(ctx, steps);

    // This branch ends here with one step counted, while a complete build for a single round
    // counts three.
    if (in.combined) {
        if (!combinedRecords(d, in, job, out))
            return out;
        out.text = job.text();
        return out;
    }

    if (in.roundType == 1)
        return refuse(QStringLiteral("当前比赛为预赛，不产生运动员奖状！"));
    const auto placed = d.query("SELECT KZ32, KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 IS NOT NULL"
                                " ORDER BY KZ31, rowid",
                                {in.meet, in.roundId});
    if (placed.empty())
        return refuse(QStringLiteral("当前比赛未完成成绩输入及排名，无法打印运动员奖状！"));
    // Ticked athletes are taken as given, in their order and without the sharing test below.
    std::vector<int> winners = in.ticked;
    if (winners.empty()) {
        // One per heat and lane: a team's further members share them.
        std::set<std::pair<qint64, qint64>> taken;
        // Rows come best place first, so the first member met stands for the team: four runners in
        // heat 1, lane 4 give one certificate, and the other three inserts fail.
        for (const auto r : placed)
            if (taken.insert({r["KZ30"].toInt(), r["KZ37"].toInt()}).second)
                winners.push_back(int(r["KZ32"].toInt()));
    }
    stepDone(ctx, steps);

    // Event, sex and group are kept beside the cells because the header needs those of the last
    // record.
    struct Record {
        QStringList cells;
        QString event, sex, group;
    };
    std::vector<Record> records;
    // The round's event and unit, the same for every winner; without them
    // no winner is found.
    const auto round = kz::meetdata::roundFacts(d, in.meet, in.roundId);
    // Points into round, which has to outlive the loop. When it is null the first winner gets an
    // empty result and the job is refused.
    const kz::meetdata::CatalogueEvent *catalogue = round ? round->catalogue() : nullptr;
    for (int athlete : winners) {
        // The joins can give several rows for an athlete; the order and LIMIT 1 settle on the
        // earliest stored result. The left join keeps an athlete whose grade has no DAKZ17 row,
        // leaving the decision to the group lookup below.
        const auto rows = !catalogue ? kz::db::Result()
                                     : d.query(QStringLiteral("SELECT h.KZ31, h.KZ36, a.KZ51, a.KZ54, a.KZ55, gr.KZ107,"
                                                              " gr.KZ111, gr.KZ113, gg.KZ200 FROM DAKZ4 h") +
                                                   kz::meetdata::sql::athleteOf("h.KZ35", "h.KZ32") +
                                                   kz::meetdata::sql::athleteGrade() +
                                                   QStringLiteral(" LEFT JOIN DAKZ17 gg ON gg.KZ201 = gr.KZ121"
                                                                  " WHERE h.KZ35 = ? AND h.KZ34 = ? AND h.KZ32 = ?"
                                                                  " ORDER BY h.rowid, gg.rowid LIMIT 1"),
                                               {in.meet, in.roundId, athlete});
        // Past this test round and catalogue are both set, which the lines below rely on.
        if (rows.empty())
            return refuse(QStringLiteral("发现错误,错误号435,未发现获奖运动员信息."));
        const auto r = rows[0];
        const qint64 sex = r["KZ54"].toInt();
        // The winner's KZ200 must name a group of this competition with a matching KZ105. For
        // entry form 3 that value is 1 whatever the winner's sex, so a woman (2) is looked up with
        // 1; her certificate still says 女子.
        const auto group = d.query(
            "SELECT KZ96 FROM DAKZ6 WHERE KZ99 = ? AND KZ100 = ? AND KZ96 = ? AND KZ105 = ? ORDER BY rowid LIMIT 1",
            {in.meet, round->competition.group, r["KZ200"].toText(), in.entryForm == 3 ? 1 : sex});
        if (group.empty()) {
            // Only this winner is left out; the others still print.
            out.messages << QStringLiteral("运动员“%1”的年级不在本比赛的组别中，未打印其奖状。").arg(r["KZ51"].toText());
            continue;
        }
        // The class word is always 班 on a certificate.
        const QString label = kz::entryrules::classLabel(r["KZ113"].toText(), int(r["KZ111"].toInt()),
                                                     int(r["KZ55"].toInt()), QStringLiteral("班"));
        const QString unit = catalogue->unit;
        Record rec;
        rec.sex = sexText(sex, true);
        // The cells keep the order used for combined events: grade, class, name, result, place,
        // sex. Here the result carries its unit as a suffix.
        rec.cells = {r["KZ107"].toText(), label, r["KZ51"].toText(),
                     Module1::inttocj(qint32(r["KZ36"].toInt()), unit) + unit,
                     Module1::cnnum(qint16(r["KZ31"].toInt())), rec.sex};
        rec.event = round->event->name;
        rec.group = group[0]["KZ96"].toText();
        records.push_back(std::move(rec));
    }
    stepDone(ctx, steps);
    if (records.empty())
        return out;  // every winner was left out, and each is named
    // The last certificate's values stand in the header.
    job.field(records.back().event);
    job.field(records.back().sex);
    job.field(records.back().group);
    job.field(in.previousPid);
    job.closeHeader();
    for (const Record &rec : records) {
        job.record();
        job.endedCells(rec.cells);
    }
    // Counts the certificates in the text, which can be fewer than the winners.
    out.certificates = int(records.size());
    out.text = job.text();
    return out;
}

kz::task::PrintJobAnswer printCertificates(kz::task::Context &ctx, const kz::task::CertificateJobInput &in)
{
    int steps = 0;
    // Built before the call because sendBuilt continues with the steps counted here. A refused
    // build is passed on too, so that its messages reach the answer.
    const BuiltCertificates built = buildCertificateJob(ctx, in, steps);
    return sendBuilt(ctx, steps, in.programDir, built,
                     {QStringLiteral("打印输出失败，系统文件丢失，请重新安装本系统！"),
                      QStringLiteral("打印输出失败，系统文件错误，请重新安装本系统！")});
}

}  // namespace kz::printjob
