/*
 * Converts results between typed text, a part form such as "2.35.12" and the single integer that
 * is stored. strtocj() goes from text to integer: readUnitText() splits the text into number and
 * unit, partProblem() checks the ranges of the later parts, and cjtoint() adds the parts up by
 * unitWeights(). inttocj() goes back to text. The tables per unit are the shared base: weights,
 * limits and names must agree place by place. resultForm() and partsForm() only build the pattern
 * a typed number should have, and comparedValue() makes stored values comparable.
 */
#include "core/resultvalue.h"

#include "core/numtext.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <vector>

namespace kz::resultvalue {

namespace {

// What a unit of the dotted table has, one value a unit; none for the others.
template <typename T>
const T &byUnit(const QString &unit, const T &metre, const T &centimetre, const T &second, const T &minute,
                const T &hour, const T &kilogram, const T &none)
{
    // Returns a reference to one of its arguments, so callers must pass objects that outlive the
    // call; both callers pass function statics.
    if (unit == QStringLiteral("米"))
        return metre;
    if (unit == QStringLiteral("厘米"))
        return centimetre;
    if (unit == QStringLiteral("秒"))
        return second;
    if (unit == QStringLiteral("分"))
        return minute;
    if (unit == QStringLiteral("时"))
        return hour;
    if (unit == QStringLiteral("千克"))
        return kilogram;
    return none;
}

}  // namespace

// A weight is what one of that place adds to the stored integer. For 米, "5.31.2" is 5*1000 + 31*10
// + 2 = 5312. The time units share one base, so "1.15.12" in 分 and "75.12" in 秒 both give 75012.
const std::vector<qint64> &unitWeights(const QString &unit)
{
    static const std::vector<qint64> metre{1000, 10, 1};
    static const std::vector<qint64> centimetre{10, 1};
    static const std::vector<qint64> second{1000, 1};
    static const std::vector<qint64> minute{60000, 1000, 1};
    static const std::vector<qint64> hour{3600000, 60000, 1000, 1};
    static const std::vector<qint64> kilogram{1000, 1};
    static const std::vector<qint64> none;
    return byUnit(unit, metre, centimetre, second, minute, hour, kilogram, none);
}

// Listed from the largest unit to the smallest; readUnitText() relies on neighbours in the list
// being neighbouring units. 千克 has no scale, so it cannot be combined with another unit.
const QStringList &unitScale(const QString &unit)
{
    static const QStringList time{QStringLiteral("时"), QStringLiteral("分"), QStringLiteral("秒")};
    static const QStringList length{QStringLiteral("米"), QStringLiteral("厘米")};
    static const QStringList none;
    if (time.contains(unit))
        return time;
    if (length.contains(unit))
        return length;
    return none;
}

namespace {

// What the parts after the first are called in a unit, and a value written
// in that unit and in another word of its scale, as the hint shows it.
struct Places {
    // names[i] describes part i + 1 of a number, the same index as in partLimits(). A shorter list
    // would leave the name in the message empty.
    QStringList names;
    QString hint;
};

const Places &placesOf(const QString &unit)
{
    static const Places metre{{QStringLiteral("厘米数"), QStringLiteral("毫米数")},
                              QStringLiteral("“5.31米”或“531厘米”")};
    static const Places centimetre{{QStringLiteral("毫米数")}, QStringLiteral("“185厘米”或“1.85米”")};
    static const Places second{{QStringLiteral("秒以下的部分")}, QStringLiteral("“75.12秒”或“1.15.12分”")};
    static const Places minute{{QStringLiteral("秒数"), QStringLiteral("秒以下的部分")},
                               QStringLiteral("“2.35.12分”或“155.12秒”")};
    static const Places hour{{QStringLiteral("分钟数"), QStringLiteral("秒数"), QStringLiteral("秒以下的部分")},
                             QStringLiteral("“1.05.30时”或“65.30分”")};
    static const Places kilogram{{QStringLiteral("克数")}, QStringLiteral("“5.25千克”")};
    static const Places none;
    return byUnit(unit, metre, centimetre, second, minute, hour, kilogram, none);
}

}  // namespace

// Compares by value, so leading zeros do not matter: "0059" is not above 59. Leaving the loop as
// soon as the limit is passed keeps a very long run of digits from overflowing.
bool partAbove(const QString &part, qint64 limit)
{
    qsizetype i = 0;
    while (i < part.size() && part[i] == QLatin1Char('0'))
        ++i;
    qint64 v = 0;
    for (; i < part.size() && part[i] >= QLatin1Char('0') && part[i] <= QLatin1Char('9'); ++i) {
        v = v * 10 + (part[i].unicode() - u'0');
        if (v > limit)
            return true;
    }
    return false;
}

// Entry i belongs to part i + 1, since the first part has no upper limit here. 米 gives 1000/10 - 1
// = 99 and 10/1 - 1 = 9; 时 gives 59, 59 and 999. A unit without weights gives an empty list.
std::vector<qint64> partLimits(const QString &unit)
{
    const std::vector<qint64> &weights = unitWeights(unit);
    std::vector<qint64> limits;
    // A place holds what stays below one of the place before it.
    for (std::size_t i = 1; i < weights.size(); ++i)
        limits.push_back(weights[i - 1] / weights[i] - 1);
    return limits;
}

QString unitHint(const QString &unit) { return placesOf(unit).hint; }

// Puts stored values on a scale ten times finer, so that two and three digits below the second
// compare correctly. Stored 75012 means 75.12 and becomes 750120; 75123 means 75.123 and becomes
// 750123. By the plain integers 75.123 would rank behind 75.13 (75013), but here 750123 is below
// 750130.
qint64 comparedValue(qint64 stored, const QString &unit)
{
    const qint64 belowSecond = stored % 1000;
    // Below 100 the digits under the second are hundredths and scale with the rest. Units outside
    // the time scale, and the empty unit, are simply multiplied, which keeps their order.
    if (stored <= 0 || belowSecond < 100 || !unitScale(unit).contains(QStringLiteral("秒")))
        return stored * 10;
    // With three digits the remainder is already in thousandths, so only the whole seconds are
    // multiplied.
    return (stored - belowSecond) * 10 + belowSecond;
}

QString resultForm(const QString &text, const QString &unit)
{
    if (text.isEmpty())
        return QString();
    const QString unreadable = QStringLiteral("0.00.00");
    QString stripped = text;
    // Minus signs are dropped before the check, so a number typed with one gets the form of the
    // number without it.
    stripped.remove(QLatin1Char('-'));
    const QStringList parts = stripped.split(QLatin1Char('.'));
    // An empty part, as in "5..3" or "5.", makes the text unreadable, so partsForm() gets only
    // digits from here.
    for (const QString &p : parts)
        if (p.isEmpty() || std::any_of(p.begin(), p.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
            return unreadable;
    if (parts[0].size() > 3 || parts.size() > 4)
        return unreadable;
    return partsForm(stripped, unit);
}

// Builds two readings side by side, because one digit after a point is ambiguous: "5.3" in 米 may
// mean "5.03" or "5.30". When they differ both are returned, with quotes in between that close the
// first and open the second, so the text fits inside one pair of quotes.
QString partsForm(const QString &number, const QString &unit)
{
    const QStringList parts = number.split(QLatin1Char('.'));
    const std::vector<qint64> limits = partLimits(unit);
    // Two digits hold up to 99: a place whose range is that or wider shows
    // a longer part by its first two characters, which always fit it.
    constexpr qint64 twoDigits = 99;
    QString f1 = parts[0], f2 = parts[0];
    const auto take = [&](qsizetype k, bool twoDigit) {
        QString part = parts[k];
        const std::size_t place = std::size_t(k - 1);
        // Narrow places are capped: "2.75" in 分 becomes "2.59". In 米 the first place goes up to
        // 99, so "5.531" is not capped but cut to "5.53" below.
        if (place < limits.size() && (!twoDigit || limits[place] < twoDigits) && partAbove(part, limits[place]))
            part = QString::number(limits[place]);
        f1 += QLatin1Char('.');
        f2 += QLatin1Char('.');
        if (part.isEmpty()) {
            f1 += twoDigit ? QStringLiteral("00") : QStringLiteral("0");
            f2 += twoDigit ? QStringLiteral("00") : QStringLiteral("0");
        } else if (twoDigit && part.size() == 1) {
            f1 += QLatin1Char('0') + part;
            f2 += part + QLatin1Char('0');
        } else {
            const QString shown = twoDigit ? part.left(2) : part;
            f1 += shown;
            f2 += shown;
        }
    };
    const qsizetype n = parts.size();
    if (unit == QStringLiteral("时") || unit == QStringLiteral("分")) {
        for (qsizetype k = 1; k < n; ++k)
            take(k, true);
    } else if (unit == QStringLiteral("秒")) {
        // s or s.ff only: a third part is dropped from the form, so the text
        // is refused with s.ff as its pattern.
        if (n > 1)
            take(1, true);
    } else if (unit == QStringLiteral("米")) {
        // The third part, with a limit of 9, is shown as it stands instead of being padded to two
        // digits.
        for (qsizetype k = 1; k < n; ++k)
            take(k, k != 2);
    } else if (unit == QStringLiteral("厘米") || unit == QStringLiteral("千克")) {
        if (n == 2)
            take(1, false);
    }
    // 个, 次 and any other unit: a whole count.
    return f1 == f2 ? f1 : f1 + QStringLiteral("”或者“") + f2;
}

// Reports the first part that exceeds its place. For "2.75.10" in 分 the limits are 59 and 999, so
// 75 is reported as 秒数. The first part is not checked, which is why "155.12" in 秒 passes; parts
// beyond the unit's places are ignored.
QString partProblem(const QString &number, const QString &unit)
{
    const std::vector<qint64> limits = partLimits(unit);
    const Places &places = placesOf(unit);
    const QStringList parts = number.split(QLatin1Char('.'));
    for (std::size_t i = 0; i < limits.size() && i + 1 < std::size_t(parts.size()); ++i) {
        const QString &part = parts[qsizetype(i + 1)];
        if (partAbove(part, limits[i]))
            return QStringLiteral("以“%1”为单位的成绩中，“%2”是%3，只能是0到%4，请写成%5。")
                .arg(unit, part, places.names.value(qsizetype(i)), QString::number(limits[i]), places.hint);
    }
    return QString();
}

namespace {

bool isValueChar(QChar c) { return (c >= u'0' && c <= u'9') || c == QLatin1Char('.'); }

// The full-width forms of ASCII (U+FF01 to U+FF5E) as their half-width
// characters: "１２．３４" is 12.34.
QString halfWidth(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(char16_t(c.unicode() - 0xFF01 + 0x21));
    return out;
}

const QString missingUnit = QStringLiteral("成绩缺少单位，单位应紧接在数值后面。");

UnitText refused(const QString &problem)
{
    UnitText t;
    t.form = UnitText::Form::Refused;
    t.problem = problem;
    return t;
}

}  // namespace

// Sorts a cell into a form: nothing, a word without digits, a bare number, a value with its unit,
// or a refusal with its message. A value may have one unit at the end ("75.12秒") or a unit after
// each part ("1分15秒12"). The second kind is rewritten into the dotted form of its first unit, so
// later steps see only one notation.
UnitText readUnitText(const QString &text, bool combined, const std::function<QString(const QString &)> &unitProblem)
{
    UnitText v;
    const QString cell = halfWidth(text);
    if (cell.isEmpty())
        return v;
    // Without a digit the whole cell is handed back as the unit, leaving its meaning to the
    // caller. This runs before the check of the first character, which would otherwise refuse such
    // words.
    if (std::none_of(cell.begin(), cell.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        v.form = UnitText::Form::NoNumber;
        v.unit = cell;
        return v;
    }
    if (!isValueChar(cell[0])) {
        if (cell[0] == QLatin1Char('-'))
            return refused(QStringLiteral("成绩不能是负数。"));
        return refused(QStringLiteral("成绩应以数字开头，数字前面不能有其他文字或符号。"));
    }
    // Runs of value characters, each with the word after it.
    QStringList numbers, words;
    // The first character is known to be a value character, so each round consumes at least one
    // and the loop ends. Both lists grow together; the last word is empty when the cell ends in a
    // number. "1分15秒12" gives 1, 15, 12 and 分, 秒, "".
    for (qsizetype i = 0; i < cell.size();) {
        qsizetype j = i;
        while (j < cell.size() && isValueChar(cell[j]))
            ++j;
        numbers << cell.mid(i, j - i);
        i = j;
        while (j < cell.size() && !isValueChar(cell[j]))
            ++j;
        words << cell.mid(i, j - i);
        i = j;
    }
    const QString &last = words.last();
    const QString combinedForm = QStringLiteral("全能比赛的成绩是得分，只能写成类似“345分”这样的格式。");
    if (numbers.size() == 1 && last.isEmpty()) {
        if (combined)
            return refused(combinedForm);
        v.form = UnitText::Form::Bare;
        v.number = numbers[0];
        return v;
    }
    // The caller decides which unit words are acceptable; without a function each word passes.
    const auto problemOf = [&](const QString &word) { return unitProblem ? unitProblem(word) : QString(); };
    bool hand = numbers.size() > 1;
    // All words but the last must belong to a scale. In "5千克3" 千克 does not, so the cell is taken
    // as one value and refused because nothing follows its last digit.
    for (qsizetype k = 0; hand && k + 1 < words.size(); ++k)
        hand = !unitScale(words[k]).isEmpty();
    if (!hand) {
        // One value with its unit word after its last digit or point.
        if (last.isEmpty() || last[0].isSpace())
            return refused(missingUnit);
        if (const QString problem = problemOf(last); !problem.isEmpty())
            return refused(problem);
        v.form = UnitText::Form::Value;
        v.number = cell.chopped(last.size());
        v.unit = last;
        return v;
    }
    QStringList units = words;
    if (last.isEmpty())
        units.removeLast();  // the last number is the next smaller part
    else if (last[0].isSpace())
        return refused(missingUnit);
    // Unit words are checked before the combined rule and the order of units, so an unacceptable
    // word is what the user hears about first.
    for (const QString &u : units)
        if (const QString problem = problemOf(u); !problem.isEmpty())
            return refused(problem);
    if (combined)
        return refused(combinedForm);
    const QStringList &scale = unitScale(units[0]);
    for (qsizetype k = 1; k < units.size(); ++k) {
        if (units[k] == units[k - 1])
            return refused(QStringLiteral("成绩中有两个单位“%1”，无法确定成绩。").arg(units[k]));
        // Units must step down one place at a time, since the joined number has no gap for a
        // skipped one: "1时5秒" would otherwise read as 1 hour 5 minutes. A word from outside the
        // scale has index -1 and is refused here too.
        if (scale.indexOf(units[k]) != scale.indexOf(units[k - 1]) + 1)
            return refused(QStringLiteral("成绩中的单位“%1”不能写在“%2”后面。").arg(units[k], units[k - 1]));
    }
    v.form = UnitText::Form::Value;
    // Joining yields the dotted form of the largest unit: "1分15秒12" becomes "1.15.12" with 分.
    v.number = numbers.join(QLatin1Char('.'));
    v.unit = units[0];
    return v;
}

}  // namespace kz::resultvalue

namespace Module1 {

using kz::resultvalue::unitWeights;

namespace {

constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();

bool isPartDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// One part: an optional sign and the digits after it. Sets tooBig when its
// magnitude leaves the qint32 range, so the arithmetic below cannot overflow.
qint64 readPart(const QString &part, bool &tooBig)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < part.size() && (part[i] == QLatin1Char('+') || part[i] == QLatin1Char('-'))) {
        negative = part[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    for (; i < part.size() && isPartDigit(part[i]); ++i) {
        v = v * 10 + (part[i].unicode() - u'0');
        // The largest magnitude let through is 2147483648. Even times the largest weight, 3600000,
        // that stays far inside qint64, so cjtoint() can sum four such parts without overflow.
        if (v > kMax32 + 1) {
            tooBig = true;
            return 0;
        }
    }
    return negative ? -v : v;
}

// x with at least two digits.
QString f2(qint64 x) { return QString::number(x).rightJustified(2, QLatin1Char('0')); }

// The display text of a positive value.
QString showPositive(qint64 v, const QString &unit)
{
    // For units with a weight of 1000 this is what lies below the whole. It is padded on the left
    // only: 75005 in 秒 shows as "75.05" and 75123 as "75.123".
    const qint64 f = v % 1000;
    if (unit == QStringLiteral("秒")) {
        const QString s = QString::number(v / 1000);
        return f == 0 ? s : s + QLatin1Char('.') + f2(f);
    }
    if (unit == QStringLiteral("分")) {
        const qint64 t = v / 1000;
        const qint64 m = t / 60, s = t % 60;
        if (s == 0 && f == 0)
            return QString::number(m);
        // The seconds are written even when 0 if something follows, since parts are known by
        // position alone: 60012 shows as "1.00.12", whereas "1.12" would read back as 1 minute 12
        // seconds.
        QString out = QString::number(m) + QLatin1Char('.') + f2(s);
        if (f > 0)
            out += QLatin1Char('.') + f2(f);
        return out;
    }
    if (unit == QStringLiteral("时")) {
        const qint64 t = v / 1000;
        const qint64 h = t / 3600, m = (t % 3600) / 60, s = t % 60;
        if (m == 0 && s == 0 && f == 0)
            return QString::number(h);
        QString out = QString::number(h) + QLatin1Char('.') + f2(m);
        if (s > 0 || f > 0)
            out += QLatin1Char('.') + f2(s);
        if (f > 0)
            out += QLatin1Char('.') + f2(f);
        return out;
    }
    if (unit == QStringLiteral("米")) {
        // 5310 splits into 5, 31 and 0 and shows as "5.31"; the last part appears only when it is
        // not 0.
        const qint64 a = v / 1000, c = (v % 1000) / 10, d = v % 10;
        if (c == 0 && d == 0)
            return QString::number(a);
        QString out = QString::number(a) + QLatin1Char('.') + f2(c);
        if (d > 0)
            out += QLatin1Char('.') + f2(d);
        return out;
    }
    if (unit == QStringLiteral("厘米")) {
        const qint64 a = v / 10, d = v % 10;
        return d == 0 ? QString::number(a) : QString::number(a) + QLatin1Char('.') + f2(d);
    }
    if (unit == QStringLiteral("千克")) {
        const qint64 a = v / 1000;
        return f == 0 ? QString::number(a) : QString::number(a) + QLatin1Char('.') + f2(f);
    }
    return QString::number(v);
}

}  // namespace

// Weighs the dotted parts and adds them up: "2.35.12" in 分 is 120000 + 35000 + 12 = 155012.
// Missing parts count as 0 and parts beyond the unit's weights are ignored. Ranges are not checked
// here, so strtocj() calls partProblem() first.
qint32 cjtoint(const QString &text, const QString &unit, kz::Problems &problems)
{
    if (text.isEmpty())
        return 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    const std::vector<qint64> &weights = unitWeights(unit);
    bool tooBig = false;
    qint64 total = 0;
    if (!weights.empty()) {
        for (std::size_t i = 0; i < weights.size() && i < std::size_t(parts.size()); ++i)
            total += readPart(parts[qsizetype(i)], tooBig) * weights[i];
    } else {
        // Units without weights keep the first part only, so "7.9" gives 7. The note about it is
        // added except for 个 and 次.
        if (unit != QStringLiteral("个") && unit != QStringLiteral("次") &&
            text.contains(QLatin1Char('.')))
            problems << QStringLiteral("数据非法,自动取整!");
        total = readPart(parts[0], tooBig);
    }
    // A value that is negative or too large gives 0, the same as an empty text, so a caller cannot
    // tell them apart by the result.
    if (tooBig || total < 0 || total > kMax32)
        return 0;
    return static_cast<qint32>(total);
}

// The value 0 stands for no result and shows as empty text, matching cjtoint(), which reads empty
// text as 0. A negative value is widened before its sign is turned, because the lowest qint32 has
// no positive counterpart in 32 bits.
QString inttocj(qint32 value, const QString &unit)
{
    if (value == 0)
        return QString();
    // A negative value is never stored; it is shown so that damage stays visible.
    if (value < 0)
        return QLatin1Char('-') + showPositive(-qint64(value), unit);
    return showPositive(value, unit);
}

qint32 strtocj(QString &text, qint16 kind, kz::Problems &problems)
{
    using kz::resultvalue::UnitText;
    text.remove(QLatin1Char(' '));
    // Kind 3 selects the combined-event rules. Forms other than a value with a unit return 0, and
    // the refusal's own message is not added to problems.
    const UnitText read = kz::resultvalue::readUnitText(text, kind == 3);
    if (read.form != UnitText::Form::Value)
        return 0;
    QString number = read.number;
    // ".5" becomes "0.5" and "5." becomes "5", so that splitting at the points leaves no empty
    // part at either end.
    if (number.startsWith(QLatin1Char('.')))
        number.prepend(QLatin1Char('0'));
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    if (kind == 3) {
        if (!isNumericText(number))
            return 0;  // more than one point
        // Points are rounded with halves to even, so 345.5 gives 346 and 344.5 gives 344; a value
        // beyond qint32 gives 0.
        return roundEven32(numericValue(number)).value_or(0);
    }
    // This has to come before cjtoint(), which would weigh "2.75" in 分 as 2 minutes 75 seconds and
    // return 195000 without complaint.
    if (const QString problem = kz::resultvalue::partProblem(number, read.unit); !problem.isEmpty()) {
        problems << problem;
        return 0;
    }
    return cjtoint(number, read.unit, problems);
}

}  // namespace Module1
