// The competition window on a meet with drawn heats: choosing, typing results
// row after row, status marks, team rows, records, the closed meet.
#include "competition/cjinput.h"
#include "core/combinedpoints.h"
#include "competition/heatgrid.h"
#include "competition/results.h"
#include "core/entrants.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "core/task.h"
#include "competitionmeet.h"
#include "holdarrow.h"
#include "platform/ipc/signals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "ranking/plugin.h"
#include "schedule/draw.h"
#include "schedule/lists.h"
#include "schedule/placing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGroupBox>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace cjinput_test {
namespace {

using kz::ui::Script;

kz::ui::Reply ok() { return kz::ui::reply(kz::ui::Answer::Ok); }

// The ranking's launcher entry for one test, emptied again after it.
struct ScopedRanking {
    explicit ScopedRanking(std::function<kz::launch::RankReply(QWidget *, int, bool)> entry)
    {
        kz::launch::launchers().rankRound = std::move(entry);
    }
    ~ScopedRanking() { kz::launch::launchers().rankRound = {}; }
};

// A ranking entry that only counts how often result entry asks for it.
struct CountedRanking {
    int calls = 0;
    ScopedRanking entry{[this](QWidget *, int, bool) {
        ++calls;
        return kz::launch::RankReply{};
    }};
};

class CompetitionWindow : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        const auto m = kz::test::buildCompetitionMeet(2, 3, [this](kz::test::CompetitionMeet &c) {
            for (int i = 0; i < 4; ++i)
                kz::test::enter(c.meet, c.men[std::size_t(i)], c.dash);
            // The school record of the men's 100米: 12.50 秒.
            db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ122)"
                      " VALUES('往届运动会', '100米', '决赛', '初二', 1, 12050, '秒', '张三', '001', '2020-05-01',"
                      " '初二(1)班', '初中')");
        });
        meet = m.meet;
        sprint = m.sprint;
        relay = m.relay;
        dash = m.dash;
        jump = m.jump;
        men = m.men;
    }

    int roundOf(int competition)
    {
        return int(db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, competition}).scalar().toInt());
    }
    static int itemOf(cjinput &w, const QString &text)
    {
        for (int i = 0; i < w.Combo3->count(); ++i)
            if (w.Combo3->itemText(i) == text)
                return i;
        ADD_FAILURE() << "no item " << text.toStdString();
        return -1;
    }
    struct RowValues {
        kz::db::Value result, flag, points, place, mark;
    };
    RowValues stored(int round, int athlete)
    {
        const auto r = db().query("SELECT KZ36, KZ38, KZ29, KZ31, KZ33 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?",
                                  {meet, round, athlete});
        EXPECT_EQ(r.size(), 1u);
        return {r[0]["KZ36"], r[0]["KZ38"], r[0]["KZ29"], r[0]["KZ31"], r[0]["KZ33"]};
    }
    static int athleteAt(cjinput &w, int row) { return w.MSGrid1->textMatrix(row, 11).toInt(); }
    static void enter(cjinput &w)
    {
        int key = 13;
        w.Text1_KeyPress(key);
        EXPECT_EQ(key, 0);
    }
    void choose(cjinput &w, int category, const QString &item)
    {
        w.select(w.Combo2, category);
        w.select(w.Combo3, itemOf(w, item));
    }
    // Every row of the chosen 100米's two heats typed in turn with Enter:
    // seconds and the hundredths counting up from first.
    static void typeEveryRow(cjinput &w, int seconds, int first)
    {
        int typed = 0;
        for (int heat : {0, 1}) {
            w.select(w.Combo4, heat);
            for (int r = 1; r < w.MSGrid1->rows(); ++r) {
                w.MSGrid1_Click(r, 5);
                w.Text1->setText(QString("%1.%2").arg(seconds).arg(first + typed++));
                enter(w);
            }
        }
    }
    // The window loaded, on screen and active, the men's 100米 chosen: false
    // when it never became active.
    bool activeOnTheSprint(cjinput &w)
    {
        w.Form_Load();
        w.show();
        w.activateWindow();
        const bool active = QTest::qWaitForWindowActive(&w);
        choose(w, 1, "初中 男子 100米 决赛");
        return active;
    }

    int meet = 0, sprint = 0, relay = 0, dash = 0, jump = 0;
    std::vector<int> men;
};

TEST_F(CompetitionWindow, OpensWithHeatsListedNoneChosen)
{
    Script script;
    cjinput w;
    w.Form_Load();
    EXPECT_EQ(script.messages(), QStringList{});
    EXPECT_EQ(w.Combo1->count(), 4);  // two days
    EXPECT_EQ(w.Combo1->itemText(0), QStringLiteral("10月11日上午"));
    EXPECT_EQ(w.Combo2->count(), 3);
    EXPECT_EQ(w.Combo2->itemText(2), QStringLiteral("全能"));
    ASSERT_GT(w.Combo3->count(), 0);
    EXPECT_EQ(w.Combo3->itemText(0), QStringLiteral("初中 男子 跳远 决赛"));
    EXPECT_GT(w.Combo4->count(), 0);
    EXPECT_EQ(w.Combo4->currentIndex(), -1);
    EXPECT_EQ(w.MSGrid1->rows(), 1);
    EXPECT_EQ(w.MSGrid1->cols(), 12);
    EXPECT_EQ(w.MSGrid1->textMatrix(0, 1), QStringLiteral("序号"));
    EXPECT_TRUE(w.jiuxu);
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_EQ(w.Label6->text(), QStringLiteral("1份"));
}

TEST_F(CompetitionWindow, TheCopiesSpinnersErrorBoxComesOncePerClickOnTheHeldArrow)
{
    cjinput w;
    w.Form_Load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The data file refuses the write: the step's error is shown in a box.
    db().exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON DAKZ9 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    Script script;
    script.onUnexpected = [](const kz::ui::Shown &) {};
    const QString before = w.Label6->text();
    kz::test::holdArrow(w.VScroll1, kz::test::Arrow::Up);
    EXPECT_EQ(script.log().size(), 1u);
    // Nothing was saved, and the label says so.
    EXPECT_EQ(w.Label6->text(), before);
    db().exec("DROP TRIGGER refuse");
    // The spinner answers the next click with one step, saved.
    kz::test::holdArrow(w.VScroll1, kz::test::Arrow::Up, 50);
    EXPECT_EQ(script.log().size(), 1u);
    EXPECT_EQ(w.Label6->text(), QString::number(before.left(1).toInt() + 1) + QStringLiteral("份"));
    EXPECT_EQ(db().query("SELECT KZ18 FROM DAKZ9 WHERE KZ0 = 3").scalar().toInt(), before.left(1).toInt() + 1);
}

