/*
 * Turns connection problems and reports of waiting into a bounded set of log lines, which the
 * caller gets back to write. Each public method locks the mutex and first lets summaryIfOver()
 * close a finished window. A problem then becomes a line or goes to count(), whose totals the next
 * summary reports and resets. No timer runs here, so a window ends only when a call comes.
 */
#include "webserver/connectionlog.h"

#include "webserver/reply.h"

#include <algorithm>

namespace kz::webserver {

QStringList ConnectionLog::note(const QString &line, int kind, bool refusal, const std::string &client, Time t)
{
    std::lock_guard lock(mutex_);
    // Taken before this problem is counted, so one that comes after the window's end falls into
    // the next window.
    QStringList out = summaryIfOver(t);
    if (t - secondStart_ >= std::chrono::seconds(1)) {
        secondStart_ = t;
        linesThisSecond_ = 0;
    }
    bool write = linesThisSecond_ < linesPerSecond;
    // A refusal over the second's limit never reaches the map, so its gap runs only from a line
    // really written.
    if (write && refusal) {
        const std::pair<int, std::string> key{kind, client};
        auto it = lastLine_.find(key);
        // Old entries are dropped only when a new key finds the map full, which spares other calls
        // the scan.
        if (it == lastLine_.end() && lastLine_.size() >= mostLinesKept)
            std::erase_if(lastLine_, [t](const auto &last) { return t - last.second >= sameLineGap; });
        if (it != lastLine_.end()) {
            write = t - it->second >= sameLineGap;
            if (write)
                it->second = t;
        } else if (lastLine_.size() < mostLinesKept) {
            lastLine_.emplace(key, t);
        } else {
            write = false;  // counted in the summary instead
        }
    }
    if (write) {
        ++linesThisSecond_;
        out << line;
    } else {
        count(client);
    }
    return out;
}

QStringList ConnectionLog::waited(const kz::http::Waits &waits, Time t)
{
    std::lock_guard lock(mutex_);
    QStringList out = summaryIfOver(t);
    waitsSaid_ = true;
    // Counts add up and the longest wait keeps its maximum, while the last three fields describe
    // the present and are replaced.
    waits_.seated += waits.seated;
    waits_.closed += waits.closed;
    waits_.longest = std::max(waits_.longest, waits.longest);
    waits_.inLine = waits.inLine;
    waits_.inQueue = waits.inQueue;
    waits_.oldest = waits.oldest;
    return out;
}

QStringList ConnectionLog::due(Time t)
{
    std::lock_guard lock(mutex_);
    return summaryIfOver(t);
}

void ConnectionLog::count(const std::string &client)
{
    ++unwritten_;
    const auto it = byAddress_.find(client);
    if (it != byAddress_.end())
        ++it->second;
    else if (byAddress_.size() < mostAddressesCounted)
        byAddress_.emplace(client, 1);
    else
        ++uncounted_;
}

// The caller must hold mutex_. The very first call only starts the clocks.
QStringList ConnectionLog::summaryIfOver(Time t)
{
    if (!started_) {
        started_ = true;
        windowStart_ = secondStart_ = t;
    }
    if (t - windowStart_ < summaryEvery)
        return {};
    QStringList out;
    if (waitsSaid_) {
        const auto seconds = [](std::chrono::milliseconds ms) { return QString::number(ms.count() / 1000.0, 'f', 1); };
        const auto span = std::chrono::duration_cast<std::chrono::seconds>(t - windowStart_).count();
        QString line = QStringLiteral("最近%1秒内服务器的连接已满，%2个新连接排队等候后得到处理，%3个等候超时未能处理（已发来请求的回复了服务器忙），最长等候%4秒（从连接到达时算起）")
                           .arg(span)
                           .arg(waits_.seated)
                           .arg(waits_.closed)
                           .arg(seconds(waits_.longest));
        if (waits_.inLine > 0 || waits_.inQueue > 0)
            line += QStringLiteral("；现有%1个在排队，最久的已等候%2秒，另有%3个在系统队列中尚未接受")
                        .arg(waits_.inLine)
                        .arg(seconds(waits_.oldest))
                        .arg(waits_.inQueue);
        out << line;
    }
    waitsSaid_ = false;
    waits_ = {};
    if (unwritten_ > 0) {
        // count() puts a window's first address into the empty map, so with unwritten_ above 0
        // there is a maximum to dereference.
        const auto most = std::max_element(byAddress_.begin(), byAddress_.end(),
                                           [](const auto &a, const auto &b) { return a.second < b.second; });
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(t - windowStart_).count();
        // uncounted_ counts problems, not addresses: with 4096 addresses held and 50 problems from
        // others, only "at least 4097" is certain.
        const QString addresses = uncounted_ > 0 ? QStringLiteral("至少%1个").arg(byAddress_.size() + 1)
                                                 : QStringLiteral("%1个").arg(byAddress_.size());
        out << QStringLiteral("最近%1秒内另有%2次连接的拒绝或错误未逐条记录，来自%3地址，其中最多的是 %4（%5次）")
                   .arg(seconds)
                   .arg(unwritten_)
                   .arg(addresses, clientText(most->first))
                   .arg(most->second);
    }
    // lastLine_ is not cleared here, so the gap per address and kind holds across windows.
    windowStart_ = t;
    unwritten_ = 0;
    byAddress_.clear();
    uncounted_ = 0;
    return out;
}

}  // namespace kz::webserver
