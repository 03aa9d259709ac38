// The records page of the settings window with the records plugged in: its
// grid from the grid task, and its five buttons with their boxes.
#include "recordsfixture.h"

#include "core/task.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "platform/word/word.h"
#include "records/boxes.h"
#include "records/exchange.h"
#include "records/plugin.h"
#include "settings/sysset.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QFontMetrics>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace page_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;
using kz::ui::Shown;
using recordstest::RecordsTest;

// The worker window, run at once.
kz::ui::Reply worker()
{
    return kz::ui::modal([](QDialog &d) {
        static_cast<jiandu &>(d).Timer1_Timer();
        return 0;
    });
}

class PageTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        kz::records::plugIn();
        addGroup(1, "小学");
        addGroup(2, "初中");
    }
    void TearDown() override
    {
        kz::task::clearTasks();
        kz::launch::launchers().records = nullptr;
        RecordsTest::TearDown();
    }
    // The settings window on the records page.
    std::unique_ptr<sysset> openPage()
    {
        auto w = std::make_unique<sysset>();
        Script script;
        script << worker();
        w->List1->setCurrentRow(sysset::PageRecords);
        EXPECT_EQ(script.pending(), 0u);
        return w;
    }
    void select(sysset &w, const QString &event, const QString &header)
    {
        kz::ui::FlexGrid *g = w.MSFlexGrid1;
        for (int r = 1; r < g->rows(); ++r)
            if (g->textMatrix(r, 0) == event)
                g->setRow(r);
        for (int c = 1; c < g->cols(); ++c)
            if (g->textMatrix(0, c) == header)
                g->setCol(c);
    }
    QString current(sysset &w) { return w.MSFlexGrid1->textMatrix(w.MSFlexGrid1->row(), w.MSFlexGrid1->col()); }
};

TEST_F(PageTest, PageShowsTheBestRecordsWithTheGroupsAsColumns)
{
    addRecord("100米", "小学", 1, 12034, "秒", "张三");
    addRecord("迎面接力", "初中", 1, 30012, "秒", "", "初一", "(1)班");
    auto w = openPage();
    kz::ui::FlexGrid *g = w->MSFlexGrid1;
    ASSERT_EQ(g->cols(), 5);
    ASSERT_EQ(g->rows(), 23);
    EXPECT_EQ(g->textMatrix(0, 0), "比赛\\竞赛组");
    EXPECT_EQ(g->textMatrix(0, 3), "初中男");
    EXPECT_EQ(g->textMatrix(2, 0), "100米");
    EXPECT_EQ(g->textMatrix(2, 1), "12.34秒");
    EXPECT_EQ(g->colWidth(0), kz::ui::FlexGrid::twipsToPixels(1500));
    // A group column three characters wide, wider where a record needs it.
    EXPECT_GE(g->colWidth(1), kz::ui::FlexGrid::twipsToPixels(3 * 260));
    EXPECT_EQ(g->fixedCols(), 1);
    EXPECT_EQ(g->fixedRows(), 1);
    EXPECT_EQ(g->col(), 1);
    select(*w, "100米", "小学男");
    EXPECT_EQ(current(*w), "12.34秒");
    select(*w, "迎面接力", "初中女");
    EXPECT_EQ(current(*w), "30.12秒");
}

