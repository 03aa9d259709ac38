// A whole meet day on a fresh copy of the shipped data file, through every
// subsystem's own window-free code and the real web server: the meet as the
// wizard stores it, registration by simulated class teachers over loopback
// HTTP while the desktop registers a few classes, numbering, the schedule and
// the draw, and so on through the day. After each step it checks what must
// hold then; a failure names the step, the check and the rows.
//
//   meetday [--athletes N] [--teachers T] [--keep] [--print] [--plant KIND]
//   meetday --help
//
// --print sends the print jobs of one round of every kind through the real
// helper to a cups-pdf queue (as root, on a cupsd of its own) and reads the
// PDFs; printing is timed on its own line, apart from the day.
// --plant KIND plants a known fault (plants.cpp) in the day's data file, a
// fresh copy of the shipped one as always, or in a document it wrote, at the
// step the fault belongs to (most right after the results, whose checks then
// run alone): the run must fail with the check that caught it. A fault it
// does not know is refused as a wrong command line.
// --keep leaves the data file and the documents in their folders (named at
// the end) for a look afterwards.
//
// Prints one line per step in the benchmark form (the CPU time of every
// thread, which its limit holds) with its syncs and bytes written under it,
// then the whole day; ends with status 1 when a check failed, a step ran
// over its limit or made more syncs or wrote more bytes than its work
// needs. --help
// prints how to run it and ends; an argument it does not know, or an option
// without its value, prints the same to stderr and ends with status 2.
#include "meetday.h"

#include "benchmeet.h"
#include "benchoptions.h"
#include "desktop/globals.h"
#include "desktop/meet.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace meetday {

int readCommand(int argc, const char *const *argv, Options &options)
{
    return kz::bench::CommandLine(QStringLiteral("Runs a whole meet day on a fresh copy of the shipped data file and checks it "
                                                 "after each step.\nEnds with status 0 when every check held, 1 when one "
                                                 "failed, 2 on a wrong command line."))
        .count("--athletes", options.athletes, "athletes the teachers register")
        .count("--teachers", options.teachers,
               "class teachers registering at once over the web (default one for every 15 athletes)")
        .flag("--keep", options.keep, "leave the data file and the documents behind, and name their folders")
        .flag("--print", options.print, "send one round of every print job through the print helper to a cups-pdf queue")
        .choice("--plant", options.plant, plantKinds(), "plant a known fault; the day must fail with the check that catches it")
        .read(argc, argv);
}

}  // namespace meetday

int main(int argc, char **argv)
{
    // A line at a time: every figure printed stays printed whatever ends the day.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    meetday::Options options;
    if (const int end = meetday::readCommand(argc, argv, options); end >= 0)
        return end;
    // The documents go to a private documents folder, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    dir.setAutoRemove(!options.keep);
    home.setAutoRemove(!options.keep);
    if (options.keep)
        std::printf("data file in %s, documents under %s\n", qPrintable(dir.path()), qPrintable(home.path()));
    meetday::Day day{kz::bench::useFreshDataFile(dir), 0, options, {}, Module1::dbpath, {}, {}, {}, {}};
    const bool ran = meetday::runCaught(day);
    for (const meetday::Failure &f : day.failures) {
        std::printf("FAILED %s: %s\n", qPrintable(f.step), qPrintable(f.check));
        for (int i = 0; i < f.rows.size() && i < 10; ++i)
            std::printf("  %s\n", qPrintable(f.rows[i]));
        if (f.rows.size() > 10)
            std::printf("  … %lld rows in all\n", static_cast<long long>(f.rows.size()));
    }
    return ran && day.failures.empty() ? 0 : 1;
}
