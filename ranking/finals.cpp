/*
 * Turns the results of a preliminary into the start rows of its final. makejc reads the unmarked
 * rows best first and folds them into one entry per heat and lane; qualifyingCut then finds who is
 * in and how many places a tie leaves open, and readCutAnswer checks the numbers typed for those.
 * The finalists stay in rank order in one vector, with heatOf and numberOf parallel to it by
 * index. Questions and refusals all come before the transaction opens, so a cancelled box leaves
 * the stored final as it was.
 */
#include "ranking/finals.h"

#include "core/draworder.h"
#include "core/meetdata.h"
#include "core/numtext.h"
#include "core/settingsrows.h"
#include "ranking/records.h"

#include <QSet>

#include <algorithm>
#include <set>
#include <utility>

namespace kz::ranking {

// Needs entries sorted best first, because ties are found only between neighbours. With results
// 100, 101, 102, 102, 102, 103 and four qualifiers, taken is 5, finalists 4, tiedAtCut 3, outright
// 2 and toChoose 2.
Cut qualifyingCut(const std::vector<Entry> &entries, int qualifiers)
{
    Cut c;
    for (const Entry &e : entries) {
        // c.taken is also the index of e, as the loop ends at the first entry not taken. The test
        // c.taken > 0 keeps the index from going below zero when qualifiers is 0.
        if (c.taken < qualifiers || (c.taken > 0 && e.result == entries[static_cast<std::size_t>(c.taken - 1)].result))
            ++c.taken;
        else
            break;
    }
    c.finalists = std::min(qualifiers, c.taken);
    if (c.taken > c.finalists) {
        const qint32 last = entries[static_cast<std::size_t>(c.taken - 1)].result;
        while (c.tiedAtCut < c.taken && entries[static_cast<std::size_t>(c.taken - 1 - c.tiedAtCut)].result == last)
            ++c.tiedAtCut;
    }
    c.outright = c.taken - c.tiedAtCut;
    c.toChoose = c.finalists - c.outright;
    return c;
}

QString cutTitle() { return QStringLiteral("选择进入决赛的运动员"); }

QString cutPrompt(int toChoose, const QStringList &bibs)
{
    QString text = QStringLiteral("发现多名运动员成绩并列，但只允许其中%1名进入决赛,请输入%1名进入决赛的运动员员码。"
                                  "多名运动员请用“,”隔开!\r\n")
                       .arg(toChoose);
    for (const QString &bib : bibs)
        text += bib + QStringLiteral("\r\n");
    return text;
}

QString cutCountText(int toChoose)
{
    return QStringLiteral("    必须输入其中%1名运动员的号码").arg(toChoose) +
           (toChoose > 1 ? QStringLiteral("。并用“,”隔开。") : QStringLiteral("。"));
}

QString cutRepeatText() { return QStringLiteral("同一号码不可以重复出现！"); }

QString cutNotCandidateText(const QString &number) { return number + QStringLiteral("号不是待选运动员的号码。"); }

QString noQualifiersText() { return QStringLiteral("该比赛的录取人数为0，没有运动员进入决赛，不生成决赛安排。"); }

CutAnswer readCutAnswer(QString answer, int toChoose, const QStringList &candidateBibs)
{
    CutAnswer out;
    answer = answer.trimmed();
    answer.remove(u' ');
    // Brings the separators down to one comma, so "12，15" and "12/15" both split into 12 and 15.
    // Spaces are already gone by now and do not separate: "12 15" reads as 1215.
    for (const char16_t sep : {u'，', u'.', u'。', u'/', u'、', u'\\', u';', u'；'})
        answer.replace(QChar(sep), u',');
    if (answer.isEmpty()) {
        out.messages << cutCountText(toChoose);
        return out;
    }
    QStringList numbers;
    for (const QString &piece : answer.split(u','))
        if (!piece.isEmpty() && piece != u"0")
            numbers << piece;
    bool fault = false;
    // Repeats and count are tested independently, so one answer can bring both messages.
    // Candidates are checked only once the count is right, as text, and only the first unknown
    // number is named.
    if (QSet<QString>(numbers.begin(), numbers.end()).size() != numbers.size()) {
        out.messages << cutRepeatText();
        fault = true;
    }
    if (numbers.size() != toChoose) {
        out.messages << cutCountText(toChoose);
        fault = true;
    } else {
        for (const QString &n : numbers)
            if (!candidateBibs.contains(n)) {
                out.messages << cutNotCandidateText(n);
                fault = true;
                break;
            }
    }
    if (!fault) {
        out.accepted = true;
        out.chosen = numbers;
    }
    return out;
}

// Rounds up in whole numbers: 17 finalists with size 8 give (17 + 7) / 8 = 3 heats.
int finalHeatCount(int finalists, int heatSize)
{
    if (heatSize <= 0 || finalists <= heatSize)
        return 1;
    return (finalists + heatSize - 1) / heatSize;
}

// The list is read by rank: its third value is the position of the third best. Setting 3 with a
// count of 5 gives 1, 3, 5, 2, 4, so the third best stands at 5.
std::vector<int> lineUpPositions(int setting, int count)
{
    std::vector<int> out;
    if (setting == 3) {
        int w = 1;
        for (int k = 0; k < count; ++k) {
            out.push_back(w);
            w += 2;
            if (w > count)
                w = 2;
        }
    } else {
        for (int k = 1; k <= count; ++k)
            out.push_back(k);
    }
    return out;
}

int firstNumber(bool lanes, int heatSize, int count) { return kz::draw::numberRange(heatSize, count, lanes).first; }

namespace {

// Takes one number from each line of randorder's text and keeps at most count of them. lastorder
// belongs to makejc, which passes the same string to every draw of one final.
std::vector<int> drawn(qint16 lo, qint16 hi, qint16 remember, qint16 heat, int count, QString &lastorder)
{
    std::vector<int> out;
    const QString order = Module1::randorder(lo, hi, remember, heat, lastorder);
    for (const QString &n : order.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (static_cast<int>(out.size()) < count)
            out.push_back(n.toInt());
    return out;
}

}  // namespace

FinalResult makejc(kz::db::Database &d, int meet, const RoundParams &round, const kz::Asker &ui)
{
    if (meetClosed(d, meet))
        return FinalResult::Closed;
    // Rows without a result are no performance to rank by (a complete round
    // has none without a status mark).
    const auto rows = d.query(QStringLiteral("SELECT KZ30, KZ37, KZ32, KZ36, KZ38 FROM DAKZ4 WHERE KZ35 = ? AND "
                                             "KZ34 = ? AND KZ33 IS NULL AND KZ36 IS NOT NULL ORDER BY KZ36 %1, rowid")
                                  .arg(round.sortDirection == 1 ? "ASC" : "DESC"),
                              {meet, round.round});
    if (rows.empty())
        return FinalResult::NotMade;
    if (round.places <= 0) {
        ui.tell(noQualifiersText());
        return FinalResult::NoQualifiers;
    }
    std::vector<Entry> entries;
    std::set<std::pair<qint64, qint64>> seen;
    // The rows of a team share heat and lane. Only the first one read enters the list and stands
    // for the team with its own athlete, result and record flag.
    for (const auto row : rows)
        if (seen.insert({row["KZ30"].toInt(), row["KZ37"].toInt()}).second)
            entries.push_back({static_cast<int>(row["KZ32"].toInt()), static_cast<int>(row["KZ30"].toInt()),
                               static_cast<int>(row["KZ37"].toInt()), static_cast<qint32>(row["KZ36"].toInt()),
                               static_cast<int>(row["KZ38"].toInt()), 0, 0});

    const Cut cut = qualifyingCut(entries, round.places);
    entries.resize(static_cast<std::size_t>(cut.taken));
    if (cut.taken > cut.finalists) {
        QStringList bibs;  // of the candidates, kept beside them while they move
        // An athlete not found still adds an empty bib, so that index i in bibs stays entry
        // cut.outright + i.
        for (int k = cut.outright; k < cut.taken; ++k) {
            const auto a = kz::meetdata::athlete(d, meet, entries[static_cast<std::size_t>(k)].athlete);
            bibs << (a ? a->bib : QString());
        }
        CutAnswer answer;
        while (!answer.accepted) {
            const auto typed = ui.input(cutTitle(), cutPrompt(cut.toChoose, bibs));
            if (!typed)
                return FinalResult::NotMade;
            answer = readCutAnswer(*typed, cut.toChoose, bibs);
            for (const QString &m : answer.messages)
                ui.tell(m);
        }
        // Moves the chosen to the front of the tied group in typed order. placed gets the same
        // swaps, so a bib's index still finds its entry after earlier moves: with 11, 12, 13, 14
        // and the answer 14, 11 the group becomes 14, 12, 13, 11 and then 14, 11, 13, 12.
        QStringList placed = bibs;
        for (int m = 0; m < cut.toChoose; ++m) {
            const int from = static_cast<int>(placed.indexOf(answer.chosen[m]));
            std::swap(entries[static_cast<std::size_t>(cut.outright + from)],
                      entries[static_cast<std::size_t>(cut.outright + m)]);
            placed.swapItemsAt(from, m);
        }
    }
    const int finalists = cut.finalists;
    // Drops the tied candidates not chosen. The rest is in rank order, which the heats and line-up
    // below rely on.
    entries.resize(static_cast<std::size_t>(finalists));

    const auto comp = kz::meetdata::roundFacts(d, meet, round.round);
    if (!comp) {
        ui.tell(QStringLiteral("错误号10212,发现错误!"));
        return FinalResult::NotMade;
    }
    const int competition = comp->competition.id;
    QString sizeText = comp->competition.heatSize;
    kz::Problems ignored;
    const int heatSize = Module1::headnum(sizeText, ignored);

    // Heats: the best H one to a heat, in a drawn heat order, and so on. The
    // final's draws form one chain of their own, like the draw of a task.
    QString lastorder;
    const int heats = finalHeatCount(finalists, heatSize);
    const std::vector<int> heatOrder =
        heats > 1 ? drawn(1, static_cast<qint16>(heats), 0, 0, heats, lastorder) : std::vector<int>{1};
    std::vector<int> heatOf(static_cast<std::size_t>(finalists));
    std::vector<int> numberOf(static_cast<std::size_t>(finalists));
    std::vector<std::vector<int>> members(static_cast<std::size_t>(heats) + 1);
    // Deals the finalists round the heats by rank. With three heats drawn as 2, 3, 1 the best goes
    // to heat 2, the next to 3, the third to 1 and the fourth to 2 again. Each members list
    // therefore stays in rank order.
    for (int r = 0; r < finalists; ++r) {
        heatOf[static_cast<std::size_t>(r)] = heatOrder[static_cast<std::size_t>(r % heats)];
        members[static_cast<std::size_t>(heatOf[static_cast<std::size_t>(r)])].push_back(r);
    }
    const auto printRow = kz::settingsrows::readPrintRow(d);
    const int setting = static_cast<int>(printRow ? printRow->finalsOrder.value_or(0) : 0);
    for (int h = 1; h <= heats; ++h) {
        const auto &in = members[static_cast<std::size_t>(h)];
        const int count = static_cast<int>(in.size());
        if (count == 0)
            continue;
        const int lo = firstNumber(round.heatRule == 1, heatSize, count);
        std::vector<int> numbers;
        if (setting == 2 || setting == 3) {
            // Shifts positions counted from 1 to the heat's first number: with lo 2, positions 1,
            // 3, 2 become 2, 4, 3.
            for (int pos : lineUpPositions(setting, count))
                numbers.push_back(pos + lo - 1);
        } else {
            numbers = drawn(static_cast<qint16>(lo), static_cast<qint16>(lo + count - 1), 1, static_cast<qint16>(h),
                            count, lastorder);
        }
        for (int k = 0; k < count; ++k)
            numberOf[static_cast<std::size_t>(in[static_cast<std::size_t>(k)])] = numbers[static_cast<std::size_t>(k)];
    }

    const auto rounds = kz::meetdata::competitionRounds(d, meet, competition);
    const auto finalRound =
        std::find_if(rounds.begin(), rounds.end(), [](const kz::meetdata::Round &r) { return r.type == 2; });
    if (finalRound == rounds.end()) {
        ui.tell(noFinalRoundText());
        return FinalResult::NoFinalRound;
    }
    const qint64 final = finalRound->id;
    // A single stored result in the final is enough to refuse. Rows without results may be
    // replaced, but only after a Yes.
    if (d.query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ36 IS NOT NULL", {meet, final})
            .scalar()
            .toInt() > 0) {
        ui.tell(QStringLiteral("该比赛决赛已生成且已存在比赛成绩，无法重新生成决赛！"));
        return FinalResult::NotMade;
    }
    if (d.query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, final}).scalar().toInt() > 0 &&
        !ui.askYesNo(QStringLiteral("发现该比赛的决赛安排已经生成，是否覆盖？"), kz::DefaultButton::Yes))
        return FinalResult::NotMade;

