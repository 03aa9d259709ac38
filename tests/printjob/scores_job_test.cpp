// The score sheet and certificate jobs: the order and dense places of a
// preliminary, the points text, every kind's header and items, the refusals,
// the rulings on certificates (each its own athlete's sex, a winner outside
// the competition's group skipped by name), and the window's buttons and
// copies spinner, and what the buttons say when the print service cannot be
// asked.
#include "competition/cjinput.h"
#include "core/resultvalue.h"
#include "desktop/globals.h"
#include "jobfixture.h"
#include "desktop/meet.h"
#include "fakecups.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "printjob/certificate.h"
#include "printwire/envelope.h"
#include "printjob/plugin.h"
#include "printjob/scoresheet.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace scores_job_test {
namespace {

using kz::ui::Script;
using namespace kz::printjob;
using namespace kz::printwire;

// The place is left empty for the numbering to fill. The name comes last, so a row that carries
// one has to spell out the empty mark and remark before it.
SheetRow row(qint32 result, const char *mark = "", const char *remark = "", const char *name = "")
{
    SheetRow r;
    r.result = result;
    r.mark = QString::fromUtf8(mark);
    r.remark = QString::fromUtf8(remark);
    r.name = QString::fromUtf8(name);
    return r;
}

TEST(ScoreSheetRows, PreliminaryOrderAndDensePlaces)
{
    struct Case {
        const char *what;
        bool lowerBetter;
        std::vector<SheetRow> rows;
        QStringList names;   // in the order printed
        QStringList places;  // in the same order
    };
    // Times are in thousandths of a second here, so 1200 or 1300 is just a small number to
    // compare. What counts is their order, equality, and 0 for a missing result.
    const Case cases[] = {
        {"a tie for second: 1, 2, 2, 3", true,
         {row(1300, "", "", "c"), row(1200, "", "", "a"), row(1250, "", "", "b1"), row(1250, "", "", "b2")},
         {"a", "b1", "b2", "c"},
         {"1", "2", "2", "3"}},
        {"equal results: the qualifier first, the other the next place", true,
         {row(1250, "", "", "out"), row(1250, "进决", "", "in"), row(1100, "进决", "", "first")},
         {"first", "in", "out"},
         {"1", "2", "3"}},
        {"higher is better for a throw or jump", false,
         {row(500, "", "", "short"), row(720, "", "", "long"), row(610, "", "", "mid")},
         {"long", "mid", "short"},
         {"1", "2", "3"}},
        {"status marks and missing results last, unplaced, in read order", true,
         {row(0, "", "弃权", "quit"), row(1300, "", "破记录", "record"), row(1200, "", "犯规", "foul"),
          row(1250, "", "", "plain"), row(0, "", "", "none")},
         {"plain", "record", "quit", "foul", "none"},
         {"1", "2", "", "", ""}},
        {"a record mark is no status: equal results share a place", true,
         {row(1200, "", "平记录", "x"), row(1200, "", "", "y")},
         {"x", "y"},
         {"1", "1"}},
    };
    for (const Case &c : cases) {
        // A working copy, because the rows are reordered and given their places in place while the
        // table of cases is const.
        std::vector<SheetRow> rows = c.rows;
        // Ordering has to come before numbering, since places follow the sequence. In the first
        // case 1300, 1200, 1250, 1250 becomes 1200, 1250, 1250, 1300, numbered 1, 2, 2, 3: the row
        // after a tie takes the next number, not 4.
        orderRows(rows, c.lowerBetter);
        numberPreliminaryPlaces(rows);
        QStringList names, places;
        for (const SheetRow &r : rows) {
            names << r.name;
            places << r.place;
        }
        // Names and places are compared as separate lists, so a failure shows whether the order or
        // the numbering went wrong.
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(places, c.places) << c.what;
    }
}

TEST(ScoreSheetRows, CombinedPointsAreShortestSinglePrecision)
{
    // Points are held as whole hundredths and printed without trailing zeros: 650 gives 6.5, 700
    // gives 7, and 5 keeps its leading zeros as 0.05.
    const std::pair<qint64, const char *> cases[] = {
        {700, "7分"}, {650, "6.5分"}, {1234, "12.34分"}, {5, "0.05分"}, {90, "0.9分"}, {0, "0分"}, {32767, "327.67分"}};
    for (const auto &[hundredths, text] : cases)
        EXPECT_EQ(combinedPointsText(hundredths), QString::fromUtf8(text)) << hundredths;
}

class ScoresJob : public kz::test::PrintJobTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the queries below need its database and the meet's
        // id.
        PrintJobTest::SetUp();
        group = int(db().query("SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ? AND KZ96 = '初中' AND KZ105 = 1", {m.meet})
                        .scalar()
                        .toInt());
        combinedId = int(
            db().query("SELECT KZ45 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = '三项全能'", {m.meet}).scalar().toInt());
    }
    // Results of the 100米, best first by athlete order: 12.00, 12.10, ...
    // and places 1.. with points for the first eight.
    void rankSprint()
    {
        const int r = roundOf(m.sprint);
        // The twelve updates are made in one transaction and become lasting together at the
        // commit.
        kz::db::Transaction t(db());
        for (int i = 0; i < 12; ++i) {
            const int athlete = m.men[std::size_t(i)];
            // The result rises by 100 per athlete and the place is the index plus one. Points are
            // hundredths: index 0 gets 800, index 1 gets 700 + 50 = 750, index 7 gets 100, and
            // from index 8 on they are NULL. The odd 750 shows that a fraction of a point
            // survives.
            db().exec("UPDATE DAKZ4 SET KZ36 = ?, KZ31 = ?, KZ29 = ? WHERE KZ34 = ? AND KZ32 = ?",
                      {12000 + 100 * i, i + 1, i < 8 ? kz::db::Value((8 - i) * 100 + (i == 1 ? 50 : 0)) : kz::db::Value(),
                       r, athlete});
        }
        t.commit();
    }
    // Defaults describe an individual event measured in seconds. Tests for teams or combined
    // events overwrite the entry form, category, ids or unit on the returned copy.
    kz::task::ScoreSheetJobInput sheetInput(int competition, int roundType, const char *item)
    {
        auto in = jobInput<kz::task::ScoreSheetJobInput>(competition);
        in.category = 2;
        in.entryForm = 1;
        in.roundType = roundType;
        in.laneFlag = 1;
        in.sortDirection = 1;
        in.itemText = QString::fromUtf8(item);
        in.unit = QStringLiteral("秒");
        in.copies = 3;
        return in;
    }
    kz::task::CertificateJobInput certificateInput(int competition, int entryForm = 1)
    {
        auto in = jobInput<kz::task::CertificateJobInput>(competition);
        in.entryForm = entryForm;
        in.roundType = 3;
        // An arbitrary number that is easy to recognise; the header tests expect it back unchanged
        // in field 10.
        in.previousPid = 4711;
        return in;
    }
    // Builds from the database as it stands at the call. Tests rely on this: they change rows and
    // pass the same input again to see a refusal turn into a sheet, or the reverse.
    BuiltScoreSheet sheet(const kz::task::ScoreSheetJobInput &in) { return quietly(buildScoreSheetJob, in); }
    BuiltCertificates certificates(const kz::task::CertificateJobInput &in)
    {
        return quietly(buildCertificateJob, in);
    }
    // The items of record 1 (score sheets) without the empty rest.
    static QList<QStringList> items(const QString &text)
    {
        // Record 0 is the header and record 1 holds the items. value() yields an empty list when
        // there is no record 1, so a refused job with empty text fails a size check instead of
        // reading out of range.
        QList<QStringList> list = split(text).value(1);
        if (!list.isEmpty())
            list.removeLast();
        return list;
    }
    // The certificate records' cells, the empty rest after the last "€" dropped.
    static QList<QStringList> records(const QString &text)
    {
        QList<QStringList> out;
        const JobTree tree = split(text);
        // Starts at 1 to pass over the header. Unlike a score sheet, which keeps its lines as
        // items of one record, each certificate is a record with its cells in the first item.
        for (qsizetype r = 1; r < tree.size(); ++r) {
            QStringList cells = tree[r].first();
            // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does
            // not compile in a function that returns a list.
            EXPECT_EQ(cells.last(), QString());
            cells.removeLast();
            out << cells;
        }
        return out;
    }
    void addCombinedResults()
    {
        // Stores three combined results out of points order: 650, then 700, then an athlete who
        // gave up and has neither points, place nor total. Tests can thus tell sorting from read
        // order, and a listed athlete from a placed one.
        kz::db::Transaction t(db());
        // The same text is written to each row, and the combined sheet is expected to return it in
        // the last header field.
        const char *components = "60米;跳远;铅球;";
        const struct {
            int athlete;
            const char *details;
            kz::db::Value points, place, total, flag;
        } rows[] = {
            {0, "8.5秒|560+4.10米|420+", 650, 2, "980", ""},
            {1, "8.1秒|610+4.50米|480+", 700, 1, "1090", "2"},
            {5, "弃权|0分+", kz::db::Value(), kz::db::Value(), kz::db::Value(), kz::db::Value()},
        };
        for (const auto &r : rows)
            db().exec("INSERT INTO DAKZ19 (KZ125, KZ126, KZ127, KZ128, KZ129, KZ130, KZ131, KZ132, KZ133, KZ134, KZ135)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)",
                      {m.meet, m.men[std::size_t(r.athlete)], components, r.details, r.points, r.place, group,
                       combinedId, r.total, r.flag});
        t.commit();
    }
    // Reads the stored bib, so expectations don't depend on how the fixture numbers its athletes.
    QString bibOf(int i)
    {
        return db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ57 = ?", {m.men[std::size_t(i)]}).scalar().toText();
    }
    // Both ids are looked up afresh in SetUp. The combined jobs need the pair: the group travels
    // in the input's roundId, next to combinedId.
    int group = 0;
    int combinedId = 0;
};

