#pragma once
// What the benchmark programs share: timing figures in the one line form,
// and the large catalogue and meet they time their work on.

#include "platform/db/db.h"
#include "wizard/createmeet.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <vector>

namespace kz::bench {

// Points the program at a fresh shipped data file in folder and connects
// to it; the program's connection.
kz::db::Database &useFreshDataFile(const QTemporaryDir &folder);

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

// Grade groups named names (or 组别1, 组别2, … when names is empty), each with
// gradesPerGroup grades (年级1, 年级2, … with short names G1, G2, …) of
// `classes` classes.
void addCatalogue(kz::db::Database &d, int groups, int gradesPerGroup, int classes,
                  const QStringList &names = {});

struct Limits {
    QString perClass = QStringLiteral("8人");
    QString perAthlete = QStringLiteral("3项");
    QString perEvent = QStringLiteral("2人");
    QString combined = QStringLiteral("3项");
};

// A meet as the wizard would build it with every catalogue grade group and
// the events `take` accepts (every event when empty); directFinals drops the
// preliminaries of them all.
wizard::MeetPlan plan(const QString &name, const Limits &limits = {},
                      const std::function<bool(const wizard::EventChoice &)> &take = {}, bool directFinals = false);

// perClass athletes of each competition group's sex in every class of its
// grade group, bibs 0001 on, each entered in `entries` competitions of the
// group. withHeats also gives every entry a heat row and every competition a
// direct final, as a scheduled and drawn meet has them. One transaction.
void addAthletes(kz::db::Database &d, int meet, int perClass, int entries, bool withHeats = false);

}  // namespace kz::bench
