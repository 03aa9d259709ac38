// The registration window on a fixture meet: its class list and grid, entries
// under the limits, bibs, names, leaders and the commands.
#include "registration/baoming.h"

#include "core/athletewriter.h"
#include "core/task.h"
#include "core/tasks/numbering.h"
#include "core/tasks/registration.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "desktop/lockwait.h"
#include "desktop/meet.h"
#include "fakewebserver.h"
#include "heldwrite.h"
#include "logout.h"
#include "meetfixture.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace baoming_test {
namespace {

using kz::ui::Answer;
using kz::ui::FlexGrid;
using kz::ui::Script;
namespace reg = kz::registration;

// Two grade groups: 小学 with the one-class 五年级, 初中 with 初一 (3 classes)
// and 初二 (2); individual, team, mixed-team and combined events.
class Registration : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远", "跳高", "4×100米接力", "迎面接力", "三项全能"};
        kz::test::GroupSetup primary("小学", {{"五年级", "五", 1}});
        kz::test::GroupSetup middle("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}});
        for (auto *g : {&primary, &middle}) {
            g->perClass = 8;
            g->perAthlete = 2;
            g->perEvent = 2;
            g->combined = 3;
        }
        setup.groups = {primary, middle};
        meet = kz::test::createMeet(setup);
        Module1::loadydh();
        ASSERT_EQ(Module1::ydhid, meet);
        chuyi = kz::test::gradeId("初一");
        wunianji = kz::test::gradeId("五年级");
    }
    void TearDown() override
    {
        kz::task::clearTasks();
        DataFileTest::TearDown();
    }

    // Registration that may close: enough athletes, a numbering that only
    // says it numbered, no output page; the web server's socket in a runtime
    // folder of the test's own, and a program folder without Sorvel.
    void readyToClose()
    {
        qputenv("TMPDIR", kz::test::freshDir("sockets").toUtf8());
        Module1::apppath = kz::test::freshDir("noserver");
        for (int i = 0; i < 29; ++i)  // 30 % of the places: registration may close
            athlete(chuyi, 1 + i % 3, 1 + i % 2, QString("运动员%1").arg(i));
        kz::task::registerTask<kz::task::Numbering>({false, QString(), [](kz::task::Context &, const kz::task::NumberingInput &) {
                                       Module1::bhzt = 2;
                                       return kz::task::OutputOf<kz::task::Numbering>{};
                                   }});
        kz::launch::launchers().output = [](QWidget *) {};
    }

    // The window opened as the main window opens it (no web server).
    std::unique_ptr<baoming> open()
    {
        auto w = std::make_unique<baoming>();
        w->findServer = [] { return kz::ipc::FoundServer{}; };
        w->resize(1000, 600);
        w->Form_Load();
        return w;
    }
    static void select(baoming &w, const QString &cls, int sex = 0)
    {
        w.Combo3->setCurrentIndex(sex);
        const int i = w.Combo1->findText(cls);
        ASSERT_GE(i, 0) << cls.toStdString();
        w.Combo1->setCurrentIndex(i);
        w.listst(i, sex);
    }
    static QStringList headers(const baoming &w)
    {
        QStringList out;
        for (int c = 0; c < w.MSFlexGrid1->cols(); ++c)
            out << w.MSFlexGrid1->textMatrix(0, c);
        return out;
    }
    static int colOf(const baoming &w, const QString &header)
    {
        for (int c = 0; c < w.MSFlexGrid1->cols(); ++c)
            if (w.MSFlexGrid1->textMatrix(0, c) == header)
                return c;
        ADD_FAILURE() << "no column " << header.toStdString();
        return -1;
    }
    static int rowOf(const baoming &w, const QString &name)
    {
        for (int r = 1; r < w.MSFlexGrid1->rows(); ++r)
            if (w.MSFlexGrid1->textMatrix(r, 2) == name)
                return r;
        ADD_FAILURE() << "no athlete " << name.toStdString();
        return -1;
    }
    // The mouse over a cell of the grid (row rows() is the space below the
    // last row): the widget that shows it and the point in it. The window
    // is shown, as the user sees it.
    static std::pair<QWidget *, QPoint> under(baoming &w, int r, int c)
    {
        if (!w.isVisible()) {
            w.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        }
        FlexGrid *g = w.MSFlexGrid1;
        QPoint p;
        if (r < g->rows()) {
            p = g->cellRect(r, c).center();
        } else {
            const QRect last = g->cellRect(g->rows() - 1, c);
            p = QPoint(last.center().x(), last.bottom() + last.height());
        }
        QWidget *widget = g->childAt(p);
        EXPECT_NE(widget, nullptr);
        return {widget, widget->mapFrom(g, p)};
    }
    static void click(baoming &w, int r, int c, Qt::MouseButton button = Qt::LeftButton)
    {
        const auto [widget, at] = under(w, r, c);
        QTest::mouseClick(widget, button, {}, at);
    }
    // The toolkit's double click: a click, then the second press and its
    // release.
    static void dblClick(baoming &w, int r, int c, Qt::MouseButton button = Qt::LeftButton)
    {
        const auto [widget, at] = under(w, r, c);
        QTest::mouseClick(widget, button, {}, at);
        QTest::mouseDClick(widget, button, {}, at);
        QTest::mouseRelease(widget, button, {}, at);
    }
    // Ticks an athlete and clicks an event cell; returns the boxes shown.
    static QStringList enter(baoming &w, const QString &name, const QString &event, int answers = 0)
    {
        Script s;
        for (int i = 0; i < answers; ++i)
            s << kz::ui::reply(Answer::Ok);
        const int r = rowOf(w, name);
        if (!w.MSFlexGrid1->isTicked(r))
            click(w, r, 0);
        click(w, r, colOf(w, event));
        return s.messages();
    }
    qint64 entries(int athlete)
    {
        return db().query("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ84 = ?", {meet, athlete}).scalar().toInt();
    }
    int athlete(int grade, int cls, int sex, const QString &name, const QString &bib = QString())
    {
        return kz::test::addAthlete(meet, grade, cls, sex, name, bib);
    }

    int meet = 0;
    int chuyi = 0;
    int wunianji = 0;
};

// --- class list and grid ------------------------------------------------------------

TEST_F(Registration, ClassListLabelsEachClassOnce)
{
    const auto classes = reg::listClasses(db(), meet);
    QStringList labels;
    for (const auto &c : classes)
        labels << c.label;
    EXPECT_EQ(labels, (QStringList{"五年级", "初一(1)班", "初一(2)班", "初一(3)班", "初二(1)班", "初二(2)班"}));
    EXPECT_EQ(classes[2].gradeId, chuyi);
    EXPECT_EQ(classes[2].classNo, 2);
    EXPECT_EQ(reg::classLabel("X", 3, 3, "班"), "X(3)班");
    EXPECT_EQ(reg::classLabel("X", 1, 1, "班"), "X");
}

TEST_F(Registration, GridListsEventsTeamsMixedAndCombinedInOrder)
{
    athlete(chuyi, 1, 2, "李娜");
    athlete(chuyi, 1, 1, "张伟", "012");
    athlete(chuyi, 1, 1, "王强");
    Script s;  // no box
    const auto w = open();
    select(*w, "初一(1)班");
    EXPECT_EQ(headers(*w), (QStringList{"", "号码", "姓名", "100米", "跳高", "跳远", "4×100米接力", "迎面接力",
                                        "三项全能", "学生NU", "性别", "班级", "年级"}));
    // Men first, then women, each by id; the bib column shows with one bib.
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 2), "张伟");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(2, 2), "王强");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(3, 2), "李娜");
    EXPECT_GT(w->MSFlexGrid1->colWidth(1), 0);
    for (int c = 9; c < 13; ++c)
        EXPECT_EQ(w->MSFlexGrid1->colWidth(c), 0) << c;
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(3, 10), "2");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(3, 11), "1");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(3, 12), QString::number(chuyi));
    // Only even athlete rows are shaded, and only in the event columns.
    EXPECT_TRUE(w->MSFlexGrid1->cellBackColor(2, 3).isValid());
    EXPECT_FALSE(w->MSFlexGrid1->cellBackColor(1, 3).isValid());
    EXPECT_FALSE(w->MSFlexGrid1->cellBackColor(2, 2).isValid());
    EXPECT_EQ(w->Label3->text(), "报名要求:\n每组限报8人,每人限报2项,每项限报2人,全能运动员限报3项.");
    EXPECT_EQ(w->jszid, 0);
    if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
        w->grab().save(QString::fromLocal8Bit(shots) + "/baoming.png");

    // Women only: their group's id; without bibs the bib column hides.
    select(*w, "初一(1)班", 2);
    EXPECT_EQ(w->MSFlexGrid1->rows(), 2);
    EXPECT_EQ(w->MSFlexGrid1->colWidth(1), 0);
    EXPECT_NE(w->jszid, 0);
    EXPECT_TRUE(headers(*w).contains("迎面接力"));
    EXPECT_TRUE(s.log().empty());
}

