#pragma once
// Shared bits of the wizard tests: a fresh program folder with the shipped
// data file, rows read back as "a|b|c" texts, and a stand-in for the web
// registration server's local socket.

#include "desktop/globals.h"
#include "meetfixture.h"
#include "platform/db/db.h"
#include "testenv.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QStringList>
#include <QThread>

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

// A local-socket server on its own thread standing in for the web
// registration server: it records the lines it receives and, like the real
// one, closes the connection when told to quit.
class FakeWebServer {
public:
    explicit FakeWebServer(const QString &name)
    {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, name] {
                server_ = new QLocalServer(&context_);
                QObject::connect(server_, &QLocalServer::newConnection, server_, [this] { accept(); });
                QLocalServer::removeServer(name);
                listening_ = server_->listen(name);
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakeWebServer()
    {
        QMetaObject::invokeMethod(&context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    FakeWebServer(const FakeWebServer &) = delete;
    FakeWebServer &operator=(const FakeWebServer &) = delete;

    bool listening() const { return listening_; }
    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }

private:
    void accept()
    {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] {
                while (s->canReadLine()) {
                    const QString line = QString::fromUtf8(s->readLine());
                    {
                        QMutexLocker lock(&mutex_);
                        lines_ << line;
                    }
                    if (line == QStringLiteral("1146\n"))
                        s->disconnectFromServer();
                }
            });
        }
    }

    QThread thread_;
    QObject context_;
    QLocalServer *server_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
    bool listening_ = false;
};

}  // namespace wiztest
