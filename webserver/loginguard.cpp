#include "webserver/loginguard.h"

#include <algorithm>

namespace kz::webserver {

namespace {

std::string keyOf(const std::string &client, ClassId cls)
{
    return client + '|' + std::to_string(cls.grade) + ',' + std::to_string(cls.classNo);
}

std::chrono::seconds wholeSeconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::ceil<std::chrono::seconds>(d);
}

}  // namespace

LoginGuard::LoginGuard(Clock clock) : clock_(std::move(clock)) {}

LoginGuard::Time LoginGuard::now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }

std::chrono::seconds LoginGuard::waitFor(const std::string &client, ClassId cls)
{
    const Time t = now();
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(keyOf(client, cls));
    if (it == entries_.end() || it->second.lockedUntil <= t)
        return std::chrono::seconds(0);
    return wholeSeconds(it->second.lockedUntil - t);
}

std::chrono::seconds LoginGuard::failed(const std::string &client, ClassId cls)
{
    const Time t = now();
    std::lock_guard lock(mutex_);
    return countFailure(keyOf(client, cls), t);
}

LoginGuard::Verdict LoginGuard::settle(const std::string &client, ClassId cls, bool right)
{
    const Time t = now();
    const std::string key = keyOf(client, cls);
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(key); it != entries_.end() && it->second.lockedUntil > t)
        return {false, wholeSeconds(it->second.lockedUntil - t), false};
    if (right) {
        entries_.erase(key);
        return {true, std::chrono::seconds(0), false};
    }
    const auto lockLength = countFailure(key, t);
    return {false, lockLength, lockLength.count() > 0};
}

std::chrono::seconds LoginGuard::countFailure(const std::string &key, Time t)
{
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        makeRoom(t);
        it = entries_.emplace(key, Entry{}).first;
    } else if (t - it->second.lastFailure > forgetAfter && it->second.lockedUntil <= t) {
        it->second = Entry{};
    }
    Entry &e = it->second;
    e.lastFailure = t;
    ++e.failures;
    // The first lock after a few tries; once locked, every wrong password.
    if (e.failures < (e.locks == 0 ? failuresBeforeLock : 1))
        return std::chrono::seconds(0);
    auto length = firstLock;
    for (int i = 0; i < e.locks && length < longestLock; ++i)
        length *= 2;
    length = std::min(length, longestLock);
    ++e.locks;
    e.failures = 0;
    e.lockedUntil = t + length;
    return length;
}

void LoginGuard::succeeded(const std::string &client, ClassId cls)
{
    std::lock_guard lock(mutex_);
    entries_.erase(keyOf(client, cls));
}

std::size_t LoginGuard::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void LoginGuard::makeRoom(Time t)
{
    if (entries_.size() < maxEntries)
        return;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = t - it->second.lastFailure > forgetAfter && it->second.lockedUntil <= t ? entries_.erase(it)
                                                                                      : std::next(it);
    if (entries_.size() < maxEntries)
        return;
    // Full of recent guesses: the one that says least goes, an unlocked
    // entry with the oldest failure, else the lock that ends first.
    const auto weaker = [t](const Entry &a, const Entry &b) {
        const bool aLocked = a.lockedUntil > t;
        const bool bLocked = b.lockedUntil > t;
        if (aLocked != bLocked)
            return !aLocked;
        return aLocked ? a.lockedUntil < b.lockedUntil : a.lastFailure < b.lastFailure;
    };
    const auto victim = std::min_element(entries_.begin(), entries_.end(),
                                         [&](const auto &a, const auto &b) { return weaker(a.second, b.second); });
    entries_.erase(victim);
}

}  // namespace kz::webserver
