#pragma once
// A stand-in CUPS server on a loopback port, for the tests of what the
// programs say and how long they take when the print service is gone, silent,
// empty, or falls silent part-way through a job. Never the machine's own
// CUPS: it is reached only through CUPS_SERVER, which use() points at it for
// this process (and what it starts).

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

namespace kz::test {

class FakeCups {
public:
    enum class Behaviour {
        Refuses,     // nothing listens on its port
        Silent,      // takes every connection and never answers
        HangsUp,     // takes every connection and closes it at once
        NoPrinters,  // answers every IPP request: no printers, no default printer
        Prints,      // one printer (printerName, the default one) that takes jobs and prints nothing
    };
    // Where a printing one falls silent for good (it still reads what it is
    // sent, and answers nothing more on any connection).
    enum class Stall {
        Never,
        AtJobCreation,  // the nth job is asked for and never created
        AfterDocument,  // the nth document has come whole; its sender hears nothing
        // The nth document's connection is read no further once the document
        // has begun: what is sent of it waits unread, and its sender hears
        // nothing. The other connections are answered (the job without its
        // document is held, as CUPS holds one).
        InDocument,
        // The nth document's connection is closed once the document has
        // begun, what was sent of it unread: the connection breaks under its
        // sender. The other connections are answered (the job without its
        // document is held).
        DropsInDocument,
        // Once the nth job is created, nothing is read or answered for the
        // silence given to stallAt(); then the connections it held are
        // closed, what they carried lost (the job keeps no document), and it
        // answers again.
        SilentAfterJob,
        // The nth job is created but its creation not answered: nothing is
        // read or answered for the silence given to stallAt(), then it
        // answers again with the job made (as cupsd makes one it read late).
        SilentAtJobCreation,
        // The nth document's request is read to its head and its
        // attributes: no "100 Continue" is said, the connection read no
        // further (nothing of the document comes). The other connections
        // are answered.
        HoldsContinue,
    };
    static constexpr const char *printerName = "KZ_Fake";
    explicit FakeCups(Behaviour behaviour);
    ~FakeCups();
    FakeCups(const FakeCups &) = delete;
    FakeCups &operator=(const FakeCups &) = delete;

    // "127.0.0.1:<port>", as CUPS_SERVER names it.
    QByteArray server() const;
    // Points CUPS_SERVER at it.
    void use() const;
    // The connections it has taken so far.
    int connections() const { return connections_; }
    // The IPP requests it has answered so far.
    int answered() const { return answered_; }
    // Before use: where a printing one falls silent (nth counts from 1), and
    // for SilentAfterJob for how long.
    void stallAt(Stall where, int nth, int silenceMs = 0);
    // Jobs created (addJob's too) and documents received whole so far (also
    // the one it fell silent on).
    int jobsCreated() const { return jobs_; }
    int documents() const { return documents_; }
    // Whether it has fallen silent.
    bool stalled() const { return stalled_; }
    // Whether it holds a document's request without its "100 Continue".
    bool holdingContinue() const { return holding_; }
    // Before use: its printer is stopped, CUPS giving message as the
    // printer's state message (empty: none) and reasons as its state reasons;
    // with afterDocuments, once that many documents have come (the jobs
    // before it taken).
    void stopPrinter(const std::string &message, const std::vector<std::string> &reasons = {"paused"},
                     int afterDocuments = 0);
    // Before use: its printer is set not to accept jobs (as cupsreject sets
    // it), CUPS giving message as the printer's state message (empty: none);
    // with afterDocuments, once that many documents have come. A job asked
    // for then is refused ("not accepting jobs").
    void rejectJobs(const std::string &message, int afterDocuments = 0);
    // Before use: its printer prints (idle) and gives these state reasons
    // (warnings, reports).
    void warnPrinter(const std::vector<std::string> &reasons) { warnings_ = reasons; }
    // Before use: the states CUPS gives for jobs 1, 2, ... once they have
    // their documents (IPP's numbers: 3 pending, 6 stopped, 7 cancelled,
    // 9 completed); a job beyond them is pending. The answer to a document
    // says pending, unless the job was cancelled or aborted before it came.
    void giveJobStates(const std::vector<int> &states);
    // Jobs taken back (Cancel-Job) so far.
    int cancelled() const { return cancelled_; }
    // Ends a silence or a stall now: the connections a silence after a job
    // held are closed (what they carried lost), and every request from here
    // on is answered.
    void answerAgain();
    // The next `times` requests of this IPP operation (negative: every one
    // until answerAgain()) fail, the requests before them answered: with
    // status 0 their connection is closed unanswered, as a cupsd that
    // restarts closes it; else answered with that status alone (IPP's
    // numbers: 0x0503 service unavailable). Also while in use.
    void failAt(int operation, int times = -1, int status = 0);
    // Requests failed so far.
    int failed() const { return failed_; }
    // A job as another of its clients left it: its state (IPP's numbers)
    // and number of documents; its title, its user, when it was made
    // (seconds since the epoch; 0: now) and its job-uuid (empty: one of
    // the server's own, as CUPS gives a job created without one). Gives its
    // id. Every job answers with its job-uuid, a created one with the one
    // its creation carried.
    int addJob(int state, int documents, const std::string &title = {}, const std::string &user = {},
               long long created = 0, const std::string &uuid = {});
    // The state of job id as it would answer now (0: no such job).
    int jobState(int id) const;
    // Sets it, as another client or CUPS itself does (IPP's numbers: 7
    // cancelled, 8 aborted).
    void setJobState(int id, int state);

private:
    struct Client;
    void serve();
    bool answerRequests(Client &c);
    bool stallsIn(Client &c, std::size_t bodyStart, bool chunked);
    std::string answer(const std::string &request);
    bool printerStopped() const;
    bool accepting() const;
    std::string ownUuid(std::size_t id) const;
    struct Job {
        int state = 4;  // pending-held: created, waiting for its document
        int documents = 0;
        std::string title;
        std::string user;
        long long created = 0;  // seconds since the epoch
        std::string uuid;
    };
    std::string jobsOf(const std::string &user) const;

    Behaviour behaviour_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // written to wake serve(): to end it, or to end a silence
    std::atomic<int> connections_{0};
    std::atomic<int> answered_{0};
    std::atomic<int> jobs_{0};
    std::atomic<int> documents_{0};
    std::atomic<Stall> stall_{Stall::Never};
    std::atomic<int> stallNth_{0};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> holding_{false};
    std::atomic<int> cancelled_{0};
    std::atomic<int> begun_{0};  // documents whose sending began
    std::atomic<int> failing_{0};         // the operation failAt() fails; 0: none
    std::atomic<int> failsLeft_{0};       // how many more (negative: until answerAgain())
    std::atomic<int> failStatus_{0};
    std::atomic<int> failed_{0};
    int silenceMs_ = 0;
    // SilentAfterJob: silent while now is before it (steady clock ticks).
    std::atomic<std::chrono::steady_clock::rep> silentUntil_{0};
    std::atomic<bool> ending_{false};
    bool printerStopped_ = false;
    int stopAfterDocuments_ = 0;
    std::string stopMessage_;
    std::vector<std::string> stopReasons_;
    std::vector<std::string> warnings_;
    bool rejecting_ = false;
    int rejectAfterDocuments_ = 0;
    std::string refusal_;
    std::vector<int> givenStates_;
    mutable std::mutex jobsMutex_;
    std::vector<Job> jobList_;  // job id n at n - 1
    std::thread thread_;
};

}  // namespace kz::test
