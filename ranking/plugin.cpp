/*
 * Fills the launcher's rankRound entry, which checks a round or ranks it again in the current meet
 * and sums up the outcome for the caller.
 */
#include "ranking/plugin.h"

#include "desktop/boxasker.h"
#include "desktop/globals.h"
#include "desktop/launcher.h"
#include "ranking/completion.h"
#include "ranking/round.h"

namespace kz::ranking {

namespace {

kz::launch::RankReply rankRound(QWidget *owner, int roundId, bool again)
{
    kz::launch::RankReply reply;
    if (roundId == 0)
        return reply;
    auto &d = Module1::db();
    const auto round = roundParams(d, Module1::ydhid, roundId);
    if (!round)
        return reply;
    const kz::Asker ui = kz::desktop::boxAsker(owner);
    const Check check = again ? rerank(d, Module1::ydhid, *round, ui) : cjfull(d, Module1::ydhid, *round, ui);
    reply.ranked = true;
    reply.completed = check.completed;
    // Closed, Declined and Stopped count as changed too; only an open row or no round does not.
    reply.changed = check.outcome != Outcome::NotComplete && check.outcome != Outcome::NotChosen;
    return reply;
}

}  // namespace

void plugIn() { kz::launch::launchers().rankRound = rankRound; }

}  // namespace kz::ranking
