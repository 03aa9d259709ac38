// The fixture the print job tests share: the competition test meet with the
// organiser's names set, the first round of a competition, the fields every
// job input carries, a job built without a window, and a job's header.
#pragma once

#include "../competition/competitionmeet.h"
#include "core/task.h"
#include "desktop/globals.h"
#include "printwire/envelope.h"

#include <QStringList>

namespace kz::test {

class PrintJobTest : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        m = buildCompetitionMeet(0, 0, {});
        Module1::ydhzbdw = QStringLiteral("实验中学");
        Module1::ydhname = QStringLiteral("秋季运动会");
    }
    int roundOf(int competition)
    {
        return int(db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? ORDER BY KZ71", {m.meet, competition})
                       .scalar()
                       .toInt());
    }
    // The fields all job inputs share, for the first round of COMPETITION
    // and the printer list "甲,乙,".
    template <class Input>
    Input jobInput(int competition)
    {
        Input in;
        in.db = &db();
        in.meet = m.meet;
        in.roundId = roundOf(competition);
        in.printers = QStringLiteral("甲,乙,");
        in.programDir = folder;
        in.organiser = Module1::ydhzbdw;
        in.meetName = Module1::ydhname;
        return in;
    }
    template <class Build, class Input>
    static auto quietly(Build build, const Input &in)
    {
        kz::task::QuietContext ctx;
        int steps = 0;
        return build(ctx, in, steps);
    }
    // The fields of a job's first record.
    static QStringList header(const QString &text)
    {
        QStringList fields;
        const kz::printwire::JobTree tree = kz::printwire::split(text);
        for (const QStringList &piece : tree.first())
            fields << piece.first();
        return fields;
    }
    CompetitionMeet m;
};

}  // namespace kz::test
