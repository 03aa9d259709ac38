/*
 * Draws heats and lanes for a meet's rounds and stores them as DAKZ4 rows. drawHeats takes the
 * list from roundsToDraw and hands it to dofzfd, which for each round reads the entrants, lets
 * dealRound deal them in memory and replaces the stored rows in one transaction. One lastorder
 * runs through these dealRound calls, so the order of the rounds affects the numbers drawn.
 * finalsToClear, clearFinals and the sum question serve the step before the draw; drawHeats does
 * not call them, so its caller has to.
 */
#include "schedule/draw.h"

#include "core/draworder.h"
#include "core/meetdata.h"
#include "core/numtext.h"
#include "core/random.h"
#include "schedule/sqlparts.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace kz::schedule {

namespace {

// The numbers of a randorder() text, in order.
std::vector<int> numbersOf(const QString &order)
{
    // The numbers are separated by line breaks; skipping empty parts keeps a break at the end from
    // adding a 0.
    std::vector<int> out;
    for (const QString &number : order.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out.push_back(number.toInt());
    return out;
}

// Clamps before narrowing: 40000 cast directly to qint16 would wrap to -25536.
qint16 small(int v) { return static_cast<qint16>(std::clamp(v, 0, 32767)); }

bool sameTeam(const DrawEntrant &a, const DrawEntrant &b) { return a.grade == b.grade && a.cls == b.cls; }

// The units of rows as [begin, end) ranges: every row, or runs of one class.
std::vector<std::pair<std::size_t, std::size_t>> unitsOf(const std::vector<DrawEntrant> &rows, bool teams)
{
    // Teams are found by comparing neighbours, so rows must be sorted by grade and class;
    // otherwise one class would fall into several units. Classes 1, 1, 2 of one grade give [0, 2)
    // and [2, 3) with teams, and three units without.
    std::vector<std::pair<std::size_t, std::size_t>> units;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // units is non-empty only from the second row on, so rows[i - 1] exists.
        if (teams && !units.empty() && sameTeam(rows[i], rows[i - 1]))
            units.back().second = i + 1;
        else
            units.emplace_back(i, i + 1);
    }
    return units;
}

}  // namespace

// Rounds up in whole numbers: 17 units in heats of 8 give (17 + 7) / 8 = 3, and 16 give 23 / 8 =
// 2. The result is at least 1, also for no units, so dealRound can take a remainder by it.
int drawHeatCount(int units, int heatSize)
{
    if (heatSize <= 0 || units <= heatSize)
        return 1;
    return (units + heatSize - 1) / heatSize;
}

