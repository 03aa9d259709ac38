// The web server served over loopback HTTP, as the teachers' browsers and
// the desktop program meet it: pages that only read while the desktop holds
// the data file's write lock, one address that takes every connection it
// can, and thousands of addresses that each hold a slow request.
#include "flood.h"
#include "platform/http/http.h"
#include "testenv.h"
#include "webcalls.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

using namespace kz::test::web;
using kz::test::roundTrip;

namespace {

using Clock = std::chrono::steady_clock;

struct Served {
    explicit Served(const QString &folder, kz::http::Limits limits = {}) : meet(folder), server(meet.site->handlers(), limits)
    {
        port = server.start(kz::test::freePort(), 65535, true);
    }
    std::string fetch(const std::string &bytes, const char *from = "127.0.0.1") { return roundTrip(port, bytes, from); }

    ServedMeet meet;
    kz::http::Server server;
    int port = 0;
};

// The desktop program holding its write transaction (BEGIN IMMEDIATE) on a
// connection of its own until released, or at the latest after hold.
class DesktopWrite {
public:
    DesktopWrite(const QString &file, std::chrono::milliseconds hold)
        : thread_([this, file, hold] {
              auto d = kz::db::Database::open(file);
              kz::db::Transaction t(d);
              std::unique_lock lock(mutex_);
              held_ = true;
              changed_.notify_all();
              changed_.wait_for(lock, hold, [this] { return released_; });
              held_ = false;
              t.commit();
          })
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    ~DesktopWrite()
    {
        release();
        thread_.join();
    }
    bool held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    std::thread thread_;
};

}  // namespace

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
