/*
 * Decides which table row handles a request. route() reads the cookie first, which fills the
 * call's session and token, then lets a closed registration override the path, and only then
 * searches the table by method and path. The other public functions work on the bare request or
 * its body: they tell whether it may store something, whether it came from a page of another host,
 * and which class a form was made for. The table is the one source for both route() and
 * mayWrite().
 */
#include "webserver/routes.h"

#include "webserver/addathlete.h"
#include "webserver/admin.h"
#include "webserver/athleteform.h"
#include "webserver/classpage.h"
#include "webserver/closedpage.h"
#include "webserver/deletes.h"
#include "webserver/form.h"
#include "webserver/login.h"
#include "webserver/password.h"
#include "webserver/site.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kz::webserver {

namespace {

// Browsers ask for an icon after every page; answering it with the log-in
// page would end the class's session through its cookie line.
Reply noIcon(Call &)
{
    return {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", {}};
}

bool sameAnyCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool fits(const Route &row, const std::string &path)
{
    switch (row.match) {
    case Route::Match::Whole: return path == row.path;
    case Route::Match::WholeAnyCase: return sameAnyCase(path, row.path);
    // A path shorter than the row's gives a shorter piece and simply does not match. Unlike
    // WholeAnyCase, this comparison is case-sensitive.
    case Route::Match::Prefix: return std::string_view(path).substr(0, std::strlen(row.path)) == row.path;
    }
    return false;
}

// One or more ASCII digits.
bool isDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<digits>-<digits>", the old form of the cookie: well formed, but no
// session of this server is written so.
bool isPair(std::string_view v)
{
    const auto dash = v.find('-');
    // Splits at the first dash, so "0-0" passes, while "1-2-3" fails on its second part "2-3" and
    // "-3" on its empty first part.
    return dash != std::string_view::npos && isDigits(v.substr(0, dash)) && isDigits(v.substr(dash + 1));
}

// The host, in lower case, and port that a URL's authority or a Host
// field names; the port a URL leaves out is its scheme's (a Host field's is
// 80: the server speaks plain HTTP). Nothing when it cannot be read.
struct Authority {
    std::string host;
    int port = 0;
    bool operator==(const Authority &) const = default;
};

// Reduces both sides of a comparison to the same form: "Host", "host:" and "host:80" all give host
// "host" and port 80 when the default is 80. Anything unreadable gives nullopt rather than a
// partial result.
std::optional<Authority> readAuthority(std::string_view text, int defaultPort)
{
    // Who the sender is plays no part.
    if (const auto at = text.rfind('@'); at != std::string_view::npos)
        text.remove_prefix(at + 1);
    std::string_view host = text;
    std::string_view port;
    // A bracketed IPv6 address has colons of its own, so the port is looked for only after the
    // closing bracket: "[::1]:81" gives host "[::1]" and port 81.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, close + 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return std::nullopt;
        port = rest.empty() ? rest : rest.substr(1);
    } else if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty())
        return std::nullopt;
    Authority a;
    for (const char c : host) {
        // Control characters, spaces and DEL make the host unreadable. The cast keeps bytes above
        // 127 from counting as negative where char is signed.
        if (static_cast<unsigned char>(c) <= ' ' || c == 127)
            return std::nullopt;
        a.host += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (port.empty()) {
        a.port = defaultPort;
    } else {
        // Five digits at most keep std::stoi within int; values such as 99999 pass here and are
        // stopped by the range check below.
        if (port.size() > 5 || !isDigits(port))
            return std::nullopt;
        a.port = std::stoi(std::string(port));
    }
    if (a.port <= 0 || a.port > 65535)
        return std::nullopt;
    return a;
}

// The authority of an absolute http or https URL ("http://host:81/VIEW").
std::optional<Authority> urlAuthority(std::string_view url)
{
    const auto sep = url.find("://");
    if (sep == std::string_view::npos)
        return std::nullopt;
    int defaultPort = 0;
    if (sameAnyCase(url.substr(0, sep), "http"))
        defaultPort = 80;
    else if (sameAnyCase(url.substr(0, sep), "https"))
        defaultPort = 443;
    else
        return std::nullopt;
    std::string_view rest = url.substr(sep + 3);
    // The authority ends at the first slash, question mark or hash; without one, find_first_of
    // returns npos and the whole rest is taken.
    return readAuthority(rest.substr(0, rest.find_first_of("/?#")), defaultPort);
}

// Pair: "<digits>-<digits>", the cookie the log-in page gives ("0-0") or the
// old form.
enum class Cookie { None, Session, Ended, Pair, Malformed };

// The session cookie, read only when it comes first in the Cookie field.
Cookie readCookie(Call &call)
{
    const std::string *field = call.request.header("Cookie");
    static constexpr std::string_view key = "session=";
    if (!field || std::string_view(*field).substr(0, key.size()) != key)
        return Cookie::None;
    std::string_view value = std::string_view(*field).substr(key.size());
    value = value.substr(0, value.find(';'));
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    const std::string text(value);
    if (SessionTable::looksLikeToken(text)) {
        // The lookup takes the client's address along with the token. The call's token is set only
        // when a session is found, so a token the table does not know yields Ended and leaves both
        // unset.
        call.session = call.site.sessions().find(text, call.request.client);
        if (call.session)
            call.token = text;
        return call.session ? Cookie::Session : Cookie::Ended;
    }
    return isPair(value) ? Cookie::Pair : Cookie::Malformed;
}

}  // namespace