// Every record shows whole in its column: a 3000米 record "12.30.05分" in a
// column three characters wide lost its first digit ("2.30.05分").
TEST_F(PageTest, EveryRecordShowsWholeInItsColumn)
{
    addRecord("3000米", "初中", 1, 12 * 60000 + 30000 + 5, "分", "张三");
    addRecord("1500米", "初中", 2, 5 * 60000 + 5000 + 12, "分", "李芳");
    addRecord("800米", "小学", 1, 2 * 60000 + 35000 + 12, "分", "王五");
    addRecord("立定跳远", "小学", 2, 1855, "厘米", "孙丽");
    addRecord("五项全能", "初中", 1, 3120, "分", "赵六");
    auto w = openPage();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    kz::ui::FlexGrid *g = w->MSFlexGrid1;
    select(*w, "3000米", "初中男");
    EXPECT_EQ(current(*w), "12.30.05分");
    const QFontMetrics fm(g->font());
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    for (int r = 0; r < g->rows(); ++r)
        for (int c = 0; c < g->cols(); ++c)
            EXPECT_LE(fm.horizontalAdvance(g->textMatrix(r, c)), g->colWidth(c) - 1 - 2 * margin)
                << g->textMatrix(r, c).toStdString();
    if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
        w->grab().save(QString::fromLocal8Bit(shots) + "/records-page.png");

    // A record typed in widens its column as the grid's refill would.
    select(*w, "3000米", "小学女");
    Script script;
    script << kz::ui::input("李四") << kz::ui::input("") << kz::ui::input("") << kz::ui::input("")
           << kz::ui::input("112.30.05") << kz::ui::reply(Answer::Ok);
    w->Command11_Click();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(current(*w), "112.30.05分");
    EXPECT_LE(fm.horizontalAdvance(current(*w)), g->colWidth(g->col()) - 1 - 2 * margin);
}

TEST_F(PageTest, AddingARecordAsksFiveBoxesChecksTheValueAndConfirms)
{
    auto w = openPage();
    select(*w, "100米", "小学男");
    Script script;
    // Blanks of every kind go from the holder's answers, as from every name.
    script << kz::ui::input(" 张\u3000三\u00A0") << kz::ui::input("12") << kz::ui::input("三年级") << kz::ui::input("1班")
           << kz::ui::input("12.5") << kz::ui::reply(Answer::Ok)  // format message
           << kz::ui::input("12.34秒") << kz::ui::reply(Answer::Ok);
    w->Command11_Click();
    EXPECT_EQ(script.pending(), 0u);
    const auto &log = script.log();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0].title, "正在录入小学男子组100米纪录成绩(1/5)");
    EXPECT_EQ(log[0].text, "竞赛组：小学男子组\n比赛项目：100米\n请输入创造该记录的学生的姓名");
    EXPECT_EQ(log[3].text, "竞赛组：小学男子组\n比赛项目：100米\n请输入该学生所在班级,可以留空!");
    EXPECT_EQ(log[4].title, "正在录入小学男子组100米(纪录成绩5/5)");
    EXPECT_EQ(log[4].text, "竞赛组：小学男子组\n比赛项目：100米\n数值分隔符请使用小数点“.”,如“10.16”\n\n\n请输入纪录成绩!单位为： 秒");
    EXPECT_EQ(log[5].text, "输入成绩格式非法!\n\n请以“12.05”或者“12.50”这样的格式输入成绩。");
    EXPECT_EQ(log[7].text, "小学男子组100米记录成绩由1班12号张三在三年级中创造。\n成绩为：12.34秒。\n"
                           "按“确定”录入该成绩，按“取消”放弃本次操作。");
    EXPECT_EQ(current(*w), "12.34秒");
    const auto row = db().query("SELECT * FROM DAKZ12");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0]["KZ65"].toText(), "张三");
    EXPECT_EQ(row[0]["KZ66"].toText(), "12");
    EXPECT_EQ(row[0]["KZ63"].toInt(), 12034);
    EXPECT_EQ(row[0]["KZ64"].toText(), "秒");
    EXPECT_EQ(row[0]["KZ62"].toInt(), 1);
    EXPECT_EQ(row[0]["KZ68"].toText(), "1班");
}

