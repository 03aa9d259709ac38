// Step 4: every result typed as the competition window takes it (the
// editor's clean-up and format check, the unit's reading, the record flag,
// the store, then the completion check the window runs after each store),
// which ranks finals, builds finals from complete preliminaries and scores
// combined events. A few status marks; results drawn from a small set of
// values per round, so ties fall at places and at the cut.
#include "meetday.h"

#include "benchmeet.h"
#include "competition/results.h"
#include "competition/validation.h"
#include "core/resultvalue.h"
#include "core/scores.h"
#include "ranking/completion.h"
#include "ranking/rankingui.h"
#include "ranking/round.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>
#include <map>
#include <set>

namespace meetday {

namespace {

// What the ranking asks, answered as a careful user would: shares and
// re-rankings yes, the first of tied athletes, at the cut the first bibs
// listed. Messages are kept: none is expected.
class DayUi : public kz::ranking::RankingUi {
public:
    QStringList messages;
    int cuts = 0;
    void message(const QString &text) override { messages << text; }
    bool ask(const QString &) override { return true; }
    int tieChoice(const kz::launch::TieQuestion &) override { return 1; }
    std::optional<QString> input(const QString &, const QString &prompt) override
    {
        static const QRegularExpression count(QStringLiteral("只允许其中(\\d+)名"));
        const int n = count.match(prompt).captured(1).toInt();
        QStringList lines = prompt.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines.removeFirst();
        ++cuts;
        return QStringList(lines.mid(0, n)).join(QLatin1Char(','));
    }
};

// A result text of an event for a round and athlete, as a judge writes it:
// one of 40 values near a school athlete's (the combined events'
// formulas give points only there), so that ties are common.
QString resultText(const QString &event, const QString &unit, int round, qint64 athlete)
{
    const int b = int((athlete * 7919 + round * 104729) % 40);
    const QString hundredths = QStringLiteral("%1").arg(b * 2 + 5, 2, 10, QLatin1Char('0'));
    const QString seconds = QStringLiteral("%1").arg(30 + b % 12, 2, 10, QLatin1Char('0'));
    const QString field = QStringLiteral("%1").arg(10 + b * 2, 2, 10, QLatin1Char('0'));
    static const std::map<QString, QString> base{
        {QStringLiteral("60米"), "9.%H"},        {QStringLiteral("100米"), "13.%H"},      {QStringLiteral("200米"), "28.%H"},
        {QStringLiteral("400米"), "65.%H"},      {QStringLiteral("800米"), "2.%S.%H"},    {QStringLiteral("1500米"), "5.%S.%H"},
        {QStringLiteral("3000米"), "12.%S.%H"},  {QStringLiteral("4×100米接力"), "52.%H"}, {QStringLiteral("4×400米接力"), "4.%S.%H"},
        {QStringLiteral("迎面接力"), "60.%H"},    {QStringLiteral("跳高"), "1.%F"},         {QStringLiteral("跳远"), "4.%F"},
        {QStringLiteral("三级跳远"), "9.%F"},     {QStringLiteral("铅球"), "8.%F"},         {QStringLiteral("掷垒球"), "40.%F"},
        {QStringLiteral("掷实心球"), "7.%F"},     {QStringLiteral("100米栏"), "17.%H"},     {QStringLiteral("110米栏"), "18.%H"},
        {QStringLiteral("掷手榴弹"), "35.%F"},   {QStringLiteral("50米"), "7.%H"},         {QStringLiteral("4×200米接力"), "1.%S.%H"}};
    if (unit == QStringLiteral("厘米"))
        return QString::number(200 + b * 3);
    const auto it = base.find(event);
    QString text = it != base.end() ? it->second : unit == QStringLiteral("分") ? QStringLiteral("3.%S.%H") : QStringLiteral("10.%F");
    return text.replace(QStringLiteral("%H"), hundredths).replace(QStringLiteral("%S"), seconds).replace(QStringLiteral("%F"), field);
}

// Open rows: neither a result nor a status mark.
const char *openRows = "(KZ36 IS NULL OR KZ36 = 0) AND (KZ33 IS NULL OR KZ33 = '')";

}  // namespace

bool enterResults(Day &day)
{
    auto &d = day.d;
    const int meet = day.meet;
    const QString step = QStringLiteral("results and ranking");
    const Snapshot before = snapshot(d, meet);
    DayUi ui;
    QStringList textRows;
    int typed = 0, marked = 0, broken = 0;
    std::map<QString, int> units;
    // Rounds with open rows, again after each pass: finals get their rows
    // when their preliminaries are complete.
    for (int pass = 0; pass < 4; ++pass) {
        const auto rounds = d.query(QStringLiteral("SELECT DISTINCT KZ34 FROM DAKZ4 WHERE KZ35 = ? AND %1 ORDER BY KZ34").arg(openRows), {meet});
        if (rounds.empty())
            break;
        for (const auto r : rounds) {
            const int round = int(r["KZ34"].toInt());
            const auto params = kz::ranking::roundParams(d, meet, round);
            if (!params) {
                textRows << QStringLiteral("round %1 has no parameters").arg(round);
                continue;
            }
            const auto what = d.query("SELECT e.KZ43, (SELECT k.KZ93 FROM DAKZ8 k WHERE k.KZ88 = e.KZ43 ORDER BY k.rowid LIMIT 1) AS unit FROM DAKZ1 x "
                                         "JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 "
                                         "WHERE x.KZ71 = ? AND x.KZ72 = ?",
                                         {round, meet});
            const QString event = what.empty() ? QString() : what[0]["KZ43"].toText();
            const QString unit = what.empty() ? QString() : what[0]["unit"].toText();
            ++units[unit];
            for (const auto row : d.query(QStringLiteral("SELECT KZ32 FROM DAKZ4 WHERE KZ34 = ? AND KZ35 = ? ORDER BY KZ30, KZ37, KZ32"),
                                          {round, meet})) {
                const qint64 athlete = row["KZ32"].toInt();
                // A team mate's store filled the row already.
                if (d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ34 = ? AND KZ35 = ? AND KZ32 = ? AND %1").arg(openRows),
                            {round, meet, athlete})
                        .empty())
                    continue;
                kz::competition::Stored stored;
                if ((athlete * 31 + round) % 41 == 0) {
                    stored = kz::competition::storeStatus(d, meet, (athlete % 2) ? QStringLiteral("弃权") : QStringLiteral("犯规"), round,
                                                          int(athlete), params->entryForm);
                    ++marked;
                } else {
                    const QString text = kz::competition::normaliseResult(resultText(event, unit, round, athlete));
                    const QString form = kz::competition::validResultForm(text, unit);
                    kz::Problems problems;
                    const qint32 read = Module1::cjtoint(text, unit, problems);
                    // What is stored shows again as typed.
                    if (form != text || read <= 0 || !problems.empty() ||
                        Module1::cjtoint(Module1::inttocj(read, unit), unit, problems) != read) {
                        textRows << QStringLiteral("unit %1: \"%2\", the editor wants \"%3\", reads %4, shown again as \"%5\"")
                                        .arg(unit, text, form).arg(read).arg(Module1::inttocj(read, unit));
                        continue;
                    }
                    kz::competition::ResultInput in;
                    in.round = round;
                    in.athlete = int(athlete);
                    in.value = read;
                    in.recordFlag = params->currentRecord ? kz::competition::recordFlag(read, *params->currentRecord, params->sortDirection) : 0;
                    broken += in.recordFlag == 2;
                    in.entryForm = params->entryForm;
                    in.equalBonus = params->equalBonus;
                    in.breakBonus = params->breakBonus;
                    in.roundType = params->type;
                    in.combinedEvent = params->combined;
                    stored = kz::competition::storeResult(d, meet, in);
                    ++typed;
                }
                if (stored != kz::competition::Stored::Done) {
                    textRows << QStringLiteral("round %1 athlete %2: not stored").arg(round).arg(athlete);
                    continue;
                }
                kz::ranking::cjfull(d, meet, *params, ui);
            }
        }
    }
    day.check(step, QStringLiteral("every result text valid for its unit and stored"), textRows);
    // The announcements the day expects: a final made, a combined event
    // complete, and a final not made (a preliminary whose every athlete got
    // a mark qualifies nobody; the check of the finals below catches any
    // other).
    ui.messages.removeIf([](const QString &m) {
        return m == QStringLiteral("已生成该比赛的决赛安排。") || m.startsWith(QStringLiteral("该项全能比赛全部完成")) ||
               m.startsWith(QStringLiteral("未完成该比赛决赛安排"));
    });
    for (QString &m : ui.messages)
        m = m.section(QLatin1Char('\n'), 0, 0);
    ui.messages.removeDuplicates();
    day.check(step, QStringLiteral("the ranking said nothing unexpected"), ui.messages);
    std::printf("  %d results typed (units:", typed);
    for (const auto &[unit, n] : units)
        std::printf(" %s %d rounds", qPrintable(unit), n);
    std::printf("), %d status marks, %d cuts chosen among ties, %d records flagged broken\n", marked, ui.cuts, broken);
    checkUnchanged(day, step, before);
    return true;
}

