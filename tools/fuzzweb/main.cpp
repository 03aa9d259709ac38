// kz_fuzzweb: feeds the web server's request handling generated requests.
//
//   kz_fuzzweb [--seconds N] [--seed N] [--out DIR]
//   kz_fuzzweb --run FILE...   reads each file as one request (to replay a finding)
//
// Inputs are well-formed requests of every route (with a live session
// cookie, forged ones, log-in forms) put through random byte changes,
// splices of HTTP's own words, cuts and repeats. Each goes through the HTTP
// layer's reader and the site, as bytes from a connection would. Findings,
// kept under DIR with the input that caused them:
//   escape   an exception left the handling
//   reply    a reply that is not HTTP or whose Content-Length is wrong
//   slow     one input took longer than a second
//   crash    the process died of a signal (the input is saved first)
// The exit status is 0 when there were none.

#include "webfixture.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <random>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// A seed of 0 stands for "none given": main() then draws one and prints it. A non-empty run list
// turns generating off, so seconds and seed's printout play no part there.
struct Options {
    int seconds = 60;
    std::uint64_t seed = 0;
    std::string out = "fuzzweb-out";
    std::vector<std::string> run;
};

// The input being handled, for the crash handler.
char g_crashPath[4096];
// Points at a string owned by main()'s loop, so it has to be set before the input is handled and
// cleared before that string goes away. Null means no input is being handled and the crash handler
// has nothing to save.
const std::string *g_current = nullptr;

// Runs inside a signal, perhaps with the heap damaged, so it keeps to open, write, close, signal
// and raise, and allocates nothing. That is why the path is formatted beforehand in main().
void onCrash(int sig)
{
    if (g_current) {
        const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] auto n = ::write(fd, g_current->data(), g_current->size());
            ::close(fd);
        }
        const char msg[] = "kz_fuzzweb: crash; input saved\n";
        [[maybe_unused]] auto m = ::write(2, msg, sizeof msg - 1);
    }
    // With the default action back in place, raising the signal again makes the process die of it,
    // so the caller sees a death by signal rather than an ordinary exit.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Pieces mutate() inserts as C strings, at two of its eight draws. They aim at the parser's
