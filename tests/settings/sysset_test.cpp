// The settings window's frame: page switch, tick column, the value spinner on
// the print and paper pages, the about page and the records page.
#include "settings/sysset.h"

#include "core/tasks/recordsgrid.h"
#include "desktop/jiandu.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "settings/settingtexts.h"
#include "fakecups.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace sysset_test {
namespace {

using namespace settingstest;

// Drives the window by calling its handlers directly and reads the outcome from the grid and from
// the settings rows in DAKZ9. Most tests go through open(), which hands the window its printer
// list at once and so does not depend on the print service.
class SyssetTest : public SettingsTest {
protected:
    // A window on the given page; the printer list is what the test says.
    std::unique_ptr<sysset> open(int page = sysset::PageGroups, QStringList printers = {})
    {
        auto w = std::make_unique<sysset>();
        // The list is passed as text with a comma after each name, so A, B and C become
        // \"A,B,C,\"; no printers is an empty text, not a lone comma.
        w->takePrinters(printers.isEmpty() ? QString() : printers.join(',') + ',', QString());
        // Choosing the entry is what switches the page, just as a click in the list does.
        w->List1->setCurrentRow(page);
        return w;
    }
    // Clicks row r of the grid (any column) and returns the spinner.
    SpinBar *clickRow(sysset &w, int r, int c = 1)
    {
        // MSFlexGrid1_Click is given no position and works from the current cell, so row and
        // column must be set before it is called.
        w.MSFlexGrid1->setRow(r);
        w.MSFlexGrid1->setCol(c);
        w.MSFlexGrid1_Click();
        return w.VScroll1;
    }
    // A mouse-up over cell (r, c) of the shown grid.
    void mouseUpAt(sysset &w, int r, int c)
    {
        // The handler finds the cell from the point, so the rectangles must be laid out: tests
        // that use this show the window and process events first.
        w.MSFlexGrid1_MouseUp(Qt::LeftButton, w.MSFlexGrid1->cellRect(r, c).center());
    }
    qint64 setting(int row, const char *column)
    {
        // A column name cannot be bound as a parameter, so it is put into the text; the row id is
        // bound as usual.
        return count(QStringLiteral("SELECT %1 FROM DAKZ9 WHERE KZ0 = ?").arg(column), {row});
    }
};

// --- frame and page switch -------------------------------------------------------

TEST_F(SyssetTest, OpensOnTheGradeGroupPageAndEachEntryShowsItsBarOrPanel)
{
    sysset w;
    EXPECT_EQ(w.windowTitle(), "系统设置");
    // Eleven entries, numbered 0 to 10, match the eleven cases below one to one.
    ASSERT_EQ(w.List1->count(), 11);
    EXPECT_EQ(w.List1->item(1)->text(), "  :..年级组别设置");
    EXPECT_EQ(w.List1->item(8)->text(), "  :..Word输出设置");
    EXPECT_EQ(w.List1->currentRow(), 1);
    // isVisibleTo asks whether the widget would show if the window did, so the window need not be
    // on the screen.
    EXPECT_TRUE(w.Frame10->isVisibleTo(&w));
    EXPECT_TRUE(w.MSFlexGrid1->isVisibleTo(&w));
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(0, 1), " 年级组别名称 ");

    struct Case {
        int page;
        QWidget *shown;  // bar or panel, nullptr for none
        bool grid;
    };
    // Pages 7 and 8 have a grid but no bar, pages 9 and 10 a panel and no grid, and page 0 has
    // neither.
    const Case cases[] = {{0, nullptr, false},  {1, w.Frame10, true}, {2, w.Frame1, true},  {3, w.Frame2, true},
                          {4, w.Frame3, true},  {5, w.Frame4, true},  {6, w.Frame7, true},  {7, nullptr, true},
                          {8, nullptr, true},   {9, w.Frame5, false}, {10, w.Frame6, false}};
    const QWidget *all[] = {w.Frame10, w.Frame1, w.Frame2, w.Frame3, w.Frame4, w.Frame7, w.Frame5, w.Frame6};
    for (const Case &c : cases) {
        w.List1->setCurrentRow(c.page);
        // All bars and panels are checked on each page, so one left over from the page before is
        // found. For a page with nullptr none may be visible.
        for (const QWidget *f : all)
            EXPECT_EQ(f->isVisibleTo(&w), f == c.shown) << "page " << c.page;
        EXPECT_EQ(w.MSFlexGrid1->isVisibleTo(&w), c.grid) << "page " << c.page;
        EXPECT_FALSE(w.VScroll1->isVisibleTo(&w));
    }
}

