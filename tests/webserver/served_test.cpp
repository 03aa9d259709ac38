// The web server served over loopback HTTP, as the teachers' browsers and
// the desktop program meet it: pages that only read while the desktop holds
// the data file's write lock, the desktop's adds among a stream of teachers'
// adds on a slow disk, one address that takes every connection it
// can, and thousands of addresses that each hold a slow request.
#include "flood.h"
#include "heldwrite.h"
#include "platform/http/http.h"
#include "registration/entries.h"
#include "testenv.h"
#include "webcalls.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace served_test {
namespace {

using namespace kz::test::web;
using kz::test::roundTrip;

using Clock = std::chrono::steady_clock;

struct Served {
    explicit Served(const QString &folder, kz::http::Limits limits = {}) : meet(folder), server(meet.site->handlers(), limits)
    {
        port = server.start(kz::test::freePort(), 65535, true);
    }
    std::string fetch(const std::string &bytes, const char *from = "127.0.0.1") { return roundTrip(port, bytes, from); }
    // As a browser waits: longer than a write held from the data file may
    // take to give up (each of the writes waiting in turn).
    std::string fetchPatiently(const std::string &bytes) { return roundTrip(port, bytes, "127.0.0.1", 60); }

    ServedMeet meet;
    kz::http::Server server;
    int port = 0;
};

// The desktop program holding its write transaction on a connection of its
// own until released, or at the latest after the time given.
using DesktopWrite = kz::test::HeldWrite;

using kz::test::aWriterWaits;  // whether a writer of the data file says it waits for the lock

// The desktop's registration window storing a new athlete of 初一(1) 男.
kz::registration::Added desktopAdd(kz::db::Database &d, const QString &name)
{
    return kz::registration::addAthlete(d, 2, 1, 1, 1, name, 1000);
}

qint64 athleteRow(const ServedMeet &meet, const QString &name)
{
    return meet.db().query("SELECT rowid FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 = ?", {name}).scalar().toInt();
}

TEST(WebServedSlowDisk, ManyTeachersAddWhileTheDesktopAddsAndEveryAddIsStoredAndAnswered)
{
    // Run by the test command on a disk whose every sync takes 25 ms too
    // (test_webserved_slowdisk): the web's adds, one after another, would
    // hold the lock back to back for longer than the desktop waits.
    Served served(kz::test::freshDir("slowdisk"));
    ASSERT_GT(served.port, 0);
    served.meet.db().exec("UPDATE DAKZ6 SET KZ106 = 1000, KZ97 = 1000");
    constexpr int teachers = 16;
    constexpr int addsEach = 30;
    constexpr int desktopAdds = 24;
    std::vector<std::string> tokens;
    for (int t = 0; t < teachers; ++t) {
        const std::string from = "127.0.0." + std::to_string(20 + t);
        tokens.push_back(served.meet.logIn(1, 1 + t % 3, "3517", from));
        ASSERT_FALSE(tokens.back().empty()) << t;
    }
    std::atomic<int> answered{0};
    std::vector<std::vector<std::string>> replies(teachers);
    std::vector<std::thread> web;
    for (int t = 0; t < teachers; ++t)
        web.emplace_back([&, t] {
            const std::string from = "127.0.0." + std::to_string(20 + t);
            const std::string sex = std::to_string(1 + t / 3 % 2);
            for (int i = 0; i < addsEach; ++i) {
                const std::string name = "T" + std::to_string(t) + "N" + std::to_string(i);
                replies[static_cast<std::size_t>(t)].push_back(served.fetch(
                    post("/ADD", "xb=" + sex + "&T1=" + name + "&KZ57=0&C1=1&DAKZ3=1", tokens[static_cast<std::size_t>(t)]),
                    from.c_str()));
                ++answered;
            }
        });
    // The desktop adds its athletes while the stream runs.
    while (answered < teachers)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<QString> refused;
    {
        auto desk = served.meet.db();
        for (int i = 0; i < desktopAdds; ++i) {
            const QString name = QString("桌面%1").arg(i);
            try {
                if (desktopAdd(desk, name).result != kz::registration::AddResult::Done)
                    refused.push_back(name);
            } catch (const kz::db::Error &e) {
                refused.push_back(name + ": " + e.message());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    for (auto &t : web)
        t.join();
    EXPECT_TRUE(refused.empty()) << refused.front().toStdString();
    for (const auto &teacher : replies)
        for (const std::string &r : teacher)
            ASSERT_TRUE(isRedirect(r)) << r.substr(0, 300);
    auto d = served.meet.db();
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 LIKE 'T%N%'").scalar().toInt(),
              teachers * addsEach);
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ3 WHERE KZ83 = 2 AND KZ84 IN "
                      "(SELECT KZ57 FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 LIKE 'T%N%')")
                  .scalar()
                  .toInt(),
              teachers * addsEach);
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 LIKE '桌面%'").scalar().toInt(), desktopAdds);
    EXPECT_GT(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 LIKE 'T%N%' AND rowid > "
                      "(SELECT min(rowid) FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 LIKE '桌面%')")
                  .scalar()
                  .toInt(),
              0)
        << "the desktop's adds came among the teachers'";
    // Every athlete has an id of his own.
    EXPECT_EQ(d.query("SELECT count(*) - count(DISTINCT KZ57) FROM DAKZ15 WHERE KZ53 = 2").scalar().toInt(), 0);
}

