/*
 * Reads what the results documents print and turns it into ready texts. For single events, a tree
 * key is split into event and group, these are looked up, the final round is found, and its placed
 * rows become lines; combined events take their lines from their own totals table. For total
 * scores, the ticked classes are scored, ranked among themselves and put in display order. The
 * functions keep no state between calls, and a missing row comes back as an empty optional or
 * false.
 */
#include "documents/results.h"

#include "core/entryrules.h"
#include "core/meetdata.h"
#include "core/numtext.h"
#include "core/resultvalue.h"
#include "core/scores.h"
#include "platform/db/db.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace kz::documents {

namespace {

// The whole part of a number text; nothing for a text that is no number or
// one beyond what an id can be.
std::optional<qint64> wholePart(const QString &text)
{
    const QString t = text.trimmed();
    if (!Module1::isNumericText(t))
        return std::nullopt;
    const double v = std::trunc(Module1::numericValue(t));
    // The limit is tested before the cast because converting a double beyond the integer's range
    // is undefined. Up to 1e15 a double also holds whole numbers exactly.
    if (!std::isfinite(v) || std::fabs(v) > 1e15)
        return std::nullopt;
    return static_cast<qint64>(v);
}

// A key's number as an id of the meet's rows; nothing beyond any id.
std::optional<int> meetId(qint64 key)
{
    // Without this test a narrowing cast could hit a foreign row: 4294967297 would become id 1.
    if (key < std::numeric_limits<int>::min() || key > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(key);
}

}  // namespace

TreeKey parseTreeKey(const QString &key)
{
    TreeKey k;
    // The split is at the first dot: 12.3 gives 12 and 3, while 12.3.5 leaves 3.5 as the second
    // part, which is cut to 3.
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    const QString before = dot < 0 ? key : key.left(dot);
    const QString after = dot < 0 ? QString() : key.mid(dot + 1);
    const auto first = wholePart(before);
    if (!first) {
        k.problem = TreeKey::Problem::First;
        return k;
    }
    const auto second = wholePart(after);
    if (!second) {
        k.problem = TreeKey::Problem::Second;
        return k;
    }
    // Both numbers are stored only when both parts were read, so a key with a problem leaves first
    // and second at 0.
    k.first = *first;
    k.second = *second;
    return k;
}

// --- the single-event results -------------------------------------------------

std::optional<ResultsCompetition> readResultsEvent(kz::db::Database &db, int meet, qint64 event)
{
    const auto id = meetId(event);
    // A key outside the id range skips the query and counts as an event that does not exist.
    const auto e = id ? kz::meetdata::meetEvent(db, meet, *id) : std::nullopt;
    if (!e || !e->catalogue)
        return std::nullopt;
    // The group name and sex stay at their defaults until readResultsGroup() fills them in;
    // competitionLabel() needs both halves.
    ResultsCompetition c;
    c.eventName = e->name;
    c.entryForm = e->catalogue->entryForm;
    c.unit = e->catalogue->unit;
    c.kind = e->catalogue->kind;
    return c;
}

bool readResultsGroup(kz::db::Database &db, int meet, qint64 group, ResultsCompetition &c)
{
    const auto id = meetId(group);
    const auto g = id ? kz::meetdata::group(db, meet, *id) : std::nullopt;
    // Tested before c is touched, so a failed lookup leaves the caller's competition as it was.
    if (!g)
        return false;
    c.groupName = g->name;
    c.sex = g->sex;
    return true;
}

QString competitionLabel(const ResultsCompetition &c)
{
    QString sex;
    if (c.entryForm != 3)
        sex = c.sex == 1 ? QStringLiteral("男子 ") : QStringLiteral("女子");
    return c.groupName + sex + c.eventName;
}

QString resultsHeading(const ResultsCompetition &c) { return competitionLabel(c) + QStringLiteral(" 成绩表"); }

std::optional<qint64> finalRoundOf(kz::db::Database &db, int meet, qint64 event, qint64 group)
{
    // A combined event's component of the same event and group is another
    // competition: its rounds are never placed.
    const auto rows = db.query(QStringLiteral("SELECT r.KZ71 FROM DAKZ1 r") + kz::meetdata::sql::roundCompetition() +
                                   QStringLiteral(" WHERE r.KZ72 = ? AND r.KZ76 > 1 AND c.KZ11 = ? AND c.KZ8 = ?"
                                                  " AND IFNULL(c.KZ136, 0) = 0 ORDER BY r.rowid LIMIT 1"),
                               {meet, group, event});
    if (rows.empty())
        return std::nullopt;
    return rows[0].at(0).toInt();
}

namespace {

QString recordMark(qint64 flag)
{
    // Zero and below mean no mark, 1 an equalled record, and 2 or more a broken one.
    if (flag <= 0)
        return QString();
    return flag == 1 ? QStringLiteral("平纪录") : QStringLiteral("破纪录");
}

QString classLabelOf(const kz::db::Row &row)
{
    // Columns are fetched by name, so a query whose rows come here must select KZ113, KZ111, KZ55
    // and KZ110. The class count goes before the class number.
    return kz::entryrules::classLabel(row["KZ113"].toText(), static_cast<int>(row["KZ111"].toInt()),
                                       static_cast<int>(row["KZ55"].toInt()), row["KZ110"].toText());
}

}  // namespace

std::vector<ResultLine> finalLines(kz::db::Database &db, int meet, qint64 round, int entryForm, const QString &unit)
{
    // Heat and lane after grade and class keep a team's members together
    // even where two teams share a place.
    namespace sql = kz::meetdata::sql;
    // Rows without a place above 0 are left out. The order matters to the loop below, which joins
    // neighbouring rows only.
    const auto rows = db.query(QStringLiteral("SELECT h.KZ31, h.KZ36, h.KZ38, h.KZ30, h.KZ37, gr.KZ113, a.KZ51, a.KZ50,"
                                              " a.KZ55, gr.KZ110, gr.KZ111 FROM DAKZ4 h") +
                                   sql::athleteOf("h.KZ35", "h.KZ32") + sql::athleteGrade() +
                                   QStringLiteral(" WHERE h.KZ35 = ? AND h.KZ34 = ? AND h.KZ31 > 0"
                                                  " ORDER BY h.KZ31, gr.KZ109, a.KZ55, h.KZ30, h.KZ37, h.rowid"),
                               {meet, round});
    const bool teams = entryForm == 2 || entryForm == 3;
    std::vector<ResultLine> out;
    out.reserve(rows.size());
    qint64 lastHeat = 0, lastLane = 0;
    for (const auto row : rows) {
        const qint64 heat = row["KZ30"].toInt();
        const qint64 lane = row["KZ37"].toInt();
        // Four rows of heat 1, lane 4 make one line; a team in lane 5 with the same place starts
        // another. The test for an empty list is needed because lastHeat and lastLane start at 0:
        // a first row with heat 0 and lane 0 would otherwise reach back() on an empty vector.
        const bool sameTeam = teams && !out.empty() && heat == lastHeat && lane == lastLane;
        lastHeat = heat;
        lastLane = lane;
        if (!sameTeam)
            out.emplace_back();
        ResultLine &line = out.back();
        if (!teams) {
            line.name = row["KZ51"].toText();
            line.bib = row["KZ50"].toText();
        }
        // A team's cells are its last member's.
        line.classLabel = classLabelOf(row);
        line.place = row["KZ31"].toText();
        const qint64 value = row["KZ36"].toInt();
        // A stored value above 2147483647 is shown as 0, since the cast would turn it into an
        // unrelated number.
        const qint32 stored = value > std::numeric_limits<qint32>::max() ? 0 : static_cast<qint32>(value);
        line.result = Module1::inttocj(stored, unit) + unit;
        line.mark = recordMark(row["KZ38"].toInt());
    }
    return out;
}

std::vector<ResultLine> combinedLines(kz::db::Database &db, int meet, qint64 event, qint64 group)
{
    namespace sql = kz::meetdata::sql;
    // The totals rows already stand for one athlete each, so no joining of neighbours is needed
    // here. Rows with no place yet are left out, and the values bind as meet, event, group.
    const auto rows = db.query(QStringLiteral("SELECT z.KZ130, z.KZ134, z.KZ135, gr.KZ113, a.KZ51, a.KZ50, a.KZ55,"
                                              " gr.KZ110, gr.KZ111 FROM DAKZ19 z") +
                                   sql::athleteOf("z.KZ125", "z.KZ126") + sql::athleteGrade() +
                                   QStringLiteral(" WHERE z.KZ125 = ? AND z.KZ132 = ? AND z.KZ131 = ?"
                                                  " AND z.KZ130 IS NOT NULL"
                                                  " ORDER BY z.KZ130, gr.KZ109, a.KZ55, z.rowid"),
                               {meet, event, group});
    std::vector<ResultLine> out;
    out.reserve(rows.size());
    for (const auto row : rows) {
        ResultLine line;
        line.name = row["KZ51"].toText();
        line.bib = row["KZ50"].toText();
        line.classLabel = classLabelOf(row);
        line.place = row["KZ130"].toText();
        // The points are printed as stored, without the unit formatting that finalLines() applies.
        line.result = row["KZ134"].toText() + QStringLiteral("分");
        line.mark = recordMark(row["KZ135"].toInt());
        out.push_back(std::move(line));
    }
    return out;
}

QString eventResultsTitle() { return QStringLiteral("单 项 成 绩 表"); }

QString noPlacesNote() { return QStringLiteral("未找到比赛名次数据，可能是比赛未结束。"); }

QString skippedCompetitionsText(const QStringList &labels)
{
    return QStringLiteral("下列比赛没有决赛，未列入单项成绩表：\n") + labels.join(QLatin1Char('\n'));
}

// --- the total scores ---------------------------------------------------------

std::optional<GradeOfClass> readGradeOfClass(kz::db::Database &db, qint64 gradeId)
{
    const auto rows =
        db.query(QStringLiteral("SELECT KZ107, KZ111, KZ110 FROM DAKZ13 WHERE KZ109 = ? ORDER BY rowid LIMIT 1"),
                 {gradeId});
    if (rows.empty())
        return std::nullopt;
    // Read by position, so the SELECT must keep its order of name, class count and class word.
    return GradeOfClass{rows[0].at(0).toText(), rows[0].at(1).toInt(), rows[0].at(2).toText()};
}

std::vector<TotalScoreRow> totalScoreRows(kz::db::Database &db, int meet, const std::vector<TickedClass> &classes)
{
    std::vector<kz::scores::MeetClass> wanted;
    wanted.reserve(classes.size());
    for (const TickedClass &c : classes) {
        kz::scores::MeetClass one;
        one.gradeId = c.gradeId;
        one.classNo = c.classNo;
        wanted.push_back(one);
    }
    std::vector<kz::scores::ClassScore> scores = kz::scores::classScores(db, meet, wanted);
    // Ranks are worked out over the wanted classes alone, so ticking a different set can change a
    // class's rank.
    kz::scores::rankClasses(scores);
    std::map<std::pair<qint64, int>, QString> labels;
    for (const TickedClass &c : classes)
        labels.emplace(std::make_pair(c.gradeId, c.classNo), c.label);

    std::vector<TotalScoreRow> out;
    out.reserve(scores.size());
    for (const kz::scores::ClassScore &s : scores)
        out.push_back({s.cls.gradeId, s.cls.classNo, labels[{s.cls.gradeId, s.cls.classNo}], s.details, s.written,
                       s.rank ? QString::number(*s.rank) : QString()});
    // Sorting comes after ranking and moves whole rows, so the ranks stay with their classes:
    // classes 1 and 2 ranked 3 and 1 are listed in that order, with 3 first.
    std::stable_sort(out.begin(), out.end(), [](const TotalScoreRow &a, const TotalScoreRow &b) {
        return a.gradeId != b.gradeId ? a.gradeId < b.gradeId : a.classNo < b.classNo;
    });
    return out;
}

QString totalScoreTitle() { return QStringLiteral("总 分 表"); }

QString totalScoreNote() { return QStringLiteral("注：排名只对当前所列班级有效！"); }

}  // namespace kz::documents
