#include "platform/ipc/webserver.h"

#include "platform/ipc/instance.h"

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

bool webServerRunning(const QString &serverName)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    const bool running = socket.waitForConnected(1000);
    socket.abort();
    return running;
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

bool stopWebServer(const QString &serverName)
{
    if (!quitWebServer(serverName))
        return false;
    currentWait()(webServerSettleMs);
    return true;
}

bool startProgram(const QString &path, const QStringList &arguments)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath());
}

}  // namespace kz::ipc
