/*
 * Takes a meet from waiting rounds to drawn heats with no user at hand: each round is placed
 * first, field before track, then one draw covers the whole meet.
 */
#include "heatsfixture.h"

#include "core/entrants.h"
#include "core/task.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/ui/ui.h"
#include "schedule/draw.h"
#include "schedule/lists.h"
#include "schedule/placing.h"

namespace kz::test {

void placeAndDrawEveryRound(int meet, int session)
{
    auto &d = Module1::db();
    for (int kind : {kz::schedule::Field, kz::schedule::Track})
        for (const auto &r : kz::schedule::waitingRounds(d, meet, kind)) {
            const auto item = kz::schedule::WaitingItem::fromCells(r);
            // Problems found while gathering the entrants are dropped: the round goes on to
            // placeRound() whatever they are.
            kz::Problems ignored;
            kz::schedule::placeRound(d, meet, item,
                                     kz::entrants::getluqurs(d, meet, item.competition, item.type, ignored), session);
        }
    kz::task::QuietContext context;
    kz::ui::Script quiet;
    quiet.onUnexpected = [](const kz::ui::Shown &) {};  // the draw's notices
    kz::schedule::drawHeats(d, meet, context);
    Module1::loadydh();
}

}  // namespace kz::test
