#pragma once
// A finished fixture meet for the results documents: grade group 初中 with
// 初一 (three classes) and 初二 (one class), three men and three women a
// class; 100米 with preliminaries, 跳远, the relay 4×100米接力 (men's teams
// of two), the mixed relay 迎面接力 and the combined 五项全能 (three men).
// Every round is drawn, its results typed and then placed and scored by the
// ranking's own code (finals built from preliminaries, combined events
// scored once their last component is complete).

#include "core/random.h"
#include "core/task.h"
#include "documentstest.h"
#include "heatsfixture.h"
#include "meetfixture.h"
#include "platform/ui/ui.h"
#include "ranking/completion.h"
#include "ranking/round.h"
#include "schedule/outputtrees.h"

#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <random>

namespace resultstest {

inline QString q(const char *s) { return QString::fromUtf8(s); }

// The ranking's questions answered Yes, ties settled by the first athlete,
// input boxes cancelled; every text noted.
struct RankingAnswers : kz::Asker {
    RankingAnswers()
    {
        onTell = [this](const QString &text, const QString &) { log << text; };
        onYesNo = [this](const QString &text, kz::DefaultButton) {
            log << text;
            return true;
        };
        onTieChoice = [](const kz::launch::TieQuestion &) { return 1; };
        onInput = [this](const QString &title, const QString &) -> std::optional<QString> {
            log << title;
            return std::nullopt;
        };
    }
    // The parts hold these answers' address.
    RankingAnswers(const RankingAnswers &) = delete;
    RankingAnswers &operator=(const RankingAnswers &) = delete;

