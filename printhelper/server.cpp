#include "printhelper/server.h"

#include "platform/ipc/handoff.h"
#include "platform/ipc/instance.h"
#include "platform/ipc/signals.h"
#include "platform/print/render.h"
#include "printhelper/intake.h"
#include "printhelper/jobsindoubt.h"
#include "printhelper/session.h"
#include "printhelper/workfolder.h"
#include "printwire/envelope.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace kz::printhelper {

namespace {

// How long a Velpa with a job tries to reach a server before it prints the
// job itself.
constexpr int reachServerMs = 30000;

// How often the idle server looks at the list of jobs left in doubt (CUPS is
// asked only while it holds any).
constexpr int lookAtDoubtsMs = 10000;

// What a warm holder hands over in place of a job (a job starts with its
// kind token). The server takes it and never finishes it: the holder's
// connection is the hold.
const QString warmRequest = QStringLiteral("\u0001warm");

// The name of the server for this program folder and the environment that
// printing depends on (its lock and its socket in the runtime folder).
QString serverName()
{
    // A server prints as the Velpa that started it would have: the same
    // program folder and the same settings of printing, fonts and files.
    QByteArray key = QFile::encodeName(QCoreApplication::applicationDirPath());
    for (const char *name : {"PATH", "HOME", "TMPDIR", "CUPS_SERVER", "CUPS_USER", "CUPS_ENCRYPTION", "FONTCONFIG_FILE",
                             "FONTCONFIG_PATH", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"}) {
        key += '\0';
        key += name;
        key += '=';
        key += qgetenv(name);
    }
    return QStringLiteral("Velpa-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20));
}

QString serverSocket() { return kz::ipc::runtimeDir() + QLatin1Char('/') + serverName(); }

// How long the server waits for another job before it ends:
// KZ_VELPA_IDLE_MS when set to a positive number, else five minutes.
int idleMilliseconds()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KZ_VELPA_IDLE_MS", &ok);
    return ok && ms > 0 ? ms : 5 * 60 * 1000;
}

bool processRuns(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// This program, as it was started (the path the caller gave, so a server is
// known as the helper of the same program folder), else as the system sees it.
QString thisProgram()
{
    const QString given = QCoreApplication::arguments().value(0);
    if (QDir::isAbsolutePath(given) && QFileInfo(given).isExecutable())
        return given;
    return QCoreApplication::applicationFilePath();
}

qint64 startServer()
{
    QProcess p;
    p.setProgram(thisProgram());
    p.setArguments({QString::fromLatin1(serveArgument)});
    p.setWorkingDirectory(QCoreApplication::applicationDirPath());
    // It outlives us: it holds none of our caller's pipes.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    return p.startDetached(&pid) ? pid : 0;
}

class Server {
public:
    int exec();

private:
    struct Job {
        quint64 id = 0;
        QString text;
        std::shared_ptr<std::atomic<bool>> cancelled;
        bool warm = false;  // no job: LibreOffice is to be started
        // Why the LibreOffice start it waited for was given up (it hung);
        // empty: none was. That start was the job's own: it is told so, not
        // held for another; a holder's request asked for that very start.
        QString startFailure;
        // Its printer has been asked (or need not be: its sender went).
        bool checked = false;
    };

    void received(quint64 id, const QString &text);
    // On the main thread: a LibreOffice start began (its bound) or ended (0).
    void officeStart(int boundMs);
    // What the holders hear of it.
    QString officeStanding() const;
    // What the holders hear of an open job while a start is under way: how
    // much of its bound is left.
    QString jobStanding(qint64 sender) const;
    void tellHolders(const QString &line);
    void gone(quint64 id);
    void finished(quint64 id, const QString &failed, const QStringList &log);
    void work();
    // On the checker: each job's printer asked as the job comes, while the
    // worker may be starting LibreOffice or printing the jobs ahead.
    void check();
    // On the worker: LibreOffice started before any job asks for it.
    void startWarm();
    // On the worker, as a start is given up for hanging: every request
    // queued then has waited for it.
    void waitedInVain(const QString &failure);
    // Whether a queued job is still to be told of a start that hung.
    bool hungStartToTell();
    void idleWhenFree();
    void endWhenIdle();
    [[noreturn]] void endBy(int sig);

    std::unique_ptr<kz::ipc::SingleInstance> lock_;
    std::unique_ptr<WorkFolder> folder_;
    std::unique_ptr<kz::print::Renderer> renderer_;
    std::unique_ptr<kz::ipc::JobReceiver> receiver_;
    QObject context_;  // the main thread's, for what the worker hands back
    QTimer idle_;
    QThread *worker_ = nullptr;
    QThread *checker_ = nullptr;
    // Jobs taken and not finished: whether their sender went, who sent them
    // (the process Kavora started with the job), and whether the holders
    // were told they wait for LibreOffice's start.
    struct Open {
        std::shared_ptr<std::atomic<bool>> cancelled;
        qint64 sender = 0;
        bool waits = false;
    };
    std::map<quint64, Open> open_;
    std::set<quint64> holds_;  // warm holders connected
    std::atomic<bool> held_{false};  // holds_ not empty, for the worker

    // A LibreOffice start under way (a bound above 0), and since when: the
    // holders are told, so the window that keeps them can say why a job waits.
    int officeBoundMs_ = 0;
    QElapsedTimer officeClock_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool quit_ = false;
};

int Server::exec()
{
    lock_ = std::make_unique<kz::ipc::SingleInstance>(serverName());
    if (!lock_->acquired())
        return 0;  // one runs: the jobs go to it
    sweepWorkFolders(QDir::tempPath());
    folder_ = WorkFolder::make();
    if (!folder_)
        return 1;
    kz::print::Renderer::Options options;
    options.workFolder = folder_->path();
    options.startWatch = [this](int boundMs) {
        QMetaObject::invokeMethod(&context_, [this, boundMs] { officeStart(boundMs); }, Qt::QueuedConnection);
    };
    options.startHung = [this](const kz::print::Failure &hung) { waitedInVain(hung.message); };
    renderer_ = std::make_unique<kz::print::Renderer>(options);
    receiver_ = std::make_unique<kz::ipc::JobReceiver>([this](quint64 id, const QString &job) { received(id, job); },
                                                       [this](quint64 id) { gone(id); });
    if (!receiver_->listen(serverSocket()))
        return 1;
    const kz::ipc::EndSignals endSignals([this](int sig) { endBy(sig); });

    // LibreOffice dies with the thread that starts it: the worker lives as
    // long as the server.
    worker_ = QThread::create([this] { work(); });
    worker_->start();
    checker_ = QThread::create([this] { check(); });
    checker_->start();
    idle_.setSingleShot(true);
    idle_.setInterval(idleMilliseconds());
    QObject::connect(&idle_, &QTimer::timeout, &context_, [this] { endWhenIdle(); });
    idle_.start();
    const int code = QCoreApplication::exec();

    // A warm start under way is for no one now (ended for idleness, no job
    // and no holder): given up, lest a start that hangs hold the end for
    // its whole bound.
    renderer_->abandon();
    receiver_.reset();
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    checker_->wait();
    delete checker_;
    worker_->wait();  // it ends LibreOffice on its way out
    delete worker_;
    renderer_.reset();
    folder_.reset();
    lock_.reset();
    return code;
}

void Server::received(quint64 id, const QString &text)
{
    idle_.stop();
    if (text == warmRequest) {
        holds_.insert(id);
        held_ = true;
        if (officeBoundMs_ > 0) {
            receiver_->progress(id, officeStanding());
            for (const auto &[job, open] : open_)
                if (open.waits)
                    receiver_->progress(id, jobStanding(open.sender));
        }
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            queue_.push_back({id, QString(), nullptr, true, QString()});
        }
        wake_.notify_all();
        return;
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    Open &open = open_[id];
    open = {cancelled, receiver_->senderPid(id), false};
    // Come while LibreOffice starts: it waits for that start.
    if (officeBoundMs_ > 0 && open.sender > 0) {
        open.waits = true;
        tellHolders(jobStanding(open.sender));
    }
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        queue_.push_back({id, text, cancelled, false, QString()});
    }
    wake_.notify_all();
}

void Server::officeStart(int boundMs)
{
    officeBoundMs_ = boundMs;
    officeClock_.start();
    tellHolders(officeStanding());
    // Every job open waits for a start under way, and for none once it has
    // ended (it prints now, or is given up).
    for (auto &[id, open] : open_) {
        if (open.sender <= 0 || (boundMs <= 0 && !open.waits))
            continue;
        open.waits = boundMs > 0;
        tellHolders(jobStanding(open.sender));
    }
}

QString Server::jobStanding(qint64 sender) const
{
    const qint64 left = officeBoundMs_ > 0 ? qMax<qint64>(1, officeBoundMs_ - officeClock_.elapsed()) : 0;
    return kz::printwire::jobWaitLine(sender, left);
}

void Server::tellHolders(const QString &line)
{
    for (const quint64 id : holds_)
        receiver_->progress(id, line);
}

QString Server::officeStanding() const
{
    return kz::printwire::officeStartLine(officeBoundMs_ > 0 ? officeClock_.elapsed() : 0, officeBoundMs_);
}

void Server::gone(quint64 id)
{
    if (holds_.erase(id)) {
        held_ = !holds_.empty();
        idleWhenFree();
        return;
    }
    if (const auto it = open_.find(id); it != open_.end())
        it->second.cancelled->store(true);
}

void Server::finished(quint64 id, const QString &failed, const QStringList &log)
{
    receiver_->finish(id, failed.isEmpty() ? 0 : 1, failed, log.join(QLatin1Char('\n')));
    if (const auto it = open_.find(id); it != open_.end()) {
        if (it->second.sender > 0)
            tellHolders(kz::printwire::jobEndLine(it->second.sender));
        open_.erase(it);
    }
    idleWhenFree();
}

void Server::idleWhenFree()
{
    if (open_.empty() && holds_.empty())
        idle_.start();
}

void Server::work()
{
    // Jobs a helper before this one left in doubt (it may have been killed).
    lookAtJobsInDoubt();
    for (quint64 count = 1;; ++count) {
        Job job;
        {
            const auto ready = [this] { return quit_ || !queue_.empty(); };
            std::unique_lock<std::mutex> hold(mutex_);
            // The jobs in doubt are looked at now and then, so that one
            // CUPS holds without its document is taken back soon after CUPS
            // answers again. The list is read afresh at each look, as
            // another helper (one printing alone) may have added to it
            // meanwhile; an empty one asks CUPS nothing.
            while (!wake_.wait_for(hold, std::chrono::milliseconds(lookAtDoubtsMs), ready)) {
                hold.unlock();
                lookAtJobsInDoubt();
                hold.lock();
            }
            if (quit_)
                break;
            job = queue_.front();
            queue_.pop_front();
        }
        if (job.warm) {
            if (job.startFailure.isEmpty())
                startWarm();
            continue;
        }
        QString failed;
        QStringList log;
        if (job.cancelled->load()) {
            failed = cancelledMessage();
        } else {
            PrintRun run;
            run.renderer = renderer_.get();
            run.folder = folder_->path() + QStringLiteral("/job-%1").arg(count);
            run.cancelled = [flag = job.cancelled] { return flag->load(); };
            run.log = &log;
            // Its words are with the sender before the job goes on: a server
            // killed right after leaves it knowing how far the job came.
            run.progress = [this, id = job.id](const QString &standing) {
                QMetaObject::invokeMethod(
                    &context_, [this, id, standing] { receiver_->progress(id, standing); },
                    Qt::BlockingQueuedConnection);
            };
            QDir().mkpath(run.folder);
            renderer_->failNextStart({job.startFailure});
            failed = print(kz::printwire::split(job.text), run);
            renderer_->failNextStart({});
            QDir(run.folder).removeRecursively();
        }
        QMetaObject::invokeMethod(&context_, [this, id = job.id, failed, log] { finished(id, failed, log); },
                                  Qt::QueuedConnection);
        // Held warm: a LibreOffice the job ended is replaced now, not at the
        // next job; but only once the jobs that waited for a start that hung
        // are told, lest they wait for this one too.
        if (held_ && !hungStartToTell())
            startWarm();
    }
    renderer_->stop();
}

void Server::check()
{
    const auto unchecked = [this] {
        return std::find_if(queue_.begin(), queue_.end(), [](const Job &job) { return !job.warm && !job.checked; });
    };
    for (;;) {
        quint64 id = 0;
        QString text;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            wake_.wait(hold, [&] { return quit_ || unchecked() != queue_.end(); });
            if (quit_)
                return;
            Job &job = *unchecked();
            job.checked = true;
            if (job.cancelled->load())
                continue;
            id = job.id;
            text = job.text;
        }
        // A job the printer refuses is told now, as an idle server tells it,
        // not after LibreOffice's start (up to two minutes) or the jobs ahead.
        const QString refused = printerRefusal(kz::printwire::split(text));
        if (refused.isEmpty())
            continue;
        QString failed;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            const auto it =
                std::find_if(queue_.begin(), queue_.end(), [id](const Job &job) { return job.id == id; });
            if (it == queue_.end())
                continue;  // the worker took it meanwhile: it asks the printer itself
            // Asked while the start it waited for hung: it says both, the
            // start first, as print() says it.
            failed = it->startFailure.isEmpty() ? refused : it->startFailure + QLatin1Char('\n') + refused;
            queue_.erase(it);
        }
        QMetaObject::invokeMethod(&context_, [this, id, failed] { finished(id, failed, {}); }, Qt::QueuedConnection);
    }
}