TEST_F(PageTest, AddingEndsOrAsksAgainAsEachAnswerDeserves)
{
    using kz::ui::input;
    using kz::ui::inputCancel;
    using kz::ui::reply;
    const QString eleven = "一二三四五六七八九十一";
    const struct {
        const char *event;
        const char *header;
        std::vector<kz::ui::Reply> replies;
        QStringList messages;  // the message boxes, in order
        int stored;            // rows afterwards
    } cases[] = {
        {"100米", "小学男", {input(eleven), reply(Answer::Ok)}, {"名字太长。"}, 0},
        {"100米", "小学男", {input("一二三四五六七八九十"), input("123456"), reply(Answer::Ok)}, {"号码太长。"}, 0},
        {"100米", "小学男", {input(" "), input(""), inputCancel()}, {}, 0},  // an empty name asks again
        // What an import would refuse is refused when typed too.
        {"100米", "小学男", {input("张\t三"), reply(Answer::Ok)},
         {"文字中的第2个字符是换行符、制表符之类的控制字符，无法保存。"}, 0},
        {"100米", "小学男", {input("张三\u200B"), reply(Answer::Ok)},
         {"文字中的第3个字符是零宽空格、文字方向符之类看不见的格式字符，无法保存。"}, 0},
        {"100米", "小学男", {input("甲"), input(""), input("初\x1b一"), reply(Answer::Ok)},
         {"文字中的第2个字符是换行符、制表符之类的控制字符，无法保存。"}, 0},
        {"100米", "小学男", {input("甲"), input(""), input(eleven), reply(Answer::Ok)}, {"年级名太长。"}, 0},
        {"100米", "小学男", {input("甲"), input(""), input(""), input(eleven), reply(Answer::Ok)}, {"班级名太长。"}, 0},
        {"100米", "小学男", {input("甲"), input(""), input(""), input(""), inputCancel()}, {}, 0},
        {"100米", "小学男",
         {input("甲"), input(""), input(""), input(""), input("12.34"), reply(Answer::Cancel)}, {}, 0},
        // Silent and spoken refusals of the value ask again.
        {"1500米", "初中女",
         {input("甲"), input(""), input(""), input(""), input("0分"), input("35792"), reply(Answer::Ok),
          input("4.05"), reply(Answer::Ok)},
         {"成绩太大，请仔细检查。"}, 1},
        // The women's column of a mixed team stores sex 1.
        {"迎面接力", "小学女",
         {input("一年级(1)班"), input(""), input(""), input(""), input("30.12"), reply(Answer::Ok)}, {}, 2},
        // And the same value again is there already, from either column.
        {"迎面接力", "小学男",
         {input("另一队"), input(""), input(""), input(""), input("30.12"), reply(Answer::Ok), reply(Answer::Ok)},
         {"该记录已经存在,无需再录入!"}, 2},
        // Combined: whole points, the cell shows the typed text.
        {"三项全能", "小学男",
         {input("乙"), input(""), input(""), input(""), input("845"), reply(Answer::Ok)}, {}, 3},
        // A header cell is not a record's place.
        {"", "小学男", {reply(Answer::Ok)}, {"请点击选择其中一项内容"}, 3},
    };
    auto w = openPage();
    for (const auto &c : cases) {
        w->MSFlexGrid1->setRow(0);
        select(*w, QString::fromUtf8(c.event), QString::fromUtf8(c.header));
        Script script;
        for (const auto &r : c.replies)
            script << r;
        w->Command11_Click();
        EXPECT_EQ(script.pending(), 0u) << c.event;
        QStringList messages;
        for (const Shown &s : script.log())
            if (s.kind == Shown::Kind::Message && !s.text.contains("按“确定”录入"))
                messages << s.text;
        EXPECT_EQ(messages, c.messages) << c.event;
        EXPECT_EQ(recordCount(), c.stored) << c.event;
    }
    EXPECT_EQ(count("SELECT KZ62 FROM DAKZ12 WHERE KZ59 = '迎面接力'"), 1);
    EXPECT_EQ(count("SELECT KZ63 FROM DAKZ12 WHERE KZ59 = '三项全能'"), 845);
    EXPECT_EQ(count("SELECT KZ63 FROM DAKZ12 WHERE KZ59 = '1500米'"), 4 * 60000 + 5000);
}