TEST_F(SyssetTest, PageChangeHidesTheSpinnerAndRecordsPageWithoutItsTaskIsAnEmptyGrid)
{
    db().exec("UPDATE DAKZ10 SET KZ79 = 8 WHERE KZ77 = 1");
    auto w = open(sysset::PageVenues);
    clickRow(*w, 1);
    EXPECT_TRUE(w->VScroll1->isVisibleTo(w.get()));
    // Without a registered task the records page must fall back to its heading row and neither
    // wait nor report anything.
    kz::task::clearTasks();
    Script script;  // no box may appear
    w->List1->setCurrentRow(sysset::PageRecords);
    EXPECT_FALSE(w->VScroll1->isVisibleTo(w.get()));
    EXPECT_EQ(w->MSFlexGrid1->rows(), 1);
    EXPECT_TRUE(script.log().empty());
    // No spinner and no tick on the records page.
    clickRow(*w, 0, 0);
    EXPECT_FALSE(w->VScroll1->isVisibleTo(w.get()));
}

TEST_F(SyssetTest, RecordsPageRunsItsWorkerTaskWhenThere)
{
    auto w = open();
    // Registers a small task in place of the real one; it returns two rows at once.
    kz::task::registerTask<kz::task::RecordsGrid>(
        {false, QString(), [](kz::task::Context &, const kz::task::RecordsGridInput &) {
             return kz::task::OutputOf<kz::task::RecordsGrid>{{{"1", "100米"}, {"2", "跳远"}}};
         }});
    Script script;
    // The page waits for its task in a modal jiandu dialog. The script does not run that dialog's
    // event loop, so its timer handler is called by hand to collect the finished task.
    script << kz::ui::modal([](QDialog &d) {
        static_cast<jiandu &>(d).Timer1_Timer();
        return 0;
    });
    w->List1->setCurrentRow(sysset::PageRecords);
    // The task registry is shared between tests, so it is emptied again once the page has its
    // rows.
    kz::task::clearTasks();
    EXPECT_EQ(script.log().size(), 1u);
    EXPECT_EQ(script.log()[0].kind, kz::ui::Shown::Kind::Modal);
    // The rows the task gave back are the page's grid.
    ASSERT_EQ(w->MSFlexGrid1->rows(), 3);
    // Row 0 is the heading, so the second row of the task is grid row 2, with its name in column
    // 1.
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(2, 1), "跳远");
}

// --- tick column ----------------------------------------------------------------------

