// Mode 3 of the meet browser: the school ranking through worker task 10, the
// class chooser and a class's scores, the athlete look-up by bib and its history.
#include "browser/plugin.h"
#include "browser/results.h"
#include "browser/view.h"
#include "browsermeet.h"
#include "browser/tasks.h"
#include "desktop/jiandu.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace results_test {
namespace {

using kz::ui::Answer;
using kz::ui::FlexGrid;
using kz::ui::Script;

class Results : public kz::test::BrowserMeet {
protected:
    void SetUp() override
    {
        BrowserMeet::SetUp();
        kz::task::clearTasks();
        kz::browser::plugIn();
        using kz::test::addAthlete;
        a = addAthlete(meet, chuyi, 1, 1, "甲", "001");
        b = addAthlete(meet, chuyi, 1, 1, "乙", "002");
        c = addAthlete(meet, chuyi, 3, 2, "丙", "003");
        d = addAthlete(meet, chuer, 1, 1, "丁", "004");
        const int jump = round(comp("跳远"));
        heatRow(jump, a, 1, 1, 1, 700);
        heatRow(jump, d, 1, 2, 2, 500);
        const int relay = round(comp("4×100米接力"));
        heatRow(relay, a, 1, 4, 2, 900);
        heatRow(relay, b, 1, 4, 2, 900);
        const int sprint = round(comp("100米", 2));
        heatRow(sprint, c, 1, 1, 1, 1600);
        combinedResult(b, 1, 267, "2");
    }
    void TearDown() override
    {
        kz::task::clearTasks();
        BrowserMeet::TearDown();
    }
    static std::vector<QStringList> rowsOf(FlexGrid *g, int first)
    {
        std::vector<QStringList> out;
        for (int r = first; r < g->rows(); ++r) {
            QStringList row;
            for (int col = 0; col < g->cols(); ++col)
                row << g->textMatrix(r, col);
            out.push_back(row);
        }
        return out;
    }
    static void enter(view &w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(w.Combo2->lineEdit(), &press);
    }
    static kz::ui::Reply runWorker()
    {
        return kz::ui::modal([](QDialog &dialog) {
            static_cast<jiandu &>(dialog).Timer1_Timer();
            return 0;
        });
    }
    // The window on screen with the school ranking filled through the worker.
    static void showRanking(view &w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        Script s;
        s << runWorker();
        w.Option1_Click();
        QCoreApplication::processEvents();
    }

