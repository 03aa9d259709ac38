// Score texts, class totals and the class ranking: the written forms, the
// rows that count for a class (a team once, components never), and the dense
// ranks.
#include "browsermeet.h"
#include "core/classlist.h"
#include "core/entryrules.h"
#include "core/scores.h"
#include "platform/text/text.h"

#include <gtest/gtest.h>

namespace scores_test {
namespace {

using namespace kz::scores;
using kz::entryrules::classLabel;

TEST(ScoreTexts, PointsTotalsAndWords)
{
    const std::pair<qint64, const char *> points[] = {{800, "8"}, {750, "7.5"}, {267, "2.67"},
                                                      {1, "0.01"}, {333, "3.33"}, {100000, "1000"}};
    for (const auto &[h, text] : points)
        EXPECT_EQ(kz::text::pointsText(h), QString::fromUtf8(text)) << h;

    struct Sum {
        std::vector<qint64> entries;
        const char *written;
    };
    const Sum sums[] = {{{}, "0"},
                        {{800, 750, 267}, "18.17"},
                        {{1, 2}, "0.03"},
                        {{150}, "1.5"},
                        {{1200}, "12"},
                        // Exact to the hundredth, however large.
                        {{12345678}, "123456.78"},
                        {{99999999, 1}, "1000000"}};
    for (const Sum &s : sums) {
        qint64 total = 0;
        for (qint64 h : s.entries)
            total += h;
        EXPECT_EQ(totalText(total), QString::fromUtf8(s.written));
    }

    const kz::db::Value none;
    EXPECT_EQ(eventScoreText("跳远", false, 1, 0, 700), "跳远第1名得7分；");
    EXPECT_EQ(eventScoreText("跳高", true, 3, 2, 300), "跳高预赛破记录得3分；");
    EXPECT_EQ(eventScoreText("跳远", false, none, 1, 250), "跳远第名平记录得2.5分；");
    EXPECT_EQ(eventScoreText("跳远", false, 2, 7, 50), "跳远第2名破记录得0.5分；");
    EXPECT_EQ(combinedScoreText("五项全能", 2, 0, 600), "五项全能第2名得6分；");
    EXPECT_EQ(combinedScoreText("五项全能", 1, 1, 1000), "五项全能第1名平记录得10分；");
    EXPECT_EQ(classLabel("初一", 3, 2, "班"), "初一(2)班");
    EXPECT_EQ(classLabel("初一", 3, 2, QString()), "初一(2)");
    EXPECT_EQ(classLabel("初二", 1, 1, "班"), "初二");
}

TEST(ScoreTexts, DenseRanksAndUnrankedZero)
{
    struct Case {
        std::vector<qint64> hundredths;  // per class, in list order
        std::vector<const char *> totals;  // after sorting
        std::vector<int> ranks;          // 0 = none
    };
    const Case cases[] = {
        {{2000, 0, 2000, 1500}, {"20", "20", "15", "0"}, {1, 1, 2, 0}},
        {{1250, 900, 1250, 0}, {"12.5", "12.5", "9", "0"}, {1, 1, 2, 0}},
        {{0, 900}, {"9", "0"}, {1, 0}},
        {{0, 0}, {"0", "0"}, {0, 0}},
        {{300, 200, 100}, {"3", "2", "1"}, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        std::vector<ClassScore> classes;
        for (qint64 h : c.hundredths) {
            ClassScore s;
            s.hundredths = h;
            s.written = totalText(h);
            classes.push_back(s);
        }
        rankClasses(classes);
        ASSERT_EQ(classes.size(), c.totals.size());
        for (std::size_t i = 0; i < classes.size(); ++i) {
            EXPECT_EQ(classes[i].written, QString::fromUtf8(c.totals[i]));
            EXPECT_EQ(classes[i].rank.value_or(0), c.ranks[i]) << i;
        }
    }
}

// Points are hundredths: one class's points give one total in whatever
// order they come, so classes with equal points share their place. (Added
// up one by one in single precision, 2.67 + 0.67 + ... came to 9.849999 in
// one order and 9.85 in another, and the ranking parted them.)
TEST(ScoreTexts, EqualPointsInAnyOrderShareOneTotalAndPlace)
{
    struct Case {
        std::vector<std::vector<qint64>> orders;  // one class each, the same points
        const char *written;
    };
    std::vector<qint64> many(1000, 33);  // a big school's class
    many.back() = 34;
    const Case cases[] = {
        {{{267, 67, 267, 50, 67, 267}, {50, 67, 67, 267, 267, 267}}, "9.85"},
        {{{1000, 600, 400, 750, 67, 500, 67, 67}, {67, 67, 67, 400, 500, 600, 750, 1000}}, "34.51"},
        {{{850, 1000, 133, 1000, 850, 133, 1100, 133, 33, 1000, 950, 350, 133},
          {133, 850, 350, 1100, 133, 133, 1000, 133, 1000, 950, 1000, 33, 850}},
         "76.65"},
        {{many, {many.rbegin(), many.rend()}}, "330.01"},
    };
    const auto entriesOf = [](const std::vector<qint64> &points) {
        std::vector<ScoreEntry> entries;
        for (qint64 h : points) {
            ScoreEntry e;
            e.hundredths = h;
            entries.push_back(e);
        }
        return entries;
    };
    for (const Case &c : cases) {
        std::vector<ClassScore> classes;
        int classNo = 0;
        for (const auto &points : c.orders) {
            MeetClass cls;
            cls.classNo = ++classNo;
            classes.push_back(summaryOf(cls, entriesOf(points)));
            EXPECT_EQ(totalText(totalOf(entriesOf(points))), QString::fromUtf8(c.written)) << c.written;
        }
        // And one class a hundredth behind them.
        qint64 sum = 0;
        for (qint64 h : c.orders.front())
            sum += h;
        MeetClass behind;
        behind.classNo = ++classNo;
        classes.push_back(summaryOf(behind, entriesOf({sum - 1})));
        rankClasses(classes);
        for (const ClassScore &s : classes) {
            const bool last = s.cls.classNo == classNo;
            if (!last) {
                EXPECT_EQ(s.written, QString::fromUtf8(c.written)) << c.written;
            }
            EXPECT_EQ(s.rank.value_or(0), last ? 2 : 1) << c.written << " class " << s.cls.classNo;
        }
    }
}

class ClassScores : public kz::test::BrowserMeet {};

TEST_F(ClassScores, TheWorkedExampleTeamsOnceComponentsNever)
{
    using kz::test::addAthlete;
    const int a = addAthlete(meet, chuyi, 1, 1, "甲", "001");
    const int b = addAthlete(meet, chuyi, 1, 1, "乙", "002");
    const int other = addAthlete(meet, chuyi, 2, 1, "丙", "003");
    const int jump = round(comp("跳远"));
    heatRow(jump, a, 1, 1, 1, 700);
    heatRow(jump, other, 1, 2, 2, 500);  // another class
    const int relay = round(comp("4×100米接力"));
    heatRow(relay, a, 1, 4, 2, 900);
    heatRow(relay, b, 1, 4, 2, 900);  // the same team: once
    const int prelim = round(comp("100米"), 1);
    heatRow(prelim, b, 1, 3, 3, 300, 2);
    heatRow(prelim, a, 2, 3, 0, 0);  // no points: no entry
    // A component's own points never count: the combined result does.
    const int part = round(comp("100米", 1, "五项全能"));
    heatRow(part, a, 1, 1, 1, 800);
    combinedResult(a, 2, 600, "1");

    const auto entries = classEntries(db(), meet, chuyi, 1);
    QString details;
    for (const auto &e : entries)
        details += e.text;
    EXPECT_EQ(details, "跳远第1名得7分；4×100米接力第2名得9分；100米预赛破记录得3分；五项全能第2名平记录得6分；");
    EXPECT_EQ(totalText(totalOf(entries)), "25");
    EXPECT_FALSE(entries[1].individual);  // the team row names no one
    EXPECT_TRUE(entries[3].combined);

    // Two athletes of one class in different heats of one round: two entries.
    heatRow(relay, other, 2, 4, 1, 1000);
    const int c = addAthlete(meet, chuyi, 2, 1, "丁", "004");
    heatRow(relay, c, 3, 4, 3, 100);
    EXPECT_EQ(classEntries(db(), meet, chuyi, 2).size(), 3u);

    // The ranking reads the same as the class query, for every class.
    const auto classes = kz::classlist::listbanji(db(), meet);
    auto all = classScores(db(), meet, classes);
    ASSERT_EQ(all.size(), 4u);  // 初一 (1) (2) (3), 初二 once although it has two groups
    for (const auto &s : all)
        EXPECT_EQ(s.details, summaryOf(s.cls, classEntries(db(), meet, s.cls.gradeId, s.cls.classNo)).details);
    rankClasses(all);
    EXPECT_EQ(all[0].written, "25");
    EXPECT_EQ(all[1].written, "16");  // 5 + 10 + 1
    EXPECT_EQ(all[2].written, "0");
    EXPECT_FALSE(all[2].rank.has_value());
    EXPECT_EQ(all[1].rank.value_or(0), 2);
}

TEST_F(ClassScores, AthleteLookUpByBib)
{
    using kz::test::addAthlete;
    const int a = addAthlete(meet, chuyi, 2, 1, "甲", "007");
    const int jump = round(comp("跳远"));
    heatRow(jump, a, 1, 1, 1, 700);
    const int relay = round(comp("4×100米接力"));
    heatRow(relay, a, 1, 4, 2, 900);  // a team event: not an athlete's own
    combinedResult(a, 1, 1000);

    const auto entries = athleteEntries(db(), meet, "007");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "跳远第1名得7分；");
    EXPECT_EQ(entries[1].text, "五项全能第1名得10分；");
    EXPECT_EQ(classLabel(entries[0].shortName, entries[0].classCount, entries[0].classNo, "班"), "初一(2)班");
    // Blanks around the bib find the combined result alone.
    const auto spaced = athleteEntries(db(), meet, " 007 ");
    ASSERT_EQ(spaced.size(), 1u);
    EXPECT_TRUE(spaced[0].combined);
    EXPECT_TRUE(athleteEntries(db(), meet, "输入号码").empty());
}

TEST_F(ClassScores, AnAthleteStoredTwiceScoresForHisFirstRowOnly)
{
    using kz::test::addAthlete;
    const int a = addAthlete(meet, chuyi, 1, 1, "甲", "001");
    heatRow(round(comp("跳远")), a, 1, 1, 1, 700);
    combinedResult(a, 1, 1000);
    // A second row of his id, in another class with another bib: no
    // writer stores one, but a file may hold it.
    db().exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES('009', '重', ?, 1, 2, ?, ?)",
              {meet, chuyi, a});

    EXPECT_EQ(classEntries(db(), meet, chuyi, 1).size(), 2u);
    EXPECT_TRUE(classEntries(db(), meet, chuyi, 2).empty());
    EXPECT_EQ(athleteEntries(db(), meet, "001").size(), 2u);
    EXPECT_TRUE(athleteEntries(db(), meet, "009").empty());
    for (const ClassScore &s : classScores(db(), meet, kz::classlist::listbanji(db(), meet)))
        EXPECT_EQ(s.written, QString(s.cls.gradeId == chuyi && s.cls.classNo == 1 ? "17" : "0")) << s.cls.classNo;

    // A grade the catalogue has no more still scores, under no grade name.
    const int b = addAthlete(meet, 99, 1, 1, "乙", "002");
    heatRow(round(comp("100米")), b, 1, 2, 1, 500);
    const auto gone = athleteEntries(db(), meet, "002");
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].shortName, "");
    EXPECT_EQ(gone[0].classCount, 0);
    EXPECT_EQ(classEntries(db(), meet, 99, 1).size(), 1u);
}

}  // namespace
}  // namespace scores_test
