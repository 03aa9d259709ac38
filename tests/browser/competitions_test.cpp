// Mode 2 of the meet browser: the competition list, stepping a setting (and
// spreading it over a combined event's components), adding through the
// launcher, deleting with the entry check and the cascade.
#include "browser/competitions.h"
#include "browser/view.h"
#include "browsermeet.h"
#include "core/meets.h"
#include "holdarrow.h"
#include "logout.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace competitions_test {
namespace {

using namespace kz::browser;
using kz::ui::Answer;
using kz::ui::FlexGrid;
using kz::ui::Script;

// Fixture for the competition list: it adds to the small meet direct reads of the data file and
// real mouse clicks on the grid. A test can so compare what a cell shows with what the row of
// DAKZ16 holds after the same action.
class Competitions : public kz::test::BrowserMeet {
protected:
    // SQL cannot bind a column name as a parameter, so it is put into the text with arg(), while
    // meet and competition are bound. The callers pass literal column names.
    QString setting(int competition, const char *column)
    {
        return db()
            .query(QStringLiteral("SELECT %1 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?").arg(column), {meet, competition})
            .scalar()
            .toText();
    }
    // A click of the mouse on a cell of the shown window.
    static void click(view &w, int r, int c)
    {
        // Cell positions and hit tests need a window that is laid out and on screen. Only the
        // first click of a test shows it, later ones find it visible.
        if (!w.isVisible()) {
            w.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        }
        kz::ui::FlexGrid *g = w.MSFlexGrid1;
        // Scroll first, then take the rectangle: a cell outside the visible part would give a
        // point where the click lands on something else or on nothing.
        g->scrollToItem(g->item(r, c));
        const QPoint p = g->cellRect(r, c).center();
        // The event is sent to the innermost child under the point, as a real click would be, so
        // the point is mapped into that child's coordinates. A failed assertion here leaves only
        // click(), and the calling test goes on.
        QWidget *widget = g->childAt(p);
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->mapFrom(g, p));
    }
    // The grid row of a competition.
    int rowOf(view &w, int competition)
    {
        // Competitions start at grid row 2. The id is compared as text, since the grid holds text.
        // Rows move when the list is read again, so look a row up afresh after each reload.
        for (int r = 2; r < w.MSFlexGrid1->rows(); ++r)
            if (w.MSFlexGrid1->textMatrix(r, ColId) == QString::number(competition))
                return r;
        // Not listed. The deletion tests rely on -1 to tell that a row is gone.
        return -1;
    }
    // Ids of the components of 五项全能 for one sex, in the fixed order below: [0] is 100米, [2] 跳高,
    // [3] 铅球. An id of 0 is left out, which shifts the later ones, so check for size 5 before
    // relying on a position.
    std::vector<int> components(int sex)
    {
        std::vector<int> out;
        for (const char *c : {"100米", "跳远", "跳高", "铅球", "800米"})
            if (const int id = comp(QString::fromUtf8(c), sex, "五项全能"))
                out.push_back(id);
        return out;
    }
    qint64 count(const QString &sql, const kz::db::Params &params)
    {
        return db().query(sql, params).scalar().toInt();
    }
};

