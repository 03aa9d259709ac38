#include "printjob/sending.h"

#include "printjob/scrambler.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace kz::printjob {

SendResult send(const QString &programDir, const QString &plain, const SendTexts &texts)
{
    SendResult r;
    const QString helper = QDir(programDir).absoluteFilePath(helperFile);
    if (!QFileInfo(helper).isFile()) {
        r.outcome = SendResult::Outcome::FileMissing;
        r.message = texts.fileMissing;
        return r;
    }
    const Scrambled scrambled = scramble(plain);
    if (!scrambled.problem.isEmpty()) {
        r.outcome = SendResult::Outcome::BadText;
        r.message = scrambled.problem;
        return r;
    }
    if (scrambled.text.size() > maxScrambledLength) {
        r.outcome = SendResult::Outcome::TooLarge;
        r.message = tooLargeMessage;
        return r;
    }
    // An argument array: the path may hold blanks, and no shell sees the job.
    qint64 pid = 0;
    if (!QProcess::startDetached(helper, {scrambled.text}, programDir, &pid) || pid < 1) {
        r.outcome = SendResult::Outcome::StartFailed;
        r.message = texts.startFailed;
        return r;
    }
    r.outcome = SendResult::Outcome::Started;
    r.pid = pid;
    return r;
}

}  // namespace kz::printjob
