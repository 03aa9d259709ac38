// The add-grade frame of the multi-purpose dialog.
#include "settings/addbisai.h"

#include "settings_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace addbisai_test {
namespace {

using namespace settingstest;
using kz::ui::reply;

// Drives the add-grade dialog without showing it: a test fills the widgets, calls the button's
// handler directly and reads the outcome from result(), the scripted messages and the tables.
class AddGradeTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Id 3 goes in before id 1, so stored order and id order differ: a list sorted by id would
        // put 小学 first and fail the loading test.
        addGroup(3, "初中");
        addGroup(1, "小学");
    }
    // Fills the frame and presses 确定; returns the dialog's result.
    int store(addbisai &d, const QString &name, const QString &shortName, const QString &description = QString(),
              int classIndex = 0, int groupIndex = 0)
    {
        d.Text3->setText(name);
        d.Text4->setText(shortName);
        d.Text5->setText(description);
        // Index 29 stands for 30 classes. groupIndex is a place in the list, not a group id, and
        // -1 selects nothing.
        d.Combo9->setCurrentIndex(classIndex);
        d.Combo10->setCurrentIndex(groupIndex);
        // A refusal leaves result() at 0, which is also QDialog::Rejected, so the refusal tests
        // compare with Accepted and then check the message and the table.
        d.Command5_Click();
        return d.result();
    }
    QString grade(const QString &name)
    {
        // The name must be given as stored, without blanks; otherwise no row matches and the
        // answer is "none".
        const auto r = db().query("SELECT KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121 FROM DAKZ13 "
                                  "WHERE KZ107 = ?",
                                  {name});
        if (r.empty())
            return "none";
        QStringList cells;
        for (int c = 0; c < r[0].columnCount(); ++c)
            cells << r[0].at(c).toText();
        return cells.join('|');
    }
};

TEST_F(AddGradeTest, LoadingFillsTheListsAndTheExplanation)
{
    addbisai d;
    EXPECT_FALSE(d.Frame4->isVisibleTo(&d));
    ASSERT_EQ(d.Combo9->count(), 30);
    EXPECT_EQ(d.Combo9->itemText(0), "1");
    EXPECT_EQ(d.Combo9->itemText(29), "30");
    EXPECT_EQ(d.Combo9->currentText(), "1");
    ASSERT_EQ(d.Combo10->count(), 2);
    EXPECT_EQ(d.Combo10->itemText(0), "初中");  // stored order
    EXPECT_EQ(d.Combo10->currentIndex(), 0);
    // Runs parallel to Combo10: place 0 is 初中 with id 3, place 1 is 小学 with id 1.
    EXPECT_EQ(d.groupIds, (std::vector<qint64>{3, 1}));
    EXPECT_TRUE(d.Text3->text().isEmpty());
    EXPECT_EQ(d.Text3->maxLength(), 8);
    EXPECT_EQ(d.Text4->maxLength(), 2);
    EXPECT_EQ(d.Text5->maxLength(), 25);
    EXPECT_TRUE(d.Label3->text().startsWith("说明：\n    1、年级名称即可以是年级名"));
    EXPECT_TRUE(d.Label3->text().endsWith("均将安排在一起比赛。\n"));
}

TEST_F(AddGradeTest, StoresTheGradeAsTypedWithoutBlanks)
{
    addbisai d;
    Script script;
    // The name is eight characters with its blank, just what Text3 takes. Index 29 becomes 30
    // classes, and group place 1 becomes id 1 in the last cell.
    EXPECT_EQ(store(d, "初 一'\"(实)", " 初", "  重点年级  ", 29, 1), QDialog::Accepted);
    EXPECT_EQ(grade("初一'\"(实)"), "初一'\"(实)|1|1|班|30|重点年级|初|1");
    EXPECT_TRUE(script.log().empty());
}

