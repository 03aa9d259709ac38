// kz_webformsdemo: the web server on a loopback port with the test meet and
// its athletes, for the real-browser tests of the class page's forms.
// Prints "port N" once it listens. Lines on its standard input: "close"
// stores a round (registration ends), "key" makes an administrator key and
// prints "key K", "site" serves a page of another site on a port of its own
// that posts new leader names to the class page's form as soon as it is
// opened, and prints "site N"; "add NAME" adds a man of 初一(1) entered in
// 100米 as another teacher or the desk would (the meet's highest id plus
// one) and prints "added ID"; "delete ID" deletes the athlete of that id
// with his entries and prints "deleted"; each answered with a line. Serves
// until the input ends.
#include "webentries.h"
#include "webfixture.h"
#include "webserver/adminkey.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <iostream>
#include <optional>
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
    std::optional<kz::http::Server> otherSite;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "close") {
            kz::db::Database::open(file).exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 2, 3)");
            std::cout << "closed" << std::endl;
        } else if (line == "key") {
            const QString key = kz::webserver::makeAdminKey();
            site.setAdminKey(key);
            std::cout << "key " << key.toStdString() << std::endl;
        } else if (line.rfind("add ", 0) == 0) {
            auto d = kz::db::Database::open(file);
            std::cout << "added " << kz::test::addWebAthlete(d, 1, 1, 1, QString::fromStdString(line.substr(4)), {1})
                      << std::endl;
        } else if (line.rfind("delete ", 0) == 0) {
            auto d = kz::db::Database::open(file);
            kz::db::Transaction t(d);
            d.exec("DELETE FROM DAKZ3 WHERE KZ83 = 2 AND KZ84 = ?", {std::stoi(line.substr(7))});
            d.exec("DELETE FROM DAKZ15 WHERE KZ53 = 2 AND KZ57 = ?", {std::stoi(line.substr(7))});
            t.commit();
            std::cout << "deleted" << std::endl;
        } else if (line == "site") {
            const std::string page = "<html><body onload=\"document.forms[0].submit()\">"
                                     "<form method=\"POST\" action=\"http://127.0.0.1:" + std::to_string(port) +
                                     "/ADDLINGDUI\"><input name=\"TL\" value=\"EVIL\"><input name=\"LD\" value=\"1\">"
                                     "</form></body></html>";
            otherSite.emplace(kz::http::Handlers{[page](const kz::http::Request &) {
                return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
                       "\r\n\r\n" + page;
            }, {}, {}, {}});
            std::cout << "site " << otherSite->start(port + 1, 60000, true) << std::endl;
        }
    }
    return 0;
}
