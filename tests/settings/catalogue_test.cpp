// The catalogue pages of the settings window against the real data file:
// grade groups, grades with their class count, venues and scoring systems.
#include "settings/sysset.h"

#include "platform/text/namerule.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "settings/addbisai.h"
#include "settings/settingtexts.h"
#include "settings_fixture.h"
#include "holdarrow.h"
#include "logout.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace catalogue_test {
namespace {

using namespace settingstest;
using kz::ui::input;
using kz::ui::inputCancel;
using kz::ui::reply;

// Opens the settings window on one page, ticks or clicks grid rows and calls the button handlers
// directly. Row 0 of the grid is the heading, so data starts at row 1.
class CatalogueTest : public SettingsTest {
protected:
    std::unique_ptr<sysset> open(int page)
    {
        auto w = std::make_unique<sysset>();
        w->List1->setCurrentRow(page);
        return w;
    }
    void tick(sysset &w, const QString &name)
    {
        // rowOf gives -1 for a missing name and row 0 is the heading, hence the test for more than
        // 0. A failed ASSERT here leaves tick but not the calling test.
        const int r = rowOf(w.MSFlexGrid1, 1, name);
        ASSERT_GT(r, 0) << name.toStdString();
        w.MSFlexGrid1->setTicked(r, true);
    }
    SpinBar *clickRow(sysset &w, int r, int c = 1)
    {
        // The click handler takes no cell argument, so the current row and column are set first.
        // The returned spinner is one widget shared by the pages that step a number.
        w.MSFlexGrid1->setRow(r);
        w.MSFlexGrid1->setCol(c);
        w.MSFlexGrid1_Click();
        return w.VScroll1;
    }
    // The whole catalogue, to prove that a refused action changed nothing.
    QString snapshot()
    {
        // Rows come in rowid order, so a row deleted and stored again in another place shows as a
        // change too. The comparison covers just the columns selected here; a test that cares
        // about another one has to add it.
        QString out;
        for (const char *sql : {"SELECT KZ200, KZ201, KZ202 FROM DAKZ17 ORDER BY rowid",
                                "SELECT KZ107, KZ109, KZ111, KZ113, KZ121 FROM DAKZ13 ORDER BY rowid",
                                "SELECT KZ77, KZ78, KZ79, KZ80, KZ81 FROM DAKZ10 ORDER BY rowid",
                                "SELECT KZ39, KZ40, KZ41 FROM DAKZ11 ORDER BY rowid",
                                "SELECT KZ116, KZ118, KZ119, KZ120 FROM DAKZ5 ORDER BY rowid"})
            for (const auto row : db().query(sql)) {
                for (int c = 0; c < row.columnCount(); ++c)
                    out += row.at(c).toText() + '|';
                out += '\n';
            }
        return out;
    }
};

// --- grade groups ----------------------------------------------------------------------

TEST_F(CatalogueTest, AddingAGradeGroupStoresTheNameWithoutBlanksAsTheLastRow)
{
    addGroup(1, "小学");
    // The ids leave a gap: the new group gets 6, one above the highest, not 2 or 3.
    addGroup(5, "初中");
    auto w = open(sysset::PageGroups);
    Script script;
    // The name has 11 characters as typed and exactly 8 once its three blanks are gone, so the
    // limit is applied after they are removed. The description likewise loses its blanks first and
    // is then cut to 25: 11 up to 比赛, 10 for the first count to 十, and 4 more.
    script << input(" 高 中'\"组&<> ") << input("  高中 各年级 合在一起比赛一二三四五六七八九十一二三四五六七八九十")
           << reply(Answer::Ok);
    w->Command16_Click();
    EXPECT_EQ(script.messages(), QStringList{"字数太多，只保留前25个。"});
    EXPECT_EQ(script.log()[0].title, "增加年级组别");
    EXPECT_EQ(script.log()[0].text, "请输入年级组别名称，8个字以内。");
    const kz::ui::FlexGrid *g = w->MSFlexGrid1;
    // The heading row plus three groups; the new one is in row 3.
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(g->textMatrix(3, 1), "高中'\"组&<>");
    EXPECT_EQ(g->textMatrix(3, 2), "高中各年级合在一起比赛一二三四五六七八九十一二三四");
    EXPECT_EQ(g->textMatrix(3, 3), "6");
    EXPECT_EQ(text("SELECT KZ200 FROM DAKZ17 WHERE KZ201 = 6"), "高中'\"组&<>");
}

// A full-width blank (the space bar in full-width mode), a no-break space,
// an em space: gone from a catalogue name, at its ends and inside, as from
// every name, also in the add-grade frame.
TEST_F(CatalogueTest, CatalogueNamesLoseBlanksOfEveryKind)
{
    addGroup(1, "小学");
    auto w = open(sysset::PageGroups);
    Script script;
    script << input("\u3000高\u00A0中\u3000") << input("合在一起\u2003");
    w->Command16_Click();
    EXPECT_EQ(script.messages(), QStringList{});
    EXPECT_EQ(text("SELECT KZ200 FROM DAKZ17 WHERE KZ201 = 2"), "高中");
    EXPECT_EQ(text("SELECT KZ202 FROM DAKZ17 WHERE KZ201 = 2"), "合在一起");

    addbisai d;
    // The dialog is filled directly here, so the same blanks are tried in both of its name boxes.
    // One grade is stored, which lets the query below do without a WHERE.
    d.Text3->setText("\u3000一\u3000年级\u00A0");
    d.Text4->setText("一\u3000");
    d.Command5_Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(text("SELECT KZ107 || '/' || KZ113 FROM DAKZ13"), "一年级/一");
}

TEST_F(CatalogueTest, FirstGradeGroupGetsIdOneWithAnEmptyDescription)
{
    auto w = open(sysset::PageGroups);
    Script script;
    // An empty description is a valid answer and is stored as empty text. Cancel in the same box
    // gives the whole addition up.
    script << input("小学") << input("");
    w->Command16_Click();
    EXPECT_EQ(count("SELECT KZ201 FROM DAKZ17 WHERE KZ200 = '小学'"), 1);
    EXPECT_EQ(db().query("SELECT KZ202 FROM DAKZ17").scalar(), kz::db::Value(""));
}

TEST_F(CatalogueTest, BadGradeGroupInputChangesNothing)
{
    addGroup(1, "小学");
    struct Case {
        std::vector<kz::ui::Reply> replies;
        QStringList messages;
    };
    // Nine characters are one too many. " 小 学" is a duplicate once its blanks are gone. The last
    // row cancels the second box after a good name: nothing may be stored until both boxes are
    // answered.
    const Case cases[] = {
        {{input("一二三四五六七八九"), reply(Answer::Ok)}, {"不能多于8个字!"}},
        {{input("    "), reply(Answer::Ok)}, {"不能为空!"}},
        {{input(" 小 学"), reply(Answer::Ok)}, {"年级组别名称已存在！"}},
        {{inputCancel()}, {}},
        {{input("初中"), inputCancel()}, {}},
    };
    // One window serves all the cases, so a refusal must also leave it fit for the next attempt.
    auto w = open(sysset::PageGroups);
    const QString before = snapshot();
    for (const Case &c : cases) {
        Script script;
        for (const auto &r : c.replies)
            script << r;
        w->Command16_Click();
        EXPECT_EQ(script.messages(), c.messages);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(CatalogueTest, DeletingGradeGroupsRefusesThoseInUseAndTakesGradesAlong)
{
    addGroup(1, "小学");
    addGroup(2, "初中");
    addGroup(3, "高中");
    // Each group is in a different position: 小学 competes in a meet, 初中 has a grade but no use, and
    // 高中 stays unticked at first. The meet is closed, and still it keeps its group.
    addGrade(1, "初一", "初一", 4, 2);
    addGrade(2, "高一", "高一", 4, 3);
    addMeet(1, "春季运动会", true);
    addCompetitionGroup(1, 1, "小学");
    auto w = open(sysset::PageGroups);
    tick(*w, "小学");
    tick(*w, "初中");
    Script script;
    // Answers follow the order of the rows: Ok to the refusal for 小学, then Yes to the question for
    // 初中.
    script << reply(Answer::Ok) << reply(Answer::Yes);
    w->Command15_Click();
    EXPECT_EQ(script.messages(),
              (QStringList{"不能删除“小学 ”，因为“春季运动会”正在使用它！", "真的要删除初中嘛？"}));
    EXPECT_EQ(column(w->MSFlexGrid1, 1), (QStringList{"小学", "高中"}));
    // The grade 初一 went with its group 2; the one grade left is 高一 of group 3.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13 WHERE KZ121 = 2"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13"), 1);

    // No keeps the group and the ticks; no tick at all says so.
    tick(*w, "高中");
    script << reply(Answer::No);
    w->Command15_Click();
    EXPECT_TRUE(w->MSFlexGrid1->isTicked(2));
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ17"), 2);
    // Filling the page again drops the tick that No had kept, so the next click finds nothing
    // ticked.
    w->showzubei();
    script.clear();
    script << reply(Answer::Ok);
    w->Command15_Click();
    EXPECT_EQ(script.messages(), QStringList{"您未勾选任何年级组别！"});
}

TEST_F(CatalogueTest, AthletesOfItsGradesKeepAGradeGroupClassAccountsDoNot)
{
    // An athlete names a grade of the group, so the group stays; class
    // accounts of any meet neither keep the group nor go with its grades.
    addGroup(1, "小学");
    addGroup(2, "初中");
    addGrade(1, "一年级", "一", 2, 1);
    addGrade(2, "初一", "初一", 2, 2);
    addMeet(1, "秋季运动会", true);
    addMeet(2, "春季运动会");
    // The arguments end with grade and class: an athlete of grade 1, class 1, in meet 1. That
    // grade belongs to 小学, which is why this group is refused.
    addAthlete(1, 1, 1, 1);
    addAccount(1, 2, 1);
    addAccount(2, 2, 2);
    Module1::loadydh();
    auto w = open(sysset::PageGroups);
    tick(*w, "小学");
    tick(*w, "初中");
    Script script;
    script << reply(Answer::Ok) << reply(Answer::Yes);
    w->Command15_Click();
    EXPECT_EQ(script.messages(), (QStringList{"不能删除“小学 ”，因为“秋季运动会”正在使用它！", "真的要删除初中嘛？"}));
    EXPECT_EQ(column(w->MSFlexGrid1, 1), QStringList{"小学"});
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13 WHERE KZ109 = 2"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13 WHERE KZ109 = 1"), 1);
    // One account in each meet named the deleted grade 2, and both rows remain.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5 WHERE KZ120 = 2"), 2);
}

// --- grades -------------------------------------------------------------------------------

TEST_F(CatalogueTest, GradesPageListsGradesWithTheirGroupOnly)
{
    addGroup(1, "小学");
    // Grade 2 is stored before grade 1, so the expected list proves sorting by id and not by
    // stored order.
    addGrade(2, "二年级", "二", 3, 1);
    addGrade(1, "一年级", "一", 4, 1);
    // Group 9 does not exist, so this grade has no group name to show and must stay off the page.
    addGrade(3, "孤儿年级", "孤", 1, 9);
    auto w = open(sysset::PageGrades);
    const kz::ui::FlexGrid *g = w->MSFlexGrid1;
    EXPECT_EQ(g->textMatrix(0, 3), " 班 额 ");
    EXPECT_EQ(column(g, 1), (QStringList{"一年级", "二年级"}));
    EXPECT_EQ(column(g, 2), (QStringList{"一", "二"}));
    EXPECT_EQ(column(g, 3), (QStringList{"4", "3"}));
    EXPECT_EQ(column(g, 4), (QStringList{"1", "2"}));
    EXPECT_EQ(column(g, 5), (QStringList{"小学", "小学"}));
    // Column 4 carries the grade's id: the width of 0 hides it from the user, yet it can still be
    // read from the grid.
    EXPECT_EQ(g->colWidth(4), 0);
}

TEST_F(CatalogueTest, DeletingGradesRefusesOnlyThoseWithAthletesAndKeepsTheAccounts)
{
    addGroup(1, "小学");
    addGrade(1, "一年级", "一", 2, 1);
    addGrade(2, "二年级", "二", 2, 1);
    addGrade(3, "三年级", "三", 2, 1);
    addGrade(4, "四年级", "四", 2, 1);
    addGrade(5, "五年级", "五", 2, 1);
    addMeet(1, "去年运动会", true);
    addMeet(2, "今年运动会");
    // Of the five grades, the first and last have athletes, in a closed and in the open meet, and
    // both are refused. The second and third have class accounts alone and can go. The fourth has
    // an account too and stays because of the answer No.
    addAthlete(1, 1, 1, 2);  // an athlete of a closed meet
    addAthlete(2, 2, 5, 1);  // an athlete of the open current meet
    addAccount(1, 2, 1);     // a class account of a closed meet
    addAccount(2, 3, 1);     // class accounts of the open current meet
    addAccount(2, 3, 2);
    addAccount(2, 4, 1);
    Module1::loadydh();
    auto w = open(sysset::PageGrades);
    for (const char *name : {"一年级", "二年级", "三年级", "四年级", "五年级"})
        tick(*w, name);
    w->MSFlexGrid1->setRow(1);
    Script script;
    // One reply per ticked row, from top to bottom: refusal, Yes, Yes, No, refusal. A message out
    // of turn would take the wrong answer.
    script << reply(Answer::Ok) << reply(Answer::Yes) << reply(Answer::Yes) << reply(Answer::No) << reply(Answer::Ok);
    w->Command2_Click();
    EXPECT_EQ(script.messages(),
              (QStringList{"不能删除“一年级”，因为“去年运动会”正在使用它！", "真的要删除“二年级”吗？",
                           "真的要删除“三年级”吗？", "真的要删除“四年级”吗？",
                           "不能删除“五年级”，因为“今年运动会”正在使用它！"}));
    EXPECT_EQ(column(w->MSFlexGrid1, 1), (QStringList{"一年级", "四年级", "五年级"}));
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13"), 3);
    // Every account stays, those of the deleted grades too.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5"), 4);

    script.clear();
    // 四年级 and the two refused grades are still there, but their ticks are not: once something was
    // deleted, the page was filled anew.
    script << reply(Answer::Ok);
    w->Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{"您未勾选任何年级！"});
}

