// The output page of the output window: choosing a document, the check
// trees with their fold and tick rules, all or none, and the start of the
// chosen document's task.
#include "schedule/form4.h"

#include "heatsfixture.h"
#include "logout.h"
#include "platform/ui/flexgrid.h"
#include "schedule/outputtrees.h"
#include "scheduletest.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace output_test {
namespace {

using kz::ui::FlexGrid;
using kz::ui::Script;
using namespace scheduletest;

const QString kTick = QStringLiteral("√");
const QString kNothingTicked = QStringLiteral("您未勾选任何内容。请在选择输出列表中勾选您需要输出的内容。");

class OutputPageTest : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        buildMeet();
        kz::test::placeAndDrawEveryRound(meet, 1);
        Module1::calcydhzt();
        ASSERT_EQ(Module1::fzzt, 2);
        ASSERT_EQ(Module1::rczt, 2);
        // The document tasks note what they were given.
        noteDocument<kz::task::CheckIn>();
        noteDocument<kz::task::Booklet>();
    }

    // A document task that notes what it was given.
    template <typename Document>
    void noteDocument()
    {
        kz::task::registerTask<Document>({true, QString(), [this](kz::task::Context &, const kz::task::DocumentInput &in) {
                                              started.push_back(Document::code);
                                              inputs.push_back(in);
                                              return kz::task::OutputOf<Document>{};
                                          }});
    }

    std::unique_ptr<Form4> load()
    {
        auto w = std::make_unique<Form4>();
        w->Form_Load();
        return w;
    }

    // A click on cell (r, c) of the tree.
    static void click(Form4 &w, int r, int c)
    {
        w.MSFlexGrid3->setRow(r);
        w.MSFlexGrid3->setCol(c);
        w.MSFlexGrid3_Click();
    }
    static int level(const Form4 &w, int r) { return Form4::GETABCSZ(w.MSFlexGrid3->textMatrix(r, 7)); }
    static bool ticked(const Form4 &w, int r) { return w.MSFlexGrid3->textMatrix(r, level(w, r)) == kTick; }
    static bool shown(const Form4 &w, int r) { return w.MSFlexGrid3->rowHeight(r) > 0; }
    // The rows under r (its subtree), as the rules count them.
    static int endOf(const Form4 &w, int r)
    {
        int e = r + 1;
        while (e < w.MSFlexGrid3->rows() && level(w, e) > level(w, r))
            ++e;
        return e;
    }
    static int rowOf(const Form4 &w, const QString &label)
    {
        for (int r = 0; r < w.MSFlexGrid3->rows(); ++r)
            if (w.MSFlexGrid3->textMatrix(r, 6) == label)
                return r;
        return -1;
    }

    std::vector<int> started;
    std::vector<kz::task::DocumentInput> inputs;
};

TEST_F(OutputPageTest, LevelLetters)
{
    const std::pair<const char *, int> cases[] = {{"A", 1}, {"D", 4}, {"G", 7}, {"H", 0}, {"a", 0}, {"", 0}, {"AB", 0}};
    for (auto [letter, expected] : cases)
        EXPECT_EQ(Form4::GETABCSZ(QString::fromUtf8(letter)), expected) << letter;
}

