/*
 * Turns requests and connection faults into reply bytes and log lines for one served meet. A
 * request passes the length check and the cross-site check, is matched to a route, and its
 * handler's Reply goes through finish, which logs and returns the bytes. Faults take a path of
 * their own through the connection log, which decides what lines are written. Database connections
 * are kept per thread, while the session table and the admin key are shared between threads behind
 * locks. loadStartup stands apart: it reads what a site needs, or says why none can be served.
 */
#include "webserver/site.h"

#include "core/meets.h"
#include "core/meetstore.h"
#include "webserver/login.h"
#include "webserver/routes.h"

namespace kz::webserver {

namespace {

// Starts at 1 because 0 marks a thread's connection as belonging to no site; atomic, so that sites
// made on different threads get different numbers.
std::atomic<quint64> nextSerial{1};

// A text a client sent, for a log line: cut short, control characters shown
// as "?".
QString logText(const std::string &sent)
{
    // The limit counts bytes, not characters. The cast below matters where char is signed: without
    // it the bytes of Chinese text would be negative, compare less than a space and become "?".
    std::string text = sent.substr(0, 120);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == 127)
            c = '?';
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Each thread's own connection, for the site it was opened for.
struct ThreadConnection {
    quint64 site = 0;
    std::optional<kz::db::Database> db;
};
thread_local ThreadConnection threadConnection;

}  // namespace

// Stops at the first fault, and the order counts: the meet is filled in before the check for
// rounds, so a HasRounds result still carries it. A database error after opening is caught
// separately and reported as Database rather than Open.
Startup loadStartup(const QString &dataFile)
{
    Startup s;
    std::optional<kz::db::Database> d;
    try {
        d.emplace(kz::db::Database::open(dataFile));
    } catch (const kz::db::Error &) {
        s.fault = Startup::Fault::Open;
        s.message = QStringLiteral("数据库连接失败！");
        return s;
    }
    try {
        const auto meet = kz::meets::newestMeet(*d);
        if (!meet) {
            s.fault = Startup::Fault::NoMeet;
            s.message = QStringLiteral("无运动会数据！");
            return s;
        }
        s.meet = {meet->id, meet->organiser, meet->name};
        if (registrationClosed(*d, meet->id)) {
            s.fault = Startup::Fault::HasRounds;
            s.message = QStringLiteral("运动会已经完成分组分道，不能再进行报名工作，按确定退出！");
            return s;
        }
        for (const auto &e : kz::meetstore::combinedEvents(*d, meet->id))
            s.combined.push_back({e.value(1).toInt(), e.value(0)});
        // A missing default password becomes an empty string and is not a fault.
        s.classPassword = kz::meetstore::defaultClassPassword(*d).value_or(QString());
    } catch (const kz::db::Error &) {
        s.fault = Startup::Fault::Database;
        s.message = QStringLiteral("数据库打开出错。");
    }
    return s;
}

// One row for the meet is enough to count as closed, hence the LIMIT 1.
bool registrationClosed(kz::db::Database &d, int meet)
{
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ1 WHERE KZ72 = ? LIMIT 1"), {meet}).empty();
}

// The session table and the log-in guard are built from clock_, not from the parameter, which has
// been moved from. Members are initialised in the order of their declaration, so clock_ must be
// declared ahead of both.
Site::Site(QString dataFile, ServedMeet meet, std::vector<CombinedEvent> combined, Log log,
           SessionTable::Clock clock)
    : dataFile_(std::move(dataFile)), meet_(std::move(meet)), combined_(std::move(combined)), log_(std::move(log)),
      clock_(std::move(clock)), sessions_(clock_), loginGuard_(clock_), serial_(nextSerial++)
{
}

Site::~Site() = default;

// Opens the calling thread's connection on first use and whenever the thread last served another
// site. The serial is compared instead of the site's address, which a later site could reuse. It
// is set only after opening and setup succeed, so if either throws, the next call starts over. The
// reference belongs to this thread and must not be handed to another.
kz::db::Database &Site::db()
{
    auto &c = threadConnection;
    if (c.site != serial_ || !c.db) {
        c.db.reset();
        c.site = 0;
        c.db.emplace(kz::db::Database::open(dataFile_));
        c.db->setGivesWay(true);
        c.site = serial_;
    }
    return *c.db;
}

void Site::setAdminKey(const QString &key)
{
    std::lock_guard lock(keyLock_);
    adminKey_ = key;
}

// Returns its own QString, made under the lock, so a later setAdminKey does not change what the
// caller holds.
QString Site::adminKey() const
{
    std::lock_guard lock(keyLock_);
    return adminKey_;
}

void Site::log(const QString &line) const
{
    if (log_)
        log_(line);
}

std::string Site::finish(Reply reply)
{
    if (!reply.log.isEmpty())
        log(reply.log);
    return std::move(reply.bytes);
}

// Database errors and other standard exceptions from the checks, the routing or the handler end up
// as an error reply, so the caller still gets bytes to send. After a database error mayWrite looks
// at the request again, because the route found inside the try block is out of reach by then.
std::string Site::handle(const kz::http::Request &request)
{
    Reply reply;
    try {
        if (!requestLineFits(request)) {
            reply = {errorReply("HTTP/1.1 400 Bad Request", QStringLiteral("网络传输错误！")),
                     QStringLiteral("网络传输错误！请求行过长，来自 ") + clientText(request.client)};
        } else if (const auto source = crossSiteSource(request)) {
            // A page of another site made the browser post this, with the
            // teacher's cookie: nothing of it is done.
            reply = {errorReply("HTTP/1.1 403 Forbidden",
                                QStringLiteral("此表单来自其他网站的网页，已拒绝，未做任何修改。请在本系统的网页上重新提交。")),
                     QStringLiteral("已拒绝来自其他网站（%1）的表单：%2，来自 %3")
                         .arg(logText(*source), logText(request.method + ' ' + request.target),
                              clientText(request.client))};
        } else {
            // Starts without a session or token; route fills in the session, and ended where a
            // token no longer holds.
            Call call{*this, request, request.target, std::nullopt, {}};
            const Route *row = route(call);
            if (row && row->number != routeLogin) {
                // A form made for another class than the browser is logged
                // in to now (a log-in in another tab since) stores nothing.
                const auto made = row->writes ? postedFormClass(request.body) : std::nullopt;
                // A form without the class field gives no value and goes on to its handler. One
                // made for 3-2 but sent with the cookie of 3-4 gets the other-class page, as does
                // an unreadable field, whose {0, 0} differs from the session's class.
                const bool other = made && call.session && *made != *call.session;
                reply = other ? otherClassPage(call, *made) : row->handler(call);
            } else {
                // The log-in page ends the session in the browser; here too.
                if (call.session)
                    sessions_.remove(call.token);
                // Must come before the page is built: without a session, cookie() gives
                // noSessionCookie, whereas with one it would hand back the token just removed.
                call.session.reset();
                reply = call.ended ? endedSessionPage(call, call.ended->writes) : loginPage(call);
            }
        }
    } catch (const kz::db::Error &e) {
        // A form is not stored then; a page only not shown.
        reply = mayWrite(request) ? writeFailure(QStringLiteral("数据库打开出错。"), e)
                                  : serverFailure(QStringLiteral("数据库打开出错。"), e.message());
    } catch (const std::exception &e) {
        reply = {errorReply("HTTP/1.1 500 Internal Server Error", QStringLiteral("服务器内部错误。")),
                 QStringLiteral("服务器内部错误：") + QString::fromLocal8Bit(e.what())};
    }
    return finish(std::move(reply));
}

// Builds the reply and log text for a request that never reached handle. The text goes through
// connectionLog_, which may return no line, one or several, so a fault does not map straight to
// one log line.
std::string Site::fault(kz::http::Fault fault, const std::string &client)
{
    using kz::http::Fault;
    const QString who = QStringLiteral("，来自 ") + clientText(client);
    // Made only for the faults that send it: a flood's newcomers, closed
    // without a word, come by the thousand a second.
    const auto busy = [] {
        return errorReply("HTTP/1.1 503 Service Unavailable", QStringLiteral("服务器忙，请稍后再试。"));
    };
    Reply r;
    switch (fault) {
    case Fault::Malformed:
        r = {badRequestReply(), QStringLiteral("非法请求") + who};
        break;
    case Fault::TooLarge:
        r = {badRequestReply(), QStringLiteral("请求过长") + who};
        break;
    case Fault::Incomplete:
        // Empty bytes mean there is no reply to send; an incomplete or timed-out request leaves
        // only its log text.
        r = {{}, QStringLiteral("请求不完整") + who};
        break;
    case Fault::Timeout:
        r = {{}, QStringLiteral("请求超时") + who};
        break;
    case Fault::AddressBusy:
        r = {busy(), QStringLiteral("同一地址的连接过多，已拒绝") + who};
        break;
    case Fault::ServerBusy:
        r = {busy(),
             QStringLiteral("服务器的连接已满，一个发送慢于应有速度、未接收完的请求已让位给新的请求并中断（已回复服务器忙）") + who};
        break;
    case Fault::TooMuchRead:
        r = {busy(), QStringLiteral("正在接收的请求合计占用的内存已达上限，占用最多的一个未接收完的请求已中断（已回复服务器忙）") + who};
        break;
    case Fault::Stopping:
        r = {busy(), QStringLiteral("服务器正在停止，新连接未受理（已回复服务器忙）") + who};
        break;
    case Fault::NoRoom:
        // The server sends it only where the request had come; a connection
        // opened ahead that asked nothing is closed without a word.
        r = {busy(), QStringLiteral("服务器的连接已满，新连接从到达时起排队等候超时（已发来请求的回复服务器忙，未发来请求的直接关闭）") + who};
        break;
    }
    // Marks the five faults answered with the busy page, as against those caused by the request
    // itself.
    const bool refusal = fault == Fault::AddressBusy || fault == Fault::ServerBusy || fault == Fault::TooMuchRead ||
                         fault == Fault::Stopping || fault == Fault::NoRoom;
    for (const QString &line : connectionLog_.note(r.log, static_cast<int>(fault), refusal, client, now()))
        log(line);
    return std::move(r.bytes);
}

// Uses the same clock as the session table, so a clock passed to the constructor drives the
// connection log too.
ConnectionLog::Time Site::now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }

void Site::waited(const kz::http::Waits &waits)
{
    for (const QString &line : connectionLog_.waited(waits, now()))
        log(line);
}

// Writes the lines that have come due by now, without needing a new fault or wait to bring them
// out.
void Site::logDue()
{
    for (const QString &line : connectionLog_.due(now()))
        log(line);
}

std::string Site::answer(std::string_view bytes, const std::string &client)
{
    auto parsed = kz::http::parse(bytes);
    if (!parsed.ok)
        return fault(parsed.fault, client);
    parsed.request.client = client;
    parsed.request.loopback = client.rfind("127.", 0) == 0;
    return handle(parsed.request);
}

// Three of the callbacks capture this, so the site must outlive whatever holds them.
kz::http::Handlers Site::handlers()
{
    return {[this](const kz::http::Request &r) { return handle(r); },
            [this](kz::http::Fault f, const std::string &client) { return fault(f, client); },
            [](const kz::http::Request &r) { return mayWrite(r); },
            [this](const kz::http::Waits &w) { waited(w); }};
}

}  // namespace kz::webserver