TEST_F(CatalogueTest, AGradeOfAClosedCurrentMeetGoesAndItsAccountsStay)
{
    addGroup(1, "小学");
    addGrade(1, "一年级", "一", 2, 1);
    // The meet is closed and, after loadydh, the current one. Its account neither blocks the
    // delete nor disappears with the grade.
    addMeet(1, "今年运动会", true);
    addAccount(1, 1, 1);
    Module1::loadydh();
    auto w = open(sysset::PageGrades);
    tick(*w, "一年级");
    Script script;
    script << reply(Answer::Yes);
    w->Command2_Click();
    EXPECT_EQ(script.messages(), QStringList{"真的要删除“一年级”吗？"});
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5"), 1);
}

TEST_F(CatalogueTest, AddGradeButtonOpensTheAddGradeFrameAndRefillsThePage)
{
    addGroup(1, "小学");
    auto w = open(sysset::PageGrades);
    Script script;
    // The function runs in place of the user on the dialog the button opened. The cast to a
    // reference throws if that is another kind of dialog, so a wrong window cannot pass unnoticed.
    script << kz::ui::modal([](QDialog &d) {
        auto &dialog = dynamic_cast<addbisai &>(d);
        EXPECT_EQ(d.windowTitle(), "添加一个新的年级");
        // The dialog shares its window between several frames; opened through this button, it must
        // show Frame4 and hide the other three.
        EXPECT_TRUE(dialog.Frame4->isVisibleTo(&dialog));
        for (QWidget *f : {dialog.Frame1, dialog.Frame2, dialog.Frame5})
            EXPECT_FALSE(f->isVisibleTo(&dialog));
        dialog.Text3->setText("一年级");
        dialog.Text4->setText("一");
        // Index 2 is the entry "3", the class count expected in the grid after the dialog closes.
        dialog.Combo9->setCurrentIndex(2);
        dialog.Command5_Click();
        return dialog.result();
    });
    w->Command1_Click();
    EXPECT_EQ(column(w->MSFlexGrid1, 1), QStringList{"一年级"});
    EXPECT_EQ(column(w->MSFlexGrid1, 3), QStringList{"3"});
}

