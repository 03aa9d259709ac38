/*
 * Turns elapsed times into milliseconds and prints their median and worst; both need at least one
 * time.
 */
#include "benchtiming.h"

#include <algorithm>
#include <cstdio>

namespace kz::bench {

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // Nine runs give the fifth smallest; an even count gives the upper of the middle two.
    return times[times.size() / 2];
}

double msSince(const QElapsedTimer &timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

void report(const char *what, const std::vector<double> &times, double limitMs)
{
    std::printf("%s: median %.2f ms, worst %.2f ms (limit %.0f ms)\n", what, median(times),
                *std::max_element(times.begin(), times.end()), limitMs);
}

void Timings::report() const { kz::bench::report(what_.toUtf8().constData(), times_, limitMs_); }

}  // namespace kz::bench
