// The schedule: per half-day session the track rounds by start time, then
// the field rounds by event, one line each, its columns lined up with blanks.
#include "documents/booklet.h"
#include "documents/booklet_rounds.h"

namespace kz::documents {

using kz::word::Align;

namespace {

// Writes one kind of one session. An empty list leaves no date or heading behind, and the
// numbering restarts at 1 with each block.
void block(kz::word::Document &doc, const QString &date, const QString &heading,
           const std::vector<booklet::Round> &rounds)
{
    if (rounds.empty())
        return;
    doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(14).setAlignment(Align::Center);
    doc.insertAfter(date + QStringLiteral("\r\n") + heading + QStringLiteral("\r\n"));
    doc.lastParagraph().setFontName(QStringLiteral("宋体")).setFontSize(12).setAlignment(Align::Justify);
    int number = 0;
    for (const auto &r : rounds)
        doc.insertAfter(booklet::roundLine(++number, r, 3) + QStringLiteral("\r\n"));
}

}  // namespace

SectionEnd schedule(kz::db::Database &d, int meet, kz::word::Document &doc, BookletSteps &steps)
{
    steps.status(QStringLiteral("正在输出竞赛日程表，请稍候……"));
    // The dates are settled before the first write, so NoDates leaves the document untouched.
    const auto meetRounds = booklet::sessionRounds(d, meet);
    if (!meetRounds)
        return SectionEnd::NoDates;
    const int n = meetRounds->dates.sessions;

    doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(18).setAlignment(Align::Center);
    doc.insertAfter(scheduleTitle + QStringLiteral("\r\n"));
    for (int s = 1; s <= n; ++s) {
        // The section's quarter of the bar, 1950 twips, is split evenly: 4 sessions add 487.5
        // each. With no sessions the loop is not entered, so n is never 0 in this division.
        steps.grow(7800.0 / 4 / n);
        if (!steps.goOn())
            return SectionEnd::Cancelled;
        const QString date = sessionText(meetRounds->dates.start, s);
        // Index s is valid up to n because the lists have n + 1 slots.
        block(doc, date, QStringLiteral("径    赛"), meetRounds->track[std::size_t(s)]);
        block(doc, date, QStringLiteral("田    赛"), meetRounds->field[std::size_t(s)]);
    }
    return SectionEnd::Done;
}

}  // namespace kz::documents
