// Score sheets and certificates the whole way to paper: the competition
// window's 成绩表 and 运动员奖状 buttons, the real Velpa.dat, LibreOffice and
// the cups-pdf queue of printtopdf.h. A preliminary's and a final's sheet,
// a combined event's turned sheet, and certificates from both templates,
// each read back from the printed PDF.
#include "printtopdf.h"

#include "core/resultvalue.h"

#include <QDate>

namespace {

class ScoresToPdf : public kz::test::PrintToPdf {
protected:
    void buildMeet() override
    {
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远", "三项全能"};
        setup.noPrelims = {"跳远"};
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
        meet = kz::test::createMeet(setup);
        {
            kz::db::Transaction t(db());
            for (const char *grade : {"初一", "初二"})
                for (int cls = 1; cls <= (QString(grade) == "初一" ? 3 : 2); ++cls)
                    for (int i = 1; i <= 4; ++i)
                        men.push_back(kz::test::addAthlete(meet, kz::test::gradeId(grade), cls, 1,
                                                           nameOf(int(men.size()))));
            sprint = kz::test::competitionId(meet, QStringLiteral("100米"), QStringLiteral("初中"), 1);
            jump = kz::test::competitionId(meet, QStringLiteral("跳远"), QStringLiteral("初中"), 1);
            for (int i = 0; i < 12; ++i)
                kz::test::enter(meet, men[std::size_t(i)], sprint);
            for (int i = 0; i < 6; ++i)
                kz::test::enter(meet, men[std::size_t(i)], jump);
            kz::test::numberAthletes(meet);
            t.commit();
        }
        kz::test::placeAndDrawEveryRound(meet);
    }

    int roundOf(int competition, int type)
    {
        return int(db().query("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = ? ORDER BY KZ71",
                              {meet, competition, type})
                       .scalar()
                       .toInt());
    }
    QString nameOfAthlete(int athlete)
    {
        return db().query("SELECT KZ51 FROM DAKZ15 WHERE KZ57 = ?", {athlete}).scalar().toText();
    }

    // Whether the newest document the queue received has landscape pages
    // (true where the queue is not our own and keeps none).
    bool lastReceivedIsLandscape()
    {
        const QStringList sent = queue->received(1);
        if (sent.isEmpty())
            return true;
        const QString info = kz::cupspdf::run(QStringLiteral("pdfinfo"), {sent.first()});
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
        EXPECT_TRUE(m.hasMatch()) << info.toStdString();
        return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
    }

    std::vector<int> men;
    int sprint = 0, jump = 0;
};

}  // namespace

