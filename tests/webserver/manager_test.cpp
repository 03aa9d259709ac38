// The manager window: start-up and its refusals, the address label, the
// buttons, the local socket's lines, the log of bad requests.
#include "platform/ipc/webserver.h"
#include "platform/ui/ui.h"
#include "testenv.h"
#include "webfixture.h"
#include "webserver/desktopfiles.h"
#include "webserver/manager.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace manager_test {
namespace {

using kz::test::freePort;
using kz::webserver::CWebBmDlg;

// What a browser gets for bytes sent to the port (the event loop runs
// meanwhile, so log lines reach the window).
QByteArray fetch(int port, const QByteArray &bytes)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!s.waitForConnected(3000))
        return "(no connection)";
    s.write(bytes);
    s.waitForBytesWritten(3000);
    QByteArray reply;
    while (s.waitForReadyRead(3000))
        reply += s.readAll();
    return reply;
}

class Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = kz::test::freshDir("manager");
        options.dataFile = kz::test::makeWebDataFile(dir + "/KZDT.DAT");
        options.program = "/opt/KZ 运动会/Sorvel";
        options.firstPort = freePort();
        options.lastPort = options.firstPort + 50;
        options.loopbackOnly = true;
        options.autostartDir = dir + "/autostart";
        options.socketName = dir + "/KzWebBm";
    }
    QString autostart() const { return kz::webserver::autostartFile(options.autostartDir); }

    QString dir;
    CWebBmDlg::Options options;
    kz::ui::Script script;
};