TEST_F(ScoresJob, FinalSheetCarriesStoredPlacesPointsAndMarks)
{
    rankSprint();
    const int r = roundOf(m.sprint);
    // The fourth athlete gave up, the third broke the record.
    db().exec("UPDATE DAKZ4 SET KZ33 = '弃权', KZ31 = NULL, KZ29 = NULL WHERE KZ34 = ? AND KZ32 = ?", {r, m.men[3]});
    // This flag on the third athlete's entry is what the sheet later prints as 破记录 in the last
    // cell; place and points stay as ranked.
    db().exec("UPDATE DAKZ4 SET KZ38 = 2 WHERE KZ34 = ? AND KZ32 = ?", {r, m.men[2]});
    db().exec("UPDATE DAKZ9 SET KZ14 = 2 WHERE KZ0 = 1");
    const BuiltScoreSheet job = sheet(sheetInput(m.sprint, 3, "初中 男子 100米 决赛"));
    ASSERT_EQ(job.messages, QStringList{});
    // Seventeen fields, 0 to 16. Field 2 is the category and field 3 the round type; the last two
    // are 0 and empty here, and 1 and the component list for a combined event.
    EXPECT_EQ(header(job.text), (QStringList{"dlvZzwMdsT", "1", "2", "3", "初中 男子 100米 决赛", "秒", "3", "乙",
                                             "实验中学 秋季运动会", "20", "20", "20", "20", "297", "210", "0", ""}));
    // Field 16 is followed directly by "∏".
    EXPECT_TRUE(job.text.contains(QStringLiteral("∑0∑∏")));
    const QList<QStringList> list = items(job.text);
    // An assertion that ends the test, because the lines below index into the list up to 11. The
    // athlete without a place still counts as a line.
    ASSERT_EQ(list.size(), 12);
    // Cells 2 to 8 are bib, name, class, result, place, points and remark. A combined sheet also
    // has nine cells but starts with the bib, so the indexes of the first cells differ between the
    // two kinds.
    EXPECT_EQ(list[0].size(), 9);
    EXPECT_EQ(list[0][2], bibOf(0));
    EXPECT_EQ(list[0][4], QStringLiteral("初一(1)班"));  // the full form always
    // The expected text comes from the program's own conversion with the unit appended, so this
    // checks which result is printed, not how a time is written.
    EXPECT_EQ(list[0][5], Module1::inttocj(12000, QStringLiteral("秒")) + QStringLiteral("秒"));
    EXPECT_EQ(list[0].mid(6), (QStringList{"1", "800", ""}));
    // Points travel as whole hundredths here, 750 for seven and a half, whereas the combined sheet
    // sends finished text such as 6.5分.
    EXPECT_EQ(list[1].mid(6), (QStringList{"2", "750", ""}));
    EXPECT_EQ(list[2].mid(6), (QStringList{"3", "600", "破记录"}));
    // Index 3 has moved to the end, so the fourth line now belongs to the athlete with index 4.
    EXPECT_EQ(list[3][3], db().query("SELECT KZ51 FROM DAKZ15 WHERE KZ57 = ?", {m.men[4]}).scalar().toText());
    // The athlete who gave up comes last, without place or points.
    EXPECT_EQ(list[11].mid(6), (QStringList{"", "", "弃权"}));
    // Without any place the final is refused.
    db().exec("UPDATE DAKZ4 SET KZ31 = NULL WHERE KZ34 = ?", {r});
    // The results are still stored; missing places alone are enough to refuse a final.
    EXPECT_EQ(sheet(sheetInput(m.sprint, 3, "初中 男子 100米 决赛")).messages,
              QStringList{"该比赛未生成名次与得分，请按“重新排名”生成比赛名次与得分。"});
}