TEST_F(ScoresToPdf, PreliminaryAndFinalSheets)
{
    // The preliminary: results of all twelve, one foul; the best eight in
    // the final, which has its places and points.
    const int prelim = roundOf(sprint, 1), final = roundOf(sprint, 2);
    std::vector<std::pair<int, int>> ranked;  // athlete, result
    {
        kz::db::Transaction t(db());
        for (int i = 0; i < 12; ++i) {
            const int athlete = men[std::size_t(i)];
            if (i == 11) {
                db().exec("UPDATE DAKZ4 SET KZ33 = '犯规' WHERE KZ34 = ? AND KZ32 = ?", {prelim, athlete});
                continue;
            }
            const int result = 12500 - 50 * i;  // the last athletes run fastest
            db().exec("UPDATE DAKZ4 SET KZ36 = ? WHERE KZ34 = ? AND KZ32 = ?", {result, prelim, athlete});
            ranked.emplace_back(athlete, result);
        }
        std::sort(ranked.begin(), ranked.end(), [](auto a, auto b) { return a.second < b.second; });
        const int points[] = {800, 700, 650, 500, 400, 300, 200, 100};
        for (int k = 0; k < 8; ++k)
            db().exec("INSERT INTO DAKZ4 (KZ29, KZ30, KZ31, KZ32, KZ34, KZ35, KZ36, KZ37, KZ38)"
                      " VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)",
                      {points[k], k + 1, ranked[std::size_t(k)].first, final, meet, ranked[std::size_t(k)].second - 10,
                       k + 1, k == 0 ? 2 : 0});
        t.commit();
    }
    const auto scoreSheet = [](cjinput &w) { w.Command10_Click(); };
    const auto pre = press(1, QStringLiteral("初中 男子 100米 预赛"), scoreSheet);
    ASSERT_EQ(pre.size(), 1u);
    const QString flat = squeezed(pre[0].printer);
    // The printer's copy keeps the Chinese; the digits are read from the copy
    // the queue received (see printtopdf.h).
    for (const char *text : {"预赛成绩表", "初中男子", "组-道", "排名", "录取", "进决", "犯规"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(text))) << text << "\n" << pre[0].printer.toStdString();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(flat.contains(nameOfAthlete(men[std::size_t(i)]))) << i;
    EXPECT_EQ(flat.count(QStringLiteral("进决")), 8);
    // Places by result, best first: the fastest is first on the sheet.
    EXPECT_LT(flat.indexOf(nameOfAthlete(ranked[0].first)), flat.indexOf(nameOfAthlete(ranked[1].first)));
    for (const char *text : {"初中男子100米预赛", "第1名", "第9名"})
        EXPECT_TRUE(squeezed(pre[0].received).contains(QString::fromUtf8(text))) << text << pre[0].received.toStdString();

    const auto fin = press(1, QStringLiteral("初中 男子 100米 决赛"), scoreSheet);
    ASSERT_EQ(fin.size(), 1u);
    const QString f = squeezed(fin[0].printer);
    for (const char *text : {"决赛成绩表", "名次", "得分", "破记录"})
        EXPECT_TRUE(f.contains(QString::fromUtf8(text))) << text << "\n" << fin[0].printer.toStdString();
    const QString received = squeezed(fin[0].received);
    for (const char *text : {"第1名", "8分", "6.5分", "1分", "测试运动会"})
        EXPECT_TRUE(received.contains(QString::fromUtf8(text))) << text << "\n" << fin[0].received.toStdString();
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(f.contains(nameOfAthlete(ranked[std::size_t(k)].first))) << k;
    EXPECT_FALSE(f.contains(nameOfAthlete(men[11])));  // the foul did not go through
}