TEST_F(Manager, StartsServesAndShowsItsAddress)
{
    CWebBmDlg w(options);
    ASSERT_TRUE(w.OnInitDialog()) << script.messages().join("|").toStdString();
    EXPECT_TRUE(script.log().empty());
    // The log says once how many connections the server holds: as many as
    // the open-files limit allows, up to the server's own bound, and which
    // of the two set it.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const long allowed = files.rlim_max == RLIM_INFINITY ? LONG_MAX : static_cast<long>((files.rlim_max - 256) / 2);
    const long bound = std::min<long>(kz::http::Limits().maxConnections, allowed);
    const QString line = kz::webserver::connectionBoundLine(
        {static_cast<int>(bound), bound < kz::http::Limits().maxConnections, static_cast<long long>(files.rlim_max)}, 8);
    EXPECT_TRUE(line.startsWith(QString("本服务器最多同时保持%1个连接").arg(bound))) << line.toStdString();
    EXPECT_TRUE(w.logView->toPlainText().endsWith(line)) << w.logView->toPlainText().toStdString();
    EXPECT_EQ(w.logView->toPlainText().count("本服务器最多同时保持"), 1);
    const int port = w.listeningPort();
    EXPECT_GE(port, options.firstPort);
    EXPECT_EQ(w.windowTitle(), "KZ运动会-WEB电子报名管理器");
    EXPECT_EQ(w.instructionsLabel->text(),
              "报名方法：\r\n"
              "    班主任只需在自己电脑上打开IE浏览器,在IE的地址栏内输入WEB电子报名地址(上方蓝色字部分),"
              "按回车后选择班级输入密码即可开始报名。\r\n"
              "    也可以使用“生成报名快捷方式”生成一个运动会报名的快捷方式，通过网络发送给各个班主任，"
              "班主任双击打开此快捷方式开始报名。\r\n"
              "    也可以在学校网站上加一个报名地址的超链接，班主任访问自己学校的网站，然后点此超链接开始报名。\r\n"
              "\r\n"
              "注意事项：\r\n"
              "    班主任报名期间，请请确保本电脑开机并且本报名管理器运行中。\r\n"
              "    本程序打开时如有防火墙提示，请允许本程序访问网络。\r\n"
              "    班级初始密码为3517");
    // The autostart entry names the program, quoted for its blank.
    EXPECT_EQ(kz::test::readAll(autostart()),
              "[Desktop Entry]\nType=Application\nName=KzWebBm\nExec=\"/opt/KZ 运动会/Sorvel\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    // The program folder served, whole in its tip.
    EXPECT_TRUE(w.folderLabel->text().startsWith("程序文件夹：")) << w.folderLabel->text().toStdString();
    EXPECT_EQ(w.folderLabel->toolTip(), dir);
    // The label: the address, then the port, since it is not 80.
    EXPECT_EQ(w.addressLabel->text(), "");
    w.OnTimer();
    EXPECT_TRUE(w.addressLabel->text().endsWith(":" + QString::number(port))) << w.addressLabel->text().toStdString();

    // It serves, and a bad request shows in the log, not in a box.
    EXPECT_TRUE(fetch(port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(fetch(port, "\x16\x03\x01garbage\r\n\r\n").startsWith("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.logView->toPlainText().contains("非法请求"); }, 3000))
        << w.logView->toPlainText().toStdString();
    EXPECT_TRUE(script.log().empty());

    if (qEnvironmentVariableIsSet("KZ_WEB_SHOT")) {
        w.show();
        QTest::qWait(100);
        w.grab().save(qEnvironmentVariable("KZ_WEB_SHOT"));
    }
}

// The server's threads may log faster than the window's thread appends
// (a flood's refusals): their lines wait together and are taken at once, no
// more kept than the log shows, so no backlog grows, and an end by signal
// comes at once after such a flood.
TEST_F(Manager, LinesFromTheServersThreadsComeTogetherWithNoBacklog)
{
    CWebBmDlg w(options);
    ASSERT_TRUE(w.OnInitDialog()) << script.messages().join("|").toStdString();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&w, t] {
            for (int i = 0; i < 50000; ++i)
                w.site()->log(QString("线程%1第%2行").arg(t).arg(i));
        });
    for (auto &t : threads)
        t.join();
    w.site()->log("最后一行");
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    const QString text = w.logView->toPlainText();
    EXPECT_LE(w.logView->blockCount(), 500);
    EXPECT_TRUE(text.contains("行日志来得太快，未显示")) << text.left(200).toStdString();
    EXPECT_TRUE(text.endsWith("最后一行")) << "the latest lines show";
    QSignalSpy ended(&w, &CWebBmDlg::ended);
    const auto term = std::chrono::steady_clock::now();
    w.endBySignal();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - term, std::chrono::seconds(1));
}

TEST(ManagerLog, SaysTheBoundOnConnectionsAndWhatSetIt)
{
    // The server's own bound.
    EXPECT_EQ(kz::webserver::connectionBoundLine({16384, false, 0}, 8),
              "本服务器最多同时保持16384个连接（本服务器自身的上限），同一地址最多8个。");
    // The open-files limit: what it is, and how to raise it.
    for (const auto &[openFiles, bound] : {std::pair{1024LL, 384}, std::pair{4096LL, 1920}})
        EXPECT_EQ(kz::webserver::connectionBoundLine({bound, true, openFiles}, 8),
                  QString("本服务器最多同时保持%1个连接，同一地址最多8个。这一上限由系统允许本程序打开的文件数（%2）决定："
                          "每个连接占两个，另留256个。要保持更多连接，请调高打开文件数的硬上限（/etc/security/limits.conf "
                          "中的 nofile，或 systemd 服务的 LimitNOFILE），然后重新启动本程序。")
                      .arg(bound)
                      .arg(openFiles));
    // An ample bound set by the open-files limit is said without advice.
    EXPECT_EQ(kz::webserver::connectionBoundLine({9872, true, 20000}, 8),
              "本服务器最多同时保持9872个连接（由系统允许本程序打开的文件数20000决定），同一地址最多8个。");
}

TEST_F(Manager, RefusesToStart)
{
    {
        // A meet with a round: the refusal, and the autostart entry goes.
        kz::webserver::addAutostart("/x/Sorvel", options.autostartDir);
        auto d = kz::db::Database::open(options.dataFile);
        d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 2, 3)");
    }
    script << kz::ui::reply(kz::ui::Answer::Ok);
    {
        CWebBmDlg w(options);
        EXPECT_FALSE(w.OnInitDialog());
        EXPECT_EQ(script.messages(), QStringList{"运动会已经完成分组分道，不能再进行报名工作，按确定退出！"});
        EXPECT_EQ(w.listeningPort(), 0);
        EXPECT_TRUE(w.quitting());
        EXPECT_FALSE(QFile::exists(autostart()));
    }
    const struct {
        const char *what;
        std::function<void()> arrange;
        const char *message;
    } cases[] = {
        {"no meet", [&] { kz::db::Database::open(options.dataFile).exec("DELETE FROM DAKZ7"); }, "无运动会数据！"},
        {"no data file", [&] { QFile::remove(options.dataFile); }, "数据库连接失败！"},
    };
    for (const auto &c : cases) {
        c.arrange();
        script.clear();
        script << kz::ui::reply(kz::ui::Answer::Ok);
        CWebBmDlg w(options);
        EXPECT_FALSE(w.OnInitDialog()) << c.what;
        EXPECT_EQ(script.messages(), QStringList{c.message}) << c.what;
        EXPECT_EQ(w.listeningPort(), 0) << c.what;
    }
}

TEST_F(Manager, EveryPortTakenIsTheBindFailure)
{
    CWebBmDlg first(options);
    ASSERT_TRUE(first.OnInitDialog());
    CWebBmDlg::Options same = options;
    same.firstPort = same.lastPort = first.listeningPort();
    same.socketName = dir + "/other";
    script << kz::ui::reply(kz::ui::Answer::Ok);
    CWebBmDlg second(same);
    EXPECT_FALSE(second.OnInitDialog());
    EXPECT_EQ(script.messages(), QStringList{"端口绑定多次失败，请检查本地电脑端口使用情况！"});
}

TEST_F(Manager, ButtonsShortcutAndAdministratorPages)
{
    CWebBmDlg w(options);
    // Before start-up the administrator buttons do nothing (no box, no browser).
    w.OnViewEntries();
    w.OnViewPasswords();
    EXPECT_TRUE(script.log().empty());
    ASSERT_TRUE(w.OnInitDialog());

    // A shortcut while the label is still empty.
    const QString folder = kz::test::freshDir("shortcut");
    script << kz::ui::file(folder) << kz::ui::reply(kz::ui::Answer::Ok);
    w.OnMakeShortcut();
    EXPECT_EQ(script.messages(), QStringList{"报名地址错误"});
    // Cancelled: nothing.
    script.clear();
    script << kz::ui::fileCancel(kz::ui::Shown::Kind::Folder);
    w.OnMakeShortcut();
    EXPECT_EQ(script.messages(), QStringList{});
    // Made.
    w.addressLabel->setText("192.0.2.5:" + QString::number(w.listeningPort()));
    script.clear();
    script << kz::ui::file(folder) << kz::ui::reply(kz::ui::Answer::Ok);
    w.OnMakeShortcut();
    EXPECT_EQ(script.messages(), QStringList{"快捷方式已生成，请分发给其他老师。"});
    EXPECT_EQ(kz::test::readAll(folder + "/运动会报名.url"),
              "[InternetShortcut]\r\nURL=http://192.0.2.5:" + QByteArray::number(w.listeningPort()) + "\r\n");

    // The administrator pages: a new key each click, the same for both pages.
    script.clear();
    script << kz::ui::shell() << kz::ui::shell();
    w.OnViewEntries();
    const QString key1 = w.site()->adminKey();
    w.OnViewPasswords();
    const QString key2 = w.site()->adminKey();
    ASSERT_EQ(script.log().size(), 2u);
    const QString base = QString("http://127.0.0.1:%1").arg(w.listeningPort());
    EXPECT_EQ(script.log()[0].text, base + "/ADMIN?B=" + key1);
    EXPECT_EQ(script.log()[1].text, base + "/ADMIN?P=" + key2);
    for (const QString &key : {key1, key2}) {
        EXPECT_TRUE(key.startsWith('A'));
        EXPECT_GE(key.size(), 11);
        EXPECT_LE(key.size(), 30);
        EXPECT_TRUE(QRegularExpression("^[A-Za-z]+$").match(key).hasMatch());
    }
    EXPECT_NE(key1, key2);
    // A click on the label opens its address.
    script.clear();
    script << kz::ui::shell();
    w.OnOpenAddress();
    EXPECT_EQ(script.log().at(0).text, "http://" + w.addressLabel->text());
}

TEST_F(Manager, HidingQuittingAndTheLocalSocket)
{
    CWebBmDlg w(options);
    QSignalSpy ended(&w, &CWebBmDlg::ended);
    ASSERT_TRUE(w.OnInitDialog());
    w.show();
    // Esc and the close box keep it serving; Enter does nothing.
    w.OnOK();
    w.OnCancel();
    EXPECT_FALSE(w.quitting());
    EXPECT_TRUE(!w.isVisible() || w.isMinimized());
    // "2999" (a second start) shows it again.
    w.OnLine("2999");
    EXPECT_TRUE(w.isVisible() && !w.isMinimized());
    // The quit button asks first.
    script << kz::ui::reply(kz::ui::Answer::No);
    w.OnCloseServer();
    EXPECT_FALSE(w.quitting());
    EXPECT_TRUE(QFile::exists(autostart()));
    const int port = w.listeningPort();
    EXPECT_TRUE(fetch(port, "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 200"));
    EXPECT_EQ(ended.count(), 0);
    // Kavora's quit line: no question, the autostart entry gone, the port closed.
    EXPECT_TRUE(kz::ipc::quitWebServer(options.socketName));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 3000));
    EXPECT_TRUE(w.quitting());
    EXPECT_FALSE(QFile::exists(autostart()));
    EXPECT_EQ(fetch(port, "GET / HTTP/1.1\r\n\r\n"), "(no connection)");
    EXPECT_EQ(script.messages(), QStringList{"是否真的要关闭WEB电子报名?"});
}

