// The web server's request handling on raw bytes, as a connection hands them
// over: the routes, the reply formats, the class log-in and its sessions.
#include "platform/text/text.h"
#include "testenv.h"
#include "webfixture.h"
#include "webserver/form.h"
#include "webserver/login.h"
#include "webserver/routes.h"
#include "webserver/site.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

namespace site_test {
namespace {

using kz::webserver::Site;

const std::string local = "127.0.0.1";

std::string get(const std::string &path, const std::string &cookie = {})
{
    std::string r = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n";
    if (!cookie.empty())
        r += "Cookie: " + cookie + "\r\n";
    return r + "\r\n";
}

std::string post(const std::string &path, const std::string &body, const std::string &cookie = {},
                 const std::string &method = "POST")
{
    std::string r = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!cookie.empty())
        r += "Cookie: " + cookie + "\r\n";
    return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The form a browser posts for a class: the "," of the option's value
// percent-encoded, the button's caption in CP936.
std::string loginForm(int grade, int cls, const std::string &password)
{
    return "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) + "&TP=" + password +
           "&PS=1&B1=%CC%E1%BD%BB";
}

struct Parts {
    std::string head;
    QString body;  // decoded from CP936
};

Parts split(const std::string &reply)
{
    const auto end = reply.find("\r\n\r\n");
    if (end == std::string::npos)
        return {reply, {}};
    return {reply.substr(0, end + 4), kz::text::fromGbk(QByteArray::fromStdString(reply.substr(end + 4)))};
}

// The cookie value a reply sets.
std::string cookieOf(const std::string &reply)
{
    const auto at = reply.find("Set-Cookie:session=");
    if (at == std::string::npos)
        return {};
    return reply.substr(at + 19, reply.find("\r\n", at) - at - 19);
}

bool isLoginPage(const std::string &reply)
{
    return reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && split(reply).body.contains("用户登陆") &&
           cookieOf(reply) == "0-0";
}

// The red line of a page (the log-in page's word on a refused try).
QString redLine(const std::string &reply)
{
    static const QRegularExpression line("<font color=\"#FF0000\">([^<]*)</font>");
    return line.match(split(reply).body).captured(1);
}

// Made-up client address number i (0, 1, …): 10.1.0.0 on.
std::string address(std::size_t i) { return "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256); }

// Whether the table still holds each token, used from its address.
struct Held {
    const char *what;
    std::string token;
    std::string client;
    bool kept;
};
void expectHeld(kz::webserver::SessionTable &table, const std::vector<Held> &tokens)
{
    for (const auto &h : tokens)
        EXPECT_EQ(table.find(h.token, h.client).has_value(), h.kept) << h.what;
}

class WebSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = kz::test::makeWebDataFile(kz::test::freshDir("web") + "/KZDT.DAT");
        site = std::make_unique<Site>(file, kz::webserver::ServedMeet{2, "实验中学", "秋季运动会"},
                                      std::vector<kz::webserver::CombinedEvent>{},
                                      [this](const QString &line) {
                                          std::lock_guard lock(mutex);
                                          logged << line;
                                      },
                                      [this] { return now; });
    }

    std::string answer(const std::string &bytes, const std::string &client = local)
    {
        return site->answer(bytes, client);
    }
    // Logs a class in; returns the session token ("" when refused).
    std::string logIn(int grade, int cls, const std::string &password, const std::string &client = local)
    {
        const std::string reply = answer(post("/LOGIN", loginForm(grade, cls, password)), client);
        return reply.rfind("HTTP/1.1 301", 0) == 0 ? cookieOf(reply) : std::string();
    }

    QString file;
    std::unique_ptr<Site> site;
    std::mutex mutex;
    QStringList logged;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
};

TEST_F(WebSite, LoginPageHeaderAndClassList)
{
    const std::string reply = answer(get("/"));
    const Parts p = split(reply);
    // The seven header lines, then the length without a blank.
    static const QRegularExpression head(
        "^HTTP/1\\.1 200 OK\r\n"
        "Date: (Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday), \\d\\d "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d GMT\r\n"
        "Server: KZ-YuDongHui-5\\.0\r\n"
        "Set-Cookie:session=0-0\r\n"
        "Cache-Control: no-cache\r\n"
        "Content-Type: text/html\r\n"
        "charset=gb-2312\r\n"
        "Content-Length:(\\d+)\r\n\r\n$");
    const auto m = head.match(QString::fromStdString(p.head));
    ASSERT_TRUE(m.hasMatch()) << p.head;
    EXPECT_EQ(m.captured(3).toULongLong(), reply.size() - p.head.size());

    EXPECT_TRUE(p.body.contains("<title>KZ运动会管理系统Web电子报名</title>"));
    EXPECT_TRUE(p.body.contains("content=\"text/html; charset=gb2312\""));
    EXPECT_TRUE(p.body.contains("<p align=\"center\">欢迎使用KZ运动会Web报名系统！</p>"));
    EXPECT_TRUE(p.body.contains("<p align=\"center\">实验中学秋季运动会</p>"));
    EXPECT_TRUE(p.body.contains("初始密码为3517"));
    EXPECT_FALSE(p.body.contains("密码输入错误"));
    // Three classes with numbers, one without, the primary grade not at all;
    // the first is chosen.
    static const QRegularExpression option("<option value=\"([^\"]*)\"( selected)?>([^<]*)</option>");
    QStringList options;
    for (auto it = option.globalMatch(p.body); it.hasNext();) {
        const auto o = it.next();
        options << o.captured(1) + (o.captured(2).isEmpty() ? "" : "*") + " " + o.captured(3);
    }
    EXPECT_EQ(options, QStringList({"1,1* 初一(1)班", "1,2 初一(2)班", "1,3 初一(3)班", "2,1 初二班", "3,1 高一(1)班",
                                    "3,2 高一(2)班"}));
}

TEST_F(WebSite, LogInRightWrongNullAndEmptyPasswords)
{
    // Right: the redirect, with a session token in place of the pair.
    const std::string reply = answer(post("/LOGIN", loginForm(1, 2, "3517")));
    const std::string token = cookieOf(reply);
    EXPECT_TRUE(kz::webserver::SessionTable::looksLikeToken(token)) << reply;
    static const QRegularExpression redirect(
        "^HTTP/1\\.1 301 Moved Permanently\r\nDate: [A-Za-z]+day, [^\r]+ GMT\r\nServer: KZ-YuDongHui-5\\.0\r\n"
        "Set-Cookie:session=[0-9a-f]{32}\r\nCache-Control: no-cache\r\nContent-Type: text/html\r\n"
        "charset=gb-2312\r\nLocation:/VIEW\r\nContent-Length: 0\r\n\r\n$");
    EXPECT_TRUE(redirect.match(QString::fromStdString(reply)).hasMatch()) << reply;
    // Each log-in gets a token of its own.
    EXPECT_NE(logIn(1, 2, "3517"), token);

    const struct {
        int grade, cls;
        const char *password;
        bool accepted;
    } cases[] = {
        {1, 1, "3517", true},   {1, 1, "3518", false}, {1, 1, "351", false}, {1, 1, "35177", false},
        {1, 1, "", false},      {2, 1, "", false},     // Null: nothing matches,
        {2, 1, "3517", false},  {3, 2, "", true},      // the empty text matches the empty password
        {3, 2, "3517", false},  {4, 1, "3517", false}, // a grade without an account in the meet
        {1, 9, "3517", false},
    };
    int browser = 0;
    for (const auto &c : cases) {
        // Each from an address of its own: five wrong passwords from one
        // would lock it out.
        const std::string client = "192.0.2." + std::to_string(100 + browser++);
        const std::string r = answer(post("/LOGIN", loginForm(c.grade, c.cls, c.password)), client);
        SCOPED_TRACE(std::to_string(c.grade) + "-" + std::to_string(c.cls) + " " + c.password);
        if (c.accepted) {
            EXPECT_EQ(r.rfind("HTTP/1.1 301", 0), 0u);
            continue;
        }
        // Refused: the page again with the error line, the class still chosen.
        ASSERT_TRUE(isLoginPage(r));
        const QString body = split(r).body;
        EXPECT_TRUE(body.contains("<p align=\"center\"><font color=\"#FF0000\">密码输入错误，请重输！</font></p>"));
        const QString chosen = QString("value=\"%1,%2\" selected>").arg(c.grade).arg(c.cls);
        EXPECT_EQ(body.contains(chosen), c.cls <= 3 && c.grade <= 3);
        EXPECT_EQ(body.count(" selected>"), c.cls <= 3 && c.grade <= 3 ? 1 : 0);
    }
}

TEST_F(WebSite, GuessingAClassPasswordLocksThatAddressOut)
{
    const std::string guesser = "192.0.2.7";
    const auto tryPassword = [&](const char *password, const std::string &client) {
        return answer(post("/LOGIN", loginForm(1, 2, password)), client);
    };
    for (const char *wrong : {"0000", "0001", "0002", "0003"})
        EXPECT_EQ(redLine(tryPassword(wrong, guesser)), "密码输入错误，请重输！") << wrong;
    EXPECT_TRUE(logged.isEmpty());
    // The fifth in a row: a minute's lock, on the page and, naming the
    // address and the class, in the log.
    const std::string locked = tryPassword("0004", guesser);
    ASSERT_TRUE(isLoginPage(locked));
    EXPECT_EQ(redLine(locked), "密码输入错误次数过多，请1分钟后再试！");
    EXPECT_TRUE(split(locked).body.contains("value=\"1,2\" selected>"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("192.0.2.7") && logged[0].contains("初一(2)班")) << logged[0].toStdString();
    // Locked, even the right password is refused, and the tries are not logged.
    now += std::chrono::seconds(30);
    EXPECT_EQ(redLine(tryPassword("3517", guesser)), "密码输入错误次数过多，请1分钟后再试！");
    EXPECT_EQ(logged.size(), 1);
    // Other addresses log in, and the address at other classes: its own
    // count, over every class, has room for a few more.
    EXPECT_FALSE(logIn(1, 2, "3517", "192.0.2.8").empty());
    EXPECT_FALSE(logIn(1, 3, "3517", guesser).empty());
    EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(1, 3, "0000")), guesser)), "密码输入错误，请重输！");

    // Guessing on after a lock: each wrong password locks again, twice as
    // long, up to a quarter of an hour.
    for (const int minutes : {2, 4, 8, 15, 15}) {
        now += kz::webserver::LoginGuard::longestLock;
        EXPECT_EQ(redLine(tryPassword("0005", guesser)), QString("密码输入错误次数过多，请%1分钟后再试！").arg(minutes));
    }
    // The right password once the lock is over: in, and the class's count
    // starts afresh; the address's does not, or a known password would buy
    // endless tries: its allowance, half used, pauses it a quarter of an
    // hour at the fifth.
    now += kz::webserver::LoginGuard::longestLock;
    EXPECT_FALSE(logIn(1, 2, "3517", guesser).empty());
    for (const char *wrong : {"0006", "0007", "0008", "0009"})
        EXPECT_EQ(redLine(tryPassword(wrong, guesser)), "密码输入错误，请重输！") << wrong;
    EXPECT_EQ(redLine(tryPassword("0010", guesser)), "密码输入错误次数过多，请15分钟后再试！");
    // Quiet for an hour, the class starts afresh.
    now += kz::webserver::LoginGuard::forgetAfter;
    EXPECT_EQ(redLine(tryPassword("0011", guesser)), "密码输入错误，请重输！");
}