    QStringList log;
};

class ResultsMeet : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        documentstest::clearDocuments();
        kz::test::MeetSetup setup;
        setup.events = {q("100米"), q("跳远"), q("4×100米接力"), q("迎面接力"), q("五项全能")};
        setup.noPrelims = {q("跳远"), q("4×100米接力"), q("迎面接力")};
        kz::test::GroupSetup g(q("初中"), {{q("初一"), q("初一"), 3}, {q("初二"), q("初二"), 1}});
        g.places = 8;
        g.perEvent = 8;
        setup.groups = {g};
        meet = kz::test::createMeet(setup);
        chuyi = kz::test::gradeId(q("初一"));
        chuer = kz::test::gradeId(q("初二"));
        {
            kz::db::Transaction t(db());
            const int sprintMen = comp("100米", 1), sprintWomen = comp("100米", 2);
            const int jumpMen = comp("跳远", 1), jumpWomen = comp("跳远", 2);
            const int relay = comp("4×100米接力", 1), mixed = comp("迎面接力", 1);
            std::vector<int> components;
            for (const char *c : {"100米", "跳远", "跳高", "铅球", "800米"})
                components.push_back(kz::test::competitionId(meet, q(c), q("初中"), 1, q("五项全能")));
            const std::pair<int, int> classes[] = {{chuyi, 1}, {chuyi, 2}, {chuyi, 3}, {chuer, 1}};
            for (const auto &[grade, cls] : classes) {
                for (int sex = 1; sex <= 2; ++sex) {
                    for (int i = 1; i <= 3; ++i) {
                        const QString name = QStringLiteral("%1%2班%3%4")
                                                 .arg(grade == chuyi ? q("初一") : q("初二"))
                                                 .arg(cls)
                                                 .arg(sex == 1 ? q("男") : q("女"))
                                                 .arg(i);
                        const int a = kz::test::addAthlete(meet, grade, cls, sex, name);
                        kz::test::enter(meet, a, sex == 1 ? sprintMen : sprintWomen);
                        if (i <= 2)
                            kz::test::enter(meet, a, sex == 1 ? jumpMen : jumpWomen);
                        if (sex == 1 && i <= 2)
                            kz::test::enter(meet, a, relay);
                        if (i == 3)
                            kz::test::enter(meet, a, mixed);
                        if (sex == 1 && i == 1 && cls <= 2)
                            for (int c : components)
                                kz::test::enter(meet, a, c);
                    }
                }
            }
            t.commit();
        }
        kz::test::numberAthletes(meet);
        // The same draw on every run.
        auto engine = std::make_shared<std::mt19937_64>(20261011);
        kz::rnd::ScopedSource fixed([engine] { return double((*engine)() >> 11) * (1.0 / 9007199254740992.0); });
        kz::test::placeAndDrawEveryRound(meet);
        finishEveryRound();
    }

    int comp(const char *event, int sex) { return kz::test::competitionId(meet, q(event), q("初中"), sex); }

    // A result per heat and lane (a team shares one), all different: better
    // for the earlier units, whichever way the event sorts.
    static qint64 resultOf(const QString &event, qint64 k)
    {
        static const std::map<QString, std::pair<qint64, qint64>> base = {
            {q("100米"), {12000, 100}},      {q("跳远"), {5000, -100}}, {q("跳高"), {1600, -50}},
            {q("铅球"), {10000, -500}},      {q("800米"), {150000, 1000}},
            {q("4×100米接力"), {50000, 100}}, {q("迎面接力"), {60000, 100}}};
        const auto it = base.find(event);
        return it == base.end() ? 10000 + k : it->second.first + it->second.second * k;
    }

    // Types a result for every open row of every round and lets the ranking
    // check each round, until no round is left open (a preliminary's final
    // is typed in the next pass).
    void finishEveryRound()
    {
        for (int pass = 0; pass < 3; ++pass) {
            const auto rounds = db().query(
                "SELECT r.KZ71, e.KZ43 FROM DAKZ1 r JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72 "
                "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = r.KZ72 WHERE r.KZ72 = ? ORDER BY r.KZ71",
                {meet});
            for (const auto r : rounds) {
                const qint64 round = r.at(0).toInt();
                const auto units = db().query("SELECT DISTINCT KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? "
                                              "AND KZ36 IS NULL ORDER BY KZ30, KZ37",
                                              {meet, round});
                if (units.empty())
                    continue;
                qint64 k = 0;
                for (const auto u : units)
                    db().exec("UPDATE DAKZ4 SET KZ36 = ? WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?",
                              {resultOf(r.at(1).toText(), k++), meet, round, u.at(0), u.at(1)});
                const auto params = kz::ranking::roundParams(db(), meet, static_cast<int>(round));
                ASSERT_TRUE(params) << round;
                kz::ranking::cjfull(db(), meet, *params, ranking);
            }
        }
    }

    // The round of a competition of the given type (1 preliminary, 2 final
    // after preliminaries, 3 direct final); 0 when none.
    qint64 roundOf(int competition, int type)
    {
        return db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = ?", {meet, competition, type})
            .scalar()
            .toInt();
    }

    // What the output page packs: the tree of one of the two results
    // documents with the rows named in ticked (every keyed row when ticked is
    // empty). A row is named by its label, after its event's name and a
    // blank in the single-event tree ("100米 初中 - [男子]").
    kz::task::DocumentInput input(const std::vector<kz::schedule::TreeRow> &tree, const QStringList &ticked,
                                  bool named)
    {
        kz::task::DocumentInput in;
        in.db = &db();
        in.meet = meet;
        in.organiser = q("实验中学");
        in.meetName = q("测试运动会");
        QString event;
        for (const auto &r : tree) {
            if (r.level == 1)
                event = r.label;
            const QString name = named ? event + QLatin1Char(' ') + r.label : r.label;
            in.rows.push_back({!r.key.isEmpty() && (ticked.isEmpty() || ticked.contains(name)), r.key});
        }
        return in;
    }
    kz::task::DocumentInput eventInput(const QStringList &ticked = {})
    {
        return input(kz::schedule::eventResultsTree(db(), meet), ticked, true);
    }
    kz::task::DocumentInput totalInput(const QStringList &ticked = {})
    {
        return input(kz::schedule::totalScoreTree(db(), meet), ticked, false);
    }

    int meet = 0;
    int chuyi = 0;
    int chuer = 0;
    RankingAnswers ranking;
};

}  // namespace resultstest
