// Load on the web registration server: simulated class teachers, each logged
// in to a class of its own from a machine of its own, open the class page and
// the athlete form and add and edit athletes over loopback HTTP while the
// desktop program's registration code adds athletes and enters them in
// events in the same data file. Some forms are forged past the page's
// script and must be refused. Afterwards every athlete and entry a writer
// was told is stored must be there exactly once, nothing else, and every
// entry limit must hold.
//
//   bench_webload [--teachers N] [--seconds S] [--threads T] [--slow-threads T] [--connections C]
//                 [--desktop 0|1] [--think MS] [--dir D] [--least-rate R]
//
// The server runs with its own limits unless --threads, --slow-threads (the
// pool of the writes) or --connections (open at once) say otherwise.
//
// Two runs of S seconds each on a fresh data file. The first, with teachers
// who never pause, measures the most the server serves: the page requests
// per second. Its latency says nothing of the server (with N teachers each
// waiting for an answer it is N over the rate, whatever the server), so the
// latency of a page request (median and 99th percentile) is measured in the
// second run, with each teacher pausing --think ms (70 by default) before
// each request. Each figure but the 99th percentile is printed with its
// own limit (--least-rate sets the rate's, 2000 by default); ends with
// status 1 when anything was lost, duplicated or past an entry limit in
// either run, or a figure is past its limit.
#include "core/entryrules.h"
#include "benchoptions.h"
#include "benchtiming.h"
#include "httpclient.h"
#include "platform/db/db.h"
#include "platform/http/http.h"
#include "platform/text/text.h"
#include "registration/entries.h"
#include "webmeet.h"
#include "webserver/site.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace rules = kz::entryrules;
using namespace kz::bench::webmeet;

using kz::bench::Http;
using kz::bench::status;

// What one writer was told is stored: athlete id → name, sex, class, events.
struct Stored {
    QString name;
    int sex = 0;
    int grade = 0;
    int classNo = 0;
    std::set<int> competitions;
};

struct Outcome {
    std::map<qint64, Stored> athletes;
    long adds = 0, edits = 0, refusedAsExpected = 0, refusedByLimits = 0;
    std::vector<QString> problems;
};

std::string formBody(int sex, const QString &name, qint64 id, const std::vector<int> &events)
{
    std::string body = "xb=" + std::to_string(sex) + "&T1=";
    body += kz::bench::percentEncoded(kz::text::toGbkHtml(name).toStdString());
    body += "&KZ57=" + std::to_string(id);
    for (int e : events)
        body += "&C1=" + std::to_string(e);
    return body + "&DAKZ3=1&B1=%CC%E1%BD%BB";
}

// A choice within the limits: one or two individual events, or the combined
// event with up to two, and the team now and then.
std::vector<int> validChoice(std::mt19937 &random)
{
    std::vector<int> individual = {1, 2, 3, 4, 5, 6};
    std::shuffle(individual.begin(), individual.end(), random);
    std::vector<int> out;
    const bool combined = random() % 4 == 0;
    const int n = 1 + static_cast<int>(random() % 2);
    if (combined) {
        out.push_back(8);
        for (int i = 0, k = 0; k < n && i < 6; ++i)
            if (individual[i] != 1 && individual[i] != 4 && individual[i] != 6) {
                out.push_back(individual[i]);
                ++k;
            }
    } else {
        out.insert(out.end(), individual.begin(), individual.begin() + n);
    }
    if (random() % 3 == 0)
        out.push_back(7);
    return out;
}

