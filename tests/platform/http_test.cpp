// The HTTP layer: reading requests from bytes, and serving them on a
// loopback port with its limits.
#include "platform/http/http.h"
#include "testenv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using kz::http::Fault;
using kz::http::parse;
using kz::test::freePort;
using kz::test::readToEnd;
using kz::test::roundTrip;
using kz::test::sendAll;

namespace {

std::string post(const std::string &body)
{
    return "POST /LOGIN HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Whether nothing comes from fd for ms milliseconds; then a read waits up to
// ten seconds again.
bool silentFor(int fd, int ms)
{
    timeval brief{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
    char byte;
    const bool none = ::recv(fd, &byte, 1, 0) == -1;
    timeval longer{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &longer, sizeof longer);
    return none;
}

// Holds a port as another program would.
struct Occupied {
    explicit Occupied(int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    }
    ~Occupied() { ::close(fd); }
    int fd;
    bool ok;
};

// A server whose reply names the request, and which counts the faults.
// "/wait" stands for a request that waits for a lock: it is marked slow and
// holds its thread until released (or 3 s pass, counted as given up).
struct EchoServer {
    explicit EchoServer(kz::http::Limits limits = {})
        : server({[this](const kz::http::Request &r) {
                      if (r.target == "/slow")
                          std::this_thread::sleep_for(std::chrono::milliseconds(300));
                      if (r.target == "/wait")
                          wait();
                      const std::string body = r.method + " " + r.target + " " + r.client + " [" + r.body + "]";
                      return "HTTP/1.1 200 OK\r\nContent-Length:" + std::to_string(body.size()) + "\r\n\r\n" + body;
                  },
                  [this](Fault f, const std::string &) {
                      std::lock_guard lock(mutex);
                      faults.push_back(f);
                      if (f == Fault::AddressBusy || f == Fault::ServerBusy)
                          return std::string("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
                      return f == Fault::TooLarge || f == Fault::Malformed
                                 ? std::string("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
                                 : std::string("unsent");
                  },
                  [](const kz::http::Request &r) { return r.target == "/wait"; }},
                 limits)
    {
        port = server.start(freePort(), 65535, true);
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        if (!released.wait_for(lock, std::chrono::seconds(3), [this] { return open; }))
            ++gaveUp;
        --waiting;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
    std::mutex mutex;
    std::vector<Fault> faults;  // read only after the server has stopped
    std::condition_variable released;
    bool open = false;
    int waiting = 0;
    int gaveUp = 0;
    kz::http::Server server;
    int port = 0;
};

// One client address that keeps `count` connections open, each with a
// request sent as far as `half`, and opens a new one the moment one is
// answered or dropped; until stop.
void hog(int port, const std::string &from, int count, const std::string &half, const std::atomic<bool> &stop)
{
    const auto open = [&] {
        const int fd = kz::test::connectLoopback(port, from.c_str());
        if (fd >= 0)
            sendAll(fd, half);
        return fd;
    };
    std::vector<pollfd> fds;
    for (int i = 0; i < count; ++i)
        fds.push_back({open(), POLLIN, 0});
    while (!stop) {
        ::poll(fds.data(), fds.size(), 50);
        bool reopened = false;
        for (pollfd &p : fds) {
            if (p.fd >= 0 && p.revents == 0)
                continue;
            if (p.fd >= 0)
                ::close(p.fd);
            p.fd = open();
            p.revents = 0;
            reopened = true;
        }
        if (reopened)  // as fast as a client would, not as fast as a loop can
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const pollfd &p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
}

}  // namespace

TEST(HttpParse, WholeRequestsAndWhatIsNotOne)
{
    const auto get = parse("GET /VIEW?x=1 HTTP/1.1\r\nHost: a\r\nCookie: session=0-0\r\n\r\n");
    ASSERT_TRUE(get.ok);
    EXPECT_EQ(get.request.method, "GET");
    EXPECT_EQ(get.request.target, "/VIEW?x=1");
    EXPECT_EQ(get.request.requestLine(), "GET /VIEW?x=1 HTTP/1.1");
    ASSERT_NE(get.request.header("cookie"), nullptr);
    EXPECT_EQ(*get.request.header("COOKIE"), "session=0-0");
    EXPECT_EQ(get.request.header("Referer"), nullptr);

    const auto form = parse(post("D1=1%2C1&TP=3517"));
    ASSERT_TRUE(form.ok);
    EXPECT_EQ(form.request.body, "D1=1%2C1&TP=3517");
    const auto chunked = parse("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nD1=1\r\n0\r\n\r\n");
    ASSERT_TRUE(chunked.ok);
    EXPECT_EQ(chunked.request.body, "D1=1");

    const std::string big(64 * 1024, 'a');
    const struct {
        const char *what;
        std::string bytes;
        Fault fault;
    } bad[] = {
        {"empty", "", Fault::Incomplete},
        {"head cut short", "GET / HTTP/1.1\r\nHost: a\r\n", Fault::Incomplete},
        {"body cut short", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nD1=", Fault::Incomplete},
        {"garbage", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 hello\r\n\r\n", Fault::Malformed},
        {"no version", "GET /\r\n\r\n", Fault::Malformed},
        {"bad length", "POST / HTTP/1.1\r\nContent-Length: x1\r\n\r\n", Fault::Malformed},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", Fault::Malformed},
        {"length over the limit", "POST / HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", Fault::TooLarge},
        {"head over the limit", "GET / HTTP/1.1\r\nX: " + big + "\r\n\r\n", Fault::TooLarge},
        {"head and body over it together", post(std::string(64 * 1024 - 40, 'b')), Fault::TooLarge},
        {"chunked body over it", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n" + big + "\r\n0\r\n\r\n",
         Fault::TooLarge},
    };
    for (const auto &c : bad) {
        const auto p = parse(c.bytes);
        EXPECT_FALSE(p.ok) << c.what;
        EXPECT_EQ(kz::http::faultName(p.fault), std::string(kz::http::faultName(c.fault))) << c.what;
    }
    // Just inside the limit is whole.
    const std::string fits = post(std::string(64 * 1024 - 90, 'c'));
    ASSERT_LE(fits.size(), 64u * 1024);
    EXPECT_TRUE(parse(fits).ok);
}

TEST(HttpServer, TakesTheFirstFreePortOfItsRange)
{
    const int first = freePort();
    Occupied taken(first);
    ASSERT_TRUE(taken.ok);
    kz::http::Server server({[](const kz::http::Request &) { return std::string(); }, {}, {}});
    const int port = server.start(first, first + 20, true);
    EXPECT_GT(port, first);
    EXPECT_EQ(server.port(), port);

    kz::http::Server none({[](const kz::http::Request &) { return std::string(); }, {}, {}});
    EXPECT_EQ(none.start(first, first), 0) << "the one port of the range is taken";
}

TEST(HttpServer, AnswersExactlyAndClosesAfterTheReply)
{
    EchoServer echo;
    ASSERT_GT(echo.port, 0);
    EXPECT_EQ(roundTrip(echo.port, post("D1=1")),
              "HTTP/1.1 200 OK\r\nContent-Length:28\r\n\r\nPOST /LOGIN 127.0.0.1 [D1=1]");
    // A second request on the same connection gets no answer: the
    // connection ends with the first reply.
    const std::string two = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n";
    const std::string reply = roundTrip(echo.port, two);
    EXPECT_NE(reply.find("GET /a"), std::string::npos);
    EXPECT_EQ(reply.find("GET /b"), std::string::npos);
    // Bad requests get the fault's reply.
    EXPECT_EQ(roundTrip(echo.port, "\x01\x02garbage\r\n\r\n"), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(roundTrip(echo.port, "POST / HTTP/1.1\r\nContent-Length: 999999\r\n\r\n"),
              "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    echo.server.stop();
    EXPECT_EQ(echo.faults, (std::vector<Fault>{Fault::Malformed, Fault::TooLarge}));
}

TEST(HttpServer, SlowAndCutShortRequestsAreDroppedUnanswered)
{
    kz::http::Limits limits;
    limits.timeout = std::chrono::milliseconds(400);
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // Connections a browser opens ahead of need and closes, or leaves to
    // lapse, unused: no fault.
    int fd = kz::test::connectLoopback(echo.port);
    ::close(fd);
    fd = kz::test::connectLoopback(echo.port);
    EXPECT_EQ(readToEnd(fd), "");
    ::close(fd);
    // A request that never ends its head.
    fd = kz::test::connectLoopback(echo.port);
    sendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readToEnd(fd), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ::close(fd);
    // One sent a byte at a time, each in time, but not whole in time.
    fd = kz::test::connectLoopback(echo.port);
    const std::string slow = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    for (char c : slow.substr(0, 10)) {
        sendAll(fd, std::string(1, c));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    EXPECT_EQ(readToEnd(fd), "");
    ::close(fd);
    // A body that stops half-way, its sender closing its side.
    fd = kz::test::connectLoopback(echo.port);
    sendAll(fd, "POST / HTTP/1.1\r\nContent-Length: 50\r\n\r\nD1=");
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(readToEnd(fd), "");
    ::close(fd);
    echo.server.stop();
    EXPECT_EQ(echo.faults, (std::vector<Fault>{Fault::Timeout, Fault::Timeout, Fault::Incomplete}));
}

TEST(HttpServer, ConnectionsOverItsBoundWaitTheirTurn)
{
    kz::http::Limits limits;
    limits.maxConnections = 3;
    limits.threads = 2;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(kz::test::connectLoopback(echo.port, ("127.0.0." + std::to_string(10 + i)).c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A fourth is not read while the three are open ...
    const int next = kz::test::connectLoopback(echo.port);
    sendAll(next, "GET /next HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(silentFor(next, 500)) << "answered over the bound";
    // ... and is served once one of them ends.
    ::close(idle.back());
    idle.pop_back();
    EXPECT_NE(readToEnd(next).find("GET /next"), std::string::npos);
    ::close(next);
    for (int fd : idle)
        ::close(fd);
    echo.server.stop();
    EXPECT_TRUE(echo.faults.empty()) << "nothing was refused";
}

TEST(HttpServer, ServesManyClientsAtOnce)
{
    kz::http::Limits limits;
    limits.threads = 4;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&] {
            if (roundTrip(echo.port, "GET /slow HTTP/1.1\r\n\r\n").find("GET /slow") != std::string::npos)
                ++answered;
        });
    for (auto &t : clients)
        t.join();
    EXPECT_EQ(answered, 8);
    // Four threads take 8 requests of 300 ms in about two rounds; one
    // thread would need 2400 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2300));
}

TEST(HttpServer, OneAddressGetsOnlyItsShareOfTheConnections)
{
    kz::http::Limits limits;  // 64 connections in all, 8 from one address
    limits.headTimeout = std::chrono::milliseconds(400);
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // One address opens 64 connections and sends half a request line on each.
    std::vector<int> held;
    for (int i = 0; i < 64; ++i) {
        held.push_back(kz::test::connectLoopback(echo.port, "127.0.0.2"));
        sendAll(held.back(), "GET /VI");
    }
    // A teacher at another address is served all the same.
    EXPECT_NE(roundTrip(echo.port, "GET /ok HTTP/1.1\r\n\r\n").find("GET /ok 127.0.0.1"), std::string::npos);
    // The address's share waits for its heads, which are let go well before
    // the whole request's time-out; the rest were refused at once.
    const auto start = std::chrono::steady_clock::now();
    int refused = 0, dropped = 0;
    for (int fd : held) {
        const std::string reply = readToEnd(fd);
        ::close(fd);
        refused += reply == "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";
        dropped += reply.empty();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, limits.timeout / 2);
    EXPECT_EQ(refused, 64 - limits.perAddress);
    EXPECT_EQ(dropped, limits.perAddress);

    // The address reopens each connection the moment it is dropped or
    // refused; the teacher is served throughout.
    std::atomic<bool> stop{false};
    std::vector<std::thread> attackers;
    for (int i = 0; i < 64; ++i)
        attackers.emplace_back([&] {
            while (!stop) {
                const int fd = kz::test::connectLoopback(echo.port, "127.0.0.2");
                if (fd < 0)
                    continue;
                sendAll(fd, "GET /VI");
                readToEnd(fd);
                ::close(fd);
            }
        });
    int served = 0;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        served += roundTrip(echo.port, "GET /ok HTTP/1.1\r\n\r\n", "127.0.0.3").find("GET /ok 127.0.0.3") != std::string::npos;
    }
    stop = true;
    for (auto &t : attackers)
        t.join();
    EXPECT_EQ(served, 20);
}

TEST(HttpServer, ATeacherIsServedWhileEightAddressesHoldEverySlotAndQueueMore)
{
    // The server's bounds made small, so that a few hundred connections
    // stand for the thousands of a real attack.
    kz::http::Limits limits;
    limits.maxConnections = 8;
    limits.perAddress = 1;
    limits.timeout = std::chrono::milliseconds(1500);
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // Eight addresses hold their slot each with a body sent half-way, all
    // eight, and keep 60 more connections each coming.
    const std::string half = "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\nD1=";
    std::atomic<bool> stop{false};
    std::vector<std::thread> hogs;
    for (int a = 0; a < 8; ++a)
        hogs.emplace_back(hog, echo.port, "127.0.1." + std::to_string(a + 1), 1 + 60, std::cref(half), std::cref(stop));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // A connection over its address's share is answered at once, though no
    // slot is free ...
    const int over = kz::test::connectLoopback(echo.port, "127.0.1.1");
    sendAll(over, half);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readToEnd(over), "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    ::close(over);
    // ... and a teacher at an address that holds none is served within the
    // body time-out, each time: the next free slot is the teacher's turn.
    for (int i = 0; i < 6; ++i) {
        start = std::chrono::steady_clock::now();
        const std::string reply = roundTrip(echo.port, "GET /ok HTTP/1.1\r\n\r\n", "127.0.2.1");
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_NE(reply.find("GET /ok 127.0.2.1"), std::string::npos) << i << ": " << reply;
        EXPECT_LT(took, limits.timeout + std::chrono::milliseconds(750)) << i;
    }
    stop = true;
    for (auto &t : hogs)
        t.join();
}

TEST(HttpServer, AFullWaitingLineMakesRoomForAnAddressThatHoldsLess)
{
    kz::http::Limits limits;
    limits.maxConnections = 1;
    limits.perAddress = 3;
    limits.maxWaiting = 2;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // The one slot is held (by a connection that sends nothing); one
    // address fills the waiting line.
    const int slot = kz::test::connectLoopback(echo.port, "127.0.3.1");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int> many;
    for (int i = 0; i < 2; ++i) {
        many.push_back(kz::test::connectLoopback(echo.port, "127.0.3.2"));
        sendAll(many.back(), "GET /many" + std::to_string(i) + " HTTP/1.1\r\n\r\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A newcomer from an address holding nothing takes the place of that
    // address's latest; one more from there holds as much as the rest now and
    // is refused.
    const int teacher = kz::test::connectLoopback(echo.port, "127.0.3.3");
    sendAll(teacher, "GET /teacher HTTP/1.1\r\n\r\n");
    EXPECT_EQ(readToEnd(many[1]), "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(silentFor(teacher, 300)) << "waits its turn";
    const int third = kz::test::connectLoopback(echo.port, "127.0.3.4");
    sendAll(third, "GET /third HTTP/1.1\r\n\r\n");
    EXPECT_EQ(readToEnd(third), "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
    // The slot freed, the waiting ones are served in their turns.
    ::close(slot);
    EXPECT_NE(readToEnd(many[0]).find("GET /many0 127.0.3.2"), std::string::npos);
    EXPECT_NE(readToEnd(teacher).find("GET /teacher 127.0.3.3"), std::string::npos);
    for (int fd : {many[0], many[1], teacher, third})
        ::close(fd);
    echo.server.stop();
    EXPECT_EQ(echo.faults, (std::vector<Fault>{Fault::ServerBusy, Fault::ServerBusy}));
}

TEST(HttpServer, RequestsThatMayWaitLongRunOnAPoolOfTheirOwn)
{
    kz::http::Limits limits;
    limits.threads = 2;
    limits.slowThreads = 2;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // More waiting requests than either pool has threads.
    std::vector<std::string> waited(6);
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < waited.size(); ++i)
        clients.emplace_back([&, i] { waited[i] = roundTrip(echo.port, "GET /wait HTTP/1.1\r\n\r\n"); });
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(echo.mutex);
        if (echo.waiting == limits.slowThreads)
            break;
    }
    // The others are answered while they wait: none has given up yet.
    EXPECT_NE(roundTrip(echo.port, "GET /ok HTTP/1.1\r\n\r\n").find("GET /ok"), std::string::npos);
    {
        std::lock_guard lock(echo.mutex);
        EXPECT_EQ(echo.gaveUp, 0);
        EXPECT_EQ(echo.waiting, limits.slowThreads) << "the slow pool runs them in turn";
    }
    echo.release();
    for (auto &t : clients)
        t.join();
    for (const std::string &r : waited)
        EXPECT_NE(r.find("GET /wait"), std::string::npos);
    EXPECT_EQ(echo.gaveUp, 0);
}
