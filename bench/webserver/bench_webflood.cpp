// Floods of half-sent requests on the web registration server, as a hostile
// client on a school's LAN sends them from many addresses: the server runs
// in a process of its own (this program, started with --serve, with the
// open-files limit Sorvel takes), and its memory is read from the system
// while each flood runs and after it ends. Meanwhile a teacher at an address
// of his own and a staff room of 8 behind one address log in, open the class
// page and add athletes, each request sent whole at once.
//
//   bench_webflood [--addresses A] [--each E] [--seconds S] [--after S] [--shape N] [--churn N]
//
// Each flood: A addresses (2000) keep E connections (8) each with the same
// bytes sent and never the rest, for S seconds (10), opening a connection
// anew a second after one is answered or dropped; then the server is
// watched for --after seconds (30). --shape runs only the N-th (from 1).
// Prints, per flood, how much the
// server's memory grew at most and how far above its start it was at the
// end, each with its limit, and what the teachers got.
//
// Then churning floods, larger than the server's bound, each connection
// opened anew the moment it is answered or dropped (or 11 s after, for the
// one whose addresses come back late), sending half a request, nothing at
// all, or a request trickled at exactly 1 KB/s, too slowly to be whole in
// time or (a flood that keeps its bound) a form whole in 4 s (a server of
// its own for each, at its own bound or at the one a low hard open-files
// limit gives):
// for S seconds a teacher opens the class page on connections opened 1 s
// and 0.2 s ahead of the request, as a browser does (sending it anew when
// that connection is closed unused), sends adds of 10 KB at 3 KB/s, as
// over a slow link, adds trickled over 2 s, and pages whole; each is
// answered as asked. Under the floods that send nothing, ten adds of 2 KB
// stall once for 1.5 s, ten are trickled over 4 s and ten class pages send
// their head in two halves 0.6 s apart: 8 of 10 each at least. Under the
// floods that keep their bound, the same are the loser's figures: what the
// teacher got, each request as it ended, not judged but for his page's
// wait within the request's time-out. Two more: the 2,000 x 1 trickle at the
// bound of a hard limit of 1,024 against a server stalled 8 s as the flood
// starts (judged as without the stall), and the 500 x 1 that keeps its
// bound with a teacher whose address first lost two stalled requests (his
// pages within the request's time-out). The 2,000 x 1
// churn at the bound of a hard limit of 1,024 is served by Sorvel itself
// (its window offscreen): its memory during and 30 s after, and how soon
// TERM ends it.
// --churn runs only the N-th (0: none). Ends with status 1 when a figure
// passes its limit or a page or an athlete was lost.
#include "flood.h"
#include "benchoptions.h"
#include "benchtiming.h"
#include "httpclient.h"
#include "platform/db/db.h"
#include "platform/http/http.h"
#include "platform/ipc/signals.h"
#include "webmeet.h"
#include "webserver/manager.h"
#include "webserver/site.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kz::bench::status;
using namespace kz::bench::webmeet;

constexpr double kGrowthLimitMb = 100;
constexpr double kAfterLimitMb = 30;
constexpr double kPageLimitMs = 1000;

// The server: the meet in file served on a port the system picks, printed
// on the first line with the bound on its connections; it stops when its
// standard input ends. It raises its open-files limit as Sorvel does;
// connections > 0 sets the bound as a lower hard limit would.
int serve(const QString &file, int connections)
{
    const auto startup = kz::webserver::loadStartup(file);
    kz::webserver::Site site(file, startup.meet, startup.combined, {});
    kz::http::Limits limits;
    if (connections > 0)
        limits.maxConnections = connections;
    kz::http::Server server(site.handlers(), limits);
    const int port = server.start(0, 0, true);
    std::printf("%d %d\n", port, server.limits().maxConnections);
    std::fflush(stdout);
    if (!port)
        return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
    return 0;
}

