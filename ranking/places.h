#pragma once
// Places and points of a final (makemingci): entries in result order, the
// number of places with the one-place-fewer rule, the tie loop, full and
// shared points, the rows written and the school-record row.

#include "core/launchtypes.h"
#include "platform/db/db.h"
#include "core/asker.h"
#include "ranking/round.h"

#include <QString>

#include <functional>
#include <vector>

namespace kz::ranking {

// One entry of a round: an athlete, or a team sharing heat and lane.
struct Entry {
    int athlete = 0;
    int heat = 0;
    int lane = 0;
    qint32 result = 0;
    int recordFlag = 0;  // 1 equalled, 2 broken
    int place = 0;
    int points = 0;      // x100
};

// Places given: P, or in a direct final with the one-place-fewer rule and no
// more entries than P, one fewer than the entries.
int placesToGive(int roundType, bool oneFewer, int places, int entryCount);

// The built-in points for N分制 without a stored row: N, N-2, N-3, ..., 1.
std::vector<int> builtinPoints(int scoring);
// A stored points text "9,7,6" as numbers.
std::vector<int> parsePoints(const QString &text);
// The points list for N from the catalogue, else the built-in one.
std::vector<int> pointsList(kz::db::Database &d, int scoring);

// Shared points x100 of i entries tied from list index first: the sum of
// the points of the places they cover (stopping at the list's end) x100,
// divided by i, in whole numbers.
int sharedPoints(const std::vector<int> &points, int first, int tied);

// What the tie loop asks: whether a tie may stand (rule 2), and which of the
// tied athletes (1..count, 0 cancelled) takes the place.
struct TieAsker {
    std::function<bool(int place, int tied)> allowShare;
    std::function<int(int place, const std::vector<Entry> &tied)> choose;
};

enum class PlaceOutcome { Done, TooManyTied, Cancelled };

struct PlaceRules {
    int places = 0;       // L
    int tieRule = 1;
    int multiplier = 1;
    int equalBonus = 0;
    int breakBonus = 0;
};

// Gives places and points to entries (in ranking order; rule 3 reorders
// them) under rules with the points list.
PlaceOutcome assignPlaces(std::vector<Entry> &entries, const std::vector<int> &points, const PlaceRules &rules,
                          const TieAsker &asker);

// Texts of the ranking.
QString pointsShortText(int scoring);    // N + "分制内的分数不足，..."
QString tooManyTiedText();
QString cancelledText();                 // "操作被取消,该比赛没有被排名及计算得分!"
QString shareQuestion(int place, int tied);
QString tieChoiceCaption();              // "选择运动员"
QString tieChoiceLabel(int place, int tied);

enum class RankResult { Ranked, NoRows, Stopped, Closed };

// Ranks a complete final of meet and writes places, points and the record
// row in one transaction; a ranking that stops writes nothing, so the round
// keeps what it had. Rows of unmarked entries not placed end with place and
// points Null (their record flag stays); rows of marked entries are left
// alone, unless clearEarlier (ranking again) first clears every row's place
// and points.
RankResult makemingci(kz::db::Database &d, int meet, const RoundParams &round, const kz::Asker &ui,
                      bool clearEarlier = false);

}  // namespace kz::ranking
