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
    // The connections served, those held by each client address (served and
    // waiting), the waiting ones by address, and the addresses with waiting
    // connections in the order their turns come. All under openLock.
    std::mutex openLock;
    int serving = 0;
    std::unordered_map<std::string, int> held;
    std::unordered_map<std::string, std::deque<std::shared_ptr<Connection>>> waiting;
    std::deque<std::string> turns;
    int waitingCount = 0;
    bool stopping = false;
    std::atomic<int> port{0};
    // Declared after what a connection touches as it ends: the contexts end
    // the connections still waiting in them when they go, the slow one first
    // (its connections' sockets belong to the other).
    asio::io_context io;
    asio::io_context slowIo;
    using Work = asio::executor_work_guard<asio::io_context::executor_type>;
    std::optional<Work> work;
    std::optional<Work> slowWork;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;
    std::vector<std::thread> pool;

    // Accepts connections as they come, whatever the bounds: the bounds are
    // kept by answering them, not by leaving them in the system's queue.
    void accept();
    // A new connection: served, queued for its turn, or refused.
    void admit(const std::shared_ptr<Connection> &c);
    // A connection that was admitted ends; a served one's slot goes to the
    // next address in turn.
    void release(const std::string &client, bool served);
    // Under openLock: the next waiting connection in turn, now served; or
    // nothing.
    std::shared_ptr<Connection> nextInTurn();
    // Under openLock: the latest waiting connection of the address holding
    // the most, taken out of the queue, when that address holds more than
    // `than` (what the newcomer's address would hold with it); or nothing.
    std::shared_ptr<Connection> displaceFor(int than);
    // The waiting connections, taken out of the queue as the server stops.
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
            server_.release(client_, served_);
    }

    const std::string &client() const { return client_; }
    // Set by the server under its openLock: the connection counts for its
    // address, and has a slot.
    bool held_ = false;
    bool served_ = false;

    // Begins reading the request, on the connection's strand.
    void serve()
    {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->start(); });
    }
    // Answers the connection with the fault's reply, on its strand.
    void refuse(Fault fault)
    {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this(), fault] { self->fail(fault); });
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
        if (ec)
            return fail(faultOf(ec));
        if (headBytes_ + parser_->get().body().size() > server_.limits.maxBytes)
            return fail(Fault::TooLarge);
        auto request = std::make_shared<Request>(requestOf(*parser_));
        request->client = client_;
        request->loopback = loopback_;
        bool slow = false;
        try {
            slow = server_.handlers.slow && server_.handlers.slow(*request);
        } catch (...) {
            slow = true;  // when in doubt, away from the threads the others need
        }
        if (!slow)
            return answer(*request);
        asio::post(server_.slowIo, [self = shared_from_this(), request] { self->answer(*request); });
    }

    // Runs on either pool; the reply is sent from the connection's strand.
    void answer(const Request &request)
    {
        std::string reply;
        try {
            reply = server_.handlers.request(request);
        } catch (...) {
            reply.clear();  // the handler reports its own faults; nothing half-made is sent
        }
        asio::dispatch(stream_.get_executor(), [self = shared_from_this(), reply = std::move(reply)]() mutable {
            self->send(std::move(reply));
        });
    }

    void fail(Fault fault)
    {
        // A browser opens connections ahead of need and may close them, or
        // let them lapse, unused: nothing was asked, so nothing went wrong.
        const bool unused = parser_ && !parser_->got_some() && buffer_.size() == 0;
        if (unused && (fault == Fault::Incomplete || fault == Fault::Timeout))
            return close();
        std::string reply;
        try {
            if (server_.handlers.fault)
                reply = server_.handlers.fault(fault, client_);
        } catch (...) {
            reply.clear();
        }
        // A peer that has gone or stalled gets nothing more.
        if (fault == Fault::Incomplete)
            reply.clear();
        send(std::move(reply));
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
    std::string reply_;
    std::string client_;
    bool loopback_ = false;
    std::chrono::steady_clock::time_point started_;
};

