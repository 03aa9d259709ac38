#include "platform/http/http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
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

struct Server::Impl {
    Handlers handlers;
    Limits limits;
    // The connections open, in all and by client address; whether the
    // acceptor waits for one of them to end, and whether the server stops.
    std::mutex openLock;
    int open = 0;
    std::unordered_map<std::string, int> openFrom;
    bool waitingForRoom = false;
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
    std::vector<std::thread> pool;

    void accept();
    // Accepts the next connection when the bound leaves room for it, else
    // once a connection has ended.
    void acceptNext();
    // Counts a new connection from client in, or says why not.
    std::optional<Fault> admit(const std::string &client);
    void release(const std::string &client);
};

std::optional<Fault> Server::Impl::admit(const std::string &client)
{
    std::lock_guard lock(openLock);
    const auto it = openFrom.find(client);
    if (it != openFrom.end() && it->second >= limits.perAddress)
        return Fault::AddressBusy;
    ++openFrom[client];
    ++open;
    return std::nullopt;
}

void Server::Impl::release(const std::string &client)
{
    bool resume = false;
    {
        std::lock_guard lock(openLock);
        --open;
        const auto it = openFrom.find(client);
        if (it != openFrom.end() && --it->second <= 0)
            openFrom.erase(it);
        resume = waitingForRoom && !stopping && open < limits.maxConnections;
        if (resume)
            waitingForRoom = false;
    }
    if (resume)
        asio::post(io, [this] { accept(); });
}

namespace {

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
        if (admitted_)
            server_.release(client_);
    }

    // Served when the bounds leave room for it, else refused.
    void open()
    {
        if (const auto refusal = server_.admit(client_))
            return fail(*refusal);
        admitted_ = true;
        start();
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
    bool admitted_ = false;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace

void Server::Impl::accept()
{
    if (!acceptor || !acceptor->is_open())
        return;
    // Each connection gets a strand of its own: its steps never overlap.
    acceptor->async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor || !acceptor->is_open())
            return;
        if (!ec)
            std::make_shared<Connection>(std::move(socket), *this)->open();
        acceptNext();
    });
}

void Server::Impl::acceptNext()
{
    {
        std::lock_guard lock(openLock);
        if (open >= limits.maxConnections) {
            waitingForRoom = true;
            return;
        }
    }
    accept();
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
    });
    impl_->work.reset();
    impl_->slowWork.reset();
    impl_->io.stop();
    impl_->slowIo.stop();
    for (auto &t : impl_->pool)
        t.join();
    impl_->pool.clear();
    impl_->acceptor.reset();
    impl_->port = 0;
}

}  // namespace kz::http