TEST_F(CompetitionWindow, ChoosersListRoundsHeatsAndTheRecord)
{
    Script script;
    cjinput w;
    w.Form_Load();
    w.select(w.Combo2, 1);  // 径赛
    QStringList items;
    for (int i = 0; i < w.Combo3->count(); ++i)
        items << w.Combo3->itemText(i);
    EXPECT_TRUE(items.contains(QStringLiteral("初中 男子 100米 决赛")));
    EXPECT_TRUE(items.contains(QStringLiteral("初中 男子 60米[三项全能] 决赛")));
    EXPECT_TRUE(items.contains(QStringLiteral("初中 男子 4×100米接力 决赛")));

    w.select(w.Combo3, itemOf(w, "初中 男子 100米 决赛"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("校:12.50秒"));
    EXPECT_EQ(w.Label2->toolTip(), QStringLiteral("该比赛记录由初二初二(1)班的张三于2020-05-01在往届运动会100米男子组决赛中创造！"));
    EXPECT_EQ(w.jiluxx[6], QStringLiteral("12050"));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("录取名次："));
    EXPECT_EQ(w.MSGrid1->textMatrix(0, 1), QStringLiteral("道次"));
    EXPECT_EQ(w.MSGrid1->textMatrix(0, 9), QStringLiteral("得 分"));
    // Twelve runners in two heats of six; the first heat is shown in lane order.
    EXPECT_EQ(w.Combo4->count(), 2);
    EXPECT_EQ(w.Combo4->itemText(1), QStringLiteral("第2组/共2组"));
    EXPECT_EQ(w.Combo4->currentIndex(), 0);
    ASSERT_EQ(w.MSGrid1->rows(), 7);
    for (int r = 2; r < w.MSGrid1->rows(); ++r)
        EXPECT_LT(w.MSGrid1->textMatrix(r - 1, 1).toInt(), w.MSGrid1->textMatrix(r, 1).toInt());
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 6), QStringLiteral("秒"));
    EXPECT_FALSE(w.MSGrid1->textMatrix(1, 3).isEmpty());

    // The second heat holds the other six athletes.
    const QString firstOfHeat1 = w.MSGrid1->textMatrix(1, 11);
    w.select(w.Combo4, 1);
    ASSERT_EQ(w.MSGrid1->rows(), 7);
    for (int r = 1; r < 7; ++r)
        EXPECT_NE(w.MSGrid1->textMatrix(r, 11), firstOfHeat1);

    // A component shows its points header; 全能 lists the one pseudo-heat.
    w.select(w.Combo3, itemOf(w, "初中 男子 60米[三项全能] 决赛"));
    EXPECT_EQ(w.MSGrid1->textMatrix(0, 9), QStringLiteral("项计分"));
    w.select(w.Combo2, 2);
    EXPECT_EQ(w.Combo3->itemText(0), QStringLiteral("初中 男子 三项全能 决赛"));
    EXPECT_EQ(w.Combo4->count(), 1);
    EXPECT_EQ(w.Combo4->itemText(0), QStringLiteral("第1组"));
    EXPECT_EQ(w.MSGrid1->textMatrix(0, 9), QStringLiteral("得 分"));
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_FALSE(w.Command9->isEnabled());
    // Back to a session: 田赛 and the buttons again.
    w.select(w.Combo1, 1);
    EXPECT_EQ(w.Combo2->currentIndex(), 0);
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_EQ(w.Combo3->count(), 0);  // nothing was placed in the afternoon
    EXPECT_EQ(w.Label2->text(), QStringLiteral("校:--.--.--"));
    EXPECT_EQ(w.Label4->text(), QString());
    EXPECT_EQ(w.MSGrid1->rows(), 1);
    EXPECT_EQ(script.messages(), QStringList{});
}

TEST_F(CompetitionWindow, AMixedTeamShowsItsRecordWhateverSexHoldsIt)
{
    // The relay made a mixed-team event; its records are stored under their
    // holders' sex and the best of any sex is shown and compared.
    db().exec("UPDATE DAKZ8 SET KZ87 = 3 WHERE KZ88 = '4×100米接力'");
    for (const auto &[sex, value] : {std::pair{1, 52000}, std::pair{2, 50012}})
        db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ67, KZ68, KZ122)"
                  " VALUES('往届运动会', '4×100米接力', '决赛', '初二', ?, ?, '秒', '李四', '2021-05-01', '(1)班', '初中')",
                  {sex, value});
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, "初中 男女混合 4×100米接力 决赛");
    EXPECT_EQ(w.jiluxx[6], QStringLiteral("50012"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("校:50.12秒"));
    EXPECT_EQ(w.Label2->toolTip(), QStringLiteral("该比赛记录由初二(1)班的李四于2021-05-01在往届运动会4×100米接力决赛中创造！"));
    // A result equal to it is marked as such.
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("50.12");
    enter(w);
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 8), QStringLiteral("平记录"));
    EXPECT_EQ(script.messages(), QStringList{});
}

// A record an older file's records road stored with a third digit below the
// second ("12.480秒" as 12480, shown so) is the record as meant, 12.48 s:
// it stands before the 12.50 beside it, and a typed 12.49 (12049) neither
// breaks it nor gets the bonus.
TEST_F(CompetitionWindow, ARecordWithAThirdDigitIsMeasuredAsMeant)
{
    db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ122)"
              " VALUES('更早的运动会', '100米', '决赛', '初一', 1, 12480, '秒', '王五', '007', '2015-05-01',"
              " '初一(2)班', '初中')");
    Script script;
    cjinput w;
    CountedRanking checks;
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    EXPECT_EQ(w.Label2->text(), QStringLiteral("校:12.480秒"));
    EXPECT_EQ(w.jiluxx[6], QStringLiteral("12480"));
    const int round = roundOf(sprint);
    const struct {
        const char *typed;
        qint64 flag, points;  // points in hundredths: the group's bonus, 2 equalled, 3 broken
        const char *mark;
    } rows[] = {
        {"12.49", 0, 0, ""}, {"12.48", 1, 200, "平记录"}, {"12.47", 2, 300, "破记录"}, {"12.55", 0, 0, ""},
    };
    w.MSGrid1_Click(1, 5);
    for (int r = 1; r <= 4; ++r) {
        const auto &c = rows[r - 1];
        w.Text1->setText(QString::fromUtf8(c.typed));
        enter(w);
        const auto s = stored(round, athleteAt(w, r));
        EXPECT_EQ(s.flag.toInt(), c.flag) << c.typed;
        EXPECT_EQ(s.points.toInt(), c.points) << c.typed;
        EXPECT_EQ(w.MSGrid1->textMatrix(r, 8), QString::fromUtf8(c.mark)) << c.typed;
    }
    EXPECT_EQ(script.messages(), QStringList{});
}

// With such a record the only one, a whole round slower than it is typed and
// ranked: no result is marked, no bonus given, and the ranking writes no
// record of this meet.
TEST_F(CompetitionWindow, NoRoundSlowerThanARecordWithAThirdDigitSetsARecord)
{
    db().exec("UPDATE DAKZ12 SET KZ63 = 12480 WHERE KZ59 = '100米'");
    Script script;
    script.onUnexpected = [](const kz::ui::Shown &) {};  // boxes are logged, answered with their default
    cjinput w;
    kz::ranking::plugIn();
    const ScopedRanking wired(kz::launch::launchers().rankRound);
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    EXPECT_EQ(w.Label2->text(), QStringLiteral("校:12.480秒"));
    const int round = roundOf(sprint);
    typeEveryRow(w, 12, 49);
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("当前竞赛已完成,按确定")});
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ38 IS NOT NULL", {meet, round})
                  .scalar()
                  .toInt(),
              0);
    // The winner's points are his place's alone, 9 of the 8分制's list, without
    // the group's bonus of 3 for a broken record.
    const auto winner = db().query("SELECT KZ31, KZ29 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ36 = 12049",
                                   {meet, round});
    ASSERT_EQ(winner.size(), 1u);
    EXPECT_EQ(winner[0]["KZ31"].toInt(), 1);
    EXPECT_EQ(winner[0]["KZ29"].toInt(), 900);
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ12").scalar().toInt(), 1);
    EXPECT_EQ(db().query("SELECT KZ63 FROM DAKZ12").scalar().toInt(), 12480);
}

