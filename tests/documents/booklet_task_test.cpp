// The booklet task: a drawn fixture meet's whole booklet read back, the
// ticked sections in their fixed order, the numbering offer (a fill-in that
// renumbers and deletes nobody, its state taken over by the current meet),
// a meet without dates, Cancel.
#include "booklet_testutil.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "desktop/meet.h"
#include "documents/booklet.h"
#include "documents/plugin.h"
#include "documentstest.h"
#include "heatsfixture.h"
#include "meetfixture.h"
#include "registration/tasks.h"

#include <QDialog>
#include <QRegularExpression>

namespace booklet_task_test {
namespace {

using namespace kz::documents;
using kz::test::booklet::ReadBack;
using kz::test::booklet::readBack;
using kz::test::booklet::rowTexts;

QString q(const char *s) { return QString::fromUtf8(s); }

// The worker window, its task run at once as its timer would.
kz::ui::Reply workerRuns()
{
    return kz::ui::modal([](QDialog &d) {
        static_cast<jiandu &>(d).Timer1_Timer();
        return 0;
    });
}

class BookletTask : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        documentstest::clearDocuments();
        kz::task::clearTasks();
        // The numbering the booklet offers is registration's task 5.
        kz::task::registerTask<kz::task::Numbering>(
            {false, QString(), [](kz::task::Context &c, const kz::task::NumberingInput &in) {
                 return kz::task::OutputOf<kz::task::Numbering>{{}, kz::registration::makehaoma(c, in)};
             }});
        kz::test::MeetSetup setup;
        setup.name = q("秋季运动会");
        setup.organiser = q("实验小学");
        setup.startDate = QStringLiteral("2026-10-11");
        setup.days = QStringLiteral("1");
        setup.events = {q("100米"), q("800米"), q("跳远"), q("4×100米接力")};
        setup.groups = {kz::test::GroupSetup(q("初中"), {{q("初一"), q("初一"), 2}, {q("初二"), q("初二"), 1}})};
        meet = kz::test::createMeet(setup);
        kz::test::fillAthletes(meet, 3, 2);
        kz::test::numberAthletes(meet, 3);
    }
    void TearDown() override
    {
        kz::task::clearTasks();
        DataFileTest::TearDown();
    }

    kz::task::DocumentInput input(std::vector<bool> ticks = {true, true, true, true})
    {
        kz::task::DocumentInput in;
        in.db = &db();
        in.meet = meet;
        in.organiser = q("实验小学");
        in.meetName = q("秋季运动会");
        for (bool t : ticks)
            in.rows.push_back({t, QString()});
        in.asker = kz::schedule::documentAsker();
        return in;
    }

    kz::task::QuietContext context;
    std::vector<std::any> answers;  // of the tasks the booklet ran inside itself
    int meet = 0;
};

TEST_F(BookletTask, WholeBookletOfADrawnMeet)
{
    kz::test::placeAndDrawEveryRound(meet, 1);
    db().exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ122) "
              "VALUES('', ?, '决赛', '初二', 1, 12034, ?, ?, '', '2020-05-01', '(1)班', ?)",
              {q("100米"), q("秒"), q("刘翔"), q("初中")});

    kz::ui::Script script;
    script << kz::ui::shell();
    const auto out = documentstest::shown(makezhixuce(context, input(), answers));
    ASSERT_FALSE(out.path.isEmpty());
    EXPECT_TRUE(out.path.endsWith(q("秋季运动会秩序册.docx"))) << out.path.toStdString();
    EXPECT_EQ(documentstest::opened(script), QStringList{out.path});
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('|').toStdString();

    const ReadBack back = readBack(out.path);
    const QStringList texts = back.texts();
    // The four titles in their fixed order, the first opening the document,
    // no page break anywhere.
    ASSERT_EQ(texts.first(), teamListsTitle);
    const QList<qsizetype> at = {texts.indexOf(teamListsTitle), texts.indexOf(scheduleTitle),
                                 texts.indexOf(heatListsTitle), texts.indexOf(recordsTitle)};
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.first() == 0) << at.size();
    EXPECT_FALSE(documentstest::partText(out.path, "word/document.xml").contains("w:br w:type=\"page\""));

    // Team lists: a heading per class, a table per sex of 6 columns
    // (three-digit bibs), 3 athletes a sex: one row.
    EXPECT_EQ(texts.filter(q("领队：")), (QStringList{q("初一(1)班     领队："), q("初一(2)班     领队："),
                                                    q("初二     领队：")}));
    const auto tables = back.tables();
    ASSERT_GE(tables.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(tables[i]->columns(), 6);
        EXPECT_EQ(tables[i]->rows(), 1);
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{3}初一1班男1$")).match(tables[0]->cellText(1, 1)).hasMatch())
        << tables[0]->cellText(1, 1).toStdString();

    // Schedule and heat lists: every round in session 1, track before field.
    const auto schedule = texts.mid(at[1], at[2] - at[1]);
    EXPECT_EQ(schedule.mid(0, 3), (QStringList{scheduleTitle, q("2026-10-11 上 午"), q("径    赛")}));
    EXPECT_TRUE(schedule.contains(q("田    赛")));
    const auto heats = texts.mid(at[2], at[3] - at[2]);
    EXPECT_TRUE(heats.contains(q("田     赛")));
    const QRegularExpression hundred(QStringLiteral("^\\d+\\.初中男子 100米    (预赛|决赛)  .*"));
    // Its preliminary and its final.
    EXPECT_EQ(schedule.filter(hundred).size(), 2) << schedule.join('\n').toStdString();
    EXPECT_EQ(heats.filter(hundred).size(), 2);
    // Heat tables have 4 rows: lanes (heat size + 1 columns) or running order (7).
    std::size_t heatTables = 0;
    for (std::size_t i = 6; i + 1 < tables.size(); ++i, ++heatTables) {
        EXPECT_EQ(tables[i]->rows(), 4);
        EXPECT_TRUE(tables[i]->cellText(1, 1) == q("组\\道") || tables[i]->cellText(1, 1) == q("组\\NO.") ||
                    tables[i]->cellText(1, 1).isEmpty());
    }
    EXPECT_GT(heatTables, 0u);

    // Records: the one record in the men's columns.
    const auto &records = *tables.back();
    EXPECT_EQ(texts.last(), q("初中田径记录成绩"));
    EXPECT_EQ(rowTexts(records, 3), (QStringList{q("100米"), q("刘翔"), q("12.34秒"), "", ""}));

    // The booklet's paper (settings row 2), header without page numbers.
    EXPECT_TRUE(documentstest::partText(out.path, "word/header1.xml").contains(q("实验小学秋季运动会")));
    EXPECT_FALSE(documentstest::partText(out.path, "word/footer1.xml").contains("PAGE"));
}

