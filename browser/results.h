#pragma once
// The results queries of the meet browser without its window: the class
// ranking rows (worker task 10), the class chooser, a class's and an
// athlete's score rows.

#include "core/scores.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kz::browser {

// The class ranking of a meet, best class first: {class label, written
// total, rank (empty for a total of 0), score details}. progress(i, n) after
// each class.
std::vector<QStringList> classRanking(kz::db::Database &d, int meet,
                                      const std::function<void(int, int)> &progress = {});
// The lines a details text takes in the ranking grid: 55 characters a line, at least one.
int detailLines(const QString &details);

// The class chooser: its items (short name, "(n)班" with more than one class)
// paired with the classes they stand for.
struct ClassChoice {
    QString label;
    kz::scores::MeetClass cls;
};
std::vector<ClassChoice> classChoices(kz::db::Database &d, int meet);

// The rows of a class or athlete query: {class, name, sex, bib, score text}
// per scored result, then {"总计", "", "", "", total + "分"}. A class without
// points gives the one row {"", "", "", "", "该班级目前无任何得分"}; an athlete
// query without points gives no row at all.
std::vector<QStringList> classScoreRows(kz::db::Database &d, int meet, const ClassChoice &choice);
std::vector<QStringList> athleteScoreRows(kz::db::Database &d, int meet, const QString &bib);

}  // namespace kz::browser
