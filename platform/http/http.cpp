#include "platform/http/http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <deque>
#include <list>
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

// One parser per request, held to the head's and the body's limits.
void limitParser(Parser &p, const Limits &limits)
{
    p.header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(limits.maxHead, UINT32_MAX)));
    p.body_limit(limits.maxBody);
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

// Feeds the parser what the buffer holds, as far as it takes it; false with
// ec set when the bytes are not a request within the limits.
bool feed(Parser &p, beast::flat_buffer &buffer, beast::error_code &ec)
{
    while (buffer.size() > 0 && !p.is_done()) {
        const std::size_t used = p.put(buffer.data(), ec);
        buffer.consume(used);
        if (ec == bh::error::need_more) {
            ec = {};
            return true;  // the rest comes in a later piece
        }
        if (ec)
            return false;
        if (used == 0)
            return true;
    }
    return true;
}

// What a parsed head takes in memory: its fields are copied out of the
// buffer, each with a little bookkeeping.
std::size_t parsedHeadBytes(const Parser &p)
{
    const auto &message = p.get();
    std::size_t n = message.target().size() + message.method_string().size();
    for (const auto &field : message)
        n += field.name_string().size() + field.value().size() + 64;
    return n;
}

// Connections accepted and not yet admitted by the network threads, at the
// most.
constexpr int kMostAdmitting = 16;

// What one read of a connection asks for at the most.
constexpr std::size_t kLargestRead = 4096;

// The pause tests put where a connection is taken to give way.
std::atomic<void (*)()> givingWayPause{nullptr};

}  // namespace

void setGivingWayPause(void (*pause)()) { givingWayPause = pause; }

