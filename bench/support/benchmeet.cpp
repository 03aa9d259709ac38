#include "benchmeet.h"

#include <algorithm>
#include <cstdio>

namespace kz::bench {

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double msSince(const QElapsedTimer &timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

void report(const char *what, const std::vector<double> &times, double limitMs)
{
    std::printf("%s: median %.2f ms, worst %.2f ms (limit %.0f ms)\n", what, median(times),
                *std::max_element(times.begin(), times.end()), limitMs);
}

void addCatalogue(kz::db::Database &d, int groups, int gradesPerGroup, int classes, const QStringList &names)
{
    kz::db::Transaction t(d);
    int grade = 0;
    for (int g = 1; g <= groups; ++g) {
        const QString name = g <= names.size() ? names[g - 1] : QStringLiteral("组别%1").arg(g);
        d.exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES(?, ?, '')", {name, g});
        for (int k = 0; k < gradesPerGroup; ++k) {
            ++grade;
            d.exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) "
                   "VALUES(?, 1, ?, '班', ?, '', ?, ?)",
                   {QStringLiteral("年级%1").arg(grade), grade, classes, QStringLiteral("G%1").arg(grade), g});
        }
    }
    t.commit();
}

wizard::MeetPlan plan(const QString &name, const Limits &limits,
                      const std::function<bool(const wizard::EventChoice &)> &take, bool directFinals)
{
    wizard::MeetPlan p;
    p.organiser = QStringLiteral("实验中学");
    p.name = name;
    p.startDate = QStringLiteral("2026-10-11");
    p.events = wizard::catalogueEvents();
    QString list;
    for (auto &e : p.events) {
        if (take && !take(e))
            continue;
        e.ticked = true;
        if (directFinals)
            e.prelims.clear();
        list += e.name + QLatin1Char(';');
    }
    p.mixedTeams = wizard::mixedTeamList(p.events);
    p.groups = wizard::catalogueGroups();
    for (auto &g : p.groups) {
        g.ticked = true;
        g.perClass = limits.perClass;
        g.perAthlete = limits.perAthlete;
        g.perEvent = limits.perEvent;
        g.combined = limits.combined;
        g.places = QStringLiteral("6名");
        g.scoring = QStringLiteral("8分制");
    }
    auto lists = wizard::competitionGroups(p.groups);
    for (auto &l : lists)
        l.list = list;
    p.competitions = wizard::buildCompetitions(p.events, p.groups, lists).rows;
    return p;
}

}  // namespace kz::bench
