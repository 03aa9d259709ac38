// The total-score document (task 14) of a finished fixture meet, read back:
// one row per ticked class in grade and class order, its score details,
// total and rank among the ticked classes only; the 2:4:1:1 cells; the
// error stops; a second document under the next free name.
// Set KZ_KEEP_RENDER=folder to keep the document for a look.
#include "booklet_testutil.h"
#include "core/scores.h"
#include "documents/results.h"
#include "resultsmeet.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace results_total_test {
namespace {

using namespace resultstest;
using kz::test::booklet::readBack;
using kz::test::booklet::rowTexts;

class TotalScores : public ResultsMeet {
protected:
    QString run(const kz::task::DocumentInput &in)
    {
        return documentstest::shown(kz::documents::makezongfen(context, in)).path;
    }
    // The table's rows below the header, each as its four cells.
    std::vector<QStringList> rowsOf(const QString &path)
    {
        const auto back = readBack(path);
        const auto tables = back.tables();
        EXPECT_EQ(tables.size(), 1u);
        std::vector<QStringList> out;
        if (tables.empty())
            return out;
        for (int r = 2; r <= tables[0]->rows(); ++r)
            out.push_back(rowTexts(*tables[0], r));
        return out;
    }
    // A class's summary as the score rules give it.
    kz::scores::ClassScore scoreOf(int grade, int cls)
    {
        kz::scores::MeetClass one;
        one.gradeId = grade;
        one.classNo = cls;
        return kz::scores::classScores(db(), meet, {one}).front();
    }
    // Only these rows of heat and combined results carry points.
    void onlyPoints(const std::vector<std::pair<const char *, int>> &jumpPoints)
    {
        db().exec("UPDATE DAKZ4 SET KZ29 = NULL WHERE KZ35 = ?", {meet});
        db().exec("UPDATE DAKZ19 SET KZ129 = NULL WHERE KZ125 = ?", {meet});
        const qint64 jump = roundOf(comp("跳远", 1), 3);
        for (const auto &[name, points] : jumpPoints)
            db().exec("UPDATE DAKZ4 SET KZ29 = ?, KZ31 = 1, KZ38 = NULL WHERE KZ35 = ? AND KZ34 = ? AND KZ32 = "
                      "(SELECT KZ57 FROM DAKZ15 WHERE KZ53 = ? AND KZ51 = ?)",
                      {points, meet, jump, meet, q(name)});
    }

    kz::task::QuietContext context;
};

const QStringList allClasses = {q("初一(1)班"), q("初一(2)班"), q("初一(3)班"), q("初二")};

TEST_F(TotalScores, EveryClassOfAFinishedMeet)
{
    kz::ui::Script script;
    script << kz::ui::shell();
    const QString path = run(totalInput());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(q("/测试运动会总分表.docx"))) << path.toStdString();
    EXPECT_EQ(documentstest::opened(script), QStringList{path});
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(context.statuses.front(), q("正在输出总分表,请稍候......"));
    EXPECT_EQ(context.statuses.back(), q("正在打开,请稍候......"));
    EXPECT_DOUBLE_EQ(context.progress, 1.0);
    if (const QByteArray keep = qgetenv("KZ_KEEP_RENDER"); !keep.isEmpty())
        QFile::copy(path, QString::fromLocal8Bit(keep) + q("/总分表.docx"));

    const auto back = readBack(path);
    EXPECT_EQ(back.outline(), (QStringList{q("总 分 表"), q("注：排名只对当前所列班级有效！"), q("<table 5x4>")}));
    const auto *title = back.paragraph(q("总 分 表"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font, q("黑体"));
    EXPECT_EQ(title->size, 18);
    EXPECT_EQ(title->align, q("center"));
    const auto *note = back.paragraph(q("注：排名只对当前所列班级有效！"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->font, q("宋体"));
    EXPECT_EQ(note->size, 12);
    EXPECT_EQ(note->align, q("left"));

    const auto &table = *back.tables().front();
    EXPECT_EQ(rowTexts(table, 1), (QStringList{q("班级"), q(" 得 分 详 情"), q("总分"), q("排名")}));
    // Every row of eight equal columns shows four cells of 2, 4, 1 and 1.
    const QString xml = documentstest::partText(path, "word/document.xml");
    EXPECT_EQ(xml.count(QStringLiteral("<w:gridCol ")), 8);
    EXPECT_EQ(xml.count(QStringLiteral("<w:gridSpan w:val=\"2\"/>")), 5);
    EXPECT_EQ(xml.count(QStringLiteral("<w:gridSpan w:val=\"4\"/>")), 5);

    // Rows in grade and class order; a one-class grade by its name alone.
    const auto rows = rowsOf(path);
    ASSERT_EQ(rows.size(), 4u);
    QStringList labels;
    for (const auto &r : rows)
        labels << r[0];
    EXPECT_EQ(labels, allClasses);
    const std::pair<int, int> classes[] = {{chuyi, 1}, {chuyi, 2}, {chuyi, 3}, {chuer, 1}};
    std::vector<qint64> totals;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto s = scoreOf(classes[i].first, classes[i].second);
        EXPECT_EQ(rows[i][1], s.details) << i;
        EXPECT_EQ(rows[i][2], s.written) << i;
        totals.push_back(s.hundredths);
    }
    // The finished meet gives points to every class: dense ranks by total.
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_GT(totals[i], 0) << i;
        std::vector<qint64> higher;
        for (qint64 t : totals)
            if (t > totals[i] && std::find(higher.begin(), higher.end(), t) == higher.end())
                higher.push_back(t);
        EXPECT_EQ(rows[i][3], QString::number(higher.size() + 1)) << i;
    }
    // Team points count once per team: a relay entry appears once in its class's details.
    for (const auto &r : rows)
        EXPECT_LE(r[1].count(q("4×100米接力第")), 1) << r[1].toStdString();
}

