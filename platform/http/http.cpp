#include "platform/http/http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace kz::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bh = boost::beast::http;
using tcp = asio::ip::tcp;
using Parser = bh::request_parser<bh::string_body>;

const std::string *Request::header(std::string_view name) const
{
    for (const auto &[field, value] : headers)
        if (beast::iequals(field, beast::string_view(name.data(), name.size())))
            return &value;
    return nullptr;
}

std::string Request::requestLine() const { return method + ' ' + target + ' ' + version; }

const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::Malformed: return "malformed";
    case Fault::TooLarge: return "too large";
    case Fault::Incomplete: return "incomplete";
    case Fault::Timeout: return "timeout";
    case Fault::AddressBusy: return "address busy";
    case Fault::ServerBusy: return "server busy";
    }
    return "?";
}

namespace {

// One parser per request: the head and the body may each take the whole
// allowance; together they are held to it as the head is done (by its
// Content-Length) and again when the body is whole (a chunked body).
void limitParser(Parser &p, std::size_t maxBytes)
{
    p.header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(maxBytes, UINT32_MAX)));
    p.body_limit(maxBytes);
}

bool headFits(const Parser &p, std::size_t headBytes, std::size_t maxBytes)
{
    const auto length = p.content_length();
    return headBytes <= maxBytes && (!length || *length <= maxBytes - headBytes);
}

Fault faultOf(const beast::error_code &ec)
{
    if (ec == bh::error::header_limit || ec == bh::error::body_limit || ec == bh::error::buffer_overflow)
        return Fault::TooLarge;
    if (ec == beast::error::timeout)
        return Fault::Timeout;
    if (ec == bh::error::partial_message || ec == bh::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset)
        return Fault::Incomplete;
    return Fault::Malformed;
}

Request requestOf(Parser &p)
{
    auto message = p.release();
    Request r;
    r.method = std::string(message.method_string());
    r.target = std::string(message.target());
    r.version = message.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    for (const auto &field : message)
        r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    r.body = std::move(message.body());
    return r;
}

}  // namespace

