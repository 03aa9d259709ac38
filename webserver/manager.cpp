/*
 * Runs the desktop window that starts the sign-up web server, shows its address and log, and ends
 * it. The constructor only builds the widgets; OnInitDialog then loads the data, opens the local
 * socket and starts the server, and a false return means the window is already marked as quitting.
 * Log lines from the server's threads cross to the window's thread through one shared queue.
 * Closing the window merely hides or minimizes it, while the ways that really end serving all go
 * through endServing. A second start of the program reaches the first one over the local socket,
 * whose text lines OnLine carries out.
 */
#include "webserver/manager.h"

#include "platform/ipc/webserver.h"
#include "platform/ui/ui.h"
#include "webserver/adminkey.h"
#include "webserver/desktopfiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHostAddress>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include <mutex>
#include <utility>

namespace kz::webserver {

// What the log shows at the most (the view's block count).
constexpr int kLogLines = 500;

// The queue between the server's threads and the window's. posted is true from the first line
// added until take() empties the queue, so at most one wake-up is under way; each field is touched
// only under mutex.
struct PendingLog {
    std::mutex mutex;
    QStringList lines;
    long dropped = 0;
    bool posted = false;
    // Keeps a line; true when the window's thread is to be woken for it
    // (none is on its way yet). Beyond what the log shows, the oldest go.
    bool add(const QString &line)
    {
        std::lock_guard lock(mutex);
        lines << line;
        // With kLogLines at 500 the queue holds 499 lines: adding one more removes the oldest and
        // raises dropped by one. Those 499 and the line that counts the dropped ones just fill the
        // view.
        if (lines.size() > kLogLines - 1) {  // room for the line that counts those dropped
            lines.removeFirst();
            ++dropped;
        }
        // exchange gives back the old value: the first line after a take() finds false and returns
        // true, the lines behind it find true and return false.
        return !std::exchange(posted, true);
    }
    QStringList take(long *droppedSince)
    {
        std::lock_guard lock(mutex);
        // Cleared under the same lock that takes the lines, so a line added right afterwards asks
        // for a new wake-up instead of lying unseen.
        posted = false;
        *droppedSince = std::exchange(dropped, 0);
        return std::exchange(lines, {});
    }
};

namespace {

const char *const kCaption = "KZ运动会-WEB电子报名管理器";

// The machine's first IPv4 address that is not a loopback one; "" when it
// has none.
QString machineAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};
}

QString socketOrDefault(const QString &name) { return name.isEmpty() ? kz::ipc::webServerName() : name; }

}  // namespace

