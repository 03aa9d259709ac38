// The booklet's four sections, each written into a document of its own and
// read back: titles, class headings and bib tables, the padded schedule
// lines, the heat tables and the records rows.
#include "booklet_testutil.h"
#include "documents/booklet.h"
#include "documents/booklet_rounds.h"
#include "meetfixture.h"

#include <functional>

namespace booklet_sections_test {
namespace {

using namespace kz::documents;
using kz::test::booklet::ReadBack;
using kz::test::booklet::readBack;
using kz::test::booklet::rowTexts;

QString q(const char *s) { return QString::fromUtf8(s); }

class BookletSections : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.startDate = QStringLiteral("2026-10-11");
        setup.days = QStringLiteral("1.5");
        setup.events = {q("100米"), q("800米"), q("跳远"), q("铅球"), q("4×100米接力"), q("迎面接力"), q("三项全能")};
        setup.groups = {kz::test::GroupSetup(q("初中"), {{q("初一"), q("初一"), 3}, {q("初二"), q("初二"), 1}})};
        meet = kz::test::createMeet(setup);
        grade1 = kz::test::gradeId(q("初一"));
        grade2 = kz::test::gradeId(q("初二"));
    }

    // Runs a section into a new document, saves it and reads it back.
    ReadBack write(const std::function<SectionEnd(kz::word::Document &, BookletSteps &)> &section,
                   SectionEnd expected = SectionEnd::Done)
    {
        kz::word::Document doc;
        BookletSteps steps(context);
        EXPECT_EQ(section(doc, steps), expected);
        notices = steps.notices;
        twips = steps.twips();
        const QString path = kz::test::freshDir("booklet") + "/section.docx";
        doc.save(path);
        return readBack(path);
    }

    int athlete(qint64 grade, int cls, int sex, const QString &name, const QString &bib)
    {
        return kz::test::addAthlete(meet, static_cast<int>(grade), cls, sex, name, bib);
    }

    // A round of a competition, as the schedule page stores it.
    int round(int competition, int session, const QString &start, int type, const QString &entrants,
              const QString &qualifiers)
    {
        const int id = ++rounds;
        db().exec("INSERT INTO DAKZ1(KZ69, KZ70, KZ71, KZ72, KZ73, KZ74, KZ75, KZ76) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                  {competition, start, id, meet, qualifiers, session, entrants, type});
        return id;
    }
    void heatRow(int roundId, int heat, int athleteId, std::optional<int> place)
    {
        db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(?, ?, ?, ?, ?)",
                  {heat, athleteId, roundId, meet, place});
    }
    int comp(const char *event, int sex, const QString &combined = QString())
    {
        const int c = kz::test::competitionId(meet, q(event), q("初中"), sex, combined);
        EXPECT_GT(c, 0) << event;
        return c;
    }

    kz::task::QuietContext context;
    kz::Problems notices;
    double twips = 0;
    int meet = 0;
    qint64 grade1 = 0;
    qint64 grade2 = 0;
    int rounds = 0;
};

// ---------------------------------------------------------------------------
// Team lists