Parsed parse(std::string_view bytes, std::size_t maxBytes)
{
    Parsed out;
    Parser p;
    limitParser(p, maxBytes);
    beast::error_code ec;
    std::size_t used = 0;
    std::size_t headBytes = 0;
    while (used < bytes.size() && !p.is_done()) {
        const std::size_t n = p.put(asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        if (ec == bh::error::need_more)
            break;  // the rest would only come in a later piece
        if (ec) {
            out.fault = faultOf(ec);
            return out;
        }
        used += n;
        if (p.is_header_done() && headBytes == 0) {
            headBytes = used;
            if (!headFits(p, headBytes, maxBytes)) {
                out.fault = Fault::TooLarge;
                return out;
            }
        }
        if (n == 0)
            break;
    }
    if (!p.is_done()) {
        // The bytes ended: a message whose end is its connection's end is
        // whole now, anything else was cut short.
        if (p.got_some())
            p.put_eof(ec);
        if (ec || !p.is_done()) {
            out.fault = Fault::Incomplete;
            return out;
        }
    }
    if (headBytes + p.get().body().size() > maxBytes) {
        out.fault = Fault::TooLarge;
        return out;
    }
    out.ok = true;
    out.request = requestOf(p);
    return out;
}

// One accepted connection, from its admission to its close.
class Connection;

struct Server::Impl {
    Handlers handlers;
    Limits limits;
    // What each client address holds open: how many, and which (to find its
    // oldest still being read).
    struct Address {
        int held = 0;
        std::vector<std::weak_ptr<Connection>> open;
    };
    // Whole requests waiting for a thread of one pool, by address, and the
    // addresses in the order their turns come.
    struct Turns {
        std::unordered_map<std::string, std::deque<std::shared_ptr<Connection>>> byAddress;
        std::deque<std::string> order;
        void push(const std::shared_ptr<Connection> &c, const std::string &client);
        std::shared_ptr<Connection> pop();
    };
    // From here to `stopping`, and each connection's held_, reading_ and
    // displaced_: under openLock.
    std::mutex openLock;
    int open = 0;
    std::unordered_map<std::string, Address> addresses;
    Turns quick;
    Turns slow;
    bool stopping = false;
    std::atomic<int> port{0};
    // Declared after what a connection touches as it ends: the contexts end
    // the connections still in them when they go, the pools' first (the
    // connections' sockets belong to io).
    asio::io_context io;      // reads and writes every connection
    asio::io_context workIo;  // answers whole requests
    asio::io_context slowIo;  // answers those Handlers::slow picks
    using Work = asio::executor_work_guard<asio::io_context::executor_type>;
    std::vector<Work> works;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;
    std::vector<std::thread> pool;

    // Accepts connections as they come, whatever the bounds: the bounds are
    // kept by answering them, not by leaving them in the system's queue.
    void accept();
    // A new connection: read, or refused; it may displace another.
    void admit(const std::shared_ptr<Connection> &c);
    // Under openLock: the oldest connection still being read of the address
    // that holds the most, when that address holds more than `than` (what
    // the newcomer's address would hold with it), counted out; or nothing.
    std::shared_ptr<Connection> displaceFor(int than);
    // A connection's reading ended; false when it was displaced meanwhile
    // (its refusal is on its way).
    bool readingEnds(Connection &c);
    // A whole request: waits its turn for a thread of its pool. False when
    // the connection was displaced meanwhile.
    bool whole(const std::shared_ptr<Connection> &c, bool slowOne);
    // A held connection ends.
    void release(const std::string &client);
    // The connections waiting for a thread, taken out as the server stops.
    std::vector<std::shared_ptr<Connection>> takeWaiting();
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, Server::Impl &server) : stream_(std::move(socket)), server_(server)
    {
        beast::error_code ec;
        const auto peer = stream_.socket().remote_endpoint(ec);
        if (!ec) {
            auto address = peer.address();
            if (address.is_v6() && address.to_v6().is_v4_mapped())
                address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
            client_ = address.is_v4() ? address.to_string() : std::string();
            loopback_ = address.is_loopback();
        }
    }
    ~Connection()
    {
        if (held_)
            server_.release(client_);
    }

    const std::string &client() const { return client_; }
    std::chrono::steady_clock::time_point admitted() const { return admitted_; }
    // Set by the server under its openLock: the connection counts for its
    // address; its request is still being read; it was displaced by a
    // newcomer.
    bool held_ = false;
    bool reading_ = false;
    bool displaced_ = false;

    // Begins reading the request, on the connection's strand.
    void serve()
    {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->start(); });
    }
    // Answers the connection with the fault's reply, on its strand.
    void refuse(Fault fault)
    {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this(), fault] { self->reply(fault); });
    }
    // Stops reading the displaced connection and refuses it, on its strand.
    void evict()
    {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            self->evicted_ = true;
            self->stream_.cancel();  // the read ends aborted, and does nothing more
            self->reply(Fault::ServerBusy);
        });
    }

    // Runs on either pool; the reply is sent from the connection's strand.
    void answer()
    {
        std::string reply;
        try {
            reply = server_.handlers.request(request_);
        } catch (...) {
            reply.clear();  // the handler reports its own faults; nothing half-made is sent
        }
        request_ = {};
        asio::dispatch(stream_.get_executor(), [self = shared_from_this(), reply = std::move(reply)]() mutable {
            self->send(std::move(reply));
        });
    }