TEST_F(CompetitionWindow, TypingRowAfterRowWithEnterUpAndDown)
{
    Script script;
    cjinput w;
    CountedRanking checks;
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    const int round = roundOf(sprint);
    ASSERT_EQ(w.MSGrid1->rows(), 7);

    // Row 1 equals the record, row 2 breaks it: flag and group bonus.
    w.MSGrid1_Click(1, 5);
    EXPECT_FALSE(w.Text1->isHidden());
    EXPECT_EQ(w.dqhang, 1);
    w.Text1->setText("12.50");
    enter(w);
    EXPECT_EQ(w.dqhang, 2);
    w.Text1->setText("12.49");
    enter(w);
    auto s1 = stored(round, athleteAt(w, 1));
    EXPECT_EQ(s1.result.toInt(), 12050);
    EXPECT_EQ(s1.flag.toInt(), 1);
    EXPECT_EQ(s1.points.toInt(), 200);
    auto s2 = stored(round, athleteAt(w, 2));
    EXPECT_EQ(s2.result.toInt(), 12049);
    EXPECT_EQ(s2.flag.toInt(), 2);
    EXPECT_EQ(s2.points.toInt(), 300);
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 8), QStringLiteral("平记录"));
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 8), QStringLiteral("破记录"));
    EXPECT_EQ(checks.calls, 2);

    // Row 3: a one-digit hundredths part is refused with both readings; no
    // store, no completion check, the box stays on its row.
    script << ok();
    w.Text1->setText("12.5");
    enter(w);
    EXPECT_EQ(script.messages().back(), QStringLiteral("不正确的数据，请按“12.05”或者“12.50”这样的格式，重新输入成绩!"));
    EXPECT_TRUE(stored(round, athleteAt(w, 3)).result.isNull());
    EXPECT_EQ(w.MSGrid1->textMatrix(3, 5), QString());
    EXPECT_EQ(checks.calls, 2);
    EXPECT_EQ(w.dqhang, 3);

    // Down without a change stores nothing and moves down, Up likewise moves
    // up; a pasted "，" is turned into "." and Down stores like Enter.
    w.Text1->setText(QString());
    w.Text1_KeyUp(40);
    EXPECT_EQ(w.dqhang, 4);
    w.Text1_KeyUp(38);
    EXPECT_EQ(w.dqhang, 3);
    EXPECT_EQ(checks.calls, 2);
    w.Text1->setText("12，51");
    w.Text1_KeyUp(40);
    auto s3 = stored(round, athleteAt(w, 3));
    EXPECT_EQ(s3.result.toInt(), 12051);
    EXPECT_TRUE(s3.flag.isNull());
    EXPECT_EQ(w.MSGrid1->textMatrix(3, 5), QStringLiteral("12.51"));
    EXPECT_EQ(w.dqhang, 4);
    EXPECT_EQ(checks.calls, 3);

    // Enter without a change moves on without a store.
    enter(w);
    EXPECT_EQ(w.dqhang, 5);
    EXPECT_EQ(checks.calls, 3);

    // Clearing a result: value 0 empties result, flag, points and place.
    db().exec("UPDATE DAKZ4 SET KZ31 = 4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, athleteAt(w, 1)});
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("");
    enter(w);
    s1 = stored(round, athleteAt(w, 1));
    EXPECT_TRUE(s1.result.isNull());
    EXPECT_TRUE(s1.flag.isNull());
    EXPECT_TRUE(s1.points.isNull());
    EXPECT_TRUE(s1.place.isNull());
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 8), QString());

    // The last row: Enter stores and hides the box.
    w.MSGrid1_Click(6, 5);
    w.Text1->setText("13.00");
    enter(w);
    EXPECT_TRUE(w.Text1->isHidden());
    EXPECT_EQ(stored(round, athleteAt(w, 6)).result.toInt(), 13000);
    // Row 1 and Up: stores and hides.
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("14");
    w.Text1_KeyUp(38);
    EXPECT_TRUE(w.Text1->isHidden());
    EXPECT_EQ(stored(round, athleteAt(w, 1)).result.toInt(), 14000);

    // A status mark: preselected from the cell, stored on the user's choice,
    // clears place and points and keeps the result; the grid is refilled.
    db().exec("UPDATE DAKZ4 SET KZ31 = 2, KZ29 = 500 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?",
              {meet, round, athleteAt(w, 3)});
    const int third = athleteAt(w, 3);
    w.MSGrid1_Click(3, 10);
    EXPECT_FALSE(w.Combo5->isHidden());
    EXPECT_EQ(w.Combo5->currentIndex(), 0);
    EXPECT_TRUE(stored(round, third).mark.isNull());  // opening stores nothing
    w.Combo5->setCurrentIndex(2);
    w.Combo5_Click();
    auto marked = stored(round, third);
    EXPECT_EQ(marked.mark.toText(), QStringLiteral("弃权"));
    EXPECT_EQ(marked.result.toInt(), 12051);
    EXPECT_TRUE(marked.place.isNull());
    EXPECT_TRUE(marked.points.isNull());
    EXPECT_TRUE(w.Combo5->isHidden());
    EXPECT_EQ(w.MSGrid1->textMatrix(3, 10), QStringLiteral("弃权"));
    // "无" clears only the mark.
    db().exec("UPDATE DAKZ4 SET KZ31 = 3 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, third});
    w.MSGrid1_Click(3, 10);
    EXPECT_EQ(w.Combo5->currentIndex(), 2);
    w.Combo5->setCurrentIndex(0);
    w.Combo5_Click();
    marked = stored(round, third);
    EXPECT_TRUE(marked.mark.isNull());
    EXPECT_EQ(marked.place.toInt(), 3);
    EXPECT_EQ(checks.calls, 8);  // six stored texts and two marks

    // Ticks toggle and a refill clears them.
    w.MSGrid1_Click(2, 0);
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 0), QStringLiteral("√"));
    w.Combo4_Click();
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 0), QString());

    // A press on the header row makes the next click do nothing.
    w.MSGrid1_MouseDown(1);
    w.MSGrid1_Click(2, 5);
    EXPECT_TRUE(w.Text1->isHidden());
}

