#include "ranking/completion.h"

#include "core/meetdata.h"
#include "ranking/combined.h"
#include "ranking/finals.h"
#include "ranking/places.h"

namespace kz::ranking {

bool roundComplete(kz::db::Database &d, int meet, int round)
{
    // Asked after every stored result, so it stops at the first open row and
    // looks for a mark of the athlete elsewhere in the round only for a row
    // without one of its own: one pass over the round, not one per open row.
    return d.query("SELECT 1 FROM DAKZ4 a WHERE a.KZ35 = ? AND a.KZ34 = ? AND a.KZ36 IS NULL AND a.KZ33 IS NULL AND NOT EXISTS "
                   "(SELECT 1 FROM DAKZ4 b WHERE b.KZ35 = a.KZ35 AND b.KZ34 = a.KZ34 AND b.KZ32 = a.KZ32 "
                   "AND b.KZ33 IS NOT NULL) LIMIT 1",
                   {meet, round})
        .empty();
}

int groupOfRound(kz::db::Database &d, int meet, int round)
{
    const auto f = kz::meetdata::roundFacts(d, meet, round);
    return f ? f->competition.group : 0;
}

bool combinedComplete(kz::db::Database &d, int meet, int combined, int group)
{
    for (const auto &f : kz::meetdata::componentRounds(d, meet, group, combined))
        if (!d.query("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ36 IS NULL AND KZ33 IS NULL LIMIT 1",
                     {meet, f.round.id})
                 .empty())
            return false;
    return true;
}

Check cjfull(kz::db::Database &d, int meet, const RoundParams &round, const kz::Asker &ui)
{
    if (round.round <= 0)
        return {Outcome::NotChosen, false};
    if (meetClosed(d, meet))
        return {Outcome::Closed, false};
    if (round.combined < 1) {
        if (!roundComplete(d, meet, round.round))
            return {Outcome::NotComplete, false};
        if (round.type == 1) {
            const FinalResult final = makejc(d, meet, round, ui);
            const bool made = final == FinalResult::Made;
            // "重新排名" cannot mend a setting of no qualifiers or a missing
            // final round: their own message stands alone.
            if (made)
                ui.tell(QStringLiteral("已生成该比赛的决赛安排。"));
            else if (final != FinalResult::NoQualifiers && final != FinalResult::NoFinalRound)
                ui.tell(QStringLiteral("未完成该比赛决赛安排，请使用本界面“重新排名”，重新生成决赛安排！"));
            return {made ? Outcome::FinalMade : Outcome::FinalNotMade, true};
        }
        const bool ranked =
            d.query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 IS NOT NULL", {meet, round.round})
                .scalar()
                .toInt() > 0;
        if (ranked && !ui.askYesNo(QStringLiteral("该比赛已有排名及得分信息，是否重新排名及计算得分？"), kz::DefaultButton::Yes))
            return {Outcome::Declined, true};
        // The old places and points go in the same transaction as the new
        // ones, so a ranking that stops leaves the round as it was.
        if (makemingci(d, meet, round, ui, ranked) == RankResult::Ranked)
            return {Outcome::Ranked, true};
        return {Outcome::Stopped, false};
    }
    const int group = groupOfRound(d, meet, round.round);
    if (!combinedComplete(d, meet, round.combined, group))
        return {Outcome::NotComplete, false};
    if (qnchenjitj(d, meet, round, group, ui) != CombinedResult::Scored)
        return {Outcome::CombinedStopped, false};
    ui.tell(QStringLiteral("该项全能比赛全部完成,请至“全能”赛别查看最终成绩得分与打印总成绩表和奖状！"));
    return {Outcome::CombinedScored, false};
}

Check rerank(kz::db::Database &d, int meet, const RoundParams &round, const kz::Asker &ui)
{
    if (meetClosed(d, meet))
        return {Outcome::Closed, false};
    return cjfull(d, meet, round, ui);
}

}  // namespace kz::ranking
