#pragma once
// Velpa's intake: a job dispatched on its kind token.
//
// Velpa keeps one print server running for a while (server.h): each Velpa
// started with a job hands the job to it and waits for its end, so that one
// LibreOffice, kept running, renders every job. Failures are shown by the
// Velpa that was started with the job, in a message box.

#include "printwire/envelope.h"

#include <optional>

namespace kz::printhelper {

// A decoded job as the wire format's split() takes it apart: its records
// (0 the header), each split at "∑" into pieces, each piece split at "€" into
// cells. The header's field k is the first cell of record 0's piece k.
using kz::printwire::JobTree;

struct PrintRun;

// Prints the job with the run's renderer and folder, after a look at the
// jobs left in doubt (jobsindoubt.h); shows nothing. Empty when printed,
// else the user's words for what failed; a job handed a LibreOffice start
// that hung (Renderer::failNextStart) says it whatever stopped it.
QString print(const JobTree &job, const PrintRun &run);

// When CUPS answers that the job's printer takes nothing (it does not list
// it, it is stopped or set not to accept jobs) and print() would ask it
// before rendering, the words print() refuses the job with; else empty, also
// when CUPS cannot be asked now or cuts a question (print() asks it again).
// Asks CUPS once, renders nothing: the print server asks it as a job
// comes, so that such a job is not held for LibreOffice's start or the jobs
// ahead.
QString printerRefusal(const JobTree &job);

// Prints the job in this process (a LibreOffice of its own); nothing when
// the argument did not decode. Every failure is shown in a message box
// naming its cause; the result is the program's exit code (0 printed or
// nothing to do, 1 failed).
int run(const std::optional<JobTree> &job);

// The entry of a Velpa started with a job: hands the plain job to the print
// server (starting one when none runs) and waits for its end; where no
// server can be reached, prints it in this process. Failures are shown as
// run() shows them; the result is the exit code as run() gives it.
int handOverOrRun(const std::optional<QString> &plainJob);

}  // namespace kz::printhelper
