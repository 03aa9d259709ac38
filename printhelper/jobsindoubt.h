#pragma once
// The CUPS jobs the print helper left in doubt: created, and CUPS silent
// before it said whether it holds the job's document, or before it took back
// one whose document did not reach it whole (kz::print::Failure::inDoubt).
// Such a job may wait in CUPS's queue without a document (CUPS keeps one a
// quarter of an hour). They are kept in a small file of the helper's own in
// the user's runtime folder, one for each CUPS server, so that a helper that
// ends when idle, or is killed, does not forget them: every job looks at them
// before it starts, the print server at its start and now and then while any
// is in doubt. A job CUPS holds still waiting (not begun) with no document is
// taken back; one CUPS no longer knows, that has its document or has begun
// is let go; the file goes with the last one.

#include "platform/print/print.h"

#include <QString>

#include <functional>
#include <vector>

namespace kz::printhelper {

// At most this many jobs are kept, the oldest let go first (CUPS drops a
// job without a document itself after a while).
inline constexpr int maxJobsInDoubt = 32;

// Sends the PDF as kz::print::printPdf does; a job it leaves in doubt is
// kept in the list.
kz::print::Failure sendPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId,
                           const std::function<void()> &handing = {});

// Keeps the job, of the CUPS server this process prints through, in the list.
void keepInDoubt(int jobId);
// The jobs in the list, oldest first.
std::vector<int> jobsInDoubt();
// Looks at the jobs in the list, asking CUPS only when there are any; those
// settled leave it.
void lookAtJobsInDoubt();

}  // namespace kz::printhelper
