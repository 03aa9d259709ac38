/*
 * Turns a stored integer result into points without keeping any state. formulaPoints takes the
 * formula text apart at '*', '^' and '-', lets letterValue decode the result for the letter it
 * finds, and rounds the computed value; a text that does not fit the shape ends in 0.
 */
#include "core/combinedpoints.h"

#include "core/numtext.h"
#include "core/resultvalue.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace kz::combined {

namespace {

// The longest leading part of text that forms a decimal number ("4.56.03"
// reads 4.56); 0 when there is none.
double leadingNumber(const QString &text)
{
    int end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    const int digitsFrom = end;
    // isDigit also accepts digits of other scripts, so the test below 128 keeps the run to ASCII.
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    int digits = end - digitsFrom;
    if (end < text.size() && text[end] == u'.') {
        int frac = end + 1;
        while (frac < text.size() && text[frac].isDigit() && text[frac].unicode() < 128)
            ++frac;
        // A point needs a digit on at least one side: "5." and ".5" are taken, while "." leaves
        // digits at 0.
        if (frac - end - 1 > 0 || digits > 0) {
            digits += frac - end - 1;
            end = frac;
        }
    }
    if (digits == 0)
        return 0;
    return text.left(end).toDouble();
}

}  // namespace

float letterValue(const QString &letter, qint32 value)
{
    if (letter == u"d")
        return static_cast<float>(leadingNumber(Module1::inttocj(value, QStringLiteral("厘米"))));
    if (letter == u"D")
        return static_cast<float>(leadingNumber(Module1::inttocj(value, QStringLiteral("米"))));
    if (letter == u"T")
        return static_cast<float>(leadingNumber(Module1::inttocj(value, QStringLiteral("秒"))));
    return static_cast<float>(value);
}

qint32 formulaPoints(const QString &formula, qint32 value, const QString &unit)
{
    if (formula.isEmpty()) {
        const QString shown = Module1::inttocj(value, unit);
        if (!Module1::isNumericText(shown))
            return 0;
        return Module1::roundEven32(Module1::numericValue(shown)).value_or(0);
    }
    const QStringList product = formula.split(u'*');
    if (product.size() < 2)
        return 0;
    const QStringList power = product[1].split(u'^');
    if (power.size() < 2)
        return 0;
    QString bracket = power[0];
    // Worked through for 2*(10-X)^2 and value 7: product is "2" and "(10-X)^2", power is "(10-X)"
    // and "2", operands are "10" and "X". X takes the raw 7, the difference is 3, and 2 * 3^2
    // gives 18.
    bracket.remove(u'(').remove(u')');
    const QStringList operands = bracket.split(u'-');
    if (operands.size() < 2)
        return 0;
    if (!Module1::isNumericText(product[0]) || !Module1::isNumericText(power[1]))
        return 0;
    const float a = static_cast<float>(Module1::numericValue(product[0]));
    const float c = static_cast<float>(Module1::numericValue(power[1]));
    double difference = 0;
    // The side the number stands on sets the direction: number first rewards smaller results,
    // letter first rewards larger ones.
    if (Module1::isNumericText(operands[0])) {
        const float b = static_cast<float>(Module1::numericValue(operands[0]));
        difference = static_cast<double>(b) - static_cast<double>(letterValue(operands[1], value));
    } else {
        if (!Module1::isNumericText(operands[1]))
            return 0;
        const float b = static_cast<float>(Module1::numericValue(operands[1]));
        difference = static_cast<double>(letterValue(operands[0], value)) - static_cast<double>(b);
    }
    // Tested before the power is taken, since pow of a negative base with a fractional exponent is
    // NaN.
    if (static_cast<float>(difference) < 0 || difference == 0)
        return 0;
    // The factor, the exponent and both operands have passed through float; reading them as double
    // instead could move a value near a half to other points.
    const double points = static_cast<double>(a) * std::pow(difference, static_cast<double>(c));
    if (!std::isfinite(points))
        return 0;
    return Module1::roundEven32(points).value_or(0);
}

}  // namespace kz::combined
