#include "webserver/loginguard.h"

#include <algorithm>

namespace kz::webserver {

namespace {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// A pair's key holds a '|', an address's does not.
std::string pairKeyOf(const std::string &client, ClassId cls)
{
    return client + '|' + std::to_string(cls.grade) + ',' + std::to_string(cls.classNo);
}

std::chrono::seconds wholeSeconds(Duration d)
{
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(d));
}

// An allowance of wrong passwords kept as the time every one counted would be
// given back (one each refill): how long until it has one to give, zero when
// it has one now.
Duration allowanceWait(TimePoint due, TimePoint t, int allowance, std::chrono::seconds refill)
{
    return std::max(Duration::zero(), due - t - (allowance - 1) * Duration(refill));
}

// The allowance's due after one more wrong password.
TimePoint spend(TimePoint due, TimePoint t, std::chrono::seconds refill) { return std::max(due, t) + refill; }

}  // namespace

LoginGuard::LoginGuard(Clock clock) : clock_(std::move(clock)) {}

LoginGuard::Time LoginGuard::now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }

LoginGuard::Entries::iterator LoginGuard::entry(const std::string &key)
{
    const auto it = entries_.emplace(key, Entry{}).first;
    it->second.inLapseOrder = lapseOrder_.end();
    return it;
}

void LoginGuard::refile(Entries::iterator it, Time lapse)
{
    if (it->second.inLapseOrder != lapseOrder_.end())
        lapseOrder_.erase(it->second.inLapseOrder);
    it->second.inLapseOrder = lapseOrder_.emplace(lapse, it->first);
}

void LoginGuard::note(const News &news, Time t)
{
    News n = news;
    n.judged = judged_;
    n.refused = refused_;
    if (lastNews_)
        n.over = std::chrono::floor<std::chrono::minutes>(t - *lastNews_);
    // Nobody taking them (the guard alone) keeps only the latest few.
    if (news_.size() >= 8)
        news_.erase(news_.begin());
    news_.push_back(std::move(n));
    lastNews_ = t;
    judged_ = 0;
    refused_ = 0;
}

LoginGuard::Verdict LoginGuard::refusal(const std::string &pairKey, const std::string &client, Time t, Look &look)
{
    while (!lapseOrder_.empty() && lapseOrder_.begin()->first <= t) {
        entries_.erase(lapseOrder_.begin()->second);
        lapseOrder_.erase(lapseOrder_.begin());
    }
    // Room again once a sixteenth is free: a table just at the edge does
    // not say so at every try.
    if (overflowing_ && entries_.size() + maxEntries / 16 <= maxEntries) {
        overflowing_ = false;
        if (toldFull_)
            note({News::Room, 0, 0, {}, {}}, t);
        toldFull_ = false;
    }
    look.pair = entries_.find(pairKey);
    look.address = entries_.find(client);
    look.outside = look.address == entries_.end() && entries_.size() >= maxEntries;
    if (look.outside && !overflowing_) {
        overflowing_ = true;
        if (!lastNews_ || t - *lastNews_ >= newsGap) {
            News n{News::Full, 0, 0, {}, {}};
            n.first = client;
            note(n, t);
            toldFull_ = true;
        }
    } else if (overflowing_ && t - *lastNews_ >= newsGap && judged_ + refused_ > 0) {
        note({News::StillFull, 0, 0, {}, {}}, t);
        toldFull_ = true;
    }

    const Duration pairWait =
        look.pair == entries_.end() ? Duration::zero() : std::max(Duration::zero(), look.pair->second.lockedUntil - t);
    const Duration addressWait = look.address == entries_.end()
                                     ? Duration::zero()
                                     : allowanceWait(look.address->second.due, t, addressAllowance, addressRefill);
    const Duration sharedWait =
        look.outside ? allowanceWait(sharedDue_, t, sharedAllowance, sharedRefill) : Duration::zero();
    const Duration longest = std::max({pairWait, addressWait, sharedWait});
    if (longest <= Duration::zero())
        return {};
    Verdict v;
    v.wait = wholeSeconds(longest);
    if (pairWait < longest) {
        v.full = sharedWait == longest;
        // The class has no wrong password from the address (or its last try
        // was right): the others' tries are why.
        v.othersTries = !v.full && look.pair == entries_.end();
    }
    refused_ += look.outside;
    return v;
}

LoginGuard::Verdict LoginGuard::check(const std::string &client, ClassId cls)
{
    const Time t = now();
    std::lock_guard lock(mutex_);
    Look look;
    return refusal(pairKeyOf(client, cls), client, t, look);
}

LoginGuard::Verdict LoginGuard::settle(const std::string &client, ClassId cls, bool right)
{
    const Time t = now();
    const std::string pairKey = pairKeyOf(client, cls);
    std::lock_guard lock(mutex_);
    Look look;
    if (Verdict v = refusal(pairKey, client, t, look); v.wait.count() > 0)
        return v;
    judged_ += look.outside;
    if (right) {
        // The class starts afresh for the address; the address's own count
        // stays, or one known password would buy endless tries at the others.
        if (look.pair != entries_.end()) {
            lapseOrder_.erase(look.pair->second.inLapseOrder);
            entries_.erase(look.pair);
        }
        return {true};
    }
    Verdict v;
    // The address's count first: it is what bounds the guessing, the
    // class's is the finer one that a full table may go without.
    if (look.address == entries_.end() && !look.outside)
        look.address = entry(client);
    Duration addressWait = Duration::zero();
    if (look.address != entries_.end()) {
        Entry &a = look.address->second;
        a.due = spend(a.due, t, addressRefill);
        refile(look.address, a.due);
        addressWait = allowanceWait(a.due, t, addressAllowance, addressRefill);
        v.addressLockStarted = addressWait > Duration::zero();
    } else {
        sharedDue_ = spend(sharedDue_, t, sharedRefill);
    }
    if (look.pair == entries_.end() && entries_.size() < maxEntries)
        look.pair = entry(pairKey);
    std::chrono::seconds pairLock{0};
    if (look.pair != entries_.end())
        pairLock = countFailure(look.pair, t);
    v.lockStarted = pairLock.count() > 0;
    if (v.addressLockStarted)
        v.wait = std::max(pairLock, wholeSeconds(addressWait));
    else
        v.wait = pairLock;
    return v;
}

std::chrono::seconds LoginGuard::countFailure(Entries::iterator it, Time t)
{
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
    refile(it, std::max(e.lastFailure + forgetAfter, e.lockedUntil));
    return length;
}

std::size_t LoginGuard::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::vector<LoginGuard::News> LoginGuard::takeNews()
{
    std::lock_guard lock(mutex_);
    std::vector<News> out;
    out.swap(news_);
    return out;
}

}  // namespace kz::webserver