TEST_F(SyssetTest, TickColumnTogglesRowsAndTheHeaderTicksOrUnticksAll)
{
    addGroup(1, "小学低段");
    addGroup(2, "小学高段");
    addGroup(3, "初中");
    auto w = open();
    w->show();
    QApplication::processEvents();
    kz::ui::FlexGrid *g = w->MSFlexGrid1;
    ASSERT_EQ(g->rows(), 4);
    // Reads the three rows anew at each call, so every comparison sees the grid as it is then.
    const auto ticks = [g] { return QList<bool>{g->isTicked(1), g->isTicked(2), g->isTicked(3)}; };

    mouseUpAt(*w, 2, 0);
    mouseUpAt(*w, 3, 0);
    EXPECT_EQ(ticks(), (QList<bool>{false, true, true}));
    mouseUpAt(*w, 2, 1);  // right of the tick column: nothing
    EXPECT_EQ(ticks(), (QList<bool>{false, true, true}));
    mouseUpAt(*w, 0, 0);  // row 1 unticked: all ticked
    EXPECT_EQ(ticks(), (QList<bool>{true, true, true}));
    mouseUpAt(*w, 0, 0);  // row 1 ticked: all unticked
    EXPECT_EQ(ticks(), (QList<bool>{false, false, false}));
    mouseUpAt(*w, 1, 0);
    // The heading looks at row 1 alone and gives all rows the opposite state: with row 1 ticked
    // and the others not, everything is cleared.
    mouseUpAt(*w, 0, 0);  // only row 1 ticked: all unticked
    EXPECT_EQ(ticks(), (QList<bool>{false, false, false}));
    mouseUpAt(*w, 3, 0);
    EXPECT_EQ(g->textMatrix(3, 0), kz::ui::FlexGrid::tickText());
    mouseUpAt(*w, 3, 0);
    EXPECT_EQ(g->textMatrix(3, 0), "");

    // Leaves a tick behind on purpose: it must be gone after a change to another page and back,
    // because ticks belong to the page as shown and are not stored.
    mouseUpAt(*w, 1, 0);
    w->List1->setCurrentRow(sysset::PageGrades);
    w->List1->setCurrentRow(sysset::PageGroups);
    EXPECT_EQ(ticks(), (QList<bool>{false, false, false}));
}

TEST_F(SyssetTest, TicksChangeNothingOnHeaderOnlyPrintAndPaperPages)
{
    auto w = open(sysset::PageGroups);
    w->show();
    QApplication::processEvents();
    // With no group there is no row 1 whose state the heading could follow; the click must neither
    // fail nor add a row.
    mouseUpAt(*w, 0, 0);
    EXPECT_EQ(w->MSFlexGrid1->rows(), 1);
    for (int page : {sysset::PagePrint, sysset::PagePaper}) {
        w->List1->setCurrentRow(page);
        QApplication::processEvents();
        // Tries a row first and then the heading, since either could tick a row. These two pages
        // list settings, which cannot be selected for deletion.
        mouseUpAt(*w, 1, 0);
        mouseUpAt(*w, 0, 0);
        for (int r = 1; r < w->MSFlexGrid1->rows(); ++r)
            EXPECT_FALSE(w->MSFlexGrid1->textMatrix(r, 0).contains(kz::ui::FlexGrid::tickText()));
    }
}

// --- refills ------------------------------------------------------------------------------

