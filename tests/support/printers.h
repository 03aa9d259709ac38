/*
 * Prints strings in quotes and lists in braces, so empty strings and the borders between items
 * show; GoogleTest finds PrintTo by its name.
 */
#pragma once
// How failing test expectations print our value types.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            *os << ", ";
        PrintTo(list[i], os);
    }
    *os << '}';
}