// decisions: line ends, methods, routes in both cases, form field names, and lengths such as
// 99999999999999999999, which is beyond 64 bits.
const char *const kWords[] = {
    "\r\n", "\r\n\r\n", "\n", " ", "GET", "POST", "HEAD", "PUT", "/", "/VIEW", "/view", "/LOGIN", "/login",
    "/BAOMING1", "/ADMIN?B=", "/PASS", "HTTP/1.1", "HTTP/1.0", "HTTP/9.9", "Cookie: session=", "session=",
    "Content-Length: ", "Content-Length: 99999999999999999999", "Transfer-Encoding: chunked\r\n",
    "0\r\n\r\n", "ffffffff\r\n", "D1=", "TP=", "&", "%", "%2C", "%C", "-", "0-0", "3-2", "-1-2", "12-",
    "\x00", "\xff\xfe", "\xb0\xa1", ";", "=", ":", "Host: x\r\n", "Expect: 100-continue\r\n",
    "/DEL1", "/DEL2", "/ADDLINGDUI", "/ADMIN?P=", "manc1=", "mmc1=", "TL=", "pold=", "pnew1=", "pnew2=",
};

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Fuzzer {
public:
    // Logs in through the site itself, so the site must be fully set up by then. The token has to
    // be taken before seeds_ is filled, since the seeds and withSession() copy it into their text.
    Fuzzer(kz::webserver::Site &site, std::mt19937_64 &rng) : site_(site), rng_(rng)
    {
        // A live session for the seeds, as a browser would hold it.
        const std::string body = "D1=1%2C2&TP=3517&PS=1&B1=%CC%E1%BD%BB";
        const std::string reply = site.answer(post("/LOGIN", body), client);
        const auto at = reply.find("Set-Cookie:session=");
        // 19 is the length of "Set-Cookie:session=", so the 32 characters after it are taken as
        // the token. With no such header the seeds carry "0-0" and the run goes on without a live
        // session.
        token_ = at == std::string::npos ? "0-0" : reply.substr(at + 19, 32);
        seeds_ = {
            "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
            "GET /VIEW HTTP/1.1\r\nHost: x\r\nCookie: session=" + token_ + "\r\n\r\n",
            "GET /view HTTP/1.1\r\nHost: x\r\nCookie: session=" + token_ + "; other=1\r\n\r\n",
            "GET /VIEW HTTP/1.1\r\nHost: x\r\nCookie: session=3-2\r\n\r\n",
            "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n",
            "HEAD / HTTP/1.1\r\n\r\n",
            post("/LOGIN", body),
            post("/LOGIN", "D1=2%2C1&TP=&PS=1"),
            post("/LOGIN", "D1=3%2C2&TP=&PS=1"),
            post("/LOGIN", "D1=1,1&TP=3517"),
            "POST /LOGIN HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nD1=1%\r\n0\r\n\r\n",
            "GET /PASS HTTP/1.1\r\nHost: x\r\nCookie: session=" + token_ + "\r\n\r\n",
            "GET /ADMIN?P=" + adminKey + " HTTP/1.1\r\nHost: x\r\n\r\n",
            withSession(post("/DEL1", "manc1=1&manc1=2&DEL=1")),
            withSession(post("/DEL2", "mmc1=3&DEL=1")),
            withSession(post("/ADDLINGDUI", "TL=%CD%F5+Li&LD=1")),
            withSession(post("/PASS", "pold=3518&pnew1=abcd&pnew2=abcd&cps=1")),
        };
    }

    // The administrator key the fuzzed site holds.
    static inline const std::string adminKey = "AfuzzKeyOfTwelve";

    // Puts the cookie right after the request line, as the first header. The request must contain
    // a line end, which post() guarantees; its Content-Length stays right because only the header
    // part grows.
    std::string withSession(std::string request) const
    {
        return request.insert(request.find("\r\n") + 2, "Cookie: session=" + token_ + "\r\n");
    }

    // Content-Length counts the body as given, already percent-encoded, so a seed is consistent
    // until mutate() changes it.
    static std::string post(const std::string &path, const std::string &body)
    {
        return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    std::string make()
    {
        // Copies the seed, so changes never pile up in seeds_ from one input to the next.
        std::string s = seeds_[pick(seeds_.size())];
        // Mostly small changes, so many inputs still reach the routes.
        const int changes = pick(2) == 0 ? 1 : 1 + static_cast<int>(pick(6));
        for (int i = 0; i < changes; ++i)
            mutate(s);
        // One repeat can add up to 64 × 2000 = 128000 bytes, and six changes may follow each
        // other, so the length is cut once at the end to keep inputs bounded.
        if (s.size() > 70000)
            s.resize(70000);
        return s;
    }

    // What is wrong with the handling of one input; empty when nothing.
    std::string check(const std::string &input, double &ms)
    {
        // The time covers both the separate parse and the site's answer. An exception returns
        // before ms is written, so the caller has to initialise it.
        const auto start = Clock::now();
        std::string reply;
        try {
            (void)kz::http::parse(input);
            // About one input in four comes from a second address, so the live session is also
            // presented by a client that did not log in. The draw uses the same generator as
            // make(), so adding or removing draws here changes which inputs a seed yields.
            reply = site_.answer(input, pick(4) == 0 ? "10.0.0.7" : client);
        } catch (const std::exception &e) {
            return std::string("escape ") + e.what();
        } catch (...) {
            return "escape";
        }
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Slowness is judged before the reply is looked at, so a slow input is reported as slow
        // even if its reply is wrong too.
        if (ms > 1000)
            return "slow";
        // No reply at all is accepted and is not a finding.
        if (reply.empty())
            return {};
        if (reply.rfind("HTTP/1.1 ", 0) != 0)
            return "reply not HTTP";
        const auto end = reply.find("\r\n\r\n");
        if (end == std::string::npos)
            return "reply without its empty line";
        for (const char *key : {"Content-Length:", "Content-Length: "}) {
            const auto at = reply.find(key);
            // A match beyond the empty line lies in the body and is not a header.
            if (at == std::string::npos || at > end)
                continue;
            const long length = std::atol(reply.c_str() + at + std::strlen(key));
            // The body starts 4 bytes after end, past the empty line. With end at 100 and a reply
            // of 150 bytes the header must say 46. A reply with no Content-Length passes.
            if (static_cast<std::size_t>(length) != reply.size() - end - 4)
                return "reply Content-Length wrong";
            break;
        }
        return {};
    }

    static inline const std::string client = "127.0.0.1";

private:
    // A bound of 0 gives 0 without drawing, which avoids a division by zero. Otherwise the result
    // is 0 to n - 1.
    std::size_t pick(std::size_t n) { return n ? rng_() % n : 0; }

    void mutate(std::string &s)
    {
        // The size itself is a possible position, so an insertion can also go at the very end.
        const std::size_t at = s.empty() ? 0 : pick(s.size() + 1);
        switch (pick(8)) {
        case 0:  // flip a byte
            if (!s.empty())
                s[pick(s.size())] ^= static_cast<char>(1u << pick(8));
            break;
        case 1:  // a random byte
            s.insert(at, 1, static_cast<char>(pick(256)));
            break;
        case 2: {  // cut a range
            if (s.empty())
                break;
            const std::size_t from = pick(s.size());
            // from is below the size, so at least one byte is left and the cut is 1 to 64 bytes
            // long without passing the end. With 10 bytes left it removes 1 to 10.
            s.erase(from, 1 + pick(std::min<std::size_t>(64, s.size() - from)));
            break;
        }
        case 3: {  // repeat a range
            if (s.empty())
                break;
            const std::size_t from = pick(s.size());
            const std::string part = s.substr(from, 1 + pick(64));
            // Usually up to 8 copies; about one time in 50 the bound is 2000, to make very long
            // lines or bodies.
            const std::size_t times = 1 + pick(pick(50) == 0 ? 2000 : 8);
            std::string more;
            for (std::size_t i = 0; i < times; ++i)
                more += part;
            s.insert(std::min(at, s.size()), more);
            break;
        }
        case 4:  // one of HTTP's words
        case 5:
            s.insert(at, kWords[pick(std::size(kWords))]);
            break;
        case 6:  // the end cut off
            s.resize(pick(s.size() + 1));
            break;
        default: {  // a number changed
            // Only the first digit at or after the position is replaced, by a number of up to 11
            // digits. "39" can become "70000000009", which takes lengths and ids past 32 bits.
            const auto digit = s.find_first_of("0123456789", at);
            if (digit != std::string::npos)
                s.replace(digit, 1, std::to_string(rng_() % 100000000000ull));
            break;
        }
        }
    }

    kz::webserver::Site &site_;
    std::mt19937_64 &rng_;
    std::string token_;
    std::vector<std::string> seeds_;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    // An option missing its value fails the argument check, falls through to the usage text and
    // ends with status 2. --run takes everything after it as file names, so other options must
    // come before it.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            o.seconds = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            o.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--out" && i + 1 < argc)
            o.out = argv[++i];
        else if (a == "--run") {
            while (i + 1 < argc)
                o.run.emplace_back(argv[++i]);
        } else {
            std::cerr << "usage: kz_fuzzweb [--seconds N] [--seed N] [--out DIR] | --run FILE...\n";
            return 2;
        }
    }
    QDir().mkpath(QString::fromStdString(o.out));
    // The path must be ready, and its folder made, before the handlers below are installed.
    std::snprintf(g_crashPath, sizeof g_crashPath, "%s/crash-input", o.out.c_str());
    // Drops the file of an earlier run, so that a crash-input found afterwards belongs to this
    // one.
    std::remove(g_crashPath);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, onCrash);

    QTemporaryDir dir;
    const QString file = kz::test::makeWebDataFile(dir.path() + "/KZDT.DAT");
    // Declared before the site, whose log callback refers to it, so it outlives the site. The same
    // holds for the temporary folder with the data file.
    std::uint64_t logLines = 0;
    kz::webserver::Site site(file, {2, QStringLiteral("实验中学"), QStringLiteral("秋季运动会")}, {},
                             [&](const QString &) { ++logLines; });
    if (!o.seed)
        o.seed = std::random_device()();
    std::mt19937_64 rng(o.seed);
    // Set before the first request, so that the seed asking for /ADMIN carries the key the site
    // holds.
    site.setAdminKey(QString::fromStdString(Fuzzer::adminKey));
    Fuzzer fuzzer(site, rng);

    int findings = 0;
    std::vector<double> times;
    // Findings are numbered from 1 in each run, so a second run into the same folder overwrites
    // files of the same number.
    const auto report = [&](const std::string &input, const std::string &what) {
        ++findings;
        const std::string path = o.out + "/finding-" + std::to_string(findings);
        std::ofstream(path, std::ios::binary) << input;
        std::cerr << "finding: " << what << " (" << path << ")\n";
    };
    // Replay: each file goes through check() unchanged and its result is printed, with no new
    // finding files written.
    if (!o.run.empty()) {
        for (const auto &path : o.run) {
            const std::string input = readFile(path);
            g_current = &input;
            double ms = 0;
            const std::string what = fuzzer.check(input, ms);
            std::cout << path << ": " << (what.empty() ? "ok" : what) << "\n";
        }
        return 0;
    }

    std::cout << "kz_fuzzweb: seed " << o.seed << ", " << o.seconds << " s\n";
    const auto until = Clock::now() + std::chrono::seconds(o.seconds);
    std::uint64_t execs = 0;
    while (Clock::now() < until) {
        const std::string input = fuzzer.make();
        g_current = &input;
        double ms = 0;
        const std::string what = fuzzer.check(input, ms);
        // The input dies at the end of this round; a crash in the bookkeeping below must not make
        // the handler read it or blame it.
        g_current = nullptr;
        ++execs;
        times.push_back(ms);
        if (!what.empty())
            report(input, what);
    }
    std::sort(times.begin(), times.end());
    // For an even count this is the upper of the two middle values: of 4 sorted times, the one at
    // index 2. No inputs at all give 0.
    const double median = times.empty() ? 0 : times[times.size() / 2];
    const double worst = times.empty() ? 0 : times.back();
    std::cout << "inputs: " << execs << ", log lines: " << logLines << ", findings: " << findings << "\n";
    std::cout << "request handling: median " << median << " ms, worst " << worst << " ms (limit 1000 ms)\n";
    return findings ? 1 : 0;
}
