#pragma once
// Small text rules shared by the settings pages and the add-grade frame.
// A "blank" is the ASCII space only, as everywhere in the program; lengths
// count characters (code points), so a Chinese name of 8 characters fits 8.

#include <QString>

namespace kz::settings {

// The text without any blank.
inline QString noBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// The text without blanks at either end (other white space stays).
inline QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == QLatin1Char(' '))
        ++from;
    while (to > from && text[to - 1] == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

inline int charCount(const QString &text)
{
    return static_cast<int>(text.toUcs4().size());
}

// The first n characters of text.
inline QString leftChars(const QString &text, int n)
{
    const QList<uint> ucs = text.toUcs4();
    if (ucs.size() <= n)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs.constData()), n);
}

}  // namespace kz::settings
