#include "core/resultvalue.h"

#include "core/numtext.h"

#include <QStringList>

#include <limits>
#include <vector>

namespace Module1 {

namespace {

constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();

bool isPartDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The weights of the dotted parts, from the left; empty for the count units.
const std::vector<qint64> &weightsOf(const QString &unit)
{
    static const std::vector<qint64> metre{1000, 10, 1};
    static const std::vector<qint64> centimetre{10, 1};
    static const std::vector<qint64> second{1000, 1};
    static const std::vector<qint64> minute{60000, 1000, 1};
    static const std::vector<qint64> hour{3600000, 60000, 1000, 1};
    static const std::vector<qint64> kilogram{1000, 1};
    static const std::vector<qint64> none;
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

qint32 cjtoint(const QString &text, const QString &unit, kz::Problems &problems)
{
    if (text.isEmpty())
        return 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    const std::vector<qint64> &weights = weightsOf(unit);
    bool tooBig = false;
    qint64 total = 0;
    if (!weights.empty()) {
        for (std::size_t i = 0; i < weights.size() && i < std::size_t(parts.size()); ++i)
            total += readPart(parts[qsizetype(i)], tooBig) * weights[i];
    } else {
        if (unit != QStringLiteral("个") && unit != QStringLiteral("次") &&
            text.contains(QLatin1Char('.')))
            problems << QStringLiteral("数据非法,自动取整!");
        total = readPart(parts[0], tooBig);
    }
    if (tooBig || total < 0 || total > kMax32)
        return 0;
    return static_cast<qint32>(total);
}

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
    text.remove(QLatin1Char(' '));
    if (text.isEmpty() || isNumericText(text))
        return 0;
    if (!isPartDigit(text[0]) && text[0] != QLatin1Char('.'))
        return 0;
    qsizetype lead = 0;
    while (lead < text.size() && (isPartDigit(text[lead]) || text[lead] == QLatin1Char('.')))
        ++lead;
    QString number = text.left(lead);
    const QString unit = text.mid(lead);
    if (unit.isEmpty())
        return 0;
    if (number.startsWith(QLatin1Char('.')))
        number.prepend(QLatin1Char('0'));
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    if (kind == 3) {
        if (!isNumericText(number))
            return 0;  // more than one point
        return roundEven32(numericValue(number)).value_or(0);
    }
    return cjtoint(number, unit, problems);
}

}  // namespace Module1
