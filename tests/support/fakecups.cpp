#include "fakecups.h"

#include "testenv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace kz::test {

namespace {

// One attribute of an IPP message: tag, name and value with their lengths.
void attribute(std::string &out, char tag, const std::string &name, const std::string &value)
{
    const auto length = [&out](std::size_t n) {
        out += char((n >> 8) & 0xff);
        out += char(n & 0xff);
    };
    out += tag;
    length(name.size());
    out += name;
    length(value.size());
    out += value;
}

void integer(std::string &out, char tag, const std::string &name, int value)
{
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((value >> shift) & 0xff);
    attribute(out, tag, name, bytes);
}

// An IPP answer: the status, the operation attributes every answer carries,
// and the groups given.
std::string ippAnswer(const std::string &request, int status, const std::string &groups)
{
    std::string body;
    body += char(2);  // IPP 2.0
    body += char(0);
    body += char((status >> 8) & 0xff);
    body += char(status & 0xff);
    body += request.substr(4, 4);  // the request id
    body += char(0x01);            // operation attributes
    attribute(body, char(0x47), "attributes-charset", "utf-8");
    attribute(body, char(0x48), "attributes-natural-language", "en");
    body += groups;
    body += char(0x03);  // end of attributes
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Its printer: idle, or stopped (with the state message given, when any,
// and the reasons, each a value of one attribute); idle with the warnings
// given; accepting jobs or not (with the state message given).
std::string printerGroup(bool stopped, const std::string &message, const std::vector<std::string> &reasons,
                         const std::vector<std::string> &warnings, bool accepting, const std::string &refusal)
{
    std::string g;
    g += char(0x04);  // printer attributes
    attribute(g, char(0x42), "printer-name", FakeCups::printerName);
    attribute(g, char(0x45), "printer-uri-supported", std::string("ipp://localhost/printers/") + FakeCups::printerName);
    integer(g, char(0x23), "printer-state", stopped ? 5 : 3);  // stopped, idle
    const std::vector<std::string> none{"none"};
    const std::vector<std::string> &given = stopped && !reasons.empty() ? reasons
                                            : !stopped && !warnings.empty() ? warnings
                                                                            : none;
    for (std::size_t i = 0; i < given.size(); ++i)
        attribute(g, char(0x44), i == 0 ? "printer-state-reasons" : "", given[i]);
    if (stopped && !message.empty())
        attribute(g, char(0x41), "printer-state-message", message);
    else if (!accepting && !refusal.empty())
        attribute(g, char(0x41), "printer-state-message", refusal);
    attribute(g, char(0x22), "printer-is-accepting-jobs", std::string(1, char(accepting ? 1 : 0)));
    attribute(g, char(0x49), "document-format-supported", "application/pdf");
    return g;
}

// A job with its state, the number of its documents and its job-uuid (a
// job created without a document is held while it waits for it, as CUPS
// holds one).
std::string jobGroup(int id, int state, int documents, const std::string &uuid)
{
    std::string g;
    g += char(0x02);  // job attributes
    integer(g, char(0x21), "job-id", id);
    attribute(g, char(0x45), "job-uri", "ipp://localhost/jobs/" + std::to_string(id));
    integer(g, char(0x23), "job-state", state);
    integer(g, char(0x21), "number-of-documents", documents);
    attribute(g, char(0x45), "job-uuid", uuid);
    return g;
}

// A job as Get-Jobs gives it: with its title and when it was made.
std::string listedJobGroup(int id, int state, int documents, const std::string &uuid, const std::string &title,
                           long long created)
{
    std::string g = jobGroup(id, state, documents, uuid);
    attribute(g, char(0x42), "job-name", title);
    integer(g, char(0x21), "time-at-creation", int(created));
    return g;
}

// The first value of the request's attribute name, as its bytes; empty
// when it has none.
std::string valueOf(const std::string &request, const std::string &name)
{
    std::size_t at = 8;
    const auto number = [&request](std::size_t i) {
        return (std::size_t(static_cast<unsigned char>(request[i])) << 8) | static_cast<unsigned char>(request[i + 1]);
    };
    while (at < request.size()) {
        const auto tag = static_cast<unsigned char>(request[at]);
        if (tag == 0x03)
            break;
        if (tag < 0x10) {  // a group begins
            ++at;
            continue;
        }
        if (at + 3 > request.size())
            break;
        const std::size_t nameLength = number(at + 1);
        if (at + 5 + nameLength > request.size())
            break;
        const std::string n = request.substr(at + 3, nameLength);
        const std::size_t valueLength = number(at + 3 + nameLength);
        const std::size_t valueAt = at + 5 + nameLength;
        if (n == name)
            return request.substr(valueAt, valueLength);
        at = valueAt + valueLength;
    }
    return std::string();
}

// The job a request names, by its id or its URI; 0: none named.
int jobOf(const std::string &request)
{
    const std::string id = valueOf(request, "job-id");
    if (id.size() == 4)
        return (static_cast<unsigned char>(id[0]) << 24) | (static_cast<unsigned char>(id[1]) << 16) |
               (static_cast<unsigned char>(id[2]) << 8) | static_cast<unsigned char>(id[3]);
    const std::string uri = valueOf(request, "job-uri");
    const std::size_t slash = uri.rfind('/');
    if (slash == std::string::npos || slash + 1 >= uri.size())
        return 0;
    return std::atoi(uri.c_str() + slash + 1);
}

std::string lowered(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The body of a chunked request from `at` on, once its last chunk is in.
bool dechunk(const std::string &in, std::size_t at, std::string &body, std::size_t &end)
{
    body.clear();
    for (;;) {
        const std::size_t line = in.find("\r\n", at);
        if (line == std::string::npos)
            return false;
        const std::size_t size = std::stoul(in.substr(at, line - at), nullptr, 16);
        at = line + 2;
        if (size == 0) {
            // No trailer fields: the blank line ends the body.
            if (in.size() < at + 2)
                return false;
            end = at + 2;
            return true;
        }
        if (in.size() < at + size + 2)
            return false;
        body.append(in, at, size);
        at += size + 2;
    }
}

}  // namespace

struct FakeCups::Client {
    int fd = -1;
    std::string received;
    bool continued = false;  // "100 Continue" sent for the request under way
    bool seen = false;       // the request under way has been looked at
    bool frozen = false;     // read no further
};

void FakeCups::stallAt(Stall where, int nth, int silenceMs)
{
    stallNth_ = nth;
    silenceMs_ = silenceMs;
    stall_ = where;
}

void FakeCups::stopPrinter(const std::string &message, const std::vector<std::string> &reasons, int afterDocuments)
{
    printerStopped_ = true;
    stopMessage_ = message;
    stopReasons_ = reasons;
    stopAfterDocuments_ = afterDocuments;
}

void FakeCups::giveJobStates(const std::vector<int> &states) { givenStates_ = states; }

void FakeCups::failAt(int operation, int times, int status)
{
    failStatus_ = status;
    failsLeft_ = times;
    failing_ = operation;
}

void FakeCups::answerAgain()
{
    failing_ = 0;
    stall_ = Stall::Never;
    stalled_ = false;
    silentUntil_ = 0;
    (void)!::write(wake_[1], "a", 1);
}

int FakeCups::addJob(int state, int documents, const std::string &title, const std::string &user, long long created,
                     const std::string &uuid)
{
    const std::lock_guard<std::mutex> hold(jobsMutex_);
    jobList_.push_back({state, documents, title, user, created > 0 ? created : (long long)(std::time(nullptr)),
                        uuid.empty() ? ownUuid(jobList_.size() + 1) : uuid});
    ++jobs_;
    return int(jobList_.size());
}

// The job-uuid CUPS gives a job created without one.
std::string FakeCups::ownUuid(std::size_t id) const
{
    return "urn:uuid:00000000-0000-4000-8000-" + std::to_string(100000000000 + port_ * 10000 + long(id));
}

void FakeCups::setJobState(int id, int state)
{
    const std::lock_guard<std::mutex> hold(jobsMutex_);
    if (id >= 1 && std::size_t(id) <= jobList_.size())
        jobList_[std::size_t(id - 1)].state = state;
}

int FakeCups::jobState(int id) const
{
    const std::lock_guard<std::mutex> hold(jobsMutex_);
    return id >= 1 && std::size_t(id) <= jobList_.size() ? jobList_[std::size_t(id - 1)].state : 0;
}

bool FakeCups::printerStopped() const { return printerStopped_ && documents_ >= stopAfterDocuments_; }

void FakeCups::rejectJobs(const std::string &message, int afterDocuments)
{
    rejecting_ = true;
    refusal_ = message;
    rejectAfterDocuments_ = afterDocuments;
}

bool FakeCups::accepting() const { return !rejecting_ || documents_ < rejectAfterDocuments_; }

// The groups of the user's jobs CUPS has not completed (every user's when
// none is named).
std::string FakeCups::jobsOf(const std::string &user) const
{
    std::string groups;
    const std::lock_guard<std::mutex> hold(jobsMutex_);
    for (std::size_t i = 0; i < jobList_.size(); ++i) {
        const Job &j = jobList_[i];
        if (j.state >= 7 || (!user.empty() && j.user != user))
            continue;
        groups += listedJobGroup(int(i + 1), j.state, j.documents, j.uuid, j.title, j.created);
    }
    return groups;
}

// The answer to an IPP request, empty when none is to go. Without printers:
// the operation attributes alone, "not found" for the default printer
// (CUPS-Get-Default), "successful" for everything else. A printing one
// creates jobs, takes documents and names its printer for every other
// request.
std::string FakeCups::answer(const std::string &request)
{
    const int operation = (static_cast<unsigned char>(request[2]) << 8) | static_cast<unsigned char>(request[3]);
    constexpr int createJob = 0x0005, sendDocument = 0x0006, cancelJob = 0x0008, getJobAttributes = 0x0009,
                  getJobs = 0x000A, getDefault = 0x4001;
    if (behaviour_ == Behaviour::NoPrinters)
        return ippAnswer(request, operation == getDefault ? 0x0406 : 0, std::string());
    if (operation == createJob) {
        if (stalled_ || (stall_ == Stall::AtJobCreation && jobs_ + 1 == stallNth_)) {
            stalled_ = true;
            return std::string();
        }
        // Refused, as CUPS refuses a job for a printer set not to accept
        // jobs ("not accepting jobs").
        if (!accepting())
            return ippAnswer(request, 0x0506, std::string());
        Job job;
        job.title = valueOf(request, "job-name");
        job.user = valueOf(request, "requesting-user-name");
        job.created = std::time(nullptr);
        job.uuid = valueOf(request, "job-uuid");
        {
            const std::lock_guard<std::mutex> hold(jobsMutex_);
            if (job.uuid.empty())
                job.uuid = ownUuid(jobList_.size() + 1);
            jobList_.push_back(job);
        }
        ++jobs_;
        const bool silentAfter = (stall_ == Stall::SilentAfterJob || stall_ == Stall::SilentAtJobCreation) &&
                                 jobs_ == stallNth_;
        if (silentAfter)
            silentUntil_ = (std::chrono::steady_clock::now() + std::chrono::milliseconds(silenceMs_))
                               .time_since_epoch()
                               .count();
        if (silentAfter && stall_ == Stall::SilentAtJobCreation)
            return std::string();
        return ippAnswer(request, 0, jobGroup(jobs_, job.state, job.documents, job.uuid));
    }
    if (operation == sendDocument) {
        ++documents_;
        const int asked = jobOf(request);
        const int id = asked > 0 ? asked : jobs_.load();
        Job job;
        {
            const std::lock_guard<std::mutex> hold(jobsMutex_);
            if (id >= 1 && std::size_t(id) <= jobList_.size()) {
                Job &j = jobList_[std::size_t(id - 1)];
                j.documents = 1;
                job = j;
                // One cancelled or aborted meanwhile takes the document and
                // stays so, as cupsd's does, and says so in its answer;
                // another is answered as queued, and is from then on as
                // told.
                if (j.state < 7) {
                    j.state = std::size_t(id) <= givenStates_.size() ? givenStates_[std::size_t(id - 1)] : 3;
                    job.state = 3;
                }
            }
        }
        if (stalled_ || (stall_ == Stall::AfterDocument && documents_ == stallNth_)) {
            stalled_ = true;
            return std::string();
        }
        return ippAnswer(request, 0, jobGroup(id, job.state, job.documents, job.uuid));
    }
    if (stalled_)
        return std::string();
    if (operation == getJobs)
        return ippAnswer(request, 0, jobsOf(valueOf(request, "requesting-user-name")));
    if (operation == cancelJob || operation == getJobAttributes) {
        const int id = jobOf(request);
        const std::lock_guard<std::mutex> hold(jobsMutex_);
        if (id < 1 || std::size_t(id) > jobList_.size())
            return ippAnswer(request, 0x0406, std::string());  // not found
        Job &job = jobList_[std::size_t(id - 1)];
        if (operation == getJobAttributes)
            return ippAnswer(request, 0, jobGroup(id, job.state, job.documents, job.uuid));
        job.state = 7;  // cancelled
        ++cancelled_;
        return ippAnswer(request, 0, std::string());
    }
    return ippAnswer(request, 0,
                     printerGroup(printerStopped(), stopMessage_, stopReasons_, warnings_, accepting(), refusal_));
}

// Whether the request under way in c is the document to stall in: a
// Send-Document begun, the nth.
bool FakeCups::stallsIn(Client &c, std::size_t bodyStart, bool chunked)
{
    if ((stall_ != Stall::InDocument && stall_ != Stall::DropsInDocument && stall_ != Stall::HoldsContinue) || c.seen)
        return false;
    std::size_t at = bodyStart;
    if (chunked) {
        const std::size_t line = c.received.find("\r\n", bodyStart);
        if (line == std::string::npos)
            return false;
        at = line + 2;
    }
    if (c.received.size() < at + 4)
        return false;
    c.seen = true;
    const int operation =
        (static_cast<unsigned char>(c.received[at + 2]) << 8) | static_cast<unsigned char>(c.received[at + 3]);
    return operation == 0x0006 && ++begun_ == stallNth_;
}

// Answers the whole requests in c.received; false when the connection is
// to be closed (a request this stand-in does not read).
bool FakeCups::answerRequests(Client &c)
{
    for (;;) {
        const std::size_t headEnd = c.received.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return true;
        const std::string head = lowered(c.received.substr(0, headEnd));
        const std::size_t bodyStart = headEnd + 4;
        std::string body;
        std::size_t end = 0;
        bool whole = false;
        const bool chunked = head.find("transfer-encoding: chunked") != std::string::npos;
        if (chunked) {
            whole = dechunk(c.received, bodyStart, body, end);
        } else {
            std::size_t length = 0;
            if (const std::size_t at = head.find("content-length:"); at != std::string::npos)
                length = std::stoul(head.substr(at + 15));
            whole = c.received.size() >= bodyStart + length;
            if (whole) {
                body = c.received.substr(bodyStart, length);
                end = bodyStart + length;
            }
        }
        if (!whole) {
            // Held: the go-ahead waits until the request is known.
            if (stall_ == Stall::HoldsContinue && !c.seen) {
                if (stallsIn(c, bodyStart, chunked)) {
                    c.frozen = true;
                    holding_ = true;
                    return true;
                }
                if (!c.seen)
                    return true;  // its attributes are still to come
            }
            if (!c.continued && !stalled_ && head.find("expect: 100-continue") != std::string::npos) {
                sendAll(c.fd, "HTTP/1.1 100 Continue\r\n\r\n");
                c.continued = true;
            }
            if (stallsIn(c, bodyStart, chunked)) {
                c.frozen = true;
                return stall_ != Stall::DropsInDocument;  // dropped: closed with what it sent unread
            }
            return true;
        }
        if (stallsIn(c, bodyStart, chunked)) {
            c.frozen = true;
            return stall_ != Stall::DropsInDocument;
        }
        c.received.erase(0, end);
        c.continued = false;
        c.seen = false;
        if (body.size() < 8)
            return false;
        const int operation = (static_cast<unsigned char>(body[2]) << 8) | static_cast<unsigned char>(body[3]);
        if (failing_ != 0 && operation == failing_ && failsLeft_ != 0) {
            if (failsLeft_ > 0 && --failsLeft_ == 0)
                failing_ = 0;
            ++failed_;
            if (failStatus_ == 0)
                return false;  // closed, the request unanswered
            sendAll(c.fd, ippAnswer(body, failStatus_, std::string()));
            continue;
        }
        const std::string reply = answer(body);
        if (reply.empty())
            continue;
        sendAll(c.fd, reply);
        ++answered_;
    }
}

FakeCups::FakeCups(Behaviour behaviour) : behaviour_(behaviour)
{
    if (behaviour_ == Behaviour::Refuses) {
        port_ = freePort();
        return;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), size) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &size) != 0 ||
        ::pipe(wake_) != 0)
        qFatal("the stand-in CUPS server cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeCups::~FakeCups()
{
    if (thread_.joinable()) {
        ending_ = true;
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

QByteArray FakeCups::server() const { return "127.0.0.1:" + QByteArray::number(port_); }

void FakeCups::use() const { qputenv("CUPS_SERVER", server()); }

void FakeCups::serve()
{
    std::vector<Client> clients;
    bool silenced = false;  // a silence after a job has begun and its connections are not yet closed
    for (;;) {
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        // A silent server does not even read: what is sent waits unread.
        // So is what is sent on a connection it stalls in, and everything
        // while it is silent after a job.
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::steady_clock::time_point until{std::chrono::steady_clock::duration(silentUntil_.load())};
        const bool silentNow = now < until;
        int timeout = -1;
        if (silentNow) {
            silenced = true;
            timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1;
        } else if (silenced) {
            // The silence is over: what came in it is lost with its connections.
            silenced = false;
            for (Client &c : clients)
                ::close(c.fd);
            clients.clear();
        }
        std::vector<std::size_t> polled;
        if ((behaviour_ == Behaviour::NoPrinters || behaviour_ == Behaviour::Prints) && !silentNow)
            for (std::size_t i = 0; i < clients.size(); ++i)
                if (!clients[i].frozen) {
                    watched.push_back({clients[i].fd, POLLIN, 0});
                    polled.push_back(i);
                }
        if (::poll(watched.data(), watched.size(), timeout) < 0)
            continue;
        if (watched[0].revents) {
            char woken[16];
            (void)!::read(wake_[0], woken, sizeof woken);
            if (ending_)
                break;
            continue;  // a silence ended: looked at afresh
        }
        if (watched[1].revents & POLLIN) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd >= 0) {
                ++connections_;
                if (behaviour_ == Behaviour::HangsUp)
                    ::close(fd);
                else
                    clients.push_back({fd, {}, false, false, false});
            }
        }
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (!watched[i].revents)
                continue;
            Client &c = clients[polled[i - 2]];
            char buffer[65536];
            const auto n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0)
                c.received.append(buffer, std::size_t(n));
            if (n <= 0 || !answerRequests(c)) {
                ::close(c.fd);
                c.fd = -1;
            }
        }
        std::erase_if(clients, [](const Client &c) { return c.fd < 0; });
    }
    for (const Client &c : clients)
        ::close(c.fd);
}

}  // namespace kz::test
