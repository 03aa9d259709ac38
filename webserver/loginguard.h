#pragma once
// Wrong class passwords, counted by client address and class. After a few in
// a row the address may not log in as that class for a while, and each wrong
// password after that locks it again for twice as long: a four-digit
// password can no longer be tried through in minutes. Other addresses, and
// other classes from the same address, are not touched. Answered at once (no
// thread waits out a lock); the table is bounded, so many addresses cannot
// make it grow without end. Shared by every connection thread.

#include "webserver/sessions.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kz::webserver {

class LoginGuard {
public:
    using Clock = SessionTable::Clock;
    static constexpr int failuresBeforeLock = 5;
    static constexpr std::chrono::seconds firstLock{60};
    static constexpr std::chrono::seconds longestLock{15 * 60};
    // An address and class quiet this long (and not locked) start afresh.
    static constexpr std::chrono::hours forgetAfter{1};
    static constexpr std::size_t maxEntries = 4096;

    explicit LoginGuard(Clock clock = {});

    // How long the address must still wait before it may try the class's
    // password again; zero when it may now.
    std::chrono::seconds waitFor(const std::string &client, ClassId cls);
    // A wrong password: the lock it starts, zero when none.
    std::chrono::seconds failed(const std::string &client, ClassId cls);
    // A try's outcome, decided under one lock: tries sent at once are counted
    // one after another, and once one of them locks the address the others
    // are refused, the right password among them.
    struct Verdict {
        bool in = false;                  // the right password, not locked
        std::chrono::seconds wait{0};     // locked: how long still
        bool lockStarted = false;         // this try started the lock
    };
    Verdict settle(const std::string &client, ClassId cls, bool right);
    // The right password: the address starts afresh for the class.
    void succeeded(const std::string &client, ClassId cls);
    std::size_t size() const;

private:
    using Time = std::chrono::steady_clock::time_point;
    struct Entry {
        int failures = 0;  // since the last lock or the start
        int locks = 0;     // locks so far
        Time lastFailure;
        Time lockedUntil;
    };
    Time now() const;
    void makeRoom(Time t);
    std::chrono::seconds countFailure(const std::string &key, Time t);  // under mutex_

    Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace kz::webserver