TEST_F(ScoresJob, PreliminarySheetNumbersPlacesAndMarksTheFinalists)
{
    // The 100米 round becomes a preliminary of its competition.
    const int prelim = roundOf(m.sprint);
    // The stored round and the input's round type both have to say preliminary, so the row is
    // changed to match the 1 passed below.
    db().exec("UPDATE DAKZ1 SET KZ76 = 1 WHERE KZ71 = ?", {prelim});
    auto in = sheetInput(m.sprint, 1, "初中 男子 100米 预赛");
    // No results exist yet, and no final either. This message shows that missing results are
    // reported before a missing final.
    EXPECT_EQ(sheet(in).messages, QStringList{"发现有运动员没有成绩，请输入后再输出成绩表。"});

    kz::db::Transaction t(db());
    for (int i = 0; i < 12; ++i)  // the second and third tie
        db().exec("UPDATE DAKZ4 SET KZ36 = ? WHERE KZ34 = ? AND KZ32 = ?",
                  {i == 2 ? 12100 : 12000 + 100 * i, prelim, m.men[std::size_t(i)]});
    // A foul stands in for a result: this athlete has none, yet the next build no longer complains
    // of missing results and goes on to the check for a final.
    db().exec("UPDATE DAKZ4 SET KZ36 = NULL, KZ33 = '犯规' WHERE KZ34 = ? AND KZ32 = ?", {prelim, m.men[0]});
    // Committed here so the next build sees the results, although the transaction object itself
    // lives until the test ends.
    t.commit();
    EXPECT_EQ(sheet(in).messages,
              QStringList{"此预赛还未生成决赛安排，如果预赛已完成，请按“重新排名”生成决赛安排，再输出成绩表。"});

    // A final with athletes 2 and 4 (of the tie, the one read second).
    const int finalRound = prelim + 1000;
    // The final is tied to the preliminary by sharing its competition in KZ69; its own round id is
    // then used for the entries below.
    db().exec("INSERT INTO DAKZ1 (KZ69, KZ71, KZ72, KZ76) VALUES (?, ?, ?, 2)", {m.sprint, finalRound, m.meet});
    for (int i : {2, 4})
        db().exec("INSERT INTO DAKZ4 (KZ30, KZ32, KZ34, KZ35, KZ37) VALUES (1, ?, ?, ?, ?)",
                  {m.men[std::size_t(i)], finalRound, m.meet, i});
    const BuiltScoreSheet job = sheet(in);
    ASSERT_EQ(job.messages, QStringList{});
    // Field 3 carries the round type, 1 for a preliminary where the final's sheet had 3.
    EXPECT_EQ(header(job.text)[3], "1");
    const QList<QStringList> list = items(job.text);
    ASSERT_EQ(list.size(), 12);
    // 12.10: athlete 2 went through, athlete 1 did not; athlete 3 then 12.30.
    const QStringList expectNames{"初一1班男2", "初一1班男3", "初一1班男4", "初一2班男1"};
    QStringList names, places, marks;
    // Four lines cover the tie, the athlete after it and the second finalist. Cell 7, which holds
    // points in a final, holds the 进决 mark here.
    for (int k = 0; k < 4; ++k) {
        names << list[k][3];
        places << list[k][6];
        marks << list[k][7];
    }
    // The athletes' names: 初一1班男1 ... by fixture order.
    EXPECT_EQ(names, (QStringList{"初一1班男3", "初一1班男2", "初一1班男4", "初一2班男1"}));
    // Two equal results of 12100 take places 1 and 2 instead of sharing one, because one athlete
    // reached the final and the other did not.
    EXPECT_EQ(places, (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(marks, (QStringList{"进决", "", "", "进决"}));
    // The foul is last, unplaced.
    EXPECT_EQ(list[11].mid(5), (QStringList{"", "", "", "犯规"}));
}

TEST_F(ScoresJob, TeamSheetHasOneLinePerTeamWithoutBibOrName)
{
    const int r = roundOf(m.relay);
    // Runners with the same KZ37 get the same result and place, as one team would. KZ37 alone does
    // not identify a team; see the count below.
    db().exec("UPDATE DAKZ4 SET KZ36 = 50000 + KZ37, KZ31 = KZ37, KZ29 = 100 WHERE KZ34 = ?", {r});
    auto in = sheetInput(m.relay, 3, "初中 男子 4×100米接力 决赛");
    in.entryForm = 2;
    const QList<QStringList> list = items(sheet(in).text);
    // Counts distinct pairs of KZ30 and KZ37 by folding them into one number. Pairs stay distinct
    // as long as KZ37 is below 100.
    const int teams = int(db().query("SELECT COUNT(DISTINCT KZ30 * 100 + KZ37) FROM DAKZ4 WHERE KZ34 = ?", {r})
                              .scalar()
                              .toInt());
    ASSERT_EQ(list.size(), teams);
    // Fixes the fixture's number of teams as well, so the comparison above can't pass with both
    // sides at zero.
    ASSERT_EQ(teams, 2);
    for (const QStringList &item : list) {
        EXPECT_EQ(item[2], QString());
        EXPECT_EQ(item[3], QString());
        EXPECT_TRUE(item[4].startsWith(QStringLiteral("初一("))) << item[4].toStdString();
    }
}

TEST_F(ScoresJob, CombinedSheetListsHighestPointsFirst)
{
    auto in = sheetInput(m.dash, 3, "初中 男子 三项全能");
    // For a combined event the round id is replaced by the group and the combined event's own id
    // is added; the competition passed in is one of its components.
    in.category = 3;
    in.roundId = group;
    in.combinedId = combinedId;
    in.unit = QStringLiteral("分");
    // With no stored combined results the sheet is refused, so the results are added only after
    // this check.
    EXPECT_EQ(sheet(in).messages, QStringList{"该项全能比赛还未完成，无法打印成绩表！"});
    addCombinedResults();
    db().exec("UPDATE DAKZ13 SET KZ111 = 1 WHERE KZ107 = '初一'");  // a grade of one class: its short name
    const BuiltScoreSheet job = sheet(in);
    ASSERT_EQ(job.messages, QStringList{});
    const QStringList h = header(job.text);
    EXPECT_EQ(h.mid(1, 3), (QStringList{"0", "3", "3"}));
    EXPECT_EQ(h.mid(15), (QStringList{"1", "60米;跳远;铅球;"}));
    const QList<QStringList> list = items(job.text);
    ASSERT_EQ(list.size(), 3);
    // Stored second but printed first, as 700 points beat 650. The total 1090 and the points 7分
    // are separate cells.
    EXPECT_EQ(list[0], (QStringList{bibOf(1), "初一1班男2", "初一", "1", "8.1秒|610+4.50米|480+", "1090", "1", "7分", "2"}));
    EXPECT_EQ(list[1].mid(5), (QStringList{"980", "2", "6.5分", ""}));
    // The athlete who gave up stays on the sheet, last, with total, place, points and flag empty.
    // The certificates below leave him out.
    EXPECT_EQ(list[2].mid(5), (QStringList{"", "", "", ""}));
}

TEST_F(ScoresJob, CertificatesOfEveryPlacedAthleteOrTheTickedOnes)
{
    // Sets the certificate options to known values, so the header can be compared field by field.
    db().exec("UPDATE DAKZ9 SET KZ15 = 1, KZ16 = 2 WHERE KZ0 = 1");
    auto in = certificateInput(m.sprint);
    EXPECT_EQ(certificates(in).messages, QStringList{"当前比赛未完成成绩输入及排名，无法打印运动员奖状！"});
    rankSprint();
    BuiltCertificates job = certificates(in);
    ASSERT_EQ(job.messages, QStringList{});
    // Field 6 is the entry form, 0 for a combined event; 7 to 9 are the event, sex and group, and
    // 10 is the process id passed in.
    EXPECT_EQ(header(job.text), (QStringList{"RKLAqxJJNW", "秋季运动会", "实验中学", "1", "甲", "2", "1", "100米",
                                             "男子", "初中", "4711", ""}));
    const QList<QStringList> list = records(job.text);
    ASSERT_EQ(list.size(), 12);
    // Six cells: grade, class, name, result, place and sex.
    EXPECT_EQ(list[0], (QStringList{"初一", "初一(1)班", "初一1班男1",
                                    Module1::inttocj(12000, QStringLiteral("秒")) + QStringLiteral("秒"), "一", "男子"}));
    // Places are written in Chinese numerals up to ten and in digits from 11 on.
    EXPECT_EQ(list[9][4], QStringLiteral("十"));
    EXPECT_EQ(list[10][4], QStringLiteral("11"));

    // Ticked in reverse order of rank. The certificates have to follow the ticks, not the places:
    // index 4 first, then index 1.
    in.ticked = {m.men[4], m.men[1]};
    const QList<QStringList> ticked = records(certificates(in).text);
    ASSERT_EQ(ticked.size(), 2);
    EXPECT_EQ(ticked[0][2], QStringLiteral("初一2班男1"));
    EXPECT_EQ(ticked[1][2], QStringLiteral("初一1班男2"));

    // The ticks are still set and the athletes still have places, so the refusal comes from the
    // round type alone.
    in.roundType = 1;
    EXPECT_EQ(certificates(in).messages, QStringList{"当前比赛为预赛，不产生运动员奖状！"});
    // Round type 2 passes the check for a preliminary, which lets the unknown athlete id reach the
    // lookup of winners and its own message.
    in.roundType = 2;
    in.ticked = {999999};
    EXPECT_EQ(certificates(in).messages, QStringList{"发现错误,错误号435,未发现获奖运动员信息."});
}

TEST_F(ScoresJob, EachCertificateOfAMixedTeamShowsItsOwnAthletesSex)
{
    const int r = roundOf(m.relay);
    db().exec("UPDATE DAKZ4 SET KZ36 = 50000, KZ31 = 1 WHERE KZ34 = ?", {r});
    // Two runners are turned into women, but only index 1 is among the ticks below. The expected
    // sexes are therefore male, female, male.
    db().exec("UPDATE DAKZ15 SET KZ54 = 2 WHERE KZ57 IN (?, ?)", {m.men[1], m.men[3]});
    auto in = certificateInput(m.relay, 3);
    in.ticked = {m.men[0], m.men[1], m.men[2]};
    const BuiltCertificates job = certificates(in);
    ASSERT_EQ(job.messages, QStringList{});
    EXPECT_EQ(header(job.text)[6], "3");
    EXPECT_EQ(header(job.text)[8], "男子");  // the last certificate's
    QStringList sexes;
    // The header has room for one sex, so a mixed team's certificates must be read from cell 5 of
    // their own records. value() gives an empty text if a record is too short.
    for (const QStringList &cells : records(job.text))
        sexes << cells.value(5);
    EXPECT_EQ(sexes, (QStringList{"男子", "女子", "男子"}));
    // Without ticks one certificate per team, its member read first.
    in.ticked.clear();
    EXPECT_EQ(records(certificates(in).text).size(), 2);
}

TEST_F(ScoresJob, AWinnerOutsideTheGroupIsNamedAndTheOthersStillPrint)
{
    rankSprint();
    // 初二 is moved to a grade group the competition does not have, and the
    // second winner into 初二.
    db().exec("UPDATE DAKZ13 SET KZ121 = 999 WHERE KZ107 = '初二'");
    db().exec("UPDATE DAKZ15 SET KZ56 = ? WHERE KZ57 = ?", {kz::test::gradeId("初二"), m.men[1]});
    auto in = certificateInput(m.sprint);
    // One of the three can't be printed, and the build returns both a message and text. A caller
    // must not take a message to mean that nothing was built.
    in.ticked = {m.men[0], m.men[1], m.men[2]};
    const BuiltCertificates job = certificates(in);
    EXPECT_EQ(job.messages, QStringList{"运动员“初一1班男2”的年级不在本比赛的组别中，未打印其奖状。"});
    const QList<QStringList> list = records(job.text);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0][2], QStringLiteral("初一1班男1"));
    EXPECT_EQ(list[1][2], QStringLiteral("初一1班男3"));
    // Every winner outside: nothing is sent, each is named.
    in.ticked = {m.men[1]};
    const BuiltCertificates none = certificates(in);
    EXPECT_TRUE(none.text.isEmpty());
    EXPECT_EQ(none.messages.size(), 1);
}

