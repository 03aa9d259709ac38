// Mode 1 of the meet browser: the meet list, the checks of an edit and their
// messages, and deleting a meet with every row of it.
#include "browser/meetlist.h"
#include "browser/view.h"
#include "browsermeet.h"
#include "core/meets.h"
#include "desktop/meet.h"
#include "fakewebserver.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "testenv.h"

#include <memory>

#include <gtest/gtest.h>

namespace meetlist_test {
namespace {

using kz::browser::MeetColumn;
using kz::ui::Answer;
using kz::ui::Script;

TEST(SessionText, Check)
{
    for (const char *good : {"8:00-11:00", "13:00-17:00", "0:0-23:59", "9:5-11:30"})
        EXPECT_TRUE(kz::browser::sdzhen(QString::fromUtf8(good))) << good;
    // The wizard's rule: a session ends after it starts.
    for (const char *bad : {"", "8:00-11", "8:00:00-11:00", "800-1100", "25:00-26:00", "8:00-11:00-12:00",
                            "8:60-9:00", "008:00-9:00", "a:00-9:00", "8:-9:00", "8:00-24:00", "17:00-8:00",
                            "9:00-9:00", "11:00-9:5"})
        EXPECT_FALSE(kz::browser::sdzhen(QString::fromUtf8(bad))) << bad;
}

class MeetList : public kz::test::BrowserMeet {
protected:
    // A second, older meet made by hand, and a closed one.
    void addMeet(int id, const QString &name, int closed = 0)
    {
        db().exec("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ24, KZ25, KZ26, KZ28) "
                  "VALUES(?, '某校', ?, ?, '1', '2025-05-01', '13:00-17:00', '8:00-11:00')",
                  {id, name, closed});
    }
    QString stored(int id, const char *column)
    {
        return db().query(QStringLiteral("SELECT %1 FROM DAKZ7 WHERE KZ20 = ?").arg(column), {id}).scalar().toText();
    }
};

TEST_F(MeetList, NewestFirstWithStateAndId)
{
    addMeet(meet + 5, "后来的运动会", 1);
    addMeet(0, "不算的运动会");
    const auto meets = kz::browser::listMeets(db());
    ASSERT_EQ(meets.size(), 2u);
    EXPECT_EQ(meets[0].name, "后来的运动会");
    EXPECT_TRUE(meets[0].closed);
    EXPECT_EQ(meets[1].id, meet);

    view w(kz::launch::BrowseMode::Meets, meet);
    EXPECT_EQ(w.windowTitle(), "查看、修改运动会");
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));
    EXPECT_FALSE(w.Frame3->isVisibleTo(&w));
    ASSERT_EQ(w.MSFlexGrid1->rows(), 4);
    EXPECT_EQ(w.MSFlexGrid1->rowHeight(1), 0);
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(2, 7), "已结束");
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(3, 7), "进行中");
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(3, 8), QString::number(meet));
    EXPECT_EQ(w.MSFlexGrid1->colWidth(8), 0);
    w.MSFlexGrid1->setTicked(3, true);
    kz::test::shoot(w, "view-meets.png");
}

