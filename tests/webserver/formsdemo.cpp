// kz_webformsdemo: the web server on a loopback port with the test meet and
// its athletes, for the real-browser tests of the class page's forms.
// Prints "port N" once it listens. Lines on its standard input: "close"
// stores a round (registration ends), "key" makes an administrator key and
// prints "key K"; each answered with a line. Serves until the input ends.
#include "webentries.h"
#include "webfixture.h"
#include "webserver/adminkey.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = kz::test::makeWebDataFile(dir.path() + "/KZDT.DAT");
    kz::test::addWebEntries(file);
    kz::webserver::Site site(file, {2, QStringLiteral("实验中学"), QStringLiteral("秋季运动会")}, kz::test::webCombined(),
                             [](const QString &line) { std::cerr << line.toStdString() << std::endl; });
    kz::http::Server server(site.handlers());
    const int port = server.start(20000, 60000, true);
    if (!port)
        return 1;
    std::cout << "port " << port << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "close") {
            kz::db::Database::open(file).exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 2, 3)");
            std::cout << "closed" << std::endl;
        } else if (line == "key") {
            const QString key = kz::webserver::makeAdminKey();
            site.setAdminKey(key);
            std::cout << "key " << key.toStdString() << std::endl;
        }
    }
    return 0;
}
