#pragma once
// Raw requests and reply pieces for the web server's route tests.

#include "platform/text/text.h"
#include "webentries.h"
#include "webfixture.h"
#include "webserver/site.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <string>

namespace kz::test::web {

inline std::string get(const std::string &path, const std::string &token = {})
{
    std::string r = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty())
        r += "Cookie: session=" + token + "\r\n";
    return r + "\r\n";
}

inline std::string post(const std::string &path, const std::string &body, const std::string &token = {})
{
    std::string r = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    if (!token.empty())
        r += "Cookie: session=" + token + "\r\n";
    return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

inline std::string loginForm(int grade, int cls, const std::string &password)
{
    return "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) + "&TP=" + password + "&PS=1&B1=%CC%E1%BD%BB";
}

// A value as a browser posts it from the server's pages: the text in CP936
// (a character CP936 lacks as its numeric reference), every byte but
// letters, digits and "." percent-escaped.
inline std::string formEncoded(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : kz::text::toGbkHtml(text).toStdString()) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '.')
            out += c;
        else
            out += {'%', hex[b >> 4], hex[b & 15]};
    }
    return out;
}

// A ticked athlete of the class page's delete forms as the page sends him:
// his id and his name as shown.
inline std::string tick(int id, const QString &name) { return formEncoded(QString::number(id) + '.' + name); }

// The page of a reply, decoded from CP936 ("" without one).
inline QString bodyOf(const std::string &reply)
{
    const auto end = reply.find("\r\n\r\n");
    return end == std::string::npos ? QString()
                                    : kz::text::fromGbk(QByteArray::fromStdString(reply.substr(end + 4)));
}

inline std::string cookieOf(const std::string &reply)
{
    const auto at = reply.find("Set-Cookie:session=");
    if (at == std::string::npos)
        return {};
    return reply.substr(at + 19, reply.find("\r\n", at) - at - 19);
}

inline bool isRedirect(const std::string &reply)
{
    return reply.rfind("HTTP/1.1 301 Moved Permanently\r\n", 0) == 0 && reply.find("Location:/VIEW\r\n") != std::string::npos;
}

inline bool isLoginPage(const std::string &reply)
{
    return reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && bodyOf(reply).contains("用户登陆") && cookieOf(reply) == "0-0";
}

// The test meet with its athletes, served; the manager window's log lines
// collected.
struct ServedMeet {
    explicit ServedMeet(const QString &folder)
    {
        file = makeWebDataFile(folder + "/KZDT.DAT");
        addWebEntries(file);
        site = std::make_unique<kz::webserver::Site>(file, kz::webserver::ServedMeet{2, "实验中学", "秋季运动会"},
                                                     webCombined(), [this](const QString &line) {
                                                         std::lock_guard lock(mutex);
                                                         logged << line;
                                                     });
    }
    std::string answer(const std::string &bytes, const std::string &client = "127.0.0.1")
    {
        return site->answer(bytes, client);
    }
    // Logs a class in; its session token ("" when refused).
    std::string logIn(int grade, int cls, const std::string &password, const std::string &client = "127.0.0.1")
    {
        const std::string reply = answer(post("/LOGIN", loginForm(grade, cls, password)), client);
        return reply.rfind("HTTP/1.1 301", 0) == 0 ? cookieOf(reply) : std::string();
    }
    kz::db::Database db() const { return kz::db::Database::open(file); }
    // What a class could change: athletes and entries, leaders, passwords;
    // equal before and after a refused write.
    QString writableState() const
    {
        auto d = db();
        QString s;
        for (const char *sql : {"SELECT KZ57, KZ51, KZ53 FROM DAKZ15 ORDER BY rowid",
                                "SELECT KZ82, KZ83, KZ84 FROM DAKZ3 ORDER BY rowid",
                                "SELECT KZ115, KZ116 FROM DAKZ5 ORDER BY rowid"})
            for (const auto row : d.query(sql))
                for (int i = 0; i < row.columnCount(); ++i)
                    s += row.at(i).toText() + '|';
        return s;
    }

    QString file;
    std::unique_ptr<kz::webserver::Site> site;
    std::mutex mutex;
    QStringList logged;
};

}  // namespace kz::test::web