TEST_F(BookletSections, TeamListsHeadingsAndBibTables)
{
    // 初一(1): no boys (first table of the section: 6 columns), 10 girls with
    // four-digit bibs (5 columns, 2 full rows).
    for (int i = 0; i < 10; ++i)
        athlete(grade1, 1, 2, q("女") + QString::number(i), QString::number(1001 + i));
    // 初一(2): no boys after four-digit bibs (5 columns), 13 girls with
    // three-digit bibs (6 columns, 3 rows, the last with one athlete).
    for (int i = 0; i < 13; ++i)
        athlete(grade1, 2, 2, q("丙") + QString::number(i), QString::number(201 + i));
    // 初一(3): bibs 99, 100 and 101 stand in number order, not text order.
    athlete(grade1, 3, 1, q("乙"), QStringLiteral("101"));
    athlete(grade1, 3, 1, q("甲"), QStringLiteral("99"));
    athlete(grade1, 3, 1, q("丁"), QStringLiteral("100"));
    // 初二, one class: six boys fill one row.
    for (int i = 0; i < 6; ++i)
        athlete(grade2, 1, 1, q("男") + QString::number(i), QString::number(301 + i));
    db().exec("UPDATE DAKZ5 SET KZ115 = ? WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = 2", {q("张三 李四"), meet, grade1});
    ASSERT_EQ(db().query("SELECT changes()").scalar().toInt(), 1);

    const ReadBack back = write([&](auto &doc, auto &steps) { return teamLists(db(), meet, doc, steps); });
    EXPECT_EQ(back.outline(), (QStringList{
                                  teamListsTitle,
                                  q("初一(1)班     领队："), q("男子组"), "<table 1x6>", q("女子组"), "<table 2x5>",
                                  q("初一(2)班     领队：张三 李四"), q("男子组"), "<table 1x5>", q("女子组"), "<table 3x6>",
                                  q("初一(3)班     领队："), q("男子组"), "<table 1x6>", q("女子组"), "<table 1x6>",
                                  q("初二     领队："), q("男子组"), "<table 1x6>", q("女子组"), "<table 1x6>",
                              }));
    const auto tables = back.tables();
    EXPECT_EQ(rowTexts(*tables[1], 1), (QStringList{"1001" + q("女0"), "1002" + q("女1"), "1003" + q("女2"),
                                                   "1004" + q("女3"), "1005" + q("女4")}));
    EXPECT_EQ(rowTexts(*tables[1], 2).last(), "1010" + q("女9"));
    EXPECT_EQ(rowTexts(*tables[3], 3), (QStringList{"213" + q("丙12"), "", "", "", "", ""}));
    EXPECT_EQ(rowTexts(*tables[4], 1), (QStringList{"99" + q("甲"), "100" + q("丁"), "101" + q("乙"), "", "", ""}));
    EXPECT_EQ(rowTexts(*tables[6], 1).first(), "301" + q("男0"));
    EXPECT_EQ(rowTexts(*tables[6], 1).last(), "306" + q("男5"));

    const auto *title = back.paragraph(teamListsTitle);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font, q("黑体"));
    EXPECT_EQ(title->size, 18);
    EXPECT_EQ(title->align, "center");
    const auto *heading = back.paragraph(q("初一(2)班     领队：张三 李四"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->font, q("黑体"));
    EXPECT_EQ(heading->size, 12);
    EXPECT_EQ(heading->align, "both");
    // Four classes: 1950 / 4 = 487.5, rounded to the even 488 each.
    EXPECT_EQ(twips, 4 * 488);
}

TEST_F(BookletSections, TeamListsCancelBeforeTheSecondClass)
{
    context.cancelAfterPumps = 2;
    const ReadBack back = write([&](auto &doc, auto &steps) { return teamLists(db(), meet, doc, steps); },
                                SectionEnd::Cancelled);
    EXPECT_EQ(back.texts().last(), q("女子组"));
    EXPECT_EQ(back.texts().filter(q("领队")).size(), 1);
}

// ---------------------------------------------------------------------------
// Schedule

class BookletRounds : public BookletSections {
protected:
    void SetUp() override
    {
        BookletSections::SetUp();
        // Session 1 track, stored out of time order: 10:00, 9:30, 8:30.
        round(comp("100米", 1), 1, "10:00", 1, q("24人/3组"), q("8人"));
        round(comp("800米", 2), 1, "9:30", 3, q("12人/1组"), q("6名"));
        round(comp("迎面接力", 1), 1, "8:30", 3, q("6队/1组"), q("6名"));
        // Session 1 field: 跳远 comes before 铅球 in the meet, whatever the times.
        round(comp("铅球", 1), 1, "8:00", 3, q("10人/1组"), q("6名"));
        round(comp("跳远", 2), 1, "11:00", 3, q("9人/1组"), q("6名"));
        round(comp("跳远", 1), 1, "9:00", 3, q("9人/1组"), q("6名"));
        // Session 3 (the next morning): a combined-event component.
        round(comp("60米", 1, q("三项全能")), 3, "8:00", 3, q("8人/1组"), q("6名"));
        // Session 4 is beyond a meet of 1.5 days.
        round(comp("100米", 2), 4, "8:00", 3, q("8人/1组"), q("6名"));
    }
};

