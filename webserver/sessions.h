#pragma once
// The log-in table: each accepted class log-in gets a random, unguessable
// token (the browser's session cookie) that stands for the client address,
// grade and class it was given to. A token counts only from that address and
// lapses after a long idle time, or within minutes when it is never used
// after its log-in (a browser uses its token at once, for the class page
// the log-in leads to).
//
// The printed first password lets anyone on the network log in, so the table
// is bounded so that a flood of log-ins from other addresses ends no
// teacher's session, and no session of a staff room or a whole school
// behind one router:
// - one class from one address holds a few tokens; one address holds one
//   for each of the meet's classes and a few tens more (a staff room of
//   every class's teacher, some with a second browser); past either, that
//   address's least recently used token of the kind lapses;
// - the whole table is bounded too; when it is full, a log-in takes a spare
//   token or is refused (the rule: webserver/README.md, "Sessions"). So a
//   class's only token at an address, a teacher's or each class's of a
//   staff room, never gives way to another address's log-in, however many
//   addresses flood; newcomers are refused only while the table holds no
//   spare token, and a flood's tokens it never uses lapse within minutes.
// Nothing here walks the whole table, so a log-in costs the same however
// many sessions there are. Shared by every thread that answers requests.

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
    // A token never used after its log-in lapses after this.
    static constexpr std::chrono::minutes unusedLimit{5};
    // Tokens of one class from one address at once (a teacher's browsers,
    // or a few teachers of the class behind one address).
    static constexpr std::size_t perClassAndAddress = 4;
    // Tokens of one address over all classes beyond one for each of the
    // meet's classes: second browsers, a teacher's second class.
    static constexpr std::size_t perAddressBeyondClasses = 32;
    // Tokens in all: far more than a school's teachers hold, a few MB
    // (bench_weblogin measures a token's memory).
    static constexpr std::size_t maxSessions = 65536;

    explicit SessionTable(Clock clock = {});
    ~SessionTable();
    SessionTable(const SessionTable &) = delete;
    SessionTable &operator=(const SessionTable &) = delete;

    // The number of classes the meet has (those that can log in): one
    // address may hold a token for each of them and perAddressBeyondClasses
    // more. 0 until set.
    void setClassCount(std::size_t classes);
    // What one address may hold now.
    std::size_t perAddress() const;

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
    // Those of them never used since their log-in (they lapse within
    // unusedLimit).
    std::size_t neverUsed() const;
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
    struct Holding;
    struct Session {
        const Token *token = nullptr;  // its key in the table
        Holding *holding = nullptr;    // its class at its address
        Time lastUse;  // its log-in's time until it is first used
        bool used = false;
        Session *prevUse = nullptr, *nextUse = nullptr;  // the whole table's
        Session *prevUnused = nullptr, *nextUnused = nullptr;
        Session *prevAtAddress = nullptr, *nextAtAddress = nullptr;
        Session *prevInHolding = nullptr, *nextInHolding = nullptr;
        Session *prevInClass = nullptr, *nextInClass = nullptr;
    };
    using UseOrder = Chain<Session, &Session::prevUse, &Session::nextUse>;
    using UnusedOrder = Chain<Session, &Session::prevUnused, &Session::nextUnused>;
    using AddressSessions = Chain<Session, &Session::prevAtAddress, &Session::nextAtAddress>;
    using HoldingSessions = Chain<Session, &Session::prevInHolding, &Session::nextInHolding>;
    using ClassSessions = Chain<Session, &Session::prevInClass, &Session::nextInClass>;
    struct Address {
        const std::string *client = nullptr;  // its key
        std::size_t count = 0;
        AddressSessions sessions;  // least recently used first
    };
    // One class's tokens at one address.
    struct HoldingKey {
        Address *address = nullptr;
        ClassId cls;
        bool operator==(const HoldingKey &) const = default;
    };
    struct HoldingHash {
        std::size_t operator()(const HoldingKey &k) const noexcept
        {
            return std::hash<const void *>()(k.address) ^
                   (static_cast<std::size_t>(k.cls.grade) * 0x9E3779B97F4A7C15ULL + static_cast<std::size_t>(k.cls.classNo));
        }
    };
    struct Holding {
        const HoldingKey *key = nullptr;
        std::size_t count = 0;
        HoldingSessions sessions;  // least recently used first
        Holding *prevInRank = nullptr, *nextInRank = nullptr;
    };
    using Rank = Chain<Holding, &Holding::prevInRank, &Holding::nextInRank>;

    Time now() const;
    // Lets the tokens idle past the limit, and those never used past theirs,
    // lapse, oldest first, up to the first one still alive.
    void dropLapsed(Time t);
    bool lapsed(const Session &s, Time t) const;
    // The token that gives way to a log-in of cls from client, or nothing
    // when none needs to; *refused when the log-in must be refused.
    Session *givesWay(const std::string &client, ClassId cls, bool *refused);
    void erase(Session *s);  // from every index
    void setCount(Holding *h, std::size_t count);

    Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<Token, Session, TokenHash> sessions_;
    std::unordered_map<std::string, Address> addresses_;
    std::unordered_map<HoldingKey, Holding, HoldingHash> holdings_;
    std::map<ClassId, ClassSessions> classes_;
    UseOrder useOrder_;  // least recently used first
    UnusedOrder unused_;  // those never used since their log-in, oldest first
    std::size_t unusedCount_ = 0;
    // Holdings by the number of tokens they hold, least recently active
    // first; top_ is the highest rank that is not empty.
    std::array<Rank, perClassAndAddress + 1> ranks_;
    std::size_t top_ = 0;
    std::size_t classCount_ = 0;
    std::size_t refused_ = 0;
    std::optional<Time> lastReport_;
};

}  // namespace kz::webserver
