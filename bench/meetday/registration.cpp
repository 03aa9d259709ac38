// Step 2: class teachers register athletes through the running web server
// over loopback HTTP, concurrently, while the desktop program's registration
// code adds athletes to a few classes in the same data file. Afterwards every
// athlete and entry a writer was told is stored is there exactly once, and
// nothing else.
#include "meetday.h"

#include "core/entryrules.h"
#include "httpclient.h"
#include "platform/http/http.h"
#include "platform/text/text.h"
#include "imports/classstore.h"
#include "registration/entries.h"
#include "webserver/site.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace meetday {

namespace {

namespace rules = kz::entryrules;

constexpr int kGrades = 6;
// Athletes the desktop adds beside the teachers.
constexpr int kDesktopAthletes = 24;

// The class a teacher registers for (grade, class): the teachers spread over
// the classes but the last four of the last grade (the imports'), a few to a
// class when they outnumber the classes.
std::pair<int, int> classOf(int teacher, int classesPerGrade)
{
    const int slot = (teacher * 7) % (kGrades * classesPerGrade - 4);
    return {1 + slot / classesPerGrade, 1 + slot % classesPerGrade};
}

// How many athletes teacher t registers.
int countOf(const Options &options, int t)
{
    const int teachers = teachersOf(options);
    return options.athletes / teachers + (t < options.athletes % teachers ? 1 : 0);
}

// What a writer was told is stored.
struct Told {
    QString name;
    int sex = 0;
    int grade = 0;
    int cls = 0;
    std::set<int> events;  // meet-event ids (a combined event's own id)
};

struct Outcome {
    std::map<qint64, Told> athletes;
    long refused = 0;  // forms the limits refused (another writer came first)
    QStringList problems;
};

// An event box of the athlete form.
struct Offered {
    int id = 0;
    int form = 1;  // 1 individual, 2 team, 3 mixed team, 0 combined
};

std::vector<Offered> offeredEvents(const QString &page)
{
    static const QRegularExpression box("name=\"C1\" value=\"(\\d+)\" onclick=\"ck2\\(\\d+\\)\"(?: checked)?>([^<]*)<br>");
    std::vector<Offered> out;
    for (auto it = box.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(2);
        const int form = name.endsWith(QStringLiteral("-团体赛(男女混合)")) ? 3
                         : name.endsWith(QStringLiteral("-团体赛"))         ? 2
                         : name.contains(QStringLiteral("全能"))            ? 0
                                                                            : 1;
        out.push_back({m.captured(1).toInt(), form});
    }
    return out;
}

std::string formBody(int sex, const QString &name, const std::vector<int> &events)
{
    std::string body = "xb=" + std::to_string(sex) + "&T1=" + kz::bench::percentEncoded(kz::text::toGbkHtml(name).toStdString()) +
                       "&KZ57=0";
    for (int e : events)
        body += "&C1=" + std::to_string(e);
    return body + "&DAKZ3=1&B1=%CC%E1%BD%BB";
}

// The password a class teacher types: his class account's (the wizard gives
// every account the same).
std::string classPassword(Day &day)
{
    return day.d.query("SELECT KZ116 FROM DAKZ5 WHERE KZ118 = ? ORDER BY rowid LIMIT 1", {day.meet}).scalar().toText().toStdString();
}

// One teacher: logs in to his class and adds `count` athletes, alternating
// the sexes, each with events of his own choice within the limits the form
// states; a form the limits refuse (another teacher of the class came first)
// is tried with fewer events.
// Names as a class's are, Chinese characters only: one with digits would
// wrap in its cell on the printed sheets. Unique for each (first, k) below 400.
const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许");
QString personName(const QString &surname, int first, int k)
{
    static const QString given = QStringLiteral("明亮强伟军平刚勇毅俊峰健涛斌杰磊鹏飞宇浩");
    QString name = surname + given[first % given.size()] + given[k % given.size()];
    if (k >= given.size())
        name += given[k / given.size() % given.size()];
    return name;
}

void teacher(int index, int grade, int cls, int count, int port, const std::string &password, Outcome &out)
{
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 17u);
    kz::bench::Http http{port, 0, nullptr};
    http.from = kz::bench::machineAddress(index);
    const std::string login = http.post("/LOGIN", "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) +
                                                      "&TP=" + password + "&PS=1");
    const std::string token = kz::bench::sessionToken(login);
    if (kz::bench::status(login) != "HTTP/1.1 301 Moved Permanently" || token.empty()) {
        out.problems << QStringLiteral("teacher %1 (grade %2 class %3): log-in answered %4")
                            .arg(index).arg(grade).arg(cls).arg(QString::fromStdString(kz::bench::status(login)));
        return;
    }
    static const QRegularExpression link("<a href=\"/BAOMING([12])\\?id=(\\d+)\">([^<]*)</a>");
    for (int k = 0; k < count; ++k) {
        const int sex = 1 + (index + k) % 2;
        const QString form = kz::text::fromGbk(QByteArray::fromStdString(http.get("/BAOMING" + std::to_string(sex), token)));
        const auto offered = offeredEvents(form);
        std::vector<int> individual, combined, teams;
        for (const Offered &o : offered)
            (o.form == 1 ? individual : o.form == 0 ? combined : teams).push_back(o.id);
        std::shuffle(individual.begin(), individual.end(), random);
        std::vector<std::vector<int>> tries;
        std::vector<int> first;
        if (!combined.empty() && random() % 8 == 0)
            first.push_back(combined[random() % combined.size()]);
        else
            first.insert(first.end(), individual.begin(), individual.begin() + std::min<std::size_t>(individual.size(), 1 + random() % 2));
        std::vector<int> withTeam = first;
        if (!teams.empty() && random() % 3 == 0)
            withTeam.push_back(teams[random() % teams.size()]);
        tries.push_back(withTeam);
        for (std::size_t i = 1; i < individual.size() && i < 6; ++i)
            tries.push_back({individual[i]});
        if (!teams.empty())
            tries.push_back({teams[0]});
        const QString name = personName(QString(family[index % family.size()]), index / family.size(), k);
        bool stored = false;
        for (const auto &events : tries) {
            if (events.empty())
                continue;
            const std::string reply = http.post("/ADD", formBody(sex, name, events), token);
            const std::string st = kz::bench::status(reply);
            if (st.rfind("HTTP/1.1 400", 0) == 0) {
                ++out.refused;
                continue;
            }
            if (st != "HTTP/1.1 301 Moved Permanently") {
                out.problems << QStringLiteral("teacher %1: storing %2 answered %3").arg(index).arg(name, QString::fromStdString(st));
                break;
            }
            qint64 id = 0;
            const QString page = kz::text::fromGbk(QByteArray::fromStdString(http.get("/VIEW", token)));
            for (auto it = link.globalMatch(page); it.hasNext();) {
                const auto m = it.next();
                if (m.captured(3) == name)
                    id = m.captured(2).toLongLong();
            }
            if (id == 0) {
                out.problems << QStringLiteral("teacher %1: %2 stored but not on the class page").arg(index).arg(name);
                break;
            }
            out.athletes[id] = {name, sex, grade, cls, std::set<int>(events.begin(), events.end())};
            stored = true;
            break;
        }
        if (!stored)
            out.problems << QStringLiteral("teacher %1: %2 could not be registered with any event").arg(index).arg(name);
    }
}

