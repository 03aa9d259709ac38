#pragma once
// The log-in table: each accepted class log-in gets a random, unguessable
// token (the browser's session cookie) that stands for the client address,
// grade and class it was given to. A token counts only from that address and
// lapses after a long idle time. Shared by every connection thread.

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kz::webserver {

struct ClassId {
    int grade = 0;
    int classNo = 0;
};

class SessionTable {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::hours idleLimit{8};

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
    struct Entry {
        std::string client;
        ClassId cls;
        std::chrono::steady_clock::time_point lastUse;
    };
    std::chrono::steady_clock::time_point now() const;
    void dropLapsed(std::chrono::steady_clock::time_point t);

    Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace kz::webserver
