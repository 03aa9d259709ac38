#pragma once
// Wrong class passwords, counted by client address and class, and by client
// address alone. After a few in a row the address may not log in as that
// class for a while, and each wrong password after that locks it again for
// twice as long: a four-digit password can no longer be tried through in
// minutes. The address's own count bounds guessing across classes: it may
// hold several wrong passwords at once (teachers of a staff room behind one
// router each mistyping once work on), and gets one back every quarter of an
// hour; with none left it waits for the next. Other addresses are not
// touched, and nothing they do shortens a lock or resets a count. Answered at
// once (no thread waits out a lock). The table is bounded: an entry goes only
// once it would start afresh anyway; while the table is full, the addresses
// it does not hold share one small allowance of wrong passwords, so a
// teacher's right password gets in soon and guessing stays bounded. Shared by
// every thread that answers requests.

#include "webserver/sessions.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kz::webserver {

class LoginGuard {
public:
    using Clock = SessionTable::Clock;
    static constexpr int failuresBeforeLock = 5;
    static constexpr std::chrono::seconds firstLock{60};
    static constexpr std::chrono::seconds longestLock{15 * 60};
    // A class's entry quiet this long (and not locked) starts afresh.
    static constexpr std::chrono::hours forgetAfter{1};
    // An address's wrong passwords at once, over every class, and how soon
    // it gets one back: at most addressAllowance + 4 looked at in its first
    // hour, 4 an hour after.
    static constexpr int addressAllowance = 10;
    static constexpr std::chrono::seconds addressRefill{15 * 60};
    static constexpr std::size_t maxEntries = 4096;
    // The allowance the addresses a full table does not hold share.
    static constexpr int sharedAllowance = 10;
    static constexpr std::chrono::seconds sharedRefill{60};
    // A full table's news for the log at most this often.
    static constexpr std::chrono::minutes newsGap{10};

    explicit LoginGuard(Clock clock = {});

    // A try's outcome. Refused: wait says how long still, and why.
    struct Verdict {
        bool in = false;                  // the right password, not refused
        std::chrono::seconds wait{0};     // refused: how long still
        bool full = false;                // refused: the shared allowance of a full table is used up
        bool othersTries = false;         // refused: the address's count, with no wrong try at this class
        bool lockStarted = false;         // this try locked the address out of the class
        bool addressLockStarted = false;  // this try used up the address's allowance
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

    // What the log should hear of a full table: it filled, it is still full
    // (at most every newsGap), it has room again. Counts are of the tries of
    // addresses it did not hold, since the last news.
    struct News {
        enum Kind { Full, StillFull, Room } kind = Full;
        int judged = 0;                // looked at under the shared allowance
        int refused = 0;               // refused for it
        std::chrono::minutes over{0};  // what the counts cover
        std::string first;             // Full: the first address it did not hold
    };
    // The news not yet handed out, oldest first.
    std::vector<News> takeNews();

private:
    using Time = std::chrono::steady_clock::time_point;
    // A class's entry uses failures to lockedUntil, an address's due.
    struct Entry {
        int failures = 0;  // since the last lock or the start
        int locks = 0;     // locks so far
        Time lastFailure;
        Time lockedUntil;
        // When every wrong password counted would be given back.
        Time due;
        std::multimap<Time, std::string>::iterator inLapseOrder;
    };
    using Entries = std::unordered_map<std::string, Entry>;
    // Under mutex_: the tries of the one asking, as refusal() found them.
    struct Look {
        Entries::iterator pair;
        Entries::iterator address;
        bool outside = false;  // the address has no entry and the table no room for one
    };
    Time now() const;
    // Under mutex_: drops the entries that would start afresh now, notes the
    // table's news; the refusal the try gets before its password is looked
    // at, if any.
    Verdict refusal(const std::string &pairKey, const std::string &client, Time t, Look &look);
    // Under mutex_: counts a wrong password at a class; the lock it starts, zero when none.
    std::chrono::seconds countFailure(Entries::iterator it, Time t);
    Entries::iterator entry(const std::string &key);
    void refile(Entries::iterator it, Time lapse);
    void note(const News &news, Time t);

    Clock clock_;
    mutable std::mutex mutex_;
    Entries entries_;
    // Every entry by the time it would start afresh, earliest first.
    std::multimap<Time, std::string> lapseOrder_;
    // The shared allowance of a full table, as an address's due.
    Time sharedDue_;
    // A full table's news.
    bool overflowing_ = false;  // since a try found no room
    bool toldFull_ = false;     // the log has heard of this time full (a Room line is due)
    std::optional<Time> lastNews_;
    int judged_ = 0;
    int refused_ = 0;
    std::vector<News> news_;
};

}  // namespace kz::webserver
