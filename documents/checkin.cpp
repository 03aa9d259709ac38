/*
 * Turns the ticked rounds of a meet into one document with a sheet per heat. makejianlubiao()
 * opens a Frame and hands it to writeRounds(), which reads a round, derives its printed texts,
 * splits its rows into heats with heatsOf() and appends the sheets to the frame's document. The
 * frame holds the shared state: once fail() or goOn() has dropped the document, the work stops and
 * just the messages go back. finish() is reached when writeRounds() returned true.
 */
#include "documents/checkin.h"

#include "core/entryrules.h"
#include "core/meetdata.h"
#include "core/numtext.h"
#include "documents/frame.h"
#include "platform/db/db.h"
#include "sheets/checkin.h"

namespace kz::documents {

std::optional<CheckinRound> readCheckinRound(kz::db::Database &db, int meet, int roundId)
{
    const auto f = kz::meetdata::roundFacts(db, meet, roundId);
    // The group, event and catalogue entry are dereferenced below without further tests, so an
    // incomplete round has to leave here.
    if (!f || !f->complete())
        return std::nullopt;
    const kz::meetdata::CatalogueEvent &k = *f->catalogue();
    CheckinRound r;
    r.id = roundId;
    r.group = f->group->name;
    r.sex = f->group->sex;
    r.eventName = f->event->name;
    r.combinedEvent = f->competition.combined;
    r.roundType = f->round.type;
    r.kind = k.kind;
    r.entryForm = k.entryForm;
    r.layout = k.layout;
    r.unit = k.unit;
    r.heatSizeText = f->competition.heatSize;
    return r;
}

RoundTexts roundTexts(const CheckinRound &round, const std::vector<QStringList> &combinedEvents)
{
    RoundTexts t;
    // The blank belongs to the prefix, because the round name is later joined without separators.
    // A sex other than 1 reads as women.
    if (round.entryForm != 3)
        t.sexPrefix = round.sex == 1 ? QStringLiteral("男子 ") : QStringLiteral("女子 ");
    t.eventLabel = round.eventName;
    if (round.combinedEvent > 0) {
        const QString id = QString::number(round.combinedEvent);
        for (const QStringList &c : combinedEvents) {
            // The pairs hold a label, then an id as text, so the id is compared as text. With
            // combinedEvent 12 and a pair of X and 12 the label becomes the event name followed by
            // [X]; without a match the plain event name stays.
            if (c.size() > 1 && c[1] == id) {
                t.eventLabel += QLatin1Char('[') + c[0] + QLatin1Char(']');
                break;
            }
        }
    }
    t.roundWord = round.roundType == 1 ? QStringLiteral("预赛") : QStringLiteral("决赛");
    // A number too large reads as 0, as the sheets then have no lane for anyone.
    QString size = round.heatSizeText;
    // headnum() needs somewhere to report problems; they are dropped here, and the round goes on
    // with the number it returned.
    kz::Problems ignored;
    t.heatSize = Module1::headnum(size, ignored);
    return t;
}

QString checkinClassLabel(const QString &shortName, int classNumber, int classCount)
{
    // classLabel() takes the class count before the class number, the reverse of this function's
    // own order. Both are integers, so a swap would compile and print wrong labels.
    return kz::entryrules::classLabel(shortName, classCount, classNumber, QString());
}

std::vector<HeatRow> readHeatRows(kz::db::Database &db, int meet, int roundId)
{
    // One query for the whole round: the heats come apart in heatsOf().
    const auto rows = kz::meetdata::roundHeatRows(db, meet, roundId);
    std::vector<HeatRow> out;
    out.reserve(rows.size());
    for (const auto &row : rows) {
        HeatRow h;
        h.heat = row.heat;
        h.bib = row.athlete.bib;
        h.name = row.athlete.name;
        h.classLabel = checkinClassLabel(row.athlete.grade.shortName, row.athlete.classNo, row.athlete.grade.classes);
        // The lane doubles as the running order. heatsOf() compares this number to tell one team
        // from the next, so it must be carried over unchanged.
        h.order = static_cast<int>(row.lane.toInt());
        out.push_back(std::move(h));
    }
    return out;
}

// Groups the rows in a single pass, which relies on their coming sorted by heat and then by order.
// Rows of heats 0, 1, 1, 3 give two heats, numbered 1 and 3. Unsorted rows would yield the same
// heat twice, and a heat below 1 would be skipped only at the front.
std::vector<HeatEntries> heatsOf(const std::vector<HeatRow> &rows, int entryForm)
{
    std::vector<HeatEntries> heats;
    const bool teams = entryForm == 2 || entryForm == 3;
    std::size_t i = 0;
    // Every heat that has rows, under its own number: a heat emptied by the
    // competition window leaves a gap, and the heats after it still run.
    while (i < rows.size() && rows[i].heat < 1)
        ++i;
    while (i < rows.size()) {
        const int j = rows[i].heat;
        HeatEntries heat;
        heat.heat = j;
        while (i < rows.size() && rows[i].heat == j) {
            const HeatRow &r = rows[i];
            // A row is compared with the last entry of its own heat, so members must be adjacent
            // and a merge cannot cross heats. Team rows of order 2 with bibs 101 and 102 become
            // one entry of two lines; in an individual event they stay two entries.
            if (teams && !heat.entries.empty() && heat.entries.back().order == r.order) {
                HeatEntries::Entry &team = heat.entries.back();
                team.bib += QStringLiteral("\r\n") + r.bib;
                team.name += QStringLiteral("\r\n") + r.name;
                team.classLabel = r.classLabel;
            } else {
                heat.entries.push_back({r.order, r.bib, r.name, r.classLabel});
            }
            ++i;
        }
        heats.push_back(std::move(heat));
    }
    return heats;
}

namespace {

const QString unreadableRound = QStringLiteral("发现错误,错误号:541!请联系开发者!");

// Writes the ticked rounds; false when the document was dropped (a Cancel
// or a failure already reported).
bool writeRounds(Frame &frame)
{
    const kz::task::DocumentInput &in = frame.input();
    const kz::sheets::SheetParams params = kz::sheets::SheetParams::document();
    const std::size_t count = in.rows.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Counts all rows, ticked or not, and is set before the row's work: the first of four rows
        // shows 0.25, and 1 is reached as the last row starts.
        frame.progress(static_cast<double>(i + 1) / static_cast<double>(count));
        const kz::task::DocumentRow &row = in.rows[i];
        if (row.key.isEmpty() || !row.ticked)
            continue;
        bool numeric = false;
        // A key that is not a whole number leaves the round empty and so ends in the same failure
        // as a round that is gone.
        const int roundId = row.key.toInt(&numeric);
        std::optional<CheckinRound> round;
        if (numeric) {
            try {
                round = readCheckinRound(frame.db(), frame.meet(), roundId);
            } catch (const kz::db::Error &) {
                // Unreadable is as gone: the same message.
            }
        }
        if (!round) {
            frame.fail(unreadableRound + QStringLiteral("\n无法读取的比赛轮次：编号 %1。").arg(row.key));
            return false;
        }
        const RoundTexts texts = roundTexts(*round, in.combinedEvents);
        const QString roundName = round->group + texts.sexPrefix + texts.eventLabel + texts.roundWord;
        frame.status(QStringLiteral("正在生成“") + roundName + QStringLiteral("”检录表，请稍候……"));

        std::vector<HeatEntries> heats;
        try {
            // A read error here drops the whole document, including the sheets of earlier rounds
            // already appended.
            heats = heatsOf(readHeatRows(frame.db(), frame.meet(), round->id), round->entryForm);
        } catch (const kz::db::Error &e) {
            frame.fail(roundName + QStringLiteral("的分组数据无法读取：") + e.message());
            return false;
        }
        kz::sheets::CompetitionNames names{round->group, texts.sexPrefix, texts.eventLabel, texts.roundWord};
        for (const HeatEntries &heat : heats) {
            // Cancel is tested between sheets, so a sheet is never cut in the middle. On false the
            // frame has already dropped the document, and nothing more may be appended.
            if (!frame.goOn())
                return false;
            if (round->layout < 1 || round->layout > 4)
                continue;  // a layout the catalogue does not know: no sheet
            // The cast comes after the range test, so a number outside 1 to 4 never becomes a
            // Layout.
            const auto layout = static_cast<kz::sheets::Layout>(round->layout);
            const kz::sheets::HeatHeading heading{kz::sheets::titleOfEventKind(round->kind),
                                                  kz::sheets::documentCompetition(layout, names), heat.heat,
                                                  round->unit};
            std::vector<kz::sheets::Entry> entries;
            entries.reserve(heat.entries.size());
            for (const auto &e : heat.entries)
                entries.push_back({e.order, e.bib, e.name, e.classLabel});
            const QString where = roundName + QStringLiteral("第") + kz::sheets::numeral(heat.heat) + QStringLiteral("组");
            kz::sheets::LanesOutcome lanes;
            try {
                // There are three outcomes: true goes on to the next heat, a thrown Word error is
                // reported with the heat's name, and false leaves the reason in lanes for the code
                // below.
                if (kz::sheets::appendSheet(frame.document(), round->layout, heading, entries, texts.heatSize, params,
                                            &lanes))
                    continue;
            } catch (const kz::word::Error &e) {
                frame.fail(where + QStringLiteral("的检录表无法生成：") + e.message());
                return false;
            }
            // An entry outside the lanes is reported with its heat, lane and lane count. Any other
            // refusal is reported as a heat size above maxLanes.
            if (lanes.status == kz::sheets::LanesOutcome::Status::LaneOutside) {
                frame.fail(kz::sheets::offLanesMessage(heading.competition, {heat.heat, lanes.lane, lanes.laneCount}));
            } else {
                frame.fail(where + QStringLiteral("每组%1道，一张检录表最多只能排%2道，请修改该项比赛的每组人数。")
                                       .arg(texts.heatSize)
                                       .arg(kz::sheets::maxLanes));
            }
            return false;
        }
    }
    return true;
}

}  // namespace

kz::task::DocumentOutput makejianlubiao(kz::task::Context &context, const kz::task::DocumentInput &in)
{
    FrameSpec spec;
    spec.documentWord = QStringLiteral("检录表");
    spec.paperRow = 3;
    spec.pageNumbers = true;
    spec.callingStatus = QStringLiteral("正在调用WORD......");
    spec.openedStatus = QStringLiteral("读取检录表数据，请稍候……");
    spec.savingStatus = QStringLiteral("输出完成,正在保存,请稍候......");
    // The frame copies the spec but keeps references to the context and the input, so both must
    // outlive it.
    Frame frame(context, in, spec);
    if (!writeRounds(frame))
        return {QString(), frame.messages()};
    return frame.finish();
}

}  // namespace kz::documents