// A result refused for its form stays in the box on its own row, selected to
// be typed again, whichever key was pressed (Enter, Down, Up): the box moves
// on only once its text is stored, so the retyped time is this athlete's and
// the neighbour's stored time stays. Leaving the box refuses without storing.
TEST_F(CompetitionWindow, ARefusedResultKeepsTheBoxOnItsOwnRow)
{
    db().exec("UPDATE DAKZ8 SET KZ93 = '分' WHERE KZ88 = '100米'");
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    const int round = roundOf(sprint);
    ASSERT_EQ(w.MSGrid1->textMatrix(2, 6), QStringLiteral("分"));
    // The athletes above and below row 2 have their times.
    for (const auto &[row, time] : {std::pair{1, "3.05.00"}, std::pair{3, "3.10.00"}}) {
        w.MSGrid1_Click(row, 5);
        w.Text1->setText(time);
        enter(w);
        ASSERT_EQ(w.MSGrid1->textMatrix(row, 5), QString::fromUtf8(time));
    }
    const auto neighbours = [&] {
        return QList<qint64>{stored(round, athleteAt(w, 1)).result.toInt(), stored(round, athleteAt(w, 3)).result.toInt()};
    };
    const QList<qint64> before = neighbours();
    ASSERT_EQ(before, (QList<qint64>{185000, 190000}));  // minutes, seconds, hundredths
    const QString refused = QStringLiteral("不正确的数据，请按“2.41.05”或者“2.41.50”这样的格式，重新输入成绩!");

    const struct {
        const char *name;
        Qt::Key key;
        int movesTo;
        const char *retyped;
        int value;
    } keys[] = {
        {"Enter", Qt::Key_Return, 3, "2.41.50", 161050},
        {"Down", Qt::Key_Down, 3, "2.41.60", 161060},
        {"Up", Qt::Key_Up, 1, "2.41.70", 161070},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        w.MSGrid1_Click(2, 5);
        const QString was = w.MSGrid1->textMatrix(2, 5);
        const auto storedBefore = stored(round, athleteAt(w, 2)).result;
        w.Text1->setText("2.41.5");
        script.clear();
        script << ok();
        QTest::keyClick(w.Text1, k.key);
        EXPECT_EQ(script.messages(), QStringList{refused});
        EXPECT_EQ(w.dqhang, 2);
        EXPECT_FALSE(w.Text1->isHidden());
        EXPECT_EQ(w.Text1->text(), QStringLiteral("2.41.5"));
        EXPECT_EQ(w.Text1->selectedText(), QStringLiteral("2.41.5"));
        EXPECT_EQ(w.MSGrid1->textMatrix(2, 5), was);
        EXPECT_EQ(stored(round, athleteAt(w, 2)).result, storedBefore);
        EXPECT_EQ(neighbours(), before);

        // Typed again: stored on its own row, then the box moves on with the
        // neighbour's time selected, which stays as it was.
        w.Text1->setText(k.retyped);
        QTest::keyClick(w.Text1, k.key);
        EXPECT_EQ(script.messages(), QStringList{refused});
        EXPECT_EQ(stored(round, athleteAt(w, 2)).result.toInt(), k.value);
        EXPECT_EQ(w.MSGrid1->textMatrix(2, 5), QString::fromUtf8(k.retyped));
        EXPECT_EQ(w.dqhang, k.movesTo);
        EXPECT_EQ(w.Text1->text(), w.MSGrid1->textMatrix(k.movesTo, 5));
        EXPECT_EQ(w.Text1->selectedText(), w.Text1->text());
        EXPECT_EQ(neighbours(), before);
    }

    // Leaving the box with a refused text: refused, nothing stored, the box goes.
    w.show();
    w.MSGrid1_Click(2, 5);
    w.Text1->setText("2.41.5");
    script.clear();
    script << ok();
    w.Text1_LostFocus();
    EXPECT_EQ(script.messages(), QStringList{refused});
    EXPECT_TRUE(w.Text1->isHidden());
    EXPECT_EQ(stored(round, athleteAt(w, 2)).result.toInt(), 161070);
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 5), QStringLiteral("2.41.70"));
    EXPECT_EQ(neighbours(), before);
}

// A real click elsewhere on the grid with a refused text in the box: the
// click's taking of the focus refuses it (one box each time), and the box
// stays on its own row with the text selected and the focus, so the
// correction typed next goes into it. The click itself does nothing more:
// no tick, no status chooser, no box on the clicked row. Once the text is
// stored a click moves on as ever.
TEST_F(CompetitionWindow, ARefusalRaisedByAClickKeepsTheBoxOnItsOwnRow)
{
    Script script;
    CountedRanking checks;
    cjinput w;
    ASSERT_TRUE(activeOnTheSprint(w));
    const int round = roundOf(sprint);
    ASSERT_EQ(w.MSGrid1->rows(), 7);
    // A click, and the events it leaves, as the event loop runs them before
    // the hand's next key.
    const auto click = [&w](int row, int col) {
        const QPoint at = w.MSGrid1->viewport()->mapFrom(w.MSGrid1, w.MSGrid1->cellRect(row, col).center());
        QTest::mouseClick(w.MSGrid1->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    const auto overRow = [&w](int row) {
        const QRect cell = w.MSGrid1->cellRect(row, 5).translated(w.MSGrid1->pos());
        return cell.contains(w.Text1->geometry().center());
    };
    click(2, 5);
    ASSERT_TRUE(w.Text1->isVisible());
    ASSERT_TRUE(w.Text1->hasFocus());
    QTest::keyClicks(w.Text1, "12.8");
    const QString refused = QStringLiteral("不正确的数据，请按“12.08”或者“12.80”这样的格式，重新输入成绩!");
    const struct {
        const char *what;
        int row, col;
    } clicks[] = {
        {"another row's result", 4, 5},
        {"another row's name", 4, 4},
        {"another row's tick", 4, 0},
        {"another row's remark", 4, 10},
        {"the header", 0, 3},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.what);
        script.clear();
        script << ok();
        click(c.row, c.col);
        EXPECT_EQ(script.messages(), QStringList{refused});
        EXPECT_TRUE(w.Text1->isVisible());
        EXPECT_TRUE(w.Text1->hasFocus());
        EXPECT_EQ(w.dqhang, 2);
        EXPECT_TRUE(overRow(2));
        EXPECT_EQ(w.Text1->text(), QStringLiteral("12.8"));
        EXPECT_EQ(w.Text1->selectedText(), QStringLiteral("12.8"));
        EXPECT_FALSE(w.MSGrid1->isTicked(4));
        EXPECT_TRUE(w.Combo5->isHidden());
        EXPECT_TRUE(stored(round, athleteAt(w, 2)).result.isNull());
        EXPECT_EQ(w.MSGrid1->textMatrix(2, 5), QString());
    }
    EXPECT_EQ(checks.calls, 0);

    // The correction is typed into the box and stored on its own row.
    script.clear();
    QTest::keyClicks(w.Text1, "12.80");
    QTest::keyClick(w.Text1, Qt::Key_Return);
    EXPECT_EQ(stored(round, athleteAt(w, 2)).result.toInt(), 12080);
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 5), QStringLiteral("12.80"));
    EXPECT_EQ(w.dqhang, 3);

    // A text that is stored lets the click go on to the clicked row.
    QTest::keyClicks(w.Text1, "12.90");
    click(5, 5);
    EXPECT_EQ(stored(round, athleteAt(w, 3)).result.toInt(), 12090);
    EXPECT_EQ(w.dqhang, 5);
    EXPECT_TRUE(overRow(5));
    EXPECT_TRUE(w.Text1->hasFocus());
    click(4, 0);
    EXPECT_TRUE(w.MSGrid1->isTicked(4));
    EXPECT_EQ(checks.calls, 2);
    EXPECT_EQ(script.messages(), QStringList{});
}