TEST_F(TotalScores, RanksAmongTheTickedClassesAndRowsByGradeAndClass)
{
    // 初一(2)班 8, 初二 8, 初一(1)班 5, 初一(3)班 nothing.
    onlyPoints({{"初一2班男1", 800}, {"初二1班男1", 800}, {"初一1班男1", 500}});
    struct Case {
        const char *what;
        QStringList ticked;
        bool reversed;  // the tree's rows the other way round
        std::vector<QStringList> rows;
    } const cases[] = {
        {"all: equal totals share a rank, the next total takes the next",
         allClasses,
         false,
         {{q("初一(1)班"), q("跳远第1名得5分；"), "5", "2"},
          {q("初一(2)班"), q("跳远第1名得8分；"), "8", "1"},
          {q("初一(3)班"), "", "0", ""},
          {q("初二"), q("跳远第1名得8分；"), "8", "1"}}},
        {"ranks count the ticked classes only",
         {q("初一(1)班"), q("初一(3)班")},
         false,
         {{q("初一(1)班"), q("跳远第1名得5分；"), "5", "1"}, {q("初一(3)班"), "", "0", ""}}},
        {"one class with points",
         {q("初一(2)班")},
         false,
         {{q("初一(2)班"), q("跳远第1名得8分；"), "8", "1"}}},
        {"the tree's order does not matter",
         {q("初二"), q("初一(1)班")},
         true,
         {{q("初一(1)班"), q("跳远第1名得5分；"), "5", "2"}, {q("初二"), q("跳远第1名得8分；"), "8", "1"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        documentstest::clearDocuments();
        kz::task::DocumentInput in = totalInput(c.ticked);
        if (c.reversed)
            std::reverse(in.rows.begin(), in.rows.end());
        kz::ui::Script script;
        script << kz::ui::shell();
        const QString path = run(in);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(rowsOf(path), c.rows);
    }

    // No class with points: no ranks, rows still in order.
    onlyPoints({});
    documentstest::clearDocuments();
    kz::ui::Script script;
    script << kz::ui::shell();
    const QString path = run(totalInput());
    ASSERT_FALSE(path.isEmpty());
    const auto rows = rowsOf(path);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i], (QStringList{allClasses[static_cast<qsizetype>(i)], "", "0", ""}));
}

TEST_F(TotalScores, ErrorStopsDropTheDocument)
{
    const QString grade = QString::number(chuyi);
    struct Case {
        QString key;
        QString message;
    } const cases[] = {
        {q("x.1"), q("发现错误，错误号：22442")},
        {q(".1"), q("发现错误，错误号：22442")},
        {grade, q("发现错误，错误号：32442")},
        {grade + q(".y"), q("发现错误，错误号：32442")},
        {q("999.1"), q("错误号：334")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        documentstest::clearDocuments();
        kz::task::DocumentInput in = totalInput();
        in.rows.push_back({true, c.key});
        kz::ui::Script script;
        script << kz::ui::reply(kz::ui::Answer::Ok);
        EXPECT_TRUE(run(in).isEmpty());
        EXPECT_EQ(script.messages(), QStringList{c.message});
        EXPECT_TRUE(documentstest::opened(script).isEmpty());
        EXPECT_TRUE(documentstest::documentFiles().isEmpty());
    }
}

TEST_F(TotalScores, ASecondDocumentTakesTheNextFreeName)
{
    kz::ui::Script script;
    script << kz::ui::shell() << kz::ui::shell();
    const QString first = run(totalInput());
    const QString second = run(totalInput());
    EXPECT_TRUE(first.endsWith(q("/测试运动会总分表.docx")));
    EXPECT_TRUE(second.endsWith(q("/测试运动会总分表1.docx"))) << second.toStdString();
    EXPECT_EQ(documentstest::opened(script), (QStringList{first, second}));
}

TEST_F(TotalScores, FrameOfTheDocument)
{
    // The proofing box, the page header and numbered pages.
    kz::task::DocumentInput in = totalInput();
    in.proofingOff = true;
    kz::ui::Script script;
    script << kz::ui::shell();
    const QString path = run(in);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(documentstest::partText(path, "word/settings.xml").contains(q("<w:hideSpellingErrors/>")));
    EXPECT_TRUE(documentstest::partText(path, "word/header1.xml").contains(q("实验中学测试运动会")));
    EXPECT_TRUE(documentstest::partText(path, "word/footer1.xml").contains("PAGE"));

    // A save that fails says so, naming the file; nothing is opened.
    documentstest::clearDocuments();
    context = {};
    const QString folder = Module2::documentsFolder();
    const QStringList before = documentstest::documentFiles();
    kz::ui::Script failing;
    failing << kz::ui::reply(kz::ui::Answer::Ok);
    {
        documentstest::FullDisk full;
        EXPECT_TRUE(run(totalInput()).isEmpty());
    }
    ASSERT_EQ(failing.messages().size(), 1);
    EXPECT_TRUE(failing.messages()[0].contains(folder + q("/测试运动会总分表.docx")));
    EXPECT_TRUE(failing.messages()[0].contains(q("磁盘已满")));
    EXPECT_TRUE(documentstest::opened(failing).isEmpty());
    EXPECT_FALSE(context.statuses.contains(q("正在打开,请稍候......")));
    EXPECT_EQ(documentstest::documentFiles(), before);
}

}  // namespace
}  // namespace results_total_test