TEST_F(ScoresJob, CombinedCertificatesFromTheResults)
{
    auto in = certificateInput(m.dash);
    in.combined = true;
    in.roundId = group;
    in.combinedId = combinedId;
    // Refused while no combined result is stored, with a wording of its own for certificates.
    EXPECT_EQ(certificates(in).messages, QStringList{"该项全能比赛还未完成，无法打印奖状！"});
    addCombinedResults();
    BuiltCertificates job = certificates(in);
    ASSERT_EQ(job.messages, QStringList{});
    EXPECT_EQ(header(job.text).mid(6), (QStringList{"0", "三项全能", "男子", "初中", "4711", ""}));
    const QList<QStringList> list = records(job.text);
    // Three results are stored, but the athlete without a place gets no certificate.
    ASSERT_EQ(list.size(), 2);
    // The fourth cell is the total, not the points, and the place is a digit here where a single
    // event prints a numeral such as 一.
    EXPECT_EQ(list[0], (QStringList{"初一", "初一(1)班", "初一1班男2", "1090", "1", "男子"}));
    EXPECT_EQ(list[1][4], "2");
    // Index 0 does have a place, yet the whole job is refused. This differs from a winner outside
    // the group, who is skipped while the others print.
    in.ticked = {m.men[0], m.men[5]};  // the second has no place
    EXPECT_EQ(certificates(in).messages, QStringList{"未找到该名运动员的获奖信息！"});

    // Ticked ones print in the order ticked, each from his first stored
    // result, even where a later one has more points.
    db().exec("INSERT INTO DAKZ19 (KZ125, KZ126, KZ127, KZ128, KZ129, KZ130, KZ131, KZ132, KZ133, KZ134, KZ135)"
              " VALUES (?, ?, '', '', 900, 1, ?, ?, '', '1200', '')",
              {m.meet, m.men[0], group, combinedId});
    // Athlete 0 now has two rows, 650 points stored first and 900 later. Ticking him prints the
    // first, with total 980 and place 2.
    in.ticked = {m.men[0], m.men[1]};
    const QList<QStringList> ticked = records(certificates(in).text);
    ASSERT_EQ(ticked.size(), 2);
    EXPECT_EQ(ticked[0].mid(2, 3), (QStringList{"初一1班男1", "980", "2"}));
    EXPECT_EQ(ticked[1].mid(2, 3), (QStringList{"初一1班男2", "1090", "1"}));
    in.ticked.clear();
    const QList<QStringList> all = records(certificates(in).text);
    // Without ticks it goes by stored result, not by athlete: two rows for athlete 0 and one for
    // athlete 1 make three certificates, the 900 points leading.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].mid(2, 3), (QStringList{"初一1班男1", "1200", "1"}));
}

