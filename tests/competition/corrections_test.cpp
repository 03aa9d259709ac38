// Corrections to a drawn heat through the competition window: deleting,
// renaming, adding, replacing and redrawing; every refusal and Cancel leaves
// the data file as it was.
#include "competition/cjinput.h"
#include "competition/corrections.h"
#include "competitionmeet.h"
#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "logout.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/text/namerule.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <set>

namespace kz::competition {
bool operator==(const Place &a, const Place &b) { return a.heat == b.heat && a.lane == b.lane; }
}  // namespace kz::competition

namespace corrections_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;
using namespace kz::competition;
namespace writer = kz::athletewriter;

kz::ui::Reply ok() { return kz::ui::reply(Answer::Ok); }
kz::ui::Reply yes() { return kz::ui::reply(Answer::Yes); }
kz::ui::Reply no() { return kz::ui::reply(Answer::No); }
kz::ui::Reply typed(const QString &t) { return kz::ui::input(t); }
kz::ui::Reply cancel() { return kz::ui::inputCancel(); }
// A reply given after something else has happened meanwhile.
kz::ui::Reply after(kz::ui::Reply r, std::function<void()> meanwhile)
{
    r.meanwhile = std::move(meanwhile);
    return r;
}

// What is done to an athlete elsewhere (at another desk on the file) while
// the window asks its user something.
enum class Elsewhere {
    Nothing,
    Deleted,
    IdTaken,  // deleted, and his id given to the next pupil added, of another class
    Renamed,
};
struct ElsewhereCase {
    const char *what;
    Elsewhere change;
};
// Each change, the one that leaves him as he was last.
const ElsewhereCase elsewhereCases[] = {{"deleted", Elsewhere::Deleted},
                                        {"deleted, his id taken by a newcomer", Elsewhere::IdTaken},
                                        {"renamed", Elsewhere::Renamed},
                                        {"unchanged", Elsewhere::Nothing}};

// The box that says an athlete the window read no longer stands so.
QString notAsShownBox(const QString &who, Elsewhere change, bool deleting = false)
{
    return who +
           (change == Elsewhere::Deleted ? QStringLiteral("已在别处（如另一台电脑上）被删除，")
                                         : QStringLiteral("已在别处（如另一台电脑上）被删除或修改，")) +
           (deleting ? QStringLiteral("没有按这一行删除任何人。") : QStringLiteral("未作任何更改。")) +
           QStringLiteral("表格将显示现在的情况。");
}

class Corrections : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        const auto m = kz::test::buildCompetitionMeet(0, 0, [this](kz::test::CompetitionMeet &c) {
            // 初一(1): a spare boy in no event and a girl.
            spare = kz::test::addAthlete(c.meet, kz::test::gradeId("初一"), 1, 1, QStringLiteral("初一1班男5"));
            girl = kz::test::addAthlete(c.meet, kz::test::gradeId("初一"), 1, 2, QStringLiteral("初一1班女1"));
            for (const char *component : {"60米", "立定跳远", "掷垒球"})
                for (int i = 0; i < 4; ++i)
                    kz::test::enter(c.meet, c.men[std::size_t(i)], c.competition(component, "三项全能"));
        });
        meet = m.meet;
        men = m.men;
        sprint = m.sprint;
        relay = m.relay;
        dash = m.dash;
        jump = m.jump;
        // Heats of eight lanes, whatever the catalogue says.
        db().exec("UPDATE DAKZ16 SET KZ6 = '8道' WHERE KZ3 = ?", {meet});
    }

    int roundOf(int competition)
    {
        return int(db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, competition}).scalar().toInt());
    }
    QString bibOf(int athlete)
    {
        return db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, athlete}).scalar().toText();
    }
    // Every row the corrections may touch, as text, to compare before and after.
    QStringList snapshot()
    {
        QStringList out;
        for (const char *sql : {"SELECT KZ29, KZ30, KZ31, KZ32, KZ33, KZ34, KZ35, KZ36, KZ37, KZ38 FROM DAKZ4 ORDER BY rowid",
                                "SELECT KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57 FROM DAKZ15 ORDER BY rowid",
                                "SELECT KZ82, KZ83, KZ84 FROM DAKZ3 ORDER BY rowid"})
            for (const auto &r : db().query(sql)) {
                QStringList cells;
                for (int c = 0; c < 10; ++c)
                    cells << (r.at(c).isNull() ? QStringLiteral("<null>") : r.at(c).toText());
                out << cells.join('|');
            }
        return out;
    }
    int rowsOf(int round, int athlete)
    {
        return int(db().query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, athlete})
                       .scalar()
                       .toInt());
    }
    std::optional<Place> placeOf(int round, int athlete) { return placeInRound(db(), meet, round, athlete); }
    QString nameOf(int athlete)
    {
        return db().query("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, athlete}).scalar().toText();
    }
    // The athlete given the meet's highest id, so that the next pupil added
    // after he is deleted takes his id. Returns his id now.
    int makeNewest(int athlete)
    {
        kz::db::Transaction t(db());
        const int id = int(kz::entryrules::nextAthleteId(db(), meet));
        db().exec("UPDATE DAKZ15 SET KZ57 = ? WHERE KZ53 = ? AND KZ57 = ?", {id, meet, athlete});
        db().exec("UPDATE DAKZ3 SET KZ84 = ? WHERE KZ83 = ? AND KZ84 = ?", {id, meet, athlete});
        db().exec("UPDATE DAKZ4 SET KZ32 = ? WHERE KZ35 = ? AND KZ32 = ?", {id, meet, athlete});
        t.commit();
        return id;
    }
    // The change done elsewhere, as the web server and registration do it:
    // through core's athlete writer.
    void happen(Elsewhere change, int athlete)
    {
        if (change == Elsewhere::Nothing)
            return;
        const Shown now = shownOf(athlete);
        if (change == Elsewhere::Renamed) {
            ASSERT_TRUE(writer::rename(db(), meet, now, QStringLiteral("别处改名"), false).stored());
            return;
        }
        ASSERT_EQ(writer::deleteAthletes(db(), meet, writer::Removal::shown(now)), writer::Removed::Done);
        if (change == Elsewhere::IdTaken) {
            ASSERT_EQ(kz::test::addAthlete(meet, kz::test::gradeId("初二"), 2, 2, QStringLiteral("新来的")), athlete);
        }
    }
    // The heat shown as it is now after a change elsewhere: a deleted
    // athlete's row is gone with him (a newcomer on his id has none), a
    // renamed one shows the name given elsewhere.
    static void expectShownNow(cjinput &w, Elsewhere change, int athlete)
    {
        if (change == Elsewhere::Renamed)
            EXPECT_EQ(w.MSGrid1->textMatrix(rowOf(w, athlete), 4), QStringLiteral("别处改名"));
        else
            EXPECT_EQ(rowOf(w, athlete), -1);
    }
    // Shows the heat of the round that holds the athlete.
    void showHeatOf(cjinput &w, int round, int athlete)
    {
        const auto at = placeOf(round, athlete);
        ASSERT_TRUE(at);
        w.select(w.Combo4, at->heat - 1);
    }
    // An athlete as his row stands now: as a list would show him.
    Shown shownOf(int athlete)
    {
        const auto rows = kz::athletewriter::rowsOf(db(), meet, athlete);
        return rows.empty() ? Shown{{athlete, 0, 0, 0}, QString()} : rows.front();
    }
    static int itemOf(cjinput &w, const QString &text)
    {
        for (int i = 0; i < w.Combo3->count(); ++i)
            if (w.Combo3->itemText(i) == text)
                return i;
        ADD_FAILURE() << "no item " << text.toStdString();
        return -1;
    }
    void choose(cjinput &w, int category, const QString &item, int heat = 0)
    {
        w.select(w.Combo2, category);
        w.select(w.Combo3, itemOf(w, item));
        if (heat != 0)
            w.select(w.Combo4, heat);
    }
    static int rowOf(cjinput &w, int athlete)
    {
        for (int r = 1; r < w.MSGrid1->rows(); ++r)
            if (w.MSGrid1->textMatrix(r, 11).toInt() == athlete)
                return r;
        return -1;
    }
    static void tick(cjinput &w, int row) { w.MSGrid1->setTextMatrix(row, 0, QStringLiteral("√")); }
    static int athleteAt(cjinput &w, int row) { return w.MSGrid1->textMatrix(row, 11).toInt(); }

    // The row of a class's team in a team event's heat.
    static int teamRow(cjinput &w, const QString &label)
    {
        for (int r = 1; r < w.MSGrid1->rows(); ++r)
            if (w.MSGrid1->textMatrix(r, 2) == label)
                return r;
        return -1;
    }
    // Another desk swaps the lanes of two rows (athletes or teams) of a heat.
    void swapLanes(int round, int heat, int first, int second)
    {
        db().exec("UPDATE DAKZ4 SET KZ37 = CASE KZ37 WHEN ? THEN ? ELSE ? END WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? "
                  "AND KZ37 IN (?, ?)",
                  {first, second, first, meet, round, heat, first, second});
    }

    int meet = 0, sprint = 0, relay = 0, dash = 0, jump = 0, spare = 0, girl = 0;
    std::vector<int> men;
};

