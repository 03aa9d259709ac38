// Times the whole heat and lane draw (worker task 3's work after its
// questions) for a meet of 3,000 athletes in 60 rounds: 50 entrants a round,
// lane events in 8 lanes and running-order events, one transaction a round.
#include "benchmeet.h"
#include "benchoptions.h"
#include "placedmeet.h"
#include "core/task.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "schedule/draw.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr double drawLimitMs = 1000.0;
constexpr int athletes = 3000;
constexpr int rounds = 60;

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the whole heat and lane draw for a meet of 3,000"
                                                        " athletes in 60 rounds."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    const int meet = kz::bench::placedMeet(d, athletes, rounds);

    kz::bench::Timings times(QString::asprintf("draw heats and lanes (%d athletes, %d rounds)", athletes, rounds),
                             drawLimitMs);
    kz::task::QuietContext context;
    int drawn = 0;
    for (int run = 0; run < 11; ++run) {
        d.exec("DELETE FROM DAKZ4 WHERE KZ35 = ?", {meet});
        drawn = times.time([&] { return kz::schedule::drawHeats(d, meet, context).drawn; });
    }
    std::printf("meet: %lld athletes, %lld rounds, %d drawn, %lld heat rows, %lld heats\n",
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ1 WHERE KZ72 = ?", {meet}).scalar().toInt()),
                drawn,
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(
                    d.query("SELECT count(*) FROM (SELECT DISTINCT KZ34, KZ30 FROM DAKZ4 WHERE KZ35 = ?)", {meet})
                        .scalar()
                        .toInt()));
    times.report();
    return times.withinLimit() ? 0 : 1;
}
