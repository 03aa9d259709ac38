// Times what the main window waits for at start-up: connecting to the data
// file, loading the newest meet and computing its phase states, on a file
// with 20 meets and 5,000 athletes with their entries, rounds and heats.
#include "benchoptions.h"
#include "data/datafile.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The file must already hold events in DAKZ8 with KZ86 other than 3: without them comp stays 0 and
// the remainder taken for the entries has no divisor. Groups, competitions and athletes are
// numbered from 1 again in each meet, so their rows are told apart only together with the meet
// number.
void fill(kz::db::Database &d)
{
    kz::db::Transaction t(d);
    d.exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES('初中', 1, ''), ('高中', 2, '')");
    // The last value, KZ121, matches KZ201 above: the first two grades belong to 初中, the last two
    // to 高中.
    d.exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) VALUES"
           "('初一', 1, 1, '班', 8, '', '初一', 1), ('初二', 1, 2, '班', 8, '', '初二', 1),"
           "('高一', 1, 3, '班', 8, '', '高一', 2), ('高二', 1, 4, '班', 8, '', '高二', 2)");
    const auto events = d.query("SELECT KZ88 FROM DAKZ8 WHERE KZ86 <> 3 ORDER BY KZ91");
    const int athletesPerMeet = 250;
    for (int meet = 1; meet <= 20; ++meet) {
        d.exec("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ24, KZ25, KZ26, KZ27, KZ28) VALUES(?, '实验中学', ?, 0, "
               "'2', '2026-10-11', '13:00-17:00', '学校运动会', '08:00-11:00')",
               {meet, QString("第%1届运动会").arg(meet)});
        // Two names times two sexes give groups 1 to 4.
        int group = 0;
        for (const char *name : {"初中", "高中"})
            for (int sex = 1; sex <= 2; ++sex)
                d.exec("INSERT INTO DAKZ6(KZ96, KZ97, KZ99, KZ100, KZ101, KZ102, KZ104, KZ105, KZ106, KZ138) "
                       "VALUES(?, 2, ?, ?, 0, 2, 0, ?, 4, 0)",
                       {name, meet, ++group, sex});
        int comp = 0;
        for (std::size_t e = 0; e < events.size(); ++e) {
            d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('8道在田径场', ?, ?, ?, 0)",
                   {events[e]["KZ88"].toText(), meet, static_cast<int>(e) + 1});
            for (int g = 1; g <= group; ++g) {
                // The number runs on across events: the third event (e = 2) in group 3 gets 2 * 4
                // + 3 = 11. Its single round takes the same number in KZ71.
                ++comp;
                d.exec("INSERT INTO DAKZ16(KZ1, KZ2, KZ3, KZ4, KZ5, KZ6, KZ7, KZ8, KZ9, KZ10, KZ11, KZ136) "
                       "VALUES('', '1倍', ?, '6名', '', '8道', '8分制', ?, ?, '', ?, 0)",
                       {meet, static_cast<int>(e) + 1, comp, g});
                d.exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) "
                       "VALUES(?, '9:00', ?, ?, '6名', 1, '8人/1组', 3)",
                       {comp, comp, meet});
            }
        }
        for (int a = 1; a <= athletesPerMeet; ++a) {
            d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?, ?)",
                   {QString::asprintf("%03d", a), QString("运动员%1").arg(a), meet, 1 + a % 2, 1 + a % 8,
                    1 + a % 4, a});
            for (int k = 0; k < 2; ++k) {
                // comp is a multiple of 4, so a shift of 13 never lands on the same competition
                // and the two entries differ. If comp were 40, athlete 10 would get 1 + 70 % 40 =
                // 31 and 1 + 83 % 40 = 4.
                const int c = 1 + (a * 7 + k * 13) % comp;
                d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {c, meet, a});
                d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, ?, ?, ?)",
                       {a, c, meet, 1 + a % 8});
            }
        }
    }
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times what the main window waits for at start-up, on a"
                                                        " data file of 20 meets and 5,000 athletes."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Module1::setAppPath(dir.path());
    kz::data::createDataFile(Module1::dbpath);
    {
        // Scoped so that this connection is gone before the timed runs open their own.
        kz::db::Database d = kz::db::Database::open(Module1::dbpath);
        fill(d);
        const auto athletes = d.query("SELECT count(*) FROM DAKZ15").scalar().toInt();
        const auto meets = d.query("SELECT count(*) FROM DAKZ7").scalar().toInt();
        std::printf("data file: %lld meets, %lld athletes\n", static_cast<long long>(meets),
                    static_cast<long long>(athletes));
    }
    std::vector<double> ms;
    for (int run = 0; run < 30; ++run) {
        QElapsedTimer timer;
        timer.start();
        Module1::binddb();
        Module1::loadydh();
        // Read before closeDb, which keeps closing out of the figure; the close makes the next run
        // connect anew.
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        Module1::closeDb();
    }
    // Sorted, the 30 times give ms[15], the upper of the two middle ones, as the median and the
    // last as the worst.
    std::sort(ms.begin(), ms.end());
    std::printf("connect + loadydh + calcydhzt: median %.2f ms, worst %.2f ms (limit 300 ms)\n", ms[ms.size() / 2],
                ms.back());
    std::printf("current meet %d, bmjindu %d, bhzt %d, fzzt %d, rczt %d\n", Module1::ydhid, Module1::bmjindu,
                Module1::bhzt, Module1::fzzt, Module1::rczt);
    // The median decides the exit status, so a single slow run does not fail the bench. The limit
    // also stands in the text printed above; change both together.
    return ms[ms.size() / 2] < 300.0 ? 0 : 1;
}