const QString sprintItem = QStringLiteral("初中 男子 100米 决赛");
const QString relayItem = QStringLiteral("初中 男子 4×100米接力 决赛");
const QString dashItem = QStringLiteral("初中 男子 60米[三项全能] 决赛");
const QString notFound = QStringLiteral(
    "未找到该运动员,如果这是一位还未报名或者还未分配号码的运动员的话,请到主界面的“报名管理”中添加该运动员，再进行本次操作。");

// --- pure helpers --------------------------------------------------------------

TEST(OrderTexts, NormalisesTypedLists)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"101,,102", "101,,102"},
        {",101", "0,101"},
        {"101，102。103", "101,102,103"},
        {"101/102、103", "101,102,103"},
        {"101;102；103\\104.105", "101,102,103,104,105"},
        {" 1 01 , 102 ,,, ", "101,102"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(normaliseOrder(in), out) << in.toStdString();
}

TEST(OrderTexts, ChecksEveryEntryOnce)
{
    const QStringList labels = {"101", "", "102", "103"};
    struct Case {
        QString list;
        int rows;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {"101,0,102,103", 3, {}},
        {"103,102,101", 3, {}},
        {"101,102,103,0,0", 3, {"分配的个数超出了规定的分组或者分道数"}},
        {"101,101,102", 3, {"同一个号码不能重复出现！", "请将输入本组比赛所有运动员号码进行排列！"}},
        // A number given twice is said first, whether or not it belongs to the heat.
        {"999,999", 3, {"同一个号码不能重复出现！", "请将输入本组比赛所有运动员号码进行排列！"}},
        {"101,999,102,999", 4, {"同一个号码不能重复出现！", "请将输入本组比赛所有运动员号码进行排列！"}},
        {"101,102,103,101", 3, {"同一个号码不能重复出现！", "请将输入本组比赛所有运动员号码进行排列！"}},
        // The walk stops at the stranger, so the count falls short too.
        {"101,104,102", 3, {"104号不是本组比赛的运动员！", "请将输入本组比赛所有运动员号码进行排列！"}},
        {"101,102", 3, {"请将输入本组比赛所有运动员号码进行排列！"}},
        {"101,102,103,104,105", 3,
         {"分配的个数超出了规定的分组或者分道数", "104号不是本组比赛的运动员！"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orderProblems(c.list.split(','), labels, 4, c.rows, false), c.messages) << c.list.toStdString();
    EXPECT_EQ(orderProblems({"初一(9)班"}, {"初一(1)班"}, 4, 1, true), QStringList{"初一(9)班班不是本组参赛班级"});
    EXPECT_EQ(orderListText({"101", ""}), QStringLiteral("1：101\n2：\n"));
    EXPECT_EQ(orderDefault({"101", "", "初一(2)班"}), QStringLiteral("101,0,初一(2)班"));
}

TEST_F(Corrections, ClassLabelsGiveGradeAndClass)
{
    const int first = kz::test::gradeId("初一");
    struct Case {
        QString label;
        int grade;
        int cls;
    };
    const std::vector<Case> cases = {
        {"初一(3)班", first, 3}, {"初一", first, 1},     {"初一(x)班", 0, 1},
        {"初九(2)班", 0, 2},     {"初一(2.7)班", first, 2}, {"", 0, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cjinput::qunianji(c.label), c.grade) << c.label.toStdString();
        EXPECT_EQ(cjinput::qubanji(c.label), c.cls) << c.label.toStdString();
    }
}

TEST_F(Corrections, EventCountAndLimitsAsRegistrationReadsThem)
{
    // 100米, 跳远 and the combined event count; the relay does not.
    EXPECT_EQ(eventCount(db(), meet, men[0]), 3);
    EXPECT_EQ(eventCount(db(), meet, spare), 0);
    db().exec("UPDATE DAKZ6 SET KZ102 = 0, KZ97 = 0, KZ138 = 0 WHERE KZ99 = ?", {meet});
    const auto found = athleteByBib(db(), meet, bibOf(spare));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->perAthlete, 99);
    EXPECT_EQ(found->perEvent, 99);
    EXPECT_EQ(found->combined, 99);
}

// --- deleting ---------------------------------------------------------------

TEST_F(Corrections, DeletesTickedRowsAfterQuestionsAndRefusesResults)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    ASSERT_GE(w.MSGrid1->rows(), 4);
    const int a = athleteAt(w, 1), b = athleteAt(w, 2), c = athleteAt(w, 3);
    db().exec("UPDATE DAKZ4 SET KZ36 = 12500 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, b});
    w.Combo4_Click();

    // Nothing ticked.
    script << ok();
    w.Command1_Click();
    EXPECT_EQ(script.messages().last(), QStringLiteral("请在左面表格第一列勾选需要删除的运动员！"));

    script.clear();
    for (int r : {1, 2, 3})
        tick(w, r);
    script << no() << yes() << ok() << yes();
    w.Command1_Click();
    EXPECT_EQ(script.messages().filter(QStringLiteral("不允许删除")),
              QStringList{QStringLiteral("不允许删除有比赛成绩的运动员！")});
    EXPECT_TRUE(script.messages().first().startsWith(QStringLiteral("真的要在“") + sprintItem + QStringLiteral("”比赛中删除“")));
    EXPECT_EQ(rowsOf(round, a), 1);
    EXPECT_EQ(rowsOf(round, b), 1);
    EXPECT_EQ(rowsOf(round, c), 0);
    EXPECT_EQ(rowOf(w, c), -1);
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 0), QString());  // refilled: no ticks
    EXPECT_EQ(script.pending(), 0u);
}

// A log-out while the removal of the first of two ticked athletes is asked:
// that question counts as refused, as its close box would, and so does the
// second, asked as the handler goes on. Both stay; nothing is started.
TEST_F(Corrections, ALogOutWhileARemovalIsAskedRemovesNoOne)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    const int a = athleteAt(w, 1), b = athleteAt(w, 2);
    tick(w, 1);
    tick(w, 2);
    const QString before = kz::test::dataFileText(Module1::dbpath);
    kz::test::LogOut logOut(script);
    script << logOut.whileAsked();
    w.Command1_Click();
    ASSERT_TRUE(logOut.waitForEnd());
    ASSERT_EQ(script.messages().size(), 2);
    for (const QString &question : script.messages())
        EXPECT_TRUE(question.startsWith(QStringLiteral("真的要在“") + sprintItem + QStringLiteral("”比赛中删除“")))
            << question.toStdString();
    EXPECT_EQ(kz::test::dataFileText(Module1::dbpath), before);
    EXPECT_EQ(logOut.started(), QStringList{});
    const kz::db::Database file = kz::db::Database::openReadOnly(Module1::dbpath);
    for (const int athlete : {a, b})
        EXPECT_EQ(file.query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, athlete})
                      .scalar()
                      .toInt(),
                  1);
}

