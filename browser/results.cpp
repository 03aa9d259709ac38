/*
 * Turns the records of the scores module into rows of display text, so that a caller can show them
 * without knowing the scoring types. Each query reads from the database it is given, formats the
 * result and keeps no state between calls. A choice from classChoices carries the class itself
 * beside its label, and classScoreRows later uses that class to find the entries. Class and
 * athlete queries share one five-column row shape and the same closing total row.
 */
#include "browser/results.h"

#include "core/classlist.h"
#include "core/entryrules.h"

#include <algorithm>

namespace kz::browser {

using kz::db::Database;
using kz::entryrules::classLabel;
namespace scores = kz::scores;

std::vector<QStringList> classRanking(Database &d, int meet, const std::function<void(int, int)> &progress)
{
    const auto classes = kz::classlist::listbanji(d, meet);
    auto summaries = scores::classScores(d, meet, classes);
    if (progress)
        for (int i = 1; i <= static_cast<int>(summaries.size()); ++i)
            progress(i, static_cast<int>(summaries.size()));
    // Ranking changes the summaries in place, so it must come before the rows are built: they copy
    // the rank and follow the vector's order.
    scores::rankClasses(summaries);
    std::vector<QStringList> rows;
    rows.reserve(summaries.size());
    for (const auto &s : summaries)
        rows.push_back({classLabel(s.cls.shortName, s.cls.classCount, s.cls.classNo, QString()), s.written,
                        s.rank ? QString::number(*s.rank) : QString(), s.details});
    return rows;
}

int detailLines(const QString &details)
{
    // Adding 54 before the division rounds up: 55 characters give 1 line and 56 give 2. An empty
    // text gives 0, which the maximum lifts to 1.
    const auto n = details.size();
    return std::max<int>(1, static_cast<int>((n + 54) / 55));
}

std::vector<ClassChoice> classChoices(Database &d, int meet)
{
    std::vector<ClassChoice> out;
    for (const auto &c : kz::classlist::listbanji(d, meet))
        out.push_back({classLabel(c.shortName, c.classCount, c.classNo, QStringLiteral("班")), c});
    return out;
}

namespace {

// Every value other than 1 reads as 女.
QString sexText(int sex) { return sex == 1 ? QStringLiteral("男") : QStringLiteral("女"); }

QStringList totalRow(qint64 total)
{
    return {QStringLiteral("总计"), QString(), QString(), QString(), scores::totalText(total) + QStringLiteral("分")};
}

}  // namespace

std::vector<QStringList> classScoreRows(Database &d, int meet, const ClassChoice &choice)
{
    const auto entries = scores::classEntries(d, meet, choice.cls.gradeId, choice.cls.classNo);
    std::vector<QStringList> rows;
    for (const auto &e : entries) {
        // A team's result names no one member.
        if (e.individual)
            rows.push_back({choice.label, e.name, sexText(e.sex), e.bib, e.text});
        else
            rows.push_back({choice.label, QString(), QString(), QString(), e.text});
    }
    // The total decides, not the number of entries: at 0 the rows collected so far are replaced by
    // the single notice.
    const qint64 total = scores::totalOf(entries);
    if (total > 0)
        rows.push_back(totalRow(total));
    else
        rows = {{QString(), QString(), QString(), QString(), QStringLiteral("该班级目前无任何得分")}};
    return rows;
}

std::vector<QStringList> athleteScoreRows(Database &d, int meet, const QString &bib)
{
    const auto entries = scores::athleteEntries(d, meet, bib);
    const qint64 total = scores::totalOf(entries);
    // The empty result is the signal by which Combo2_KeyEnter tells that nothing was scored.
    if (total <= 0)
        return {};
    std::vector<QStringList> rows;
    for (const auto &e : entries)
        rows.push_back({classLabel(e.shortName, e.classCount, e.classNo, QStringLiteral("班")), e.name,
                        sexText(e.sex), e.bib, e.text});
    rows.push_back(totalRow(total));
    return rows;
}

}  // namespace kz::browser
