#pragma once
// The web server's HTTP: whole requests read with limits, each connection
// read without a thread of its own (a slow sender holds its socket and the
// bytes it sent, no thread), a bounded pool of threads that answers whole
// requests address by address (and a small one of its own for requests that
// may wait long), connections bounded in all, per client address and in the
// bytes they hold, replies written byte for byte as the caller built them,
// and every connection closed after its reply. Memory a flood took is given
// back once it ends. Callers get a request struct and give back the reply's
// bytes; no socket is seen above this layer.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kz::http {

struct Request {
    std::string method;   // as sent, e.g. "GET"
    std::string target;   // as sent, e.g. "/VIEW?x=1"
    std::string version;  // "HTTP/1.1" or "HTTP/1.0"
    // Header fields in the order they came, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string client;  // the peer's IPv4 address, dotted ("" when not known)
    bool loopback = false;

    // The first field of that name (any case), or nothing.
    const std::string *header(std::string_view name) const;
    // The request line as sent: method, target and version joined by blanks.
    std::string requestLine() const;
};

struct Limits {
    // What a request's head (request line and header fields) and its body
    // may hold. A browser's head is well under 2 KB, and the largest form the
    // pages post (athletes ticked for deletion, each with the name the page
    // showed) holds about 200 of them in 16 KB.
    std::size_t maxHead = 8 * 1024;
    std::size_t maxBody = 16 * 1024;
    // To read a request, from when its connection came (its wait for a
    // place, in the system's queue too, counts), and to write its reply.
    std::chrono::milliseconds timeout{10000};
    // To read a request's head, from its place taken at the most: a browser
    // sends it at once, so a connection that has not is let go long before
    // the whole time-out.
    std::chrono::milliseconds headTimeout{3000};
    // The pool that answers whole requests; a request is handed to it only
    // once it has been read, and the whole requests waiting for it are taken
    // address by address.
    int threads = 4;
    // The pool of the requests Handlers::slow picks (the writes, which may
    // wait for the data file's lock). Several: the site stores the adds
    // waiting together in one transaction with one sync (an add's thread
    // waits for it), and leaves the desktop program its turn between them.
    int slowThreads = 16;
    // Open at once, from every address: read, waiting for a thread, answered.
    // Fewer when the open-files limit does not allow this many (each takes a
    // descriptor, and each refused one too for the moment its answer takes).
    // Each costs about 3.5 KB besides its bytes: this many, with
    // readingBytes, keep what a flood of them takes under 100 MB. When full,
    // who gives way to a newcomer is one order: platform/http/README.md,
    // "Who gives way".
    int maxConnections = 16384;
    // Open at once from one client address; more from it are refused at
    // once, so one client cannot take the connections every other one needs.
    int perAddress = 8;
    // What the connections still being read may hold in all: their buffers,
    // heads and bodies. When a read takes them past it, the request under
    // way holding the most gives way (of the address that lost the most
    // lately).
    std::size_t readingBytes = 24 * 1024 * 1024;
    // What an address lost lately (its requests that gave way or ran out of
    // time) weighs: each loss 1, halved this often.
    std::chrono::milliseconds lossHalfLife{30000};
};

// The bound on open connections in force, and what set it.
struct ConnectionBound {
    int connections = 0;
    // The open-files limit allowed fewer than Limits::maxConnections: the
    // process's limit in force (its soft limit, raised as far as the hard
    // one allows).
    bool byOpenFiles = false;
    long long openFiles = 0;
};

// Why a request got no ordinary answer.
enum class Fault {
    Malformed,   // not HTTP
    TooLarge,    // a head over Limits::maxHead or a body over Limits::maxBody
    Incomplete,  // the peer stopped sending before the request was whole
    Timeout,     // not whole within Limits::timeout
    AddressBusy, // perAddress were open already from the client's address
    ServerBusy,  // a request under way behind its own bound gave way to a newcomer
                 // whose request had come
    TooMuchRead, // the connections being read held more than Limits::readingBytes:
                 // the request holding the most gave way
    Stopping,    // a newcomer came while the server was stopping
    NoRoom,      // a newcomer waited for a place, from when it came, as long as a
                 // request may take (Limits::timeout): reported, and answered with the
                 // fault's reply when its request had come, else closed without a word
};
const char *faultName(Fault fault);

// Reads one request from bytes, as the server does from a connection.
struct Parsed {
    bool ok = false;
    Fault fault = Fault::Malformed;  // when !ok
    Request request;                 // when ok; client and loopback left empty
};
Parsed parse(std::string_view bytes, const Limits &limits = {});

// The newcomers that waited for a place, since the last report: each one's
// wait counts from when its connection came (also the time it spent in the
// system's queue while the server accepted no more). Those seated count
// only from a tenth of a second: less is what taking a place takes on a
// busy machine.
struct Waits {
    long seated = 0;                       // took a place after waiting
    long closed = 0;                       // not seated within Limits::timeout (Fault::NoRoom)
    std::chrono::milliseconds longest{0};  // the longest of those waits
    // Now: in the server's line, the longest there waiting so far, and
    // those the system holds for it, not yet accepted.
    long inLine = 0;
    std::chrono::milliseconds oldest{0};
    long inQueue = 0;
};

struct Handlers {
    // The reply to a whole request, its bytes exactly as sent; empty sends
    // nothing. Runs on a thread of the pool; may block it.
    std::function<std::string(const Request &)> request;
    // The reply to a request that went wrong (may be empty); client is the
    // peer's address. Also where the fault is reported. Runs on a thread of
    // the server that reads and writes the connections: keep it short.
    std::function<std::string(Fault, const std::string &client)> fault;
    // Whether a whole request may block its thread for long (a write that
    // waits for another program's lock). Such requests run in turn on a
    // pool of their own, so they never hold the threads every other request
    // needs. Unset: none.
    std::function<bool(const Request &)> slow;
    // What the newcomers waited for a place (Waits), said every second
    // while any wait or waited (on a network thread: keep it short).
    // Unset: not said.
    std::function<void(const Waits &)> waits;
};

class Server {
public:
    Server(Handlers handlers, Limits limits = {});
    ~Server();  // stops
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Binds the first port of first..last that is free, on every IPv4
    // address of the machine (or the loopback address alone), and serves on
    // it; first 0 takes a port the system picks. Returns the port, or 0 when
    // none could be bound.
    int start(int first, int last, bool loopbackOnly = false);
    int port() const;
    // The limits in force: once started, maxConnections is what the
    // open-files limit allows.
    const Limits &limits() const;
    // Once started: the bound on open connections and what set it.
    ConnectionBound bound() const;
    // Stops listening and closes every connection; waits for the pool.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// For tests: runs under the server's lock of its connections each time it
// has taken hold of a connection that gives way, so that a pause there
// widens the window in which that connection's other owners let go of it.
void setGivingWayPause(void (*pause)());

}  // namespace kz::http
