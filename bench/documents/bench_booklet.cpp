// Times the whole order booklet (team lists, schedule, heat lists, records
// table) of a meet of 3,000 athletes in 60 classes, two entries each, drawn
// into heats of eight over four sessions, with 600 school records: the four
// sections written into a new document and the document saved.
#include "benchmeet.h"
#include "benchoptions.h"
#include "documents/booklet.h"
#include "platform/db/db.h"
#include "platform/word/word.h"
#include "wizard/createmeet.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

constexpr double limitMs = 2000.0;
constexpr int runs = 5;

int makeMeet(kz::db::Database &d)
{
    kz::bench::addCatalogue(d, 3, 2, 10, {"小学", "初中", "高中"});
    const int meet = wizard::storeMeet(kz::bench::plan("大运动会", {"99人", "99项", "99人", "99项"}));
    // 25 athletes of each sex in each of the 60 classes.
    kz::bench::addAthletes(d, meet, 25, 2, true);
    kz::db::Transaction t(d);
    // Heats of eight in lane (or running) order, and the rounds over the
    // four sessions of two days.
    d.exec("UPDATE DAKZ4 SET KZ30 = (n - 1) / 8 + 1, KZ37 = (n - 1) % 8 + 1 FROM (SELECT rowid AS r, "
           "ROW_NUMBER() OVER (PARTITION BY KZ34 ORDER BY rowid) AS n FROM DAKZ4 WHERE KZ35 = ?) AS o "
           "WHERE DAKZ4.rowid = o.r",
           {meet});
    d.exec("UPDATE DAKZ1 SET KZ74 = 1 + KZ71 % 4, KZ70 = printf('%d:%02d', 8 + KZ71 % 4, KZ71 % 60) WHERE KZ72 = ?",
           {meet});
    d.exec("UPDATE DAKZ7 SET KZ24 = '2' WHERE KZ20 = ?", {meet});
    // Records of earlier meets: for every event, grade group and sex, five.
    const auto events = d.query("SELECT DISTINCT e.KZ43, k.KZ93 FROM DAKZ2 e JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
                                "WHERE e.KZ44 = ? ORDER BY e.KZ45",
                                {meet});
    int n = 0;
    for (const auto e : events)
        for (const char *group : {"小学", "初中", "高中"})
            for (int sex : {1, 2})
                for (int i = 0; i < 5 && n < 600; ++i, ++n)
                    d.exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, "
                           "KZ122) VALUES('', ?, '决赛', 'G1', ?, ?, ?, ?, '', '2020-01-01', '(1)班', ?)",
                           {e["KZ43"].toText(), sex, 10000 + n * 37, e["KZ93"].toText(), QString("纪录者%1").arg(n),
                            QString::fromUtf8(group)});
    t.commit();
    return meet;
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the whole order booklet of a meet of 3,000 "
                                                        "athletes in 60 classes, written and saved."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    auto &d = kz::bench::useFreshDataFile(folder);
    const int meet = makeMeet(d);
    const QString path = folder.path() + "/booklet.docx";

    using Section = kz::documents::SectionEnd (*)(kz::db::Database &, int, kz::word::Document &,
                                                   kz::documents::BookletSteps &);
    const Section sections[] = {kz::documents::teamLists, kz::documents::schedule, kz::documents::heatLists,
                                kz::documents::recordsTable};
    // The parts share the whole booklet's limit.
    kz::bench::Timings parts[] = {{"booklet part: team lists", limitMs},
                                  {"booklet part: schedule", limitMs},
                                  {"booklet part: heat lists", limitMs},
                                  {"booklet part: records table", limitMs},
                                  {"booklet part: save", limitMs}};
    kz::bench::Timings whole("whole order booklet, 3,000 athletes", limitMs);
    int tables = 0;
    for (int run = 0; run < runs; ++run) {
        kz::task::QuietContext context;
        std::optional<kz::word::Document> doc;  // made inside the timing, dropped after it
        whole.time([&] {
            doc.emplace();
            doc->setPage({210, 294, 30, 30, 30, 30});
            doc->setPageHeader(QStringLiteral("实验中学大运动会"));
            kz::documents::BookletSteps steps(context);
            for (int k = 0; k < 4; ++k)
                parts[k].time([&] { sections[k](d, meet, *doc, steps); });
            tables = doc->tableCount();
            parts[4].time([&] { doc->save(path); });
        });
    }
    std::printf("%lld athletes, %lld heat rows, %d tables, %.1f MB\n",
                static_cast<long long>(d.query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt()),
                static_cast<long long>(d.query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}).scalar().toInt()),
                tables, QFileInfo(path).size() / 1e6);
    for (const auto &part : parts)
        part.report();
    whole.report();
    return 0;
}