void Server::startWarm()
{
    // A failure is the next job's to tell: one that hung, the jobs that
    // waited for it (waitedInVain); any other, the next job's own start
    // meets again.
    renderer_->start();
}

void Server::waitedInVain(const QString &failure)
{
    // Whether the start was a holder's or another job's, the jobs queued now
    // have waited through its whole bound: they are told so rather than
    // held as long again by a start of their own. A job that comes after it
    // was given up starts LibreOffice afresh.
    const std::lock_guard<std::mutex> hold(mutex_);
    for (Job &waiting : queue_)
        waiting.startFailure = failure;
}

bool Server::hungStartToTell()
{
    const std::lock_guard<std::mutex> hold(mutex_);
    return std::any_of(queue_.begin(), queue_.end(),
                       [](const Job &job) { return !job.warm && !job.startFailure.isEmpty(); });
}

void Server::endWhenIdle()
{
    if (!open_.empty() || !holds_.empty())
        return;
    // No new jobs from here on; a sender that came too late finds no
    // server and starts the next one.
    receiver_->close();
    QCoreApplication::quit();
}

void Server::endBy(int sig)
{
    receiver_->close();
    renderer_->abandon();  // LibreOffice and its bridge, at once
    const QString path = folder_->path();
    folder_->remove();
    for (const QString &stray : kz::print::Renderer::strayFiles(path))
        QFile::remove(stray);
    lock_.reset();
    kz::ipc::EndSignals::endBy(sig);
}

}  // namespace