// --- class count ----------------------------------------------------------------------------

class ClassCountTest : public CatalogueTest {
protected:
    // The three grades start in the middle of the range and at its two ends, with 5, 99 and 1
    // classes. Meet 2 is open and has competition groups of 小学 alone, so the two grades of 初中 lie
    // outside it.
    void SetUp() override
    {
        CatalogueTest::SetUp();
        addGroup(1, "小学");
        addGroup(2, "初中");
        addGrade(1, "一年级", "一", 5, 1);
        addGrade(2, "初一", "初一", 99, 2);
        addGrade(3, "初二", "初二", 1, 2);
        addMeet(1, "去年运动会", true);
        addMeet(2, "今年运动会");
        addCompetitionGroup(2, 1, "小学", 1);
        addCompetitionGroup(2, 2, "小学", 2);
        db().exec("UPDATE DAKZ9 SET KZ12 = 2468 WHERE KZ0 = 4");
        Module1::loadydh();
        // The tests below tell the current meet from an earlier one; they would mean nothing if
        // loadydh had picked the closed meet 1.
        ASSERT_EQ(Module1::ydhid, 2);
        w = open(sysset::PageGrades);
    }
    // Reads the stored count, so a test can check the table and the grid separately.
    qint64 classes(int grade) { return count("SELECT KZ111 FROM DAKZ13 WHERE KZ109 = ?", {grade}); }
    // Writes a grade's accounts as one text, cells joined with commas and rows with semicolons.
    // NULL is spelled out to keep it apart from empty text: ",,3517,1,2,5" starts with two empty
    // cells and ends with meet 2, class 5.
    QString accounts(int grade)
    {
        QStringList out;
        for (const auto row : db().query("SELECT KZ114, KZ115, KZ116, KZ117, KZ118, KZ119 FROM DAKZ5 "
                                         "WHERE KZ120 = ? ORDER BY KZ118, KZ119",
                                         {grade})) {
            QStringList cells;
            for (int c = 0; c < row.columnCount(); ++c)
                cells << (row.at(c).isNull() ? "null" : row.at(c).toText());
            out << cells.join(',');
        }
        return out.join(';');
    }
    int rowOfGrade(const QString &name) { return rowOf(w->MSFlexGrid1, 1, name); }
    std::unique_ptr<sysset> w;
};