TEST_F(BookletTask, TickedSectionsOnlyInTheirOrder)
{
    struct Case {
        std::vector<bool> ticks;
        QStringList titles;
    } cases[] = {
        {{false, false, false, true}, {recordsTitle}},
        {{false, true, false, true}, {scheduleTitle, recordsTitle}},
        {{true, false, true, false}, {teamListsTitle, heatListsTitle}},
    };
    for (const auto &c : cases) {
        documentstest::clearDocuments();
        kz::ui::Script script;
        script << kz::ui::shell();
        const auto out = documentstest::shown(makezhixuce(context, input(c.ticks), answers));
        ASSERT_FALSE(out.path.isEmpty());
        const QStringList texts = readBack(out.path).texts();
        QStringList titles;
        for (const QString &t : texts)
            if (t == teamListsTitle || t == scheduleTitle || t == heatListsTitle || t == recordsTitle)
                titles << t;
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(texts.first(), c.titles.first());
    }
}

TEST_F(BookletTask, NumberingOfferFillsInOnlyAndDeletesNobody)
{
    // Two athletes without a bib among numbered ones: a full numbering would
    // renumber everybody; the fill-in keeps every bib given and numbers only
    // the two.
    const auto before = db().query("SELECT KZ57, KZ50 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ57", {meet});
    const int g = kz::test::gradeId(q("初一"));
    const int a = kz::test::addAthlete(meet, g, 1, 1, q("新来"));
    const int b = kz::test::addAthlete(meet, g, 2, 2, q("后到"));
    db().exec("UPDATE DAKZ15 SET KZ50 = NULL WHERE KZ53 = ? AND KZ57 = ?", {meet, b});  // Null counts too
    // Beyond the class limit: a full numbering would offer to delete them.
    db().exec("UPDATE DAKZ6 SET KZ106 = 1 WHERE KZ99 = ?", {meet});

    kz::ui::Script script;
    script << kz::ui::reply(kz::ui::Answer::Yes) << kz::ui::shell();
    const auto out = documentstest::shown(makezhixuce(context, input({true, false, false, false}), answers));
    ASSERT_FALSE(out.path.isEmpty());
    EXPECT_EQ(script.log().front().text, q("发现有未编号的运动员，是否现在给他们编号？"));
    EXPECT_EQ(script.log().front().defaultButton, kz::ui::Answer::Yes);  // Enter numbers them
    EXPECT_EQ(script.messages().size(), 1) << script.messages().join('|').toStdString();

    for (const auto row : before)
        EXPECT_EQ(db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, row["KZ57"]}).scalar().toText(),
                  row["KZ50"].toText());
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt(),
              static_cast<qint64>(before.size()) + 2);
    for (int id : {a, b})
        EXPECT_FALSE(db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, id}).scalar().isEmpty());
    // The numbering's answer is handed on for the desktop to take over.
    ASSERT_EQ(answers.size(), 1u);
    const auto *numbering = std::any_cast<kz::task::NumberingOutput>(&answers[0]);
    ASSERT_NE(numbering, nullptr);
    EXPECT_EQ(numbering->numberingState, 2);
}