TEST_F(MeetList, EditChecksAndTheirMessages)
{
    addMeet(meet + 1, "秋季运动会");
    struct Case {
        MeetColumn column;
        const char *typed;
        kz::browser::EditOutcome::Kind kind;
        const char *message;  // when refused
        const char *stored;   // when saved
    };
    using K = kz::browser::EditOutcome::Kind;
    const Case cases[] = {
        {MeetColumn::Name, "秋季运动会", K::Refused, "该名称的运动会已存在，请换其他的名称。", ""},
        {MeetColumn::Name, "秋季运動会", K::Saved, "", "秋季运動会"},
        {MeetColumn::Name, "", K::Ignored, "", ""},
        {MeetColumn::Name, "   ", K::Ignored, "", ""},
        {MeetColumn::StartDate, "2008-8-18", K::Saved, "", "2008-08-18"},
        {MeetColumn::StartDate, "10-12-2026", K::Saved, "", "2026-10-12"},
        {MeetColumn::StartDate, "2008-2-30", K::Refused, "请输入正确的日期，格式为：2008-8-18", ""},
        {MeetColumn::StartDate, "明天", K::Refused, "请输入正确的日期，格式为：2008-8-18", ""},
        {MeetColumn::Days, "1.5", K::Saved, "", "1.5"},
        {MeetColumn::Days, "0.5", K::Saved, "", "0.5"},
        {MeetColumn::Days, "0", K::Refused, "请输入一个数字，表示运动会进行的天数。", ""},
        {MeetColumn::Days, "-2", K::Refused, "请输入一个数字，表示运动会进行的天数。", ""},
        {MeetColumn::Days, "两天", K::Refused, "请输入一个数字，表示运动会进行的天数。", ""},
        {MeetColumn::Morning, "8：00 － 11：30", K::Saved, "", "8:00-11:30"},
        {MeetColumn::Afternoon, "13:00-17", K::Refused, "请输入一个正确的比赛时段，格式如：8:00-11:00", ""},
        // A session that ends before it starts is refused here as in the wizard.
        {MeetColumn::Afternoon, "17:00-13:00", K::Refused, "请输入一个正确的比赛时段，格式如：8:00-11:00", ""},
        {MeetColumn::Organiser, "", K::Ignored, "", ""},
        {MeetColumn::Organiser, "第一 中学", K::Saved, "", "第一中学"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto out = kz::browser::editMeet(db(), meet, c.column, QStringLiteral("旧值"), QString::fromUtf8(c.typed));
        EXPECT_EQ(out.kind, c.kind);
        if (c.kind == K::Refused) {
            EXPECT_EQ(out.message, QString::fromUtf8(c.message));
        } else if (c.kind == K::Saved) {
            EXPECT_EQ(out.stored, QString::fromUtf8(c.stored));
        }
    }
    // Its own name, also with blanks: nothing; another case of a used name is
    // the same name.
    db().exec("UPDATE DAKZ7 SET KZ22 = 'SpringMeet' WHERE KZ20 = ?", {meet});
    EXPECT_EQ(kz::browser::editMeet(db(), meet, MeetColumn::Name, "SpringMeet", "SpringMeet").kind, K::Unchanged);
    EXPECT_EQ(kz::browser::editMeet(db(), meet, MeetColumn::Name, "SpringMeet", " Spring Meet ").kind, K::Unchanged);
    EXPECT_EQ(kz::browser::editMeet(db(), meet, MeetColumn::Name, "SpringMeet", "springmeet").message,
              "该名称的运动会已存在，请换其他的名称。");
    EXPECT_EQ(stored(meet, "KZ22"), "SpringMeet");
    // By id: a meet gone meanwhile writes nothing.
    EXPECT_EQ(kz::browser::editMeet(db(), 99, MeetColumn::Days, "2", "3").message, "错误号：993");
}

TEST_F(MeetList, DoubleClickEditsTheTickedMeetByIdAndReloadsTheCurrentMeet)
{
    addMeet(meet + 1, "新运动会");
    Module1::loadydh();  // the newer one is current
    ASSERT_EQ(Module1::ydhid, meet + 1);
    int loads = 0;
    QObject listener;  // disconnects when the test ends
    QObject::connect(&Module1::meetNotifier(), &Module1::MeetNotifier::loaded, &listener, [&loads] { ++loads; });

    view w(kz::launch::BrowseMode::Meets, 0);
    auto *g = w.MSFlexGrid1;
    Script s;
    g->setRow(2);
    g->setCol(1);
    s << kz::ui::reply(Answer::Ok);
    w.MSFlexGrid1_DblClick();
    EXPECT_EQ(s.messages(), QStringList{"要修改该运动会的内容，请先在第一列勾选这个运动会。"});

    g->setTicked(2, true);
    g->setCol(6);
    s << kz::ui::input("新主办单位");
    w.MSFlexGrid1_DblClick();
    ASSERT_EQ(s.log().back().kind, kz::ui::Shown::Kind::Input);
    EXPECT_EQ(s.log().back().text, "请输入新的主办单位。");
    EXPECT_EQ(s.log().back().title, "修改运动会");
    EXPECT_EQ(stored(meet + 1, "KZ21"), "新主办单位");
    EXPECT_EQ(stored(meet, "KZ21"), "实验中学");
    EXPECT_EQ(g->textMatrix(2, 6), "新主办单位");
    EXPECT_EQ(Module1::ydhzbdw, "新主办单位");
    EXPECT_EQ(loads, 1);

    // The older meet is not current: no reload.
    g->setTicked(3, true);
    g->setRow(3);
    g->setCol(3);
    s << kz::ui::input("3") << kz::ui::inputCancel();
    w.MSFlexGrid1_DblClick();
    EXPECT_EQ(stored(meet, "KZ24"), "3");
    EXPECT_EQ(loads, 1);
    w.MSFlexGrid1_DblClick();  // cancelled
    EXPECT_EQ(s.pending(), 0u);

    // Column 7 and 8 are not edited.
    g->setCol(7);
    w.MSFlexGrid1_DblClick();
    EXPECT_EQ(s.pending(), 0u);
}

TEST_F(MeetList, AnEditGoesToTheMeetOfItsRowByIdNotByName)
{
    // Names that the data file once took as different (letter case).
    db().exec("UPDATE DAKZ7 SET KZ22 = 'Spring' WHERE KZ20 = ?", {meet});
    addMeet(meet + 1, "spring");
    view w(kz::launch::BrowseMode::Meets, 0);
    auto *g = w.MSFlexGrid1;
    ASSERT_EQ(g->textMatrix(2, 1), "spring");
    g->setTicked(2, true);
    g->setRow(2);
    g->setCol(3);
    Script s;
    s << kz::ui::input("3");
    w.MSFlexGrid1_DblClick();
    EXPECT_EQ(stored(meet + 1, "KZ24"), "3");
    EXPECT_EQ(stored(meet, "KZ24"), "2");
}

TEST_F(MeetList, AClosedMeetIsNotEdited)
{
    addMeet(meet + 1, "已结束的运动会", 1);
    view w(kz::launch::BrowseMode::Meets, 0);
    auto *g = w.MSFlexGrid1;
    g->setTicked(2, true);
    g->setRow(2);
    g->setCol(1);
    Script s;
    s << kz::ui::reply(Answer::Ok);
    w.MSFlexGrid1_DblClick();
    EXPECT_EQ(s.messages(), QStringList{kz::meets::closedMeetText()});
    EXPECT_EQ(stored(meet + 1, "KZ22"), "已结束的运动会");
    EXPECT_EQ(kz::browser::editMeet(db(), meet + 1, MeetColumn::Days, "1", "2").kind,
              kz::browser::EditOutcome::Kind::Closed);
    // Only a meet that is there and closed is read-only; a missing one gets
    // the edit's own "not found" answer instead.
    const std::pair<int, bool> readOnly[] = {{meet + 1, true}, {meet, false}, {meet + 9, false}};
    for (const auto &[id, expected] : readOnly)
        EXPECT_EQ(kz::browser::meetReadOnly(db(), id), expected) << id;
}

// Every table with a meet column, and the column.
const std::pair<const char *, const char *> meetTables[] = {
    {"DAKZ7", "KZ20"}, {"DAKZ1", "KZ72"},  {"DAKZ2", "KZ44"},  {"DAKZ3", "KZ83"},  {"DAKZ4", "KZ35"},   {"DAKZ5", "KZ118"},
    {"DAKZ6", "KZ99"}, {"DAKZ15", "KZ53"}, {"DAKZ16", "KZ3"},  {"DAKZ19", "KZ125"}, {"DAKZ20", "KZ3"}};

TEST_F(MeetList, DeletingLeavesNoRowOfTheMeetInAnyTable)
{
    // Rows of the meet in every table, and a second meet that must keep its own.
    const int a = kz::test::addAthlete(meet, chuyi, 1, 1, "甲", "001");
    kz::test::enter(meet, a, comp("跳远"));
    heatRow(round(comp("跳远")), a, 1, 1, 1, 700);
    combinedResult(a, 1, 800);
    db().exec("INSERT INTO DAKZ12(KZ58, KZ59) VALUES('测试运动会', '跳远')");
    kz::test::MeetSetup other;
    other.name = "另一场运动会";
    other.events = {"跳远"};
    other.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 1}})};
    const int second = kz::test::createMeet(other);
    auto count = [this](const char *table, const char *column, int id) {
        return db().query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column), {id}).scalar().toInt();
    };
    for (const auto &[table, column] : meetTables)
        ASSERT_GT(count(table, column, meet), 0) << table;
    const auto before = [&] {
        std::vector<qint64> n;
        for (const auto &[table, column] : meetTables)
            n.push_back(count(table, column, second));
        return n;
    }();

    ASSERT_TRUE(kz::browser::deleteMeet(db(), meet));
    for (const auto &[table, column] : meetTables)
        EXPECT_EQ(count(table, column, meet), 0) << table;
    std::vector<qint64> after;
    for (const auto &[table, column] : meetTables)
        after.push_back(count(table, column, second));
    EXPECT_EQ(after, before);
    // School records name the meet only by text: they stay.
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ12 WHERE KZ58 = '测试运动会'").scalar().toInt(), 1);
    EXPECT_FALSE(kz::browser::deleteMeet(db(), meet));
}

