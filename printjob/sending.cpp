#include "printjob/sending.h"

#include "platform/ipc/signals.h"
#include "printwire/envelope.h"
#include "printwire/scrambler.h"

#include <QCoreApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <deque>
#include <map>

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
    const kz::printwire::Scrambled scrambled = kz::printwire::scramble(plain);
    if (!scrambled.problem.isEmpty()) {
        r.outcome = SendResult::Outcome::BadText;
        r.message = scrambled.problem;
        return r;
    }
    if (scrambled.text.size() > kz::printwire::maxScrambledLength) {
        r.outcome = SendResult::Outcome::TooLarge;
        r.message = tooLargeMessage;
        return r;
    }
    // A job would print after the program has gone.
    if (kz::ipc::EndSignals::received()) {
        r.outcome = SendResult::Outcome::Ending;
        r.message = endingMessage;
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

namespace {

// The warm helper, running while the hold lives. Its lines say, for each
// job a helper was started with, while it waits for the server's
// LibreOffice to start (and how much of the start's bound is left) and when
// it has ended; each is taken as it comes, so the time left counts down
// from then.
class WarmHelper : public kz::task::PrintServerHold {
public:
    explicit WarmHelper(std::unique_ptr<QProcess> helper) : helper_(std::move(helper))
    {
        QObject::connect(helper_.get(), &QProcess::readyReadStandardOutput, helper_.get(), [this] { read(); });
    }
    ~WarmHelper() override
    {
        helper_->disconnect();
        helper_->kill();
        helper_->waitForFinished(2000);
    }
    bool holds() override { return helper_->state() != QProcess::NotRunning && !helper_->waitForFinished(0); }
    JobWait jobWait(qint64 helperPid) override
    {
        // What the helper has written and the event loop has not read yet.
        if (helper_->state() == QProcess::Running)
            helper_->waitForReadyRead(0);
        read();
        JobWait wait;
        const auto it = jobs_.find(helperPid);
        const bool known = it != jobs_.end();
        // A job helper that has ended has nothing more to wait for.
        wait.over = (known && it->second.ended) || helperPid <= 0 || ::kill(pid_t(helperPid), 0) != 0;
        if (!wait.over && known && it->second.leftMs > 0 && holds())
            wait.leftMs = qMax<qint64>(0, it->second.leftMs - it->second.since.elapsed());
        return wait;
    }

private:
    struct Job {
        bool ended = false;
        qint64 leftMs = 0;  // 0: it waits for no start
        QElapsedTimer since;  // since the line came
    };
    // Few jobs are followed at once: the oldest are let go.
    static constexpr std::size_t maxJobs = 64;

    void read()
    {
        while (helper_->canReadLine()) {
            kz::printwire::JobStanding standing;
            if (!kz::printwire::readJobLine(QString::fromUtf8(helper_->readLine()), standing))
                continue;
            if (!jobs_.count(standing.sender)) {
                if (order_.size() >= maxJobs) {
                    jobs_.erase(order_.front());
                    order_.pop_front();
                }
                order_.push_back(standing.sender);
            }
            Job &job = jobs_[standing.sender];
            job.ended = standing.ended;
            job.leftMs = standing.leftMs;
            job.since.start();
        }
    }

    std::unique_ptr<QProcess> helper_;
    std::map<qint64, Job> jobs_;
    std::deque<qint64> order_;  // the jobs' senders, oldest first
};

}  // namespace

std::shared_ptr<kz::task::PrintServerHold> keepServerWarm(const QString &programDir)
{
    const QString helper = QDir(programDir).absoluteFilePath(helperFile);
    if (!QFileInfo(helper).isFile())
        return nullptr;
    auto p = std::make_unique<QProcess>();
    p->setProgram(helper);
    p->setArguments({kz::printwire::warmArgument, QString::number(QCoreApplication::applicationPid())});
    p->setWorkingDirectory(programDir);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    p->start();
    if (!p->waitForStarted(10000))
        return nullptr;
    return std::make_shared<WarmHelper>(std::move(p));
}

void stepDone(kz::task::Context &ctx, int &steps)
{
    ++steps;
    ctx.setProgress(std::min(1.0, double(steps) / kz::task::printJobSteps));
}

QStringList printerNames(const QString &list)
{
    QStringList names = list.split(QLatin1Char(','));
    names.removeLast();
    return names;
}

QString noPrintersMessage(const QString &printersFailure, const QString &document)
{
    if (!printersFailure.isEmpty())
        return printersFailure;
    return QStringLiteral("本电脑未发现联机的打印机，无法打印") + document + QStringLiteral("。");
}

kz::task::PrintJobAnswer sendBuilt(kz::task::Context &ctx, int &steps, const QString &programDir,
                                   const BuiltJob &built, const SendTexts &texts)
{
    kz::task::PrintJobAnswer answer;
    answer.messages = built.messages;
    if (built.text.isEmpty())
        return answer;
    const SendResult sent = send(programDir, built.text, texts);
    if (sent.outcome != SendResult::Outcome::Started) {
        answer.messages << sent.message;
        return answer;
    }
    answer.pid = sent.pid;
    stepDone(ctx, steps);
    return answer;
}

}  // namespace kz::printjob
