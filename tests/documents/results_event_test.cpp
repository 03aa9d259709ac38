// The single-event results document (task 13) of a finished fixture meet,
// read back: headings, tables and cells of individual, team, mixed-team and
// combined events; record marks, shared places; competitions without a final
// left out and named; the error stops, Cancel and a failed save.
// Set KZ_KEEP_RENDER=folder to keep the whole document for a look.
#include "booklet_testutil.h"
#include "documents/results.h"
#include "resultsmeet.h"

#include <QFile>
#include <QRegularExpression>

namespace results_event_test {
namespace {

using namespace resultstest;
using kz::test::booklet::readBack;
using kz::test::booklet::rowTexts;

class EventResults : public ResultsMeet {
protected:
    // Runs the task under a script that lets the file open; the saved path.
    QString run(const kz::task::DocumentInput &in, kz::ui::Script &)
    {
        return documentstest::shown(kz::documents::makedanxiang(context, in)).path;
    }
    // The placed rows of a final as the data file holds them: athlete names by place.
    QStringList placedNames(qint64 round)
    {
        QStringList out;
        for (const auto r : db().query("SELECT a.KZ51 FROM DAKZ4 h "
                                       "JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35 "
                                       "WHERE h.KZ35 = ? AND h.KZ34 = ? AND h.KZ31 > 0 ORDER BY h.KZ31",
                                       {meet, round}))
            out << r.at(0).toText();
        return out;
    }
    QStringList column(const kz::word::ReadTable &t, int c)
    {
        QStringList out;
        for (int r = 2; r <= t.rows(); ++r)
            out << t.cellText(r, c);
        return out;
    }

    kz::task::QuietContext context;
};

const QStringList header = {q("姓名"), q("号码"), q("班级"), q("名次"), q("成绩"), q("备注")};

TEST_F(EventResults, EveryCompetitionOfAFinishedMeet)
{
    kz::ui::Script script;
    script << kz::ui::shell();
    const QString path = run(eventInput(), script);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(q("/测试运动会单项成绩表.docx"))) << path.toStdString();
    EXPECT_EQ(documentstest::opened(script), QStringList{path});
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('|').toStdString();
    EXPECT_EQ(context.statuses.front(), q("正在输出单项成绩表,请稍候......"));
    EXPECT_EQ(context.statuses.back(), q("正在打开,请稍候......"));
    EXPECT_DOUBLE_EQ(context.progress, 1.0);
    if (const QByteArray keep = qgetenv("KZ_KEEP_RENDER"); !keep.isEmpty())
        QFile::copy(path, QString::fromLocal8Bit(keep) + q("/单项成绩表.docx"));