TEST_F(MeetList, DeleteAsksWithNoAsDefaultStopsTheServerAndReloads)
{
    addMeet(meet + 1, "中间运动会");
    addMeet(meet + 2, "最新运动会");
    Module1::loadydh();
    ASSERT_EQ(Module1::ydhid, meet + 2);
    view w(kz::launch::BrowseMode::Meets, 0);
    auto *g = w.MSFlexGrid1;
    Script s;
    s << kz::ui::reply(Answer::Ok);
    w.Command1_Click();
    EXPECT_EQ(s.messages(), QStringList{"您未勾选任何运动会！"});

    // This folder's web server, serving the newest meet, listens; deleting
    // that meet tells it to quit first.
    auto server = std::make_unique<kz::test::FakeWebServer>(kz::ipc::webServerName(), Module1::apppath);
    ASSERT_TRUE(server->listening());
    QList<int> waits;
    kz::ipc::ScopedWait noWait([&](int ms) { waits << ms; });

    s.clear();
    g->setTicked(2, true);
    g->setTicked(4, true);
    s << kz::ui::reply(Answer::Yes) << kz::ui::reply(Answer::No);
    w.Command1_Click();
    EXPECT_EQ(s.messages(), QStringList({"真的要删除最新运动会吗?", "真的要删除测试运动会吗?"}));
    // Enter answers No: a meet is not deleted by a key pressed too soon.
    for (std::size_t i = s.log().size() - 2; i < s.log().size(); ++i)
        EXPECT_EQ(s.log()[i].defaultButton, Answer::No);
    EXPECT_EQ(server->lines(), QStringList({"folder\n", "1146\n"}));
    EXPECT_EQ(waits, QList<int>{kz::ipc::webServerSettleMs});
    EXPECT_TRUE(db().query("SELECT 1 FROM DAKZ7 WHERE KZ20 = ?", {meet + 2}).empty());
    EXPECT_EQ(Module1::ydhid, meet + 1);
    ASSERT_EQ(g->rows(), 4);
    EXPECT_FALSE(g->isTicked(3));

    // Deleting an older meet asks no server anything and keeps the current meet.
    server = std::make_unique<kz::test::FakeWebServer>(kz::ipc::webServerName(), Module1::apppath);
    ASSERT_TRUE(server->listening());
    g->setTicked(3, true);
    s << kz::ui::reply(Answer::Yes);
    w.Command1_Click();
    EXPECT_TRUE(server->lines().isEmpty());
    EXPECT_EQ(Module1::ydhid, meet + 1);
    EXPECT_EQ(g->rows(), 3);
}