TEST_F(Corrections, DeletesAWholeClassTeam)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, relayItem, 0);
    const int round = roundOf(relay);
    ASSERT_EQ(w.MSGrid1->rows(), 3);
    const QString cls = w.MSGrid1->textMatrix(1, 2);
    const Place place = *placeOf(round, athleteAt(w, 1));
    tick(w, 1);
    script << yes();
    w.Command1_Click();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("真的要在“") + relayItem + QStringLiteral("”比赛中删除“") + cls +
                                             QStringLiteral("”吗？")});
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?",
                         {meet, round, place.heat, place.lane})
                  .scalar()
                  .toInt(),
              0);
    EXPECT_EQ(w.MSGrid1->rows(), 2);
}

TEST_F(Corrections, DeletingAComponentAthleteAsksBeforeHisResultsGo)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, dashItem, 0);
    const int round = roundOf(dash);
    ASSERT_GE(w.MSGrid1->rows(), 3);
    const int a = athleteAt(w, 1), b = athleteAt(w, 2);
    const auto jumpRound = roundOf(kz::test::competitionId(meet, "立定跳远", "初中", 1, "三项全能"));
    db().exec("UPDATE DAKZ4 SET KZ36 = 200 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, jumpRound, b});

    // b has a result elsewhere: the extra question, No keeps him (default No).
    const QStringList before = snapshot();
    tick(w, 2);
    script << yes() << yes() << no();
    w.Command1_Click();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(script.saw(QStringLiteral("将在该全能比赛中的所有分项中删除该运动员，是否继续？")));

    // a and b: a goes everywhere, b's No at the combined question ends the run.
    script.clear();
    tick(w, 1);
    tick(w, 2);
    script << yes() << yes() << yes() << no();
    w.Command1_Click();
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ32 = ? AND KZ34 IN "
                         "(SELECT r.KZ71 FROM DAKZ1 r JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72 "
                         " WHERE r.KZ72 = ? AND c.KZ136 > 0)",
                         {meet, a, meet})
                  .scalar()
                  .toInt(),
              0);
    EXPECT_EQ(rowsOf(round, b), 1);
    EXPECT_EQ(rowsOf(roundOf(sprint), a), 1);  // other events untouched
    EXPECT_EQ(rowOf(w, a), -1);

    // b again, Yes to all three: his result goes with him.
    script.clear();
    tick(w, rowOf(w, b));
    script << yes() << yes() << yes();
    w.Command1_Click();
    EXPECT_EQ(rowsOf(jumpRound, b), 0);
    EXPECT_EQ(script.pending(), 0u);
}

// A ticked row is deleted only as it showed its athlete: one deleted, deleted
// with his id given to a newcomer, or renamed elsewhere while the question
// was up is named in a box, nobody is deleted for his row, and the heat is
// shown as it is now.
TEST_F(Corrections, ADeleteTakesATickedRowOnlyAsItShowedItsAthlete)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    for (const ElsewhereCase &c : elsewhereCases) {
        SCOPED_TRACE(c.what);
        const int a = makeNewest(athleteAt(w, 1));
        w.Combo4_Click();
        ASSERT_EQ(athleteAt(w, 1), a);
        const QString who = w.MSGrid1->textMatrix(1, 4) + "(" + w.MSGrid1->textMatrix(1, 3) + "号)";
        tick(w, 1);
        QStringList changed;
        script.clear();
        script << after(yes(), [&] {
            happen(c.change, a);
            changed = snapshot();
        });
        if (c.change != Elsewhere::Nothing)
            script << ok();
        w.Command1_Click();
        EXPECT_EQ(script.pending(), 0u);
        if (c.change == Elsewhere::Nothing) {
            EXPECT_EQ(script.messages().size(), 1);
            EXPECT_FALSE(placeOf(round, a));
            EXPECT_EQ(rowOf(w, a), -1);
            continue;
        }
        EXPECT_EQ(snapshot(), changed);
        EXPECT_EQ(script.messages().last(), notAsShownBox("“" + who + "”", c.change, true));
        expectShownNow(w, c.change, a);
    }
}

// A lane another desk gave to someone else while the question was up is
// not emptied (an athlete's, a class's team); a component athlete changed
// elsewhere keeps his rows in every component. The rows still as shown go.
TEST_F(Corrections, ADeleteLeavesARowWhoseLaneOrAthleteChangedMeanwhile)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    const int a = athleteAt(w, 1), b = athleteAt(w, 2), c = athleteAt(w, 3);
    const int laneA = w.MSGrid1->textMatrix(1, 1).toInt(), laneB = w.MSGrid1->textMatrix(2, 1).toInt();
    const QString who = w.MSGrid1->textMatrix(1, 4) + "(" + w.MSGrid1->textMatrix(1, 3) + "号)";
    tick(w, 1);
    tick(w, 3);
    script << after(yes(), [&] { swapLanes(round, 1, laneA, laneB); }) << yes() << ok();
    w.Command1_Click();
    EXPECT_EQ(script.messages().last(),
              "“" + who + "”已不在第" + QString::number(laneA) +
                  "道(位)（可能是在另一台电脑上被替换或重排了），没有按这一行删除任何人。表格将显示现在的情况。");
    EXPECT_EQ(placeOf(round, a)->lane, laneB);
    EXPECT_EQ(placeOf(round, b)->lane, laneA);
    EXPECT_FALSE(placeOf(round, c));
    EXPECT_EQ(rowOf(w, c), -1);

    // A class's team: its lane now holds the other class.
    choose(w, 1, relayItem, 0);
    const int relayRound = roundOf(relay);
    const int first = teamRow(w, QStringLiteral("初一(1)班")), second = teamRow(w, QStringLiteral("初一(2)班"));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int laneFirst = w.MSGrid1->textMatrix(first, 1).toInt(), laneSecond = w.MSGrid1->textMatrix(second, 1).toInt();
    tick(w, first);
    QStringList changed;
    script.clear();
    script << after(yes(), [&] {
        swapLanes(relayRound, 1, laneFirst, laneSecond);
        changed = snapshot();
    }) << ok();
    w.Command1_Click();
    EXPECT_EQ(snapshot(), changed);
    EXPECT_EQ(script.messages().last(), "“初一(1)班”已不在第" + QString::number(laneFirst) +
                                            "道(位)（可能是在另一台电脑上被替换或重排了），没有按这一行删除任何人。表格将显示现在的情况。");

    // A component athlete renamed elsewhere while the second question was up.
    choose(w, 1, dashItem, 0);
    const int d = athleteAt(w, 1);
    const QString dWho = w.MSGrid1->textMatrix(1, 4) + "(" + w.MSGrid1->textMatrix(1, 3) + "号)";
    tick(w, 1);
    script.clear();
    script << yes() << after(yes(), [&] {
        happen(Elsewhere::Renamed, d);
        changed = snapshot();
    }) << ok();
    w.Command1_Click();
    EXPECT_EQ(snapshot(), changed);
    EXPECT_EQ(script.messages().last(), notAsShownBox("“" + dWho + "”", Elsewhere::Renamed, true));
    expectShownNow(w, Elsewhere::Renamed, d);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Corrections, NoCorrectionInAClosedMeet)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    Module1::loadydh();
    const QStringList before = snapshot();
    tick(w, 1);
    w.Command1_Click();
    w.Command2_Click();
    w.Command3_Click();
    w.Command4_Click();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(script.log().empty());
}

