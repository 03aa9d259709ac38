// Times the class ranking (task 10) of a meet with 120 classes and 3,000
// scored results, one class's and one athlete's score rows of the results
// query, and the meet list of 20 meets filled into the browser's grid.
#include "benchmeet.h"
#include "benchoptions.h"
#include "browser/results.h"
#include "browser/meetlist.h"
#include "browser/plugin.h"
#include "browser/view.h"
#include "browser/tasks.h"
#include "desktop/globals.h"
#include "wizard/createmeet.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double rankingLimitMs = 100.0;
constexpr double listLimitMs = 20.0;
constexpr double queryLimitMs = 20.0;

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the class ranking of a meet of 120 classes and "
                                                        "3,000 scored results, a class's and an athlete's score"
                                                        " rows, and the meet list of 20 meets."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    // 4 grade groups of 3 grades of 10 classes: 120 classes.
    kz::bench::addCatalogue(d, 4, 3, 10, {"小学低年级", "小学高年级", "初中", "高中"});
    int meet = 0;
    for (int run = 1; run <= 20; ++run)
        meet = wizard::storeMeet(kz::bench::plan(QString("第%1届运动会").arg(run)));
    Module1::ydhid = meet;
    kz::bench::addAthletes(d, meet, 6, 3, true);
    d.exec("UPDATE DAKZ4 SET KZ29 = (rowid % 9 + 1) * 100, KZ31 = rowid % 8 + 1, KZ38 = CASE WHEN rowid % 50 = 0 THEN 2 END "
           "WHERE rowid IN (SELECT h.rowid FROM DAKZ4 h JOIN DAKZ1 r ON r.KZ72 = h.KZ35 AND r.KZ71 = h.KZ34 "
           "JOIN DAKZ16 k ON k.KZ3 = r.KZ72 AND k.KZ9 = r.KZ69 WHERE h.KZ35 = ? AND k.KZ136 = 0 ORDER BY h.rowid LIMIT 3000)",
           {meet});

    kz::browser::plugIn();
    const auto task = kz::task::findTask<kz::browser::ClassRankingTask>();
    kz::bench::Timings ranking("class ranking (task 10)", rankingLimitMs);
    std::size_t classes = 0;
    for (int run = 0; run < 20; ++run) {
        kz::task::QuietContext context;
        const auto out = ranking.time([&] { return task->run(context, kz::browser::ClassRankingInput{&d, meet}); });
        if (std::getenv("KZ_BENCH_VERBOSE"))
            std::printf("  run %d: %.2f ms\n", run, ranking.times().back());
        classes = out.rows.size();
    }
    std::printf("meet: %zu classes, %lld scored results\n", classes,
                static_cast<long long>(d.query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ29 > 0", {meet}).scalar().toInt()));
    ranking.report();

    // The class and athlete queries read only what they ask for: every
    // class and a bib of each in turn.
    const auto choices = kz::browser::classChoices(d, meet);
    kz::bench::Timings classQuery("one class's score rows", queryLimitMs);
    kz::bench::Timings athleteQuery("one athlete's score rows", queryLimitMs);
    std::size_t classRows = 0, athleteRows = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        classRows += classQuery.time([&] { return kz::browser::classScoreRows(d, meet, choices[i]); }).size();
        const QString bib = QString("%1").arg(static_cast<int>(i * 6 + 1), 4, 10, QChar('0'));
        athleteRows += athleteQuery.time([&] { return kz::browser::athleteScoreRows(d, meet, bib); }).size();
    }
    std::printf("class rows: %zu, athlete rows: %zu\n", classRows, athleteRows);
    classQuery.report();
    athleteQuery.report();

    view w(kz::launch::BrowseMode::Meets, meet);
    kz::bench::Timings list("meet list of 20 meets into the grid", listLimitMs);
    for (int run = 0; run < 20; ++run)
        list.time([&] { w.listydh(); });
    std::printf("meets listed: %zu\n", kz::browser::listMeets(d).size());
    list.report();
    return 0;
}