// A real click on a row's remark cell, then on the middle of the chooser it
// brings, lists the marks whichever control held the focus at the press: the
// chooser's own list taking the focus is no leaving of the chooser. A click
// on a listed mark stores it. Six rounds each, as a user clicks row by row.
TEST_F(CompetitionWindow, TheStatusChooserListsItsMarksOnARealClick)
{
    Script script;
    CountedRanking checks;
    const int round = roundOf(sprint);
    const QStringList listed{QStringLiteral("无"), QStringLiteral("未记录"), QStringLiteral("弃权"),
                             QStringLiteral("犯规"), QStringLiteral("测试员")};

    // A window of its own for each: the chooser's first list is the one
    // that went astray.
    enum class Focus { Grid, Chooser, Other };
    for (const Focus focus : {Focus::Grid, Focus::Chooser, Focus::Other}) {
        cjinput w;
        ASSERT_TRUE(activeOnTheSprint(w));
        ASSERT_EQ(w.MSGrid1->rows(), 7);
        for (int row = 1; row <= 6; ++row) {
            SCOPED_TRACE(testing::Message() << "focus " << int(focus) << ", row " << row);
            const QPoint cell = w.MSGrid1->viewport()->mapFrom(w.MSGrid1, w.MSGrid1->cellRect(row, 10).center());
            QTest::mouseClick(w.MSGrid1->viewport(), Qt::LeftButton, {}, cell);
            ASSERT_TRUE(w.Combo5->isVisible());
            if (focus == Focus::Chooser)
                w.Combo5->setFocus(Qt::TabFocusReason);
            else if (focus == Focus::Other)
                w.Combo3->setFocus(Qt::TabFocusReason);
            else
                EXPECT_TRUE(w.MSGrid1->hasFocus());

            const QPoint middle = w.Combo5->rect().center();
            QTest::mousePress(w.Combo5, Qt::LeftButton, {}, middle);
            QTest::mouseRelease(w.Combo5, Qt::LeftButton, {}, middle);
            QAbstractItemView *list = w.Combo5->view();
            EXPECT_TRUE(w.Combo5->isVisible());
            EXPECT_TRUE(list->isVisible());
            if (!list->isVisible())
                continue;
            QStringList shown;
            for (int k = 0; k < list->model()->rowCount(); ++k)
                shown << list->model()->index(k, 0).data().toString();
            EXPECT_EQ(shown, listed);

            // A pick waits past the double-click time, as a hand does; each
            // window stores other marks than the one before it.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            const int k = 1 + (row - 1 + int(focus)) % 4;
            const QPoint item = list->visualRect(list->model()->index(k, 0)).center();
            QTest::mouseMove(list->viewport(), item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
            EXPECT_FALSE(list->isVisible());
            EXPECT_TRUE(w.Combo5->isHidden());
            EXPECT_EQ(w.MSGrid1->textMatrix(row, 10), listed[k]);
            EXPECT_EQ(stored(round, athleteAt(w, row)).mark.toText(), listed[k]);
        }
    }
    EXPECT_EQ(script.messages(), QStringList{});
}

TEST_F(CompetitionWindow, ClosingTheWindowCommitsTheEditedResult)
{
    const int round = roundOf(sprint);
    {
        // A changed text is stored when the window closes under it.
        Script script;
        cjinput w;
        CountedRanking checks;
        w.Form_Load();
        choose(w, 1, "初中 男子 100米 决赛");
        w.show();
        w.activateWindow();
        w.MSGrid1_Click(2, 5);
        w.Text1->setText("12.80");
        EXPECT_TRUE(w.close());
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(stored(round, athleteAt(w, 2)).result.toInt(), 12080);
        EXPECT_EQ(w.MSGrid1->textMatrix(2, 5), QStringLiteral("12.80"));
        EXPECT_EQ(checks.calls, 1);
        EXPECT_EQ(script.messages(), QStringList{});
    }
    {
        // A text that is refused says so; the window closes all the same.
        Script script;
        cjinput w;
        w.Form_Load();
        choose(w, 1, "初中 男子 100米 决赛");
        w.show();
        w.MSGrid1_Click(3, 5);
        w.Text1->setText("12.8");
        script << ok();
        EXPECT_TRUE(w.close());
        EXPECT_EQ(script.messages(),
                  QStringList{QStringLiteral("不正确的数据，请按“12.08”或者“12.80”这样的格式，重新输入成绩!")});
        EXPECT_TRUE(stored(round, athleteAt(w, 3)).result.isNull());
        EXPECT_FALSE(w.isVisible());
    }
}

// A result typed into the box, not yet entered, and a box up over the window
// when the desktop logs out (TERM, caught as Kavora catches it): the box is
// answered, the window closes as its close box closes it and stores the
// result, then the data file is closed and the program ends.
TEST_F(CompetitionWindow, AnEndSignalStoresTheTypedResultAsClosingTheWindowDoes)
{
    const int round = roundOf(sprint);
    CountedRanking checks;
    const kz::ipc::EndSignals endSignals([](int) { kz::desktop::endBySignal(); });
    int ended = -1;
    kz::desktop::setEndHandler([&](int code) { ended = code; });
    cjinput w;
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    const int athlete = athleteAt(w, 2);
    // Should the closing never come, what is left open is shut after 20 s:
    // the test then fails instead of hanging.
    QDeadlineTimer deadline(20000);
    QTimer rescue;
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (auto *left = qobject_cast<QDialog *>(QApplication::activeModalWidget()); left && deadline.hasExpired())
            left->reject();
    });
    rescue.start(100);
    QTimer::singleShot(0, &w, [&] {
        w.MSGrid1_Click(2, 5);
        w.Text1->setText("10.12");
        QTimer::singleShot(0, &w, [] { ::raise(SIGTERM); });
        kz::ui::message("打印机未就绪。");
    });
    kz::ui::showModal(w);
    while (ended < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    kz::desktop::setEndHandler({});
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(checks.calls, 1);  // the close's own completion check
    ASSERT_FALSE(Module1::hasDb()) << "the data file is still open";
    EXPECT_FALSE(QFileInfo::exists(Module1::dbpath + "-wal"));
    const kz::db::Database file = kz::db::Database::openReadOnly(Module1::dbpath);
    EXPECT_EQ(file.query("SELECT KZ36 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, athlete})
                  .scalar()
                  .toInt(),
              10012);
}

TEST_F(CompetitionWindow, OnlyDigitsAndAPointReachTheResult)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    const int round = roundOf(sprint);
    const int first = athleteAt(w, 1);
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("13.00");
    enter(w);
    ASSERT_EQ(stored(round, first).result.toInt(), 13000);

    // An input method's text passes the key filter: a full-width space over
    // the selected result is swallowed, digits pass, a leading point does not.
    const auto imeCommit = [&w](const QString &text) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QCoreApplication::sendEvent(w.Text1, &e);
    };
    w.MSGrid1_Click(1, 5);
    ASSERT_EQ(w.Text1->selectedText(), QStringLiteral("13.00"));
    for (const char *white : {"\u3000", "\t", "\u00a0", "a"})
        imeCommit(QString::fromUtf8(white));
    EXPECT_EQ(w.Text1->text(), QStringLiteral("13.00"));
    enter(w);
    EXPECT_EQ(stored(round, first).result.toInt(), 13000);
    EXPECT_EQ(w.dqhang, 2);
    imeCommit(QStringLiteral(".1２x3.5 0"));
    EXPECT_EQ(w.Text1->text(), QStringLiteral("13.50"));
    enter(w);
    EXPECT_EQ(stored(round, athleteAt(w, 2)).result.toInt(), 13050);

    // A box holding white space other than blanks is no empty box: refused,
    // and the stored result with its flag and points stays.
    db().exec("UPDATE DAKZ4 SET KZ38 = 1, KZ29 = 200, KZ31 = 2 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?",
              {meet, round, first});
    for (const char *white : {"\u3000", "\t", "\u00a0", " \u3000 "}) {
        w.MSGrid1_Click(1, 5);
        w.Text1->setText(QString::fromUtf8(white));
        script.clear();
        script << ok();
        enter(w);
        EXPECT_EQ(script.messages(),
                  QStringList{QStringLiteral("不正确的数据，请按“0.00.00”这样的格式，重新输入成绩!")})
            << white;
        const auto s = stored(round, first);
        EXPECT_EQ(s.result.toInt(), 13000) << white;
        EXPECT_EQ(s.flag.toInt(), 1) << white;
        EXPECT_EQ(s.points.toInt(), 200) << white;
        EXPECT_EQ(s.place.toInt(), 2) << white;
        EXPECT_EQ(w.MSGrid1->textMatrix(1, 5), QStringLiteral("13.00"));
    }
    // Blanks alone are an empty box: no result.
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("   ");
    enter(w);
    EXPECT_TRUE(stored(round, first).result.isNull());
}

