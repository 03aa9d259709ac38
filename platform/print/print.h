#pragma once
// Printers through CUPS, and printing a PDF on one (a .docx becomes a PDF
// through render.h's Renderer).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kz::print {

// What went wrong, in words for the user; empty when the step worked.
struct Failure {
    QString message;
    // Why the print service could not be asked, or did not answer once it
    // had a document, without what that meant for a print ("…，未打印。",
    // "…，可能已经打印…"), for a caller that says what it meant in words of
    // its own; empty for the other failures.
    QString cause{};
    // The document went to CUPS whole and no answer came: it may print all
    // the same, so it is not to be taken for one that surely did not.
    bool handed = false;
    // CUPS has stopped the printer: what is in its queue waits for it to be
    // resumed.
    bool printerStopped = false;
    // The job was created and CUPS fell silent before it could say whether
    // it holds the job's document, or before it took back a job whose
    // document did not reach it whole: the job may wait in its queue
    // without a document. The caller keeps the job's id and mark and hands
    // them to takeBackEmptyJobs() once CUPS may answer again. With no job
    // id, CUPS fell silent under the job's creation: it may make the job
    // later, and takeBackMarkedJob() finds it by its mark.
    bool inDoubt = false;
    explicit operator bool() const { return !message.isEmpty(); }
};

// Every call below asks the CUPS server within a few seconds: one that
// cannot be reached, hangs up or keeps a request waiting is a failure that
// says so, never taken for a server without printers. So is one that
// answers and then cuts a question (hangs up, as a cupsd that restarts
// does) or fails it (a server error): it has not said it has no printers.

// What a call does when CUPS has answered and then cuts or fails a question
// before anything is sent: says at once that CUPS did not answer (AskOnce),
// or asks again, on a fresh connection, again and again while CUPS does not
// answer for the look-again time (lookAgainMs()), and says so then.
enum class Patience { AskOnce, LookAgain };

// Names of the installed printers in the order CUPS gives them, or why the
// print service could not be asked (names then empty).
struct PrinterList {
    QStringList names;
    Failure failure;
};
PrinterList listPrinters();
// The names alone: empty also when no CUPS server answers.
QStringList printers();

// Refuses a printer that CUPS does not list, and the empty name (the CUPS
// default printer) when the server names no default printer; refuses either
// when the print service cannot be asked, and a printer that takes no job
// now: stopped (`printerStopped`), or set not to accept jobs; each named
// with CUPS's reason. For the check before the work of printing starts. The
// printer list (listPrinters()) asks once.
Failure checkPrinter(const QString &printer, Patience patience = Patience::LookAgain);

// How far CUPS has come with a job sent to it.
enum class JobState {
    Unknown,     // CUPS could not be asked, or no longer knows the job
    Printed,     // completed
    Waiting,     // still in the queue (a stopped printer's: printed once it is resumed)
    NotPrinted,  // cancelled or aborted: it will not print
};
// The states of the jobs with these ids, in their order.
std::vector<JobState> jobStates(const std::vector<int> &jobIds);

// A mark for a job that no other sender's job shares (a UUID URN), which
// CUPS keeps with the job as its job-uuid: it tells the job as this
// sender's own where its id is not known (CUPS silent to its creation) and
// that a job id still names it.
QByteArray newJobMark();

// Sends a PDF to a printer that CUPS lists (empty name: the CUPS default
// printer) with the number of copies. jobId receives the CUPS job id, and
// `created`, when given, hears it as soon as CUPS has created the job. The
// job carries `mark` (newJobMark(); empty: none) as its job-uuid. A printer
// that takes no job now (stopped, or not accepting jobs) is refused before
// anything goes to it, as checkPrinter() says (Patience::LookAgain). The job
// is created first and the document sent after it: until the document is on
// its way nothing can print. The document goes once CUPS has read its
// request ("100 Continue"): a CUPS silent then is waited for, up to the
// look-again time; `handing`, when given, is called once CUPS has said to
// go on, just before the document goes.
// A document CUPS took into a job it no longer holds (cancelled or aborted
// meanwhile) did not print, and is said so.
// A failure after the document went whole is `handed`. A document CUPS did
// not answer for is looked for again until CUPS answers (within the
// look-again time): a job CUPS holds without it is cancelled then, and it is
// said not to have printed. A job CUPS stays silent about past that time is
// `inDoubt`: said not to have printed where its document did not go whole
// (it will be taken back), may have printed where it did.
Failure printPdf(const QString &pdf, const QString &printer, int copies, const QString &title, int &jobId,
                 const std::function<void()> &handing = {}, const std::function<void(int jobId)> &created = {},
                 const QByteArray &mark = {});

// How long CUPS is waited for, and asked again, when it falls silent under
// a job: KZ_CUPS_LOOK_AGAIN_MS milliseconds when set to a positive number,
// else 30 s (CUPS has been seen silent 15 to 25 s between a job and its
// document).
int lookAgainMs();

// A job this program created: its id, and the mark it gave it (empty: none,
// as an older helper noted it).
struct OwnJob {
    int id = 0;
    QByteArray mark;
};

// Jobs left in doubt (printPdf): each that CUPS holds still waiting (not
// begun) with no document, and bearing its mark (a job CUPS gives no mark
// for is known by its id alone), is taken back; one CUPS no longer knows,
// that bears another mark, has a document or has begun is let go. Gives the
// ids of those still in doubt: CUPS did not answer for them, or did not take
// one back.
std::vector<int> takeBackEmptyJobs(const std::vector<OwnJob> &jobs);

// A job creation CUPS stayed silent to (printPdf: inDoubt, no job id) may
// be made by it later: the job of this user that bears `mark`, and only
// that one, is taken back when CUPS holds it still waiting (not begun) with
// no document. Whether CUPS holds such a job (taken back, or let go as it
// has its document or has begun); empty when CUPS did not answer (or did not
// take it back).
std::optional<bool> takeBackMarkedJob(const QByteArray &mark);

// The CUPS server this process prints through, as libcups names it
// ("host:port", or the path of its socket and the port).
QString serviceName();

}  // namespace kz::print
