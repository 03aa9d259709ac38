#include "ranking/completion.h"

#include "ranking/combined.h"
#include "ranking/finals.h"
#include "ranking/places.h"

namespace kz::ranking {

bool roundComplete(kz::db::Database &d, int meet, int round)
{
    return d.query("SELECT COUNT(*) FROM DAKZ4 a WHERE a.KZ35 = ? AND a.KZ34 = ? AND a.KZ36 IS NULL AND NOT EXISTS "
                   "(SELECT 1 FROM DAKZ4 b WHERE b.KZ35 = a.KZ35 AND b.KZ34 = a.KZ34 AND b.KZ32 = a.KZ32 "
                   "AND b.KZ33 IS NOT NULL)",
                   {meet, round})
               .scalar()
               .toInt() == 0;
}

int groupOfRound(kz::db::Database &d, int meet, int round)
{
    return static_cast<int>(d.query("SELECT c.KZ11 FROM DAKZ1 r JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72 "
                                    "WHERE r.KZ71 = ? AND r.KZ72 = ? ORDER BY r.rowid LIMIT 1",
                                    {round, meet})
                                .scalar()
                                .toInt());
}

bool combinedComplete(kz::db::Database &d, int meet, int combined, int group)
{
    return d.query("SELECT COUNT(*) FROM DAKZ4 a JOIN DAKZ1 r ON r.KZ71 = a.KZ34 AND r.KZ72 = a.KZ35 "
                   "JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = a.KZ35 "
                   "WHERE a.KZ35 = ? AND c.KZ11 = ? AND c.KZ136 = ? AND a.KZ36 IS NULL AND a.KZ33 IS NULL",
                   {meet, group, combined})
               .scalar()
               .toInt() == 0;
}

QString completedText() { return QStringLiteral("当前竞赛已完成,按确定"); }

Check cjfull(kz::db::Database &d, int meet, const RoundParams &round, RankingUi &ui)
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
                ui.message(QStringLiteral("已生成该比赛的决赛安排。"));
            else if (final != FinalResult::NoQualifiers && final != FinalResult::NoFinalRound)
                ui.message(QStringLiteral("未完成该比赛决赛安排，请使用本界面“重新排名”，重新生成决赛安排！"));
            return {made ? Outcome::FinalMade : Outcome::FinalNotMade, true};
        }
        const bool ranked =
            d.query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 IS NOT NULL", {meet, round.round})
                .scalar()
                .toInt() > 0;
        if (ranked && !ui.ask(QStringLiteral("该比赛已有排名及得分信息，是否重新排名及计算得分？")))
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
    ui.message(QStringLiteral("该项全能比赛全部完成,请至“全能”赛别查看最终成绩得分与打印总成绩表和奖状！"));
    return {Outcome::CombinedScored, false};
}

Check rerank(kz::db::Database &d, int meet, const RoundParams &round, RankingUi &ui)
{
    if (meetClosed(d, meet))
        return {Outcome::Closed, false};
    return cjfull(d, meet, round, ui);
}

}  // namespace kz::ranking
