// Floods of half-sent requests on the web registration server, as a hostile
// client on a school's LAN sends them from many addresses: the server runs
// in a process of its own (this program, started with --serve, with the
// open-files limit Sorvel takes), and its memory is read from the system
// while each flood runs and after it ends. Meanwhile a teacher at an address
// of his own and a staff room of 8 behind one address log in, open the class
// page and add athletes, each request sent whole at once.
//
//   bench_webflood [--addresses A] [--each E] [--seconds S] [--after S] [--shape N]
//
// Each flood: A addresses (2000) keep E connections (8) each with the same
// bytes sent and never the rest, for S seconds (10), opening a connection
// anew a second after one is answered or dropped; then the server is
// watched for --after seconds (30). --shape runs only the N-th (from 1).
// Prints, per flood, how much the
// server's memory grew at most and how far above its start it was at the
// end, each with its limit, and what the teachers got; ends with status 1
// when a figure passes its limit or a page or an athlete was lost.
#include "flood.h"
#include "benchtiming.h"
#include "httpclient.h"
#include "platform/db/db.h"
#include "platform/http/http.h"
#include "webmeet.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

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

void allowEveryOpenFile()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

// The server: the meet in file served on a port the system picks, printed
// on the first line; it stops when its standard input ends.
int serve(const QString &file)
{
    allowEveryOpenFile();
    const auto startup = kz::webserver::loadStartup(file);
    kz::webserver::Site site(file, startup.meet, startup.combined, {});
    kz::http::Server server(site.handlers());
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

struct Options {
    int addresses = 2000;
    int each = 8;
    double seconds = 10;
    double after = 30;
    int shape = 0;  // 0: every one
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && !std::strcmp(argv[1], "--serve"))
        return serve(QString::fromLocal8Bit(argv[2]));
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--addresses"))
            o.addresses = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--each"))
            o.each = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds"))
            o.seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--after"))
            o.after = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--shape"))
            o.shape = std::atoi(argv[i + 1]);
    }
    // The flood's connections are this process's descriptors.
    if (!kz::test::Flood::roomFor(static_cast<long>(o.addresses) * o.each + 256)) {
        std::printf("this machine allows a process too few open files for %d x %d connections\n", o.addresses, o.each);
        return 1;
    }

    const std::vector<kz::test::HalfSent> shapes = kz::test::halfSentShapes();
    const int shapeCount = static_cast<int>(shapes.size());

    QTemporaryDir dir(QDir::tempPath() + "/kzflood-XXXXXX");
    const QString file = dir.path() + "/KZDT.DAT";
    makeMeet(file, shapeCount);
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {"--serve", file});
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