void checkRanking(Day &day)
{
    auto &d = day.d;
    const int meet = day.meet;
    const QString step = QStringLiteral("results and ranking");
    QStringList rows;
    for (const auto r : d.query(QStringLiteral("SELECT KZ34, KZ32 FROM DAKZ4 WHERE KZ35 = ? AND %1 ORDER BY KZ34, KZ32").arg(openRows), {meet}))
        rows << QStringLiteral("round %1 athlete %2 without result").arg(r["KZ34"].toInt()).arg(r["KZ32"].toInt());
    day.check(step, QStringLiteral("every heat row holds a result or a mark"), rows);

    // Every preliminary with a result (not every athlete marked) has its
    // final built.
    rows.clear();
    for (const auto r : d.query("SELECT p.KZ69, f.KZ71, p.KZ73, (SELECT e.KZ43 FROM DAKZ16 c JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 "
                                "WHERE c.KZ9 = p.KZ69 AND c.KZ3 = p.KZ72) AS event, (SELECT count(*) FROM DAKZ4 h WHERE h.KZ34 = p.KZ71 AND "
                                "h.KZ35 = p.KZ72) AS ran, (SELECT count(*) FROM DAKZ4 h WHERE h.KZ34 = p.KZ71 AND h.KZ35 = p.KZ72 AND "
                                "h.KZ33 <> '') AS marked FROM DAKZ1 p LEFT JOIN DAKZ1 f ON f.KZ69 = p.KZ69 AND f.KZ72 = p.KZ72 AND f.KZ76 = 2 "
                                "WHERE p.KZ72 = ? AND p.KZ76 = 1 AND EXISTS(SELECT 1 FROM DAKZ4 h WHERE h.KZ34 = p.KZ71 AND h.KZ35 = p.KZ72 AND h.KZ36 > 0 "
                                "AND (h.KZ33 IS NULL OR h.KZ33 = '')) AND (f.KZ71 IS NULL OR NOT EXISTS(SELECT 1 FROM DAKZ4 h WHERE h.KZ34 = f.KZ71 "
                                "AND h.KZ35 = f.KZ72)) ORDER BY p.KZ69",
                                {meet}))
        rows << QStringLiteral("competition %1 (%2): final %3 without heat rows; preliminary of %4 rows, %5 marked, taking %6")
                    .arg(r["KZ69"].toInt())
                    .arg(r["event"].toText(), r["KZ71"].toText())
                    .arg(r["ran"].toInt())
                    .arg(r["marked"].toInt())
                    .arg(r["KZ73"].toText());
    day.check(step, QStringLiteral("every preliminary's final built"), rows);

    // Places and points against the results, unit by unit (a team once).
    rows.clear();
    int ranked = 0;
    for (const auto round : d.query("SELECT x.KZ71 FROM DAKZ1 x JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 "
                                    "WHERE x.KZ72 = ? AND x.KZ76 IN (2, 3) AND c.KZ136 = 0 ORDER BY x.KZ71",
                                    {meet})) {
        const int id = int(round["KZ71"].toInt());
        const auto params = kz::ranking::roundParams(d, meet, id);
        if (!params) {
            rows << QStringLiteral("round %1 has no parameters").arg(id);
            continue;
        }
        struct Unit {
            qint64 value;
            QString mark;
            std::optional<qint64> place, points;
            qint64 athlete;
        };
        std::vector<Unit> units;
        std::set<std::pair<qint64, qint64>> seen;
        for (const auto h : d.query("SELECT KZ30, KZ37, KZ32, KZ36, KZ33, KZ31, KZ29 FROM DAKZ4 WHERE KZ34 = ? AND KZ35 = ? ORDER BY KZ30, KZ37",
                                    {id, meet})) {
            if (params->entryForm > 1 && !seen.insert({h["KZ30"].toInt(), h["KZ37"].toInt()}).second)
                continue;
            Unit u{h["KZ36"].toInt(), h["KZ33"].toText(), {}, {}, h["KZ32"].toInt()};
            if (!h["KZ31"].isNull())
                u.place = h["KZ31"].toInt();
            if (!h["KZ29"].isNull())
                u.points = h["KZ29"].toInt();
            units.push_back(u);
        }
        ++ranked;
        const auto better = [&](qint64 a, qint64 b) { return params->sortDirection == 1 ? a < b : a > b; };
        for (const Unit &a : units) {
            if (!a.mark.isEmpty() && (a.place || a.points.value_or(0) != 0))
                rows << QStringLiteral("round %1 athlete %2: marked %3 and placed").arg(id).arg(a.athlete).arg(a.mark);
            if (a.mark.isEmpty() && a.value > 0 && !a.place && units.size() <= std::size_t(params->places))
                rows << QStringLiteral("round %1 athlete %2: a result and no place").arg(id).arg(a.athlete);
            for (const Unit &b : units) {
                if (!a.place || !b.place)
                    continue;
                if (better(a.value, b.value) && !(*a.place < *b.place))
                    rows << QStringLiteral("round %1: athlete %2 (%3) placed %4, athlete %5 (%6) placed %7")
                                .arg(id).arg(a.athlete).arg(a.value).arg(*a.place).arg(b.athlete).arg(b.value).arg(*b.place);
                if (a.value == b.value && *a.place != *b.place && params->tieRule == 1)
                    rows << QStringLiteral("round %1: athletes %2 and %3 tied at %4, placed %5 and %6")
                                .arg(id).arg(a.athlete).arg(b.athlete).arg(a.value).arg(*a.place).arg(*b.place);
                if (*a.place < *b.place && a.points.value_or(0) < b.points.value_or(0))
                    rows << QStringLiteral("round %1: place %2 scored %3, place %4 scored %5")
                                .arg(id).arg(*a.place).arg(a.points.value_or(0)).arg(*b.place).arg(b.points.value_or(0));
                if (*a.place == *b.place && a.points != b.points)
                    rows << QStringLiteral("round %1: place %2 scored %3 and %4").arg(id).arg(*a.place).arg(a.points.value_or(0)).arg(b.points.value_or(0));
            }
        }
    }
    day.check(step, QStringLiteral("places and points consistent with the results"), rows);

    // Every athlete of a combined event scored once.
    rows.clear();
    for (const auto r : d.query("SELECT c.KZ136, c.KZ11, count(DISTINCT x.KZ84) AS entered, (SELECT count(*) FROM DAKZ19 s WHERE s.KZ125 = c.KZ3 "
                                "AND s.KZ132 = c.KZ136 AND s.KZ131 = c.KZ11) AS scored FROM DAKZ16 c JOIN DAKZ3 x ON x.KZ82 = c.KZ9 "
                                "AND x.KZ83 = c.KZ3 WHERE c.KZ3 = ? AND c.KZ136 <> 0 GROUP BY c.KZ136, c.KZ11 ORDER BY c.KZ136, c.KZ11",
                                {meet}))
        if (r["entered"].toInt() != r["scored"].toInt())
            rows << QStringLiteral("combined event %1 group %2: %3 athletes entered, %4 scored")
                        .arg(r["KZ136"].toInt()).arg(r["KZ11"].toInt()).arg(r["entered"].toInt()).arg(r["scored"].toInt());
    day.check(step, QStringLiteral("every combined-event athlete scored once"), rows);

    // Class totals: the scores' totals against the points on the rows.
    rows.clear();
    const auto classes = kz::classlist::listbanji(d, meet);
    const auto scores = kz::scores::classScores(d, meet, classes);
    std::map<std::pair<qint64, int>, qint64> sums;
    for (const auto r : d.query("SELECT a.KZ56, a.KZ55, h.KZ34, h.KZ30, h.KZ37, max(h.KZ29) AS p FROM DAKZ4 h "
                                "JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35 JOIN DAKZ1 x ON x.KZ71 = h.KZ34 AND x.KZ72 = h.KZ35 "
                                "JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 WHERE h.KZ35 = ? AND c.KZ136 = 0 AND h.KZ29 > 0 "
                                "GROUP BY a.KZ56, a.KZ55, h.KZ34, h.KZ30, h.KZ37, CASE WHEN (SELECT k.KZ87 FROM DAKZ2 e JOIN DAKZ8 k ON "
                                "k.KZ88 = e.KZ43 WHERE e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 LIMIT 1) > 1 THEN 0 ELSE h.KZ32 END",
                                {meet}))
        sums[{r["KZ56"].toInt(), int(r["KZ55"].toInt())}] += r["p"].toInt();
    for (const auto r : d.query("SELECT a.KZ56, a.KZ55, s.KZ129 FROM DAKZ19 s JOIN DAKZ15 a ON a.KZ57 = s.KZ126 AND a.KZ53 = s.KZ125 "
                                "WHERE s.KZ125 = ? AND s.KZ129 > 0",
                                {meet}))
        sums[{r["KZ56"].toInt(), int(r["KZ55"].toInt())}] += r["KZ129"].toInt();
    double scored = 0;
    for (const auto &s : scores) {
        const qint64 sum = sums[{s.cls.gradeId, s.cls.classNo}];
        scored += s.total;
        if (std::abs(double(s.total) * 100 - double(sum)) > 0.5)
            rows << QStringLiteral("grade %1 class %2: total %3, points on its rows %4")
                        .arg(s.cls.gradeId).arg(s.cls.classNo).arg(s.written).arg(kz::scores::pointsText(sum));
    }
    day.check(step, QStringLiteral("class totals equal the sum of the points"), rows);
    std::printf("  %d finals checked, %zu classes with %.0f points in all\n", ranked, scores.size(), scored);
}

}  // namespace meetday
