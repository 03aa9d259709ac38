#pragma once
// The heat and lane draw: the entrants of every preliminary and direct final
// are dealt into heats (athletes, or class teams for team events) and given
// lanes in the middle of the track (lane events) or running orders. The
// lane and order draws of one task form one chain through one remembered
// order (Module1::randorder's lastorder) that the task owns, empty at its start.

#include "core/draworder.h"
#include "core/task.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kz::schedule {

// One row of a round's entrant table: an athlete with grade and class, and
// the heat and lane (or running order) the draw gives.
struct DrawEntrant {
    int athlete = 0;
    int grade = 0;
    int cls = 0;
    int heat = 0;
    int lane = 0;
};

// Heats for n units in heats of heatSize: the smallest h with h × size ≥ n;
// one heat when n fits or the size is 0.
int drawHeatCount(int units, int heatSize);

// The numbers a heat takes (core's rule, shared with the final's draw).
using kz::draw::numberRange;

// A round dealt and numbered. rows are sorted by heat, grade and class.
struct DealtRound {
    std::vector<DrawEntrant> rows;
    std::vector<int> unitsPerHeat;  // heat w at index w - 1
    bool overflow = false;          // a heat got more units than lanes
};

// Deals entrants (ordered by grade and class) into heats and numbers every
// heat. With teams, the units are the class teams (consecutive rows of one
// grade and class), and every member takes the team's heat and number.
// lastorder is the draw's remembered order: the heats continue its chain and
// leave their last lane or order draw in it.
DealtRound dealRound(std::vector<DrawEntrant> entrants, int heatSize, bool lanes, bool teams, QString &lastorder);

// --- the draw on the data file ---------------------------------------------------------

// A round to draw, with what the draw needs of its competition and event.
struct DrawRound {
    int round = 0;
    int type = 0;
    QString heatSize;    // DAKZ16.KZ6
    int heatRule = 0;    // 1 lanes
    int entryForm = 1;   // 1 individual, 2 team, 3 mixed team
    int competition = 0;
    QString group;       // grade-group name, for messages
    QString event;       // event name, for messages
};

// Finals after preliminaries that have heat rows, none holding a result, and
// whose competition has a round among rounds: drawing that preliminary anew
// makes their line-up stale, so the draw deletes it after the user's
// confirmations. The finals of every other competition keep theirs.
std::vector<int> finalsToClear(kz::db::Database &d, int meet, const std::vector<DrawRound> &rounds);
void clearFinals(kz::db::Database &d, int meet, const std::vector<int> &finals);

// The preliminaries and direct finals that have no heat row yet, in the
// order of their meet event, then their competition group. Once the meet has
// heat rows, only those whose competition has entrants: a round nobody
// entered is not listed (and announced) at every later draw.
std::vector<DrawRound> roundsToDraw(kz::db::Database &d, int meet);

// The entrants of a competition, ordered by grade, then class.
std::vector<DrawEntrant> roundEntrants(kz::db::Database &d, int meet, int competition);

// What a draw found to tell the user, in order, and what it did.
struct DrawReport {
    QStringList notices;
    int drawn = 0;
    bool nothingToDraw = false;
};

// The draw proper (jiandu.dofzfd): starts one remembered order, empty, then
// draws every listed round and replaces its heat rows, one transaction a
// round. A round whose heat rows hold a result, or whose heat would get more
// units than lanes, is left as it was.
DrawReport dofzfd(kz::db::Database &d, int meet, const std::vector<DrawRound> &rounds, kz::task::Context &context);

// Lists the rounds to draw and draws them; with nothing to draw, says so.
DrawReport drawHeats(kz::db::Database &d, int meet, kz::task::Context &context);

// --- the confirmation before finals' heat rows are deleted ------------------------------

QString finalsWarningTitle();   // "警告!警告!警告!"
QString finalsWarningText();
QString sumTitle();             // "再次确认!"
QString finalsLastText();       // the OK/Cancel box
QString cancelledText();        // "操作取消,未能进行分组分道!"

// The sum the user must type back: a in 0..19 and b in 0..9 from the
// program's random source.
struct SumQuestion {
    int a = 0;
    int b = 0;
    QString prompt() const;
    bool accepts(const QString &answer) const { return answer == QString::number(a + b); }
};
SumQuestion drawSumQuestion();

}  // namespace kz::schedule
