// The meet day's own reckoning of places, points, finalists, combined-event
// scores, class totals, record flags and this meet's record rows, from the
// stored results, the records before the meet and the rules alone.
#include "reckoning.h"

#include "core/resultvalue.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace meetday::reckon {

qint64 leading(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text.trimmed()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || n > 100000000)
            break;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

namespace {

QString two(qint64 x) { return QStringLiteral("%1").arg(x, 2, 10, QLatin1Char('0')); }

// The longest leading part of a text that forms a decimal number ("4.56.03"
// reads 4.56, "" reads 0), as a single-precision value.
float leadingDecimal(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).toFloat() : 0.0f;
}

// The quantity a formula letter names, from the stored result.
float quantity(const QString &letter, qint64 value)
{
    if (letter == QLatin1String("d"))
        return leadingDecimal(shown(value, QStringLiteral("厘米")));
    if (letter == QLatin1String("D"))
        return leadingDecimal(shown(value, QStringLiteral("米")));
    if (letter == QLatin1String("T"))
        return leadingDecimal(shown(value, QStringLiteral("秒")));
    return float(value);
}

}  // namespace

QString shown(qint64 v, const QString &unit)
{
    if (v == 0)
        return {};
    const qint64 f = v % 1000;
    if (unit == QStringLiteral("秒"))
        return f == 0 ? QString::number(v / 1000) : QString::number(v / 1000) + QLatin1Char('.') + two(f);
    if (unit == QStringLiteral("分")) {
        const qint64 t = v / 1000, m = t / 60, s = t % 60;
        if (s == 0 && f == 0)
            return QString::number(m);
        return QString::number(m) + QLatin1Char('.') + two(s) + (f > 0 ? QLatin1Char('.') + two(f) : QString());
    }
    if (unit == QStringLiteral("时")) {
        const qint64 t = v / 1000, h = t / 3600, m = (t % 3600) / 60, s = t % 60;
        if (m == 0 && s == 0 && f == 0)
            return QString::number(h);
        QString out = QString::number(h) + QLatin1Char('.') + two(m);
        if (s > 0 || f > 0)
            out += QLatin1Char('.') + two(s);
        if (f > 0)
            out += QLatin1Char('.') + two(f);
        return out;
    }
    if (unit == QStringLiteral("米")) {
        const qint64 a = v / 1000, c = (v % 1000) / 10, d = v % 10;
        if (c == 0 && d == 0)
            return QString::number(a);
        return QString::number(a) + QLatin1Char('.') + two(c) + (d > 0 ? QLatin1Char('.') + two(d) : QString());
    }
    if (unit == QStringLiteral("厘米"))
        return v % 10 == 0 ? QString::number(v / 10) : QString::number(v / 10) + QLatin1Char('.') + two(v % 10);
    if (unit == QStringLiteral("千克"))
        return f == 0 ? QString::number(v / 1000) : QString::number(v / 1000) + QLatin1Char('.') + two(f);
    return QString::number(v);
}

qint64 formulaPoints(const QString &formula, qint64 value, const QString &unit)
{
    if (formula.isEmpty()) {
        bool ok = false;
        const double v = shown(value, unit).toDouble(&ok);
        return ok ? qint64(std::nearbyint(v)) : 0;
    }
    const QStringList star = formula.split(QLatin1Char('*'));
    if (star.size() < 2)
        return 0;
    const QStringList power = star[1].split(QLatin1Char('^'));
    if (power.size() < 2)
        return 0;
    QString bracket = power[0];
    bracket.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    const QStringList sides = bracket.split(QLatin1Char('-'));
    if (sides.size() < 2)
        return 0;
    bool okA = false, okC = false, okB = false;
    const float a = star[0].toFloat(&okA);
    const float c = power[1].toFloat(&okC);
    if (!okA || !okC)
        return 0;
    double difference = 0;
    const float left = sides[0].toFloat(&okB);
    if (okB) {
        difference = double(left) - double(quantity(sides[1], value));
    } else {
        const float b = sides[1].toFloat(&okB);
        if (!okB)
            return 0;
        difference = double(quantity(sides[0], value)) - double(b);
    }
    if (float(difference) < 0 || difference == 0)
        return 0;
    const double points = double(a) * std::pow(difference, double(c));
    if (!std::isfinite(points) || std::abs(points) > 2147483647.0)
        return 0;
    return qint64(std::nearbyint(points));
}

QString pointsText(qint64 hundredths) { return QString::number(double(hundredths) / 100.0, 'g', 15); }

std::vector<qint64> pointsList(kz::db::Database &d, qint64 n)
{
    std::vector<qint64> list;
    const auto row = d.query("SELECT KZ40 FROM DAKZ11 WHERE KZ39 = ? ORDER BY rowid LIMIT 1", {n});
    if (!row.empty()) {
        for (const QString &p : row[0]["KZ40"].toText().split(QLatin1Char(',')))
            list.push_back(p.trimmed().toLongLong());
    } else if (n >= 1) {
        list.push_back(n);
        for (qint64 p = n - 2; p >= 1; --p)
            list.push_back(p);
    }
    return list;
}

qint64 sharedPoints(qint64 sum, qint64 tied) { return tied > 0 ? sum * 100 / tied : 0; }

qint64 floatSharedPoints(qint64 sum, qint64 tied) { return tied > 0 ? qint64(std::floor(double(sum) / double(tied) * 100)) : 0; }

qint64 placesSum(const std::vector<qint64> &list, qint64 first, qint64 count)
{
    qint64 sum = 0;
    for (qint64 x = std::max<qint64>(first, 0); x < first + count && x < qint64(list.size()); ++x)
        sum += list[std::size_t(x)];
    return sum;
}

QString classLabel(qint64 classes, qint64 cls, const QString &word)
{
    return classes > 1 ? QStringLiteral("(%1)").arg(cls) + word : QString();
}

QString Record::text() const
{
    return QStringList{meet, event, round, group, QString::number(sex), QString::number(value), unit, name, bib, className, grade}.join(
        QLatin1Char('|'));
}

std::vector<Record> readRecords(kz::db::Database &d)
{
    std::vector<Record> out;
    for (const auto r : d.query("SELECT KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ68, KZ122 FROM DAKZ12 ORDER BY rowid")) {
        Record x;
        x.meet = r["KZ58"].toText();
        x.event = r["KZ59"].toText();
        x.round = r["KZ60"].toText();
        x.grade = r["KZ61"].toText();
        x.sex = int(r["KZ62"].toInt());
        x.value = r["KZ63"].toInt();
        x.unit = r["KZ64"].toText();
        x.name = r["KZ65"].toText();
        x.bib = r["KZ66"].toText();
        x.className = r["KZ68"].toText();
        x.group = r["KZ122"].toText();
        out.push_back(x);
    }
    return out;
}

bool totalHolds(const QString &written, qint64 hundredths) { return written == pointsText(hundredths); }

QString ClassTotal::written() const { return pointsText(hundredths); }

std::map<ClassKey, int> classRanks(const std::map<ClassKey, ClassTotal> &classes)
{
    std::set<qint64, std::greater<>> totals;
    for (const auto &[key, c] : classes)
        if (c.written() != QLatin1String("0"))
            totals.insert(c.hundredths);
    std::map<qint64, int> rankOf;
    int rank = 0;
    for (const qint64 t : totals)
        rankOf[t] = ++rank;
    std::map<ClassKey, int> out;
    for (const auto &[key, c] : classes)
        if (c.written() != QLatin1String("0"))
            out[key] = rankOf[c.hundredths];
    return out;
}

