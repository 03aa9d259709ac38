#pragma once
// Timing figures in the one line form the benchmark programs print. Needs
// no more than Qt Core: the web programs link it without the desktop.

#include <QElapsedTimer>
#include <QString>

#include <type_traits>
#include <vector>

namespace kz::bench {

double median(std::vector<double> times);
double msSince(const QElapsedTimer &timer);
// Prints "<what>: median X ms, worst Y ms (limit Z ms)".
void report(const char *what, const std::vector<double> &times, double limitMs);

// One figure: the runs of a piece of work, each timed on its own, and their
// line against the limit. What a run does before or after its timed part
// stays outside the timing.
class Timings {
public:
    Timings(const QString &what, double limitMs) : what_(what), limitMs_(limitMs) {}

    // Runs work once, timed, and gives what it gives.
    template <class Work>
    auto time(Work &&work)
    {
        QElapsedTimer timer;
        timer.start();
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            work();
            times_.push_back(msSince(timer));
        } else {
            auto result = work();
            times_.push_back(msSince(timer));
            return result;
        }
    }

    const std::vector<double> &times() const { return times_; }
    // The median under the limit.
    bool withinLimit() const { return median(times_) < limitMs_; }
    // The line report() prints.
    void report() const;

private:
    QString what_;
    double limitMs_;
    std::vector<double> times_;
};

}  // namespace kz::bench
