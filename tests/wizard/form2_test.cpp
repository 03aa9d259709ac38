// The new-meet wizard driven through its handlers as a user drives it: the
// checks of every page, the grids with their ticks and spinners, the event
// lists of the picker, the competition grid, and the finish with the rows it
// writes, its guards and the web server restart.
#include "wizard/form2.h"

#include "desktop/meet.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "wizardtest.h"
#include "logout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QThread>
#include <QWindow>

#include <functional>
#include <stdexcept>
#include <utility>

namespace form2_test {
namespace {

using kz::ui::Answer;
using kz::ui::FlexGrid;
using kz::ui::reply;
using kz::ui::Script;
using namespace wiztest;

// Searches downwards from row `from`, which defaults to 1 so that the header row never matches;
// lists without a header pass 0. A miss is a non-fatal failure and returns -1, so the calling test
// runs on and hands -1 to whatever handler it calls next.
int rowOf(const FlexGrid *g, int col, const QString &text, int from = 1)
{
    for (int r = from; r < g->rows(); ++r)
        if (g->textMatrix(r, col) == text)
            return r;
    ADD_FAILURE() << "no row " << text.toStdString();
    return -1;
}

// Reads one column from top to bottom, leaving out the header unless `from` is 0. The picker's
// list has no header row, so tests read it with 0.
QStringList column(const FlexGrid *g, int col, int from = 1)
{
    QStringList out;
    for (int r = from; r < g->rows(); ++r)
        out << g->textMatrix(r, col);
    return out;
}

// Both ends are included. An empty cell leaves two bars side by side, so "三项全能||2倍" says that
// column 2 holds no tick.
QString rowText(const FlexGrid *g, int r, int from, int to)
{
    QStringList cells;
    for (int c = from; c <= to; ++c)
        cells << g->textMatrix(r, c);
    return cells.join('|');
}

// A real mouse click on a grid cell, sent to whichever part of the grid shows
// it (the scrolling area or a frozen header).
void clickCell(FlexGrid *g, int r, int c)
{
    const QPoint p = g->cellRect(r, c).center();
    // The event has to go to the child widget that lies under the point, because Qt delivers mouse
    // events to that child and not to the grid itself. The position is then mapped into the
    // child's own coordinates.
    QWidget *w = g->childAt(p) ? g->childAt(p) : g;
    const QPointF local = w->mapFrom(g, p);
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // On a release the set of held buttons no longer contains the button that was let go,
        // hence NoButton there although the left button is the cause of both events.
        QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// Fixture of the wizard tests. Its helpers walk the pages by calling the handlers directly, each
// one starting from the state that the helper for the page before leaves. GoogleTest makes a new
// fixture object for each test, so no queued reply or logged message passes from one test to the
// next.
class Form2Test : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        addCatalogue();
        Module1::loadydh();
    }

    // Page 1 filled in correctly with the given events ticked.
    void page1(Form2 &f, const QStringList &events)
    {
        // Date, days and sessions keep the defaults of a new form, so a test that needs a fixed
        // date sets it after this call. A click in column 0 toggles the tick: naming an event that
        // is already ticked would take it out again.
        f.Text2[0]->setText("实验中学");
        f.Text2[1]->setText("秋季运动会");
        for (const auto &e : events)
            f.MSFlexGrid3_Click(rowOf(f.MSFlexGrid3, 1, e), 0);
    }
    // Steps a groups-grid cell by clicking it and the spinner.
    void spin(Form2 &f, int row, int col, int times)
    {
        // The click comes first because the spinner changes the cell clicked last. The sign of
        // `times` gives the direction and its size the number of steps, so -1 is one step down and
        // 0 only clicks.
        f.MSFlexGrid1_Click(row, col);
        for (int i = 0; i < std::abs(times); ++i)
            times > 0 ? f.VScroll1->clickUp() : f.VScroll1->clickDown();
    }
    // Page 2 with 小学 ticked and every limit it checks set.
    void page2(Form2 &f)
    {
        // 小学 is row 1. Starting from zeros, columns 4 to 8 go to 2 and column 9, the 分制, to 8.
        // Column 7 is stepped too, even when no combined event is ticked and it is hidden. Both
        // sexes stay ticked as they are by default, which gives two group rows on page 3.
        f.MSFlexGrid1_Click(1, 0);
        for (int c = 4; c <= 9; ++c)
            spin(f, 1, c, c == 9 ? 8 : 2);
    }
    // Page 3: every group row gets every offered event.
    void page3(Form2 &f)
    {
        // With the box off each row gets its own list by its own clicks, instead of the partner
        // row taking over the list of the row being edited.
        f.Check1->setChecked(false);
        for (int r = 1; r < f.MSFlexGrid2->rows(); ++r) {
            f.MSFlexGrid2_Click(r, 2);
            for (int i = 0; i < f.MSFxxlist->rows(); ++i)
                if (!f.MSFxxlist->isTicked(i))
                    f.MSFxxlist_Click(i, 0);
        }
    }
    void toPage4(Form2 &f, const QStringList &events)
    {
        page1(f, events);
        f.Command3_Click();
        page2(f);
        f.Command6_Click();
        page3(f);
        f.Command13_Click();
        // A fatal assertion leaves only this helper, not the test that called it. The test goes on
        // from whatever page was reached, so a failure here can bring further failures after it.
        ASSERT_EQ(f.page(), 4);
    }
    // Finishes a meet of 100米 and answers Yes to the offer of the web
    // registration (and OK to as many boxes more); the pauses asked for.
    QList<int> finishWithYes(int moreBoxes = 0)
    {
        QList<int> waits;
        // The callback notes the length of each pause in milliseconds. It has to be in place
        // before the finish is clicked, and `waits` is declared first because the callback refers
        // to it.
        kz::ipc::ScopedWait wait([&](int ms) { waits << ms; });
        Form2 f;
        toPage4(f, {"100米"});
        // The replies are queued before the click, since the boxes are answered while
        // Command14_Click is still running. The first goes to the offer, the others to boxes that
        // follow it.
        script << reply(Answer::Yes);
        for (int i = 0; i < moreBoxes; ++i)
            script << reply(Answer::Ok);
        f.Command14_Click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        return waits;
    }