TEST_F(Manager, QuitButtonAndSecondStart)
{
    options.socketName.clear();  // the program's own socket in the runtime folder
    CWebBmDlg w(options);
    QSignalSpy ended(&w, &CWebBmDlg::ended);
    ASSERT_TRUE(w.OnInitDialog());
    w.hide();
    EXPECT_TRUE(kz::webserver::showRunningServer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 3000));
    script << kz::ui::reply(kz::ui::Answer::Yes);
    w.OnCloseServer();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(QFile::exists(autostart()));
    EXPECT_FALSE(kz::webserver::showRunningServer()) << "nobody listens once it has quit";
}

TEST_F(Manager, TheAutostartEntryStartsTheServerNowServing)
{
    // This program folder's entry stays as it is, whatever else it holds;
    // another program folder's is written anew, and the log says so.
    const QByteArray own = "[Desktop Entry]\nType=Application\nName=KzWebBm\nExec=\"/opt/KZ 运动会/Sorvel\"\n"
                           "X-GNOME-Autostart-enabled=true\n";
    const struct {
        const char *what;
        QByteArray entry;  // empty: none there
        bool kept;
    } cases[] = {
        {"none", {}, false},
        {"this folder's, as written", own, true},
        {"this folder's, with a delay added", own + "X-GNOME-Autostart-Delay=10\n", true},
        {"this folder's, started through env", "[Desktop Entry]\nExec=env LANG=zh_CN.UTF-8 \"/opt/KZ 运动会/Sorvel\"\n", true},
        {"another folder's", "[Desktop Entry]\nType=Application\nName=KzWebBm\nExec=\"/home/t/练习/KZ/Sorvel\"\n", false},
        {"a folder that begins as this one", "[Desktop Entry]\nExec=\"/opt/KZ 运动会/Sorvel2\"\n", false},
        {"no Exec line", "[Desktop Entry]\nName=KzWebBm\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(options.autostartDir).removeRecursively();
        if (!c.entry.isEmpty()) {
            QDir().mkpath(options.autostartDir);
            QFile f(autostart());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.entry);
        }
        CWebBmDlg w(options);
        ASSERT_TRUE(w.OnInitDialog());
        EXPECT_EQ(kz::test::readAll(autostart()), c.kept ? c.entry : own);
        EXPECT_EQ(w.logView->toPlainText().contains("开机自启动项原先启动的是另一个程序（另一个程序文件夹的报名服务器），已改为启动本程序。"),
                  !c.kept && !c.entry.isEmpty());
        w.endBySignal();
    }
    EXPECT_TRUE(script.log().empty());
}

