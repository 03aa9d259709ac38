// Times the check-in sheet document (worker task 8) for every round of a
// meet of 3,000 athletes in 60 drawn rounds (50 entrants a round, lane
// events in 8 lanes and running-order events): the whole task, from the
// first round read to the saved file.
#include "benchmeet.h"
#include "core/task.h"
#include "documents/checkin.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"
#include "platform/word/word.h"
#include "schedule/draw.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "wizard/createmeet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using kz::bench::median;
using kz::bench::msSince;

namespace {

constexpr double limitMs = 2000.0;
constexpr int athletes = 3000;
constexpr int rounds = 60;

// 3,000 athletes, each entered in one of the first 60 competitions, 50 a
// competition; the 60 rounds placed as direct finals.
void fill(kz::db::Database &d, int meet)
{
    kz::db::Transaction t(d);
    const auto comps = d.query("SELECT c.KZ9, g.KZ105, z.KZ201 FROM DAKZ16 c JOIN DAKZ6 g ON g.KZ99 = c.KZ3 AND g.KZ100 = c.KZ11 "
                               "JOIN DAKZ17 z ON z.KZ200 = g.KZ96 WHERE c.KZ3 = ? ORDER BY c.KZ9 LIMIT ?",
                               {meet, rounds});
    for (int a = 0; a < athletes; ++a) {
        const auto c = comps[std::size_t(a % rounds)];
        d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?, ?)",
               {QString::asprintf("%04d", a + 1), QString("运动员%1").arg(a + 1), meet, c["KZ105"].toInt(),
                1 + (a / rounds) % 10, c["KZ201"].toInt(), a + 1});
        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {c["KZ9"].toInt(), meet, a + 1});
    }
    std::vector<qint64> chosen;
    for (const auto c : comps)
        chosen.push_back(c["KZ9"].toInt());
    int placed = 0;
    for (int kind : {kz::schedule::Field, kz::schedule::Track})
        for (const auto &row : kz::schedule::waitingRounds(d, meet, kind)) {
            const auto item = kz::schedule::WaitingItem::fromCells(row);
            if (std::find(chosen.begin(), chosen.end(), item.competition.toLongLong()) == chosen.end())
                continue;
            kz::schedule::placeRound(d, meet, item, "50人", 1 + placed++ % 4);
        }
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // The documents go to a private documents folder, never the user's.
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto &d = kz::bench::useFreshDataFile(dir);
    kz::bench::addCatalogue(d, 3, 1, 10);
    const int meet = wizard::storeMeet(kz::bench::plan(
        "田径运动会", {}, [](const wizard::EventChoice &e) { return e.kind == wizard::kindIndividual(); }, true));
    fill(d, meet);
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
    std::vector<double> times;
    QString path;
    for (int run = 0; run < 11; ++run) {
        script << kz::ui::shell();
        kz::task::QuietContext context;
        QElapsedTimer t;
        t.start();
        const auto out = kz::documents::makejianlubiao(context, std::any(in));
        times.push_back(msSince(t));
        path = std::any_cast<kz::task::DocumentOutput>(out.value).path;
        if (path.isEmpty()) {
            std::printf("the check-in sheets were not written: %s\n", qPrintable(script.messages().join(" | ")));
            return 1;
        }
        if (run < 10)
            QFile::remove(path);
    }
    const auto doc = kz::word::OpenedDocument::open(path);
    std::printf("meet: %d athletes, %zu rounds, %lld heats; document: %zu tables, %lld bytes\n", athletes,
                in.rows.size(),
                static_cast<long long>(
                    d.query("SELECT count(*) FROM (SELECT DISTINCT KZ34, KZ30 FROM DAKZ4 WHERE KZ35 = ?)", {meet})
                        .scalar()
                        .toInt()),
                doc.tables().size(), static_cast<long long>(QFile(path).size()));
    kz::bench::report("check-in sheets of every round (3,000 athletes)", times, limitMs);
    return median(times) < limitMs ? 0 : 1;
}