// The dialog refuses what the exchange table refuses, with its message, and
// asks again: a part the unit does not hold (stored before as 1.25秒 after
// confirming "1.25.30秒"), a part beyond its place's range (stored before as
// 9.05厘米). The box asks again showing what was typed, to be put right; the
// hint's other word is taken, and the cell then shows the record as a refill
// does.
TEST_F(PageTest, AddingRefusesWhatTheExchangeTableRefusesAndAsksAgain)
{
    using kz::ui::input;
    using kz::ui::reply;
    const struct {
        const char *event;
        const char *header;
        std::vector<kz::ui::Reply> replies;
        QStringList messages;  // the message boxes, in order
        const char *confirmed;  // the value the confirmation names
        const char *cell;
        qint64 stored;
        QStringList asked;  // what the value box showed each time it opened
    } cases[] = {
        {"400米", "小学男",
         {input("甲"), input(""), input(""), input(""), input("1.25.30"), reply(Answer::Ok), input("85.30"),
          reply(Answer::Ok)},
         {"以“秒”为单位的成绩最多只能有1个分隔符“.”，请写成“75.12秒”或“1.15.12分”。"}, "85.30秒", "85.30秒", 85030,
         {"0秒", "1.25.30"}},
        {"立定跳远", "小学女",
         {input("乙"), input(""), input(""), input(""), input("1.85"), reply(Answer::Ok), input("185.55厘米"),
          reply(Answer::Ok), input("1.85米"), reply(Answer::Ok)},
         {"以“厘米”为单位的成绩中，“85”是毫米数，只能是0到9，请写成“185厘米”或“1.85米”。",
          "以“厘米”为单位的成绩中，“55”是毫米数，只能是0到9，请写成“185厘米”或“1.85米”。"},
         "1.85米", "185厘米", 1850, {"0厘米", "1.85", "185.55厘米"}},
        {"800米", "初中男",
         {input("丙"), input(""), input(""), input(""), input("2.75.12"), reply(Answer::Ok), input("155.12秒"),
          reply(Answer::Ok)},
         {"以“分”为单位的成绩中，“75”是秒数，只能是0到59，请写成“2.35.12分”或“155.12秒”。"}, "155.12秒", "2.35.12分",
         155012, {"0分", "2.75.12"}},
        // A third digit below the second, refused with the competition
        // window's hint: stored, 9870 would hold 870 hundredths.
        {"60米", "初中男",
         {input("丁"), input(""), input(""), input(""), input("9.870秒"), reply(Answer::Ok), input("9.87"),
          reply(Answer::Ok)},
         {"输入成绩格式非法!\n\n请以“9.87”这样的格式输入成绩。"}, "9.87秒", "9.87秒", 9087, {"0秒", "9.870秒"}},
        {"3000米", "初中女",
         {input("戊"), input(""), input(""), input(""), input("4.35.120分"), reply(Answer::Ok), input("4.35.12"),
          reply(Answer::Ok)},
         {"输入成绩格式非法!\n\n请以“4.35.12”这样的格式输入成绩。"}, "4.35.12分", "4.35.12分", 275012,
         {"0分", "4.35.120分"}},
    };
    auto w = openPage();
    for (const auto &c : cases) {
        select(*w, QString::fromUtf8(c.event), QString::fromUtf8(c.header));
        Script script;
        for (const auto &r : c.replies)
            script << r;
        w->Command11_Click();
        EXPECT_EQ(script.pending(), 0u) << c.event;
        QStringList messages, asked;
        QString confirm;
        for (const Shown &s : script.log()) {
            if (s.kind == Shown::Kind::Input && s.title.endsWith("(纪录成绩5/5)"))
                asked << s.initial;
            if (s.kind != Shown::Kind::Message)
                continue;
            if (s.text.contains("按“确定”录入"))
                confirm = s.text;
            else
                messages << s.text;
        }
        EXPECT_EQ(messages, c.messages) << c.event;
        EXPECT_EQ(asked, c.asked) << c.event;
        EXPECT_TRUE(confirm.contains(QStringLiteral("成绩为：") + QString::fromUtf8(c.confirmed) + QStringLiteral("。")))
            << confirm.toStdString();
        EXPECT_EQ(current(*w), QString::fromUtf8(c.cell)) << c.event;
        EXPECT_EQ(count(QStringLiteral("SELECT KZ63 FROM DAKZ12 WHERE KZ59 = '%1'").arg(QString::fromUtf8(c.event))),
                  c.stored)
            << c.event;
    }
    // A refill shows what the cells showed.
    auto again = openPage();
    for (const auto &c : cases) {
        select(*again, QString::fromUtf8(c.event), QString::fromUtf8(c.header));
        EXPECT_EQ(current(*again), QString::fromUtf8(c.cell)) << c.event;
    }
}