TEST_F(Competitions, TheListNamesComponentsGroupsAndMixedTeams)
{
    const auto rows = listCompetitions(db(), meet);
    ASSERT_FALSE(rows.empty());
    QStringList events;
    for (const auto &r : rows) {
        ASSERT_EQ(r.size(), CompetitionColumns);
        // Event and group are joined so that one check pins both to the same row. Looked up apart,
        // they could come from two different rows.
        events << r[ColEvent] + "|" + r[ColGroup];
    }
    EXPECT_TRUE(events.contains("100米|初中-男子"));
    EXPECT_TRUE(events.contains("100米|初中-女子"));
    EXPECT_TRUE(events.contains("100米-五项全能|初中-男子"));
    // A mixed team reads so whatever its group's sex.
    EXPECT_TRUE(events.contains("迎面接力|初中-男女混合"));
    EXPECT_FALSE(events.contains("迎面接力|初中-男子"));
    // By meet event, then group.
    EXPECT_EQ(rows[0][ColEvent], "100米");
    EXPECT_EQ(rows[0][ColGroup], "初中-男子");

    // A component whose combined event is not among the meet's events: no name.
    db().exec("DELETE FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = '五项全能'", {meet});
    // A combined id other than "0" marks a component. One such row with an empty event name is
    // enough.
    bool emptyName = false;
    for (const auto &r : listCompetitions(db(), meet))
        emptyName = emptyName || (r[ColCombined] != "0" && r[ColEvent].isEmpty());
    EXPECT_TRUE(emptyName);

    // Opened after the deletion above, so the window also has to cope with the components that
    // have no name.
    view w(kz::launch::BrowseMode::Competitions, meet);
    EXPECT_EQ(w.windowTitle(), "查看、修改运动会比赛项目");
    EXPECT_TRUE(w.Frame3->isVisibleTo(&w));
    EXPECT_EQ(w.MSFlexGrid1->cols(), CompetitionColumns);
    // The ids stay in the grid at width 0: hidden from the user, yet readable through textMatrix,
    // as rowOf does with ColId.
    for (int c : {ColId, ColCombined, ColCompGroup})
        EXPECT_EQ(w.MSFlexGrid1->colWidth(c), 0);
}

TEST_F(Competitions, EveryCaptionShowsWhole)
{
    view w(kz::launch::BrowseMode::Competitions, meet);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *g = w.MSFlexGrid1;
    // Four characters in 550 twips and five in 750 take two lines.
    for (int c = 1; c < CompetitionColumns; ++c) {
        // Hidden columns must be skipped: at width 0 the room for text in showsWhole becomes
        // negative, and even an empty text would count as cut.
        if (g->colWidth(c) > 0) {
            EXPECT_TRUE(kz::test::showsWhole(g, 0, c)) << g->textMatrix(0, c).toStdString();
        }
    }
    // A twip is a twentieth of a point, so the caption row is at least 22.5 points high.
    EXPECT_GE(g->rowHeight(0), FlexGrid::twipsToPixels(450));
    // A venue text too long for its column is wrapped on a taller row, not cut.
    const int r = rowOf(w, comp("跳远"));
    const QString venue = QStringLiteral("15人/组在跳远沙坑（东侧，靠近主席台的那一个）");
    db().exec("UPDATE DAKZ16 SET KZ6 = ? WHERE KZ3 = ? AND KZ9 = ?", {venue, meet, comp("跳远")});
    // The update went past the window, so the list has to be read again. Only a text changed, so r
    // should still be the same row, which the next line makes sure of.
    w.listbc(meet);
    ASSERT_EQ(g->textMatrix(r, ColHeatSize), venue);
    for (int row = 2; row < g->rows(); ++row) {
        for (int c = 1; c < CompetitionColumns; ++c) {
            if (g->colWidth(c) > 0) {
                EXPECT_TRUE(kz::test::showsWhole(g, row, c)) << g->textMatrix(row, c).toStdString();
            }
        }
    }
    // The row of 100米 kept its short text. Being taller than that one shows that the row grew for
    // its own text and not along with the whole grid.
    EXPECT_GT(g->rowHeight(r), g->rowHeight(rowOf(w, comp("100米"))));
    kz::test::shoot(w, "view-competitions-captions.png");
}

