// Entrant counts of a round and the team-event test, on a fresh data file
// holding two meets that reuse the same competition and athlete ids.
#include "data/datafile.h"
#include "desktop/module1.h"
#include "module1_test_util.h"
#include "testenv.h"

namespace entrants_test {
namespace {

using kz::db::Value;
using module1test::expectBoxes;

const QString k203 = QStringLiteral("发现错误，错误号：203，请联系开发者！");
const QString k883 = QStringLiteral("未发现预赛后录取人数设置,将自动进行设置！错误号:883,请联系开发者!");

constexpr int kMeet = 2;   // the current meet
constexpr int kOther = 1;  // an older meet with the same ids

// Competitions of the current meet.
enum Competition {
    Individual = 1,     // 测试100米, KZ10 "8人"
    Team = 2,           // 测试接力 (team of one sex), KZ10 "3人"
    Mixed = 3,          // 测试混合接力 (mixed team), KZ10 ''
    Orphan = 4,         // its catalogue event was renamed away
    NoQualifiers = 5,   // 测试100米, KZ10 ''
    NullQualifiers = 6, // 测试100米, KZ10 Null
    Blanks = 7,         // 测试100米, KZ10 " 8 人"
    Missing = 99,       // entries but no competition row
};

class Entrants : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = kz::test::freshDir("entrants") + "/KZDT.DAT";
        kz::data::createDataFile(path);
        Module1::setDb(kz::db::Database::open(path));
        Module1::ydhid = kMeet;
        auto &db = Module1::db();
        const auto event = [&](const char *name, int form, int id) {
            db.exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ91, KZ92, KZ93, KZ94, KZ95)"
                    " VALUES(1, 2, ?, ?, 1, ?, 1, '秒', 1, 1)",
                    {form, name, id});
        };
        event("测试100米", 1, 101);
        event("测试接力", 2, 102);
        event("测试混合接力", 3, 103);
        const auto meetEvent = [&](int meet, int id, const char *name) {
            db.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('8道在田径场', ?, ?, ?, 0)",
                    {name, meet, id});
        };
        meetEvent(kMeet, 1, "测试100米");
        meetEvent(kMeet, 2, "测试接力");
        meetEvent(kMeet, 3, "测试混合接力");
        meetEvent(kMeet, 4, "改过名的项目");
        // In the older meet, meet event 1 is the team event.
        meetEvent(kOther, 1, "测试接力");
        const auto competition = [&](int meet, int id, int meetEvent, const Value &qualifiers) {
            db.exec("INSERT INTO DAKZ16(KZ1, KZ2, KZ3, KZ4, KZ5, KZ6, KZ7, KZ8, KZ9, KZ10, KZ11, KZ136)"
                    " VALUES('√', '1倍', ?, '6名', '', '8道在田径场', '6分制', ?, ?, ?, 1, 0)",
                    {meet, meetEvent, id, qualifiers});
        };
        competition(kMeet, Individual, 1, "8人");
        competition(kMeet, Team, 2, "3人");
        competition(kMeet, Mixed, 3, "");
        competition(kMeet, Orphan, 4, "8人");
        competition(kMeet, NoQualifiers, 1, "");
        competition(kMeet, NullQualifiers, 1, Value());
        competition(kMeet, Blanks, 1, " 8 人");
        competition(kOther, Individual, 1, "8人");
        // The older meet: 40 athletes in 40 classes, all entered in every
        // competition id used below; none of it may count.
        for (int i = 1; i <= 40; ++i) {
            addAthlete(kOther, i, 9, i);
            for (int c : {int(Individual), int(Team), int(Mixed), int(NoQualifiers), int(Missing)})
                db.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {c, kOther, i});
        }
    }
    void TearDown() override { Module1::closeDb(); }

    void addAthlete(int meet, int id, int grade, int cls)
    {
        Module1::db().exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57)"
                           " VALUES('', ?, ?, 1, ?, ?, ?)",
                           {QString("学生%1").arg(id), meet, cls, grade, id});
    }

    // Enters n new athletes of the current meet into a competition, spread
    // round-robin over the given classes of grade 1.
    void enter(int competition, int n, int classes)
    {
        for (int i = 0; i < n; ++i) {
            const int id = ++lastAthlete_;
            addAthlete(kMeet, id, 1, i % classes + 1);
            Module1::db().exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)",
                               {competition, kMeet, id});
        }
    }

    int lastAthlete_ = 0;
};

TEST_F(Entrants, IsteamxmBySelector)
{
    struct Row {
        const char *key;
        const char *selector;
        bool team;
        bool error203;
    };
    const Row rows[] = {
        {"2", "DAKZ16", true, false},
        {"3", "DAKZ16", true, false},  // a mixed team
        {"1", "DAKZ16", false, false},
        {"4", "DAKZ16", false, false},  // no catalogue event of that name
        {"99", "DAKZ16", false, false},
        {"2.0", "DAKZ16", true, false},
        {"2.5", "DAKZ16", false, false},
        {"abc", "DAKZ16", false, true},
        {"", "DAKZ16", false, true},
        {" 2", "DAKZ16", false, true},
        {"测试接力", "all", true, false},
        {"测试混合接力", "all", true, false},
        {"测试100米", "all", false, false},
        {"不存在的项目", "all", false, false},
        {"测试100米' OR KZ87 > 1 OR '", "all", false, false},
        {"2", "dakz16", false, false},  // the selector is compared exactly
        {"abc", "其他", false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.key) + " / " + r.selector);
        EXPECT_EQ(expectBoxes(r.error203 ? k203 : QString(),
                              [&] {
                                  return Module1::isteamxm(QString::fromUtf8(r.key),
                                                           QString::fromUtf8(r.selector));
                              }),
                  r.team);
    }
}

