#include "platform/http/http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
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
    case Fault::TooMuchRead: return "too much read";
    case Fault::Stopping: return "stopping";
    case Fault::NoRoom: return "no room";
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

// What a request under way is held to, its own bound, counted like every
// wait and time-out from when its connection came: it goes once it has
// stopped sending (kStillSendingNs after its last byte, while the server
// has read all that came), or once, at the rate it has sent since its bytes
// began (told by kStillSendingNs of them at the least), it would not be
// whole within its time-out: a form sent over a slow link that will be
// whole in time keeps its place, whatever its pace, and a longer wait for a
// place leaves a trickle further behind, never less.
// Until its head is whole its size is not known: there only stopping makes
// it go (the head's time-out ends it); a body whose length is not told is
// held to this rate.
constexpr std::int64_t kSteadyBytesPerSecond = 1024;
// How long after its last byte a request still counts as sending: one that
// stops falls behind a second after it, however much it sent at once.
constexpr std::int64_t kStillSendingNs = 1'000'000'000;
// What an address lost lately counts once it weighs this (two losses within
// a half-life), and no longer once it has decayed below it: a teacher cut
// once, who sends his request anew at once, is not taken for a flood, and
// an address cut twice is served again once its weight has decayed. So
// many addresses are remembered.
constexpr double kLossesThatCount = 1.5;
constexpr std::size_t kMostRemembered = 32768;
// How long after a connection takes its place (its seat, not when it came:
// a wait in line or in the system's queue does not count) a browser's head
// may still be in flight: its handshake's last packet and its head leave
// together, but the server may seat it between the two. Until then a
// connection is not yet one that sent nothing. A newcomer that has waited
// this long in line, counted from when it came, waits for such heads no
// more.
constexpr std::int64_t kHeadInFlightNs = 20'000'000;
// How often the newcomers waiting for a place look again for one, while any
// wait: a request falls behind, and a connection's head flight ends, with
// no event of their own.
constexpr auto kLineLook = std::chrono::milliseconds(5);
// How many of the first in an order are looked at for one that may go (a
// connection whose bytes wait is not unused; an address that lost lately
// may have nothing being read): what a newcomer costs stays small.
constexpr int kLooks = 32;
// A newcomer's wait for a place is said (Handlers::waits) from this long:
// beyond what taking a place takes on a busy machine.
constexpr std::int64_t kWaitSaid = 100'000'000;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The system's record of a TCP socket; nothing where it gives none.
std::optional<tcp_info> tcpInfo(int fd)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (fd < 0 || ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || size < sizeof info)
        return std::nullopt;
    return info;
}

// The moment (ns, on the clock of `now`) that the record's milliseconds
// ago name, an hour back at the most.
std::int64_t msBefore(std::int64_t now, std::uint32_t ms)
{
    return now - std::min<std::int64_t>(ms, 3'600'000) * 1'000'000;
}

// What has come on a socket and not been read yet.
std::size_t unreadOn(int fd)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

// When an accepted connection came: the system made it at the end of its
// handshake, perhaps long before it was accepted (it waited in the
// system's queue, its bytes piling up there). Until the server sends on
// it, the time since it "last sent data" is the time since it was made.
std::int64_t cameAt(int fd, std::int64_t now)
{
    const auto info = tcpInfo(fd);
    return info ? msBefore(now, info->tcpi_last_data_sent) : now;
}

// What has come on an accepted connection and not been read yet, and when
// its last byte came (ns, on the clock of `now`).
struct Arrived {
    std::size_t unread = 0;
    std::int64_t lastAt = 0;
};
Arrived arrivedOn(int fd, std::int64_t now)
{
    Arrived a{unreadOn(fd), now};
    if (const auto info = tcpInfo(fd))
        a.lastAt = msBefore(now, info->tcpi_last_data_recv);
    return a;
}