TEST_F(SyssetTest, RefillingAPageKeepsItsScrollAndCurrentCell)
{
    // Enough rows on every catalogue page for the grid to scroll.
    for (int i = 1; i <= 40; ++i) {
        addGroup(i, QString("组别%1").arg(i));
        addGrade(i, QString("年级%1").arg(i), QString("级%1").arg(i), 2, 1);
        db().exec("INSERT INTO DAKZ10(KZ77, KZ78, KZ79, KZ80, KZ81) VALUES(?, ?, 8, '人', '')",
                  {100 + i, QString("场地%1").arg(i)});
        db().exec("INSERT INTO DAKZ11(KZ39, KZ40, KZ41) VALUES(?, '1', ?)", {20 + i, 100 + i});
        db().exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95) "
                  "VALUES(1, 2, 1, ?, 1, NULL, ?, 1, '秒', 2, 2)",
                  {QString("项目%1").arg(i), 100 + i});
    }
    // Each case names the page's own refill method and a scroll position, row and column that
    // differ from those of a freshly filled grid.
    const struct {
        int page;
        void (sysset::*fill)();
        int top, row, col;
    } cases[] = {
        {sysset::PageGroups, &sysset::showzubei, 12, 20, 2},
        {sysset::PageGrades, &sysset::show1, 15, 25, 3},
        {sysset::PageEvents, &sysset::show2, 14, 30, 7},
        {sysset::PageVenues, &sysset::show3, 20, 35, 1},
        {sysset::PageScoring, &sysset::show5, 7, 7, 0},
    };
    auto w = open();
    w->show();
    QApplication::processEvents();
    kz::ui::FlexGrid *g = w->MSFlexGrid1;
    for (const auto &c : cases) {
        w->List1->setCurrentRow(c.page);
        // The grid must accept the position, or the check after the refill would compare with a
        // scroll that never took place.
        ASSERT_TRUE(g->setTopRow(c.top)) << c.page;
        ASSERT_EQ(g->topRow(), c.top) << c.page;
        g->setRow(c.row);
        g->setCol(c.col);
        // Moves to the far right, so a refill that resets the columns would lose a position other
        // than 0 on the page that is wide enough.
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        const int sideways = g->horizontalScrollBar()->value();
        if (c.page == sysset::PageEvents) {
            EXPECT_GT(sideways, 0);  // the one page that scrolls sideways
        }
        // The point is taken before the refill. Clicking it afterwards shows that the rows are
        // really drawn where they were, not just that the numbers agree.
        const QPoint there = g->cellRect(c.row, 0).center();
        (w.get()->*c.fill)();
        EXPECT_EQ(g->topRow(), c.top) << c.page;
        EXPECT_EQ(g->row(), c.row) << c.page;
        EXPECT_EQ(g->col(), c.col) << c.page;
        EXPECT_EQ(g->horizontalScrollBar()->value(), sideways) << c.page;
        // A tick where the row was lands on that row.
        w->MSFlexGrid1_MouseUp(Qt::LeftButton, there);
        EXPECT_TRUE(g->isTicked(c.row)) << c.page;
    }

    // Rows gone at the end pull the current cell and the top row up; a page
    // change starts the new page at its top.
    w->List1->setCurrentRow(sysset::PageGroups);
    ASSERT_TRUE(g->setTopRow(30));
    // The current row is the last of 40. The deletion leaves 30, so it must move to 30, the last
    // row that still exists.
    g->setRow(40);
    db().exec("DELETE FROM DAKZ17 WHERE KZ201 > 30");
    w->showzubei();
    EXPECT_EQ(g->row(), 30);
    EXPECT_LE(g->topRow(), 30);
    // The scroll gives way only as far as needed and does not jump back to the start.
    EXPECT_GT(g->topRow(), 1);
    w->List1->setCurrentRow(sysset::PageGrades);
    EXPECT_EQ(g->topRow(), 1);
}

// --- print page ---------------------------------------------------------------------------

TEST_F(SyssetTest, PrintPageShowsSettingsRowOne)
{
    // Mixes ordinary values with some out of range. With two printers, 5 in KZ15 shows the last
    // printer, 7 in KZ16 shows template two, and 4 in KZ18 shows an empty text, while 0 in KZ13 is
    // the default printer.
    db().exec("UPDATE DAKZ9 SET KZ12 = 2, KZ13 = 0, KZ14 = 2, KZ15 = 5, KZ16 = 7, KZ18 = 4, KZ19 = 0 WHERE KZ0 = 1");
    auto w = open(sysset::PagePrint, {"甲打印机", "乙打印机"});
    const kz::ui::FlexGrid *g = w->MSFlexGrid1;
    // The heading and eight settings.
    ASSERT_EQ(g->rows(), 9);
    EXPECT_EQ(g->textMatrix(0, 0), "设置项目");
    EXPECT_EQ(g->textMatrix(1, 0), "检录表打印份数(成绩录入窗口)");
    EXPECT_EQ(column(g, 1), (QStringList{"2份", "默认打印机", "乙打印机", "乙打印机", "奖状模板二",
                                         "点此编辑，编辑后保存。", "", "手工指定每个班级的号码段排列"}));
    // Row 6 is not a value but something to click, and its colour shows that.
    EXPECT_EQ(g->cellForeColor(6, 1), QColor(Qt::blue));
}

TEST_F(SyssetTest, PrintPageWithoutRowOneIsItsHeadingAndStepsNothing)
{
    db().exec("DELETE FROM DAKZ9 WHERE KZ0 = 1");
    auto w = open(sysset::PagePrint);
    EXPECT_EQ(w->MSFlexGrid1->rows(), 1);
    // The step must not create the missing settings row, which the count below checks.
    clickRow(*w, 0)->clickUp();
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ9 WHERE KZ0 = 1"), 0);
}

