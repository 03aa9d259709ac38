#include "platform/ipc/webserver.h"

#include "platform/ipc/instance.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

namespace kz::ipc {

namespace {
Wait &installedWait()
{
    static Wait wait;
    return wait;
}
}  // namespace

// The socket lives in the user's own runtime folder, not in the shared
// temporary folder, so no other user can stand in for the server.
QString webServerName() { return runtimeDir() + QStringLiteral("/KzWebBm"); }

void pauseMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

Wait currentWait() { return installedWait() ? installedWait() : Wait(pauseMs); }

Wait setWait(Wait wait)
{
    Wait previous = installedWait();
    installedWait() = std::move(wait);
    return previous;
}

bool quitWebServer(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("1146\n");
    socket.flush();
    socket.waitForBytesWritten(1000);
    // The server closes its end as it goes; do not hang on one that does not.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    socket.abort();
    return true;
}

bool samePath(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

FoundServer findWebServer(const QString &ownFolder, const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(1000))
        return {};
    socket.write("folder\n");
    socket.flush();
    // The answer is awaited with the event loop running: the server may be
    // this very process (its window's tests). An older server reads the
    // line and says nothing: the wait ends it.
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        // A path is short; one that never ends its line is no answer.
        if (socket.canReadLine() || socket.bytesAvailable() > 8192)
            loop.quit();
    });
    timeout.start(2000);
    if (!socket.canReadLine())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!socket.canReadLine())
        return {FoundServer::Unsaid, {}};
    QByteArray line = socket.readLine(8192);
    socket.abort();
    if (line.endsWith('\n'))
        line.chop(1);
    const QString folder = QString::fromUtf8(line);
    if (folder.isEmpty())
        return {FoundServer::Unsaid, {}};
    return {samePath(folder, ownFolder) ? FoundServer::Own : FoundServer::Other, folder};
}

FoundServer quitOwnWebServer(const QString &ownFolder, const QString &serverName)
{
    const FoundServer found = findWebServer(ownFolder, serverName);
    if (found.kind == FoundServer::Own)
        quitWebServer(serverName);
    return found;
}

FoundServer stopWebServer(const QString &ownFolder, const QString &serverName)
{
    const FoundServer found = findWebServer(ownFolder, serverName);
    if ((found.kind == FoundServer::Own || found.kind == FoundServer::Unsaid) && quitWebServer(serverName))
        currentWait()(webServerSettleMs);
    return found;
}

bool startProgram(const QString &path, const QStringList &arguments)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath());
}

}  // namespace kz::ipc