TEST_F(OutputPageTest, CheckinTreeHasDaysHalfDaysKindsAndRounds)
{
    auto w = load();
    Script script;
    w->Label3_Click(1);
    EXPECT_EQ(w->bclx, 1);
    EXPECT_TRUE(w->Label7->isVisibleTo(w.get()));
    EXPECT_TRUE(w->Label3[1]->font().bold());
    EXPECT_FALSE(w->Label3[0]->font().bold());
    EXPECT_TRUE(w->Command6->isEnabled());

    // The groups of the tree, the rounds left out: two days of two halves.
    QStringList outline;
    for (int r = 0; r < w->MSFlexGrid3->rows(); ++r)
        if (level(*w, r) < 4)
            outline << QString::number(level(*w, r)) + w->MSFlexGrid3->textMatrix(r, 6);
    EXPECT_EQ(outline, (QStringList{"12008-10-11", "2上午", "3径赛", "3田赛", "2下午", "3径赛", "3田赛",
                                    "12008-10-12", "2上午", "3径赛", "3田赛", "2下午", "3径赛", "3田赛"}));

    // The rounds of session 1, track before field, each by round id, keyed
    // by it; labels with the sex word, the combined event and the round word.
    const auto ids = [&](int kind) {
        QStringList out;
        for (const auto row : db().query(
                 QStringLiteral("SELECT r.KZ71 FROM DAKZ1 r JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72"
                                " JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = r.KZ72 JOIN DAKZ8 k ON k.KZ88 = e.KZ43"
                                " WHERE r.KZ72 = ? AND k.KZ86 = ? ORDER BY r.KZ71"),
                 {meet, kind}))
            out << row.at(0).toText();
        return out;
    };
    QStringList keys;
    for (int r = 0; r < w->MSFlexGrid3->rows(); ++r) {
        const QString key = w->MSFlexGrid3->textMatrix(r, 8);
        EXPECT_EQ(key.isEmpty(), level(*w, r) != 4) << r;
        EXPECT_EQ(shown(*w, r), level(*w, r) == 1) << r;
        EXPECT_FALSE(ticked(*w, r)) << r;
        if (!key.isEmpty())
            keys << key;
    }
    EXPECT_EQ(keys, ids(2) + ids(1));
    for (const char *label : {"初中男子组100米预赛", "初中男子组100米决赛", "初中女子组100米决赛", "初中迎面接力决赛",
                              "初中男子组60米[三项全能]决赛", "初中女子组跳远决赛"})
        EXPECT_GE(rowOf(*w, QString::fromUtf8(label)), 0) << label;
    // Expander cells: closed marks on days, half days and kinds; none on rounds.
    for (int r = 0; r < w->MSFlexGrid3->rows(); ++r) {
        const int l = level(*w, r);
        EXPECT_EQ(w->MSFlexGrid3->textMatrix(r, l - 1), l < 4 ? QStringLiteral("  ") : QString()) << r;
    }
    EXPECT_TRUE(script.log().empty());

    // For a look at the page: KZ_KEEP_RENDER=folder.
    if (const QByteArray keep = qgetenv("KZ_KEEP_RENDER"); !keep.isEmpty()) {
        click(*w, 0, 0);
        click(*w, 1, 1);
        click(*w, 2, 2);
        click(*w, 0, 1);
        w->grab().save(QString::fromLocal8Bit(keep) + QStringLiteral("/outputpage.png"));
    }
}

TEST_F(OutputPageTest, BranchesOpenOneLevelAndCloseEverythingBelow)
{
    auto w = load();
    w->Label3_Click(1);
    const int day = 0;
    const int end = endOf(*w, day);
    click(*w, day, 0);
    EXPECT_EQ(w->MSFlexGrid3->textMatrix(day, 0), QStringLiteral(" "));
    for (int r = day + 1; r < end; ++r)
        EXPECT_EQ(shown(*w, r), level(*w, r) == 2) << r;
    // The morning, then its track node.
    click(*w, 1, 1);
    click(*w, 2, 2);
    for (int r = 3; r < endOf(*w, 2); ++r)
        EXPECT_TRUE(shown(*w, r)) << r;
    // Closing the day hides all and closes the branches below it.
    click(*w, day, 0);
    EXPECT_EQ(w->MSFlexGrid3->textMatrix(day, 0), QStringLiteral("  "));
    for (int r = day + 1; r < end; ++r) {
        EXPECT_FALSE(shown(*w, r)) << r;
        if (level(*w, r) < 4) {
            EXPECT_EQ(w->MSFlexGrid3->textMatrix(r, level(*w, r) - 1), QStringLiteral("  ")) << r;
        }
    }
    // Reopening shows the half days only.
    click(*w, day, 0);
    for (int r = day + 1; r < end; ++r)
        EXPECT_EQ(shown(*w, r), level(*w, r) == 2) << r;
    // A kind node without rounds (the afternoon's) opens and shows nothing.
    const int afternoonTrack = 2 + (endOf(*w, 2) - 2) + (endOf(*w, endOf(*w, 2)) - endOf(*w, 2)) + 1;
    ASSERT_EQ(w->MSFlexGrid3->textMatrix(afternoonTrack, 6), QStringLiteral("径赛"));
    ASSERT_EQ(endOf(*w, afternoonTrack), afternoonTrack + 1);
    click(*w, afternoonTrack, 2);
    EXPECT_EQ(w->MSFlexGrid3->textMatrix(afternoonTrack, 2), QStringLiteral(" "));
}