// Works in two passes: the first gives each unit a heat, the second numbers the units inside each
// heat. The rows are sorted anew in between.
DealtRound dealRound(std::vector<DrawEntrant> rows, int heatSize, bool lanes, bool teams, QString &lastorder)
{
    DealtRound out;
    const auto units = unitsOf(rows, teams);
    const int n = static_cast<int>(units.size());
    const int h = drawHeatCount(n, heatSize);
    out.unitsPerHeat.assign(std::size_t(h), 0);

    // Unit i goes to heat p(i mod h): neighbours in grade and class land in
    // different heats, and the extra units go to the heats drawn first.
    std::vector<int> heatOrder(std::size_t(h), 1);
    // A single heat needs no draw of heats, and lastorder stays untouched until the numbering.
    if (h > 1) {
        heatOrder = numbersOf(Module1::randorder(1, small(h), 0, 0, lastorder));
        if (static_cast<int>(heatOrder.size()) != h)  // never: randorder gives 1..h
            for (int i = 0; i < h; ++i)
                heatOrder[std::size_t(i)] = i + 1;
    }
    // With 17 units, 3 heats and heatOrder 2, 3, 1, heats 2 and 3 get 6 units and heat 1 gets 5.
    // Heats differ by one unit at most, so none exceeds heatSize when that is above 0.
    for (int i = 0; i < n; ++i) {
        const int heat = heatOrder[std::size_t(i % h)];
        ++out.unitsPerHeat[std::size_t(heat - 1)];
        for (std::size_t r = units[std::size_t(i)].first; r < units[std::size_t(i)].second; ++r)
            rows[r].heat = heat;
    }
    // Heat comes first so that each heat is one block for the numbering below. The sort is stable,
    // so athletes of one class in a heat keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [](const DrawEntrant &a, const DrawEntrant &b) {
        if (a.heat != b.heat)
            return a.heat < b.heat;
        if (a.grade != b.grade)
            return a.grade < b.grade;
        return a.cls < b.cls;
    });

    // Each heat's units take the numbers of one draw, in table order.
    const auto sorted = unitsOf(rows, teams);
    // Runs on across the heats: each must move it by its m units, or later heats would number the
    // wrong rows.
    std::size_t next = 0;
    for (int w = 1; w <= h; ++w) {
        const int m = out.unitsPerHeat[std::size_t(w - 1)];
        if (m == 0)
            continue;
        if (heatSize > 0 && m > heatSize) {
            out.overflow = true;  // the dealing never does this; the round stays as it was
            next += std::size_t(m);
            continue;
        }
        const auto [lo, hi] = numberRange(heatSize, m, lanes);
        std::vector<int> order = numbersOf(Module1::randorder(small(lo), small(hi), 1, small(w), lastorder));
        for (int k = 0; k < m; ++k, ++next) {
            // Falls back to lo, lo + 1 and so on if no order came back; the remainder keeps the
            // index inside an order shorter than m.
            const int number = order.empty() ? lo + k : order[std::size_t(k) % order.size()];
            for (std::size_t r = sorted[next].first; r < sorted[next].second; ++r)
                rows[r].lane = number;
        }
    }
    out.rows = std::move(rows);
    return out;
}

// --- the draw on the data file ---------------------------------------------------------

std::vector<int> finalsToClear(kz::db::Database &d, int meet, const std::vector<DrawRound> &rounds)
{
    std::set<int> drawn;
    for (const DrawRound &round : rounds)
        drawn.insert(round.competition);
    // With no round to draw no final goes stale, and the query is spared.
    if (drawn.empty())
        return {};
    // Finds type 2 rounds with at least one heat row and none holding a result. The choice by
    // competition is made in the loop below, against the set.
    const auto rows = d.query(QStringLiteral("SELECT r.KZ71, r.KZ69 FROM DAKZ1 r WHERE r.KZ72 = ?1 AND r.KZ76 = 2"
                                             " AND EXISTS(SELECT 1 FROM DAKZ4 h WHERE h.KZ35 = ?1 AND h.KZ34 = r.KZ71)"
                                             " AND NOT EXISTS(SELECT 1 FROM DAKZ4 h WHERE h.KZ35 = ?1"
                                             " AND h.KZ34 = r.KZ71 AND ") +
                                  QLatin1String(sql::heldResult) + QStringLiteral(") ORDER BY r.KZ71"),
                              {meet});
    std::vector<int> finals;
    for (const auto r : rows)
        if (drawn.count(static_cast<int>(r["KZ69"].toInt())))
            finals.push_back(static_cast<int>(r["KZ71"].toInt()));
    return finals;
}

void clearFinals(kz::db::Database &d, int meet, const std::vector<int> &finals)
{
    // One transaction for the whole list, so either all these finals lose their rows or none does.
    // Results are not tested here: the list has to come from finalsToClear.
    kz::db::Transaction t(d);
    for (const int round : finals)
        d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?"), {meet, round});
    t.commit();
}