TEST_F(Registration, LimitsTextAndEventWidths)
{
    reg::Limits l{true, 8, 3, 2, 0, 0};
    EXPECT_EQ(reg::limitsText(l), "报名要求:\n每组限报8人,每人限报3项,每项限报2人.");
    l.combined = 2;
    EXPECT_EQ(reg::limitsText(l), "报名要求:\n每组限报8人,每人限报3项,每项限报2人,全能运动员限报2项.");
    EXPECT_EQ(reg::limitsText({}), "报名要求:未找到。");

    // 11805 twips, bib hidden, 10 columns: 1027 is 247 over 780, so 927.
    const auto ten = reg::eventWidths(11805, 300 + 0 + 1000, 10);
    EXPECT_EQ(ten.width, 927);
    EXPECT_EQ(ten.perLine, 3);
    EXPECT_EQ(reg::headerLines(5, ten.perLine), 2);
    const auto sixty = reg::eventWidths(11805, 1300, 60);
    EXPECT_EQ(sixty.width, 260);
    EXPECT_EQ(sixty.perLine, 1);
    EXPECT_EQ(reg::headerLines(2, sixty.perLine), 2);
}

// On a 1024×768 window, however many events share the width, the header row
// is high enough for every heading's wrapped lines: "4×100米接力" keeps its
// second line wherever the character count gives it one line fewer.
TEST_F(Registration, EveryHeadingShowsAllItsLinesAt1024x768)
{
    const QStringList catalogue{"4×100米接力", "60米",   "100米",    "200米",    "400米",  "800米",
                                "1500米",      "3000米", "100米栏",  "110米栏",  "跳远",   "跳高",
                                "三级跳远",    "立定跳远", "铅球",   "掷实心球", "掷垒球"};
    for (const int events : {6, 9, 11, 12, 13, 15, 17}) {
        SCOPED_TRACE(testing::Message() << events << " events");
        kz::test::MeetSetup setup;
        setup.events = catalogue.mid(0, events);
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
        kz::test::createMeet(setup);
        Module1::loadydh();
        Script s;  // no box
        const auto w = open();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->resize(1024, 768);
        QApplication::processEvents();
        ASSERT_EQ(w->width(), 1024);
        select(*w, "初一(1)班");
        FlexGrid *g = w->MSFlexGrid1;
        ASSERT_EQ(g->cols(), events + 7);
        const QFontMetrics fm(g->font());
        const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        for (int c = 3; c < events + 3; ++c) {
            const QString heading = g->textMatrix(0, c);
            const QRect need =
                fm.boundingRect(QRect(0, 0, g->colWidth(c) - 1 - 2 * margin, 1 << 20), Qt::TextWordWrap, heading);
            EXPECT_LE(need.height(), g->rowHeight(0) - 1) << heading.toStdString() << " in " << g->colWidth(c);
        }
        if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
            w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/baoming-1024-%1.png").arg(events));
        EXPECT_TRUE(s.log().empty());
    }
}

// A school's full programme, every catalogue event and two it added (24
// columns), on the window as a 1366×768 and a 1920×1080 screen give it: each
// heading's lines fit its column, so no line is cut short ("4×…") and the
// three relays 4×100, 4×200 and 4×400米接力 stay apart.
TEST_F(Registration, EveryHeadingFitsItsColumnOnCommonScreens)
{
    // Each added as the catalogue event it is like.
    for (const auto &[added, like] : {std::pair{"50米", "100米"}, std::pair{"4×200米接力", "4×100米接力"}})
        db().exec("INSERT INTO DAKZ8 (KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95, KZ139, KZ140)"
                  " SELECT KZ85, KZ86, KZ87, ?, KZ89, KZ90, (SELECT max(KZ91) + 1 FROM DAKZ8), KZ92, KZ93, KZ94,"
                  " KZ95, KZ139, KZ140 FROM DAKZ8 WHERE KZ88 = ?",
                  {QString::fromUtf8(added), QString::fromUtf8(like)});
    kz::test::MeetSetup setup;  // every catalogue event
    setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
    kz::test::createMeet(setup);
    Module1::loadydh();
    // The window covers the work area but 20 pixels each way.
    for (const QSize size : {QSize(1346, 748), QSize(1900, 1060)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        Script s;  // no box
        const auto w = open();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->resize(size);
        QApplication::processEvents();
        ASSERT_EQ(w->size(), size);
        select(*w, "初一(1)班");
        FlexGrid *g = w->MSFlexGrid1;
        ASSERT_EQ(g->cols(), 24 + 7);
        // Laid out as the grid draws a cell: its font, wrapped at words
        // within the cell less its margins and grid line.
        const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        QStringList relays;
        for (int c = 3; c < g->cols() - 4; ++c) {
            const QString heading = g->textMatrix(0, c);
            const int width = g->colWidth(c) - 1 - 2 * margin;
            QTextLayout layout(heading, g->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal height = 0;
            QStringList lines;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                height += line.height();
                lines << heading.mid(line.textStart(), line.textLength());
                EXPECT_LE(line.naturalTextWidth(), width)
                    << heading.toStdString() << " in " << width << ": " << lines.join('/').toStdString();
            }
            layout.endLayout();
            EXPECT_LE(height, g->rowHeight(0) - 1) << heading.toStdString();
            if (heading.contains(QStringLiteral("×")))
                relays << lines.first();
        }
        // Their first lines tell the relays apart.
        EXPECT_EQ(relays.size(), 3);
        EXPECT_EQ(relays.removeDuplicates(), 0) << relays.join('|').toStdString();
        if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
            w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/baoming-%1.png").arg(size.width()));
        EXPECT_TRUE(s.log().empty());
    }
}

TEST_F(Registration, GradeGroupWithoutEventsEmptiesTheGrid)
{
    db().exec("DELETE FROM DAKZ16 WHERE KZ11 IN (SELECT KZ100 FROM DAKZ6 WHERE KZ96 = '小学' AND KZ99 = ?)", {meet});
    auto w = std::make_unique<baoming>();
    w->findServer = [] { return kz::ipc::FoundServer{}; };
    Script s;
    s << kz::ui::reply(Answer::Ok);
    w->Form_Load();  // the first class is 五年级
    EXPECT_EQ(s.messages(), QStringList{"错误，该年级组找不到任何比赛项目!"});
    EXPECT_EQ(w->MSFlexGrid1->rows(), 0);
    EXPECT_FALSE(w->Command1[0]->isEnabled());
    select(*w, "初一(1)班");
    EXPECT_TRUE(w->Command1[0]->isEnabled());
}

// --- entries and limits -------------------------------------------------------------

TEST_F(Registration, EntriesNeedATickAndRespectEveryLimit)
{
    for (const char *name : {"甲", "乙", "丙"})
        athlete(chuyi, 2, 1, QString::fromUtf8(name));
    const int girl = athlete(chuyi, 2, 2, "丁");
    const auto w = open();
    select(*w, "初一(2)班");
    const int jia = rowOf(*w, "甲");

    // Not ticked: a click in an event cell does nothing at all.
    {
        Script s;
        click(*w, jia, colOf(*w, "100米"));
        EXPECT_TRUE(s.log().empty());
        EXPECT_EQ(w->MSFlexGrid1->textMatrix(jia, colOf(*w, "100米")), "");
    }
    // Per athlete: two individual events, the third refused.
    EXPECT_TRUE(enter(*w, "甲", "100米").isEmpty());
    EXPECT_TRUE(enter(*w, "甲", "跳远").isEmpty());
    EXPECT_EQ(enter(*w, "甲", "跳高", 1), QStringList{"此组每人限报2项!该运动员已报2项！"});
    // Teams count nowhere.
    EXPECT_TRUE(enter(*w, "甲", "4×100米接力").isEmpty());
    // Per event, class and sex: two boys in 100米, the third refused; the
    // girl is not counted against them.
    EXPECT_TRUE(enter(*w, "乙", "100米").isEmpty());
    EXPECT_EQ(enter(*w, "丙", "100米", 1), QStringList{"此项每组限报2人!该项已经2名运动员报名！"});
    EXPECT_TRUE(enter(*w, "丁", "100米").isEmpty());
    EXPECT_EQ(entries(girl), 1);

    // Withdrawing empties the cell and deletes the row.
    const int jiaId = w->MSFlexGrid1->textMatrix(jia, w->MSFlexGrid1->cols() - 4).toInt();
    EXPECT_EQ(entries(jiaId), 3);
    EXPECT_TRUE(enter(*w, "甲", "跳远").isEmpty());
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(jia, colOf(*w, "跳远")), "");
    EXPECT_EQ(entries(jiaId), 2);
}