TEST_F(CompetitionWindow, HoursBeyondTheStoredRangeAreRefused)
{
    db().exec("UPDATE DAKZ8 SET KZ93 = '时' WHERE KZ88 = '100米'");
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    const int round = roundOf(sprint);
    const int first = athleteAt(w, 1);
    ASSERT_EQ(w.MSGrid1->textMatrix(1, 6), QStringLiteral("时"));
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("2.05");
    enter(w);
    ASSERT_EQ(stored(round, first).result.toInt(), 2 * 3600000 + 5 * 60000);

    const QString tooBig = QStringLiteral("成绩数值太大，无法存储，请重新输入成绩!");
    struct Case {
        const char *text;
        bool refused;
        qint64 value;
    };
    // The box holds eight characters.
    const Case cases[] = {
        {"597", true, 0},
        {"999.59", true, 0},
        {"596.32", true, 0},  // 596 hours and 32 minutes no longer fit
        {"596", false, 596LL * 3600000},
        {"596.31", false, 596LL * 3600000 + 31 * 60000},
        {"0", false, 0},  // a typed 0 is no result, as ever
    };
    for (const Case &c : cases) {
        db().exec("UPDATE DAKZ4 SET KZ36 = 7500000 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, first});
        w.Combo4_Click();
        w.MSGrid1_Click(1, 5);
        w.Text1->setText(c.text);
        script.clear();
        if (c.refused)
            script << ok();
        enter(w);
        const auto s = stored(round, first);
        if (c.refused) {
            EXPECT_EQ(script.messages(), QStringList{tooBig}) << c.text;
            EXPECT_EQ(s.result.toInt(), 7500000) << c.text;
            EXPECT_EQ(w.MSGrid1->textMatrix(1, 5), QStringLiteral("2.05")) << c.text;
        } else {
            EXPECT_EQ(script.messages(), QStringList{}) << c.text;
            EXPECT_EQ(s.result.isNull(), c.value == 0) << c.text;
            EXPECT_EQ(s.result.toInt(), c.value) << c.text;
            EXPECT_EQ(w.MSGrid1->textMatrix(1, 5), QString::fromUtf8(c.text)) << c.text;
        }
    }
}

TEST_F(CompetitionWindow, SessionsReadTheMeetsDatesAsTheSchedulePageDoes)
{
    struct Case {
        const char *start, *days;
        QStringList sessions;
        QStringList messages;
    };
    const QString noTime = QStringLiteral("未发现运动会时间，请检查运动会设置!");
    const Case cases[] = {
        {"2008/10/11", "1.5", {"10月11日上午", "10月11日下午", "10月12日上午"}, {}},
        {"2008.10.11", "1", {"10月11日上午", "10月11日下午"}, {}},
        {"2008-1-5", "0.5", {"1月5日上午"}, {}},
        {"2008-10-11", "0", {"无"}, {noTime}},
        {"2008-10-11", "两天", {"无"}, {noTime}},
        {"2008年10月11日", "2", {"无"}, {noTime}},
    };
    for (const Case &c : cases) {
        db().exec("UPDATE DAKZ7 SET KZ25 = ?, KZ24 = ? WHERE KZ20 = ?", {c.start, c.days, meet});
        Script script;
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            script << ok();
        cjinput w;
        w.Form_Load();
        QStringList items;
        for (int i = 0; i < w.Combo1->count(); ++i)
            items << w.Combo1->itemText(i);
        EXPECT_EQ(items, c.sessions) << c.start << " " << c.days;
        EXPECT_EQ(w.Combo1->currentIndex(), 0);
        EXPECT_EQ(script.messages(), c.messages) << c.start << " " << c.days;
    }
}

TEST_F(CompetitionWindow, TheResultThatCompletesTheRoundEndsTheEditing)
{
    Script script;
    cjinput w;
    const ScopedRanking complete([](QWidget *, int, bool) { return kz::launch::RankReply{true, true, false}; });
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    w.MSGrid1_Click(2, 5);
    w.Text1->setText("13.10");
    script << ok();
    enter(w);
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("当前竞赛已完成,按确定")});
    EXPECT_TRUE(w.Text1->isHidden());
    EXPECT_EQ(w.dqhang, 2);
}

TEST_F(CompetitionWindow, TheLastResultRanksTheRoundAndShowsThePlaces)
{
    // The window's own completion check: the ranking runs once every row of
    // the round has a result, and the heat shows the places it wrote.
    Script script;
    script.onUnexpected = [](const kz::ui::Shown &) {};  // boxes are logged, answered with their default
    cjinput w;
    kz::ranking::plugIn();  // the ranking as the main window has it
    const ScopedRanking wired(kz::launch::launchers().rankRound);
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    const int round = roundOf(sprint);
    typeEveryRow(w, 13, 10);
    EXPECT_TRUE(script.messages().contains(QStringLiteral("当前竞赛已完成,按确定")));
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ31 IS NOT NULL",
                         {meet, round})
                  .scalar()
                  .toInt(),
              6);  // six places are given
    const auto fastest = db().query("SELECT KZ31 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ36 = 13010",
                                    {meet, round});
    ASSERT_EQ(fastest.size(), 1u);
    EXPECT_EQ(fastest[0]["KZ31"].toInt(), 1);
    // The first heat, shown again, carries the places.
    w.select(w.Combo4, 0);
    QString placeOfFastest;
    for (int r = 1; r < w.MSGrid1->rows(); ++r)
        if (w.MSGrid1->textMatrix(r, 5) == QStringLiteral("13.10"))
            placeOfFastest = w.MSGrid1->textMatrix(r, 7);
    EXPECT_EQ(placeOfFastest, QStringLiteral("第1名"));
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("当前竞赛已完成,按确定")});
}

TEST_F(CompetitionWindow, TeamRowsShowOneClassAndStoreOnEveryMember)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, "初中 男子 4×100米接力 决赛");
    const int round = roundOf(relay);
    ASSERT_EQ(w.MSGrid1->rows(), 3);  // 初一(1)班 and 初一(2)班
    QStringList classes{w.MSGrid1->textMatrix(1, 2), w.MSGrid1->textMatrix(2, 2)};
    classes.sort();
    EXPECT_EQ(classes, (QStringList{"初一(1)班", "初一(2)班"}));
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 3), QString());
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 4), QString());

    w.MSGrid1_Click(1, 5);
    w.Text1->setText("50.12");
    enter(w);
    const auto lane = db().query("SELECT KZ30, KZ37 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?",
                                 {meet, round, athleteAt(w, 1)});
    const auto team = db().query("SELECT KZ36, KZ33 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = ? AND KZ37 = ?",
                                 {meet, round, lane[0]["KZ30"], lane[0]["KZ37"]});
    ASSERT_EQ(team.size(), 4u);
    for (const auto r : team)
        EXPECT_EQ(r["KZ36"].toInt(), 50012);
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ36 IS NOT NULL", {meet, round})
                  .scalar()
                  .toInt(),
              4);

    w.MSGrid1_Click(1, 10);
    w.Combo5->setCurrentIndex(3);
    w.Combo5_Click();
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ33 = '犯规'", {meet, round})
                  .scalar()
                  .toInt(),
              4);
    // A stored 0 points shows in a team row as every points text writes it.
    db().exec("UPDATE DAKZ4 SET KZ29 = 0 WHERE KZ35 = ? AND KZ34 = ?", {meet, round});
    w.Combo4_Click();
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 9), QStringLiteral("0分"));
    EXPECT_EQ(script.messages(), QStringList{});
}