TEST_F(SyssetTest, CopiesStepWithinOneToNinetyNineAndAreSavedAtOnce)
{
    auto w = open(sysset::PagePrint);
    // A click in the name column works too; the spinner always acts on the row's value.
    SpinBar *spin = clickRow(*w, 1, 0);
    EXPECT_TRUE(spin->isVisibleTo(w.get()));
    spin->clickDown();  // 1份 down: unchanged
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "1份");
    spin->clickUp();
    spin->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "3份");
    EXPECT_EQ(setting(1, "KZ12"), 3);

    db().exec("UPDATE DAKZ9 SET KZ12 = 99 WHERE KZ0 = 1");
    // Reads the settings again, because the change was made in the data file behind the window's
    // back.
    w->show6();
    clickRow(*w, 1)->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "99份");
    EXPECT_EQ(setting(1, "KZ12"), 99);
}

TEST_F(SyssetTest, PrinterRowsGoRoundTheList)
{
    auto w = open(sysset::PagePrint, {"A", "B", "C"});
    // The stored number counts from 1, with 0 for the default printer, so three printers give the
    // circle 0, 1, 2, 3.
    SpinBar *spin = clickRow(*w, 2);
    spin->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(2, 1), "A");
    EXPECT_EQ(setting(1, "KZ13"), 1);
    // From 1 the first step down gives 0, the default, and the second goes round to 3, which is C.
    spin->clickDown();
    spin->clickDown();  // below 0 goes to the last printer
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(2, 1), "C");
    EXPECT_EQ(setting(1, "KZ13"), 3);
    spin->clickUp();  // above the last goes to the default printer
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(2, 1), "默认打印机");
    EXPECT_EQ(setting(1, "KZ13"), 0);

    // A stored index beyond the installed printers shows the last one.
    db().exec("UPDATE DAKZ9 SET KZ15 = 9 WHERE KZ0 = 1");
    w->show6();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(4, 1), "C");
    // The stored 9 counts as the last printer, 3, so one step up passes the end and stores 0. It
    // does not become 10.
    clickRow(*w, 4)->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(4, 1), "默认打印机");
    EXPECT_EQ(setting(1, "KZ15"), 0);
}

TEST_F(SyssetTest, WithoutPrintersThePrinterStaysTheDefault)
{
    auto w = open(sysset::PagePrint, {});
    // The circle has just the one position 0, so a step in either direction ends where it began.
    for (bool up : {true, false}) {
        SpinBar *spin = clickRow(*w, 3);
        up ? spin->clickUp() : spin->clickDown();
        EXPECT_EQ(w->MSFlexGrid1->textMatrix(3, 1), "默认打印机");
        EXPECT_EQ(setting(1, "KZ14"), 0);
    }
}

// The printers are read off the window's thread: a print service that keeps
// the request waiting (five seconds before it counts as silent) holds up
// neither the opening nor the page. Until they are in, the stored choices
// show by number and the printer rows keep them.
TEST_F(SyssetTest, ThePrintersAreReadWithoutHoldingUpTheWindow)
{
    // This service takes the request and does not answer, the case in which reading on the
    // window's own thread would freeze it.
    const kz::test::FakeCups cups(kz::test::FakeCups::Behaviour::Silent);
    cups.use();
    db().exec("UPDATE DAKZ9 SET KZ13 = 1, KZ14 = 0 WHERE KZ0 = 1");
    QElapsedTimer took;
    took.start();
    // Made directly and not with open(), because open() hands over a list and the reading would no
    // longer matter.
    sysset w;
    w.List1->setCurrentRow(sysset::PagePrint);
    // Well below the five seconds after which a silent service is given up, so a window that
    // waited for it would fail here.
    EXPECT_LT(took.elapsed(), 2000);
    EXPECT_FALSE(w.printersread);
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(2, 1), "第1台打印机（正在读取打印机列表）");
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(3, 1), "默认打印机");
    Script s;
    // One answer for each of the two steps below; both are refused with the same message.
    s << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
    clickRow(w, 2)->clickUp();
    clickRow(w, 3)->clickDown();
    EXPECT_EQ(s.messages(), QStringList(2, "正在读取打印机列表，请稍候再设置打印机。"));
    // A step now would go round a list of no printers and overwrite the choice with 0, so the
    // stored number must stay.
    EXPECT_EQ(setting(1, "KZ13"), 1);
    EXPECT_EQ(setting(1, "KZ14"), 0);
    EXPECT_EQ(w.MSFlexGrid1->textMatrix(2, 1), "第1台打印机（正在读取打印机列表）");
    // The variable belongs to the whole process; left set, it would send later tests to a service
    // that is gone.
    qunsetenv("CUPS_SERVER");
}