private:
    void start()
    {
        parser_.emplace();
        limitParser(*parser_, server_.limits.maxBytes);
        started_ = std::chrono::steady_clock::now();
        stream_.expires_after(std::min(server_.limits.headTimeout, server_.limits.timeout));
        bh::async_read_header(stream_, buffer_, *parser_,
                              [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                  self->onHeader(ec, n);
                              });
    }

    void onHeader(beast::error_code ec, std::size_t headBytes)
    {
        if (evicted_)
            return;
        if (ec)
            return fail(faultOf(ec));
        if (!headFits(*parser_, headBytes, server_.limits.maxBytes))
            return fail(Fault::TooLarge);
        headBytes_ = headBytes;
        // The whole request within the time-out counted from the start.
        stream_.expires_at(started_ + server_.limits.timeout);
        bh::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->onBody(ec);
        });
    }

    void onBody(beast::error_code ec)
    {
        if (evicted_)
            return;
        if (ec)
            return fail(faultOf(ec));
        if (headBytes_ + parser_->get().body().size() > server_.limits.maxBytes)
            return fail(Fault::TooLarge);
        request_ = requestOf(*parser_);
        request_.client = client_;
        request_.loopback = loopback_;
        // What was read is the request's now; the connection keeps no buffer.
        parser_.reset();
        buffer_ = {};
        bool slow = false;
        try {
            slow = server_.handlers.slow && server_.handlers.slow(request_);
        } catch (...) {
            slow = true;  // when in doubt, away from the threads the others need
        }
        if (!server_.whole(shared_from_this(), slow))
            request_ = {};  // displaced: its refusal is on its way
    }

    // A read that went wrong, unless the connection was displaced meanwhile.
    void fail(Fault fault)
    {
        if (!server_.readingEnds(*this))
            return;
        // A browser opens connections ahead of need and may close them, or
        // let them lapse, unused: nothing was asked, so nothing went wrong.
        const bool unused = parser_ && !parser_->got_some() && buffer_.size() == 0;
        if (unused && (fault == Fault::Incomplete || fault == Fault::Timeout))
            return close();
        reply(fault);
    }

    void reply(Fault fault)
    {
        std::string bytes;
        try {
            if (server_.handlers.fault)
                bytes = server_.handlers.fault(fault, client_);
        } catch (...) {
            bytes.clear();
        }
        // A peer that has gone or stalled gets nothing more.
        if (fault == Fault::Incomplete)
            bytes.clear();
        send(std::move(bytes));
    }

    void send(std::string reply)
    {
        reply_ = std::move(reply);
        if (reply_.empty())
            return close();
        stream_.expires_after(server_.limits.timeout);
        asio::async_write(stream_, asio::buffer(reply_), [self = shared_from_this()](beast::error_code, std::size_t) {
            self->close();
        });
    }

    void close()
    {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    Server::Impl &server_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::size_t headBytes_ = 0;
    Request request_;
    std::string reply_;
    std::string client_;
    bool loopback_ = false;
    bool evicted_ = false;  // on the strand: displaced, its refusal under way
    const std::chrono::steady_clock::time_point admitted_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point started_;
};

void Server::Impl::Turns::push(const std::shared_ptr<Connection> &c, const std::string &client)
{
    auto &queue = byAddress[client];
    if (queue.empty())
        order.push_back(client);
    queue.push_back(c);
}

std::shared_ptr<Connection> Server::Impl::Turns::pop()
{
    if (order.empty())
        return nullptr;
    const std::string client = order.front();
    order.pop_front();
    const auto it = byAddress.find(client);
    std::shared_ptr<Connection> c = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty())
        byAddress.erase(it);
    else
        order.push_back(client);
    return c;
}

void Server::Impl::admit(const std::shared_ptr<Connection> &c)
{
    std::optional<Fault> refusal;
    std::shared_ptr<Connection> displaced;
    {
        std::lock_guard lock(openLock);
        const int mine = addresses.count(c->client()) ? addresses.at(c->client()).held : 0;
        if (stopping)
            refusal = Fault::ServerBusy;
        else if (mine >= limits.perAddress)
            refusal = Fault::AddressBusy;
        else if (open >= limits.maxConnections && !(displaced = displaceFor(mine + 1)))
            refusal = Fault::ServerBusy;
        if (!refusal) {
            Address &a = addresses[c->client()];
            ++a.held;
            a.open.push_back(c);
            ++open;
            c->held_ = c->reading_ = true;
        }
    }
    if (displaced)
        displaced->evict();
    if (refusal)
        c->refuse(*refusal);
    else
        c->serve();
}

