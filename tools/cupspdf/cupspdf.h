#pragma once
// A CUPS queue with the cups-pdf printer, for following a print job all the
// way to paper: the PDF the printer writes and the document the queue got.
//
// As root it starts its own cupsd with a configuration folder and a socket of
// its own (beside any running one); otherwise it uses the CUPS server that
// answers. It adds its queue and removes what it made.
//
// cups-pdf turns what it prints into PostScript and back; a CJK font in CFF
// form (Noto) loses its text on that way, a TrueType one keeps it. So the
// queue's users render with a private font configuration that sends 宋体 and
// 黑体 to WenQuanYi Zen Hei: the pages look the same, and pdftotext reads the
// Chinese of the printer's PDF. Its digits may still come out as Type 3
// shapes without text (cairo's PostScript on that way does that to some Latin
// glyphs), so with a cupsd of our own, which keeps the files it was sent,
// bibs are read from the document the queue received.
//
// cups-pdf writes every run's files into one folder of the machine, each
// named after its job's title and id ("…-job_N.pdf"). A run takes only the
// PDFs of its own queue's jobs, by their ids, and removes only those: runs
// side by side (two test commands, meetday beside the tests) leave each
// other's files alone, with no lock between them. A cupsd of our own numbers
// its jobs from a range of its own (the next of a counter all runs on the
// machine share), so that two of them never write the same name. As root,
// a temporary folder closed to user lp (who runs the print filters) is
// refused up front.
//
// A job CUPS will not print (a filter failed, say) ends a wait for PDFs at
// once with CUPS's reason, rather than after minutes of waiting.
//
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QProcess;

namespace kz::cupspdf {

// Runs a program to its end (at most a minute); its output and error, merged.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr);

// Job numbers are given out in ranges of this many.
inline constexpr qint64 jobsPerRange = 10000;
// The first job number of a range of this run's own: the next of a counter
// every run on the machine shares, taken under a lock, so that no two runs
// at once number their jobs alike (process ids cannot promise that where
// there are more of them than ranges). 0 when there is no counter to take.
qint64 reserveJobRange();

class Queue {
public:
    Queue();
    ~Queue();
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;

    enum class Started { Ready, CannotRun, Failed };
    // Starts the server when it is ours, adds the queue and writes the font
    // configuration into workFolder; sets FONTCONFIG_FILE, CUPS_USER and (own server)
    // CUPS_SERVER for what this process starts. CannotRun: no cupsd can run
    // here (reason()); Failed: something that should be there is not.
    Started start(const QString &workFolder);
    // Removes the PDFs of the queue's jobs still in the folder (and no
    // other), removes the queue, stops our server.
    void stop();
    QString reason() const { return reason_; }

    QString name() const { return name_; }
    // The folder cups-pdf writes to: the machine's, shared by every run.
    static QString folder();
    // The PDFs of this queue's jobs in that folder, each with its time of
    // change (a file written again is a new one).
    QSet<QString> pdfs() const;
    // Waits until count new PDFs of this queue's jobs (not in before) are
    // written whole (their jobs done); their paths in the order their jobs
    // were sent, or fewer when the time ran out or CUPS will not print: a
    // job of the queue stopped, cancelled or aborted since before was taken,
    // or its printer stopped, ends the wait at once, with failure() saying
    // why in CUPS's words (also on standard error). A PDF of another queue's
    // job is never among them. Looks at least once, also with no time.
    QStringList waitForPdfs(const QSet<QString> &before, int count, int timeoutMs) const;
    // Why the last wait ended before its PDFs came, as CUPS and its filters
    // said it; empty when it did not end so.
    QString failure() const { return failure_; }
    // The job a PDF of the folder was printed by, from its name; 0 for none.
    static int jobOf(const QString &fileName);
    // The newest count documents the queue received, oldest first; empty
    // when the server is not ours.
    QStringList received(int count) const;
    // The ids of every job the queue has (waiting, printing or done), as
    // its CUPS server lists them, in the order they came: a job is in the
    // queue once listed.
    QList<int> jobIds() const;
    // Stops the queue as a pause in the printer settings does (cupsdisable),
    // CUPS naming reason as the printer's state; resume() starts it again.
    // Whether CUPS did it.
    bool pause(const QString &reason);
    bool resume();
    // Sets the queue not to accept jobs (cupsreject), CUPS naming reason as
    // the printer's state (empty: CUPS's own "Rejecting Jobs"); accept()
    // sets it to accept them again. Whether CUPS did it.
    bool reject(const QString &reason);
    bool accept();

private:
    // Runs the CUPS tool that sets the queue's state, with args before the
    // queue's name; whether it did.
    bool setState(const QString &tool, const QStringList &args) const;
    bool startOwnServer();
    void stopOwnServer();

    QString name_;
    QString reason_;
    QString serverDir_;
    QProcess *server_ = nullptr;
    bool queueAdded_ = false;
    // This queue's jobs: every one, those done (whose PDF is whole), and
    // those that ended without printing.
    struct Jobs {
        QSet<int> all, done, unprinted;
    };
    Jobs jobs() const;
    // The PDFs in the folder of the jobs wanted.
    static QStringList ownPdfs(const QSet<int> &wanted);
    // In CUPS's words (and its log's, for our own server): why the job
    // printed nothing; why the queue's printer prints nothing (empty when
    // it is not stopped).
    QString whyUnprinted(int job) const;
    QString printerStopped() const;
    // The jobs that ended unprinted which a wait has no news of.
    mutable QSet<int> told_;
    mutable QString failure_;
};

// The queue started for a program of tests: why its tests skip (no cupsd
// can run here) or fail (something that should be there is not); both
// empty when it is ready.
struct TestStart {
    std::string skipReason;
    std::string setupFailure;
};
TestStart startForTests(Queue &queue, const QString &workFolder);

// pdftotext of a file: laid out, or raw (in the order it was written).
QString pdfText(const QString &pdf, bool raw = false);

// Whether the process runs: there and no zombie (a zombie has ended; only
// its parent has not looked yet).
bool alive(qint64 pid);

// The running processes whose arguments (their command line, the program
// first) pass wanted.
std::vector<qint64> processes(const std::function<bool(const QList<QByteArray> &args)> &wanted);

// Ends the helpers still running from a program folder (its Velpa.dat): each
// with a job gets graceMs to end, then is killed (one stuck on a message box
// would outlive its caller); then the print servers started from it are
// asked to end (TERM), and killed when they have not ended within 10 s.
void endHelpers(const QString &programFolder, int graceMs = 10000);

}  // namespace kz::cupspdf
