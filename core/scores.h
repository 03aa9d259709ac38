#pragma once
// What a class has scored: the score text of each scored result, the class
// totals and the dense ranking of classes. One form for the meet browser's
// results queries, the class ranking and the results documents.

#include "core/classlist.h"
#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace kz::scores {

// A total of hundredths as every points text is written
// (kz::text::pointsText), "0" for none ("18.17").
// Totals are summed in whole hundredths: equal points give an equal total
// in whatever order they come, so tied classes share their place.
QString totalText(qint64 hundredths);

// "平记录" for flag 1, "破记录" for any other flag above 0, else nothing.
QString recordWord(qint64 flag);
// One scored heat-and-lane row: 跳远第1名破记录得7分； (a preliminary reads
// 预赛 in place of its place). An empty place leaves 第名.
QString eventScoreText(const QString &event, bool preliminary, const kz::db::Value &place, qint64 recordFlag,
                       qint64 hundredths);
// One scored combined-event result: 五项全能第2名得6分；.
QString combinedScoreText(const QString &event, const kz::db::Value &place, qint64 recordFlag, qint64 hundredths);

// One class of a meet, as kz::classlist::listbanji lists them: the one
// class list the numbering, the order booklet and the ranking share.
using MeetClass = kz::classlist::ClassRow;

// One scored result as the queries show it.
struct ScoreEntry {
    QString text;
    qint64 hundredths = 0;
    bool combined = false;    // a combined-event result
    bool individual = false;  // an individual event (a combined event counts as one)
    qint64 athlete = 0;
    QString name;
    int sex = 1;
    QString bib;
    qint64 gradeId = 0;
    int classNo = 0;
    QString shortName;  // the athlete's grade
    int classCount = 0;
};

// The scored results of one class: its heat-and-lane rows of competitions
// that are not combined-event components, a team's performance once (round,
// heat and lane), then its combined-event results.
std::vector<ScoreEntry> classEntries(kz::db::Database &d, int meet, qint64 gradeId, int classNo);
// The scored results of the athletes with a bib: individual events for the
// bib as given, combined events for the bib without surrounding blanks.
std::vector<ScoreEntry> athleteEntries(kz::db::Database &d, int meet, const QString &bib);
// The total of entries, in hundredths.
qint64 totalOf(const std::vector<ScoreEntry> &entries);

// A class's score summary.
struct ClassScore {
    MeetClass cls;
    QString details;  // every score text, one after another
    qint64 hundredths = 0;  // the total
    QString written;        // totalText(hundredths)
    std::optional<int> rank;
};
ClassScore summaryOf(const MeetClass &cls, const std::vector<ScoreEntry> &entries);
// The summaries of the classes, in their order, from two reads of the data file.
std::vector<ClassScore> classScores(kz::db::Database &d, int meet, const std::vector<MeetClass> &classes);
// Highest total first; dense ranks, equal totals sharing one; a total of 0
// gets none.
void rankClasses(std::vector<ClassScore> &classes);

}  // namespace kz::scores
