#pragma once
// A stand-in for the web registration server's local socket, for the tests
// of the windows that find, stop or follow the server.

#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

namespace kz::test {

// A local-socket server on its own thread standing in for the web
// registration server: it records the lines it receives and, like the real
// one, stops listening and closes the connection when told to quit. Given
// the program folder it serves, it answers "folder" with it as the real one
// does; without, it stands for an older server that leaves the line
// unanswered.
class FakeWebServer {
public:
    explicit FakeWebServer(const QString &name, const QString &serves = {}) : serves_(serves)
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
                    if (line == QStringLiteral("1146\n")) {
                        server_->close();
                        s->disconnectFromServer();
                    } else if (line == QStringLiteral("folder\n") && !serves_.isEmpty()) {
                        s->write(serves_.toUtf8() + '\n');
                    }
                }
            });
        }
    }

    const QString serves_;
    QThread thread_;
    QObject context_;
    QLocalServer *server_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
    bool listening_ = false;
};

}  // namespace kz::test
