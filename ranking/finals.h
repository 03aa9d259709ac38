#pragma once
// The final of a preliminary (makejc): the qualifying cut with the typed
// choice at a tie, heats, line-up, the final's rows and the "预赛" record.

#include "platform/db/db.h"
#include "ranking/places.h"
#include "core/asker.h"
#include "ranking/round.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::ranking {

// The cut over entries in result order: taken = entries up to Q0 plus every
// further one tied with the last taken; finalists Q = min(Q0, taken);
// tiedAtCut = the trailing taken entries with the last taken result (only
// when taken > Q); outright = taken - tiedAtCut; toChoose = Q - outright.
struct Cut {
    int taken = 0;
    int finalists = 0;
    int tiedAtCut = 0;
    int outright = 0;
    int toChoose = 0;
};
Cut qualifyingCut(const std::vector<Entry> &entries, int qualifiers);

// The typed choice at a tied cut.
QString cutTitle();                                           // "选择进入决赛的运动员"
QString cutPrompt(int toChoose, const QStringList &bibs);
QString cutCountText(int toChoose);
QString cutRepeatText();                                      // "同一号码不可以重复出现！"
QString cutNotCandidateText(const QString &number);

// Checks one answer. accepted: chosen holds toChoose bibs in the typed order;
// otherwise messages holds what to show before asking again.
struct CutAnswer {
    bool accepted = false;
    QStringList chosen;
    QStringList messages;
};
CutAnswer readCutAnswer(QString answer, int toChoose, const QStringList &candidateBibs);

// Heats of a final for Q finalists and heat size: Q / size rounded up when
// Q is above the size, else one (also for a size of 0).
int finalHeatCount(int finalists, int heatSize);

// Line-up positions 1..m for settings 2 (result order) and 3 (odd places
// first, then even): 3 with 6 gives 1, 3, 5, 2, 4, 6.
std::vector<int> lineUpPositions(int setting, int count);

// The first lane or order number of a heat of count qualifiers.
int firstNumber(bool lanes, int heatSize, int count);

enum class FinalResult {
    Made,
    NotMade,
    Closed,
    // Refusals that a new try cannot mend: no qualifier is to be taken, or the
    // schedule has no final round. Said by their own message.
    NoQualifiers,
    NoFinalRound,
};

// Builds the final of a complete preliminary of meet: every write (old rows
// of the final removed, new rows, the record) in one transaction, after all
// questions are answered. Says what stopped it through ui.
FinalResult makejc(kz::db::Database &d, int meet, const RoundParams &round, const kz::Asker &ui);

// "该比赛的录取人数为0，..." for a preliminary that takes nobody.
QString noQualifiersText();
// For a competition whose schedule has no final round.
QString noFinalRoundText();

}  // namespace kz::ranking
