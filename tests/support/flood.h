#pragma once
// A flood of half-sent requests, as a hostile client on a school's LAN sends
// it: many source addresses (all of 127/8 is this machine), each keeping a
// few connections open with the same bytes sent on each (nothing at all, or
// trickled at a pace) and never the rest, and opening a connection anew a
// while after one is answered or dropped.
// Runs on a thread of its own until stopped; sends never wait, so a server
// that reads nothing more stalls no one here.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kz::test {

// A connection to a loopback port from a loopback address of our choice;
// -1 when it cannot be made.
int connectFrom(int port, const std::string &from);

// A teacher's request on a connection opened `ahead` of it, as a browser
// opens one before it knows what it will ask: the reply, or "(no
// connection)". As a browser does, a request whose connection opened ahead
// was closed without a word is sent once more on a new connection, and
// *resent (when given) says so.
std::string openedAhead(int port, const std::string &from, std::chrono::milliseconds ahead, const std::string &request,
                        bool *resent = nullptr);
// A request whose head is sent at once and its body at bytesPerSecond, as
// over a slow link, in tenths of a second: the reply, or "(no connection)".
// One closed without a word (nothing of it was read) is sent once more.
std::string sentSlowly(int port, const std::string &from, const std::string &head, const std::string &body,
                       int bytesPerSecond);

// A request sent in two parts `pause` apart, as over a poor link that loses
// a segment (a head in two halves, a form that stalls once): the reply, or
// "(no connection)". One closed without a word is sent once more.
std::string sentWithPause(int port, const std::string &from, const std::string &first, std::chrono::milliseconds pause,
                          const std::string &rest);

// The shapes of half-sent request a flood sends: each stops short of the
// end the server waits for, holding as much as it may.
struct HalfSent {
    const char *what;
    std::string bytes;
};
std::vector<HalfSent> halfSentShapes();

// What a churning flood sends on each connection. Large: a 7,000-byte header
// field and 1,000 of 16,000 body bytes, about 31 KB held, so 960 of them
// hold more than the 24 MB the connections being read may. Small: a log-in
// form short of its body.
std::string churningRequest(bool large);
// What a flood trickling at a pace sends: a form of bodyBytes, by default
// 16,000, whole only after the request's time-out at 1 KB/s (4,000 are
// whole in 4 s, within it).
std::string trickledRequest(int bodyBytes = 16000);

// A GET as a browser sends it: a head of about 750 bytes (its header
// fields as Chromium sends them).
std::string browserHead(const std::string &target);

class Flood {
public:
    struct Shape {
        int addresses = 1;
        int each = 1;       // connections each address keeps open
        std::string bytes;  // sent on each, as far as the server takes them at once
        std::chrono::milliseconds reopen{1000};
        int net = 100;      // the addresses are 127.<net>.x.y
        // The bytes' pace on each connection from when it opens; 0: all at
        // once.
        int bytesPerSecond = 0;
    };

    Flood(int port, Shape shape);
    ~Flood();  // stops
    Flood(const Flood &) = delete;
    Flood &operator=(const Flood &) = delete;

    // Closes every connection and ends the thread.
    void stop();
    // Connections made so far, and those of them the server answered or
    // closed.
    long opened() const { return opened_; }
    long ended() const { return ended_; }
    // Waits until every connection has been made once (or timeout passes).
    bool waitUntilOpened(std::chrono::milliseconds timeout) const;
    // Waits until the server has answered or closed this many (or timeout
    // passes).
    bool waitUntilEnded(long count, std::chrono::milliseconds timeout) const;

    // The address of the flood's index-th address.
    static std::string address(int net, int index);
    // Whether this process may hold so many descriptors open at once, its
    // soft limit raised to the hard one for them.
    static bool roomFor(long descriptors);

private:
    void run();

    int port_;
    Shape shape_;
    std::atomic<bool> stop_{false};
    std::atomic<long> opened_{0};
    std::atomic<long> ended_{0};
    std::thread thread_;
};

}  // namespace kz::test