// Another program folder's server serves its own data file: deleting this
// folder's newest meet only asks whose it is, and it serves on, unwaited for.
TEST_F(MeetList, DeletingTheNewestMeetLeavesAnotherFoldersServerRunning)
{
    addMeet(meet + 1, "最新运动会");
    Module1::loadydh();
    const QString other = kz::test::freshDir("otherprogram");
    kz::test::FakeWebServer server(kz::ipc::webServerName(), other);
    ASSERT_TRUE(server.listening());
    QList<int> waits;
    kz::ipc::ScopedWait noWait([&](int ms) { waits << ms; });
    view w(kz::launch::BrowseMode::Meets, 0);
    Script s;
    w.MSFlexGrid1->setTicked(2, true);
    s << kz::ui::reply(Answer::Yes);
    w.Command1_Click();
    EXPECT_EQ(s.messages(), QStringList{"真的要删除最新运动会吗?"});
    EXPECT_TRUE(db().query("SELECT 1 FROM DAKZ7 WHERE KZ20 = ?", {meet + 1}).empty());
    EXPECT_EQ(Module1::ydhid, meet);
    EXPECT_EQ(server.lines(), QStringList{"folder\n"});
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(kz::ipc::findWebServer(other).kind, kz::ipc::FoundServer::Own);  // still serving
}

}  // namespace
}  // namespace meetlist_test