// True means that a server accepted the connection, not that its window came up, since no answer
// is read. Blocks the caller for up to a second to connect and up to another to send.
bool showRunningServer(const QString &socketName)
{
    QLocalSocket socket;
    socket.connectToServer(socketOrDefault(socketName));
    if (!socket.waitForConnected(1000))
        return false;
    // The line break is needed: the other side reads only whole lines. The wait afterwards gets
    // the bytes out before the socket is closed, as no event loop need be running here.
    socket.write("2999\n");
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

QString otherFolderText(const QString &served, const QString &own)
{
    return QStringLiteral("WEB电子报名服务器已经在运行，但它服务的是另一个程序文件夹：\n%1\n\n"
                          "本程序所在的文件夹是：\n%2\n\n"
                          "现在班主任的报名都存入上面那个文件夹的数据文件。要让本文件夹接收报名，"
                          "请先在已打开的管理器窗口中点“关闭WEB电子报名”，再重新启动本程序。")
        .arg(QDir::toNativeSeparators(served), QDir::toNativeSeparators(own));
}

// False means that no server could be reached, so the caller is the only one. The message about
// another folder comes after the running window has been asked to show itself.
bool secondStart(const QString &folder, const QString &socketName)
{
    const kz::ipc::FoundServer served = kz::ipc::findWebServer(folder, socketOrDefault(socketName));
    if (!showRunningServer(socketName))
        return false;
    // Only a server that names another folder is told about: one of this
    // folder, or one that does not say, is simply shown.
    if (served.kind == kz::ipc::FoundServer::Other)
        kz::ui::message(otherFolderText(served.folder, folder));
    return true;
}

// Picks one of three wordings: the server's own limit, an ample limit set by open files, or a
// smaller one with advice to raise it. Exactly 4096 connections already counts as ample.
QString connectionBoundLine(const kz::http::ConnectionBound &bound, int perAddress)
{
    // Two connections for each of 2,048 machines, more than a school's LAN
    // has: from this many, the open-files limit that set the bound is said,
    // with no advice to raise it.
    constexpr int kAmpleConnections = 4096;
    if (!bound.byOpenFiles)
        return QStringLiteral("本服务器最多同时保持%1个连接（本服务器自身的上限），同一地址最多%2个。")
            .arg(bound.connections)
            .arg(perAddress);
    // arg() fills the lowest numbered marker still left, so the calls follow the numbers
    // (connections, per address, open files), although %3 stands before %2 in the text.
    if (bound.connections >= kAmpleConnections)
        return QStringLiteral("本服务器最多同时保持%1个连接（由系统允许本程序打开的文件数%3决定），同一地址最多%2个。")
            .arg(bound.connections)
            .arg(perAddress)
            .arg(bound.openFiles);
    return QStringLiteral("本服务器最多同时保持%1个连接，同一地址最多%2个。这一上限由系统允许本程序打开的文件数（%3）决定："
                          "每个连接占两个，另留256个。要保持更多连接，请调高打开文件数的硬上限（/etc/security/limits.conf "
                          "中的 nofile，或 systemd 服务的 LimitNOFILE），然后重新启动本程序。")
        .arg(bound.connections)
        .arg(perAddress)
        .arg(bound.openFiles);
}

// The password is joined on with + and not put in through arg(), so a percent sign in it stays as
// it is.
QString CWebBmDlg::instructions(const QString &password)
{
    const QString indent = QStringLiteral("    ");
    const QStringList lines = {
        QStringLiteral("报名方法："),
        indent + QStringLiteral("班主任只需在自己电脑上打开IE浏览器,在IE的地址栏内输入WEB电子报名地址(上方蓝色字部分),"
                                "按回车后选择班级输入密码即可开始报名。"),
        indent + QStringLiteral("也可以使用“生成报名快捷方式”生成一个运动会报名的快捷方式，通过网络发送给各个班主任，"
                                "班主任双击打开此快捷方式开始报名。"),
        indent + QStringLiteral("也可以在学校网站上加一个报名地址的超链接，班主任访问自己学校的网站，"
                                "然后点此超链接开始报名。"),
        QString(),
        QStringLiteral("注意事项："),
        indent + QStringLiteral("班主任报名期间，请请确保本电脑开机并且本报名管理器运行中。"),
        indent + QStringLiteral("本程序打开时如有防火墙提示，请允许本程序访问网络。"),
        indent + QStringLiteral("班级初始密码为") + password,
    };
    return lines.join(QStringLiteral("\r\n"));
}

CWebBmDlg::CWebBmDlg(Options options, QWidget *parent) : QDialog(parent), options_(std::move(options))
{
    setWindowTitle(QString::fromUtf8(kCaption));
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    setFont(font);
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    // Placed in dialog units of the window's font, as the window was drawn.
    const QFontMetrics fm(font);
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the font's height. With characters 8 wide and 16 high both are 2 pixels, and a button of 42
    // by 25 units becomes 84 by 50.
    const double ux = fm.averageCharWidth() / 4.0, uy = fm.height() / 8.0;
    const auto place = [&](QWidget *w, int x, int y, int width, int height) {
        w->setGeometry(qRound(x * ux), qRound(y * uy), qRound(width * ux), qRound(height * uy));
    };
    auto *caption = new QLabel(QStringLiteral("Web电子报名地址："), this);
    place(caption, 6, 9, 69, 8);
    addressLabel = new QLabel(this);
    addressLabel->setStyleSheet(QStringLiteral("color: rgb(0, 0, 250); background: transparent;"));
    addressLabel->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter turns a mouse release on it into opening the
    // address.
    addressLabel->installEventFilter(this);
    place(addressLabel, 74, 9, 116, 8);
    // Which program folder's data file the teachers' entries go to: a
    // practice copy elsewhere is told apart at a glance.
    folderLabel = new QLabel(this);
    folderLabel->setTextFormat(Qt::PlainText);
    place(folderLabel, 6, 20, 223, 8);
    instructionsLabel = new QLabel(this);
    instructionsLabel->setWordWrap(true);
    instructionsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(instructionsLabel, 6, 32, 177, 133);
    const auto button = [&](const char *text, int x, int y) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        // Otherwise QDialog would let the Enter key press one of these buttons, the closing one
        // among them.
        b->setAutoDefault(false);
        place(b, x, y, 42, 25);
        return b;
    };
    shortcutButton = button("生成报名\n快捷方式", 189, 36);
    entriesButton = button("查看\n报名情况", 188, 65);
    passwordsButton = button("查看\n班级密码", 188, 94);
    closeButton = button("关闭WEB\n电子报名", 188, 123);
    connect(shortcutButton, &QPushButton::clicked, this, [this] { OnMakeShortcut(); });
    connect(entriesButton, &QPushButton::clicked, this, [this] { OnViewEntries(); });
    connect(passwordsButton, &QPushButton::clicked, this, [this] { OnViewPasswords(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { OnCloseServer(); });
    // What went wrong with requests, shown without stopping anyone.
    logView = new QPlainTextEdit(this);
    logView->setReadOnly(true);
    logView->setMaximumBlockCount(kLogLines);
    place(logView, 6, 168, 223, 44);
    setFixedSize(qRound(235 * ux), qRound(216 * uy));

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

CWebBmDlg::~CWebBmDlg()
{
    // The server's threads end before the window their log lines go to.
    if (server_)
        server_->stop();
}

bool CWebBmDlg::OnInitDialog()
{
    quitting_ = false;
    const auto end = [this](const QString &text) {
        kz::ui::message(text);
        quitting_ = true;
        return false;
    };
    const Startup start = loadStartup(options_.dataFile);
    // Of the start-up faults only this one also removes the autostart entry; the others leave it
    // as it was.
    if (start.fault == Startup::Fault::HasRounds) {
        kz::ui::message(start.message);
        quitting_ = true;
        SetAutoStart(1);
        return false;
    }
    if (start.fault != Startup::Fault::None)
        return end(start.message);

    instructionsLabel->setText(instructions(start.classPassword));
    const QString folder = QDir::toNativeSeparators(servedFolder());
    const QString caption = QStringLiteral("程序文件夹：");
    // The path gets the width the caption leaves: in a label 400 pixels wide with a caption of 90,
    // it is cut to 310. Cutting in the middle keeps both the drive and the last folder readable,
    // and the tool tip has the whole path.
    folderLabel->setText(caption + folderLabel->fontMetrics().elidedText(
                                       folder, Qt::ElideMiddle,
                                       folderLabel->width() - folderLabel->fontMetrics().horizontalAdvance(caption)));
    folderLabel->setToolTip(folder);

    // The socket of the other programs: ours alone once the instance lock
    // is held, so a stale one left by a crash is cleared first.
    const QString socketName = options_.socketName.isEmpty() ? kz::ipc::webServerName() : options_.socketName;
    local_ = new QLocalServer(this);
    local_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketName);
    local_->listen(socketName);
    connect(local_, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting connections, hence the loop.
        while (QLocalSocket *s = local_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // A line that has arrived only in part stays in the socket's buffer until its line
                // break comes with a later readyRead.
                while (s->canReadLine()) {
                    const QByteArray answer = OnLine(s->readLine().trimmed());
                    if (!answer.isEmpty())
                        s->write(answer + '\n');
                }
            });
        }
    });

    // Lines from the server's threads wait together for the window's
    // thread, which takes them all at once: one wake-up however many come,
    // and no more kept than the log shows, so neither memory nor the end
    // depends on how fast they come.
    QPointer<CWebBmDlg> self(this);
    // Held jointly by the window and the log function given to the site, so a late line still
    // finds a queue even when the window is gone.
    pendingLog_ = std::make_shared<PendingLog>();
    site_ = std::make_unique<Site>(options_.dataFile, start.meet, start.combined,
                                   [self, pending = pendingLog_](const QString &line) {
                                       if (!pending->add(line))
                                           return;
                                       // Posted to the application object, which outlives the
                                       // window; whether the window still exists is asked only in
                                       // its own thread, where it cannot vanish between the test
                                       // and the call.
                                       QMetaObject::invokeMethod(
                                           qApp, [self] {
                                               if (self)
                                                   self->takeLog();
                                           },
                                           Qt::QueuedConnection);
                                   });
    logTimer_ = new QTimer(this);
    logTimer_->setInterval(1000);
    connect(logTimer_, &QTimer::timeout, this, [this] {
        if (site_)
            site_->logDue();
    });
    logTimer_->start();
    // The site must exist before this, as the server answers requests through its handlers.
    server_ = std::make_unique<kz::http::Server>(site_->handlers());
    if (server_->start(options_.firstPort, options_.lastPort, options_.loopbackOnly) == 0)
        return end(QStringLiteral("端口绑定多次失败，请检查本地电脑端口使用情况！"));
    appendLog(connectionBoundLine(server_->bound(), server_->limits().perAddress));

    // Only now, with a port bound, is the program entered for automatic start; 0 means add, 1
    // means remove.
    SetAutoStart(0);
    timer_->start();
    return true;
}