TEST_F(Competitions, SteppingKeepsUnitsAndBoundsAndTheScoringSystemsThereAre)
{
    // Without a combined event's name this is the 100米 that stands alone, not the component of
    // 五项全能, so no step on it may report a spread.
    const int sprint = comp("100米");
    struct Case {
        int column;
        const char *shown;
        int step;
        const char *after;
    };
    // The number in front is stepped and the text after it kept: 8人在田径场 becomes 9人在田径场. Going up
    // stops at 99, but a larger number is not pulled back to it: 120人 goes down to 119人. Scoring
    // moves to the next system there is, so 6分制 goes up to 8分制, past 7.
    const Case cases[] = {
        {ColQualifiers, "99人", 1, "99人"},
        {ColQualifiers, "0人", 1, "1人"},
        {ColQualifiers, "0人", -1, "0人"},
        {ColQualifiers, "120人", -1, "119人"},
        {ColPlaces, "1名", -1, "1名"},
        {ColPlaces, "6名", 1, "7名"},
        {ColHeatSize, "8人在田径场", 1, "9人在田径场"},
        {ColMultiplier, "2倍", -1, "1倍"},
        // Scoring systems 8, 6, 5 and 3 exist.
        {ColScoring, "8分制", 1, "8分制"},
        {ColScoring, "6分制", 1, "8分制"},
        {ColScoring, "6分制", -1, "5分制"},
        {ColScoring, "3分制", -1, "3分制"},
    };
    // Indexed by the grid's column number, so a change in the order of the columns must be made
    // here too. Empty entries are columns that no case steps.
    const char *columns[] = {"", "", "", "", "KZ10", "KZ4", "", "KZ6", "KZ7", "KZ2"};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shown) + (c.step > 0 ? " up" : " down"));
        // The step starts from the text passed in, not from the stored one: the second case yields
        // 1人 although the first has just saved 99人. The cases therefore do not depend on their
        // order.
        const auto out = stepSetting(db(), meet, sprint, c.column, QString::fromUtf8(c.shown), c.step);
        EXPECT_EQ(out.kind, StepOutcome::Kind::Saved);
        EXPECT_EQ(out.text, QString::fromUtf8(c.after));
        EXPECT_FALSE(out.spread);
        // Saved also when the bound leaves it as it was.
        EXPECT_EQ(setting(sprint, columns[c.column]), QString::fromUtf8(c.after));
    }
    EXPECT_EQ(stepSetting(db(), meet, 999, ColPlaces, "6名", 1).kind, StepOutcome::Kind::NotFound);
}

TEST_F(Competitions, AComponentsSharedSettingsSpreadOverItsCombinedEventInItsGroup)
{
    const auto men = components(1);
    const auto women = components(2);
    ASSERT_EQ(men.size(), 5u);
    ASSERT_EQ(women.size(), 5u);
    // The value of one component stands for all five women's ones in the check below, which holds
    // only while they start out equal.
    const QString womenPlaces = setting(women[0], "KZ4");
    const QString sprintPlaces = setting(comp("100米"), "KZ4");

    view w(kz::launch::BrowseMode::Competitions, meet);
    auto *g = w.MSFlexGrid1;
    Script s;
    // Replies are queued before the action that asks, because the message is answered while the
    // handler is still running.
    s << kz::ui::reply(Answer::Ok);
    w.Check1->setChecked(true);
    // In Qt setChecked() does not emit clicked(), so the handler is called by hand.
    // Check1->click(), used in other tests, does both.
    w.Check1_Click();
    EXPECT_TRUE(s.messages().first().startsWith("为防止误操作"));
    const int r = rowOf(w, men[2]);
    ASSERT_GE(r, 2);
    click(w, r, 0);
    EXPECT_TRUE(g->isTicked(r));
    click(w, r, ColPlaces);
    EXPECT_TRUE(w.VScroll1->isVisibleTo(&w));
    const QString before = g->textMatrix(r, ColPlaces);
    // The handler works on the cell clicked last, here the places of 跳高.
    w.VScroll1_Change(1);
    const QString after = g->textMatrix(r, ColPlaces);
    EXPECT_NE(after, before);
    // Only one row is ticked, yet all five components must change, in the data file and in the
    // grid rows already on show.
    for (int id : men) {
        EXPECT_EQ(setting(id, "KZ4"), after);
        EXPECT_EQ(g->textMatrix(rowOf(w, id), ColPlaces), after);
    }
    kz::test::shoot(w, "view-competitions.png");
    for (int id : women)
        EXPECT_EQ(setting(id, "KZ4"), womenPlaces);
    EXPECT_EQ(setting(comp("100米"), "KZ4"), sprintPlaces);

    // The heat size is the component's own.
    const QString heat = setting(men[3], "KZ6");
    // Same row, other cell: the spinner now steps the heat size, this time through its own arrow.
    click(w, r, ColHeatSize);
    w.VScroll1->clickUp();
    EXPECT_EQ(setting(men[3], "KZ6"), heat);
    EXPECT_NE(setting(men[2], "KZ6"), setting(men[3], "KZ6"));
}

