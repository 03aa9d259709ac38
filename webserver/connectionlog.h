#pragma once
// The manager window's log of connections that went wrong before a request
// was whole: refused as too many, cut for a newcomer, timed out, cut short,
// not HTTP. They come as fast as a client can reconnect, so the log is
// bounded in all: a few lines a second, a refusal's line at most once per
// address and reason in 10 s, and every 10 s one summary of those not
// written line by line (how many, from how many addresses, the most from
// which). So are the newcomers that waited for a place while every one was
// held: summed up in one line every 10 s while any waited or wait (how
// many, how long from when they came, how many wait now). What it keeps is
// bounded too, whatever a flood's rate.

#include "platform/http/http.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace kz::webserver {

class ConnectionLog {
public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr int linesPerSecond = 5;
    static constexpr std::chrono::seconds summaryEvery{10};
    // A refusal's line, per address and reason, at most this often.
    static constexpr std::chrono::seconds sameLineGap{10};
    static constexpr std::size_t mostLinesKept = 1024;     // addresses and reasons of the lines written lately
    static constexpr std::size_t mostAddressesCounted = 4096;  // for the summary

    // A connection's problem at t, its line as written and its kind; a
    // refusal (repeated as fast as its client reconnects) is written once
    // per address and kind within sameLineGap. The lines to write now: the
    // summary of the 10 s just over, if due, and the line itself, unless
    // only counted.
    QStringList note(const QString &line, int kind, bool refusal, const std::string &client, Time t);
    // The newcomers' waits the server says now and then (counts since its
    // last report, and the line as it is now): summed up with the rest; the
    // lines to write now, as note()'s.
    QStringList waited(const kz::http::Waits &waits, Time t);
    // The summary, once its 10 s are over, when no problem came to write it.
    QStringList due(Time t);

private:
    QStringList summaryIfOver(Time t);
    void count(const std::string &client);

    std::mutex mutex_;
    bool started_ = false;
    Time windowStart_{};
    Time secondStart_{};
    int linesThisSecond_ = 0;
    std::map<std::pair<int, std::string>, Time> lastLine_;  // by kind and address
    // Not written line by line in this window: in all, by address, and from
    // addresses past those counted.
    long unwritten_ = 0;
    std::unordered_map<std::string, long> byAddress_;
    long uncounted_ = 0;
    // The waits in this window, and the line as last said.
    kz::http::Waits waits_;
    bool waitsSaid_ = false;
};

}  // namespace kz::webserver