// The desktop program's registration window at work on a few classes: an
// athlete added, then entered in events one click at a time, each as the
// window takes it (check and write in one transaction). An add or a click
// the data file refuses (busy past its wait) is the desktop's problem, told
// with the athlete's name, and the desktop goes on with the next athlete.
void desktop(const QString &file, int meet, int athletes, int classesPerGrade, Outcome &out)
{
    auto d = kz::db::Database::open(file);
    std::mt19937 random(4242);
    for (int k = 0; k < athletes; ++k) {
        const int grade = 1 + k % (kGrades - 1);
        const int cls = classesPerGrade - k % 3;  // the last classes of each grade
        const int sex = 1 + k % 2;
        const QString name = personName(QStringLiteral("欧"), k / 20, k);
        Told told{name, sex, grade, cls, {}};
        qint64 id = 0;
        try {
            const rules::Limits limits = rules::classLimits(d, meet, grade, sex);
            const kz::registration::Added added = kz::registration::addAthlete(d, meet, grade, cls, sex, name, limits.perClass);
            if (added.result == kz::registration::AddResult::Full) {
                ++out.refused;
                continue;
            }
            if (added.result != kz::registration::AddResult::Done) {
                out.problems << QStringLiteral("desktop: adding %1 failed").arg(name);
                continue;
            }
            id = added.id;
            const kz::registration::ClassEntry entry{QString(), grade, cls};
            const auto listing = kz::registration::listClass(d, meet, entry, sex, {});
            std::vector<kz::registration::EventColumn> columns;
            for (const auto &c : listing.columns)
                if (c.form == 1)
                    columns.push_back(c);
            std::shuffle(columns.begin(), columns.end(), random);
            int entered = 0;
            for (const auto &c : columns) {
                if (entered == 2)
                    break;
                const kz::registration::Shown who{{added.id, grade, cls, sex}, name};
                const auto change = kz::registration::changeEntry(d, meet, limits.groupId, who, c, true, limits);
                if (change.result == kz::registration::EntryResult::Refused)
                    continue;
                if (change.result != kz::registration::EntryResult::Done) {
                    out.problems << QStringLiteral("desktop: entering %1 in %2 failed").arg(name, c.header);
                    continue;
                }
                told.events.insert(c.id);
                ++entered;
            }
        } catch (const std::exception &e) {
            out.problems << QStringLiteral("desktop: %1 %2: %3")
                                .arg(id ? QStringLiteral("entering") : QStringLiteral("adding"), name, QString::fromUtf8(e.what()));
        }
        // What the desktop was told stored: the athlete, and the entries
        // before a refused one.
        if (id)
            out.athletes[id] = told;
    }
}

