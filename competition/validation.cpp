#include "competition/validation.h"

#include <QStringList>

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
    for (const QString &from : {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("''"), QStringLiteral("`"),
                                QStringLiteral("\""), QStringLiteral("，"), QStringLiteral("。"), QStringLiteral("‘")})
        t.replace(from, dot);
    return t;
}

namespace {

bool allDigits(const QString &part)
{
    if (part.isEmpty())
        return false;
    for (const QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Compared by value whatever the length: "0005" is 5, "40000" is above 59.
bool above(const QString &digits, int limit)
{
    QString t = digits;
    while (t.size() > 1 && t.front() == QLatin1Char('0'))
        t.remove(0, 1);
    return t.size() > 6 || t.toInt() > limit;
}

struct Forms {
    QString f1, f2;
    void twoDigit(const QString &part)
    {
        f1 += QLatin1Char('.');
        f2 += QLatin1Char('.');
        if (part.size() == 1) {
            f1 += QLatin1Char('0') + part;
            f2 += part + QLatin1Char('0');
        } else {
            f1 += part.left(2);
            f2 += part.left(2);
        }
    }
    void asTyped(const QString &part)
    {
        f1 += QLatin1Char('.') + part;
        f2 += QLatin1Char('.') + part;
    }
};

}  // namespace

QString validResultForm(const QString &text, const QString &unit)
{
    if (text.isEmpty())
        return QString();
    const QString unreadable = QStringLiteral("0.00.00");
    QString stripped = text;
    stripped.remove(QLatin1Char('-'));
    QStringList parts = stripped.split(QLatin1Char('.'));
    for (const QString &p : parts)
        if (!allDigits(p))
            return unreadable;
    if (parts[0].size() > 3 || parts.size() > 4)
        return unreadable;

    const auto cap = [&parts](int from, int to, int limit, const QString &replacement) {
        for (int k = from; k <= to && k < parts.size(); ++k)
            if (above(parts[k], limit))
                parts[k] = replacement;
    };
    Forms f;
    const int n = int(parts.size());
    if (unit == QStringLiteral("时")) {
        // Minutes and seconds stop at 59; hundredths at 99.
        cap(1, 2, 59, QStringLiteral("59"));
        cap(3, 3, 99, QStringLiteral("99"));
        for (int k = 1; k < n; ++k)
            f.twoDigit(parts[k]);
    } else if (unit == QStringLiteral("分")) {
        cap(1, 1, 59, QStringLiteral("59"));
        for (int k = 1; k < n; ++k)
            f.twoDigit(parts[k]);
    } else if (unit == QStringLiteral("秒")) {
        // s or s.ff only: a third part is dropped from the form, so the
        // text is refused with s.ff as its pattern.
        if (n > 1)
            f.twoDigit(parts[1]);
    } else if (unit == QStringLiteral("米")) {
        cap(2, 2, 9, QStringLiteral("9"));
        for (int k = 1; k < n; ++k) {
            if (k == 2)
                f.asTyped(parts[k]);
            else
                f.twoDigit(parts[k]);
        }
    } else if (unit == QStringLiteral("厘米") || unit == QStringLiteral("千克")) {
        const bool cm = unit == QStringLiteral("厘米");
        if (n == 2) {
            cap(1, 1, cm ? 9 : 999, cm ? QStringLiteral("9") : QStringLiteral("999"));
            f.asTyped(parts[1]);
        }
    }
    // 个, 次 and any other unit: a whole count.
    const QString f1 = parts[0] + f.f1;
    const QString f2 = parts[0] + f.f2;
    if (f1 == f2)
        return f1;
    return f1 + QStringLiteral("”或者“") + f2;
}

bool beyondStoredRange(const QString &text, qint32 value)
{
    if (value != 0)
        return false;
    for (const QChar c : text)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    return false;
}

int recordFlag(qint32 value, qint64 record, int sortDirection)
{
    if (value == 0)
        return 0;
    if (value == record)
        return 1;
    const bool better = sortDirection == 1 ? value < record : value > record;
    return better ? 2 : 0;
}

}  // namespace kz::competition
