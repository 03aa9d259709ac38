// The day, step by step: the meet, registration, numbering with the schedule
// and the draw.
#include "meetday.h"

#include "benchmeet.h"
#include "core/entrants.h"
#include "core/sessions.h"
#include "core/task.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "registration/numbering.h"
#include "registration/tasks.h"
#include "platform/ui/ui.h"
#include "schedule/draw.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "settings/eventstore.h"
#include "wizard/createmeet.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace meetday {

namespace {

// A numbered step's limit of CPU time: a part of its own and a part for
// every 1,000 athletes, as its work grows with them (registration answers
// every athlete's form and class page, the results are some two an
// athlete, the documents list them all).
struct Limit {
    double ownMs = 0;
    double per1000Ms = 0;
    double of(const Options &options) const { return ownMs + per1000Ms * options.athletes / 1000.0; }
};
constexpr Limit kMeetLimit{2000, 0};
constexpr Limit kRegistrationLimit{1000, 25000};
constexpr Limit kNumberingLimit{1000, 1500};
constexpr Limit kResultsLimit{1000, 5000};
constexpr Limit kDocumentsLimit{5000, 3000};
constexpr Limit kDayLimit{10000, 30000};

bool createMeet(Day &day)
{
    const QString step = QStringLiteral("the meet through the wizard's store");
    // Three grade groups of two grades, each of as many classes as the
    // athletes fill: 6 grades, 120 classes for 3,000 athletes.
    const School school = schoolFor(day.options);
    const int classes = 6 * school.classesPerGrade;
    kz::bench::addCatalogue(day.d, 3, 2, school.classesPerGrade, {QStringLiteral("初中"), QStringLiteral("高中"), QStringLiteral("小学高年级")});
    // Two events added to the catalogue as the event editor stores them, then
    // every catalogue event: 24, with the relays (the class team events), the
    // mixed-team event and two combined events. The catalogue's events ask
    // about ties (answered: share); the new ones share without asking and
    // give every place to one entry.
    for (const auto &[name, form, unit, venue, ties] : {std::tuple{QStringLiteral("50米"), 1, QStringLiteral("秒"), 1, 1},
                                                        std::tuple{QStringLiteral("4×200米接力"), 2, QStringLiteral("分"), 2, 3}}) {
        kz::settings::EventInput event;
        event.name = name;
        event.adding = true;
        event.kind = 2;
        event.unit = unit;
        event.sortOrder = 1;
        event.ties = ties;
        event.form = form;
        event.heatKind = 1;
        event.sheet = 1;
        event.venueId = venue;
        if (kz::settings::saveEvent(day.d, event) != kz::settings::SaveEventResult::Saved) {
            day.check(step, QStringLiteral("the catalogue takes a new event"), {name});
            return false;
        }
    }
    const auto catalogue = wizard::catalogueEvents();
    auto plan = kz::bench::plan(QStringLiteral("校田径运动会"), {QStringLiteral("%1人").arg(school.perClass), QStringLiteral("2项"), QStringLiteral("6人"),
                                                            QStringLiteral("3项")},
                                {});
    // Days enough for every round to start before midnight: the preliminaries
    // on the first, the finals on the others, a day more for every 750
    // athletes past 1,500.
    plan.days = QString::number(std::max(2, (day.options.athletes + 749) / 750));
    // Record bonuses, and two grade groups scored by systems without a
    // stored list (7分制: 7, 5, 4, 3, 2, 1; 11分制: 11, 9, 8, …, 1, where five
    // sharing the first place get 41 × 100 / 5 = 820 each).
    for (auto &g : plan.groups) {
        g.equalBonus = QStringLiteral("1分");
        g.breakBonus = QStringLiteral("2分");
    }
    for (auto &c : plan.competitions) {
        if (c.col[1].startsWith(QStringLiteral("小学高年级")))
            c.col[7] = QStringLiteral("7分制");
        else if (c.col[1].startsWith(QStringLiteral("高中")))
            c.col[7] = QStringLiteral("11分制");
        // Six lanes for the eight finalists of the youngest's 100米: a final
        // dealt into two heats.
        if (c.col[0] == QStringLiteral("100米") && c.col[1].startsWith(QStringLiteral("小学高年级")))
            c.col[6] = QStringLiteral("6道在直道");
    }
    try {
        day.meet = wizard::storeMeet(plan);
    } catch (const std::exception &e) {
        day.check(step, QStringLiteral("the meet is stored"), {QString::fromUtf8(e.what())});
        return false;
    }
    day.plan = plan;
    if (plantStep(day.options.plant) == QLatin1String("meet"))
        plant(day, day.options.plant);
    Module1::loadydh();
    QStringList rows;
    const auto count = [&](const char *sql) { return day.d.query(sql, {day.meet}).scalar().toInt(); };
    if (const auto n = count("SELECT count(*) FROM DAKZ2 WHERE KZ44 = ? AND KZ137 = 0"); n != qint64(catalogue.size()))
        rows << QStringLiteral("%1 meet events, not %2").arg(n).arg(catalogue.size());
    if (const auto n = count("SELECT count(*) FROM DAKZ5 WHERE KZ118 = ? AND KZ117 = 1"); n != classes)
        rows << QStringLiteral("%1 class accounts, not %2").arg(n).arg(classes);
    if (const auto n = count("SELECT count(*) FROM DAKZ6 WHERE KZ99 = ?"); n != 6)
        rows << QStringLiteral("%1 competition groups, not 6").arg(n);
    if (const auto n = count("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ?"); n != qint64(plan.competitions.size()))
        rows << QStringLiteral("%1 competitions stored, %2 planned").arg(n).arg(plan.competitions.size());
    if (count("SELECT count(*) FROM DAKZ16 WHERE KZ3 = ? AND KZ136 <> 0") == 0)
        rows << QStringLiteral("no combined-event component");
    if (catalogue.size() != 24)
        rows << QStringLiteral("%1 catalogue events, not 24").arg(catalogue.size());
    std::printf("  %zu events, %zu competitions\n", catalogue.size(), plan.competitions.size());
    checkPlanned(day, step);
    return day.check(step, QStringLiteral("the meet as planned"), rows);
}

bool registerAthletes(Day &day)
{
    if (!webRegistration(day))
        return false;
    importClasses(day);
    checkLimits(day, QStringLiteral("registration over the web"));
    return true;
}

bool numberScheduleDraw(Day &day)
{
    auto &d = day.d;
    const int meet = day.meet;
    const Snapshot before = snapshot(d, meet);
    Span timer;

    // Numbering by task 5's own code: the full numbering from 1 in the width
    // the settings give (it asks only about athletes past a class limit).
    const auto kind = kz::registration::numberingKind(d);
    const int digits = kind == kz::registration::NumberingKind::FourDigits ? 4 : 3;
    // The plan as the task makes it, for the athletes past a class limit;
    // the check's, so outside the timing.
    const auto plan = kz::registration::planFullNumbering(d, meet, 1, digits);
    timer.restart();
    std::optional<kz::registration::RangeNumbering> ranges;
    std::optional<kz::task::NumberingOutput> numbered;
    {
        kz::ui::Script script;
        kz::task::QuietContext context;
        numbered = kz::registration::bianhaoma(context, d, meet, 1, ranges);
        if (plantStep(day.options.plant) == QLatin1String("numbering"))
            plant(day, day.options.plant);
        day.check(QStringLiteral("numbering"), QStringLiteral("the numbering asks nothing"), script.messages());
    }
    day.timed("number every athlete", timer, 1000);
    {
        const QString step = QStringLiteral("numbering");
        QStringList surplus;
        for (const auto &s : plan.surplus)
            for (const auto &a : s.athletes)
                surplus << QStringLiteral("%1 %2 (%3) past the class limit").arg(a.athlete.id).arg(a.name, s.classLabel);
        day.check(step, QStringLiteral("nobody past a class limit"), surplus);
        QStringList rows;
        for (const auto r : d.query("SELECT KZ57, KZ51 FROM DAKZ15 WHERE KZ53 = ? AND (KZ50 IS NULL OR KZ50 = '') ORDER BY KZ57",
                                    {meet}))
            rows << QStringLiteral("athlete %1 %2 has no bib").arg(r["KZ57"].toInt()).arg(r["KZ51"].toText());
        for (const auto r : d.query("SELECT KZ50, count(*) AS n FROM DAKZ15 WHERE KZ53 = ? AND KZ50 <> '' GROUP BY KZ50 "
                                    "HAVING n > 1 ORDER BY KZ50",
                                    {meet}))
            rows << QStringLiteral("bib %1 held by %2 athletes").arg(r["KZ50"].toText()).arg(r["n"].toInt());
        // Past 999 a three-digit meet's bibs outgrow their width.
        for (const auto r : d.query("SELECT KZ57, KZ50 FROM DAKZ15 WHERE KZ53 = ? AND (length(KZ50) < ? OR KZ50 GLOB '*[^0-9]*' "
                                    "OR (length(KZ50) > ? AND KZ50 GLOB '0*')) ORDER BY KZ57",
                                    {meet, digits, digits}))
            rows << QStringLiteral("athlete %1 has bib %2, not %3 digits").arg(r["KZ57"].toInt()).arg(r["KZ50"].toText()).arg(digits);
        if (!numbered || !numbered->registrationComplete)
            rows << QStringLiteral("the numbering task did not finish");
        day.check(step, QStringLiteral("every athlete numbered once, in the settings' width"), rows);
        // The states the windows read, as the desktop works them out.
        Module1::calcydhzt();
        if (Module1::bhzt != 2 || Module1::bmjindu != 100)
            day.check(step, QStringLiteral("the desktop sees numbering and registration complete"),
                      {QStringLiteral("numbering state %1, registration %2%").arg(Module1::bhzt).arg(Module1::bmjindu)});
        std::printf("  numbered in %d digits\n", digits);
        checkUnchanged(day, step, before);
    }

    // The schedule: every waiting round placed, as the ">" command places
    // them, preliminaries in turn into the two sessions of the first day,
    // finals into those of the days after it; a round that would start past
    // midnight goes, as a user would move it, into the next session that
    // takes it.
    timer.restart();
    {
        kz::db::Transaction command(d);
        const int sessions = kz::sessions::sessionCount(day.plan.days);
        int placed = 0;
        for (int kind : {kz::schedule::Field, kz::schedule::Track})
            for (const QStringList &row : kz::schedule::waitingRounds(d, meet, kind)) {
                const auto item = kz::schedule::WaitingItem::fromCells(row);
                kz::Problems problems;
                const QString entrants = kz::entrants::getluqurs(d, meet, item.competition, item.type, problems);
                const bool preliminary = item.type == QStringLiteral("1");
                const int first = preliminary ? 1 : 3, count = preliminary ? 2 : sessions - 2;
                const int turn = placed++;
                for (int k = 0; k < sessions; ++k) {
                    // Its own sessions from its turn on, then any later one.
                    const int session = k < count ? first + (turn + k) % count : first + k;
                    if (session <= sessions && !kz::schedule::placeRound(d, meet, item, entrants, session).pastMidnight)
                        break;
                }
            }
        command.commit();
    }
    day.timed("place every round in the schedule", timer, 2000);
    if (plantStep(day.options.plant) == QLatin1String("schedule"))
        plant(day, day.options.plant);
    {
        const QString step = QStringLiteral("the schedule");
        QStringList rows;
        for (int kind : {kz::schedule::Field, kz::schedule::Track})
            for (const QStringList &row : kz::schedule::waitingRounds(d, meet, kind))
                rows << QStringLiteral("still waiting: ") + row.join(QLatin1Char('|'));
        for (const auto r : d.query("SELECT c.KZ9 FROM DAKZ16 c WHERE c.KZ3 = ? AND EXISTS(SELECT 1 FROM DAKZ3 x WHERE x.KZ82 = c.KZ9 "
                                    "AND x.KZ83 = c.KZ3) AND NOT EXISTS(SELECT 1 FROM DAKZ1 r WHERE r.KZ69 = c.KZ9 AND r.KZ72 = c.KZ3) "
                                    "ORDER BY c.KZ9",
                                    {meet}))
            rows << QStringLiteral("competition %1 has entrants and no round").arg(r["KZ9"].toInt());
        day.check(step, QStringLiteral("every round placed"), rows);
        day.check(step, QStringLiteral("every round's start time by the schedule's rule"), reckon::startTimes(d, meet));
        checkUnchanged(day, step, before);
    }

    // The draw, as task 3 does it after its questions.
    timer.restart();
    kz::task::QuietContext context;
    const auto report = kz::schedule::drawHeats(d, meet, context);
    day.timed("draw heats and lanes", timer, 2000);
    // The numbering and the schedule store in one transaction each, the
    // draw in one a round.
    day.syncsNeeded += 2 + report.drawn;
    if (plantStep(day.options.plant) == QLatin1String("draw"))
        plant(day, day.options.plant);
    {
        const QString step = QStringLiteral("the draw");
        QStringList rows;
        // Every entrant of a competition in its first round exactly once.
        for (const auto r : d.query(
                 "SELECT r.KZ71 AS round, x.KZ84 AS athlete, (SELECT count(*) FROM DAKZ4 h WHERE h.KZ34 = r.KZ71 AND h.KZ35 = r.KZ72 "
                 "AND h.KZ32 = x.KZ84) AS n FROM DAKZ1 r JOIN DAKZ3 x ON x.KZ82 = r.KZ69 AND x.KZ83 = r.KZ72 "
                 "WHERE r.KZ72 = ? AND r.KZ76 IN (1, 3) AND n <> 1 ORDER BY r.KZ71, x.KZ84",
                 {meet}))
            rows << QStringLiteral("round %1: athlete %2 drawn %3 times").arg(r["round"].toInt()).arg(r["athlete"].toInt()).arg(r["n"].toInt());
        for (const auto r : d.query("SELECT h.KZ34, h.KZ32 FROM DAKZ4 h WHERE h.KZ35 = ? AND NOT EXISTS(SELECT 1 FROM DAKZ1 r "
                                    "JOIN DAKZ3 x ON x.KZ82 = r.KZ69 AND x.KZ83 = r.KZ72 WHERE r.KZ71 = h.KZ34 AND r.KZ72 = h.KZ35 "
                                    "AND x.KZ84 = h.KZ32) ORDER BY h.KZ34, h.KZ32",
                                    {meet}))
            rows << QStringLiteral("round %1: athlete %2 drawn without an entry").arg(r["KZ34"].toInt()).arg(r["KZ32"].toInt());
        day.check(step, QStringLiteral("every entrant drawn once into his first round"), rows);
        // No two athletes on one lane: in a team round, no two classes.
        rows.clear();
        for (const auto r : d.query(
                 QStringLiteral("SELECT h.KZ34, h.KZ30, h.KZ37, count(DISTINCT CASE WHEN (SELECT k.KZ87 FROM DAKZ16 c") +
                     reckon::sql::competitionEvent +
                     " WHERE c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72 LIMIT 1) IN (2, 3) "
                     "THEN a.KZ56 * 1000 + a.KZ55 ELSE a.KZ57 END) AS units "
                     "FROM DAKZ4 h JOIN DAKZ1 r ON r.KZ71 = h.KZ34 AND r.KZ72 = h.KZ35 JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35 "
                     "WHERE h.KZ35 = ? GROUP BY h.KZ34, h.KZ30, h.KZ37 HAVING units > 1 ORDER BY h.KZ34, h.KZ30, h.KZ37",
                 {meet}))
            rows << QStringLiteral("round %1 heat %2 lane %3: %4 athletes or teams")
                        .arg(r["KZ34"].toInt()).arg(r["KZ30"].toInt()).arg(r["KZ37"].toInt()).arg(r["units"].toInt());
        for (const auto r : d.query("SELECT KZ34, KZ30, KZ32 FROM DAKZ4 WHERE KZ35 = ? AND (KZ30 IS NULL OR KZ30 < 1 OR KZ37 IS NULL "
                                    "OR KZ37 < 1) ORDER BY KZ34, KZ32",
                                    {meet}))
            rows << QStringLiteral("round %1: athlete %2 without heat or lane").arg(r["KZ34"].toInt()).arg(r["KZ32"].toInt());
        day.check(step, QStringLiteral("no two athletes on one lane"), rows);
        day.check(step,
                  QStringLiteral("every first round's heats by the rules: sizes from the heat size, numbered from 1 without a gap, "
                                 "lanes or running orders by the heat rule"),
                  reckon::firstRounds(d, meet));
        day.check(step, QStringLiteral("registration over everywhere once drawn"), lateRegistration(day));
        Module1::calcydhzt();
        if (Module1::fzzt != 2 || Module1::rczt != 2)
            day.check(step, QStringLiteral("the desktop sees every round scheduled and drawn"),
                      {QStringLiteral("schedule state %1, draw state %2").arg(Module1::rczt).arg(Module1::fzzt)});
        std::printf("  %d rounds drawn, %lld heat rows\n", report.drawn,
                    static_cast<long long>(d.query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}).scalar().toInt()));
        checkUnchanged(day, step, before);
    }
    return true;
}

}  // namespace