// The competitions an athlete told entered in events is in: an event's
// competition of his grade group and sex (of the men, for a mixed team), a
// combined event's every component there.
class Competitions {
public:
    Competitions(kz::db::Database &d, int meet)
    {
        for (const auto g : d.query("SELECT r.KZ109, z.KZ200 FROM DAKZ13 r JOIN DAKZ17 z ON z.KZ201 = r.KZ121"))
            gradeGroup_[int(g["KZ109"].toInt())] = g["KZ200"].toText();
        for (const auto g : d.query("SELECT KZ96, KZ105, KZ100 FROM DAKZ6 WHERE KZ99 = ?", {meet}))
            groups_[{g["KZ96"].toText(), int(g["KZ105"].toInt())}] = g["KZ100"].toInt();
        for (const auto e : d.query("SELECT e.KZ45, (SELECT k.KZ87 FROM DAKZ8 k WHERE k.KZ88 = e.KZ43 ORDER BY k.rowid LIMIT 1) AS form "
                                    "FROM DAKZ2 e WHERE e.KZ44 = ?",
                                    {meet}))
            forms_[int(e["KZ45"].toInt())] = int(e["form"].toInt());
        for (const auto c : d.query("SELECT KZ9, KZ8, KZ11, KZ136 FROM DAKZ16 WHERE KZ3 = ? ORDER BY KZ9", {meet}))
            all_.push_back({c["KZ9"].toInt(), c["KZ8"].toInt(), c["KZ11"].toInt(), c["KZ136"].toInt()});
    }

    std::set<qint64> of(const Told &t) const
    {
        std::set<qint64> out;
        const auto group = [&](int sex) {
            const auto g = gradeGroup_.find(t.grade);
            const auto it = g == gradeGroup_.end() ? groups_.end() : groups_.find({g->second, sex});
            return it == groups_.end() ? qint64(-1) : it->second;
        };
        for (const int e : t.events) {
            std::set<qint64> components;
            for (const Competition &c : all_)
                if (c.combined == e && c.group == group(t.sex))
                    components.insert(c.id);
            if (!components.empty()) {
                out.insert(components.begin(), components.end());
                continue;
            }
            const auto form = forms_.find(e);
            const qint64 g = group(form != forms_.end() && form->second == 3 ? 1 : t.sex);
            for (const Competition &c : all_)
                if (c.event == e && c.combined == 0 && c.group == g)
                    out.insert(c.id);
        }
        return out;
    }

private:
    struct Competition {
        qint64 id, event, group, combined;
    };
    std::map<int, QString> gradeGroup_;
    std::map<std::pair<QString, int>, qint64> groups_;
    std::map<int, int> forms_;
    std::vector<Competition> all_;
};