TEST_F(Registration, AnEntryIsCheckedInTheTransactionThatWritesIt)
{
    for (const char *name : {"甲", "乙", "丙"})
        athlete(chuyi, 2, 1, QString::fromUtf8(name));
    const auto w = open();
    select(*w, "初一(2)班");
    EXPECT_TRUE(enter(*w, "乙", "100米").isEmpty());
    // The web server holds the write lock and enters 丙 in 100米 as well,
    // the second of the class; it commits while the click waits for the lock.
    const int comp = kz::test::competitionId(meet, "100米", "初中", 1);
    const int bing = w->MSFlexGrid1->textMatrix(rowOf(*w, "丙"), w->MSFlexGrid1->cols() - 4).toInt();
    auto web = kz::db::Database::open(db().path());
    web.exec("BEGIN IMMEDIATE");
    web.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {comp, meet, bing});
    std::thread commit([&web] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        web.exec("COMMIT");
    });
    const QStringList told = enter(*w, "甲", "100米", 1);
    commit.join();
    EXPECT_EQ(told, QStringList{"此项每组限报2人!该项已经2名运动员报名！"});
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ?", {meet, comp}).scalar().toInt(), 2);
}

TEST_F(Registration, CombinedEventHoldsTheAthleteToItsOwnLimit)
{
    const int a = athlete(wunianji, 1, 1, "小明");
    const auto w = open();
    select(*w, "五年级");
    // One row for each component; the column shows it.
    EXPECT_TRUE(enter(*w, "小明", "三项全能").isEmpty());
    EXPECT_EQ(entries(a), 3);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOf(*w, "小明"), colOf(*w, "三项全能")), "√");
    // With a combined event 全能限报 3 holds: two more events, not three.
    EXPECT_TRUE(enter(*w, "小明", "100米").isEmpty());
    EXPECT_TRUE(enter(*w, "小明", "跳远").isEmpty());
    EXPECT_EQ(enter(*w, "小明", "跳高", 1), QStringList{"此组全能运动员限报3项!该运动员已报3项！"});
    // Withdrawing the combined event deletes every component row.
    EXPECT_TRUE(enter(*w, "小明", "三项全能").isEmpty());
    EXPECT_EQ(entries(a), 2);
    // Listed again, the marks come from the data file.
    select(*w, "五年级");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, colOf(*w, "100米")), "√");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, colOf(*w, "三项全能")), "");
}

TEST_F(Registration, MixedTeamEntryOfAGirlGoesToTheMensCompetition)
{
    const int girl = athlete(chuyi, 1, 2, "小红");
    const auto w = open();
    select(*w, "初一(1)班", 2);
    EXPECT_TRUE(enter(*w, "小红", "迎面接力").isEmpty());
    const int mens = kz::test::competitionId(meet, "迎面接力", "初中", 1);
    ASSERT_GT(mens, 0);
    EXPECT_EQ(db().query("SELECT KZ82 FROM DAKZ3 WHERE KZ84 = ? AND KZ83 = ?", {girl, meet}).scalar().toInt(), mens);
}

TEST_F(Registration, DrawnHeatsRefuseEntryChanges)
{
    const int a = athlete(chuyi, 1, 1, "张三");
    const int comp = kz::test::competitionId(meet, "100米", "初中", 1);
    db().exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(?, 1, ?, 3)", {comp, meet});
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, 99, 1, ?, 1)", {meet});
    const auto w = open();
    select(*w, "初一(1)班");
    EXPECT_EQ(enter(*w, "张三", "100米", 2),
              (QStringList{"该比赛已经完成运动员分组分道，请到“比赛管理”界面增加或者删除运动员。", "报名失败！"}));
    EXPECT_EQ(entries(a), 0);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOf(*w, "张三"), colOf(*w, "100米")), "");
}

TEST_F(Registration, CornerCellTicksAllAndPressesOutsideCellsChangeNothing)
{
    athlete(chuyi, 1, 1, "甲");
    athlete(chuyi, 1, 1, "乙");
    const auto w = open();
    select(*w, "初一(1)班");
    FlexGrid *g = w->MSFlexGrid1;
    Script s;
    // The corner ticks all with any button.
    click(*w, 0, 0, Qt::RightButton);
    EXPECT_TRUE(g->isTicked(1) && g->isTicked(2));
    EXPECT_TRUE(w->wxdj);  // the header row is outside the athletes' cells
    click(*w, 0, 0);
    EXPECT_FALSE(g->isTicked(1) || g->isTicked(2));
    // A click in the header of an event column changes nothing.
    g->setTicked(1, true);
    click(*w, 0, 3);
    EXPECT_TRUE(w->wxdj);
    EXPECT_EQ(g->textMatrix(1, 3), "");
    // A click in a cell enters.
    click(*w, 1, 3);
    EXPECT_FALSE(w->wxdj);
    EXPECT_EQ(g->textMatrix(1, 3), "√");
    EXPECT_TRUE(s.log().empty());
}

TEST_F(Registration, OnlyALeftClickOnTheCellUnderTheMouseChangesIt)
{
    const int jia = athlete(chuyi, 1, 1, "甲", "101");
    const int yi = athlete(chuyi, 1, 1, "乙", "102");
    const auto w = open();
    select(*w, "初一(1)班");
    FlexGrid *g = w->MSFlexGrid1;
    const int run = colOf(*w, "100米");
    const int jump = colOf(*w, "跳远");
    Script s;
    click(*w, 1, 0);
    click(*w, 2, 0);
    click(*w, 1, run);
    EXPECT_EQ(entries(jia), 1);
    // Other buttons, anywhere in the athletes' cells, change nothing: not
    // the cell under the mouse, not the cell the last click left current.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
        for (const auto &[r, c] : std::vector<std::pair<int, int>>{{1, run}, {2, jump}, {2, 0}, {1, 2}}) {
            click(*w, r, c, button);
            dblClick(*w, r, c, button);
        }
    EXPECT_EQ(entries(jia), 1);
    EXPECT_EQ(entries(yi), 0);
    EXPECT_EQ(g->textMatrix(1, run), "√");
    EXPECT_TRUE(g->isTicked(1) && g->isTicked(2));
    // A left click acts on the cell under the mouse, whatever is current.
    g->setRow(1);
    g->setCol(run);
    click(*w, 2, jump);
    EXPECT_EQ(entries(yi), 1);
    EXPECT_EQ(entries(jia), 1);
    // Below the last row nothing happens, to no row, not even to a bib
    // left current.
    click(*w, g->rows(), run);
    click(*w, g->rows(), 0);
    g->setRow(1);
    g->setCol(1);
    dblClick(*w, g->rows(), 1);
    EXPECT_EQ(entries(jia), 1);
    EXPECT_EQ(entries(yi), 1);
    EXPECT_TRUE(g->isTicked(1) && g->isTicked(2));
    EXPECT_TRUE(s.log().empty());
}

TEST_F(Registration, DoubleClickOnTheHeaderRowAsksForATick)
{
    athlete(chuyi, 1, 1, "甲", "101");
    const auto w = open();
    select(*w, "初一(1)班");
    FlexGrid *g = w->MSFlexGrid1;
    g->setTicked(1, true);
    // The press on the header makes the first athlete current; the
    // double-click is on the header all the same, whose tick cell is empty.
    for (const int c : {1, 2}) {
        Script s;
        s << kz::ui::reply(Answer::Ok);
        dblClick(*w, 0, c);
        EXPECT_EQ(s.messages(), QStringList{"请先在第一列勾选此运动员再进行修改！"}) << c;
    }
    EXPECT_EQ(g->textMatrix(1, 1), "101");
    EXPECT_EQ(g->textMatrix(1, 2), "甲");
}

// --- bibs, names, leaders -------------------------------------------------------------

