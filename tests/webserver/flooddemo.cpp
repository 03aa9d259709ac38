// kz_webflooddemo: the test meet with its events on a loopback port while a
// flood of half-sent requests churns against it from many addresses, for the
// real-browser flood test. The flood opens each connection anew the moment
// it is answered or dropped, and is larger than the server's bound.
//
//   kz_webflooddemo large|small|idle|trickled [BOUND]
//
// large: 120 addresses x 8, each a 7,000-byte header field and 1,000 of
// 16,000 body bytes (the 24 MB of bytes being read always full); small:
// 2,000 addresses x 1 with a log-in form sent half-way; idle: 60 addresses
// x 8 that connect and send nothing; trickled: 2,000 addresses x 1, each a
// form of 16,000 bytes at exactly 1 KB/s (too slow to be whole in time).
// BOUND sets the
// connections held at once (else as the server runs). Prints "port N" once
// the flood churns, and serves until its standard input ends; each line it
// reads is answered with the count of the flood's connections answered or
// dropped so far.
#include "eventfixture.h"
#include "flood.h"
#include "webfixture.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool large = argc > 1 && std::strcmp(argv[1], "large") == 0;
    const bool idle = argc > 1 && std::strcmp(argv[1], "idle") == 0;
    const bool trickled = argc > 1 && std::strcmp(argv[1], "trickled") == 0;
    const int addresses = large ? 120 : idle ? 60 : 2000, each = large || idle ? 8 : 1;
    // Both ends of every connection are in this process.
    if (!kz::test::Flood::roomFor(2L * addresses * each + 512)) {
        std::cout << "port 0 (too few open files allowed)" << std::endl;
        return 1;
    }
    QTemporaryDir dir;
    const QString file = kz::test::makeWebDataFile(dir.path() + "/KZDT.DAT");
    kz::test::addWebEvents(file);
    kz::webserver::Site site(file, {2, QStringLiteral("实验中学"), QStringLiteral("秋季运动会")},
                             kz::test::webCombined(file), [](const QString &) {});
    kz::http::Limits limits;
    if (argc > 2)
        limits.maxConnections = std::atoi(argv[2]);
    kz::http::Server server(site.handlers(), limits);
    const int port = server.start(20000, 60000, true);
    if (!port)
        return 1;
    const std::string bytes = idle       ? std::string()
                              : trickled ? kz::test::trickledRequest()
                                         : kz::test::churningRequest(large);
    kz::test::Flood flood(port, {addresses, each, bytes, std::chrono::milliseconds(0), 140, trickled ? 1024 : 0});
    if (!flood.waitUntilOpened(std::chrono::seconds(30)) || !flood.waitUntilEnded(500, std::chrono::seconds(30))) {
        std::cout << "port 0 (the flood did not churn)" << std::endl;
        return 1;
    }
    std::cout << "port " << port << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << flood.ended() << std::endl;
    flood.stop();
    return 0;
}