TEST_F(WebSite, GuessingAcrossClassesLocksTheAddressOutOfEveryClass)
{
    using kz::webserver::LoginGuard;
    const std::string guesser = "192.0.2.20";
    // Wrong passwords spread over five classes, never five at one: the
    // address's allowance, all but one.
    const std::pair<int, int> classes[] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {3, 1}};
    for (int i = 0; i + 1 < LoginGuard::addressAllowance; ++i) {
        const auto [grade, cls] = classes[i % 5];
        EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(grade, cls, "0000")), guesser)), "密码输入错误，请重输！") << i;
    }
    EXPECT_TRUE(logged.isEmpty());
    const std::string locked = answer(post("/LOGIN", loginForm(1, 3, "0000")), guesser);
    EXPECT_EQ(redLine(locked), "密码输入错误次数过多，请15分钟后再试！");
    EXPECT_TRUE(split(locked).body.contains("value=\"1,3\" selected>"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], "来自 192.0.2.20 的密码多次输错，该地址的登录暂停15分钟");
    // Every class is shut to it, an untried one with its right password too
    // (told it is others' wrong passwords); not to another address.
    EXPECT_TRUE(logIn(3, 2, "", guesser).empty());
    EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(3, 2, "")), guesser)),
              "同一网络地址上其他班级的密码输错次数过多，该地址的登录暂停，请15分钟后再试！");
    EXPECT_FALSE(logIn(3, 2, "", "192.0.2.21").empty());
    now += LoginGuard::addressRefill;
    EXPECT_FALSE(logIn(3, 2, "", guesser).empty());
}

TEST_F(WebSite, AStaffRoomBehindOneRouterWorksOnAndIsToldWhyItWaits)
{
    using kz::webserver::LoginGuard;
    const std::string room = "192.0.2.40";
    // Five teachers at five classes each mistype once, then type it right;
    // a sixth, who never typed wrong, logs in too.
    for (const auto &[grade, cls] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 1}, {3, 1}}) {
        EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(grade, cls, "351")), room)), "密码输入错误，请重输！");
        if (grade != 2) {  // 初二(1)班 has no password to type
            EXPECT_FALSE(logIn(grade, cls, "3517", room).empty()) << grade << "," << cls;
        }
    }
    EXPECT_FALSE(logIn(3, 2, "", room).empty());
    EXPECT_TRUE(logged.isEmpty());

    // Typos go on until the address's allowance is used up (the later ones
    // at 初一(1)班 and (2)班, whose teachers give up in between).
    for (int i = 5; i + 1 < LoginGuard::addressAllowance; ++i)
        EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(1, 1 + i % 2, "351")), room)), "密码输入错误，请重输！") << i;
    EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(1, 1, "351")), room)), "密码输入错误次数过多，请15分钟后再试！");
    // The room waits: a teacher with a wrong password on record is told he
    // typed wrong too often, one whose tries were right that it is others'.
    const struct {
        int grade, cls;
        const char *password;
        QString line;
    } waiting[] = {
        {1, 1, "3517", "密码输入错误次数过多，请15分钟后再试！"},
        {1, 2, "3517", "密码输入错误次数过多，请15分钟后再试！"},
        {1, 3, "3517", "同一网络地址上其他班级的密码输错次数过多，该地址的登录暂停，请15分钟后再试！"},
        {3, 2, "", "同一网络地址上其他班级的密码输错次数过多，该地址的登录暂停，请15分钟后再试！"},
    };
    for (const auto &w : waiting)
        EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(w.grade, w.cls, w.password)), room)), w.line)
            << w.grade << "," << w.cls;
    // A quarter of an hour on, one wrong password is given back: the room
    // is in again, and the next typo pauses it again for as long, not twice.
    now += LoginGuard::addressRefill;
    EXPECT_FALSE(logIn(1, 3, "3517", room).empty());
    EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(1, 3, "351")), room)), "密码输入错误次数过多，请15分钟后再试！");
    now += 2 * LoginGuard::addressRefill;
    EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(1, 3, "351")), room)), "密码输入错误，请重输！");
    EXPECT_FALSE(logIn(3, 2, "", room).empty());
}

TEST_F(WebSite, AFullLockTableLetsATeacherInWithinAMinuteWithLinesOfItsOwn)
{
    using kz::webserver::LoginGuard;
    // 700 addresses try five wrong passwords each, at five classes, in 12
    // seconds: more than the table holds.
    for (std::size_t i = 0; i < 700; ++i) {
        now += std::chrono::milliseconds(17);
        for (int cls = 1; cls <= 5; ++cls)
            site->loginGuard().settle(address(i), {2, cls}, false);
    }
    ASSERT_EQ(site->loginGuard().size(), LoginGuard::maxEntries);
    // A teacher at an address the table does not hold, at once: the
    // allowance the table's outsiders share is used up, the right password
    // is refused for a minute at most.
    const std::string refused = answer(post("/LOGIN", loginForm(1, 2, "3517")), "192.0.2.30");
    ASSERT_TRUE(isLoginPage(refused)) << "no session";
    const QString body = split(refused).body;
    EXPECT_TRUE(body.contains("<font color=\"#FF0000\">登录尝试过多，服务器暂不受理新的登录，请1分钟后再试！</font>"))
        << body.toStdString();
    EXPECT_TRUE(body.contains("value=\"1,2\" selected>"));
    ASSERT_EQ(logged.size(), 1);
    const std::size_t firstOutside = (LoginGuard::maxEntries + 5) / 6;  // an address and its five classes each
    EXPECT_EQ(logged[0], QString("输错密码的记录已满（4096条），不在记录中的地址改为共用限额：每分钟受理1次输错，"
                                 "用完时登录请稍候再试（首个来自 %1）")
                             .arg(QString::fromStdString(address(firstOutside))));
    // Said once, not at every refusal.
    EXPECT_TRUE(logIn(1, 2, "3517", "192.0.2.31").empty());
    EXPECT_EQ(logged.size(), 1);
    EXPECT_EQ(site->sessions().size(), 0u);
    // A minute on: in.
    now += LoginGuard::sharedRefill;
    EXPECT_FALSE(logIn(1, 2, "3517", "192.0.2.30").empty());
    // Still full ten minutes on: the log hears the counts.
    now += LoginGuard::newsGap;
    EXPECT_FALSE(logIn(1, 3, "3517", "192.0.2.32").empty());
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[1].startsWith("输错密码的记录仍满：")) << logged[1].toStdString();
    // The crowd's entries start afresh an hour on: room again, said once.
    now += LoginGuard::forgetAfter;
    EXPECT_FALSE(logIn(1, 3, "3517", "192.0.2.33").empty());
    ASSERT_EQ(logged.size(), 3);
    EXPECT_TRUE(logged[2].startsWith("输错密码的记录已有空位，各地址恢复分别计数")) << logged[2].toStdString();
    EXPECT_FALSE(logIn(1, 3, "3517", "192.0.2.34").empty());
    EXPECT_EQ(logged.size(), 3);
}

TEST_F(WebSite, OnlyClassesWithAnAccountAreCountedForLocks)
{
    // Tries at classes that do not exist cannot fill the table and so push
    // a real lock out of it; they get the wrong password's line as before.
    for (int cls = 4; cls < 200; ++cls)
        ASSERT_TRUE(split(answer(post("/LOGIN", loginForm(1, cls, "0000")), "192.0.2.9")).body.contains(
            "密码输入错误，请重输！"));
    EXPECT_EQ(site->loginGuard().size(), 0u);
    answer(post("/LOGIN", loginForm(1, 2, "0000")), "192.0.2.9");
    EXPECT_EQ(site->loginGuard().size(), 2u) << "the address and its class";
}

