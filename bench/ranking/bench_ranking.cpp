// Times the ranking of a direct final of 200 entries (places, points, rows,
// record), the scoring of a five-event combined event of 200 athletes, and the
// completion check the competition window runs after each stored result, over
// a round of 600 entries filled one by one.
// The meet is written straight into a fresh data file.
#include "benchmeet.h"
#include "benchoptions.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "ranking/combined.h"
#include "ranking/completion.h"
#include "ranking/places.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Three measurements share one data file, which is filled before anything is timed. Round 1 feeds
// the direct final, rounds 2 to 6 the five components, and round 9, added later in main, the
// completion check. Outcomes are checked along with the times, and a wrong one ends the program
// with 1 before any report is printed. Ranking and scoring run again over the same rows without a
// reset, while each completion run is rolled back.
constexpr double rankLimitMs = 10.0;
constexpr double combinedLimitMs = 50.0;
constexpr double completionLimitMs = 250.0;
constexpr int athletes = 200;

// Answers every question at once, so no timed run waits for a person: yes, tie choice 1, and no
// input. A message is printed but does not stop the run.
kz::Asker silentAsker()
{
    kz::Asker asker;
    asker.onTell = [](const QString &text, const QString &) {
        std::printf("unexpected message: %s\n", qPrintable(text));
    };
    asker.onYesNo = [](const QString &, kz::DefaultButton) { return true; };
    asker.onTieChoice = [](const kz::launch::TieQuestion &) { return 1; };
    asker.onInput = [](const QString &, const QString &) -> std::optional<QString> { return std::nullopt; };
    return asker;
}

