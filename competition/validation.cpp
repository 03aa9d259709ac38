#include "competition/validation.h"

#include "core/resultvalue.h"

#include <QStringList>

#include <vector>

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

    // Each part after the first stops at its place's range, as core's value
    // reader defines it (the seconds of 分 at 59, the millimetres at 9).
    const std::vector<qint64> limits = kz::resultvalue::partLimits(unit);
    for (std::size_t k = 1; k < std::size_t(parts.size()) && k <= limits.size(); ++k)
        if (kz::resultvalue::partAbove(parts[qsizetype(k)], limits[k - 1]))
            parts[qsizetype(k)] = QString::number(limits[k - 1]);
    Forms f;
    const int n = int(parts.size());
    if (unit == QStringLiteral("时") || unit == QStringLiteral("分")) {
        for (int k = 1; k < n; ++k)
            f.twoDigit(parts[k]);
    } else if (unit == QStringLiteral("秒")) {
        // s or s.ff only: a third part is dropped from the form, so the
        // text is refused with s.ff as its pattern.
        if (n > 1)
            f.twoDigit(parts[1]);
    } else if (unit == QStringLiteral("米")) {
        // Millimetres stand as typed, within their range.
        for (int k = 1; k < n; ++k) {
            if (k == 2)
                f.asTyped(parts[k]);
            else
                f.twoDigit(parts[k]);
        }
    } else if (unit == QStringLiteral("厘米") || unit == QStringLiteral("千克")) {
        if (n == 2)
            f.asTyped(parts[1]);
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