TEST_F(OutputPageTest, TicksGoDownNeverUp)
{
    auto w = load();
    w->Label3_Click(1);
    const int end = endOf(*w, 0);
    // Ticking the day ticks everything under it, hidden rows too.
    click(*w, 0, 1);
    for (int r = 0; r < end; ++r)
        EXPECT_TRUE(ticked(*w, r)) << r;
    EXPECT_FALSE(ticked(*w, end));
    // Unticking one round leaves its parents ticked.
    const int round = rowOf(*w, QStringLiteral("初中男子组100米决赛"));
    ASSERT_GT(round, 0);
    click(*w, round, 4);
    EXPECT_FALSE(ticked(*w, round));
    EXPECT_TRUE(ticked(*w, 0));
    EXPECT_TRUE(ticked(*w, 1));
    // Clicks on a label, the level, the key or an indentation change nothing.
    const auto snapshot = [&] {
        QStringList all;
        for (int r = 0; r < w->MSFlexGrid3->rows(); ++r)
            for (int c = 0; c < 9; ++c)
                all << w->MSFlexGrid3->textMatrix(r, c);
        return all;
    };
    const QStringList before = snapshot();
    for (int c : {0, 1, 2, 5, 6, 7, 8})
        click(*w, round, c);
    EXPECT_EQ(snapshot(), before);
    // The ticked morning clears itself and all under it, whatever they were.
    click(*w, 1, 2);
    for (int r = 1; r < endOf(*w, 1); ++r)
        EXPECT_FALSE(ticked(*w, r)) << r;
    EXPECT_TRUE(ticked(*w, 0));
}

TEST_F(OutputPageTest, AllOrNoneTicksEveryRowOnceADocumentIsChosen)
{
    auto w = load();
    w->Check1->setChecked(true);
    w->Check1_Click();  // no document yet: nothing
    EXPECT_EQ(w->MSFlexGrid3->textMatrix(0, 0), QString());
    EXPECT_FALSE(w->Command6->isEnabled());

    w->Label3_Click(1);
    EXPECT_FALSE(w->Check1->isChecked());  // the builder unticks it
    w->Check1->setChecked(true);
    w->Check1_Click();
    for (int r = 0; r < w->MSFlexGrid3->rows(); ++r)
        EXPECT_TRUE(ticked(*w, r)) << r;
    w->Check1->setChecked(false);
    w->Check1_Click();
    for (int r = 0; r < w->MSFlexGrid3->rows(); ++r)
        EXPECT_FALSE(ticked(*w, r)) << r;
}

