#pragma once
// Shared bits of the wizard tests: a fresh program folder with the shipped
// data file, rows read back as "a|b|c" texts, and the stand-in for the web
// registration server's local socket.

#include "desktop/globals.h"
#include "fakewebserver.h"
#include "meetfixture.h"
#include "platform/db/db.h"
#include "testenv.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace wiztest {

// Every row of a query, columns joined by "|" (Null shows as "∅").
inline QStringList rows(const QString &sql, const kz::db::Params &params = {})
{
    QStringList out;
    const auto r = Module1::db().query(sql, params);
    for (const auto row : r) {
        QStringList cols;
        for (int c = 0; c < row.columnCount(); ++c)
            cols << (row.at(c).isNull() ? QStringLiteral("∅") : row.at(c).toText());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

inline qint64 count(const QString &table)
{
    return Module1::db().query(QStringLiteral("SELECT count(*) FROM ") + table).scalar().toInt();
}

// Two grade groups with grades, a third without any.
inline void addCatalogue()
{
    kz::test::addGradeGroups({
        kz::test::GroupSetup(QStringLiteral("小学"),
                            {{QStringLiteral("五年级"), QStringLiteral("五"), 2},
                             {QStringLiteral("六年级"), QStringLiteral("六"), 1}}),
        kz::test::GroupSetup(QStringLiteral("初中"), {{QStringLiteral("初一"), QStringLiteral("初一"), 3}}),
        kz::test::GroupSetup(QStringLiteral("高中")),
    });
}

using DataFileTest = kz::test::DataFileTest;

using FakeWebServer = kz::test::FakeWebServer;

}  // namespace wiztest