    // Holds the replies for the boxes to come and logs what was shown. Replies are used in the
    // order they were queued.
    Script script;
};

// --- the window and page 1 -------------------------------------------------------

TEST_F(Form2Test, LoadsWithDefaultsAndTheCatalogue)
{
    Form2 f;
    EXPECT_EQ(f.windowTitle(), "新建运动会 ----设置运动会(1/4)");
    EXPECT_EQ(f.page(), 1);
    EXPECT_EQ(f.Text2[0]->text(), "");
    EXPECT_EQ(f.Text2[2]->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(f.Text2[3]->text(), "2");
    EXPECT_EQ(QStringList({f.Text1[0]->text(), f.Text1[1]->text(), f.Text1[2]->text(), f.Text1[3]->text()}),
              QStringList({"08:00", "11:00", "13:00", "17:00"}));
    EXPECT_FALSE(f.Command15->isEnabled());
    // The names of the mixed team events, with a bar on both sides of each name. Here it is one
    // event, which on page 4 gets one row per grade group instead of one per sex.
    EXPECT_EQ(f.hunxmlb, "|迎面接力|");
    // One header row and 22 events; the next check finds all 22 without a tick.
    EXPECT_EQ(f.MSFlexGrid3->rows(), 23);
    EXPECT_EQ(column(f.MSFlexGrid3, 0), QStringList(QVector<QString>(22, QString())));
    EXPECT_EQ(rowText(f.MSFlexGrid3, 2, 1, 6), "100米|√|1倍|8道在直道|√|个人单项");
    // The combined event starts with columns 2 and 4 empty: it has no preliminaries, and no lanes
    // or heat size of its own.
    EXPECT_EQ(rowText(f.MSFlexGrid3, 21, 1, 6), "三项全能||2倍||√|个人全能");
    EXPECT_EQ(column(f.MSFlexGrid1, 1), QStringList({"小学", "初中", "高中"}));
    // Columns 2 and 3 are the ticks for men and women, both on. The eight values after them start
    // at zero, so a newly ticked group does not pass page 2 until its limits are set.
    EXPECT_EQ(rowText(f.MSFlexGrid1, 1, 2, 11), "√|√|0人|0项|0人|0项|0名|0分制|0分|0分");
    EXPECT_TRUE(f.VScroll2->isHidden());
    EXPECT_TRUE(f.Picture1->isHidden());
    EXPECT_TRUE(f.Check1->isChecked());
    EXPECT_FALSE(f.Check2->isChecked());
    // Keys a box does not take are dropped.
    EXPECT_EQ(f.Text2[3]->maxLength(), 4);
    EXPECT_EQ(f.Text1[0]->maxLength(), 5);
    QString typed = "08:a0";
    int pos = 0;
    // The validator takes the text and the cursor position by reference, so both have to be
    // variables. One letter among the digits is enough to make the text Invalid, which is what
    // keeps the key out of the box.
    EXPECT_EQ(f.Text1[0]->validator()->validate(typed, pos), QValidator::Invalid);
    typed = "2026/10.1";
    // This text mixes two separators and still may be typed. The validator only filters what goes
    // into the box; whether the date exists is decided when the page is left, as the 2008-13-40
    // case of the next test shows.
    EXPECT_NE(f.Text2[2]->validator()->validate(typed, pos), QValidator::Invalid);
}

TEST_F(Form2Test, Page1ChecksRefuseWithTheirMessages)
{
    // A stored meet for the duplicate case. That case types the same name with a space at each end
    // and must still be refused, so names are compared without outer spaces.
    db().exec("INSERT INTO DAKZ7(KZ20, KZ22, KZ23) VALUES(1, '春季运动会', 0)");
    const QString sessions = "错误的比赛时段";
    // Each case spoils one thing on a page that is otherwise valid. 1.3 days fails because the
    // length goes in halves. 11:30 as the morning's start fails against its default end of 11:00.
    // The second click on row 2, which is 100米, takes the only tick away again.
    const struct {
        const char *what;
        std::function<void(Form2 &)> change;
        QString message;
    } cases[] = {
        {"organiser", [](Form2 &f) { f.Text2[0]->setText("   "); }, "请输入主办单位！"},
        {"name", [](Form2 &f) { f.Text2[1]->setText(" "); }, "请输入运动会名称！"},
        {"date", [](Form2 &f) { f.Text2[2]->setText(""); }, "请输入开赛时间！"},
        {"days empty", [](Form2 &f) { f.Text2[3]->setText(""); }, "请输入比赛时长！"},
        {"days zero", [](Form2 &f) { f.Text2[3]->setText("0"); }, "请输入比赛时长！"},
        {"days dot", [](Form2 &f) { f.Text2[3]->setText("."); }, "请输入比赛时长！"},
        {"days third", [](Form2 &f) { f.Text2[3]->setText("1.3"); }, "请输入比赛时长！"},
        {"duplicate", [](Form2 &f) { f.Text2[1]->setText(" 春季运动会 "); },
         "已存在该名称的运动会，请重命名本次运动会！"},
        {"bad date", [](Form2 &f) { f.Text2[2]->setText("2008-13-40"); },
         "开赛日期不正确，应该是类似2008-10-11的格式，请重新输入！"},
        {"hour 25", [](Form2 &f) { f.Text1[0]->setText("25:00"); }, sessions},
        {"minute 60", [](Form2 &f) { f.Text1[1]->setText("08:60"); }, sessions},
        {"no colon", [](Form2 &f) { f.Text1[2]->setText("0800"); }, sessions},
        {"three parts", [](Form2 &f) { f.Text1[3]->setText("8:0:0"); }, sessions},
        {"midnight", [](Form2 &f) { f.Text1[3]->setText("24:00"); }, sessions},
        {"reversed morning", [](Form2 &f) { f.Text1[0]->setText("11:30"); }, sessions},
        {"no event", [](Form2 &f) { f.MSFlexGrid3_Click(2, 0); }, "请勾选本次运动会开设的比赛比赛项目。"},
    };
    for (const auto &c : cases) {
        // A new form for every case, so that the change made by one case cannot cause the message
        // expected by another.
        Form2 f;
        page1(f, {"100米"});
        // Set before the case's own change runs, otherwise it would overwrite the empty or
        // impossible date that the case puts in.
        f.Text2[2]->setText("2026-10-11");
        c.change(f);
        script.clear();
        script << reply(Answer::Ok);
        f.Command3_Click();
        // Comparing the whole list also shows that checking stops at the first thing wrong: one
        // click gives one box.
        EXPECT_EQ(script.messages(), QStringList({c.message})) << c.what;
        EXPECT_EQ(f.page(), 1) << c.what;
        if (QString(c.what) == "bad date") {
            // A date that cannot be read is replaced by today's after the message, so the user
            // goes on from a valid value.
            EXPECT_EQ(f.Text2[2]->text(), wizard::todayText());
        }
    }

    // Accepted forms pass: dates in each form, 8:00 and 08:5.
    for (const char *date : {"2026-10-11", "2026/10/11", "2026.10.11", "10-11-2026"}) {
        Form2 f;
        page1(f, {"100米"});
        f.Text2[2]->setText(date);
        f.Text1[0]->setText("08:5");
        f.Text1[1]->setText("11:00");
        f.Text1[2]->setText("13:00");
        f.Text1[3]->setText("17:5");
        f.Command3_Click();
        EXPECT_EQ(f.page(), 2) << date;
        EXPECT_EQ(f.windowTitle(), "新建运动会 ----设置比赛年级(2/4)");
    }
}

TEST_F(Form2Test, EventsGridTicksSpinnerAndTips)
{
    Form2 f;
    FlexGrid *g = f.MSFlexGrid3;
    const int sprint = rowOf(g, 1, "100米");
    const int combined = rowOf(g, 1, "三项全能");
    const int jump = rowOf(g, 1, "跳远");

    // An unticked row ignores everything but its tick.
    f.MSFlexGrid3_Click(sprint, 2);
    f.MSFlexGrid3_Click(sprint, 4);
    // Both clicks came before the row was ticked, so the tick in column 2 is still there and no
    // spinner opened on column 4.
    EXPECT_EQ(g->textMatrix(sprint, 2), "√");
    EXPECT_TRUE(f.VScroll2->isHidden());

    f.MSFlexGrid3_Click(sprint, 0);
    EXPECT_EQ(g->textMatrix(sprint, 0), "√");
    // Blue and bold mark the cells of a ticked row; unticking turns them grey and plain again, as
    // checked further down.
    EXPECT_EQ(g->cellForeColor(sprint, 3), QColor(0, 0, 255));
    EXPECT_TRUE(g->cellFontBold(sprint, 4));
    f.MSFlexGrid3_Click(sprint, 2);
    f.MSFlexGrid3_Click(sprint, 5);
    EXPECT_EQ(g->textMatrix(sprint, 2), "");
    EXPECT_EQ(g->textMatrix(sprint, 5), "");

    // The spinner keeps the words after the number and stops at 99 and 1.
    f.MSFlexGrid3_Click(sprint, 4);
    EXPECT_FALSE(f.VScroll2->isHidden());
    // The spinner acts on the cell clicked last and rewrites only the leading number: 8道在直道
    // becomes 9道在直道.
    f.VScroll2->clickUp();
    EXPECT_EQ(g->textMatrix(sprint, 4), "9道在直道");
    // Writing the text directly saves ninety clicks on the way to the limit. The spinner still
    // belongs to this cell, so the next click up starts from 99 and has to leave it there.
    g->setTextMatrix(sprint, 4, "99道在直道");
    f.VScroll2->clickUp();
    EXPECT_EQ(g->textMatrix(sprint, 4), "99道在直道");
    f.MSFlexGrid3_Click(sprint, 3);
    f.VScroll2->clickDown();
    EXPECT_EQ(g->textMatrix(sprint, 3), "1倍");
    f.MSFlexGrid3_Click(sprint, 1);
    EXPECT_TRUE(f.VScroll2->isHidden());

    // A combined event keeps its 2倍 and never gets preliminaries.
    f.MSFlexGrid3_Click(combined, 0);
    f.MSFlexGrid3_Click(combined, 3);
    EXPECT_TRUE(f.VScroll2->isHidden());
    // The handler is called directly because a hidden spinner cannot be clicked. This shows that
    // the handler itself refuses a combined event, and does not rely on the spinner being hidden.
    f.VScroll2_Change(1);
    EXPECT_EQ(g->textMatrix(combined, 3), "2倍");
    f.MSFlexGrid3_Click(combined, 2);
    EXPECT_EQ(g->textMatrix(combined, 2), "");
    // True as long as a combined event is ticked; after the untick below it is false again. Page 2
    // shows or hides its 全能限报 column depending on such an event.
    EXPECT_TRUE(f.hasqnxm());

    // Unticking greys the row.
    f.MSFlexGrid3_Click(combined, 0);
    EXPECT_EQ(g->textMatrix(combined, 0), "");
    EXPECT_EQ(g->cellForeColor(combined, 2), QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_FALSE(g->cellFontBold(combined, 3));
    EXPECT_FALSE(f.hasqnxm());

    // The header tick: all on when the first row is off, else all off.
    f.MSFlexGrid3_MouseUp(0, 0);
    // 100米 in row 2 was ticked and row 1 was not, and the click turned everything on: row 1 alone
    // decides.
    EXPECT_EQ(column(g, 0), QStringList(QVector<QString>(22, "√")));
    // Leaves one row in the middle unticked. Row 1 is still ticked, so the next header click
    // clears all rows instead of filling the gap.
    f.MSFlexGrid3_Click(jump, 0);
    f.MSFlexGrid3_MouseUp(0, 0);
    EXPECT_EQ(column(g, 0), QStringList(QVector<QString>(22, QString())));
    f.MSFlexGrid3_MouseUp(1, 0);
    EXPECT_EQ(g->textMatrix(1, 0), "");

    // The tip depends on the kind of event as well as on the column: column 4 speaks of lanes for
    // a track event and of the group size for a jump. Column -1 stands for no cell and must clear
    // the tip left by the case before.
    const struct {
        int row, col;
        const char *tip;
    } tips[] = {
        {0, 0, "点此全选或全不选"},
        {jump, 0, "勾选则在本次运动会中开设此比赛项目。"},
        {sprint, 4, "径赛项目的开出道数及每组人数直接影响比赛分组与分道，请正确设置。"},
        {jump, 4, "每组人数是运动员分组依据，请正确设置。"},
        {jump, 6, "个人单项指成绩以个人计的比赛,团体赛指分成男女两组的团体比赛,混团体赛指男女混合搭配的团体比赛."},
        {jump, -1, ""},
    };
    for (const auto &t : tips) {
        f.MSFlexGrid3_MouseMove(t.row, t.col);
        EXPECT_EQ(g->toolTip(), QString::fromUtf8(t.tip)) << t.row << "," << t.col;
    }

    // The days spinner.
    f.VScroll3->clickUp();
    // The days move in steps of a half, from the default 2 to 2.5, and half a day is the least the
    // spinner gives.
    EXPECT_EQ(f.Text2[3]->text(), "2.5");
    f.Text2[3]->setText("0.5");
    f.VScroll3->clickDown();
    EXPECT_EQ(f.Text2[3]->text(), "0.5");
}

TEST_F(Form2Test, MouseReachesTheHandlers)
{
    Form2 f;
    f.show();
    // The grid must be laid out on screen before its cells can be clicked at their positions, or
    // the spinner compared with a cell.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    FlexGrid *g = f.MSFlexGrid3;
    const int sprint = rowOf(g, 1, "100米");
    clickCell(g, sprint, 0);
    EXPECT_EQ(g->textMatrix(sprint, 0), "√");
    clickCell(g, sprint, 4);
    ASSERT_TRUE(f.VScroll2->isVisible());
    // The spinner lies in the frame, not in the grid, so the cell's corner is mapped into the
    // frame's coordinates first. Its right edge must meet the cell's right edge, give or take one
    // pixel.
    EXPECT_LE(std::abs(f.VScroll2->geometry().right() - g->mapTo(f.Frame3[0], g->cellRect(sprint, 4).topRight()).x()), 1);
    // Three pixels below the top edge is in the upper half of the spinner, the part that counts
    // up.
    QTest::mouseClick(f.VScroll2, Qt::LeftButton, {}, QPoint(f.VScroll2->width() / 2, 3));
    EXPECT_EQ(g->textMatrix(sprint, 4), "9道在直道");
    EXPECT_EQ(g->row(), sprint);
    clickCell(g, 0, 0);
    EXPECT_EQ(column(g, 0), QStringList(QVector<QString>(22, "√")));
    f.reject();
}

// --- page 2 ------------------------------------------------------------------------

TEST_F(Form2Test, GroupsPageChecksInOrder)
{
    Form2 f;
    page1(f, {"100米"});
    f.Command3_Click();
    ASSERT_EQ(f.page(), 2);
    FlexGrid *g = f.MSFlexGrid1;
    EXPECT_EQ(g->colWidth(7), 0);  // no combined event: 全能限报 hidden

    // Tries to leave page 2 and returns the first message shown. When no box appears, value(0) of
    // the empty list is an empty string, so "" means that the page was accepted; the unused reply
    // is dropped by the next clear.
    auto next = [&] {
        script.clear();
        script << reply(Answer::Ok);
        f.Command6_Click();
        return script.messages().value(0);
    };
    EXPECT_EQ(next(), "未选择任何年级组别，请勾选参加本次比赛的年级别组！");
    f.MSFlexGrid1_Click(3, 0);  // 高中, without grades
    EXPECT_EQ(next(), "在“高中”这个年级组别未找到任何年级，请至“系统设置——年级设置”中增加年级，并将该年级的年级组别设置为“高中”");
    f.MSFlexGrid1_Click(3, 0);
    f.MSFlexGrid1_Click(1, 0);
    // Takes away both sexes of 小学, one after the other. A ticked group in which nobody may compete
    // counts as no group at all, hence the same message as on the untouched page.
    f.MSFlexGrid1_Click(1, 2);
    f.MSFlexGrid1_Click(1, 3);
    EXPECT_EQ(next(), "未选择任何年级组别，请勾选参加本次比赛的年级别组！");
    // Brings back column 3 only, so 小学 takes part with women alone. That is why page 3 lists a
    // single row for it below.
    f.MSFlexGrid1_Click(1, 3);
    // Limits one after another; the hidden 全能限报 and the bonuses are not asked.
    for (const auto &[col, header] : std::vector<std::pair<int, QString>>{
             {4, "每组限报"}, {5, "每人限报"}, {6, "每项限报"}, {8, "取名次"}, {9, "分制"}}) {
        // The limits are asked for from left to right, one box per attempt, and the grid's current
        // cell moves to the one that is missing. A single step from 0 to 1 satisfies each of them.
        EXPECT_EQ(next(), "请设置“小学”的“" + header + "”");
        EXPECT_EQ(g->row(), 1);
        EXPECT_EQ(g->col(), col);
        spin(f, 1, col, 1);
    }
    // An unticked group with zero limits does not matter.
    EXPECT_EQ(next(), "");
    EXPECT_EQ(f.page(), 3);
    EXPECT_EQ(column(f.MSFlexGrid2, 0), QStringList({"小学 女子组"}));

    // With a combined event on page 1, 全能限报 is shown and asked for.
    f.Command10_Click();
    // The caption on the way back is not the one shown on the way forward, which reads
    // 设置比赛年级(2/4).
    EXPECT_EQ(f.windowTitle(), "新建运动会 ----设置参赛的年级组别(2/4)");
    f.Command1_Click();
    EXPECT_EQ(f.page(), 1);
    f.MSFlexGrid3_Click(rowOf(f.MSFlexGrid3, 1, "三项全能"), 0);
    f.Command3_Click();
    EXPECT_EQ(g->colWidth(7), 63);
    // The limits in the columns to the left of 全能限报 were entered before going back to page 1. They
    // are not asked for again, so they survive the way back and forward.
    EXPECT_EQ(next(), "请设置“小学”的“全能限报”");

    // No grade group at all.
    db().exec("DELETE FROM DAKZ17");
    // A second form made after the delete, so that it loads without any grade group. The message
    // then differs from the one for groups that exist but are not ticked.
    Form2 empty;
    page1(empty, {"100米"});
    empty.Command3_Click();
    script.clear();
    script << reply(Answer::Ok);
    empty.Command6_Click();
    EXPECT_EQ(script.messages(),
              QStringList({"未发现任何可用的年级组别，请至“系统设置”中添加年级组别，然后在该年级组别内添加年级。"}));
}

TEST_F(Form2Test, GroupsSpinnerBoundsAndCopy)
{
    Form2 f;
    page1(f, {"100米"});
    f.Command3_Click();
    FlexGrid *g = f.MSFlexGrid1;
    f.MSFlexGrid1_Click(1, 0);
    f.MSFlexGrid1_Click(2, 0);

    // Limits change only through the spinner.
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    spin(f, 1, 4, -1);
    // Zero is the lower end for the limits, while the events grid on page 1 stops at 1.
    EXPECT_EQ(g->textMatrix(1, 4), "0人");
    g->setTextMatrix(1, 4, "998人");
    // Two steps from 998 reach 999 and then stay there, so the upper end is three digits here and
    // not two as on page 1.
    spin(f, 1, 4, 2);
    EXPECT_EQ(g->textMatrix(1, 4), "999人");
    // Columns 0 to 3 and unticked rows have no spinner.
    f.MSFlexGrid1_Click(1, 3);
    EXPECT_TRUE(f.VScroll1->isHidden());
    f.MSFlexGrid1_Click(3, 5);
    EXPECT_TRUE(f.VScroll1->isHidden());
    // Called directly, as the hidden spinner cannot be clicked. The current cell is in the
    // unticked row 3, and the handler has to leave it alone.
    f.VScroll1_Change(1);
    EXPECT_EQ(g->textMatrix(3, 5), "0项");

    // The same change for every ticked group.
    f.Check2->setChecked(true);
    // The steps are made in row 2, yet 小学 in row 1 follows to 3项 because it is ticked too. 高中 is
    // not ticked and keeps 0项.
    spin(f, 2, 5, 3);
    EXPECT_EQ(column(g, 5), QStringList({"3项", "3项", "0项"}));
    EXPECT_EQ(column(g, 2), QStringList({"√", "√", "√"}));

    // Ticking every group at once, then none.
    f.MSFlexGrid1_MouseUp(0, 0);
    // Row 1 is ticked, so the first header click clears all groups, and the second ticks all of
    // them, 高中 included.
    EXPECT_EQ(column(g, 0), QStringList({"", "", ""}));
    f.MSFlexGrid1_MouseUp(0, 0);
    EXPECT_EQ(column(g, 0), QStringList({"√", "√", "√"}));
    EXPECT_EQ(g->cellForeColor(3, 4), QColor(0, 0, 255));
    f.MSFlexGrid1_MouseMove(0, 0);
    EXPECT_EQ(g->toolTip(), "点此全选或全不选");
    f.MSFlexGrid1_MouseMove(2, 7);
    EXPECT_EQ(g->toolTip(), "报名个人全能的运动员的限报项目");
}

// --- page 3 ------------------------------------------------------------------------

TEST_F(Form2Test, EventListsPartnersAndMixedTeams)
{
    Form2 f;
    page1(f, {"100米", "迎面接力", "跳远"});
    f.Command3_Click();
    page2(f);
    f.MSFlexGrid1_Click(2, 0);  // 初中, women only
    f.MSFlexGrid1_Click(2, 2);
    for (int c = 4; c <= 9; ++c)
        spin(f, 2, c, 1);
    f.Command6_Click();
    FlexGrid *t = f.MSFlexGrid2;
    ASSERT_EQ(column(t, 0), QStringList({"小学 男子组", "小学 女子组", "初中 女子组"}));
    // The second row is shaded grey while the first has no background of its own; an invalid
    // colour means that none was set.
    EXPECT_EQ(t->cellBackColor(2, 1), QColor(224, 224, 224));
    EXPECT_FALSE(t->cellBackColor(1, 1).isValid());
    FlexGrid *p = f.MSFxxlist;
    EXPECT_EQ(column(p, 1, 0), QStringList({"100米", "迎面接力", "跳远"}));
    const int sprint = 0, relay = 1, jump = 2;

    // Men and women alike: the partner takes the list.
    f.MSFlexGrid2_Click(1, 2);
    EXPECT_FALSE(f.Picture1->isHidden());
    EXPECT_EQ(f.dqzbh, 1);
    // The partner is kept as a distance from the current row dqzbh: 1 is the row below, -1 the row
    // above, 0 none. For 小学 the men are in row 1 and the women in row 2, so opening row 1 gives 1
    // and opening row 2 gives -1.
    EXPECT_EQ(f.dyhpy, 1);
    EXPECT_EQ(f.Label4->text(), "请选择该竞赛组的比赛项目\n\n小学 男子组");
    f.MSFxxlist_Click(jump, 0);
    f.MSFxxlist_Click(sprint, 0);
    // 跳远 was clicked first but stands second: the text follows the order of the picker's list, not
    // the order of the clicks, and each name ends with a semicolon.
    EXPECT_EQ(column(t, 1), QStringList({"100米;跳远;", "100米;跳远;", ""}));
    EXPECT_GE(t->rowHeight(1), 24);
    // A grade group taking part with one sex has no partner; the adjacent
    // row of another grade group is none either.
    f.MSFlexGrid2_Click(3, 2);
    EXPECT_EQ(f.dyhpy, 0);
    f.MSFxxlist_Click(relay, 0);
    EXPECT_EQ(column(t, 1), QStringList({"100米;跳远;", "100米;跳远;", "迎面接力;"}));

    // Separately: ordinary events change one row, a mixed team both.
    f.Check1->setChecked(false);
    f.MSFlexGrid2_Click(2, 2);
    // The partner is worked out even while the lists are kept apart, because a mixed team still
    // has to be written into both rows.
    EXPECT_EQ(f.dyhpy, -1);
    // On opening, the ticks are set from the list of the clicked row, which here came from its
    // partner.
    EXPECT_EQ(column(p, 0, 0), QStringList({"√", "", "√"}));
    f.MSFxxlist_Click(jump, 0);
    EXPECT_EQ(column(t, 1), QStringList({"100米;跳远;", "100米;", "迎面接力;"}));
    f.MSFxxlist_Click(relay, 0);
    EXPECT_EQ(column(t, 1), QStringList({"100米;跳远;迎面接力;", "100米;迎面接力;", "迎面接力;"}));
    f.MSFlexGrid2_Click(1, 2);
    // Removing works like adding: a mixed team taken out in the men's row leaves the women's row
    // as well. 初中 keeps its own, since it is another grade group.
    f.MSFxxlist_Click(relay, 0);
    EXPECT_EQ(column(t, 1), QStringList({"100米;跳远;", "100米;", "迎面接力;"}));

    // A click beside the tick changes nothing but still shares the list.
    f.Check1->setChecked(true);
    f.MSFxxlist_Click(sprint, 1);
    EXPECT_EQ(column(t, 1), QStringList({"100米;跳远;", "100米;跳远;", "迎面接力;"}));

    // Closing hides the panel; a click on a list cell too; back and forward
    // again drops the lists.
    f.Label5_Click();
    EXPECT_TRUE(f.Picture1->isHidden());
    f.MSFlexGrid2_Click(1, 2);
    f.MSFlexGrid2_Click(1, 1);
    EXPECT_TRUE(f.Picture1->isHidden());
    f.Command10_Click();
    f.Command6_Click();
    EXPECT_EQ(column(t, 1), QStringList({"", "", ""}));

    script << reply(Answer::Ok);
    f.Command13_Click();
    // All three rows are empty by now; the message names the first of them and the wizard stays on
    // the page.
    EXPECT_EQ(script.messages(), QStringList({"请设置“小学 男子组”的比赛项目！"}));
    EXPECT_EQ(f.page(), 3);
}

// --- the whole way --------------------------------------------------------------------

TEST_F(Form2Test, CreatesAMeetThroughTheFourPages)
{
    // An easily recognised value put into the settings row. It has to come back in the third
    // column of the DAKZ5 rows checked at the end.
    db().exec("UPDATE DAKZ9 SET KZ12 = 2468 WHERE KZ0 = 4");
    Form2 f;
    f.Text2[0]->setText("实验中学");
    f.Text2[1]->setText(" 秋季运动会 ");
    // Typed with the month first and stored as 2026-10-11. The spaces around the name above are
    // likewise gone when the meet is stored.
    f.Text2[2]->setText("10-11-2026");
    f.VScroll3->clickDown();
    EXPECT_EQ(f.Text2[3]->text(), "1.5");
    FlexGrid *e = f.MSFlexGrid3;
    for (const char *name : {"60米", "100米", "4×100米接力", "迎面接力", "跳远", "三项全能"})
        f.MSFlexGrid3_Click(rowOf(e, 1, name), 0);
    f.MSFlexGrid3_Click(rowOf(e, 1, "100米"), 4);
    f.VScroll2->clickUp();
    f.Command3_Click();
    ASSERT_EQ(f.page(), 2);

    // Page 2: both grade groups with grades, both sexes; the limits set once
    // for both, then 初中 ranks ten places.
    f.MSFlexGrid1_Click(1, 0);
    f.MSFlexGrid1_Click(2, 0);
    f.Check2->setChecked(true);
    // One entry for each of the columns 4 to 11, so column 8 gets 6 places and column 9 gets 8.
    // With Check2 on, the steps made in row 1 reach 初中 as well.
    const int steps[] = {4, 2, 2, 3, 6, 8, 1, 2};
    for (int c = 4; c <= 11; ++c)
        spin(f, 1, c, steps[c - 4]);
    f.Check2->setChecked(false);
    // Check2 has to be off before this, or 小学 would change too. The four steps start from the
    // shared 6 and give 初中 10名.
    spin(f, 2, 8, 4);
    EXPECT_EQ(rowText(f.MSFlexGrid1, 2, 4, 11), "4人|2项|2人|3项|10名|8分制|1分|2分");
    f.Command6_Click();
    ASSERT_EQ(f.page(), 3);
    EXPECT_EQ(f.windowTitle(), "新建运动会 ----设置各竞赛组比赛项目(3/4)");

    // Page 3: 小学 alike for both sexes; 初中 men and women apart.
    FlexGrid *p = f.MSFxxlist;
    auto pick = [&](const QStringList &names) {
        for (const auto &n : names)
            f.MSFxxlist_Click(rowOf(p, 1, n, 0), 0);
    };
    f.MSFlexGrid2_Click(1, 2);
    pick({"60米", "100米", "4×100米接力", "迎面接力", "跳远", "三项全能"});
    f.Check1->setChecked(false);
    f.MSFlexGrid2_Click(3, 2);
    pick({"100米", "4×100米接力", "迎面接力", "跳远"});
    f.MSFlexGrid2_Click(4, 2);
    // 迎面接力 is not picked here but still appears in this row: as a mixed team it came over when the
    // men of 初中 got it.
    pick({"100米", "三项全能"});
    EXPECT_EQ(column(f.MSFlexGrid2, 1),
              QStringList({"60米;100米;4×100米接力;迎面接力;跳远;三项全能;", "60米;100米;4×100米接力;迎面接力;跳远;三项全能;",
                           "100米;4×100米接力;迎面接力;跳远;", "100米;迎面接力;三项全能;"}));
    f.Command13_Click();
    ASSERT_EQ(f.page(), 4);
    EXPECT_EQ(f.windowTitle(), "新建运动会 ----检查最后的设置(4/4)");
    EXPECT_TRUE(f.Picture1->isHidden());

    FlexGrid *g = f.MSFlexGrid4;
    QStringList labels;
    for (int r = 1; r < g->rows(); ++r)
        labels << g->textMatrix(r, 0) + "/" + g->textMatrix(r, 1);
    // Events come in catalogue order, and within an event the groups in the order of page 3. The
    // combined event has no row of its own; it stands as its three components, each marked with
    // its name. A mixed team has one row per grade group without a sex.
    EXPECT_EQ(labels, QStringList({
                          "60米/小学 男子组", "60米/小学 女子组", "60米-三项全能/小学 男子组", "60米-三项全能/小学 女子组",
                          "60米-三项全能/初中 女子组", "100米/小学 男子组", "100米/小学 女子组", "100米/初中 男子组",
                          "100米/初中 女子组", "4×100米接力/小学 男子组", "4×100米接力/小学 女子组",
                          "4×100米接力/初中 男子组", "迎面接力/小学", "迎面接力/初中", "跳远/小学 男子组",
                          "跳远/小学 女子组", "跳远/初中 男子组", "立定跳远-三项全能/小学 男子组",
                          "立定跳远-三项全能/小学 女子组", "立定跳远-三项全能/初中 女子组", "掷垒球-三项全能/小学 男子组",
                          "掷垒球-三项全能/小学 女子组", "掷垒球-三项全能/初中 女子组",
                      }));
    EXPECT_EQ(rowText(g, 6, 2, 9), "√|9人|6名|√|9道在直道|8分制|1倍|0");
    // 初中 ranks ten places, yet its 100米 shows 9名, matching the heats of nine drawn for the nine
    // lanes. Its events without preliminaries, such as the component in row 5, keep 10名.
    EXPECT_EQ(rowText(g, 8, 2, 9), "√|9人|9名|√|9道在直道|8分制|1倍|0");
    // The last column holds the catalogue number of the combined event, 21, and 0 for ordinary
    // competitions. Components have no preliminaries, and their factor 2倍 is that of the combined
    // event.
    EXPECT_EQ(rowText(g, 5, 2, 9), "||10名|√|8道在直道|8分制|2倍|21");
    EXPECT_EQ(g->cellForeColor(5, 2), QColor(0, 0, 255));

    // Page 4 changes: 减一录取, 分制 and 分值倍数 of a combined event go to all
    // its components in the group; a component's heat size only to itself.
    f.MSFlexGrid4_Click(4, 5);
    // Rows 4, 5, 20 and 3 are all components. Expected in the stored rows: 减一录取 gone in 4, 19 and
    // 22; 7分制 in 5, 20 and 23; 21人 in row 20 alone; 3倍 in 3, 18 and 21.
    f.MSFlexGrid4_Click(5, 7);
    EXPECT_FALSE(f.VScroll4->isHidden());
    f.VScroll4->clickDown();
    f.MSFlexGrid4_Click(20, 6);
    f.VScroll4->clickUp();
    f.MSFlexGrid4_Click(3, 8);
    f.VScroll4->clickUp();
    // Preliminaries off and on again take the current heat size.
    f.MSFlexGrid4_Click(6, 2);
    // Taking off the preliminaries also clears the heat size beside them, while the number of
    // places stays.
    EXPECT_EQ(rowText(g, 6, 2, 4), "||6名");
    f.MSFlexGrid4_Click(6, 2);
    f.MSFlexGrid4_Click(7, 2);
    // Row 3 is a component, so this click must change nothing: its stored row has no tick and no
    // heat size.
    f.MSFlexGrid4_Click(3, 2);
    f.MSFlexGrid4_Click(15, 4);
    f.VScroll4->clickDown();
    f.MSFlexGrid4_Click(15, 3);
    EXPECT_TRUE(f.VScroll4->isHidden());

    // No refuses only the web registration. The meet is written before the question appears, so
    // the form is accepted either way.
    script << reply(Answer::No);
    f.Command14_Click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(script.log().size(), 1u);
    EXPECT_EQ(script.log()[0].title, "恭喜您！");
    EXPECT_EQ(script.log()[0].text, "您已经成功建立“秋季运动会”！\n\n是否现在就打开WEB网页电子报名，方便班主任报名？");

    // The morning session is stored in KZ28 and the afternoon in KZ26, so they appear here in
    // reverse order of the day.
    EXPECT_EQ(rows("SELECT KZ20, KZ21, KZ22, KZ23, KZ24, KZ25, KZ26, KZ27, KZ28 FROM DAKZ7 ORDER BY rowid"),
              QStringList({"1|实验中学|秋季运动会|0|1.5|2026-10-11|13:00-17:00|学校运动会|08:00-11:00"}));
    // Eight events from six ticks: 立定跳远 and 掷垒球 come in through the combined event and carry a 1
    // in KZ137. 60米 is a component too, but it was also ticked for itself and so has 0. The
    // numbers in KZ45 are new ones for this meet.
    EXPECT_EQ(rows("SELECT KZ45, KZ43, KZ42, KZ137 FROM DAKZ2 WHERE KZ44 = 1 ORDER BY KZ45"),
              QStringList({"1|60米|8道在直道|0", "2|100米|9道在直道|0", "3|4×100米接力|8道在弯道|0",
                           "4|迎面接力|8道在直道|0", "5|跳远|15人/组在跳远沙坑|0", "6|立定跳远|20人/组在立定跳远区|1",
                           "7|掷垒球|15人/组在投掷场|1", "8|三项全能||0"}));
    EXPECT_EQ(rows("SELECT KZ100, KZ96, KZ105, KZ106, KZ102, KZ97, KZ138, KZ101, KZ104 FROM DAKZ6 "
                   "WHERE KZ99 = 1 ORDER BY KZ100"),
              QStringList({"1|小学|1|4|2|2|3|1|2", "2|小学|2|4|2|2|3|1|2", "3|初中|1|4|2|2|3|1|2",
                           "4|初中|2|4|2|2|3|1|2"}));
    const QStringList competitions =
        rows("SELECT KZ9, KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ136 FROM DAKZ16 WHERE KZ3 = 1 ORDER BY KZ9");
    // KZ11 refers to the group rows above and KZ8 to the event rows. The last column now holds 8,
    // the number of 三项全能 in this meet, instead of the catalogue's 21. Mixed teams are stored under
    // the men's row of their grade group, so rows 13 and 14 carry groups 1 and 3.
    EXPECT_EQ(competitions, QStringList({
                                "1|1|1|√|8人|6名|√|8道在直道|8分制|1倍|0",
                                "2|2|1|√|8人|6名|√|8道在直道|8分制|1倍|0",
                                "3|1|1|||6名|√|8道在直道|8分制|3倍|8",
                                "4|2|1|||6名||8道在直道|8分制|2倍|8",
                                "5|4|1|||10名|√|8道在直道|7分制|2倍|8",
                                "6|1|2|√|9人|6名|√|9道在直道|8分制|1倍|0",
                                "7|2|2|||6名|√|9道在直道|8分制|1倍|0",
                                "8|3|2|√|9人|9名|√|9道在直道|8分制|1倍|0",
                                "9|4|2|√|9人|9名|√|9道在直道|8分制|1倍|0",
                                "10|1|3|||6名|√|8道在弯道|8分制|2倍|0",
                                "11|2|3|||6名|√|8道在弯道|8分制|2倍|0",
                                "12|3|3|||10名|√|8道在弯道|8分制|2倍|0",
                                "13|1|4|||6名|√|8道在直道|8分制|2倍|0",
                                "14|3|4|||10名|√|8道在直道|8分制|2倍|0",
                                "15|1|5|||5名|√|15人/组在跳远沙坑|8分制|1倍|0",
                                "16|2|5|||6名|√|15人/组在跳远沙坑|8分制|1倍|0",
                                "17|3|5|||10名|√|15人/组在跳远沙坑|8分制|1倍|0",
                                "18|1|6|||6名|√|20人/组在立定跳远区|8分制|3倍|8",
                                "19|2|6|||6名||20人/组在立定跳远区|8分制|2倍|8",
                                "20|4|6|||10名|√|21人/组在立定跳远区|7分制|2倍|8",
                                "21|1|7|||6名|√|15人/组在投掷场|8分制|3倍|8",
                                "22|2|7|||6名||15人/组在投掷场|8分制|2倍|8",
                                "23|4|7|||10名|√|15人/组在投掷场|7分制|2倍|8",
                            }))
        << competitions.join("\n").toStdString();
    // The second table starts as an exact copy of the first.
    EXPECT_EQ(rows("SELECT KZ9, KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ136 FROM DAKZ20 WHERE KZ3 = 1 "
                   "ORDER BY KZ9"),
              competitions);
    EXPECT_EQ(rows("SELECT KZ120, KZ119, KZ116, KZ115, KZ114, KZ117 FROM DAKZ5 WHERE KZ118 = 1 ORDER BY rowid"),
              QStringList({"1|1|2468|||1", "1|2|2468|||1", "2|1|2468|||1", "3|1|2468|||1", "3|2|2468|||1",
                           "3|3|2468|||1"}));
    // The new meet becomes the current one, so the program goes on with it right after the wizard
    // closes.
    EXPECT_EQ(Module1::ydhid, 1);
    EXPECT_EQ(Module1::ydhname, "秋季运动会");
    EXPECT_FALSE(Module1::ydhclosed);
}

// --- refusals and guards ------------------------------------------------------------------

TEST_F(Form2Test, CancelAsksAndCloseDoesNot)
{
    {
        Form2 f;
        page1(f, {"100米"});
        f.Command3_Click();
        script << reply(Answer::No);
        f.Command11_Click(2);
        EXPECT_EQ(f.result(), 0);
        EXPECT_EQ(f.page(), 2);
        script << reply(Answer::Yes);
        f.Command11_Click(2);
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_EQ(script.messages(), QStringList({"真的要取消新建运动会嘛？", "真的要取消新建运动会嘛？"}));
    }
    {
        Form2 f;
        // Closed from code without ever being shown. No reply is queued, so a question here would
        // find no answer waiting; the title bar, tested next, does ask.
        f.close();
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(count("DAKZ7"), 0);
}

TEST_F(Form2Test, EscapeAndTheTitleBarCloseAskAsCancelDoes)
{
    const QString question = "真的要取消新建运动会嘛？";
    // Escape is also sent to a text box and to a grid, because a child widget with the focus gets
    // the key first and must let it reach the dialog. The title bar cases close the native window,
    // the way the window system does.
    const struct {
        const char *how;
        bool onPage2;
        std::function<void(Form2 &)> act;
    } cases[] = {
        {"Escape", false, [](Form2 &f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"Escape in a box", false, [](Form2 &f) { QTest::keyClick(f.Text2[1], Qt::Key_Escape); }},
        {"Escape over a grid", true, [](Form2 &f) { QTest::keyClick(f.MSFlexGrid1, Qt::Key_Escape); }},
        {"title bar close", false, [](Form2 &f) { f.windowHandle()->close(); }},
        {"title bar close", true, [](Form2 &f) { f.windowHandle()->close(); }},
    };
    for (const auto &c : cases) {
        Form2 f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        page1(f, {"100米"});
        if (c.onPage2)
            f.Command3_Click();
        const int page = f.page();
        script.clear();
        script << reply(Answer::No);
        c.act(f);
        EXPECT_TRUE(f.isVisible()) << c.how;
        EXPECT_EQ(f.page(), page) << c.how;
        EXPECT_EQ(f.Text2[1]->text(), "秋季运动会") << c.how;
        // The script is not cleared between the two attempts, so the log checked at the end holds
        // the question twice.
        script << reply(Answer::Yes);
        c.act(f);
        EXPECT_FALSE(f.isVisible()) << c.how;
        EXPECT_EQ(f.result(), QDialog::Rejected) << c.how;
        EXPECT_EQ(script.messages(), QStringList({question, question})) << c.how;
        EXPECT_EQ(script.pending(), 0u) << c.how;
    }
    EXPECT_EQ(count("DAKZ7"), 0);
}

// What a handler throws stops at the handler: the error is shown, and the
// wizard stays open on its page as on a No.
TEST_F(Form2Test, AFailedCancelQuestionShowsTheErrorAndKeepsTheWizard)
{
    const struct {
        const char *how;
        std::function<void(Form2 &)> act;
    } cases[] = {
        {"cancel button", [](Form2 &f) { QTest::mouseClick(f.Command11[2], Qt::LeftButton); }},
        {"Escape", [](Form2 &f) { QTest::keyClick(f.MSFlexGrid1, Qt::Key_Escape); }},
        {"title bar close", [](Form2 &f) { f.windowHandle()->close(); }},
    };
    // Kept so that the usual treatment of unexpected boxes can be put back after each case.
    const auto unscripted = script.onUnexpected;
    for (const auto &c : cases) {
        Form2 f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        page1(f, {"100米"});
        f.Command3_Click();
        script.clear();
        bool failed = false;
        // The question fails; the box that reports it is answered.
        script.onUnexpected = [&failed](const kz::ui::Shown &) {
            // exchange returns the old value, so the first box throws and the second does not. The
            // script is empty at this point, which makes both boxes unexpected: first the
            // question, then the one that reports its failure.
            if (!std::exchange(failed, true))
                throw std::runtime_error("box failed");
        };
        EXPECT_NO_THROW(c.act(f)) << c.how;
        // Put back at once, since the lambda refers to `failed`, which ends with this pass of the
        // loop.
        script.onUnexpected = unscripted;
        EXPECT_TRUE(f.isVisible()) << c.how;
        EXPECT_EQ(f.page(), 2) << c.how;
        EXPECT_EQ(f.result(), 0) << c.how;
        EXPECT_EQ(script.messages(), QStringList({"真的要取消新建运动会嘛？", "发现错误：box failed"})) << c.how;
        // Hides the window without another question, as no reply is queued any more.
        f.hide();
    }
    EXPECT_EQ(count("DAKZ7"), 0);
}

TEST_F(Form2Test, CaptionsTitlesAndHeadersAreNotCut)
{
    // A grade group with the longest name a group may have.
    kz::test::addGradeGroups({kz::test::GroupSetup("高中一二三四五六", {{"高一", "高一", 2}})});
    Form2 f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Every label shows its whole text: one line within its width, or
    // wrapped lines within its height.
    const auto labelsFit = [&f](const char *where) {
        for (const QLabel *l : f.findChildren<QLabel *>()) {
            // Labels of the other pages are not visible to the form and are left out, so each call
            // checks the page that is open at that time.
            if (!l->isVisibleTo(&f) || l->text().isEmpty())
                continue;
            if (l->wordWrap())
                EXPECT_LE(l->heightForWidth(l->width()), l->height()) << where << " " << l->text().toStdString();
            else
                EXPECT_LE(l->sizeHint().width(), l->width()) << where << " " << l->text().toStdString();
        }
    };
    // A grid cell's text within the cell, wrapped where the grid wraps.
    const auto fits = [](FlexGrid *g, int r, int c) {
        // Asks the delegate how much room the text needs, with the same width and wrapping the
        // grid draws with. Without the wrap flag a caption of two lines would be measured as one
        // long line.
        QStyleOptionViewItem option;
        option.initFrom(g);
        option.rect = QRect(0, 0, g->colWidth(c), g->rowHeight(r));
        if (g->wordWrap())
            option.features |= QStyleOptionViewItem::WrapText;
        const QSize need = g->itemDelegate()->sizeHint(option, g->model()->index(r, c));
        return need.width() <= g->colWidth(c) && need.height() <= g->rowHeight(r);
    };

    // Page 1: the session frame holds its boxes below its caption, above the
    // events grid.
    auto *sessions = qobject_cast<QGroupBox *>(f.Text1[0]->parentWidget());
    ASSERT_NE(sessions, nullptr);
    EXPECT_EQ(sessions->title(), "比赛时段");
    // Only direct children, because a widget's geometry is relative to its own parent; that of
    // deeper ones could not be compared with the frame's contents.
    for (const QWidget *w : sessions->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(sessions->contentsRect().contains(w->geometry())) << w->metaObject()->className();
    EXPECT_LT(sessions->geometry().bottom(), f.MSFlexGrid3->geometry().top());
    labelsFit("page 1");

    // Page 3: the picker's three-line title above its list; every group
    // label whole in the first column.
    page1(f, {"100米", "跳远"});
    f.Command3_Click();
    // Row 4 is the long-named group added above, after the three of the catalogue. It gives the
    // last rows of page 3 and so the widest label.
    for (int r : {1, 4}) {
        f.MSFlexGrid1_Click(r, 0);
        for (int c = 4; c <= 9; ++c)
            spin(f, r, c, c == 9 ? 8 : 2);
    }
    f.Command6_Click();
    ASSERT_EQ(f.page(), 3);
    FlexGrid *groups = f.MSFlexGrid2;
    ASSERT_EQ(groups->textMatrix(groups->rows() - 1, 0), "高中一二三四五六 女子组");
    f.MSFlexGrid2_Click(groups->rows() - 1, 2);
    EXPECT_TRUE(f.Label4->text().endsWith("高中一二三四五六 女子组"));
    EXPECT_LE(f.Label4->geometry().bottom(), f.MSFxxlist->geometry().top());
    labelsFit("page 3");
    for (int r = 0; r < groups->rows(); ++r)
        EXPECT_TRUE(fits(groups, r, 0)) << groups->textMatrix(r, 0).toStdString();

    // Page 4: every caption whole in its header cell and its own tool tip.
    f.Check1->setChecked(false);
    for (int r = 1; r < groups->rows(); ++r) {
        f.MSFlexGrid2_Click(r, 2);
        // Row 0 of the picker is 100米. One event for each group is enough to get past page 3.
        f.MSFxxlist_Click(0, 0);
    }
    f.Command13_Click();
    ASSERT_EQ(f.page(), 4);
    FlexGrid *g = f.MSFlexGrid4;
    // Counted so that the loop cannot pass by finding no captions. Columns without a caption are
    // skipped.
    int captions = 0;
    for (int c = 0; c < g->cols(); ++c) {
        const QString caption = g->textMatrix(0, c);
        if (caption.isEmpty())
            continue;
        ++captions;
        EXPECT_TRUE(fits(g, 0, c)) << caption.toStdString();
        EXPECT_EQ(g->item(0, c)->toolTip(), caption);
    }
    EXPECT_EQ(captions, 9);
    labelsFit("page 4");
    f.done(0);
}

TEST_F(Form2Test, GroupsAndCompetitionsGridsDoNotScrollSideways)
{
    // Their visible columns fit beside a vertical scroll bar: the grids never
    // need a horizontal one, with or without the combined-event column.
    const auto fitsWidth = [](FlexGrid *g, const char *where) {
        int columns = 0;
        for (int c = 0; c < g->cols(); ++c)
            columns += g->colWidth(c);
        // The room left is the grid's width less its frame on both sides and the width of the
        // vertical scroll bar, whether or not that bar is showing at the moment.
        EXPECT_LE(columns, g->width() - 2 * g->frameWidth() - g->verticalScrollBar()->sizeHint().width()) << where;
        EXPECT_FALSE(g->horizontalScrollBar()->isVisible()) << where;
    };
    for (const bool combined : {false, true}) {
        SCOPED_TRACE(combined ? "with a combined event" : "without");
        Form2 f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        QStringList events{"100米", "200米", "400米", "800米", "跳远", "跳高", "铅球", "4×100米接力"};
        if (combined)
            events << "三项全能";
        page1(f, events);
        f.Command3_Click();
        ASSERT_EQ(f.page(), 2);
        // Lets pending layout work finish, so that the widths and the scroll bars are read in
        // their final state.
        QApplication::processEvents();
        EXPECT_EQ(f.MSFlexGrid1->colWidth(7) > 0, combined);
        fitsWidth(f.MSFlexGrid1, "page 2");
        // Two groups: more competitions than the grid shows at once.
        for (int r : {1, 2}) {
            f.MSFlexGrid1_Click(r, 0);
            for (int c = 4; c <= 9; ++c)
                spin(f, r, c, c == 9 ? 8 : 2);
        }
        f.Command6_Click();
        page3(f);
        f.Command13_Click();
        ASSERT_EQ(f.page(), 4);
        QApplication::processEvents();
        // Makes sure the harder case is really being tested, with the vertical bar taking its
        // share of the width.
        EXPECT_TRUE(f.MSFlexGrid4->verticalScrollBar()->isVisible());
        fitsWidth(f.MSFlexGrid4, "page 4");
        f.done(0);
    }
}

TEST_F(Form2Test, BrokenCombinedEventStaysOnPage3)
{
    Form2 f;
    page1(f, {"三项全能"});
    f.Command3_Click();
    page2(f);
    spin(f, 1, 7, 3);
    f.Command6_Click();
    page3(f);
    // Changed in the data file after page 3 was filled in, so the name ticked on page 1 is no
    // longer found when page 4 is built. The error must come as a box and not leave the handler as
    // an exception.
    db().exec("UPDATE DAKZ8 SET KZ88 = '三项' WHERE KZ88 = '三项全能'");
    script << reply(Answer::Ok);
    EXPECT_NO_THROW(f.Command13_Click());
    EXPECT_EQ(script.messages(), QStringList({"错误号：8829"}));
    EXPECT_EQ(f.page(), 3);

    db().exec("UPDATE DAKZ8 SET KZ88 = '三项全能' WHERE KZ88 = '三项'");
    // Leaves the combined event with component 1 alone. The name was put back just before, so that
    // this second error is reached and not the first again.
    db().exec("DELETE FROM DAKZ18 WHERE KZ123 = 21 AND KZ124 <> 1");
    script.clear();
    script << reply(Answer::Ok);
    EXPECT_NO_THROW(f.Command13_Click());
    EXPECT_EQ(script.messages(), QStringList({"发现错误，错误号：34901"}));
    EXPECT_EQ(f.page(), 3);
    // Only the header is left: a failed attempt keeps no half-built list for the next one to add
    // to.
    EXPECT_EQ(f.MSFlexGrid4->rows(), 1);
}

TEST_F(Form2Test, GuardOfTheFinishWritesNothing)
{
    Form2 f;
    toPage4(f, {"100米"});
    // Removed when page 4 is already built, so that the finish is the first step to meet the gap.
    db().exec("DELETE FROM DAKZ13 WHERE KZ121 = 1");
    const int before = Module1::ydhid;
    script << reply(Answer::Ok);
    f.Command14_Click();
    EXPECT_EQ(script.messages(), QStringList({"错误1102，请联系开发者。"}));
    EXPECT_EQ(f.result(), 0);
    EXPECT_EQ(f.page(), 4);
    EXPECT_EQ(Module1::ydhid, before);
    // The six tables the finish writes to. All must be empty, so a refusal leaves no part of a
    // meet behind.
    for (const char *t : {"DAKZ7", "DAKZ2", "DAKZ6", "DAKZ16", "DAKZ20", "DAKZ5"})
        EXPECT_EQ(count(t), 0) << t;
}

// --- the web server restart -------------------------------------------------------------

// A stand-in server program in the program folder that leaves a mark
// ("started" beside it) when it starts.
static bool standInServer()
{
    QFile file(Module1::apppath + "/Sorvel");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The mark is placed by the script's own path and not by the working directory, so it is found
    // whichever directory the program is started from.
    file.write("#!/bin/sh\necho started > \"$(dirname \"$0\")/started\"\n");
    file.close();
    // Without the execute right the script could not be started. A false result stops the calling
    // test at its assertion.
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(Form2Test, YesRestartsTheWebServer)
{
    qputenv("TMPDIR", kz::test::freshDir("sockets").toUtf8());
    FakeWebServer server(kz::ipc::webServerName(), Module1::apppath);
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(standInServer());
    EXPECT_EQ(finishWithYes(), QList<int>({3000}));
    EXPECT_EQ(script.messages().size(), 1);  // the offer, no failure
    // One timer serves both loops below, so together they wait a minute at most.
    QElapsedTimer t;
    t.start();
    // Each ends as soon as it is seen; a started program may wait long for a
    // core on a busy machine.
    while (!server.lines().contains("1146\n") && t.elapsed() < 60000)
        QThread::msleep(10);
    // The server is asked for its folder first. The second line follows because the answer was our
    // own folder; a server of another folder gets only the first, as the next test shows.
    EXPECT_EQ(server.lines(), QStringList({"folder\n", "1146\n"}));
    while (!QFile::exists(Module1::apppath + "/started") && t.elapsed() < 60000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(Module1::apppath + "/started"));
}

// Another program folder's server holds the single copy: it is not told to
// quit and serves on; ours is not started (it could only show that one's
// window), and the box names that folder. The new meet stands.
TEST_F(Form2Test, YesLeavesAnotherFoldersServerRunningAndNamesIt)
{
    qputenv("TMPDIR", kz::test::freshDir("sockets").toUtf8());
    const QString other = kz::test::freshDir("otherprogram");
    FakeWebServer server(kz::ipc::webServerName(), other);
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(standInServer());
    // One more OK is queued for the box that explains the refusal. No pause is asked for, as there
    // is no server to wait for.
    EXPECT_TRUE(finishWithYes(1).isEmpty());
    EXPECT_EQ(Module1::ydhid, 1);
    ASSERT_EQ(script.messages().size(), 2);
    const QString box = script.messages()[1];
    EXPECT_TRUE(box.startsWith("新运动会已经建立，但WEB网页电子报名没有打开")) << box.toStdString();
    // Each folder must stand on a line of its own, in the notation of the platform.
    for (const QString &folder : {other, Module1::apppath})
        EXPECT_TRUE(box.contains("\n" + QDir::toNativeSeparators(folder) + "\n")) << box.toStdString();
    EXPECT_TRUE(box.contains("本程序不会关闭它")) << box.toStdString();
    EXPECT_TRUE(box.endsWith("再在“运动员管理”窗口中点“运行”。")) << box.toStdString();
    // The log records program starts along with the boxes, so this shows that nothing was started.
    for (const kz::ui::Shown &shown : script.log())
        EXPECT_NE(shown.kind, kz::ui::Shown::Kind::Program) << shown.text.toStdString();
    EXPECT_EQ(server.lines(), QStringList({"folder\n"}));
    EXPECT_EQ(kz::ipc::findWebServer(other).kind, kz::ipc::FoundServer::Own);  // still serving
}

// A log-out while the last box offers to open the web registration: the
// offer counts as refused, as its close box would. No server is stopped or
// started; the new meet, stored before the box, stays as it is.
TEST_F(Form2Test, ALogOutWhileTheLastBoxIsUpStartsNoServer)
{
    qputenv("TMPDIR", kz::test::freshDir("sockets").toUtf8());
    FakeWebServer server(kz::ipc::webServerName(), Module1::apppath);
    ASSERT_TRUE(server.listening());
    kz::ipc::ScopedWait wait([](int) {});
    ASSERT_TRUE(standInServer());

    Form2 f;
    toPage4(f, {"100米"});
    QString before;
    kz::test::LogOut logOut(script);
    kz::ui::Reply offer = logOut.whileAsked();
    // Wraps the log-out so that the data file is read just before it. The earlier function is
    // copied into the capture first; calling offer.meanwhile from inside would call this wrapper
    // again.
    offer.meanwhile = [&, whileUp = offer.meanwhile] {
        before = kz::test::dataFileText(Module1::dbpath);
        whileUp();
    };
    script << offer;
    f.Command14_Click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_TRUE(logOut.waitForEnd());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].endsWith("是否现在就打开WEB网页电子报名，方便班主任报名？"));
    EXPECT_EQ(logOut.started(), QStringList{});
    for (const kz::ui::Shown &shown : script.log())
        EXPECT_NE(shown.kind, kz::ui::Shown::Kind::Program) << shown.text.toStdString();
    EXPECT_EQ(kz::test::dataFileText(Module1::dbpath), before);
    // Not even the question for the folder was sent, so the finish stopped before looking for a
    // server.
    EXPECT_EQ(server.lines(), QStringList{});
    EXPECT_FALSE(QFile::exists(Module1::apppath + "/started"));
    Module1::binddb();
}

TEST_F(Form2Test, YesWithoutServerOrProgramReportsIt)
{
    qputenv("TMPDIR", kz::test::freshDir("sockets").toUtf8());
    QList<int> waits;
    kz::ipc::ScopedWait wait([&](int ms) { waits << ms; });
    Form2 f;
    toPage4(f, {"100米"});
    script << reply(Answer::Yes) << reply(Answer::Ok);
    f.Command14_Click();
    // With no server running there is nothing to wait for; the start is tried at once and fails,
    // as the program file does not exist here.
    EXPECT_TRUE(waits.isEmpty());
    ASSERT_EQ(script.messages().size(), 2);
    EXPECT_TRUE(script.messages()[1].startsWith("无法启动WEB网页电子报名程序"));
    // The meet is complete and current all the same.
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Module1::ydhid, 1);
    // One event for the men and the women of 小学 gives two competitions, stored before the web
    // registration was tried.
    EXPECT_EQ(count("DAKZ20"), 2);
}

}  // namespace
}  // namespace form2_test