// A print service that cannot be asked lists no printer, yet the printers
// chosen before stay chosen: shown by number, not stepped, and a step says
// why, as the competition window does when it cannot print.
TEST_F(SyssetTest, APrintServiceThatCannotBeAskedKeepsTheStoredPrinters)
{
    using kz::test::FakeCups;
    const QString cannotConnect = "无法连接打印服务（CUPS），无法读取打印机列表，打印机设置未更改。";
    const struct {
        const char *what;
        FakeCups::Behaviour behaviour;
    } cases[] = {
        {"refuses the connection", FakeCups::Behaviour::Refuses},
        {"hangs up", FakeCups::Behaviour::HangsUp},
    };
    db().exec("UPDATE DAKZ9 SET KZ13 = 1, KZ14 = 0, KZ15 = 2 WHERE KZ0 = 1");
    for (const auto &c : cases) {
        // Names the case in the messages of all checks inside this round of the loop.
        SCOPED_TRACE(c.what);
        const FakeCups cups(c.behaviour);
        cups.use();
        sysset w;
        w.List1->setCurrentRow(sysset::PagePrint);
        QElapsedTimer waited;
        waited.start();
        // The answer of the reading thread reaches the window through the event loop, so events
        // are processed while waiting. The limit of 8 seconds keeps the test from hanging if it
        // does not come.
        while (!w.printersread && waited.elapsed() < 8000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(w.printersread);
        // column() leaves out the heading, so mid(1, 3) is grid rows 2 to 4, the three printer
        // rows. A stored 0 is the default printer and needs no list to be named.
        EXPECT_EQ(column(w.MSFlexGrid1, 1).mid(1, 3),
                  (QStringList{"第1台打印机（无法读取打印机列表）", "默认打印机", "第2台打印机（无法读取打印机列表）"}));
        Script s;
        // Three steps follow, up and down on a chosen printer and up on the default one, and each
        // needs its own Ok.
        s << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
        clickRow(w, 2)->clickUp();
        clickRow(w, 2)->clickDown();
        clickRow(w, 3)->clickUp();
        EXPECT_EQ(s.messages(), QStringList(3, cannotConnect));
        EXPECT_EQ(setting(1, "KZ13"), 1);
        EXPECT_EQ(setting(1, "KZ14"), 0);
        EXPECT_EQ(setting(1, "KZ15"), 2);
        EXPECT_EQ(w.MSFlexGrid1->textMatrix(2, 1), "第1台打印机（无法读取打印机列表）");
        // Once printers are listed, the page names them again and steps.
        w.takePrinters("甲,乙,", QString());
        // The stored 1 and 2 were kept all along, so they find their names as soon as a list
        // arrives.
        EXPECT_EQ(column(w.MSFlexGrid1, 1).mid(1, 3), (QStringList{"甲", "默认打印机", "乙"}));
        clickRow(w, 2)->clickUp();
        EXPECT_EQ(setting(1, "KZ13"), 2);
        // The step above changed the setting to 2; the next case expects 1 again.
        db().exec("UPDATE DAKZ9 SET KZ13 = 1 WHERE KZ0 = 1");
    }
    qunsetenv("CUPS_SERVER");
}

TEST_F(SyssetTest, TemplateAndChoiceRowsCycle)
{
    auto w = open(sysset::PagePrint);
    SpinBar *spin = clickRow(*w, 5);
    // There are two templates, so a step down from the first goes round to the second, and another
    // one back to the first.
    spin->clickDown();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(5, 1), "奖状模板二");
    EXPECT_EQ(setting(1, "KZ16"), 2);
    spin->clickDown();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(5, 1), "奖状模板一");
    EXPECT_EQ(setting(1, "KZ16"), 1);

    // Both rows have three choices and behave alike, so one loop serves them. The stored number
    // counts from 1 and the list from 0: a stored 3 is texts[2].
    for (int row : {7, 8}) {
        const QStringList &texts = row == 7 ? kz::settings::finalsOrderTexts() : kz::settings::numberingTexts();
        const char *col = row == 7 ? "KZ18" : "KZ19";
        spin = clickRow(*w, row);
        spin->clickDown();  // 1 down goes to 3
        EXPECT_EQ(w->MSFlexGrid1->textMatrix(row, 1), texts[2]);
        EXPECT_EQ(setting(1, col), 3);
        spin->clickUp();  // 3 up goes to 1
        EXPECT_EQ(w->MSFlexGrid1->textMatrix(row, 1), texts[0]);
        EXPECT_EQ(setting(1, col), 1);
        spin->clickUp();
        EXPECT_EQ(setting(1, col), 2);
    }

    // A finals order shown empty (stored out of range) stays as it is.
    db().exec("UPDATE DAKZ9 SET KZ18 = 4 WHERE KZ0 = 1");
    w->show6();
    // An empty text has no neighbour to step to, so the 4 is kept and not turned into some valid
    // choice.
    clickRow(*w, 7)->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(7, 1), "");
    EXPECT_EQ(setting(1, "KZ18"), 4);
}

