// The check-in sheet document (task 8): the round texts, the heats read
// from the data file, the sheets of a drawn fixture meet read back from the
// saved document, and the failures that stop it with no document behind.
#include "documents/checkin.h"

#include "core/meetstore.h"
#include "core/numtext.h"

#include "../schedule/scheduletest.h"
#include "booklet_testutil.h"
#include "documentstest.h"
#include "heatsfixture.h"
#include "schedule/outputtrees.h"

#include "platform/word/word.h"

#include <gtest/gtest.h>

namespace checkin_test {
namespace {

using namespace documentstest;
using kz::documents::HeatRow;
using kz::ui::Script;

TEST(CheckinTexts, ClassLabels)
{
    // The class number goes in brackets only when the last argument, the number of classes, is
    // above one: class 2 of 4 gives 三(2), while a count of 1 or 0 leaves the bare grade name.
    EXPECT_EQ(kz::documents::checkinClassLabel(QStringLiteral("三"), 2, 4), QStringLiteral("三(2)"));
    EXPECT_EQ(kz::documents::checkinClassLabel(QStringLiteral("初一"), 1, 1), QStringLiteral("初一"));
    EXPECT_EQ(kz::documents::checkinClassLabel(QStringLiteral("初一"), 1, 0), QStringLiteral("初一"));
}

TEST(CheckinTexts, RoundTexts)
{
    // Pairs of a combined event's name and its key as text. The round's combinedEvent number is
    // looked up among the keys, so 7 finds 五项全能 and 8 finds nothing.
    const std::vector<QStringList> combined = {{QStringLiteral("五项全能"), QStringLiteral("7")},
                                               {QStringLiteral("三项全能"), QStringLiteral("9")}};
    struct Case {
        int sex, entryForm, combinedEvent, roundType;
        const char *heatSize;
        const char *sexPrefix, *eventLabel, *roundWord;
        int size;
    };
    // Entry form 3 drops the sex prefix even though sex is 1, and round types 2 and 3 both read
    // 决赛. The heat size is the number in the text once blanks are gone: " 1 2人" becomes 12, and
    // text without a number, such as 场地, gives 0.
    const Case cases[] = {
        {1, 1, 0, 1, "8", "男子 ", "跳远", "预赛", 8},
        {2, 2, 0, 2, "6道", "女子 ", "跳远", "决赛", 6},
        {1, 3, 0, 3, " 1 2人", "", "跳远", "决赛", 12},    // blanks go before the number is read
        {1, 1, 7, 3, "场地", "男子 ", "跳远[五项全能]", "决赛", 0},
        {2, 1, 8, 3, "", "女子 ", "跳远", "决赛", 0},      // no such combined event: no brackets
        {1, 1, 0, 3, "99999", "男子 ", "跳远", "决赛", 0},  // a number too large reads as 0
    };
    for (const Case &c : cases) {
        kz::documents::CheckinRound r;
        r.sex = c.sex;
        r.entryForm = c.entryForm;
        r.combinedEvent = c.combinedEvent;
        r.roundType = c.roundType;
        r.eventName = QStringLiteral("跳远");
        r.heatSizeText = QString::fromUtf8(c.heatSize);
        const auto t = kz::documents::roundTexts(r, combined);
        // Several cases share the same event name, so the heat size text is what tells a failing
        // case from the others.
        SCOPED_TRACE(c.heatSize);
        EXPECT_EQ(t.sexPrefix, QString::fromUtf8(c.sexPrefix));
        EXPECT_EQ(t.eventLabel, QString::fromUtf8(c.eventLabel));
        EXPECT_EQ(t.roundWord, QString::fromUtf8(c.roundWord));
        EXPECT_EQ(t.heatSize, c.size);
    }
}

TEST(CheckinTexts, HeatsAfterAGapKeepTheirNumbersAndTeamsAreOneEntry)
{
    // Name and class are derived from the bib, so a merged entry shows which rows went into it and
    // in what order.
    auto row = [](int heat, int order, const char *bib) {
        return HeatRow{heat, QString::fromUtf8(bib), QStringLiteral("名") + QString::fromUtf8(bib),
                       QStringLiteral("班") + QString::fromUtf8(bib), order};
    };
    // The rows hold three special spots: a heat 0, two rows sharing order 3 in heat 1, and no heat
    // 3 between 2 and 4. Rows come sorted by heat and then order.
    const std::vector<HeatRow> rows = {row(0, 1, "0"), row(1, 1, "1"), row(1, 3, "2"), row(1, 3, "3"),
                                       row(2, 2, "4"), row(4, 1, "5"),  row(4, 2, "6")};
    // With entry form 1 a shared order does not merge anybody: heat 1 keeps three entries,
    // although bibs 2 and 3 both have order 3.
    const auto single = kz::documents::heatsOf(rows, 1);
    ASSERT_EQ(single.size(), 3u);  // heat 4 after the gap, under its own number; no heat 0
    EXPECT_EQ(single[0].heat, 1);
    EXPECT_EQ(single[0].entries.size(), 3u);
    EXPECT_EQ(single[1].heat, 2);
    EXPECT_EQ(single[2].heat, 4);
    ASSERT_EQ(single[2].entries.size(), 2u);
    EXPECT_EQ(single[2].entries[1].bib, QStringLiteral("6"));

    // For forms 2 and 3, rows with the same heat and order become one entry, their bibs and names
    // joined by line breaks. Heat 1 shrinks from three rows to two entries: order 1, then order 3
    // with bibs 2 and 3.
    for (int form : {2, 3}) {
        const auto teams = kz::documents::heatsOf(rows, form);
        ASSERT_EQ(teams.size(), 3u);
        ASSERT_EQ(teams[0].entries.size(), 2u);
        const auto &team = teams[0].entries[1];
        EXPECT_EQ(team.order, 3);
        EXPECT_EQ(team.bib, QStringLiteral("2\r\n3"));
        EXPECT_EQ(team.name, QStringLiteral("名2\r\n名3"));
        EXPECT_EQ(team.classLabel, QStringLiteral("班3"));  // of the member read last
    }
    // A round whose first rows are in heat 2 starts its list there; no empty heat 1 is put in
    // front.
    const auto later = kz::documents::heatsOf({row(2, 1, "1")}, 1);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].heat, 2);
}