void Day::timed(const QString &what, const Span &span, double limitMs, long long syncsNeeded, Clock clock)
{
    const double all = kz::bench::msSince(span.timer);
    const syncs::Tally used = syncs::now() - span.at;
    const double judged = clock == Clock::Cpu ? used.cpuMs : all;
    kz::bench::report(qPrintable(what), {judged}, limitMs);
    const long long bound = syncs::syncBound(syncsNeeded, used);
    const long long bytesBound = syncs::bytesBound(syncsNeeded);
    std::printf("  %s; %lld syncs (%lld of the data file itself, %lld of its log beginning a fold%s), %.1f MB written to the data file "
                "and its log%s, %.2f ms waited in syncs, %.2f ms in all\n",
                clock == Clock::Cpu ? qPrintable(QStringLiteral("%1 ms of CPU on every thread").arg(used.cpuMs, 0, 'f', 2))
                                    : "wall time, the printers' queue outside the program",
                used.syncs, used.ofDataFile, used.ofFolds,
                syncsNeeded >= 0 ? qPrintable(QStringLiteral("; bound %1, %2 needed").arg(bound).arg(syncsNeeded)) : "",
                double(used.bytes) / 1e6,
                syncsNeeded >= 0 ? qPrintable(QStringLiteral(" (bound %1 MB)").arg(double(bytesBound) / 1e6, 0, 'f', 1)) : "",
                used.waitedMs, all);
    if (judged >= limitMs)
        failures.push_back({QStringLiteral("timing"), QStringLiteral("%1 within its limit").arg(what),
                            {QStringLiteral("%1 ms %2 (%3 ms in all, %4 ms waited in %5 syncs), limit %6 ms")
                                 .arg(judged, 0, 'f', 2)
                                 .arg(clock == Clock::Cpu ? QStringLiteral("of CPU") : QStringLiteral("of wall time"))
                                 .arg(all, 0, 'f', 2)
                                 .arg(used.waitedMs, 0, 'f', 2)
                                 .arg(used.syncs)
                                 .arg(limitMs, 0, 'f', 0)}});
    if (syncsNeeded >= 0 && used.syncs > bound)
        failures.push_back({QStringLiteral("timing"), QStringLiteral("%1: its syncs within their bound").arg(what),
                            {QStringLiteral("%1 syncs (%2 of the data file itself, %3 of its log beginning a fold), bound %4 for %5 needed")
                                 .arg(used.syncs)
                                 .arg(used.ofDataFile)
                                 .arg(used.ofFolds)
                                 .arg(bound)
                                 .arg(syncsNeeded)}});
    if (syncsNeeded >= 0 && used.bytes > bytesBound)
        failures.push_back({QStringLiteral("timing"), QStringLiteral("%1: its bytes written within their bound").arg(what),
                            {QStringLiteral("%1 bytes written to the data file and its log, bound %2 for %3 stores")
                                 .arg(used.bytes)
                                 .arg(bytesBound)
                                 .arg(syncsNeeded)}});
}