TEST_F(Competitions, TheSpinnerShowsOnlyOverTickedSteppableCellsWithTheSwitchOn)
{
    view w(kz::launch::BrowseMode::Competitions, meet);
    auto *g = w.MSFlexGrid1;
    Script s;
    const int r = rowOf(w, comp("跳远"));
    // Ticking while the switch is off is refused.
    s << kz::ui::reply(Answer::Ok);
    click(w, r, 0);
    EXPECT_EQ(s.messages(), QStringList{"请先勾选下方的“我想修改选中的运动会项目的设置”"});
    EXPECT_FALSE(g->isTicked(r));

    s << kz::ui::reply(Answer::Ok);
    w.Check1->click();
    ASSERT_TRUE(w.Check1->isChecked());
    click(w, r, 0);
    EXPECT_TRUE(g->isTicked(r));
    for (int c : {ColPlaces, ColHeatSize, ColScoring, ColMultiplier}) {
        click(w, r, c);
        EXPECT_TRUE(w.VScroll1->isVisibleTo(&w)) << c;
        EXPECT_TRUE(g->isTicked(r));  // a click beside the tick leaves it
    }
    // The spinner is still showing from the last click of the loop above, so a click on these
    // columns has to hide it, not merely fail to show it.
    for (int c : {ColEvent, ColMinusOne}) {
        click(w, r, c);
        EXPECT_FALSE(w.VScroll1->isVisibleTo(&w)) << c;
    }
    // An empty qualifiers cell (no preliminaries) gets no spinner.
    g->setTextMatrix(r, ColQualifiers, QString());
    // Only the text in the grid is emptied, the data file is left alone.
    click(w, r, ColQualifiers);
    EXPECT_FALSE(w.VScroll1->isVisibleTo(&w));
    // Unticking the switch leaves the ticks, but no spinner shows.
    w.Check1->click();
    EXPECT_TRUE(g->isTicked(r));
    click(w, r, ColPlaces);
    EXPECT_FALSE(w.VScroll1->isVisibleTo(&w));
    click(w, r, 0);
    EXPECT_FALSE(g->isTicked(r));
    EXPECT_EQ(s.pending(), 0u);
}