int CWebBmDlg::listeningPort() const { return server_ ? server_->port() : 0; }

// Empty, so that accepting the dialog neither closes the window nor stops the server.
void CWebBmDlg::OnOK() {}

// Once quitting_ is set this ends the program; otherwise the server goes on, with the window
// hidden in the tray or minimized. The tray icon is made at the first hiding and used again later.
void CWebBmDlg::OnCancel()
{
    if (quitting_) {
        quit();
        return;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
        if (!tray_) {
            tray_ = new QSystemTrayIcon(windowIcon(), this);
            tray_->setToolTip(QStringLiteral("KZ运动会WEB电子报名系统！"));
            connect(tray_, &QSystemTrayIcon::activated, this, [this] { OnTrayClick(); });
        }
        tray_->show();
    } else {
        // Without a tray the window stays reachable on the task bar.
        showMinimized();
    }
}

// Also run when a second start sends its line, so it must bring the window back from hidden,
// minimized or merely covered.
void CWebBmDlg::OnTrayClick()
{
    showNormal();
    raise();
    activateWindow();
}

// Fires each second until the server has a port, fills in the address once and stops itself. Port
// 80, the default of http, is left out; port 8080 would add ":8080".
void CWebBmDlg::OnTimer()
{
    const int port = listeningPort();
    if (port < 1)
        return;
    QString text = machineAddress();
    if (port != 80)
        text += ':' + QString::number(port);
    addressLabel->setText(text);
    timer_->stop();
}