// The guard alone, on a clock of the test's.
class WebLoginGuard : public ::testing::Test {
protected:
    using LoginGuard = kz::webserver::LoginGuard;
    using ClassId = kz::webserver::ClassId;
    LoginGuard::Clock clock() { return [this] { return now; }; }
    // A crowd of made-up addresses, each trying `wrong` wrong passwords at a
    // class of its own, a millisecond apart; how many of their tries were
    // refused for room.
    int crowd(LoginGuard &guard, int addresses, int wrong)
    {
        int full = 0;
        for (int i = 0; i < addresses; ++i) {
            now += std::chrono::milliseconds(1);
            const std::string client = address(i);
            for (int k = 0; k < wrong; ++k)
                full += guard.settle(client, {2, 1 + i % 50}, false).full;
        }
        return full;
    }

    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    LoginGuard guard{clock()};
};

TEST_F(WebLoginGuard, TriesSentAtOnceAreSettledOneAfterAnother)
{
    // Six tries that all passed the first look at once: the fifth wrong one
    // locks, and the right one settled after it is refused.
    for (int i = 1; i < LoginGuard::failuresBeforeLock; ++i) {
        const auto v = guard.settle("10.0.0.1", {1, 1}, false);
        EXPECT_FALSE(v.in || v.lockStarted || v.wait.count() > 0) << i;
    }
    const auto locking = guard.settle("10.0.0.1", {1, 1}, false);
    EXPECT_TRUE(locking.lockStarted);
    EXPECT_EQ(locking.wait, LoginGuard::firstLock);
    const auto right = guard.settle("10.0.0.1", {1, 1}, true);
    EXPECT_FALSE(right.in);
    EXPECT_FALSE(right.lockStarted);
    EXPECT_EQ(right.wait, LoginGuard::firstLock);
    // Once the lock is over the right password is in, and the class starts
    // afresh for the address; the address's own count stays.
    now += LoginGuard::firstLock;
    EXPECT_TRUE(guard.settle("10.0.0.1", {1, 1}, true).in);
    EXPECT_EQ(guard.size(), 1u);
}

TEST_F(WebLoginGuard, ManyAddressesKeepTheTableBoundedAndTheLocks)
{
    for (int i = 0; i < LoginGuard::failuresBeforeLock; ++i)
        guard.settle("10.0.0.1", {1, 1}, false);
    ASSERT_GT(guard.check("10.0.0.1", {1, 1}).wait.count(), 0);
    // One wrong password each from far more addresses than the table holds.
    for (std::size_t i = 0; i < 3 * LoginGuard::maxEntries; ++i) {
        now += std::chrono::milliseconds(1);
        guard.settle(address(i), {1, 1}, false);
    }
    EXPECT_LE(guard.size(), LoginGuard::maxEntries);
    EXPECT_GT(guard.check("10.0.0.1", {1, 1}).wait.count(), 0) << "the lock outlives the crowd";
    // Quiet entries are let go when room is needed (an address and its
    // class make two); the longest kept is an address's whole allowance.
    now += LoginGuard::addressAllowance * LoginGuard::addressRefill + std::chrono::minutes(1);
    guard.settle("10.2.0.1", {1, 1}, false);
    EXPECT_EQ(guard.size(), 2u);
}

TEST_F(WebLoginGuard, NothingOtherAddressesDoLiftsALockOrResetsACount)
{
    const struct {
        const char *what;
        int wrong;       // the address's wrong passwords at its class before the crowd comes
        int crowdWrong;  // each crowd address's at a class of its own
    } cases[] = {
        {"a lock, the crowd locking itself out", LoginGuard::failuresBeforeLock, LoginGuard::failuresBeforeLock},
        {"a lock, the crowd trying once each", LoginGuard::failuresBeforeLock, 1},
        {"a count, the crowd locking itself out", LoginGuard::failuresBeforeLock - 1, LoginGuard::failuresBeforeLock},
        {"a count, the crowd trying once each", LoginGuard::failuresBeforeLock - 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LoginGuard g(clock());
        const auto start = now;
        for (int i = 0; i < c.wrong; ++i)
            g.settle("10.0.0.1", {1, 1}, false);
        // More addresses than the table holds, each later than the last.
        crowd(g, static_cast<int>(3 * LoginGuard::maxEntries), c.crowdWrong);
        EXPECT_LE(g.size(), LoginGuard::maxEntries);
        if (c.wrong == LoginGuard::failuresBeforeLock) {
            // The lock ends when it would have without the crowd.
            const auto left = std::chrono::ceil<std::chrono::seconds>(start + LoginGuard::firstLock - now);
            EXPECT_EQ(g.check("10.0.0.1", {1, 1}).wait, left);
        } else {
            // The next wrong password is the one that locks.
            EXPECT_TRUE(g.settle("10.0.0.1", {1, 1}, false).lockStarted);
        }
    }
}

TEST_F(WebLoginGuard, GuessingAcrossClassesIsSlowedAsGuessingOneClass)
{
    // The passwords an address gets looked at in an hour, trying again the
    // moment it may: all at one class, or four at each class in turn, never
    // enough at one class to lock it, or one at each.
    const auto lookedAt = [this](int perClass) {
        LoginGuard g(clock());
        const auto end = now + std::chrono::hours(1);
        int tries = 0;
        while (now < end) {
            const kz::webserver::ClassId cls{1, 1 + tries / perClass % 300};
            const auto v = g.settle("10.0.0.1", cls, false);
            const bool refused = v.wait.count() > 0 && !v.lockStarted && !v.addressLockStarted;
            tries += !refused;
            now += refused ? v.wait : std::chrono::seconds(1);
        }
        return tries;
    };
    const int oneClass = lookedAt(1 << 30);
    EXPECT_LT(oneClass, 20);
    // Across classes: the address's allowance, then one a quarter of an hour.
    const int acrossClasses = LoginGuard::addressAllowance + 3;
    EXPECT_LE(lookedAt(LoginGuard::failuresBeforeLock - 1), acrossClasses);
    EXPECT_LE(lookedAt(1), acrossClasses);
}

TEST_F(WebLoginGuard, AnAddressLockedOutOfEveryClassTouchesNoOtherAddress)
{
    // Wrong passwords at as many classes as the address's allowance: it is
    // out of every class, the right password too, until one is given back;
    // no other address is.
    for (int cls = 1; cls < LoginGuard::addressAllowance; ++cls)
        EXPECT_EQ(guard.settle("10.0.0.1", {1, cls}, false).wait.count(), 0) << cls;
    const auto locking = guard.settle("10.0.0.1", {2, 1}, false);
    EXPECT_TRUE(locking.addressLockStarted);
    EXPECT_FALSE(locking.lockStarted) << "no class had five";
    EXPECT_EQ(locking.wait, LoginGuard::addressRefill);
    const struct {
        ClassId cls;
        bool others;  // no wrong password of the address at it
    } classes[] = {{{1, 1}, false}, {{3, 3}, true}};
    for (const auto &c : classes) {
        EXPECT_EQ(guard.check("10.0.0.1", c.cls).wait, LoginGuard::addressRefill);
        const auto right = guard.settle("10.0.0.1", c.cls, true);
        EXPECT_FALSE(right.in);
        EXPECT_FALSE(right.full);
        EXPECT_EQ(right.othersTries, c.others);
    }
    EXPECT_TRUE(guard.settle("10.0.0.2", {1, 1}, true).in);
    // One given back, a right password is in; the next wrong one pauses
    // again as long (a rate, not a doubling).
    now += LoginGuard::addressRefill;
    EXPECT_TRUE(guard.settle("10.0.0.1", {3, 3}, true).in);
    EXPECT_EQ(guard.settle("10.0.0.1", {3, 3}, false).wait, LoginGuard::addressRefill);
    now += LoginGuard::addressRefill;
    EXPECT_EQ(guard.settle("10.0.0.1", {3, 3}, false).wait, LoginGuard::addressRefill);
}

TEST_F(WebLoginGuard, AFullTableJudgesTheAddressesItDoesNotHoldUnderOneSharedAllowance)
{
    guard.settle("10.0.0.1", {1, 1}, false);
    // The crowd fills the table (an address and its class make two); the
    // addresses it cannot hold share one allowance, then are refused.
    int refused = 0;
    for (int i = 0; i < static_cast<int>(LoginGuard::maxEntries); ++i) {
        const auto v = guard.settle(address(i), {2, 1}, false);
        refused += v.full;
        EXPECT_EQ(v.full, v.wait.count() > 0) << i;
    }
    EXPECT_EQ(guard.size(), LoginGuard::maxEntries);
    const int held = static_cast<int>(LoginGuard::maxEntries / 2) - 1;
    EXPECT_EQ(refused, static_cast<int>(LoginGuard::maxEntries) - held - LoginGuard::sharedAllowance);
    auto news = guard.takeNews();
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].kind, LoginGuard::News::Full);
    EXPECT_EQ(news[0].first, address(static_cast<std::size_t>(held)));

    // A new address waits a minute at most, then its right password is in.
    const auto ahead = guard.check("10.9.9.9", {1, 1});
    EXPECT_TRUE(ahead.full);
    EXPECT_GT(ahead.wait.count(), 0);
    EXPECT_LE(ahead.wait, LoginGuard::sharedRefill);
    EXPECT_FALSE(guard.settle("10.9.9.9", {1, 1}, true).in);
    now += LoginGuard::sharedRefill;
    EXPECT_TRUE(guard.settle("10.9.9.9", {1, 1}, true).in);
    // A held address at a new class is judged under its own allowance;
    // what the table holds goes on as before.
    EXPECT_TRUE(guard.settle("10.0.0.1", {1, 2}, true).in);
    EXPECT_EQ(guard.settle("10.0.0.1", {1, 2}, false).wait.count(), 0);
    EXPECT_EQ(guard.settle("10.1.0.0", {2, 1}, false).wait.count(), 0);
    EXPECT_EQ(guard.size(), LoginGuard::maxEntries);

    // New addresses guessing every second while the table is full: one
    // wrong password a minute is looked at, however many they are.
    int judged = 0;
    const auto end = now + LoginGuard::newsGap;
    for (int i = 0; now < end; ++i, now += std::chrono::seconds(1))
        judged += guard.settle("10.8." + std::to_string(i / 256) + "." + std::to_string(i % 256), {1, 1}, false)
                      .wait.count() == 0;
    const int minutes = static_cast<int>(LoginGuard::newsGap / LoginGuard::sharedRefill);
    EXPECT_LE(judged, minutes + 1);
    EXPECT_GE(judged, minutes - 1);
    // The log hears of it once in a while, with counts, and of room again.
    news = guard.takeNews();
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].kind, LoginGuard::News::StillFull);
    EXPECT_GE(news[0].judged, judged - 1);
    EXPECT_GT(news[0].refused, 0);
    EXPECT_EQ(news[0].over, LoginGuard::newsGap);
    now += LoginGuard::forgetAfter;
    EXPECT_FALSE(guard.check("10.9.9.8", {1, 1}).full);
    news = guard.takeNews();
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].kind, LoginGuard::News::Room);
    EXPECT_TRUE(guard.settle("10.9.9.8", {1, 1}, true).in);
    EXPECT_TRUE(guard.takeNews().empty());
    // Full again soon after: the log hears of it at the next while, not at once.
    for (int i = 0; i < static_cast<int>(LoginGuard::maxEntries); ++i)
        guard.settle(address(i), {2, 1}, false);
    EXPECT_TRUE(guard.takeNews().empty());
    now += LoginGuard::newsGap;
    guard.check("10.9.9.7", {1, 1});
    news = guard.takeNews();
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].kind, LoginGuard::News::StillFull);
}

