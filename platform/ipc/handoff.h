#pragma once
// Handing a job from one process of a program to another of the same user:
// a local socket in the user's runtime folder (closed to everyone else), and
// each end checks that the other runs as the same user.
//
// The sender writes its job; the receiver says at once that it took it,
// meanwhile what the sender is to say should the receiver go away before the
// end, and later how it ended (a code and a message, with lines for a log). A
// sender whose job was not taken may send it again elsewhere: nothing was
// done with it.

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace kz::ipc {

// The receiving end, on the event loop of the thread that made it.
class JobReceiver {
public:
    using Received = std::function<void(quint64 id, const QString &job)>;
    using Gone = std::function<void(quint64 id)>;
    // `received` is called for each job taken; `gone` when its sender went
    // away before the job was finished.
    JobReceiver(Received received, Gone gone);
    ~JobReceiver();
    JobReceiver(const JobReceiver &) = delete;
    JobReceiver &operator=(const JobReceiver &) = delete;

    // Listens at the socket path, replacing a file left there: call it only
    // while holding the lock that makes this the one receiver.
    bool listen(const QString &path);
    // Stops taking new senders (the socket file goes); taken jobs stay.
    void close();
    // Tells the job's sender words it hears as the job goes on (what to say
    // of the job should this receiver go away before finishing it, or to a
    // warm holder how a LibreOffice start stands); returns once the words
    // are on their way (they reach the sender even if this process ends
    // right after).
    void progress(quint64 id, const QString &standing);
    // Tells the job's sender how it ended and lets it go.
    void finish(quint64 id, int code, const QString &message, const QString &log);
    // Senders connected, with or without a job taken.
    int connections() const { return int(connections_.size()); }
    // The process id of the job's sender (0 when it is not known).
    qint64 senderPid(quint64 id) const;

private:
    struct Connection;
    void accept();
    void readFrom(quint64 id);
    void drop(quint64 id);

    std::unique_ptr<QLocalServer> server_;
    std::map<quint64, std::unique_ptr<Connection>> connections_;
    quint64 next_ = 0;
    Received received_;
    Gone gone_;
};

struct HandOver {
    enum class Status {
        Finished,  // the receiver finished the job: code, message and log
        NotTaken,  // nobody took it (no receiver, or it went before taking it)
        Lost,      // taken, and the receiver went away before finishing it
    };
    Status status = Status::NotTaken;
    int code = 0;
    QString message;
    QString log;
    // Lost: the last words the receiver gave for that case (empty: none).
    QString progress;
};

// Sends the job to the receiver at the socket path and waits until it ends.
// `takenTimeoutMs`: how long a connected receiver may take to say it took it.
// `heard`, when given, hears each of the receiver's words as they come.
HandOver handOver(const QString &path, const QString &job, int takenTimeoutMs = 15000,
                  const std::function<void(const QString &standing)> &heard = {});

}  // namespace kz::ipc