Handed handToServer(const QString &plainJob, const std::function<void(const QString &)> &heard)
{
    const QString socket = serverSocket();
    const QDeadlineTimer deadline(reachServerMs);
    qint64 started = 0;
    int starts = 0;
    for (;;) {
        const kz::ipc::HandOver h = kz::ipc::handOver(socket, plainJob, 15000, heard);
        Handed handed;
        handed.message = h.message;
        handed.log = h.log;
        handed.progress = h.progress;
        switch (h.status) {
        case kz::ipc::HandOver::Status::Finished:
            handed.status = h.code == 0 ? Handed::Status::Printed : Handed::Status::Failed;
            return handed;
        case kz::ipc::HandOver::Status::Lost:
            handed.status = Handed::Status::Lost;
            return handed;
        case kz::ipc::HandOver::Status::NotTaken:
            break;
        }
        if (deadline.hasExpired())
            return {};
        // None answers: start one, or another when ours has gone (it found
        // one running, which may have ended since).
        if (!processRuns(started) && starts < 5) {
            started = startServer();
            ++starts;
        }
        QThread::msleep(20);
    }
}

int serve()
{
    Server server;
    return server.exec();
}

int keepWarm(qint64 parent)
{
    if (parent <= 0 || ::getppid() != pid_t(parent))
        return 0;  // its parent is gone already
    // It ends when its parent process ends, killed outright too, whichever of
    // the parent's threads started it (a death signal would follow that
    // thread): the parent is watched as a process.
    std::thread([parent] {
        const int process = int(::syscall(SYS_pidfd_open, pid_t(parent), 0));
        // Still its child with the descriptor open: the descriptor is the
        // parent's, not a later process's under the same number.
        if (process >= 0 && ::getppid() == pid_t(parent)) {
            pollfd watch{process, POLLIN, 0};
            while (::poll(&watch, 1, -1) < 0 && errno == EINTR) {
            }
        } else {
            // No process descriptor (an older kernel): it looks often.
            while (::getppid() == pid_t(parent))
                ::usleep(200000);
        }
        ::_exit(0);
    }).detach();
    // Returns when the server has ended (or none could be started).
    // Meanwhile the words of its LibreOffice's starts, and of the jobs that
    // wait for them, go to standard output, for the program that started
    // this one.
    handToServer(warmRequest, [](const QString &standing) {
        std::fprintf(stdout, "%s\n", standing.toUtf8().constData());
        std::fflush(stdout);
    });
    return 0;
}

}  // namespace kz::printhelper