bool run(Day &day)
{
    syncs::watch(day.dataFile);
    Span whole;
    Span timer;
    day.step = QStringLiteral("the meet through the wizard's store");
    day.syncsNeeded = 0;
    if (!createMeet(day))
        return false;
    day.timed("1. the meet through the wizard's store", timer, kMeetLimit.of(day.options), day.syncsNeeded);
    // A fault planted in the meet, the schedule or the draw has been held
    // against that step's checks.
    if (plantStep(day.options.plant) == QLatin1String("meet"))
        return false;

    timer.restart();
    day.step = QStringLiteral("registration over the web");
    day.syncsNeeded = 0;
    if (!registerAthletes(day))
        return false;
    day.timed("2. registration: teachers over HTTP with the desktop alongside", timer, kRegistrationLimit.of(day.options), day.syncsNeeded);
    // A fault planted in the registration has been held against its checks.
    if (plantStep(day.options.plant) == QLatin1String("registration"))
        return false;

    timer.restart();
    day.step = QStringLiteral("numbering, schedule and draw");
    day.syncsNeeded = 0;
    if (!numberScheduleDraw(day))
        return false;
    day.timed("3. numbering, schedule and draw", timer, kNumberingLimit.of(day.options), day.syncsNeeded);
    if (plantStep(day.options.plant) == QLatin1String("schedule") || plantStep(day.options.plant) == QLatin1String("draw"))
        return false;

    day.step = QStringLiteral("results and ranking");
    typeOldRecords(day);
    day.recordsBefore = reckon::readRecords(day.d);
    timer.restart();
    day.syncsNeeded = 0;
    if (!enterResults(day))
        return false;
    day.timed("4. every result typed, ranked, finals built, combined events scored", timer, kResultsLimit.of(day.options), day.syncsNeeded);
    if (!day.options.plant.isEmpty() && plantStep(day.options.plant) == QLatin1String("results")) {
        if (plant(day, day.options.plant)) {
            checkRanking(day);
            checkLimits(day, QStringLiteral("results and ranking"));
        }
        return false;
    }
    checkRanking(day);

    timer.restart();
    day.step = QStringLiteral("documents");
    day.syncsNeeded = 0;
    {
        QTemporaryDir folder(QDir::homePath() + QStringLiteral("/meetday-XXXXXX"));
        folder.setAutoRemove(!day.options.keep);
        writeDocuments(day, folder.path());
    }
    day.timed("5. every document written and read back", timer, kDocumentsLimit.of(day.options), day.syncsNeeded);

    day.timed("the whole day, printing aside", whole, kDayLimit.of(day.options));

    if (day.options.print && day.options.plant.isEmpty()) {
        timer.restart();
        day.step = QStringLiteral("printing");
        if (!printJobs(day, QDir::homePath() + QStringLiteral("/print")))
            return false;
        day.timed("6. print jobs of one round of every kind, to paper", timer, 600000, -1, Day::Clock::Wall);
    }
    return true;
}

bool runCaught(Day &day)
{
    try {
        return run(day);
    } catch (const std::exception &e) {
        // Our layers' messages are UTF-8 (a document's Chinese sentence).
        day.check(day.step, QStringLiteral("the step runs to its end"), {QString::fromUtf8(e.what())});
    }
    return false;
}

}  // namespace meetday
