// Times the finish of the new-meet wizard (building the competitions and
// writing the meet in one transaction) for 4 grade groups, both sexes and
// every built-in event, and re-initialising such a meet once registration
// has filled it (1,152 athletes with 3 entries each, rounds and heat rows).
#include "benchmeet.h"
#include "benchoptions.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "wizard/createmeet.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double createLimitMs = 200.0;
constexpr double reinitLimitMs = 100.0;

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the finish of the new-meet wizard and re-"
                                                        "initialising a filled meet."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    kz::bench::addCatalogue(d, 4, 3, 6, {"小学低年级", "小学高年级", "初中", "高中"});

    kz::bench::Timings create("create meet (build competitions + store)", createLimitMs);
    int meet = 0;
    for (int run = 1; run <= 20; ++run)
        meet = create.time([&] { return wizard::storeMeet(kz::bench::plan(QString("第%1届运动会").arg(run))); });
    std::printf("meet: %lld competitions, %lld competition groups, %lld class accounts\n",
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ6 WHERE KZ99 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ5 WHERE KZ118 = ?", {meet}).scalar().toInt()));
    create.report();

    kz::bench::Timings reinit("re-initialise a filled meet (1152 athletes)", reinitLimitMs);
    for (int run = 0; run < 10; ++run) {
        // What registration and the schedule leave in a meet before it is re-initialised.
        kz::bench::addAthletes(d, meet, 8, 3, true);
        d.exec("UPDATE DAKZ5 SET KZ115 = '领队', KZ116 = 'pw' WHERE KZ118 = ?", {meet});
        if (reinit.time([&] { return kz::meetstore::reinitMeet(Module1::db(), meet); }) !=
            kz::meetstore::ReinitResult::Done) {
            std::printf("re-initialise refused\n");
            return 1;
        }
    }
    reinit.report();
    return create.withinLimit() && reinit.withinLimit() ? 0 : 1;
}
