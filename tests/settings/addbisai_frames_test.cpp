// The frames of the multi-purpose dialog, driven directly: the event editor
// with its component chooser and formulas, the add-competition frame against
// a meet made by the wizard's store code, the tie choice, the name correction,
// and the check-in sheet samples with our GIF writer.
#include "settings/addbisai.h"
#include "settings/plugin.h"
#include "desktop/launcher.h"

#include "desktop/meet.h"
#include "gifwriter.h"
#include "meetfixture.h"
#include "settings/textutil.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRandomGenerator>

namespace addbisai_frames_test {
namespace {

using namespace settingstest;
using kz::ui::input;
using kz::ui::inputCancel;
using kz::ui::reply;

// Flattens a result into one comparable string: columns joined by '|', rows by ';'. SQL NULL
// becomes the word null, so it differs from an empty text: "初中|null|null" has a note but no
// formulas.
QString cells(const kz::db::Result &r)
{
    QStringList rows;
    for (const auto row : r) {
        QStringList out;
        for (int c = 0; c < row.columnCount(); ++c)
            out << (row.at(c).isNull() ? QStringLiteral("null") : row.at(c).toText());
        rows << out.join('|');
    }
    return rows.join(';');
}

// Helpers to read the event catalogue back as text and to drive the component chooser. The dialog
// and the helpers work on the same test database, so a stored event can be checked as soon as the
// click returns.
class EditorTest : public SettingsTest {
protected:
    // The whole catalogue row of an event: kind, form, heat, sheet, venue,
    // unit, sort, tie, note, formulas.
    QString event(const QString &name)
    {
        // Without a LIMIT, a second row of the same name would follow after a ';' and fail the
        // comparison, so these checks also catch duplicates. The name must be given as stored,
        // without blanks.
        const auto r = db().query("SELECT KZ86, KZ87, KZ95, KZ94, KZ92, KZ93, KZ85, KZ89, KZ90, KZ139, KZ140 "
                                  "FROM DAKZ8 WHERE KZ88 = ? ORDER BY rowid",
                                  {name});
        return r.empty() ? QStringLiteral("none") : cells(r);
    }
    // Dump of the events and their component links, '#' between the two tables. Tests compare it
    // before and after a refused store, so a stray row in either table is noticed.
    QString catalogue()
    {
        return cells(db().query("SELECT * FROM DAKZ8 ORDER BY rowid")) + '#' +
               cells(db().query("SELECT * FROM DAKZ18 ORDER BY rowid"));
    }
    // Ticks the chooser's lines of these names (the chooser must be open).
    static void tickComponents(addbisai &d, const QStringList &names)
    {
        // Sets every line, so a call replaces the ticks made before. A name that isn't in the list
        // is passed over silently.
        for (int i = 0; i < d.List1->count(); ++i)
            d.List1->item(i)->setCheckState(names.contains(d.List1->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    }
    static QStringList tickedComponents(const addbisai &d)
    {
        QStringList out;
        for (int i = 0; i < d.List1->count(); ++i)
            if (d.List1->item(i)->checkState() == Qt::Checked)
                out << d.List1->item(i)->text();
        return out;
    }
    // Most tests never show the dialog itself, and isVisible() would then be false for everything.
    // isVisibleTo answers whether the widget would appear if the dialog were shown.
    static bool shown(const addbisai &d, const QWidget *w) { return w->isVisibleTo(&d); }
};

// --- loading and the kind rules ------------------------------------------------------

TEST_F(EditorTest, LoadingFillsTheListsWithTheTrackDefaults)
{
    addbisai d;
    d.Frame1->show();
    const auto items = [](const QComboBox *b) {
        QStringList out;
        for (int i = 0; i < b->count(); ++i)
            out << b->itemText(i);
        return out;
    };
    EXPECT_EQ(items(d.Combo1), (QStringList{"田赛", "径赛", "全能"}));
    EXPECT_EQ(items(d.Combo2), (QStringList{"个人单项", "团体赛(男女分开)", "团体赛(男女混合)"}));
    EXPECT_EQ(items(d.Combo4), (QStringList{"秒", "分", "时", "厘米", "米", "千克", "个", "次"}));
    EXPECT_EQ(items(d.Combo5), (QStringList{"径赛分道类(短跑类)", "径赛分组类(长跑类)", "田赛三轮类(跳远、投掷类)",
                                            "田赛多轮类(跳高类)"}));
    // From here on: the preselected entries. A new dialog starts as an individual track event run
    // in lanes, and the edit-mode tests below rely on these values staying put.
    EXPECT_EQ(d.Combo1->currentText(), "径赛");
    EXPECT_EQ(d.Combo2->currentText(), "个人单项");
    EXPECT_EQ(d.Combo3->currentText(), "分道(短跑类)");
    EXPECT_EQ(d.Combo5->currentText(), "径赛分道类(短跑类)");
    EXPECT_EQ(d.Combo6->currentText(), "允许并列有提示");
    EXPECT_EQ(d.Combo4->currentText(), "秒");
    EXPECT_EQ(d.Combo8->currentText(), "数值越低成绩越好,如跑步比赛.");
    ASSERT_EQ(d.Combo7->count(), 11);
    EXPECT_EQ(d.Combo7->currentText(), "直道");
    // Runs parallel to the rows of Combo7: the entry at row i stores venueIds[i]. So 直道 in row 0
    // is stored as 1, and 弯道 in row 1 as 2.
    EXPECT_EQ(d.venueIds, (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(d.Text1->maxLength(), 8);
    EXPECT_EQ(d.Text2->maxLength(), 25);
    EXPECT_TRUE(d.Text1->isEnabled());
    // Frame8 belongs to the individual form and is there from the start. The formula boxes wait
    // until Check2 is ticked.
    EXPECT_TRUE(shown(d, d.Frame8));
    EXPECT_FALSE(d.Check2->isChecked());
    EXPECT_FALSE(shown(d, d.Text6));
    EXPECT_FALSE(shown(d, d.Label1(33)));
    EXPECT_TRUE(shown(d, d.Combo7));
}

TEST_F(EditorTest, KindChangeInAddModeSetsTheKindsDefaults)
{
    addbisai d;
    d.Frame1->show();
    // Moves the unit off its default 秒 first. Otherwise the check further down couldn't tell a
    // unit that was kept from one that was reset.
    select(d.Combo4, "米");
    select(d.Combo1, "田赛");
    EXPECT_EQ(d.Combo3->currentText(), "分组(长跑及田赛类)");
    EXPECT_EQ(d.Combo8->currentText(), "数值越高成绩越好,如跳高比赛.");
    EXPECT_EQ(d.Combo5->currentText(), "田赛三轮类(跳远、投掷类)");
    EXPECT_EQ(d.Combo4->currentText(), "米");  // the unit stays
    select(d.Combo1, "径赛");
    EXPECT_EQ(d.Combo3->currentText(), "分道(短跑类)");
    EXPECT_EQ(d.Combo8->currentText(), "数值越低成绩越好,如跑步比赛.");
    EXPECT_EQ(d.Combo5->currentText(), "径赛分道类(短跑类)");

    // A combined event: its own rows, points, and the chooser at once with
    // the individual field and track events, none ticked.
    Script script;
    // Answers must be queued before the click, because ticking Check2 asks for both formulas at
    // once. Here they serve to have a tick that the change to 全能 must remove.
    script << input("2.4*(8-T)^1.8") << input("2*(T-1)^2");
    d.Check2->click();
    ASSERT_TRUE(d.Check2->isChecked());
    select(d.Combo1, "全能");
    EXPECT_FALSE(d.Check2->isChecked());
    // The editor waits behind the chooser with the rows of a combined event.
    EXPECT_FALSE(d.Frame8->isVisibleTo(d.Frame1));
    // Asked relative to Frame1, since the chooser hides Frame1 itself. Relative to the dialog all
    // of these would be false anyway and the check would prove nothing.
    for (QWidget *w : {static_cast<QWidget *>(d.Combo2), static_cast<QWidget *>(d.Combo3),
                       static_cast<QWidget *>(d.Combo5), static_cast<QWidget *>(d.Combo7),
                       static_cast<QWidget *>(d.Label8), static_cast<QWidget *>(d.Label1(2))})
        EXPECT_FALSE(w->isVisibleTo(d.Frame1));
    EXPECT_TRUE(d.Label1(32)->isVisibleTo(d.Frame1));
    EXPECT_TRUE(d.Label1(33)->isVisibleTo(d.Frame1));
    // Unlike the change between field and track, 全能 does replace the unit: 米 was chosen above and
    // 分 is expected here.
    EXPECT_EQ(d.Combo4->currentText(), "分");
    EXPECT_EQ(d.Combo8->currentText(), "数值越高成绩越好,如跳高比赛.");
    EXPECT_TRUE(shown(d, d.Frame7));
    EXPECT_FALSE(shown(d, d.Frame1));
    // The chooser fills when 全能 is selected, so the list can be read without another click. Team
    // events are left out, hence the relay check below.
    EXPECT_EQ(d.List1->count(), 17);  // built-in individual field and track events
    EXPECT_EQ(d.List1->item(0)->text(), "60米");
    for (int i = 0; i < d.List1->count(); ++i)
        EXPECT_NE(d.List1->item(i)->text(), "4×100米接力");
    EXPECT_TRUE(tickedComponents(d).isEmpty());
}

TEST_F(EditorTest, InEditModeAKindChangeChangesOnlyTheKind)
{
    addbisai d;
    d.Text1->setText("跳远");
    // The disabled name box is what puts the dialog in edit mode: the name is fixed and
    // Command1_Click rewrites an existing row. The same kind change in add mode would reset the
    // form boxes.
    d.Text1->setEnabled(false);
    select(d.Combo1, "田赛");
    EXPECT_EQ(d.Combo3->currentText(), "分道(短跑类)");
    EXPECT_EQ(d.Combo5->currentText(), "径赛分道类(短跑类)");
    select(d.Combo1, "全能");
    // In edit mode choosing 全能 doesn't open the chooser by itself, as it does in add mode.
    EXPECT_FALSE(shown(d, d.Frame7));
}

TEST_F(EditorTest, TeamFormsUntickTheComponentFormulas)
{
    addbisai d;
    d.Frame1->show();
    Script script;
    script << input("2.4*(8-T)^1.8") << input("2.4*(9-T)^1.8");
    d.Check2->click();
    // Stops here if the tick failed, because the untick expected next would then pass without
    // showing anything.
    ASSERT_TRUE(d.Check2->isChecked());
    select(d.Combo2, "团体赛(男女分开)");
    EXPECT_FALSE(d.Check2->isChecked());
    EXPECT_FALSE(shown(d, d.Frame8));
    // Going back to the individual form brings Frame8 back for the next choice.
    select(d.Combo2, "个人单项");
    EXPECT_TRUE(shown(d, d.Frame8));
    select(d.Combo2, "团体赛(男女混合)");
    d.Text1->setText("接力");
    d.Command1_Click();
    // Form 3 is the mixed team. The formulas entered earlier are gone with the tick, so both
    // columns are NULL and not empty texts.
    EXPECT_EQ(event("接力"), "2|3|1|1|1|秒|1|2||null|null");
}

// --- formulas ----------------------------------------------------------------------------

TEST_F(EditorTest, TickingAsksForBothFormulasAndCancelLeavesItUnticked)
{
    addbisai d;
    d.Frame1->show();
    {
        Script script;
        // The first answer goes to the men's prompt and into Text6, the second to the women's
        // prompt and into Text7.
        script << input("2.4*(8-T)^1.8") << input("3*(T-8)^2");
        d.Check2->click();
        EXPECT_TRUE(d.Check2->isChecked());
        EXPECT_EQ(d.Text6->text(), "2.4*(8-T)^1.8");
        EXPECT_EQ(d.Text7->text(), "3*(T-8)^2");
        for (QWidget *w : {static_cast<QWidget *>(d.Label4), static_cast<QWidget *>(d.Label5),
                           static_cast<QWidget *>(d.Label6), static_cast<QWidget *>(d.Text6),
                           static_cast<QWidget *>(d.Text7)})
            EXPECT_TRUE(shown(d, w));
        ASSERT_EQ(script.log().size(), 2u);
        EXPECT_EQ(script.log()[0].title, "编辑得分计算公式");
        EXPECT_EQ(script.log()[0].text,
                  "公式中T为秒、D为米、d为厘米、A为任意单位的学生成绩。*代表乘，^代表平方。\n"
                  "请输入该比赛在作为全能比赛的单项比赛时的得分计算公式(男子)：");
        EXPECT_TRUE(script.log()[1].text.endsWith("(女子)："));
    }
    {
        // Unticking empties and hides the formulas.
        d.Check2->click();
        EXPECT_TRUE(d.Text6->text().isEmpty());
        EXPECT_FALSE(shown(d, d.Text6));
    }
    {
        Script script;
        // A marker to show that the boxes are written after both answers are in. The first prompt
        // gets a formula and the second is cancelled, so Text6 must still hold "kept" and not the
        // first answer.
        d.Text6->setText("kept");
        script << input("1*(8-T)^1") << inputCancel();
        d.Check2->click();
        EXPECT_FALSE(d.Check2->isChecked());
        EXPECT_EQ(d.Text6->text(), "kept");
        // Cancelling the men's prompt ends the questions, so one queued answer is enough.
        script << inputCancel();
        d.Check2->click();
        EXPECT_FALSE(d.Check2->isChecked());
    }
}

// --- store -------------------------------------------------------------------------------

TEST_F(EditorTest, AddsEachKindWithItsRules)
{
    // One event as the user would enter it, and in stored the row expected from event(), in its
    // column order. An empty men means the formulas aren't ticked.
    struct Case {
        QString name, kind, form, heat, sheet, venue, unit, sort, tie, note, men, women, stored;
    };
    // In the first case the name " 6 0 米跑 " is stored as 60米跑, the note loses its outer blanks,
    // and "9 *(11.5- T)^ 1.81" becomes "9*(11.5-T)^1.81". The lists are stored as numbers: 不允许并列
    // is the third tie entry and gives 3. The unit is stored as its text.
    const Case cases[] = {
        // A track event with formulas, typed with blanks.
        {" 6 0 米跑 ", "径赛", "个人单项", "分道(短跑类)", "径赛分道类(短跑类)", "直道", "秒",
         "数值越低成绩越好,如跑步比赛.", "不允许并列", "  短跑  ", "9 *(11.5- T)^ 1.81", "8*(13-T)^1.81",
         "2|1|1|1|1|秒|1|3|短跑|9*(11.5-T)^1.81|8*(13-T)^1.81"},
        {"实心球", "田赛", "个人单项", "分组(长跑及田赛类)", "田赛三轮类(跳远、投掷类)", "投掷场", "米",
         "数值越高成绩越好,如跳高比赛.", "允许并列不提示", "   ", "", "", "1|1|2|3|8|米|2|1||null|null"},
        {"跳绳接力", "径赛", "团体赛(男女分开)", "分组(长跑及田赛类)", "径赛分组类(长跑类)", "操场", "个",
         "数值越高成绩越好,如跳高比赛.", "允许并列有提示", "每队5人", "", "", "2|2|2|2|11|个|2|2|每队5人|null|null"},
        {"混合接力", "径赛", "团体赛(男女混合)", "分道(短跑类)", "径赛分道类(短跑类)", "弯道", "分",
         "数值越低成绩越好,如跑步比赛.", "允许并列有提示", "", "", "", "2|3|1|1|2|分|1|2||null|null"},
    };
    for (const Case &c : cases) {
        addbisai d;
        d.Frame1->show();
        d.Text1->setText(c.name);
        // The kind must come first: in add mode it resets heat, sheet and sort, and would
        // overwrite choices made before it.
        select(d.Combo1, c.kind);
        select(d.Combo2, c.form);
        select(d.Combo3, c.heat);
        select(d.Combo5, c.sheet);
        select(d.Combo7, c.venue);
        select(d.Combo4, c.unit);
        select(d.Combo8, c.sort);
        select(d.Combo6, c.tie);
        d.Text2->setText(c.note);
        Script script;
        // Comes after the form was chosen, since a team form would take the tick away again.
        if (!c.men.isEmpty()) {
            script << input(c.men) << input(c.women);
            d.Check2->click();
        }
        d.Command1_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.name.toStdString();
        EXPECT_TRUE(script.messages().isEmpty());
        // The row is looked up under the name without blanks, which is how the dialog stores it.
        EXPECT_EQ(event(kz::settings::noBlanks(c.name)), c.stored) << c.name.toStdString();
    }
    // Ids follow the highest one.
    EXPECT_EQ(count("SELECT KZ91 FROM DAKZ8 WHERE KZ88 = '混合接力'"), 26);
}

TEST_F(EditorTest, TheNameBoxTakesEightCharacters)
{
    addbisai d;
    // Nine characters against a maximum of 8: the line edit cuts the text on setText, so the
    // dialog sees the first eight and stores them without a message.
    d.Text1->setText("一二三四五六七八九");
    d.Command1_Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_NE(event("一二三四五六七八"), "none");
}

TEST_F(EditorTest, RefusalsShowTheirMessageKeepTheDialogAndStoreNothing)
{
    // One message covers every formula fault, whether it is in the men's or the women's text.
    const QString formulaMessage =
        "全能得分计算公式有误，应该是类似于“2.4*(8-T)^1.8”的格式，计算符号不可变。";
    struct Case {
        QString name;
        QString men, women;          // ticks the formulas when men is not empty
        QStringList combinedOf;      // chooses 全能 with these components when not empty
        bool combined;
        QString message;
    };
    // A name of blanks counts as empty, and "跳 远" collides with 跳远 because blanks are dropped
    // before the lookup. In the formulas a small t and the unknown letter X are both refused. A
    // formula of one blank does get Check2 ticked, and is then refused when the event is stored.
    const Case cases[] = {
        {"", "", "", {}, false, "比赛名不能为空!"},
        {"   ", "", "", {}, false, "比赛名不能为空!"},
        {"跳;远", "", "", {}, false, "比赛名中不允许出现“;,:-”等特别字符!"},
        {"跳,远", "", "", {}, false, "比赛名中不允许出现“;,:-”等特别字符!"},
        {"跳:远", "", "", {}, false, "比赛名中不允许出现“;,:-”等特别字符!"},
        {"跳-远", "", "", {}, false, "比赛名中不允许出现“;,:-”等特别字符!"},
        {"跳 远", "", "", {}, false, "已有该比赛项目!"},
        {"新项目", "2.4*(8-T)^1.8", "2.4*(8-t)^1.8", {}, false, formulaMessage},
        {"新项目", "0.5*(X-10)^2", "2.4*(8-T)^1.8", {}, false, formulaMessage},
        {"新项目", " ", " ", {}, false, formulaMessage},
        {"新全能", "", "", {}, true, "请设置该项全能比赛包含的比赛项目!"},
        {"新全能", "", "", {"跳远"}, true, "全能项目至少需要包含两项或者两项以上的比赛项目!"},
    };
    // Taken once for all cases: as each of them must leave the catalogue unchanged, the same text
    // serves every round.
    const QString before = catalogue();
    for (const Case &c : cases) {
        addbisai d;
        d.Frame1->show();
        d.Text1->setText(c.name);
        Script script;
        // Tests for empty, not for blank, so the case with " " as formulas does go through the
        // prompts.
        if (!c.men.isEmpty()) {
            script << input(c.men) << input(c.women);
            d.Check2->click();
            ASSERT_TRUE(d.Check2->isChecked());
        }
        if (c.combined) {
            select(d.Combo1, "全能");
            tickComponents(d, c.combinedOf);
            // Confirms the chooser, even with nothing ticked. No reply is queued yet and the
            // message list below holds just the refusal, so a single component passes here and is
            // turned down by Command1_Click.
            d.Command11_Click();
        }
        script << reply(Answer::Ok);
        d.Command1_Click();
        // A dialog that was never closed has result 0, the same as Rejected. So the check is for
        // not Accepted, and the typed name below shows that the input is kept.
        EXPECT_NE(d.result(), QDialog::Accepted) << c.name.toStdString();
        EXPECT_EQ(script.messages(), QStringList{c.message}) << c.name.toStdString();
        EXPECT_EQ(d.Text1->text(), c.name);
        EXPECT_EQ(catalogue(), before);
    }
}

TEST_F(EditorTest, ACombinedEventIsStoredWithItsComponents)
{
    addbisai d;
    d.Frame1->show();
    d.Text1->setText("四项全能");
    select(d.Combo1, "全能");
    // Must follow the kind change, which fills the list. Lines ticked earlier wouldn't exist.
    tickComponents(d, {"60米", "3000米", "跳高", "铅球"});
    {
        // 3000米 has no formulas: one warning, and it stays chosen.
        Script script;
        script << reply(Answer::Ok);
        d.Command11_Click();
        EXPECT_EQ(script.messages(),
                  QStringList{"3000米比赛项目未设置作为全能分项时的得分计算公式，请尽快设置！"});
    }
    EXPECT_TRUE(shown(d, d.Frame1));
    EXPECT_FALSE(shown(d, d.Frame7));
    // This label carries the choice to Command1_Click: each name followed by a ';', the last one
    // too.
    EXPECT_EQ(d.Label1(33)->text(), "60米;3000米;跳高;铅球;");  // list order
    d.Text2->setText(" 初中 ");
    d.Command1_Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // A combined event has no form, heat, sheet or venue of its own, so these four are stored as
    // 0. Unit and sort are the defaults of its kind.
    EXPECT_EQ(event("四项全能"), "3|0|0|0|0|分|2|2|初中|null|null");
    // 23 is the first free id after the built-in events. The components come back in the order of
    // the label.
    EXPECT_EQ(components(23), (QStringList{"60米", "3000米", "跳高", "铅球"}));
}

TEST_F(EditorTest, TheChooserTicksWholeNamesAndCancelKeepsTheBox)
{
    addbisai d;
    d.Frame1->show();
    // Set by hand as if chosen earlier. The text contains "跳远;" as the tail of "立定跳远;", so a plain
    // substring search would tick 跳远 as a third line.
    d.Label1(33)->setText("立定跳远;60米;");
    d.Label1_Click(33);
    EXPECT_TRUE(shown(d, d.Frame7));
    EXPECT_EQ(tickedComponents(d), (QStringList{"60米", "立定跳远"}));  // 跳远 is not 立定跳远
    tickComponents(d, {"跳远"});
    // Command12 cancels the chooser. The tick on 跳远 made just before is dropped and the label
    // isn't rebuilt from the list.
    d.Command12_Click();
    EXPECT_TRUE(shown(d, d.Frame1));
    EXPECT_EQ(d.Label1(33)->text(), "立定跳远;60米;");
}

TEST_F(EditorTest, EditingRewritesTheRowUnderItsIdAndName)
{
    addbisai d;
    d.Text1->setText("跳远");
    d.Text1->setEnabled(false);
    // The dialog doesn't load the row here. Boxes the test leaves alone keep their track defaults,
    // and those are what gets stored.
    select(d.Combo1, "田赛");
    select(d.Combo5, "田赛多轮类(跳高类)");
    select(d.Combo7, "第二沙坑");
    d.Text2->setText("改过");
    d.Command1_Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ8 WHERE KZ88 = '跳远' AND KZ91 = 12"), 1);
    // Unit 秒, heat 1 and sort 1 come from the untouched boxes, sheet 4 and venue 9 from the
    // choices above. The formulas are NULL because Check2 was never ticked in this dialog.
    EXPECT_EQ(event("跳远"), "1|1|1|4|9|秒|1|2|改过|null|null");
}

TEST_F(EditorTest, EditingAnEventThatIsGoneIsRefused)
{
    addbisai d;
    d.Text1->setText("飞跃");
    // With the name box disabled the store looks for an existing row. It must not fall back to
    // adding one when there is none.
    d.Text1->setEnabled(false);
    Script script;
    script << reply(Answer::Ok);
    d.Command1_Click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(script.messages(), QStringList{"没有该比赛项目!"});
    EXPECT_EQ(event("飞跃"), "none");
}

TEST_F(EditorTest, AComponentGoneBeforeTheStoreRollsEverythingBack)
{
    // The component box names an event that was deleted after it was chosen.
    const QString before = catalogue();
    // Adding and editing are both tried, as a new row has to vanish and a changed row has to get
    // its old values back.
    for (bool editing : {false, true}) {
        addbisai d;
        d.Text1->setText(editing ? "三项全能" : "双项全能");
        if (editing) {
            d.Text1->setEnabled(false);
            select(d.Combo1, "全能");
            // In edit mode the kind change doesn't switch the rows, so the test asks for the rows
            // of a combined event itself.
            d.showKindRows(true);
        } else {
            select(d.Combo1, "全能");
            // In add mode selecting 全能 has opened the chooser. Cancelling it returns to the
            // editor.
            d.Command12_Click();
        }
        // 60米 exists and stands first, so the failure comes with the second name. Comparing both
        // tables afterwards shows that no event row, new note or link to 60米 is left.
        d.Label1(33)->setText("60米;已删除;");
        d.Text2->setText("新说明");
        Script script;
        script << reply(Answer::Ok);
        d.Command1_Click();
        EXPECT_EQ(script.messages(), QStringList{"发现错误，错误号：334822"});
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(catalogue(), before);
    }
}

// --- sample picture ------------------------------------------------------------------------

TEST_F(EditorTest, TheSampleLinkOpensThePictureOfTheChosenLayoutWhenThere)
{
    addbisai d;
    // The picture's number is the zero-based row in the list: the fourth entry opens
    // jianlubiao3.gif, although the same entry is stored as 4 in the event's row.
    select(d.Combo5, "田赛多轮类(跳高类)");
    {
        Script script;  // no picture: nothing opens and nothing is said
        d.Label8_MouseDown(Qt::LeftButton);
        EXPECT_TRUE(script.log().empty());
    }
    ASSERT_TRUE(QDir().mkpath(folder + "/help"));
    // An empty file will do, since the dialog just needs to find it. Its content is left to the
    // program that opens it.
    QFile f(folder + "/help/jianlubiao3.gif");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Script script;
    // The picture exists by now, so it is the button alone that keeps it closed.
    d.Label8_MouseDown(Qt::RightButton);
    EXPECT_TRUE(script.log().empty());
    script << kz::ui::shell();
    d.Label8_MouseDown(Qt::LeftButton);
    ASSERT_EQ(script.log().size(), 1u);
    EXPECT_EQ(script.log()[0].kind, kz::ui::Shown::Kind::Shell);
    EXPECT_EQ(script.log()[0].text, folder + "/help/jianlubiao3.gif");
}

TEST_F(EditorTest, TheSheetLayoutListShowsEveryEntryWholeWithTheLinkBesideIt)
{
    addbisai d;
    d.Frame1->show();
    // This test reads real geometry, so the dialog has to be shown and its events processed before
    // the positions are final.
    d.show();
    QApplication::processEvents();
    const QRect sheet = d.Combo5->geometry();
    const QRect link = d.Label8->geometry();
    for (int i = 0; i < d.Combo5->count(); ++i) {
        d.Combo5->setCurrentIndex(i);
        EXPECT_LE(d.Combo5->sizeHint().width(), sheet.width()) << d.Combo5->currentText().toStdString();
    }
    EXPECT_GT(link.left(), sheet.right());
    EXPECT_EQ(link.top(), sheet.top());
    EXPECT_LE(d.Label8->sizeHint().width(), link.width());
    // QRect::right() is left + width - 1, so the last pixel column inside a frame of width w is w
    // - 1.
    EXPECT_LE(link.right(), d.Frame1->width() - 1);
    // The other lists keep their column.
    EXPECT_EQ(sheet.left(), d.Combo6->geometry().left());
}

TEST(SheetSamples, TheProgramFolderHoldsFourGifPictures)
{
    // Numbers 0 to 3 match the four rows of the sheet layout list, whose row number picks the
    // picture.
    for (int n = 0; n < 4; ++n) {
        const QString path = kz::test::programDir() + QString("/help/jianlubiao%1.gif").arg(n);
        const QByteArray data = readAll(path);
        ASSERT_TRUE(data.startsWith("GIF89a")) << path.toStdString();
        const QImage image = QImage::fromData(data, "GIF");
        EXPECT_EQ(image.size(), QSize(640, 420)) << path.toStdString();
    }
}

TEST(GifWriter, PicturesReadBackPixelForPixel)
{
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(42);
    // Noise over 256 colours fills the string table many times over; a
    // two-colour picture uses the smallest code size; a 1 x 1 picture is the
    // shortest data stream.
    struct Case {
        int width, height, colours;
    };
    for (const Case c : {Case{301, 207, 256}, Case{64, 40, 2}, Case{1, 1, 1}, Case{97, 13, 5}}) {
        QImage image(c.width, c.height, QImage::Format_Indexed8);
        QList<QRgb> palette;
        // Red equals the index, so no two entries share a colour and a wrong index always shows as
        // a wrong colour. Entry 200 is red 200, green 1400 % 256 = 120 and blue 55.
        for (int i = 0; i < c.colours; ++i)
            palette << qRgb(i, (i * 7) % 256, 255 - i);
        image.setColorTable(palette);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.setPixel(x, y, random.bounded(c.colours));
        // Read back by Qt's own GIF reader, so the writer isn't checked against its own idea of
        // the format.
        const QImage back = QImage::fromData(kz::gif::encode(image), "GIF");
        ASSERT_EQ(back.size(), image.size()) << c.colours;
        int wrong = 0;
        // Differences are counted and reported once. A check per pixel could print 301 * 207 =
        // 62307 failures for the first picture. The mask leaves out the alpha byte and compares
        // red, green and blue.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += (back.pixel(x, y) & 0xffffff) != (image.pixel(x, y) & 0xffffff);
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
    }
    // A null image has no pixels to encode and gives an empty array, not a header without a
    // picture.
    EXPECT_TRUE(kz::gif::encode(QImage()).isEmpty());
}

// --- add a competition ------------------------------------------------------------------------

class AddCompetitionTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The meet has plain events, a mixed team, a combined event with its components and a
        // 4×100 relay. The group name "高-中" holds the same '-' that joins group and sex in the
        // dialog's list, so it would show a split at the wrong dash.
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远", "迎面接力", "三项全能", "4×100米接力"};
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 2}}),
                        kz::test::GroupSetup("高-中", {{"高一", "高一", 2}})};
        meet = kz::test::createMeet(setup);
        // Module1 keeps the current meet's id and closed flag in globals that the dialog uses.
        // After a change to the meet's row in the database it has to be called again.
        Module1::loadydh();
        ASSERT_EQ(Module1::ydhid, meet);
        ASSERT_FALSE(Module1::ydhclosed);
    }
    int group(const QString &name, int sex)
    {
        // sex is 1 for 男子 and 2 for 女子. Each sex is a group row of its own under the same name, so
        // both are needed to find one id.
        return static_cast<int>(
            count("SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ? AND KZ96 = ? AND KZ105 = ?", {meet, name, sex}));
    }
    int meetEvent(const QString &name)
    {
        // The meet has its own event table. These ids are the ones its competitions refer to, not
        // the ids of the catalogue in DAKZ8.
        return static_cast<int>(count("SELECT KZ45 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = ?", {meet, name}));
    }
    int competition(const QString &event, const QString &groupName, int sex, const QString &combined = QString())
    {
        // An event can be in a group on its own and as part of a combined event. Naming the
        // combined event picks the component's row, leaving it empty the independent one.
        return kz::test::competitionId(meet, event, groupName, sex, combined);
    }
    // The meet is created with its competitions in place, so a test first takes one out to give
    // the dialog something to add.
    void removeCompetition(int id) { db().exec("DELETE FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, id}); }
    QString competitions()
    {
        return cells(db().query("SELECT * FROM DAKZ16 WHERE KZ3 = ? ORDER BY KZ9", {meet}));
    }
    // The row of a competition: KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ136.
    QString row(int id)
    {
        return cells(db().query("SELECT KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ136 FROM DAKZ16 "
                                "WHERE KZ3 = ? AND KZ9 = ?",
                                {meet, id}));
    }
    qint64 highestId() { return count("SELECT max(KZ9) FROM DAKZ16 WHERE KZ3 = ?", {meet}); }
    static void choose(addbisai &d, const QString &groupText, const QString &eventName)
    {
        // findText gives -1 for an unknown text and the box is then left without a choice. The
        // ASSERTs below report that, but they leave this helper and not the calling test.
        d.Combo11[0]->setCurrentIndex(d.Combo11[0]->findText(groupText));
        d.Combo11[1]->setCurrentIndex(d.Combo11[1]->findText(eventName));
        ASSERT_GE(d.Combo11[0]->currentIndex(), 0);
        ASSERT_GE(d.Combo11[1]->currentIndex(), 0);
    }
    int meet = 0;
};

TEST_F(AddCompetitionTest, LoadingOffersTheMeetsGroupsAndChosenEventsWithTheDefaults)
{
    addbisai d;
    QStringList groups, events;
    for (int i = 0; i < d.Combo11[0]->count(); ++i)
        groups << d.Combo11[0]->itemText(i);
    for (int i = 0; i < d.Combo11[1]->count(); ++i)
        events << d.Combo11[1]->itemText(i);
    // Each group appears once per sex, men first, as name, dash and sex.
    EXPECT_EQ(groups, (QStringList{"初中-男子", "初中-女子", "高-中-男子", "高-中-女子"}));
    // The components 60米, 立定跳远 and 掷垒球 came with 三项全能 only.
    EXPECT_EQ(events, (QStringList{"100米", "4×100米接力", "迎面接力", "跳远", "三项全能"}));
    EXPECT_EQ(d.Combo11[0]->currentIndex(), 0);
    EXPECT_EQ(d.Combo11[1]->currentText(), "100米");
    const char *defaults[] = {"直接决赛", "1人", "1名", "是", "7分制", "1倍"};
    // Boxes 2 to 7 are compared with defaults 0 to 5, hence the i - 2.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(d.Combo11[static_cast<std::size_t>(i)]->currentText(), QString::fromUtf8(defaults[i - 2]));
    EXPECT_EQ(d.Combo11[6]->count(), 30);
    // The number going on to the next round has no meaning for a direct final, so its box is
    // locked while that is chosen.
    EXPECT_FALSE(d.Combo11[3]->isEnabled());
    EXPECT_TRUE(d.Combo11[2]->isEnabled());
    EXPECT_EQ(d.Label7->text(), "    只有在“新建运动会”时被允许的比赛和竞赛组才可以添加！");
}

TEST_F(AddCompetitionTest, AddsADirectFinalWithTheDefaultsUnderTheNextIds)
{
    const int a = competition("100米", "高-中", 2);
    const int b = competition("跳远", "初中", 1);
    removeCompetition(a);
    removeCompetition(b);
    // Read after both removals, because one of the removed rows may have had the highest id. The
    // next competition gets top + 1.
    const qint64 top = highestId();
    {
        addbisai d;
        choose(d, "高-中-女子", "100米");
        Script script;
        d.Command8_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(script.log().empty());
        const QString heat = text("SELECT KZ42 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = '100米'", {meet});
        // In a direct final the round mark and the number going on are both empty, though box 3
        // shows 1人. The last 0 says that the row isn't a component of a combined event.
        EXPECT_EQ(row(static_cast<int>(top) + 1), QString("%1|%2|||1名|√|%3|7分制|1倍|0")
                                                      .arg(group("高-中", 2))
                                                      .arg(meetEvent("100米"))
                                                      .arg(heat));
    }
    {
        addbisai d;
        choose(d, "初中-男子", "跳远");
        // Any entry after 直接决赛 needs a number going on, which frees box 3. It must be chosen
        // before that box can be used.
        d.Combo11[2]->setCurrentIndex(1);
        EXPECT_TRUE(d.Combo11[3]->isEnabled());
        // The lists count from 1, so row 7 is 8人, row 5 below is 6名 and row 29 is 30分制. Row 1 of
        // box 5 is the answer other than 是 and is stored as an empty text.
        d.Combo11[3]->setCurrentIndex(7);
        d.Combo11[4]->setCurrentIndex(5);
        d.Combo11[5]->setCurrentIndex(1);
        d.Combo11[6]->setCurrentIndex(29);
        d.Combo11[7]->setCurrentIndex(1);
        d.Command8_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // Start and end are checked apart, leaving out the heat-size text between them, which the
        // first block has covered.
        EXPECT_TRUE(row(static_cast<int>(top) + 2).startsWith(QString("%1|%2|√|8人|6名||").arg(group("初中", 1)).arg(meetEvent("跳远"))));
        EXPECT_TRUE(row(static_cast<int>(top) + 2).endsWith("|30分制|2倍|0"));
    }
    // Added competitions are not part of the creation snapshot.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ20 WHERE KZ3 = ? AND KZ9 > ?", {meet, top}), 0);
}

TEST_F(AddCompetitionTest, AnExistingCompetitionIsNotAddedTwice)
{
    addbisai d;
    choose(d, "初中-女子", "跳远");
    // Compared as whole rows, so a changed value in the existing competition would be noticed as
    // well as an added one.
    const QString before = competitions();
    Script script;
    script << reply(Answer::Ok);
    d.Command8_Click();
    EXPECT_EQ(script.messages(), QStringList{"该运动会项目已经存在，无需添加。"});
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(competitions(), before);
}

TEST_F(AddCompetitionTest, AMixedTeamGoesUnderTheMensGroupWhicheverSexIsChosen)
{
    const int men = group("初中", 1);
    // Mixed teams have one row per group name, kept under the men's group. Removing that one makes
    // the event missing for both sexes.
    removeCompetition(competition("迎面接力", "初中", 1));
    {
        addbisai d;
        choose(d, "初中-女子", "迎面接力");
        d.Command8_Click();
        ASSERT_EQ(d.result(), QDialog::Accepted);
    }
    // 初中-女子 was chosen, yet the new row carries the id of the men's group.
    EXPECT_EQ(count("SELECT KZ11 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?", {meet, highestId()}), men);
    addbisai d;
    // Choosing the men's group now meets the row added through the women's group, so both choices
    // lead to the same competition.
    choose(d, "初中-男子", "迎面接力");
    Script script;
    script << reply(Answer::Ok);
    d.Command8_Click();
    EXPECT_EQ(script.messages(), QStringList{"该运动会项目已经存在，无需添加。"});
}

TEST_F(AddCompetitionTest, ACombinedEventAddsOnlyItsMissingComponents)
{
    {
        // Everything there: the dialog closes without a message or a row.
        addbisai d;
        choose(d, "初中-女子", "三项全能");
        EXPECT_EQ(d.Combo11[2]->currentText(), "直接决赛");
        // The rounds of a combined event can't be chosen: the list shows 直接决赛 and is locked until
        // another event is selected.
        EXPECT_FALSE(d.Combo11[2]->isEnabled());
        const QString before = competitions();
        Script script;
        d.Command8_Click();
        // Differs from a single event that exists already, which is refused with a message.
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(script.log().empty());
        EXPECT_EQ(competitions(), before);
    }
    removeCompetition(competition("立定跳远", "初中", 2, "三项全能"));
    const qint64 top = highestId();
    addbisai d;
    choose(d, "初中-女子", "三项全能");
    // The values in the other boxes go into the added component: row 2 is 3名 in the expected row.
    d.Combo11[4]->setCurrentIndex(2);
    d.Command8_Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(highestId(), top + 1);
    const QString heat = text("SELECT KZ42 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = '立定跳远'", {meet});
    // The last column holds the meet's id of 三项全能, which ties the component to it. An independent
    // competition has 0 there.
    EXPECT_EQ(row(static_cast<int>(top) + 1), QString("%1|%2|||3名|√|%3|7分制|1倍|%4")
                                                  .arg(group("初中", 2))
                                                  .arg(meetEvent("立定跳远"))
                                                  .arg(heat)
                                                  .arg(meetEvent("三项全能")));
    EXPECT_EQ(competition("立定跳远", "初中", 2, "三项全能"), top + 1);
    // Choosing another event frees the rounds list again.
    choose(d, "初中-女子", "跳远");
    EXPECT_TRUE(d.Combo11[2]->isEnabled());
}

TEST_F(AddCompetitionTest, DataErrorsAddNothing)
{
    // Two components missing, the later one without its heat-size text: the
    // first is not left behind either.
    removeCompetition(competition("60米", "初中", 1, "三项全能"));
    // 立定跳远 stays in place, so this run has two rows to add: 60米 with complete data and 掷垒球, whose
    // text is emptied next.
    removeCompetition(competition("掷垒球", "初中", 1, "三项全能"));
    db().exec("UPDATE DAKZ2 SET KZ42 = '' WHERE KZ44 = ? AND KZ43 = '掷垒球'", {meet});
    removeCompetition(competition("跳远", "初中", 1));
    // The combined event has an empty text and 跳远 a NULL. Both count as missing and lead to the
    // same message.
    db().exec("UPDATE DAKZ2 SET KZ42 = NULL WHERE KZ44 = ? AND KZ43 = '跳远'", {meet});
    const QString before = competitions();
    for (const QString event : {"三项全能", "跳远"}) {
        addbisai d;
        choose(d, "初中-男子", event);
        Script script;
        script << reply(Answer::Ok);
        d.Command8_Click();
        EXPECT_EQ(script.messages(), QStringList{"数据出错，错误号323"}) << event.toStdString();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(competitions(), before);
    }
}

TEST_F(AddCompetitionTest, AClosedMeetIsReadOnly)
{
    removeCompetition(competition("跳远", "初中", 1));
    // Sets the closed flag directly in the meet's row. It takes effect for the dialog once loadydh
    // has read it again.
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    Module1::loadydh();
    ASSERT_TRUE(Module1::ydhclosed);
    const QString before = competitions();
    addbisai d;
    // The lists are still filled for a closed meet and a choice can be made. The refusal comes
    // when adding.
    choose(d, "初中-男子", "跳远");
    Script script;
    script << reply(Answer::Ok);
    d.Command8_Click();
    EXPECT_EQ(script.messages(), QStringList{"本次运动会已关闭，无法增加比赛项目！"});
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(competitions(), before);
}

TEST_F(AddCompetitionTest, WithoutAMeetThereIsNothingToChoose)
{
    // With no meet row loadydh leaves the id at 0, and the dialog has no groups or events to list.
    db().exec("DELETE FROM DAKZ7");
    Module1::loadydh();
    ASSERT_EQ(Module1::ydhid, 0);
    addbisai d;
    EXPECT_EQ(d.Combo11[0]->count(), 0);
    EXPECT_EQ(d.Combo11[1]->count(), 0);
    Script script;
    script << reply(Answer::Ok);
    // Both boxes are without a choice here, so the click ends at the message about choosing and
    // never gets to a store.
    d.Command8_Click();
    EXPECT_EQ(script.messages(), QStringList{"请选择年级组别与比赛项目！"});
}

// --- tie choice and name correction -------------------------------------------------------

class ChoiceTest : public SettingsTest {};

TEST_F(ChoiceTest, TheTieChoiceAnswersThePositionOfTheChosenAthlete)
{
    // Does by hand what the asking code does before the dialog opens: one option per athlete, the
    // unused ones of the eight hidden, and the answer set to 0.
    const auto prepare = [](addbisai &d) {
        d.Frame2->show();
        const QStringList athletes{"001  张三", "002  李四", "003  王五"};
        for (int i = 0; i < 8; ++i) {
            d.Option1[static_cast<std::size_t>(i)]->setVisible(i < athletes.size());
            if (i < athletes.size())
                d.Option1[static_cast<std::size_t>(i)]->setText(athletes[i]);
        }
        d.bkblmd = 0;
    };
    {
        addbisai d;
        prepare(d);
        // The label's own text, as prepare doesn't touch it. askTieChoice puts its question in its
        // place.
        EXPECT_EQ(d.Label2->text(), "在排列到第1名的时候，发现重名的同学");
        // Options count from 0 and the answer from 1: option 2 answers 3. That leaves 0 free to
        // mean no choice.
        d.Option1[2]->setChecked(true);
        d.Command3_Click();
        EXPECT_EQ(d.bkblmd, 3);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    addbisai d;
    prepare(d);
    Script script;
    script << reply(Answer::Ok);
    d.Command3_Click();
    EXPECT_EQ(script.messages(), QStringList{"请选择获得该名次的学生！"});
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.bkblmd = 5;  // whatever was there, cancel answers 0
    d.Command4_Click();
    EXPECT_EQ(d.bkblmd, 0);
}

TEST_F(ChoiceTest, TheNameCorrectionAnswersThePositionAfterTheQuestion)
{
    const auto prepare = [](addbisai &d, const QStringList &candidates) {
        // xiuzheng[0] is the row of the chosen candidate, -1 for none. xiuzheng[1] tells whether
        // Check1 was ticked.
        d.xiuzheng[0] = -1;
        d.xiuzheng[1] = 0;
        d.Label1(28)->setText("初一(2)班");
        d.Label1(29)->setText("张三");
        d.Label1(30)->setText("跳 远");
        d.Combo12->addItems(candidates);
        d.Combo12->setCurrentIndex(candidates.isEmpty() ? -1 : 0);
        d.Frame6->show();
    };
    {
        addbisai d;
        prepare(d, {"100米", "跳远", "跳高"});
        EXPECT_TRUE(d.Check1->isChecked());
        d.Combo12->setCurrentIndex(1);
        Script script;
        // Answering No returns to the dialog with the candidate still selected and nothing
        // written, so the user can choose again or confirm on the next click.
        script << reply(Answer::No);
        d.Command9_Click();
        EXPECT_EQ(script.messages(), QStringList{"真的将“跳 远”以“跳远”项目报名嘛？"});
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.Combo12->currentIndex(), 1);
        EXPECT_EQ(d.xiuzheng[0], -1);
        script << reply(Answer::Yes);
        d.Command9_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.xiuzheng[0], 1);
        EXPECT_EQ(d.xiuzheng[1], 1);
    }
    {
        addbisai d;
        prepare(d, {"100米", "跳远"});
        d.Check1->setChecked(false);
        Script script;
        script << reply(Answer::Yes);
        d.Command9_Click();
        // Row 0 is a real answer here, which is why no choice has to be -1 and not 0.
        EXPECT_EQ(d.xiuzheng[0], 0);
        EXPECT_EQ(d.xiuzheng[1], 0);
    }
    addbisai d;
    prepare(d, {});
    Script script;
    script << reply(Answer::Ok);
    // Without candidates nothing can be confirmed: the click gives the message instead of the
    // question, and cancelling leaves -1.
    d.Command9_Click();
    EXPECT_EQ(script.messages(), QStringList{"请选择正确的比赛项目名称！"});
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.Command10_Click();
    EXPECT_EQ(d.xiuzheng[0], -1);
}

TEST_F(ChoiceTest, OtherSubsystemsGetTheTieChoiceAsTheirAnswer)
{
    QString question, title;
    int shownOptions = 0;
    Script script;
    // The callback runs in place of the user while askTieChoice has its dialog open. It notes what
    // the dialog shows, since the dialog is gone by the time the checks below run.
    script << kz::ui::modal([&](QDialog &dialog) {
        auto &d = static_cast<addbisai &>(dialog);
        question = d.Label2->text();
        title = d.windowTitle();
        for (QRadioButton *o : d.Option1)
            shownOptions += o->isVisibleTo(&d) ? 1 : 0;
        EXPECT_EQ(d.Option1[1]->text(), "002  李四");
        d.Option1[1]->setChecked(true);
        d.Command3_Click();
        return d.result();
    });
    // Queued for the second askTieChoice call at the end. The entries are used up in the order
    // they were added.
    script << kz::ui::modal([](QDialog &dialog) {
        static_cast<addbisai &>(dialog).Command4_Click();
        return 0;
    });
    // The leading 3 is the place being decided, not the number of athletes. The two happen to be
    // equal, and the question names both: place 3 and 3 tied students.
    const kz::launch::TieQuestion tie{3, {"001  张三", "002  李四", "003  王五"}};
    EXPECT_EQ(kz::settings::askTieChoice(nullptr, tie), 2);
    EXPECT_EQ(title, "选择运动员");
    EXPECT_EQ(question, "    排列到第3名时发现有3个学生成绩并列，请\n\n在下方并列运动员中选择获得该名次的运动员，\n\n"
                        "其余运动员将作下一名处理。");
    EXPECT_EQ(shownOptions, 3);
    EXPECT_EQ(kz::settings::askTieChoice(nullptr, tie), 0);
}

TEST_F(ChoiceTest, OtherSubsystemsGetTheNameCorrectionAsTheirAnswer)
{
    Script script;
    // Command9_Click inside this callback asks its own question, so the Yes queued after it is
    // used before the callback returns.
    script << kz::ui::modal([](QDialog &dialog) {
        auto &d = static_cast<addbisai &>(dialog);
        EXPECT_EQ(d.windowTitle(), "修正错误的比赛报名项目");
        EXPECT_EQ(d.Label1(28)->text(), "初一(2)班");
        EXPECT_EQ(d.Label1(30)->text(), "跳 远");
        // The asker's preselected candidate is shown first.
        EXPECT_EQ(d.Combo12->currentIndex(), 1);
        d.Check1->setChecked(false);
        d.Command9_Click();
        return d.result();
    }) << kz::ui::reply(Answer::Yes);
    script << kz::ui::modal([](QDialog &dialog) {
        static_cast<addbisai &>(dialog).Command10_Click();
        return 0;
    });
    // The last value is the zero-based row to preselect, here 跳远.
    const kz::launch::NameQuestion q{"初一(2)班", "张三", "跳 远", {"100米", "跳远"}, 1};
    const auto answer = kz::settings::askNameCorrection(nullptr, q);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->chosen, 1);
    EXPECT_FALSE(answer->sameAgain);
    // Cancelling gives an empty optional, where the dialog itself holds -1, so callers don't have
    // to know that value.
    EXPECT_FALSE(kz::settings::askNameCorrection(nullptr, q).has_value());
}

// The meet browser opens the add-competition page through the launcher entry.
TEST_F(SettingsTest, TheAddCompetitionEntryShowsTheAddCompetitionPage)
{
    // Starts from empty entries, so the one opened below is sure to come from plugIn().
    kz::launch::launchers() = {};
    kz::settings::plugIn();
    QString title;
    bool page = false;
    kz::ui::Script s;
    s << kz::ui::modal([&](QDialog &d) {
        auto &dialog = static_cast<addbisai &>(d);
        title = dialog.windowTitle();
        // Frame1 is checked as well, because all pages share one dialog and the event editor must
        // not show along with this one.
        page = dialog.Frame5->isVisibleTo(&dialog) && !dialog.Frame1->isVisibleTo(&dialog);
        return 0;
    });
    kz::launch::open(kz::launch::launchers().addCompetition, nullptr);
    EXPECT_EQ(title, "增加运动会项目");
    EXPECT_TRUE(page);
    // The launcher entries are global. They are emptied again so that later tests don't find the
    // ones set here.
    kz::launch::launchers() = {};
}

}  // namespace
}  // namespace addbisai_frames_test
