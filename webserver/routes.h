#pragma once
// The routes of the server in one table: method, path and whether the
// request must come from a logged-in class, tested in order; what fits no
// row gets the log-in page. A new page is one more row.

#include "platform/http/http.h"
#include "webserver/reply.h"
#include "webserver/sessions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::webserver {

class Site;
struct Route;

// One request as the routes see it.
struct Call {
    Site &site;
    const kz::http::Request &request;
    std::string path;                // the request target
    std::optional<ClassId> session;  // the logged-in class, when there is one
    std::string token;               // its cookie value (a token), when there is one
    // The row a request asked for with a token that no longer holds (lapsed,
    // given way, from another address): no session, the log-in page says so.
    const Route *ended = nullptr;
    // The cookie value the reply sets: the token, or noSessionCookie.
    std::string cookie() const { return session ? token : std::string(noSessionCookie); }
};

using Handler = Reply (*)(Call &);

struct Route {
    enum class Match {
        Whole,        // the whole path, exact case
        WholeAnyCase, // the whole path, any case
        Prefix,       // the path begins with it, exact case
    };
    int number;
    const char *method;  // exact case
    const char *path;
    Match match;
    bool needsSession;
    Handler handler;
    // Whether the handler writes to the data file, and so may wait for the
    // desktop program's write lock.
    bool writes = false;
};

// Route numbers with a meaning of their own.
inline constexpr int routeTooLong = 0;  // a first line over 80 bytes
inline constexpr int routeLogin = 1;    // the log-in page: "/" and every request that fits no row
inline constexpr int routeClosed = 18;  // any request of a class once registration has closed

// The table, in the order the rows are tested. A row routeClosed, when
// there, answers every request with a session once the meet has a round.
const std::vector<Route> &routes();

// The route of a request: its row, or nothing for the log-in page. Sets the
// call's session (ended when the path is "/" or nothing fits), and the row
// it ended when a request for a class's page or form brings a token that no
// longer holds, or when a class's form is sent with the cookie the log-in
// page gives (the log-in page opened in another tab since). Whether registration has closed is read only for a request
// with a session.
const Route *route(Call &call);

// The hidden field every form of a class's pages carries: the class the page
// was made for, as "grade-class". A browser logged in to another class since
// (in another tab) sends it with that class's cookie.
QString formClassField(ClassId cls);
// The class a posted form was made for: nothing when the form carries no such
// field (a client of its own, as before), {0, 0} when it cannot be read.
std::optional<ClassId> postedFormClass(std::string_view body);

// Whether the request line is one the server reads at all (80 bytes at most).
bool requestLineFits(const kz::http::Request &request);

// Whether the request may go to a row that writes (its method and path fit
// one; the session is not looked at): it may wait for the write lock.
bool mayWrite(const kz::http::Request &request);

// A request that may change something (any method but GET and HEAD: the
// forms, the log-in too, whose wrong tries lock the browser's address out)
// posted from a page of another site: the Origin field, or without one the
// Referer, as sent, when it names another host or port than the Host field
// (or none that can be read). Nothing when the request names its own
// host, is no write, or carries neither field: browsers that send neither
// are not told apart from the server's own pages.
std::optional<std::string> crossSiteSource(const kz::http::Request &request);

}  // namespace kz::webserver