TEST_F(BookletRounds, ScheduleLinesByteForByte)
{
    const ReadBack back = write([&](auto &doc, auto &steps) { return schedule(db(), meet, doc, steps); });
    const QString day1am = q("2026-10-11 上 午");
    EXPECT_EQ(back.texts(), (QStringList{
                                scheduleTitle,
                                day1am,
                                q("径    赛"),
                                q("1.初中迎面接力       决赛  6队/1组   取6名      8:30"),
                                q("2.初中女子 800米    决赛  12人/1组   取6名      9:30"),
                                q("3.初中男子 100米    预赛  24人/3组   取8人决赛    10:00"),
                                day1am,
                                q("田    赛"),
                                q("1.初中男子 跳远      决赛  9人/1组   取6名      9:00"),
                                q("2.初中女子 跳远      决赛  9人/1组   取6名      11:00"),
                                q("3.初中男子 铅球      决赛  10人/1组   取6名      8:00"),
                                q("2026-10-12 上 午"),
                                q("径    赛"),
                                q("1.初中男子 60米[三项全能] 决赛     8:00"),
                            }));
    const auto *date = back.paragraph(day1am);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->font, q("黑体"));
    EXPECT_EQ(date->size, 14);
    EXPECT_EQ(date->align, "center");
    const auto *line = back.paragraph(q("2.初中女子 800米    决赛  12人/1组   取6名      9:30"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->font, q("宋体"));
    EXPECT_EQ(line->size, 12);
    EXPECT_EQ(line->align, "both");
    // Three sessions: 7800 / 4 / 3 = 650 each.
    EXPECT_EQ(twips, 1950);
}

TEST_F(BookletRounds, LabelsArePaddedToFifteenCharactersOrGetOneBlank)
{
    booklet::Round r;
    r.group = q("初中");
    r.sex = 1;
    r.entryForm = 1;
    struct Case {
        QString event;
        QString label;
    } cases[] = {
        {q("100米"), q("1.初中男子 100米    ")},              // 11 characters: 4 blanks
        {q("一二三四五六"), q("1.初中男子 一二三四五六  ")},      // 13: 2 blanks
        {q("一二三四五六七"), q("1.初中男子 一二三四五六七 ")},    // 14: 1 blank
        {q("一二三四五六七八"), q("1.初中男子 一二三四五六七八 ")},  // 15: 1 blank
        {q("一二三四五六七八九"), q("1.初中男子 一二三四五六七八九 ")},  // 16: 1 blank
    };
    for (const auto &c : cases) {
        r.event = c.event;
        EXPECT_EQ(booklet::roundLabel(1, r), c.label) << c.event.toStdString();
    }
    // A mixed team carries no sex word; women's events "女子 ".
    r.event = q("迎面接力");
    r.entryForm = 3;
    EXPECT_EQ(booklet::roundLabel(2, r), q("2.初中迎面接力       "));
    r.entryForm = 2;
    r.sex = 2;
    EXPECT_EQ(booklet::roundLabel(2, r), q("2.初中女子 迎面接力    "));
}

TEST_F(BookletRounds, SessionTexts)
{
    const QDate start(2026, 10, 11);
    EXPECT_EQ(sessionText(start, 1), q("2026-10-11 上 午"));
    EXPECT_EQ(sessionText(start, 2), q("2026-10-11 下 午"));
    EXPECT_EQ(sessionText(start, 3), q("2026-10-12 上 午"));
    EXPECT_EQ(sessionText(start, 9), q("2026-10-15 上 午"));
    EXPECT_EQ(sessionText(start, 10), q("2026-10-15 下 午"));
}