    int a = 0, b = 0, c = 0, d = 0;
};

TEST(DetailLines, FiftyFiveCharactersALine)
{
    EXPECT_EQ(kz::browser::detailLines(QString()), 1);
    EXPECT_EQ(kz::browser::detailLines(QString(55, QLatin1Char('x'))), 1);
    EXPECT_EQ(kz::browser::detailLines(QString(56, QLatin1Char('x'))), 2);
    EXPECT_EQ(kz::browser::detailLines(QString(111, QLatin1Char('x'))), 3);
}

TEST_F(Results, TheSchoolRankingThroughTaskTen)
{
    // The task alone: rows and its progress.
    const auto task = kz::task::findTask<kz::browser::ClassRankingTask>();
    ASSERT_NE(task, nullptr);
    EXPECT_FALSE(task->cancellable);
    kz::task::QuietContext context;
    const auto out = task->run(context, kz::browser::ClassRankingInput{&db(), meet});
    EXPECT_DOUBLE_EQ(context.progress, 1.0);
    const std::vector<QStringList> expected{
        {"初一(1)", "18.67", "1", "跳远第1名得7分；4×100米接力第2名得9分；五项全能第1名破记录得2.67分；"},
        {"初一(3)", "16", "2", "100米第1名得16分；"},
        {"初二", "5", "3", "跳远第2名得5分；"},
        {"初一(2)", "0", "", ""},
    };
    EXPECT_EQ(out.rows, expected);

    // The window: the header laid out, the worker run, the class rows from row 1.
    view w(kz::launch::BrowseMode::Results, meet);
    EXPECT_EQ(w.windowTitle(), "查询比赛成绩");
    EXPECT_TRUE(w.Frame2->isVisibleTo(&w));
    EXPECT_FALSE(w.Combo1->isEnabled());
    EXPECT_FALSE(w.Combo2->isEnabled());
    FlexGrid *g = w.MSFlexGrid1;
    EXPECT_EQ(g->rows(), 2);
    EXPECT_EQ(g->textMatrix(0, 3), QString(31, QLatin1Char(' ')) + "得    分   详   情");
    Script s;
    s << runWorker();
    w.Option1_Click();
    EXPECT_EQ(rowsOf(g, 1), expected);
    kz::test::shoot(w, "view-ranking.png");
    EXPECT_EQ(g->rowHeight(1), FlexGrid::twipsToPixels(330));  // 41 characters
    EXPECT_EQ(g->rowHeight(4), FlexGrid::twipsToPixels(330));  // none

    // Long details take a line per started 55 characters.
    const int relay = round(comp("4×100米接力", 2));
    for (int lane = 1; lane <= 5; ++lane)
        heatRow(relay, c, 1, lane, lane, 100 * lane);
    s << runWorker();
    w.Option1_Click();
    EXPECT_EQ(g->textMatrix(1, 0), "初一(3)");
    EXPECT_EQ(g->rowHeight(1), FlexGrid::twipsToPixels(330 * kz::browser::detailLines(g->textMatrix(1, 3))));
    EXPECT_GT(g->textMatrix(1, 3).size(), 55);
}

TEST_F(Results, TheSchoolRankingsDetailsAreWrappedAndShowWhole)
{
    // Details of one line and of several: 初一(3) gains five relay results,
    // 初二 eleven.
    const int relay = round(comp("4×100米接力", 2));
    for (int lane = 1; lane <= 5; ++lane)
        heatRow(relay, c, 1, lane, lane, 100 * lane);
    const int men = round(comp("4×100米接力"));
    for (int lane = 1; lane <= 11; ++lane)
        heatRow(men, d, 1, lane, lane, 50 * lane);
    view w(kz::launch::BrowseMode::Results, meet);
    ASSERT_NO_FATAL_FAILURE(showRanking(w));
    FlexGrid *g = w.MSFlexGrid1;
    std::set<int> lines;
    for (int r = 1; r < g->rows(); ++r) {
        const QString details = g->textMatrix(r, 3);
        lines.insert(kz::browser::detailLines(details));
        EXPECT_TRUE(kz::test::showsWhole(g, r, 3)) << details.size() << " " << details.toStdString();
        // Never lower than its line count gives.
        EXPECT_GE(g->rowHeight(r), FlexGrid::twipsToPixels(330 * kz::browser::detailLines(details)));
    }
    EXPECT_EQ(lines.count(1), 1u);
    EXPECT_GE(*lines.rbegin(), 3);
    kz::test::shoot(w, "view-ranking-long.png");

    // The other queries keep their rows one line high, unwrapped.
    w.Option2_Click();
    EXPECT_FALSE(g->wordWrap());
}

// A class total, its class and its place show whole, however long: a total
// of 123456.78 in the total's column read "23456.7".
TEST_F(Results, TheSchoolRankingsTotalsShowWhole)
{
    heatRow(round(comp("跳远")), b, 1, 3, 3, 12345678);
    view w(kz::launch::BrowseMode::Results, meet);
    ASSERT_NO_FATAL_FAILURE(showRanking(w));
    FlexGrid *g = w.MSFlexGrid1;
    EXPECT_EQ(g->textMatrix(1, 1), "123475.45");
    for (int r = 0; r < g->rows(); ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(kz::test::showsWhole(g, r, c)) << r << " " << c << " " << g->textMatrix(r, c).toStdString();
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
    kz::test::shoot(w, "view-ranking-total.png");
}

// Rows enough for the vertical scroll bar: the details column ends left of
// it, so no details line hides its last characters under the bar, each line
// fits its column, and nothing needs sideways scrolling.
TEST_F(Results, TheSchoolRankingsDetailsStayLeftOfTheScrollBar)
{
    const int women = round(comp("4×100米接力", 2));
    const int men = round(comp("4×100米接力"));
    for (int lane = 1; lane <= 40; ++lane) {
        heatRow(women, c, 1, lane, lane, 10 * lane);
        heatRow(men, d, 1, lane, lane, 10 * lane);
    }
    view w(kz::launch::BrowseMode::Results, meet);
    ASSERT_NO_FATAL_FAILURE(showRanking(w));
    FlexGrid *g = w.MSFlexGrid1;
    ASSERT_TRUE(g->verticalScrollBar()->isVisible());
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
    EXPECT_LE(g->columnViewportPosition(3) + g->colWidth(3), g->viewport()->width());
    for (int r = 1; r < g->rows(); ++r)
        EXPECT_TRUE(kz::test::showsWhole(g, r, 3)) << g->textMatrix(r, 3).toStdString();
    kz::test::shoot(w, "view-ranking-scrolled.png");
}

TEST_F(Results, ClassScores)
{
    view w(kz::launch::BrowseMode::Results, meet);
    w.Option2_Click();
    ASSERT_TRUE(w.Combo1->isEnabled());
    QStringList items;
    for (int i = 0; i < w.Combo1->count(); ++i)
        items << w.Combo1->itemText(i);
    EXPECT_EQ(items, QStringList({"初一(1)班", "初一(2)班", "初一(3)班", "初二"}));
    FlexGrid *g = w.MSFlexGrid1;
    EXPECT_EQ(g->cols(), 5);
    EXPECT_EQ(g->textMatrix(0, 4), QString(21, QLatin1Char(' ')) + "得    分   详   情");

    w.Combo1_Click(0);
    const std::vector<QStringList> first{
        {"初一(1)班", "甲", "男", "001", "跳远第1名得7分；"},
        {"初一(1)班", "", "", "", "4×100米接力第2名得9分；"},  // the team once, no member named
        {"初一(1)班", "乙", "男", "002", "五项全能第1名破记录得2.67分；"},
        {"总计", "", "", "", "18.67分"},
    };
    EXPECT_EQ(rowsOf(g, 2), first);
    kz::test::shoot(w, "view-class.png");
    w.Combo1_Click(1);
    EXPECT_EQ(rowsOf(g, 2), std::vector<QStringList>({{"", "", "", "", "该班级目前无任何得分"}}));
    w.Combo1_Click(2);
    EXPECT_EQ(rowsOf(g, 2).back(), QStringList({"总计", "", "", "", "16分"}));
    EXPECT_EQ(rowsOf(g, 2)[0][2], "女");
}

TEST_F(Results, AthleteLookUpAndItsHistory)
{
    view w(kz::launch::BrowseMode::Results, meet);
    w.Option3_Click();
    ASSERT_TRUE(w.Combo2->isEnabled());
    EXPECT_FALSE(w.Combo1->isEnabled());
    EXPECT_EQ(w.Combo2->currentText(), "输入号码");
    FlexGrid *g = w.MSFlexGrid1;

    Script s;
    // The untouched prompt scores nothing.
    s << kz::ui::reply(Answer::Ok);
    enter(w);
    EXPECT_EQ(s.messages(), QStringList{"未发现此号码有得分记录!"});
    EXPECT_EQ(w.Combo2->count(), 0);

    w.Combo2->setEditText("001");
    enter(w);
    EXPECT_EQ(rowsOf(g, 2), std::vector<QStringList>({{"初一(1)班", "甲", "男", "001", "跳远第1名得7分；"},
                                                      {"总计", "", "", "", "7分"}}));
    w.Combo2->setEditText("004");
    enter(w);
    EXPECT_EQ(rowsOf(g, 2)[0][0], "初二");
    kz::test::shoot(w, "view-athlete.png");
    w.Combo2->setEditText("001");
    enter(w);
    EXPECT_EQ(w.Combo2->count(), 3);  // the same bib twice

    // Choosing from the history looks it up again.
    w.Combo2->setCurrentIndex(1);
    w.Combo2_Click(1);
    EXPECT_EQ(w.Combo2->count(), 4);
    EXPECT_EQ(w.Combo2->itemText(3), "004");

    // A bib without points leaves no data row, also after a full look-up.
    s << kz::ui::reply(Answer::Ok);
    w.Combo2->setEditText("003x");
    enter(w);
    EXPECT_EQ(g->rows(), 2);
    EXPECT_EQ(w.Combo2->count(), 4);
}

}  // namespace
}  // namespace results_test