TEST_F(BookletTask, TheMeetTakesOverTheNumberingSoALaterNumberingKeepsThePrintedBibs)
{
    // Nobody has a bib yet: the meet's numbering state is 0.
    db().exec("UPDATE DAKZ15 SET KZ50 = NULL WHERE KZ53 = ?", {meet});
    Module1::loadydh();
    ASSERT_EQ(Module1::ydhid, meet);
    ASSERT_EQ(Module1::bhzt, 0);
    kz::documents::plugIn();

    // The output page runs the booklet through the worker window; Yes to the
    // numbering offer.
    kz::ui::Script script;
    script << workerRuns() << kz::ui::reply(kz::ui::Answer::Yes) << kz::ui::shell();
    const auto out = Module1::runTask<kz::task::Booklet>(input({true, false, false, false}));
    const auto &document = out.value;
    ASSERT_TRUE(document.has_value());
    documentstest::shown(*document);
    EXPECT_FALSE(document->path.isEmpty());
    EXPECT_EQ(Module1::bhzt, 2);

    // The numbering the main window asks for later finds nothing to do: the
    // bibs the booklet printed still hold.
    const auto printed = db().query("SELECT KZ57, KZ50 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ57", {meet});
    ASSERT_EQ(printed.size(), 18u);
    script << workerRuns();
    Module1::runNumbering();
    EXPECT_EQ(script.pending(), 0u);
    const auto after = db().query("SELECT KZ57, KZ50 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ57", {meet});
    ASSERT_EQ(after.size(), printed.size());
    for (std::size_t i = 0; i < printed.size(); ++i) {
        EXPECT_FALSE(printed[i]["KZ50"].toText().isEmpty());
        EXPECT_EQ(after[i]["KZ50"].toText(), printed[i]["KZ50"].toText()) << "athlete " << printed[i]["KZ57"].toInt();
    }
}

TEST_F(BookletTask, NumberingDeclinedOrClosedMeetWarnsAndWritesTheBooklet)
{
    const int g = kz::test::gradeId(q("初一"));
    const int a = kz::test::addAthlete(meet, g, 1, 1, q("新来"));
    {
        kz::ui::Script script;
        script << kz::ui::reply(kz::ui::Answer::No) << kz::ui::reply(kz::ui::Answer::Ok) << kz::ui::shell();
        const auto out = documentstest::shown(makezhixuce(context, input({true, false, false, false}), answers));
        EXPECT_FALSE(out.path.isEmpty());
        EXPECT_EQ(script.messages(), (QStringList{q("发现有未编号的运动员，是否现在给他们编号？"),
                                                  q("运动会中有运动员未编号，请注意!")}));
    }
    // A closed meet is read-only: no offer, the warning alone.
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    {
        kz::ui::Script script;
        script << kz::ui::reply(kz::ui::Answer::Ok) << kz::ui::shell();
        const auto out = documentstest::shown(makezhixuce(context, input({true, false, false, false}), answers));
        EXPECT_FALSE(out.path.isEmpty());
        EXPECT_EQ(script.messages(), QStringList{q("运动会中有运动员未编号，请注意!")});
    }
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, a}).scalar().isEmpty());
}

// The task shows no box itself: it asks through the asker its input brings
// and hands what the user is to be told back in its answer, for the page.
TEST_F(BookletTask, AsksThroughItsAskerAndHandsItsMessagesBack)
{
    kz::test::addAthlete(meet, kz::test::gradeId(q("初一")), 1, 1, q("新来"));
    QStringList asked;
    kz::task::DocumentInput in = input({true, false, false, false});
    in.asker.onYesNo = [&asked](const QString &question, kz::DefaultButton) {
        asked << question;
        return false;
    };
    kz::ui::Script script;  // nothing scripted: a box would fail the test
    const auto out = makezhixuce(context, in, answers);
    EXPECT_TRUE(script.log().empty());
    EXPECT_EQ(asked, QStringList{q("发现有未编号的运动员，是否现在给他们编号？")});
    EXPECT_FALSE(out.path.isEmpty());
    EXPECT_EQ(out.messages, QStringList{q("运动会中有运动员未编号，请注意!")});
    EXPECT_TRUE(out.afterOpening.isEmpty());
}

TEST_F(BookletTask, MeetWithoutItsRowIsAnErrorAndNoFile)
{
    db().exec("DELETE FROM DAKZ7 WHERE KZ20 = ?", {meet});
    for (const auto &ticks : {std::vector<bool>{false, true, false, false}, std::vector<bool>{false, false, true, false}}) {
        kz::ui::Script script;
        script << kz::ui::reply(kz::ui::Answer::Ok);
        const auto out = documentstest::shown(makezhixuce(context, input(ticks), answers));
        EXPECT_TRUE(out.path.isEmpty());
        EXPECT_EQ(script.messages(), QStringList{noDatesText});
        EXPECT_TRUE(documentstest::documentFiles().isEmpty());
    }
}

TEST_F(BookletTask, CancelLeavesNoFile)
{
    kz::test::placeAndDrawEveryRound(meet, 1);
    context.cancelAfterPumps = 5;  // inside the heat lists or before
    kz::ui::Script script;
    const auto out = documentstest::shown(makezhixuce(context, input(), answers));
    EXPECT_TRUE(out.path.isEmpty());
    EXPECT_TRUE(script.log().empty());
    EXPECT_TRUE(documentstest::documentFiles().isEmpty());
}

}  // namespace
}  // namespace booklet_task_test