TEST_F(Registration, BibEditorChecksFormValueAndUse)
{
    const int a = athlete(chuyi, 1, 1, "甲", "101");
    athlete(chuyi, 2, 2, "乙", "105");
    const auto w = open();
    select(*w, "初一(1)班");
    const int r = rowOf(*w, "甲");
    struct Case {
        const char *typed;
        const char *message;  // "" none
        const char *stored;
    };
    const Case cases[] = {
        {"", "号码不能为空！", "101"},
        {"12", "号码应该是三个数字！", "101"},
        {"1234", "号码应该是三个数字！", "101"},
        {"1a2", "号码应该是三个数字！", "101"},
        {"-12", "号码应该是三个数字！", "101"},
        {"1.2", "号码应该是三个数字！", "101"},
        {"000", "输入号码错误！", "101"},
        {"105", "105号码已经存在，不能分配给该运动员。", "101"},
        {"101", "", "101"},
        {"1 2 3", "", "123"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        w->MSFlexGrid1->setTicked(r, true);
        Script s;
        s << kz::ui::input(QString::fromUtf8(c.typed));
        if (*c.message)
            s << kz::ui::reply(Answer::Ok);
        dblClick(*w, r, 1);
        EXPECT_EQ(s.messages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ57 = ? AND KZ53 = ?", {a, meet}).scalar().toText(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(w->MSFlexGrid1->textMatrix(r, 1), QString::fromUtf8(c.stored));
    }
    // In a meet numbered with four digits, four are asked and "0105" is 105.
    db().exec("UPDATE DAKZ9 SET KZ19 = 2 WHERE KZ0 = 1");
    Script s;
    s << kz::ui::input("0105") << kz::ui::reply(Answer::Ok) << kz::ui::input("0107");
    dblClick(*w, r, 1);
    dblClick(*w, r, 1);
    EXPECT_EQ(s.messages(), QStringList{"0105号码已经存在，不能分配给该运动员。"});
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(r, 1), "0107");
}

// A three-digit meet that went past 999 still asks three digits; with
// hand-typed ranges each class and sex keeps the width of its range.
TEST_F(Registration, BibEditorAsksTheWidthOfTheSettingOrOfTheRange)
{
    athlete(chuyi, 1, 1, "甲", "101");
    athlete(chuyi, 1, 2, "乙", "0301");
    athlete(chuyi, 2, 1, "丙", "1090");
    const auto w = open();
    select(*w, "初一(1)班");
    FlexGrid *g = w->MSFlexGrid1;
    const auto change = [&](const QString &name, const QString &typed) {
        const int r = rowOf(*w, name);
        g->setTicked(r, true);
        Script s;
        s << kz::ui::input(typed) << kz::ui::reply(Answer::Ok);
        dblClick(*w, r, 1);
        return s.messages().value(0) + g->textMatrix(r, 1);
    };
    struct Case {
        int setting;
        const char *name;
        const char *typed;
        const char *result;  // the message, if any, then the bib shown
    };
    const Case cases[] = {
        // Hand-typed ranges: 甲's men from "101", 乙's women from "0301".
        {3, "甲", "102", "102"},
        {3, "甲", "0103", "号码应该是三个数字！102"},
        {3, "乙", "302", "号码应该是四个数字！0301"},
        {3, "乙", "0302", "0302"},
        // Three digits, also with "1090" in the meet; four digits.
        {1, "乙", "0303", "号码应该是三个数字！0302"},
        {1, "乙", "303", "303"},
        {1, "甲", "103", "103"},
        {2, "甲", "104", "号码应该是四个数字！103"},
        {2, "甲", "0104", "0104"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.typed);
        db().exec("UPDATE DAKZ9 SET KZ19 = ? WHERE KZ0 = 1", {c.setting});
        EXPECT_EQ(change(QString::fromUtf8(c.name), QString::fromUtf8(c.typed)), QString::fromUtf8(c.result));
    }
}

TEST_F(Registration, RenameChecksLengthAndClassmates)
{
    athlete(chuyi, 1, 1, "甲");
    athlete(chuyi, 1, 1, "乙");
    athlete(chuyi, 1, 2, "丙");
    const auto w = open();
    select(*w, "初一(1)班");
    const int r = rowOf(*w, "甲");
    struct Case {
        const char *typed;
        const char *message;
        const char *shown;
    };
    const Case cases[] = {
        {"  ", "", "甲"},
        {"一二三四五六七八九十一", "姓名太长！", "甲"},
        {"乙", "乙运动员已经存在！", "甲"},
        {"丙", "", "丙"},  // a girl of the class may bear the name
        {"一二三四五 六七八九十", "", "一二三四五六七八九十"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        w->MSFlexGrid1->setTicked(r, true);
        Script s;
        s << kz::ui::input(QString::fromUtf8(c.typed));
        if (*c.message)
            s << kz::ui::reply(Answer::Ok);
        dblClick(*w, r, 2);
        EXPECT_EQ(s.messages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(w->MSFlexGrid1->textMatrix(r, 2), QString::fromUtf8(c.shown));
    }
    // Not ticked: refused for every column.
    w->MSFlexGrid1->setTicked(r, false);
    Script s;
    s << kz::ui::reply(Answer::Ok);
    dblClick(*w, r, 3);
    EXPECT_EQ(s.messages(), QStringList{"请先在第一列勾选此运动员再进行修改！"});
}

// --- rows as shown ---------------------------------------------------------------------

// The window acts on a row as it showed it; meanwhile another program (the
// web server, on a connection of its own) may have changed the class.
class ShownRows : public Registration {
protected:
    // 初一(1)班 holds 丙 (bib 101) and then 甲 (bib 102, entered in 跳远), the
    // meet's newest pupil.
    void fillClass()
    {
        db().exec("DELETE FROM DAKZ3 WHERE KZ83 = ?", {meet});
        db().exec("DELETE FROM DAKZ15 WHERE KZ53 = ?", {meet});
        bing = athlete(chuyi, 1, 1, "丙", "101");
        jia = athlete(chuyi, 1, 1, "甲", "102");
        kz::test::enter(meet, jia, kz::test::competitionId(meet, "跳远", "初中", 1));
    }
    // The athletes and entries of the meet, row by row.
    QString stored()
    {
        QString out;
        for (const char *sql : {"SELECT rowid, * FROM DAKZ15 WHERE KZ53 = ? ORDER BY rowid",
                                "SELECT rowid, * FROM DAKZ3 WHERE KZ83 = ? ORDER BY rowid"})
            for (const auto r : db().query(sql, {meet})) {
                for (int c = 0; c < r.columnCount(); ++c)
                    out += r.at(c).toText() + '|';
                out += '\n';
            }
        return out;
    }
    // What the grid lists (id, sex, bib, name), and what it would list of
    // the class as it is now.
    static QStringList listed(const baoming &w)
    {
        const FlexGrid *g = w.MSFlexGrid1;
        QStringList out;
        for (int r = 1; r < g->rows(); ++r)
            out << QStringList{g->textMatrix(r, g->cols() - 4), g->textMatrix(r, g->cols() - 3), g->textMatrix(r, 1),
                               g->textMatrix(r, 2)}
                       .join('|');
        return out;
    }
    QStringList classNow()
    {
        QStringList out;
        for (const auto r : db().query("SELECT KZ57, KZ54, KZ50, KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? "
                                       "AND KZ55 = 1 ORDER BY KZ54, KZ57, rowid",
                                       {meet, chuyi}))
            out << QStringList{r.at(0).toText(), r.at(1).toText(), r.at(2).toText(), r.at(3).toText()}.join('|');
        return out;
    }
    static int tickedRow(baoming &w, const QString &name)
    {
        const int r = rowOf(w, name);
        if (!w.MSFlexGrid1->isTicked(r))
            click(w, r, 0);
        return r;
    }

    int bing = 0;
    int jia = 0;
};

// Whatever the window does on 甲's row once he went or changed elsewhere,
// it changes nobody, says so, and lists the class as it now is: a tick
// stores no entry for an id nobody holds, nor enters a girl of another
// class who took his id in the boys' 100米; a rename, bib or delete reaches
// neither her nor him.
TEST_F(ShownRows, ARowThatNoLongerStandsAsShownChangesNobody)
{
    namespace writer = kz::athletewriter;
    struct Change {
        const char *what;
        bool gone;  // nobody has his id now
        std::function<void(kz::db::Database &web, int jia)> apply;
    };
    const Change changes[] = {
        {"deleted", true,
         [this](kz::db::Database &web, int id) {
             ASSERT_EQ(writer::deleteAthletes(web, meet, writer::Removal::shown({{id, chuyi, 1, 1}, "甲"})), writer::Removed::Done);
         }},
        {"deleted, a girl of another class added on his id", false,
         [this](kz::db::Database &web, int id) {
             ASSERT_EQ(writer::deleteAthletes(web, meet, writer::Removal::shown({{id, chuyi, 1, 1}, "甲"})), writer::Removed::Done);
             writer::Change add;
             add.athlete = {0, chuyi, 2, 2};
             add.name = "乙";
             const writer::Outcome out = writer::write(web, meet, add);
             ASSERT_TRUE(out.stored());
             ASSERT_EQ(out.id, id);
         }},
        {"renamed", false,
         [this](kz::db::Database &web, int id) {
             web.exec("UPDATE DAKZ15 SET KZ51 = '甲乙' WHERE KZ53 = ? AND KZ57 = ?", {meet, id});
         }},
        {"re-sexed", false,
         [this](kz::db::Database &web, int id) {
             web.exec("UPDATE DAKZ15 SET KZ54 = 2 WHERE KZ53 = ? AND KZ57 = ?", {meet, id});
         }},
        {"moved", false,
         [this](kz::db::Database &web, int id) {
             web.exec("UPDATE DAKZ15 SET KZ55 = 2 WHERE KZ53 = ? AND KZ57 = ?", {meet, id});
         }},
    };
    struct Action {
        const char *what;
        std::function<void(baoming &w, Script &s)> run;
    };
    const Action actions[] = {
        {"tick",
         [](baoming &w, Script &s) {
             s << kz::ui::reply(Answer::Ok);
             click(w, tickedRow(w, "甲"), colOf(w, "100米"));
         }},
        {"untick",
         [](baoming &w, Script &s) {
             s << kz::ui::reply(Answer::Ok);
             click(w, tickedRow(w, "甲"), colOf(w, "跳远"));
         }},
        {"rename",
         [](baoming &w, Script &s) {
             s << kz::ui::input("甲丙") << kz::ui::reply(Answer::Ok);
             dblClick(w, tickedRow(w, "甲"), 2);
         }},
        {"bib",
         [](baoming &w, Script &s) {
             s << kz::ui::input("105") << kz::ui::reply(Answer::Ok);
             dblClick(w, tickedRow(w, "甲"), 1);
         }},
        {"delete",
         [](baoming &w, Script &s) {
             s << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
             tickedRow(w, "甲");
             w.Command1_Click(1);
         }},
    };
    for (const Change &change : changes)
        for (const Action &action : actions) {
            SCOPED_TRACE(std::string(action.what) + " after " + change.what);
            fillClass();
            const auto w = open();
            select(*w, "初一(1)班");
            ASSERT_EQ(w->MSFlexGrid1->textMatrix(rowOf(*w, "甲"), colOf(*w, "跳远")), "√");
            {
                auto web = kz::db::Database::open(db().path());
                change.apply(web, jia);
            }
            const QString before = stored();
            Script s;
            action.run(*w, s);
            const QString where = change.gone ? QStringLiteral("“甲”已在别处（可能是在网页上）被删除，")
                                              : QStringLiteral("“甲”已在别处（可能是在网页上）被删除或修改，");
            const QString told = QStringLiteral("列表将显示该班级现在的情况。");
            if (QString(action.what) == "delete")
                EXPECT_EQ(s.messages(), (QStringList{"确定要删除“甲”嘛?", where + "没有按这一行删除任何人。" + told}));
            else
                EXPECT_EQ(s.messages(), QStringList{where + "未作任何更改。" + told});
            EXPECT_EQ(s.pending(), 0u);
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(listed(*w), classNow());
        }
}

// With 甲 deleted and 乙 added on his id behind the window's back, 丙's
// row, still as shown, takes every change as before; after his rename the
// row acts under his new name.
TEST_F(ShownRows, ARowStillAsShownKeepsWorking)
{
    fillClass();
    const auto w = open();
    select(*w, "初一(1)班");
    {
        auto web = kz::db::Database::open(db().path());
        namespace writer = kz::athletewriter;
        ASSERT_EQ(writer::deleteAthletes(web, meet, writer::Removal::shown({{jia, chuyi, 1, 1}, "甲"})), writer::Removed::Done);
        writer::Change add;
        add.athlete = {0, chuyi, 2, 2};
        add.name = "乙";
        ASSERT_EQ(writer::write(web, meet, add).id, jia);
    }
    FlexGrid *g = w->MSFlexGrid1;
    Script s;
    const int r = tickedRow(*w, "丙");
    click(*w, r, colOf(*w, "100米"));
    EXPECT_EQ(entries(bing), 1);
    EXPECT_EQ(g->textMatrix(r, colOf(*w, "100米")), "√");
    click(*w, r, colOf(*w, "100米"));
    EXPECT_EQ(entries(bing), 0);
    EXPECT_EQ(g->textMatrix(r, colOf(*w, "100米")), "");
    click(*w, r, colOf(*w, "跳高"));
    s << kz::ui::input("丙丁");
    dblClick(*w, r, 2);
    EXPECT_EQ(g->textMatrix(r, 2), "丙丁");
    s << kz::ui::input("107");
    dblClick(*w, r, 1);
    EXPECT_EQ(g->textMatrix(r, 1), "107");
    EXPECT_EQ(db().query("SELECT KZ51 || KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, bing}).scalar().toText(),
              "丙丁107");
    EXPECT_EQ(entries(bing), 1);
    EXPECT_TRUE(s.messages().isEmpty());
    s << kz::ui::reply(Answer::Ok);
    w->Command1_Click(1);
    EXPECT_EQ(s.messages(), QStringList{"确定要删除“丙丁”嘛?"});
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, bing}).scalar().toInt(), 0);
    EXPECT_EQ(entries(bing), 0);
    // 乙 was never touched.
    EXPECT_EQ(db().query("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, jia}).scalar().toText(), "乙");
}

TEST_F(Registration, LeadersAreStoredOnLeavingWithoutAnEmptyPassword)
{
    const auto w = open();
    select(*w, "初一(3)班");
    db().exec("DELETE FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = 3", {meet, chuyi});
    w->Text1_GotFocus();
    w->Text1->setText("王老师 李老师");
    int enter = 13;
    w->Text1_KeyPress(enter);
    EXPECT_EQ(enter, 0);  // swallowed
    const auto row = db().query("SELECT KZ115, KZ116, KZ114 FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = 3",
                                {meet, chuyi});
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0]["KZ115"].toText(), "王老师 李老师");
    EXPECT_TRUE(row[0]["KZ116"].isNull());
    EXPECT_TRUE(row[0]["KZ114"].isNull());
    // An existing account keeps its password; an emptied box stores "".
    select(*w, "初一(2)班");
    w->Text1_GotFocus();
    w->Text1->setText("");
    w->Text1_LostFocus();
    w->Text1_GotFocus();
    w->Text1->setText("张老师");
    w->Text1_LostFocus();
    const auto two = db().query("SELECT KZ115, KZ116 FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = 2",
                                {meet, chuyi});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0]["KZ115"].toText(), "张老师");
    EXPECT_EQ(two[0]["KZ116"].toText(), Module1::defaultpassword().value());
}

