#include "webserver/sessions.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kz::webserver {

SessionTable::SessionTable(Clock clock) : clock_(std::move(clock)) {}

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

void SessionTable::erase(Entries::iterator it)
{
    useOrder_.erase(it->second.inUseOrder);
    if (const auto h = held_.find(it->second.holder); h != held_.end()) {
        auto &tokens = h->second;
        tokens.erase(std::remove(tokens.begin(), tokens.end(), it->first), tokens.end());
        if (tokens.empty())
            held_.erase(h);
    }
    entries_.erase(it);
}

void SessionTable::dropLapsed(Time t)
{
    while (!useOrder_.empty()) {
        const auto it = entries_.find(useOrder_.front());
        if (t - it->second.lastUse <= idleLimit)
            break;
        erase(it);
    }
}

std::string SessionTable::add(const std::string &client, ClassId cls)
{
    // The system's cryptographic source: a token cannot be guessed from
    // others seen before.
    std::string token;
    static const char hex[] = "0123456789abcdef";
    const auto t = now();
    std::lock_guard lock(mutex_);
    dropLapsed(t);
    Holder holder{cls, client};
    if (const auto h = held_.find(holder); h != held_.end() && h->second.size() >= perClassAndAddress)
        erase(entries_.find(h->second.front()));
    if (entries_.size() >= maxSessions)
        erase(entries_.find(useOrder_.front()));
    do {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        token.clear();
        for (quint32 w : words)
            for (int i = 0; i < 8; ++i, w >>= 4)
                token += hex[w & 15];
    } while (entries_.count(token));
    useOrder_.push_back(token);
    held_[holder].push_back(token);
    entries_.emplace(token, Entry{std::move(holder), t, std::prev(useOrder_.end())});
    return token;
}

std::optional<ClassId> SessionTable::find(const std::string &token, const std::string &client)
{
    const auto t = now();
    std::lock_guard lock(mutex_);
    dropLapsed(t);
    const auto it = entries_.find(token);
    if (it == entries_.end())
        return std::nullopt;
    Entry &e = it->second;
    // dropLapsed stops at the first live token, and a lapsed one can sit
    // behind it: the clock is read before the lock is taken, so a use read
    // earlier can be filed later.
    if (t - e.lastUse > idleLimit) {
        erase(it);
        return std::nullopt;
    }
    if (e.holder.client != client)
        return std::nullopt;
    e.lastUse = t;
    useOrder_.splice(useOrder_.end(), useOrder_, e.inUseOrder);
    return e.holder.cls;
}

void SessionTable::remove(const std::string &token)
{
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(token); it != entries_.end())
        erase(it);
}

void SessionTable::removeClass(ClassId cls)
{
    std::lock_guard lock(mutex_);
    // The class's holders sit together in the ordered index.
    for (auto h = held_.lower_bound(Holder{cls, std::string()}); h != held_.end() && h->first.cls == cls;) {
        const std::vector<std::string> tokens = h->second;
        ++h;  // erasing the holder's last token drops it from the index
        for (const std::string &token : tokens)
            erase(entries_.find(token));
    }
}

std::size_t SessionTable::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kz::webserver
