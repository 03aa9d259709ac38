// The HTTP layer: reading requests from bytes, and serving them on a
// loopback port with its limits.
#include "platform/http/http.h"
#include "flood.h"
#include "testenv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace http_test {
namespace {

using kz::http::Fault;
using kz::http::parse;
using kz::test::readToEnd;
using kz::test::roundTrip;
using kz::test::sendAll;

std::string post(const std::string &body)
{
    return "POST /LOGIN HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The test server's reply to a refused connection or a request that gave
// way.
const std::string kBusy = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n";

// A connection from `from` with a form sent half-way: its body stops short,
// and at the rate it came it would not be whole within its time-out, so it
// is behind a moment later.
int halfSentForm(int port, const std::string &from)
{
    const int fd = kz::test::connectLoopback(port, from.c_str());
    sendAll(fd, "POST /x HTTP/1.1\r\nContent-Length: 16000\r\n\r\nD1=1");
    return fd;
}

// A request from `from` whose head is sent at once and its body `piece`
// bytes each tenth of a second after, on a thread of its own, until `most`
// are sent or it is ended.
struct Trickle {
    Trickle(int port, const char *from, const std::string &head, int piece, int most)
        : fd(kz::test::connectLoopback(port, from))
    {
        sendAll(fd, head);
        sender = std::thread([this, piece, most] {
            for (int sent = 0; sent < most && !stop; sent += piece) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                sendAll(fd, std::string(static_cast<std::size_t>(piece), 't'));
            }
        });
    }
    ~Trickle() { end(); }
    // Stops sending and closes the connection.
    void end()
    {
        stop = true;
        if (sender.joinable())
            sender.join();
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    }
    int fd;
    std::atomic<bool> stop{false};
    std::thread sender;
};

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

// The descriptors this process holds of the server's side of its
// connections (and its listening socket): sockets whose local port is the
// server's.
int serverDescriptors(int port)
{
    std::set<std::string> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == port)
            inodes.insert("socket:[" + inode + "]");
    }
    int count = 0;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        count += inodes.count(std::filesystem::read_symlink(fd.path(), ec).string()) > 0;
    }
    return count;
}

// What this process holds in memory, in KiB.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Holds a port as another program would: one the system picks, so that it
// is this test's own.
struct Occupied {
    Occupied()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof a;
        ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0 &&
             ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) == 0;
        port = ntohs(a.sin_port);
    }
    ~Occupied() { ::close(fd); }
    int fd;
    bool ok;
    int port = 0;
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
                  [this](Fault f, const std::string &client) {
                      std::lock_guard lock(mutex);
                      faults.push_back(f);
                      if (client.starts_with("127.2."))
                          faultsOf[client].push_back(f);
                      if (f == Fault::AddressBusy || f == Fault::ServerBusy || f == Fault::TooMuchRead ||
                          f == Fault::Stopping || f == Fault::NoRoom)
                          return kBusy;
                      return f == Fault::TooLarge || f == Fault::Malformed
                                 ? std::string("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
                                 : std::string("unsent");
                  },
                  [this](const kz::http::Request &r) {
                      if (r.target != "/wait")
                          return false;
                      std::lock_guard lock(mutex);
                      ++readWhole;
                      changed.notify_all();
                      return true;
                  },
                  [this](const kz::http::Waits &w) {
                      std::lock_guard lock(mutex);
                      waits.push_back(w);
                  }},
                 limits)
    {
        port = server.start(0, 0, true);
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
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
    std::vector<kz::http::Waits> waits;  // as the server said them, under mutex
    // A teacher's address's faults (127.2.*), under mutex.
    std::map<std::string, std::vector<Fault>> faultsOf;
    // What a teacher who got no page met: the server's faults for his
    // address, and the longest wait for a place it said.
    std::string metBy(const std::string &client)
    {
        std::lock_guard lock(mutex);
        std::string out = client + " met:";
        for (const Fault f : faultsOf[client])
            out += std::string(" ") + kz::http::faultName(f) + ";";
        long longest = 0;
        for (const kz::http::Waits &w : waits)
            longest = std::max<long>(longest, static_cast<long>(w.longest.count()));
        return out + " the longest wait for a place said " + std::to_string(longest) + " ms";
    }
    // Waits until what the server can tell holds (under mutex), for ten
    // seconds at the most; whether it did.
    template <class State>
    bool until(State state)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), state);
    }
    std::condition_variable released;
    std::condition_variable changed;  // a "/wait" read whole, or in the handler
    bool open = false;
    int readWhole = 0;  // "/wait" requests the server has read whole
    int waiting = 0;
    int gaveUp = 0;
    kz::http::Server server;
    int port = 0;
};

// Requests for "/wait", each from a client thread of its own, sent until
// the server has read every one whole and `waiting` of them wait in the
// handler: none is a connection that has sent nothing yet, which a newcomer
// would find closable.
struct WaitingRequests {
    WaitingRequests(EchoServer &server, int count, int waiting) : echo(server), replies(static_cast<std::size_t>(count))
    {
        int before = 0;
        {
            std::lock_guard lock(echo.mutex);
            before = echo.readWhole;
        }
        for (std::size_t i = 0; i < replies.size(); ++i)
            clients.emplace_back([this, i] { replies[i] = roundTrip(echo.port, "GET /wait HTTP/1.1\r\n\r\n"); });
        int read = 0, inHandler = 0;
        EXPECT_TRUE(echo.until([&] {
            read = echo.readWhole - before;
            inHandler = echo.waiting;
            return read == count && inHandler == waiting;
        })) << "read whole " << read << " of " << count << ", " << inHandler << " in the handler";
    }
    // Lets them go: each is answered. The next "/wait" waits again.
    void release()
    {
        echo.release();
        for (auto &t : clients)
            t.join();
        for (const std::string &r : replies)
            EXPECT_NE(r.find("GET /wait"), std::string::npos);
        std::lock_guard lock(echo.mutex);
        echo.open = false;
    }
    EchoServer &echo;
    std::vector<std::string> replies;
    std::vector<std::thread> clients;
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

    const std::string big(8 * 1024, 'a');
    const std::string body(16 * 1024, 'b');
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
        {"length over the limit", "POST / HTTP/1.1\r\nContent-Length: 16385\r\n\r\n", Fault::TooLarge},
        {"head over the limit", "GET / HTTP/1.1\r\nX: " + big + "\r\n\r\n", Fault::TooLarge},
        {"head over the limit, cut short", "GET / HTTP/1.1\r\nX: " + big, Fault::TooLarge},
        {"body over the limit", post(body + "b"), Fault::TooLarge},
        {"chunked body over it", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4001\r\n" + body + "b\r\n0\r\n\r\n",
         Fault::TooLarge},
        {"chunked body over it in small chunks",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + [] {
             std::string chunks;
             for (int i = 0; i < 17; ++i)
                 chunks += "400\r\n" + std::string(1024, 'd') + "\r\n";
             return chunks;
         }() + "0\r\n\r\n",
         Fault::TooLarge},
    };
    for (const auto &c : bad) {
        const auto p = parse(c.bytes);
        EXPECT_FALSE(p.ok) << c.what;
        EXPECT_EQ(kz::http::faultName(p.fault), std::string(kz::http::faultName(c.fault))) << c.what;
    }
    // Just inside the limits is whole: a head of 8 KB and a body of 16 KB.
    const std::string head = "POST /LOGIN HTTP/1.1\r\nContent-Length: 16384\r\nX: ";
    const std::string fits = head + std::string(8 * 1024 - head.size() - 4, 'c') + "\r\n\r\n" + body;
    ASSERT_EQ(fits.size(), 24u * 1024);
    const auto whole = parse(fits);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.request.body, body);
}