TEST_F(OutputPageTest, TheBookletStartsAllTickedAndItsMarksOnlyFlip)
{
    auto w = load();
    w->Label3_Click(0);
    ASSERT_EQ(w->MSFlexGrid3->rows(), 4);
    const char *labels[] = {"代表队名单", "竞赛日程表", "竞赛分组表", "纪录成绩表"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(w->MSFlexGrid3->textMatrix(r, 2), QString::fromUtf8(labels[r]));
        EXPECT_TRUE(ticked(*w, r));
        EXPECT_TRUE(shown(*w, r));
        EXPECT_EQ(w->MSFlexGrid3->textMatrix(r, 0), QStringLiteral(" "));
    }
    EXPECT_TRUE(w->Check1->isChecked());
    click(*w, 1, 0);
    EXPECT_EQ(w->MSFlexGrid3->textMatrix(1, 0), QStringLiteral("  "));
    click(*w, 1, 0);
    EXPECT_EQ(w->MSFlexGrid3->textMatrix(1, 0), QStringLiteral(" "));
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(shown(*w, r));
}

TEST_F(OutputPageTest, StartingDispatchesTheTickedRows)
{
    auto w = load();
    Script script;
    // No document chosen: nothing.
    w->Command6_Click();
    EXPECT_TRUE(script.log().empty());

    w->Label3_Click(1);
    script << ok();
    w->Command6_Click();
    EXPECT_EQ(script.messages(), QStringList{kNothingTicked});
    EXPECT_TRUE(started.empty());

    const int round = rowOf(*w, QStringLiteral("初中女子组100米决赛"));
    click(*w, round, 4);
    w->Check2->setChecked(true);
    script << worker();
    w->Command6_Click();
    ASSERT_EQ(started, std::vector<int>{kz::task::CheckIn::code});
    const kz::task::DocumentInput &in = inputs.back();
    EXPECT_EQ(in.meet, meet);
    EXPECT_TRUE(in.proofingOff);
    EXPECT_EQ(in.meetName, Module1::ydhname);
    EXPECT_EQ(in.organiser, Module1::ydhzbdw);
    ASSERT_EQ(static_cast<int>(in.rows.size()), w->MSFlexGrid3->rows());
    int tickedRows = 0;
    for (std::size_t r = 0; r < in.rows.size(); ++r)
        if (in.rows[r].ticked) {
            ++tickedRows;
            EXPECT_EQ(in.rows[r].key, w->MSFlexGrid3->textMatrix(round, 8));
        }
    EXPECT_EQ(tickedRows, 1);
    // The page stays as it was.
    EXPECT_TRUE(ticked(*w, round));

    // The booklet's rows by their own tick column.
    w->Label3_Click(0);
    click(*w, 2, 1);  // 竞赛分组表 left out
    script << worker();
    w->Command6_Click();
    ASSERT_EQ(started.back(), kz::task::Booklet::code);
    std::vector<bool> sections;
    for (const auto &row : inputs.back().rows)
        sections.push_back(row.ticked);
    EXPECT_EQ(sections, (std::vector<bool>{true, true, false, true}));
}

// A log-out while a document is being written: the task ends as it would,
// its messages are answered unshown, and the document is not handed to the
// desktop's opener (no word processor starts after the program has gone).
TEST_F(OutputPageTest, ADocumentFinishedAfterALogOutIsNotOpened)
{
    auto w = load();
    Script script;
    kz::test::LogOut logOut(script);
    const QString document = folder + "/检录表.docx";
    kz::task::registerTask<kz::task::CheckIn>({true, QString(), [&](kz::task::Context &context, const kz::task::DocumentInput &) {
                                                  logOut.comeNow(SIGTERM, [&] { context.pump(); });
                                                  QFile file(document);
                                                  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                                                  return kz::task::OutputOf<kz::task::CheckIn>{
                                                      {}, kz::task::DocumentOutput{document, {"检录表已生成。"}, {}}};
                                              }});
    w->Label3_Click(1);
    click(*w, rowOf(*w, QStringLiteral("初中女子组100米决赛")), 4);
    script << worker();
    w->Command6_Click();
    ASSERT_TRUE(logOut.waitForEnd());
    EXPECT_EQ(logOut.started(), QStringList{});
    EXPECT_TRUE(script.saw("检录表已生成。"));
    ASSERT_TRUE(script.saw(document));
    EXPECT_TRUE(script.log().back().quiet);
    Module1::binddb();
}