void CWebBmDlg::OnMakeShortcut()
{
    const auto folder = kz::ui::chooseFolder(QStringLiteral("选择存放文件的目录"));
    if (!folder)
        return;
    const QString address = addressLabel->text();
    const auto bytes = address.toUtf8().size();
    // Refuses a label that OnTimer has not filled yet (0 bytes). The longest IPv4 address with a
    // port has 15 + 1 + 5 = 21 bytes and so passes.
    if (bytes < 5 || bytes > 30) {
        kz::ui::message(QStringLiteral("报名地址错误"));
        return;
    }
    if (!writeShortcut(*folder, address)) {
        kz::ui::message(QStringLiteral("快捷方式无法写入所选的文件夹。"));
        return;
    }
    kz::ui::message(QStringLiteral("快捷方式已生成，请分发给其他老师。"));
}

// Opens an administration page on this machine with a newly made key. The site gets the key before
// the browser is started, or the request could arrive ahead of it. Without a listening server the
// port is 0 and nothing happens. query must end where the key is to follow.
void CWebBmDlg::openAdmin(const char *query)
{
    const int port = listeningPort();
    if (port < 80)
        return;
    const QString key = makeAdminKey();
    site_->setAdminKey(key);
    const QString base = port == 80 ? QStringLiteral("http://127.0.0.1") : QStringLiteral("http://127.0.0.1:%1").arg(port);
    kz::ui::shellOpen(base + QString::fromLatin1(query) + key);
}