TEST_F(WebSite, SessionsHoldOnlyForTheirAddressAndLapse)
{
    const std::string token = logIn(1, 3, "3517");
    ASSERT_FALSE(token.empty());
    const std::string view = answer(get("/VIEW", "session=" + token));
    EXPECT_EQ(cookieOf(view), token) << "the page sets the session again";
    EXPECT_TRUE(split(view).body.contains("初一(3)班 领队："));
    // Any case for /VIEW; the cookie also read with others after it.
    EXPECT_EQ(cookieOf(answer(get("/view", "session=" + token + "; theme=blue"))), token);

    const struct {
        const char *what;
        std::string bytes;
        std::string client;
    } refused[] = {
        {"another address", get("/VIEW", "session=" + token), "127.0.0.2"},
        {"no cookie", get("/VIEW"), local},
        {"forged token", get("/VIEW", "session=0123456789abcdef0123456789abcdef"), local},
        {"the old pair form", get("/VIEW", "session=1-3"), local},
        {"session not first", get("/VIEW", "theme=blue; session=" + token), local},
        {"upper-case token", get("/VIEW", "session=" + QString::fromStdString(token).toUpper().toStdString()),
         local},
    };
    for (const auto &c : refused)
        EXPECT_TRUE(isLoginPage(answer(c.bytes, c.client))) << c.what;
    // Still good after all that.
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + token))), token);

    // Idle past the limit: lapsed, and gone from the table.
    now += kz::webserver::SessionTable::idleLimit - std::chrono::minutes(1);
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + token))), token) << "a use keeps it alive";
    now += kz::webserver::SessionTable::idleLimit + std::chrono::minutes(1);
    EXPECT_TRUE(isLoginPage(answer(get("/VIEW", "session=" + token)))) << "expired";
    EXPECT_EQ(site->sessions().size(), 0u);

    // A token of a server that has since restarted counts for nothing.
    const std::string old = logIn(1, 1, "3517");
    Site restarted(file, site->meet(), {});
    EXPECT_TRUE(isLoginPage(restarted.answer(get("/VIEW", "session=" + old), local)));
}

TEST_F(WebSite, OneClassFromOneAddressHoldsOnlyAFewSessions)
{
    using kz::webserver::SessionTable;
    // More log-ins of one class from one address than it may hold: the
    // oldest lapse as the new ones come.
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < SessionTable::perClassAndAddress + 2; ++i)
        tokens.push_back(logIn(1, 1, "3517"));
    const std::string otherClass = logIn(1, 2, "3517");
    const std::string otherAddress = logIn(1, 1, "3517", "127.0.0.2");
    EXPECT_EQ(site->sessions().size(), SessionTable::perClassAndAddress + 2);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string r = answer(get("/VIEW", "session=" + tokens[i]));
        if (i < 2)
            EXPECT_TRUE(isLoginPage(r)) << i << ": lapsed";
        else
            EXPECT_EQ(cookieOf(r), tokens[i]) << i;
    }
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + otherClass))), otherClass);
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + otherAddress), "127.0.0.2")), otherAddress);
    // Left idle, they lapse by the next log-in, though no one asks for them.
    now += SessionTable::idleLimit + std::chrono::minutes(1);
    logIn(1, 3, "3517");
    EXPECT_EQ(site->sessions().size(), 1u);
}

TEST_F(WebSite, AFloodOfLogInsFromOtherAddressesEndsNoTeachersSession)
{
    using kz::webserver::SessionTable;
    // A teacher logs in and takes his time over a form, while a flood logs
    // in with the printed password: every class four times from each of
    // ever more addresses, 120 classes of a school.
    const std::string teacher = logIn(1, 2, "3517");
    ASSERT_FALSE(teacher.empty());
    now += std::chrono::seconds(20);
    const auto flood = [this](std::size_t addresses, std::size_t each) {
        for (std::size_t i = 0; i < addresses * each; ++i) {
            const int cls = static_cast<int>(i / 4 % 120);
            const std::size_t a = i / each;
            site->sessions().add("10.2." + std::to_string(a / 256) + "." + std::to_string(a % 256),
                                 {1 + cls / 10, 1 + cls % 10});
        }
    };
    flood(160, 480);
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + teacher))), teacher) << "160 addresses";
    // Past what one address may hold, from as many addresses as fill the
    // table twice over.
    flood(4096, 40);
    EXPECT_EQ(site->sessions().size(), SessionTable::maxSessions);
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + teacher))), teacher) << "4,096 addresses";
    // A teacher at a fresh address is let in meanwhile.
    const std::string other = logIn(1, 3, "3517", "192.0.2.60");
    EXPECT_FALSE(other.empty());
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + other), "192.0.2.60")), other);
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(WebSite, EveryClassOfALargeSchoolLogsInFromOneAddressAndKeepsItThroughFloods)
{
    using kz::webserver::SessionTable;
    // A school of 180 more classes (twelve grades of fifteen), a teacher
    // each, the whole staff behind one router.
    {
        auto d = kz::db::Database::open(file);
        kz::db::Transaction t(d);
        for (int g = 11; g <= 22; ++g) {
            d.exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) "
                   "VALUES(?, 1, ?, '班', 15, '', ?, 1)",
                   {QString("%1年级").arg(g), g, QString("G%1").arg(g)});
            for (int c = 1; c <= 15; ++c)
                d.exec("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) "
                       "VALUES('', '', '3517', 1, 2, ?, ?)",
                       {c, g});
        }
        t.commit();
    }
    const std::string room = "192.0.2.8";
    struct Teacher {
        kz::webserver::ClassId cls;
        std::string token;
    };
    std::vector<Teacher> staff;
    for (int g = 11; g <= 22; ++g)
        for (int c = 1; c <= 15; ++c) {
            staff.push_back({{g, c}, logIn(g, c, "3517", room)});
            ASSERT_FALSE(staff.back().token.empty()) << g << "," << c;
        }
    const std::string teacher = logIn(1, 2, "3517");
    ASSERT_FALSE(teacher.empty());
    // The meet's 186 classes and 32 more.
    EXPECT_EQ(site->sessions().perAddress(), 218u);
    const auto everyoneKept = [&](const char *when) {
        for (const auto &t : staff)
            ASSERT_TRUE(site->sessions().find(t.token, room).has_value())
                << when << ": " << t.cls.grade << "," << t.cls.classNo;
        EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + teacher))), teacher) << when;
        EXPECT_TRUE(split(answer(get("/VIEW", "session=" + staff.back().token), room)).body.contains("G22(15)班 领队："))
            << when;
    };
    everyoneKept("logged in");

    // A flood with the printed password: every class four times from each
    // of 160 addresses, as much as each may hold.
    now += std::chrono::seconds(20);
    const std::size_t each = site->sessions().perAddress();
    const auto flood = [this, each](std::size_t first, std::size_t addresses, std::size_t times) {
        for (std::size_t a = first; a < first + addresses; ++a)
            for (std::size_t i = 0; i < each; ++i) {
                const int cls = static_cast<int>(i / times % 180);
                site->sessions().add(address(a), {11 + cls / 15, 1 + cls % 15});
            }
    };
    flood(0, 160, 4);
    everyoneKept("160 addresses");
    // Then 2,100 addresses, every class once and some twice, filling the
    // table.
    flood(1000, 2100, 1);
    EXPECT_EQ(site->sessions().size(), SessionTable::maxSessions);
    everyoneKept("2,100 addresses");
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
}

