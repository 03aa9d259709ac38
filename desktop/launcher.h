#pragma once
// The launcher table: how one window opens another subsystem's window
// without knowing it. Each subsystem's plug-in function fills its own
// entries at start-up; a window calls an entry and gets the answer back as
// the return value. An entry nobody filled tells the user that the function
// is not there.
//
// Work of another subsystem that is no window (numbering, the draw, building
// and sending a print job) is asked for through the task table instead
// (core/task.h): the owner's plug-in registers a task under its descriptor
// (core/tasks/), the caller runs it with Module1::runTask<Descriptor>(input),
// and the answer comes back in the task's output. The task table lives in
// core, so subsystems without windows (the print job) can register there
// too; a window never reaches another subsystem's work by a hook set on it.
// Work that asks the user its own questions in boxes (ranking a round) is an
// entry here, like a window.

#include "core/launchtypes.h"

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace kz::launch {

struct Launchers {
    std::function<void(QWidget *)> registration;      // athletes and entries
    std::function<void(QWidget *)> output;            // document output, with its gate
    std::function<void(QWidget *)> scheduleView;      // the schedule page alone, filled while open
    std::function<void(QWidget *)> competition;       // result entry
    std::function<void(QWidget *, BrowseMode, int meetId)> browser;
    // Adds competitions to the current meet (or nothing) and is closed on return.
    std::function<void(QWidget *)> addCompetition;
    std::function<void(QWidget *)> settings;
    std::function<void(QWidget *)> wizard;            // a new meet
    std::function<void(QWidget *)> manualNumbering;   // bib ranges by hand
    // 1..8 the chosen athlete, 0 cancelled.
    std::function<int(QWidget *, const TieQuestion &)> tieChoice;
    // Nothing when cancelled.
    std::function<std::optional<NameAnswer>(QWidget *, const NameQuestion &)> nameCorrection;
    // Places and points of a round of the current meet once it is complete
    // (again: the user's 重新排名), asking its questions in boxes.
    std::function<RankReply(QWidget *, int roundId, bool again)> rankRound;
    // A button of the settings window's records page, asking its questions
    // in boxes and running the records tasks.
    std::function<RecordsReply(QWidget *, RecordsAction, const RecordsCell &)> records;
};

// The program's one table.
Launchers &launchers();

// Tells the user that a window is not there ("此项功能尚未提供。").
void notThere();

// Runs an entry; an empty one says so and returns a default answer.
template <typename R, typename... Args, typename... Given>
R open(const std::function<R(Args...)> &entry, Given &&...given)
{
    if (!entry) {
        notThere();
        return R();
    }
    return entry(std::forward<Given>(given)...);
}

}  // namespace kz::launch