std::shared_ptr<Connection> Server::Impl::displaceFor(int than)
{
    Address *most = nullptr;
    std::shared_ptr<Connection> oldest;
    for (auto &[client, a] : addresses) {
        if (a.held <= than || (most && a.held <= most->held))
            continue;
        // Only one still being read can go: one being answered is nearly done.
        std::shared_ptr<Connection> first;
        for (const auto &weak : a.open)
            if (auto c = weak.lock(); c && c->reading_ && (!first || c->admitted() < first->admitted()))
                first = std::move(c);
        if (first) {
            most = &a;
            oldest = std::move(first);
        }
    }
    if (!oldest)
        return nullptr;
    --most->held;
    --open;
    std::erase_if(most->open, [&](const std::weak_ptr<Connection> &w) { return w.expired() || w.lock() == oldest; });
    oldest->held_ = oldest->reading_ = false;
    oldest->displaced_ = true;
    return oldest;
}

bool Server::Impl::readingEnds(Connection &c)
{
    std::lock_guard lock(openLock);
    c.reading_ = false;
    return !c.displaced_;
}

bool Server::Impl::whole(const std::shared_ptr<Connection> &c, bool slowOne)
{
    {
        std::lock_guard lock(openLock);
        if (c->displaced_)
            return false;
        c->reading_ = false;
        (slowOne ? slow : quick).push(c, c->client());
    }
    // One turn on the pool for each request waiting: it answers whichever
    // comes next, address by address.
    auto &turns = slowOne ? slow : quick;
    asio::post(slowOne ? slowIo : workIo, [this, &turns] {
        std::shared_ptr<Connection> next;
        {
            std::lock_guard lock(openLock);
            next = turns.pop();
        }
        if (next)
            next->answer();
    });
    return true;
}

std::vector<std::shared_ptr<Connection>> Server::Impl::takeWaiting()
{
    std::vector<std::shared_ptr<Connection>> out;
    std::lock_guard lock(openLock);
    for (Turns *turns : {&quick, &slow}) {
        while (auto c = turns->pop())
            out.push_back(std::move(c));
    }
    return out;
}

void Server::Impl::release(const std::string &client)
{
    std::lock_guard lock(openLock);
    --open;
    const auto it = addresses.find(client);
    if (it == addresses.end())
        return;
    if (--it->second.held <= 0)
        addresses.erase(it);
    else
        std::erase_if(it->second.open, [](const std::weak_ptr<Connection> &w) { return w.expired(); });
}

void Server::Impl::accept()
{
    if (!acceptor || !acceptor->is_open())
        return;
    // Each connection gets a strand of its own: its steps never overlap.
    acceptor->async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor || !acceptor->is_open())
            return;
        if (ec) {
            // Out of descriptors, say: try again a little later, not in a
            // loop that keeps a thread busy.
            acceptPause->expires_after(std::chrono::milliseconds(50));
            acceptPause->async_wait([this](beast::error_code waitEc) {
                if (!waitEc)
                    accept();
            });
            return;
        }
        admit(std::make_shared<Connection>(std::move(socket), *this));
        accept();
    });
}

Server::Server(Handlers handlers, Limits limits) : impl_(std::make_unique<Impl>())
{
    impl_->handlers = std::move(handlers);
    impl_->limits = limits;
    auto &l = impl_->limits;
    l.threads = std::max(l.threads, 1);
    l.slowThreads = std::max(l.slowThreads, 1);
    l.maxConnections = std::max(l.maxConnections, 1);
    l.perAddress = std::max(l.perAddress, 1);
}

Server::~Server() { stop(); }

