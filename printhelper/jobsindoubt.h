#pragma once
// The CUPS jobs the print helper may have left in doubt, kept as a journal:
// a job is noted before CUPS is asked to create it, by the mark it is to
// bear (kz::print::newJobMark(), kept by CUPS as its job-uuid), kept by its
// id and mark from the moment CUPS created it, and let go once CUPS has
// answered for its document. A job whose sender ended before that (killed,
// or ended by a log-out while CUPS was silent), or that CUPS stayed silent
// about (kz::print::Failure::inDoubt), may wait in CUPS's queue without a
// document (CUPS keeps one a quarter of an hour); so may a job CUPS made
// from a creation it stayed silent to. They are kept in a small file of the
// helper's own in the user's runtime folder, one for each CUPS server,
// written whole and synced before it is used, so that a helper that ends
// when idle, or is killed at any moment, does not forget them: every job
// looks at them before it starts, the print server at its start and now and
// then while any is in doubt. A job CUPS holds still waiting (not begun)
// with no document, bearing its mark, is taken back; one CUPS no longer
// knows, that bears another mark, has its document or has begun is let go;
// a creation is looked for by its mark among this user's jobs (never by its
// title: every sender's sheets bear the same one); the file goes with the
// last one. A job whose sender still runs is that sender's alone.

#include "platform/print/print.h"

#include <QString>

#include <functional>

namespace kz::printhelper {

// At most this many jobs are kept, the oldest let go first (CUPS drops a
// job without a document itself after a while).
inline constexpr int maxJobsInDoubt = 32;

// Sends the PDF as kz::print::printPdf does, noted in the list from before
// the job's creation until CUPS has answered for its document; a job it
// leaves in doubt stays there for any helper to look at.
kz::print::Failure sendPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId,
                           const std::function<void()> &handing = {});

// Looks at the jobs in the list, asking CUPS only when there are any; those
// settled leave it.
void lookAtJobsInDoubt();

}  // namespace kz::printhelper
