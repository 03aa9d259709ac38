#pragma once
// Combined-event scoring (qnchenjitj): component points by formula, totals,
// places with the tie comparison (bijiaodaxiaoqn), place points, the group's
// DAKZ19 rows and the school-record row.

#include "core/problems.h"
#include "platform/db/db.h"
#include "core/asker.h"
#include "ranking/round.h"

#include <QString>

#include <vector>

namespace kz::ranking {

// Above 0 when the first details text ranks first, below 0 when the second
// does, 0 when they cannot be told apart. Details of different lengths add
// "发现错误，错误号：99" to problems and compare equal.
int bijiaodaxiaoqn(const QString &first, const QString &second, kz::Problems &problems);

// One athlete's tally.
struct Tally {
    int athlete = 0;
    QString events;
    QString details;
    QString statuses;
    qint64 total = 0;
    int place = 0;       // 0 none
    int recordFlag = 0;  // 1 equalled, 2 broken
    int points = 0;      // place points x100 with bonus
};

// Places (competition style: equal athletes share, the next is skipped) for
// tallies in tally order; athletes with "弃权" or a total of 0 or less get
// none and push nobody down; a place above places is none.
void placeTallies(std::vector<Tally> &tallies, int places, kz::Problems &problems);

enum class CombinedResult { Scored, Stopped, Closed };

// Scores combined event round.combined for competition group of meet, with
// the component round's parameters; all rows written in one transaction.
CombinedResult qnchenjitj(kz::db::Database &d, int meet, const RoundParams &round, int group, const kz::Asker &ui);

QString noFormulaText(const QString &component);
QString zeroPointsText(const QString &component, const QString &bib, const QString &name);

}  // namespace kz::ranking