class ScoresButtons : public ScoresJob {
protected:
    void SetUp() override
    {
        ScoresJob::SetUp();
        kz::printjob::plugIn();
        printService.use();
    }
    void TearDown() override
    {
        // Undoes the plugging in before the base fixture is torn down, in the reverse order of
        // SetUp.
        kz::task::clearTasks();
        ScoresJob::TearDown();
    }
    static void choose(cjinput &w, int category, const QString &item)
    {
        // The category comes first, because the items to search in Combo3 depend on it.
        w.select(w.Combo2, category);
        for (int i = 0; i < w.Combo3->count(); ++i)
            if (w.Combo3->itemText(i) == item)
                w.select(w.Combo3, i);
        // Catches an item that was not found. A fatal assertion leaves just this helper, so the
        // calling test still goes on with its clicks.
        ASSERT_EQ(w.Combo3->currentText(), item);
    }
    // A print service that answers, and lists no printer.
    const kz::test::FakeCups printService{kz::test::FakeCups::Behaviour::NoPrinters};
};

TEST_F(ScoresButtons, CopiesSpinnerStepsBetweenOneAndNineAndStores)
{
    Script script;
    cjinput w;
    w.Form_Load();
    // The label is the current count: the handler works from its text, which is why the test sets
    // the starting number here.
    w.Label6->setText(QStringLiteral("8份"));
    w.VScroll1->setValue(1);  // one more
    EXPECT_EQ(w.Label6->text(), QStringLiteral("9份"));
    // The bar goes back to its middle value 2 after a step. Without that a second setValue(1)
    // would change nothing, and Qt would send no signal.
    EXPECT_EQ(w.VScroll1->value(), 2);
    EXPECT_EQ(db().query("SELECT KZ18 FROM DAKZ9 WHERE KZ0 = 3").scalar().toInt(), 9);
    w.VScroll1->setValue(1);  // at 9 it stays
    EXPECT_EQ(w.Label6->text(), QStringLiteral("9份"));
    // A value that matches neither the label nor a step from it, so a store at the lower limit
    // would show.
    db().exec("UPDATE DAKZ9 SET KZ18 = 5 WHERE KZ0 = 3");
    w.Label6->setText(QStringLiteral("1份"));
    w.VScroll1->setValue(3);  // at 1 it stays, nothing stored
    EXPECT_EQ(w.Label6->text(), QStringLiteral("1份"));
    EXPECT_EQ(db().query("SELECT KZ18 FROM DAKZ9 WHERE KZ0 = 3").scalar().toInt(), 5);
    w.Label6->setText(QStringLiteral("4份"));
    w.VScroll1->setValue(3);
    EXPECT_EQ(w.Label6->text(), QStringLiteral("3份"));
    EXPECT_EQ(db().query("SELECT KZ18 FROM DAKZ9 WHERE KZ0 = 3").scalar().toInt(), 3);
}

