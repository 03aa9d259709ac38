#include "platform/ipc/handoff.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace kz::ipc {

namespace {

// The frames. Sender: the magic, then the job as length and UTF-8 bytes.
// Receiver: Taken; any number of Progress, each with its words; last
// Finished, the code, the message and the log (texts each a length and UTF-8
// bytes).
constexpr quint32 jobMagic = 0x4B5A564Au;  // "KZVJ"
constexpr quint8 takenFrame = 1;
constexpr quint8 finishedFrame = 2;
constexpr quint8 progressFrame = 3;
constexpr quint32 maxJobBytes = 64u << 20;

QByteArray text(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    QByteArray out;
    QDataStream(&out, QIODevice::WriteOnly) << quint32(utf8.size());
    return out + utf8;
}

// Takes a length-prefixed text from the front of buffer; false while it is
// not all there.
bool takeText(QByteArray &buffer, qsizetype &at, QString &out)
{
    if (buffer.size() - at < 4)
        return false;
    quint32 length = 0;
    QDataStream(buffer.mid(at, 4)) >> length;
    if (buffer.size() - at - 4 < qsizetype(length))
        return false;
    out = QString::fromUtf8(buffer.mid(at + 4, length));
    at += 4 + length;
    return true;
}

// The credentials of a connected local socket's peer; nothing when unknown.
std::optional<ucred> peerOf(qintptr socketDescriptor)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return std::nullopt;
    return cred;
}

// Whether the peer of a connected local socket runs as our own user.
bool peerIsUs(qintptr socketDescriptor)
{
    const std::optional<ucred> cred = peerOf(socketDescriptor);
    return cred && cred->uid == ::geteuid();
}

}  // namespace

struct JobReceiver::Connection {
    QLocalSocket *socket = nullptr;  // owned by the server's object tree until dropped
    QByteArray buffer;
    enum class State { Waiting, Taken, Finished } state = State::Waiting;
    qint64 pid = 0;  // the sender's
};

JobReceiver::JobReceiver(Received received, Gone gone)
    : server_(std::make_unique<QLocalServer>()), received_(std::move(received)), gone_(std::move(gone))
{
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] { accept(); });
}

JobReceiver::~JobReceiver()
{
    for (auto &[id, c] : connections_) {
        c->socket->disconnect();  // no calls back into a receiver going away
        c->socket->abort();
    }
    connections_.clear();
    server_->close();
}

bool JobReceiver::listen(const QString &path)
{
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    return server_->listen(path);
}

void JobReceiver::close()
{
    server_->close();
    // Who has not handed over a job yet hands it to the next receiver.
    std::vector<quint64> waiting;
    for (const auto &[id, c] : connections_)
        if (c->state == Connection::State::Waiting)
            waiting.push_back(id);
    for (const quint64 id : waiting)
        drop(id);
}

void JobReceiver::accept()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        const std::optional<ucred> peer = peerOf(socket->socketDescriptor());
        if (!peer || peer->uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const quint64 id = ++next_;
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        c->pid = peer->pid;
        connections_[id] = std::move(c);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, id] { readFrom(id); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, id] {
            const auto it = connections_.find(id);
            if (it == connections_.end())
                return;
            const bool taken = it->second->state == Connection::State::Taken;
            drop(id);
            if (taken)
                gone_(id);
        });
        readFrom(id);
    }
}

void JobReceiver::readFrom(quint64 id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end() || it->second->state != Connection::State::Waiting)
        return;
    Connection &c = *it->second;
    c.buffer += c.socket->readAll();
    if (c.buffer.size() < 8)
        return;
    quint32 magic = 0, length = 0;
    QDataStream head(c.buffer.left(8));
    head >> magic >> length;
    if (magic != jobMagic || length > maxJobBytes) {
        drop(id);
        return;
    }
    if (c.buffer.size() < 8 + qsizetype(length))
        return;
    const QString job = QString::fromUtf8(c.buffer.mid(8, length));
    c.buffer.clear();
    c.state = Connection::State::Taken;
    c.socket->write(QByteArray(1, char(takenFrame)));
    c.socket->flush();
    received_(id, job);
}

qint64 JobReceiver::senderPid(quint64 id) const
{
    const auto it = connections_.find(id);
    return it == connections_.end() ? 0 : it->second->pid;
}

void JobReceiver::progress(quint64 id, const QString &standing)
{
    const auto it = connections_.find(id);
    if (it == connections_.end() || it->second->state != Connection::State::Taken)
        return;
    QLocalSocket *socket = it->second->socket;
    socket->write(QByteArray(1, char(progressFrame)) + text(standing));
    // In the socket, not in our buffer: a kill right after does not lose it.
    while (socket->bytesToWrite() > 0 && socket->state() == QLocalSocket::ConnectedState)
        if (!socket->waitForBytesWritten(1000))
            break;
}

void JobReceiver::finish(quint64 id, int code, const QString &message, const QString &log)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QByteArray frame(1, char(finishedFrame));
    QDataStream(&frame, QIODevice::Append) << qint32(code);
    frame += text(message) + text(log);
    QLocalSocket *socket = it->second->socket;
    it->second->state = Connection::State::Finished;  // its going away is no loss now
    socket->write(frame);
    socket->flush();
    socket->disconnectFromServer();  // after what is written has gone
}

void JobReceiver::drop(quint64 id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QLocalSocket *socket = it->second->socket;
    connections_.erase(it);
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

HandOver handOver(const QString &path, const QString &job, int takenTimeoutMs,
                  const std::function<void(const QString &standing)> &heard)
{
    HandOver r;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000) || !peerIsUs(socket.socketDescriptor()))
        return r;  // NotTaken
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << jobMagic;
    frame += text(job);
    socket.write(frame);
    socket.flush();

    QByteArray buffer;
    // What came within ms; also what came with the receiver's going away.
    const auto more = [&](int ms) {
        if (!socket.bytesAvailable())
            socket.waitForReadyRead(ms);
        const QByteArray got = socket.readAll();
        buffer += got;
        return !got.isEmpty();
    };
    while (buffer.isEmpty()) {
        if (!more(takenTimeoutMs)) {
            socket.abort();  // a receiver that does not answer has not taken it
            return r;
        }
    }
    if (quint8(buffer[0]) != takenFrame)
        return r;
    buffer.remove(0, 1);
    r.status = HandOver::Status::Lost;
    for (;;) {
        // The whole frames in, in order; a part of one waits for the rest.
        while (!buffer.isEmpty()) {
            const quint8 kind = quint8(buffer[0]);
            qsizetype at = 1;
            if (kind == progressFrame) {
                QString standing;
                if (!takeText(buffer, at, standing))
                    break;
                r.progress = standing;
                buffer.remove(0, at);
                if (heard)
                    heard(standing);
                continue;
            }
            if (kind != finishedFrame)
                return r;  // not a frame of ours
            if (buffer.size() < 5)
                break;
            qint32 code = 0;
            QDataStream(buffer.mid(1, 4)) >> code;
            at = 5;
            QString message, log;
            if (!takeText(buffer, at, message) || !takeText(buffer, at, log))
                break;
            r.status = HandOver::Status::Finished;
            r.code = code;
            r.message = message;
            r.log = log;
            return r;
        }
        // The job may take long; only its receiver's going away ends the wait.
        if (socket.state() != QLocalSocket::ConnectedState && !socket.bytesAvailable())
            return r;
        if (!more(-1) && socket.state() != QLocalSocket::ConnectedState)
            return r;
    }
}

}  // namespace kz::ipc
