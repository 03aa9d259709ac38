#pragma once
// The log-in table: each accepted class log-in gets a random, unguessable
// token (the browser's session cookie) that stands for the client address,
// grade and class it was given to. A token counts only from that address and
// lapses after a long idle time. One class holds only a few tokens from one
// address: a new log-in lets the oldest of them lapse. The whole table is
// bounded too: at its size, a new log-in lets the least recently used token
// lapse, so memory stays bounded whatever the number of addresses. Nothing
// here walks the whole table, so a log-in costs the same however many
// sessions there are.
// Shared by every connection thread.

#include <QString>

#include <chrono>
#include <compare>
#include <cstddef>
#include <vector>
#include <functional>
#include <list>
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
    // Tokens in all: far more than a school's teachers hold, a few tens of
    // MB at most (bench_weblogin measures a token's memory).
    static constexpr std::size_t maxSessions = 65536;

    explicit SessionTable(Clock clock = {});

    // Records a log-in; returns its new token.
    std::string add(const std::string &client, ClassId cls);
    // The class of a token used from client, or nothing (unknown, another
    // address, lapsed). A use keeps the token alive.
    std::optional<ClassId> find(const std::string &token, const std::string &client);
    // Forgets one token, or every token of a class.
    void remove(const std::string &token);
    void removeClass(ClassId cls);
    std::size_t size() const;

    // Whether a cookie value has the form of a token (32 lower-case hex digits).
    static bool looksLikeToken(const std::string &value);

private:
    using Time = std::chrono::steady_clock::time_point;
    // A class and the address its tokens were given to.
    struct Holder {
        ClassId cls;
        std::string client;
        auto operator<=>(const Holder &) const = default;
    };
    struct Entry {
        Holder holder;
        Time lastUse;
        std::list<std::string>::iterator inUseOrder;
    };
    using Entries = std::unordered_map<std::string, Entry>;

    Time now() const;
    // Lets the tokens idle past the limit lapse, least recently used first,
    // up to the first one still alive.
    void dropLapsed(Time t);
    void erase(Entries::iterator it);  // from every index

    Clock clock_;
    mutable std::mutex mutex_;
    Entries entries_;
    std::list<std::string> useOrder_;                 // tokens, least recently used first
    // A holder's tokens, oldest log-in first (a few: a vector takes least room).
    std::map<Holder, std::vector<std::string>> held_;
};

}  // namespace kz::webserver