// --- renaming ---------------------------------------------------------------

TEST_F(Corrections, RenamesTheTickedAthleteOnly)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int a = athleteAt(w, 2);
    const QString old = w.MSGrid1->textMatrix(2, 4);
    const auto dbl = [&] {
        w.wuxiao = false;
        w.MSGrid1->setRow(2);
        w.MSGrid1->setCol(4);
        w.MSGrid1_DblClick();
    };
    const auto nameOf = [&] {
        return db().query("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, a}).scalar().toText();
    };
    script << ok();
    dbl();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("要修改运动员姓名，请先勾选该运动员!")});

    // Cancel, the same name, blanks, a No: nothing changes, nothing is said.
    tick(w, 2);
    const QStringList before = snapshot();
    script.clear();
    script << cancel() << typed(old) << typed("   ") << typed(" 新名 ") << no();
    for (int i = 0; i < 4; ++i)
        dbl();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("真的要将“") + old + QStringLiteral("”改名为“新名”嘛？")});
    EXPECT_EQ(script.log().front().title, QStringLiteral("修改运动员姓名-") + old);

    // Too long for the name column: refused, stored name stays.
    script.clear();
    script << typed(QString(kz::text::longestName + 1, QChar(u'名'))) << yes() << ok();
    dbl();
    EXPECT_EQ(nameOf(), old);

    script.clear();
    script << typed("新名") << yes();
    dbl();
    EXPECT_EQ(nameOf(), QStringLiteral("新名"));
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 4), QStringLiteral("新名"));
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 0), QString());

    // The athlete row is gone: said plainly, and the heat shown as it is.
    tick(w, 2);
    db().exec("DELETE FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, a});
    script.clear();
    script << typed("再改") << yes() << ok();
    dbl();
    EXPECT_EQ(script.messages().last(),
              QStringLiteral("“新名”已在别处（如另一台电脑上）被删除，未作任何更改。表格将显示现在的情况。"));
    EXPECT_EQ(rowOf(w, a), -1);
    EXPECT_EQ(script.pending(), 0u);
}

// A new name longer than the column was laid for is shown whole at once, as
// the heat shown again would show it, not cut till then.
TEST_F(Corrections, ALongerNewNameIsShownWhole)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const QString name = QStringLiteral("欧阳李明远航天宇");
    // Wider than the column stands: else the test would prove nothing.
    w.MSGrid1->setTextMatrix(1, 4, name);
    ASSERT_GT(w.MSGrid1->textWidth(1, 4), w.MSGrid1->colWidth(4));
    w.Combo4_Click();
    tick(w, 2);
    script << typed(name) << yes();
    w.wuxiao = false;
    w.MSGrid1->setRow(2);
    w.MSGrid1->setCol(4);
    w.MSGrid1_DblClick();
    ASSERT_EQ(w.MSGrid1->textMatrix(2, 4), name);
    EXPECT_GE(w.MSGrid1->colWidth(4), w.MSGrid1->textWidth(2, 4));
    EXPECT_EQ(script.pending(), 0u);
}

// A rename acts on the athlete as his row showed him: one deleted elsewhere
// while the question was up, deleted with his id given to a newcomer of
// another class, or renamed elsewhere, is not written; a box says so and the
// heat is shown as it is now.
TEST_F(Corrections, ARenameWritesOnlyTheAthleteAsHisRowShowedHim)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    for (const ElsewhereCase &c : elsewhereCases) {
        SCOPED_TRACE(c.what);
        const int a = makeNewest(athleteAt(w, 2));
        w.Combo4_Click();
        ASSERT_EQ(athleteAt(w, 2), a);
        const QString old = w.MSGrid1->textMatrix(2, 4);
        tick(w, 2);
        QStringList changed;
        script.clear();
        script << typed("新名") << after(yes(), [&] {
            happen(c.change, a);
            changed = snapshot();
        });
        if (c.change != Elsewhere::Nothing)
            script << ok();
        w.wuxiao = false;
        w.MSGrid1->setRow(2);
        w.MSGrid1->setCol(4);
        w.MSGrid1_DblClick();
        EXPECT_EQ(script.pending(), 0u);
        const QString asked = QStringLiteral("真的要将“") + old + QStringLiteral("”改名为“新名”嘛？");
        if (c.change == Elsewhere::Nothing) {
            EXPECT_EQ(script.messages(), QStringList{asked});
            EXPECT_EQ(nameOf(a), QStringLiteral("新名"));
            EXPECT_EQ(w.MSGrid1->textMatrix(2, 4), QStringLiteral("新名"));
            continue;
        }
        EXPECT_EQ(snapshot(), changed);
        EXPECT_EQ(script.messages(), (QStringList{asked, notAsShownBox("“" + old + "”", c.change)}));
        expectShownNow(w, c.change, a);
    }
    // The box's words, whole.
    EXPECT_EQ(notAsShownBox("“甲”", Elsewhere::Renamed),
              QStringLiteral("“甲”已在别处（如另一台电脑上）被删除或修改，未作任何更改。表格将显示现在的情况。"));
}

// Under 全能 the grid lists the combined event's totals, and a double click
// on a ticked name renames that athlete too: as his row showed him.
TEST_F(Corrections, ARenameUnderTheCombinedTotalsWritesOnlyTheAthleteAsListed)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 2, QStringLiteral("初中 男子 三项全能 决赛"));
    const Params &p = w.bscs[std::size_t(w.Combo3->currentIndex())];
    for (int i = 0; i < 2; ++i)
        db().exec("INSERT INTO DAKZ19 (KZ125, KZ126, KZ127, KZ128, KZ129, KZ130, KZ131, KZ132, KZ133, KZ134, KZ135)"
                  " VALUES (?, ?, '', '', NULL, NULL, ?, ?, '', '', '')",
                  {meet, men[std::size_t(i)], p[RoundId], p[CombinedId]});
    w.Combo4_Click();
    ASSERT_EQ(w.MSGrid1->rows(), 3);
    const int a = athleteAt(w, 1);
    const QString old = w.MSGrid1->textMatrix(1, 4);
    tick(w, 1);
    QStringList changed;
    script << typed("新名") << after(yes(), [&] {
        happen(Elsewhere::Renamed, a);
        changed = snapshot();
    }) << ok();
    w.wuxiao = false;
    w.MSGrid1->setRow(1);
    w.MSGrid1->setCol(4);
    w.MSGrid1_DblClick();
    EXPECT_EQ(snapshot(), changed);
    EXPECT_EQ(script.messages().last(), notAsShownBox("“" + old + "”", Elsewhere::Renamed));
    expectShownNow(w, Elsewhere::Renamed, a);

    // As the list shows him now, he is renamed.
    tick(w, rowOf(w, a));
    w.MSGrid1->setRow(rowOf(w, a));
    script.clear();
    script << typed("新名") << yes();
    w.MSGrid1_DblClick();
    EXPECT_EQ(nameOf(a), QStringLiteral("新名"));
    EXPECT_EQ(script.pending(), 0u);
}

// --- adding -----------------------------------------------------------------