QStringList heatsByRule(const QString &what, std::map<qint64, std::vector<qint64>> lanes, qint64 units, qint64 size, int heatRule,
                        const QString &unitsWord)
{
    QStringList out;
    if (units == 0 && lanes.empty())
        return out;
    // More units than a heat holds: the fewest heats of at most `size`,
    // dealt in turn, so their sizes differ by one at most; else one heat.
    const qint64 heats = size > 0 && units > size ? (units + size - 1) / size : 1;
    std::multiset<qint64> sizes, dueSizes;
    for (qint64 h = 0; h < heats; ++h)
        dueSizes.insert(units / heats + (h < units % heats ? 1 : 0));
    std::vector<qint64> numbers;
    for (auto &[heat, l] : lanes) {
        numbers.push_back(heat);
        sizes.insert(qint64(l.size()));
        std::sort(l.begin(), l.end());
        const qint64 m = qint64(l.size());
        // Lanes in the middle of the heat's lanes, or running orders from 1.
        if (heatRule == 1 && size <= 0)
            continue;
        const qint64 low = heatRule == 1 ? (size - m) / 2 + 1 : 1;
        std::vector<qint64> due;
        for (qint64 x = low; x < low + m; ++x)
            due.push_back(x);
        if (l != due)
            out << QStringLiteral("%1 heat %2: %3 %4, the heat rule gives %5")
                       .arg(what)
                       .arg(heat)
                       .arg(heatRule == 1 ? QStringLiteral("lanes") : QStringLiteral("running orders"), listed(l))
                       .arg(QStringLiteral("%1..%2").arg(low).arg(low + m - 1));
    }
    // Heats numbered 1, 2, … without a gap.
    std::vector<qint64> dueNumbers;
    for (qint64 h = 1; h <= heats; ++h)
        dueNumbers.push_back(h);
    if (numbers != dueNumbers)
        out << QStringLiteral("%1: heats %2, the rules number them %3").arg(what, listed(numbers), QStringLiteral("1..%1").arg(heats));
    if (sizes != dueSizes)
        out << QStringLiteral("%1: heats of %2 %3, the rules deal %4 %3 in heats of %5 into %6 heats of %7")
                   .arg(what, listed(sizes), unitsWord)
                   .arg(units)
                   .arg(size)
                   .arg(heats)
                   .arg(listed(dueSizes));
    return out;
}

namespace {

// Whether one order of the heats deals the qualifiers as the rules do: the
// r-th (from 0, best first) into the heat at place r mod H of the order.
// Tied qualifiers may stand in any order among themselves, so each block of
// equal results needs, heat by heat, as many of its entries as its places'
// turns give that heat. The order is searched turn by turn, dropping one
// that already asks a block for more entries in a heat than it has there.
bool dealtInTurn(const std::vector<std::pair<qint64, qint64>> &bestFirst, const std::vector<qint64> &heatNumbers)
{
    const std::size_t heats = heatNumbers.size();
    // Blocks of equal results: how many of each turn's places, and of each heat's entries, they hold.
    std::vector<std::vector<int>> turns, held;
    for (std::size_t r = 0; r < bestFirst.size(); ++r) {
        if (r == 0 || bestFirst[r].first != bestFirst[r - 1].first) {
            turns.emplace_back(heats, 0);
            held.emplace_back(heats, 0);
        }
        ++turns.back()[r % heats];
        const auto h = std::find(heatNumbers.begin(), heatNumbers.end(), bestFirst[r].second) - heatNumbers.begin();
        ++held.back()[std::size_t(h)];
    }
    std::vector<std::size_t> heatOfTurn;
    std::vector<bool> used(heats, false);
    std::vector<std::vector<int>> asked(turns.size(), std::vector<int>(heats, 0));
    const std::function<bool()> next = [&]() -> bool {
        const std::size_t turn = heatOfTurn.size();
        if (turn == heats)
            return true;
        for (std::size_t h = 0; h < heats; ++h) {
            if (used[h])
                continue;
            bool fits = true;
            for (std::size_t b = 0; b < turns.size(); ++b)
                fits = fits && asked[b][h] + turns[b][turn] <= held[b][h];
            if (!fits)
                continue;
            used[h] = true;
            heatOfTurn.push_back(h);
            for (std::size_t b = 0; b < turns.size(); ++b)
                asked[b][h] += turns[b][turn];
            if (next())
                return true;
            for (std::size_t b = 0; b < turns.size(); ++b)
                asked[b][h] -= turns[b][turn];
            heatOfTurn.pop_back();
            used[h] = false;
        }
        return false;
    };
    return next();
}

// A round with what its competition, group and event give it.
struct Round {
    qint64 id = 0;
    int type = 0;  // 1 preliminary, 2 final after preliminaries, 3 direct final
    qint64 competition = 0;
    qint64 places = 0;  // the round's places or, for a preliminary, qualifiers
    bool minusOne = false;
    qint64 heatSize = 0;
    qint64 scoring = 0, multiplier = 0;
    qint64 combined = 0, group = 0;
    QString event, groupName, unit, formulaMen, formulaWomen;
    bool catalogued = false;
    int sex = 0, form = 0, ties = 0, direction = 0, heatRule = 0;
    qint64 equalBonus = 0, breakBonus = 0;

    QString what() const
    {
        const QString sex = form == 3 ? QStringLiteral(" 男女混合 ") : this->sex == 1 ? QStringLiteral(" 男子 ") : QStringLiteral(" 女子 ");
        return QStringLiteral("round %1 (%2%3%4 %5)")
            .arg(id)
            .arg(groupName, sex, event, type == 1 ? QStringLiteral("预赛") : QStringLiteral("决赛"));
    }
    qint64 bonus(qint64 flag) const { return flag == 1 ? equalBonus : flag == 2 ? breakBonus : 0; }
    // The sex its records are looked up by: a mixed team's are the men's.
    int recordSex() const { return form == 3 ? 1 : sex; }
};

// The record flag a result gets against the current record, both as stored
// and compared as meant in the event's unit (core's one reader): 1 equalled,
// 2 beaten, 0 otherwise; a result of 0 is never flagged.
qint64 recordFlag(qint64 value, const std::optional<qint64> &record, const QString &unit, int direction)
{
    if (value == 0 || !record)
        return 0;
    const qint64 v = kz::resultvalue::comparedValue(value, unit), r = kz::resultvalue::comparedValue(*record, unit);
    if (v == r)
        return 1;
    return (direction == 1 ? v < r : v > r) ? 2 : 0;
}

// A record row the meet's results set: any of `athletes` may hold it.
struct DueRecord {
    QString what;  // the round or combined event that sets it
    QString event, group, round;
    qint64 value = 0;
    QString unit;
    std::vector<qint64> athletes;
    qint64 competition = 0;  // the competition of the round that sets it
    bool mixed = false;      // a mixed team's: kept under sex 1, whoever holds it
};

struct HeatRow {
    qint64 id = 0, heat = 0, lane = 0, athlete = 0, result = 0, flag = 0;
    QString mark;
    std::optional<qint64> place, points;
};

// A place and its points as written: both 0 for Null.
using Standing = std::pair<qint64, qint64>;

Standing stored(const HeatRow &r)
{
    // A stored 0 is no Null: it reads -1 so that it never passes for one.
    const auto v = [](const std::optional<qint64> &x) { return !x ? 0 : *x == 0 ? -1 : *x; };
    return {v(r.place), v(r.points)};
}

QString standingText(const Standing &s)
{
    return s.first == 0 && s.second == 0 ? QStringLiteral("no place") : QStringLiteral("place %1 points %2").arg(s.first).arg(s.second);
}

// One entry of a round: a (heat, lane) pair, a team's members sharing it.
struct Entry {
    qint64 heat = 0, lane = 0, result = 0, flag = 0;
    bool marked = false;
    std::vector<const HeatRow *> rows;
    QString where() const { return QStringLiteral("heat %1 lane %2").arg(heat).arg(lane); }
    std::set<qint64> athletes() const
    {
        std::set<qint64> out;
        for (const HeatRow *r : rows)
            out.insert(r->athlete);
        return out;
    }
};

class Reckoner {
public:
    Reckoner(kz::db::Database &d, int meet, const std::vector<Record> &before) : d_(d), meet_(meet), before_(before) {}