TEST_F(WebSite, AFullTableRefusingNewcomersSaysSo)
{
    using kz::webserver::SessionTable;
    // Every address in the table holds one session, most of them used (a
    // flood that follows its log-in to the class page): a log-in from a
    // fresh address gets the page with its line, and the log hears of it.
    for (std::size_t i = 0; i < SessionTable::maxSessions; ++i) {
        const std::string token = site->sessions().add(address(i), {1, 1});
        if (i < 40000)
            site->sessions().find(token, address(i));
    }
    const std::string r = answer(post("/LOGIN", loginForm(1, 3, "3517")), "192.0.2.70");
    EXPECT_TRUE(isLoginPage(r));
    EXPECT_EQ(redLine(r), "登录的用户过多，服务器暂不受理新的登录，请稍后再试！");
    EXPECT_TRUE(split(r).body.contains("<option value=\"1,3\" selected>")) << "the class stays chosen";
    ASSERT_EQ(logged.size(), 1);
    // With what lapses when, as the table holds it, and what the
    // administrator can do: the used sessions do not lapse within minutes.
    EXPECT_EQ(logged[0], "登录已满（65536个会话，各地址的每个班级都只有一个），新的登录已拒绝1次，最近一次来自 192.0.2.70。"
                         "其中25536个会话登录后从未使用，5分钟内自动失效；其余40000个已使用过，空闲8小时后才失效。"
                         "若仍无法登录，可查找发出大量登录的电脑，"
                         "或点“关闭WEB电子报名”后重新启动本程序，清空所有登录（各班需重新登录）；"
                         "已登录的班级可修改本班密码，使打印的初始密码不再可用。");
    // The next within the minute adds no line.
    EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(1, 3, "3517")), "192.0.2.71")),
              "登录的用户过多，服务器暂不受理新的登录，请稍后再试！");
    EXPECT_EQ(logged.size(), 1);
    // An address in the table logs its own class in again, giving way its
    // own session of it; another class from there would end a colleague's
    // session behind the same router, and is refused.
    const std::string again = logIn(1, 1, "3517", address(7));
    EXPECT_FALSE(again.empty());
    EXPECT_EQ(redLine(answer(post("/LOGIN", loginForm(1, 3, "3517")), address(8))),
              "登录的用户过多，服务器暂不受理新的登录，请稍后再试！");
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + again), address(7))), again);
    EXPECT_EQ(site->sessions().size(), SessionTable::maxSessions);
}

TEST_F(WebSite, ARequestWhoseSessionHasEndedIsToldSo)
{
    using kz::webserver::SessionTable;
    const QString ended = "登录已失效，请重新登录。";
    // Sessions ended each way: idle past the limit, given way to newer
    // log-ins of the class from the address, used from another address.
    const std::string idle = logIn(1, 1, "3517");
    now += SessionTable::idleLimit + std::chrono::minutes(1);
    const std::string displaced = logIn(1, 2, "3517");
    for (std::size_t i = 0; i < SessionTable::perClassAndAddress; ++i)
        logIn(1, 2, "3517");
    const std::string elsewhere = logIn(1, 3, "3517", "192.0.2.80");
    const std::string live = logIn(3, 1, "3517");

    const struct {
        const char *what;
        std::string bytes;
        QString line;  // the red line ("" none), on the log-in page
    } cases[] = {
        {"the class page, idle", get("/VIEW", "session=" + idle), ended},
        {"the class page, given way", get("/VIEW", "session=" + displaced), ended},
        {"the class page, another address", get("/VIEW", "session=" + elsewhere), ended},
        {"the athlete form", get("/BAOMING1", "session=" + idle), ended},
        {"the password page", get("/PASS", "session=" + displaced), ended},
        {"with other cookies after", get("/VIEW", "session=" + idle + "; theme=blue"), ended},
        {"a token this server never gave", get("/VIEW", "session=0123456789abcdef0123456789abcdef"), ended},
        // A first visit, a browser the log-in page has answered, the old
        // form, and the log-in page itself carry no line.
        {"no cookie", get("/VIEW"), ""},
        {"the log-in page's cookie", get("/VIEW", "session=0-0"), ""},
        {"the old pair form", get("/VIEW", "session=1-1"), ""},
        {"the log-in page asked for", get("/", "session=" + idle), ""},
        {"a path that fits no route", get("/nothing", "session=" + idle), ""},
        {"a method no route has", post("/VIEW", "", "session=" + idle), ""},
    };
    for (const auto &c : cases) {
        const std::string r = answer(c.bytes);
        EXPECT_TRUE(isLoginPage(r)) << c.what;
        EXPECT_EQ(redLine(r), c.line) << c.what;
    }
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    // A session that holds is served as before.
    EXPECT_EQ(cookieOf(answer(get("/VIEW", "session=" + live))), live);
}

TEST(WebSessionTable, ALogInCostsTheSameHoweverManySessionsThereAre)
{
    using kz::webserver::SessionTable;
    // Many log-ins from many addresses, and a table of a few.
    SessionTable many;
    SessionTable few;
    for (int i = 0; i < 20000; ++i)
        many.add(address(i), {1 + i % 7, 1});
    const auto logIns = [](SessionTable &table) {
        // The best of a few rounds: what the machine does besides weighs least.
        auto best = std::chrono::steady_clock::duration::max();
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 300; ++i)
                table.find(table.add("192.0.2.1", {1, 1}), "192.0.2.1");
            best = std::min(best, std::chrono::steady_clock::now() - start);
        }
        return best;
    };
    const auto withFew = logIns(few);
    const auto withMany = logIns(many);
    EXPECT_LT(withMany, 4 * withFew + std::chrono::milliseconds(2))
        << std::chrono::duration<double, std::milli>(withMany).count() << " ms against "
        << std::chrono::duration<double, std::milli>(withFew).count() << " ms";
}

TEST(WebSessionTable, ALapsedTokenFiledBehindALiveOneCountsForNothing)
{
    using kz::webserver::SessionTable;
    // Each call reads the clock before it takes the lock: a log-in that read
    // it first can be filed after one that read it later.
    const auto start = std::chrono::steady_clock::now();
    auto now = start + std::chrono::minutes(1);
    SessionTable table([&now] { return now; });
    const std::string live = table.add("192.0.2.1", {1, 1});
    EXPECT_TRUE(table.find(live, "192.0.2.1")) << "used at once, as a browser does";
    now = start;
    const std::string lapsed = table.add("192.0.2.2", {1, 2});
    now = start + SessionTable::idleLimit + std::chrono::seconds(30);
    EXPECT_FALSE(table.find(lapsed, "192.0.2.2")) << "idle past the limit";
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.find(live, "192.0.2.1"));
}

TEST(WebSessionTable, OneAddressHoldsAFewTensOverAllClasses)
{
    using kz::webserver::SessionTable;
    auto now = std::chrono::steady_clock::now();
    SessionTable table([&now] { return now; });
    // A staff room behind one router logs in every class of the school, one
    // browser each; the first is used since.
    std::vector<std::string> room;
    for (std::size_t i = 0; i < table.perAddress(); ++i) {
        room.push_back(table.add("192.0.2.8", {1 + static_cast<int>(i / 10), 1 + static_cast<int>(i % 10)}));
        now += std::chrono::seconds(1);
    }
    const std::string elsewhere = table.add("192.0.2.9", {1, 1});
    ASSERT_TRUE(table.find(room[0], "192.0.2.8"));
    // Past its bound, the address's least recently used tokens lapse, one
    // for each new log-in; no other address's.
    const std::string late = table.add("192.0.2.8", {9, 1});
    const std::string later = table.add("192.0.2.8", {9, 2});
    EXPECT_EQ(table.size(), table.perAddress() + 1);
    expectHeld(table, {
        {"the first, used since", room[0], "192.0.2.8", true},
        {"the second, the least recently used", room[1], "192.0.2.8", false},
        {"the third", room[2], "192.0.2.8", false},
        {"the fourth", room[3], "192.0.2.8", true},
        {"the newest", later, "192.0.2.8", true},
        {"the one before", late, "192.0.2.8", true},
        {"another address's", elsewhere, "192.0.2.9", true},
    });
}

TEST(WebSessionTable, OneAddressHoldsEveryClassOfTheMeetAndAFewTensMore)
{
    using kz::webserver::SessionTable;
    auto now = std::chrono::steady_clock::now();
    SessionTable table([&now] { return now; });
    table.setClassCount(180);
    ASSERT_EQ(table.perAddress(), 180 + SessionTable::perAddressBeyondClasses);
    // A whole school's staff behind one router: every class once, and 32
    // second browsers; the first is used since.
    std::vector<std::string> room;
    for (std::size_t i = 0; i < table.perAddress(); ++i) {
        room.push_back(table.add("192.0.2.8", {1 + static_cast<int>(i % 180 / 15), 1 + static_cast<int>(i % 15)}));
        now += std::chrono::seconds(1);
    }
    const std::string elsewhere = table.add("192.0.2.9", {1, 1});
    for (const auto &t : room)
        ASSERT_TRUE(table.find(t, "192.0.2.8"));
    ASSERT_TRUE(table.find(room[0], "192.0.2.8"));
    // Past its bound, the address's least recently used token lapses, one for
    // each new log-in; no other address's.
    const std::string late = table.add("192.0.2.8", {20, 1});
    EXPECT_EQ(table.size(), table.perAddress() + 1);
    expectHeld(table, {
        {"the first, used since", room[0], "192.0.2.8", true},
        {"the second, the least recently used", room[1], "192.0.2.8", false},
        {"the third", room[2], "192.0.2.8", true},
        {"the newest", late, "192.0.2.8", true},
        {"another address's", elsewhere, "192.0.2.9", true},
    });
}