// --- opening and commands -------------------------------------------------------------

TEST_F(Registration, OpeningNumbersWhenRegistrationIsCompleteAndShowsTheSwitch)
{
    const int a = athlete(chuyi, 1, 1, "甲");
    int numbered = 0;
    kz::task::registerTask<kz::task::Numbering>({false, QString(), [&](kz::task::Context &, const kz::task::NumberingInput &) {
                                   ++numbered;
                                   db().exec("UPDATE DAKZ15 SET KZ50 = '001' WHERE KZ57 = ?", {a});
                                   return kz::task::OutputOf<kz::task::Numbering>{};
                               }});
    Module1::bmjindu = 100;
    Module1::bhzt = 0;
    Script s;
    s << kz::ui::modal([](QDialog &d) {
        static_cast<jiandu &>(d).Timer1_Timer();
        return 0;
    });
    const auto w = open();
    EXPECT_EQ(numbered, 1);
    // The grid shows the new bib; with no server the switch stands on 关闭.
    select(*w, "初一(1)班");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "001");
    EXPECT_TRUE(w->Option1[1]->isChecked());

    // A running server with heats drawn: the switch says so.
    Module1::bmjindu = 0;
    Module1::fzzt = 2;
    auto again = std::make_unique<baoming>();
    again->findServer = [] { return kz::ipc::FoundServer{kz::ipc::FoundServer::Own, Module1::apppath}; };
    Script t;
    t << kz::ui::reply(Answer::Ok);
    again->Form_Load();
    EXPECT_TRUE(again->Option1[0]->isChecked());
    EXPECT_EQ(t.messages(), QStringList{"运动会已完成分组分道，不能再报名！"});
    Module1::fzzt = 0;
}

TEST_F(Registration, TheSwitchStartsTheServerByItsPathAndStopsItOnlyWhenAsked)
{
    const auto w = open();
    Module1::fzzt = 0;
    Module1::apppath = kz::test::freshDir("noserver");  // no Sorvel there
    Script s;
    s << kz::ui::reply(Answer::Ok);
    w->Option1_Click(0);
    ASSERT_EQ(s.messages().size(), 1);
    EXPECT_TRUE(s.messages()[0].startsWith("无法启动Web电子报名服务器程序"));
    // 关闭 with no server running: nothing at all.
    s.clear();
    w->Option1_Click(1);
    EXPECT_TRUE(s.log().empty());
    w->findServer = [] { return kz::ipc::FoundServer{kz::ipc::FoundServer::Own, Module1::apppath}; };
    s << kz::ui::reply(Answer::No);
    w->Option1_Click(1);
    EXPECT_EQ(s.messages(), QStringList{"是否真的关闭WEB电子报名？"});
}

