#pragma once
// The completion check (cjfull) after every stored result or status mark and
// on "重新排名": a complete preliminary gets its final, a complete final its
// places and points, a complete combined event its scores.

#include "platform/db/db.h"
#include "core/asker.h"
#include "ranking/round.h"

namespace kz::ranking {

enum class Outcome {
    NotChosen,        // no round
    Closed,           // the meet is closed: read-only
    NotComplete,      // an open row is left (combined: in some component of the group)
    Declined,         // a ranked final the user did not want ranked again
    Ranked,           // places and points written
    Stopped,          // the ranking stopped; the round keeps what it had
    FinalMade,
    FinalNotMade,
    CombinedScored,
    CombinedStopped,
};

struct Check {
    Outcome outcome = Outcome::NotChosen;
    // Whether the window announces "当前竞赛已完成,按确定" (the cjfull Boolean).
    bool completed = false;
};

// round.round 0 (nothing chosen) gives NotChosen.
Check cjfull(kz::db::Database &d, int meet, const RoundParams &round, const kz::Asker &ui);

// "重新排名": the same check on the chosen round; nothing in a closed meet.
Check rerank(kz::db::Database &d, int meet, const RoundParams &round, const kz::Asker &ui);

// Whether no row of the round lacks both a result and a status mark of its
// athlete in the round.
bool roundComplete(kz::db::Database &d, int meet, int round);
// The competition group of a round (DAKZ16.KZ11); 0 when not found.
int groupOfRound(kz::db::Database &d, int meet, int round);
// Whether no row is open in any component round of combined for group.
bool combinedComplete(kz::db::Database &d, int meet, int combined, int group);

}  // namespace kz::ranking