TEST_F(CompetitionWindow, ComponentResultsShowLivePoints)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, "初中 男子 60米[三项全能] 决赛");
    const int round = roundOf(dash);
    const auto formula = kz::competition::componentFormula(db(), meet, round);
    ASSERT_TRUE(formula.has_value());
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("8.50");
    enter(w);
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 9),
              QString::number(kz::combined::formulaPoints(formula->formula, 8050, formula->unit)));
    // The refill shows the same; a marked row shows 0分, an empty one nothing.
    db().exec("UPDATE DAKZ4 SET KZ33 = '弃权' WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, athleteAt(w, 2)});
    w.Combo4_Click();
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 9),
              QString::number(kz::combined::formulaPoints(formula->formula, 8050, formula->unit)));
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 9), QStringLiteral("0分"));
    EXPECT_EQ(w.MSGrid1->textMatrix(3, 9), QString());

    // Without its catalogue event the fill says so and shows nothing; the
    // program goes on.
    db().exec("UPDATE DAKZ8 SET KZ88 = '六十米' WHERE KZ88 = '60米'");
    script << ok();
    w.Combo4_Click();
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("错误号：0055！")});
    EXPECT_EQ(w.MSGrid1->rows(), 1);
    EXPECT_TRUE(w.MSGrid1->redraw());
}

// The category 全能 lists a group's totals, highest points first: the total
// in the result column and its unit once, in the unit column beside it, as
// a heat's result and unit stand.
TEST_F(CompetitionWindow, CombinedTotalsShowTheirUnitOnce)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 2, "初中 男子 三项全能 决赛");
    const kz::competition::Params &p = w.bscs[std::size_t(w.Combo3->currentIndex())];
    {
        kz::db::Transaction t(db());
        const struct {
            int athlete;
            const char *total;
            kz::db::Value points, place;
        } rows[] = {{0, "2558", 700, 1}, {1, "1980.5", 650, 2}, {2, "", kz::db::Value(), kz::db::Value()}};
        for (const auto &r : rows)
            db().exec("INSERT INTO DAKZ19 (KZ125, KZ126, KZ127, KZ128, KZ129, KZ130, KZ131, KZ132, KZ133, KZ134, KZ135)"
                      " VALUES (?, ?, '', '', ?, ?, ?, ?, '', ?, '')",
                      {meet, men[std::size_t(r.athlete)], r.points, r.place, p[kz::competition::RoundId],
                       p[kz::competition::CombinedId], QString::fromUtf8(r.total)});
        t.commit();
    }
    w.Combo4_Click();
    ASSERT_EQ(w.MSGrid1->rows(), 4);
    const char *totals[] = {"2558", "1980.5", ""};
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(w.MSGrid1->textMatrix(r, 5), QString::fromUtf8(totals[r - 1]));
        EXPECT_EQ(w.MSGrid1->textMatrix(r, 6), QStringLiteral("分"));
    }
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 7), QStringLiteral("第1名"));
    EXPECT_EQ(w.MSGrid1->textMatrix(1, 9), QStringLiteral("7分"));
    EXPECT_EQ(script.messages(), QStringList{});
    if (const QString path = qEnvironmentVariable("KZ_SHOT"); !path.isEmpty()) {
        EXPECT_TRUE(w.grab().toImage().save(QString(path).replace(QStringLiteral(".png"), QStringLiteral("-combined.png"))));
    }
}

TEST_F(CompetitionWindow, AClosedMeetRefusesResultsAndMarks)
{
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    Module1::loadydh();
    ASSERT_TRUE(Module1::ydhclosed);
    Script script;
    cjinput w;
    w.Form_Load();
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" [本次运动会已关闭！]")));
    for (QPushButton *b : {w.Command1, w.Command2, w.Command3, w.Command4, w.Command5})
        EXPECT_FALSE(b->isEnabled());
    choose(w, 1, "初中 男子 100米 决赛");
    EXPECT_FALSE(w.Command1->isEnabled());
    ASSERT_EQ(w.MSGrid1->rows(), 7);
    w.MSGrid1_Click(1, 5);
    EXPECT_TRUE(w.Text1->isHidden());
    w.MSGrid1_Click(1, 10);
    EXPECT_TRUE(w.Combo5->isHidden());
    // Even driven directly, the editor and the chooser store nothing.
    w.dqhang = 1;
    w.dqlie = 5;
    w.Text1->setText("12.00");
    EXPECT_FALSE(w.Savetext());
    w.Combo5->setCurrentIndex(2);
    w.Combo5_Click();
    const int round = roundOf(sprint);
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND (KZ36 IS NOT NULL OR KZ33 IS NOT NULL)",
                         {meet, round})
                  .scalar()
                  .toInt(),
              0);
    kz::competition::ResultInput in;
    in.round = round;
    in.athlete = athleteAt(w, 1);
    in.value = 12000;
    EXPECT_EQ(kz::competition::storeResult(db(), meet, in), kz::competition::Stored::Closed);
    EXPECT_EQ(script.messages(), QStringList{});
}

// The window with a heat listed, typed results and a mark, drawn offscreen
// for a look (KZ_SHOT names the file).
TEST_F(CompetitionWindow, DrawsAHeat)
{
    Script script;
    cjinput w;
    w.Form_Load();
    choose(w, 1, "初中 男子 100米 决赛");
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("12.49");
    enter(w);
    w.Text1->setText("12.8");
    script << ok();
    enter(w);
    w.Text1->setText("12.80");
    w.MSGrid1_Click(4, 10);
    w.Combo5->setCurrentIndex(3);
    w.Combo5_Click();
    w.MSGrid1_Click(3, 5);
    w.Text1->setText("13.0");
    w.show();
    const QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), kz::ui::FlexGrid::twipsToPixels(11850));
    const QString path = qEnvironmentVariable("KZ_SHOT");
    if (!path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
}

