/*
 * Finds the record a chosen competition is measured against and words it for display.
 * currentRecord() first settles which round, group and event name apply, then passes them to
 * core's lookup and copies the first row found into ten texts. recordTip() reads those texts by
 * index, so the order in which they are filled and the order in which they are read must change
 * together.
 */
#include "competition/records.h"

#include "core/meetdata.h"
#include "core/records.h"

namespace kz::competition {

RecordLookup currentRecord(kz::db::Database &d, int meet, const QString &meetName, const Params &params,
                           bool combinedCategory)
{
    RecordLookup out;
    // The round measured: under 全能 the first round of the combined event's
    // components in the group, named after the combined event.
    std::optional<kz::meetdata::RoundFacts> found;
    QString event;
    if (combinedCategory) {
        if (const auto combined = kz::meetdata::meetEvent(d, meet, params[CombinedId])) {
            for (auto &f : kz::meetdata::componentRounds(d, meet, params[RoundId], params[CombinedId]))
                if (f.group) {
                    found = std::move(f);
                    event = combined->name;
                    break;
                }
        }
    } else if (auto f = kz::meetdata::roundFacts(d, meet, params[RoundId]); f && f->group && f->event) {
        // The name is copied before f is moved from.
        event = f->event->name;
        found = std::move(f);
    }
    // Both branches accept only a round that has a group, so the uses of found->group below depend
    // on this return.
    if (!found)
        return out;
    out.competitionFound = true;
    const QString group = found->group->name;
    out.roundType = found->round.type;
    const bool mixed = params[EntryForm] == 3;
    // Under 全能 the record holds points, compared as stored.
    const QString unit = !combinedCategory && found->catalogue() ? found->catalogue()->unit : QString();
    const auto rec = kz::records::currentRecord(
        d, {event, group, found->group->sex, mixed, unit}, out.roundType == 1, meetName,
        params[SortDirection] == 2);
    // competitionFound and roundType are already set, so the caller can tell a missing record from
    // a missing competition.
    if (rec.empty())
        return out;
    const auto r = rec[0];
    RecordTexts t;
    t[0] = r["KZ58"].toText();
    t[1] = r["KZ59"].toText();
    t[2] = r["KZ60"].toText();
    t[3] = r["KZ61"].toText();
    t[4] = r["KZ68"].toText();
    // A mixed event leaves t[5] empty, and recordTip() then joins nothing in its place.
    if (!mixed)
        t[5] = r["KZ62"].toInt() == 1 ? QStringLiteral("男子组") : QStringLiteral("女子组");
    t[6] = QString::number(r["KZ63"].toInt());
    t[7] = r["KZ64"].toText();
    t[8] = r["KZ65"].toText();
    t[9] = r["KZ67"].toText();
    out.record = t;
    return out;
}

QString recordTip(const RecordTexts &r)
{
    return QStringLiteral("该比赛记录由") + r[3] + r[4] + QStringLiteral("的") + r[8] + QStringLiteral("于") + r[9] +
           QStringLiteral("在") + r[0] + r[1] + r[5] + r[2] + QStringLiteral("中创造！");
}

}  // namespace kz::competition