TEST_F(ClassCountTest, StopsAtOneAndNinetyNine)
{
    // Already at 99, the step up must change neither the grid nor the table; the step down at 1
    // below works the same way.
    clickRow(*w, rowOfGrade("初一"))->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOfGrade("初一"), 3), "99");
    EXPECT_EQ(classes(2), 99);
    clickRow(*w, rowOfGrade("初二"))->clickDown();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOfGrade("初二"), 3), "1");
    EXPECT_EQ(classes(3), 1);
}

TEST_F(ClassCountTest, DroppingAClassWithAthletesOfTheCurrentMeetIsRefused)
{
    // The athlete is in class 5, the last of the grade's five, which is the class a step down to 4
    // would drop.
    addAthlete(2, 1, 1, 5);
    SpinBar *spin = clickRow(*w, rowOfGrade("一年级"));
    Script script;
    script << reply(Answer::Ok);
    spin->clickDown();
    EXPECT_EQ(script.messages(), QStringList{"在本次运动会中，该年级（5）班已有学生已经存在，不能删除该班级！"});
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOfGrade("一年级"), 3), "5");
    EXPECT_EQ(classes(1), 5);
}

TEST_F(ClassCountTest, TheRefusalComesOncePerClickOnTheHeldArrowAndTheSpinnerWorksOn)
{
    addAthlete(2, 1, 1, 5);
    w->show();
    // The arrow is held on a real window here, so the window has to be on screen before the hold
    // begins.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    SpinBar *spin = clickRow(*w, rowOfGrade("一年级"));
    Script script;
    // No reply is queued, so the refusal lands in this empty function and is still logged. A held
    // arrow that asked again would leave a second entry in messages().
    script.onUnexpected = [](const kz::ui::Shown &) {};
    kz::test::holdArrow(spin, kz::test::Arrow::Down);
    EXPECT_EQ(script.messages(), QStringList{"在本次运动会中，该年级（5）班已有学生已经存在，不能删除该班级！"});
    EXPECT_EQ(classes(1), 5);
    // Holding the other arrow proves that the refusal did not leave the spinner stuck: the count
    // goes from 5 to 6, and the log stays at one entry.
    kz::test::holdArrow(spin, kz::test::Arrow::Up, 50);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOfGrade("一年级"), 3), "6");
    EXPECT_EQ(classes(1), 6);
    EXPECT_EQ(script.log().size(), 1u);
}

