#pragma once
// A stand-in CUPS server on a loopback port, for the tests of what the
// programs say and how long they take when the print service is gone, silent,
// empty, or falls silent part-way through a job. Never the machine's own
// CUPS: it is reached only through CUPS_SERVER, which use() points at it for
// this process (and what it starts).

#include <QByteArray>

#include <atomic>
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
    // Before use: where a printing one falls silent (nth counts from 1).
    void stallAt(Stall where, int nth);
    // Jobs created and documents received whole so far (also the one it
    // fell silent on).
    int jobsCreated() const { return jobs_; }
    int documents() const { return documents_; }
    // Whether it has fallen silent.
    bool stalled() const { return stalled_; }
    // Before use: its printer is stopped (paused), CUPS giving message as
    // the printer's state message (empty: none).
    void stopPrinter(const std::string &message);
    // Jobs taken back (Cancel-Job) so far.
    int cancelled() const { return cancelled_; }

private:
    struct Client;
    void serve();
    bool answerRequests(Client &c);
    bool stallsIn(Client &c, std::size_t bodyStart, bool chunked);
    std::string answer(const std::string &request);

    Behaviour behaviour_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // written to end serve()
    std::atomic<int> connections_{0};
    std::atomic<int> answered_{0};
    std::atomic<int> jobs_{0};
    std::atomic<int> documents_{0};
    std::atomic<Stall> stall_{Stall::Never};
    std::atomic<int> stallNth_{0};
    std::atomic<bool> stalled_{false};
    std::atomic<int> cancelled_{0};
    std::atomic<int> begun_{0};  // documents whose sending began
    bool lastJobHasDocument_ = false;  // the newest job's document came whole
    bool printerStopped_ = false;
    std::string stopMessage_;
    std::thread thread_;
};

}  // namespace kz::test