TEST_F(AddGradeTest, RefusalsKeepTheDialogOpenAndWriteNothing)
{
    addGrade(1, "初二", "初二", 4, 3);
    struct Case {
        QString name, shortName, message;
    };
    // Each row breaks one rule while the other field is acceptable. The third shows that names are
    // compared after the blanks are dropped: " 初 二 " equals the stored 初二.
    const Case cases[] = {
        {"   ", "初一", "年级名与简称不能为空！"},
        {"初一", "  ", "年级名与简称不能为空！"},
        {" 初 二 ", "二", "该年级已存在！"},
        {"初二实验", "初二", "该年级简称已使用，请修改成另外的简称！"},
    };
    for (const Case &c : cases) {
        addbisai d;
        Script script;
        script << reply(Answer::Ok);
        EXPECT_NE(store(d, c.name, c.shortName), QDialog::Accepted);
        EXPECT_EQ(script.messages(), QStringList{c.message});
        EXPECT_EQ(d.Text3->text(), c.name);  // everything stays as typed
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ13"), 1);
    }
}

TEST_F(AddGradeTest, WithoutGradeGroupsNothingIsStored)
{
    // The groups go before the dialog is built, because the constructor fills the group list.
    db().exec("DELETE FROM DAKZ17");
    addbisai d;
    Script script;
    script << reply(Answer::Ok);
    EXPECT_NE(store(d, "初一", "一", QString(), 0, -1), QDialog::Accepted);
    EXPECT_EQ(script.messages(), QStringList{"请先增加年级组别，再增加年级！"});
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13"), 0);
}

TEST_F(AddGradeTest, TheDescriptionCanNameTheClassUnitWord)
{
    struct Case {
        QString description, unit, stored;
    };
    // The unit changes when the text is the fixed sentence plus exactly one character. Trailing
    // blanks do no harm, but a leading blank leaves 班, although the stored text is trimmed in both
    // cases.
    const Case cases[] = {
        {"指定该年级的单位为队", "队", "指定该年级的单位为队"},
        {"指定该年级的单位为队   ", "队", "指定该年级的单位为队"},
        {" 指定该年级的单位为队", "班", "指定该年级的单位为队"},
        {"指定该年级的单位为小队", "班", "指定该年级的单位为小队"},
        {"指定该年级的单位为", "班", "指定该年级的单位为"},
        {"   ", "班", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        addbisai d;
        // Name and short name must both be new in every round, or the duplicate checks would
        // refuse the grade.
        const QString name = QString("年级%1").arg(++n);
        ASSERT_EQ(store(d, name, QString::number(n), c.description), QDialog::Accepted);
        EXPECT_EQ(text("SELECT KZ110 FROM DAKZ13 WHERE KZ107 = ?", {name}), c.unit) << c.description.toStdString();
        EXPECT_EQ(db().query("SELECT KZ112 FROM DAKZ13 WHERE KZ107 = ?", {name}).scalar(), kz::db::Value(c.stored));
        EXPECT_EQ(count("SELECT KZ109 FROM DAKZ13 WHERE KZ107 = ?", {name}), n);
    }
}

TEST_F(AddGradeTest, ANewGradeOfAGroupOfTheOpenMeetGetsItsClassAccounts)
{
    addMeet(1, "今年运动会");
    addCompetitionGroup(1, 1, "初中");
    Module1::loadydh();
    {
        addbisai d;
        ASSERT_EQ(store(d, "初一", "初一", QString(), 2, 0), QDialog::Accepted);
    }
    // Class index 2 means three classes, hence three accounts for grade 1 in meet 1.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5 WHERE KZ118 = 1 AND KZ120 = 1 AND KZ117 = 1 AND KZ116 = '3517' "
                    "AND KZ115 = '' AND KZ114 = ''"),
              3);
    {
        addbisai d;  // 小学 does not compete in the meet
        ASSERT_EQ(store(d, "一年级", "一", QString(), 2, 1), QDialog::Accepted);
    }
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5 WHERE KZ120 = 2"), 0);

    // KZ23 = 1 closes the meet; loadydh must run again for the program to notice. The same group
    // that got accounts above now gets none.
    db().exec("UPDATE DAKZ7 SET KZ23 = 1");
    Module1::loadydh();
    {
        addbisai d;
        ASSERT_EQ(store(d, "初二", "初二", QString(), 2, 0), QDialog::Accepted);
    }
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ5 WHERE KZ120 = 3"), 0);
}

TEST_F(AddGradeTest, CancelWritesNothing)
{
    addbisai d;
    d.Text3->setText("初一");
    d.Text4->setText("一");
    // Both fields hold valid input, so nothing but the cancel keeps the grade out of the table.
    d.Command6_Click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ13"), 0);
}

}  // namespace
}  // namespace addbisai_test
