// A whole meet day on a fresh copy of the shipped data file, through every
// subsystem's own window-free code and the real web server: the meet as the
// wizard stores it, registration by simulated class teachers over loopback
// HTTP while the desktop registers a few classes, numbering, the schedule and
// the draw, and so on through the day. After each step it checks what must
// hold then; a failure names the step, the check and the rows.
//
//   meetday [--athletes N] [--teachers T] [--keep] [--print] [--plant KIND]
//
// --print sends the print jobs of one round of every kind through the real
// helper to a cups-pdf queue (as root, on a cupsd of its own) and reads the
// PDFs; printing is timed on its own line, apart from the day.
// --plant KIND plants a known fault (plants.cpp) in the day's data file, a
// fresh copy of the shipped one as always, right after the results, and runs
// the results' checks alone: the run must fail with the check that caught it.
// --keep leaves the data file and the documents in their folders (named at
// the end) for a look afterwards.
//
// Prints one line per step in the benchmark form, then the whole day; ends
// with status 1 when a check failed or the day ran over its limit.
#include "meetday.h"

#include "benchmeet.h"
#include "desktop/globals.h"
#include "desktop/meet.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    // The documents go to a private documents folder, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    meetday::Options options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--athletes") && i + 1 < argc)
            options.athletes = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--teachers") && i + 1 < argc)
            options.teachers = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep"))
            options.keep = true;
        else if (!std::strcmp(argv[i], "--print"))
            options.print = true;
        else if (!std::strcmp(argv[i], "--plant") && i + 1 < argc)
            options.plant = QString::fromUtf8(argv[++i]);
    }
    QTemporaryDir dir;
    dir.setAutoRemove(!options.keep);
    home.setAutoRemove(!options.keep);
    if (options.keep)
        std::printf("data file in %s, documents under %s\n", qPrintable(dir.path()), qPrintable(home.path()));
    meetday::Day day{kz::bench::useFreshDataFile(dir), 0, options, {}, Module1::dbpath};
    const bool ran = meetday::run(day);
    for (const meetday::Failure &f : day.failures) {
        std::printf("FAILED %s: %s\n", qPrintable(f.step), qPrintable(f.check));
        for (int i = 0; i < f.rows.size() && i < 10; ++i)
            std::printf("  %s\n", qPrintable(f.rows[i]));
        if (f.rows.size() > 10)
            std::printf("  … %lld rows in all\n", static_cast<long long>(f.rows.size()));
    }
    return ran && day.failures.empty() ? 0 : 1;
}
