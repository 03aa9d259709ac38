// What the document benches share: a private home for the documents folder,
// and eleven timed runs of one document task.
#pragma once

#include "benchmeet.h"
#include "core/tasks/documents.h"
#include "platform/ui/ui.h"
#include "schedule/documentboxes.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace kz::bench {

// The documents go to a private documents folder, never the user's; no
// window is shown. Before the application is made.
inline void usePrivateHome(const QTemporaryDir &dir)
{
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Eleven runs of TASK into TIMES, each answer shown as the output page shows
// it and the document's opening answered by SCRIPT; every document but the last removed. The last one's path, or
// empty when a run wrote none (then NOT_WRITTEN and what was said printed).
inline QString timeDocumentTask(Timings &times, kz::ui::Script &script, const kz::task::DocumentInput &in,
                                kz::task::DocumentOutput (*task)(kz::task::Context &, const kz::task::DocumentInput &),
                                const char *notWritten)
{
    QString path;
    for (int run = 0; run < 11; ++run) {
        script << kz::ui::shell();
        kz::task::QuietContext context;
        path = times
                   .time([&] {
                       auto out = task(context, in);
                       kz::schedule::showDocument(out);
                       return out;
                   })
                   .path;
        if (path.isEmpty()) {
            std::printf("%s: %s\n", notWritten, qPrintable(script.messages().join(" | ")));
            return QString();
        }
        if (run < 10)
            QFile::remove(path);
    }
    return path;
}

}  // namespace kz::bench