// Sorvel as it runs, its manager window (offscreen) and all, under a hard
// open-files limit of hardFiles: the meet in file served on the first free
// port from 42000, printed on the first line with its bound; TERM ends it as
// a log-out does.
int serveWindow(int argc, char **argv, const QString &file, rlim_t hardFiles)
{
    rlimit files{hardFiles, hardFiles};
    ::setrlimit(RLIMIT_NOFILE, &files);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir dir(QDir::tempPath() + "/kzfloodwin-XXXXXX");
    kz::webserver::CWebBmDlg::Options options;
    options.dataFile = file;
    options.program = QCoreApplication::applicationFilePath();
    options.firstPort = 42000;
    options.lastPort = 42200;
    options.loopbackOnly = true;
    options.autostartDir = dir.path() + "/autostart";
    options.socketName = dir.path() + "/KzWebBm";
    kz::webserver::CWebBmDlg window(options);
    QObject::connect(&window, &kz::webserver::CWebBmDlg::ended, &app, &QCoreApplication::quit);
    const kz::ipc::EndSignals endSignals([&window](int) { window.endBySignal(); });
    if (!window.OnInitDialog())
        return 1;
    std::printf("%d %d\n", window.listeningPort(), static_cast<int>((hardFiles - 256) / 2));
    std::fflush(stdout);
    return app.exec();
}

