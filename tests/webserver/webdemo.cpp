// kz_webdemo: the web server's request handling on a loopback port with the
// test meet, for the real-browser tests. Prints "port N" once it listens and
// serves until its standard input ends.
#include "webfixture.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = kz::test::makeWebDataFile(dir.path() + "/KZDT.DAT");
    kz::webserver::Site site(file, {2, QStringLiteral("实验中学"), QStringLiteral("秋季运动会")}, {},
                             [](const QString &line) { std::cerr << line.toStdString() << std::endl; });
    kz::http::Server server(site.handlers());
    const int port = server.start(20000, 60000, true);
    if (!port)
        return 1;
    std::cout << "port " << port << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