TEST_F(Manager, KavoraOfAnotherFolderLeavesItServingAndItsAutostartEntry)
{
    CWebBmDlg w(options);
    QSignalSpy ended(&w, &CWebBmDlg::ended);
    ASSERT_TRUE(w.OnInitDialog());
    ASSERT_TRUE(QFile::exists(autostart()));
    const QString other = kz::test::freshDir("managerkavora");
    const kz::ipc::FoundServer seen = kz::ipc::quitOwnWebServer(other, options.socketName);
    EXPECT_EQ(seen.kind, kz::ipc::FoundServer::Other);
    EXPECT_EQ(seen.folder, dir);
    // Still serving, and still answering.
    EXPECT_EQ(kz::ipc::findWebServer(dir, options.socketName).kind, kz::ipc::FoundServer::Own);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_FALSE(w.quitting());
    EXPECT_TRUE(QFile::exists(autostart()));
    // Its own folder's Kavora ends it, and the entry goes.
    EXPECT_EQ(kz::ipc::quitOwnWebServer(dir, options.socketName).kind, kz::ipc::FoundServer::Own);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 3000));
    EXPECT_FALSE(QFile::exists(autostart()));
    EXPECT_TRUE(script.log().empty());
}

TEST_F(Manager, ASecondStartFromAnotherFolderIsToldWhichFolderIsServed)
{
    CWebBmDlg w(options);
    ASSERT_TRUE(w.OnInitDialog());
    w.hide();
    EXPECT_EQ(kz::ipc::findWebServer(dir, options.socketName).folder, dir);
    // From the same folder (by another path to it too): shown, nothing said.
    const QString link = kz::test::freshDir("managerlink") + "/KZ";
    ASSERT_TRUE(QFile::link(dir, link));
    for (const QString &same : {dir, link}) {
        w.hide();
        EXPECT_TRUE(kz::webserver::secondStart(same, options.socketName));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 3000));
    }
    EXPECT_TRUE(script.log().empty());
    // From another folder: shown, and the box names the folder served.
    w.hide();
    const QString other = kz::test::freshDir("managerother");
    script << kz::ui::reply(kz::ui::Answer::Ok);
    EXPECT_TRUE(kz::webserver::secondStart(other, options.socketName));
    EXPECT_EQ(script.messages(), QStringList{kz::webserver::otherFolderText(dir, other)});
    EXPECT_TRUE(script.messages().value(0).contains(dir));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 3000));
    // Nothing runs: nothing shown, nothing said.
    w.endBySignal();
    script.clear();
    EXPECT_FALSE(kz::webserver::secondStart(other, options.socketName));
    EXPECT_EQ(kz::ipc::findWebServer(dir, options.socketName).kind, kz::ipc::FoundServer::None);
    EXPECT_TRUE(script.log().empty());
}

}  // namespace
}  // namespace manager_test