// The processor time a process has taken, in seconds.
double cpuSeconds(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// What a process holds in memory, in MB.
double residentMb(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// What the teachers got during one flood.
struct Teachers {
    std::mutex mutex;
    std::vector<double> times;  // ms of each request
    long pages = 0;
    long unanswered = 0;
    std::vector<std::pair<int, QString>> stored;  // class, name
    std::vector<std::string> problems;
};

// One teacher of class cls of grade: logs in, then until end opens the class
// page and adds an athlete, with a pause as a person makes.
void teacher(int port, const std::string &from, int grade, int cls, Clock::time_point end, Teachers &out)
{
    std::vector<double> times;
    kz::bench::Http http{port, 0, &times};
    http.from = from;
    const auto note = [&](const std::string &what, const std::string &reply, bool ok) {
        std::lock_guard lock(out.mutex);
        ++out.pages;
        out.times.push_back(times.back());
        if (!ok) {
            ++out.unanswered;
            if (out.problems.size() < 10)
                out.problems.push_back(from + " " + what + ": " + status(reply));
        }
    };
    const std::string login = http.post("/LOGIN", "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) + "&TP=3517&PS=1");
    const std::string token = kz::bench::sessionToken(login);
    note("log-in", login, status(login) == "HTTP/1.1 301 Moved Permanently" && !token.empty());
    if (token.empty())
        return;
    for (int k = 0; Clock::now() < end && k < 12; ++k) {
        const std::string view = http.get("/VIEW", token);
        note("class page", view, status(view) == "HTTP/1.1 200 OK");
        // Each event of a sex at most twice a class: six events, two sexes.
        const int sex = 1 + k % 2;
        const int event = 1 + (k / 2) % 6;
        const QString name = QString("F%1-%2-%3").arg(grade).arg(cls).arg(k);
        const std::string add = http.post("/ADD",
                                          "xb=" + std::to_string(sex) + "&T1=" + name.toStdString() +
                                              "&KZ57=0&C1=" + std::to_string(event) + "&DAKZ3=1&B1=%CC%E1%BD%BB",
                                          token);
        const bool ok = status(add) == "HTTP/1.1 301 Moved Permanently";
        note("adding " + name.toStdString(), add, ok);
        if (ok) {
            std::lock_guard lock(out.mutex);
            out.stored.emplace_back(cls, name);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

// Requests as a browser sends them, for connections the teacher handles
// himself.
std::string viewRequest(const std::string &token)
{
    return "GET /VIEW HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: session=" + token + "\r\n\r\n";
}

std::string addRequest(const std::string &form, const std::string &token)
{
    return "POST /ADD HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nCookie: session=" +
           token + "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
}

struct Options {
    int addresses = 2000;
    int each = 8;
    double seconds = 10;
    double after = 30;
    int shape = 0;  // 0: every one
    int churn = -1;  // -1: every one; 0: none
};

// A server process of this program on file; its port and bound, or 0.
struct ServerProcess {
    QProcess process;
    int port = 0;
    int bound = 0;
    bool start(const QString &file, int connections, bool window = false)
    {
        if (window) {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            process.setProcessEnvironment(env);
        }
        process.start(QCoreApplication::applicationFilePath(),
                      {window ? "--serve-window" : "--serve", file, QString::number(window ? 1024 : connections)});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(30000))
            return false;
        std::sscanf(process.readLine().constData(), "%d %d", &port, &bound);
        return port > 0;
    }
    void stop()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(30000))
            process.kill();
    }
};

// A flood that churns: larger than the bound it meets, each connection
// opened anew the moment it is answered or dropped.
enum class Sends {
    Large,     // a 7,000-byte header field and 1,000 of 16,000 body bytes
    Small,     // a log-in sent half-way
    Nothing,   // connects and sends nothing
    Trickled,  // a form of 16,000 bytes at exactly 1 KB/s
    Paced,     // a form of 4,000 bytes at exactly 1 KB/s: whole in 4 s, it keeps its bound
};
struct Churning {
    const char *what;
    int addresses, each;
    Sends sends;
    int connections;  // the server's bound; 0: its own
    int reopenMs = 0;
    // Served by Sorvel itself, its window and all, under a hard open-files
    // limit of 1,024 (bound 384): its memory during and 30 s after, and how
    // soon TERM ends it, are measured too.
    bool sorvel = false;
    // The teacher's pages sent whole are timed against this limit (0: not
    // timed), and his ten adds trickled over 2 s are all sent, however long
    // the flood keeps them (two minutes at the most).
    double pageLimitMs = 0;
    // A flood the server lets hold its places (its requests keep their
    // bound): what the teacher gets is the loser's figure, printed with what
    // he got each time, not judged; but for the request's time-out on his
    // page's wait, and no athlete he was told is stored may be lost.
    bool loser = false;
    // The server stalls so long (stopped, as a busy PC stalls it) as the
    // flood's connections are first made: they wait in the system's queue,
    // their bytes piling up there.
    int stallMs = 0;
    // Before the teacher's requests, two of his address's requests stall
    // and are cut: his address's losses count while he goes on (a staff
    // room behind one router).
    bool lostTwice = false;
};
constexpr Churning kChurning[] = {
    {"120 x 8 large (the 24 MB being read always full)", 120, 8, Sends::Large, 0},
    {"1,300 x 8 small", 1300, 8, Sends::Small, 0},
    {"120 x 8 large at the bound of a hard open-files limit of 1,024", 120, 8, Sends::Large, 384},
    {"2,000 x 1 small at the bound of a hard open-files limit of 1,024 (Sorvel itself)", 2000, 1, Sends::Small, 384, 0,
     true},
    {"2,000 x 1 small at the bound of a hard open-files limit of 4,096", 2000, 1, Sends::Small, 1920},
    {"60 x 8 idle (sending nothing) at the bound of a hard open-files limit of 1,024", 60, 8, Sends::Nothing, 384},
    {"1,250 x 8 idle", 1250, 8, Sends::Nothing, 0},
    {"2,000 x 8 idle", 2000, 8, Sends::Nothing, 0},
    {"2,000 x 8 idle at the bound of a hard open-files limit of 4,096", 2000, 8, Sends::Nothing, 1920},
    {"2,000 x 8 small whose addresses come back only after 11 s", 2000, 8, Sends::Small, 0, 11000},
    {"1,300 x 8 trickling at exactly 1 KB/s", 1300, 8, Sends::Trickled, 0},
    {"2,000 x 1 small whose addresses come back only after 11 s, at the bound of 1,024", 2000, 1, Sends::Small, 384,
     11000},
    {"2,000 x 1 trickling at exactly 1 KB/s at the bound of a hard open-files limit of 1,024", 2000, 1, Sends::Trickled,
     384, 0, false, 3000},
    {"500 x 1 keeping its bound (forms of 4,000 bytes at exactly 1 KB/s) at the bound of a hard open-files limit of 1,024",
     500, 1, Sends::Paced, 384, 0, false, 10000, true},
    {"2,000 x 1 keeping its bound (forms of 4,000 bytes at exactly 1 KB/s) at the bound of a hard open-files limit of "
     "1,024",
     2000, 1, Sends::Paced, 384, 0, false, 10000, true},
    {"2,000 x 1 trickling at exactly 1 KB/s at the bound of a hard open-files limit of 1,024, the server stalled 8 s as "
     "the flood starts",
     2000, 1, Sends::Trickled, 384, 0, false, 3000, false, 8000},
    {"500 x 1 keeping its bound at the bound of a hard open-files limit of 1,024, the teacher's address having lost two "
     "stalled requests",
     500, 1, Sends::Paced, 384, 0, false, 10000, true, 0, true},
};

std::string floodBytes(Sends sends)
{
    switch (sends) {
    case Sends::Large: return kz::test::churningRequest(true);
    case Sends::Small: return kz::test::churningRequest(false);
    case Sends::Nothing: return {};
    case Sends::Trickled: return kz::test::trickledRequest();
    case Sends::Paced: return kz::test::trickledRequest(4000);
    }
    return {};
}

// What the teacher got during a churning flood: each kind, answered as
// asked of those sent, and how many were sent anew on a connection of their
// own after the one opened ahead was closed unused.
struct Got {
    std::atomic<int> asked{0}, answered{0}, resent{0};
    // Of those not answered as asked: refused as busy (503, it gave way),
    // and closed without a word (it waited its time-out for a place, or
    // was closed unused twice).
    std::atomic<int> busy{0}, closed{0};
    bool loser = false;  // what it got is counted, not a problem
    // Says what a request not answered as asked got.
    void problem(const char *what, const std::string &reply) const
    {
        if (!loser)
            std::printf("PROBLEM %s: %s\n", what, reply.empty() ? "closed without a word" : status(reply).c_str());
    }
    void note(bool ok, const std::string &reply, bool sentAnew = false)
    {
        ++asked;
        answered += ok;
        resent += sentAnew;
        if (!ok && reply.empty())
            ++closed;
        else if (!ok && status(reply).rfind("HTTP/1.1 503", 0) == 0)
            ++busy;
    }
    bool all() const { return asked > 0 && answered == asked; }
    // "N of M", and how the rest ended when some did not.
    std::string said() const
    {
        std::string text = std::to_string(answered.load()) + " of " + std::to_string(asked.load());
        if (answered < asked)
            text += " (" + std::to_string(busy.load()) + " refused as busy, " + std::to_string(closed.load()) +
                    " closed without a word)";
        return text;
    }
};

// One churning flood against a server of its own on file: what a teacher of
// the given grade gets while it runs for `seconds`. False when a request was
// not answered as asked; stored gets the athletes it was told are stored.
bool churn(const QString &file, const Churning &c, int index, int grade, double seconds,
           std::vector<std::pair<int, QString>> &stored)
{
    if (!kz::test::Flood::roomFor(static_cast<long>(c.addresses) * c.each + 256)) {
        std::printf("churning flood of %s: skipped, this machine allows a process too few open files\n", c.what);
        return true;
    }
    ServerProcess server;
    if (!server.start(file, c.connections, c.sorvel)) {
        std::printf("churning flood of %s: the server did not start\n", c.what);
        return false;
    }
    const qint64 pid = server.process.processId();
    const double rssBefore = residentMb(pid);
    std::atomic<bool> sampling{true};
    std::atomic<double> rssMost{rssBefore};
    std::thread sampler([&] {
        while (sampling) {
            rssMost = std::max(rssMost.load(), residentMb(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const std::string bytes = floodBytes(c.sends);
    if (c.stallMs > 0)
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
    kz::test::Flood flood(server.port, {c.addresses, c.each, bytes, std::chrono::milliseconds(c.reopenMs), 150 + index,
                                        c.sends == Sends::Trickled || c.sends == Sends::Paced ? 1024 : 0});
    if (c.stallMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.stallMs));
        ::kill(static_cast<pid_t>(pid), SIGCONT);
    }
    flood.waitUntilOpened(std::chrono::seconds(30));
    const bool churns = flood.waitUntilEnded(500, std::chrono::seconds(30));
    const long churnedBefore = flood.ended();

    const std::string from = "127.201." + std::to_string(index) + ".1";
    if (c.lostTwice) {
        // Half a form, then nothing for 3 s: behind a second after its last
        // byte, cut for the flood's next newcomer.
        // Sent until two are cut, six at the most, one after another.
        int cut = 0, sent = 0;
        const std::string half =
            "POST /ADD HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2048\r\n\r\n" + std::string(1024, 's');
        for (; sent < 6 && cut < 2; ++sent) {
            const std::string reply =
                kz::test::sentWithPause(server.port, from, half, std::chrono::milliseconds(3000), std::string(1024, 's'));
            cut += status(reply).rfind("HTTP/1.1 503", 0) == 0;
        }
        std::printf("the teacher's address lost %d of %d stalled requests (refused as busy) just before the figures "
                    "below\n",
                    cut, sent);
    }
    kz::bench::Http http{server.port, 0, nullptr};
    http.from = from;
    const std::string token = kz::bench::sessionToken(http.post("/LOGIN", "D1=" + std::to_string(grade) + "%2C1&TP=3517&PS=1"));
    Got ahead, justAhead, slow, trickled, whole, stalled, slowTrickle, halves;
    for (Got *got : {&ahead, &justAhead, &slow, &trickled, &whole, &stalled, &slowTrickle, &halves})
        got->loser = c.loser;
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    const auto classPage = [&](const std::string &reply) {
        return status(reply) == "HTTP/1.1 200 OK" && reply.size() > 1000;
    };
    std::vector<std::thread> people;
    const auto openAhead = [&](Got &got, std::chrono::milliseconds early) {
        while (!token.empty() && Clock::now() < end) {
            bool resent = false;
            const std::string reply = kz::test::openedAhead(server.port, from, early, viewRequest(token), &resent);
            got.note(classPage(reply), reply, resent);
            if (!classPage(reply))
                got.problem("class page on a connection opened ahead", reply);
        }
    };
    people.emplace_back([&] { openAhead(ahead, std::chrono::seconds(1)); });
    people.emplace_back([&] { openAhead(justAhead, std::chrono::milliseconds(200)); });
    std::mutex storedLock;
    people.emplace_back([&] {
        // Each add in a class of its own: no entry limit stops it.
        for (int cls = 1; !token.empty() && Clock::now() < end && cls <= kClassesPerGrade; ++cls) {
            const std::string login = http.post("/LOGIN", "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) +
                                                              "&TP=3517&PS=1");
            const std::string mine = kz::bench::sessionToken(login);
            const QString name = QString("C%1-%2").arg(grade).arg(cls);
            std::string form = "xb=1&T1=" + name.toStdString() + "&KZ57=0&C1=1&DAKZ3=1&B1=%CC%E1%BD%BB&note=";
            form += std::string(10 * 1024 - form.size(), 'n');
            const std::string request = addRequest(form, mine);
            const auto head = request.find("\r\n\r\n") + 4;
            const std::string reply =
                kz::test::sentSlowly(server.port, from, request.substr(0, head), request.substr(head), 3 * 1024);
            const bool ok = status(reply) == "HTTP/1.1 301 Moved Permanently";
            slow.note(ok, reply);
            if (!ok)
                slow.problem("add of 10 KB sent at 3 KB/s", reply);
            if (ok) {
                std::lock_guard lock(storedLock);
                stored.emplace_back(cls, name);
            }
        }
    });
    people.emplace_back([&] {
        // An ordinary add, its bytes spread over 2 s as over a poor link: each
        // in a class of its own, the women's list.
        const auto addsEnd = c.pageLimitMs > 0 && !c.loser ? Clock::now() + std::chrono::minutes(2) : end;
        for (int cls = 1; !token.empty() && Clock::now() < addsEnd && cls <= kClassesPerGrade; ++cls) {
            kz::bench::Http http{server.port, 0, nullptr};
            http.from = from;
            const std::string mine = kz::bench::sessionToken(http.post(
                "/LOGIN", "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) + "&TP=3517&PS=1"));
            const QString name = QString("T%1-%2").arg(grade).arg(cls);
            const std::string request = addRequest("xb=2&T1=" + name.toStdString() + "&KZ57=0&C1=1&DAKZ3=1&B1=%CC%E1%BD%BB", mine);
            const auto head = request.find("\r\n\r\n") + 4;
            const std::string body = request.substr(head);
            const std::string reply = kz::test::sentSlowly(server.port, from, request.substr(0, head), body,
                                                           std::max(1, static_cast<int>(body.size()) / 2));
            const bool ok = status(reply) == "HTTP/1.1 301 Moved Permanently";
            trickled.note(ok, reply);
            if (!ok)
                trickled.problem("add trickled over 2 s", reply);
            if (ok) {
                std::lock_guard lock(storedLock);
                stored.emplace_back(cls, name);
            }
        }
    });
    std::vector<double> pageTimes;  // ms of each class page sent whole
    people.emplace_back([&] {
        kz::bench::Http pages{server.port, 0, &pageTimes};
        pages.from = from;
        while (!token.empty() && Clock::now() < end) {
            const std::string reply = pages.get("/VIEW", token);
            whole.note(classPage(reply), reply);
            if (!classPage(reply))
                whole.problem("class page sent whole", reply);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // Under a flood of connections that send nothing, as over poor Wi-Fi,
    // and under one that keeps its bound: adds of 2 KB that stall once for
    // 1.5 s and adds trickled over 4 s, ten of each at once, each from a
    // teacher's address of its own, and a class page whose head comes in
    // two halves 0.6 s apart, ten times.
    const bool poorWifi = c.sends == Sends::Nothing || c.sends == Sends::Paced;
    if (poorWifi) {
        const auto loggedIn = [&](const std::string &at, int cls) {
            kz::bench::Http login{server.port, 0, nullptr};
            login.from = at;
            return kz::bench::sessionToken(login.post(
                "/LOGIN", "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) + "&TP=3517&PS=1"));
        };
        const auto poorAdd = [&](Got &got, const char *prefix, int sex, int cls, const std::string &at) {
            const std::string mine = loggedIn(at, cls);
            const QString name = QString("%1%2-%3").arg(prefix).arg(grade).arg(cls);
            std::string form = "xb=" + std::to_string(sex) + "&T1=" + name.toStdString() +
                               "&KZ57=0&C1=2&DAKZ3=1&B1=%CC%E1%BD%BB";
            if (sex == 1)
                form += "&note=" + std::string(2048 - form.size() - 6, 'n');  // 2 KB
            const std::string request = addRequest(form, mine);
            const auto head = request.find("\r\n\r\n") + 4;
            const std::string body = request.substr(head);
            const std::string reply =
                sex == 1 ? kz::test::sentWithPause(server.port, at, request.substr(0, head + body.size() / 2),
                                                   std::chrono::milliseconds(1500), body.substr(body.size() / 2))
                         : kz::test::sentSlowly(server.port, at, request.substr(0, head), body,
                                                std::max(1, static_cast<int>(body.size()) / 4));
            const bool ok = !mine.empty() && status(reply) == "HTTP/1.1 301 Moved Permanently";
            got.note(ok, reply);
            if (ok) {
                std::lock_guard lock(storedLock);
                stored.emplace_back(cls, name);
            }
        };
        std::vector<std::thread> poor;
        for (int cls = 1; cls <= kClassesPerGrade; ++cls) {
            poor.emplace_back(poorAdd, std::ref(stalled), "S", 1, cls,
                              "127.202." + std::to_string(index) + "." + std::to_string(cls));
            poor.emplace_back(poorAdd, std::ref(slowTrickle), "W", 2, cls,
                              "127.203." + std::to_string(index) + "." + std::to_string(cls));
        }
        poor.emplace_back([&] {
            const std::string at = "127.204." + std::to_string(index) + ".1";
            const std::string mine = loggedIn(at, 1);
            const std::string page = viewRequest(mine);
            for (int i = 0; i < 10; ++i) {
                const std::string reply = kz::test::sentWithPause(server.port, at, page.substr(0, page.size() / 2),
                                                                  std::chrono::milliseconds(600),
                                                                  page.substr(page.size() / 2));
                halves.note(classPage(reply), reply);
            }
        });
        for (auto &t : poor)
            t.join();
    }
    for (auto &t : people)
        t.join();
    const long churned = flood.ended() - churnedBefore;
    flood.stop();
    bool sorvelOk = true;
    if (c.sorvel) {
        // Memory during the flood and 30 s after it; then TERM, as a
        // log-out sends it.
        const double during = rssMost - rssBefore;
        std::this_thread::sleep_for(std::chrono::seconds(30));
        const double after = residentMb(pid) - rssBefore;
        const auto term = Clock::now();
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        const bool ended = server.process.waitForFinished(30000);
        const double termMs = std::chrono::duration<double, std::milli>(Clock::now() - term).count();
        std::printf("Sorvel during that flood: memory grew %.1f MB at most, %.1f MB above its start 30 s after (limits "
                    "100 MB and 30 MB); TERM ended it in %.0f ms (limit 5000 ms)\n",
                    during, after, ended ? termMs : -1.0);
        sorvelOk = ended && termMs <= 5000 && during <= 100 && after <= 30;
        if (!ended)
            server.process.kill();
    } else {
        server.stop();
    }
    sampling = false;
    sampler.join();
    // A loser's figures say what he got; the others are judged.
    const char *judged = c.loser ? "(the loser: not judged)" : "(limit: every one)";
    if (poorWifi)
        std::printf("under that flood, as over poor Wi-Fi: adds of 2 KB that stall once for 1.5 s stored %s, adds "
                    "trickled over 4 s stored %s, class pages whose head came in two halves 0.6 s apart %s %s\n",
                    stalled.said().c_str(), slowTrickle.said().c_str(), halves.said().c_str(),
                    c.loser ? judged : "(limit: 8 of 10 each)");
    const bool poorOk = !poorWifi || c.loser ||
                        (stalled.answered >= 8 && slowTrickle.answered >= 8 && halves.answered >= 8);
    std::printf("churning flood of %s (server holds at most %d connections; %ld of the flood's answered or dropped "
                "meanwhile): class pages on connections opened 1 s ahead %s (%d sent anew), 0.2 s ahead %s (%d sent "
                "anew), sent whole %s; adds of 10 KB sent at 3 KB/s stored %s, adds trickled over 2 s stored %s %s\n",
                c.what, server.bound, churned, ahead.said().c_str(), ahead.resent.load(), justAhead.said().c_str(),
                justAhead.resent.load(), whole.said().c_str(), slow.said().c_str(), trickled.said().c_str(), judged);
    bool pagesOk = true;
    if (c.pageLimitMs > 0) {
        // None timed when the teacher never logged in: said, not a median
        // of nothing.
        const char *paging = "a teacher's class page sent whole under that flood";
        if (pageTimes.empty())
            std::printf("%s: none answered\n", paging);
        else
            kz::bench::report(paging, pageTimes, c.pageLimitMs);
        pagesOk = !pageTimes.empty() && kz::bench::median(pageTimes) < c.pageLimitMs;
        if (!c.loser) {
            std::printf("under that flood: the teacher's adds trickled over 2 s stored %d of %d (limit: all %d within 2 "
                        "minutes)\n",
                        trickled.answered.load(), trickled.asked.load(), kClassesPerGrade);
            pagesOk = pagesOk && trickled.answered == kClassesPerGrade;
        }
    }
    if (!churns)
        std::printf("PROBLEM the flood of %s was not larger than the bound\n", c.what);
    if (token.empty())
        std::printf("PROBLEM the teacher could not log in during the flood of %s\n", c.what);
    const bool teacherOk = c.loser || (ahead.all() && justAhead.all() && whole.all() && slow.all() && trickled.all());
    return churns && teacherOk && sorvelOk && poorOk && pagesOk;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && !std::strcmp(argv[1], "--serve-window"))
        return serveWindow(argc, argv, QString::fromLocal8Bit(argv[2]), static_cast<rlim_t>(std::atoi(argv[3])));
    QCoreApplication app(argc, argv);
    if (argc >= 3 && !std::strcmp(argv[1], "--serve"))
        return serve(QString::fromLocal8Bit(argv[2]), argc > 3 ? std::atoi(argv[3]) : 0);
    Options o;
    const int end =
        kz::bench::CommandLine(QStringLiteral("Floods of half-sent requests, then churning floods larger than the server's "
                                              "bound, on the web registration server while teachers log in and add "
                                              "athletes; ends with status 1 when a figure passes its limit or a page or "
                                              "an athlete was lost."))
            .count("--addresses", o.addresses, "addresses of each half-sent flood")
            .count("--each", o.each, "connections each address keeps")
            .number("--seconds", o.seconds, "how long each flood lasts")
            .number("--after", o.after, "how long the server is watched after each half-sent flood")
            .count("--shape", o.shape, "only the N-th half-sent flood, from 1 (0: every one)", 0)
            .count("--churn", o.churn, "only the N-th churning flood, from 1 (0: none; -1: every one)", -1)
            .read(argc, argv);
    if (end >= 0)
        return end;
    // The flood's connections are this process's descriptors.
    if (!kz::test::Flood::roomFor(static_cast<long>(o.addresses) * o.each + 256)) {
        std::printf("this machine allows a process too few open files for %d x %d connections\n", o.addresses, o.each);
        return 1;
    }

    const std::vector<kz::test::HalfSent> shapes = kz::test::halfSentShapes();
    const int shapeCount = static_cast<int>(shapes.size());

    QTemporaryDir dir(QDir::tempPath() + "/kzflood-XXXXXX");
    const QString file = dir.path() + "/KZDT.DAT";
    const int churnCount = static_cast<int>(std::size(kChurning));
    makeMeet(file, shapeCount + churnCount);
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {"--serve", file, "0"});
    if (!server.waitForStarted(10000) || !server.waitForReadyRead(30000)) {
        std::printf("the server did not start\n");
        return 1;
    }
    int port = 0, bound = 0;
    std::sscanf(server.readLine().constData(), "%d %d", &port, &bound);
    if (!port) {
        std::printf("the server found no port\n");
        return 1;
    }
    const qint64 pid = server.processId();
    std::printf("web flood: server holds at most %d connections; floods of %d addresses x %d, %.0f s each, "
                "watched %.0f s after\n",
                bound, o.addresses, o.each, o.seconds, o.after);

    bool ok = true;
    std::vector<std::pair<int, std::vector<std::pair<int, QString>>>> told;  // grade, its stored athletes
    for (int s = 0; s < shapeCount; ++s) {
        if (o.shape && o.shape != s + 1)
            continue;
        const double before = residentMb(pid);
        const double cpuBefore = cpuSeconds(pid);
        double most = before;
        Teachers teachers;
        {
            kz::test::Flood flood(port, {o.addresses, o.each, shapes[s].bytes, std::chrono::milliseconds(1000), 110 + s});
            flood.waitUntilOpened(std::chrono::seconds(5));
            const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(o.seconds * 1000));
            const int grade = s + 1;
            std::vector<std::thread> people;
            people.emplace_back(teacher, port, "127.200.0.1", grade, 1, end, std::ref(teachers));
            for (int i = 0; i < 8; ++i)
                people.emplace_back(teacher, port, "127.200.0.2", grade, 2 + i, end, std::ref(teachers));
            while (Clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                most = std::max(most, residentMb(pid));
            }
            for (auto &t : people)
                t.join();
            most = std::max(most, residentMb(pid));
        }
        const double busy = cpuSeconds(pid) - cpuBefore;
        const auto quiet = Clock::now() + std::chrono::milliseconds(static_cast<long>(o.after * 1000));
        while (Clock::now() < quiet)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double after = residentMb(pid);
        const double grew = most - before, left = after - before;
        std::printf("server memory, flood of %s: grew %.1f MB at most, %.1f MB above its start %.0f s after "
                    "(limits %.0f MB and %.0f MB)\n",
                    shapes[s].what, grew, left, o.after, kGrowthLimitMb, kAfterLimitMb);
        std::printf("teachers during that flood: %ld requests, %ld not answered as asked, %zu athletes stored "
                    "(limit: every request answered); the server took %.1f s of processor time\n",
                    teachers.pages, teachers.unanswered, teachers.stored.size(), busy);
        kz::bench::report(("teacher's request during that flood"), teachers.times, kPageLimitMs);
        for (const std::string &p : teachers.problems)
            std::printf("PROBLEM %s\n", p.c_str());
        ok = ok && kz::bench::median(teachers.times) < kPageLimitMs && grew <= kGrowthLimitMb && left <= kAfterLimitMb && teachers.unanswered == 0 && !teachers.stored.empty();
        told.emplace_back(s + 1, std::move(teachers.stored));
    }
    server.closeWriteChannel();
    if (!server.waitForFinished(30000))
        server.kill();

    for (int c = 0; c < churnCount; ++c) {
        if (o.churn == 0 || (o.churn > 0 && o.churn != c + 1))
            continue;
        const int grade = shapeCount + c + 1;
        std::vector<std::pair<int, QString>> stored;
        ok = churn(file, kChurning[c], c, grade, o.seconds, stored) && ok;
        told.emplace_back(grade, std::move(stored));
    }

    // Every athlete a teacher was told is stored is there.
    auto d = kz::db::Database::open(file);
    long lost = 0;
    for (const auto &[grade, athletes] : told)
        for (const auto &[cls, name] : athletes)
            lost += d.query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? AND KZ51 = ?",
                            {kMeet, grade, cls, name})
                        .scalar()
                        .toInt() != 1;
    std::printf("athletes told stored but not there: %ld (limit 0)\n", lost);
    ok = ok && lost == 0;
    std::printf("%s\n", ok ? "every figure within its limit" : "a figure past its limit");
    return ok ? 0 : 1;
}