// Every athlete and entry told stored is there once, and nothing else: each
// entry in the competition of the athlete's own group.
QStringList compare(kz::db::Database &d, int meet, const std::vector<Outcome> &outcomes)
{
    QStringList rows;
    std::map<qint64, Told> told;
    for (const Outcome &o : outcomes)
        for (const auto &[id, t] : o.athletes)
            if (!told.emplace(id, t).second)
                rows << QStringLiteral("athlete %1 told stored to two writers").arg(id);
    std::map<qint64, Told> found;
    std::map<qint64, std::set<qint64>> competitions;  // athlete → the competitions he is in
    for (const auto r : d.query("SELECT KZ57, KZ51, KZ54, KZ56, KZ55 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ57", {meet})) {
        const qint64 id = r["KZ57"].toInt();
        if (found.count(id))
            rows << QStringLiteral("athlete id %1 twice").arg(id);
        found[id] = {r["KZ51"].toText(), int(r["KZ54"].toInt()), int(r["KZ56"].toInt()), int(r["KZ55"].toInt()), {}};
    }
    std::set<std::pair<qint64, int>> entries;
    for (const auto r : d.query("SELECT x.KZ84, x.KZ82 FROM DAKZ3 x WHERE x.KZ83 = ? ORDER BY x.rowid", {meet})) {
        const qint64 id = r["KZ84"].toInt();
        if (!entries.insert({id, int(r["KZ82"].toInt())}).second)
            rows << QStringLiteral("entry of athlete %1 in competition %2 twice").arg(id).arg(r["KZ82"].toInt());
        if (!found.count(id)) {
            rows << QStringLiteral("entry of no athlete: %1 in %2").arg(id).arg(r["KZ82"].toInt());
            continue;
        }
        competitions[id].insert(r["KZ82"].toInt());
    }
    const Competitions due(d, meet);
    for (const auto &[id, t] : told) {
        const auto it = found.find(id);
        if (it == found.end()) {
            rows << QStringLiteral("athlete %1 (%2) lost").arg(id).arg(t.name);
            continue;
        }
        const Told &f = it->second;
        const std::set<qint64> in = competitions[id], want = due.of(t);
        if (f.name != t.name || f.sex != t.sex || f.grade != t.grade || f.cls != t.cls || in != want)
            rows << QStringLiteral("athlete %1: stored as %2 (sex %3, grade %4, class %5, competitions %6), told %7 (sex %8, grade %9, "
                                   "class %10, events %11: competitions %12)")
                        .arg(id).arg(f.name).arg(f.sex).arg(f.grade).arg(f.cls).arg(reckon::listed(in))
                        .arg(t.name).arg(t.sex).arg(t.grade).arg(t.cls).arg(reckon::listed(t.events), reckon::listed(want));
    }
    for (const auto &[id, f] : found)
        if (!told.count(id))
            rows << QStringLiteral("athlete %1 (%2) stored unasked").arg(id).arg(f.name);
    return rows;
}

}  // namespace

int teachersOf(const Options &options) { return options.teachers > 0 ? options.teachers : std::max(1, options.athletes / 15); }

School schoolFor(const Options &options)
{
    School school;
    school.classesPerGrade = std::clamp((options.athletes + 149) / 150, 20, 30);
    // The teachers' stride must reach every class: 24 would skip some.
    if ((kGrades * school.classesPerGrade - 4) % 7 == 0)
        ++school.classesPerGrade;
    std::map<std::pair<std::pair<int, int>, int>, int> load;  // class, sex → athletes
    for (int t = 0; t < teachersOf(options); ++t) {
        // The sexes alternate, starting with the men for an even teacher.
        const int count = countOf(options, t);
        load[{classOf(t, school.classesPerGrade), 1}] += t % 2 == 0 ? (count + 1) / 2 : count / 2;
        load[{classOf(t, school.classesPerGrade), 2}] += t % 2 == 0 ? count / 2 : (count + 1) / 2;
    }
    for (const auto &[cls, n] : load)
        school.perClass = std::max(school.perClass, (n * 5 + 3) / 4);
    return school;
}

