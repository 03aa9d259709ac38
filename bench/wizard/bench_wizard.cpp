// Times the finish of the new-meet wizard (building the competitions and
// writing the meet in one transaction) for 4 grade groups, both sexes and
// every built-in event, and re-initialising such a meet once registration
// has filled it (1,152 athletes with 3 entries each, rounds and heat rows).
#include "benchmeet.h"
#include "core/globals.h"
#include "core/meet.h"
#include "data/datafile.h"
#include "platform/db/db.h"
#include "wizard/createmeet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double createLimitMs = 200.0;
constexpr double reinitLimitMs = 100.0;

// What registration and the schedule leave in a meet before it is re-initialised.
void fillMeet(kz::db::Database &d, int meet)
{
    kz::db::Transaction t(d);
    const auto groups = d.query("SELECT KZ96, KZ105, KZ100 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {meet});
    int athlete = 0;
    for (const auto g : groups) {
        const auto comps = d.query("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ11 = ? ORDER BY KZ9",
                                   {meet, g["KZ100"].toInt()});
        const auto grades = d.query("SELECT r.KZ109, r.KZ111 FROM DAKZ13 r JOIN DAKZ17 z ON z.KZ201 = r.KZ121 "
                                    "WHERE z.KZ200 = ? ORDER BY r.KZ109",
                                    {g["KZ96"].toText()});
        for (const auto grade : grades)
            for (int cls = 1; cls <= grade["KZ111"].toInt(); ++cls)
                for (int i = 0; i < 8; ++i) {
                    ++athlete;
                    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?, ?)",
                           {QString::asprintf("%04d", athlete), QString("运动员%1").arg(athlete), meet,
                            g["KZ105"].toInt(), cls, grade["KZ109"].toInt(), athlete});
                    for (int k = 0; k < 3; ++k) {
                        const auto c = comps[(athlete + k * 7) % comps.size()]["KZ9"].toInt();
                        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {c, meet, athlete});
                        d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, ?, ?, ?)",
                               {athlete, c, meet, 1 + athlete % 8});
                    }
                }
        for (const auto c : comps)
            d.exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) "
                   "VALUES(?, '9:00', ?, ?, '6名', 1, '8人/1组', 3)",
                   {c["KZ9"].toInt(), c["KZ9"].toInt(), meet});
    }
    d.exec("UPDATE DAKZ5 SET KZ115 = '领队', KZ116 = 'pw' WHERE KZ118 = ?", {meet});
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Module1::setAppPath(dir.path());
    kz::data::createDataFile(Module1::dbpath);
    Module1::binddb();
    auto &d = Module1::db();
    kz::bench::addCatalogue(d, 4, 3, 6, {"小学低年级", "小学高年级", "初中", "高中"});

    std::vector<double> create;
    int meet = 0;
    for (int run = 1; run <= 20; ++run) {
        QElapsedTimer t;
        t.start();
        meet = wizard::storeMeet(kz::bench::plan(QString("第%1届运动会").arg(run)));
        create.push_back(kz::bench::msSince(t));
    }
    std::printf("meet: %lld competitions, %lld competition groups, %lld class accounts\n",
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ6 WHERE KZ99 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT count(*) FROM DAKZ5 WHERE KZ118 = ?", {meet}).scalar().toInt()));
    kz::bench::report("create meet (build competitions + store)", create, createLimitMs);

    std::vector<double> reinit;
    for (int run = 0; run < 10; ++run) {
        fillMeet(d, meet);
        QElapsedTimer t;
        t.start();
        if (kz::meetstore::reinitMeet(Module1::db(), meet) != kz::meetstore::ReinitResult::Done) {
            std::printf("re-initialise refused\n");
            return 1;
        }
        reinit.push_back(kz::bench::msSince(t));
    }
    kz::bench::report("re-initialise a filled meet (1152 athletes)", reinit, reinitLimitMs);
    return kz::bench::median(create) < createLimitMs && kz::bench::median(reinit) < reinitLimitMs ? 0 : 1;
}
