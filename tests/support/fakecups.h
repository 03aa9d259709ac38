#pragma once
// A stand-in CUPS server on a loopback port, for the tests of what the
// programs say and how long they take when the print service is gone, silent
// or empty. Never the machine's own CUPS: it is reached only through
// CUPS_SERVER, which use() points at it for this process.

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
    };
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

private:
    void serve();

    Behaviour behaviour_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // written to end serve()
    std::atomic<int> connections_{0};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

}  // namespace kz::test