TEST_F(Corrections, AddingRefusesBadInputAndWritesNothing)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    const Place at = *placeOf(round, men[0]);
    // A class limit of 3, an athlete limit of 2 for the cases below.
    db().exec("UPDATE DAKZ6 SET KZ97 = 3, KZ102 = 2 WHERE KZ99 = ?", {meet});
    db().exec("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37, KZ32) VALUES(?, ?, 1, 1, ?)", {meet, roundOf(jump), men[16]});
    db().exec("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37, KZ32) VALUES(?, ?, 9, 1, ?)", {meet, roundOf(relay), men[16]});
    const QStringList before = snapshot();
    struct Case {
        QString bib;
        QString message;
    };
    const std::vector<Case> cases = {
        {"99999", notFound},
        {"12345678901", "编号太长！"},
        {bibOf(men[0]), "该运动员(" + bibOf(men[0]) + "号)已经参加该比赛，被安排在第" + QString::number(at.heat) + "组第" +
                            QString::number(at.lane) + "道(位)。"},
        {bibOf(girl), "该运动名不能报名参加这个比赛。"},
        // 初一(1) has four boys in the round already.
        {bibOf(spare), "该运动员所在竞赛组已有4人报名参加该比赛，经达到每项限报上限，不能再有其他运动名参加其他比赛！"},
    };
    for (const Case &c : cases) {
        script.clear();
        script << typed(c.bib) << ok();
        w.Command2_Click();
        EXPECT_EQ(script.messages(), QStringList{c.message}) << c.bib.toStdString();
    }
    // Heats listed but none chosen.
    w.Combo4->setCurrentIndex(-1);
    script.clear();
    script << ok();
    w.Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("请指定第几组")});
    w.select(w.Combo4, 0);

    // A bib with blanks inside is found without them.
    QString spaced = bibOf(men[0]);
    spaced.insert(1, ' ');
    script.clear();
    script << typed(spaced) << ok();
    w.Command2_Click();
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("该运动员(") + bibOf(men[0])));

    // Athlete limit: men[16] stands in 跳远; a second plain event reaches 2.
    db().exec("UPDATE DAKZ6 SET KZ102 = 1 WHERE KZ99 = ?", {meet});
    script.clear();
    script << typed(bibOf(men[16])) << ok();
    w.Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("该运动员已参加1项比赛，达到每人限报上限，不能再参加其他比赛！")});
    db().exec("UPDATE DAKZ6 SET KZ102 = 2 WHERE KZ99 = ?", {meet});

    // Lanes out of range and used ones ask again; Cancel leaves all as it was.
    const int used = w.MSGrid1->textMatrix(1, 1).toInt();
    script.clear();
    // A number of five digits or more is said to be too big, then out of range.
    script << typed(bibOf(men[16])) << typed("0") << ok() << typed("-1") << ok() << typed("9") << ok()
           << typed("123456") << ok() << ok() << typed("12345号") << ok() << ok() << typed(QString::number(used)) << ok()
           << cancel();
    w.Command2_Click();
    EXPECT_EQ(script.messages(),
              (QStringList{"您所给定的道次(序号)超出了本组所能分配的范围,请重新指定!",
                           "您所给定的道次(序号)超出了本组所能分配的范围,请重新指定!",
                           "您所给定的道次(序号)超出了本组所能分配的范围,请重新指定!", "数字太大，出错了。",
                           "您所给定的道次(序号)超出了本组所能分配的范围,请重新指定!", "数字太大，出错了。",
                           "您所给定的道次(序号)超出了本组所能分配的范围,请重新指定!",
                           "该道次(序号)已被使用，请输入其他未被使用的道次(序号)"}));
    db().exec("UPDATE DAKZ6 SET KZ97 = 3, KZ102 = 2 WHERE KZ99 = ?", {meet});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Corrections, AddsAtATypedLaneOrIntoANewHeat)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    const int heats = w.Combo4->count();
    const int shown = w.MSGrid1->rows() - 1;
    std::set<int> lanes;
    for (int r = 1; r <= shown; ++r)
        lanes.insert(w.MSGrid1->textMatrix(r, 1).toInt());
    int free = 1;
    while (lanes.count(free))
        ++free;
    script << typed(bibOf(men[12])) << typed(QString::number(free) + "号");
    w.Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{});
    const auto p = placeOf(round, men[12]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->heat, 1);
    EXPECT_EQ(p->lane, free);
    EXPECT_EQ(w.MSGrid1->rows() - 1, shown + 1);
    // Entries are not touched.
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ84 = ?", {meet, men[12]}).scalar().toInt(), 0);

    // The heat is full at its size: No ends, Yes opens the next heat.
    db().exec("UPDATE DAKZ16 SET KZ6 = ? WHERE KZ3 = ? AND KZ9 = ?", {QString::number(shown + 1) + "道", meet, sprint});
    const QStringList before = snapshot();
    script.clear();
    script << typed(bibOf(men[13])) << no();
    w.Command2_Click();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(script.messages().first().startsWith(QStringLiteral("该比赛在这一组已经不能更容纳更多的运动员了。")));
    script.clear();
    script << typed(bibOf(men[13])) << yes() << typed("1");
    w.Command2_Click();
    EXPECT_EQ(*placeOf(round, men[13]), (Place{heats + 1, 1}));
    EXPECT_EQ(w.Combo4->count(), heats + 1);
    EXPECT_EQ(w.Combo4->currentIndex(), heats);
    EXPECT_EQ(w.Combo4->itemText(heats), QStringLiteral("第%1组").arg(heats + 1));
    EXPECT_EQ(w.MSGrid1->rows(), 2);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Corrections, AClassmateJoinsHisTeamWithoutPrompt)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, relayItem, 0);
    const int round = roundOf(relay);
    // 初一(3) has no team yet: a lane is asked for the class.
    int free = 1;
    while (free == w.MSGrid1->textMatrix(1, 1).toInt() || free == w.MSGrid1->textMatrix(2, 1).toInt())
        ++free;
    script << typed(bibOf(men[8])) << typed(QString::number(free));
    w.Command2_Click();
    EXPECT_EQ(script.log()[1].title, QStringLiteral("分配该班级的道次(序号)"));
    const auto first = placeOf(round, men[8]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lane, free);
    // His classmate joins at once, with no limit applied.
    db().exec("UPDATE DAKZ6 SET KZ97 = 1, KZ102 = 1 WHERE KZ99 = ?", {meet});
    script.clear();
    script << typed(bibOf(men[9]));
    w.Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{});
    EXPECT_EQ(*placeOf(round, men[9]), *first);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Corrections, AComponentAthleteIsPlacedInEveryComponent)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, dashItem, 0);
    std::vector<int> rounds;
    for (const char *c : {"60米", "立定跳远", "掷垒球"})
        rounds.push_back(roundOf(kz::test::competitionId(meet, QString::fromUtf8(c), "初中", 1, "三项全能")));
    script << typed(bibOf(men[12])) << ok() << ok() << ok();
    w.Command2_Click();
    EXPECT_EQ(script.messages().size(), 3);
    for (int r : rounds) {
        const auto p = placeOf(r, men[12]);
        ASSERT_TRUE(p);
        EXPECT_EQ(rowsOf(r, men[12]), 1);
        EXPECT_TRUE(script.messages().contains(QStringLiteral("%1  %2  %3  ").arg(r).arg(p->heat).arg(p->lane)));
        // The first free lane: no one else holds it.
        EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?",
                             {meet, r, p->heat, p->lane})
                      .scalar()
                      .toInt(),
                  1);
    }
    // The combined limit counts the combined event once: 1 of 1 refuses.
    db().exec("UPDATE DAKZ6 SET KZ138 = 1 WHERE KZ99 = ?", {meet});
    script.clear();
    script << typed(bibOf(men[13])) << ok();
    db().exec("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37, KZ32) VALUES(?, ?, 1, 7, ?)", {meet, roundOf(jump), men[13]});
    const QStringList before = snapshot();
    w.Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("全能运动员只能参加1项比赛,该运动员已报1项，不能再参加该比赛！")});
    EXPECT_EQ(snapshot(), before);

    // 掷垒球 offers no lane: the rounds placed before it are not kept.
    db().exec("UPDATE DAKZ6 SET KZ138 = 3 WHERE KZ99 = ?", {meet});
    db().exec("UPDATE DAKZ16 SET KZ6 = '0道' WHERE KZ3 = ? AND KZ9 = ?",
              {meet, kz::test::competitionId(meet, "掷垒球", "初中", 1, "三项全能")});
    const QStringList before3 = snapshot();
    script.clear();
    script << typed(bibOf(men[15])) << ok();
    w.Command2_Click();
    EXPECT_EQ(script.messages().size(), 1);
    EXPECT_EQ(rowsOf(rounds[0], men[15]), 0);
    EXPECT_EQ(snapshot(), before3);
}