// How many connections the system holds for a listening socket, made and
// not yet accepted.
long queuedAt(int fd)
{
    const auto info = tcpInfo(fd);
    return info ? static_cast<long>(info->tcpi_unacked) : 0;  // a listening socket's accept queue
}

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
    ConnectionBound bound;
    // Whole requests waiting for a thread of one pool, by address, and the
    // addresses in the order their turns come.
    struct Turns {
        std::unordered_map<std::string, std::deque<std::shared_ptr<Connection>>> byAddress;
        std::deque<std::string> order;
        void push(const std::shared_ptr<Connection> &c, const std::string &client);
        std::shared_ptr<Connection> pop();
    };
    // What one client address holds.
    struct Holder {
        std::string address;
        int open = 0;  // its open connections: read, waiting for a thread, answered
        // Those of them still being read: nothing read from some of them
        // yet, something from the others (a request under way).
        std::vector<Connection *> reading;
        int sending = 0;
        int waiting = 0;  // its newcomers waiting in line for a place
        // Its place among the addresses that lost lately, while it has a
        // request under way.
        std::optional<double> lossKey;
    };
    // What each address lost lately: a loss weighs 1 when it comes and
    // halves every half-life. An address's weight w at time t (seconds) is
    // kept as the key log2(w) + t / half-life, which stays put while no new
    // loss comes, so keys compare the same whenever they are read.
    struct Losses {
        double halfLife = 30;  // seconds
        std::unordered_map<std::string, double> key;
        // The address's key; -inf for none.
        double keyOf(const std::string &address) const;
        // Whether a key still counts at time t.
        bool counts(double k, double t) const { return k - t / halfLife >= std::log2(kLossesThatCount); }
        void add(const std::string &address, double t);
    };
    // From here to `stopping`, and what each connection counts for: under
    // openLock. No owner of a connection is let go while it is held: a
    // connection's end would wait for it otherwise.
    std::mutex openLock;
    int open = 0;
    std::unordered_map<std::string, Holder> holders;  // by client address, while it holds one open
    // The orders of who gives way (giveWay). The connections nothing was
    // read from yet, oldest first.
    std::list<Connection *> idle;
    // The requests under way: by when they fall, or fell, behind their own
    // bound, the furthest behind first; and by what they hold, the most
    // first.
    std::set<std::pair<std::int64_t, Connection *>> byBound;
    std::set<std::tuple<std::int64_t, std::int64_t, Connection *>> byBytes;
    // The addresses with a request under way that lost lately, by their
    // loss's key, the most first: of the requests behind their bound, theirs
    // go first.
    std::set<std::pair<double, Holder *>, std::greater<>> lossy;
    Losses losses;
    // The newcomers waiting for a place while none may give way to them,
    // each with a descriptor of its own, in the order they came, whatever
    // their addresses lost; one whose request has not come yet lets those
    // behind it take a place a request under way gives up (none gives way
    // to it). While the line holds its most, accepting waits and newcomers
    // wait in the system's queue. A wait counts from when the connection
    // came, in the system's queue too: one that waited Limits::timeout is
    // answered busy when its request came, else closed without a word; the
    // waits are said (Handlers::waits).
    struct Waiting {
        std::shared_ptr<Connection> connection;
        std::int64_t since = 0;  // ns: when it came
    };
    std::deque<Waiting> line;
    std::size_t lineMost = 16;
    std::atomic<bool> lineFull{false};
    // The waits since they were last said.
    Waits waits;
    // The listening socket's descriptor while it is open, for the count of
    // those in the system's queue.
    int listening = -1;
    bool lineLooks = false;  // the line's timer is set
    std::optional<asio::steady_timer> lineTimer;
    std::int64_t startedNs = 0;
    std::size_t readingBytes = 0;  // what the connections being read hold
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
    // (newcomers wait there only while the network threads are behind or
    // the line is full).
    void accept();
    std::atomic<int> admitting{0};        // accepted, not yet admitted
    std::atomic<bool> acceptWaits{false};  // for those to be admitted
    // A new connection: read, or refused, or in line for a place; another
    // may give way to it.
    void admit(const std::shared_ptr<Connection> &c);
    // Those in line take the places free or given up to them, in turn; one
    // that waited as long as a request may take is closed.
    void seatWaiting();
    // Whether newcomers are left in the system's queue for now.
    bool acceptHeld() const { return admitting >= kMostAdmitting || lineFull; }
    // Under openLock: the connection that gives way to a newcomer, or (not
    // for one) to the bytes those being read hold, counted out; or nothing
    // when none may. The one order: platform/http/README.md.
    // A newcomer whose request has not come yet (nothing sent) makes only a
    // connection that sent nothing give way. One that has waited past a
    // head's flight no longer waits for the heads that may still be in
    // flight (long): a steady stream of new connections does not hold it up
    // for ever.
    std::shared_ptr<Connection> giveWay(bool newcomer, bool asks = false, bool waitedLong = false);
    // Its first byte was read: it sends. False when it gave way meanwhile.
    bool begins(Connection &c);
    // What a connection being read holds now, and has been sent in all.
    // False when it gave way (its refusal is on its way); others may give
    // way to it too.
    bool holds(Connection &c, std::size_t bytes, std::size_t read, std::size_t unread, std::int64_t lastByte);
    // A connection's reading ended, whole or with the fault; false when it
    // gave way meanwhile (its refusal is on its way).
    bool readingEnds(Connection &c, std::optional<Fault> fault = std::nullopt);
    // A whole request: waits its turn for a thread of its pool. False when
    // the connection gave way meanwhile.
    bool whole(const std::shared_ptr<Connection> &c, bool slowOne);
    // A connection closes: it no longer counts.
    void release(Connection &c);
    // The connections waiting for a thread, taken out as the server stops.
    std::vector<std::shared_ptr<Connection>> takeWaiting();
    // Every second: memory a flood took goes back to the system once the
    // flood has ended, and the newcomers' waits are said.
    void trimLater();
    void sayWaits();

