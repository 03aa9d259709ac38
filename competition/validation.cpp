/*
 * Cleans typed results, checks them and compares them with a record. The text functions work on
 * what the user typed, whereas recordFlag() works on the stored integers, converted to a common
 * scale for the unit.
 */
#include "competition/validation.h"

#include "core/resultvalue.h"

namespace kz::competition {

QString normaliseResult(const QString &text)
{
    // Blanks only: a tab, a full-width or a no-break space is no empty box
    // and is refused by the check, not stored as "no result".
    qsizetype first = 0, end = text.size();
    while (first < end && text[first] == QLatin1Char(' '))
        ++first;
    while (end > first && text[end - 1] == QLatin1Char(' '))
        --end;
    QString t = text.mid(first, end - first);
    const QString dot = QStringLiteral(".");
    // Two apostrophes count as one separator, so "1''5" becomes "1.5"; a single apostrophe is left
    // for the form check to judge.
    for (const QString &from : {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("''"), QStringLiteral("`"),
                                QStringLiteral("\""), QStringLiteral("，"), QStringLiteral("。"), QStringLiteral("‘")})
        t.replace(from, dot);
    return t;
}

QString validResultForm(const QString &text, const QString &unit) { return kz::resultvalue::resultForm(text, unit); }

bool beyondStoredRange(const QString &text, qint32 value)
{
    if (value != 0)
        return false;
    // "0.00" has no digit from 1 to 9 and is a genuine zero, so it returns false.
    for (const QChar c : text)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    return false;
}

int recordFlag(qint32 value, qint64 record, const QString &unit, int sortDirection)
{
    if (value == 0)
        return 0;
    const qint64 v = kz::resultvalue::comparedValue(value, unit);
    const qint64 r = kz::resultvalue::comparedValue(record, unit);
    if (v == r)
        return 1;
    // Every direction other than 1 counts higher as better. With direction 1, 950 against a record
    // of 980 gives 2, provided the conversion keeps their order.
    const bool better = sortDirection == 1 ? v < r : v > r;
    return better ? 2 : 0;
}

}  // namespace kz::competition