bool webRegistration(Day &day)
{
    const QString step = QStringLiteral("registration over the web");
    const auto startup = kz::webserver::loadStartup(day.dataFile);
    if (!day.check(step, QStringLiteral("the web server starts"),
                   startup.fault == kz::webserver::Startup::Fault::None ? QStringList() : QStringList{startup.message}))
        return false;
    const std::string password = classPassword(day);
    std::atomic<long> logged{0};
    kz::webserver::Site site(day.dataFile, startup.meet, startup.combined, [&](const QString &) { ++logged; });
    kz::http::Handlers handlers = site.handlers();
    if (plantStep(day.options.plant) == QLatin1String("each class page"))
        handlers.request = [&day, serve = handlers.request](const kz::http::Request &request) {
            std::string reply = serve(request);
            if (request.target.rfind("/VIEW", 0) == 0)
                plant(day, day.options.plant);
            return reply;
        };
    kz::http::Server server(std::move(handlers));
    const int port = server.start(20000, 60000, true);
    if (!day.check(step, QStringLiteral("the web server listens"), port ? QStringList() : QStringList{"no free port"}))
        return false;

    const int teachers = teachersOf(day.options);
    const int classesPerGrade = schoolFor(day.options).classesPerGrade;
    std::vector<Outcome> outcomes(std::size_t(teachers) + 1);
    {
        // A writer's exception is one of its problems; a thread that cannot
        // start ends the step, the others joined first.
        const auto caught = [](Outcome &out, auto &&write) {
            try {
                write();
            } catch (const std::exception &e) {
                out.problems << QString::fromUtf8(e.what());
            }
        };
        std::vector<std::jthread> threads;
        for (int t = 0; t < teachers; ++t) {
            const auto [grade, cls] = classOf(t, classesPerGrade);
            Outcome &out = outcomes[std::size_t(t)];
            threads.emplace_back([&, t, grade, cls] { caught(out, [&] { teacher(t, grade, cls, countOf(day.options, t), port, password, out); }); });
        }
        threads.emplace_back([&] {
            caught(outcomes.back(), [&] { desktop(day.dataFile, day.meet, kDesktopAthletes, classesPerGrade, outcomes.back()); });
        });
    }
    server.stop();
    if (plantStep(day.options.plant) == QLatin1String("registration"))
        plant(day, day.options.plant);
    QStringList problems;
    long refused = 0;
    std::size_t stored = 0;
    for (const Outcome &o : outcomes) {
        problems << o.problems;
        refused += o.refused;
        stored += o.athletes.size();
    }
    // A form the web stores in one transaction with its entries; the desktop
    // stores an athlete, then each entry clicked in.
    day.syncsNeeded += qint64(stored);
    for (const auto &[id, told] : outcomes.back().athletes)
        day.syncsNeeded += qint64(told.events.size());
    day.check(step, QStringLiteral("every teacher and the desktop were answered as expected"), problems);
    day.check(step, QStringLiteral("what each writer was told stored is there once, nothing else"),
              compare(day.d, day.meet, outcomes));
    std::printf("  %d teachers and the desktop stored %zu athletes (%ld forms refused by the limits, %ld log lines)\n", teachers,
                stored, refused, logged.load());
    // The desktop's share told plainly: a slow disk must not shut it out.
    std::printf("  the desktop stored %zu of its %d athletes (%ld turned away by the class limit, %lld adds or entries refused or failed)\n",
                outcomes.back().athletes.size(), kDesktopAthletes, outcomes.back().refused,
                static_cast<long long>(outcomes.back().problems.size()));
    return true;
}

