#pragma once
// The results documents of the output page: the single-event results
// (单项成绩表, worker task 13: the placed athletes or teams of every ticked
// competition) and the total scores (总分表, worker task 14: the ticked
// classes with their score details, totals and ranks among themselves). Both
// read only; both run in the documents' common frame.

#include "core/task.h"
#include "core/tasks/documents.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kz::db {
class Database;
}

namespace kz::documents {

// --- keys of the results trees ------------------------------------------------

// A tree key "a.b" read as two whole numbers (a meet-event and a group, or a
// grade and a class number). Each part must read as a number; its whole part
// is taken.
struct TreeKey {
    enum class Problem { None, First, Second };
    Problem problem = Problem::None;
    qint64 first = 0;
    qint64 second = 0;
};
TreeKey parseTreeKey(const QString &key);

// --- the single-event results -------------------------------------------------

// The competition of one ticked row: its event and group.
struct ResultsCompetition {
    QString eventName;
    int entryForm = 0;  // 1 individual, 2 team of one sex, 3 mixed team
    QString unit;
    int kind = 0;       // 3 combined
    QString groupName;
    int sex = 0;        // 1 male
};
// The event of the meet with the catalogue event of its name; nothing when none.
std::optional<ResultsCompetition> readResultsEvent(kz::db::Database &db, int meet, qint64 event);
// Fills in the group's name and sex; false when the meet has no such group.
bool readResultsGroup(kz::db::Database &db, int meet, qint64 group, ResultsCompetition &c);

// "初中男子 100米" (a mixed team names no sex; women read "女子" without a blank).
QString competitionLabel(const ResultsCompetition &c);
// The heading: the label followed by " 成绩表".
QString resultsHeading(const ResultsCompetition &c);

// The competition's final round (a final after preliminaries or a direct
// final); nothing when it has none. Components of combined events are not
// the competition.
std::optional<qint64> finalRoundOf(kz::db::Database &db, int meet, qint64 event, qint64 group);

// One line of a results table.
struct ResultLine {
    QString name;
    QString bib;
    QString classLabel;
    QString place;
    QString result;
    QString mark;  // "平纪录", "破纪录" or empty
};
// The placed athletes of a final, by place, then grade, then class; the
// members of a team (one heat and lane, one after another) make one line
// with neither name nor bib, its other cells of the team's last member.
std::vector<ResultLine> finalLines(kz::db::Database &db, int meet, qint64 round, int entryForm, const QString &unit);
// The placed athletes of a combined event in a group, the points total with "分".
std::vector<ResultLine> combinedLines(kz::db::Database &db, int meet, qint64 event, qint64 group);

// The texts of the single-event document.
QString eventResultsTitle();     // "单 项 成 绩 表"
QString noPlacesNote();          // "未找到比赛名次数据，可能是比赛未结束。"
// What the user is told once the document is saved when ticked competitions
// had no final and were left out; names one competition a line.
QString skippedCompetitionsText(const QStringList &labels);

// Task 13: the single-event results of the ticked competitions.
kz::task::DocumentOutput makedanxiang(kz::task::Context &context, const kz::task::DocumentInput &input);

// --- the total scores ---------------------------------------------------------

// A ticked class: its grade and number, and its label in the table.
struct TickedClass {
    qint64 gradeId = 0;
    int classNo = 0;
    QString label;
};

// A grade's name, class count and class word; nothing when the catalogue has
// no grade of that id. A class's label in the table is kz::entryrules::classLabel
// of them: the grade name alone for a grade of fewer than two classes, else 初一(3)班.
struct GradeOfClass {
    QString name;
    qint64 classCount = 0;
    QString classWord;
};
std::optional<GradeOfClass> readGradeOfClass(kz::db::Database &db, qint64 gradeId);

// One row of the table.
struct TotalScoreRow {
    qint64 gradeId = 0;
    int classNo = 0;
    QString label;
    QString details;
    QString total;  // as written: "18.17", "0"
    QString rank;   // dense among the classes given; empty for a total of "0"
};
// The classes' score summaries (two reads of the data file for them all),
// ranked among themselves only, in grade and then class order.
std::vector<TotalScoreRow> totalScoreRows(kz::db::Database &db, int meet, const std::vector<TickedClass> &classes);

QString totalScoreTitle();  // "总 分 表"
QString totalScoreNote();   // "注：排名只对当前所列班级有效！"

// Task 14: the total scores of the ticked classes.
kz::task::DocumentOutput makezongfen(kz::task::Context &context, const kz::task::DocumentInput &input);

}  // namespace kz::documents
