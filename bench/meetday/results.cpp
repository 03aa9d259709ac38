// Step 4: every result typed as the competition window takes it (the
// editor's clean-up and format check, the unit's reading, the record flag,
// the store, then the completion check the window runs after each store),
// which ranks finals, builds finals from complete preliminaries and scores
// combined events. A few status marks; results drawn from a small set of
// values per round, so ties fall at places; and made to happen: five entries
// of one final sharing its first place, two entries of a final whose ties
// are settled place by place tied, every entrant of one preliminary tied at
// its cut, one preliminary's results apart (its final in several heats where
// one is) with its last entrant left out, and before them a heat emptied.
#include "meetday.h"
#include "reckoning.h"

#include "benchmeet.h"
#include "competition/corrections.h"
#include "competition/heatgrid.h"
#include "competition/results.h"
#include "competition/validation.h"
#include "core/resultvalue.h"
#include "core/scores.h"
#include "ranking/completion.h"
#include "core/asker.h"
#include "ranking/round.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

namespace meetday {

namespace {

// What the ranking asks, answered as a careful user would: shares and
// re-rankings yes, the first of tied athletes, at the cut the first bibs
// listed. Messages are kept: none is expected.
struct DayUi : kz::Asker {
    QStringList messages;
    int cuts = 0;
    DayUi()
    {
        onTell = [this](const QString &text, const QString &) { messages << text; };
        onYesNo = [](const QString &, kz::DefaultButton) { return true; };
        onTieChoice = [](const kz::launch::TieQuestion &) { return 1; };
        onInput = [this](const QString &, const QString &prompt) -> std::optional<QString> {
            static const QRegularExpression count(QStringLiteral("只允许其中(\\d+)名"));
            const int n = count.match(prompt).captured(1).toInt();
            QStringList lines = prompt.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            lines.removeFirst();
            ++cuts;
            return QStringList(lines.mid(0, n)).join(QLatin1Char(','));
        };
    }
    // The parts hold this asker's address.
    DayUi(const DayUi &) = delete;
    DayUi &operator=(const DayUi &) = delete;
};

// Which of the 40 values of resultText a round and athlete draw.
int drawn(int round, qint64 athlete) { return int((athlete * 7919 + round * 104729) % 40); }

// A result text of an event, as a judge writes it: value b of 40 near a
// school athlete's (the combined events' formulas give points only there),
// so that ties are common. Value 0 is the best where lower is better, 39
// where higher is.
QString resultText(const QString &event, const QString &unit, int b)
{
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

// Whether an athlete's row of a round gets a status mark, not a result.
bool marks(int round, qint64 athlete) { return (athlete * 31 + round) % 41 == 0; }

// Whether five entries sharing the first place of a round scored by the
// points list tell the shared points' two roundings apart: whole numbers, as
// the rules give them, or floating point (the sum of 11分制's first five
// places, 41, gives 820 and 819).
bool roundingsDiffer(const std::vector<qint64> &list)
{
    if (list.size() < 5)
        return false;
    const qint64 sum = reckon::placesSum(list, 0, 5);
    return reckon::sharedPoints(sum, 5) != reckon::floatSharedPoints(sum, 5);
}

// Before the results, the athletes of one heat that did not run deleted
// as the competition window deletes them: the middle heat of the first
// round of an individual event with the most heats, three or more. The
// documents list the heats after it under their own numbers.
void emptyAHeat(Day &day)
{
    auto &d = day.d;
    const auto r = d.query(QStringLiteral("SELECT x.KZ71, count(DISTINCT h.KZ30) AS heats FROM DAKZ1 x") + reckon::sql::roundCompetition +
                               reckon::sql::competitionEvent +
                               " JOIN DAKZ4 h ON h.KZ34 = x.KZ71 AND h.KZ35 = x.KZ72 WHERE x.KZ72 = ? AND x.KZ76 IN (1, 3) "
                               "AND c.KZ136 = 0 AND k.KZ87 = 1 GROUP BY x.KZ71 HAVING heats >= 3 ORDER BY heats DESC, x.KZ71 LIMIT 1",
                           {day.meet});
    if (r.empty()) {
        day.check(QStringLiteral("results and ranking"), QStringLiteral("a heat emptied in the competition window"),
                  {QStringLiteral("no first round of three heats or more")});
        return;
    }
    const int round = int(r[0]["KZ71"].toInt());
    // Every row of the heat as the window lists it.
    kz::competition::Deletion lanes;
    for (const auto &row : kz::competition::heatRows(d, day.meet, round, 2, 1, QString(), std::nullopt))
        lanes.lanes.push_back({row.texts[1].toInt(), row.athlete});
    const auto deleted = kz::competition::deleteAthletes(d, day.meet, round, 2, 0, lanes);
    const int removed = deleted.closed ? -1 : deleted.removed;
    const qint64 left = d.query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = 2", {day.meet, round}).scalar().toInt();
    day.check(QStringLiteral("results and ranking"), QStringLiteral("a heat emptied in the competition window"),
              removed <= 0 || left > 0
                  ? QStringList{QStringLiteral("round %1 heat 2: %2 rows removed, %3 left").arg(round).arg(removed).arg(left)}
                  : QStringList());
    std::printf("  heat 2 of round %d emptied (%d athletes)\n", round, std::max(removed, 0));
}

// The preliminary the day gives results apart: of the individual ones
// (no combined-event component) with more entrants than they qualify, the
// first whose final is dealt into several heats, else the first; 0 for none.
int spreadPreliminary(kz::db::Database &d, int meet)
{
    int first = 0;
    for (const auto r : d.query(QStringLiteral("SELECT x.KZ71, x.KZ73, c.KZ6, (SELECT count(*) FROM DAKZ4 h WHERE h.KZ34 = x.KZ71 "
                                               "AND h.KZ35 = x.KZ72) AS n FROM DAKZ1 x") +
                                    reckon::sql::roundCompetition + reckon::sql::competitionEvent +
                                    " WHERE x.KZ72 = ? AND x.KZ76 = 1 AND c.KZ136 = 0 AND k.KZ87 = 1 ORDER BY x.KZ71",
                                {meet})) {
        const qint64 qualifiers = reckon::leading(r["KZ73"].toText()), size = reckon::leading(r["KZ6"].toText());
        if (qualifiers < 1 || r["n"].toInt() <= qualifiers)
            continue;
        if (size > 0 && qualifiers > size)
            return int(r["KZ71"].toInt());
        if (first == 0)
            first = int(r["KZ71"].toInt());
    }
    return first;
}

}  // namespace

bool enterResults(Day &day)
{
    auto &d = day.d;
    const int meet = day.meet;
    const QString step = QStringLiteral("results and ranking");
    emptyAHeat(day);
    const Snapshot before = snapshot(d, meet);
    DayUi ui;
    QStringList textRows;
    int typed = 0, marked = 0, broken = 0;
    std::map<QString, int> units;
    // One final of an individual event whose ties are shared, scored where
    // the shared points' roundings differ, gets five entries tied at its
    // best result, to share the first place.
    int tieRound = 0;
    // One preliminary of an individual event with more entrants than it
    // qualifies gets them all tied at one result and no status mark: the
    // cut falls in a tie.
    int cutRound = 0;
    // One final whose ties are settled place by place gets its first two
    // entries tied at its best result.
    int settleRound = 0, settled = 0;
    // One preliminary of an individual event with more entrants than it
    // qualifies, its final in several heats where one is, gets no status
    // mark and results apart: its best ones stand alone, for the deal into
    // heats, and its last one worst of all, left out of the final.
    const int spreadRound = spreadPreliminary(d, meet);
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
            const auto rows = d.query(QStringLiteral("SELECT KZ32 FROM DAKZ4 WHERE KZ34 = ? AND KZ35 = ? ORDER BY KZ30, KZ37, KZ32"),
                                      {round, meet});
            const int best = params->sortDirection == 1 ? 0 : 39;
            int tied = 0;  // of the five
            int unmarked = 0;
            for (const auto row : rows)
                unmarked += !marks(round, row["KZ32"].toInt());
            int spread = 0;  // of the spread preliminary's rows
            // Rows at each value: a drawn value already held by eight moves on, as more than
            // eight tied is what the ranking takes for a typing fault (big rounds of a big day).
            std::array<int, 40> atValue{};
            if (tieRound == 0 && params->type > 1 && params->combined == 0 && params->entryForm == 1 && params->tieRule != 3 &&
                roundingsDiffer(reckon::pointsList(d, params->scoring)) && unmarked > 5)
                tieRound = round;
            if (cutRound == 0 && round != spreadRound && params->type == 1 && params->combined == 0 && params->entryForm == 1 &&
                qint64(rows.size()) > params->places && params->places > 0)
                cutRound = round;
            if (settleRound == 0 && params->type > 1 && params->combined == 0 && params->tieRule == 3 && unmarked >= 2 &&
                d.query("SELECT count(DISTINCT KZ30 * 1000 + KZ37) FROM DAKZ4 WHERE KZ34 = ? AND KZ35 = ?", {round, meet}).scalar().toInt() > 2)
                settleRound = round;
            for (const auto row : rows) {
                const qint64 athlete = row["KZ32"].toInt();
                // A team mate's store filled the row already.
                if (d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ34 = ? AND KZ35 = ? AND KZ32 = ? AND %1").arg(openRows),
                            {round, meet, athlete})
                        .empty())
                    continue;
                kz::competition::Stored stored;
                QString entered;  // what was typed, as checkRanking holds it against the row
                // A fault planted within each result goes in the store's own
                // transaction, which then nests in this one.
                std::optional<kz::db::Transaction> within;
                if (plantStep(day.options.plant) == QLatin1String("within each result"))
                    within.emplace(d);
                if (marks(round, athlete) && round != spreadRound && round != cutRound) {
                    const QString mark = (athlete % 2) ? QStringLiteral("弃权") : QStringLiteral("犯规");
                    stored = kz::competition::storeStatus(d, meet, mark, round, int(athlete), params->entryForm);
                    entered = QStringLiteral("mark ") + mark;
                    ++marked;
                } else {
                    int b = drawn(round, athlete);
                    bool fromDraw = false;
                    if (round == spreadRound) {
                        // Best first, one value apart while the values last; the last row alone at the worst.
                        const int k = ++spread == int(rows.size()) ? 39 : std::min(spread - 1, 38);
                        b = best == 0 ? k : 39 - k;
                    } else if (round == cutRound) {
                        b = 20;
                    } else if (round == settleRound && settled < 2) {
                        b = best;  // at the first place, which every final gives
                        ++settled;
                    } else if (round == tieRound && tied < 5) {
                        b = best;
                        ++tied;
                    } else if (round == tieRound && b == best) {
                        b = best == 0 ? 1 : 38;  // the five stand alone at the best
                        fromDraw = true;
                    } else {
                        fromDraw = true;
                    }
                    for (int step = 0; fromDraw && atValue[std::size_t(b)] >= 8 && step < 40; ++step)
                        do
                            b = (b + 1) % 40;
                        while (round == tieRound && b == best);
                    ++atValue[std::size_t(b)];
                    const QString text = kz::competition::normaliseResult(resultText(event, unit, b));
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
                    in.recordFlag = params->currentRecord ? kz::competition::recordFlag(read, *params->currentRecord, unit, params->sortDirection) : 0;
                    broken += in.recordFlag == 2;
                    in.entryForm = params->entryForm;
                    in.equalBonus = params->equalBonus;
                    in.breakBonus = params->breakBonus;
                    in.roundType = params->type;
                    in.combinedEvent = params->combined;
                    stored = kz::competition::storeResult(d, meet, in);
                    entered = QStringLiteral("result %1").arg(read);
                    ++typed;
                }
                if (stored != kz::competition::Stored::Done) {
                    textRows << QStringLiteral("round %1 athlete %2: not stored").arg(round).arg(athlete);
                    continue;
                }
                if (plantStep(day.options.plant) == QLatin1String("each result") || within)
                    plant(day, day.options.plant);
                if (within)
                    within->commit();
                // What was typed goes for the athlete and, in a team event, the
                // team mates in his lane as the draw left them.
                day.typed[{round, athlete}] = entered;
                if (params->entryForm > 1)
                    for (const auto mate : d.query("SELECT h.KZ32 FROM DAKZ4 h JOIN DAKZ4 a ON a.KZ34 = h.KZ34 AND a.KZ35 = h.KZ35 "
                                                   "AND a.KZ30 = h.KZ30 AND a.KZ37 = h.KZ37 WHERE a.KZ34 = ? AND a.KZ35 = ? AND a.KZ32 = ?",
                                                   {round, meet, athlete}))
                        day.typed[{round, mate["KZ32"].toInt()}] = entered;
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
    // A result or a mark is stored in a transaction of its own; a round
    // complete is ranked, its final built or its combined event scored, in
    // one.
    day.syncsNeeded += typed + marked + d.query("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?", {meet}).scalar().toInt();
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

    // Places, points, finalists, combined-event scores, record flags and this
    // meet's record rows as the rules give them, reckoned again from the
    // stored results and the records before the meet.
    const auto reckoned = reckon::reckon(d, meet, day.recordsBefore);
    day.check(step, QStringLiteral("places and points as the rules give them"), reckoned.places);
    day.check(step, QStringLiteral("record flags as the records before the meet and the results give them"), reckoned.flags);
    day.check(step, QStringLiteral("this meet's records as the results set them, every other record untouched"), reckoned.records);
    // Last year's records are set for the day's results to break some: with
    // none broken the check above held nothing to account.
    day.check(QStringLiteral("records"), QStringLiteral("the day's results break a record"),
              reckoned.recordRows == 0 ? QStringList{QStringLiteral("no record broken")} : QStringList());
    day.check(step, QStringLiteral("every final after preliminaries holds their qualifiers, in heats and lanes by the heat rule"),
              reckoned.finalists);
    day.check(step, QStringLiteral("every final in several heats has its qualifiers dealt in turn, the best one to a heat"),
              reckoned.deals);
    day.check(step, QStringLiteral("combined-event scores as the rules give them"), reckoned.combined);

    // Every heat row holds what the day typed for it, and nothing was typed
    // for a row that is not there.
    rows.clear();
    std::set<std::pair<qint64, qint64>> seen;
    for (const auto r : d.query("SELECT KZ34, KZ32, KZ36, KZ33 FROM DAKZ4 WHERE KZ35 = ? ORDER BY KZ34, KZ32, rowid", {meet})) {
        const std::pair<qint64, qint64> key{r["KZ34"].toInt(), r["KZ32"].toInt()};
        QStringList held;
        if (r["KZ36"].toInt() > 0)
            held << QStringLiteral("result %1").arg(r["KZ36"].toInt());
        if (!r["KZ33"].toText().isEmpty())
            held << QStringLiteral("mark ") + r["KZ33"].toText();
        const QString stored = held.isEmpty() ? QStringLiteral("nothing") : held.join(QStringLiteral(", "));
        const auto it = day.typed.find(key);
        const QString typed = it == day.typed.end() ? QStringLiteral("nothing") : it->second;
        if (!seen.insert(key).second || stored != typed)
            rows << QStringLiteral("round %1 athlete %2: %3, the day typed %4").arg(key.first).arg(key.second).arg(stored, typed);
    }
    for (const auto &[key, typed] : day.typed)
        if (!seen.count(key))
            rows << QStringLiteral("round %1 athlete %2: typed %3, no such row").arg(key.first).arg(key.second).arg(typed);
    day.check(step, QStringLiteral("every stored result and mark as the day typed it"), rows);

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

    // Class totals: what the system shows (the class ranking grid and the
    // total-score document build on it) against the rules' points.
    rows.clear();
    const auto scores = kz::scores::classScores(d, meet, kz::classlist::listbanji(d, meet));
    std::set<reckon::ClassKey> listed;
    qint64 scored = 0;
    for (const auto &s : scores) {
        const reckon::ClassKey key{s.cls.gradeId, s.cls.classNo};
        listed.insert(key);
        const auto it = reckoned.classes.find(key);
        const reckon::ClassTotal due = it == reckoned.classes.end() ? reckon::ClassTotal{} : it->second;
        scored += due.hundredths;
        QStringList shownEntries = s.details.split(QStringLiteral("；"), Qt::SkipEmptyParts);
        for (QString &e : shownEntries)
            e += QStringLiteral("；");
        shownEntries.sort();
        QStringList dueEntries = due.entries;
        dueEntries.sort();
        if (!reckon::totalHolds(s.written, due.hundredths) || shownEntries != dueEntries)
            rows << QStringLiteral("grade %1 class %2: total %3 of \"%4\", the rules give %5 of \"%6\"")
                        .arg(s.cls.gradeId)
                        .arg(s.cls.classNo)
                        .arg(s.written, s.details, due.written(), dueEntries.join(QString()));
    }
    for (const auto &[key, c] : reckoned.classes)
        if (!listed.count(key))
            rows << QStringLiteral("grade %1 class %2 scores %3 and is not listed").arg(key.first).arg(key.second).arg(c.written());
    day.check(step, QStringLiteral("class totals as the rules' points sum"), rows);
    std::printf("  %d finals ranked (%d ties shared, %d settled place by place, %d five-way where the roundings part), %d line-ups "
                "of finals (%d tied at the cut, %d in several heats, %d leaving out a worse entrant), %d combined-event groups, %zu classes with %s points in all, "
                "%d results flagged against the records, %d records set\n",
                reckoned.finals, reckoned.sharedTies, reckoned.settledTies, reckoned.fiveWayTies, reckoned.lineUps, reckoned.cutTies,
                reckoned.multiHeatFinals, reckoned.leftOut, reckoned.combinedGroups, scores.size(), qPrintable(reckon::pointsText(scored)), reckoned.flagged,
                reckoned.recordRows);
    // The cases the rules treat apart, each of which the day makes happen:
    // without one, the checks above held nothing of it.
    rows.clear();
    for (const auto &[n, what] : {std::pair{reckoned.fiveWayTies, "five entries sharing a place where the shared points' roundings part"},
                                  std::pair{reckoned.settledTies, "a tie settled place by place"},
                                  std::pair{reckoned.cutTies, "a tie at a preliminary's qualifying cut"},
                                  std::pair{reckoned.multiHeatFinals, "a final after preliminaries dealt into several heats"},
                                  std::pair{reckoned.leftOut, "a preliminary entrant left out of the final for a worse result"}})
        if (n == 0)
            rows << QStringLiteral("no ") + QString::fromUtf8(what);
    day.check(step, QStringLiteral("the day holds every case the rules treat apart"), rows);
    // The meet as planned, still.
    checkPlanned(day, step);
}

}  // namespace meetday