class CheckinTest : public scheduletest::ScheduleTest {
protected:
    // FailuresStopWithNoDocument calls SetUp and TearDown itself between its cases, so both must
    // stay repeatable within one test. The meet has to be built before its rounds can be drawn.
    void SetUp() override
    {
        ScheduleTest::SetUp();
        clearDocuments();
        buildMeet();
        kz::test::placeAndDrawEveryRound(meet, 1);
    }
    void TearDown() override
    {
        clearDocuments();
        ScheduleTest::TearDown();
    }

    // The page's input with the rounds `take` accepts ticked (all by default).
    kz::task::DocumentInput input(const std::function<bool(const QString &label)> &take = {})
    {
        kz::task::DocumentInput in;
        in.db = &db();
        in.meet = meet;
        in.organiser = Module1::ydhzbdw;
        in.meetName = Module1::ydhname;
        in.combinedEvents = kz::meetstore::combinedEvents(db(), meet);
        const auto tree = kz::schedule::checkinTree(db(), meet, in.combinedEvents);
        // Rows of other levels and rounds that `take` refuses are still passed on, just unticked.
        // Only level 4 rows can be ticked, whatever `take` says about their label.
        for (const auto &r : *tree)
            in.rows.push_back({r.level == 4 && (!take || take(r.label)), r.key});
        return in;
    }
    // Returns just the path; an empty one is how the tests recognise a run that failed or was
    // cancelled.
    QString run(const kz::task::DocumentInput &in)
    {
        return documentstest::shown(kz::documents::makejianlubiao(context, in)).path;
    }
    // The heats of a competition's final, as drawn: lane or order, name.
    std::map<int, std::vector<std::pair<int, QString>>> heatsOfFinal(int competition)
    {
        // Rounds with KZ76 = 2 are left out, so for the 100米 this yields the heats of the 预赛 the
        // tests tick. The map is keyed by heat number alone: two rounds of one competition passing
        // the filter would be mixed together. Within a heat the rows follow KZ37, the lane or
        // running order.
        std::map<int, std::vector<std::pair<int, QString>>> out;
        for (const auto row : db().query(
                 QStringLiteral("SELECT h.KZ30, h.KZ37, a.KZ51 FROM DAKZ4 h JOIN DAKZ1 r ON r.KZ71 = h.KZ34 AND"
                                " r.KZ72 = h.KZ35 JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35"
                                " WHERE h.KZ35 = ? AND r.KZ69 = ? AND r.KZ76 <> 2 ORDER BY h.KZ30, h.KZ37"),
                 {meet, competition}))
            out[static_cast<int>(row.at(0).toInt())].push_back(
                {static_cast<int>(row.at(1).toInt()), row.at(2).toText()});
        return out;
    }