TEST_F(Registration, TheSwitchShowsWhetherTheServerRunsAfterEachCommand)
{
    readyToClose();
    auto server = std::make_unique<kz::test::FakeWebServer>(kz::ipc::webServerName(), Module1::apppath);
    ASSERT_TRUE(server->listening());
    // Opened while the server runs, with heats drawn: 运行, and no new start.
    Module1::fzzt = 2;
    baoming w;
    w.resize(1000, 600);
    Script s;
    s << kz::ui::reply(Answer::Ok);
    w.Form_Load();
    Module1::fzzt = 0;
    const auto shows = [&w] { return w.Option1[0]->isChecked() ? "运行" : w.Option1[1]->isChecked() ? "关闭" : "none"; };
    EXPECT_STREQ(shows(), "运行");

    // 关闭报名 stops it.
    s << kz::ui::reply(Answer::Yes) << kz::ui::modal([](QDialog &d) {
        static_cast<jiandu &>(d).Timer1_Timer();
        return 0;
    });
    w.Command1_Click(7);
    EXPECT_EQ(server->lines().filter("1146"), QStringList{"1146\n"});
    EXPECT_STREQ(shows(), "关闭");

    // Started again meanwhile; 关闭 clicked, then not confirmed: it runs on.
    server = std::make_unique<kz::test::FakeWebServer>(kz::ipc::webServerName(), Module1::apppath);
    ASSERT_TRUE(server->listening());
    s << kz::ui::reply(Answer::No);
    w.Option1[1]->click();
    EXPECT_EQ(s.messages().last(), "是否真的关闭WEB电子报名？");
    EXPECT_STREQ(shows(), "运行");

    // Ended meanwhile; 运行 clicked, but the program cannot start.
    server.reset();
    s << kz::ui::reply(Answer::Ok);
    w.Option1[0]->click();
    EXPECT_TRUE(s.messages().last().startsWith("无法启动Web电子报名服务器程序"));
    EXPECT_STREQ(shows(), "关闭");
    EXPECT_EQ(s.pending(), 0u);
    kz::launch::launchers() = {};
}