// An athlete found by his bib is placed only as he was found: deleted,
// deleted with his id given to a newcomer, or renamed elsewhere while his
// lane was asked for, he is not; a box says so.
TEST_F(Corrections, AnAthleteFoundByBibIsPlacedOnlyAsFound)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    std::set<int> lanes;
    for (int r = 1; r < w.MSGrid1->rows(); ++r)
        lanes.insert(w.MSGrid1->textMatrix(r, 1).toInt());
    int free = 1;
    while (lanes.count(free))
        ++free;
    std::size_t next = 12;  // boys of 初二(1), in no event
    for (const ElsewhereCase &c : elsewhereCases) {
        SCOPED_TRACE(c.what);
        const int a = makeNewest(men[next++]);
        const QString bib = bibOf(a), name = nameOf(a);
        QStringList changed;
        script.clear();
        script << typed(bib) << after(typed(QString::number(free)), [&] {
            happen(c.change, a);
            changed = snapshot();
        });
        if (c.change != Elsewhere::Nothing)
            script << ok();
        w.Command2_Click();
        EXPECT_EQ(script.pending(), 0u);
        if (c.change == Elsewhere::Nothing) {
            EXPECT_EQ(script.messages(), QStringList{});
            EXPECT_EQ(*placeOf(round, a), (Place{1, free}));
            continue;
        }
        EXPECT_EQ(snapshot(), changed);
        EXPECT_EQ(script.messages(), QStringList{notAsShownBox("要添加的运动员“" + name + "(" + bib + "号)”", c.change)});
    }

    // Into every component at once, with no question before: the write
    // checks him all the same.
    choose(w, 1, dashItem, 0);
    const int combined = w.bscs[std::size_t(w.Combo3->currentIndex())][CombinedId];
    const int b = makeNewest(men[16]);
    const auto found = athleteByBib(db(), meet, bibOf(b));
    ASSERT_TRUE(found);
    happen(Elsewhere::Renamed, b);
    const QStringList changed = snapshot();
    EXPECT_EQ(addToComponents(db(), meet, found->group, combined, found->shown()).outcome, Added::Changed);
    EXPECT_EQ(snapshot(), changed);
}

// --- replacing ----------------------------------------------------------------

TEST_F(Corrections, ReplacesAnAthleteAndMovesHisEntry)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    const int row = rowOf(w, men[0]) > 0 ? rowOf(w, men[0]) : (w.select(w.Combo4, 1), rowOf(w, men[0]));
    ASSERT_GT(row, 0);
    const Place at = *placeOf(round, men[0]);
    const QString description = w.MSGrid1->textMatrix(row, 4) + "(" + bibOf(men[0]) + "号)";

    // No tick.
    script << ok();
    w.Command3_Click();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("请先在左边表格第一列中选中需要替换的运动员或者班级!")});

    // Other grade and other sex ask again; one already in the round ends.
    const QStringList before = snapshot();
    tick(w, row);
    script.clear();
    script << yes() << typed(bibOf(men[12])) << ok() << typed(bibOf(girl)) << ok() << typed(bibOf(men[1])) << ok();
    w.Command3_Click();
    const Place other = *placeOf(round, men[1]);
    EXPECT_EQ(script.messages(),
              (QStringList{QStringLiteral("您真要用其他运动替换掉“") + w.MSGrid1->textMatrix(row, 2) + description + "”嘛？",
                           "输入的运动员必须与被替换运动员同属一个竞赛组，请重新输入！",
                           "输入的运动员必须与被替换运动员同属一个竞赛组，请重新输入！",
                           "该运动员初一1班男2(" + bibOf(men[1]) + "号)已经参加该比赛，被安排在第" +
                               QString::number(other.heat) + "组第" + QString::number(other.lane) + "道(位)。"}));
    EXPECT_EQ(script.log()[1].text,
              QStringLiteral("请输入新的运动员号码！\n该运动员将将代替“") + description + QStringLiteral("”参加该比赛。"));
    // Unknown, too long, Cancel.
    for (const auto &answers : std::vector<std::vector<kz::ui::Reply>>{
             {yes(), typed("99999"), ok()}, {yes(), typed("12345678901"), ok()}, {yes(), cancel()}, {no()}}) {
        for (const auto &a : answers)
            script << a;
        w.Command3_Click();
    }
    EXPECT_EQ(snapshot(), before);

    // Athlete limit: the spare stands in 跳远, limit 1.
    db().exec("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37, KZ32) VALUES(?, ?, 1, 8, ?)", {meet, roundOf(jump), spare});
    db().exec("UPDATE DAKZ6 SET KZ102 = 1 WHERE KZ99 = ?", {meet});
    script.clear();
    script << yes() << typed(bibOf(spare)) << ok();
    w.Command3_Click();
    EXPECT_EQ(script.messages().last(), QStringLiteral("该运动员已参加1项比赛，达到每人限报上限，不能再参加其他比赛！"));
    // A limit of 0 is no limit.
    db().exec("UPDATE DAKZ6 SET KZ102 = 0 WHERE KZ99 = ?", {meet});
    script.clear();
    script << yes() << typed(bibOf(spare));
    w.Command3_Click();
    EXPECT_EQ(script.messages().size(), 1);
    EXPECT_FALSE(placeOf(round, men[0]));
    EXPECT_EQ(*placeOf(round, spare), at);
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? AND KZ84 = ?", {meet, sprint, spare})
                  .scalar()
                  .toInt(),
              1);
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? AND KZ84 = ?", {meet, sprint, men[0]})
                  .scalar()
                  .toInt(),
              0);
    EXPECT_EQ(rowsOf(roundOf(jump), men[0]), 1);  // his other events stay
    EXPECT_EQ(w.MSGrid1->textMatrix(row, 0), QString());
}