    // Collects progress, statuses and the pump count of a run, so a test that runs the task more
    // than once has to reset it in between.
    kz::task::QuietContext context;
};

TEST_F(CheckinTest, SheetsOfEveryTickedRoundReadBack)
{
    Script script;
    script << kz::ui::shell();
    const QString path = run(input([](const QString &label) {
        return label == QStringLiteral("初中男子组100米预赛") || label == QStringLiteral("初中男子组800米决赛");
    }));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(path, Module2::documentsFolder() + QStringLiteral("/") + Module1::ydhname + QStringLiteral("检录表.docx"));
    EXPECT_EQ(opened(script), QStringList{path});
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_DOUBLE_EQ(context.progress, 1.0);
    // The status text is not the tree's label: 组 is dropped and a blank stands before the event
    // name.
    EXPECT_TRUE(context.statuses.contains(QStringLiteral("正在生成“初中男子 100米预赛”检录表，请稍候……")));
    EXPECT_EQ(context.statuses.back(), QStringLiteral("正在打开,请稍候......"));

    const auto doc = kz::word::OpenedDocument::open(path);
    const auto &tables = doc.tables();
    const auto sprintHeats = heatsOfFinal(sprint[1]);
    const auto middleHeats = heatsOfFinal(middle[1]);
    // At least two sprint heats are needed to show that a round gets one table per heat rather
    // than one table altogether.
    ASSERT_GE(sprintHeats.size(), 2u);
    ASSERT_EQ(middleHeats.size(), 1u);
    ASSERT_EQ(tables.size(), sprintHeats.size() + middleHeats.size());

    // 100米 runs in lanes: one column per lane, the athlete under its lane.
    const QString lanes = db().query(QStringLiteral("SELECT KZ6 FROM DAKZ16 WHERE KZ9 = ? AND KZ3 = ?"),
                                     {sprint[1], meet})
                              .scalar()
                              .toText();
    QString laneText = lanes;
    kz::Problems ignored;
    // The expected lane count is read from the event's own heat size text, so the column check
    // follows the fixture's setting instead of a fixed number.
    const int laneCount = Module1::headnum(laneText, ignored);
    // The index runs on through both loops: the sprint's tables come first in the document, and
    // the 800米 table is the one after them.
    std::size_t t = 0;
    for (const auto &[heat, rows] : sprintHeats) {
        const auto &table = tables[t++];
        // Column 1 holds the row labels, which shifts the lanes by one: lane 1 stands in column 2
        // and lane 8 would stand in column 9. Names are in row 3.
        ASSERT_EQ(table.rows(), 6);
        ASSERT_EQ(table.columns(), laneCount + 1);
        EXPECT_EQ(table.cellText(1, 1), QStringLiteral("道次"));
        EXPECT_EQ(table.cellText(1, 2), QStringLiteral("第一道"));
        EXPECT_EQ(table.cellText(6, 1), QStringLiteral("备注"));
        for (const auto &[lane, name] : rows)
            EXPECT_EQ(table.cellText(3, lane + 1), name) << heat << " " << lane;
    }
    // 800米 is a list: a row per athlete in running order.
    for (const auto &[heat, rows] : middleHeats) {
        const auto &table = tables[t++];
        // One heading row plus one row per athlete. The names are then gathered from all columns,
        // so the check does not depend on which column holds them.
        ASSERT_EQ(table.rows(), static_cast<int>(rows.size()) + 1) << heat;
        QStringList names;
        for (int r = 2; r <= table.rows(); ++r)
            for (int c = 1; c <= table.columns(); ++c)
                names << table.cellText(r, c);
        for (const auto &[order, name] : rows)
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
    }
}