// Asking whose the server is may take seconds (an older server that does not
// say is waited for): the window asks once when it opens or the switch is
// clicked, and again only after a box, when the user may have changed it.
TEST_F(Registration, TheSwitchAsksTheServerOnceBetweenBoxes)
{
    using Found = kz::ipc::FoundServer;
    Module1::apppath = kz::test::freshDir("noserver");  // no Sorvel to start
    const QString other = kz::test::freshDir("otherprogram");
    const struct {
        const char *what;
        Found found;
        int heatsDrawn;
        int click;  // -1: the window opens; else the switch's button clicked
        const char *asks;
        const char *shows;
    } cases[] = {
        {"opened, none runs", {}, 0, -1, "ask", "关闭"},
        {"opened, this folder's runs, Sorvel cannot start", {Found::Own, Module1::apppath}, 0, -1, "ask box ask", "运行"},
        {"opened, this folder's runs, heats drawn", {Found::Own, Module1::apppath}, 2, -1, "ask box ask", "运行"},
        {"opened, another folder's runs", {Found::Other, other}, 0, -1, "ask box ask", "关闭"},
        {"opened, one that does not say", {Found::Unsaid, {}}, 0, -1, "ask box ask", "关闭"},
        {"关闭 clicked, none runs", {}, 0, 1, "ask", "关闭"},
        {"关闭 clicked, this folder's runs, not confirmed", {Found::Own, Module1::apppath}, 0, 1, "ask box ask", "运行"},
        {"运行 clicked, heats drawn", {}, 2, 0, "box ask", "关闭"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList seen;
        const auto asking = [&] {
            seen << "ask";
            return c.found;
        };
        Module1::fzzt = c.heatsDrawn;
        std::unique_ptr<baoming> w;
        if (c.click >= 0) {
            w = open();  // no server
            w->findServer = asking;
        }
        // Every box answered No (a question) or closed (a message).
        Script s;
        for (int i = 0; i < 3; ++i) {
            kz::ui::Reply box = kz::ui::reply(Answer::No);
            box.meanwhile = [&] { seen << "box"; };
            s << box;
        }
        if (c.click >= 0) {
            w->Option1[static_cast<std::size_t>(c.click)]->click();
        } else {
            w = std::make_unique<baoming>();
            w->findServer = asking;
            w->resize(1000, 600);
            w->Form_Load();
        }
        EXPECT_EQ(seen.join(' ').toStdString(), c.asks);
        EXPECT_STREQ(w->Option1[0]->isChecked() ? "运行" : w->Option1[1]->isChecked() ? "关闭" : "none", c.shows);
    }
    Module1::fzzt = 0;
}

TEST_F(Registration, AnotherFoldersServerIsNamedAndLeftRunning)
{
    readyToClose();
    const QString other = kz::test::freshDir("otherprogram");  // a second program folder
    Module1::fzzt = 0;
    const struct {
        const char *what;
        QString serves;  // empty: an older server that does not say
        QString says;    // what every box about it holds
        kz::ipc::FoundServer::Kind kind;
    } cases[] = {
        {"another folder's", other, QDir::toNativeSeparators(other), kz::ipc::FoundServer::Other},
        {"one that does not say whose", {}, "没有说明服务的是哪个程序文件夹", kz::ipc::FoundServer::Unsaid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Module1::bhzt = 0;
        kz::test::FakeWebServer server(kz::ipc::webServerName(), c.serves);
        ASSERT_TRUE(server.listening());
        baoming w;
        w.resize(1000, 600);
        const auto shows = [&w] { return w.Option1[0]->isChecked() ? "运行" : w.Option1[1]->isChecked() ? "关闭" : "none"; };
        Script s;
        // Opening: 关闭, and a box names the server that runs.
        s << kz::ui::reply(Answer::Ok);
        w.Form_Load();
        EXPECT_STREQ(shows(), "关闭");
        // 关闭 and 运行 clicked: named again, neither ended nor started.
        s << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
        w.Option1[1]->click();
        w.Option1[0]->click();
        EXPECT_STREQ(shows(), "关闭");
        ASSERT_EQ(s.messages().size(), 3);
        for (const QString &m : s.messages()) {
            EXPECT_TRUE(m.contains(c.says)) << m.toStdString();
            EXPECT_TRUE(m.contains("本程序不会关闭它")) << m.toStdString();
        }
        // 关闭报名 closes this meet's registration and leaves that server be.
        s.clear();
        s << kz::ui::reply(Answer::Yes) << kz::ui::modal([](QDialog &d) {
            static_cast<jiandu &>(d).Timer1_Timer();
            return 0;
        });
        w.Command1_Click(7);
        EXPECT_EQ(s.messages(), QStringList{"是否真的需要关闭运动会报名？"});
        EXPECT_EQ(s.pending(), 0u);
        EXPECT_STREQ(shows(), "关闭");
        EXPECT_FALSE(server.lines().contains("1146\n")) << server.lines().join("").toStdString();
        EXPECT_EQ(kz::ipc::findWebServer(Module1::apppath).kind, c.kind);  // it runs on
    }
    kz::launch::launchers() = {};
}

TEST_F(Registration, AddingAnAthleteChecksSexGroupLimitAndName)
{
    const auto w = open();
    select(*w, "初一(1)班");
    {
        Script s;
        s << kz::ui::reply(Answer::Ok);
        w->Command1_Click(0);
        EXPECT_EQ(s.messages(), QStringList{"请选择男子组或者女子组，这样才能添加运动员。"});
    }
    select(*w, "初一(1)班", 1);
    struct Case {
        const char *typed;
        const char *message;
    };
    const Case cases[] = {
        {" 张 三 ", ""},
        {"一二三四五六七八九十一", "姓名太长！"},
        {"张三", "该运动员已经报名！"},
        {"   ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Script s;
        s << kz::ui::input(QString::fromUtf8(c.typed));
        if (*c.message)
            s << kz::ui::reply(Answer::Ok);
        w->Command1_Click(0);
        EXPECT_EQ(s.messages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
    // The new athlete is listed last and ticked; its id is the highest + 1.
    ASSERT_EQ(w->MSFlexGrid1->rows(), 2);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 2), "张三");
    EXPECT_TRUE(w->MSFlexGrid1->isTicked(1));
    athlete(kz::test::gradeId("初二"), 1, 1, "别班");  // takes id 2
    Script s;
    s << kz::ui::input("李四");
    w->Command1_Click(0);
    EXPECT_EQ(db().query("SELECT KZ57 FROM DAKZ15 WHERE KZ51 = '李四'").scalar().toInt(), 3);

    // The class is full at 每组限报 (8): the listed count is named.
    for (int i = 0; i < 6; ++i)
        athlete(chuyi, 1, 1, QString("满%1").arg(i));
    select(*w, "初一(1)班", 1);
    Script full;
    full << kz::ui::reply(Answer::Ok);
    w->Command1_Click(0);
    EXPECT_EQ(full.messages(), QStringList{"该组只允许8人参加比赛，已有8人报名!"});
    // Filled while the name was typed (the web server adds to the same
    // class): the store checks again and adds nothing.
    const reg::Added late = reg::addAthlete(db(), meet, chuyi, 1, 1, "迟到", 8);
    EXPECT_EQ(late.result, reg::AddResult::Full);
    EXPECT_EQ(late.refusal, "该组只允许8人参加比赛，已有8人报名!");
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ15 WHERE KZ51 = '迟到'").scalar().toInt(), 0);
}

TEST_F(Registration, AnAddThatWaitsForAnotherProgramSaysSoAndIsStoredOnceItMay)
{
    const auto w = open();
    select(*w, "初一(1)班", 1);
    // Another program (the web server) holds the data file's write lock for
    // longer than the 5 s a write used to wait before it was refused.
    auto other = std::make_unique<kz::test::HeldWrite>(db().path(), std::chrono::milliseconds(6500));
    Script s;
    s << kz::ui::input("等待中");
    EXPECT_NO_THROW(w->Command1_Click(0));
    other.reset();
    // No refusal: a notice while it waited, then the athlete stored and listed.
    EXPECT_TRUE(s.messages().isEmpty()) << s.messages().join('\n').toStdString();
    EXPECT_TRUE(s.saw(QString::fromUtf16(kz::desktop::waitNotice)));
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ15 WHERE KZ51 = '等待中'").scalar().toInt(), 1);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(w->MSFlexGrid1->rows() - 1, 2), "等待中");
}

TEST_F(Registration, ZeroLimitsAreRaisedTo99InTheWindowOnly)
{
    db().exec("UPDATE DAKZ6 SET KZ106 = 0, KZ102 = 0 WHERE KZ99 = ?", {meet});
    const auto w = open();
    select(*w, "初一(1)班", 1);
    Script s;
    s << kz::ui::reply(Answer::Ok) << kz::ui::input("王五");
    w->Command1_Click(0);
    EXPECT_EQ(s.messages(), QStringList{"限报项目出错，某项将不设限报数"});
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ6 WHERE KZ99 = ? AND KZ106 = 0", {meet}).scalar().toInt(), 4);
    EXPECT_EQ(w->MSFlexGrid1->rows(), 2);
}

TEST_F(Registration, DeletingStopsAtAnAthleteWithAResult)
{
    const int a = athlete(chuyi, 1, 1, "甲");
    const int b = athlete(chuyi, 1, 1, "乙");
    const int c = athlete(chuyi, 1, 1, "丙");
    db().exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(1, ?, ?)", {meet, a});
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, 1, ?, 1)", {a, meet});
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(1, ?, 1, ?, 1234, 2)", {b, meet});
    const auto w = open();
    select(*w, "初一(1)班", 1);
    {
        Script s;
        s << kz::ui::reply(Answer::Ok);
        w->Command1_Click(1);
        EXPECT_EQ(s.messages(), QStringList{"未选择任何运动员！"});
    }
    for (int r = 1; r <= 3; ++r)
        w->MSFlexGrid1->setTicked(r, true);
    Script s;
    s << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
    w->Command1_Click(1);
    EXPECT_EQ(s.messages(), (QStringList{"确定要删除“甲”嘛?", "确定要删除“乙”嘛?", "不能删除已有比赛成绩的运动员！"}));
    // 甲 is gone with his heat row and entry; 乙 and 丙 stay.
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ15 WHERE KZ57 = ?", {a}).scalar().toInt(), 0);
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ4 WHERE KZ32 = ?", {a}).scalar().toInt(), 0);
    EXPECT_EQ(entries(a), 0);
    EXPECT_EQ(db().query("SELECT count(*) FROM DAKZ15 WHERE KZ57 IN (?, ?)", {b, c}).scalar().toInt(), 2);
    EXPECT_EQ(w->MSFlexGrid1->rows(), 3);
}

TEST_F(Registration, ClosedMeetsAndDrawnHeatsRefuseTheirCommands)
{
    const auto w = open();
    Module1::ydhclosed = true;
    for (int index : {0, 1, 2, 3}) {
        Script s;
        s << kz::ui::reply(Answer::Ok);
        w->Command1_Click(index);
        EXPECT_EQ(s.messages(), QStringList{"本次运动会已关闭，无法进行报名操作！"}) << index;
    }
    Module1::ydhclosed = false;
    Module1::fzzt = 2;
    for (int index : {2, 3}) {
        Script s;
        s << kz::ui::reply(Answer::Ok);
        w->Command1_Click(index);
        EXPECT_EQ(s.messages(),
                  QStringList{"本次运动会已完成运动员比赛分组分道，不再允许导入报名表！请手工添加运动员！"});
    }
    Module1::fzzt = 0;
}

TEST_F(Registration, ClosingRegistrationNeeds30PercentThenNumbersAndGoesOn)
{
    // Capacity: 8 per class and sex over 6 classes = 96; 28 athletes is 29 %.
    for (int i = 0; i < 28; ++i)
        athlete(chuyi, 1 + i % 3, 1 + i % 2, QString("运动员%1").arg(i));
    const auto w = open();
    {
        Script s;
        s << kz::ui::reply(Answer::Ok);
        w->Command1_Click(7);
        EXPECT_EQ(s.messages(), QStringList{"当前报名人数严重不足，不能关闭运动会报名。"});
        EXPECT_EQ(Module1::bmjindu, 29);
    }
    athlete(chuyi, 2, 1, "第二十九");  // 29 of 96: 30 %
    int numbered = 0;
    kz::task::registerTask<kz::task::Numbering>({false, QString(), [&](kz::task::Context &, const kz::task::NumberingInput &) {
                                   ++numbered;
                                   Module1::bhzt = 2;
                                   return kz::task::OutputOf<kz::task::Numbering>{};
                               }});
    int outputs = 0;
    kz::launch::launchers().output = [&](QWidget *) { ++outputs; };
    Script s;
    s << kz::ui::reply(Answer::No);
    w->Command1_Click(7);  // No: nothing more
    s << kz::ui::reply(Answer::Yes) << kz::ui::modal([](QDialog &d) {
        static_cast<jiandu &>(d).Timer1_Timer();
        return 0;
    });
    w->Command1_Click(7);
    EXPECT_EQ(s.messages(), QStringList({"是否真的需要关闭运动会报名？", "是否真的需要关闭运动会报名？"}));
    EXPECT_EQ(numbered, 1);
    EXPECT_EQ(outputs, 1);
    kz::launch::launchers() = {};
}

// A log-out (HUP, TERM) while a question is on screen: it counts as refused,
// as its close box would. With 赵明明 and 赵明强 ticked, neither is deleted
// (the second question is refused unshown as the handler goes on); the
// registration stays open, unnumbered, and no output window is opened.
TEST_F(Registration, ALogOutWhileADeleteOrTheCloseIsAskedChangesNothing)
{
    athlete(chuyi, 1, 1, "赵明明");
    athlete(chuyi, 1, 1, "赵明强");
    for (int i = 0; i < 27; ++i)  // 29 of 96: registration may close
        athlete(chuyi, 1 + i % 3, 1 + i % 2, QString("运动员%1").arg(i));
    int numbered = 0;
    kz::task::registerTask<kz::task::Numbering>({false, QString(), [&](kz::task::Context &, const kz::task::NumberingInput &) {
                                   ++numbered;
                                   Module1::bhzt = 2;
                                   return kz::task::OutputOf<kz::task::Numbering>{};
                               }});
    kz::launch::launchers().output = [](QWidget *) {
        QDialog output;
        output.setWindowTitle("打印输出");
        kz::ui::showModal(output);
    };
    const auto w = open();
    const struct {
        const char *what;
        int command;
        Answer wouldPress;
        int sig;
        QStringList questions;  // the one on screen, then those refused unshown
    } cases[] = {
        {"delete", 1, Answer::Ok, SIGHUP, {"确定要删除“赵明明”嘛?", "确定要删除“赵明强”嘛?"}},
        {"close", 7, Answer::Yes, SIGTERM, {"是否真的需要关闭运动会报名？"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!Module1::hasDb())
            Module1::binddb();
        select(*w, "初一(1)班", 1);
        for (const QString name : {"赵明明", "赵明强"})
            w->MSFlexGrid1->setTicked(rowOf(*w, name), true);
        const QString before = kz::test::dataFileText(Module1::dbpath);
        Script s;
        kz::test::LogOut logOut(s);
        s << logOut.whileAsked(c.wouldPress, c.sig);
        w->Command1_Click(c.command);
        ASSERT_TRUE(logOut.waitForEnd());
        EXPECT_EQ(s.messages(), c.questions);
        EXPECT_EQ(kz::test::dataFileText(Module1::dbpath), before);
        EXPECT_EQ(logOut.started(), QStringList{});
    }
    EXPECT_EQ(numbered, 0);
    Module1::binddb();
    kz::launch::launchers() = {};
}

// A log-out while the numbering runs, closing the registration: the task
// ends as it would, but the output window it leads to is not opened.
TEST_F(Registration, ANumberingUnderWayAtALogOutOpensNoOutputWindow)
{
    for (int i = 0; i < 29; ++i)
        athlete(chuyi, 1 + i % 3, 1 + i % 2, QString("运动员%1").arg(i));
    int numbered = 0;
    kz::task::registerTask<kz::task::Numbering>({false, QString(), [&](kz::task::Context &context, const kz::task::NumberingInput &) {
                                   ::raise(SIGTERM);
                                   QDeadlineTimer deadline(10000);
                                   while (!kz::ui::closingAllWindows() && !deadline.hasExpired())
                                       context.pump();
                                   ++numbered;
                                   Module1::bhzt = 2;
                                   return kz::task::OutputOf<kz::task::Numbering>{};
                               }});
    int outputs = 0;
    kz::launch::launchers().output = [&](QWidget *) {
        ++outputs;
        QDialog output;
        output.setWindowTitle("打印输出");
        kz::ui::showModal(output);
    };
    const auto w = open();
    Script s;
    kz::test::LogOut logOut(s);
    s << kz::ui::reply(Answer::Yes) << kz::ui::modal([](QDialog &d) {
        static_cast<jiandu &>(d).Timer1_Timer();
        return 0;
    });
    w->Command1_Click(7);
    ASSERT_TRUE(logOut.waitForEnd());
    EXPECT_EQ(numbered, 1);
    EXPECT_EQ(outputs, 1);  // asked for, and refused
    ASSERT_EQ(s.log().size(), 3u);
    EXPECT_EQ(s.log()[2].kind, kz::ui::Shown::Kind::Modal);
    EXPECT_EQ(s.log()[2].text, "打印输出");
    EXPECT_TRUE(s.log()[2].quiet);
    Module1::binddb();
    kz::launch::launchers() = {};
}

TEST_F(Registration, TheImportButtonsHandTheirFilesToTheImportTasksAndSelectTheStoredClass)
{
    auto w = open();
    select(*w, "初二(2)班", 1);
    // The import tasks as the imports subsystem registers them, here
    // recording what the window packs and asking through its asker.
    kz::task::RegistrationImportInput given;
    kz::task::registerTask<kz::task::WebRegistrationImport>(
                           {false, QString(), [&](kz::task::Context &, const kz::task::RegistrationImportInput &input) {
                                given = input;
                                given.asker.tell("初一(2)班报名成功！", QString());
                                EXPECT_FALSE(given.asker.askYesNo("发现本班已有报名信息,是否覆盖?", kz::DefaultButton::No));
                                const auto none = given.asker.correctName({"初一(2)班", "张三(男)", "百米", {"100米"}, 0});
                                EXPECT_FALSE(none.has_value());  // the dialog cancelled
                                return kz::task::Output<kz::task::RegistrationImportOutput>{
                                    {}, kz::task::RegistrationImportOutput{"初一(2)班", 1}};
                            }});
    kz::launch::launchers().nameCorrection = [](QWidget *, const kz::launch::NameQuestion &q)
        -> std::optional<kz::launch::NameAnswer> {
        EXPECT_EQ(q.unknownName, "百米");
        return std::nullopt;
    };
    Script s;
    s << kz::ui::file("/srv/报名/web.txt") << kz::ui::modal([](QDialog &d) {
        static_cast<jiandu &>(d).Timer1_Timer();
        return 0;
    }) << kz::ui::reply(Answer::No) << kz::ui::reply(Answer::Ok);
    w->Command1_Click(3);
    EXPECT_EQ(s.pending(), 0u);
    EXPECT_EQ(given.files, QStringList{"/srv/报名/web.txt"});
    EXPECT_EQ(given.meet, meet);
    EXPECT_EQ(given.db, &Module1::db());
    // Questions are asked as the task meets them, its messages shown after it.
    EXPECT_EQ(s.messages(), QStringList({"发现本班已有报名信息,是否覆盖?", "初一(2)班报名成功！"}));
    // Overwriting loses the class's entries: Enter answers No.
    for (const kz::ui::Shown &shown : s.log()) {
        if (shown.text == "发现本班已有报名信息,是否覆盖?") {
            EXPECT_EQ(shown.defaultButton, Answer::No);
        }
    }
    // The class stored last is listed, with both sexes.
    EXPECT_EQ(w->Combo1->currentText(), "初一(2)班");
    EXPECT_EQ(w->Combo3->currentIndex(), 0);
    kz::launch::launchers() = {};
}

// Registers run as the import task of the descriptor.
using ImportRun = std::function<kz::task::Output<kz::task::RegistrationImportOutput>(
    kz::task::Context &, const kz::task::RegistrationImportInput &)>;
template <typename Import>
void registerImport(ImportRun run)
{
    kz::task::registerTask<Import>({false, QString(), std::move(run)});
}

// However many messages an import gives (a file of a million bad lines gives
// a million), they are one box after the task: the first ones listed, the
// rest counted. What was refused comes before the stored classes, so a
// refusal among many classes is never left out.
TEST_F(Registration, AnImportsMessagesAreOneListAfterTheTask)
{
    auto w = open();
    const struct {
        const char *what;
        void (*registerAs)(ImportRun);
        int button;
        int stored;  // classes told as done, before the refusals
        int told;    // refusals
        QString shown;  // the whole box when short; "" no box
        // A long box: its first and its 50th line, and the count after them.
        QString first, fiftieth, tail;
    } cases[] = {
        {"web file, three messages", registerImport<kz::task::WebRegistrationImport>, 3, 0, 3, "第1条\n第2条\n第3条", {}, {}, {}},
        {"forms, none", registerImport<kz::task::RegistrationFormsImport>, 2, 0, 0, "", {}, {}, {}},
        {"web file, a thousand", registerImport<kz::task::WebRegistrationImport>, 3, 0, 1000, "", "第1条", "第50条",
         "……（共1000条消息，只列出了前50条）"},
        {"web file, two stored and one refused", registerImport<kz::task::WebRegistrationImport>, 3, 2, 1,
         "第1条\n第1班报名成功！\n第2班报名成功！", {}, {}, {}},
        {"forms, sixty stored and one refused", registerImport<kz::task::RegistrationFormsImport>, 2, 60, 1, "",
         "第1条", "第49班报名成功！", "……（共61条消息，只列出了前50条）"},
        {"web file, sixty stored and one refused", registerImport<kz::task::WebRegistrationImport>, 3, 60, 1, "",
         "第1条", "第49班报名成功！", "……（共61条消息，只列出了前50条）"},
        {"web file, sixty of each", registerImport<kz::task::WebRegistrationImport>, 3, 60, 60, "", "第1条",
         "第50条", "……（共120条消息，只列出了前50条）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int ran = 0;
        c.registerAs([&](kz::task::Context &, const kz::task::RegistrationImportInput &in) {
                                            for (int i = 1; i <= c.stored; ++i)
                                                in.asker.tellDone(QStringLiteral("第%1班报名成功！").arg(i));
                                            for (int i = 1; i <= c.told; ++i)
                                                in.asker.tell(QStringLiteral("第%1条").arg(i), QStringLiteral("标题"));
                                            ++ran;
                                            return kz::task::Output<kz::task::RegistrationImportOutput>{
                                                {}, kz::task::RegistrationImportOutput{}};
                                        });
        Script s;
        if (c.button == 3)
            s << kz::ui::file("/srv/报名/web.txt");
        else
            s << kz::ui::files({"/srv/报名/a.docx"});
        s << kz::ui::modal([](QDialog &d) {
            static_cast<jiandu &>(d).Timer1_Timer();
            return 0;
        });
        const int all = c.stored + c.told;
        if (all > 0)
            s << kz::ui::reply(Answer::Ok);
        w->Command1_Click(c.button);
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(s.pending(), 0u);
        if (all == 0) {
            EXPECT_TRUE(s.messages().isEmpty());
        } else if (all <= 50) {
            EXPECT_EQ(s.messages(), QStringList{c.shown});
        } else {
            ASSERT_EQ(s.messages().size(), 1);
            const QStringList lines = s.messages()[0].split('\n');
            ASSERT_EQ(lines.size(), 51);
            EXPECT_EQ(lines[0], c.first);
            EXPECT_EQ(lines[49], c.fiftieth);
            EXPECT_EQ(lines[50], c.tail);
        }
    }
}

}  // namespace
}  // namespace baoming_test