TEST_F(ClassCountTest, AthletesOfEarlierMeetsDoNotKeepAClass)
{
    // The athlete is in class 5 of meet 1, which is not the current meet, so the step from 5 to 4
    // is allowed.
    addAthlete(1, 1, 1, 5);
    addAccount(2, 1, 5);
    clickRow(*w, rowOfGrade("一年级"))->clickDown();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOfGrade("一年级"), 3), "4");
    EXPECT_EQ(classes(1), 4);
    // The dropped class keeps its account in the current meet.
    EXPECT_EQ(accounts(1), ",,3517,1,2,5");
}

TEST_F(ClassCountTest, StepsChangeOnlyTheCatalogueNotTheCurrentMeetsAccounts)
{
    // Class 5's account has its leaders and a password of its own; a click
    // too many and back must not lose them, nor may a new class get one.
    db().exec("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) "
              "VALUES('王老师', '王老师,李老师', 'mima9', 1, 2, 5, 1)");
    const QString kept = "王老师,王老师,李老师,mima9,1,2,5";
    // The click is on column 2, not on the count in column 3: the row decides what the spinner
    // steps.
    SpinBar *spin = clickRow(*w, rowOfGrade("一年级"), 2);
    // Starting from 5 the count runs 4, 5, 6, 5. The first two steps drop class 5 and bring it
    // back, the next adds a class 6 that must get no account, and the last takes it away.
    const struct {
        bool up;
        int classes;
    } steps[] = {{false, 4}, {true, 5}, {true, 6}, {false, 5}};
    for (const auto &s : steps) {
        s.up ? spin->clickUp() : spin->clickDown();
        EXPECT_EQ(classes(1), s.classes);
        EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOfGrade("一年级"), 3), QString::number(s.classes));
        EXPECT_EQ(accounts(1), kept) << s.classes;
    }
}

TEST_F(ClassCountTest, NoAccountOutsideTheMeetsGroupsOrInAClosedMeet)
{
    // 初中 has no competition group in meet 2. The count still goes from 1 to 2, as the catalogue
    // does not depend on the meet.
    clickRow(*w, rowOfGrade("初二"))->clickUp();
    EXPECT_EQ(classes(3), 2);
    EXPECT_EQ(accounts(3), "");

    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = 2");
    // The closed flag is read from the table by loadydh; without this call the program would still
    // take the meet as open.
    Module1::loadydh();
    ASSERT_TRUE(Module1::ydhclosed);
    clickRow(*w, rowOfGrade("一年级"))->clickUp();
    EXPECT_EQ(classes(1), 6);
    EXPECT_EQ(accounts(1), "");
}

TEST_F(ClassCountTest, TheSpinnerSitsOnTheValueCellOfTheClickedRow)
{
    w->show();
    // The pending events let the layout settle, so the cell and the spinner have their final
    // places when they are compared.
    QApplication::processEvents();
    const int r = rowOfGrade("一年级");
    SpinBar *spin = clickRow(*w, r, 1);
    const QRect cell = w->MSFlexGrid1->cellRect(r, 3);
    // The cell's rectangle is in the grid's coordinates, so its corner is carried over to the
    // window's before it is compared with the spinner. The click was on column 1, yet the spinner
    // belongs at the right edge of column 3.
    const QPoint cellRight = w->MSFlexGrid1->mapTo(w.get(), cell.topRight());
    EXPECT_TRUE(spin->isVisible());
    EXPECT_EQ(spin->geometry().right(), cellRight.x());
    EXPECT_EQ(spin->geometry().top(), cellRight.y());
    // A page change hides it.
    w->List1->setCurrentRow(sysset::PageGroups);
    EXPECT_FALSE(spin->isVisible());
}

TEST_F(ClassCountTest, AGradeDeletedMeanwhileIsNotStepped)
{
    // The spinner is bound to the row first and the grade is deleted behind the window's back. The
    // step then finds no grade to change, and the grid must keep showing 5.
    SpinBar *spin = clickRow(*w, rowOfGrade("一年级"));
    db().exec("DELETE FROM DAKZ13 WHERE KZ109 = 1");
    spin->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(rowOfGrade("一年级"), 3), "5");
    EXPECT_EQ(accounts(1), "");
}

// --- venues -----------------------------------------------------------------------------------

TEST_F(CatalogueTest, AddingAVenueSplitsTheSizeIntoNumberAndUnitWord)
{
    auto w = open(sysset::PageVenues);
    Script script;
    // The name is six characters without its blanks, the longest allowed. The size loses its blank
    // too: "012人" is read as the number 12 and the unit 人.
    script << input(" 新 操 场 一 二 三 ") << input("0 12人")
           << input("  东边的新操场，可以同时进行两组比赛一二三四五六七八九十") << reply(Answer::Ok);
    w->Command10_Click();
    EXPECT_EQ(script.messages(), QStringList{"字数太多，只保留前25个字。"});
    const auto row = db().query("SELECT KZ77, KZ78, KZ79, KZ80, KZ81 FROM DAKZ10 WHERE KZ78 = '新操场一二三'");
    ASSERT_EQ(row.size(), 1u);
    // The id and the size are both 12 by coincidence: eleven venues are built in, so the new one
    // is the twelfth, and its size was typed as 12.
    EXPECT_EQ(row[0]["KZ77"].toInt(), 12);
    EXPECT_EQ(row[0]["KZ79"].toInt(), 12);
    EXPECT_EQ(row[0]["KZ80"].toText(), "人");
    // Unlike a grade group's description, this one keeps its blanks, and they count: 2 blanks, 17
    // characters up to 比赛 and 6 more make the 25 that are kept.
    EXPECT_EQ(row[0]["KZ81"].toText(), "  东边的新操场，可以同时进行两组比赛一二三四五六");
    const int r = rowOf(w->MSFlexGrid1, 1, "新操场一二三");
    ASSERT_EQ(r, w->MSFlexGrid1->rows() - 1);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(r, 2), "12人");
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(r, 4), "12");
}