private:
    // Under openLock: the connection takes a place (counted for its address
    // and in all, being read, nothing read from it yet).
    void seat(const std::shared_ptr<Connection> &c, Holder &h);
    // Under openLock: the address's record, made when it has none; and
    // dropped once it holds and awaits nothing.
    Holder &holderOf(const std::string &client);
    void forgetIfUnused(const std::string &client);
    bool inLine() const { return !line.empty(); }
    // Under openLock: the newcomers in line, and what to do with them once
    // the lock is let go.
    struct Seated {
        std::vector<std::shared_ptr<Connection>> served, displaced, closed;
    };
    void seatWaitingLocked(Seated &out);
    void afterSeating(Seated &out);
    // Under openLock: the line's timer set, unless it is.
    void lookLater();
    // Under openLock: the connection is no longer being read; it no longer
    // counts.
    void stopReading(Connection &c);
    // Under openLock: the connection sends from now on.
    void startSending(Connection &c, std::int64_t now);
    void countOut(Connection &c);
    // Under openLock: a request under way, in or out of the orders of
    // requests under way (while its keys change).
    void enterPaced(Connection &c);
    void leavePaced(Connection &c);
    // Under openLock: the holder's place among those that lost lately, anew.
    void rankLosses(Holder &h);
    // Under openLock: of the addresses whose losses count, the most first,
    // the first with a request behind its bound: that request, the
    // furthest behind of its own; else nothing.
    Connection *lossiestBehind(std::int64_t now, double t);
    double seconds(std::int64_t ns) const { return static_cast<double>(ns - startedNs) / 1e9; }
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
        cameAt_ = cameAt(stream_.socket().native_handle(), nowNs());
    }
    // Takes no lock: the last owner may let go anywhere, even where the
    // server's lock is held. What it counted for ends in close().
    ~Connection() = default;

    const std::string &client() const { return client_; }

    // What the connection counts for in the server, changed only here, each
    // step under the server's openLock (Server::Impl keeps the orders).
    // Admitted: it counts for its address and in all, and is being read,
    // nothing read from it yet. Bytes that came before (while it waited
    // for a place) count as sent from when the connection came: its rate
    // is judged from there, not from when a place freed.
    void admitted(Server::Impl::Holder &h, std::list<Connection *>::iterator idleAt, std::int64_t now, bool sentAlready)
    {
        held_ = reading_ = true;
        holder_ = &h;
        idleAt_ = idleAt;
        admittedAt_ = now;
        sentWaiting_ = sentAlready;
    }
    // Its first byte was read: a request under way, not behind until what
    // came with that byte is weighed.
    void beginsSending(std::int64_t now)
    {
        sending_ = true;
        firstByte_ = sentWaiting_ ? cameAt_ : now;
        boundAt_ = now + kStillSendingNs;
    }
    // What it holds now, what was read of it and what came and is not read
    // yet, and when its last byte came; returns what it held before. On its
    // strand, under the server's openLock.
    std::size_t holds(std::size_t bytes, std::size_t read, std::size_t unread, std::int64_t lastByte)
    {
        total_ = -1;
        if (parser_ && parser_->is_header_done()) {
            const auto length = bodyLength();
            total_ = length ? static_cast<std::int64_t>(headLength_ + *length) : 0;
        }
        read_ = read;
        sent_ = read + unread;
        lastByte_ = lastByte;
        judge();
        return std::exchange(bytes_, bytes);
    }
    // Bytes that came since it was weighed (the network threads may be
    // behind its reads), weighed now; whether that moved when it falls
    // behind. Under the server's openLock, while it is being read.
    bool weighedAnew(std::int64_t now)
    {
        const Arrived arrived = arrivedOn(stream_.socket().native_handle(), now);
        const std::size_t sent = std::max(sent_, read_ + arrived.unread);
        const std::int64_t lastByte = std::max(lastByte_, arrived.lastAt);
        if (sent == sent_ && lastByte == lastByte_)
            return false;
        sent_ = sent;
        lastByte_ = lastByte;
        const std::int64_t before = boundAt_;
        judge();
        return before != boundAt_;
    }
    // Its reading ended (whole, failed, or it gave way); returns what it held.
    std::size_t stopsReading()
    {
        reading_ = false;
        return std::exchange(bytes_, 0);
    }
    // It no longer counts; its holder, or nothing when it no longer did.
    Server::Impl::Holder *countedOut()
    {
        held_ = false;
        return std::exchange(holder_, nullptr);
    }
    // It gave way to another, for the cause given; unused: nothing had
    // come from it.
    void givesWay(bool unused, Fault cause)
    {
        displaced_ = true;
        unused_ = unused;
        cause_ = cause;
    }
    Server::Impl::Holder *holder() const { return holder_; }
    bool reading() const { return reading_; }
    bool sending() const { return sending_; }
    bool gaveWay() const { return displaced_; }
    std::list<Connection *>::iterator idleAt() const { return idleAt_; }
    std::int64_t admittedAt() const { return admittedAt_; }
    std::int64_t came() const { return cameAt_; }
    std::size_t bytes() const { return bytes_; }
    // When it is (or was) behind its own bound.
    std::int64_t boundAt() const { return boundAt_; }

    // Whether bytes have come that were not read yet. Asked under the
    // server's lock while the connection is still being read: its socket is
    // closed only after it is counted out (close()), under that lock.
    bool bytesWaiting() const
    {
        return unreadOn(const_cast<beast::tcp_stream &>(stream_).socket().native_handle()) > 0;
    }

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
    // strand; one nothing was read from is closed without a word (a browser
    // sends its request anew on a connection of its own when one it opened
    // ahead is closed unused).
    void evict()
    {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            self->evicted_ = true;
            self->stream_.cancel();  // the read ends aborted, and does nothing more
            self->parser_.reset();
            self->buffer_ = {};
            if (self->unused_)
                self->close();
            else
                self->reply(self->cause_);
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

    // When the whole request is due: its time-out, from when it came.
    std::int64_t dueAt() const
    {
        return cameAt_ + std::chrono::duration_cast<std::chrono::nanoseconds>(server_.limits.timeout).count();
    }

private:
    // When it falls behind its own bound: it stopped sending (bytes that
    // came and are not read yet are the server's delay, not the sender's),
    // or at the rate it sent since its bytes began it is not whole by when
    // it is due.
    void judge()
    {
        const std::int64_t stops =
            sent_ > read_ ? std::numeric_limits<std::int64_t>::max() : lastByte_ + kStillSendingNs;
        const auto sent = static_cast<std::int64_t>(sent_);
        // A rate is told by a second of bytes at the least, as a stop is: a
        // head that came a moment before its body's first piece tells none.
        const std::int64_t rateTold = firstByte_ + kStillSendingNs;
        boundAt_ = stops;
        if (total_ > 0) {
            // The bytes due by now, on a straight line from its first byte
            // to when it is due, are what it sent.
            boundAt_ = std::min(stops, std::max(rateTold, firstByte_ + (dueAt() - firstByte_) * sent / total_));
        } else if (total_ == 0) {
            boundAt_ = std::min(stops, std::max(rateTold, firstByte_ + sent * 1'000'000'000 / kSteadyBytesPerSecond));
        }
    }

    // The length its head tells for its body, once the head is whole.
    std::optional<std::uint64_t> bodyLength() const
    {
        if (!parser_ || !parser_->is_header_done())
            return std::nullopt;
        if (const auto length = parser_->content_length())
            return std::min<std::uint64_t>(*length, 1u << 30);
        return std::nullopt;
    }

    void start()
    {
        parser_.emplace();
        limitParser(*parser_, server_.limits);
        // The head waits in the buffer until it is whole; the body passes
        // through it.
        buffer_.max_size(server_.limits.maxHead);
        // Its whole time counts from when it came, in the system's queue
        // too; its head's, which a browser sends at once, from its seat at
        // the most (where a wait for a place left it less).
        const auto now = std::chrono::steady_clock::now();
        const auto due = now + std::chrono::nanoseconds(dueAt() - nowNs());
        dueAt_ = due;
        headDueAt_ = std::min(due, now + server_.limits.headTimeout);
        readFirst();
    }

    // Until its first byte a connection costs only its socket: no buffer,
    // and nothing it holds is weighed.
    void readFirst()
    {
        stream_.expires_at(headDueAt_);
        stream_.async_read_some(asio::buffer(&first_, 1), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            if (self->evicted_)
                return;
            if (n > 0) {
                asio::buffer_copy(self->buffer_.prepare(1), asio::buffer(&self->first_, 1));
                self->buffer_.commit(1);
            }
            self->onRead(ec, n, true);
        });
    }

    void readSome()
    {
        const bool headDone = parser_->is_header_done();
        stream_.expires_at(headDone ? dueAt_ : headDueAt_);
        const std::size_t room = buffer_.max_size() - buffer_.size();
        if (room == 0)
            return fail(Fault::TooLarge);
        // A little at first, more while each read fills what it was given:
        // an idle connection holds next to nothing, a body comes in few reads.
        asked_ = std::min(room, std::max(readSize_, buffer_.capacity() - buffer_.size()));
        stream_.async_read_some(buffer_.prepare(asked_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            if (self->evicted_)
                return;
            self->buffer_.commit(n);
            self->onRead(ec, n, false);
        });
    }

    void onRead(beast::error_code ec, std::size_t n, bool first)
    {
        // From its first byte it is no longer one that has sent nothing,
        // also while the rest of what came with it is read.
        if (first && n > 0 && !server_.begins(*this))
            return;  // it gave way: its refusal is on its way
        received_ += n;
        if (n == asked_ && !first)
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
        if (parser_->is_header_done() && !headBytes_) {
            headBytes_ = parsedHeadBytes(*parser_);
            // What was read, less the body's bytes so far and those not
            // parsed yet.
            headLength_ = received_ - parser_->get().body().size() - buffer_.size();
        }
        // Its first byte is weighed with the rest of what came with it, read
        // at once: a browser's request is not taken for one sent a byte at a
        // time.
        beast::error_code availableEc;
        if (first && stream_.socket().available(availableEc) > 0 && !availableEc)
            return readSome();
        // What came and was not read yet counts as sent: a request that
        // waited for its place is not behind for what the server has not
        // read yet.
        const Arrived arrived = arrivedOn(stream_.socket().native_handle(), nowNs());
        if (!server_.holds(*this, buffer_.capacity() + headBytes_ + parser_->get().body().capacity(), received_,
                           arrived.unread, arrived.lastAt))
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
        if (!server_.readingEnds(*this, fault))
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
        // A peer that has gone or stalled gets nothing more, nor does a
        // newcomer there was no room for that asked nothing (a browser's
        // connection opened ahead); one whose request came gets the busy
        // page.
        if (fault == Fault::Incomplete || (fault == Fault::NoRoom && !bytesWaiting()))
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

    // The server's record (see admitted()): under its openLock.
    bool held_ = false;
    Server::Impl::Holder *holder_ = nullptr;
    bool reading_ = false;
    std::size_t bytes_ = 0;
    bool sending_ = false;
    std::list<Connection *>::iterator idleAt_;  // in the server's idle list, while not sending
    std::int64_t admittedAt_ = 0;                // ns
    std::int64_t cameAt_ = 0;                    // ns: when the system made it
    bool sentWaiting_ = false;                   // bytes came while it waited for its place
    std::int64_t firstByte_ = 0;
    std::int64_t boundAt_ = 0;
    std::size_t headLength_ = 0;  // the head's bytes, once it is whole
    // What it was last weighed by (holds()): read of it, come in all, its
    // last byte's time, its whole length (-1: its head is not whole; 0:
    // not told).
    std::size_t read_ = 0;
    std::size_t sent_ = 0;
    std::int64_t lastByte_ = 0;
    std::int64_t total_ = -1;
    bool displaced_ = false;
    bool unused_ = false;
    Fault cause_ = Fault::ServerBusy;

    beast::tcp_stream stream_;
    Server::Impl &server_;
    beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::size_t headBytes_ = 0;  // what the parsed head takes, once it is whole
    std::size_t readSize_ = 512;  // what the next read asks for at least
    std::size_t asked_ = 0;       // what the read under way asked for
    std::size_t received_ = 0;    // what was read in all
    char first_ = 0;              // the first byte, read on its own
    Request request_;
    std::string reply_;
    std::string client_;
    bool loopback_ = false;
    bool evicted_ = false;  // on the strand: it gave way, its refusal under way
    // When its request must be whole, and its head.
    std::chrono::steady_clock::time_point dueAt_;
    std::chrono::steady_clock::time_point headDueAt_;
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
    Seated out;
    {
        std::lock_guard lock(openLock);
        const auto mine = holders.find(c->client());
        if (stopping) {
            refusal = Fault::Stopping;
        } else if (mine != holders.end() && mine->second.open + mine->second.waiting >= limits.perAddress) {
            refusal = Fault::AddressBusy;
        } else {
            // It takes its turn for a place: at once when one is free or may
            // be given up, else behind those that came before it (a browser
            // does not send anew a request it sent on a connection of its
            // own).
            ++holderOf(c->client()).waiting;
            line.push_back({c, c->came()});
            seatWaitingLocked(out);
        }
    }
    if (refusal)
        c->refuse(*refusal);
    afterSeating(out);
}

Server::Impl::Holder &Server::Impl::holderOf(const std::string &client)
{
    const auto [it, fresh] = holders.try_emplace(client);
    if (fresh)
        it->second.address = client;
    return it->second;
}

void Server::Impl::forgetIfUnused(const std::string &client)
{
    const auto it = holders.find(client);
    if (it != holders.end() && it->second.open == 0 && it->second.waiting == 0)
        holders.erase(it);  // no longer in any order: none of its connections is being read
}

void Server::Impl::seat(const std::shared_ptr<Connection> &c, Holder &h)
{
    ++h.open;
    ++open;
    peakOpen = std::max(peakOpen, open);
    h.reading.push_back(c.get());
    c->admitted(h, idle.insert(idle.end(), c.get()), nowNs(), c->bytesWaiting());
}

void Server::Impl::seatWaitingLocked(Seated &out)
{
    const std::int64_t now = nowNs();
    const std::int64_t most = std::chrono::duration_cast<std::chrono::nanoseconds>(limits.timeout).count();
    const auto waited = [&](std::int64_t since) {
        // Said when it is more than taking its place takes on a busy machine.
        if (now - since >= kWaitSaid)
            waits.longest = std::max(waits.longest, std::chrono::milliseconds((now - since) / 1'000'000));
        return now - since >= kWaitSaid;
    };
    bool full = false;  // none may give way to a newcomer whose request came
    int unasked = 0;
    for (auto it = line.begin(); it != line.end();) {
        Waiting &w = *it;
        // Not forgotten while it waits, whoever gives way meanwhile.
        Holder &h = holders.at(w.connection->client());
        if (full && now - w.since < most)
            break;  // no place for it: only those that waited too long go
        if (now - w.since >= most) {
            // As long as a request may take: it gets the busy page, or,
            // when it sent nothing, is closed.
            waits.closed += waited(w.since);
            out.closed.push_back(std::move(w.connection));
        } else if (open < limits.maxConnections) {
            waits.seated += waited(w.since);
            seat(w.connection, h);
            out.served.push_back(std::move(w.connection));
        } else {
            const bool asks = w.connection->bytesWaiting();
            if (auto d = giveWay(true, asks, now - w.since >= kHeadInFlightNs)) {
                out.displaced.push_back(std::move(d));
                waits.seated += waited(w.since);
                seat(w.connection, h);
                out.served.push_back(std::move(w.connection));
            } else {
                // Nor may any place go to those behind one whose request
                // came; one whose request has not come yet lets a few
                // behind it look.
                full = asks || ++unasked >= kLooks;
                ++it;
                continue;
            }
        }
        --h.waiting;
        const std::string address = h.address;
        it = line.erase(it);
        forgetIfUnused(address);
    }
    lineFull = line.size() >= lineMost;
    if (inLine())
        lookLater();
}

void Server::Impl::afterSeating(Seated &out)
{
    for (const auto &d : out.displaced)
        d->evict();
    for (const auto &c : out.served)
        c->serve();
    for (const auto &c : out.closed)
        c->refuse(Fault::NoRoom);
    out = {};
    if (!acceptHeld() && acceptWaits.exchange(false))
        asio::post(acceptIo, [this] { accept(); });
}

void Server::Impl::seatWaiting()
{
    Seated out;
    {
        std::lock_guard lock(openLock);
        if (stopping)
            return;
        seatWaitingLocked(out);
    }
    afterSeating(out);
}

void Server::Impl::lookLater()
{
    if (lineLooks || !lineTimer)
        return;
    lineLooks = true;
    lineTimer->expires_after(kLineLook);
    lineTimer->async_wait([this](beast::error_code ec) {
        {
            std::lock_guard lock(openLock);
            lineLooks = false;
        }
        if (!ec)
            seatWaiting();
    });
}

double Server::Impl::Losses::keyOf(const std::string &address) const
{
    const auto it = key.find(address);
    return it == key.end() ? -HUGE_VAL : it->second;
}

void Server::Impl::Losses::add(const std::string &address, double t)
{
    const double age = t / halfLife;
    if (key.size() >= kMostRemembered && !key.contains(address)) {
        // Those that no longer count are forgotten first: a key that does
        // not count now never counts again without a new loss.
        std::erase_if(key, [&](const auto &lost) { return !counts(lost.second, t); });
        if (key.size() >= kMostRemembered)
            key.clear();  // a flood from more addresses than this: each is weighed anew
    }
    const auto [it, fresh] = key.try_emplace(address, -HUGE_VAL);
    const double now = (fresh ? 0 : std::exp2(it->second - age)) + 1;
    it->second = std::log2(now) + age;
}

void Server::Impl::rankLosses(Holder &h)
{
    std::optional<double> wanted;
    if (h.sending > 0) {
        const double k = losses.keyOf(h.address);
        if (std::isfinite(k))
            wanted = k;
    }
    if (h.lossKey == wanted)
        return;
    if (h.lossKey)
        lossy.erase({*h.lossKey, &h});
    h.lossKey = wanted;
    if (wanted)
        lossy.insert({*wanted, &h});
}

Connection *Server::Impl::lossiestBehind(std::int64_t now, double t)
{
    int looks = 0;
    for (auto it = lossy.begin(); it != lossy.end() && looks < kLooks; ++it, ++looks) {
        if (!losses.counts(it->first, t))
            break;  // nor do those after it
        Connection *behind = nullptr;
        for (Connection *c : it->second->reading)
            if (c->sending() && c->boundAt() <= now && (!behind || c->boundAt() < behind->boundAt()))
                behind = c;
        if (behind)
            return behind;
    }
    return nullptr;
}

void Server::Impl::enterPaced(Connection &c)
{
    byBound.insert({c.boundAt(), &c});
    byBytes.insert({-static_cast<std::int64_t>(c.bytes()), c.boundAt(), &c});
}

void Server::Impl::leavePaced(Connection &c)
{
    byBound.erase({c.boundAt(), &c});
    byBytes.erase({-static_cast<std::int64_t>(c.bytes()), c.boundAt(), &c});
}

void Server::Impl::startSending(Connection &c, std::int64_t now)
{
    idle.erase(c.idleAt());
    c.beginsSending(now);
    enterPaced(c);
    Holder &h = *c.holder();
    if (++h.sending == 1)
        rankLosses(h);
}

void Server::Impl::stopReading(Connection &c)
{
    if (!c.reading())
        return;
    Holder &h = *c.holder();
    h.reading.erase(std::find(h.reading.begin(), h.reading.end(), &c));
    if (c.sending())
        leavePaced(c);
    else
        idle.erase(c.idleAt());
    readingBytes -= c.stopsReading();
    if (c.sending() && --h.sending == 0)
        rankLosses(h);
}

bool Server::Impl::begins(Connection &c)
{
    std::lock_guard lock(openLock);
    if (c.reading() && !c.sending())
        startSending(c, nowNs());
    return !c.gaveWay();
}

// Who gives way, in one order (platform/http/README.md): a connection that
// has sent nothing, oldest first, whatever its age once its head's flight is
// past (a browser sends its request anew when one it opened ahead is closed
// unused). A request under way gives way only to a newcomer whose own
// request came, and only once behind its own bound (it stopped sending, or
// at its rate it would not be whole by when it is due). Of those behind,
// one of an address whose losses count first, the most first (even while a
// head may still be in flight); else, once no connection's head may still
// be (or the newcomer has waited as long as such a flight), the one
// furthest behind. A request keeping its bound never goes, whatever its
// address lost. When none may go, the newcomer waits in line (admit). The
// bytes being read past their bound are no newcomer: there the request
// holding the most goes, of the address whose losses count the most.
std::shared_ptr<Connection> Server::Impl::giveWay(bool newcomer, bool asks, bool waitedLong)
{
    const std::int64_t now = nowNs();
    const double t = seconds(now);
    Connection *first = nullptr;
    // Connections accepted a moment ago, their heads perhaps in flight
    // behind their handshakes: not yet known to have sent nothing.
    bool inFlight = false;
    if (newcomer) {
        int looks = 0;
        for (auto it = idle.begin(); it != idle.end() && looks < kLooks && !first; ++it, ++looks) {
            if ((*it)->bytesWaiting())
                continue;  // its request has come: under way
            if (now - (*it)->admittedAt() < kHeadInFlightNs) {
                inFlight = !waitedLong;  // and so may all after it
                break;
            }
            first = *it;
        }
        if (!first && !asks)
            return nullptr;
    }
    if (newcomer && !first) {
        // Of the requests behind their bound, one of the address that lost
        // the most first (even while a head may still be in flight); else
        // the one furthest behind, once no connection may still turn out to
        // have sent nothing: till then the newcomer waits. Each is weighed
        // anew before it goes, with what came since the network threads
        // last read it; a few at most.
        for (int looks = 0; looks < kLooks && !first; ++looks) {
            Connection *behind = lossiestBehind(now, t);
            if (!behind && !inFlight && !byBound.empty() && byBound.begin()->first <= now)
                behind = byBound.begin()->second;
            if (!behind)
                break;
            leavePaced(*behind);
            const bool moved = behind->weighedAnew(now);
            enterPaced(*behind);
            if (!moved)
                first = behind;
        }
    }
    if (!newcomer) {
        // Of an address whose losses count, the most first, its request
        // holding the most; else the one holding the most.
        int looks = 0;
        for (auto it = lossy.begin(); it != lossy.end() && looks < kLooks && !first; ++it, ++looks) {
            if (!losses.counts(it->first, t))
                break;  // nor do those after it
            for (Connection *c : it->second->reading)
                if (c->sending() && (!first || c->bytes() > first->bytes()))
                    first = c;
        }
        if (!first && !byBytes.empty())
            first = std::get<2>(*byBytes.begin());
    }
    if (!first)
        return nullptr;
    const bool unused = !first->sending();
    // Every connection being read has an owner: its read under way, or the
    // handler of its end, which takes it out of the orders first.
    std::shared_ptr<Connection> gone = first->shared_from_this();
    if (const auto pause = givingWayPause.load())
        pause();
    // What a request lost is weighed; a connection opened ahead and closed
    // unused is not (a browser opens many, and sends anew at no cost).
    if (!unused) {
        losses.add(first->client(), t);
        rankLosses(*first->holder());
    }
    stopReading(*first);
    countOut(*first);
    first->givesWay(unused, newcomer ? Fault::ServerBusy : Fault::TooMuchRead);
    return gone;
}

bool Server::Impl::holds(Connection &c, std::size_t bytes, std::size_t read, std::size_t unread, std::int64_t lastByte)
{
    std::vector<std::shared_ptr<Connection>> displaced;  // let go only once the lock is
    bool kept = false;
    {
        std::lock_guard lock(openLock);
        if (c.reading()) {
            const std::int64_t now = nowNs();
            if (!c.sending())
                startSending(c, now);
            leavePaced(c);
            readingBytes += bytes;
            readingBytes -= c.holds(bytes, read, unread, lastByte);
            enterPaced(c);
            peakBytes = std::max(peakBytes, readingBytes);
            while (readingBytes > limits.readingBytes) {
                auto d = giveWay(false);
                if (!d)
                    break;
                displaced.push_back(std::move(d));
            }
        }
        kept = !c.gaveWay();
    }
    // This one too, if it was the one to give way: on its strand, where
    // this runs, at once.
    for (const auto &d : displaced)
        d->evict();
    return kept;
}

bool Server::Impl::readingEnds(Connection &c, std::optional<Fault> fault)
{
    std::lock_guard lock(openLock);
    // A request under way that ran out of its time is a loss of its
    // address, as one cut for a newcomer is.
    if (fault == Fault::Timeout && c.reading() && c.sending() && !c.gaveWay()) {
        losses.add(c.client(), seconds(nowNs()));
        rankLosses(*c.holder());
    }
    stopReading(c);
    return !c.gaveWay();
}

bool Server::Impl::whole(const std::shared_ptr<Connection> &c, bool slowOne)
{
    {
        std::lock_guard lock(openLock);
        if (c->gaveWay())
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
    for (Waiting &w : line)
        out.push_back(std::move(w.connection));
    line.clear();
    return out;
}

void Server::Impl::countOut(Connection &c)
{
    Holder *h = c.countedOut();
    if (!h)
        return;
    --open;
    --h->open;
    forgetIfUnused(c.client());
}

void Server::Impl::release(Connection &c)
{
    Seated out;
    {
        std::lock_guard lock(openLock);
        stopReading(c);
        countOut(c);
        // Its place goes to the first in line.
        if (!stopping && inLine())
            seatWaitingLocked(out);
    }
    afterSeating(out);
}

void Server::Impl::trimLater()
{
    trimTimer->expires_after(std::chrono::seconds(1));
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
        sayWaits();
        trimLater();
    });
}

void Server::Impl::sayWaits()
{
    Waits said;
    {
        std::lock_guard lock(openLock);
        if (stopping)
            return;
        const std::int64_t now = nowNs();
        said = std::exchange(waits, {});
        said.inLine = static_cast<long>(line.size());
        for (const Waiting &w : line)
            said.oldest = std::max(said.oldest, std::chrono::milliseconds((now - w.since) / 1'000'000));
        // Those the system holds wait for the line while it is full.
        if (lineFull)
            said.inQueue = queuedAt(listening);
    }
    if (handlers.waits && (said.seated > 0 || said.closed > 0 || said.inLine > 0))
        handlers.waits(said);
}

void Server::Impl::accept()
{
    if (!acceptor || !acceptor->is_open())
        return;
    // While the network threads are behind, or the line for a place is
    // full, newcomers wait in the system's queue, where they take none of
    // the server's memory; the last of those behind, or the first of the
    // line to be seated, starts accepting again.
    if (acceptHeld()) {
        acceptWaits = true;
        if (acceptHeld() || !acceptWaits.exchange(false))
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
            if (--admitting < kMostAdmitting && !lineFull && acceptWaits.exchange(false))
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
// its data file and the rest. The one place the open-files limit is raised:
// the soft limit goes as far as the connections need, up to the hard one.
// Where the system allows fewer, fewer connections are held, and the bound
// says what set it.
ConnectionBound allowDescriptors(Limits &limits)
{
    ConnectionBound bound;
    const auto needed = [](int connections) { return 2 * static_cast<rlim_t>(connections) + kSpareDescriptors; };
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) {
        bound.connections = limits.maxConnections;
        return bound;
    }
    if (r.rlim_cur < needed(limits.maxConnections)) {
        const rlim_t raised = r.rlim_max == RLIM_INFINITY ? needed(limits.maxConnections)
                                                          : std::min(needed(limits.maxConnections), r.rlim_max);
        rlimit wanted = r;
        wanted.rlim_cur = std::max(raised, r.rlim_cur);
        if (::setrlimit(RLIMIT_NOFILE, &wanted) == 0)
            r = wanted;
    }
    if (r.rlim_cur < needed(limits.maxConnections)) {
        limits.maxConnections =
            r.rlim_cur > kSpareDescriptors + 2 ? static_cast<int>((r.rlim_cur - kSpareDescriptors) / 2) : 1;
        bound.byOpenFiles = true;
        bound.openFiles = static_cast<long long>(r.rlim_cur);
    }
    bound.connections = limits.maxConnections;
    return bound;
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
        impl_->listening = impl_->acceptor->native_handle();
        impl_->port = bound.port();
        break;
    }
    if (!impl_->acceptor)
        return 0;
    impl_->bound = allowDescriptors(impl_->limits);
    impl_->startedNs = nowNs();
    impl_->losses.halfLife = std::max(0.001, static_cast<double>(impl_->limits.lossHalfLife.count()) / 1000);
    impl_->acceptPause.emplace(impl_->acceptIo);
    impl_->trimTimer.emplace(impl_->io);
    impl_->lineTimer.emplace(impl_->io);
    // The line takes descriptors of its own: a quarter of the connections'.
    impl_->lineMost = static_cast<std::size_t>(std::max(16, impl_->limits.maxConnections / 4));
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

ConnectionBound Server::bound() const { return impl_->bound; }

void Server::stop()
{
    if (!impl_ || !impl_->acceptor)
        return;
    {
        std::lock_guard lock(impl_->openLock);
        impl_->stopping = true;
        impl_->listening = -1;
    }
    asio::post(impl_->acceptIo, [this] {
        beast::error_code ec;
        impl_->acceptor->close(ec);
        impl_->acceptPause->cancel();
    });
    asio::post(impl_->io, [this] {
        impl_->trimTimer->cancel();
        std::lock_guard lock(impl_->openLock);  // the line's timer is set under it
        impl_->lineTimer->cancel();
    });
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
    impl_->lineTimer.reset();
    impl_->port = 0;
}

}  // namespace kz::http