// After the draw registration is over everywhere: a web server started
// before the schedule and still running takes no athlete, the imports take
// no class, and the desktop enters nobody in a drawn competition. Gives the
// rows that broke it; the caller's snapshot check catches anything stored.
QStringList lateRegistration(Day &day)
{
    QStringList rows;
    auto &d = day.d;
    if (kz::webserver::loadStartup(day.dataFile).fault != kz::webserver::Startup::Fault::HasRounds)
        rows << QStringLiteral("the web server would start on a drawn meet");
    // The server as it runs since before the schedule.
    const auto meetRow = d.query("SELECT KZ21, KZ22 FROM DAKZ7 WHERE KZ20 = ?", {day.meet});
    kz::webserver::Site site(day.dataFile, {day.meet, meetRow[0]["KZ21"].toText(), meetRow[0]["KZ22"].toText()}, {});
    kz::http::Server server(site.handlers());
    const int port = server.start(20000, 60000, true);
    if (!port)
        rows << QStringLiteral("the web server does not listen after the draw");
    else {
        kz::bench::Http http{port, 0, nullptr};
        const std::string token = kz::bench::sessionToken(http.post("/LOGIN", "D1=1%2C1&TP=" + classPassword(day) + "&PS=1"));
        if (token.empty())
            rows << QStringLiteral("a teacher cannot log in to the running web server after the draw");
        const std::string reply = http.post("/ADD", formBody(1, QStringLiteral("迟到者"), {1}), token);
        if (!d.query("SELECT 1 FROM DAKZ15 WHERE KZ53 = ? AND KZ51 = ?", {day.meet, QStringLiteral("迟到者")}).empty())
            rows << QStringLiteral("the running web server stored an athlete after the draw (answered %1)")
                        .arg(QString::fromStdString(kz::bench::status(reply)));
        // Nothing stored is not enough: a form refused for another reason
        // stores nothing either. The answer is the class page saying why.
        if (!kz::text::fromGbk(QByteArray::fromStdString(reply)).contains(QStringLiteral("运动会报名已截止，您不能再修改报名信息！")))
            rows << QStringLiteral("the running web server answers a new athlete after the draw with %1, not its closed page")
                        .arg(QString::fromStdString(kz::bench::status(reply)));
        std::printf("  after the draw the running web server answers a new athlete with %s\n", kz::bench::status(reply).c_str());
        server.stop();
    }
    Asked asked;
    if (kz::imports::meetTakesImports(d, day.meet, asked.asker()))
        rows << QStringLiteral("the imports would take a class after the draw");
    // The desktop: a drawn competition takes no entry.
    const auto drawn = d.query(QStringLiteral("SELECT x.KZ69, a.KZ57, a.KZ56, a.KZ55, a.KZ54, a.KZ51, c.KZ8, c.KZ11, c.KZ136, k.KZ87 FROM DAKZ1 x "
                                              "JOIN DAKZ4 h ON h.KZ34 = x.KZ71 AND h.KZ35 = x.KZ72") +
                                   reckon::sql::roundCompetition + reckon::sql::competitionEvent +
                                   " JOIN DAKZ15 a ON a.KZ53 = x.KZ72 AND a.KZ57 <> h.KZ32 WHERE x.KZ72 = ? AND x.KZ76 IN (1, 3) LIMIT 1",
                               {day.meet});
    if (drawn.empty())
        rows << QStringLiteral("no drawn competition to try an entry in");
    else {
        // The drawn competition as a grid column, with limits that refuse nothing.
        const auto r = drawn[0];
        const int group = int(r["KZ11"].toInt());
        const kz::registration::EventColumn column =
            r["KZ136"].toInt() > 0 ? kz::registration::EventColumn{QString(), 0, int(r["KZ136"].toInt())}
                                   : kz::registration::EventColumn{QString(), int(r["KZ87"].toInt()), int(r["KZ8"].toInt())};
        const kz::registration::Shown who{
            {r["KZ57"].toInt(), r["KZ56"].toInt(), int(r["KZ55"].toInt()), int(r["KZ54"].toInt())}, r["KZ51"].toText()};
        const auto result = kz::registration::changeEntry(d, day.meet, group, who, column, true, {true, 99, 99, 99, 99, group}).result;
        if (result != kz::registration::EntryResult::HasHeats)
            rows << QStringLiteral("the desktop entered athlete %1 in drawn competition %2")
                        .arg(drawn[0]["KZ57"].toInt())
                        .arg(drawn[0]["KZ69"].toInt());
    }
    return rows;
}

}  // namespace meetday