TEST_F(CheckinTest, EveryLayoutOfTheMeetIsWritten)
{
    Script script;
    script << kz::ui::shell();
    const QString path = run(input());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("|").toStdString();
    const auto doc = kz::word::OpenedDocument::open(path);
    // Every ticked round's names are somewhere in the document: the relay
    // teams' members one per line in their lane's cell.
    QStringList cells;
    // A relay cell holds several names separated by '\r'. Splitting it lets the exact match below
    // find each member; hasCell skips grid positions without a cell of their own.
    for (const auto &table : doc.tables())
        for (int r = 1; r <= table.rows(); ++r)
            for (int c = 1; c <= table.columns(); ++c)
                if (table.hasCell(r, c))
                    cells << table.cellText(r, c).split(QLatin1Char('\r'));
    // Unlike heatsOfFinal this has no KZ76 condition: whoever is drawn in any round of the meet
    // must appear.
    for (const auto row : db().query(QStringLiteral("SELECT DISTINCT a.KZ51 FROM DAKZ4 h JOIN DAKZ15 a ON a.KZ57 = h.KZ32"
                                                    " AND a.KZ53 = h.KZ35 WHERE h.KZ35 = ?"),
                                     {meet}))
        EXPECT_TRUE(cells.contains(row.at(0).toText())) << row.at(0).toText().toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("号码")));
}

// Every athlete of a heat deleted, as the competition window's 删除 leaves
// it: the heats after it are written too, each under its own number.
TEST_F(CheckinTest, AnEmptiedHeatLeavesTheHeatsAfterItUnderTheirNumbers)
{
    // Read before the deletion, so heats.at(3) still gives the expected lanes and names
    // afterwards. Three heats are the minimum for one to follow the emptied heat 2.
    const auto heats = heatsOfFinal(sprint[1]);
    ASSERT_GE(heats.size(), 3u);
    const qint64 round = db().query(QStringLiteral("SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 <> 2"),
                                    {meet, sprint[1]})
                             .scalar()
                             .toInt();
    db().exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? AND KZ30 = 2"), {meet, round});

    Script script;
    script << kz::ui::shell();
    const QString path = run(input([](const QString &label) { return label == QStringLiteral("初中男子组100米预赛"); }));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("|").toStdString();
    // The heat numbers stand in paragraphs outside the tables, so the body is read back with its
    // paragraph texts and not only its tables.
    const auto back = kz::test::booklet::readBack(path);
    const auto tables = back.tables();
    ASSERT_EQ(tables.size(), heats.size() - 1);
    const QString headings = back.texts().join(QLatin1Char('\n'));
    EXPECT_TRUE(headings.contains(QStringLiteral("第 一 组"))) << headings.toStdString();
    EXPECT_FALSE(headings.contains(QStringLiteral("第 二 组"))) << headings.toStdString();
    EXPECT_TRUE(headings.contains(QStringLiteral("第 三 组"))) << headings.toStdString();
    // Heat 3's runners, each in its lane's column of the second sheet.
    for (const auto &[lane, name] : heats.at(3))
        EXPECT_EQ(tables[1]->cellText(3, lane + 1), name) << lane;
}