    kz::db::Transaction t(d);
    d.exec("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, final});
    for (int r = 0; r < finalists; ++r) {
        const Entry &e = entries[static_cast<std::size_t>(r)];
        std::vector<qint64> athletes;
        // An entry carries just one athlete of a team, so the members are read again from the
        // preliminary by the heat and lane they shared there. All of them get the same new heat
        // and number.
        if (round.entryForm > 1) {
            for (const auto m : d.query("SELECT KZ32 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ? "
                                        "ORDER BY rowid",
                                        {meet, round.round, e.heat, e.lane}))
                athletes.push_back(m["KZ32"].toInt());
        } else {
            athletes.push_back(e.athlete);
        }
        for (qint64 a : athletes)
            d.exec("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37, KZ32) VALUES(?, ?, ?, ?, ?)",
                   {meet, final, heatOf[static_cast<std::size_t>(r)], numberOf[static_cast<std::size_t>(r)], a});
    }
    // Entries are best first, so the front one holds the best result of the preliminary. Only a
    // broken record is written here, not an equalled one.
    if (!entries.empty() && entries.front().recordFlag == 2)
        updateRecord(d, meet, recordTargetOfRound(d, meet, round.round), entries.front().athlete,
                     entries.front().result, QStringLiteral("预赛"));
    t.commit();
    return FinalResult::Made;
}

QString noFinalRoundText() { return QStringLiteral("未找到该比赛的决赛轮次，无法生成决赛！"); }

}  // namespace kz::ranking
