// Class log-ins on the web server while many sessions are held: a log-in,
// and another teacher's log-in page, cost what they cost with none. Each
// figure is printed with its limit; the ones with sessions held are held to
// twice the figure without (and a fifth of a millisecond for the clock's
// grain). Then the memory the session table takes when many addresses log
// every class in a few times: it is bounded whatever the number of
// addresses, and a token's share of it is printed. Ends with status 1 when a
// figure passes its limit.
//
//   bench_weblogin [--sessions N] [--runs R] [--addresses A]
#include "benchoptions.h"
#include "benchtiming.h"
#include "webmeet.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kz::bench::median;
using kz::bench::msSince;
using kz::bench::webmeet::kClassesPerGrade;

std::string logInRequest(int cls)
{
    const std::string body = "D1=1%2C" + std::to_string(cls) + "&TP=3517&PS=1&B1=%CC%E1%BD%BB";
    return "POST /LOGIN HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Figures {
    std::vector<double> logIn;
    std::vector<double> page;
};

// Runs log-ins of every class from one address, and log-in pages asked for
// from another, on a server that holds `held` sessions of other addresses,
// each address as many as it may, each class four times (a flood: when the
// table is full, each log-in takes the place of one of their spare ones).
Figures measure(const QString &file, int held, int runs, bool *ok, std::size_t *kept)
{
    kz::webserver::Site site(file, {1, QStringLiteral("实验中学"), QStringLiteral("秋季运动会")}, {});
    for (int i = 0; i < held; ++i) {
        const int a = i / static_cast<int>(site.sessions().perAddress());
        site.sessions().add("10." + std::to_string(a >> 16) + "." + std::to_string((a >> 8) & 255) + "." +
                                std::to_string(a & 255),
                            {1 + i / 4 % 12, 1 + i / 48 % kClassesPerGrade});
    }
    *kept = site.sessions().size();
    Figures f;
    const std::string page = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const std::string reply = site.answer(logInRequest(1 + r % kClassesPerGrade), "192.0.2.1");
        f.logIn.push_back(msSince(timer));
        if (reply.rfind("HTTP/1.1 301", 0) != 0)
            *ok = false;
        timer.start();
        const std::string login = site.answer(page, "192.0.2.2");
        f.page.push_back(msSince(timer));
        if (login.rfind("HTTP/1.1 200", 0) != 0)
            *ok = false;
    }
    return f;
}

// Bytes the heap hands out now.
std::size_t heapInUse() { return mallinfo2().uordblks; }

// Log-ins of `addresses` addresses at `classes` classes each, each `times`
// times (what a school's teachers could do with the printed password, or a
// whole network's addresses once each); whether the table's memory stays
// under the limit.
bool sessionMemory(int addresses, int classes, int times)
{
    constexpr double limitMb = 40;
    const std::size_t before = heapInUse();
    std::size_t held = 0;
    std::size_t grown = 0;
    {
        kz::webserver::SessionTable table;
        for (int a = 0; a < addresses; ++a) {
            const std::string client = "10." + std::to_string(a >> 16) + "." + std::to_string((a >> 8) & 255) + "." +
                                       std::to_string(a & 255);
            for (int c = 0; c < classes; ++c)
                for (int k = 0; k < times; ++k)
                    table.add(client, {1 + c / 10, 1 + c % 10});
        }
        held = table.size();
        grown = heapInUse() - before;
    }
    const double mb = static_cast<double>(grown) / (1024 * 1024);
    std::printf("web sessions, %d addresses x %d classes x %d log-ins: %zu held, %.0f bytes each, %.1f MB in all "
                "(limit %.0f MB)\n",
                addresses, classes, times, held,
                static_cast<double>(grown) / static_cast<double>(std::max<std::size_t>(1, held)), mb, limitMb);
    return mb < limitMb;
}

// Prints the figure's line, its limit to a hundredth of a millisecond;
// whether its median is under the limit.
bool report(const std::string &what, const std::vector<double> &times, double limitMs)
{
    std::printf("%s: median %.2f ms, worst %.2f ms (limit %.2f ms)\n", what.c_str(), median(times),
                *std::max_element(times.begin(), times.end()), limitMs);
    return median(times) < limitMs;
}

}  // namespace

int main(int argc, char **argv)
{
    int sessions = 100000;
    int runs = 2000;
    int addresses = 1000;
    const int end = kz::bench::CommandLine(QStringLiteral("Class log-ins while many sessions are held, against log-ins "
                                                          "with none, and the session table's memory when many "
                                                          "addresses log in; ends with status 1 when a figure passes "
                                                          "its limit."))
                        .count("--sessions", sessions, "sessions held")
                        .count("--runs", runs, "log-ins timed")
                        .count("--addresses", addresses, "addresses logging every class in")
                        .read(argc, argv);
    if (end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.path() + "/KZDT.DAT";
    kz::bench::webmeet::makeMeet(file, 1);
    bool ok = true;
    std::size_t kept = 0;
    const Figures none = measure(file, 0, runs, &ok, &kept);
    const Figures many = measure(file, sessions, runs, &ok, &kept);
    bool within = report("web log-in, no session held", none.logIn, 5);
    within &= report("web log-in page, no session held", none.page, 5);
    const std::string held = std::to_string(kept) + " sessions held";
    within &= report("web log-in, " + held, many.logIn, 2 * median(none.logIn) + 0.2);
    within &= report("web log-in page, " + held, many.page, 2 * median(none.page) + 0.2);
    within &= sessionMemory(addresses, 120, 4);
    within &= sessionMemory(std::max(addresses, 1) * 100, 1, 1);
    if (!ok)
        std::printf("PROBLEM a log-in or a log-in page was not answered as it should be\n");
    return ok && within ? 0 : 1;
}
