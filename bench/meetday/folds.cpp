// The meet day's bound of syncs against SQLite's folds of the log that
// readers cut short: a writer stores rows, each in its own transaction,
// while a reader holds a snapshot and moves it on every few stores, so that
// the folds can copy only the pages before the reader's snapshot. Such a
// fold syncs the log and never the data file. The writer's syncs must stay
// within the bound the day holds a step to (syncs::syncBound); it ends with
// status 1 when they pass it, or when too few folds were cut short (nothing
// shown). Run it on a disk of instant syncs (the preloaded slow disk at 0 ms),
// which costs it nothing.
#include "benchoptions.h"
#include "syncs.h"

#include "platform/db/db.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Counts the writer's syncs against folds of the log "
                                                        "that readers cut short; ends with status 1 when they "
                                                        "pass the meet day's bound.\n"
                                                        "Run it on the slow disk at 0 ms (LD_PRELOAD of the "
                                                        "meet day's slow disk, KZ_SYNC_DELAY_MS=0)."));
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("folds.dat"));
    auto d = kz::db::Database::open(file, true);
    d.exec(QStringLiteral("CREATE TABLE rows (id INTEGER PRIMARY KEY, bytes BLOB)"));
    meetday::syncs::watch(file);
    // A reader holds a snapshot and moves it on after every few stores, as
    // the web pages' reads do between teachers' forms. It runs on this
    // thread, so that the folds are cut short whatever the machine's load
    // does to the scheduling: each fold after a move can copy only the
    // pages before the reader's snapshot.
    auto reader = kz::db::Database::open(file);
    const auto moveSnapshot = [&reader](bool first) {
        if (!first)
            reader.exec(QStringLiteral("COMMIT"));
        reader.exec(QStringLiteral("BEGIN"));
        reader.query(QStringLiteral("SELECT count(*) FROM rows"));
    };
    moveSnapshot(true);
    const meetday::syncs::Tally before = meetday::syncs::now();
    // Until the folds cut short are more than the room the bound leaves for
    // the few syncs beside the work (what counting them as syncs of the work
    // could not hold), or 20,000 stores.
    const auto shortFolds = [](const meetday::syncs::Tally &t) { return t.ofFolds - t.ofDataFile; };
    int stores = 0;
    meetday::syncs::Tally made;
    do {
        for (int i = 0; i < 100; ++i, ++stores) {
            d.exec(QStringLiteral("INSERT INTO rows (bytes) VALUES (randomblob(1000))"));
            if (stores % 5 == 4)
                moveSnapshot(false);
        }
        made = meetday::syncs::now() - before;
    } while (shortFolds(made) < stores / 20 + 20 + 50 && stores < 20000);
    reader.exec(QStringLiteral("COMMIT"));
    const long long bound = meetday::syncs::syncBound(stores, made);
    std::printf("%d stores: %lld syncs (%lld of the data file itself, %lld of its log beginning a fold), bound %lld\n", stores, made.syncs,
                made.ofDataFile, made.ofFolds, bound);
    if (shortFolds(made) < stores / 20 + 20 + 50) {
        std::printf("FAILED: too few folds cut short by the readers to show the bound\n");
        return 1;
    }
    if (made.syncs > bound) {
        std::printf("FAILED: the syncs past their bound\n");
        return 1;
    }
    return 0;
}