TEST_F(Entrants, IsteamxmReadsTheCurrentMeetOnly)
{
    kz::ui::Script script;
    EXPECT_FALSE(Module1::isteamxm("1", "DAKZ16"));
    Module1::ydhid = kOther;
    EXPECT_TRUE(Module1::isteamxm("1", "DAKZ16"));
}

TEST_F(Entrants, GetluqursCountsAndCaps)
{
    struct Row {
        const char *name;
        int competition;
        int entrants;
        int classes;
        const char *kind;
        const char *result;
        QString message;
    };
    const Row rows[] = {
        {"no entries", Individual, 0, 1, "3", "0人", {}},
        {"no team entries", Team, 0, 1, "3", "0队", {}},
        {"six athletes of two classes", Team, 6, 2, "3", "2队", {}},
        {"mixed team of five classes", Mixed, 9, 5, "1", "5队", {}},
        {"final: 20 entrants, 8 qualify", Individual, 20, 20, "2", "8人", {}},
        {"final: 6 entrants, 8 qualify", Individual, 6, 6, "2", "6人", {}},
        {"final: 8 entrants, 8 qualify", Individual, 8, 8, "2", "8人", {}},
        {"final: qualifier text as stored", Blanks, 20, 20, "2", " 8 人", {}},
        {"team final: qualifier text as stored", Team, 10, 5, "2", "3人", {}},
        {"final without qualifiers, 15", NoQualifiers, 15, 15, "2", "12人", k883},
        {"final without qualifiers, 10", NoQualifiers, 10, 10, "2", "10人", k883},
        {"final with Null qualifiers", NullQualifiers, 13, 13, "2", "12人", k883},
        {"team final without qualifiers", Mixed, 30, 15, "2", "12队", k883},
        {"any other kind is a final", Individual, 20, 20, "4", "8人", {}},
        {"direct final ignores qualifiers", Individual, 30, 30, "3", "30人", {}},
        {"preliminary ignores qualifiers", Individual, 30, 30, "1", "30人", {}},
        {"final of a missing competition", Missing, 5, 5, "2", "0人", {}},
        {"preliminary of a missing competition", Missing, 5, 5, "1", "5人", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Module1::db().exec("DELETE FROM DAKZ3 WHERE KZ83 = ?", {kMeet});
        enter(r.competition, r.entrants, r.classes);
        EXPECT_EQ(expectBoxes(r.message,
                              [&] {
                                  return Module1::getluqurs(QString::number(r.competition),
                                                            QString::fromUtf8(r.kind));
                              }),
                  QString::fromUtf8(r.result));
    }
}

TEST_F(Entrants, TeamsAreGradeAndClassPairs)
{
    // Class 1 of grade 1 and class 1 of grade 2 are two teams; two members
    // of one class are one team.
    auto &db = Module1::db();
    int id = 100;
    for (const auto &[grade, cls] : std::initializer_list<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 1}}) {
        addAthlete(kMeet, ++id, grade, cls);
        db.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {int(Team), kMeet, id});
    }
    kz::ui::Script script;
    EXPECT_EQ(Module1::getluqurs("2", "3"), "2队");
    // An athlete's id stored twice: the first row's class is his team's.
    addAthlete(kMeet, 104, 1, 1);
    addAthlete(kMeet, 104, 3, 1);
    db.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, 104)", {int(Team), kMeet});
    EXPECT_EQ(Module1::getluqurs("2", "3"), "2队");
}

TEST_F(Entrants, QuietFormsCollectTheProblemsOfAnyMeet)
{
    // The web server's form: its own meet id, no box, the texts handed back.
    kz::ui::Script script;  // any box fails the test
    enter(NoQualifiers, 15, 15);
    Module1::ydhid = kOther;
    kz::Problems problems;
    EXPECT_EQ(kz::entrants::getluqurs(Module1::db(), kMeet, "5", "2", problems), "12人");
    EXPECT_EQ(problems, QStringList{k883});
    problems.clear();
    EXPECT_FALSE(kz::entrants::isteamxm(Module1::db(), kMeet, "x", "DAKZ16", problems));
    EXPECT_TRUE(kz::entrants::isteamxm(Module1::db(), kOther, "1", "DAKZ16", problems));
    EXPECT_EQ(problems, QStringList{k203});
    EXPECT_TRUE(script.log().empty());
}

TEST_F(Entrants, GetluqursRefusesAnIdThatIsNoNumber)
{
    for (const char *id : {"abc", "", "2队"})
        EXPECT_EQ(expectBoxes(k203, [&] { return Module1::getluqurs(QString::fromUtf8(id), "2"); }), "0人")
            << id;
}

}  // namespace
}  // namespace entrants_test
