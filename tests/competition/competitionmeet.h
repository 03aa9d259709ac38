#pragma once
// The meet both competition-window test programs start from: 初中 with 初一
// (3 classes) and 初二 (2 classes), four boys in each class; 100米, 跳远 and
// the 4×100米 relay as direct finals, and 三项全能. The first 12 boys run the
// 100米, the first 8 (the teams of 初一(1) and 初一(2)) the relay, the first 6
// jump. What a test program needs besides (more athletes, component entries,
// records) its `more` adds before the bibs are given and the heats drawn.

#include "heatsfixture.h"
#include "meetfixture.h"

#include "desktop/globals.h"
#include "platform/db/db.h"

#include <QString>

#include <functional>
#include <vector>

namespace kz::test {

struct CompetitionMeet {
    int meet = 0;
    std::vector<int> men;
    int sprint = 0, relay = 0, dash = 0, jump = 0;  // dash: the 60米 of 三项全能
    // A men's competition of 初中 by event (and combined event).
    int competition(const char *event, const char *combined = "") const
    {
        return competitionId(meet, QString::fromUtf8(event), QStringLiteral("初中"), 1, QString::fromUtf8(combined));
    }
};

inline CompetitionMeet buildCompetitionMeet(int equalBonus, int breakBonus,
                                            const std::function<void(CompetitionMeet &)> &more)
{
    MeetSetup setup;
    setup.events = {"100米", "跳远", "4×100米接力", "三项全能"};
    setup.noPrelims = {"100米", "跳远", "4×100米接力"};
    GroupSetup g("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}});
    g.equalBonus = equalBonus;
    g.breakBonus = breakBonus;
    setup.groups = {g};
    CompetitionMeet m;
    m.meet = createMeet(setup);
    {
        kz::db::Transaction t(Module1::db());
        for (const char *grade : {"初一", "初二"}) {
            const int gid = gradeId(grade);
            for (int cls = 1; cls <= (QString(grade) == "初一" ? 3 : 2); ++cls)
                for (int i = 1; i <= 4; ++i)
                    m.men.push_back(
                        addAthlete(m.meet, gid, cls, 1, QStringLiteral("%1%2班男%3").arg(grade).arg(cls).arg(i)));
        }
        m.sprint = m.competition("100米");
        m.relay = m.competition("4×100米接力");
        m.dash = m.competition("60米", "三项全能");
        m.jump = m.competition("跳远");
        for (int i = 0; i < 12; ++i)
            enter(m.meet, m.men[std::size_t(i)], m.sprint);
        for (int i = 0; i < 8; ++i)
            enter(m.meet, m.men[std::size_t(i)], m.relay);
        for (int i = 0; i < 6; ++i)
            enter(m.meet, m.men[std::size_t(i)], m.jump);
        if (more)
            more(m);
        numberAthletes(m.meet);
        t.commit();
    }
    placeAndDrawEveryRound(m.meet);
    return m;
}

}  // namespace kz::test