// Each failure names what failed, and leaves no document and no opening.
TEST_F(CheckinTest, FailuresStopWithNoDocument)
{
    struct Case {
        const char *what;
        std::function<void(kz::task::DocumentInput &)> arrange;
        QStringList expected;  // parts of the one message
    };
    const std::vector<Case> cases = {
        {"a round that is gone",
         [](kz::task::DocumentInput &in) { in.rows.push_back({true, QStringLiteral("9999")}); },
         {QStringLiteral("发现错误,错误号:541!请联系开发者!"), QStringLiteral("9999")}},
        {"a round whose event lost its catalogue row",
         [this](kz::task::DocumentInput &) {
             db().exec(QStringLiteral("UPDATE DAKZ8 SET KZ88 = '百米' WHERE KZ88 = '100米'"));
         },
         {QStringLiteral("发现错误,错误号:541!请联系开发者!")}},
        {"a lane above the heat size",
         [this](kz::task::DocumentInput &) {
             // The lanes were drawn in SetUp under the old heat size, so shrinking it to 2 now
             // leaves athletes in lanes the sheet has no column for.
             db().exec(QStringLiteral("UPDATE DAKZ16 SET KZ6 = '2' WHERE KZ9 = ? AND KZ3 = ?"), {sprint[1], meet});
         },
         {QStringLiteral("初中  男子   100米 预赛发现学生分配的道次大于跑道道次,请至主界面的“显示详细信息”中调整分组分道数据，"
                         "或者重新给运动员分道。"),
          QStringLiteral("第一组")}},
        {"more lanes than a table holds",
         [this](kz::task::DocumentInput &) {
             // A lane sheet needs one column more than it has lanes, so 70 lanes would take 71,
             // beyond the 63 columns Word allows in a table.
             db().exec(QStringLiteral("UPDATE DAKZ16 SET KZ6 = '70' WHERE KZ9 = ? AND KZ3 = ?"), {sprint[1], meet});
         },
         {QStringLiteral("初中男子 100米预赛第一组"), QStringLiteral("70")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages the data file or the input, so the fixture is rebuilt first. The calls
        // stay paired with the framework's own SetUp before the test and TearDown after it.
        TearDown();
        SetUp();
        context = {};
        kz::task::DocumentInput in = input();
        // The damage comes after input() has read the tree; done earlier, the tree would be built
        // from the damaged data and the ticked rounds could differ.
        c.arrange(in);
        Script script;
        // One OK answers the single expected message; no shell reply is scripted, since nothing
        // may be opened.
        script << scheduletest::ok();
        EXPECT_TRUE(run(in).isEmpty());
        ASSERT_EQ(script.messages().size(), 1);
        for (const QString &part : c.expected)
            EXPECT_TRUE(script.messages()[0].contains(part)) << script.messages()[0].toStdString();
        EXPECT_TRUE(opened(script).isEmpty());
        EXPECT_FALSE(context.statuses.contains(QStringLiteral("正在打开,请稍候......")));
        EXPECT_TRUE(documentFiles().isEmpty());
    }
}

TEST_F(CheckinTest, CancelLeavesNoDocument)
{
    Script script;
    context.cancelAfterPumps = 3;
    EXPECT_TRUE(run(input()).isEmpty());
    // The count stays at the pump that cancelled, which shows the run stops there and does not go
    // on to further rounds.
    EXPECT_EQ(context.pumps, 3);
    EXPECT_TRUE(script.log().empty());
    EXPECT_TRUE(documentFiles().isEmpty());
}

TEST_F(CheckinTest, NothingTickedOrNoHeatsGivesAnEmptyDocument)
{
    // Rounds without heats are not a failure: the document is still saved and opened, hence the
    // shell reply, but it contains no table.
    db().exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ?"), {meet});
    Script script;
    script << kz::ui::shell();
    const QString path = run(input());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(kz::word::OpenedDocument::open(path).tables().empty());
}

}  // namespace
}  // namespace checkin_test