TEST_F(ScoresToPdf, CombinedSheetPrintsTurnedAndItsCertificatesOnTheSecondTemplate)
{
    const int group = int(
        db().query("SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ? AND KZ96 = '初中' AND KZ105 = 1", {meet}).scalar().toInt());
    const int combined =
        int(db().query("SELECT KZ45 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = '三项全能'", {meet}).scalar().toInt());
    {
        kz::db::Transaction t(db());
        for (int i = 0; i < 3; ++i)
            db().exec("INSERT INTO DAKZ19 (KZ125, KZ126, KZ127, KZ128, KZ129, KZ130, KZ131, KZ132, KZ133, KZ134, KZ135)"
                      " VALUES (?, ?, '60米;立定跳远;掷垒球;', ?, ?, ?, ?, ?, '', ?, ?)",
                      {meet, men[std::size_t(i)],
                       i == 2 ? QStringLiteral("弃权|0分+") : QStringLiteral("8.5秒|560+2.10米|430+35米|380+"),
                       i == 2 ? kz::db::Value() : kz::db::Value(700 - 50 * i), i == 2 ? kz::db::Value() : kz::db::Value(i + 1),
                       group, combined, i == 2 ? kz::db::Value() : kz::db::Value(1370 - i), i == 0 ? "1" : ""});
        t.commit();
    }
    const auto sheet = press(2, QStringLiteral("初中 男子 三项全能 决赛"), [](cjinput &w) { w.Command10_Click(); });
    ASSERT_EQ(sheet.size(), 1u);
    const QString flat = squeezed(sheet[0].printer);
    for (const char *text : {"全能比赛成绩表", "初中男子三项全能", "立定跳远", "掷垒球", "计分", "总分", "平记", "弃权"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(text))) << text << "\n" << sheet[0].printer.toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(flat.contains(nameOfAthlete(men[std::size_t(i)]))) << i;
    const QString received = squeezed(sheet[0].received);
    for (const char *text : {"7分", "6.5分", "1370"})
        EXPECT_TRUE(received.contains(QString::fromUtf8(text))) << text << "\n" << sheet[0].received.toStdString();
    // Turned: the queue got a landscape page, turned a quarter turn
    // clockwise, and it printed with the sheet's top (its page header) down
    // the paper's right edge.
    EXPECT_TRUE(lastReceivedIsLandscape());
    EXPECT_TRUE(runsDownTheRightEdge(sheet[0].printerPdf, QStringLiteral("测试运动会")));
    if (!sheet[0].receivedPdf.isEmpty()) {
        EXPECT_TRUE(runsDownTheRightEdge(sheet[0].receivedPdf, QStringLiteral("测试运动会")));
    }

    db().exec("UPDATE DAKZ9 SET KZ16 = 2 WHERE KZ0 = 1");
    const auto certificates = press(2, QStringLiteral("初中 男子 三项全能 决赛"), [](cjinput &w) { w.Command11_Click(); }, 2, true);
    ASSERT_EQ(certificates.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const QString c = squeezed(certificates[std::size_t(i)].printer);
        EXPECT_TRUE(c.contains(nameOfAthlete(men[std::size_t(i)]))) << i << "\n" << c.toStdString();
        // The second template's own words and its 成绩 box.
        EXPECT_TRUE(c.contains(QStringLiteral("在初中男子三项全能中荣获"))) << c.toStdString();
        EXPECT_TRUE(squeezed(certificates[std::size_t(i)].received).contains(QString::number(1370 - i)));
    }
}

TEST_F(ScoresToPdf, CertificatesOfAFinalOnTheFirstTemplate)
{
    const int round = roundOf(jump, 3);
    {
        kz::db::Transaction t(db());
        for (int i = 0; i < 6; ++i)
            db().exec("UPDATE DAKZ4 SET KZ36 = ?, KZ31 = ?, KZ29 = ? WHERE KZ34 = ? AND KZ32 = ?",
                      {50000 - 1000 * i, i < 3 ? kz::db::Value(i + 1) : kz::db::Value(), 800 - 100 * i, round,
                       men[std::size_t(i)]});
        t.commit();
    }
    db().exec("UPDATE DAKZ9 SET KZ16 = 1 WHERE KZ0 = 1");
    const auto certificates = press(0, QStringLiteral("初中 男子 跳远 决赛"), [](cjinput &w) { w.Command11_Click(); }, 3, true);
    ASSERT_EQ(certificates.size(), 3u);
    const QString numerals[] = {QStringLiteral("荣获第一名"), QStringLiteral("荣获第二名"), QStringLiteral("荣获第三名")};
    const QString today = QStringLiteral("%1年%2月%3日")
                              .arg(QDate::currentDate().year())
                              .arg(QDate::currentDate().month())
                              .arg(QDate::currentDate().day());
    for (int i = 0; i < 3; ++i) {
        const QString c = squeezed(certificates[std::size_t(i)].printer);
        for (const QString &text : {nameOfAthlete(men[std::size_t(i)]), numerals[i], QStringLiteral("测试运动会"),
                                    QStringLiteral("初中男子跳远比赛"), QStringLiteral("实验中学"), QStringLiteral("奖状"),
                                    QStringLiteral("同学")})
            EXPECT_TRUE(c.contains(text)) << i << " " << text.toStdString() << "\n" << c.toStdString();
        EXPECT_TRUE(squeezed(certificates[std::size_t(i)].received).contains(today)) << i;
        // The explanation box is emptied.
        EXPECT_FALSE(c.contains(QStringLiteral("说明"))) << c.toStdString();
    }
}