void teacher(int index, int port, int thinkMs, Clock::time_point end, std::vector<double> &latencies, Outcome &out)
{
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 17u);
    const int grade = 1 + index / kClassesPerGrade;
    const int cls = 1 + index % kClassesPerGrade;
    Http http{port, thinkMs, &latencies};
    http.from = kz::bench::machineAddress(index);
    const std::string login = http.post("/LOGIN", "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) + "&TP=3517&PS=1");
    const auto at = login.find("Set-Cookie:session=");
    if (status(login) != "HTTP/1.1 301 Moved Permanently" || at == std::string::npos) {
        out.problems.push_back(QString("teacher %1: log-in failed").arg(index));
        return;
    }
    const std::string token = login.substr(at + 19, login.find("\r\n", at) - at - 19);
    static const QRegularExpression link("<a href=\"/BAOMING([12])\\?id=(\\d+)\">([^<]*)</a>");
    static const QRegularExpression formKey("name=\"formkey\" value=\"([0-9a-f]{80})\"");
    int serial = 0;
    std::map<int, std::vector<qint64>> mine;  // by sex
    while (Clock::now() < end) {
        const std::string view = http.get("/VIEW", token);
        if (status(view) != "HTTP/1.1 200 OK") {
            out.problems.push_back(QString("teacher %1: class page %2").arg(index).arg(QString::fromStdString(status(view))));
            continue;
        }
        const int sex = 1 + static_cast<int>(random() % 2);
        const bool forge = random() % 10 == 0;
        const bool add = mine[sex].empty() || (mine[sex].size() < kPerClass - 2 && random() % 2 == 0);
        const qint64 id = add ? 0 : mine[sex][random() % mine[sex].size()];
        const std::string form = http.get("/BAOMING" + std::to_string(sex) + (id ? "?id=" + std::to_string(id) : std::string()), token);
        if (status(form).rfind("HTTP/1.1 200", 0) != 0 && status(form).rfind("HTTP/1.1 301", 0) != 0)
            out.problems.push_back(QString("teacher %1: athlete form %2").arg(index).arg(QString::fromStdString(status(form))));
        const QString name = QString("T%1-%2").arg(index).arg(++serial);
        // A forged form: three individual events, past the page's script.
        const std::vector<int> events = forge ? std::vector<int>{2, 3, 5} : validChoice(random);
        // The form as a browser sends it: with the key its page carries (an
        // edit without it stores nothing).
        const QString key = formKey.match(QString::fromLatin1(form)).captured(1);
        std::string body = formBody(sex, name, id, events);
        if (!key.isEmpty())
            body += "&formkey=" + key.toStdString();
        const std::string reply = http.post("/ADD", body, token);
        const std::string st = status(reply);
        if (forge) {
            if (st.rfind("HTTP/1.1 400", 0) == 0)
                ++out.refusedAsExpected;
            else
                out.problems.push_back(QString("teacher %1: a forged form was answered %2").arg(index).arg(QString::fromStdString(st)));
            continue;
        }
        if (st.rfind("HTTP/1.1 400", 0) == 0) {
            ++out.refusedByLimits;  // the desktop filled the class or an event meanwhile
            continue;
        }
        if (st != "HTTP/1.1 301 Moved Permanently") {
            out.problems.push_back(QString("teacher %1: storing answered %2").arg(index).arg(QString::fromStdString(st)));
            continue;
        }
        std::set<int> comps;
        for (int e : events)
            for (int c : competitionsOf(sex, e))
                comps.insert(c);
        qint64 stored = id;
        if (id == 0) {
            // The new athlete's id, from the class page the redirect leads to.
            const QString page = kz::text::fromGbk(QByteArray::fromStdString(http.get("/VIEW", token)));
            for (auto it = link.globalMatch(page); it.hasNext();) {
                const auto m = it.next();
                if (m.captured(3) == name)
                    stored = m.captured(2).toLongLong();
            }
            if (stored == 0) {
                out.problems.push_back(QString("teacher %1: %2 stored but not on the class page").arg(index).arg(name));
                continue;
            }
            mine[sex].push_back(stored);
            ++out.adds;
        } else {
            ++out.edits;
        }
        out.athletes[stored] = {name, sex, grade, cls, comps};
    }
}