void Server::Impl::admit(const std::shared_ptr<Connection> &c)
{
    std::optional<Fault> refusal;
    std::shared_ptr<Connection> displaced;
    bool serveNow = false;
    {
        std::lock_guard lock(openLock);
        int &mine = held[c->client()];
        if (stopping) {
            refusal = Fault::ServerBusy;
        } else if (mine >= limits.perAddress) {
            refusal = Fault::AddressBusy;
        } else if (serving < limits.maxConnections && waitingCount == 0) {
            ++serving;
            c->served_ = true;
            serveNow = true;
        } else if (waitingCount >= limits.maxWaiting && !(displaced = displaceFor(mine + 1))) {
            refusal = Fault::ServerBusy;
        } else {
            auto &queue = waiting[c->client()];
            if (queue.empty())
                turns.push_back(c->client());
            queue.push_back(c);
            ++waitingCount;
        }
        if (refusal) {
            if (mine == 0)
                held.erase(c->client());
        } else {
            ++mine;
            c->held_ = true;
        }
    }
    if (displaced)
        displaced->refuse(Fault::ServerBusy);
    if (refusal)
        c->refuse(*refusal);
    else if (serveNow)
        c->serve();
}

std::shared_ptr<Connection> Server::Impl::nextInTurn()
{
    if (turns.empty())
        return nullptr;
    const std::string client = turns.front();
    turns.pop_front();
    const auto it = waiting.find(client);
    std::shared_ptr<Connection> c = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty())
        waiting.erase(it);
    else
        turns.push_back(client);
    --waitingCount;
    ++serving;
    c->served_ = true;
    return c;
}

std::shared_ptr<Connection> Server::Impl::displaceFor(int than)
{
    auto most = waiting.end();
    int mostHeld = than;
    for (auto it = waiting.begin(); it != waiting.end(); ++it)
        if (const int h = held.at(it->first); h > mostHeld) {
            most = it;
            mostHeld = h;
        }
    if (most == waiting.end())
        return nullptr;
    const std::string client = most->first;
    std::shared_ptr<Connection> c = std::move(most->second.back());
    most->second.pop_back();
    if (most->second.empty()) {
        waiting.erase(most);
        turns.erase(std::find(turns.begin(), turns.end(), client));
    }
    --waitingCount;
    if (--held[client] <= 0)
        held.erase(client);
    c->held_ = false;
    return c;
}

std::vector<std::shared_ptr<Connection>> Server::Impl::takeWaiting()
{
    std::vector<std::shared_ptr<Connection>> out;
    std::lock_guard lock(openLock);
    for (auto &[client, queue] : waiting)
        for (auto &c : queue)
            out.push_back(std::move(c));
    waiting.clear();
    turns.clear();
    waitingCount = 0;
    return out;
}

void Server::Impl::release(const std::string &client, bool served)
{
    std::shared_ptr<Connection> next;
    {
        std::lock_guard lock(openLock);
        if (const auto it = held.find(client); it != held.end() && --it->second <= 0)
            held.erase(it);
        if (served) {
            --serving;
            if (!stopping)
                next = nextInTurn();
        }
    }
    if (next)
        next->serve();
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
    l.maxWaiting = std::max(l.maxWaiting, 0);
}

Server::~Server() { stop(); }

namespace {

// Every connection held takes a descriptor, and so does each one answered
// on its way out: the process may open at least that many, with room for
// its data file and the rest.
void allowDescriptors(const Limits &limits)
{
    const rlim_t wanted = static_cast<rlim_t>(2 * (limits.maxConnections + limits.maxWaiting) + 256);
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY || r.rlim_cur >= wanted)
        return;
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, r.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &r);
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
        impl_->acceptor.emplace(std::move(acceptor));
        impl_->port = p;
        break;
    }
    if (!impl_->acceptor)
        return 0;
    allowDescriptors(impl_->limits);
    impl_->acceptPause.emplace(impl_->io);
    impl_->work.emplace(impl_->io.get_executor());
    impl_->slowWork.emplace(impl_->slowIo.get_executor());
    impl_->accept();
    for (int i = 0; i < impl_->limits.threads; ++i)
        impl_->pool.emplace_back([this] { impl_->io.run(); });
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
    impl_->work.reset();
    impl_->slowWork.reset();
    impl_->io.stop();
    impl_->slowIo.stop();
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
