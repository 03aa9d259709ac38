// Adds on a slow disk: simulated class teachers, each at a machine and a
// class of its own, add athletes back to back over loopback HTTP while the
// desktop program's registration code adds an athlete every 100 ms to the
// same data file. Meant to run with the tests' slow disk preloaded
// (LD_PRELOAD=<build>/tests/libkz_slowdisk.so KZ_SYNC_DELAY_MS=25), where a
// sync holds the data file's write lock for 25 ms.
//
//   bench_webadds [--teachers N] [--seconds S] [--slow-threads T]
//
// Prints the web's adds a second and how long each desktop add took, against
// the 5 s a write waits for the lock before it is refused; ends with status 1
// when an add was refused or not stored.
#include "httpclient.h"
#include "platform/db/db.h"
#include "platform/http/http.h"
#include "registration/entries.h"
#include "webmeet.h"
#include "webserver/site.h"

#include "benchoptions.h"
#include "benchtiming.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace kz::bench::webmeet;

struct Options {
    int teachers = 24;
    int seconds = 10;
    int slowThreads = kz::http::Limits().slowThreads;
};

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    const int end = kz::bench::CommandLine(QStringLiteral("The web's adds a second from teachers adding back to back while "
                                                          "the desktop adds an athlete every 100 ms; ends with status 1 "
                                                          "when an add was refused or not stored.\n"
                                                          "Meant for the tests' slow disk: LD_PRELOAD=<build>/tests/"
                                                          "libkz_slowdisk.so KZ_SYNC_DELAY_MS=25."))
                        .count("--teachers", o.teachers, "class teachers adding at once")
                        .count("--seconds", o.seconds, "how long they add")
                        .count("--slow-threads", o.slowThreads, "the server's pool of the writes")
                        .read(argc, argv);
    if (end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.path() + "/KZDT.DAT";
    makeMeet(file, 3);
    // No class fills up: the adds measure the disk, not the limits.
    kz::db::Database::open(file).exec("UPDATE DAKZ6 SET KZ106 = 1000000, KZ97 = 1000000");

    kz::webserver::Site site(file, {kMeet, "实验中学", "压力测试运动会"}, {});
    kz::http::Limits limits;
    limits.slowThreads = o.slowThreads;
    kz::http::Server server(site.handlers(), limits);
    const int port = server.start(0, 0, true);
    if (port == 0) {
        std::printf("no port\n");
        return 1;
    }

    std::atomic<bool> stop{false};
    std::atomic<long> webAdds{0};
    std::atomic<long> webFailures{0};
    std::vector<std::thread> teachers;
    for (int t = 0; t < o.teachers; ++t)
        teachers.emplace_back([&, t] {
            kz::bench::Http http;
            http.port = port;
            http.from = kz::bench::machineAddress(t);
            const int grade = 1 + t / kClassesPerGrade % 3;
            const int cls = 1 + t % kClassesPerGrade;
            const std::string token = kz::bench::sessionToken(
                http.post("/LOGIN", "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) + "&TP=3517&PS=1"));
            for (int i = 0; !stop; ++i) {
                const std::string body = "xb=" + std::to_string(1 + i % 2) + "&T1=T" + std::to_string(t) + "N" +
                                         std::to_string(i) + "&KZ57=0&C1=" + std::to_string(1 + i % 6) + "&DAKZ3=1";
                if (kz::bench::status(http.post("/ADD", body, token)).rfind("HTTP/1.1 301", 0) == 0)
                    ++webAdds;
                else
                    ++webFailures;
            }
        });

    // The desktop adds to a class of the last grade, one athlete every 100 ms.
    std::vector<double> deskTimes;
    long deskRefused = 0;
    {
        auto desk = kz::db::Database::open(file);
        const auto until = Clock::now() + std::chrono::seconds(o.seconds);
        for (int i = 0; Clock::now() < until; ++i) {
            const auto start = Clock::now();
            try {
                const auto added = kz::registration::addAthlete(desk, kMeet, 3, kClassesPerGrade, 1,
                                                                QString("桌面%1").arg(i), 1000000);
                deskRefused += added.result != kz::registration::AddResult::Done;
            } catch (const kz::db::Error &) {
                ++deskRefused;
            }
            deskTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    stop = true;
    for (auto &t : teachers)
        t.join();
    server.stop();

    const long stored =
        kz::db::Database::open(file).query("SELECT count(*) FROM DAKZ15 WHERE KZ51 LIKE 'T%N%'").scalar().toInt();
    std::printf("web adds, %d teachers back to back, %d write threads: %.1f a second (%ld stored, %ld failed)\n",
                o.teachers, o.slowThreads, double(webAdds) / o.seconds, webAdds.load(), webFailures.load());
    kz::bench::report("a desktop add among them", deskTimes, 5000);
    std::printf("desktop adds refused: %ld of %zu\n", deskRefused, deskTimes.size());
    const bool ok = deskRefused == 0 && webFailures == 0 && stored == webAdds;
    std::printf("%s\n", ok ? "every add stored" : "PROBLEM: an add was refused or not stored");
    return ok ? 0 : 1;
}
