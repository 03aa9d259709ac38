/*
 * Keeps the log-in tokens in a table guarded by one mutex. A session sits in sessions_ under its
 * token and is at the same time threaded through chains by last use, by address, by class and by
 * holding (one class at one address), with one more chain while it is unused. These chains run
 * from oldest to newest use, so the token to drop is found at the front without a search. The
 * private helpers that change the table take no lock themselves and rely on the caller holding
 * mutex_.
 */
#include "webserver/sessions.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace kz::webserver {

SessionTable::SessionTable(Clock clock) : clock_(std::move(clock)) {}

SessionTable::~SessionTable() = default;

SessionTable::Time SessionTable::now() const { return clock_ ? clock_() : std::chrono::steady_clock::now(); }

bool SessionTable::looksLikeToken(const std::string &value)
{
    if (value.size() != 32)
        return false;
    for (const char c : value)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<SessionTable::Token> SessionTable::parse(const std::string &text)
{
    if (!looksLikeToken(text))
        return std::nullopt;
    Token t;
    // The first 16 digits shift into high and the rest into low, four bits at a time; 'a' gives 10
    // and 'f' gives 15. looksLikeToken has already ruled out other characters, so the subtraction
    // stays within 0 to 15.
    for (std::size_t i = 0; i < 32; ++i) {
        const char c = text[i];
        std::uint64_t &half = i < 16 ? t.high : t.low;
        half = half << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return t;
}

std::string SessionTable::text(const Token &t)
{
    static const char hex[] = "0123456789abcdef";
    std::string out(32, '0');
    // Fills both halves from their last digit backwards: i = 0 writes the lowest four bits to
    // positions 15 and 31. Leading zeros stay, so the text has 32 digits and parse accepts it
    // again.
    for (std::size_t i = 0; i < 16; ++i) {
        out[15 - i] = hex[(t.high >> (4 * i)) & 15];
        out[31 - i] = hex[(t.low >> (4 * i)) & 15];
    }
    return out;
}

void SessionTable::setClassCount(std::size_t classes)
{
    std::lock_guard lock(mutex_);
    classCount_ = classes;
}

std::size_t SessionTable::perAddress() const
{
    std::lock_guard lock(mutex_);
    return classCount_ + perAddressBeyondClasses;
}

// Moves a holding to the rank of its new count; at 0 it is left in no rank, ready to be erased.
// When the only holding drops from 3 to 2, rank 3 empties and the loop brings top_ down to 2.
void SessionTable::setCount(Holding *h, std::size_t count)
{
    if (h->count > 0)
        ranks_[h->count].unlink(h);
    h->count = count;
    if (count > 0) {
        ranks_[count].pushBack(h);
        top_ = std::max(top_, count);
    }
    while (top_ > 0 && ranks_[top_].empty())
        --top_;
}

// Takes the session out of each index, dropping its class chain, holding or address once that is
// empty. The key is copied first because the holding may be destroyed before its address is
// needed. The sessions_ entry goes last, since s points into it and is dangling afterwards.
void SessionTable::erase(Session *s)
{
    useOrder_.unlink(s);
    if (!s->used) {
        unused_.unlink(s);
        --unusedCount_;
    }
    Holding *h = s->holding;
    const HoldingKey key = *h->key;
    const auto c = classes_.find(key.cls);
    c->second.unlink(s);
    if (c->second.empty())
        classes_.erase(c);
    h->sessions.unlink(s);
    setCount(h, h->count - 1);
    if (h->count == 0)
        holdings_.erase(holdings_.find(key));
    Address *a = key.address;
    a->sessions.unlink(s);
    if (--a->count == 0)
        addresses_.erase(addresses_.find(*a->client));
    sessions_.erase(sessions_.find(*s->token));
}

bool SessionTable::lapsed(const Session &s, Time t) const
{
    return t - s.lastUse > (s.used ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(idleLimit)
                                   : std::chrono::duration_cast<std::chrono::steady_clock::duration>(unusedLimit));
}

void SessionTable::dropLapsed(Time t)
{
    // Each erase unlinks the head, so the loop moves on to the next oldest. Unused tokens need
    // their own chain because their shorter limit can pass while older, used ones ahead of them in
    // useOrder_ are still alive.
    while (useOrder_.first && t - useOrder_.first->lastUse > idleLimit)
        erase(useOrder_.first);
    while (unused_.first && t - unused_.first->lastUse > unusedLimit)
        erase(unused_.first);
}

// Checks the limit per class and address, then the limit per address, then the table's size. In a
// full table a newcomer holding 0 takes a token from a holding of 2 or more; if the highest count
// is 1, the log-in is refused.
SessionTable::Session *SessionTable::givesWay(const std::string &client, ClassId cls, bool *refused)
{
    *refused = false;
    const auto found = addresses_.find(client);
    Address *own = found == addresses_.end() ? nullptr : &found->second;
    Holding *mine = nullptr;
    if (own) {
        if (const auto h = holdings_.find({own, cls}); h != holdings_.end())
            mine = &h->second;
    }
    const std::size_t held = mine ? mine->count : 0;
    if (held >= perClassAndAddress)
        return mine->sessions.first;
    if (own && own->count >= classCount_ + perAddressBeyondClasses)
        return own->sessions.first;
    if (sessions_.size() < maxSessions)
        return nullptr;
    // Full: a spare token of the class and address holding the most gives
    // way when they would still hold as many as the newcomer's after; else
    // the newcomer's own class at its address. Two holdings one apart never
    // take turns at each other's tokens, and a holding of one (a teacher's
    // only session) gives none to anyone else.
    if (top_ >= held + 2)
        return ranks_[top_].first->sessions.first;
    // With held 1 and top_ 2 no holding is two ahead, so the class replaces its own oldest token
    // here.
    if (mine)
        return mine->sessions.first;
    *refused = true;
    return nullptr;
}

std::string SessionTable::add(const std::string &client, ClassId cls)
{
    const auto t = now();
    std::lock_guard lock(mutex_);
    dropLapsed(t);
    bool refused = false;
    if (Session *s = givesWay(client, cls, &refused))
        erase(s);
    // The refusal is only counted; takeRefused hands the number on later.
    if (refused) {
        ++refused_;
        return {};
    }
    // The system's cryptographic source: a token cannot be guessed from
    // others seen before.
    Token token;
    do {
        quint64 words[2];
        QRandomGenerator::system()->fillRange(words);
        token = {words[0], words[1]};
    } while (sessions_.count(token));
    // The address and holding are looked up afresh because the erase above may have removed them.
    // The pointers kept to keys and values stay good when the maps grow: unordered_map moves no
    // element on a rehash.
    const auto [it, made] = sessions_.try_emplace(token);
    Session &s = it->second;
    s.token = &it->first;
    s.lastUse = t;
    const auto [at, fresh] = addresses_.try_emplace(client);
    Address &a = at->second;
    if (fresh)
        a.client = &at->first;
    const auto [hit, newHolding] = holdings_.try_emplace(HoldingKey{&a, cls});
    Holding &h = hit->second;
    if (newHolding)
        h.key = &hit->first;
    s.holding = &h;
    useOrder_.pushBack(&s);
    unused_.pushBack(&s);
    ++unusedCount_;
    a.sessions.pushBack(&s);
    ++a.count;
    h.sessions.pushBack(&s);
    setCount(&h, h.count + 1);
    classes_[cls].pushBack(&s);
    return text(token);
}

std::optional<ClassId> SessionTable::find(const std::string &tokenText, const std::string &client)
{
    const auto token = parse(tokenText);
    if (!token)
        return std::nullopt;
    const auto t = now();
    std::lock_guard lock(mutex_);
    dropLapsed(t);
    const auto it = sessions_.find(*token);
    if (it == sessions_.end())
        return std::nullopt;
    Session &s = it->second;
    // dropLapsed stops at the first live token, and a lapsed one can sit
    // behind it: the clock is read before the lock is taken, so a use read
    // earlier can be filed later.
    if (lapsed(s, t)) {
        erase(&s);
        return std::nullopt;
    }
    Holding *h = s.holding;
    Address *a = h->key->address;
    // A token sent from another address is neither refreshed nor erased, so its owner's session
    // goes on as before.
    if (*a->client != client)
        return std::nullopt;
    s.lastUse = t;
    if (!s.used) {
        s.used = true;
        unused_.unlink(&s);
        --unusedCount_;
    }
    // A use moves the session to the back of its chains, and its holding to the back of its rank,
    // so that what has been idle longest gives way first.
    useOrder_.toBack(&s);
    a->sessions.toBack(&s);
    h->sessions.toBack(&s);
    ranks_[h->count].toBack(h);
    return h->key->cls;
}

void SessionTable::remove(const std::string &tokenText)
{
    const auto token = parse(tokenText);
    if (!token)
        return;
    std::lock_guard lock(mutex_);
    if (const auto it = sessions_.find(*token); it != sessions_.end())
        erase(&it->second);
}

void SessionTable::removeClass(ClassId cls)
{
    std::lock_guard lock(mutex_);
    const auto c = classes_.find(cls);
    if (c == classes_.end())
        return;
    // Erasing the class's last token drops its chain: stop before that.
    while (c->second.first != c->second.last)
        erase(c->second.first);
    erase(c->second.first);
}

std::size_t SessionTable::size() const
{
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

std::size_t SessionTable::neverUsed() const
{
    std::lock_guard lock(mutex_);
    return unusedCount_;
}

// Returns the refusals gathered so far and starts again from 0. Within the gap it returns 0 but
// keeps the count: 5 refusals 20 seconds after a report come out with the first call a minute or
// more after that report.
std::size_t SessionTable::takeRefused()
{
    const auto t = now();
    std::lock_guard lock(mutex_);
    if (refused_ == 0 || (lastReport_ && t - *lastReport_ < refusalReportGap))
        return 0;
    lastReport_ = t;
    return std::exchange(refused_, 0);
}

}  // namespace kz::webserver
