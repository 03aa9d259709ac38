/*
 * Gives tests the client side of a server on a loopback port: single requests sent whole, slowly
 * or in two parts, with their replies gathered, and a thread that keeps many unfinished requests
 * open. Both rest on connectFrom(), which picks the source address, so one process can look like
 * many clients. A single request goes through teacherConnection(), sendWhole() and replyOn() in
 * that order. In a flood, run() alone touches the sockets; the thread that made it follows the
 * atomic counters and ends it through stop_.
 */
#include "flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace kz::test {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

int connectFrom(int port, const std::string &from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding before connecting is what fixes the source address. The source port stays 0 from the
    // zeroed struct, so the system picks a free one for each connection.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// A connection from `from` whose replies wait at most 10 s.
int teacherConnection(int port, const std::string &from)
{
    const int fd = connectFrom(port, from);
    if (fd >= 0) {
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    return fd;
}

// One send() may take only part of the bytes, so the rest is offered again until none is left. An
// error ends it without a word: the caller learns of it from the reply.
void sendWhole(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a connection the server has closed an error here; otherwise SIGPIPE
        // would by default end the whole test process.
        const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Takes over fd and closes it. The reply is complete only when the server closes the connection;
// one kept open gives what came once the receive time-out passes.
std::string replyOn(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        // 0 is the server's close, a negative value an error or the time-out. What came before
        // either is kept.
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace

std::string openedAhead(int port, const std::string &from, std::chrono::milliseconds ahead, const std::string &request,
                        bool *resent)
{
    if (resent)
        *resent = false;
    const int fd = teacherConnection(port, from);
    if (fd < 0)
        return "(no connection)";
    std::this_thread::sleep_for(ahead);
    sendWhole(fd, request);
    std::string reply = replyOn(fd);
    if (!reply.empty())
        return reply;
    // Set before the second connection is tried, so it is true even if that one cannot be made.
    if (resent)
        *resent = true;
    const int again = teacherConnection(port, from);
    if (again < 0)
        return "(no connection)";
    sendWhole(again, request);
    return replyOn(again);
}

namespace {

// A request sent by `send` on a teacher's connection, and its reply. A
// connection closed without a word is one the server had read nothing from
// when a newcomer needed its place (on a machine as loaded as the server's,
// this thread can be late to write the head after connecting). A browser
// sends the request again; so does this.
std::string sentOnceMore(int port, const std::string &from, const std::function<void(int fd)> &send)
{
    std::string reply;
    // At most two attempts, the second only after an empty reply. send runs from its beginning on
    // the new connection, so a paced body starts over too. Two empty replies give an empty string.
    for (int attempt = 0; attempt < 2 && reply.empty(); ++attempt) {
        const int fd = teacherConnection(port, from);
        if (fd < 0)
            return "(no connection)";
        send(fd);
        reply = replyOn(fd);
    }
    return reply;
}

}  // namespace

std::string sentSlowly(int port, const std::string &from, const std::string &head, const std::string &body,
                       int bytesPerSecond)
{
    return sentOnceMore(port, from, [&](int fd) {
        sendWhole(fd, head);
        // Each tenth of a second its share, on time however late a piece went.
        const std::size_t piece = std::max(1, bytesPerSecond / 10);
        auto due = Clock::now();
        // At 1,000 bytes a second a piece is 100 bytes, so a body of 2,500 goes in 25 pieces over
        // 2.5 s, the first 100 ms after the head. Rates below 10 still send one byte each time.
        // substr() shortens the last piece.
        for (std::size_t at = 0; at < body.size(); at += piece) {
            due += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(due);
            sendWhole(fd, std::string_view(body).substr(at, piece));
        }
    });
}

std::string sentWithPause(int port, const std::string &from, const std::string &first, std::chrono::milliseconds pause,
                          const std::string &rest)
{
    return sentOnceMore(port, from, [&](int fd) {
        sendWhole(fd, first);
        std::this_thread::sleep_for(pause);
        sendWhole(fd, rest);
    });
}

std::string churningRequest(bool large)
{
    if (large)
        return "POST /ADD HTTP/1.1\r\nX: " + std::string(7000, 'x') + "\r\nContent-Length: 16000\r\n\r\n" +
               std::string(1000, 'b');
    // Four body bytes of the 40 announced: a server that goes by the length waits for 36 more.
    return "POST /LOGIN HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\nD1=1";
}

// The body is as long as its header says, so the request is unfinished only while
// Shape::bytesPerSecond holds it back.
std::string trickledRequest(int bodyBytes)
{
    return "POST /ADD HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(bodyBytes) + "\r\n\r\n" +
           std::string(static_cast<std::size_t>(bodyBytes), 'b');
}

// The target goes into the request line as it stands, so it must come already percent-encoded. The
// blank line at the end makes the request whole.
std::string browserHead(const std::string &target)
{
    return "GET " + target +
           " HTTP/1.1\r\n"
           "Host: 192.168.1.10\r\n"
           "Connection: keep-alive\r\n"
           "Upgrade-Insecure-Requests: 1\r\n"
           "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/156.0.0.0 Safari/537.36\r\n"
           "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;"
           "q=0.8,application/signed-exchange;v=b3;q=0.7\r\n"
           "Referer: http://192.168.1.10/CLASS?grade=3&class=2\r\n"
           "Accept-Encoding: gzip, deflate\r\n"
           "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8\r\n"
           "Cookie: KZSESSION=8f3c2a9d4b7e6f1a0c5d8e2b9a4f7c3e6d1b8a5f2c9e4d7a0b3f6c8e1d4a7b2\r\n"
           "Sec-Fetch-Site: same-origin\r\n"
           "Sec-Fetch-Mode: navigate\r\n"
           "Sec-Fetch-User: ?1\r\n"
           "Sec-Fetch-Dest: document\r\n"
           "Sec-GPC: 1\r\n"
           "DNT: 1\r\n"
           "Cache-Control: max-age=0\r\n"
           "\r\n";
}

std::vector<HalfSent> halfSentShapes()
{
    const std::string field(60 * 1024, 'x');
    std::string chunks;  // 15,000 bytes in chunks of 1,000
    // A chunk's size is written in hexadecimal: 3e8 is 1,000. The closing chunk of size 0 is left
    // out.
    for (int i = 0; i < 15; ++i)
        chunks += "3e8\r\n" + std::string(1000, 'c') + "\r\n";
    return {
        {"60 KB header fields and chunked bodies without their last chunk",
         "POST /ADD HTTP/1.1\r\nX: " + field + "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks},
        {"chunked bodies without their last chunk", "POST /ADD HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks},
        {"Content-Length bodies but for their last bytes",
         "POST /ADD HTTP/1.1\r\nContent-Length: 16000\r\n\r\n" + std::string(15000, 'b')},
        {"heads sent half-way", "GET /VIEW HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0"},
    };
}

// Index 0 gives 127.<net>.0.1, 249 gives .0.250 and 250 gives .1.1. The third number stays within
// 255 up to index 63,999.
std::string Flood::address(int net, int index)
{
    // 250 a block: no .0 and no .255.
    return "127." + std::to_string(net) + "." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
}

// thread_ is the last member, so run() starts only once the shape and the counters are made.
Flood::Flood(int port, Shape shape) : port_(port), shape_(std::move(shape)), thread_([this] { run(); }) {}

Flood::~Flood() { stop(); }

// May be called again, as the destructor does after an explicit stop: a joined thread is not
// joinable. On return run() has closed its sockets.
void Flood::stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool Flood::roomFor(long descriptors)
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return false;
    // A process may raise its soft limit up to the hard one without privileges. The limit is read
    // again afterwards, so the answer rests on what is in force, not on what was asked for.
    if (files.rlim_cur != files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= static_cast<rlim_t>(descriptors);
}

bool Flood::waitUntilOpened(std::chrono::milliseconds timeout) const
{
    const auto end = Clock::now() + timeout;
    // The count is looked at before the clock, so one already reached gives true even with a
    // timeout of 0.
    while (opened_ < static_cast<long>(shape_.addresses) * shape_.each) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool Flood::waitUntilEnded(long count, std::chrono::milliseconds timeout) const
{
    const auto end = Clock::now() + timeout;
    // ended_ only grows: count is a total since the flood began, not since this call.
    while (ended_ < count) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Each pass opens or feeds the connections, waits at most 20 ms for the server, then closes those
// it reacted on. targets and fds share their indexes.
void Flood::run()
{
    struct Target {
        std::string from;
        Clock::time_point due;  // when a closed one opens anew
        Clock::time_point opened;
        std::size_t sent = 0;
    };
    std::vector<Target> targets;
    std::vector<pollfd> fds;
    // What is due on a connection by now, as far as the system takes it.
    const auto sendDue = [&](std::size_t i, Clock::time_point now) {
        Target &t = targets[i];
        std::size_t due = shape_.bytes.size();
        if (shape_.bytesPerSecond > 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.opened).count();
            // At 1,000 bytes a second, 250 ms after opening, 250 bytes are due; min() caps this at
            // the whole request. Reckoning from the opening time makes up for late passes.
            due = std::min(due, static_cast<std::size_t>(ms) * static_cast<std::size_t>(shape_.bytesPerSecond) / 1000);
        }
        if (due <= t.sent)
            return;
        // MSG_DONTWAIT keeps one full connection from holding up the others. Only what the system
        // took is counted, so a paced connection offers the rest on a later pass.
        const auto n = ::send(fds[i].fd, shape_.bytes.data() + t.sent, due - t.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            t.sent += static_cast<std::size_t>(n);
    };
    for (int a = 0; a < shape_.addresses; ++a)
        for (int i = 0; i < shape_.each; ++i) {
            targets.push_back({address(shape_.net, a), Clock::now(), {}, 0});
            // poll() skips negative descriptors, so a closed connection can keep its place in the
            // array.
            fds.push_back({-1, POLLIN, 0});
        }
    const auto open = [&](std::size_t i) {
        fds[i].fd = connectFrom(port_, targets[i].from);
        fds[i].revents = 0;
        if (fds[i].fd < 0) {
            // A failed attempt waits as long as a closed connection does, instead of being tried
            // on each pass.
            targets[i].due = Clock::now() + shape_.reopen;
            return;
        }
        ++opened_;
        targets[i].opened = Clock::now();
        targets[i].sent = 0;
        sendDue(i, targets[i].opened);
    };
    while (!stop_) {
        const auto now = Clock::now();
        for (std::size_t i = 0; i < fds.size() && !stop_; ++i) {
            if (fds[i].fd < 0 && targets[i].due <= now)
                open(i);
            else if (fds[i].fd >= 0 && shape_.bytesPerSecond > 0)
                sendDue(i, now);
        }
        ::poll(fds.data(), fds.size(), 20);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // revents also holds errors and hang-ups, which poll() reports without being asked.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // Answered or dropped: whatever came, the connection is done.
            ::close(fds[i].fd);
            fds[i].fd = -1;
            ++ended_;
            targets[i].due = Clock::now() + shape_.reopen;
        }
    }
    // Closed from this side, so not counted in ended_.
    for (const pollfd &p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
}

}  // namespace kz::test