std::vector<DrawRound> roundsToDraw(kz::db::Database &d, int meet)
{
    // Also tells whether the meet has any heat rows at all, which decides below whether rounds
    // without entrants are listed.
    const auto heats = d.query(QStringLiteral("SELECT DISTINCT KZ34 FROM DAKZ4 WHERE KZ35 = ?"), {meet});
    std::set<int> drawn;  // rounds with heat rows
    for (const auto r : heats)
        if (!r["KZ34"].isNull())
            drawn.insert(static_cast<int>(r["KZ34"].toInt()));
    std::set<int> entered;  // competitions with an entrant the meet lists
    for (const auto r : d.query(QStringLiteral("SELECT DISTINCT d.KZ82 FROM DAKZ3 d") +
                                    kz::meetdata::sql::athleteOf("d.KZ83", "d.KZ84") +
                                    QStringLiteral(" WHERE d.KZ83 = ? AND d.KZ82 IS NOT NULL"),
                                {meet}))
        entered.insert(static_cast<int>(r["KZ82"].toInt()));
    // Rounds not drawn yet (finals after preliminaries come from the
    // ranking); once the meet has heats, only those of competitions with
    // entrants.
    std::vector<kz::meetdata::RoundFacts> rounds;
    // catalogue() is tested here because the list built at the end dereferences it. While the meet
    // has no heat rows, rounds without entrants pass too.
    for (auto &f : kz::meetdata::meetRounds(d, meet))
        if (f.catalogue() && f.round.type != 2 && !drawn.count(f.round.id) &&
            (heats.empty() || entered.count(f.round.competition)))
            rounds.push_back(std::move(f));
    // This is the order in which dofzfd draws, and so the order of its notices and of the chain of
    // lane draws.
    std::stable_sort(rounds.begin(), rounds.end(), [](const auto &a, const auto &b) {
        return std::tuple(a.competition.event, a.competition.group, a.round.id) <
               std::tuple(b.competition.event, b.competition.group, b.round.id);
    });
    std::vector<DrawRound> out;
    out.reserve(rounds.size());
    for (const auto &f : rounds)
        out.push_back({f.round.id, f.round.type, f.competition.heatSize, f.catalogue()->heatRule,
                       f.catalogue()->entryForm, f.round.competition, f.group ? f.group->name : QString(),
                       f.event->name});
    return out;
}

// dealRound relies on this ORDER BY to find the class teams and to spread neighbours over the
// heats. Heat and lane start at 0 and are filled there.
std::vector<DrawEntrant> roundEntrants(kz::db::Database &d, int meet, int competition)
{
    // Each entrant with the first stored row of his id, the class he is drawn for.
    const auto rows = d.query(QStringLiteral("SELECT d.KZ84, a.KZ56, a.KZ55 FROM DAKZ3 d") +
                                  kz::meetdata::sql::athleteOf("d.KZ83", "d.KZ84") +
                                  QStringLiteral(" WHERE d.KZ83 = ? AND d.KZ82 = ? ORDER BY a.KZ56, a.KZ55, d.rowid"),
                              {meet, competition});
    std::vector<DrawEntrant> out;
    out.reserve(rows.size());
    for (const auto r : rows)
        out.push_back({static_cast<int>(r["KZ84"].toInt()), static_cast<int>(r["KZ56"].toInt()),
                       static_cast<int>(r["KZ55"].toInt()), 0, 0});
    return out;
}

