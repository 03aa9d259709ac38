#include "webserver/loginguard.h"

#include <algorithm>

namespace kz::webserver {

namespace {

// A pair's key holds a '|', an address's does not.
std::string pairKeyOf(const std::string &client, ClassId cls)
{
    return client + '|' + std::to_string(cls.grade) + ',' + std::to_string(cls.classNo);
}

std::chrono::seconds wholeSeconds(std::chrono::steady_clock::duration d)
{
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(d));
}

}  // namespace

LoginGuard::LoginGuard(Clock clock) : clock_(std::move(clock)) {}

LoginGuard::Time LoginGuard::now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }

LoginGuard::Time LoginGuard::lapse(const Entry &e) { return std::max(e.lastFailure + forgetAfter, e.lockedUntil); }

LoginGuard::Verdict LoginGuard::refusal(const std::string &pairKey, const std::string &addressKey, Time t)
{
    while (!lapseOrder_.empty() && lapseOrder_.begin()->first <= t) {
        entries_.erase(lapseOrder_.begin()->second);
        lapseOrder_.erase(lapseOrder_.begin());
    }
    const auto pair = entries_.find(pairKey);
    const auto address = entries_.find(addressKey);
    Time until = t;
    for (const auto &it : {pair, address})
        if (it != entries_.end())
            until = std::max(until, it->second.lockedUntil);
    if (until > t)
        return {false, wholeSeconds(until - t)};
    const std::size_t needed = (pair == entries_.end()) + (address == entries_.end());
    if (entries_.size() + needed > maxEntries) {
        // Room comes only as old entries start afresh by themselves.
        Verdict v{false, wholeSeconds(lapseOrder_.begin()->first - t), true};
        v.fullStarted = !refusingForRoom_;
        refusingForRoom_ = true;
        return v;
    }
    if (entries_.size() + 2 <= maxEntries)
        refusingForRoom_ = false;
    return {};
}

LoginGuard::Verdict LoginGuard::check(const std::string &client, ClassId cls)
{
    const Time t = now();
    std::lock_guard lock(mutex_);
    return refusal(pairKeyOf(client, cls), client, t);
}

LoginGuard::Verdict LoginGuard::settle(const std::string &client, ClassId cls, bool right)
{
    const Time t = now();
    const std::string pairKey = pairKeyOf(client, cls);
    std::lock_guard lock(mutex_);
    if (Verdict v = refusal(pairKey, client, t); v.wait.count() > 0)
        return v;
    if (right) {
        // The class starts afresh for the address; the address's own count
        // stays, or one known password would buy endless tries at the others.
        if (const auto it = entries_.find(pairKey); it != entries_.end()) {
            lapseOrder_.erase(it->second.inLapseOrder);
            entries_.erase(it);
        }
        return {true};
    }
    Verdict v;
    const auto pairLock = countFailure(pairKey, t);
    const auto addressLock = countFailure(client, t);
    v.lockStarted = pairLock.count() > 0;
    v.addressLockStarted = addressLock.count() > 0;
    v.wait = std::max(pairLock, addressLock);
    return v;
}

std::chrono::seconds LoginGuard::countFailure(const std::string &key, Time t)
{
    auto it = entries_.find(key);
    if (it == entries_.end())
        it = entries_.emplace(key, Entry{}).first;  // refusal() saw to the room
    else
        lapseOrder_.erase(it->second.inLapseOrder);
    Entry &e = it->second;
    e.lastFailure = t;
    ++e.failures;
    std::chrono::seconds length{0};
    // The first lock after a few tries; once locked, every wrong password.
    if (e.failures >= (e.locks == 0 ? failuresBeforeLock : 1)) {
        length = firstLock;
        for (int i = 0; i < e.locks && length < longestLock; ++i)
            length *= 2;
        length = std::min(length, longestLock);
        ++e.locks;
        e.failures = 0;
        e.lockedUntil = t + length;
    }
    e.inLapseOrder = lapseOrder_.emplace(lapse(e), key);
    return length;
}

std::size_t LoginGuard::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kz::webserver