TEST_F(BookletRounds, MeetWithoutDatesWritesNoSessions)
{
    // No made-up schedule from today's date: the section writes nothing.
    for (const char *change : {"DELETE FROM DAKZ7 WHERE KZ20 = ?", "UPDATE DAKZ7 SET KZ25 = 'x' WHERE KZ20 = ?"}) {
        db().exec(change, {meet});
        EXPECT_FALSE(meetDates(db(), meet)) << change;
        const ReadBack s = write([&](auto &doc, auto &steps) { return schedule(db(), meet, doc, steps); },
                                 SectionEnd::NoDates);
        EXPECT_TRUE(s.texts().isEmpty());
        const ReadBack h = write([&](auto &doc, auto &steps) { return heatLists(db(), meet, doc, steps); },
                                 SectionEnd::NoDates);
        EXPECT_TRUE(h.texts().isEmpty());
    }
}

TEST_F(BookletRounds, DurationGivesTheSessions)
{
    struct Case {
        const char *days;
        int sessions;
    } cases[] = {{"1.5", 3}, {"2", 4}, {"0.25", 0}, {"0.75", 2}, {"", 0}, {"abc", 0}, {"5", 10},
                 // Longer than a year: no sessions, as the schedule page has none for it.
                 {"366", 732}, {"366.5", 0}, {"400", 0}};
    for (const auto &c : cases) {
        db().exec("UPDATE DAKZ7 SET KZ24 = ? WHERE KZ20 = ?", {c.days, meet});
        const auto dates = meetDates(db(), meet);
        ASSERT_TRUE(dates);
        EXPECT_EQ(dates->sessions, c.sessions) << c.days;
    }
    // No session: the title alone.
    db().exec("UPDATE DAKZ7 SET KZ24 = '0' WHERE KZ20 = ?", {meet});
    const ReadBack back = write([&](auto &doc, auto &steps) { return schedule(db(), meet, doc, steps); });
    EXPECT_EQ(back.texts(), QStringList{scheduleTitle});
}

// ---------------------------------------------------------------------------
// Heat lists