// A meet of 600 numbered with four digits, three athletes of a heat sharing
// first place and its points: every bib, result, place, points and record
// text and every header is seen whole at the window's size, the window grown
// for them within the screen's free area. Where it can grow no more the name
// and class columns give way, never below their headers. Drawn offscreen for
// a look (KZ_SHOT names the file).
TEST_F(CompetitionWindow, EveryBibResultPlaceAndPointsIsSeenWhole)
{
    {
        const int grade = kz::test::gradeId(QStringLiteral("初二"));
        kz::db::Transaction t(db());
        for (int i = 0; i < 580; ++i)
            kz::test::addAthlete(meet, grade, 1 + i % 2, 2, QStringLiteral("初二女%1").arg(i));
        t.commit();
    }
    kz::test::numberAthletes(meet, 4);
    Script script;
    cjinput w;
    w.Form_Load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect area = w.screen()->availableGeometry();
    choose(w, 1, "初中 男子 100米 决赛");
    const int round = roundOf(sprint);
    ASSERT_EQ(w.MSGrid1->rows(), 7);
    // A name longer than the small screen's window can show beside the rest.
    db().exec("UPDATE DAKZ15 SET KZ51 = '阿依古丽·买买提·阿不都热合曼·艾尔肯' WHERE KZ57 = ?", {athleteAt(w, 5)});
    for (int r = 1; r <= 6; ++r)
        db().exec("UPDATE DAKZ4 SET KZ36 = ?, KZ31 = ?, KZ29 = ?, KZ38 = ? WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?",
                  {r <= 3 ? 12000 : 12000 + 10 * r, r <= 3 ? 1 : r + 6, r <= 3 ? 933 : 650,
                   r == 1 ? kz::db::Value(2) : kz::db::Value(), meet, round, athleteAt(w, r)});
    w.Combo4_Click();
    ASSERT_EQ(w.MSGrid1->textMatrix(1, 3).size(), 4);
    ASSERT_EQ(w.MSGrid1->textMatrix(1, 9), QStringLiteral("9.33分"));
    ASSERT_EQ(w.MSGrid1->textMatrix(6, 7), QStringLiteral("第12名"));

    const auto seenWhole = [&](std::initializer_list<int> columns) {
        for (int r = 0; r < w.MSGrid1->rows(); ++r)
            for (int c : columns) {
                // A header may be shown over its neighbours too (成 绩).
                const QRect span = w.MSGrid1->mergedRange(r, c);
                int width = 0;
                for (int k = span.left(); k <= span.right(); ++k)
                    width += w.MSGrid1->colWidth(k);
                EXPECT_GE(width, w.MSGrid1->textWidth(r, c))
                    << "row " << r << ", column " << c << ": " << w.MSGrid1->textMatrix(r, c).toStdString();
            }
        int columnsWidth = 0;
        for (int c = 0; c < w.MSGrid1->cols(); ++c)
            columnsWidth += w.MSGrid1->colWidth(c);
        EXPECT_LE(columnsWidth, w.MSGrid1->viewport()->width());
        EXPECT_TRUE(area.contains(w.frameGeometry()));
        EXPECT_GE(w.Command1->x(), w.MSGrid1->geometry().right());
        EXPECT_GE(w.Frame2->x(), w.MSGrid1->geometry().right());
        EXPECT_LE(w.Frame2->geometry().right(), w.width());
    };
    const auto namesWhereRoom = [&] {
        // A window that fills the free area's width may have cut the long
        // name, never below its header; the class labels stay whole.
        if (w.frameGeometry().width() < area.width()) {
            seenWhole({2, 4});
        } else {
            seenWhole({2});
            EXPECT_GE(w.MSGrid1->colWidth(4), w.MSGrid1->textWidth(0, 4));
        }
    };
    seenWhole({1, 3, 5, 6, 7, 8, 9, 10});
    namesWhereRoom();
    // The screens the test runs on: 800x600 leaves no room for the names,
    // 1024x768 does.
    const QString screen = qEnvironmentVariable("KZ_TEST_SCREEN");
    if (screen == QStringLiteral("800x600")) {
        EXPECT_EQ(w.frameGeometry().width(), area.width());
    } else if (!screen.isEmpty()) {
        EXPECT_LT(w.frameGeometry().width(), area.width());
    }
    const QImage heat = w.grab().toImage();

    // A component's header and its live points.
    choose(w, 1, "初中 男子 60米[三项全能] 决赛");
    ASSERT_EQ(w.MSGrid1->textMatrix(0, 9), QStringLiteral("项计分"));
    w.MSGrid1_Click(1, 5);
    w.Text1->setText("8.50");
    enter(w);
    ASSERT_FALSE(w.MSGrid1->textMatrix(1, 9).isEmpty());
    seenWhole({1, 3, 5, 6, 7, 8, 9, 10});
    namesWhereRoom();
    EXPECT_EQ(script.messages(), QStringList{});

    const QString path = qEnvironmentVariable("KZ_SHOT");
    if (!path.isEmpty()) {
        EXPECT_TRUE(heat.save(path));
        EXPECT_TRUE(w.grab().toImage().save(QString(path).replace(QStringLiteral(".png"), QStringLiteral("-component.png"))));
    }
}

// Storing on its own: bonuses, combined events, a final's record taking the
// preliminary's flag away, an athlete without a row.
TEST_F(CompetitionWindow, StoringFlagsBonusesAndThePreliminarysRecord)
{
    using namespace kz::competition;
    const int round = roundOf(sprint);
    const int athlete = int(db().query("SELECT KZ32 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? ORDER BY rowid LIMIT 1",
                                       {meet, round})
                                .scalar()
                                .toInt());
    const auto row = [&](int r) {
        return db().query("SELECT KZ36, KZ38, KZ29 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, r, athlete});
    };
    ResultInput in;
    in.round = round;
    in.athlete = athlete;
    in.value = 12000;
    in.recordFlag = 2;
    in.equalBonus = 2;
    in.breakBonus = 0;  // no bonus for breaking: points stay Null
    EXPECT_EQ(storeResult(db(), meet, in), Stored::Done);
    EXPECT_EQ(row(round)[0]["KZ38"].toInt(), 2);
    EXPECT_TRUE(row(round)[0]["KZ29"].isNull());
    in.recordFlag = 1;
    in.combinedEvent = 5;  // a component earns no bonus here
    storeResult(db(), meet, in);
    EXPECT_EQ(row(round)[0]["KZ38"].toInt(), 1);
    EXPECT_TRUE(row(round)[0]["KZ29"].isNull());

    // A preliminary (this round, turned into one) with a flag, and a final
    // after it: the record in the final takes the preliminary's flag away.
    db().exec("UPDATE DAKZ1 SET KZ76 = 1 WHERE KZ72 = ? AND KZ71 = ?", {meet, round});
    db().exec("UPDATE DAKZ4 SET KZ38 = 2, KZ29 = 300 WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = ?", {meet, round, athlete});
    const int final = 900;
    db().exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ76) VALUES(?, '9:00', ?, ?, '6名', 1, 2)",
              {sprint, final, meet});
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, ?, ?, 4)", {athlete, final, meet});
    ResultInput f;
    f.round = final;
    f.athlete = athlete;
    f.value = 11900;
    f.recordFlag = 2;
    f.breakBonus = 3;
    f.roundType = 2;
    EXPECT_EQ(storeResult(db(), meet, f), Stored::Done);
    EXPECT_EQ(row(final)[0]["KZ38"].toInt(), 2);
    EXPECT_EQ(row(final)[0]["KZ29"].toInt(), 300);
    EXPECT_TRUE(row(round)[0]["KZ38"].isNull());
    EXPECT_TRUE(row(round)[0]["KZ29"].isNull());
    EXPECT_EQ(row(round)[0]["KZ36"].toInt(), 12000);

    f.athlete = 9999;
    EXPECT_EQ(storeResult(db(), meet, f), Stored::NoRow);
    EXPECT_EQ(storeStatus(db(), meet, "弃权", final, 9999, 1), Stored::NoRow);
}

}  // namespace
}  // namespace cjinput_test
