#pragma once
// The log-in table: each accepted class log-in gets a random, unguessable
// token (the browser's session cookie) that stands for the client address,
// grade and class it was given to. A token counts only from that address and
// lapses after a long idle time.
//
// The printed first password lets anyone on the network log in, so the table
// is bounded so that a flood of log-ins from other addresses ends no
// teacher's session:
// - one class from one address holds a few tokens, one address a few tens
//   over all classes; past either, that address's least recently used token
//   of the kind lapses;
// - the whole table is bounded too. When it is full, a log-in takes its place
//   from the address that holds the most tokens (the least recently active
//   of those), and only when that address holds at least two more than the
//   newcomer's would; else from the newcomer's own address. A newcomer whose
//   address holds none while every address holds one is refused. So an
//   address holding k tokens loses none to other addresses' log-ins until
//   they come from some maxSessions / k addresses, and one holding a single
//   token loses it to none at all.
// Nothing here walks the whole table, so a log-in costs the same however
// many sessions there are. Shared by every connection thread.

#include <array>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kz::webserver {

struct ClassId {
    int grade = 0;
    int classNo = 0;
    auto operator<=>(const ClassId &) const = default;
};

class SessionTable {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::hours idleLimit{8};
    // Tokens of one class from one address at once (a teacher's browsers,
    // or a few teachers of the class behind one address).
    static constexpr std::size_t perClassAndAddress = 4;
    // Tokens of one address over all classes: a staff room's teachers behind
    // one router, a few browsers each. A flood needs maxSessions / perAddress
    // addresses (2,048) to fill the table at all.
    static constexpr std::size_t perAddress = 32;
    // Tokens in all: far more than a school's teachers hold, a few MB
    // (bench_weblogin measures a token's memory).
    static constexpr std::size_t maxSessions = 65536;

    explicit SessionTable(Clock clock = {});
    ~SessionTable();
    SessionTable(const SessionTable &) = delete;
    SessionTable &operator=(const SessionTable &) = delete;

    // Records a log-in; returns its new token, or "" when the full table
    // refuses it (see above).
    std::string add(const std::string &client, ClassId cls);
    // The class of a token used from client, or nothing (unknown, another
    // address, lapsed). A use keeps the token alive.
    std::optional<ClassId> find(const std::string &token, const std::string &client);
    // Forgets one token, or every token of a class.
    void remove(const std::string &token);
    void removeClass(ClassId cls);
    std::size_t size() const;
    // Log-ins the full table refused since the last report, for the log:
    // the first at once, then at most one report a minute; else 0.
    static constexpr std::chrono::minutes refusalReportGap{1};
    std::size_t takeRefused();

    // Whether a cookie value has the form of a token (32 lower-case hex digits).
    static bool looksLikeToken(const std::string &value);

private:
    using Time = std::chrono::steady_clock::time_point;
    struct Token {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        bool operator==(const Token &) const = default;
    };
    struct TokenHash {
        // Tokens are random: their bits are hash enough.
        std::size_t operator()(const Token &t) const noexcept { return static_cast<std::size_t>(t.low); }
    };
    static std::optional<Token> parse(const std::string &text);
    static std::string text(const Token &t);

    // A chain threaded through its members' own links (no allocation).
    template <class T, T *T::*Prev, T *T::*Next>
    struct Chain {
        T *first = nullptr;
        T *last = nullptr;
        bool empty() const { return !first; }
        void pushBack(T *x)
        {
            x->*Prev = last;
            x->*Next = nullptr;
            (last ? last->*Next : first) = x;
            last = x;
        }
        void unlink(T *x)
        {
            (x->*Prev ? x->*Prev->*Next : first) = x->*Next;
            (x->*Next ? x->*Next->*Prev : last) = x->*Prev;
        }
        void toBack(T *x)
        {
            unlink(x);
            pushBack(x);
        }
    };

    struct Address;
    struct Session {
        const Token *token = nullptr;  // its key in the table
        Address *address = nullptr;
        Time lastUse;
        ClassId cls;
        Session *prevUse = nullptr, *nextUse = nullptr;  // the whole table's
        Session *prevAtAddress = nullptr, *nextAtAddress = nullptr;
        Session *prevInClass = nullptr, *nextInClass = nullptr;
    };
    using UseOrder = Chain<Session, &Session::prevUse, &Session::nextUse>;
    using AddressSessions = Chain<Session, &Session::prevAtAddress, &Session::nextAtAddress>;
    using ClassSessions = Chain<Session, &Session::prevInClass, &Session::nextInClass>;
    struct Address {
        const std::string *client = nullptr;  // its key
        std::size_t count = 0;
        AddressSessions sessions;  // least recently used first
        Address *prevInRank = nullptr, *nextInRank = nullptr;
    };
    using Rank = Chain<Address, &Address::prevInRank, &Address::nextInRank>;

    Time now() const;
    // Lets the tokens idle past the limit lapse, least recently used first,
    // up to the first one still alive.
    void dropLapsed(Time t);
    // The token that gives way to a log-in of cls from client, or nothing
    // when none needs to; *refused when the log-in must be refused.
    Session *givesWay(const std::string &client, ClassId cls, bool *refused);
    void erase(Session *s);  // from every index
    void setCount(Address *a, std::size_t count);

    Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<Token, Session, TokenHash> sessions_;
    std::unordered_map<std::string, Address> addresses_;
    std::map<ClassId, ClassSessions> classes_;
    UseOrder useOrder_;  // least recently used first
    // Addresses by the number of tokens they hold, least recently active
    // first; top_ is the highest rank that is not empty.
    std::array<Rank, perAddress + 1> ranks_;
    std::size_t top_ = 0;
    std::size_t refused_ = 0;
    std::optional<Time> lastReport_;
};

}  // namespace kz::webserver