TEST(WebSessionTable, AFullTableTakesOnlySpareSessionsFromOtherAddresses)
{
    using kz::webserver::SessionTable;
    auto now = std::chrono::steady_clock::now();
    SessionTable table([&now] { return now; });
    // A teacher with one browser, one idle since he logged in, a staff room
    // of four teachers with a browser each, and an address one short of the
    // bound, logging four classes in again and again (each holds four).
    const std::string teacher = table.add("192.0.2.1", {1, 1});
    const std::string idle = table.add("192.0.2.2", {1, 2});
    std::vector<std::string> room;
    for (int c = 1; c <= 4; ++c)
        room.push_back(table.add("192.0.2.4", {2, c}));
    std::vector<std::string> busy;
    for (std::size_t i = 0; i + 1 < table.perAddress(); ++i)
        busy.push_back(table.add("192.0.2.31", {3, 1 + static_cast<int>(i % 4)}));
    // A flood fills the table, each address to the bound, and goes on from
    // ever more addresses for as long again: 4,096 addresses in the end.
    now += std::chrono::minutes(1);
    const std::size_t floodAddresses = 4096;
    for (std::size_t i = 0; i < 2 * SessionTable::maxSessions; ++i) {
        const std::size_t n = i < SessionTable::maxSessions ? i / table.perAddress()
                                                            : i % floodAddresses;
        table.add(address(n), {1 + static_cast<int>(i % 12), 1 + static_cast<int>(i / 12 % 10)});
    }
    EXPECT_EQ(table.size(), SessionTable::maxSessions);
    expectHeld(table, {
        {"the teacher's", teacher, "192.0.2.1", true},
        {"the idle one", idle, "192.0.2.2", true},
        {"the staff room's first", room[0], "192.0.2.4", true},
        {"the staff room's last", room[3], "192.0.2.4", true},
        // Its class's newer log-ins ended it; its class's other spare
        // sessions gave way to the flood, the newest of each stays.
        {"the busy address's first", busy[0], "192.0.2.31", false},
        {"the busy address's next to last", busy[busy.size() - 5], "192.0.2.31", false},
        {"the busy address's last", busy.back(), "192.0.2.31", true},
    });
    EXPECT_GT(table.takeRefused(), 0u) << "the flood's addresses found no spare session";

    // The flood holds each class once at each address: a new teacher at a
    // fresh address takes nobody's and is refused; one in the table logs
    // his own class in again, giving way his own.
    EXPECT_EQ(table.add("192.0.2.50", {1, 1}), "");
    const std::string again = table.add("192.0.2.1", {1, 1});
    EXPECT_TRUE(table.find(again, "192.0.2.1"));
    EXPECT_FALSE(table.find(teacher, "192.0.2.1"));
    EXPECT_TRUE(table.find(idle, "192.0.2.2"));
}

TEST(WebSessionTable, AFullTableOfAddressesHoldingOneRefusesNewcomers)
{
    using kz::webserver::SessionTable;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    SessionTable table([&now] { return now; });
    const std::string teacher = table.add("192.0.2.1", {1, 1});
    for (std::size_t i = 0; i + 1 < SessionTable::maxSessions; ++i)
        table.add(address(i), {1, 1});
    ASSERT_EQ(table.size(), SessionTable::maxSessions);
    // Every address holds one: a fresh address takes nobody's, an address
    // in the table gives way its own of the class (of another class it
    // takes nobody's either), and two apart never take turns at each
    // other's.
    EXPECT_EQ(table.add("192.0.2.50", {1, 1}), "");
    EXPECT_EQ(table.add("192.0.2.51", {1, 1}), "");
    EXPECT_EQ(table.add(address(5), {1, 2}), "");
    const std::string again = table.add(address(5), {1, 1});
    EXPECT_FALSE(again.empty());
    EXPECT_TRUE(table.find(again, address(5)));
    EXPECT_TRUE(table.find(teacher, "192.0.2.1"));
    EXPECT_EQ(table.size(), SessionTable::maxSessions);
    // The log hears of the refusals at once, then once a minute at most.
    EXPECT_EQ(table.takeRefused(), 3u);
    EXPECT_EQ(table.add("192.0.2.52", {1, 1}), "");
    EXPECT_EQ(table.takeRefused(), 0u);
    now += SessionTable::refusalReportGap;
    EXPECT_EQ(table.takeRefused(), 1u);
    EXPECT_EQ(table.takeRefused(), 0u);
    // Once tokens lapse, newcomers are let in again.
    now = start + SessionTable::idleLimit;
    EXPECT_TRUE(table.find(teacher, "192.0.2.1"));
    now += std::chrono::minutes(2);
    EXPECT_FALSE(table.add("192.0.2.50", {1, 1}).empty());
    EXPECT_EQ(table.size(), 2u);
}

TEST(WebSessionTable, ATokenNeverUsedAfterItsLogInLapsesWithinMinutes)
{
    using kz::webserver::SessionTable;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    SessionTable table([&now] { return now; });
    // A teacher's token is used at once (the log-in leads to the class
    // page); a flood logs in from every other address and uses none, until
    // the table is full and refuses newcomers.
    const std::string teacher = table.add("192.0.2.1", {1, 1});
    EXPECT_TRUE(table.find(teacher, "192.0.2.1"));
    const std::string late = table.add("192.0.2.2", {1, 2});
    for (std::size_t i = 0; i + 2 < SessionTable::maxSessions; ++i)
        table.add(address(i), {1, 1});
    ASSERT_EQ(table.size(), SessionTable::maxSessions);
    EXPECT_EQ(table.add("192.0.2.50", {1, 1}), "");
    // Just inside the limit a token is first used: from then on it keeps the
    // long idle limit.
    now = start + SessionTable::unusedLimit - std::chrono::seconds(1);
    EXPECT_TRUE(table.find(late, "192.0.2.2"));
    EXPECT_EQ(table.add("192.0.2.50", {1, 1}), "") << "none has lapsed yet";
    // Past it the flood's tokens lapse; the used ones stay, and newcomers
    // are let in.
    now = start + SessionTable::unusedLimit + std::chrono::seconds(1);
    EXPECT_FALSE(table.add("192.0.2.50", {1, 1}).empty());
    EXPECT_EQ(table.size(), 3u);
    EXPECT_TRUE(table.find(teacher, "192.0.2.1"));
    EXPECT_TRUE(table.find(late, "192.0.2.2"));
    EXPECT_FALSE(table.find(table.add(address(3), {1, 1}), address(4))) << "used only from its own address";
    now += SessionTable::unusedLimit + std::chrono::seconds(1);
    EXPECT_EQ(table.size(), 4u);
    EXPECT_TRUE(table.find(teacher, "192.0.2.1"));
    EXPECT_EQ(table.size(), 2u) << "the newcomer's and the other address's, never used, lapsed";
}

TEST(WebSessionTable, TokensAreReadAsTheyAreWritten)
{
    using kz::webserver::SessionTable;
    SessionTable table;
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string token = table.add(address(static_cast<std::size_t>(i)), {1, 1});
        ASSERT_TRUE(SessionTable::looksLikeToken(token)) << token;
        seen.insert(token);
        EXPECT_TRUE(table.find(token, address(static_cast<std::size_t>(i)))) << token;
        // One digit changed is another token.
        std::string other = token;
        other[i % 32] = other[i % 32] == '0' ? '1' : '0';
        EXPECT_FALSE(table.find(other, address(static_cast<std::size_t>(i)))) << other;
    }
    EXPECT_EQ(seen.size(), 200u);
    table.remove(*seen.begin());
    EXPECT_EQ(table.size(), 199u);
}

TEST_F(WebSite, TheLoginPageEndsTheSessionItAnswers)
{
    const std::string token = logIn(1, 1, "3517");
    EXPECT_TRUE(isLoginPage(answer(get("/", "session=" + token))));
    EXPECT_TRUE(isLoginPage(answer(get("/VIEW", "session=" + token)))) << "ended on the server too";
    // So does any request that fits no route.
    const std::string other = logIn(1, 1, "3517");
    EXPECT_TRUE(isLoginPage(answer(get("/VIEW?x=1", "session=" + other))));
    EXPECT_TRUE(isLoginPage(answer(get("/VIEW", "session=" + other))));
}

