// kz_webregdemo: the test meet with its events on a loopback port, for the
// real-browser registration test. Prints "port N", then "delete yes" when
// the server has the delete forms' routes (else "delete no"), and serves
// until its standard input ends.
#include "eventfixture.h"
#include "webfixture.h"
#include "webserver/routes.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = kz::test::makeWebDataFile(dir.path() + "/KZDT.DAT");
    kz::test::addWebEvents(file);
    kz::webserver::Site site(file, {2, QStringLiteral("实验中学"), QStringLiteral("秋季运动会")},
                             kz::test::webCombined(file),
                             [](const QString &line) { std::cerr << line.toStdString() << std::endl; });
    kz::http::Server server(site.handlers());
    const int port = server.start(20000, 60000, true);
    if (!port)
        return 1;
    bool canDelete = false;
    for (const auto &row : kz::webserver::routes())
        canDelete |= std::strcmp(row.path, "/DEL1") == 0;
    std::cout << "port " << port << "\ndelete " << (canDelete ? "yes" : "no") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