// A round that cannot be drawn adds a notice and the loop goes on with the next. Rounds already
// committed stay stored if a later one throws.
DrawReport dofzfd(kz::db::Database &d, int meet, const std::vector<DrawRound> &rounds, kz::task::Context &context)
{
    // One chain of lane draws for the whole task: the first heat of a round
    // is compared with the last heat of the round before.
    QString lastorder;
    DrawReport report;
    const double total = static_cast<double>(rounds.size());
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        const DrawRound &round = rounds[i];
        // Set before the round is drawn: with 4 rounds the first shows 0.25. An empty list does
        // not enter the loop, so total is not 0 here.
        context.setProgress(static_cast<double>(i + 1) / total);
        kz::Problems problems;
        // headnum gets a copy, so the listed round keeps its text.
        QString sizeText = round.heatSize;
        const int heatSize = Module1::headnum(sizeText, problems);
        report.notices << problems;
        const bool teams = round.entryForm == 2 || round.entryForm == 3;
        // The entrants are read in the transaction that writes their heat
        // rows: an athlete deleted at another desk meanwhile gets none.
        kz::db::Transaction t(d);
        std::vector<DrawEntrant> entrants = roundEntrants(d, meet, round.competition);
        // Only a notice: the round goes on, and unless a stored result stops it, its old heat rows
        // are deleted and it is not counted as drawn.
        if (entrants.empty() && !teams)
            report.notices << QStringLiteral("0人");
        const DealtRound dealt = dealRound(std::move(entrants), heatSize, round.heatRule == 1, teams, lastorder);
        if (dealt.overflow) {
            report.notices << QStringLiteral("发现错误:一组人数超出了道次，错误号：552，请联系开发者!");
            continue;
        }

        // Tested in the transaction that deletes the rows. It comes after dealRound, so a round
        // refused here can still have moved lastorder on.
        const bool results = !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 h WHERE h.KZ35 = ? AND h.KZ34 = ? AND ") +
                                          QLatin1String(sql::heldResult) + QStringLiteral(" LIMIT 1"),
                                      {meet, round.round})
                                   .empty();
        if (results) {
            report.notices << round.group + round.event + QStringLiteral("项目已有比赛成绩，无法重新分组分道！");
            continue;
        }
        // The old rows go first, or a repeated draw would leave an athlete with two.
        d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?"), {meet, round.round});
        for (const DrawEntrant &e : dealt.rows)
            d.exec(QStringLiteral("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37, KZ32) VALUES(?, ?, ?, ?, ?)"),
                   {meet, round.round, e.heat, e.lane, e.athlete});
        t.commit();
        if (!dealt.rows.empty())
            ++report.drawn;
    }
    return report;
}

DrawReport drawHeats(kz::db::Database &d, int meet, kz::task::Context &context)
{
    const std::vector<DrawRound> rounds = roundsToDraw(d, meet);
    DrawReport report = dofzfd(d, meet, rounds, context);
    if (rounds.empty()) {
        report.notices.prepend(QStringLiteral("没有需要重新分组分道的比赛！"));
        report.nothingToDraw = true;
    }
    return report;
}

// --- the confirmation before finals' heat rows are deleted ------------------------------

QString finalsWarningTitle() { return QStringLiteral("警告!警告!警告!"); }

QString finalsWarningText()
{
    return QStringLiteral("发现有预赛后决赛的数据,重新分组分道后,这些信息会被删除!您确定要继续分组分道嘛?");
}

QString sumTitle() { return QStringLiteral("再次确认!"); }

QString finalsLastText()
{
    return QStringLiteral("按确定删除预赛后生成的决赛安排,您仍可以至主界面中的比赛管理中,到相关比赛的预赛中重新生成决赛安排.");
}

QString cancelledText() { return QStringLiteral("操作取消,未能进行分组分道!"); }

// Ends with the open sum: a = 7 and b = 8 give "7+8=", and accepts takes only the text "15".
QString SumQuestion::prompt() const
{
    return QStringLiteral("继续操作将会删除已经生成的预赛后的决赛安排,为了防止误操作,请在下面的文本框内输入下列算术的答案:\n") +
           QString::number(a) + QLatin1Char('+') + QString::number(b) + QLatin1Char('=');
}

SumQuestion drawSumQuestion()
{
    kz::rnd::reseed();
    SumQuestion q;
    // With next() at 0.37, a is floor(7.4) = 7. The clamp keeps a value of 1.0 from giving 20
    // here, or 10 for b.
    q.a = std::clamp(static_cast<int>(std::floor(kz::rnd::next() * 20)), 0, 19);
    q.b = std::clamp(static_cast<int>(std::floor(kz::rnd::next() * 10)), 0, 9);
    return q;
}

}  // namespace kz::schedule