Parsed parse(std::string_view bytes, const Limits &limits)
{
    Parsed out;
    Parser p;
    limitParser(p, limits);
    beast::error_code ec;
    std::size_t used = 0;
    while (used < bytes.size() && !p.is_done()) {
        const std::size_t n = p.put(asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        if (ec == bh::error::need_more) {
            ec = {};
            break;  // the rest would only come in a later piece
        }
        if (ec) {
            out.fault = faultOf(ec);
            return out;
        }
        used += n;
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
    out.ok = true;
    out.request = requestOf(p);
    return out;
}

// One accepted connection, from its admission to its close.
class Connection;

struct Server::Impl {
    Handlers handlers;
    Limits limits;
    // Whole requests waiting for a thread of one pool, by address, and the
    // addresses in the order their turns come.
    struct Turns {
        std::unordered_map<std::string, std::deque<std::shared_ptr<Connection>>> byAddress;
        std::deque<std::string> order;
        void push(const std::shared_ptr<Connection> &c, const std::string &client);
        std::shared_ptr<Connection> pop();
    };
    // From here to `stopping`, and each connection's fields marked so: under
    // openLock. No owner of a connection is let go while it is held: a
    // connection's end would wait for it otherwise.
    std::mutex openLock;
    int open = 0;
    std::unordered_map<std::string, int> heldBy;  // open connections by client address
    // The connections still being read, the one read longest first, and
    // what they hold.
    std::list<Connection *> reading;
    std::size_t readingBytes = 0;
    // The most open, and held by those being read, since memory was last
    // given back.
    int peakOpen = 0;
    std::size_t peakBytes = 0;
    Turns quick;
    Turns slow;
    bool stopping = false;
    std::atomic<int> port{0};
    // Declared after what a connection touches as it ends: the contexts end
    // the connections still in them when they go, the pools' first (the
    // connections' sockets belong to io).
    asio::io_context io;      // reads and writes every connection
    // Accepts them, on a thread of its own: what the system's sockets keep
    // for as long as the server runs (the network's record of each one
    // opened) is made there, packed together, and not among what a flood's
    // connections leave behind, so their memory can go back once they do.
    asio::io_context acceptIo;
    asio::io_context workIo;  // answers whole requests
    asio::io_context slowIo;  // answers those Handlers::slow picks
    using Work = asio::executor_work_guard<asio::io_context::executor_type>;
    std::vector<Work> works;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;
    std::optional<asio::steady_timer> trimTimer;
    std::vector<std::thread> pool;

    // Accepts connections as they come, whatever the bounds: the bounds are
    // kept by answering them, not by leaving them in the system's queue
    // (only while the network threads are behind do newcomers wait there).
    void accept();
    std::atomic<int> admitting{0};        // accepted, not yet admitted
    std::atomic<bool> acceptWaits{false};  // for those to be admitted
    // A new connection: read, or refused; another may give way to it.
    void admit(const std::shared_ptr<Connection> &c);
    // Under openLock: the connection read longest, counted out; or nothing
    // when none is being read.
    std::shared_ptr<Connection> giveWay();
    // What a connection being read holds now. False when it gave way (its
    // refusal is on its way); others may give way to it too.
    bool holds(Connection &c, std::size_t bytes);
    // A connection's reading ended; false when it gave way meanwhile (its
    // refusal is on its way).
    bool readingEnds(Connection &c);
    // A whole request: waits its turn for a thread of its pool. False when
    // the connection gave way meanwhile.
    bool whole(const std::shared_ptr<Connection> &c, bool slowOne);
    // A connection closes: it no longer counts.
    void release(Connection &c);
    // The connections waiting for a thread, taken out as the server stops.
    std::vector<std::shared_ptr<Connection>> takeWaiting();
    // Now and then: memory a flood took goes back to the system once the
    // flood has ended.
    void trimLater();

private:
    // Under openLock: the connection is no longer being read; it no longer
    // counts.
    void stopReading(Connection &c);
    void countOut(Connection &c);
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
    // Takes no lock: the last owner may let go anywhere, even where the
    // server's lock is held. What it counted for ends in close().
    ~Connection() = default;

    const std::string &client() const { return client_; }
    // Set by the server under its openLock: the connection counts for its
    // address and in all; it is in the server's list of those still being
    // read (where), holding `bytes_`; it gave way to another.
    bool held_ = false;
    bool reading_ = false;
    std::list<Connection *>::iterator readingAt_;
    std::size_t bytes_ = 0;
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
    // Stops reading the connection that gave way and refuses it, on its
    // strand.
    void evict()
    {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            self->evicted_ = true;
            self->stream_.cancel();  // the read ends aborted, and does nothing more
            self->parser_.reset();
            self->buffer_ = {};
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
        limitParser(*parser_, server_.limits);
        // The head waits in the buffer until it is whole; the body passes
        // through it.
        buffer_.max_size(server_.limits.maxHead);
        started_ = std::chrono::steady_clock::now();
        readSome();
    }

    void readSome()
    {
        const bool headDone = parser_->is_header_done();
        stream_.expires_at(started_ + (headDone ? server_.limits.timeout
                                                : std::min(server_.limits.headTimeout, server_.limits.timeout)));
        const std::size_t room = buffer_.max_size() - buffer_.size();
        if (room == 0)
            return fail(Fault::TooLarge);
        // A little at first, more while each read fills what it was given:
        // an idle connection holds next to nothing, a body comes in few reads.
        asked_ = std::min(room, std::max(readSize_, buffer_.capacity() - buffer_.size()));
        stream_.async_read_some(buffer_.prepare(asked_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->onRead(ec, n);
        });
    }

    void onRead(beast::error_code ec, std::size_t n)
    {
        if (evicted_)
            return;
        buffer_.commit(n);
        if (n == asked_)
            readSize_ = std::min(2 * readSize_, kLargestRead);
        if (ec == asio::error::eof) {
            // The peer ended its side: only a request whose end is the
            // connection's end is whole now.
            beast::error_code eofEc;
            if (feed(*parser_, buffer_, eofEc) && !parser_->is_done() && parser_->got_some())
                parser_->put_eof(eofEc);
            if (!parser_->is_done())
                return fail(eofEc ? faultOf(eofEc) : Fault::Incomplete);
        } else if (ec) {
            return fail(faultOf(ec));
        } else if (!feed(*parser_, buffer_, ec)) {
            return fail(faultOf(ec));
        }
        if (parser_->is_done())
            return onWhole();
        if (parser_->is_header_done() && !headBytes_)
            headBytes_ = parsedHeadBytes(*parser_);
        if (!server_.holds(*this, buffer_.capacity() + headBytes_ + parser_->get().body().capacity()))
            return;  // it gave way: its refusal is on its way
        readSome();
    }

    void onWhole()
    {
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
            request_ = {};  // it gave way: its refusal is on its way
    }

    // A read that went wrong, unless the connection gave way meanwhile.
    void fail(Fault fault)
    {
        if (!server_.readingEnds(*this))
            return;
        // A browser opens connections ahead of need and may close them, or
        // let them lapse, unused: nothing was asked, so nothing went wrong.
        const bool unused = parser_ && !parser_->got_some() && buffer_.size() == 0;
        parser_.reset();
        buffer_ = {};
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
        // Counted out before the peer can see the end: a browser that opens
        // its next connection at once finds its address's share free.
        server_.release(*this);
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.socket().close(ec);
        reply_ = {};
    }

    beast::tcp_stream stream_;
    Server::Impl &server_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::size_t headBytes_ = 0;  // what the parsed head takes, once it is whole
    std::size_t readSize_ = 512;  // what the next read asks for at least
    std::size_t asked_ = 0;       // what the read under way asked for
    Request request_;
    std::string reply_;
    std::string client_;
    bool loopback_ = false;
    bool evicted_ = false;  // on the strand: it gave way, its refusal under way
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
    std::shared_ptr<Connection> displaced;  // let go only once the lock is
    {
        std::lock_guard lock(openLock);
        const auto mine = heldBy.find(c->client());
        if (stopping)
            refusal = Fault::ServerBusy;
        else if (mine != heldBy.end() && mine->second >= limits.perAddress)
            refusal = Fault::AddressBusy;
        else if (open >= limits.maxConnections && !(displaced = giveWay()))
            refusal = Fault::ServerBusy;
        if (!refusal) {
            ++heldBy[c->client()];
            ++open;
            peakOpen = std::max(peakOpen, open);
            c->held_ = c->reading_ = true;
            c->readingAt_ = reading.insert(reading.end(), c.get());
        }
    }
    if (displaced)
        displaced->evict();
    if (refusal)
        c->refuse(*refusal);
    else
        c->serve();
}

void Server::Impl::stopReading(Connection &c)
{
    if (!c.reading_)
        return;
    reading.erase(c.readingAt_);
    readingBytes -= c.bytes_;
    c.bytes_ = 0;
    c.reading_ = false;
}

std::shared_ptr<Connection> Server::Impl::giveWay()
{
    if (reading.empty())
        return nullptr;
    // Every connection in the list has an owner: its read under way, or the
    // handler of its end, which takes it out of the list first.
    Connection &c = *reading.front();
    std::shared_ptr<Connection> oldest = c.shared_from_this();
    if (const auto pause = givingWayPause.load())
        pause();
    stopReading(c);
    countOut(c);
    c.displaced_ = true;
    return oldest;
}

bool Server::Impl::holds(Connection &c, std::size_t bytes)
{
    std::vector<std::shared_ptr<Connection>> displaced;  // let go only once the lock is
    bool kept = false;
    {
        std::lock_guard lock(openLock);
        if (c.reading_) {
            readingBytes += bytes;
            readingBytes -= c.bytes_;
            c.bytes_ = bytes;
            peakBytes = std::max(peakBytes, readingBytes);
            while (readingBytes > limits.readingBytes && !reading.empty())
                displaced.push_back(giveWay());
        }
        kept = !c.displaced_;
    }
    // This one too, if it was the one read longest: on its strand, where
    // this runs, at once.
    for (const auto &d : displaced)
        d->evict();
    return kept;
}

bool Server::Impl::readingEnds(Connection &c)
{
    std::lock_guard lock(openLock);
    stopReading(c);
    return !c.displaced_;
}

bool Server::Impl::whole(const std::shared_ptr<Connection> &c, bool slowOne)
{
    {
        std::lock_guard lock(openLock);
        if (c->displaced_)
            return false;
        stopReading(*c);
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

void Server::Impl::countOut(Connection &c)
{
    if (!c.held_)
        return;
    c.held_ = false;
    --open;
    const auto it = heldBy.find(c.client());
    if (it != heldBy.end() && --it->second <= 0)
        heldBy.erase(it);
}

void Server::Impl::release(Connection &c)
{
    std::lock_guard lock(openLock);
    stopReading(c);
    countOut(c);
}

void Server::Impl::trimLater()
{
    trimTimer->expires_after(std::chrono::seconds(2));
    trimTimer->async_wait([this](beast::error_code ec) {
        if (ec)
            return;
        bool trim = false;
        {
            std::lock_guard lock(openLock);
            // Well past a page's worth: a flood, or a burst of teachers.
            trim = peakOpen - open >= 256 || peakBytes - readingBytes >= 4 * 1024 * 1024;
            if (trim) {
                peakOpen = open;
                peakBytes = readingBytes;
            }
        }
#ifdef __GLIBC__
        // The allocator keeps what was freed for later; the pages a flood
        // filled go back to the system.
        if (trim)
            ::malloc_trim(0);
#endif
        trimLater();
    });
}

void Server::Impl::accept()
{
    if (!acceptor || !acceptor->is_open())
        return;
    // While the network threads are behind, newcomers wait in the system's
    // queue, where they take none of the server's memory; the last of
    // those behind starts accepting again.
    if (admitting >= kMostAdmitting) {
        acceptWaits = true;
        if (admitting >= kMostAdmitting || !acceptWaits.exchange(false))
            return;
    }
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
        ++admitting;
        asio::post(io, [this, socket = std::move(socket)]() mutable {
            admit(std::make_shared<Connection>(std::move(socket), *this));
            if (--admitting < kMostAdmitting && acceptWaits.exchange(false))
                asio::post(acceptIo, [this] { accept(); });
        });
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
        tcp::acceptor acceptor(impl_->acceptIo);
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
    impl_->acceptPause.emplace(impl_->acceptIo);
    impl_->trimTimer.emplace(impl_->io);
    impl_->trimLater();
    for (asio::io_context *context : {&impl_->io, &impl_->acceptIo, &impl_->workIo, &impl_->slowIo})
        impl_->works.emplace_back(context->get_executor());
    impl_->accept();
    impl_->pool.emplace_back([this] { impl_->acceptIo.run(); });
    for (int i = 0; i < kNetworkThreads; ++i)
        impl_->pool.emplace_back([this] { impl_->io.run(); });
    for (int i = 0; i < impl_->limits.threads; ++i)
        impl_->pool.emplace_back([this] { impl_->workIo.run(); });
    for (int i = 0; i < impl_->limits.slowThreads; ++i)
        impl_->pool.emplace_back([this] { impl_->slowIo.run(); });
    return impl_->port;
}

int Server::port() const { return impl_->port; }

const Limits &Server::limits() const { return impl_->limits; }

void Server::stop()
{
    if (!impl_ || !impl_->acceptor)
        return;
    {
        std::lock_guard lock(impl_->openLock);
        impl_->stopping = true;
    }
    asio::post(impl_->acceptIo, [this] {
        beast::error_code ec;
        impl_->acceptor->close(ec);
        impl_->acceptPause->cancel();
    });
    asio::post(impl_->io, [this] { impl_->trimTimer->cancel(); });
    impl_->works.clear();
    for (asio::io_context *context : {&impl_->io, &impl_->acceptIo, &impl_->workIo, &impl_->slowIo})
        context->stop();
    for (auto &t : impl_->pool)
        t.join();
    impl_->pool.clear();
    // The waiting connections go while their context is still there.
    impl_->takeWaiting().clear();
    impl_->acceptor.reset();
    impl_->acceptPause.reset();
    impl_->trimTimer.reset();
    impl_->port = 0;
}

}  // namespace kz::http
