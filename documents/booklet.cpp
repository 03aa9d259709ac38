// The booklet task: the numbering offer, the frame with the booklet's paper
// and header, the ticked sections in their fixed order, the save.
#include "documents/booklet.h"

#include "core/meets.h"
#include "core/sessions.h"
#include "core/tasks/numbering.h"
#include "documents/frame.h"

#include <cmath>

namespace kz::documents {

const QString teamListsTitle = QStringLiteral("代  表  队  名  单");
const QString scheduleTitle = QStringLiteral("竞  赛  日  程  表");
const QString heatListsTitle = QStringLiteral("竞  赛  分  组  表");
const QString recordsTitle = QStringLiteral("纪  录  成  绩  表");
const QString noDatesText = QStringLiteral("发现运动会时间设置错误!");

namespace {

constexpr double fullBar = 7800;  // twips, as the worker window's bar is drawn

}  // namespace

void BookletSteps::grow(double twips)
{
    twips_ += std::nearbyint(twips);
    context_.setProgress(std::min(twips_ / fullBar, 1.0));
}

bool BookletSteps::goOn()
{
    context_.pump();
    return !context_.cancelled();
}

std::optional<MeetDates> meetDates(kz::db::Database &d, int meet)
{
    const auto rows = d.query(QStringLiteral("SELECT KZ25, KZ24 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1"), {meet});
    if (rows.empty())
        return std::nullopt;
    const auto start = kz::sessions::readStartDate(rows[0]["KZ25"].toText());
    if (!start)
        return std::nullopt;
    return MeetDates{*start, kz::sessions::sessionCount(rows[0]["KZ24"].toText())};
}

QString sessionText(const QDate &start, int session)
{
    const QDate day = start.addDays((session - 1) / 2);
    return day.toString(QStringLiteral("yyyy-MM-dd")) +
           (session % 2 == 1 ? QStringLiteral(" 上 午") : QStringLiteral(" 下 午"));
}

namespace {

bool hasUnnumbered(kz::db::Database &d, int meet)
{
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ15 WHERE KZ53 = ? AND (KZ50 IS NULL OR KZ50 = '') LIMIT 1"), {meet})
                .empty();
}

// The offer to number athletes without a bib. The numbering task runs as
// a fill-in whatever the meet's numbering state: it gives bibs to those
// without one only, and never renumbers or deletes anybody. Its answer goes
// to answers, for the desktop to take over the numbering state; what the
// user is to be told, to said.
void offerNumbering(kz::task::Context &context, const kz::task::DocumentInput &input, kz::db::Database &d,
                    std::vector<std::any> &answers, QStringList &said)
{
    const int meet = input.meet;
    if (!hasUnnumbered(d, meet))
        return;
    // A closed meet is read-only: no bibs are written for it.
    if (kz::meets::meetClosed(d, meet) || !kz::task::findTask<kz::task::Numbering>()) {
        said << QStringLiteral("运动会中有运动员未编号，请注意!");
        return;
    }
    if (input.asker.askYesNo(QStringLiteral("发现有未编号的运动员，是否现在给他们编号？"), kz::DefaultButton::Yes))
        kz::task::runInside<kz::task::Numbering>(context, kz::task::NumberingInput{&d, meet, 1, 1}, answers);
    else
        said << QStringLiteral("运动会中有运动员未编号，请注意!");
}

using Section = SectionEnd (*)(kz::db::Database &, int, kz::word::Document &, BookletSteps &);

}  // namespace

kz::task::DocumentOutput makezhixuce(kz::task::Context &context, const kz::task::DocumentInput &input,
                                     std::vector<std::any> &answers)
{
    auto &d = kz::task::database(input.db);
    // The four rows of the booklet's tree; a row that is not there counts
    // as ticked.
    bool ticked[4];
    for (std::size_t k = 0; k < 4; ++k)
        ticked[k] = k >= input.rows.size() || input.rows[k].ticked;
    context.setStatus(QStringLiteral("正在输出秩序册,请稍候…………"));

    // No made-up dates: the sessions come from the meet's own row.
    if ((ticked[1] || ticked[2]) && !meetDates(d, input.meet))
        return {QString(), {noDatesText}};
    QStringList said;
    offerNumbering(context, input, d, answers, said);

    FrameSpec spec;
    spec.documentWord = QStringLiteral("秩序册");
    spec.paperRow = 2;
    spec.pageNumbers = false;
    Frame frame(context, input, spec);
    for (const QString &message : said)
        frame.tell(message);

    BookletSteps steps(context);
    const Section sections[4] = {teamLists, schedule, heatLists, recordsTable};
    for (std::size_t k = 0; k < 4; ++k) {
        if (!ticked[k])
            continue;
        SectionEnd end = SectionEnd::Done;
        try {
            end = sections[k](d, input.meet, frame.document(), steps);
        } catch (const kz::word::Error &e) {
            frame.fail(e.message());
            return frame.finish();
        } catch (const kz::db::Error &e) {
            frame.fail(e.message());
            return frame.finish();
        }
        for (const QString &notice : steps.notices)
            frame.tell(notice);
        steps.notices.clear();
        // The frame drops a document it has not saved; what was told stands.
        if (end == SectionEnd::Cancelled)
            return {QString(), frame.messages()};
        if (end == SectionEnd::NoDates) {
            frame.fail(noDatesText);
            return frame.finish();
        }
    }
    return frame.finish();
}

}  // namespace kz::documents
