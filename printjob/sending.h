#pragma once
// Sending a print job: the helper file, scrambling with its size limit, and
// starting Velpa without waiting for it; and what every job task shares
// around it (its progress steps, the printer list, the answer).

#include "core/tasks/printjobs.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kz::printjob {

// The helper's file name in the program folder.
inline const QString helperFile = QStringLiteral("Velpa.dat");
inline const QString tooLargeMessage = QStringLiteral("数据量太大，无法打印。请联系开发者。");
inline const QString endingMessage = QStringLiteral("程序正在退出，打印任务没有发送，什么也没有打印。");

// Each kind's own words for its two sending failures.
struct SendTexts {
    QString fileMissing;
    QString startFailed;
};

struct SendResult {
    // Ending: the program has been asked to end (a log-out), and nothing
    // starts on the way out.
    enum class Outcome { Started, FileMissing, BadText, TooLarge, StartFailed, Ending };
    Outcome outcome = Outcome::StartFailed;
    QString message;  // what to tell the user; empty when started
    qint64 pid = 0;   // the helper's process id when started
};

// Checks the helper file, scrambles the job (refusing one longer than
// maxScrambledLength) and starts the helper detached from the program folder
// with the scrambled job as its one argument; not once an end signal has come
// (kz::ipc::EndSignals), however busy the main thread kept its call.
SendResult send(const QString &programDir, const QString &plain, const SendTexts &texts);

// Starts the helper of the program folder with the warm argument and this
// program's process id: it keeps the print server and its LibreOffice
// started while the hold lives (the helper is ended with it, and dies with
// this program). Null when there is no helper or it cannot start.
std::shared_ptr<kz::task::PrintServerHold> keepServerWarm(const QString &programDir);

// A job task's built job: its text, or empty with the messages that refuse it.
struct BuiltJob {
    QString text;          // empty when refused
    QStringList messages;  // shown in order; the last one refuses when text is empty
};

// One more step of a job task done: the busy picture's bar widens.
void stepDone(kz::task::Context &ctx, int &steps);

// The names of the window's printer list, in which each name is followed by ",".
QStringList printerNames(const QString &list);

// Why a job of the document named cannot print with an empty printer list:
// the print service's failure when it could not be asked, else that the
// computer has no printer.
QString noPrintersMessage(const QString &printersFailure, const QString &document);

// A job task's answer: the build's messages; unless the build was refused
// (text empty), the job sent, with its failure as the last message or the
// helper's process id and a last step done.
kz::task::PrintJobAnswer sendBuilt(kz::task::Context &ctx, int &steps, const QString &programDir,
                                   const BuiltJob &built, const SendTexts &texts);

}  // namespace kz::printjob
