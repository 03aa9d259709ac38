// Times the check-in sheet document (worker task 8) for every round of a
// meet of 3,000 athletes in 60 drawn rounds (50 entrants a round, lane
// events in 8 lanes and running-order events): the whole task, from the
// first round read to the saved file.
#include "benchmeet.h"
#include "benchoptions.h"
#include "documentruns.h"
#include "placedmeet.h"
#include "core/task.h"
#include "documents/checkin.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"
#include "platform/word/word.h"
#include "schedule/draw.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr double limitMs = 2000.0;
constexpr int athletes = 3000;
constexpr int rounds = 60;

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the check-in sheet document for every round of a"
                                                        " meet of 3,000 athletes in 60 drawn rounds."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QTemporaryDir dir;
    kz::bench::usePrivateHome(dir);
    QApplication app(argc, argv);
    auto &d = kz::bench::useFreshDataFile(dir);
    const int meet = kz::bench::placedMeet(d, athletes, rounds);
    kz::task::QuietContext drawContext;
    kz::schedule::drawHeats(d, meet, drawContext);

    kz::task::DocumentInput in;
    in.db = &d;
    in.meet = meet;
    in.organiser = QStringLiteral("实验中学");
    in.meetName = QStringLiteral("田径运动会");
    for (const auto r : d.query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? ORDER BY KZ74, KZ71", {meet}))
        in.rows.push_back({true, r.at(0).toText()});

    // The opening is answered: no program is started.
    kz::ui::Script script;
    kz::bench::Timings times("check-in sheets of every round (3,000 athletes)", limitMs);
    const QString path = kz::bench::timeDocumentTask(times, script, in, kz::documents::makejianlubiao,
                                                     "the check-in sheets were not written");
    if (path.isEmpty())
        return 1;
    const auto doc = kz::word::OpenedDocument::open(path);
    std::printf("meet: %d athletes, %zu rounds, %lld heats; document: %zu tables, %lld bytes\n", athletes,
                in.rows.size(),
                static_cast<long long>(
                    d.query("SELECT count(*) FROM (SELECT DISTINCT KZ34, KZ30 FROM DAKZ4 WHERE KZ35 = ?)", {meet})
                        .scalar()
                        .toInt()),
                doc.tables().size(), static_cast<long long>(QFile(path).size()));
    times.report();
    return times.withinLimit() ? 0 : 1;
}