TEST_F(SyssetTest, TemplateRowOpensTheChosenTemplateOrSaysItIsMissing)
{
    auto w = open(sysset::PagePrint);
    {
        Script script;
        // The new program folder has no file for the template chosen at first, so the click ends
        // in a message instead of opening a document.
        script << kz::ui::reply(Answer::Ok);
        // On row 6 the click itself opens the template; there is nothing to step, and so the
        // spinner stays hidden.
        clickRow(*w, 6);
        EXPECT_EQ(script.messages(), QStringList{"文件丢失，请重新安装程序。"});
        EXPECT_FALSE(w->VScroll1->isVisibleTo(w.get()));
    }
    // An empty file is enough: the window checks that it exists, and the script takes the opening
    // instead of a word processor.
    QFile(folder + "/Awards2.docx").open(QIODevice::WriteOnly);
    db().exec("UPDATE DAKZ9 SET KZ16 = 2 WHERE KZ0 = 1");
    w->show6();
    Script script;
    script << kz::ui::shell();
    clickRow(*w, 6);
    ASSERT_EQ(script.log().size(), 1u);
    EXPECT_EQ(script.log()[0].kind, kz::ui::Shown::Kind::Shell);
    // The file follows from the template number, so KZ16 = 2 opens Awards2.docx in the program
    // folder.
    EXPECT_EQ(script.log()[0].text, folder + "/Awards2.docx");
    EXPECT_FALSE(w->VScroll1->isVisibleTo(w.get()));
}

// --- paper page ---------------------------------------------------------------------------