// A log-out that comes while the task holds the main thread (a slow disk's
// sync, a large meet) and lets no event through: the end is known as the
// signal comes, not once the main loop runs again, so the document the task
// then hands back is not opened either.
TEST_F(OutputPageTest, ADocumentFinishedWhileTheLogOutWaitsForTheMainThreadIsNotOpened)
{
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        auto w = load();
        Script script;
        // Whatever is shown after the signal is answered as unscripted, so
        // that the test reads what was started.
        script.onUnexpected = [](const kz::ui::Shown &) {};
        kz::test::LogOut logOut(script);
        const QString document = folder + "/检录表.docx";
        kz::task::registerTask<kz::task::CheckIn>(
            {true, QString(), [&](kz::task::Context &, const kz::task::DocumentInput &) {
                 logOut.comeWhileBusy(sig);
                 QFile file(document);
                 EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                 return kz::task::OutputOf<kz::task::CheckIn>{{}, kz::task::DocumentOutput{document, {"检录表已生成。"}, {}}};
             }});
        w->Label3_Click(1);
        click(*w, rowOf(*w, QStringLiteral("初中女子组100米决赛")), 4);
        script << worker();
        w->Command6_Click();
        ASSERT_TRUE(logOut.waitForEnd());
        EXPECT_EQ(logOut.started(), QStringList{});
        ASSERT_TRUE(script.saw(document));
        Module1::binddb();
    }
}

TEST_F(OutputPageTest, ClosedMeetRefusesBookletAndCheckinButNotTheResults)
{
    auto w = load();
    Module1::ydhclosed = true;
    Script script;
    w->Label3_Click(0);
    script << ok();
    w->Command6_Click();
    w->Label3_Click(1);
    w->Check1->setChecked(true);
    w->Check1_Click();
    script << ok();
    w->Command6_Click();
    EXPECT_EQ(script.messages(),
              (QStringList{QStringLiteral("运动会已结束，不用再生成秩序册！"), QStringLiteral("运动会已结束，不用再生成检录表！")}));
    EXPECT_TRUE(started.empty());

    // The results documents start; a task no subsystem registered says so in
    // the worker window.
    script.clear();
    QStringList codes;
    w->Label3_Click(2);
    w->Check1->setChecked(true);
    w->Check1_Click();
    script << worker(&codes) << ok();
    w->Command6_Click();
    w->Label3_Click(3);
    w->Check1->setChecked(true);
    w->Check1_Click();
    script << worker(&codes) << ok();
    w->Command6_Click();
    EXPECT_EQ(codes, (QStringList{"task 13", "task 14"}));
    EXPECT_EQ(script.messages(), (QStringList{QStringLiteral("此项功能尚未提供（任务代码 13）。"),
                                              QStringLiteral("此项功能尚未提供（任务代码 14）。")}));
    Module1::ydhclosed = false;
}