TEST_F(Competitions, AHeldSpinnerArrowThatMeetsAMessageShowsItOncePerClick)
{
    view w(kz::launch::BrowseMode::Competitions, meet);
    auto *g = w.MSFlexGrid1;
    Script s;
    s << kz::ui::reply(Answer::Ok);
    w.Check1->click();
    const int jump = comp("跳远");
    const int sprint = comp("100米");
    for (int id : {jump, sprint})
        click(w, rowOf(w, id), 0);
    // Each case breaks something with before() and puts it back with after(). The deleted
    // competition is not put back, so that case has to stay last.
    const struct {
        const char *what;
        std::function<void()> before;
        QString shown;
        std::function<void()> after;
    } cases[] = {
        {"closed meet",
         [&] {
             // loadydh() follows each change of the closed flag, because Module1 keeps the current
             // meet in variables of its own.
             db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
             Module1::loadydh();
         },
         kz::meets::closedMeetText(),
         [&] {
             db().exec("UPDATE DAKZ7 SET KZ23 = 0 WHERE KZ20 = ?", {meet});
             Module1::loadydh();
         }},
        {"competition gone", [&] { db().exec("DELETE FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, jump}); },
         "错误号434", [] {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        click(w, rowOf(w, jump), ColPlaces);
        ASSERT_TRUE(w.VScroll1->isVisibleTo(&w));
        c.before();
        s.clear();
        // No reply is queued, so the message arrives as an unexpected one. The empty handler lets
        // it pass, and the log then counts it: a held arrow that went on repeating would leave
        // more than one entry.
        s.onUnexpected = [](const kz::ui::Shown &) {};
        kz::test::holdArrow(w.VScroll1, kz::test::Arrow::Up);
        EXPECT_EQ(s.messages(), QStringList{c.shown});
        c.after();
    }
    // The window answers the next click: a step on another competition.
    const QString places = setting(sprint, "KZ4");
    click(w, rowOf(w, sprint), ColPlaces);
    s.clear();
    kz::test::holdArrow(w.VScroll1, kz::test::Arrow::Up, 50);
    EXPECT_TRUE(s.log().empty());
    // The number of steps made while the arrow is held is not fixed here, so the test asks only
    // for a change, and that grid and data file agree on it.
    EXPECT_NE(setting(sprint, "KZ4"), places);
    EXPECT_EQ(g->textMatrix(rowOf(w, sprint), ColPlaces), setting(sprint, "KZ4"));
}

TEST_F(Competitions, DeletingRefusesEntriesAndTakesRoundsHeatRowsAndEntries)
{
    using kz::test::addAthlete;
    const int a = addAthlete(meet, chuyi, 1, 1, "甲", "001");
    const int jump = comp("跳远");
    const int sprint = comp("100米");
    kz::test::enter(meet, a, jump);
    const int jumpRound = round(jump);
    heatRow(jumpRound, a, 1, 1, 1, 700);
    EXPECT_EQ(deleteCompetition(db(), meet, jump).kind, DeleteOutcome::Kind::HasEntries);
    EXPECT_EQ(setting(jump, "KZ9"), QString::number(jump));

    // Without entries: its rounds and heat rows go (left from an earlier draw).
    const int sprintRound = round(sprint);
    heatRow(sprintRound, a, 1, 2, 1, 700);
    combinedResult(a, 1, 800);
    const qint64 snapshot = count("SELECT COUNT(*) FROM DAKZ20 WHERE KZ3 = ?", {meet});
    const auto out = deleteCompetition(db(), meet, sprint);
    EXPECT_EQ(out.kind, DeleteOutcome::Kind::Deleted);
    // Just the one id: deleting the 100米 that stands alone leaves the component of the same name
    // in place.
    EXPECT_EQ(out.deleted, std::vector<int>{sprint});
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, sprint}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, sprint}), 0);
    // Heat rows carry the id of their round, not of the competition, hence the lookup by
    // sprintRound, noted before the round was deleted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, sprintRound}), 0);
    // Every other competition keeps its rows; snapshot, events and combined results stay.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ?", {meet, jumpRound}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ20 WHERE KZ3 = ?", {meet}), snapshot);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ19 WHERE KZ125 = ?", {meet}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = '100米'", {meet}), 1);
    // No heat row or entry is left without its competition.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ4 h WHERE h.KZ35 = ? AND NOT EXISTS (SELECT 1 FROM DAKZ1 r JOIN DAKZ16 k "
                    "ON k.KZ3 = r.KZ72 AND k.KZ9 = r.KZ69 WHERE r.KZ72 = h.KZ35 AND r.KZ71 = h.KZ34)",
                    {meet}),
              0);
    // An entry names its competition directly in KZ82, so one lookup is enough, where a heat row
    // has to be followed through its round.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DAKZ3 e WHERE e.KZ83 = ? AND NOT EXISTS "
                    "(SELECT 1 FROM DAKZ16 k WHERE k.KZ3 = e.KZ83 AND k.KZ9 = e.KZ82)",
                    {meet}),
              0);
}

// A log-out while the deletion of the first of two ticked competitions is
// asked: that question counts as refused, as its close box would, and so
// does the second, asked as the handler goes on. Both stay; nothing started.
TEST_F(Competitions, ALogOutWhileADeletionIsAskedDeletesNothing)
{
    view w(kz::launch::BrowseMode::Competitions, meet);
    const int sprint = comp("100米"), jump = comp("跳远");
    for (const int competition : {sprint, jump})
        w.MSFlexGrid1->setTicked(rowOf(w, competition), true);
    // The content of the whole data file is compared, so a change in a table that no one thought
    // of would show as well.
    const QString before = kz::test::dataFileText(Module1::dbpath);
    Script s;
    kz::test::LogOut logOut(s);
    s << logOut.whileAsked();
    w.Command3_Click();
    ASSERT_TRUE(logOut.waitForEnd());
    ASSERT_EQ(s.messages().size(), 2);
    for (const QString &question : s.messages())
        EXPECT_TRUE(question.endsWith("”这个运动会项目嘛？")) << question.toStdString();
    EXPECT_EQ(kz::test::dataFileText(Module1::dbpath), before);
    EXPECT_EQ(logOut.started(), QStringList{});
}

