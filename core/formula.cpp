/*
 * Accepts a scoring formula by cutting it at "*", then "^", then "-", and judging each piece as a
 * number or a letter; the caller's string loses its blanks even when the formula is refused.
 */
#include "core/formula.h"

#include "core/numtext.h"

#include <QStringList>

namespace Module1 {

bool checkgongshi(QString &formula)
{
    formula.remove(QLatin1Char(' '));
    if (formula.isEmpty())
        return false;
    const QStringList product = formula.split(QLatin1Char('*'));
    if (product.size() != 2)
        return false;
    const QStringList power = product[1].split(QLatin1Char('^'));
    if (power.size() != 2)
        return false;
    const QString &bracket = power[0];
    if (bracket.size() < 2 || !bracket.startsWith(QLatin1Char('(')) ||
        !bracket.endsWith(QLatin1Char(')')))
        return false;
    // A signed number inside the brackets is refused: "-5-T" splits into three pieces, while
    // "20-T" gives two.
    const QStringList operands = bracket.mid(1, bracket.size() - 2).split(QLatin1Char('-'));
    if (operands.size() != 2)
        return false;
    if (!isNumericText(product[0]))
        return false;
    const bool leftNumber = isNumericText(operands[0]);
    // Equal answers mean two numbers or none; exactly one side must be a number.
    if (leftNumber == isNumericText(operands[1]))
        return false;
    if (!isNumericText(power[1]))
        return false;
    const QString &letter = leftNumber ? operands[1] : operands[0];
    return letter == QLatin1String("T") || letter == QLatin1String("D") ||
           letter == QLatin1String("d") || letter == QLatin1String("A");
}

}  // namespace Module1
