// The web server served over loopback HTTP, as the teachers' browsers and
// the desktop program meet it: pages that only read while the desktop holds
// the data file's write lock, and one address that takes every connection
// it can.
#include "platform/http/http.h"
#include "testenv.h"
#include "webcalls.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

using namespace kz::test::web;
using kz::test::roundTrip;

namespace {

using Clock = std::chrono::steady_clock;

struct Served {
    explicit Served(const QString &folder) : meet(folder), server(meet.site->handlers())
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
