#pragma once
// What one window asks of another subsystem's window through the launcher
// table (desktop/launcher.h), and what comes back: plain data, so the logic
// that prepares a question needs no window.

#include <QString>
#include <QStringList>

namespace kz::launch {

// What the meet browser shows when opened.
enum class BrowseMode { Meets = 1, Competitions = 2, Results = 3 };

// The tie choice: which of up to eight athletes tied for a place gets it.
struct TieQuestion {
    int place = 1;        // the place being decided
    QStringList choices;  // bib, two spaces, name; at most 8, one per tied athlete
};

// The event-name correction of a registration import.
struct NameQuestion {
    QString className;
    QString athlete;
    QString unknownName;
    QStringList candidates;  // the meet's events the name may stand for
    int preselected = 0;     // the candidate shown first
};
struct NameAnswer {
    int chosen = -1;        // position in candidates
    bool sameAgain = false; // the dialog's tick; the imports keep every answer for the rest of the import
};

// Ranking a round of result entry: what came back.
struct RankReply {
    bool ranked = false;     // the round was found and its ranking ran
    bool completed = false;  // complete, and ranked or given its final
    bool changed = false;    // places, points or record marks may have changed
};

// The records page's buttons: what was asked, on the grid's current cell.
enum class RecordsAction { Details, Add, Delete, Export, Import };
struct RecordsCell {
    int row = 0;     // current row and column of the grid; 0 is the header
    int col = 0;
    QString event;   // column 0 of the row
    QString header;  // row 0 of the column: grade group and "男" or "女"
    QString text;    // the cell's text
};
// What the page does with its grid afterwards.
struct RecordsReply {
    enum class Grid { Unchanged, SetCell, Refill };
    Grid grid = Grid::Unchanged;
    QString cellText;  // SetCell: the current cell's new text
};

}  // namespace kz::launch