// The desktop program's registration: a new athlete in a random class and
// the events the rules let it enter him in, each step as the registration
// window takes it.
void desktop(const QString &file, int grades, Clock::time_point end, Outcome &out, long &writes)
{
    auto d = kz::db::Database::open(file);
    std::mt19937 random(4242);
    int serial = 0;
    while (Clock::now() < end) {
        const int grade = 1 + static_cast<int>(random() % static_cast<unsigned>(grades));
        const int cls = 1 + static_cast<int>(random() % kClassesPerGrade);
        const int sex = 1 + static_cast<int>(random() % 2);
        const rules::Limits limits = rules::classLimits(d, kMeet, grade, sex);
        const QString name = QString("K%1").arg(++serial);
        const kz::registration::Added added = kz::registration::addAthlete(d, kMeet, grade, cls, sex, name, limits.perClass);
        if (added.result == kz::registration::AddResult::Full)
            continue;
        if (added.result != kz::registration::AddResult::Done) {
            out.problems.push_back("desktop: adding " + name + " failed");
            continue;
        }
        Stored s{name, sex, grade, cls, {}};
        std::vector<int> events = {1, 2, 3, 4, 5, 6, 8};
        std::shuffle(events.begin(), events.end(), random);
        events.resize(2);
        for (int e : events) {
            const kz::registration::Shown who{{added.id, grade, cls, sex}, name};
            const int form = e == 8 ? 0 : 1;
            const auto change = kz::registration::changeEntry(d, kMeet, limits.groupId, who, {"", form, e}, true, limits);
            if (change.result == kz::registration::EntryResult::Refused)
                continue;
            if (change.result != kz::registration::EntryResult::Done) {
                out.problems.push_back("desktop: entering " + name + " failed");
                continue;
            }
            for (int c : competitionsOf(sex, e))
                s.competitions.insert(c);
            ++writes;
        }
        out.athletes[added.id] = s;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Everything every writer was told is stored is there, once, and nothing
// else; every limit holds.
std::vector<QString> verify(const QString &file, const std::vector<Outcome> &outcomes)
{
    std::vector<QString> problems;
    auto d = kz::db::Database::open(file);
    std::map<qint64, Stored> expected;
    for (const Outcome &o : outcomes)
        for (const auto &[id, s] : o.athletes)
            if (!expected.emplace(id, s).second)
                problems.push_back(QString("athlete %1 claimed by two writers").arg(id));
    std::map<qint64, Stored> found;
    for (const auto r : d.query("SELECT KZ57, KZ51, KZ54, KZ56, KZ55 FROM DAKZ15 WHERE KZ53 = 1 ORDER BY KZ57")) {
        const qint64 id = r["KZ57"].toInt();
        if (found.count(id))
            problems.push_back(QString("athlete id %1 twice").arg(id));
        found[id] = {r["KZ51"].toText(), int(r["KZ54"].toInt()), int(r["KZ56"].toInt()), int(r["KZ55"].toInt()), {}};
    }
    std::set<std::pair<qint64, int>> rows;
    for (const auto r : d.query("SELECT KZ84, KZ82 FROM DAKZ3 WHERE KZ83 = 1 ORDER BY rowid")) {
        const std::pair<qint64, int> key{r["KZ84"].toInt(), int(r["KZ82"].toInt())};
        if (!rows.insert(key).second)
            problems.push_back(QString("entry of athlete %1 in %2 twice").arg(key.first).arg(key.second));
        if (found.count(key.first))
            found[key.first].competitions.insert(key.second);
        else
            problems.push_back(QString("entry of no athlete (%1)").arg(key.first));
    }
    for (const auto &[id, s] : expected) {
        const auto it = found.find(id);
        if (it == found.end()) {
            problems.push_back(QString("athlete %1 (%2) lost").arg(id).arg(s.name));
            continue;
        }
        const Stored &f = it->second;
        if (f.name != s.name || f.sex != s.sex || f.grade != s.grade || f.classNo != s.classNo ||
            f.competitions != s.competitions)
            problems.push_back(QString("athlete %1: stored as %2 with %3 entries, told %4 with %5")
                                   .arg(id)
                                   .arg(f.name)
                                   .arg(f.competitions.size())
                                   .arg(s.name)
                                   .arg(s.competitions.size()));
    }
    for (const auto &[id, f] : found)
        if (!expected.count(id))
            problems.push_back(QString("athlete %1 (%2) stored unasked").arg(id).arg(f.name));

    // The limits, class by class and sex by sex.
    std::map<std::tuple<int, int, int>, int> perClass;
    std::map<std::tuple<int, int, int, int>, int> perEvent;  // class, sex, event (8: combined)
    for (const auto &[id, f] : found) {
        ++perClass[{f.grade, f.classNo, f.sex}];
        int individual = 0, combined = 0;
        std::set<int> events;
        for (int c : f.competitions) {
            const int local = c - 100 * (f.sex - 1);
            events.insert(local > 50 ? 8 : local);
        }
        for (int e : events) {
            individual += e <= 6;
            combined += e == 8;
            if (e != 7)
                ++perEvent[{f.grade, f.classNo, f.sex, e}];
        }
        if ((combined > 0 && individual + combined > kCombined) || (combined == 0 && individual > kPerAthlete))
            problems.push_back(QString("athlete %1 (%2) past his event limit").arg(id).arg(f.name));
    }
    for (const auto &[key, n] : perClass)
        if (n > kPerClass)
            problems.push_back(QString("class %1(%2) sex %3: %4 athletes").arg(std::get<0>(key)).arg(std::get<1>(key)).arg(std::get<2>(key)).arg(n));
    for (const auto &[key, n] : perEvent)
        if (n > kPerEvent)
            problems.push_back(QString("class %1(%2) sex %3 event %4: %5 athletes")
                                   .arg(std::get<0>(key)).arg(std::get<1>(key)).arg(std::get<2>(key)).arg(std::get<3>(key)).arg(n));
    return problems;
}

double percentile(std::vector<double> &v, double p)
{
    if (v.empty())
        return 0;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// One run of the load on a fresh data file: its figures, and what went wrong.
struct Run {
    double wall = 0;
    std::vector<double> latencies;
    long adds = 0, edits = 0, forged = 0, refused = 0, desktopWrites = 0, logged = 0;
    std::vector<QString> problems;
};

struct Options {
    int teachers = 200;
    double seconds = 20;
    kz::http::Limits limits;  // as the server runs
    bool withDesktop = true;
    QString folder;  // where the data file goes (its disk's commit time counts)
    // The figures' limits: a school's 200 teachers are served at least this
    // many page requests a second, and a paced page's median within this.
    double leastRate = 2000;
    double medianLimitMs = 50;
};

Run runLoad(const Options &o, int thinkMs)
{
    Run run;
    const int grades = (o.teachers + kClassesPerGrade - 1) / kClassesPerGrade;
    QTemporaryDir dir(o.folder.isEmpty() ? QDir::tempPath() + "/kzload-XXXXXX" : o.folder + "/kzload-XXXXXX");
    const QString file = dir.path() + "/KZDT.DAT";
    makeMeet(file, grades);
    const auto startup = kz::webserver::loadStartup(file);
    std::atomic<long> logged{0};
    kz::webserver::Site site(file, startup.meet, startup.combined, [&](const QString &) { ++logged; });
    kz::http::Server server(site.handlers(), o.limits);
    const int port = server.start(20000, 60000, true);
    if (!port) {
        run.problems.push_back("no free port");
        return run;
    }

    const auto begin = Clock::now();
    const auto end = begin + std::chrono::milliseconds(static_cast<long>(o.seconds * 1000));
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(o.teachers));
    std::vector<Outcome> outcomes(static_cast<std::size_t>(o.teachers) + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < o.teachers; ++t)
        threads.emplace_back(teacher, t, port, thinkMs, end, std::ref(latencies[static_cast<std::size_t>(t)]),
                             std::ref(outcomes[static_cast<std::size_t>(t)]));
    if (o.withDesktop)
        threads.emplace_back(desktop, file, grades, end, std::ref(outcomes.back()), std::ref(run.desktopWrites));
    for (auto &t : threads)
        t.join();
    run.wall = std::chrono::duration<double>(Clock::now() - begin).count();
    server.stop();

    for (auto &v : latencies)
        run.latencies.insert(run.latencies.end(), v.begin(), v.end());
    for (const Outcome &out : outcomes) {
        run.adds += out.adds;
        run.edits += out.edits;
        run.forged += out.refusedAsExpected;
        run.refused += out.refusedByLimits;
        run.problems.insert(run.problems.end(), out.problems.begin(), out.problems.end());
    }
    const auto checked = verify(file, outcomes);
    run.problems.insert(run.problems.end(), checked.begin(), checked.end());
    run.logged = logged.load();
    return run;
}

void printRun(const Options &o, const Run &run, int thinkMs)
{
    std::printf("web load: %d teachers pausing %d ms, %d server threads, %.1f s, %zu page requests, %ld added, %ld edited, "
                "%ld forged forms refused, %ld refused by the limits, %ld desktop entries, %ld log lines, %zu problems\n",
                o.teachers, thinkMs, o.limits.threads, run.wall, run.latencies.size(), run.adds, run.edits, run.forged,
                run.refused, run.desktopWrites, run.logged, run.problems.size());
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    int thinkMs = 70;
    int desktop = o.withDesktop ? 1 : 0;
    const int end = kz::bench::CommandLine(QStringLiteral("Simulated class teachers on the web server beside the desktop's "
                                                          "registration, first without pause, then pausing between pages; "
                                                          "ends with status 1 when a figure passes its limit or anything "
                                                          "was lost."))
                        .count("--teachers", o.teachers, "class teachers, each at a machine and a class of its own")
                        .number("--seconds", o.seconds, "how long each of the two runs lasts")
                        .count("--think", thinkMs, "the paced teachers' pause before each request, in ms", 0)
                        .count("--desktop", desktop, "1: the desktop registers athletes meanwhile; 0: it does not", 0)
                        .count("--threads", o.limits.threads, "the server's threads that answer requests")
                        .count("--slow-threads", o.limits.slowThreads, "the server's pool of the writes")
                        .count("--connections", o.limits.maxConnections, "connections the server keeps open at once")
                        .text("--dir", o.folder, "the folder of the data file (its disk's syncs count; default the "
                                                 "temporary folder)")
                        .number("--least-rate", o.leastRate, "the least page requests a second without pause")
                        .read(argc, argv);
    if (end >= 0)
        return end;
    o.withDesktop = desktop != 0;
    QCoreApplication app(argc, argv);

    // The most the server serves: teachers who never pause.
    Run busiest = runLoad(o, 0);
    printRun(o, busiest, 0);
    // What a teacher waits: teachers who pause between pages as people do.
    Run paced = runLoad(o, thinkMs);
    printRun(o, paced, thinkMs);

    const double rate = static_cast<double>(busiest.latencies.size()) / busiest.wall;
    std::printf("web page requests per second, teachers without pause: %.0f (limit at least %.0f)\n", rate, o.leastRate);
    // The limit holds the median; the 99th percentile is shown beside it.
    const QString paging = QStringLiteral("web page request, teachers pausing %1 ms").arg(thinkMs);
    const double p50 = paced.latencies.empty() ? 0 : kz::bench::median(paced.latencies);
    if (paced.latencies.empty()) {
        std::printf("%s: none answered\n", qPrintable(paging));
    } else {
        kz::bench::report(qPrintable(paging), paced.latencies, o.medianLimitMs);
        std::printf("%s, 99th percentile: %.2f ms (no limit: the limit above bounds the median, not the worst)\n",
                    qPrintable(paging), percentile(paced.latencies, 0.99));
    }
    std::vector<QString> problems = busiest.problems;
    problems.insert(problems.end(), paced.problems.begin(), paced.problems.end());
    for (std::size_t i = 0; i < problems.size() && i < 20; ++i)
        std::printf("PROBLEM %s\n", problems[i].toUtf8().constData());
    std::printf("%s\n", problems.empty() ? "nothing lost, duplicated or past an entry limit"
                                         : QString("%1 problems").arg(problems.size()).toUtf8().constData());
    const bool figuresHold = rate >= o.leastRate && !paced.latencies.empty() && p50 <= o.medianLimitMs;
    if (!figuresHold)
        std::printf("a figure past its limit\n");
    return problems.empty() && figuresHold ? 0 : 1;
}