    Reckoning run()
    {
        read();
        flagPreliminaries();
        flagTheRest();
        for (const auto &[id, round] : rounds_) {
            const auto &rows = rows_[id];
            if (round.combined != 0 || round.type == 1)
                checkUnranked(round, rows);
            else
                rankFinal(round, rows);
            if (round.type == 2 && round.combined == 0)
                checkLineUp(round);
        }
        scoreCombined();
        totalClasses();
        checkFlags();
        checkRecordRows();
        return std::move(out_);
    }

private:
    kz::db::Database &d_;
    int meet_;
    const std::vector<Record> &before_;
    QString meetName_;
    Reckoning out_;
    // Every heat row: the record flags it may hold, the first the one its
    // points are reckoned with (a combined-event component may hold either
    // of two: whether the preliminary of its event's own competition had set
    // a record when it was typed is the day's order, not a rule).
    std::map<qint64, std::vector<qint64>> flags_;
    std::vector<DueRecord> dueRecords_;
    // Every athlete of the meet: what a record row names him by, and his class.
    struct Athlete {
        int sex = 0;
        QString name, bib, className, grade;
        ClassKey cls;
    };
    std::map<qint64, Athlete> athletes_;
    std::map<qint64, Round> rounds_;
    std::map<qint64, std::vector<HeatRow>> rows_;  // by round, in stored order
    std::map<qint64, std::vector<qint64>> lists_;  // points lists by scoring system
    std::map<qint64, Standing> due_;               // every heat row: what the rules give it
    struct CombinedDue {
        qint64 ce = 0, place = 0, points = 0, flag = 0;
        bool placed = false;
    };
    std::map<std::pair<qint64, qint64>, std::vector<std::pair<qint64, CombinedDue>>> combinedDue_;  // (ce, group) → athlete

    void read()
    {
        meetName_ = d_.query("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = ?", {meet_}).scalar().toText();
        for (const auto a : d_.query("SELECT a.KZ57, a.KZ54, a.KZ51, a.KZ50, a.KZ56, a.KZ55, g.KZ107, g.KZ110, g.KZ111 FROM DAKZ15 a "
                                     "LEFT JOIN DAKZ13 g ON g.KZ109 = a.KZ56 WHERE a.KZ53 = ?",
                                     {meet_}))
            athletes_[a["KZ57"].toInt()] = {int(a["KZ54"].toInt()), a["KZ51"].toText(), a["KZ50"].toText(),
                                            classLabel(a["KZ111"].toInt(), a["KZ55"].toInt(), a["KZ110"].toText()), a["KZ107"].toText(),
                                            {a["KZ56"].toInt(), int(a["KZ55"].toInt())}};
        for (const auto r : d_.query(
                 "SELECT x.KZ71, x.KZ76, x.KZ73, x.KZ69, c.KZ2, c.KZ5, c.KZ6, c.KZ7, c.KZ136, c.KZ11, e.KZ43, g.KZ96, g.KZ105, "
                 "g.KZ101, g.KZ104, k.KZ88, k.KZ87, k.KZ89, k.KZ85, k.KZ95, k.KZ93, k.KZ139, k.KZ140 FROM DAKZ1 x "
                 "JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 "
                 "JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = c.KZ3 "
                 "LEFT JOIN DAKZ8 k ON k.rowid = (SELECT min(rowid) FROM DAKZ8 WHERE KZ88 = e.KZ43) "
                 "WHERE x.KZ72 = ? ORDER BY x.KZ71",
                 {meet_})) {
            Round round;
            round.id = r["KZ71"].toInt();
            round.type = int(r["KZ76"].toInt());
            round.competition = r["KZ69"].toInt();
            round.places = leading(r["KZ73"].toText());
            round.minusOne = !r["KZ5"].isEmpty();
            round.heatSize = leading(r["KZ6"].toText());
            round.scoring = leading(r["KZ7"].toText());
            round.multiplier = leading(r["KZ2"].toText());
            round.combined = r["KZ136"].toInt();
            round.group = r["KZ11"].toInt();
            round.event = r["KZ43"].toText();
            round.catalogued = !r["KZ88"].isNull();
            round.groupName = r["KZ96"].toText();
            round.sex = int(r["KZ105"].toInt());
            round.equalBonus = leading(r["KZ101"].toText());
            round.breakBonus = leading(r["KZ104"].toText());
            round.form = int(r["KZ87"].toInt());
            round.ties = int(leading(r["KZ89"].toText()));
            round.direction = int(r["KZ85"].toInt());
            round.heatRule = int(r["KZ95"].toInt());
            round.unit = r["KZ93"].toText();
            round.formulaMen = r["KZ139"].toText();
            round.formulaWomen = r["KZ140"].toText();
            rounds_[round.id] = round;
        }
        for (const auto r : d_.query("SELECT rowid AS id, KZ34, KZ30, KZ37, KZ32, KZ36, KZ33, KZ38, KZ31, KZ29 FROM DAKZ4 "
                                     "WHERE KZ35 = ? ORDER BY KZ34, rowid",
                                     {meet_})) {
            HeatRow h;
            h.id = r["id"].toInt();
            h.heat = r["KZ30"].toInt();
            h.lane = r["KZ37"].toInt();
            h.athlete = r["KZ32"].toInt();
            h.result = r["KZ36"].toInt();
            h.flag = r["KZ38"].toInt();
            h.mark = r["KZ33"].toText();
            if (!r["KZ31"].isNull())
                h.place = r["KZ31"].toInt();
            if (!r["KZ29"].isNull())
                h.points = r["KZ29"].toInt();
            rows_[r["KZ34"].toInt()].push_back(h);
        }
    }

    // The record flag a row's points are reckoned with.
    qint64 flagOf(const HeatRow &r) const
    {
        const auto it = flags_.find(r.id);
        return it == flags_.end() || it->second.empty() ? 0 : it->second.front();
    }

    // The record a result is measured against: the best (the highest for
    // direction 2, else the lowest, compared as meant in unit: empty for a
    // combined event's points) of the rows before the meet and the
    // this-meet rows `extra` of the event, group and sex, the first of
    // equals. A preliminary counts no row of this meet, any other round none
    // whose value one of this meet's final rows holds. As stored.
    std::optional<qint64> recordToBeat(const QString &event, const QString &group, int sex, bool mixed, int direction,
                                       const QString &unit, bool preliminary,
                                       const std::vector<const DueRecord *> &extra) const
    {
        struct Row {
            QString meet, text;
            qint64 value;
        };
        std::vector<Row> rows;
        for (const Record &r : before_)
            if (r.event == event && r.group == group && (mixed || r.sex == sex))
                rows.push_back({r.meet, r.round, r.value});
        for (const DueRecord *e : extra)
            rows.push_back({meetName_, e->round, e->value});
        std::set<qint64> finals;
        for (const Row &r : rows)
            if (r.meet == meetName_ && r.text == QStringLiteral("决赛"))
                finals.insert(r.value);
        std::optional<qint64> best;
        for (const Row &r : rows) {
            if (preliminary ? r.meet == meetName_ : finals.count(r.value) > 0)
                continue;
            const qint64 v = kz::resultvalue::comparedValue(r.value, unit);
            if (!best || (direction == 2 ? v > kz::resultvalue::comparedValue(*best, unit)
                                         : v < kz::resultvalue::comparedValue(*best, unit)))
                best = r.value;
        }
        return best;
    }
    // The current record a result of the round is measured against when typed.
    std::optional<qint64> currentRecord(const Round &round, const std::vector<const DueRecord *> &extra) const
    {
        return recordToBeat(round.event, round.groupName, round.recordSex(), round.form == 3, round.direction,
                            round.unit, round.type == 1, extra);
    }

    // This meet's preliminary records of the round's event, group and sex:
    // those its own competition's preliminary set (which precedes it), and
    // those of other competitions (which may come before or after it).
    std::pair<std::vector<const DueRecord *>, std::vector<const DueRecord *>> preliminaryRecords(const Round &round) const
    {
        std::vector<const DueRecord *> own, others;
        for (const DueRecord &r : dueRecords_)
            if (r.round == QStringLiteral("预赛") && r.event == round.event && r.group == round.groupName &&
                sexOf(r) == round.recordSex())
                (r.competition == round.competition && round.type == 2 ? own : others).push_back(&r);
        return {own, others};
    }

    // An athlete of the meet; one of none for an id the meet lacks.
    const Athlete &athlete(qint64 id) const
    {
        static const Athlete none;
        const auto it = athletes_.find(id);
        return it == athletes_.end() ? none : it->second;
    }

    // The sex a due record row is kept under: its holder's, a mixed team's 1.
    int sexOf(const DueRecord &r) const
    {
        return r.mixed ? 1 : athlete(r.athletes.empty() ? 0 : r.athletes.front()).sex;
    }

