// kz_webdemo: the web server's request handling on a loopback port with the
// test meet, for the real-browser tests. Prints "port N" once it listens and
// serves until its standard input ends. A line "later M" on its input moves
// the server's clock M minutes on (locks end, sessions idle) and is answered
// with "later".
#include "webfixture.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = kz::test::makeWebDataFile(dir.path() + "/KZDT.DAT");
    std::atomic<long long> minutesOn{0};
    kz::webserver::Site site(file, {2, QStringLiteral("实验中学"), QStringLiteral("秋季运动会")}, {},
                             [](const QString &line) { std::cerr << line.toStdString() << std::endl; },
                             [&minutesOn] { return std::chrono::steady_clock::now() + std::chrono::minutes(minutesOn.load()); });
    kz::http::Server server(site.handlers());
    const int port = server.start(20000, 60000, true);
    if (!port)
        return 1;
    std::cout << "port " << port << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("later ", 0) == 0) {
            minutesOn += std::stoll(line.substr(6));
            std::cout << "later" << std::endl;
        }
    }
    return 0;
}