TEST_F(CatalogueTest, BadVenueInputIsRefusedWithItsMessage)
{
    struct Case {
        QString name, size, message;
    };
    const QString badName = "场地名非法，为空或者太长！";
    const QString noNumber = "请以数字开头，后面跟一个单位名称，比如“12人”";
    // The rows follow the order of the checks: name first, then size. "12人每组" is too long at five
    // characters, while "100人" with four passes that check and fails on its value. "1.5" is
    // treated like "12": a number with no unit word after it.
    const Case cases[] = {
        {"   ", "", badName},
        {"一二三四五六七", "", badName},
        {"直 道", "", "直道已存在，无法添加。"},
        {"新场地", "12人每组", "字数太多,请以“12人”或者“6道”这样的形式写。"},
        {"新场地", "人12", noNumber},
        {"新场地", "0人", noNumber},
        {"新场地", "-5人", noNumber},
        {"新场地", "", noNumber},
        {"新场地", "100人", "数值太大。"},
        {"新场地", "12", "请在数字后面跟一个单位名称，比如“12人”"},
        {"新场地", "1.5", "请在数字后面跟一个单位名称，比如“12人”"},
    };
    auto w = open(sysset::PageVenues);
    const QString before = snapshot();
    for (const Case &c : cases) {
        Script script;
        script << input(c.name);
        // A refused name ends the action before the size is asked, so queuing a size then would
        // leave a reply pending.
        if (c.message != badName && !c.message.endsWith("已存在，无法添加。"))
            script << input(c.size);
        script << reply(Answer::Ok);
        w->Command10_Click();
        EXPECT_EQ(script.messages(), QStringList{c.message}) << c.name.toStdString() << " " << c.size.toStdString();
        EXPECT_EQ(script.pending(), 0u);
    }
    // Cancels the first, second and third box in turn, after that many good answers. Even with
    // name and size accepted, a cancelled description must store nothing.
    for (int cancelAt = 0; cancelAt < 3; ++cancelAt) {
        Script script;
        const QString answers[] = {"新场地", "6道", "说明"};
        for (int i = 0; i < cancelAt; ++i)
            script << input(answers[i]);
        script << inputCancel();
        w->Command10_Click();
        EXPECT_TRUE(script.messages().isEmpty());
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CatalogueTest, DeletingVenuesKeepsBuiltInOnesAndThoseEventsUse)
{
    db().exec("INSERT INTO DAKZ10(KZ77, KZ78, KZ79, KZ80, KZ81) VALUES(12, '北操场', 20, '人', ''), "
              "(13, '南操场', 20, '人', ''), (14, '东操场', 20, '人', '')");
    // Event 11 is moved to venue 14, which makes 东操场 a venue in use. The event's name is read from
    // the data below, so the expected message does not depend on its wording.
    db().exec("UPDATE DAKZ8 SET KZ92 = 14 WHERE KZ91 = 11");
    const QString highJump = text("SELECT KZ88 FROM DAKZ8 WHERE KZ91 = 11");
    auto w = open(sysset::PageVenues);
    for (const char *name : {"直道", "北操场", "南操场", "东操场"})
        tick(*w, name);

    Script script;
    // The built-in venue and the one in use get a message to acknowledge; the two between them get
    // a question, answered No both times.
    script << reply(Answer::Ok) << reply(Answer::No) << reply(Answer::No) << reply(Answer::Ok);
    w->Command9_Click();
    EXPECT_EQ(script.messages(),
              (QStringList{"不允许删除系统内定的比赛场地!", "真的要删除“北操场“这个场地嘛？", "真的要删除“南操场“这个场地嘛？",
                           "不能删除“东操场”，因为比赛项目“" + highJump + "”正在使用它！"}));
    // Eleven built-in venues and the three added ones: nothing was deleted. With no deletion the
    // ticks stay, so the second click needs no new ones.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ10"), 14);
    EXPECT_TRUE(w->MSFlexGrid1->isTicked(rowOf(w->MSFlexGrid1, 1, "北操场")));

    script.clear();
    // The same four rows again, this time with Yes for 北操场. After that delete the page is filled
    // anew without ticks, which the third click confirms with its message.
    script << reply(Answer::Ok) << reply(Answer::Yes) << reply(Answer::No) << reply(Answer::Ok);
    w->Command9_Click();
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ10"), 13);
    EXPECT_EQ(rowOf(w->MSFlexGrid1, 1, "北操场"), -1);
    EXPECT_FALSE(w->MSFlexGrid1->isTicked(1));

    script.clear();
    script << reply(Answer::Ok);
    w->Command9_Click();
    EXPECT_EQ(script.messages(), QStringList{"您未勾选任何场地！"});
}

TEST_F(CatalogueTest, VenueSizeStepsKeepTheUnitWord)
{
    // Set before the window opens, so the page is filled with 99 and the spinner starts at its
    // upper limit.
    db().exec("UPDATE DAKZ10 SET KZ79 = 99 WHERE KZ77 = 11");
    auto w = open(sysset::PageVenues);
    SpinBar *spin = clickRow(*w, 1, 3);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 2), "8道");
    // Only the number in front changes: "8道" becomes "9道" in the grid and 9 in KZ79.
    spin->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 2), "9道");
    EXPECT_EQ(count("SELECT KZ79 FROM DAKZ10 WHERE KZ77 = 1"), 9);
    clickRow(*w, 11)->clickUp();
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(11, 2), "99人");
    EXPECT_EQ(count("SELECT KZ79 FROM DAKZ10 WHERE KZ77 = 11"), 99);
}