TEST_F(OutputPageTest, ResultsTreesListEventsWithGroupsAndGradeGroupsWithClasses)
{
    auto w = load();
    w->Label3_Click(2);
    EXPECT_TRUE(w->Command6->isEnabled());
    auto children = [&](const QString &parent) {
        QStringList out;
        const int r = rowOf(*w, parent);
        EXPECT_GE(r, 0) << parent.toStdString();
        for (int c = r + 1; r >= 0 && c < endOf(*w, r); ++c) {
            EXPECT_FALSE(shown(*w, c));
            out << w->MSFlexGrid3->textMatrix(c, 6) + QLatin1Char('=') + w->MSFlexGrid3->textMatrix(c, 8);
        }
        return out;
    };
    const auto eventId = [&](const char *name) {
        return db().query(QStringLiteral("SELECT KZ45 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = ?"),
                          {meet, QString::fromUtf8(name)})
            .scalar()
            .toText();
    };
    const auto groupId = [&](int sex) {
        return db().query(QStringLiteral("SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ? AND KZ105 = ?"), {meet, sex})
            .scalar()
            .toText();
    };
    const QString men = groupId(1), women = groupId(2);
    const QString sprint = eventId("100米"), shuttle = eventId("迎面接力"), combined = eventId("三项全能");
    EXPECT_EQ(children(QStringLiteral("100米")),
              (QStringList{"初中 - [男子]=" + sprint + "." + men, "初中 - [女子]=" + sprint + "." + women}));
    EXPECT_EQ(children(QStringLiteral("迎面接力")), (QStringList{"初中 - [男女混合]=" + shuttle + "." + men}));
    // The combined event with the groups of its components; the components
    // themselves are not events of their own here.
    EXPECT_EQ(children(QStringLiteral("三项全能")),
              (QStringList{"初中 - [男子]=" + combined + "." + men, "初中 - [女子]=" + combined + "." + women}));
    EXPECT_EQ(rowOf(*w, QStringLiteral("60米")), -1);

    w->Label3_Click(3);
    const auto grade = [&](const char *name) {
        return db().query(QStringLiteral("SELECT KZ109, KZ110 FROM DAKZ13 WHERE KZ107 = ?"), {QString::fromUtf8(name)});
    };
    const auto one = grade("初一");
    const auto two = grade("初二");
    const QString g1 = one[0].at(0).toText(), u1 = one[0].at(1).toText();
    const QString g2 = two[0].at(0).toText(), u2 = two[0].at(1).toText();
    EXPECT_EQ(children(QStringLiteral("初中")),
              (QStringList{"初一(1)" + u1 + "=" + g1 + ".1", "初一(2)" + u1 + "=" + g1 + ".2",
                           "初一(3)" + u1 + "=" + g1 + ".3", "初二(1)" + u2 + "=" + g2 + ".1",
                           "初二(2)" + u2 + "=" + g2 + ".2"}));
}

// A grade of one class is labelled by its name alone, keyed with class 1;
// a grade of none gives no row.
TEST_F(OutputPageTest, TotalScoreTreeClassLabels)
{
    const QString g1 = db().query(QStringLiteral("SELECT KZ109 FROM DAKZ13 WHERE KZ107 = '初一'")).scalar().toText();
    db().exec(QStringLiteral("UPDATE DAKZ13 SET KZ111 = 1 WHERE KZ107 = '初一'"));
    db().exec(QStringLiteral("UPDATE DAKZ13 SET KZ111 = 0 WHERE KZ107 = '初二'"));
    const auto rows = kz::schedule::totalScoreTree(db(), meet);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, QStringLiteral("初中"));
    EXPECT_EQ(rows[1].label, QStringLiteral("初一"));
    EXPECT_EQ(rows[1].key, g1 + QStringLiteral(".1"));
}

// Durations: whole and half days.
TEST_F(OutputPageTest, CheckinTreeDaysFollowTheDuration)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"1", {"A", "B", "B"}}, {"1.5", {"A", "B", "B", "A", "B"}}, {"2", {"A", "B", "B", "A", "B", "B"}}};
    for (const auto &[days, expected] : cases) {
        db().exec(QStringLiteral("UPDATE DAKZ7 SET KZ24 = ? WHERE KZ20 = ?"), {QString::fromUtf8(days), meet});
        const auto rows = kz::schedule::checkinTree(db(), meet, {});
        ASSERT_TRUE(rows);
        QStringList outline;
        for (const auto &r : *rows)
            if (r.level < 3)
                outline << QString(QChar('A' + r.level - 1));
        EXPECT_EQ(outline, expected) << days;
    }
    Script script;
    script << ok();
    db().exec(QStringLiteral("DELETE FROM DAKZ7 WHERE KZ20 = ?"), {meet});
    EXPECT_FALSE(kz::schedule::checkinTree(db(), meet, {}));
}

}  // namespace
}  // namespace output_test
