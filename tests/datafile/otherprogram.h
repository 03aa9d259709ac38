#pragma once
// The web registration server as the data file sees it: a program with its
// own connections to the data file, that has committed a meet to the log
// which SQLite cannot fold into the file yet (one of its readers still looks
// at the older state), and whose manager window listens on the socket,
// answers whose it is and, told to quit, lets the file go.

#include "platform/db/db.h"
#include "platform/ipc/webserver.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/stat.h>

namespace kz::test {

class OtherProgram {
public:
    enum class Manager {
        Answers,  // listens, names the data file's folder as the one it serves, quits when told
        Older,    // listens and quits when told, but leaves "folder" unanswered
        None,     // does not listen
    };
    OtherProgram(const QString &dataFile, const QString &meetName, Manager manager = Manager::Answers)
        : dataFile_(dataFile), wait_([this](int) { serve(); })
    {
        inode_ = inodeOf(dataFile);
        reader_ = kz::db::Database::open(dataFile);
        reader_->query(QStringLiteral("BEGIN"));
        reader_->query(QStringLiteral("SELECT count(*) FROM DAKZ7"));
        writer_ = kz::db::Database::open(dataFile);
        writer_->query(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        writer_->exec(QStringLiteral("INSERT INTO DAKZ7(KZ20, KZ22, KZ23) VALUES(900, ?, 0)"), {meetName});
        if (manager != Manager::None) {
            if (manager == Manager::Answers)
                serves_ = QFileInfo(dataFile).absolutePath();
            QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { accept(); });
            QLocalServer::removeServer(kz::ipc::webServerName());
            server_.listen(kz::ipc::webServerName());
        }
    }

    bool holdsFile() const { return writer_.has_value(); }
    // The lines the manager window was sent.
    const QStringList &lines() const { return lines_; }
    // Whether the data file was still the one it has open, with its log,
    // when it was told to quit (set only when it was told).
    std::optional<bool> fileUntouchedAtQuit() const { return untouched_; }
    // The meet it wrote, read through its own connection.
    QString itsMeet() const
    {
        return writer_->query(QStringLiteral("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = 900")).scalar().toText();
    }

    void quit()
    {
        reader_.reset();
        writer_.reset();
        server_.close();
    }

private:
    static ino_t inodeOf(const QString &path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // The asking for its folder comes while the asker runs the event loop.
    void accept()
    {
        while (QLocalSocket *s = server_.nextPendingConnection()) {
            latest_ = s;
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { read(s); });
            read(s);
        }
    }

    void read(QLocalSocket *s)
    {
        while (s->canReadLine()) {
            const QString line = QString::fromUtf8(s->readLine());
            lines_ << line;
            if (line == QLatin1String("folder\n") && !serves_.isEmpty()) {
                s->write(serves_.toUtf8() + '\n');
                s->flush();
            } else if (line == QLatin1String("1146\n")) {
                untouched_ = inodeOf(dataFile_) == inode_ && QFile::exists(dataFile_ + QStringLiteral("-wal"));
                quit();
                s->disconnectFromServer();
                return;
            }
        }
    }

    // Runs as the pause after the quit line: the line is there to read.
    void serve()
    {
        if (!server_.isListening())
            return;
        // accept() takes the connection as it comes (so none is left pending).
        const QLocalSocket *before = latest_;
        server_.waitForNewConnection(1000);
        if (!latest_ || latest_ == before)
            return;
        if (server_.isListening() && !latest_->canReadLine())
            latest_->waitForReadyRead(1000);
        read(latest_);
    }

    QString dataFile_;
    QString serves_;  // empty: says nothing to "folder"
    ino_t inode_ = 0;
    std::optional<kz::db::Database> reader_, writer_;
    QLocalServer server_;
    QPointer<QLocalSocket> latest_;
    QStringList lines_;
    std::optional<bool> untouched_;
    kz::ipc::ScopedWait wait_;
};

}  // namespace kz::test
