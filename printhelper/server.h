#pragma once
// The print server: a Velpa that stays after a job for a while, so that one
// LibreOffice, kept running, renders every job.
//
// A Velpa started with a job hands the job to the server of its program
// folder and environment over a local socket in the user's runtime folder,
// starting one (this program with serveArgument) when none runs, and waits
// for the job's end. The server takes one lock so it runs once; it asks
// each job's printer as the job comes (a job its printer refuses is told at
// once), prints the jobs one after the other, ends after five minutes
// without a job (KZ_VELPA_IDLE_MS: another number of milliseconds) and then
// ends its LibreOffice. Signalled to end (TERM, INT, HUP) it ends its
// LibreOffice and removes its work folder first; at its start it sweeps the
// work folders of earlier servers that no longer run.
//
// While Kavora's competition window is open, a Velpa started with the warm
// argument holds the server: it starts one when none runs, the server starts
// its LibreOffice at once and does not end for idleness while a holder is
// connected. The holder ends with the program that started it (killed with
// it too, whichever of its threads started the holder) and when the server
// ends.

#include <QString>

#include <functional>

namespace kz::printhelper {

// The argument that makes Velpa the server.
inline constexpr const char *serveArgument = "--serve";

struct Handed {
    enum class Status {
        Printed,   // the server printed it (log: its lines)
        Failed,    // the server could not print it (message)
        Lost,      // the server took it and ended before it was done
        NoServer,  // no server took it: nothing was done with it
    };
    Status status = Status::NoServer;
    QString message;
    QString log;
    // Lost: how far the job came as the server last said (empty: unknown).
    QString progress;
};

// Hands the plain job to the server, starting one when none runs, and waits
// for its end. `heard`, when given, hears the server's words as they come.
Handed handToServer(const QString &plainJob, const std::function<void(const QString &)> &heard = {});

// Runs the server in this process until it ends; gives the exit code (0 also
// when another server already runs).
int serve();

// Holds the server warm (starting one when none runs) for as long as this
// process and its parent, whose process id is given, run, and the server
// does; gives the exit code. The parent is watched as a process, not through
// a death signal, which would follow the thread that started this one.
int keepWarm(qint64 parent);

}  // namespace kz::printhelper