namespace {

// Threads that read and write the connections: the work there is small, and
// a second one keeps it going while the first runs a fault's handler.
constexpr int kNetworkThreads = 2;
// Descriptors kept for the data file, the log and the rest.
constexpr rlim_t kSpareDescriptors = 256;

// Every connection held takes a descriptor, and so does each one answered
// on its way out: the process may open at least that many, with room for
// its data file and the rest. Where the system allows fewer, fewer
// connections are held.
void allowDescriptors(Limits &limits)
{
    const auto needed = [](int connections) { return 2 * static_cast<rlim_t>(connections) + kSpareDescriptors; };
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return;
    if (r.rlim_cur < needed(limits.maxConnections)) {
        const rlim_t raised = r.rlim_max == RLIM_INFINITY ? needed(limits.maxConnections)
                                                          : std::min(needed(limits.maxConnections), r.rlim_max);
        rlimit wanted = r;
        wanted.rlim_cur = std::max(raised, r.rlim_cur);
        if (::setrlimit(RLIMIT_NOFILE, &wanted) == 0)
            r = wanted;
    }
    if (r.rlim_cur < needed(limits.maxConnections))
        limits.maxConnections =
            r.rlim_cur > kSpareDescriptors + 2 ? static_cast<int>((r.rlim_cur - kSpareDescriptors) / 2) : 1;
}

}  // namespace

int Server::start(int first, int last, bool loopbackOnly)
{
    if (impl_->acceptor)
        return impl_->port;
    const auto address = loopbackOnly ? asio::ip::address_v4::loopback() : asio::ip::address_v4::any();
    for (int p = first; p <= last; ++p) {
        tcp::acceptor acceptor(impl_->io);
        beast::error_code ec;
        acceptor.open(tcp::v4(), ec);
        if (ec)
            return 0;
        // A port of our own earlier run still in TIME_WAIT is free to take;
        // one another program listens on is not.
        acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        acceptor.bind(tcp::endpoint(address, static_cast<unsigned short>(p)), ec);
        if (ec)
            continue;
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
            continue;
        const auto bound = acceptor.local_endpoint(ec);
        if (ec)
            continue;
        impl_->acceptor.emplace(std::move(acceptor));
        impl_->port = bound.port();
        break;
    }
    if (!impl_->acceptor)
        return 0;
    allowDescriptors(impl_->limits);
    impl_->acceptPause.emplace(impl_->io);
    for (asio::io_context *context : {&impl_->io, &impl_->workIo, &impl_->slowIo})
        impl_->works.emplace_back(context->get_executor());
    impl_->accept();
    for (int i = 0; i < kNetworkThreads; ++i)
        impl_->pool.emplace_back([this] { impl_->io.run(); });
    for (int i = 0; i < impl_->limits.threads; ++i)
        impl_->pool.emplace_back([this] { impl_->workIo.run(); });
    for (int i = 0; i < impl_->limits.slowThreads; ++i)
        impl_->pool.emplace_back([this] { impl_->slowIo.run(); });
    return impl_->port;
}

int Server::port() const { return impl_->port; }

void Server::stop()
{
    if (!impl_ || !impl_->acceptor)
        return;
    {
        std::lock_guard lock(impl_->openLock);
        impl_->stopping = true;
    }
    asio::post(impl_->io, [this] {
        beast::error_code ec;
        impl_->acceptor->close(ec);
        impl_->acceptPause->cancel();
    });
    impl_->works.clear();
    for (asio::io_context *context : {&impl_->io, &impl_->workIo, &impl_->slowIo})
        context->stop();
    for (auto &t : impl_->pool)
        t.join();
    impl_->pool.clear();
    // The waiting connections go while their context is still there; each
    // ends outside the lock it would take.
    impl_->takeWaiting().clear();
    impl_->acceptor.reset();
    impl_->acceptPause.reset();
    impl_->port = 0;
}

}  // namespace kz::http
