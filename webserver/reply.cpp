/*
 * Builds whole HTTP replies as byte strings, status line first. The 200 and 301 replies share
 * headerLines, which sends the session cookie, while the 400 and 500 replies go through
 * shortReply, which sends none and so leaves the browser's cookie as it was. Page text stays a
 * QString until pageBytes converts it, and lengths are counted after that. The failure helpers
 * pair the browser's page with a log line that carries the detail the page leaves out.
 */
#include "webserver/reply.h"

#include "platform/text/text.h"

#include <cstdio>

namespace kz::webserver {

namespace {

const char *const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Written by hand: strftime follows the locale the program runs in.
std::string dateText(std::time_t t, bool shortDay)
{
    std::tm tm{};
    // Gives UTC, as the fixed "GMT" requires, and fills a local tm, so replies built on several
    // threads at once share no buffer.
    gmtime_r(&t, &tm);
    const std::string day = shortDay ? std::string(kDays[tm.tm_wday], 3) : std::string(kDays[tm.tm_wday]);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", day.c_str(), tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

// The header is left open: it ends after its last line without the empty line, so each caller can
// add its own length or location and must then close it.
std::string headerLines(const char *statusLine, const std::string &cookie)
{
    std::string h;
    h += statusLine;
    h += "\r\nDate: " + longDate(std::time(nullptr));
    h += "\r\nServer: KZ-YuDongHui-5.0";
    h += "\r\nSet-Cookie:session=" + cookie;
    h += "\r\nCache-Control: no-cache";
    h += "\r\nContent-Type: text/html";
    h += "\r\ncharset=gb-2312\r\n";
    return h;
}

std::string shortReply(const std::string &statusLine, const std::string &contentType, const std::string &body)
{
    std::string r = statusLine;
    r += "\r\nContent-Type: " + contentType;
    r += "\r\nDate: " + rfc1123Date(std::time(nullptr));
    r += "\r\nConnection: close";
    r += "\r\nContent-Length: " + std::to_string(body.size());
    r += "\r\n\r\n" + body;
    return r;
}

}  // namespace

std::string longDate(std::time_t t) { return dateText(t, false); }
std::string rfc1123Date(std::time_t t) { return dateText(t, true); }

std::string httpHeader(const std::string &cookie) { return headerLines("HTTP/1.1 200 OK", cookie); }

std::string okReply(const std::string &cookie, const QString &page)
{
    // Converted before the length is taken, because a Chinese character is one QChar but two bytes
    // in CP936. The page goes out as given, so whoever builds it must already have escaped its
    // values.
    const std::string body = pageBytes(page);
    return httpHeader(cookie) + "Content-Length:" + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string redirectReply(const std::string &cookie)
{
    return headerLines("HTTP/1.1 301 Moved Permanently", cookie) + "Location:/VIEW\r\nContent-Length: 0\r\n\r\n";
}

std::string badRequestReply()
{
    return shortReply("HTTP/1.1 400 Bad Request", "text/html", pageBytes(QStringLiteral("<h1>非法请求！</h1>")));
}

std::string errorReply(const std::string &statusLine, const QString &text, const QString &line)
{
    QString page = "<h1>" + htmlEscaped(text) + "</h1>";
    if (!line.isEmpty())
        page += "\r\n<p>" + htmlEscaped(line) + "</p>";
    // Our own page, so it names its code page: the browser shows the text
    // whatever its own default.
    return shortReply(statusLine, "text/html; charset=gb2312", pageBytes(page));
}

Reply serverFailure(const QString &text, const QString &detail)
{
    return {errorReply("HTTP/1.1 500 Internal Server Error", text), text + ' ' + detail};
}

Reply writeFailure(const QString &text, const kz::db::Error &e)
{
    // Only a locked data file gets the wording about another program; other errors get the general
    // line.
    const QString line = e.kind() == kz::db::Error::Kind::Locked
                             ? QStringLiteral("数据文件正被其他程序占用，刚才提交的内容没有保存，请稍后再提交一次。")
                             : QStringLiteral("刚才提交的内容没有保存，请稍后再提交一次。");
    return {errorReply("HTTP/1.1 500 Internal Server Error", text, line), text + ' ' + e.message()};
}

QString clientText(const std::string &client)
{
    return client.empty() ? QStringLiteral("?") : QString::fromStdString(client);
}

QString htmlEscaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // Done after toHtmlEscaped, which leaves the apostrophe alone; done before, the & of "&#39;"
    // would itself be escaped.
    out.replace('\'', QStringLiteral("&#39;"));
    return out;
}

std::string pageBytes(const QString &page)
{
    const QByteArray bytes = kz::text::toGbkHtml(page);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace kz::webserver
