#pragma once
// The web server's HTTP: whole requests read with limits, each connection
// read without a thread of its own (a slow sender holds its socket and a
// small buffer, no thread), a bounded pool of threads that answers whole
// requests address by address (and a small one of its own for requests that
// may wait long), connections bounded in all and per client address, replies
// written byte for byte as the caller built them, and every connection closed
// after its reply. Callers get a request struct and give back the reply's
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
    std::size_t maxBytes = 64 * 1024;          // header and body together
    std::chrono::milliseconds timeout{10000};  // to read a request, and to write its reply
    // To read a request's head: a browser sends it at once, so a connection
    // that has not is let go long before the whole time-out.
    std::chrono::milliseconds headTimeout{3000};
    // The pool that answers whole requests; a request is handed to it only
    // once it has been read, and the whole requests waiting for it are taken
    // address by address.
    int threads = 4;
    // The pool of the requests Handlers::slow picks. One: the writes they
    // stand for take turns at the data file anyway, and back-to-back writes
    // would leave the desktop program no gap to write in.
    int slowThreads = 1;
    // Open at once, from every address: read, waiting for a thread, answered.
    // Fewer when the open-files limit does not allow this many (each takes a
    // descriptor, and each refused one too for the moment its answer takes).
    // When full, a newcomer takes the place of the oldest connection still
    // being read of the address that holds the most, if that address holds
    // more than the newcomer's address would hold with it; else it is
    // refused. Each holds at most maxBytes of its request meanwhile.
    int maxConnections = 1024;
    // Open at once from one client address; more from it are refused at
    // once, so one client cannot take the connections every other one needs.
    int perAddress = 8;
};

// Why a request got no ordinary answer.
enum class Fault {
    Malformed,   // not HTTP
    TooLarge,    // over Limits::maxBytes
    Incomplete,  // the peer stopped sending before the request was whole
    Timeout,     // not whole within Limits::timeout
    AddressBusy, // perAddress were open already from the client's address
    ServerBusy,  // maxConnections were open already, none it could displace (see
                 // maxConnections), or it was displaced
};
const char *faultName(Fault fault);

// Reads one request from bytes, as the server does from a connection.
struct Parsed {
    bool ok = false;
    Fault fault = Fault::Malformed;  // when !ok
    Request request;                 // when ok; client and loopback left empty
};
Parsed parse(std::string_view bytes, std::size_t maxBytes = Limits().maxBytes);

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
    // Stops listening and closes every connection; waits for the pool.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kz::http