    // The preliminaries of the meet's own competitions, measured against the
    // records before the meet; a best entry that beat its record sets this
    // meet's preliminary record.
    void flagPreliminaries()
    {
        for (const auto &[id, round] : rounds_) {
            if (round.type != 1 || round.combined != 0)
                continue;
            const auto record = currentRecord(round, {});
            std::optional<qint64> best;
            for (const HeatRow &h : rows_[id]) {
                const bool result = h.mark.isEmpty() && h.result > 0;
                flags_[h.id] = {result ? recordFlag(h.result, record, round.unit, round.direction) : 0};
                if (h.mark.isEmpty() && (!best || (round.direction == 1 ? h.result < *best : h.result > *best)))
                    best = h.result;
            }
            if (!best || recordFlag(*best, record, round.unit, round.direction) != 2)
                continue;
            DueRecord due{round.what(), round.event, round.groupName, QStringLiteral("预赛"), *best, round.unit, {}, round.competition, round.form == 3};
            for (const HeatRow &h : rows_[id])
                if (h.mark.isEmpty() && h.result == *best)
                    due.athletes.push_back(h.athlete);
            dueRecords_.push_back(due);
        }
    }

    // Finals and combined-event components, measured against the records
    // before the meet and this meet's preliminary records; a result flagged
    // in a final after preliminaries takes the flag and its bonus from the
    // athlete's flagged preliminary entry.
    void flagTheRest()
    {
        for (const auto &[id, round] : rounds_) {
            if (round.type == 1 && round.combined == 0)
                continue;
            const auto [own, others] = preliminaryRecords(round);
            std::vector<std::optional<qint64>> records{currentRecord(round, own)};
            if (!others.empty()) {
                auto all = own;
                all.insert(all.end(), others.begin(), others.end());
                records.push_back(currentRecord(round, all));
            }
            for (const HeatRow &h : rows_[id]) {
                std::vector<qint64> may;
                for (const auto &record : records) {
                    const qint64 f = h.mark.isEmpty() && h.result > 0 ? recordFlag(h.result, record, round.unit, round.direction) : 0;
                    if (std::find(may.begin(), may.end(), f) == may.end())
                        may.push_back(f);
                }
                flags_[h.id] = may;
            }
        }
        for (const auto &[id, final] : rounds_) {
            if (final.type != 2 || final.combined != 0)
                continue;
            for (const auto &[pid, prelim] : rounds_) {
                if (prelim.type != 1 || prelim.combined != 0 || prelim.competition != final.competition)
                    continue;
                for (const HeatRow &f : rows_[id]) {
                    if (flagOf(f) <= 0)
                        continue;
                    const auto &rows = rows_[pid];
                    const auto p = std::find_if(rows.begin(), rows.end(), [&](const HeatRow &x) { return x.athlete == f.athlete; });
                    if (p == rows.end() || flagOf(*p) <= 0)
                        continue;
                    for (const HeatRow &x : rows)
                        if (x.heat == p->heat && x.lane == p->lane)
                            flags_[x.id] = {0};
                }
            }
        }
    }

    // Every heat row's stored record flag against what the records before
    // the meet give it.
    void checkFlags()
    {
        for (const auto &[id, round] : rounds_)
            for (const HeatRow &h : rows_[id]) {
                const auto &may = flags_[h.id];
                out_.flagged += flagOf(h) > 0;
                if (std::find(may.begin(), may.end(), h.flag) != may.end())
                    continue;
                const auto [own, others] = preliminaryRecords(round);
                const auto record = currentRecord(round, own);
                out_.flags << QStringLiteral("%1 heat %2 lane %3 athlete %4 (result %5%6): record flag %7, the records give %8 "
                                             "(the record to beat %9)")
                                  .arg(round.what())
                                  .arg(h.heat)
                                  .arg(h.lane)
                                  .arg(h.athlete)
                                  .arg(h.result)
                                  .arg(h.mark.isEmpty() ? QString() : QStringLiteral(", ") + h.mark)
                                  .arg(h.flag)
                                  .arg(listed(may, QStringLiteral(" or ")), record ? QString::number(*record) : QStringLiteral("none"));
            }
    }

    // This meet's record rows, each as the results set it, and every other
    // row as it stood before the meet.
    void checkRecordRows()
    {
        out_.recordRows = int(dueRecords_.size());
        const auto now = readRecords(d_);
        std::multiset<QString> before, after;
        for (const Record &r : before_)
            if (r.meet != meetName_)
                before.insert(r.text());
        std::vector<const Record *> mine;
        for (const Record &r : now) {
            if (r.meet == meetName_)
                mine.push_back(&r);
            else
                after.insert(r.text());
        }
        for (const auto &t : std::set<QString>(before.begin(), before.end()))
            if (after.count(t) < before.count(t))
                out_.records << QStringLiteral("a record row of before the meet changed or lost: ") + t;
        for (const auto &t : std::set<QString>(after.begin(), after.end()))
            if (after.count(t) > before.count(t))
                out_.records << QStringLiteral("a record row of another meet appeared: ") + t;

        std::vector<bool> claimed(mine.size(), false);
        for (const DueRecord &due : dueRecords_) {
            std::set<int> sexes;
            QStringList may;
            for (const qint64 a : due.athletes) {
                const Athlete &h = athlete(a);
                sexes.insert(due.mixed ? 1 : h.sex);
                may << QStringLiteral("%1 %2 %3%4 sex %5").arg(h.bib, h.name, h.grade, h.className).arg(h.sex);
            }
            may.removeDuplicates();
            const QString want = QStringLiteral("%1 %2 %3 (%4): value %5 (%6) by %7")
                                     .arg(due.event, due.group, due.round, due.what)
                                     .arg(due.value)
                                     .arg(due.unit, may.join(QStringLiteral(" or ")));
            std::vector<std::size_t> found;
            for (std::size_t i = 0; i < mine.size(); ++i)
                if (mine[i]->event == due.event && mine[i]->group == due.group && mine[i]->round == due.round && sexes.count(mine[i]->sex))
                    found.push_back(i);
            if (found.empty()) {
                out_.records << QStringLiteral("no record row of this meet for ") + want;
                continue;
            }
            if (found.size() > 1)
                out_.records << QStringLiteral("%1 record rows of this meet for %2").arg(found.size()).arg(want);
            const Record &r = *mine[found.front()];
            for (const std::size_t i : found)
                claimed[i] = true;
            bool holds = false;
            for (const qint64 a : due.athletes) {
                const Athlete &h = athlete(a);
                holds = holds || (r.sex == (due.mixed ? 1 : h.sex) && r.name == h.name && r.bib == h.bib && r.className == h.className && r.grade == h.grade);
            }
            if (!holds || r.value != due.value || r.unit != due.unit)
                out_.records << QStringLiteral("the record row %1, the results give %2").arg(r.text(), want);
        }
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (!claimed[i])
                out_.records << QStringLiteral("a record row of this meet that no result sets: ") + mine[i]->text();
    }

    // The points of places 1, 2, 3, … of a scoring system: its stored list,
    // else N, N-2, N-3, …, 1.
    const std::vector<qint64> &pointsList(qint64 n)
    {
        auto it = lists_.find(n);
        if (it != lists_.end())
            return it->second;
        return lists_.emplace(n, reckon::pointsList(d_, n)).first->second;
    }

    // The entries of rows in stored order; a team whose rows disagree is named.
    std::vector<Entry> entriesOf(const Round &round, const std::vector<HeatRow> &rows, bool unmarkedOnly = false)
    {
        std::vector<Entry> out;
        std::map<std::pair<qint64, qint64>, std::size_t> index;
        for (const HeatRow &r : rows) {
            if (unmarkedOnly && !r.mark.isEmpty())
                continue;
            const auto [it, fresh] = index.try_emplace({r.heat, r.lane}, out.size());
            if (fresh) {
                Entry e;
                e.heat = r.heat;
                e.lane = r.lane;
                e.result = r.result;
                e.flag = flagOf(r);
                e.marked = !r.mark.isEmpty();
                out.push_back(e);
            } else {
                const Entry &e = out[it->second];
                if (e.result != r.result || e.marked != !r.mark.isEmpty())
                    out_.places << QStringLiteral("%1 %2: the team's rows hold different results or marks (athlete %3)")
                                       .arg(round.what(), e.where())
                                       .arg(r.athlete);
            }
            out[it->second].rows.push_back(&r);
        }
        return out;
    }

