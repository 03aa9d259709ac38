#pragma once
// Wrong class passwords, counted by client address and class, and by client
// address alone. After a few in a row the address may not log in as that
// class for a while, and each wrong password after that locks it again for
// twice as long: a four-digit password can no longer be tried through in
// minutes. The address's own count follows the same rule over every class,
// so guessing across many classes is slowed as guessing one is. Other
// addresses are not touched, and nothing they do shortens a lock or resets a
// count. Answered at once (no thread waits out a lock). The table is bounded:
// an entry goes only once it would start afresh anyway; while the table is
// full of recent guesses, tries that would need a new entry are refused for
// a while. Shared by every connection thread.

#include "webserver/sessions.h"

#include <chrono>
#include <cstddef>
#include <map>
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
    // An entry quiet this long (and not locked) starts afresh.
    static constexpr std::chrono::hours forgetAfter{1};
    static constexpr std::size_t maxEntries = 4096;

    explicit LoginGuard(Clock clock = {});

    // A try's outcome. Refused: wait says how long still, and full whether
    // it is the table's room, not a lock, that refuses it.
    struct Verdict {
        bool in = false;                  // the right password, not refused
        std::chrono::seconds wait{0};     // refused: how long still
        bool full = false;                // refused: no room for the address or its class
        bool lockStarted = false;         // this try locked the address out of the class
        bool addressLockStarted = false;  // this try locked the address out of every class
        bool fullStarted = false;         // the first refusal for room since the table last had some
    };
    // Whether the address may try the class's password now: a refusal
    // (wait above zero) or nothing to say.
    Verdict check(const std::string &client, ClassId cls);
    // A try's outcome, decided under one lock: tries sent at once are counted
    // one after another, and once one of them locks the address the others
    // are refused, the right password among them. A refused try is not told
    // whether it was right.
    Verdict settle(const std::string &client, ClassId cls, bool right);
    std::size_t size() const;

private:
    using Time = std::chrono::steady_clock::time_point;
    struct Entry {
        int failures = 0;  // since the last lock or the start
        int locks = 0;     // locks so far
        Time lastFailure;
        Time lockedUntil;
        std::multimap<Time, std::string>::iterator inLapseOrder;
    };
    using Entries = std::unordered_map<std::string, Entry>;
    Time now() const;
    // Under mutex_: drops the entries that would start afresh now; the
    // refusal the try gets before its password is looked at, if any.
    Verdict refusal(const std::string &pairKey, const std::string &addressKey, Time t);
    // Under mutex_: counts a wrong password; the lock it starts, zero when none.
    std::chrono::seconds countFailure(const std::string &key, Time t);
    static Time lapse(const Entry &e);

    Clock clock_;
    mutable std::mutex mutex_;
    Entries entries_;
    // Every entry by the time it would start afresh, earliest first.
    std::multimap<Time, std::string> lapseOrder_;
    bool refusingForRoom_ = false;
};

}  // namespace kz::webserver