TEST(WebServed, AnAddThatComesWhileTheDesktopWaitsIsAnsweredOnceTheDesktopHasWritten)
{
    // Who gives way: the teacher whose add comes while the desktop waits
    // for the lock waits for the desktop's write too, and is then stored.
    Served served(kz::test::freshDir("giveway"));
    ASSERT_GT(served.port, 0);
    const std::string token = served.meet.logIn(1, 2, "3517");
    ASSERT_FALSE(token.empty());
    auto other = std::make_unique<DesktopWrite>(served.meet.file, std::chrono::seconds(4));
    kz::registration::Added desk;
    std::thread desktop([&] {
        auto d = served.meet.db();
        desk = desktopAdd(d, "桌面");
    });
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (!aWriterWaits(served.meet.file) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(aWriterWaits(served.meet.file)) << "the desktop says that it waits";
    std::string reply;
    std::thread teacher([&] { reply = served.fetch(post("/ADD", "xb=1&T1=WEB1&KZ57=0&C1=1&DAKZ3=1", token)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.reset();  // the other program lets go
    desktop.join();
    teacher.join();
    EXPECT_EQ(desk.result, kz::registration::AddResult::Done);
    EXPECT_TRUE(isRedirect(reply)) << reply.substr(0, 300);
    EXPECT_GT(athleteRow(served.meet, "WEB1"), athleteRow(served.meet, "桌面"));
    EXPECT_GT(athleteRow(served.meet, "桌面"), 0);
}

TEST(WebServed, AddsStoredTogetherKeepEachOnesChecksAndAnswerEachWithItsOwn)
{
    // The adds that wait while the desktop writes are stored together once
    // it is done: each held to the limits as the others leave the class,
    // and one that fails takes back only itself.
    Served served(kz::test::freshDir("together"));
    ASSERT_GT(served.port, 0);
    served.meet.db().exec("CREATE TRIGGER refuse BEFORE INSERT ON DAKZ15 WHEN NEW.KZ51 = 'BAD' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string first = served.meet.logIn(1, 1, "3517");  // 4 men of 8 already
    const std::string second = served.meet.logIn(1, 2, "3517", "127.0.0.5");
    auto desktop = std::make_unique<DesktopWrite>(served.meet.file, std::chrono::seconds(4));
    constexpr int adds = 5;
    std::vector<std::string> replies(adds);
    std::string bad;
    std::vector<std::thread> teachers;
    for (int i = 0; i < adds; ++i)
        teachers.emplace_back([&, i] {
            replies[static_cast<std::size_t>(i)] =
                served.fetch(post("/ADD", "xb=1&T1=N" + std::to_string(i) + "&KZ57=0&C1=3&DAKZ3=1", first));
        });
    teachers.emplace_back([&] { bad = served.fetch(post("/ADD", "xb=1&T1=BAD&KZ57=0&C1=3&DAKZ3=1", second), "127.0.0.5"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    desktop.reset();
    for (auto &t : teachers)
        t.join();
    int stored = 0;
    int full = 0;
    for (const std::string &r : replies) {
        stored += isRedirect(r);
        full += bodyOf(r).contains("竞赛组限报8人,不能再添加新的运动员.");
    }
    EXPECT_EQ(stored, 4);
    EXPECT_EQ(full, 1);
    EXPECT_TRUE(bodyOf(bad).contains("写入运动员序号出错。")) << bad.substr(0, 300);
    auto d = served.meet.db();
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ56 = 1 AND KZ55 = 1 AND KZ54 = 1").scalar().toInt(), 8);
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 LIKE 'N_'").scalar().toInt(), 4);
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ3 WHERE KZ83 = 2 AND KZ84 IN "
                      "(SELECT KZ57 FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 LIKE 'N_')")
                  .scalar()
                  .toInt(),
              4);
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ51 = 'BAD'").scalar().toInt(), 0);
}

TEST(WebServed, AFailureThatTakesBackTheSharedTransactionLeavesEveryAnswerTrue)
{
    // Who loses with the adds stored together: when the data file takes
    // back the whole transaction (a full disk, an I/O error), the other adds
    // of it are not stored either, and each is told so; none is told it was
    // stored when it was not.
    Served served(kz::test::freshDir("rollback"));
    ASSERT_GT(served.port, 0);
    served.meet.db().exec("CREATE TRIGGER refuse BEFORE INSERT ON DAKZ15 WHEN NEW.KZ51 = 'BAD' "
                          "BEGIN SELECT RAISE(ROLLBACK, 'taken back'); END");
    const std::string token = served.meet.logIn(1, 2, "3517");
    auto desktop = std::make_unique<DesktopWrite>(served.meet.file, std::chrono::seconds(4));
    const std::vector<std::string> names = {"N0", "N1", "BAD", "N2", "N3", "N4"};
    std::vector<std::string> replies(names.size());
    std::vector<std::thread> teachers;
    const auto send = [&](std::size_t i) {
        teachers.emplace_back([&, i] {
            replies[i] = served.fetch(post("/ADD", "xb=1&T1=" + names[i] + "&KZ57=0&C1=3&DAKZ3=1", token));
        });
    };
    // The first waits for the lock alone; the others, with the failing
    // one, are stored together after it.
    send(0);
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (!aWriterWaits(served.meet.file) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (std::size_t i = 1; i < names.size(); ++i)
        send(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    desktop.reset();
    for (auto &t : teachers)
        t.join();
    int failed = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const bool stored = athleteRow(served.meet, QString::fromStdString(names[i])) > 0;
        EXPECT_EQ(isRedirect(replies[i]), stored) << replies[i].substr(0, 300);
        if (!stored) {
            ++failed;
            EXPECT_TRUE(bodyOf(replies[i]).contains("出错")) << replies[i].substr(0, 300);
        }
    }
    EXPECT_EQ(athleteRow(served.meet, "BAD"), 0);
    EXPECT_GE(failed, 2) << "the adds stored with the failing one were taken back with it";
    // The connection that wrote them goes on: the next add is stored.
    EXPECT_TRUE(isRedirect(served.fetch(post("/ADD", "xb=1&T1=N9&KZ57=0&C1=3&DAKZ3=1", token))));
}

// The key of the athlete form served for path.
std::string formKey(Served &served, const std::string &path, const std::string &token)
{
    const QString page = bodyOf(served.fetch(get(path, token)));
    const auto at = page.indexOf("name=\"formkey\" value=\"");
    return at < 0 ? std::string() : page.mid(at + 22, 80).toStdString();
}

TEST(WebServed, OneFormPostedTwiceAtOnceIsStoredOnce)
{
    // A double click, or a resend racing the first post: the two wait for
    // the write together (behind the desktop's write, or on their own), and
    // only one stores; the other is told the form was already stored.
    Served served(kz::test::freshDir("twice"));
    ASSERT_GT(served.port, 0);
    const std::string token = served.meet.logIn(1, 2, "3517");
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string key = formKey(served, "/BAOMING1", token);
        ASSERT_EQ(key.size(), 80u);
        const std::string name = "D" + std::to_string(round);
        const std::string body = "xb=1&T1=" + name + "&KZ57=0&C1=3&DAKZ3=1&class=1-2&formkey=" + key;
        std::unique_ptr<DesktopWrite> desktop;
        if (round % 2 == 0)
            desktop = std::make_unique<DesktopWrite>(served.meet.file, std::chrono::milliseconds(600));
        std::string replies[2];
        std::thread clicks[2];
        for (int i = 0; i < 2; ++i)
            clicks[i] = std::thread([&, i] { replies[i] = served.fetch(post("/ADD", body, token)); });
        for (auto &t : clicks)
            t.join();
        desktop.reset();
        int stored = 0;
        int told = 0;
        for (const std::string &r : replies) {
            stored += isRedirect(r);
            told += bodyOf(r).contains(QString::fromStdString("“" + name + "”的这份报名表已经保存过"));
        }
        EXPECT_EQ(stored, 1) << replies[0].substr(0, 200) << "\n" << replies[1].substr(0, 200);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(served.meet.db().query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ51 = ?",
                                         {QString::fromStdString(name)}).scalar().toInt(), 1);
    }
}

TEST(WebServed, AWriteKeptFromTheDataFileSaysNothingWasSavedAndMaySendAgain)
{
    // Another program holds the data file past the wait: each form gets its
    // own words and the line that nothing was saved; sent again once the
    // data file is free, the same add form stores.
    Served served(kz::test::freshDir("held"));
    ASSERT_GT(served.port, 0);
    const std::string token = served.meet.logIn(1, 2, "3517");
    const std::string key = formKey(served, "/BAOMING1", token);
    const std::string add = "xb=1&T1=W1&KZ57=0&C1=3&DAKZ3=1&class=1-2&formkey=" + key;
    const QString before = served.meet.writableState();
    const struct {
        std::string request;
        const char *words;
    } forms[] = {
        {post("/ADD", add, token), "写入运动员序号出错。"},
        {post("/DEL1", "manc1=" + tick(5, "孙七") + "&DEL=1&class=1-2", token), "删除数据出错"},
        {post("/ADDLINGDUI", "TL=%D5%C5&LD=1&class=1-2", token), "更新数据出错！"},
        {post("/PASS", "pold=3517&pnew1=abcd&pnew2=abcd&class=1-2", token), "修改密码时数据库错误！"},
    };
    std::vector<std::string> replies(std::size(forms));
    {
        // Held until every form has its answer (the web's writes give way
        // to each other's waits first: each gives up within 10 s).
        DesktopWrite desktop(served.meet.file);
        std::vector<std::thread> teachers;
        for (std::size_t i = 0; i < std::size(forms); ++i)
            teachers.emplace_back([&, i] { replies[i] = served.fetchPatiently(forms[i].request); });
        for (auto &t : teachers)
            t.join();
    }
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(forms[i].words);
        EXPECT_EQ(replies[i].rfind("HTTP/1.1 500", 0), 0u) << replies[i].substr(0, 200);
        EXPECT_EQ(bodyOf(replies[i]), QString("<h1>") + forms[i].words +
                                          "</h1>\r\n<p>数据文件正被其他程序占用，刚才提交的内容没有保存，请稍后再提交一次。</p>");
    }
    EXPECT_EQ(served.meet.writableState(), before);
    EXPECT_TRUE(isRedirect(served.fetch(forms[0].request)));
    EXPECT_GT(athleteRow(served.meet, "W1"), 0);
}

TEST(WebServed, PagesThatOnlyReadAreAnsweredWhileTheDesktopWrites)
{
    Served served(kz::test::freshDir("served"));
    ASSERT_GT(served.port, 0);
    const std::string token = served.meet.logIn(1, 2, "3517");
    ASSERT_FALSE(token.empty());

    DesktopWrite desktop(served.meet.file, std::chrono::seconds(4));
    // Nothing else waiting: the log-in page and the class page are read past the lock.
    EXPECT_TRUE(isLoginPage(served.fetch(get("/"))));
    EXPECT_TRUE(desktop.held());
    // Adds of more teachers than the server has threads, all waiting for the lock.
    constexpr int adds = 6;
    std::vector<std::string> stored(adds);
    std::vector<std::thread> teachers;
    for (int i = 0; i < adds; ++i)
        teachers.emplace_back([&, i] {
            stored[static_cast<std::size_t>(i)] =
                served.fetch(post("/ADD", "xb=1&T1=A" + std::to_string(i) + "&KZ57=0&C1=3&DAKZ3=1", token));
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string login = served.fetch(get("/"));
    const std::string view = served.fetch(get("/VIEW", token));
    EXPECT_TRUE(desktop.held()) << "the pages waited for the desktop's write";
    EXPECT_TRUE(isLoginPage(login));
    EXPECT_TRUE(bodyOf(view).contains("初一(2)班")) << view.substr(0, 300);
    desktop.release();
    for (auto &t : teachers)
        t.join();
    // The writes that waited are stored once the lock is free.
    for (const std::string &r : stored)
        EXPECT_TRUE(isRedirect(r)) << r.substr(0, 300);
    EXPECT_EQ(served.meet.db().query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ56 = 1 AND KZ55 = 2").scalar().toInt(),
              1 + adds);
}

TEST(WebServed, OneAddressHoldingHalfRequestsLocksNoTeacherOut)
{
    Served served(kz::test::freshDir("served"));
    ASSERT_GT(served.port, 0);
    std::vector<int> held;
    for (int i = 0; i < 64; ++i) {
        held.push_back(kz::test::connectLoopback(served.port, "127.0.0.2"));
        kz::test::sendAll(held.back(), "GET / HT");
    }
    EXPECT_TRUE(isLoginPage(served.fetch(get("/"))));
    EXPECT_FALSE(served.meet.logIn(1, 1, "3517", "127.0.0.3").empty());
    // What the address was refused is named in the log, once.
    int refused = 0;
    for (const int fd : held) {
        ::shutdown(fd, SHUT_WR);
        refused += kz::test::readToEnd(fd).rfind("HTTP/1.1 503 Service Unavailable", 0) == 0;
        ::close(fd);
    }
    EXPECT_EQ(refused, 64 - kz::http::Limits().perAddress);
    served.server.stop();
    std::lock_guard lock(served.meet.mutex);
    EXPECT_EQ(served.meet.logged.filter("同一地址的连接过多，已拒绝，来自 127.0.0.2").size(), 1) << served.meet.logged.join('\n').toStdString();
}

TEST(WebServed, TeachersStoreEveryAthleteWhileThousandsOfAddressesHoldSlowRequests)
{
    if (!kz::test::Flood::roomFor(2000 + 4 * 512 + 256))
        GTEST_SKIP() << "this machine allows a process too few open files";
    kz::http::Limits limits;
    limits.maxConnections = 512;  // stands for the thousands of a real server
    Served served(kz::test::freshDir("served"), limits);
    ASSERT_GT(served.port, 0);
    // 2,000 addresses each hold a log-in with its form sent half-way, and
    // send it anew a second after it is let go.
    kz::test::Flood flood(served.port, {2000, 1, "POST /LOGIN HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\nD1=1",
                                        std::chrono::milliseconds(1000), 104});
    flood.waitUntilOpened(std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // A teacher, and a staff room of 8 behind one address, each log in, open
    // the class page and add athletes: every page comes and every athlete is
    // stored.
    std::atomic<int> failed{0};
    const auto teacher = [&](const char *from, int cls, const std::string &prefix, int athletes) {
        const std::string login = served.fetch(post("/LOGIN", loginForm(1, cls, "3517")), from);
        const std::string token = cookieOf(login);
        if (login.rfind("HTTP/1.1 301", 0) != 0 || token.empty()) {
            ++failed;
            ADD_FAILURE() << from << " log-in: " << login.substr(0, 40);
            return;
        }
        for (int i = 0; i < athletes; ++i) {
            const std::string view = served.fetch(get("/VIEW", token), from);
            const std::string add =
                served.fetch(post("/ADD", "xb=1&T1=" + prefix + std::to_string(i) + "&KZ57=0&C1=3&DAKZ3=1", token), from);
            if (!bodyOf(view).contains(QString("初一(%1)班").arg(cls)) || !isRedirect(add)) {
                ++failed;
                ADD_FAILURE() << from << ": " << view.substr(0, 40) << " / " << add.substr(0, 40);
            }
        }
    };
    teacher("127.3.0.1", 2, "T", 3);
    std::vector<std::thread> staff;
    for (int i = 0; i < 8; ++i)
        staff.emplace_back([&, i] { teacher("127.3.0.2", 1 + 2 * (i % 2), "S" + std::to_string(i) + "-", 1); });
    for (auto &t : staff)
        t.join();
    flood.stop();
    EXPECT_EQ(failed, 0);
    const auto stored = [&](int cls, const char *like) {
        return served.meet.db()
            .query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ56 = 1 AND KZ55 = ? AND KZ51 LIKE ?", {cls, like})
            .scalar()
            .toInt();
    };
    EXPECT_EQ(stored(2, "T%"), 3);
    EXPECT_EQ(stored(1, "S%") + stored(3, "S%"), 8);
}

TEST(WebServed, ATeacherOpensPagesAheadAndSendsAFormOverSecondsUnderAChurningFlood)
{
    if (!kz::test::Flood::roomFor(2 * 2000 + 384 + 256))
        GTEST_SKIP() << "this machine allows a process too few open files";
    const std::string large = kz::test::churningRequest(true);
    const std::string small = kz::test::churningRequest(false);
    const std::string nothing;
    const struct {
        const char *what;
        int bound;  // 0: as the server runs
        int addresses, each;
        const std::string &bytes;
    } cases[] = {
        {"the bytes being read always full at the default bounds, 120 x 8", 0, 120, 8, large},
        {"the bound a hard open-files limit of 1,024 gives (384), 2,000 x 1", 384, 2000, 1, small},
        {"connections that send nothing, 60 x 8 at the bound of 384", 384, 60, 8, nothing},
        {"connections that send nothing, 250 x 8 at the bound of 1,920", 1920, 250, 8, nothing},
    };
    int net = 130;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kz::http::Limits limits;
        if (c.bound)
            limits.maxConnections = c.bound;
        Served served(kz::test::freshDir("served"), limits);
        ASSERT_GT(served.port, 0);
        const char *from = "127.3.1.1";
        const std::string token = cookieOf(served.fetch(post("/LOGIN", loginForm(1, 2, "3517")), from));
        ASSERT_FALSE(token.empty());
        // The flood opens each connection anew the moment it is answered or
        // dropped.
        kz::test::Flood flood(served.port, {c.addresses, c.each, c.bytes, std::chrono::milliseconds(0), net++});
        ASSERT_TRUE(flood.waitUntilOpened(std::chrono::seconds(20)));
        // Under way: each of its connections ended twice.
        ASSERT_TRUE(flood.waitUntilEnded(2L * c.addresses * c.each, std::chrono::seconds(30)))
            << "the flood is larger than the bound";

        // The class page on a connection opened a second ahead (sent anew,
        // as a browser does, when it is closed unused), an add of 10 KB (the
        // form's fields and a long remark) sent at 3 KB/s, and an add
        // trickled over 2 s, as over a poor link.
        std::string page, add, trickled;
        std::thread ahead([&] { page = kz::test::openedAhead(served.port, from, std::chrono::seconds(1), get("/VIEW", token)); });
        std::thread trickle([&] {
            const std::string request = post("/ADD", "xb=1&T1=Trickled&KZ57=0&C1=2&DAKZ3=1&B1=%CC%E1%BD%BB", token);
            const auto head = request.find("\r\n\r\n") + 4;
            const std::string body = request.substr(head);
            trickled = kz::test::sentSlowly(served.port, from, request.substr(0, head), body,
                                            std::max(1, static_cast<int>(body.size()) / 2));
        });
        std::string form = "xb=1&T1=Slow&KZ57=0&C1=3&DAKZ3=1&B1=%CC%E1%BD%BB&note=";
        form += std::string(10 * 1024 - form.size(), 'n');
        const std::string request = post("/ADD", form, token);
        const auto head = request.find("\r\n\r\n") + 4;
        add = kz::test::sentSlowly(served.port, from, request.substr(0, head), request.substr(head), 3 * 1024);
        ahead.join();
        trickle.join();
        EXPECT_TRUE(bodyOf(page).contains("初一(2)班")) << page.substr(0, 60);
        EXPECT_TRUE(isRedirect(add)) << add.substr(0, 60);
        EXPECT_TRUE(isRedirect(trickled)) << trickled.substr(0, 60);
        for (const char *name : {"Slow", "Trickled"})
            EXPECT_EQ(served.meet.db()
                          .query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = 2 AND KZ56 = 1 AND KZ55 = 2 AND KZ51 = ?", {name})
                          .scalar()
                          .toInt(),
                      1)
                << name;
    }
}

}  // namespace
}  // namespace served_test