TEST_F(ScoresButtons, ButtonsRefuseWithoutAPrinterAndEndTheirJob)
{
    Script script;
    // One answer for each message box, as each of the two clicks ends in a refusal the user has to
    // confirm.
    script << kz::ui::reply(kz::ui::Answer::Ok) << kz::ui::reply(kz::ui::Answer::Ok);
    cjinput w;
    w.Form_Load();
    choose(w, 1, QStringLiteral("初中 男子 100米 决赛"));
    w.Command10_Click();
    w.Command11_Click();
    EXPECT_EQ(script.messages(), (QStringList{"本电脑未发现联机的打印机，无法打印成绩表。",
                                              "本电脑未发现联机的打印机，无法打印奖状。"}));
    // A refused job must leave the window as it was: buttons usable and the busy picture gone, so
    // that another job can be started.
    EXPECT_TRUE(w.Command10->isEnabled());
    EXPECT_TRUE(w.Command9->isEnabled());
    EXPECT_TRUE(w.Picture1->isHidden());
}

// A print service that cannot be asked is named, not taken for one without
// printers, within seconds; meanwhile the busy picture shows and the window
// keeps painting (its timers fire), and the job ends as a refused one does.
TEST_F(ScoresButtons, ButtonsNameAPrintServiceThatCannotBeAsked)
{
    using Behaviour = kz::test::FakeCups::Behaviour;
    const QString cannotConnect = QStringLiteral("无法连接打印服务（CUPS），未打印。");
    const struct {
        const char *what;
        Behaviour behaviour;
        QString message;
    } cases[] = {
        {"refuses the connection", Behaviour::Refuses, cannotConnect},
        {"hangs up", Behaviour::HangsUp, cannotConnect},
        {"never answers", Behaviour::Silent, QStringLiteral("打印服务（CUPS）没有应答，未打印。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const kz::test::FakeCups cups(c.behaviour);
        // Takes over from the fixture's service, which would answer that there are no printers. It
        // is made anew for each case.
        cups.use();
        Script script;
        script << kz::ui::reply(kz::ui::Answer::Ok) << kz::ui::reply(kz::ui::Answer::Ok);
        cjinput w;
        w.Form_Load();
        choose(w, 1, QStringLiteral("初中 男子 100米 决赛"));
        // The clicks capture the window by reference, which holds because both live in the same
        // pass of the loop.
        const std::pair<const char *, std::function<void()>> buttons[] = {
            {"成绩表", [&w] { w.Command10_Click(); }},
            {"奖状", [&w] { w.Command11_Click(); }},
        };
        for (const auto &[button, click] : buttons) {
            SCOPED_TRACE(button);
            // Every tick until the wait ends shows the window busy; those
            // after it (the refusal's box is up) need not.
            int busyTicks = 0;
            int idleThenBusy = 0;
            int idleSince = 0;
            QTimer timer;
            timer.setInterval(50);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                if (!w.Picture1->isHidden() && w.Label7->text().startsWith(QStringLiteral("正在准备打印"))) {
                    ++busyTicks;
                    // Idle ticks are added only when a busy one follows. Busy, idle, busy gives 1;
                    // busy, idle, idle stays 0, since that idle stretch is merely the message box
                    // at the end.
                    idleThenBusy += idleSince;
                    idleSince = 0;
                } else {
                    ++idleSince;
                }
            });
            // Started before the click, which doesn't return until the job is refused. Ticks are
            // counted only if events are still handled inside that call.
            timer.start();
            QElapsedTimer took;
            took.start();
            click();
            EXPECT_LT(took.elapsed(), 8000);  // five seconds for an answer, and some to spare
            timer.stop();
            // Only the silent service keeps the window waiting long enough to count. Forty ticks
            // of 50 ms are two seconds, well under the five-second wait, which leaves room for a
            // slow machine.
            if (c.behaviour == Behaviour::Silent) {
                EXPECT_GE(busyTicks, 40);
                EXPECT_EQ(idleThenBusy, 0);
            }
        }
        // Checked after both buttons, since the script gathers the messages of the two clicks.
        EXPECT_EQ(script.messages(), (QStringList{c.message, c.message}));
        EXPECT_TRUE(w.Command10->isEnabled());
        EXPECT_TRUE(w.Command9->isEnabled());
        EXPECT_TRUE(w.Picture1->isHidden());
        EXPECT_EQ(Module1::printpid, 0);
    }
}

TEST_F(ScoresButtons, ACombinedComponentsCertificatesAreAskedForUnderItsCategory)
{
    Script script;
    script << kz::ui::reply(kz::ui::Answer::Ok);
    cjinput w;
    w.Form_Load();
    choose(w, 1, QStringLiteral("初中 男子 60米[三项全能] 决赛"));
    w.Command11_Click();
    // The service in use lists no printer, yet this message appears and not the one about
    // printers: the category is checked first, and one scripted answer is enough.
    EXPECT_EQ(script.messages(), QStringList{"请至“全能”赛别中打印全能比赛奖状！"});
    EXPECT_TRUE(w.Picture1->isHidden());
}

}  // namespace
}  // namespace scores_job_test
