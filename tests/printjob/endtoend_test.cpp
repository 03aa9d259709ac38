// The whole way of a check-in sheet: the competition window's 检录表 button
// The check-in sheets the whole way to paper: one round per layout: lanes
// (100米 and the relay), list (800米), trials (跳远), heights (跳高).
#include "printtopdf.h"

namespace endtoend_test {
namespace {

using kz::test::PrintToPdf;

TEST_F(PrintToPdf, LanesSheetsHoldHeatsLanesBibsAndNames)
{
    const Printed p = printItem(1, QStringLiteral("初中 男子 100米 决赛"));
    for (const QString &text : {p.printer, p.received}) {
        const QString flat = squeezed(text);
        EXPECT_TRUE(flat.contains(QStringLiteral("径赛检录表"))) << text.toStdString();
        EXPECT_TRUE(flat.contains(QStringLiteral("第一组"))) << text.toStdString();
        EXPECT_TRUE(flat.contains(QStringLiteral("第二组"))) << text.toStdString();  // 11 athletes on 8 lanes
        for (const char *lane : {"第一道", "第四道", "第八道"})
            EXPECT_TRUE(flat.contains(QString::fromUtf8(lane))) << lane;
        EXPECT_TRUE(text.contains(QStringLiteral("测试运动会")));  // the page header
    }
    expectEveryone(p, athletesOf("100米"));
}

TEST_F(PrintToPdf, ARelayTeamListsItsMembers)
{
    expectEveryone(printItem(1, QStringLiteral("初中 男子 4×100米接力 决赛")), athletesOf("4×100米接力"));
}

TEST_F(PrintToPdf, ListSheetHoldsOrderBibsAndNames)
{
    const Printed p = printItem(1, QStringLiteral("初中 男子 800米 决赛"));
    const QString flat = squeezed(p.printer);
    EXPECT_TRUE(flat.contains(QStringLiteral("第一组"))) << p.printer.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("序号"))) << p.printer.toStdString();
    expectEveryone(p, athletesOf("800米"));
}

TEST_F(PrintToPdf, TurnedSheetsOfFieldEventsHoldBibsAndNames)
{
    for (const char *event : {"跳远", "跳高"}) {
        const Printed p = printItem(0, QStringLiteral("初中 男子 %1 决赛").arg(QString::fromUtf8(event)));
        const QString flat = squeezed(p.printer);
        EXPECT_TRUE(flat.contains(QStringLiteral("田赛检录表"))) << p.printer.toStdString();
        EXPECT_TRUE(flat.contains(QStringLiteral("第一组"))) << p.printer.toStdString();
        expectEveryone(p, athletesOf(event));
        // Printed turned a quarter turn clockwise: the sheet's top (the page
        // header) runs down the paper's right edge.
        EXPECT_TRUE(runsDownTheRightEdge(p.printerPdf, QStringLiteral("测试运动会"))) << event;
        if (!p.receivedPdf.isEmpty()) {
            EXPECT_TRUE(runsDownTheRightEdge(p.receivedPdf, QStringLiteral("测试运动会"))) << event;
        }
    }
}

}  // namespace
}  // namespace endtoend_test