TEST_F(PageTest, DetailsAndDeletionActOnTheCellsRecord)
{
    addRecord("迎面接力", "小学", 1, 30012, "秒", "", "一年级", "(2)班", "春季运动会");
    auto w = openPage();
    select(*w, "迎面接力", "小学女");
    {
        Script script;
        script << kz::ui::reply(Answer::Ok);
        w->Command12_Click();
        EXPECT_EQ(script.messages(), QStringList{"该记录在春季运动会小学男子 迎面接力决赛中由一年级(2)班运动员“”创造"});
    }
    {
        // The question's default is No: Enter keeps the record.
        QTimer::singleShot(0, [] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Return);
        });
        w->Command6_Click();
        EXPECT_EQ(recordCount(), 1);
        EXPECT_EQ(current(*w), "30.12秒");
    }
    {
        Script script;
        script << kz::ui::reply(Answer::Yes);
        w->Command6_Click();
        EXPECT_EQ(script.messages(),
                  QStringList{"真的要删除春季运动会小学男子 迎面接力决赛中由一年级(2)班号运动员创造的30.12秒记录成绩嘛？"});
        EXPECT_EQ(recordCount(), 0);
        EXPECT_EQ(current(*w), "");
    }
    {
        Script script;
        script << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
        w->Command12_Click();
        w->Command6_Click();
        EXPECT_EQ(script.messages(), (QStringList{"此竞赛组在该比赛项目中没有纪录成绩", "此竞赛组在该比赛项目中没有纪录成绩"}));
    }
}

TEST_F(PageTest, ExportWritesTheChosenFileAndOpensIt)
{
    addRecord("100米", "小学", 1, 12034, "秒", "张三");
    auto w = openPage();
    const QString path = kz::test::freshDir("export") + "/记录";
    {
        Script script;
        script << kz::ui::file(path) << worker() << kz::ui::shell();
        w->Command24_Click();
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.log().size(), 3u);
        EXPECT_EQ(script.log()[0].text, "保存记录成绩导出导入表");
        EXPECT_EQ(script.log()[2].kind, Shown::Kind::Shell);
        EXPECT_EQ(script.log()[2].text, path + ".docx");
    }
    EXPECT_TRUE(QFileInfo::exists(path + ".docx"));
    {
        Script script;  // a cancelled dialog starts nothing
        script << kz::ui::fileCancel(Shown::Kind::SaveFile);
        w->Command24_Click();
        EXPECT_EQ(script.log().size(), 1u);
    }
}