TEST(HttpServer, TakesTheFirstFreePortOfItsRange)
{
    Occupied taken;
    ASSERT_TRUE(taken.ok);
    const int first = taken.port;
    kz::http::Server server({[](const kz::http::Request &) { return std::string(); }, {}, {}, {}});
    const int port = server.start(first, first + 20, true);
    EXPECT_GT(port, first);
    EXPECT_EQ(server.port(), port);

    kz::http::Server none({[](const kz::http::Request &) { return std::string(); }, {}, {}, {}});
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

TEST(HttpServer, ConnectionsBeingReadHoldNoThreadAndGiveWayWhenTheServerIsFull)
{
    kz::http::Limits limits;
    limits.maxConnections = 3;
    limits.threads = 1;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // Three addresses hold a connection each, half a request line sent.
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(kz::test::connectLoopback(echo.port, ("127.0.0." + std::to_string(10 + i)).c_str()));
        sendAll(idle.back(), "GET /VI");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A fourth, past the whole bound, takes the place of the one read
    // longest once it has sent nothing for a second (a head's size is not
    // known before it is whole: only stopping makes it go), and the one
    // thread serves it at once while the other two are still being read.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(roundTrip(echo.port, "GET /next HTTP/1.1\r\n\r\n").find("GET /next"), std::string::npos);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(readToEnd(idle[0]), kBusy);
    EXPECT_TRUE(silentFor(idle[1], 100));
    EXPECT_TRUE(silentFor(idle[2], 100));
    echo.server.stop();
    for (int fd : idle)
        ::close(fd);
    EXPECT_EQ(echo.faults, (std::vector<Fault>{Fault::ServerBusy}));
}

TEST(HttpServer, ANewcomerFindingNoPlaceWaitsInLineForTheNextOne)
{
    kz::http::Limits limits;
    limits.maxConnections = 2;
    limits.slowThreads = 1;
    limits.timeout = std::chrono::milliseconds(1500);
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // Two whole requests wait for a lock: neither is being read, neither
    // may give way.
    auto waiting = std::make_unique<WaitingRequests>(echo, 2, 1);
    // Two newcomers wait their turn, unanswered (a browser does not send
    // anew a request it sent on a connection of its own), and are served
    // in the order they came once places free.
    const int first = kz::test::connectLoopback(echo.port, "127.0.0.9");
    sendAll(first, "GET /first HTTP/1.1\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int second = kz::test::connectLoopback(echo.port, "127.0.0.10");
    sendAll(second, "GET /second HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(silentFor(first, 300));
    EXPECT_TRUE(silentFor(second, 50));
    waiting->release();
    EXPECT_NE(readToEnd(first).find("GET /first"), std::string::npos);
    EXPECT_NE(readToEnd(second).find("GET /second"), std::string::npos);
    // One that waits as long as a request may take gets the busy page when
    // its request came, never silence; one opened ahead that asked nothing
    // is closed without a word. Both are reported.
    waiting = std::make_unique<WaitingRequests>(echo, 2, 1);
    const auto start = std::chrono::steady_clock::now();
    const int unasked = kz::test::connectLoopback(echo.port, "127.0.0.12");
    EXPECT_EQ(roundTrip(echo.port, "GET /late HTTP/1.1\r\n\r\n", "127.0.0.11"), kBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    EXPECT_EQ(readToEnd(unasked), "");
    waiting->release();
    for (int fd : {first, second, unasked})
        ::close(fd);
    echo.server.stop();
    EXPECT_EQ(echo.faults, (std::vector<Fault>{Fault::NoRoom, Fault::NoRoom}));
}

// In line, newcomers take places in the order they came, whatever their
// addresses lost: a staff room behind one router whose stalled adds were
// cut is not held behind everyone else. Who waits so: a fresh address that
// came after it.
TEST(HttpServer, TheLineSeatsNewcomersInTheOrderTheyCameWhateverTheirAddressLost)
{
    kz::http::Limits limits;
    limits.maxConnections = 1;
    limits.slowThreads = 1;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    const char *lossy = "127.0.7.1";
    // Its half-sent forms are cut twice, each by its own next request; the
    // last is whole and waits for a lock, holding the one place.
    const int first = kz::test::connectLoopback(echo.port, lossy);
    sendAll(first, "POST /x HTTP/1.1\r\nContent-Length: 40\r\n\r\nD1=1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const int second = kz::test::connectLoopback(echo.port, lossy);
    sendAll(second, "POST /x HTTP/1.1\r\nContent-Length: 40\r\n\r\nD1=1");
    EXPECT_EQ(readToEnd(first), kBusy);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::string waited;
    std::thread waiting([&] { waited = roundTrip(echo.port, "GET /wait HTTP/1.1\r\n\r\n", lossy); });
    EXPECT_EQ(readToEnd(second), kBusy);
    EXPECT_TRUE(echo.until([&] { return echo.waiting == 1; }));
    // Its next newcomer comes first, sending most of a form at once, then
    // one of an address that lost nothing.
    const int heavy = kz::test::connectLoopback(echo.port, lossy);
    sendAll(heavy, "POST /heavy HTTP/1.1\r\nContent-Length: 1500\r\n\r\n" + std::string(1200, 'a'));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int light = kz::test::connectLoopback(echo.port, "127.0.7.2");
    sendAll(light, "GET /light HTTP/1.1\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The place frees: the one that came first takes it, and keeps it while
    // it keeps its bound, whatever its address lost; the other waits.
    echo.release();
    waiting.join();
    EXPECT_NE(waited.find("GET /wait"), std::string::npos);
    EXPECT_TRUE(silentFor(light, 300));
    sendAll(heavy, std::string(300, 'b'));
    EXPECT_NE(readToEnd(heavy).find("POST /heavy 127.0.7.1 [" + std::string(1200, 'a') + std::string(300, 'b') + "]"),
              std::string::npos);
    EXPECT_NE(readToEnd(light).find("GET /light"), std::string::npos);
    for (int fd : {first, second, heavy, light})
        ::close(fd);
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
        refused += reply == kBusy;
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

TEST(HttpServer, ATeacherIsServedWhileEightAddressesHoldEveryConnectionAndOpenMore)
{
    // The whole bound made small, so that eight addresses fill it with
    // their shares.
    kz::http::Limits limits;
    limits.maxConnections = 8 * limits.perAddress;
    limits.timeout = std::chrono::milliseconds(1500);
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // Eight addresses hold every connection with bodies sent half-way, and
    // keep 60 more each coming.
    const std::string half = "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\nD1=";
    std::atomic<bool> stop{false};
    std::vector<std::thread> hogs;
    for (int a = 0; a < 8; ++a)
        hogs.emplace_back(hog, echo.port, "127.0.1." + std::to_string(a + 1), limits.perAddress + 60, std::cref(half),
                          std::cref(stop));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // A connection past the whole bound, from an address that holds as much
    // as any, is answered at once ...
    const int over = kz::test::connectLoopback(echo.port, "127.0.1.1");
    sendAll(over, half);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readToEnd(over), kBusy);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    ::close(over);
    // ... and a teacher at an address that holds none is served well within
    // the body time-out, each time: it takes the place of the connection
    // read longest.
    for (int i = 0; i < 6; ++i) {
        start = std::chrono::steady_clock::now();
        const std::string reply = roundTrip(echo.port, "GET /ok HTTP/1.1\r\n\r\n", "127.0.2.1");
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_NE(reply.find("GET /ok 127.0.2.1"), std::string::npos) << i << ": " << reply;
        EXPECT_LT(took, limits.timeout / 2) << i;
    }
    // The server holds no more than its bound (and the refusals on their
    // way out, and the few accepted ones waiting for the network threads).
    EXPECT_LE(serverDescriptors(echo.port), limits.maxConnections + 16 + 16);
    stop = true;
    for (auto &t : hogs)
        t.join();
}

TEST(HttpServer, ATeacherIsServedWhileManyAddressesHoldHalfSentBodies)
{
    const struct {
        int addresses, each;
    } cases[] = {{100, 8}, {600, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.addresses) + " addresses x " + std::to_string(c.each));
        kz::http::Limits limits;  // as the server runs
        // Both ends of every connection are in this process.
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_max != RLIM_INFINITY && files.rlim_max < 4 * 800 + 256)
            GTEST_SKIP() << "this machine allows a process too few open files";
        EchoServer echo(limits);
        ASSERT_GT(echo.port, 0);
        const long before = residentKiB();
        // Each address holds its connections with a body sent half-way: they
        // stay until the body time-out.
        std::vector<int> held;
        for (int a = 0; a < c.addresses; ++a) {
            const std::string from = "127.1." + std::to_string(a / 200) + "." + std::to_string(a % 200 + 1);
            for (int i = 0; i < c.each; ++i) {
                held.push_back(kz::test::connectLoopback(echo.port, from.c_str()));
                sendAll(held.back(), "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\nD1=");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A teacher at another address gets each page long before any of
        // them is let go.
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const std::string reply = roundTrip(echo.port, "GET /page HTTP/1.1\r\n\r\n", "127.2.0.1");
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_NE(reply.find("GET /page 127.2.0.1"), std::string::npos) << i << ": " << reply;
            EXPECT_LT(took, limits.timeout / 2) << i;
        }
        // Each holds a descriptor and a little memory, nothing more.
        const int descriptors = serverDescriptors(echo.port);
        EXPECT_LE(descriptors, static_cast<int>(held.size()) + 8);
        const long grown = residentKiB() - before;
        EXPECT_LT(grown, static_cast<long>(held.size()) * 16) << grown << " KiB";
        for (int fd : held)
            ::close(fd);
        echo.server.stop();
        // None was refused or let go: each ended as its sender closed it.
        EXPECT_EQ(std::count(echo.faults.begin(), echo.faults.end(), Fault::Incomplete),
                  static_cast<long>(echo.faults.size()));
    }
}

// The one order of who gives way to a newcomer when the server is full: a
// connection that has sent nothing, oldest first, whatever its age (closed
// without a word: a browser sends its request anew), also one just made of
// the newcomer's own address; then a request under way behind its pace, the
// furthest behind; never one that keeps to its pace: with none behind, the
// newcomer waits in line until one falls behind.
TEST(HttpServer, AFullServerMakesRoomByAConnectionThatSentNothingOldestFirstThenByARequestBehind)
{
    kz::http::Limits limits;
    limits.maxConnections = 6;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    const auto sending = [&](const char *from, const std::string &path) {
        const int fd = kz::test::connectLoopback(echo.port, from);
        sendAll(fd, "GET " + path + " HTTP/1.1\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return fd;
    };
    // Two requests whose heads stopped half-way, one keeping to its pace
    // (a form sent at 3 KB/s), and three connections that sent nothing,
    // the last just made.
    const int stalled = sending("127.0.3.9", "/stalled");
    const int later = sending("127.0.3.2", "/later");
    const int steady = kz::test::connectLoopback(echo.port, "127.0.3.8");
    sendAll(steady, "POST /form HTTP/1.1\r\nContent-Length: 9000\r\n\r\n");
    std::atomic<bool> stop{false};
    std::thread steadily([&] {
        for (int sent = 0; sent < 9000 && !stop; sent += 300) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sendAll(steady, std::string(300, 's'));
        }
    });
    const int older = kz::test::connectLoopback(echo.port, "127.0.3.1");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int newer = kz::test::connectLoopback(echo.port, "127.0.3.5");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int justMade = kz::test::connectLoopback(echo.port, "127.0.3.3");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Those that sent nothing go first, the oldest first, though the
    // stalled requests stopped long before; the one just made too, to a
    // newcomer of its own address. (The newcomers hold their places:
    // requests under way themselves.)
    std::vector<int> newcomers;
    newcomers.push_back(sending("127.0.3.6", "/n1"));
    EXPECT_EQ(readToEnd(older), "");
    EXPECT_TRUE(silentFor(newer, 100));
    newcomers.push_back(sending("127.0.3.7", "/n2"));
    EXPECT_EQ(readToEnd(newer), "");
    newcomers.push_back(sending("127.0.3.3", "/n3"));
    EXPECT_EQ(readToEnd(justMade), "");
    // Then the request furthest behind (503), then the next; never the form
    // that keeps its pace.
    newcomers.push_back(sending("127.0.3.4", "/n4"));
    EXPECT_EQ(readToEnd(stalled), kBusy);
    EXPECT_TRUE(silentFor(later, 100));
    newcomers.push_back(sending("127.0.3.10", "/n5"));
    EXPECT_EQ(readToEnd(later), kBusy);
    for (const int fd : newcomers) {
        sendAll(fd, "\r\n");
        EXPECT_NE(readToEnd(fd).find("GET /n"), std::string::npos);
    }
    // Five requests that keep their pace (sent ahead of it) fill the server
    // with the form: a newcomer waits until the first of them falls behind,
    // a second after its last byte, and takes its place.
    std::vector<int> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(kz::test::connectLoopback(echo.port, ("127.0.3." + std::to_string(40 + i)).c_str()));
        sendAll(held.back(), "POST /held HTTP/1.1\r\nContent-Length: 4000\r\n\r\n" + std::string(3000, 'h'));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto waited = std::chrono::steady_clock::now();
    EXPECT_NE(roundTrip(echo.port, "GET /none HTTP/1.1\r\n\r\n", "127.0.3.50").find("GET /none"), std::string::npos);
    EXPECT_GE(std::chrono::steady_clock::now() - waited, std::chrono::milliseconds(700));
    int cut = 0;
    for (int fd : held)
        cut += silentFor(fd, 200) ? 0 : 1;
    EXPECT_EQ(cut, 1);
    steadily.join();
    EXPECT_NE(readToEnd(steady).find("POST /form 127.0.3.8 [sss"), std::string::npos);
    echo.server.stop();
    for (int fd : {stalled, later, steady, older, newer, justMade})
        ::close(fd);
    for (int fd : held)
        ::close(fd);
    for (int fd : newcomers)
        ::close(fd);
    std::vector<Fault> faults = echo.faults;
    std::sort(faults.begin(), faults.end());
    // Those that sent nothing gave way without a fault: nothing was asked.
    EXPECT_EQ(std::count(faults.begin(), faults.end(), Fault::ServerBusy), 3);
    EXPECT_EQ(std::count(faults.begin(), faults.end(), Fault::NoRoom), 0);
}

TEST(HttpServer, WhoGivesWayWeighsWhetherAConnectionKeepsSending)
{
    kz::http::Limits limits;
    limits.maxConnections = 2;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    const std::string head = "POST /form HTTP/1.1\r\nContent-Length: 10000\r\n\r\n";
    // One begins to send its body at 3 KB/s; after it another sends 4,000
    // bytes of its body at once and then nothing.
    const int steady = kz::test::connectLoopback(echo.port, "127.0.3.12");
    sendAll(steady, head);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int burst = kz::test::connectLoopback(echo.port, "127.0.3.11");
    sendAll(burst, head + std::string(4000, 'a'));
    std::size_t sent = 0;
    const auto sendFor = [&](std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until && sent < 10000) {
            const std::size_t piece = std::min<std::size_t>(300, 10000 - sent);
            sendAll(steady, std::string(piece, 'b'));
            sent += piece;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    sendFor(std::chrono::milliseconds(1500));
    // A newcomer: the one that stopped gives way, though it came later and
    // sent 4,000 bytes at once.
    EXPECT_NE(roundTrip(echo.port, "GET /next HTTP/1.1\r\n\r\n", "127.0.3.14").find("GET /next"), std::string::npos);
    EXPECT_EQ(readToEnd(burst), kBusy);
    // The steady one is whole in the end and served.
    sendFor(std::chrono::seconds(5));
    EXPECT_NE(readToEnd(steady).find("POST /form 127.0.3.12 [bbb"), std::string::npos);
    for (int fd : {burst, steady})
        ::close(fd);
}

TEST(HttpServer, AnAddressCutOnceThatComesBackAtOnceIsNotTheFirstToGiveWayAgain)
{
    kz::http::Limits limits;
    limits.maxConnections = 2;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    const std::string half = "POST /x HTTP/1.1\r\nContent-Length: 40\r\n\r\nD1=1";
    // Each is read well before the next comes.
    const auto open = [&](const char *from) {
        const int fd = kz::test::connectLoopback(echo.port, from);
        sendAll(fd, half);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return fd;
    };
    // Two addresses hold one each; the first opens another, which takes the
    // place of its older one: the teacher was cut once and sends anew.
    const int lost = open("127.0.5.1");
    const int other = open("127.0.5.2");
    const int back = open("127.0.5.1");
    EXPECT_EQ(readToEnd(lost), kBusy);
    // A newcomer: the other's connection, older and sent alike, gives way,
    // and the teacher who came back is served.
    const int newcomer = open("127.0.5.3");
    EXPECT_EQ(readToEnd(other), kBusy);
    EXPECT_TRUE(silentFor(back, 100));
    sendAll(back, std::string(36, 'd'));
    EXPECT_NE(readToEnd(back).find("POST /x 127.0.5.1 [D1=1ddd"), std::string::npos);
    for (int fd : {lost, other, back, newcomer})
        ::close(fd);
}

// What an address lost lately decays: while it counts, the address's
// request under way is the first to give way of those behind their bound,
// before others further behind; once it no longer counts, the address is
// weighed as any other.
TEST(HttpServer, AnAddressCutTwiceIsServedAgainOnceWhatItLostHasDecayed)
{
    kz::http::Limits limits;
    limits.maxConnections = 2;
    limits.lossHalfLife = std::chrono::milliseconds(12000);
    // The stopped requests outlive the decay below.
    limits.timeout = std::chrono::milliseconds(30000);
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // Each sends the start of a large form and stops: a second later it is
    // behind its bound (stopped, and at that rate not whole in time), before
    // the next comes.
    const auto open = [&](const char *from) {
        const int fd = kz::test::connectLoopback(echo.port, from);
        sendAll(fd, "POST /x HTTP/1.1\r\nContent-Length: 16000\r\n\r\nD1=1");
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        return fd;
    };
    const char *teacher = "127.0.6.1";
    // The teacher's two requests are each the furthest behind when a
    // newcomer comes: cut twice within the half-life.
    std::vector<int> fds{open(teacher), open("127.0.6.2")};
    fds.push_back(open("127.0.6.3"));
    EXPECT_EQ(readToEnd(fds[0]), kBusy);
    fds.push_back(open(teacher));
    EXPECT_EQ(readToEnd(fds[1]), kBusy);
    fds.push_back(open("127.0.6.4"));
    EXPECT_EQ(readToEnd(fds[2]), kBusy);
    fds.push_back(open("127.0.6.5"));
    EXPECT_EQ(readToEnd(fds[3]), kBusy);
    // Its weight (about 1.8) counts: its next request gets in (the one furthest
    // behind makes room), and is the first to go for the next newcomer,
    // though another stopped long before it.
    fds.push_back(open(teacher));
    EXPECT_EQ(readToEnd(fds[4]), kBusy);
    fds.push_back(open("127.0.6.6"));
    EXPECT_EQ(readToEnd(fds[6]), kBusy);
    EXPECT_TRUE(silentFor(fds[5], 50));
    // Its weight (about 2.6) has decayed to about 1.4 when the next newcomer
    // comes: its request is weighed as any other's, and the one furthest
    // behind goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(8500));
    fds.push_back(open(teacher));
    EXPECT_EQ(readToEnd(fds[5]), kBusy);
    fds.push_back(open("127.0.6.7"));
    EXPECT_EQ(readToEnd(fds[7]), kBusy);
    EXPECT_TRUE(silentFor(fds[8], 50));
    EXPECT_NE(roundTrip(echo.port, "GET /page HTTP/1.1\r\n\r\n", teacher).find("GET /page " + std::string(teacher)),
              std::string::npos);
    for (int fd : fds)
        ::close(fd);
}

// A request that keeps its own bound never gives way, whatever its address
// lost: a teacher whose address lost two stalled requests, sending a form at
// 4 KB/s or at 700 B/s (slower than 1 KB/s, whole well within its time-out),
// and a staff room's steady upload after a colleague's stalled adds were
// cut, each among newcomers back to back. Who loses so: the newcomers, who
// wait for a place until one frees (here, as the forms end).
TEST(HttpServer, ARequestKeepingItsBoundNeverGivesWayWhateverItsAddressLost)
{
    const struct {
        const char *what;
        int body, bytesPerTenth;  // a form of `body` bytes, so many each 0.1 s
    } cases[] = {
        {"a teacher's 8,000-byte form at 4 KB/s", 8000, 400},
        {"a teacher's 4,000-byte form at 700 B/s, slower than 1 KB/s", 4000, 70},
        {"a staff room's steady upload of 5 KB/s", 12000, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kz::http::Limits limits;
        limits.maxConnections = 2;
        EchoServer echo(limits);
        ASSERT_GT(echo.port, 0);
        const char *teacher = "127.0.8.1";
        // Two of the address's requests stall and are cut for newcomers: its
        // losses count. (Each is sent well before the other stalled one, so
        // it is the furthest behind however late the server reads them.)
        for (int i = 0; i < 2; ++i) {
            const int stalled = halfSentForm(echo.port, teacher);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int other = halfSentForm(echo.port, "127.0.8." + std::to_string(10 + i));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string cut = roundTrip(echo.port, "GET /cut HTTP/1.1\r\n\r\n", "127.0.8.20");
            EXPECT_NE(cut.find("GET /cut"), std::string::npos);
            EXPECT_EQ(readToEnd(stalled), kBusy);
            ::close(stalled);
            ::close(other);
        }
        // Now the form, steadily; a stalled request of another address holds
        // the other place.
        const int form = kz::test::connectLoopback(echo.port, teacher);
        sendAll(form, "POST /form HTTP/1.1\r\nContent-Length: " + std::to_string(c.body) + "\r\n\r\n");
        std::thread sender([&] {
            for (int sent = 0; sent < c.body; sent += c.bytesPerTenth) {
                sendAll(form, std::string(static_cast<std::size_t>(std::min(c.bytesPerTenth, c.body - sent)), 'f'));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int stalled = halfSentForm(echo.port, "127.0.8.30");
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        // Newcomers back to back, each whole at once: the stalled one, a
        // second behind, gives way to the first; the others wait for places,
        // the form is never cut.
        std::vector<std::string> pages(6);
        std::vector<std::thread> newcomers;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            newcomers.emplace_back([&, i] {
                pages[i] = roundTrip(echo.port, "GET /n HTTP/1.1\r\n\r\n", ("127.0.8." + std::to_string(40 + i)).c_str());
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        sender.join();
        EXPECT_NE(readToEnd(form).find("POST /form 127.0.8.1 [fff"), std::string::npos);
        for (auto &t : newcomers)
            t.join();
        for (const std::string &page : pages)
            EXPECT_NE(page.find("GET /n 127.0.8.4"), std::string::npos) << page.substr(0, 40);
        EXPECT_EQ(readToEnd(stalled), kBusy);
        ::close(form);
        ::close(stalled);
    }
}

// A request of an address whose losses do not count is held to its own
// bound, not to 1 KB/s: one slower than that which will be whole within its
// time-out keeps its place (a teacher's add trickled over 3 s), one that
// would not be whole in time at its rate (16,000 bytes at 1 KB/s) goes. Who
// loses so: a newcomer while every place is held by slow senders that will
// be whole in time waits in line, and takes the first place that frees,
// within his own time-out.
TEST(HttpServer, ARequestThatWillBeWholeWithinItsTimeOutKeepsItsPlaceTheNewcomerWaits)
{
    kz::http::Limits limits;
    limits.maxConnections = 2;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    const auto add = [&](const std::string &from) {
        return kz::test::sentSlowly(echo.port, from, "POST /add HTTP/1.1\r\nContent-Length: 300\r\n\r\n",
                                    std::string(300, 'a'), 100);
    };
    // Two adds of 300 bytes at 100 bytes a second hold both places; a page
    // comes 0.3 s after them.
    std::vector<std::string> adds(2);
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < adds.size(); ++i)
        senders.emplace_back([&, i] { adds[i] = add("127.0.11." + std::to_string(1 + i)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(roundTrip(echo.port, "GET /page HTTP/1.1\r\n\r\n", "127.0.11.9").find("GET /page"), std::string::npos);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(2000));
    EXPECT_LT(waited, limits.timeout);
    for (auto &t : senders)
        t.join();
    for (std::size_t i = 0; i < adds.size(); ++i)
        EXPECT_NE(adds[i].find("POST /add 127.0.11." + std::to_string(1 + i) + " [" + std::string(300, 'a') + "]"),
                  std::string::npos)
            << adds[i].substr(0, 40);

    // An add and a trickle of 16,000 bytes at 1 KB/s: once a second of it
    // has told its rate, the trickle gives way to the next page at once.
    std::string kept;
    std::thread keeping([&] { kept = add("127.0.11.3"); });
    Trickle trickle(echo.port, "127.0.11.4", "POST /trickle HTTP/1.1\r\nContent-Length: 16000\r\n\r\n", 100, 16000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto next = std::chrono::steady_clock::now();
    EXPECT_NE(roundTrip(echo.port, "GET /next HTTP/1.1\r\n\r\n", "127.0.11.10").find("GET /next"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - next, std::chrono::milliseconds(500));
    EXPECT_EQ(readToEnd(trickle.fd), kBusy);
    trickle.end();
    keeping.join();
    EXPECT_NE(kept.find("POST /add 127.0.11.3 [" + std::string(300, 'a') + "]"), std::string::npos) << kept.substr(0, 40);
    echo.server.stop();
    EXPECT_EQ(std::count(echo.faults.begin(), echo.faults.end(), Fault::ServerBusy), 1);
}

// A request under way never gives way to a newcomer that has sent nothing:
// the newcomer waits in line (only a connection that sent nothing would give
// way to it), and those behind it in line whose requests came are not held
// up by it; it takes the next place that frees.
TEST(HttpServer, ARequestUnderWayNeverGivesWayToANewcomerThatSentNothing)
{
    kz::http::Limits limits;
    limits.maxConnections = 2;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    std::vector<int> stalled{halfSentForm(echo.port, "127.0.9.1")};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stalled.push_back(halfSentForm(echo.port, "127.0.9.2"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Both are behind their pace; a connection opened ahead sends nothing.
    const int ahead = kz::test::connectLoopback(echo.port, "127.0.9.10");
    EXPECT_TRUE(silentFor(stalled[0], 300));
    EXPECT_TRUE(silentFor(stalled[1], 1));
    // One whose request is whole comes after it, and is served.
    EXPECT_NE(roundTrip(echo.port, "GET /after HTTP/1.1\r\n\r\n", "127.0.9.11").find("GET /after"), std::string::npos);
    EXPECT_EQ(readToEnd(stalled[0]), kBusy);
    // The one ahead takes the place that one frees once answered, and
    // sends its request; the other stalled one is still read.
    sendAll(ahead, "GET /ahead HTTP/1.1\r\n\r\n");
    EXPECT_NE(readToEnd(ahead).find("GET /ahead"), std::string::npos);
    EXPECT_TRUE(silentFor(stalled[1], 100));
    for (int fd : stalled)
        ::close(fd);
    ::close(ahead);
}

// A newcomer's wait counts from when its connection came, also the time it
// spent in the system's queue while the line was full: its pace is judged
// from there (a request trickled while it waited is behind once seated, and
// gives way to the next newcomer), it is closed once it waited as long as a
// request may take, and the waits are said: how many, how long, how many
// wait now in the line and in the system's queue.
TEST(HttpServer, ANewcomersWaitCountsFromWhenItCameAndIsSaid)
{
    kz::http::Limits limits;
    limits.maxConnections = 1;
    limits.slowThreads = 1;
    limits.timeout = std::chrono::milliseconds(2000);
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // The one place waits for a lock; 40 newcomers fill the line (16, and
    // as many as were accepted meanwhile), the rest wait in the system's
    // queue, each sending its request whole.
    auto waiting = std::make_unique<WaitingRequests>(echo, 1, 1);
    std::vector<int> newcomers;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i) {
        newcomers.push_back(kz::test::connectLoopback(echo.port, kz::test::Flood::address(105, i).c_str()));
        sendAll(newcomers.back(), "GET /n HTTP/1.1\r\n\r\n");
    }
    // Said while they wait: in line, and in the system's queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    {
        std::lock_guard lock(echo.mutex);
        ASSERT_FALSE(echo.waits.empty());
        EXPECT_GE(echo.waits.back().inLine, 16);
        EXPECT_GT(echo.waits.back().inQueue, 0);
        EXPECT_EQ(echo.waits.back().inLine + echo.waits.back().inQueue, 40);
        EXPECT_GE(echo.waits.back().oldest, std::chrono::milliseconds(500));
        echo.waits.clear();
    }
    // Every one gets the busy page once it waited the time-out from when it
    // came: those in the system's queue too, not a time-out later.
    for (int fd : newcomers) {
        EXPECT_EQ(readToEnd(fd), kBusy);
        ::close(fd);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, limits.timeout + std::chrono::milliseconds(800));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    {
        std::lock_guard lock(echo.mutex);
        long closed = 0;
        for (const auto &w : echo.waits)
            closed += w.closed;
        EXPECT_EQ(closed, 40);
    }
    waiting->release();
    // A request trickled while it waited for a place is behind its pace
    // once seated (what it sent counts from when it came), and gives way to
    // the next newcomer.
    waiting = std::make_unique<WaitingRequests>(echo, 1, 1);
    for (int i = 0; i < 17; ++i) {
        newcomers[static_cast<std::size_t>(i)] = kz::test::connectLoopback(echo.port, kz::test::Flood::address(106, i).c_str());
        sendAll(newcomers[static_cast<std::size_t>(i)], "GET /n HTTP/1.1\r\n\r\n");
    }
    // It sends at half its pace (500 bytes a second) all the while.
    Trickle trickled(echo.port, "127.0.10.1", "POST /t HTTP/1.1\r\nContent-Length: 2000\r\n\r\n", 50, 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    waiting->release();
    for (int i = 0; i < 17; ++i) {
        EXPECT_NE(readToEnd(newcomers[static_cast<std::size_t>(i)]).find("GET /n"), std::string::npos);
        ::close(newcomers[static_cast<std::size_t>(i)]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto next = std::chrono::steady_clock::now();
    EXPECT_NE(roundTrip(echo.port, "GET /next HTTP/1.1\r\n\r\n", "127.0.10.2").find("GET /next"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - next, std::chrono::milliseconds(500));
    EXPECT_EQ(readToEnd(trickled.fd), kBusy);
}

// A request's bound counts from when its connection came, as its wait and
// its time-out do: a trickle that waited for its place is no further ahead
// for that wait. At 170 bytes a second a 2,000-byte form is not whole
// within 10 s of its coming, so once seated it is behind and gives way to
// the next newcomer whose request came (counted from its seat, its wait of
// 2.5 s would have bought it the time it lacks, and the newcomer would wait
// for it). Who loses so: a slow sender that had to wait, whose form is cut
// where it might have been whole late.
TEST(HttpServer, ATrickleThatWaitedForItsPlaceIsNoFurtherAheadForItsWait)
{
    kz::http::Limits limits;
    limits.maxConnections = 1;
    limits.slowThreads = 1;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    auto waiting = std::make_unique<WaitingRequests>(echo, 1, 1);
    Trickle trickled(echo.port, "127.0.12.1", "POST /t HTTP/1.1\r\nContent-Length: 2000\r\n\r\n", 17, 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    waiting->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto next = std::chrono::steady_clock::now();
    EXPECT_NE(roundTrip(echo.port, "GET /next HTTP/1.1\r\n\r\n", "127.0.12.2").find("GET /next"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - next, std::chrono::milliseconds(500));
    EXPECT_EQ(readToEnd(trickled.fd), kBusy);
}

// A form whose head comes a moment before its body (a browser sends them
// apart) keeps its place while a newcomer waits: its head alone tells no
// rate. The newcomer takes the place once the form is answered.
TEST(HttpServer, AHeadThatCameAMomentBeforeItsBodyTellsNoRate)
{
    kz::http::Limits limits;
    limits.maxConnections = 1;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // 10 KB: its 46-byte head alone is on its line for less than 50 ms;
    // the body comes whole 0.4 s after it.
    const std::string head = "POST /form HTTP/1.1\r\nContent-Length: 10240\r\n\r\n";
    std::string form;
    std::thread sender([&] {
        form = kz::test::sentWithPause(echo.port, "127.0.13.1", head, std::chrono::milliseconds(400),
                                       std::string(10240, 'f'));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string page = roundTrip(echo.port, "GET /page HTTP/1.1\r\n\r\n", "127.0.13.2");
    sender.join();
    EXPECT_NE(form.find("POST /form 127.0.13.1 [" + std::string(10240, 'f') + "]"), std::string::npos)
        << form.substr(0, 40);
    EXPECT_NE(page.find("GET /page 127.0.13.2"), std::string::npos) << page.substr(0, 40);
    echo.server.stop();
    EXPECT_EQ(std::count(echo.faults.begin(), echo.faults.end(), Fault::ServerBusy), 0);
}

// A request whose bytes all came while it waited for a place is never
// taken for one that stopped sending: a browser's head of about 750 bytes
// takes more than one read, and between them the bytes still waiting are
// the server's delay, however long ago they came. Newcomers in line, each
// sent whole 1.5 s before its place frees, are all answered.
TEST(HttpServer, ARequestWhoseBytesCameWhileItWaitedIsNeverTakenForOneThatStopped)
{
    kz::http::Limits limits;
    limits.maxConnections = 8;
    limits.slowThreads = 1;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    WaitingRequests waiting(echo, 8, 1);
    std::vector<std::string> pages(64);
    std::vector<std::thread> browsers;
    for (std::size_t i = 0; i < pages.size(); ++i)
        browsers.emplace_back([&, i] {
            const std::string at = kz::test::Flood::address(107, static_cast<int>(i));
            pages[i] = roundTrip(echo.port, kz::test::browserHead("/page"), at.c_str());
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    waiting.release();
    for (auto &t : browsers)
        t.join();
    int answered = 0;
    for (const std::string &page : pages)
        answered += page.find("GET /page") != std::string::npos;
    EXPECT_EQ(answered, static_cast<int>(pages.size()));
    echo.server.stop();
    EXPECT_EQ(std::count(echo.faults.begin(), echo.faults.end(), Fault::ServerBusy), 0);
}

TEST(HttpServer, RequestsThatMayWaitLongRunOnAPoolOfTheirOwn)
{
    kz::http::Limits limits;
    limits.threads = 2;
    limits.slowThreads = 2;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // More waiting requests than either pool has threads.
    WaitingRequests waiting(echo, 6, limits.slowThreads);
    // The others are answered while they wait: none has given up yet.
    EXPECT_NE(roundTrip(echo.port, "GET /ok HTTP/1.1\r\n\r\n").find("GET /ok"), std::string::npos);
    {
        std::lock_guard lock(echo.mutex);
        EXPECT_EQ(echo.gaveUp, 0);
        EXPECT_EQ(echo.waiting, limits.slowThreads) << "the slow pool runs them in turn";
    }
    waiting.release();
    EXPECT_EQ(echo.gaveUp, 0);
}

TEST(HttpServer, AConnectionLetGoUnderTheServersLockStopsNothing)
{
    // The window in which a connection taken to give way loses its other
    // owners, widened to 200 µs each time.
    kz::http::setGivingWayPause([] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    kz::http::Limits limits;
    limits.maxConnections = 8;
    auto echo = std::make_unique<EchoServer>(limits);
    ASSERT_GT(echo->port, 0);
    // A hung server hangs this test too: it is ended from outside instead.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            std::fprintf(stderr, "the server hung: its lock was never let go\n");
            std::_Exit(1);
        }
    });
    // One busy address whose requests end fast while four others keep
    // making newcomers past the bound.
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int i = 0; i < 6; ++i)
        clients.emplace_back([&] {
            while (!stop)
                roundTrip(echo->port, "GET /busy HTTP/1.1\r\n\r\n", "127.0.4.1");
        });
    std::vector<std::thread> hogs;
    for (int a = 0; a < 4; ++a)
        hogs.emplace_back([&, from = "127.0.4." + std::to_string(a + 2)] {
            while (!stop) {
                const int fd = kz::test::connectLoopback(echo->port, from.c_str());
                sendAll(fd, "GET /VI");
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ::close(fd);
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    for (auto &t : clients)
        t.join();
    for (auto &t : hogs)
        t.join();
    // Still serving, and it stops.
    EXPECT_NE(roundTrip(echo->port, "GET /ok HTTP/1.1\r\n\r\n", "127.0.4.9").find("GET /ok"), std::string::npos);
    echo.reset();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    kz::http::setGivingWayPause(nullptr);
}

TEST(HttpServer, ATeacherAndAStaffRoomAreServedWhateverNumberOfAddressesHoldSlowRequests)
{
    // Both ends of every connection are in this process.
    if (!kz::test::Flood::roomFor(2000 + 4 * 512 + 256))
        GTEST_SKIP() << "this machine allows a process too few open files";
    kz::http::Limits limits;
    limits.maxConnections = 512;  // stands for the thousands of a real server
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // 2,000 addresses hold a request each, its body sent half-way, and send
    // it anew a second after it is let go.
    kz::test::Flood flood(echo.port, {2000, 1, "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\nD1=",
                                      std::chrono::milliseconds(1000), 101});
    // Each of the flood's connections is made (those beyond the bound wait
    // for a place): the server is full.
    ASSERT_TRUE(flood.waitUntilOpened(std::chrono::seconds(5))) << "the flood is larger than the bound";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // A teacher at an address of his own, and a staff room of 8 behind one,
    // each sending requests whole, as a browser does (sent anew when closed
    // without a word: one connection just made may go before its request
    // is read): every one is answered.
    const auto served = [&](const char *from, int requests, std::atomic<int> &failed) {
        for (int i = 0; i < requests; ++i) {
            const std::string path = "/page" + std::to_string(i);
            const std::string reply =
                kz::test::openedAhead(echo.port, from, std::chrono::milliseconds(0), "GET " + path + " HTTP/1.1\r\n\r\n");
            if (reply.find("GET " + path + " " + from) == std::string::npos) {
                ++failed;
                ADD_FAILURE() << from << ": " << reply.substr(0, 40);
            }
        }
    };
    std::atomic<int> failed{0};
    served("127.2.0.1", 20, failed);
    std::vector<std::thread> staff;
    for (int i = 0; i < 8; ++i)
        staff.emplace_back([&] { served("127.2.0.2", 10, failed); });
    for (auto &t : staff)
        t.join();
    EXPECT_EQ(failed, 0);
    flood.stop();
}

TEST(HttpServer, AFloodOfHalfSentRequestsTakesBoundedMemoryAndGivesItBack)
{
    if (!kz::test::Flood::roomFor(4 * 1024 + 256))
        GTEST_SKIP() << "this machine allows a process too few open files";
    for (const auto &shape : kz::test::halfSentShapes()) {
        SCOPED_TRACE(shape.what);
        kz::http::Limits limits;  // as the server runs, but never letting a request go for its time
        limits.timeout = limits.headTimeout = std::chrono::seconds(60);
        EchoServer echo(limits);
        ASSERT_GT(echo.port, 0);
        const long before = residentKiB();
        long most = before;
        {
            // 128 addresses with 8 connections each.
            kz::test::Flood flood(echo.port, {128, 8, shape.bytes, std::chrono::milliseconds(500), 102});
            flood.waitUntilOpened(std::chrono::seconds(5));
            for (int i = 0; i < 20; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                most = std::max(most, residentKiB());
            }
        }
        EXPECT_LT(most - before, 100 * 1024) << "KiB held while flooded";
        // Once it ends the memory goes back. The goal is within 30 MB of the
        // start 30 s after; a flood this small would meet it with nothing
        // given back, so it is held to 8 MB within 10 s.
        long after = residentKiB();
        for (int i = 0; i < 100 && after - before >= 8 * 1024; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            after = residentKiB();
        }
        EXPECT_LT(after - before, 8 * 1024) << "KiB held once it ended (at most " << most - before << " while flooded)";
    }
}

TEST(HttpServer, WhatTheConnectionsBeingReadHoldIsBoundedInAll)
{
    kz::http::Limits limits;
    limits.readingBytes = 256 * 1024;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    // Forty addresses each send most of a body of 16,000 bytes (its room is
    // taken as the head comes), one after the other.
    std::vector<int> held;
    for (int i = 0; i < 40; ++i) {
        held.push_back(kz::test::connectLoopback(echo.port, kz::test::Flood::address(103, i).c_str()));
        sendAll(held.back(), "POST /x HTTP/1.1\r\nContent-Length: 16000\r\n\r\n" + std::string(12000, 'b'));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The first gave way as the later ones came; the latest are still read,
    // and a teacher is served.
    EXPECT_EQ(readToEnd(held[0]), kBusy);
    EXPECT_EQ(readToEnd(held[20]), kBusy);
    EXPECT_TRUE(silentFor(held[39], 200));
    EXPECT_NE(roundTrip(echo.port, "GET /ok HTTP/1.1\r\n\r\n", "127.2.0.3").find("GET /ok"), std::string::npos);
    sendAll(held[39], std::string(4000, 'b'));
    EXPECT_NE(readToEnd(held[39]).find("POST /x"), std::string::npos);
    for (int fd : held)
        ::close(fd);
}

// When what is being read passes its bound, the connection holding the most
// gives way: a flood's large bodies, not one of a staff room's small forms
// sent at once from one address, though it sends on the most connections
// and its forms have stopped.
TEST(HttpServer, TooManyBytesMakeTheLargestGiveWayNotAStaffRoomSendingOnMany)
{
    kz::http::Limits limits;
    limits.readingBytes = 256 * 1024;
    EchoServer echo(limits);
    ASSERT_GT(echo.port, 0);
    std::vector<int> staff;
    for (int i = 0; i < 8; ++i) {
        staff.push_back(kz::test::connectLoopback(echo.port, "127.2.0.8"));
        sendAll(staff.back(), "POST /form HTTP/1.1\r\nContent-Length: 400\r\n\r\n" + std::string(200, 'a'));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<int> flood;
    for (int i = 0; i < 40; ++i) {
        flood.push_back(kz::test::connectLoopback(echo.port, kz::test::Flood::address(104, i).c_str()));
        sendAll(flood.back(), "POST /x HTTP/1.1\r\nContent-Length: 16000\r\n\r\n" + std::string(12000, 'b'));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(readToEnd(flood[0]), kBusy);
    for (const int fd : staff) {
        sendAll(fd, std::string(200, 'a'));
        EXPECT_NE(readToEnd(fd).find("POST /form"), std::string::npos);
    }
    for (int fd : staff)
        ::close(fd);
    for (int fd : flood)
        ::close(fd);
}

TEST(HttpServer, HoldsAsManyConnectionsAsTheOpenFilesLimitAllows)
{
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    // A soft limit as low as a desktop session starts with.
    rlimit low = files;
    low.rlim_cur = std::min<rlim_t>(1024, files.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    kz::http::Server server({[](const kz::http::Request &) { return std::string(); }, {}, {}, {}});
    ASSERT_GT(server.start(0, 0, true), 0);
    // Raised as far as the hard limit allows (two descriptors a connection,
    // 256 kept for the rest), past the few hundred the soft one allowed, up
    // to the 16,384 that the memory a flood may take allows.
    const int bound = server.limits().maxConnections;
    const rlim_t allowed = files.rlim_max == RLIM_INFINITY ? RLIM_INFINITY : (files.rlim_max - 256) / 2;
    EXPECT_EQ(static_cast<rlim_t>(bound), std::min<rlim_t>(16384, allowed));
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    EXPECT_GE(now.rlim_cur, 2 * static_cast<rlim_t>(bound) + 256);
}

TEST(HttpServer, ATeacherOpeningAheadAndOneSendingOverSecondsAreServedUnderAChurningFlood)
{
    // Both ends of every connection are in this process.
    if (!kz::test::Flood::roomFor(2 * 2400 + 256))
        GTEST_SKIP() << "this machine allows a process too few open files";
    const std::string large = kz::test::churningRequest(true);
    const std::string small = kz::test::churningRequest(false);
    const std::string nothing;
    const std::string trickled = kz::test::trickledRequest();
    using std::chrono::milliseconds;
    const struct {
        const char *what;
        int bound;  // 0: as the server runs
        int addresses, each;
        const std::string &bytes;
        milliseconds reopen{0};
        int bytesPerSecond = 0;  // 0: all at once
    } cases[] = {
        {"the bytes being read always full at the default bounds, 120 x 8", 0, 120, 8, large},
        {"the bound a hard open-files limit of 1,024 gives (384), 2,000 x 1", 384, 2000, 1, small},
        {"the bound a hard open-files limit of 4,096 gives (1,920), 2,000 x 1", 1920, 2000, 1, small},
        {"the bound of 384, 120 x 8 large", 384, 120, 8, large},
        {"the bound of 384, 300 x 8 small", 384, 300, 8, small},
        {"connections that send nothing, 60 x 8 at the bound of 384", 384, 60, 8, nothing},
        {"connections that send nothing, 250 x 8 at the bound of 1,920", 1920, 250, 8, nothing},
        {"a flood whose addresses come back only after 11 s, 120 x 8 at the bound of 384", 384, 120, 8, small,
         milliseconds(11000)},
        {"a flood trickling at exactly 1 KB/s, 120 x 8 at the bound of 384", 384, 120, 8, trickled, milliseconds(0),
         1024},
        {"a flood trickling at exactly 1 KB/s, 2,000 x 1 at the bound of 384", 384, 2000, 1, trickled, milliseconds(0),
         1024},
    };
    int net = 120;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kz::http::Limits limits;
        if (c.bound)
            limits.maxConnections = c.bound;
        EchoServer echo(limits);
        ASSERT_GT(echo.port, 0);
        // The flood opens each connection anew the moment it is answered or
        // dropped.
        kz::test::Flood flood(echo.port, {c.addresses, c.each, c.bytes, c.reopen, net++, c.bytesPerSecond});
        ASSERT_TRUE(flood.waitUntilOpened(std::chrono::seconds(20)));
        // Under way: each of its connections ended twice, as in a flood that
        // has run a while (one that comes back after 11 s: 500 ended).
        const long connections = static_cast<long>(c.addresses) * c.each;
        ASSERT_TRUE(flood.waitUntilEnded(c.reopen.count() ? 500 : 2 * connections, std::chrono::seconds(30)))
            << "the flood is larger than the bound";
        const long churnedBefore = flood.ended();

        // A teacher's connections opened 1 s and 0.2 s ahead of their
        // requests (sent anew, as a browser does, when closed unused), a
        // form of 10 KB sent at 3 KB/s, a small one trickled over 2 s, and
        // pages sent whole.
        std::string ahead, justAhead, form, trickle, stalled, slowTrickle, halves;
        std::vector<std::string> pages(5), browserPages(10);
        std::vector<std::thread> teacher;
        // A form of 2 KB that stalls once for 1.5 s, an add trickled over
        // 4 s and a page's head in two halves 0.6 s apart, as over poor
        // Wi-Fi.
        const std::string stalledHead = "POST /stalled HTTP/1.1\r\nContent-Length: 2048\r\n\r\n";
        teacher.emplace_back([&] {
            stalled = kz::test::sentWithPause(echo.port, "127.2.1.6", stalledHead + std::string(1024, 's'),
                                              milliseconds(1500), std::string(1024, 's'));
        });
        teacher.emplace_back([&] {
            slowTrickle = kz::test::sentSlowly(echo.port, "127.2.1.7", "POST /slow HTTP/1.1\r\nContent-Length: 120\r\n\r\n",
                                               std::string(120, 'w'), 30);
        });
        const std::string pageHead = "GET /halves HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
        teacher.emplace_back([&] {
            halves = kz::test::sentWithPause(echo.port, "127.2.1.8", pageHead.substr(0, pageHead.size() / 2), milliseconds(600),
                                             pageHead.substr(pageHead.size() / 2));
        });
        teacher.emplace_back([&] {
            ahead = kz::test::openedAhead(echo.port, "127.2.1.1", std::chrono::seconds(1), "GET /ahead HTTP/1.1\r\n\r\n");
        });
        teacher.emplace_back([&] {
            justAhead = kz::test::openedAhead(echo.port, "127.2.1.2", std::chrono::milliseconds(200),
                                              "GET /justahead HTTP/1.1\r\n\r\n");
        });
        teacher.emplace_back([&] {
            form = kz::test::sentSlowly(echo.port, "127.2.1.3", "POST /form HTTP/1.1\r\nContent-Length: 10240\r\n\r\n",
                                        std::string(10240, 'f'), 3 * 1024);
        });
        teacher.emplace_back([&] {
            trickle = kz::test::sentSlowly(echo.port, "127.2.1.5", "POST /trickle HTTP/1.1\r\nContent-Length: 200\r\n\r\n",
                                           std::string(200, 't'), 100);
        });
        teacher.emplace_back([&] {
            for (std::size_t i = 0; i < pages.size(); ++i)
                pages[i] = roundTrip(echo.port, "GET /page HTTP/1.1\r\n\r\n", "127.2.1.4");
        });
        // A browser's pages: heads of about 750 bytes, more than one read
        // takes at first, sent whole.
        teacher.emplace_back([&] {
            for (std::size_t i = 0; i < browserPages.size(); ++i)
                browserPages[i] = roundTrip(echo.port, kz::test::browserHead("/browser"), "127.2.1.9");
        });
        for (auto &t : teacher)
            t.join();
        EXPECT_NE(ahead.find("GET /ahead 127.2.1.1"), std::string::npos) << ahead.substr(0, 40) << echo.metBy("127.2.1.1");
        EXPECT_NE(justAhead.find("GET /justahead 127.2.1.2"), std::string::npos) << justAhead.substr(0, 40) << echo.metBy("127.2.1.2");
        EXPECT_NE(form.find("POST /form 127.2.1.3 [" + std::string(10240, 'f') + "]"), std::string::npos)
            << form.substr(0, 40) << echo.metBy("127.2.1.3");
        // The trickles (100 and 30 bytes a second) are slower than 1 KB/s but
        // whole within their time-out, and a head in two halves keeps
        // sending: kept under every flood (those of the flood that stop, or
        // would not be whole in time, go first).
        EXPECT_NE(trickle.find("POST /trickle 127.2.1.5 [" + std::string(200, 't') + "]"), std::string::npos)
            << trickle.substr(0, 40) << echo.metBy("127.2.1.5");
        EXPECT_NE(slowTrickle.find("POST /slow 127.2.1.7 [" + std::string(120, 'w') + "]"), std::string::npos)
            << slowTrickle.substr(0, 40) << echo.metBy("127.2.1.7");
        EXPECT_NE(halves.find("GET /halves 127.2.1.8"), std::string::npos) << halves.substr(0, 40) << echo.metBy("127.2.1.8");
        for (const std::string &page : pages)
            EXPECT_NE(page.find("GET /page 127.2.1.4"), std::string::npos) << page.substr(0, 40) << echo.metBy("127.2.1.4");
        for (const std::string &page : browserPages)
            EXPECT_NE(page.find("GET /browser 127.2.1.9"), std::string::npos) << page.substr(0, 40) << echo.metBy("127.2.1.9");
        // Under a flood of connections that send nothing, those go first:
        // a request that pauses past its second's grace (a segment lost on
        // poor Wi-Fi) is kept. (Under a flood that keeps every place
        // sending, it may go: platform/http/README.md.)
        if (c.bytes.empty()) {
            EXPECT_NE(stalled.find("POST /stalled 127.2.1.6 [" + std::string(2048, 's') + "]"), std::string::npos)
                << stalled.substr(0, 40) << echo.metBy("127.2.1.6");
        }
        // (One that comes back only after 11 s ends few of its connections
        // in a teacher's few seconds.)
        EXPECT_GT(flood.ended() - churnedBefore, c.reopen.count() ? 0 : 500) << "the flood churned all the while";
    }
}

}  // namespace
}  // namespace http_test