    void sortBest(const Round &round, std::vector<Entry *> &entries) const
    {
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry *a, const Entry *b) {
            return round.direction == 1 ? a->result < b->result : a->result > b->result;
        });
    }

    // Rows of preliminaries and combined-event components carry no place;
    // a preliminary's result that equalled or broke a record carries the
    // group's bonus for it.
    void checkUnranked(const Round &round, const std::vector<HeatRow> &rows)
    {
        for (const HeatRow &r : rows) {
            qint64 points = 0;
            if (round.combined == 0 && r.mark.isEmpty() && r.result > 0)
                points = round.bonus(flagOf(r)) * 100;
            const Standing due{0, points > 0 ? points : 0};
            due_[r.id] = due;
            if (stored(r) != due)
                out_.places << QStringLiteral("%1 heat %2 lane %3 athlete %4: %5, the rules give %6")
                                   .arg(round.what())
                                   .arg(r.heat)
                                   .arg(r.lane)
                                   .arg(r.athlete)
                                   .arg(standingText(stored(r)), due.first == 0 && due.second > 0
                                                                     ? QStringLiteral("no place and the record bonus %1").arg(due.second)
                                                                     : standingText(due));
        }
    }

    // A final: places under the tie rule, points of the scoring system with
    // the multiplier and record bonuses.
    void rankFinal(const Round &round, const std::vector<HeatRow> &rows)
    {
        if (rows.empty())
            return;
        ++out_.finals;
        std::vector<Entry> entries = entriesOf(round, rows);
        std::vector<Entry *> ranked;
        for (Entry &e : entries)
            if (!e.marked)
                ranked.push_back(&e);
        sortBest(round, ranked);
        const qint64 count = qint64(entries.size());
        const qint64 last = round.type == 3 && round.minusOne && count <= round.places ? count - 1 : round.places;
        const auto &list = pointsList(round.scoring);
        const auto at = [&](qint64 x) { return x >= 0 && x < qint64(list.size()) ? list[std::size_t(x)] : 0; };
        const auto written = [](qint64 place, qint64 points) { return place >= 1 && points >= 1 ? Standing{place, points} : Standing{0, 0}; };
        const qint64 m0 = round.multiplier;

        // What each ranked entry may hold; a tie that one place settles
        // leaves the order among its entries to the user.
        std::vector<std::vector<Standing>> options(ranked.size(), std::vector<Standing>{{0, 0}});
        struct Choice {
            std::size_t from, to;
            std::size_t placed;
        };
        std::vector<Choice> choices;
        bool ranks = qint64(list.size()) >= last;
        std::size_t w = 0;
        qint64 m = 0;
        while (ranks && w < ranked.size()) {
            std::size_t j = w;
            while (j + 1 < ranked.size() && ranked[j + 1]->result == ranked[w]->result)
                ++j;
            const std::size_t i = j - w + 1;
            if (i > 8) {
                ranks = false;
                break;
            }
            if (round.ties != 3) {
                // Shared: the mean of the places' points, rounded down.
                const qint64 sum = placesSum(list, m, qint64(i));
                const qint64 shared = sharedPoints(sum, qint64(i));
                out_.sharedTies += i > 1;
                out_.fiveWayTies += i == 5 && shared != floatSharedPoints(sum, qint64(i));
                for (std::size_t k = w; k <= j; ++k)
                    options[k] = {written(m + 1, shared * m0 + round.bonus(ranked[k]->flag) * 100)};
                const qint64 given = m + 1;
                m += qint64(i);
                w = j + 1;
                if (given >= last || m >= last)
                    break;
            } else {
                std::vector<qint64> places;
                bool stop = false;
                for (std::size_t k = 0; k < i && !stop; ++k) {
                    places.push_back(m + 1);
                    const qint64 given = m + 1;
                    ++m;
                    stop = given >= last || m >= last;
                }
                for (std::size_t k = w; k <= j; ++k) {
                    options[k].clear();
                    for (const qint64 p : places)
                        options[k].push_back(written(p, (at(p - 1) * m0 + round.bonus(ranked[k]->flag)) * 100));
                    if (places.size() < i)
                        options[k].push_back({0, 0});
                }
                choices.push_back({w, j, places.size()});
                out_.settledTies += i > 1;
                w = j + 1;
                if (stop)
                    break;
            }
        }
        if (!ranks)
            for (auto &o : options)
                o = {{0, 0}};

        // The best entry sets this meet's final record when it beat the
        // current record or there was none: under shared places any of those
        // tied at the best result stands first, a tie settled by the user
        // puts the one given place 1 first.
        if (ranks && !ranked.empty() && round.combined == 0) {
            const qint64 best = ranked.front()->result;
            const auto record = currentRecord(round, preliminaryRecords(round).first);
            if (!record || recordFlag(best, record, round.unit, round.direction) == 2) {
                DueRecord due{round.what(), round.event, round.groupName, QStringLiteral("决赛"), best, round.unit, {}, round.competition, round.form == 3};
                std::vector<const Entry *> first;
                for (const Entry *e : ranked)
                    if (e->result == best && (round.ties != 3 || stored(*e->rows.front()).first == 1))
                        first.push_back(e);
                if (first.empty())
                    for (const Entry *e : ranked)
                        if (e->result == best)
                            first.push_back(e);
                for (const Entry *e : first)
                    for (const HeatRow *r : e->rows)
                        due.athletes.push_back(r->athlete);
                dueRecords_.push_back(due);
            }
        }

        // Every row of every entry against what the entry may hold.
        for (std::size_t k = 0; k < ranked.size(); ++k)
            for (const HeatRow *r : ranked[k]->rows) {
                const Standing s = stored(*r);
                const auto &o = options[k];
                due_[r->id] = std::find(o.begin(), o.end(), s) != o.end() ? s : o.front();
                if (std::find(o.begin(), o.end(), s) == o.end()) {
                    QStringList may;
                    for (const Standing &x : o)
                        may << standingText(x);
                    out_.places << QStringLiteral("%1 %2 athlete %3 (result %4): %5, the rules give %6")
                                       .arg(round.what(), ranked[k]->where())
                                       .arg(r->athlete)
                                       .arg(ranked[k]->result)
                                       .arg(standingText(s), may.join(QStringLiteral(" or ")));
                }
            }
        // A tie settled place by place: each of its places taken once.
        for (const Choice &c : choices) {
            std::multiset<qint64> taken;
            for (std::size_t k = c.from; k <= c.to; ++k)
                if (const qint64 p = stored(*ranked[k]->rows.front()).first; p > 0)
                    taken.insert(p);
            if (taken.size() != c.placed || std::set<qint64>(taken.begin(), taken.end()).size() != taken.size())
                out_.places << QStringLiteral("%1: %2 tied entries at result %3 hold places %4, the rules give %5 places one each")
                                   .arg(round.what())
                                   .arg(c.to - c.from + 1)
                                   .arg(ranked[c.from]->result)
                                   .arg(listed(taken))
                                   .arg(c.placed);
        }
        for (const Entry &e : entries)
            if (e.marked)
                for (const HeatRow *r : e.rows) {
                    due_[r->id] = {0, 0};
                    if (stored(*r) != Standing{0, 0})
                        out_.places << QStringLiteral("%1 %2 athlete %3: marked %4 and %5")
                                           .arg(round.what(), e.where())
                                           .arg(r->athlete)
                                           .arg(r->mark, standingText(stored(*r)));
                }
    }

    // A final after preliminaries: its entries are the preliminary's
    // qualifiers (the best, and at a tied cut as many of the tied as there
    // are places left), dealt into heats of the competition's size and given
    // lanes or running orders by the event's heat rule.
    void checkLineUp(const Round &final)
    {
        const Round *prelim = nullptr;
        for (const auto &[id, r] : rounds_)
            if (r.competition == final.competition && r.type == 1 && r.combined == 0)
                prelim = &r;
        if (!prelim)
            return;
        ++out_.lineUps;
        QStringList &out = out_.finalists;
        const auto &prelimRows = rows_[prelim->id];
        const auto &finalRows = rows_[final.id];
        std::vector<Entry> candidates = entriesOf(*prelim, prelimRows, true);
        std::vector<Entry *> order;
        for (Entry &e : candidates)
            order.push_back(&e);
        sortBest(*prelim, order);
        const qint64 wanted = prelim->places;
        std::vector<Entry *> taken;
        for (Entry *e : order) {
            if (qint64(taken.size()) < wanted || (!taken.empty() && e->result == taken.back()->result))
                taken.push_back(e);
            else
                break;
        }
        const qint64 n = qint64(taken.size());
        const qint64 q = std::min(wanted, n);
        qint64 tied = 0;
        for (const Entry *e : taken)
            tied += !taken.empty() && e->result == taken.back()->result;
        const qint64 outright = n > q ? n - tied : n;
        out_.cutTies += n > q;

        // The final's entries, each traced to the preliminary entry of its athletes.
        std::map<qint64, const Entry *> prelimOf;  // athlete → preliminary entry
        for (const Entry &e : candidates)
            for (const HeatRow *r : e.rows)
                prelimOf[r->athlete] = &e;
        std::vector<Entry> finalists = entriesOf(final, finalRows);
        std::set<const Entry *> traced;
        for (const Entry &f : finalists) {
            const auto athletes = f.athletes();
            const auto it = prelimOf.find(*athletes.begin());
            const Entry *from = it == prelimOf.end() ? nullptr : it->second;
            if (!from || from->athletes() != athletes) {
                out << QStringLiteral("%1 %2: athletes %3 are no entry of the preliminary without a mark")
                           .arg(final.what(), f.where(), listed(athletes));
                continue;
            }
            const auto pos = std::find(taken.begin(), taken.end(), from);
            if (pos == taken.end())
                out << QStringLiteral("%1 %2: athlete %3 did not qualify (preliminary result %4, the cut at %5)")
                           .arg(final.what(), f.where())
                           .arg(*athletes.begin())
                           .arg(from->result)
                           .arg(taken.empty() ? 0 : taken.back()->result);
            else if (!traced.insert(from).second)
                out << QStringLiteral("%1 %2: preliminary entry %3 stands in the final twice").arg(final.what(), f.where(), from->where());
        }
        for (qint64 k = 0; k < outright; ++k)
            if (!traced.count(taken[std::size_t(k)]))
                out << QStringLiteral("%1: qualifier %2 of the preliminary (athlete %3, result %4) is missing")
                           .arg(final.what(), taken[std::size_t(k)]->where())
                           .arg(*taken[std::size_t(k)]->athletes().begin())
                           .arg(taken[std::size_t(k)]->result);
        if (qint64(finalists.size()) != q)
            out << QStringLiteral("%1: %2 entries, the preliminary qualifies %3 (wanted %4, %5 taken at the cut)")
                       .arg(final.what())
                       .arg(finalists.size())
                       .arg(q)
                       .arg(wanted)
                       .arg(n);

        std::map<qint64, std::vector<qint64>> lanes;  // heat → lanes
        for (const Entry &f : finalists)
            lanes[f.heat].push_back(f.lane);
        out << heatsByRule(final.what(), lanes, q, final.heatSize, final.heatRule, QStringLiteral("finalists"));
        out_.multiHeatFinals += lanes.size() > 1;
        // An entry of the preliminary left out for a worse result than every
        // finalist's: the case a final holding a non-qualifier is told by.
        if (!taken.empty() && std::any_of(order.begin(), order.end(), [&](const Entry *e) {
                return e->result != taken.back()->result && std::find(taken.begin(), taken.end(), e) == taken.end();
            }))
            ++out_.leftOut;

        // The deal into heats: the qualifiers in the order of their
        // preliminary results, in turn into the heats of one heat order, so
        // that the best H stand one to a heat. (A final whose heats break
        // the count or sizes is told above.)
        const qint64 heats = final.heatSize > 0 && q > final.heatSize ? (q + final.heatSize - 1) / final.heatSize : 1;
        if (heats < 2 || qint64(lanes.size()) != heats)
            return;
        std::vector<std::pair<qint64, qint64>> dealt;  // preliminary result, final heat
        for (const Entry &f : finalists)
            if (const auto it = prelimOf.find(*f.athletes().begin()); it != prelimOf.end())
                dealt.push_back({it->second->result, f.heat});
        std::stable_sort(dealt.begin(), dealt.end(), [&](const auto &a, const auto &b) {
            return prelim->direction == 1 ? a.first < b.first : a.first > b.first;
        });
        std::vector<qint64> heatNumbers;
        for (const auto &[heat, l] : lanes)
            heatNumbers.push_back(heat);
        if (dealtInTurn(dealt, heatNumbers))
            return;
        QStringList stand;
        for (const auto &[result, heat] : dealt)
            stand << QStringLiteral("%1 in heat %2").arg(result).arg(heat);
        out_.deals << QStringLiteral("%1: its qualifiers by preliminary result stand %2; the rules deal them in turn into %3 heats, "
                                     "the best %3 one to a heat")
                          .arg(final.what(), stand.join(QStringLiteral(", ")))
                          .arg(heats);
    }

    struct Tally {
        qint64 athlete = 0;
        QStringList events, details, statuses;
        std::map<QString, qint64> components;  // component → its points (a mark: 0)
        qint64 total = 0;
        bool withdrew = false;
    };

    // Who of two athletes with the same total ranks first: the one who won
    // more components, then the one with the higher best components.
    static qint64 compare(const Tally &a, const Tally &b)
    {
        if (a.components.size() != b.components.size())
            return 0;
        int w1 = 0, w2 = 0;
        std::vector<qint64> pa, pb;
        for (auto ia = a.components.begin(), ib = b.components.begin(); ia != a.components.end(); ++ia, ++ib) {
            w1 += ia->second > ib->second;
            w2 += ia->second < ib->second;
            pa.push_back(ia->second);
            pb.push_back(ib->second);
        }
        if (w1 != w2)
            return w1 - w2;
        std::sort(pa.rbegin(), pa.rend());
        std::sort(pb.rbegin(), pb.rend());
        for (std::size_t i = 0; i < pa.size(); ++i)
            if (pa[i] != pb[i])
                return pa[i] - pb[i];
        return 0;
    }

    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    static QStringList pieces(const QString &text, QChar end)
    {
        QStringList out = text.split(end);
        out.removeAll(QString());
        return sorted(out);
    }

    // Every combined event of every group: the components' formula points
    // totalled, places by total and the tie comparison, place points of the
    // scoring system in full for a shared place, records against the best
    // earlier meets' record.
    void scoreCombined()
    {
        std::map<std::pair<qint64, qint64>, std::vector<const Round *>> components;  // (ce, group)
        for (const auto &[id, r] : rounds_)
            if (r.combined != 0 && r.type == 3)
                components[{r.combined, r.group}].push_back(&r);
        for (const auto &[key, rounds] : components) {
            ++out_.combinedGroups;
            const auto [ce, group] = key;
            const Round &first = *rounds.front();
            const auto ev = d_.query("SELECT e.KZ43, (SELECT KZ85 FROM DAKZ8 WHERE KZ88 = e.KZ43 ORDER BY rowid LIMIT 1) AS dir, "
                                     "(SELECT KZ93 FROM DAKZ8 WHERE KZ88 = e.KZ43 ORDER BY rowid LIMIT 1) AS unit "
                                     "FROM DAKZ2 e WHERE e.KZ44 = ? AND e.KZ45 = ?",
                                     {meet_, ce});
            const QString name = ev.empty() ? QString() : ev[0]["KZ43"].toText();
            const QString unit = ev.empty() ? QString() : ev[0]["unit"].toText();
            const int direction = ev.empty() ? 0 : int(ev[0]["dir"].toInt());
            const QString what = QStringLiteral("combined event %1 (%2) of %3%4").arg(ce).arg(name, first.groupName,
                                                                                      first.sex == 1 ? QStringLiteral(" 男子") : QStringLiteral(" 女子"));

            std::vector<Tally> tally;
            std::map<qint64, std::size_t> index;
            for (const Round *r : rounds)
                for (const HeatRow &h : rows_[r->id]) {
                    const auto [it, fresh] = index.try_emplace(h.athlete, tally.size());
                    if (fresh)
                        tally.push_back({h.athlete, {}, {}, {}, {}, 0, false});
                    Tally &t = tally[it->second];
                    const QString formula = first.sex == 1 ? r->formulaMen : r->formulaWomen;
                    const qint64 points = formulaPoints(formula, h.result, r->unit);
                    t.events << r->event;
                    if (h.mark.isEmpty()) {
                        t.details << shown(h.result, r->unit) + r->unit + QLatin1Char('|') + QString::number(points);
                        t.total += points;
                        t.components[r->event] = points;
                    } else {
                        t.details << h.mark + QStringLiteral("|0分");
                        t.statuses << h.mark;
                        t.withdrew = t.withdrew || h.mark == QStringLiteral("弃权");
                        t.components[r->event] = 0;
                    }
                }

            // The record to beat: the highest of the records before the meet
            // of the event, group and sex whose value no final record of this
            // meet holds (a combined event is scored once in the day: no
            // record of this meet stood before it).
            const std::optional<qint64> reference = recordToBeat(name, first.groupName, first.sex, false, 2, QString(), false, {});

            std::map<qint64, Tally *> byAthlete;
            for (Tally &t : tally)
                byAthlete[t.athlete] = &t;
            std::map<qint64, std::map<QString, QString>> storedRows;  // athlete → column → text
            for (const auto s : d_.query("SELECT KZ126, KZ127, KZ128, KZ129, KZ130, KZ133, KZ134, KZ135 FROM DAKZ19 "
                                         "WHERE KZ125 = ? AND KZ132 = ? AND KZ131 = ? ORDER BY rowid",
                                         {meet_, ce, group})) {
                const qint64 a = s["KZ126"].toInt();
                if (storedRows.count(a) || !byAthlete.count(a)) {
                    out_.combined << QStringLiteral("%1: athlete %2 %3").arg(what).arg(a).arg(
                        storedRows.count(a) ? QStringLiteral("scored twice") : QStringLiteral("scored without a component row"));
                    continue;
                }
                auto &row = storedRows[a];
                for (const char *c : {"KZ127", "KZ128", "KZ133", "KZ134"})
                    row[QString::fromLatin1(c)] = s[c].toText();
                for (const char *c : {"KZ129", "KZ130", "KZ135"})
                    row[QString::fromLatin1(c)] = s[c].isNull() ? QStringLiteral("Null") : s[c].toText();
            }

            // The place parameters come from a component round; each
            // component's are allowed where they differ.
            std::set<std::tuple<qint64, bool, qint64, qint64>> params;
            for (const Round *r : rounds)
                params.insert({r->places, r->minusOne, r->scoring, r->multiplier});
            QStringList best;
            std::vector<std::pair<qint64, CombinedDue>> bestDue;
            bool firstTry = true;
            for (const auto &[places, minusOne, scoring, multiplier] : params) {
                QStringList rows;
                std::vector<std::pair<qint64, CombinedDue>> dues;
                const qint64 count = qint64(tally.size());
                const qint64 last = count <= places && minusOne ? count - 1 : places;
                const auto &list = pointsList(scoring);
                if (qint64(list.size()) < last) {
                    if (!storedRows.empty())
                        rows << QStringLiteral("%1: scored although %2分制 has too few points for %3 places").arg(what).arg(scoring).arg(last);
                } else {
                    for (const Tally &t : tally) {
                        CombinedDue due;
                        due.ce = ce;
                        if (!t.withdrew && t.total > 0) {
                            qint64 place = 1;
                            for (const Tally &k : tally)
                                if (&k != &t && !k.withdrew && (k.total > t.total || (k.total == t.total && compare(t, k) < 0)))
                                    ++place;
                            if (place <= last) {
                                due.placed = true;
                                due.place = place;
                            }
                            if (reference)
                                due.flag = t.total == *reference                                           ? 1
                                           : (direction == 1 ? t.total < *reference : t.total > *reference) ? 2
                                                                                                            : 0;
                            if (due.placed) {
                                const qint64 p = due.place - 1 < qint64(list.size()) ? list[std::size_t(due.place - 1)] : 0;
                                due.points = (p * multiplier + first.bonus(due.flag)) * 100;
                            }
                        }
                        dues.push_back({t.athlete, due});
                        std::map<QString, QString> want{
                            {QStringLiteral("KZ127"), sorted(t.events).join(QLatin1Char(';'))},
                            {QStringLiteral("KZ128"), sorted(t.details).join(QLatin1Char('+'))},
                            {QStringLiteral("KZ129"), due.placed ? QString::number(due.points) : QStringLiteral("Null")},
                            {QStringLiteral("KZ130"), due.placed ? QString::number(due.place) : QStringLiteral("Null")},
                            {QStringLiteral("KZ133"), sorted(t.statuses).join(QLatin1Char(';'))},
                            {QStringLiteral("KZ134"), QString::number(t.total)},
                            {QStringLiteral("KZ135"), due.flag ? QString::number(due.flag) : QStringLiteral("Null")}};
                        const auto it = storedRows.find(t.athlete);
                        if (it == storedRows.end()) {
                            rows << QStringLiteral("%1: athlete %2 not scored (total %3)").arg(what).arg(t.athlete).arg(t.total);
                            continue;
                        }
                        auto got = it->second;
                        got[QStringLiteral("KZ127")] = pieces(got[QStringLiteral("KZ127")], QLatin1Char(';')).join(QLatin1Char(';'));
                        got[QStringLiteral("KZ128")] = pieces(got[QStringLiteral("KZ128")], QLatin1Char('+')).join(QLatin1Char('+'));
                        got[QStringLiteral("KZ133")] = pieces(got[QStringLiteral("KZ133")], QLatin1Char(';')).join(QLatin1Char(';'));
                        static const std::map<QString, QString> named{{QStringLiteral("KZ127"), QStringLiteral("events")},
                                                                      {QStringLiteral("KZ128"), QStringLiteral("details")},
                                                                      {QStringLiteral("KZ129"), QStringLiteral("points")},
                                                                      {QStringLiteral("KZ130"), QStringLiteral("place")},
                                                                      {QStringLiteral("KZ133"), QStringLiteral("marks")},
                                                                      {QStringLiteral("KZ134"), QStringLiteral("total")},
                                                                      {QStringLiteral("KZ135"), QStringLiteral("record flag")}};
                        for (const auto &[column, text] : want)
                            if (got[column] != text)
                                rows << QStringLiteral("%1 athlete %2: %3 %4, the rules give %5")
                                            .arg(what)
                                            .arg(t.athlete)
                                            .arg(named.at(column), got[column], text);
                    }
                }
                if (firstTry || rows.size() < best.size()) {
                    best = rows;
                    bestDue = dues;
                }
                firstTry = false;
                if (rows.isEmpty())
                    break;
            }
            out_.combined << best;
            combinedDue_[key] = bestDue;

            // The winner (of several sharing place 1, whichever the scoring
            // met last) sets this meet's record when it beat the record to
            // beat or there was none.
            DueRecord due{what, name, first.groupName, QStringLiteral("决赛"), 0, unit, {}, 0};
            qint64 flag = 0;
            for (const auto &[athlete, d] : bestDue)
                if (d.placed && d.place == 1) {
                    due.athletes.push_back(athlete);
                    flag = d.flag;
                    for (const Tally &t : tally)
                        if (t.athlete == athlete)
                            due.value = t.total;
                }
            if (!due.athletes.empty() && (!reference || flag == 2))
                dueRecords_.push_back(due);
        }
    }

    // Class totals from the points the rules give: a score entry per team
    // performance (round, heat, lane) and per combined-event result.
    void totalClasses()
    {
        const auto flagText = [](qint64 flag) {
            return flag == 1 ? QStringLiteral("平记录") : flag > 0 ? QStringLiteral("破记录") : QString();
        };
        for (const auto &[id, round] : rounds_) {
            if (round.combined != 0 || !round.catalogued)
                continue;
            std::set<std::tuple<ClassKey, qint64, qint64>> taken;
            for (const HeatRow &r : rows_[id]) {
                const Standing due = due_[r.id];
                const auto cls = athletes_.find(r.athlete);
                if (due.second <= 0 || cls == athletes_.end() || !taken.insert({cls->second.cls, r.heat, r.lane}).second)
                    continue;
                ClassTotal &c = out_.classes[cls->second.cls];
                c.entries << round.event +
                                 (round.type == 1 ? QStringLiteral("预赛")
                                                  : QStringLiteral("第%1名").arg(due.first > 0 ? QString::number(due.first) : QString())) +
                                 flagText(flagOf(r)) + QStringLiteral("得") + pointsText(due.second) + QStringLiteral("分；");
                c.hundredths += due.second;
            }
        }
        for (const auto &[key, dues] : combinedDue_) {
            const QString name = d_.query("SELECT KZ43 FROM DAKZ2 WHERE KZ44 = ? AND KZ45 = ?", {meet_, key.first}).scalar().toText();
            for (const auto &[athlete, due] : dues) {
                const auto cls = athletes_.find(athlete);
                if (!due.placed || due.points <= 0 || cls == athletes_.end())
                    continue;
                ClassTotal &c = out_.classes[cls->second.cls];
                c.entries << name + QStringLiteral("第%1名").arg(due.place) + flagText(due.flag) + QStringLiteral("得") +
                                 pointsText(due.points) + QStringLiteral("分；");
                c.hundredths += due.points;
            }
        }
    }
};

}  // namespace


