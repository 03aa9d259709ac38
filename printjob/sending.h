#pragma once
// Sending a print job: the helper file, scrambling with its size limit, and
// starting Velpa without waiting for it.

#include <QString>

namespace kz::printjob {

// The helper's file name in the program folder.
inline const QString helperFile = QStringLiteral("Velpa.dat");
inline const QString tooLargeMessage = QStringLiteral("数据量太大，无法打印。请联系开发者。");

// Each kind's own words for its two sending failures.
struct SendTexts {
    QString fileMissing;
    QString startFailed;
};

struct SendResult {
    enum class Outcome { Started, FileMissing, BadText, TooLarge, StartFailed };
    Outcome outcome = Outcome::StartFailed;
    QString message;  // what to tell the user; empty when started
    qint64 pid = 0;   // the helper's process id when started
};

// Checks the helper file, scrambles the job (refusing one longer than
// maxScrambledLength) and starts the helper detached from the program folder
// with the scrambled job as its one argument.
SendResult send(const QString &programDir, const QString &plain, const SendTexts &texts);

}  // namespace kz::printjob