TEST_F(Corrections, ReplacingInAFinalAfterPreliminariesKeepsTheReplacedAthletesEntry)
{
    // The 100米 round made a final after preliminaries: whoever is replaced
    // there ran the preliminary and keeps his entry.
    const int round = roundOf(sprint);
    db().exec("UPDATE DAKZ1 SET KZ76 = 2 WHERE KZ72 = ? AND KZ71 = ?", {meet, round});
    const auto entries = [&](int athlete) {
        return int(db().query("SELECT COUNT(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? AND KZ84 = ?", {meet, sprint, athlete})
                       .scalar()
                       .toInt());
    };
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    int row = rowOf(w, men[0]);
    if (row < 0) {
        w.select(w.Combo4, 1);
        row = rowOf(w, men[0]);
    }
    ASSERT_GT(row, 0);
    const Place at = *placeOf(round, men[0]);
    tick(w, row);
    script << yes() << typed(bibOf(spare));
    w.Command3_Click();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(*placeOf(round, spare), at);
    EXPECT_FALSE(placeOf(round, men[0]));
    EXPECT_EQ(entries(men[0]), 1);
    EXPECT_EQ(entries(spare), 1);

    // A substitute who holds an entry already gains no second one.
    db().exec("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, men[1]});
    EXPECT_EQ(replaceAthlete(db(), meet, {round, 1, 0}, shownOf(spare), shownOf(men[1])), Replaced::Done);
    EXPECT_EQ(entries(men[1]), 1);
    EXPECT_EQ(entries(spare), 1);
    EXPECT_EQ(entries(men[0]), 1);
}

TEST_F(Corrections, ReplacingWalksTickedRowsAndRefusesResults)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    const int a = athleteAt(w, 1);
    db().exec("UPDATE DAKZ4 SET KZ33 = '弃权' WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, a});
    w.Combo4_Click();
    tick(w, 1);
    tick(w, 2);
    script << ok() << no();
    w.Command3_Click();
    EXPECT_EQ(script.messages().first(), QStringLiteral("不允许替换已经有成绩的运动员！"));
    EXPECT_EQ(script.messages().size(), 2);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Corrections, ReplacesAMemberOfAClassTeam)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, relayItem, 0);
    const int round = roundOf(relay);
    const int row = rowOf(w, men[0]) > 0 ? rowOf(w, men[0]) : rowOf(w, men[4]);
    ASSERT_GT(row, 0);
    const bool firstClass = rowOf(w, men[0]) == row;
    const int member = firstClass ? men[1] : men[5];
    const int stranger = firstClass ? men[5] : men[1];
    const QString cls = w.MSGrid1->textMatrix(row, 2);
    const Place at = *placeOf(round, member);
    tick(w, row);
    const QStringList before = snapshot();
    script << yes() << typed("99999") << ok() << typed(bibOf(stranger)) << ok() << typed("12345678901") << ok();
    w.Command3_Click();
    EXPECT_EQ(script.messages(), (QStringList{QStringLiteral("您真的要替换“") + cls + QStringLiteral("”里的参赛运动员吗？"),
                                              "未在该比赛中找到该运动员,请输入已在该比赛中的运动员号码！",
                                              "请输入" + cls + "的运动员的号码!", "号码太长！"}));
    EXPECT_EQ(snapshot(), before);

    // Within the class: a boy of the class (or in a mixed team, a girl).
    const int newcomer = firstClass ? spare : kz::test::addAthlete(meet, kz::test::gradeId("初一"), 2, 1, "初一2班男5");
    if (!firstClass)
        db().exec("UPDATE DAKZ15 SET KZ50 = '777' WHERE KZ53 = ? AND KZ57 = ?", {meet, newcomer});
    script.clear();
    script << yes() << typed(bibOf(member)) << typed(bibOf(newcomer));
    w.Command3_Click();
    EXPECT_EQ(script.log()[2].text.contains(bibOf(member) + ")”"), true);
    EXPECT_EQ(*placeOf(round, newcomer), at);
    EXPECT_FALSE(placeOf(round, member));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Corrections, ReplacingAComponentAthleteReachesEveryComponent)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, dashItem, 0);
    std::vector<int> rounds;
    for (const char *c : {"60米", "立定跳远", "掷垒球"})
        rounds.push_back(roundOf(kz::test::competitionId(meet, QString::fromUtf8(c), "初中", 1, "三项全能")));
    const int old = men[0];
    const int row = rowOf(w, old);
    ASSERT_GT(row, 0);
    // A result in another component blocks him.
    db().exec("UPDATE DAKZ4 SET KZ36 = 300 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, rounds[2], old});
    const QStringList before = snapshot();
    tick(w, row);
    script << yes() << typed(bibOf(spare)) << ok();
    w.Command3_Click();
    EXPECT_EQ(script.messages().last(), QStringLiteral("不允许替换在其他分项中已有成绩的运动员!"));
    EXPECT_EQ(snapshot(), before);

    db().exec("UPDATE DAKZ4 SET KZ36 = NULL WHERE KZ35 = ? AND KZ34 = ?", {meet, rounds[2]});
    script.clear();
    script << yes() << typed(bibOf(spare));
    w.Command3_Click();
    for (int r : rounds) {
        EXPECT_EQ(rowsOf(r, old), 0);
        EXPECT_EQ(rowsOf(r, spare), 1);
    }
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ84 = ?", {meet, spare}).scalar().toInt(), 3);
    EXPECT_EQ(rowsOf(roundOf(sprint), old), 1);
    EXPECT_EQ(script.pending(), 0u);
}

// The ticked athlete is replaced only as his row showed him: one deleted,
// deleted with his id given to a newcomer, or renamed elsewhere while the
// question was up is not; a box names him and the heat is shown as it is now.
TEST_F(Corrections, AReplacementTakesTheTickedAthleteOnlyAsHisRowShowedHim)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    // Boys of 初一(1) in the round, one for each case; the spare takes the last one's place.
    std::size_t next = 0;
    for (const ElsewhereCase &c : elsewhereCases) {
        SCOPED_TRACE(c.what);
        const int a = makeNewest(men[next++]);
        showHeatOf(w, round, a);
        const int row = rowOf(w, a);
        ASSERT_GT(row, 0);
        const Place at = *placeOf(round, a);
        const QString description = w.MSGrid1->textMatrix(row, 4) + "(" + w.MSGrid1->textMatrix(row, 3) + "号)";
        tick(w, row);
        QStringList changed;
        script.clear();
        script << after(yes(), [&] {
            happen(c.change, a);
            changed = snapshot();
        }) << typed(bibOf(spare));
        if (c.change != Elsewhere::Nothing)
            script << ok();
        w.Command3_Click();
        EXPECT_EQ(script.pending(), 0u);
        if (c.change == Elsewhere::Nothing) {
            EXPECT_EQ(script.messages().size(), 1);
            EXPECT_EQ(*placeOf(round, spare), at);
            EXPECT_FALSE(placeOf(round, a));
            continue;
        }
        EXPECT_EQ(snapshot(), changed);
        EXPECT_EQ(script.messages().last(), notAsShownBox("被替换的运动员“" + description + "”", c.change));
        EXPECT_FALSE(placeOf(round, spare));
        expectShownNow(w, c.change, a);
    }
}

// In a team event the member typed by bib is the one replaced only as he
// was read: renamed elsewhere while the new bib was asked for, he is not.
TEST_F(Corrections, AReplacedTeamMemberIsTheOneTypedAsHeWasRead)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, relayItem, 0);
    const int round = roundOf(relay);
    const int row = teamRow(w, QStringLiteral("初一(1)班"));
    ASSERT_GT(row, 0);
    const int member = men[2];  // of 初一(1), in its team
    const QString name = nameOf(member);
    tick(w, row);
    QStringList changed;
    script << yes() << typed(bibOf(member)) << after(typed(bibOf(spare)), [&] {
        happen(Elsewhere::Renamed, member);
        changed = snapshot();
    }) << ok();
    w.Command3_Click();
    EXPECT_EQ(snapshot(), changed);
    EXPECT_EQ(script.messages().last(),
              notAsShownBox("被替换的运动员“" + name + "(" + bibOf(member) + ")”", Elsewhere::Renamed));
    EXPECT_TRUE(placeOf(round, member));
    EXPECT_FALSE(placeOf(round, spare));
    EXPECT_EQ(script.pending(), 0u);
}

// The write itself checks both athletes as they were read, in its own
// transaction: the replaced one and the new one.
TEST_F(Corrections, AReplacementWritesOnlyWhileBothAthletesStandAsRead)
{
    const int round = roundOf(sprint);
    std::vector<int> substitutes;
    for (int i = 0; i < 3; ++i)
        substitutes.push_back(
            kz::test::addAthlete(meet, kz::test::gradeId("初一"), 1, 1, QStringLiteral("初一1班替补%1").arg(i)));
    struct Case {
        const char *what;
        bool changesOld;  // else the new athlete changes
        Elsewhere change;
        Replaced outcome;
    };
    const Case cases[] = {
        {"old deleted", true, Elsewhere::Deleted, Replaced::OldGone},
        {"old's id taken", true, Elsewhere::IdTaken, Replaced::OldChanged},
        {"old renamed", true, Elsewhere::Renamed, Replaced::OldChanged},
        {"new deleted", false, Elsewhere::Deleted, Replaced::NewGone},
        {"new's id taken", false, Elsewhere::IdTaken, Replaced::NewChanged},
        {"new renamed", false, Elsewhere::Renamed, Replaced::NewChanged},
        {"both unchanged", true, Elsewhere::Nothing, Replaced::Done},
    };
    std::size_t nextOld = 0, nextNew = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int old = men[nextOld], newcomer = nextNew < substitutes.size() ? substitutes[nextNew] : spare;
        if (c.changesOld) {
            old = makeNewest(old);
            ++nextOld;
        } else {
            newcomer = makeNewest(newcomer);
            ++nextNew;
        }
        const Shown oldRead = shownOf(old), newRead = shownOf(newcomer);
        happen(c.change, c.changesOld ? old : newcomer);
        const QStringList changed = snapshot();
        EXPECT_EQ(replaceAthlete(db(), meet, {round, 1, 0}, oldRead, newRead), c.outcome);
        if (c.outcome != Replaced::Done) {
            EXPECT_EQ(snapshot(), changed);
            continue;
        }
        EXPECT_FALSE(placeOf(round, old));
        EXPECT_TRUE(placeOf(round, newcomer));
    }
}