QStringList firstRounds(kz::db::Database &d, int meet)
{
    QStringList out;
    for (const auto r : d.query(QStringLiteral("SELECT x.KZ71, x.KZ69, x.KZ76, c.KZ6, e.KZ43, g.KZ96, g.KZ105, k.KZ95, k.KZ87 FROM DAKZ1 x") +
                                    sql::roundCompetition + sql::competitionEvent + sql::competitionGroup +
                                    " WHERE x.KZ72 = ? AND x.KZ76 IN (1, 3) ORDER BY x.KZ71",
                                {meet})) {
        const qint64 round = r["KZ71"].toInt();
        const int form = int(r["KZ87"].toInt());
        const QString what = QStringLiteral("round %1 (%2%3%4 %5)")
                                 .arg(round)
                                 .arg(r["KZ96"].toText(),
                                      form == 3 ? QStringLiteral(" 男女混合 ") : r["KZ105"].toInt() == 1 ? QStringLiteral(" 男子 ") : QStringLiteral(" 女子 "),
                                      r["KZ43"].toText(), r["KZ76"].toInt() == 1 ? QStringLiteral("预赛") : QStringLiteral("决赛"));
        // The units: each entrant, or each class of a team event's entrants.
        const qint64 units =
            d.query(form == 1 ? "SELECT count(DISTINCT x.KZ84) FROM DAKZ3 x WHERE x.KZ82 = ? AND x.KZ83 = ?"
                              : "SELECT count(DISTINCT a.KZ56 * 1000 + a.KZ55) FROM DAKZ3 x JOIN DAKZ15 a ON a.KZ57 = x.KZ84 "
                                "AND a.KZ53 = x.KZ83 WHERE x.KZ82 = ? AND x.KZ83 = ?",
                    {r["KZ69"].toInt(), meet})
                .scalar()
                .toInt();
        std::map<qint64, std::vector<qint64>> lanes;
        for (const auto h : d.query("SELECT DISTINCT KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? ORDER BY KZ30, KZ37", {meet, round}))
            lanes[h["KZ30"].toInt()].push_back(h["KZ37"].toInt());
        out << heatsByRule(what, lanes, units, leading(r["KZ6"].toText()), int(r["KZ95"].toInt()),
                           form == 1 ? QStringLiteral("entrants") : QStringLiteral("class teams"));
    }
    return out;
}