void CWebBmDlg::OnViewEntries() { openAdmin("/ADMIN?B="); }
void CWebBmDlg::OnViewPasswords() { openAdmin("/ADMIN?P="); }

void CWebBmDlg::OnCloseServer()
{
    if (!kz::ui::askYesNo(QStringLiteral("是否真的要关闭WEB电子报名?")))
        return;
    quit();
}

void CWebBmDlg::OnOpenAddress() { kz::ui::shellOpen(QStringLiteral("http://") + addressLabel->text()); }

// Any value but 0 removes the entry, 0 adds it. Failures are told in a message box and returned as
// false; an entry that had started another program is corrected with only a log line.
bool CWebBmDlg::SetAutoStart(int remove)
{
    const QString dir = options_.autostartDir.isEmpty() ? autostartDir() : options_.autostartDir;
    if (remove) {
        if (removeAutostart(dir))
            return true;
        kz::ui::message(QStringLiteral("操作注册表失败，无法删除WEB网页报名服务器的自启动！"));
        return false;
    }
    if (options_.program.size() < 3) {
        kz::ui::message(QStringLiteral("获得程序目录失败！"));
        return false;
    }
    switch (addAutostart(options_.program, dir)) {
    case Autostart::Kept:
    case Autostart::Written:
        return true;
    case Autostart::Rewritten:
        appendLog(QStringLiteral("开机自启动项原先启动的是另一个程序（另一个程序文件夹的报名服务器），已改为启动本程序。"));
        return true;
    case Autostart::Failed:
        break;
    }
    kz::ui::message(QStringLiteral("操作注册表失败，WEB报名服务器无法在电脑启动时自动开启！"));
    return false;
}

// Expects the line without its line break. Only "folder" has an answer; the others return an empty
// array, for which the caller writes nothing back, and an unknown line is ignored.
QByteArray CWebBmDlg::OnLine(const QByteArray &line)
{
    if (line == "2999") {
        OnTrayClick();
    } else if (line == "1146") {
        quit();
    } else if (line == "folder") {
        return servedFolder().toUtf8();
    }
    return {};
}

QString CWebBmDlg::servedFolder() const { return QFileInfo(options_.dataFile).absolutePath(); }

// The deliberate end: the program will not start by itself next time either.
void CWebBmDlg::quit()
{
    SetAutoStart(1);
    endServing();
}

// Unlike quit(), leaves the autostart entry alone, so the server comes back at the next automatic
// start.
void CWebBmDlg::endBySignal() { endServing(); }

// May run after a start-up that broke off early, so whatever OnInitDialog creates is tested first;
// timer_ comes from the constructor and needs no test. ended() is emitted last, when the server
// has been stopped and the local socket closed.
void CWebBmDlg::endServing()
{
    if (tray_)
        tray_->hide();
    quitting_ = true;
    timer_->stop();
    if (logTimer_)
        logTimer_->stop();
    if (server_)
        server_->stop();
    if (local_)
        local_->close();
    hide();
    emit ended();
}

void CWebBmDlg::takeLog()
{
    long dropped = 0;
    const QStringList lines = pendingLog_->take(&dropped);
    // Said before the kept lines, because the dropped ones were older than all of them.
    if (dropped > 0)
        appendLog(QStringLiteral("（另有%1行日志来得太快，未显示）").arg(dropped));
    for (const QString &line : lines)
        appendLog(line);
}

// The time is that of showing the line, which can be a little later than the event when the line
// waited in the queue. Widgets may be touched only in the window's thread, so other threads must
// go through PendingLog.
void CWebBmDlg::appendLog(const QString &line)
{
    logView->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss ")) + line);
}

// The event is always refused, as accepting it would let Qt close the window; OnCancel decides
// what happens instead.
void CWebBmDlg::closeEvent(QCloseEvent *event)
{
    event->ignore();
    OnCancel();
}

bool CWebBmDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == addressLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        OnOpenAddress();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kz::webserver