const std::vector<Route> &routes()
{
    using M = Route::Match;
    // Built once and never changed, so the row pointers route() hands out stay valid. The first
    // fitting row wins. The closing true marks the rows whose forms store data, which mayWrite()
    // and the ended-session case in route() rely on.
    static const std::vector<Route> table = {
        {routeClosed, "", "", M::Whole, true, closedClassPageRoute},
        {routeLogin, "GET", "/", M::WholeAnyCase, false, loginRoute},
        {3, "GET", "/VIEW", M::WholeAnyCase, true, classPageRoute},
        {4, "GET", "/BAOMING1", M::Prefix, true, athleteFormMenRoute},
        {5, "GET", "/BAOMING2", M::Prefix, true, athleteFormWomenRoute},
        {6, "GET", "/PASS", M::WholeAnyCase, true, passwordPageRoute},
        {12, "GET", "/ADMIN?B=", M::Prefix, false, adminEntriesRoute},
        {13, "GET", "/ADMIN?P=", M::Prefix, false, adminPasswordsRoute},
        {2, "POST", "/LOGIN", M::Whole, false, loginPostRoute},
        {7, "POST", "/ADD", M::WholeAnyCase, true, addAthleteRoute, true},
        {8, "POST", "/DEL1", M::WholeAnyCase, true, deleteMenRoute, true},
        {9, "POST", "/DEL2", M::WholeAnyCase, true, deleteWomenRoute, true},
        {10, "POST", "/ADDLINGDUI", M::WholeAnyCase, true, setLeaderRoute, true},
        {11, "POST", "/PASS", M::WholeAnyCase, true, changePasswordRoute, true},
        {19, "GET", "/favicon.ico", M::Whole, false, noIcon},
    };
    return table;
}

QString formClassField(ClassId cls)
{
    return QStringLiteral("<input type=\"hidden\" name=\"class\" value=\"%1-%2\">").arg(cls.grade).arg(cls.classNo);
}

// Reads back the field formClassField() writes. A missing field gives nullopt, while one that is
// present but unreadable gives a default ClassId, so callers can tell the two apart.
std::optional<ClassId> postedFormClass(std::string_view body)
{
    const auto field = exactField(body, "class");
    if (!field)
        return std::nullopt;
    const std::string_view value = *field;
    const auto dash = value.find('-');
    // The dash's position is the number of digits before it. At most nine on each side keeps
    // number() within int: "3-12" has one and two digits and gives grade 3, class 12.
    if (dash == std::string_view::npos || dash > 9 || value.size() - dash - 1 > 9 || !isDigits(value.substr(0, dash)) ||
        !isDigits(value.substr(dash + 1)))
        return ClassId{};
    const auto number = [](std::string_view digits) {
        int n = 0;
        for (const char c : digits)
            n = n * 10 + (c - '0');
        return n;
    };
    return ClassId{number(value.substr(0, dash)), number(value.substr(dash + 1))};
}

bool requestLineFits(const kz::http::Request &request) { return request.requestLine().size() <= 80; }

// Answers from the request line alone, without looking at cookie or session, so true means only
// that the method and target fit a storing row.
bool mayWrite(const kz::http::Request &request)
{
    if (!requestLineFits(request))
        return false;
    for (const auto &row : routes())
        if (row.writes && request.method == row.method && fits(row, request.target))
            return true;
    return false;
}

std::optional<std::string> crossSiteSource(const kz::http::Request &request)
{
    if (request.method == "GET" || request.method == "HEAD")
        return std::nullopt;
    // Origin is preferred and Referer is used only when it is absent; with neither there is
    // nothing to compare and no source is reported.
    const std::string *source = request.header("Origin");
    if (!source)
        source = request.header("Referer");
    if (!source)
        return std::nullopt;
    const std::string *host = request.header("Host");
    const auto named = urlAuthority(*source);  // "null" too names no host
    const auto own = host ? readAuthority(*host, 80) : std::nullopt;
    if (named && own && *named == *own)
        return std::nullopt;
    return *source;
}

const Route *route(Call &call)
{
    const Cookie cookie = readCookie(call);
    if (cookie == Cookie::Malformed)
        return nullptr;
    const auto &table = routes();
    // Comes before the path search, so a logged-in class gets the closed page whatever it asked
    // for. Without a session the database is not queried. The row has an empty method and path and
    // is found by its number.
    if (call.session && registrationClosed(call.site.db(), call.site.meet().id)) {
        for (const auto &row : table)
            if (row.number == routeClosed)
                return &row;
    }
    const std::string &method = call.request.method;
    if (method.size() <= 51 && call.path.size() <= 51) {
        for (const auto &row : table) {
            if (row.number == routeClosed || method != row.method || !fits(row, call.path))
                continue;
            // The log-in address ends the search with nullptr, the same result as a path no row
            // fits.
            if (row.number == routeLogin)
                break;
            if (row.needsSession && !call.session) {
                // A class's form sent with the log-in page's cookie was
                // typed in a session the log-in page (in another tab) ended.
                if (cookie == Cookie::Ended || (cookie == Cookie::Pair && row.writes))
                    call.ended = &row;
                break;
            }
            return &row;
        }
    }
    return nullptr;
}

}  // namespace kz::webserver