namespace {

// A time of day "h:m" in minutes; nothing for a text that is none.
std::optional<int> minutesOf(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    bool okH = false, okM = false;
    const int h = parts.size() == 2 ? parts[0].trimmed().toInt(&okH) : 0;
    const int m = parts.size() == 2 ? parts[1].trimmed().toInt(&okM) : 0;
    if (!okH || !okM || h < 0 || h > 24 || m < 0 || m > 59)
        return std::nullopt;
    return h * 60 + m;
}

QString timeText(int minutes)
{
    const int t = ((minutes % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(t / 60, 2, 10, QLatin1Char('0')).arg(t % 60, 2, 10, QLatin1Char('0'));
}

// The minutes a round of `earlierEvent` takes per athlete (field) or heat
// (track) before the next at its place, for a new round of `layout` and
// entry form `form`; nothing for a layout outside the table.
std::optional<int> minutesPerUnit(int layout, int form, const QString &earlierEvent)
{
    std::vector<std::pair<const char *, int>> keywords;
    int value = 0;
    if (layout == 3) {
        value = 4;
        keywords = {{"铅球", 8}, {"手榴弹", 8}, {"垒球", 5}};
    } else if (layout == 4) {
        value = 8;
    } else if ((layout == 1 || layout == 2) && form == 1) {
        value = 10;
        keywords = {{"60", 3}, {"100", 3}, {"200", 4}, {"400", 6}, {"800", 8}, {"1500", 10}, {"3000", 20}};
    } else if (layout == 1 || layout == 2) {
        value = 10;
        keywords = {{"60", 8}, {"100", 10}, {"200", 15}, {"400", 20}};
    } else {
        return std::nullopt;
    }
    // The last keyword found decides.
    for (const auto &[word, minutes] : keywords)
        if (earlierEvent.contains(QString::fromUtf8(word)))
            value = minutes;
    return value;
}

}  // namespace

QStringList startTimes(kz::db::Database &d, int meet)
{
    QStringList out;
    const auto row = d.query("SELECT KZ28, KZ26 FROM DAKZ7 WHERE KZ20 = ?", {meet});
    if (row.empty())
        return {QStringLiteral("no meet row")};
    struct Placed {
        int start = 0, kind = 0;
        qint64 venue = 0;
        QString event, entrants;
    };
    std::map<qint64, std::vector<Placed>> sessions;  // session → its rounds placed so far
    for (const auto r : d.query(QStringLiteral("SELECT x.KZ71, x.KZ70, x.KZ74, x.KZ75, e.KZ43, k.KZ86, k.KZ92, k.KZ94, k.KZ87 FROM DAKZ1 x") +
                                    sql::roundCompetition + sql::competitionEvent + " WHERE x.KZ72 = ? ORDER BY x.KZ71",
                                {meet})) {
        const qint64 session = r["KZ74"].toInt();
        const int kind = int(r["KZ86"].toInt());
        const qint64 venue = r["KZ92"].toInt();
        const QString stored = r["KZ70"].toText();
        const QString what = QStringLiteral("round %1 (%2, session %3)").arg(r["KZ71"].toInt()).arg(r["KZ43"].toText()).arg(session);
        auto &placed = sessions[session];
        // The latest round placed before it in its place: a field venue, or the track.
        const Placed *earlier = nullptr;
        for (const Placed &p : placed)
            if (p.kind == kind && (kind != 1 || p.venue == venue) && (!earlier || p.start > earlier->start))
                earlier = &p;
        std::optional<int> due;
        if (!earlier) {
            const QString hours = row[0][session % 2 == 1 ? "KZ28" : "KZ26"].toText().section(QLatin1Char('-'), 0, 0);
            due = minutesOf(hours);
            if (!due)
                out << QStringLiteral("%1: the session's start \"%2\" is no time of day").arg(what, hours);
        } else if (const auto per = minutesPerUnit(int(r["KZ94"].toInt()), int(r["KZ87"].toInt()), earlier->event)) {
            const QString part = earlier->entrants.contains(QLatin1Char('/'))
                                     ? earlier->entrants.section(QLatin1Char('/'), kind == 1 ? 0 : 1, kind == 1 ? 0 : 1)
                                     : QString();
            const qint64 count = leading(part);
            due = earlier->start + *per * int(count > 0 ? count : 1);
        }
        const QString after = earlier ? QStringLiteral(" (after %1 at %2, %3)").arg(earlier->event, timeText(earlier->start), earlier->entrants)
                                      : QStringLiteral(" (the session's start)");
        // A meet does not run past midnight: no round is placed to start after 23:59.
        if (due && *due > 23 * 60 + 59)
            out << QStringLiteral("%1: starts \"%2\", the schedule's rule gives %3 minutes past midnight, where no round is placed%4")
                       .arg(what, stored)
                       .arg(*due - 24 * 60)
                       .arg(after);
        else if (const QString dueText = due ? timeText(*due) : QString(); stored != dueText)
            out << QStringLiteral("%1: starts \"%2\", the schedule's rule gives \"%3\"%4").arg(what, stored, dueText, after);
        // What follows goes by the rule's time, so one wrong start is one row.
        placed.push_back({due.value_or(0), kind, venue, r["KZ43"].toText(), r["KZ75"].toText()});
    }
    return out;
}

Reckoning reckon(kz::db::Database &d, int meet, const std::vector<Record> &before) { return Reckoner(d, meet, before).run(); }

}  // namespace meetday::reckon
