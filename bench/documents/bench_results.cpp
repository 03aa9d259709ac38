// Times the two results documents on a large finished meet: 120 classes
// (3 grade groups of 4 grades with 10 classes), 13 athletes of each sex a
// class (3,120 athletes), every competition a direct final with its places
// and points, every combined event scored for its first eight athletes.
//   - the single-event results (task 13) with every competition ticked;
//   - the total-score document (task 14) with all 120 classes ticked.
// Each figure is the whole task, from the first row read to the saved file.
#include "benchmeet.h"
#include "benchoptions.h"
#include "documentruns.h"
#include "core/task.h"
#include "documents/results.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"
#include "platform/word/word.h"
#include "schedule/outputtrees.h"
#include "wizard/createmeet.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr double eventLimitMs = 1000.0;
constexpr double totalLimitMs = 200.0;

// Places in the order of the rows, points for the first six (not in
// combined-event components); results to go with them; the combined events
// of each group scored for eight of their athletes.
void finish(kz::db::Database &d, int meet)
{
    kz::db::Transaction t(d);
    d.exec("UPDATE DAKZ4 SET KZ36 = 10000 + rowid % 997, KZ31 = (SELECT COUNT(*) FROM DAKZ4 x WHERE x.KZ35 = DAKZ4.KZ35"
           " AND x.KZ34 = DAKZ4.KZ34 AND x.rowid <= DAKZ4.rowid) WHERE KZ35 = ?",
           {meet});
    d.exec("UPDATE DAKZ4 SET KZ29 = (9 - KZ31) * 100, KZ38 = CASE WHEN KZ31 = 1 THEN 2 END WHERE KZ35 = ? AND KZ31 <= 6"
           " AND KZ34 IN (SELECT r.KZ71 FROM DAKZ1 r JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72"
           " WHERE r.KZ72 = ? AND IFNULL(c.KZ136, 0) = 0)",
           {meet, meet});
    const auto combined =
        d.query("SELECT DISTINCT c.KZ136, c.KZ11 FROM DAKZ16 c WHERE c.KZ3 = ? AND c.KZ136 > 0", {meet});
    for (const auto c : combined) {
        const auto athletes = d.query("SELECT DISTINCT h.KZ32 FROM DAKZ4 h"
                                      " JOIN DAKZ1 r ON r.KZ71 = h.KZ34 AND r.KZ72 = h.KZ35"
                                      " JOIN DAKZ16 k ON k.KZ9 = r.KZ69 AND k.KZ3 = r.KZ72"
                                      " WHERE h.KZ35 = ? AND k.KZ136 = ? AND k.KZ11 = ? ORDER BY h.KZ32 LIMIT 8",
                                      {meet, c.at(0), c.at(1)});
        int place = 0;
        for (const auto a : athletes) {
            ++place;
            d.exec("INSERT INTO DAKZ19(KZ125, KZ126, KZ129, KZ130, KZ131, KZ132, KZ134) VALUES(?, ?, ?, ?, ?, ?, ?)",
                   {meet, a.at(0), place <= 6 ? kz::db::Value((9 - place) * 100) : kz::db::Value(), place, c.at(1),
                    c.at(0), QString::number(4000 - place * 100)});
        }
    }
    t.commit();
}

kz::task::DocumentInput inputOf(kz::db::Database &d, int meet, const std::vector<kz::schedule::TreeRow> &tree)
{
    kz::task::DocumentInput in;
    in.db = &d;
    in.meet = meet;
    in.organiser = QStringLiteral("实验中学");
    in.meetName = QStringLiteral("田径运动会");
    for (const auto &r : tree)
        in.rows.push_back({!r.key.isEmpty(), r.key});
    return in;
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the single-event results and the total-score "
                                                        "document on a finished meet of 3,120 athletes."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QTemporaryDir dir;
    kz::bench::usePrivateHome(dir);
    QApplication app(argc, argv);
    auto &d = kz::bench::useFreshDataFile(dir);
    kz::bench::addCatalogue(d, 3, 4, 10);
    const int meet = wizard::storeMeet(kz::bench::plan("田径运动会", {}, {}, true));
    kz::bench::addAthletes(d, meet, 13, 3, true);
    finish(d, meet);

    const long long athletes = d.query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt();
    const auto eventTree = kz::schedule::eventResultsTree(d, meet);
    const auto classTree = kz::schedule::totalScoreTree(d, meet);
    const auto events = inputOf(d, meet, eventTree);
    const auto classes = inputOf(d, meet, classTree);
    long long competitions = 0, classCount = 0;
    for (const auto &r : events.rows)
        competitions += r.ticked;
    for (const auto &r : classes.rows)
        classCount += r.ticked;

    // The opening is answered: no program is started.
    kz::ui::Script script;
    kz::bench::Timings eventTimes("single-event results of every competition (3,120 athletes)", eventLimitMs);
    kz::bench::Timings totalTimes("total-score document of 120 classes", totalLimitMs);
    const QString eventPath = kz::bench::timeDocumentTask(eventTimes, script, events, kz::documents::makedanxiang,
                                                          "the single-event results was not written");
    if (eventPath.isEmpty())
        return 1;
    const QString totalPath = kz::bench::timeDocumentTask(totalTimes, script, classes, kz::documents::makezongfen,
                                                          "the total-score document was not written");
    if (totalPath.isEmpty())
        return 1;
    if (!script.messages().isEmpty())
        std::printf("said: %s\n", qPrintable(script.messages().join(" | ")));

    const auto eventDoc = kz::word::OpenedDocument::open(eventPath);
    long long placed = 0;
    for (const auto &t : eventDoc.tables())
        placed += t.rows() - 1;
    std::printf("meet: %lld athletes, %lld competitions, %lld classes; results: %zu tables, %lld lines, %lld bytes; "
                "total scores: %lld bytes\n",
                athletes, competitions, classCount, eventDoc.tables().size(), placed,
                static_cast<long long>(QFile(eventPath).size()), static_cast<long long>(QFile(totalPath).size()));
    eventTimes.report();
    totalTimes.report();
    return eventTimes.withinLimit() && totalTimes.withinLimit() ? 0 : 1;
}