TEST_F(SyssetTest, PaperRowsStepTheirOwnSettingsRow)
{
    auto w = open(sysset::PagePaper);
    const kz::ui::FlexGrid *g = w->MSFlexGrid1;
    // The heading and twelve settings: rows 1 to 6 come from settings row 2 and rows 7 to 12 from
    // settings row 3. Column 2 holds the number of that settings row.
    ASSERT_EQ(g->rows(), 13);
    EXPECT_EQ(g->textMatrix(1, 0), "秩序册纸张宽度");
    EXPECT_EQ(g->textMatrix(1, 1), "210毫米");
    EXPECT_EQ(g->textMatrix(1, 2), "2");
    EXPECT_EQ(g->textMatrix(12, 0), "其他纸张(除秩序册外)右边距");
    EXPECT_EQ(g->textMatrix(12, 2), "3");

    clickRow(*w, 1)->clickUp();
    EXPECT_EQ(g->textMatrix(1, 1), "211毫米");
    EXPECT_EQ(setting(2, "KZ12"), 211);
    // The same column in the other settings row must not change, although both widths started at
    // 210.
    EXPECT_EQ(setting(3, "KZ12"), 210);
    // Row 11 is the fifth of the second block, so it steps KZ16 of settings row 3, from 20 to 19.
    clickRow(*w, 11)->clickDown();
    EXPECT_EQ(setting(3, "KZ16"), 19);
    EXPECT_EQ(setting(2, "KZ16"), 25);

    // Puts one value at each limit. Rows 8 and 12 are the second and sixth of their block, KZ13
    // and KZ17, and a step outward must leave 999 and 1 as they are.
    db().exec("UPDATE DAKZ9 SET KZ13 = 999, KZ17 = 1 WHERE KZ0 = 3");
    w->show7();
    clickRow(*w, 8)->clickUp();
    clickRow(*w, 12)->clickDown();
    EXPECT_EQ(g->textMatrix(8, 1), "999毫米");
    EXPECT_EQ(g->textMatrix(12, 1), "1毫米");
    EXPECT_EQ(setting(3, "KZ13"), 999);
    EXPECT_EQ(setting(3, "KZ17"), 1);
}

TEST_F(SyssetTest, PaperPageWithoutRowTwoHasSixEmptyRowsThatStepNothing)
{
    db().exec("DELETE FROM DAKZ9 WHERE KZ0 = 2");
    auto w = open(sysset::PagePaper);
    ASSERT_EQ(w->MSFlexGrid1->rows(), 13);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(3, 1), "");
    // An empty row has no stored value behind it; stepping it must not show a number nor insert
    // the settings row.
    clickRow(*w, 3)->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(3, 1), "");
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ9 WHERE KZ0 = 2"), 0);
    // The empty rows keep their place, so the second block still begins at row 7 and a grid row
    // goes on meaning the same setting.
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(7, 1), "210毫米");

    db().exec("DELETE FROM DAKZ9 WHERE KZ0 = 3");
    w->show7();
    // With neither settings row there is nothing to list, and only the heading is left.
    EXPECT_EQ(w->MSFlexGrid1->rows(), 1);
}

// --- about page -------------------------------------------------------------------------------

TEST_F(SyssetTest, AboutPageShowsTheVersion)
{
    auto w = open(sysset::PageAbout);
    EXPECT_TRUE(w->Label3->text().startsWith("KZ学校运动会管理系统!\n\n\n"));
    // The line breaks on both sides make sure the version stands on a line of its own.
    EXPECT_TRUE(w->Label3->text().contains("\n当前版本：3.0\n"));
}

TEST_F(SyssetTest, AboutLinksOpenOnlyWebAndMailAddresses)
{
    struct Case {
        QString site, mail;
        QStringList opened;
    };
    const Case cases[] = {
        {"", "", {}},
        {"javascript:alert(1)", "", {}},
        {"file:///etc/passwd", "nobody", {}},
        {"https://www.example.org/kz", "help@example.org", {"https://www.example.org/kz", "mailto:help@example.org"}},
        {"http://example.org", "", {"http://example.org"}},
    };
    for (const Case &c : cases) {
        Module1::siteaddress = c.site;
        Module1::mailaddress = c.mail;
        auto w = open(sysset::PageAbout);
        Script script;
        // Queues exactly as many answers as openings are expected, so a case that should open
        // nothing has none.
        for (int i = 0; i < c.opened.size(); ++i)
            script << kz::ui::shell();
        // The right button comes first and must open nothing; otherwise the list below would hold
        // more entries than the case allows.
        w->Label7_MouseDown(Qt::RightButton);
        w->Label8_MouseDown(Qt::RightButton);
        w->Label7_MouseDown(Qt::LeftButton);
        w->Label8_MouseDown(Qt::LeftButton);
        QStringList opened;
        for (const auto &s : script.log())
            opened << s.text;
        EXPECT_EQ(opened, c.opened) << c.site.toStdString();
    }
    // Both addresses live in Module1 and would otherwise still be set in the tests that follow.
    Module1::siteaddress.clear();
    Module1::mailaddress.clear();
}

}  // namespace
}  // namespace sysset_test