// --- redrawing --------------------------------------------------------------

TEST_F(Corrections, RedrawsFromATypedList)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    const int n = w.MSGrid1->rows() - 1;
    ASSERT_GE(n, 3);
    std::vector<int> ids;
    QStringList bibs;
    for (int r = 1; r <= n; ++r) {
        ids.push_back(athleteAt(w, r));
        bibs << w.MSGrid1->textMatrix(r, 3);
    }
    // Cancel, and the default accepted as it is, change nothing.
    const QStringList before = snapshot();
    script << cancel();
    w.Command4_Click();
    EXPECT_TRUE(script.log().back().text.startsWith(QStringLiteral("当前道次(顺序)排列:\n1：")));
    EXPECT_EQ(snapshot(), before);
    script << typed(orderDefault(currentOrder(db(), meet, round, 1, 1).labels));
    w.Command4_Click();
    EXPECT_EQ(snapshot(), before);

    // A wrong list, then reversed with an empty first lane.
    QStringList reversed{"0"};
    for (int i = n - 1; i >= 0; --i)
        reversed << bibs[i];
    script.clear();
    script << typed(bibs[0] + "," + bibs[0]) << ok() << ok() << typed(reversed.join("，") + ",,") ;
    w.Command4_Click();
    EXPECT_EQ(script.messages(), (QStringList{"同一个号码不能重复出现！", "请将输入本组比赛所有运动员号码进行排列！"}));
    EXPECT_EQ(script.log()[3].title, QStringLiteral("重排道次（顺序）"));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(placeOf(round, ids[std::size_t(i)])->lane, n + 1 - i);
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 3), bibs[n - 1]);
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 1), QStringLiteral("2"));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Corrections, RedrawRefusalsAndCancelKeepTheHeat)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, sprintItem, 0);
    const int round = roundOf(sprint);
    const int a = athleteAt(w, 1);
    // A mark and a row of an athlete that is gone: Yes, then Cancel keeps both.
    db().exec("UPDATE DAKZ4 SET KZ33 = '犯规' WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, a});
    db().exec("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37, KZ32) VALUES(?, ?, 1, 8, 9999)", {meet, round});
    w.Combo4_Click();
    const QStringList before = snapshot();
    script << yes() << cancel();
    w.Command4_Click();
    EXPECT_EQ(snapshot(), before);
    script << no();
    w.Command4_Click();
    EXPECT_EQ(snapshot(), before);

    // Lists that are refused stay in the box: another heat's bib, too many.
    choose(w, 1, sprintItem, 1);
    const QString stranger = w.MSGrid1->textMatrix(1, 3);
    w.select(w.Combo4, 0);
    QStringList bibs;
    for (int r = 1; r < w.MSGrid1->rows(); ++r)
        bibs << w.MSGrid1->textMatrix(r, 3);
    script.clear();
    script << yes() << typed(stranger) << ok() << ok() << typed(bibs.join(",") + ",0,0,0,0") << ok() << cancel();
    w.Command4_Click();
    EXPECT_EQ(script.messages(),
              (QStringList{"发现有运动员的违规弃权测试信息，重排道次将使这些信息丢失，是否继续？",
                           stranger + "号不是本组比赛的运动员！", "请将输入本组比赛所有运动员号码进行排列！",
                           "分配的个数超出了规定的分组或者分道数"}));
    EXPECT_EQ(snapshot(), before);

    // Confirmed: the gone athlete's row and the marks go with the new order.
    script.clear();
    script << yes() << typed(bibs.join(","));
    w.Command4_Click();
    EXPECT_TRUE(db().query("SELECT 1 FROM DAKZ4 WHERE KZ32 = 9999").empty());
    EXPECT_TRUE(db().query("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ33 IS NOT NULL", {meet, round}).empty());
    for (int i = 0; i < bibs.size(); ++i)
        EXPECT_EQ(w.MSGrid1->textMatrix(i + 1, 3), bibs[i]);

    // A result refuses the redraw and writes nothing.
    db().exec("UPDATE DAKZ4 SET KZ36 = 12000 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, a});
    const QStringList withResult = snapshot();
    script.clear();
    script << ok();
    w.Command4_Click();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("不允许重排已经有成绩的比赛组。")});
    EXPECT_EQ(snapshot(), withResult);

    // A stored lane beyond the heat size.
    db().exec("UPDATE DAKZ4 SET KZ36 = NULL WHERE KZ35 = ? AND KZ34 = ?", {meet, round});
    db().exec("UPDATE DAKZ16 SET KZ6 = '2道' WHERE KZ3 = ? AND KZ9 = ?", {meet, sprint});
    script.clear();
    script << ok();
    w.Command4_Click();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("发现错误,错误号:22334")});
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Corrections, ARedrawThatCannotPlaceEveryoneWritesNothing)
{
    const int round = roundOf(sprint);
    const auto now = currentOrder(db(), meet, round, 1, 1);
    ASSERT_EQ(now.state, OrderState::Ok);
    QStringList listed;
    for (const QString &l : now.labels)
        if (!l.isEmpty())
            listed << l;
    const QStringList before = snapshot();
    // A bib no row carries, and a list that leaves a runner out.
    EXPECT_EQ(redrawHeat(db(), meet, round, 1, 1, QStringList(listed) << "99999"), Redrawn::NoAthlete);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(redrawHeat(db(), meet, round, 1, 1, listed.mid(1)), Redrawn::Clash);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Corrections, RedrawsClassTeamsByLabel)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, relayItem, 0);
    const int round = roundOf(relay);
    ASSERT_EQ(w.MSGrid1->rows(), 3);
    const QString first = w.MSGrid1->textMatrix(1, 2), second = w.MSGrid1->textMatrix(2, 2);
    script << typed("初一(9)班," + second) << ok() << ok() << typed(second + ",0," + first);
    w.Command4_Click();
    EXPECT_EQ(script.messages(), (QStringList{"初一(9)班班不是本组参赛班级", "请将输入本组比赛所有运动员号码进行排列！"}));
    EXPECT_EQ(script.log()[0].text.contains(QStringLiteral("请按照你指定的顺序输入班级")), true);
    for (int i = 0; i < 4; ++i) {
        const int athlete = men[std::size_t(i)];
        const int lane = placeOf(round, athlete)->lane;
        EXPECT_TRUE(lane == 1 || lane == 3);
    }
    EXPECT_EQ(placeOf(round, men[0])->lane, placeOf(round, men[3])->lane);
    EXPECT_EQ(placeOf(round, men[4])->lane, placeOf(round, men[7])->lane);
    EXPECT_NE(placeOf(round, men[0])->lane, placeOf(round, men[4])->lane);
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 2), second);
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 1), QStringLiteral("3"));
}

}  // namespace
}  // namespace corrections_test