void makeMeet(kz::db::Database &d)
{
    // One transaction holds some 1,400 inserts, instead of a commit for each.
    kz::db::Transaction t(d);
    d.exec("INSERT INTO DAKZ7(KZ20, KZ22, KZ23) VALUES(1, '大运动会', 0)");
    d.exec("INSERT INTO DAKZ17(KZ200, KZ201) VALUES('初中', 1)");
    d.exec("INSERT INTO DAKZ13(KZ107, KZ109, KZ110, KZ111, KZ113, KZ121) VALUES('初一', 1, '班', 10, '初一', 1)");
    d.exec("INSERT INTO DAKZ6(KZ96, KZ99, KZ100, KZ101, KZ104, KZ105) VALUES('初中', 1, 1, 1, 2, 1)");
    // Classes run from 1 to 10, the number the grade row above allows: athlete 9 is in class 10,
    // athlete 10 in class 1.
    for (int a = 1; a <= athletes; ++a)
        d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, 1, 1, ?, 1, ?)",
               {QString::asprintf("%03d", a), QString("运动员%1").arg(a), 1 + a % 10, a});
    // Event 1: 100米 as a direct final, round 1. Event 2: 五项全能, 3..7 its components.
    const char *events[] = {"100米", "五项全能", "100米", "跳远", "跳高", "铅球", "800米"};
    for (int e = 1; e <= 7; ++e)
        d.exec("INSERT INTO DAKZ2(KZ43, KZ44, KZ45) VALUES(?, 1, ?)", {events[e - 1], e});
    d.exec("INSERT INTO DAKZ16(KZ2, KZ3, KZ5, KZ6, KZ7, KZ8, KZ9, KZ11, KZ136) VALUES('1倍', 1, '', '8道', '8分制', 1, 1, 1, 0)");
    d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ73, KZ76) VALUES(1, 1, 1, '8名', 3)");
    // Heats of eight: athlete 9 opens heat 2 in lane 1 with 11063. The results rise by 7 from one
    // athlete to the next, so no two tie.
    for (int a = 1; a <= athletes; ++a)
        d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(?, ?, 1, 1, ?, ?)",
               {1 + (a - 1) / 8, a, 11000 + a * 7, 1 + (a - 1) % 8});
    const qint64 base[] = {12000, 5000, 1500, 9000, 2 * 60000 + 20000};
    // Positive for the two runs, negative for the jumps and the shot. As 37 and 200 share no
    // factor, the remainder below differs for each athlete and no component has ties. Athlete 1 in
    // the long jump (c = 1) gets 48, so 5000 - 480 = 4520.
    const int step[] = {10, -10, -3, -20, 50};
    for (int c = 0; c < 5; ++c) {
        const int comp = 2 + c, round = 2 + c;
        // The closing 2 ties each component to event 2, the combined event; the direct final has 0
        // there.
        d.exec("INSERT INTO DAKZ16(KZ2, KZ3, KZ5, KZ6, KZ7, KZ8, KZ9, KZ11, KZ136) "
               "VALUES('1倍', 1, '', '8道', '8分制', ?, ?, 1, 2)",
               {3 + c, comp});
        d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ73, KZ76) VALUES(?, ?, 1, '8名', 3)", {comp, round});
        for (int a = 1; a <= athletes; ++a)
            d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(1, ?, ?, 1, ?, ?)",
                   {a, round, base[c] + step[c] * ((a * 37 + c * 11) % athletes), a});
    }
    t.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times ranking a direct final of 200 entries, scoring a "
                                                        "combined event of 200 athletes, and the completion "
                                                        "check over a round of 600 entries."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    // Must come before QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    makeMeet(d);
    const kz::Asker ui = silentAsker();

    // Filled in by hand, so keep it in step with the rows makeMeet writes for round 1, such as 8
    // places for '8名'.
    kz::ranking::RoundParams final;
    final.round = 1;
    final.type = 3;
    final.places = 8;
    final.scoring = 8;
    final.multiplier = 1;
    final.tieRule = 1;
    final.sortDirection = 1;
    kz::bench::Timings rank("rank a direct final of 200 entries", rankLimitMs);
    for (int run = 0; run < 30; ++run)
        if (rank.time([&] { return kz::ranking::makemingci(d, 1, final, ui); }) != kz::ranking::RankResult::Ranked) {
            std::printf("the round was not ranked\n");
            return 1;
        }

    kz::ranking::RoundParams component = final;
    component.round = 2;
    component.combined = 2;
    kz::bench::Timings combined("score a combined event of 200 athletes x 5 components", combinedLimitMs);
    for (int run = 0; run < 20; ++run)
        if (combined.time([&] { return kz::ranking::qnchenjitj(d, 1, component, 1, ui); }) !=
            kz::ranking::CombinedResult::Scored) {
            std::printf("the combined event was not scored\n");
            return 1;
        }
    // Still one row per athlete after 20 runs: the check fails if scoring again adds rows.
    if (d.query("SELECT COUNT(*) FROM DAKZ19 WHERE KZ125 = 1").scalar().toInt() != athletes) {
        std::printf("wrong number of combined-event rows\n");
        return 1;
    }

    // Round 9: 600 entries, 75 heats of 8, results stored one at a time as
    // the window stores them (in a transaction rolled back after each run,
    // so no run waits on the disk), each followed by the check.
    constexpr int bigRound = 9, entries = 600;
    {
        kz::db::Transaction t(d);
        // KZ36 is left out, so no entry has a result until a timed run stores one.
        for (int a = 1; a <= entries; ++a)
            d.exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(?, ?, ?, 1, ?)", {1 + (a - 1) / 8, a, bigRound, 1 + (a - 1) % 8});
        t.commit();
    }
    kz::bench::Timings completion("store each result of a round of 600 entries and check the round complete", completionLimitMs);
    for (int run = 0; run < 5; ++run) {
        // The rollback also clears the results. If they stayed, the next run would find the round
        // complete at its first entry.
        kz::db::Transaction t(d);
        const int wrong = completion.time([&] {
            int wrong = 0;
            for (int a = 1; a <= entries; ++a) {
                d.exec("UPDATE DAKZ4 SET KZ36 = ? WHERE KZ35 = 1 AND KZ34 = ? AND KZ32 = ?", {11000 + a, bigRound, a});
                // Only the 600th result may complete the round; a yes before it or a no at it
                // counts as wrong.
                wrong += kz::ranking::roundComplete(d, 1, bigRound) != (a == entries);
            }
            return wrong;
        });
        if (wrong) {
            std::printf("the round's completion was told wrong %d times\n", wrong);
            return 1;
        }
    }
    rank.report();
    combined.report();
    completion.report();
    return rank.withinLimit() && combined.withinLimit() && completion.withinLimit() ? 0 : 1;
}