// --- scoring systems ------------------------------------------------------------------------------

TEST(SuggestedPoints, LeaveOutTheSecondHighest)
{
    // The list is n, then n - 2 down to 1. For 8 that leaves out 7; for 3 it is 3 and 1; for 2 the
    // rest would start at 0, so 2 stands alone.
    EXPECT_EQ(kz::settings::suggestedPoints(8), "8,6,5,4,3,2,1");
    EXPECT_EQ(kz::settings::suggestedPoints(6), "6,4,3,2,1");
    EXPECT_EQ(kz::settings::suggestedPoints(3), "3,1");
    EXPECT_EQ(kz::settings::suggestedPoints(2), "2");
    EXPECT_EQ(kz::settings::suggestedPoints(1), "1");
}

TEST_F(CatalogueTest, AddingAScoringSystemChecksTheNumberAndThePoints)
{
    auto w = open(sysset::PageScoring);
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 1), "8分制");
    struct Case {
        QString n, points;  // points empty: no second box
        QString message;    // empty: stored
        QString stored;
    };
    // The order matters: the refused attempts with 9 must leave nothing behind, or the later
    // "7,5," would fail as a duplicate. A trailing comma is dropped, so "1," stores a single
    // score, while "7" without a comma or a leading comma is refused.
    const Case cases[] = {
        {"  ", "", "不能为空!", ""},
        {"abc", "", "您只需要输入一个数字即可,比如8分制,输入8就可以了.", ""},
        {"100", "", "数字太大。", ""},
        {"8", "", "8分制已存在，请先删除原有的分制再重新添加。", ""},
        {"0", "", "分制的数字至少为1。", ""},
        {"-1", "", "分制的数字至少为1。", ""},
        {"9", "7", "得分序列非法", ""},
        {"9", ",7,5", "得分序列非法", ""},
        {"9", "7,,5", "数据非法，请检查得分序列！", ""},
        {"9", "7,a,5", "数据非法，请检查得分序列！", ""},
        {"9", "7,5,", "", "7,5"},
        {"1", "1,", "", "1"},
        {"1 2", "12 , 10 ,8", "", "12,10,8"},
        {"10", "1000,5", "数据非法，请检查得分序列！", ""},
        {"10", "-3,5", "数据非法，请检查得分序列！", ""},
    };
    for (const Case &c : cases) {
        Script script;
        script << input(c.n);
        // Empty points mean that the number itself is refused, before the second box would open.
        if (!c.points.isEmpty())
            script << input(c.points);
        if (!c.message.isEmpty())
            script << reply(Answer::Ok);
        const qint64 before = count("SELECT count(*) FROM DAKZ11");
        w->Command3_Click();
        EXPECT_EQ(script.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.n.toStdString();
        EXPECT_EQ(script.pending(), 0u);
        if (c.stored.isEmpty()) {
            EXPECT_EQ(count("SELECT count(*) FROM DAKZ11"), before);
        } else {
            // Drops the blank as the dialog does: "1 2" is stored as system 12.
            const int n = QString(c.n).remove(' ').toInt();
            EXPECT_EQ(text("SELECT KZ40 FROM DAKZ11 WHERE KZ39 = ?", {n}), c.stored);
            EXPECT_EQ(w->MSFlexGrid1->textMatrix(w->MSFlexGrid1->rows() - 1, 1), QString::number(n) + "分制");
        }
    }
    // Four systems are there at the start, and 9, 1 and 12 were added, so the highest id is 7.
    EXPECT_EQ(count("SELECT max(KZ41) FROM DAKZ11"), 7);
}