    const auto back = readBack(path);
    // Events in the tree's order, each group in turn; a mixed team names no
    // sex, men carry a blank after 男子, women none after 女子; a final
    // without places and a combined event without results get the note.
    const QString note = kz::documents::noPlacesNote();
    EXPECT_EQ(back.outline(),
              (QStringList{q("单 项 成 绩 表"), q("初中男子 100米 成绩表"), q("<table 9x6>"), q("初中女子100米 成绩表"),
                           q("<table 9x6>"), q("初中男子 4×100米接力 成绩表"), q("<table 4x6>"),
                           q("初中女子4×100米接力 成绩表"), note, q("初中迎面接力 成绩表"), q("<table 4x6>"),
                           q("初中男子 跳远 成绩表"), q("<table 8x6>"), q("初中女子跳远 成绩表"), q("<table 8x6>"),
                           q("初中男子 五项全能 成绩表"), q("<table 3x6>"), q("初中女子五项全能 成绩表"), note}))
        << back.outline().join('\n').toStdString();
    const auto *title = back.paragraph(q("单 项 成 绩 表"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font, q("黑体"));
    EXPECT_EQ(title->size, 18);
    EXPECT_EQ(title->align, q("center"));
    for (const char *text : {"初中男子 100米 成绩表", "初中迎面接力 成绩表"}) {
        const auto *heading = back.paragraph(q(text));
        ASSERT_TRUE(heading) << text;
        EXPECT_EQ(heading->font, q("黑体"));
        EXPECT_EQ(heading->size, 12);
        EXPECT_EQ(heading->align, q("center"));
    }
    const auto *noteParagraph = back.paragraph(note);
    ASSERT_TRUE(noteParagraph);
    EXPECT_EQ(noteParagraph->font, q("宋体"));
    EXPECT_EQ(noteParagraph->align, q("center"));

    const auto tables = back.tables();
    ASSERT_EQ(tables.size(), 7u);
    for (const auto *t : tables)
        EXPECT_EQ(rowTexts(*t, 1), header);

    // 100米 men: the final's eight placed athletes by place, none who ran
    // the preliminary alone; names and bibs, class labels, results with the unit.
    const qint64 sprintFinal = roundOf(comp("100米", 1), 2);
    ASSERT_GT(sprintFinal, 0);
    const auto &sprint = *tables[0];
    EXPECT_EQ(column(sprint, 1), placedNames(sprintFinal));
    EXPECT_EQ(column(sprint, 4), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(rowTexts(sprint, 2).mid(3), (QStringList{"1", q("12秒"), ""}));
    for (int r = 2; r <= sprint.rows(); ++r) {
        const QString name = sprint.cellText(r, 1);
        // A one-class grade is its short name alone.
        EXPECT_EQ(sprint.cellText(r, 3),
                  name.startsWith(q("初二")) ? q("初二") : name.left(2) + '(' + name.mid(2, 1) + q(")班"));
        EXPECT_EQ(sprint.cellText(r, 2),
                  db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ51 = ?", {meet, name}).scalar().toText());
        EXPECT_TRUE(QRegularExpression(q("^12(\\.\\d+)?秒$")).match(sprint.cellText(r, 5)).hasMatch());
    }

    // The relay: one line per placed team, without name and bib; the team
    // left without a place (one place fewer than teams) is not listed.
    const auto &relay = *tables[2];
    EXPECT_EQ(column(relay, 1), (QStringList{"", "", ""}));
    EXPECT_EQ(column(relay, 2), (QStringList{"", "", ""}));
    EXPECT_EQ(column(relay, 4), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(relay, 5), (QStringList{q("50秒"), q("50.100秒"), q("50.200秒")}));
    // The mixed relay likewise, its teams of one man and one woman.
    EXPECT_EQ(column(*tables[3], 1), (QStringList{"", "", ""}));
    EXPECT_EQ(column(*tables[3], 3).size(), 3);

    // The combined event: points total with 分 and place from its scoring.
    const auto combined = db().query("SELECT a.KZ51, z.KZ130, z.KZ134 FROM DAKZ19 z JOIN DAKZ15 a ON a.KZ57 = z.KZ126 "
                                     "AND a.KZ53 = z.KZ125 WHERE z.KZ125 = ? AND z.KZ130 IS NOT NULL ORDER BY z.KZ130",
                                     {meet});
    ASSERT_EQ(combined.size(), 2u);
    const auto &five = *tables[6];
    for (int i = 0; i < 2; ++i) {
        const auto row = combined[static_cast<std::size_t>(i)];
        EXPECT_EQ(five.cellText(i + 2, 1), row.at(0).toText());
        EXPECT_EQ(five.cellText(i + 2, 4), row.at(1).toText());
        EXPECT_EQ(five.cellText(i + 2, 5), row.at(2).toText() + q("分"));
    }

    // Page header (organiser, meet) and numbered pages.
    EXPECT_TRUE(documentstest::partText(path, "word/header1.xml").contains(q("实验中学测试运动会")));
    EXPECT_TRUE(documentstest::partText(path, "word/footer1.xml").contains("PAGE"));
}

TEST_F(EventResults, RecordMarksSharedPlacesAndEmptyResults)
{
    const qint64 jump = roundOf(comp("跳远", 1), 3);
    ASSERT_GT(jump, 0);
    // The men's long jump placed anew: three share third place, one is
    // left without a place, one placed row has no result.
    struct Set {
        const char *name;
        kz::db::Value place, flag, result;
    } const sets[] = {
        {"初二1班男1", 3, 2, 5000},         {"初一3班男1", 3, 1, 5000},   {"初一1班男1", 3, {}, 5000},
        {"初一2班男1", 4, 0, 4900},         {"初一1班男2", 5, -1, {}},    {"初一2班男2", 6, {}, 4700},
        {"初一3班男2", 7, {}, 4600},        {"初二1班男2", {}, {}, 4500},
    };
    for (const Set &s : sets)
        db().exec("UPDATE DAKZ4 SET KZ31 = ?, KZ38 = ?, KZ36 = ? WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = "
                  "(SELECT KZ57 FROM DAKZ15 WHERE KZ53 = ? AND KZ51 = ?)",
                  {s.place, s.flag, s.result, meet, jump, meet, q(s.name)});
    db().exec("UPDATE DAKZ19 SET KZ135 = '1' WHERE KZ125 = ? AND KZ130 = 1", {meet});
    db().exec("UPDATE DAKZ19 SET KZ135 = '2' WHERE KZ125 = ? AND KZ130 = 2", {meet});

    kz::ui::Script script;
    script << kz::ui::shell();
    const QString path = run(eventInput({q("跳远 初中 - [男子]"), q("五项全能 初中 - [男子]")}), script);
    ASSERT_FALSE(path.isEmpty());
    const auto back = readBack(path);
    EXPECT_EQ(back.outline(), (QStringList{q("单 项 成 绩 表"), q("初中男子 跳远 成绩表"), q("<table 8x6>"),
                                           q("初中男子 五项全能 成绩表"), q("<table 3x6>")}));
    const auto tables = back.tables();
    ASSERT_EQ(tables.size(), 2u);
    const auto &t = *tables[0];
    // Equal places in grade order, then class order.
    EXPECT_EQ(column(t, 4), (QStringList{"3", "3", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(column(t, 1), (QStringList{q("初一1班男1"), q("初一3班男1"), q("初二1班男1"), q("初一2班男1"),
                                         q("初一1班男2"), q("初一2班男2"), q("初一3班男2")}));
    EXPECT_EQ(column(t, 3), (QStringList{q("初一(1)班"), q("初一(3)班"), q("初二"), q("初一(2)班"), q("初一(1)班"),
                                         q("初一(2)班"), q("初一(3)班")}));
    // 破纪录 for flag 2, 平纪录 for flag 1, nothing for 0 or below.
    EXPECT_EQ(column(t, 6), (QStringList{"", q("平纪录"), q("破纪录"), "", "", "", ""}));
    // A placed row without a result shows the unit alone.
    EXPECT_EQ(t.cellText(6, 5), q("米"));
    // The combined event's own record flag.
    EXPECT_EQ(column(*tables[1], 6), (QStringList{q("平纪录"), q("破纪录")}));
}

// A competition without a final is left out and named once the document is
// saved; the other competitions are written (it used to stop the whole
// document with "错误224").
TEST_F(EventResults, CompetitionsWithoutAFinalAreLeftOutAndNamed)
{
    // 100米 men keep their preliminary only; 跳远 women lose their direct final.
    db().exec("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ? AND KZ76 = 2", {meet, comp("100米", 1)});
    db().exec("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, comp("跳远", 2)});
    kz::ui::Script script;
    script << kz::ui::shell() << kz::ui::reply(kz::ui::Answer::Ok);
    const QString path = run(eventInput({q("100米 初中 - [男子]"), q("100米 初中 - [女子]"), q("跳远 初中 - [女子]"),
                                         q("跳远 初中 - [男子]")}),
                             script);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(readBack(path).outline(), (QStringList{q("单 项 成 绩 表"), q("初中女子100米 成绩表"), q("<table 9x6>"),
                                                     q("初中男子 跳远 成绩表"), q("<table 8x6>")}));
    EXPECT_EQ(documentstest::opened(script), QStringList{path});
    EXPECT_EQ(script.messages(), QStringList{q("下列比赛没有决赛，未列入单项成绩表：\n初中男子 100米\n初中女子跳远")});

    // Every ticked competition without a final: the title alone is saved.
    documentstest::clearDocuments();
    kz::ui::Script alone;
    alone << kz::ui::shell() << kz::ui::reply(kz::ui::Answer::Ok);
    const QString titleOnly = run(eventInput({q("跳远 初中 - [女子]")}), alone);
    ASSERT_FALSE(titleOnly.isEmpty());
    EXPECT_EQ(readBack(titleOnly).outline(), QStringList{q("单 项 成 绩 表")});
    EXPECT_EQ(alone.messages(), QStringList{q("下列比赛没有决赛，未列入单项成绩表：\n初中女子跳远")});
}

// The task shows no box itself: the note on the left-out competitions comes
// back in its answer, for the page to show once the document is open.
TEST_F(EventResults, TheLeftOutNoteComesBackForAfterTheOpening)
{
    db().exec("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, comp("跳远", 2)});
    kz::ui::Script script;  // nothing scripted: a box would fail the test
    const auto out = kz::documents::makedanxiang(context, eventInput({q("跳远 初中 - [女子]")}));
    EXPECT_TRUE(script.log().empty());
    EXPECT_FALSE(out.path.isEmpty());
    EXPECT_TRUE(out.messages.isEmpty());
    EXPECT_EQ(out.afterOpening, QStringList{q("下列比赛没有决赛，未列入单项成绩表：\n初中女子跳远")});
}

TEST_F(EventResults, ErrorStopsDropTheWholeDocument)
{
    const auto tree = kz::schedule::eventResultsTree(db(), meet);
    // The keys of the first group row: "event.group".
    QString good;
    for (const auto &r : tree)
        if (!r.key.isEmpty()) {
            good = r.key;
            break;
        }
    const QString event = good.section('.', 0, 0), group = good.section('.', 1);
    struct Case {
        QString key;
        QString message;
    } cases[] = {
        {q("x.1"), q("发现错误，错误号：22442")},
        {q(".") + group, q("发现错误，错误号：22442")},
        {event, q("发现错误，错误号：32442")},
        {event + q(".x"), q("发现错误，错误号：32442")},
        {event + q("."), q("发现错误，错误号：32442")},
        {q("999.") + group, q("发现错误，错误号：12442")},
        {event + q(".999"), q("错误228")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        documentstest::clearDocuments();
        context = {};
        kz::task::DocumentInput in;
        in.db = &db();
        in.meet = meet;
        in.meetName = q("测试运动会");
        // A good competition first: it is lost with the rest.
        in.rows = {{false, QString()}, {true, good}, {true, QString()}, {true, c.key}};
        kz::ui::Script script;
        script << kz::ui::reply(kz::ui::Answer::Ok);
        EXPECT_TRUE(run(in, script).isEmpty());
        EXPECT_EQ(script.messages(), QStringList{c.message});
        EXPECT_TRUE(documentstest::opened(script).isEmpty());
        EXPECT_TRUE(documentstest::documentFiles().isEmpty());
    }

    // An event without a kind in the catalogue is the same stop.
    documentstest::clearDocuments();
    db().exec("UPDATE DAKZ8 SET KZ86 = NULL WHERE KZ88 = '100米'");
    kz::ui::Script script;
    script << kz::ui::reply(kz::ui::Answer::Ok);
    EXPECT_TRUE(run(eventInput({q("100米 初中 - [女子]")}), script).isEmpty());
    EXPECT_EQ(script.messages(), QStringList{q("错误228")});
}

TEST_F(EventResults, CancelAndAFailedSaveLeaveNothing)
{
    {
        SCOPED_TRACE("cancelled at the third row");
        context.cancelAfterPumps = 3;
        kz::ui::Script script;
        EXPECT_TRUE(run(eventInput(), script).isEmpty());
        EXPECT_TRUE(script.log().empty());
        EXPECT_TRUE(documentstest::documentFiles().isEmpty());
    }
    {
        // The save fails: it says so, the left-out competition is not
        // reported after it, nothing is opened.
        SCOPED_TRACE("disk full");
        context = {};
        db().exec("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?", {meet, comp("跳远", 2)});
        const QString folder = Module2::documentsFolder();
        const QStringList before = documentstest::documentFiles();
        kz::ui::Script script;
        script << kz::ui::reply(kz::ui::Answer::Ok);
        {
            documentstest::FullDisk full;
            EXPECT_TRUE(run(eventInput(), script).isEmpty());
        }
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_TRUE(script.messages()[0].contains(folder + q("/测试运动会单项成绩表.docx”：磁盘已满")))
            << script.messages()[0].toStdString();
        EXPECT_TRUE(documentstest::opened(script).isEmpty());
        EXPECT_EQ(documentstest::documentFiles(), before);
    }
}

TEST(TreeKeys, PartsReadAsWholeNumbers)
{
    using kz::documents::TreeKey;
    struct Case {
        const char *key;
        TreeKey::Problem problem;
        qint64 first, second;
    } cases[] = {
        {"3.2", TreeKey::Problem::None, 3, 2},
        {"12.7.5", TreeKey::Problem::None, 12, 7},  // the rest after the first "." reads as 7.5
        {" 4 . 1 ", TreeKey::Problem::None, 4, 1},
        {"", TreeKey::Problem::First, 0, 0},
        {"a.1", TreeKey::Problem::First, 0, 0},
        {"1e3.1", TreeKey::Problem::First, 0, 0},
        {"5", TreeKey::Problem::Second, 0, 0},
        {"5.", TreeKey::Problem::Second, 0, 0},
        {"5.b", TreeKey::Problem::Second, 0, 0},
        {"5.1.2.3", TreeKey::Problem::Second, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const TreeKey k = kz::documents::parseTreeKey(q(c.key));
        EXPECT_EQ(k.problem, c.problem);
        if (c.problem == TreeKey::Problem::None) {
            EXPECT_EQ(k.first, c.first);
            EXPECT_EQ(k.second, c.second);
        }
    }
}

}  // namespace
}  // namespace results_event_test