TEST_F(WebSite, RoutesByMethodPathAndCase)
{
    // "@@" stands for a fresh session's cookie: a log-in page ends the one
    // it answers.
    const std::string with = "session=@@";
    const struct {
        const char *what;
        std::string bytes;
        const char *expect;  // "login", "view", "redirect", "404", "400"
    } cases[] = {
        {"GET / with a session", get("/", with), "login"},
        {"GET /VIEW", get("/VIEW", with), "view"},
        {"GET /ViEw", get("/ViEw", with), "view"},
        {"POST /VIEW", post("/VIEW", "", with), "login"},
        {"HEAD /", "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", "login"},
        {"PUT /LOGIN", post("/LOGIN", loginForm(1, 1, "3517"), {}, "PUT"), "login"},
        {"post /LOGIN", post("/LOGIN", loginForm(1, 1, "3517"), {}, "post"), "login"},
        {"POST /login", post("/login", loginForm(1, 1, "3517")), "login"},
        {"POST /LOGIN", post("/LOGIN", loginForm(1, 1, "3517")), "redirect"},
        {"POST /LOGIN?x", post("/LOGIN?x", loginForm(1, 1, "3517")), "login"},
        {"an unknown path", get("/nothing", with), "login"},
        {"a prefix route's lower case", get("/baoming1", with), "login"},
        {"the icon", get("/favicon.ico", with), "404"},
        {"a path over 51 characters", get("/" + std::string(55, 'V')), "login"},
        {"a first line over 80 bytes", get("/VIEW?" + std::string(70, 'x'), with), "400"},
        {"POST /LOGIN with an empty body", post("/LOGIN", ""), "400"},
        {"D1 without %", post("/LOGIN", "D1=1,1&TP=3517"), "400"},
        {"no D1", post("/LOGIN", "TP=3517"), "400"},
        {"a form over 86 bytes", post("/LOGIN", loginForm(1, 1, "3517") + "&" + std::string(60, 'z')), "400"},
    };
    for (const auto &c : cases) {
        const std::string token = logIn(1, 1, "3517");
        std::string bytes = c.bytes;
        if (const auto at = bytes.find("@@"); at != std::string::npos)
            bytes.replace(at, 2, token);
        const std::string r = answer(bytes);
        const std::string e = c.expect;
        if (e == "login")
            EXPECT_TRUE(isLoginPage(r)) << c.what << "\n" << r.substr(0, 200);
        else if (e == "view")
            EXPECT_TRUE(split(r).body.contains("初一(1)班") && cookieOf(r) == token) << c.what;
        else if (e == "redirect")
            EXPECT_EQ(r.rfind("HTTP/1.1 301 Moved Permanently\r\n", 0), 0u) << c.what;
        else if (e == "404")
            EXPECT_EQ(r.find("Set-Cookie"), std::string::npos) << c.what;
        else
            EXPECT_EQ(r.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << c.what << "\n" << r.substr(0, 200);
    }
}

TEST_F(WebSite, MalformedCookieGivesTheLoginPageWhateverTheRoute)
{
    for (const char *value : {"-1-2", "12-", "abc", "1-2-", "", "0123456789abcdef0123456789abcdeg"}) {
        const std::string cookie = std::string("session=") + value;
        EXPECT_TRUE(isLoginPage(answer(get("/VIEW", cookie)))) << value;
        // Even a right log-in is refused until the page has reset the cookie.
        EXPECT_TRUE(isLoginPage(answer(post("/LOGIN", loginForm(1, 1, "3517"), cookie)))) << value;
    }
    EXPECT_EQ(answer(post("/LOGIN", loginForm(1, 1, "3517"), "session=0-0")).rfind("HTTP/1.1 301", 0), 0u);
}

TEST_F(WebSite, BadRequestsGetShortPagesAndAreLogged)
{
    // The server's own 400 reply, exactly.
    const std::string bad = answer("\x16\x03\x01 not http at all\r\n\r\n");
    static const QRegularExpression form(
        "^HTTP/1\\.1 400 Bad Request\r\nContent-Type: text/html\r\n"
        "Date: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), \\d\\d [A-Z][a-z][a-z] \\d{4} \\d\\d:\\d\\d:\\d\\d GMT\r\n"
        "Connection: close\r\nContent-Length: 19\r\n\r\n$");
    const Parts p = split(bad);
    EXPECT_TRUE(form.match(QString::fromStdString(p.head)).hasMatch()) << p.head;
    EXPECT_EQ(p.body, "<h1>非法请求！</h1>");

    const struct {
        const char *what;
        std::string bytes;
        const char *status;  // "" for no reply at all
    } cases[] = {
        {"garbage", std::string("\x00\xff\xfe\r\n\r\n\r\n", 9), "HTTP/1.1 400"},
        {"oversized", get("/VIEW", "session=" + std::string(70000, 'a')), "HTTP/1.1 400"},
        {"length past the limit", "POST /LOGIN HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n", "HTTP/1.1 400"},
        {"truncated head", "GET / HTTP/1.1\r\nHost:", ""},
        {"truncated body", "POST /LOGIN HTTP/1.1\r\nContent-Length: 40\r\n\r\nD1=1%2C1", ""},
        {"first line too long", get("/" + std::string(90, 'a')), "HTTP/1.1 400"},
    };
    for (const auto &c : cases) {
        logged.clear();
        now += std::chrono::seconds(1);  // the log takes a few lines a second
        const std::string r = answer(c.bytes, "192.0.2.9");
        EXPECT_EQ(r.substr(0, std::strlen(c.status)), c.status) << c.what;
        ASSERT_EQ(logged.size(), 1) << c.what;
        EXPECT_TRUE(logged[0].contains("192.0.2.9")) << c.what << " " << logged[0].toStdString();
    }
    // The long first line's page and log say what the old box said.
    logged.clear();
    const std::string longLine = answer(get("/" + std::string(90, 'a')));
    EXPECT_TRUE(split(longLine).body.contains("网络传输错误！"));
    EXPECT_TRUE(logged.value(0).startsWith("网络传输错误！"));
}

TEST_F(WebSite, RefusedConnectionsGetAShortPageAndALogLinePerAddressAndWhile)
{
    using kz::http::Fault;
    // A client refused over and over as fast as it reconnects fills no log.
    for (int i = 0; i < 50; ++i) {
        const std::string r = site->fault(Fault::AddressBusy, "192.0.2.9");
        EXPECT_EQ(r.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
        EXPECT_TRUE(split(r).body.contains("服务器忙，请稍后再试。"));
    }
    site->fault(Fault::AddressBusy, "192.0.2.10");
    EXPECT_EQ(logged, QStringList({"同一地址的连接过多，已拒绝，来自 192.0.2.9", "同一地址的连接过多，已拒绝，来自 192.0.2.10"}));
    // Ten seconds on, those not written are summed up, and the next
    // refusal is written again.
    logged.clear();
    now += std::chrono::seconds(10);
    site->fault(Fault::AddressBusy, "192.0.2.9");
    site->fault(Fault::AddressBusy, "192.0.2.9");
    EXPECT_EQ(logged, QStringList({"最近10秒内另有49次连接的拒绝或错误未逐条记录，来自1个地址，其中最多的是 192.0.2.9（49次）",
                                   "同一地址的连接过多，已拒绝，来自 192.0.2.9"}));
    // A request under way cut for a newcomer: the page, and a line of its
    // own reason, counted apart. A newcomer there was no room for gets the
    // page too (the server sends it only where its request came), and a
    // line of its own.
    logged.clear();
    const std::string r = site->fault(Fault::ServerBusy, "192.0.2.9");
    EXPECT_EQ(r.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
    EXPECT_TRUE(split(r).body.contains("服务器忙，请稍后再试。"));
    site->fault(Fault::ServerBusy, "192.0.2.9");
    EXPECT_TRUE(split(site->fault(Fault::NoRoom, "192.0.2.9")).body.contains("服务器忙，请稍后再试。"));
    EXPECT_EQ(logged, QStringList({"服务器的连接已满，一个发送慢于应有速度、未接收完的请求已让位给新的请求并中断（已回复服务器忙），来自 192.0.2.9",
                                   "服务器的连接已满，新连接从到达时起排队等候超时（已发来请求的回复服务器忙，未发来请求的直接关闭），来自 192.0.2.9"}));
    // The cut for the bytes being read, and a newcomer while the server
    // stops, each say so.
    logged.clear();
    EXPECT_TRUE(split(site->fault(Fault::TooMuchRead, "192.0.2.11")).body.contains("服务器忙，请稍后再试。"));
    EXPECT_TRUE(split(site->fault(Fault::Stopping, "192.0.2.11")).body.contains("服务器忙，请稍后再试。"));
    EXPECT_EQ(logged, QStringList({"正在接收的请求合计占用的内存已达上限，占用最多的一个未接收完的请求已中断（已回复服务器忙），来自 192.0.2.11",
                                   "服务器正在停止，新连接未受理（已回复服务器忙），来自 192.0.2.11"}));
}

// The newcomers that waited for a place, as the server says them every
// second: one line every 10 s with the rest of the summary, how many, how
// long from when they came, and how many wait now.
TEST_F(WebSite, TheNewcomersWaitsAreSummedUpInTheLog)
{
    using namespace std::chrono_literals;
    site->fault(kz::http::Fault::Timeout, "192.0.2.1");  // the window starts
    logged.clear();
    for (int s = 0; s < 10; ++s) {
        kz::http::Waits w;
        w.seated = 100;
        w.closed = s == 4 ? 2 : 0;
        w.longest = std::chrono::milliseconds(1000 + 300 * s);
        w.inLine = 96;
        w.inQueue = 1500 - s;
        w.oldest = 2500ms;
        site->waited(w);
        now += 1s;
    }
    EXPECT_TRUE(logged.isEmpty());
    site->logDue();
    EXPECT_EQ(logged, QStringList({"最近10秒内服务器的连接已满，1000个新连接排队等候后得到处理，2个等候超时未能处理（已发来请求的回复了服务器忙），"
                                   "最长等候3.7秒（从连接到达时算起）；现有96个在排队，最久的已等候2.5秒，另有1491个在系统队列中尚未接受"}));
    // Nothing more while none waits.
    logged.clear();
    now += 20s;
    site->logDue();
    EXPECT_TRUE(logged.isEmpty());
}

// Refusals from thousands of addresses as fast as they reconnect: a few
// lines a second and one summary every 10 s, whatever the rate, written
// when due even if no refusal comes after.
TEST_F(WebSite, TheConnectionLogIsBoundedInAllWithASummary)
{
    using kz::http::Fault;
    // 20 s of a churn of 2,000 addresses, each refused every 100 ms and the
    // heaviest (192.0.2.1) twice as often; some requests time out too.
    for (int ms = 0; ms < 20000; ms += 100) {
        for (int a = 0; a < 2000; ++a) {
            site->fault(a % 7 ? Fault::NoRoom : Fault::ServerBusy, address(static_cast<std::size_t>(a)));
        }
        site->fault(Fault::NoRoom, address(0));
        site->fault(Fault::Timeout, "192.0.2.200");
        now += std::chrono::milliseconds(100);
    }
    const QStringList summaries = logged.filter("未逐条记录");
    ASSERT_EQ(summaries.size(), 1) << logged.join('\n').toStdString();  // the second 10 s are not over yet at their last refusal
    EXPECT_LE(logged.size() - summaries.size(), 20 * kz::webserver::ConnectionLog::linesPerSecond);
    EXPECT_TRUE(summaries[0].startsWith("最近10秒内另有")) << summaries[0].toStdString();
    EXPECT_TRUE(summaries[0].contains("来自2001个地址，其中最多的是 " + QString::fromStdString(address(0)) + "（"))
        << summaries[0].toStdString();
    // The second summary comes when asked for once its 10 s are over,
    // though no refusal came to write it; then nothing more.
    logged.clear();
    site->logDue();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("来自2001个地址")) << logged[0].toStdString();
    now += std::chrono::seconds(30);
    site->logDue();
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(WebSite, DataFileFailureIsAPageAndALogLineNotAHang)
{
    Site broken(kz::test::freshDir("gone") + "/KZDT.DAT", site->meet(), {},
                [this](const QString &line) { logged << line; });
    const std::string r = broken.answer(get("/"), local);
    EXPECT_EQ(r.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u);
    EXPECT_TRUE(split(r).body.contains("数据库打开出错。"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("数据库打开出错。"));
}

TEST_F(WebSite, PageTextsAreEscaped)
{
    Site odd(file, {2, "<b>实验&中学</b>", "\"秋季\"运动会"}, {});
    const QString body = split(odd.answer(get("/"), local)).body;
    EXPECT_TRUE(body.contains("&lt;b&gt;实验&amp;中学&lt;/b&gt;&quot;秋季&quot;运动会")) << body.toStdString();
}

TEST(WebRoutes, TheFormsThatStoreAreTheOnesThatMayWaitForTheWriteLock)
{
    const struct {
        const char *method;
        const char *target;
        bool writes;
    } cases[] = {
        {"POST", "/ADD", true},      {"POST", "/add", true},       {"POST", "/DEL1", true},
        {"POST", "/Del2", true},     {"POST", "/ADDLINGDUI", true}, {"POST", "/PASS", true},
        {"GET", "/PASS", false},     {"POST", "/LOGIN", false},    {"GET", "/", false},
        {"GET", "/VIEW", false},     {"GET", "/BAOMING1", false},  {"GET", "/ADMIN?B=x", false},
        {"POST", "/ADD?x", false},   {"GET", "/ADD", false},
    };
    for (const auto &c : cases) {
        kz::http::Request r;
        r.method = c.method;
        r.target = c.target;
        r.version = "HTTP/1.1";
        EXPECT_EQ(kz::webserver::mayWrite(r), c.writes) << c.method << " " << c.target;
    }
}

TEST(WebRoutes, AWriteFromAPageOfAnotherSiteIsToldApart)
{
    const struct {
        const char *method;
        const char *host;     // nullptr: no Host field
        const char *origin;   // nullptr: no field
        const char *referer;
        bool refused;
    } cases[] = {
        {"POST", "127.0.0.1:8080", nullptr, nullptr, false},  // neither: passes
        {"POST", "127.0.0.1:8080", "http://127.0.0.1:8080", nullptr, false},
        {"POST", "127.0.0.1:8080", "HTTP://127.0.0.1:8080", nullptr, false},
        {"POST", "127.0.0.1:8080", "http://127.0.0.1:8081", nullptr, true},  // another port
        {"POST", "127.0.0.1:8080", "http://evil.example", nullptr, true},
        {"POST", "127.0.0.1:8080", "http://127.0.0.1:8080.evil.example", nullptr, true},
        {"POST", "127.0.0.1:8080", "null", nullptr, true},  // a sandboxed frame or a file
        {"POST", "127.0.0.1:8080", "", nullptr, true},
        {"POST", "School:80", "http://school", nullptr, false},  // the scheme's port, any case
        {"POST", "school", "http://SCHOOL:80", nullptr, false},
        {"POST", "school", "https://school", nullptr, true},
        {"POST", "[::1]:8080", "http://[::1]:8080", nullptr, false},
        {"POST", nullptr, "http://127.0.0.1:8080", nullptr, true},  // nothing to match
        {"POST", "127.0.0.1:8080", nullptr, "http://127.0.0.1:8080/VIEW", false},
        {"POST", "127.0.0.1:8080", nullptr, "http://evil.example/page?x=1", true},
        {"POST", "127.0.0.1:8080", nullptr, "http://127.0.0.1:8080@evil.example/", true},
        {"POST", "127.0.0.1:8080", nullptr, "http://evil.example/?http://127.0.0.1:8080/", true},
        {"POST", "127.0.0.1:8080", nullptr, "/VIEW", true},
        {"POST", "127.0.0.1:8080", "http://127.0.0.1:8080", "http://evil.example/", false},  // Origin decides
        {"POST", "127.0.0.1:8080", "http://evil.example", "http://127.0.0.1:8080/VIEW", true},
        {"GET", "127.0.0.1:8080", "http://evil.example", "http://evil.example/", false},  // reads change nothing
        {"HEAD", "127.0.0.1:8080", "http://evil.example", nullptr, false},
        {"PUT", "127.0.0.1:8080", "http://evil.example", nullptr, true},
    };
    for (const auto &c : cases) {
        kz::http::Request r;
        r.method = c.method;
        r.target = "/ADDLINGDUI";
        r.version = "HTTP/1.1";
        if (c.host)
            r.headers.emplace_back("Host", c.host);
        if (c.origin)
            r.headers.emplace_back("Origin", c.origin);
        if (c.referer)
            r.headers.emplace_back("Referer", c.referer);
        const auto source = kz::webserver::crossSiteSource(r);
        SCOPED_TRACE(std::string(c.method) + " Host " + (c.host ? c.host : "-") + " Origin " +
                     (c.origin ? c.origin : "-") + " Referer " + (c.referer ? c.referer : "-"));
        EXPECT_EQ(source.has_value(), c.refused);
        if (source) {
            EXPECT_EQ(*source, c.origin ? c.origin : c.referer) << "the field that names it";
        }
    }
}

TEST(WebForm, ValuesAsPostedAndLeadingNumbers)
{
    using kz::webserver::formValue;
    EXPECT_EQ(formValue("D1=1%2C2&TP=a+b&PS=1", "TP"), "a+b") << "no decoding";
    EXPECT_EQ(formValue("D1=1%2C2&TP=a+b&PS=1", "D1"), "1%2C2");
    EXPECT_EQ(formValue("XTP=1&TP=2", "TP"), "1") << "the first occurrence anywhere";
    EXPECT_EQ(formValue("TP=" + std::string(60, 'x'), "TP"), std::string(50, 'x'));
    EXPECT_EQ(formValue("D1=1", "TP"), "");
    EXPECT_EQ(formValue("", "TP"), "");
    EXPECT_EQ(kz::webserver::leadingNumber("12ab"), 12);
    EXPECT_EQ(kz::webserver::leadingNumber("ab"), 0);
    EXPECT_EQ(kz::webserver::leadingNumber("99999999999"), 999999999) << "nine digits at most";
    EXPECT_TRUE(kz::webserver::samePassword("", ""));
    EXPECT_FALSE(kz::webserver::samePassword("3517", "35170"));
    EXPECT_FALSE(kz::webserver::samePassword("3517", "3518"));
}

TEST(WebStartup, ServedMeetAndItsRefusals)
{
    const QString file = kz::test::makeWebDataFile(kz::test::freshDir("start") + "/KZDT.DAT");
    auto s = kz::webserver::loadStartup(file);
    ASSERT_EQ(s.fault, kz::webserver::Startup::Fault::None) << s.message.toStdString();
    EXPECT_EQ(s.meet.id, 2);
    EXPECT_EQ(s.meet.name, "秋季运动会");
    EXPECT_EQ(s.meet.organiser, "实验中学");
    {
        auto d = kz::db::Database::open(file);
        d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 1, 3)");  // a round of the older meet
    }
    EXPECT_EQ(kz::webserver::loadStartup(file).fault, kz::webserver::Startup::Fault::None);
    {
        auto d = kz::db::Database::open(file);
        d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 2, 3)");
    }
    s = kz::webserver::loadStartup(file);
    EXPECT_EQ(s.fault, kz::webserver::Startup::Fault::HasRounds);
    EXPECT_EQ(s.message, "运动会已经完成分组分道，不能再进行报名工作，按确定退出！");
    {
        auto d = kz::db::Database::open(file);
        d.exec("DELETE FROM DAKZ7");
    }
    s = kz::webserver::loadStartup(file);
    EXPECT_EQ(s.fault, kz::webserver::Startup::Fault::NoMeet);
    EXPECT_EQ(s.message, "无运动会数据！");
    s = kz::webserver::loadStartup(kz::test::freshDir("none") + "/KZDT.DAT");
    EXPECT_EQ(s.fault, kz::webserver::Startup::Fault::Open);
    EXPECT_EQ(s.message, "数据库连接失败！");
}

}  // namespace
}  // namespace site_test