TEST_F(BookletRounds, HeatListTitlesAndTables)
{
    db().exec("UPDATE DAKZ16 SET KZ6 = ? WHERE KZ3 = ? AND KZ9 = ?", {q("12道"), meet, comp("100米", 1)});
    const auto a = [&](qint64 g, int cls, int sex, const char *name, const char *bib) {
        return athlete(g, cls, sex, q(name), QString::fromUtf8(bib));
    };
    // 100米 men, round 1: heat 1 in lanes 1, 3 and 11, one row in lane 13
    // (beyond 12 lanes) and one without a lane; heat 2; heat 4 after a gap
    // (heat 3 emptied), listed under its own number.
    const int r100 = 1;
    heatRow(r100, 1, a(grade1, 3, 1, "张一", "101"), 3);
    heatRow(r100, 1, a(grade2, 1, 1, "王二", "102"), 1);
    heatRow(r100, 1, a(grade1, 2, 1, "李三", "103"), 11);
    heatRow(r100, 1, a(grade1, 2, 1, "赵四", "104"), 13);
    heatRow(r100, 1, a(grade1, 2, 1, "钱五", "105"), std::nullopt);
    heatRow(r100, 2, a(grade1, 1, 1, "孙六", "106"), 2);
    heatRow(r100, 4, a(grade1, 1, 1, "周七", "107"), 1);
    // 800米 women, round 2: seven in running order, then a heat whose order
    // starts at 6.
    for (int i = 1; i <= 7; ++i)
        heatRow(2, 1, a(grade1, 1, 2, "女", QString::number(200 + i).toUtf8().constData()), i);
    heatRow(2, 2, a(grade1, 2, 2, "吴八", "301"), 6);
    heatRow(2, 2, a(grade1, 2, 2, "郑九", "302"), 7);
    // 迎面接力 (mixed team, lanes), round 3: a team of four in lane 3.
    for (int i = 0; i < 4; ++i)
        heatRow(3, 1, a(grade1, 2, i % 2 + 1, "队员", "400"), 3);
    // 铅球 gets a heat rule that is neither: its title and no table.
    db().exec("UPDATE DAKZ8 SET KZ95 = 0 WHERE KZ88 = ?", {q("铅球")});
    heatRow(4, 1, a(grade1, 1, 1, "冯十", "500"), 1);

    const ReadBack back = write([&](auto &doc, auto &steps) { return heatLists(db(), meet, doc, steps); });
    const QString day1am = q("2026-10-11 上 午");
    EXPECT_EQ(back.outline(), (QStringList{
                                  heatListsTitle,
                                  day1am,
                                  q("径    赛"),
                                  q("1.初中迎面接力       决赛  6队/1组    取6名      8:30"),
                                  "<table 4x9>",
                                  q("2.初中女子 800米    决赛  12人/1组    取6名      9:30"),
                                  "<table 4x7>",
                                  "<table 4x7>",
                                  "<table 4x7>",
                                  q("3.初中男子 100米    预赛  24人/3组    取8人决赛    10:00"),
                                  "<table 4x13>",
                                  "<table 4x13>",
                                  "<table 4x13>",
                                  day1am,
                                  q("田     赛"),
                                  q("1.初中男子 跳远      决赛  9人/1组    取6名      9:00"),
                                  q("2.初中女子 跳远      决赛  9人/1组    取6名      11:00"),
                                  q("3.初中男子 铅球      决赛  10人/1组    取6名      8:00"),
                                  q("2026-10-12 上 午"),
                                  q("径    赛"),
                                  q("1.初中男子 60米[三项全能] 决赛     8:00"),
                              }));
    const auto t = back.tables();
    // The team (8 lanes): only its class label, in lane 3's column.
    EXPECT_EQ(rowTexts(*t[0], 1), (QStringList{q("组\\道"), q("第一道"), q("第二道"), q("第三道"), q("第四道"),
                                              q("第五道"), q("第六道"), q("第七道"), q("第八道")}));
    EXPECT_EQ(rowTexts(*t[0], 2), (QStringList{q("第"), "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(rowTexts(*t[0], 4), (QStringList{q("组"), "", "", q("初一(2)"), "", "", "", "", ""}));
    // Running order: six to a table, the heat's label on its first table;
    // a heat whose order starts at 6 still shows its label.
    EXPECT_EQ(rowTexts(*t[1], 1), (QStringList{q("组\\NO."), "1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(rowTexts(*t[1], 2), (QStringList{q("第"), "201", "202", "203", "204", "205", "206"}));
    EXPECT_EQ(rowTexts(*t[1], 3).at(1), q("女"));
    EXPECT_EQ(rowTexts(*t[1], 4), (QStringList{q("组"), q("初一(1)"), q("初一(1)"), q("初一(1)"), q("初一(1)"),
                                              q("初一(1)"), q("初一(1)")}));
    EXPECT_EQ(rowTexts(*t[2], 1), (QStringList{"", "7", "", "", "", "", ""}));
    EXPECT_EQ(rowTexts(*t[2], 3), (QStringList{"", q("女"), "", "", "", "", ""}));
    EXPECT_EQ(rowTexts(*t[3], 1), (QStringList{q("组\\NO."), "6", "7", "", "", "", ""}));
    EXPECT_EQ(rowTexts(*t[3], 3), (QStringList{"2", q("吴八"), q("郑九"), "", "", "", ""}));
    // Lanes: 12 lane headings, 第十道 then 第11道; rows by lane.
    EXPECT_EQ(t[4]->cellText(1, 11), q("第十道"));
    EXPECT_EQ(t[4]->cellText(1, 12), q("第11道"));
    EXPECT_EQ(t[4]->cellText(1, 13), q("第12道"));
    EXPECT_EQ(rowTexts(*t[4], 2).mid(0, 5), (QStringList{q("第"), "102", "", "101", ""}));
    EXPECT_EQ(rowTexts(*t[4], 3).mid(0, 5), (QStringList{"1", q("王二"), "", q("张一"), ""}));
    EXPECT_EQ(rowTexts(*t[4], 4).mid(0, 5), (QStringList{q("组"), q("初二"), "", q("初一(3)"), ""}));
    EXPECT_EQ(t[4]->cellText(3, 12), q("李三"));
    EXPECT_EQ(t[5]->cellText(3, 1), "2");
    EXPECT_EQ(t[5]->cellText(3, 3), q("孙六"));
    EXPECT_EQ(t[6]->cellText(3, 1), "4");
    EXPECT_EQ(t[6]->cellText(3, 2), q("周七"));
    // The rows beyond the lanes and without a lane, each said once.
    EXPECT_EQ(notices, (QStringList{q("出错"), q("出错")}));

    const auto *title = back.paragraph(q("3.初中男子 100米    预赛  24人/3组    取8人决赛    10:00"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font, q("黑体"));
    EXPECT_EQ(title->size, 12);
    EXPECT_EQ(title->align, "both");
}

TEST_F(BookletRounds, LanesBeyondATableAndHeatSizeZero)
{
    const int c = comp("100米", 1);
    const int id = 1;
    heatRow(id, 1, athlete(grade1, 1, 1, q("甲"), "101"), 1);
    // A heat size without a number: only the label column, every row 出错.
    db().exec("UPDATE DAKZ16 SET KZ6 = ? WHERE KZ3 = ? AND KZ9 = ?", {q("道"), meet, c});
    write([&](auto &doc, auto &steps) { return heatLists(db(), meet, doc, steps); });
    EXPECT_EQ(notices, QStringList{q("出错")});
    // 99 lanes: a table takes 62 of them, not more than a document holds.
    db().exec("UPDATE DAKZ16 SET KZ6 = ? WHERE KZ3 = ? AND KZ9 = ?", {q("99道"), meet, c});
    const ReadBack back = write([&](auto &doc, auto &steps) { return heatLists(db(), meet, doc, steps); });
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(back.tables().back()->columns(), 63);
    EXPECT_EQ(back.tables().back()->cellText(3, 2), q("甲"));
}

// ---------------------------------------------------------------------------
// Records table

class BookletRecords : public BookletSections {
protected:
    void record(const char *event, const char *group, int sex, qint64 value, const char *unit, const char *name,
                const char *grade = "", const char *cls = "")
    {
        db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ122) "
                  "VALUES('', ?, '决赛', ?, ?, ?, ?, ?, '', '2020-01-01', ?, ?)",
                  {q(event), q(grade), sex, value, q(unit), q(name), q(cls), q(group)});
    }
};

TEST_F(BookletRecords, BestRecordPerEventAndSex)
{
    // Rows in the meet's event order. Lower is better for 100米: the
    // lowest (11.98); a stored 0 is no record.
    record("100米", "初中", 1, 12340, "秒", "慢");
    record("100米", "初中", 1, 0, "秒", "零");
    record("100米", "初中", 1, 11098, "秒", "快");
    // Higher is better for 跳远: the highest. Women only.
    record("跳远", "初中", 2, 4510, "米", "近");
    record("跳远", "初中", 2, 4870, "米", "远");
    // A team event: the holder's grade and class; a mixed team stands in the
    // men's columns, its one record the best of either sex it was stored
    // under (an earlier ranking stored a girl's under 2).
    record("4×100米接力", "初中", 2, 55012, "秒", "", "初二", "(3)班");
    record("迎面接力", "初中", 1, 83045, "分", "", "初一", "(1)班");
    record("迎面接力", "初中", 2, 82000, "分", "", "初二", "(2)班");
    record("迎面接力", "初中", 2, 84000, "分", "", "初二", "(1)班");
    // A combined event: whole points, held by a class; one read from the
    // records exchange table, its pupil's name alone, by the name.
    record("三项全能", "初中", 1, 2345, "分", "全", "初一", "(2)班");
    record("三项全能", "初中", 2, 2100, "分", "周小红");
    // Not the meet's event, not the meet's grade group, only zeros: left out.
    record("跳高", "初中", 1, 1500, "米", "高");
    record("100米", "小学", 1, 13000, "秒", "小");
    record("800米", "初中", 1, 0, "分", "零");

    const ReadBack back = write([&](auto &doc, auto &steps) { return recordsTable(db(), meet, doc, steps); });
    // The men's and the women's group of 初中 share its name: one table.
    EXPECT_EQ(back.outline(), (QStringList{recordsTitle, q("初中田径记录成绩"), "<table 7x5>"}));
    const auto &t = *back.tables().at(0);
    EXPECT_EQ(rowTexts(t, 1), (QStringList{q("项目\\组别"), q("男子组"), q("女子组")}));
    EXPECT_EQ(rowTexts(t, 2), (QStringList{q("姓名"), q("成绩"), q("姓名"), q("成绩")}));
    EXPECT_FALSE(t.hasCell(2, 1));  // merged down
    EXPECT_EQ(rowTexts(t, 3), (QStringList{q("100米"), q("快"), q("11.98秒"), "", ""}));
    EXPECT_EQ(rowTexts(t, 4), (QStringList{q("4×100米接力"), "", "", q("初二(3)班"), q("55.12秒")}));
    EXPECT_EQ(rowTexts(t, 5), (QStringList{q("迎面接力"), q("初二(2)班"), q("1.22分"), "", ""}));
    EXPECT_EQ(rowTexts(t, 6), (QStringList{q("跳远"), "", "", q("远"), q("4.87米")}));
    EXPECT_EQ(rowTexts(t, 7), (QStringList{q("三项全能"), q("初一(2)班"), q("2345分"), q("周小红"), q("2100分")}));

    const auto *subtitle = back.paragraph(q("初中田径记录成绩"));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->font, q("黑体"));
    EXPECT_EQ(subtitle->size, 14);
    EXPECT_EQ(subtitle->align, "center");
    EXPECT_EQ(twips, 975);  // 7800 / 8 for the one grade group
}

// A value an older file's records road stored with a third digit below the
// second ("9.870秒" as 9870) is the best as meant, 9.87 s, and shown as
// stored; the integers alone would put 9.95 (9095) first.
TEST_F(BookletRecords, AThirdDigitIsTheBestAsMeant)
{
    record("100米", "初中", 1, 9095, "秒", "九九五");
    record("100米", "初中", 1, 9870, "秒", "九八七");
    record("100米", "初中", 2, 12050, "秒", "十二五");
    record("100米", "初中", 2, 12480, "秒", "十二四八");
    const ReadBack back = write([&](auto &doc, auto &steps) { return recordsTable(db(), meet, doc, steps); });
    ASSERT_EQ(back.tables().size(), 1u);
    EXPECT_EQ(rowTexts(*back.tables()[0], 3),
              (QStringList{q("100米"), q("九八七"), q("9.870秒"), q("十二四八"), q("12.480秒")}));
}

TEST_F(BookletRecords, GroupWithoutRecordsAndEventOutsideTheCatalogue)
{
    // An event the catalogue does not hold: lowest value, holder by name.
    db().exec("UPDATE DAKZ2 SET KZ43 = ? WHERE KZ44 = ? AND KZ43 = ?", {q("趣味跑"), meet, q("铅球")});
    record("趣味跑", "初中", 1, 9000, "秒", "后");
    record("趣味跑", "初中", 1, 8000, "秒", "先");
    ReadBack back = write([&](auto &doc, auto &steps) { return recordsTable(db(), meet, doc, steps); });
    ASSERT_EQ(back.tables().size(), 1u);
    EXPECT_EQ(rowTexts(*back.tables()[0], 3), (QStringList{q("趣味跑"), q("先"), q("8秒"), "", ""}));

    db().exec("DELETE FROM DAKZ12");
    back = write([&](auto &doc, auto &steps) { return recordsTable(db(), meet, doc, steps); });
    EXPECT_EQ(back.outline(), (QStringList{recordsTitle, q("初中田径记录成绩"), "<table 2x5>"}));
}

}  // namespace
}  // namespace booklet_sections_test
