#pragma once
// The reply forms every page of the server shares: the 200 header, the 301
// redirect to the class page, the 400 reply and the short error page a
// request gets in place of a box on the server's desktop. Replies are the
// bytes sent, status line first; pages are CP936.

#include "platform/db/db.h"

#include <QString>

#include <ctime>
#include <string>

namespace kz::webserver {

// What a route hands back: the bytes to send (empty sends nothing) and, when
// something went wrong, the line for the manager window's log.
struct Reply {
    std::string bytes;
    QString log;
};

// The cookie value that ends a session in the browser.
inline constexpr const char *noSessionCookie = "0-0";

// "Monday, 07 Sep 2026 10:00:00 GMT" (the 200 and 301 headers) and the
// RFC 1123 form "Mon, 07 Sep 2026 10:00:00 GMT" (the 400 reply), in
// English whatever the locale.
std::string longDate(std::time_t t);
std::string rfc1123Date(std::time_t t);

// The seven lines of the 200 header, each ended by CR LF, with the session
// cookie value (a session token, or noSessionCookie).
std::string httpHeader(const std::string &cookie);
// The 200 reply: the header, "Content-Length:<n>", an empty line and the page.
std::string okReply(const std::string &cookie, const QString &page);
// The complete 301 reply to "/VIEW".
std::string redirectReply(const std::string &cookie);
// The 400 reply with its body "<h1>非法请求！</h1>".
std::string badRequestReply();
// A short page saying what went wrong, with the status line given (such as
// "HTTP/1.1 500 Internal Server Error"), and a line under it when given;
// both are HTML-escaped.
std::string errorReply(const std::string &statusLine, const QString &text, const QString &line = {});

// The 500 page saying text, with the log line text and the detail after it
// (such as a data-file error's message).
Reply serverFailure(const QString &text, const QString &detail);

// The 500 page of a form the data file kept from being stored: text, and a
// line saying that nothing of it was saved and to send it again (that the
// data file is held by another program, when so); the log line as
// serverFailure's.
Reply writeFailure(const QString &text, const kz::db::Error &e);

// The peer's address as log lines name it ("?" when not known).
QString clientText(const std::string &client);

// Text for HTML: & < > " ' escaped.
QString htmlEscaped(const QString &text);

// A page as CP936 bytes; characters the code page lacks become numeric
// references.
std::string pageBytes(const QString &page);

}  // namespace kz::webserver
