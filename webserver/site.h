#pragma once
// The web registration server's site: what start-up loads (the served meet
// and its combined events), the log-in table, the data-file access of the
// threads that answer requests, and the handling of one request from its bytes or its
// parsed form to the reply. No window and no socket: the manager window and
// the HTTP layer sit on either side of it, and tests call it directly.

#include "platform/db/db.h"
#include "platform/http/http.h"
#include "webserver/addbatch.h"
#include "webserver/connectionlog.h"
#include "webserver/formkeys.h"
#include "webserver/loginguard.h"
#include "webserver/reply.h"
#include "webserver/sessions.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kz::webserver {

struct ServedMeet {
    int id = 0;
    QString organiser;  // DAKZ7.KZ21
    QString name;       // DAKZ7.KZ22
};

struct CombinedEvent {
    int id = 0;    // DAKZ2.KZ45
    QString name;  // DAKZ2.KZ43
};

// Start-up's reading of the data file: the meet to serve, or why not.
struct Startup {
    enum class Fault { None, Open, NoMeet, HasRounds, Database };
    Fault fault = Fault::None;
    QString message;  // the text to show when fault is set
    ServedMeet meet;
    std::vector<CombinedEvent> combined;
    QString classPassword;  // the classes' first password, for the manager's instructions
};
Startup loadStartup(const QString &dataFile);

// Whether the meet has any round: registration has ended then.
bool registrationClosed(kz::db::Database &d, int meet);

class Site {
public:
    using Log = std::function<void(const QString &line)>;

    Site(QString dataFile, ServedMeet meet, std::vector<CombinedEvent> combined, Log log = {},
         SessionTable::Clock clock = {});
    ~Site();

    // One request, read whole by the HTTP layer.
    std::string handle(const kz::http::Request &request);
    // A request that went wrong before it was whole.
    std::string fault(kz::http::Fault fault, const std::string &client);
    // What the newcomers that found every place held waited: summed up in
    // the log with the connections' problems.
    void waited(const kz::http::Waits &waits);
    // From the bytes of one request, as the HTTP layer reads them.
    std::string answer(std::string_view bytes, const std::string &client);

    // Handlers for the HTTP layer, bound to this site.
    kz::http::Handlers handlers();

    const ServedMeet &meet() const { return meet_; }
    const std::vector<CombinedEvent> &combined() const { return combined_; }
    SessionTable &sessions() { return sessions_; }
    LoginGuard &loginGuard() { return loginGuard_; }
    // This thread's own connection to the data file (opened on first use).
    // It gives way to a writer that waits (db.h): the threads and Kavora
    // take turns, and the web's writes leave Kavora its turn.
    kz::db::Database &db();

    // The adds stored in turn, those waiting together in one transaction
    // (addbatch.h).
    AddBatch adds;
    // The athlete forms' keys: each form stored once (formkeys.h).
    FormKeys formKeys;
    // The administrator's list of all entries: one at a time.
    std::mutex adminListLock;

    // The administrator key of the manager window's last administrator
    // click; empty until the first.
    void setAdminKey(const QString &key);
    QString adminKey() const;

    // The line for the manager window's log (thread-safe as the sink is).
    void log(const QString &line) const;
    // Writes the summary of the connections' problems not written line by
    // line, once its 10 s are over, when no problem came to write it: the
    // manager window asks every second.
    void logDue();

private:
    std::string finish(Reply reply);
    // The site's clock (the tests' own, when given).
    ConnectionLog::Time now() const;
    // The log of connections that went wrong before a request was whole,
    // bounded in all (connectionlog.h).
    ConnectionLog connectionLog_;

    QString dataFile_;
    ServedMeet meet_;
    std::vector<CombinedEvent> combined_;
    Log log_;
    SessionTable::Clock clock_;
    SessionTable sessions_;
    LoginGuard loginGuard_;
    quint64 serial_;
    mutable std::mutex keyLock_;
    QString adminKey_;
};

}  // namespace kz::webserver