// A log-out (TERM, HUP) while the first of two ticked deletes is asked: the
// question on screen counts as refused, as its close box would, and so does
// the second, asked as the handler goes on; nothing is deleted, nothing
// started, and the program ends with the data file closed.
TEST_F(CatalogueTest, ALogOutWhileADeleteIsAskedDeletesNothing)
{
    // One row per page whose delete button asks for each ticked item. The handler is held as a
    // member pointer, so the same steps run for all three pages, with both signals among them.
    const struct {
        const char *what;
        int page;
        QStringList ticked;
        QStringList questions;  // the one on screen, then the one refused unshown
        void (sysset::*click)();
        int sig;
    } cases[] = {
        {"venues", sysset::PageVenues, {"北操场", "南操场"},
         {"真的要删除“北操场“这个场地嘛？", "真的要删除“南操场“这个场地嘛？"}, &sysset::Command9_Click, SIGTERM},
        {"events", sysset::PageEvents, {"100米栏", "掷手榴弹"},
         {"真的要删除“100米栏“这个比赛嘛？", "真的要删除“掷手榴弹“这个比赛嘛？"}, &sysset::Command7_Click, SIGTERM},
        {"grades", sysset::PageGrades, {"二年级", "三年级"}, {"真的要删除“二年级”吗？", "真的要删除“三年级”吗？"},
         &sysset::Command2_Click, SIGHUP},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round ends the program and closes its data file, so the next one starts on a new
        // file in a folder of its own.
        kz::test::useFreshDataFile(kz::test::freshDir("logout"));
        db().exec("INSERT INTO DAKZ10(KZ77, KZ78, KZ79, KZ80, KZ81) VALUES(12, '北操场', 20, '人', ''), "
                  "(13, '南操场', 20, '人', '')");
        addGroup(1, "小学");
        addGrade(2, "二年级", "二", 2, 1);
        addGrade(3, "三年级", "三", 2, 1);
        auto w = open(c.page);
        for (const QString &name : c.ticked)
            tick(*w, name);
        // Taken after the ticks and before the click, and compared as the text of the whole data
        // file, which goes beyond the columns snapshot() looks at.
        const QString before = kz::test::dataFileText(Module1::dbpath);
        Script script;
        kz::test::LogOut logOut(script);
        // The scripted answer is Yes, the one that would delete; the unchanged file below shows
        // that it did not count once the log-out had come.
        script << logOut.whileAsked(Answer::Yes, c.sig);
        ((*w).*c.click)();
        // The file is compared after the program has ended, when nothing is left that could still
        // write to it.
        ASSERT_TRUE(logOut.waitForEnd());
        EXPECT_EQ(script.messages(), c.questions);
        EXPECT_EQ(kz::test::dataFileText(Module1::dbpath), before);
        EXPECT_EQ(logOut.started(), QStringList{});
    }
}

TEST_F(CatalogueTest, DeletingScoringSystemsAsksForEachByName)
{
    auto w = open(sysset::PageScoring);
    tick(*w, "6分制");
    tick(*w, "3分制");
    Script script;
    script << reply(Answer::Yes) << reply(Answer::Yes);
    w->Command4_Click();
    EXPECT_EQ(script.messages(), (QStringList{"真的要删除“6分制“嘛？", "真的要删除“3分制“嘛？"}));
    // Four systems were listed; the two not ticked remain, in their old order.
    EXPECT_EQ(column(w->MSFlexGrid1, 1), (QStringList{"8分制", "5分制"}));
    script << reply(Answer::Ok);
    w->Command4_Click();
    // The script was not cleared, so the two questions still stand before this message, and last()
    // picks the new one.
    EXPECT_EQ(script.messages().last(), "您未勾选任何分制！");
}

// Half a character or a character one cannot see (NUL, a line break or tab
// inside it, ESC, DEL) in a catalogue name is refused with a message where it is typed: the grade
// group and venue boxes and the add-grade frame. Nothing is stored.
TEST_F(CatalogueTest, NamesWithBrokenOrControlCharactersAreRefused)
{
    // The short name's box takes two characters.
    const std::vector<std::pair<QString, QString>> refused = {
        {QString("高") + QChar(0) + "中", QString(QChar(0)) + "高"},
        {"高\n中", "\x1b高"},
        {"高\t中", "高\x7f"},
        {"高" + QString(QChar(0xD842)), "高" + QString(QChar(0xD842))},
    };
    // A group must exist, or the add-grade frame would have a reason of its own to refuse. The
    // snapshot is taken after it is added.
    addGroup(1, "小学");
    const QString before = snapshot();
    for (const auto &[typed, typedShort] : refused) {
        SCOPED_TRACE(typed.toStdString());
        // The expected text comes from checkName, so the test pins that the boxes pass its message
        // on, not how it is worded. The check for an empty text makes sure the name really is one
        // the rule refuses.
        const QString says = kz::text::checkName(typed).problem;
        ASSERT_FALSE(says.isEmpty());
        {
            auto w = open(sysset::PageGroups);
            Script script;
            // No second answer is queued: the name has to be refused in its own box, before the
            // description is asked for. The venue page below works the same way.
            script << input(typed) << reply(Answer::Ok);
            w->Command16_Click();
            EXPECT_EQ(script.messages(), QStringList{says});
            EXPECT_EQ(script.pending(), 0u);
        }
        {
            auto w = open(sysset::PageVenues);
            Script script;
            script << input(typed) << reply(Answer::Ok);
            w->Command10_Click();
            EXPECT_EQ(script.messages(), QStringList{says});
            EXPECT_EQ(script.pending(), 0u);
        }
        // First a bad name with a good short name, then the reverse, so each of the two boxes is
        // shown to be checked by itself.
        for (const bool shortName : {false, true}) {
            addbisai d;
            Script script;
            script << reply(Answer::Ok);
            d.Text3->setText(shortName ? "高一" : typed);
            d.Text4->setText(shortName ? typedShort : "高");
            // Makes sure the box took the odd character as given; had it been cut or replaced, the
            // refusal would prove nothing about that character.
            ASSERT_EQ(d.Text4->text(), shortName ? typedShort : "高");
            d.Command5_Click();
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_EQ(script.messages(), QStringList{kz::text::checkName(shortName ? typedShort : typed).problem});
        }
        // Compared after each name, so a failure points to the name in the trace.
        EXPECT_EQ(snapshot(), before);
    }
}

}  // namespace
}  // namespace catalogue_test
