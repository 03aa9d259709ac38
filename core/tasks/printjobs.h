#pragma once
// The print jobs: the check-in sheets (17), the score sheet (18) and the
// certificates (19) of the chosen item, built and sent to the print helper;
// and the print helper's server kept warm (20).
// Not worker-window tasks: the competition window runs them itself, its busy
// picture being the context (setProgress: completed steps / printJobSteps,
// at most the full bar).

#include "core/task.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace kz::task {

constexpr int printJobSteps = 5;

// The check-in sheets of the chosen competition. The window packs what its
// choosers show.
struct CheckInSheetJobInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int roundId = 0;        // of the chosen item
    int category = 0;       // 1 field, 2 track
    int entryForm = 0;      // 1 individual, 2 team of one sex, 3 mixed team
    int roundType = 0;      // of the chosen item: 1, 2, 3 (direct final)
    QString itemText;       // the chosen item's text, ending in its round word
    QString unit;           // result unit word
    bool preliminary = false;  // "预赛" set rather than "决赛"
    QString printers;       // the printer list: each name followed by ","
    QString printersFailure;  // why the list is empty when the print service could not be asked
    qint64 previousPid = 0;
    QString programDir;     // where Velpa.dat is
    QString organiser;
    QString meetName;
};

// The score sheet of the chosen item: a preliminary, a final or a combined
// event of one competition group.
struct ScoreSheetJobInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int roundId = 0;        // of the chosen item; for a combined event its group id
    int category = 0;       // 1 field, 2 track, 3 combined
    int entryForm = 0;      // 1 individual, 2 team of one sex, 3 mixed team
    int roundType = 0;      // 1 preliminary, 2 final after preliminaries, 3 direct final
    int laneFlag = 0;       // the event's heat rule: 1 lanes, 2 groups
    int sortDirection = 0;  // 1 lower is better
    int combinedId = 0;     // meet-event id of the chosen combined event
    QString itemText;       // the chosen item's text
    QString unit;           // result unit word
    int copies = 1;         // the count the window shows
    QString printers;       // the printer list: each name followed by ","
    QString printersFailure;  // why the list is empty when the print service could not be asked
    QString programDir;
    QString organiser;
    QString meetName;
};

// The certificates of the chosen item.
struct CertificateJobInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    int roundId = 0;     // of the chosen item; for a combined event its group id
    bool combined = false;  // the category chooser stands on "全能"
    int entryForm = 0;
    int roundType = 0;
    int combinedId = 0;
    // The athlete ids of the grid's rows that are ticked and have a place,
    // top to bottom; empty: every placed athlete.
    std::vector<int> ticked;
    QString printers;
    QString printersFailure;
    qint64 previousPid = 0;
    QString programDir;
    QString organiser;
    QString meetName;
};

// The answer of each: the messages for the user in order, and the started
// helper's process id (0 when none was started).
struct PrintJobAnswer {
    QStringList messages;
    qint64 pid = 0;
};

// The print server kept warm (20): while the hold lives, the print helper's
// server and its LibreOffice stay started, so that every job prints at once,
// the first of the day too. The competition window keeps one while it is
// open.
class PrintServerHold {
public:
    virtual ~PrintServerHold() = default;
    // False once the helper that holds the server has ended (the server
    // ended, or it was ended): it holds nothing then.
    virtual bool holds() = 0;
    // How the job that the print helper with this process id was started
    // with stands: whether it waits for the server's LibreOffice to start,
    // and how much of that start's bound is left (ms); over once the job has
    // ended (printed or given up) or its helper has.
    struct JobWait {
        bool over = false;
        std::optional<qint64> leftMs;  // empty: it does not wait for LibreOffice now
    };
    virtual JobWait jobWait(qint64 helperPid) = 0;
};
struct PrintServerWarmInput {
    QString programDir;  // where Velpa.dat is
};
struct PrintServerWarmAnswer {
    std::shared_ptr<PrintServerHold> hold;  // null: no helper was started
};

struct CheckInSheetJob : TaskTypes<17, CheckInSheetJobInput, PrintJobAnswer> {};
struct ScoreSheetJob : TaskTypes<18, ScoreSheetJobInput, PrintJobAnswer> {};
struct CertificateJob : TaskTypes<19, CertificateJobInput, PrintJobAnswer> {};
struct PrintServerWarm : TaskTypes<20, PrintServerWarmInput, PrintServerWarmAnswer> {};

}  // namespace kz::task