TEST_F(PageTest, ImportSaysItsNoteReadsTheFileAndRefillsTheGrid)
{
    addRecord("100米", "小学", 1, 12034, "秒", "张三");
    const QString dir = kz::test::freshDir("import");
    {
        kz::task::QuietContext quiet;
        ASSERT_TRUE(kz::records::writeExchangeTable(db(), dir + "/t.docx", quiet).saved);
    }
    db().exec("DELETE FROM DAKZ12");
    auto w = openPage();
    select(*w, "100米", "小学男");
    EXPECT_EQ(current(*w), "");
    const QString note = "只有在第一次使用本软件时需要导入记录成绩，在今后的比赛中，记录成绩会自动收录。";
    {
        Script script;
        script << kz::ui::reply(Answer::Ok) << kz::ui::file(dir + "/t.docx") << worker() << worker();
        w->Command25_Click();
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(script.messages(), QStringList{note});
        EXPECT_EQ(script.log()[1].text, "导入记录成绩");
    }
    EXPECT_EQ(current(*w), "12.34秒");
    EXPECT_EQ(recordCount(), 1);
    {
        // A missing file says so; the grid is filled again all the same.
        Script script;
        script << kz::ui::reply(Answer::Ok) << kz::ui::file(dir + "/gone.docx") << worker() << kz::ui::reply(Answer::Ok)
               << worker();
        w->Command25_Click();
        EXPECT_EQ(script.messages(), (QStringList{note, "找不到文档“" + dir + "/gone.docx”。"}));
    }
    {
        Script script;  // cancelled: the note only
        script << kz::ui::reply(Answer::Ok) << kz::ui::fileCancel(Shown::Kind::OpenFile);
        w->Command25_Click();
        EXPECT_EQ(script.log().size(), 2u);
    }
}

// However many values a table refuses, the import shows them in one list
// after the task, the first 50 of them and the count of all.
TEST_F(PageTest, ImportRefusalsComeInOneBoundedList)
{
    const QString dir = kz::test::freshDir("refusals");
    const auto tableOf = [&](const QString &path, int rows) {
        kz::word::Document doc;
        auto t = doc.addTable(rows + 3, 5);
        t.cell(1, 2).setText("小学");
        for (int r = 4; r < rows + 4; ++r) {
            const QStringList cells{"100米", "甲", "5.31米", "乙", "12秒abc"};
            for (int c = 0; c < 5; ++c)
                t.cell(r, c + 1).setText(cells[c]);
        }
        doc.save(path);
    };
    const QString where = "该项目的纪录成绩只能以“秒”、“分”或“时”为单位填写。（小学 第%1行 100米 %2）";
    const QString note = "只有在第一次使用本软件时需要导入记录成绩，在今后的比赛中，记录成绩会自动收录。";
    auto w = openPage();
    const struct {
        int rows;
        int listed;
        QString tail;
    } cases[] = {
        {2, 4, ""},                                     // a few: all of them, nothing counted
        {25, 50, ""},                                   // just as many as are listed
        {30, 50, "……（共60条消息，只列出了前50条）"},  // more: the rest counted
    };
    for (const auto &c : cases) {
        const QString path = dir + QStringLiteral("/t%1.docx").arg(c.rows);
        tableOf(path, c.rows);
        Script script;
        script << kz::ui::reply(Answer::Ok) << kz::ui::file(path) << worker() << kz::ui::reply(Answer::Ok)
               << worker();
        w->Command25_Click();
        EXPECT_EQ(script.pending(), 0u) << c.rows;
        const QStringList messages = script.messages();
        ASSERT_EQ(messages.size(), 2) << c.rows;
        EXPECT_EQ(messages[0], note);
        QStringList lines;
        for (int i = 0; i < c.listed; ++i)
            lines << where.arg(4 + i / 2).arg(i % 2 ? "女子组 12秒abc" : "男子组 5.31米");
        if (!c.tail.isEmpty())
            lines << c.tail;
        EXPECT_EQ(messages[1], lines.join("\n")) << c.rows;
    }
    EXPECT_EQ(recordCount(), 0);
}

}  // namespace
}  // namespace page_test