TEST_F(Competitions, DeletingAComponentTakesItsWholeCombinedEventInItsGroup)
{
    const auto men = components(1);
    const auto women = components(2);
    view w(kz::launch::BrowseMode::Competitions, meet);
    auto *g = w.MSFlexGrid1;
    g->setTicked(rowOf(w, men[0]), true);
    g->setTicked(rowOf(w, men[1]), true);
    Script s;
    // Each ticked component brings three messages: delete it, delete the whole combined event,
    // done. Two ticked rows need six replies.
    s << kz::ui::reply(Answer::Yes) << kz::ui::reply(Answer::Yes) << kz::ui::reply(Answer::Ok)
      << kz::ui::reply(Answer::Yes) << kz::ui::reply(Answer::Yes) << kz::ui::reply(Answer::Ok);
    w.Command3_Click();
    const QStringList shown = s.messages();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[0], "真的要删除“初中-男子 100米-五项全能”这个运动会项目嘛？");
    EXPECT_EQ(shown[1], "此项操作将删除该全能比赛的所有分项比赛，是否继续？");
    // The first question offers Yes to the Enter key, the second, which takes far more with it,
    // offers No.
    EXPECT_EQ(s.log()[0].defaultButton, Answer::Yes);
    EXPECT_EQ(s.log()[1].defaultButton, Answer::No);
    EXPECT_EQ(shown[2], "删除完成！");
    EXPECT_EQ(shown[5], "删除完成！");  // the second has nothing left to delete
    for (int id : men)
        EXPECT_EQ(rowOf(w, id), -1);
    for (int id : women)
        EXPECT_GE(rowOf(w, id), 2);

    // No to the combined-event question ends the deletion at once, the list as it was.
    g->setTicked(rowOf(w, women[0]), true);
    g->setTicked(rowOf(w, comp("跳远")), true);
    s << kz::ui::reply(Answer::Yes) << kz::ui::reply(Answer::No);
    w.Command3_Click();
    // Both replies are used up and no more were queued: after the No, the other ticked competition
    // is not asked about.
    EXPECT_EQ(s.pending(), 0u);
    EXPECT_TRUE(g->isTicked(rowOf(w, comp("跳远"))));
    EXPECT_GE(rowOf(w, women[0]), 2);
}

TEST_F(Competitions, AddingGoesThroughTheLauncherAndAClosedMeetIsReadOnly)
{
    int opened = 0;
    // Stands in for the adding window. It removes a competition instead of adding one, since a
    // changed row count is all that is needed to see the list being read again.
    kz::launch::launchers().addCompetition = [&](QWidget *) {
        ++opened;
        db().exec("DELETE FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, comp("跳远")});
    };
    view w(kz::launch::BrowseMode::Competitions, meet);
    const int rows = w.MSFlexGrid1->rows();
    w.Command2_Click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.MSFlexGrid1->rows(), rows - 1);  // listed afresh

    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    Module1::loadydh();
    Script s;
    s << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
    w.Command2_Click();
    // Still 1: the closed meet is refused before the launcher is called.
    EXPECT_EQ(opened, 1);
    w.MSFlexGrid1->setTicked(2, true);
    w.Command3_Click();
    EXPECT_EQ(s.messages(), QStringList({kz::meets::closedMeetText(), kz::meets::closedMeetText()}));
    EXPECT_EQ(w.MSFlexGrid1->rows(), rows - 1);
    const int sprint = comp("100米");
    const QString places = setting(sprint, "KZ4");
    // Called without the window, the functions must refuse a closed meet themselves, not rely on
    // the check behind the buttons.
    EXPECT_EQ(stepSetting(db(), meet, sprint, ColPlaces, places, 1).kind, StepOutcome::Kind::Closed);
    EXPECT_EQ(setting(sprint, "KZ4"), places);
    EXPECT_EQ(deleteCompetition(db(), meet, sprint).kind, DeleteOutcome::Kind::Closed);
    // The lambda refers to locals of this test, so it must not stay in launchers() after the test
    // ends.
    kz::launch::launchers().addCompetition = nullptr;
}

}  // namespace
}  // namespace competitions_test
