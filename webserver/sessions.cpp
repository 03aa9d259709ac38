#include "webserver/sessions.h"

#include <QRandomGenerator>

#include <vector>

namespace kz::webserver {

SessionTable::SessionTable(Clock clock) : clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point SessionTable::now() const
{
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

bool SessionTable::looksLikeToken(const std::string &value)
{
    if (value.size() != 32)
        return false;
    for (const char c : value)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

void SessionTable::dropLapsed(std::chrono::steady_clock::time_point t)
{
    for (auto it = entries_.begin(); it != entries_.end();)
        it = t - it->second.lastUse > idleLimit ? entries_.erase(it) : std::next(it);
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
    do {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        token.clear();
        for (quint32 w : words)
            for (int i = 0; i < 8; ++i, w >>= 4)
                token += hex[w & 15];
    } while (entries_.count(token));
    entries_[token] = {client, cls, t};
    return token;
}

std::optional<ClassId> SessionTable::find(const std::string &token, const std::string &client)
{
    const auto t = now();
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(token);
    if (it == entries_.end())
        return std::nullopt;
    if (t - it->second.lastUse > idleLimit) {
        entries_.erase(it);
        return std::nullopt;
    }
    if (it->second.client != client)
        return std::nullopt;
    it->second.lastUse = t;
    return it->second.cls;
}

void SessionTable::remove(const std::string &token)
{
    std::lock_guard lock(mutex_);
    entries_.erase(token);
}

void SessionTable::removeClass(ClassId cls)
{
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.cls.grade == cls.grade && it->second.cls.classNo == cls.classNo ? entries_.erase(it)
                                                                                        : std::next(it);
}

std::size_t SessionTable::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kz::webserver
