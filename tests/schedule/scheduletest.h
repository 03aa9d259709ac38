#pragma once
// The schedule tests' meet: one grade group (初一 with 3 classes, 初二 with 2)
// of men and women, four athletes per class and sex, entries chosen so that
// each offer of the schedule page has its case, and the worker tasks of the
// schedule registered. The fixture builds everything through the wizard's
// store and the shared test helpers.

#include "core/entrants.h"
#include "core/task.h"
#include "core/tasks/draw.h"
#include "core/tasks/numbering.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "desktop/meet.h"
#include "meetfixture.h"
#include "platform/ui/ui.h"
#include "schedule/form4.h"
#include "schedule/plugin.h"
#include "schedule/lists.h"
#include "schedule/placing.h"

#include <QDialog>
#include <QStringList>

#include <map>
#include <vector>

namespace scheduletest {

// Answers the worker window by running its task, as its timer would; notes
// "task <code>" in log when given.
inline kz::ui::Reply worker(QStringList *log = nullptr)
{
    return kz::ui::modal([log](QDialog &d) {
        auto *w = qobject_cast<jiandu *>(&d);
        if (!w) {
            ADD_FAILURE() << "a modal window that is not the worker window";
            return 0;
        }
        if (log)
            *log << QStringLiteral("task %1").arg(w->code());
        w->Timer1_Timer();
        return 0;
    });
}

inline kz::ui::Reply yes() { return kz::ui::reply(kz::ui::Answer::Yes); }
inline kz::ui::Reply no() { return kz::ui::reply(kz::ui::Answer::No); }
inline kz::ui::Reply ok() { return kz::ui::reply(kz::ui::Answer::Ok); }

class ScheduleTest : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::task::clearTasks();
        kz::schedule::registerTasks();
        // Numbering belongs to registration: here it only moves the states on.
        kz::task::registerTask<kz::task::Numbering>(
            {false, QString(), [this](kz::task::Context &, const kz::task::NumberingInput &) {
                 ++numbered;
                 kz::test::numberAthletes(Module1::ydhid);
                 Module1::calcydhzt();
                 return kz::task::OutputOf<kz::task::Numbering>{};
             }});
        Form4::busx = false;
        numbered = 0;
        draws = 0;
    }
    void TearDown() override
    {
        kz::task::clearTasks();
        DataFileTest::TearDown();
    }

    // Replaces the heat draw with one that only notes that it ran.
    void fakeDraw()
    {
        kz::task::registerTask<kz::task::Draw>({false, QString(), [this](kz::task::Context &, const kz::task::DrawInput &) {
                                                    ++draws;
                                                    Module1::fzzt = 2;
                                                    return kz::task::OutputOf<kz::task::Draw>{};
                                                }});
    }

    // The meet, made current. numbered: every athlete has a bib.
    int buildMeet(bool numbered = true, const QString &days = QStringLiteral("2"))
    {
        kz::test::MeetSetup setup;
        setup.startDate = QStringLiteral("2008-10-11");
        setup.days = days;
        setup.events = {"100米", "800米", "4×100米接力", "迎面接力", "跳高", "跳远", "三项全能"};
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
        meet = kz::test::createMeet(setup);
        // One transaction for the athletes and entries: the fixture stays quick.
        kz::db::Transaction t(db());
        for (const char *grade : {"初一", "初二"}) {
            const int g = kz::test::gradeId(grade);
            for (int cls = 1; cls <= (QString(grade) == "初一" ? 3 : 2); ++cls)
                for (int sex = 1; sex <= 2; ++sex)
                    for (int i = 1; i <= 4; ++i)
                        athletes[sex].push_back(kz::test::addAthlete(
                            meet, g, cls, sex, QStringLiteral("%1%2班%3%4").arg(grade).arg(cls).arg(sex).arg(i)));
            }
        const auto comp = [this](const char *event, int sex, const char *combined = "") {
            return kz::test::competitionId(meet, QString::fromUtf8(event), QStringLiteral("初中"), sex,
                                           QString::fromUtf8(combined));
        };
        sprint[1] = comp("100米", 1);
        sprint[2] = comp("100米", 2);
        middle[1] = comp("800米", 1);
        middle[2] = comp("800米", 2);
        relay[1] = comp("4×100米接力", 1);
        relay[2] = comp("4×100米接力", 2);
        shuttle = comp("迎面接力", 1);
        highJump[1] = comp("跳高", 1);
        highJump[2] = comp("跳高", 2);
        longJump[1] = comp("跳远", 1);
        longJump[2] = comp("跳远", 2);
        for (int sex = 1; sex <= 2; ++sex) {
            dash[sex] = comp("60米", sex, "三项全能");
            standing[sex] = comp("立定跳远", sex, "三项全能");
            softball[sex] = comp("掷垒球", sex, "三项全能");
        }

        enterFirst(sprint[1], 1, 20);
        enterFirst(sprint[2], 2, 6);
        enterFirst(middle[1], 1, 10);
        enterFirst(middle[2], 2, 2);
        enterFirst(highJump[1], 1, 5);
        enterFirst(longJump[1], 1, 12);
        enterFirst(longJump[2], 2, 12);
        enterFirst(relay[1], 1, 16);  // the four classes of the first 16 men
        enterFirst(relay[2], 2, 20);  // five classes
        for (int sex = 1; sex <= 2; ++sex) {
            for (int i = 0; i < 12; i += 2)  // two of each of the first three classes
                kz::test::enter(meet, athletes[sex][i], shuttle);
            for (int c : {dash[sex], standing[sex], softball[sex]})
                enterFirst(c, sex, 4);
        }
        if (numbered)
            kz::test::numberAthletes(meet);
        t.commit();
        Module1::loadydh();
        return meet;
    }

    void enterFirst(int competition, int sex, int count)
    {
        for (int i = 0; i < count; ++i)
            kz::test::enter(meet, athletes[sex][i], competition);
    }

    // Places every waiting round in a session without the window.
    void placeAll(int session = 1)
    {
        for (int kind : {kz::schedule::Field, kz::schedule::Track})
            for (const auto &r : kz::schedule::waitingRounds(db(), meet, kind)) {
                const auto item = kz::schedule::WaitingItem::fromCells(r);
                kz::Problems ignored;
                kz::schedule::placeRound(db(), meet, item,
                                         kz::entrants::getluqurs(db(), meet, item.competition, item.type, ignored),
                                         session);
            }
    }

    qint64 count(const QString &sql, const kz::db::Params &params = {})
    {
        return db().query(sql, params).scalar().toInt();
    }

    int meet = 0;
    std::map<int, std::vector<int>> athletes;  // by sex, in class order
    int sprint[3]{}, middle[3]{}, relay[3]{}, shuttle = 0, highJump[3]{}, longJump[3]{}, dash[3]{}, standing[3]{},
        softball[3]{};
    int numbered = 0;
    int draws = 0;
};

}  // namespace scheduletest
