// The event catalogue page of the settings window: the grid with the merged
// component lists, and adding, editing and deleting events through the event
// editor under the built-in and in-use rules.
#include "settings/sysset.h"

#include "platform/text/namerule.h"
#include "platform/ui/flexgrid.h"
#include "settings/addbisai.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

namespace events_test {
namespace {

using namespace settingstest;
using kz::ui::input;
using kz::ui::reply;

// The tests run the page through the real window and the test database. Each one ticks rows in the
// grid, queues the expected message answers and editor visits in a Script, and then calls a button
// handler directly. The handler blocks on its dialogs, so everything it will ask for has to be
// queued before the call, or from inside a running dialog. Results are read back from the refilled
// grid and from the tables.
class EventPageTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // The base part is set up first, so the window is constructed only after the base fixture
        // is ready.
        SettingsTest::SetUp();
        w = std::make_unique<sysset>();
        // Choosing the page fills its grid. A test that changes the tables afterwards and wants to
        // see that in the grid has to call show2() itself.
        w->List1->setCurrentRow(sysset::PageEvents);
    }
    kz::ui::FlexGrid *grid() { return w->MSFlexGrid1; }
    // Looks the name up in column 1 and gives -1 when no row has it. Row 0 is the heading, so a
    // found event is at row 1 or below.
    int rowOfEvent(const QString &name) { return rowOf(grid(), 1, name); }
    void tick(const QStringList &names)
    {
        for (const QString &name : names) {
            const int r = rowOfEvent(name);
            // A fatal assertion in a helper leaves only the helper. The calling test goes on, with
            // the remaining names unticked.
            ASSERT_GT(r, 0) << name.toStdString();
            grid()->setTicked(r, true);
        }
    }
    // Both bounds are included: from 3 to 3 gives a list of one text, and the default covers every
    // column but the tick column 0.
    QStringList rowTexts(const QString &name, int from = 1, int to = 12)
    {
        QStringList out;
        const int r = rowOfEvent(name);
        for (int c = from; c <= to; ++c)
            out << grid()->textMatrix(r, c);
        return out;
    }
    // The whole event catalogue with its component rows.
    QString catalogue()
    {
        QString out;
        // Both tables are read in rowid order, so two snapshots of unchanged data are equal as
        // strings and a test can compare before with after.
        for (const char *sql : {"SELECT * FROM DAKZ8 ORDER BY rowid", "SELECT * FROM DAKZ18 ORDER BY rowid"})
            for (const auto row : db().query(sql)) {
                // A null is written out as a word, so a change from null to an empty text also
                // shows up as a difference.
                for (int c = 0; c < row.columnCount(); ++c)
                    out += (row.at(c).isNull() ? QString("null") : row.at(c).toText()) + '|';
                out += '\n';
            }
        return out;
    }
    // Uses count() as a reader of a single number: the query selects the id itself, not a number
    // of rows.
    qint64 idOf(const QString &name) { return count("SELECT KZ91 FROM DAKZ8 WHERE KZ88 = ?", {name}); }
    bool exists(const QString &name) { return count("SELECT count(*) FROM DAKZ8 WHERE KZ88 = ?", {name}) > 0; }
    // Queues the editor's showing, run by drive against the dialog.
    void editor(Script &script, std::function<void(addbisai &)> drive)
    {
        // The function is captured by value because it runs only when the dialog opens, long after
        // this helper has returned. It has to close the dialog itself, through a button handler or
        // reject(), since the result read afterwards is what the caller of the dialog gets.
        script << kz::ui::modal([drive](QDialog &d) {
            // The cast is to a reference, so any other dialog turning up at this point in the
            // queue throws std::bad_cast instead of being driven as the editor.
            auto &dialog = dynamic_cast<addbisai &>(d);
            drive(dialog);
            return dialog.result();
        });
    }
    // As a member of the derived class it is destroyed before the base fixture's own members.
    std::unique_ptr<sysset> w;
};

// --- the grid ------------------------------------------------------------------------------

TEST_F(EventPageTest, ListsTheCatalogueWithItsRules)
{
    EXPECT_EQ(grid()->cols(), 13);
    // The two fixed columns are the tick column 0 and the name column 1.
    EXPECT_EQ(grid()->fixedCols(), 2);
    EXPECT_EQ(grid()->textMatrix(0, 1), "比赛名称");
    EXPECT_EQ(grid()->textMatrix(0, 9), "名次是否允许并列");
    // Column 10 carries the event id. It has no width, so the user doesn't see it, but its text
    // can still be read.
    EXPECT_EQ(grid()->colWidth(10), 0);
    // One heading row and 22 events.
    EXPECT_EQ(grid()->rows(), 23);
    EXPECT_EQ(grid()->textMatrix(1, 1), "60米");  // id order
    EXPECT_EQ(grid()->textMatrix(22, 10), "22");
    // The texts run from column 1 to 12, so the "1" is the hidden id in column 10 and the two
    // formulas are columns 11 and 12.
    EXPECT_EQ(rowTexts("60米"), (QStringList{"60米", "径赛", "个人单项", "分道比赛", "8道直道", "径赛分道类(如短跑)", "秒",
                                           "数值越小成绩越高(如跑步)", "允许并列有提示", "1", "93.66*(11.5-T)^1.81",
                                           "68.45*(13-T)^1.81"}));
    EXPECT_EQ(rowTexts("跳高", 2, 9), (QStringList{"田赛", "个人单项", "分组比赛", "15人跳高场", "田赛多轮类(如跳高)", "米",
                                                 "数值越大成绩越高(如跳高)", "允许并列有提示"}));
    EXPECT_EQ(rowTexts("迎面接力", 3, 3), QStringList{"团体赛(男女混和)"});
    // An event without formulas gives empty texts in both formula columns.
    EXPECT_EQ(rowTexts("3000米", 11, 12), (QStringList{"", ""}));
}

TEST_F(EventPageTest, ACombinedEventShowsItsComponentsAsOneCell)
{
    const int r = rowOfEvent("三项全能");
    // Columns 3 to 6 all hold the same component list. The equal texts are what the page shows as
    // one cell; column 7, the unit, stays separate.
    EXPECT_EQ(rowTexts("三项全能", 2, 7),
              (QStringList{"全能", "60米;立定跳远;掷垒球;", "60米;立定跳远;掷垒球;", "60米;立定跳远;掷垒球;",
                           "60米;立定跳远;掷垒球;", "分"}));
    // The rectangle is in cells: left column 3, top row r, 4 columns wide, 1 row high. Asking
    // about column 4 therefore gives the whole range from 3 to 6.
    EXPECT_EQ(grid()->mergedRange(r, 4), QRect(3, r, 4, 1));
    // A field event's cells stay apart.
    EXPECT_EQ(grid()->mergedRange(rowOfEvent("跳远"), 3), QRect(3, rowOfEvent("跳远"), 1, 1));
}

TEST_F(EventPageTest, MissingVenuesComponentsAndUnknownCodesLeaveCellsEmpty)
{
    // Id 22 is 五项全能, which keeps its event row but loses all its components.
    db().exec("DELETE FROM DAKZ18 WHERE KZ123 = 22");
    db().exec("DELETE FROM DAKZ10 WHERE KZ77 = 4");
    // Id 13 is 三级跳远. Two codes get values without a meaning and two become null, and exactly four
    // cells of its row, columns 2, 3, 6 and 9, must come out empty while the others keep their
    // texts.
    db().exec("UPDATE DAKZ8 SET KZ87 = 7, KZ94 = NULL, KZ89 = 0, KZ86 = NULL WHERE KZ91 = 13");
    // The grid was filled in SetUp, before these changes, so it has to be filled again.
    w->show2();
    EXPECT_EQ(rowTexts("五项全能", 3, 6), (QStringList{"", "", "", ""}));
    EXPECT_EQ(rowTexts("跳高", 5, 5), QStringList{""});
    EXPECT_EQ(rowTexts("三级跳远", 2, 9),
              (QStringList{"", "", "分组比赛", "15人跳远沙坑", "", "米", "数值越大成绩越高(如跳高)", ""}));
}

// --- add, edit, delete: the whole way ---------------------------------------------------------

TEST_F(EventPageTest, EachKindCanBeAddedEditedAndDeletedWhereTheRulesAllow)
{
    // One row per case: the texts to choose in the editor's kind and form boxes, and whether the
    // two scoring formulas are entered as well.
    struct NewEvent {
        QString name, kind, form;
        bool formulas;
    };
    const NewEvent events[] = {
        {"掷沙包", "田赛", "个人单项", true},
        {"50米", "径赛", "个人单项", true},
        {"拔河", "径赛", "团体赛(男女分开)", false},
        {"混合跳绳", "田赛", "团体赛(男女混合)", false},
    };
    for (const NewEvent &e : events) {
        Script script;
        editor(script, [&](addbisai &d) {
            EXPECT_EQ(d.windowTitle(), "增加比赛项目");
            EXPECT_TRUE(d.Frame1->isVisibleTo(&d));
            EXPECT_FALSE(d.Frame2->isVisibleTo(&d));
            EXPECT_FALSE(d.Frame4->isVisibleTo(&d));
            d.Text1->setText(e.name);
            select(d.Combo1, e.kind);
            select(d.Combo2, e.form);
            if (e.formulas) {
                // Ticking Check2 asks for two formulas one after the other, so both answers must
                // be queued before the click. The first ends up in column 11 and the second in
                // column 12.
                script << input("2.4*(8-T)^1.8") << input("2.1*(8-T)^1.8");
                d.Check2->click();
            }
            d.Command1_Click();
        });
        w->Command8_Click();
        // Nothing left in the queue means the editor opened and every formula question was really
        // asked.
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_GT(rowOfEvent(e.name), 0) << e.name.toStdString();  // the page was refilled
    }
    {
        // A combined event of the two new individual events and 跳高.
        Script script;
        editor(script, [&](addbisai &d) {
            d.Text1->setText("趣味全能");
            select(d.Combo1, "全能");
            for (int i = 0; i < d.List1->count(); ++i)
                if (QStringList{"掷沙包", "50米", "跳高"}.contains(d.List1->item(i)->text()))
                    d.List1->item(i)->setCheckState(Qt::Checked);
            // The ticked components are taken over first and the event is stored after that.
            d.Command11_Click();
            d.Command1_Click();
        });
        w->Command8_Click();
    }
    // The components follow the catalogue and not the order of the names in the test: 跳高 was there
    // before the two new events.
    EXPECT_EQ(rowTexts("趣味全能", 2, 3), (QStringList{"全能", "跳高;掷沙包;50米;"}));
    EXPECT_EQ(rowTexts("掷沙包", 2, 4), (QStringList{"田赛", "个人单项", "分组比赛"}));
    EXPECT_EQ(rowTexts("50米", 11, 12), (QStringList{"2.4*(8-T)^1.8", "2.1*(8-T)^1.8"}));
    // The grid words the form differently from the editor's box, so the expected text here is not
    // the one chosen above.
    EXPECT_EQ(rowTexts("拔河", 3, 3), QStringList{"团体赛"});
    EXPECT_EQ(rowTexts("混合跳绳", 3, 3), QStringList{"团体赛(男女混和)"});

    // Editing each opens the editor once per ticked row, in grid order, with
    // the stored values; a new note is stored.
    const QStringList names{"掷沙包", "50米", "拔河", "混合跳绳", "趣味全能"};
    tick(names);
    Script script;
    QStringList titles;
    // The index is captured by value because the loop has ended by the time the editors open. The
    // rest is captured by reference and lives until the click below.
    for (int i = 0; i < names.size(); ++i)
        editor(script, [&, i](addbisai &d) {
            titles << d.windowTitle();
            EXPECT_FALSE(d.Text1->isEnabled());
            EXPECT_EQ(d.Text1->text(), names[i]);
            d.Text2->setText(QString("说明%1").arg(i));
            d.Command1_Click();
        });
    w->Command18_Click();
    EXPECT_EQ(titles, (QStringList{"编辑比赛项目-掷沙包", "编辑比赛项目-50米", "编辑比赛项目-拔河",
                                   "编辑比赛项目-混合跳绳", "编辑比赛项目-趣味全能"}));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(text("SELECT KZ90 FROM DAKZ8 WHERE KZ88 = ?", {names[i]}), QString("说明%1").arg(i));
    // Each kept its rules.
    EXPECT_EQ(rowTexts("拔河", 3, 3), QStringList{"团体赛"});
    EXPECT_EQ(rowTexts("50米", 11, 11), QStringList{"2.4*(8-T)^1.8"});
    // Saving the combined event with only a new note must leave its component rows as they were.
    EXPECT_EQ(components(idOf("趣味全能")), (QStringList{"跳高", "掷沙包", "50米"}));
    EXPECT_FALSE(grid()->isTicked(rowOfEvent("拔河")));  // refilled

    // Deleting all five: the first is a component of 趣味全能, which stops
    // the action before anything else is asked or deleted.
    tick(names);
    // A single answer is enough: 掷沙包 is the first ticked row in the grid and its refusal ends the
    // action.
    script << reply(Answer::Ok);
    w->Command7_Click();
    EXPECT_EQ(script.messages().last(), "该项比赛正在被全能比赛使用，不能删除！");
    for (const QString &name : names)
        EXPECT_TRUE(exists(name)) << name.toStdString();

    // The combined event first: its component rows go, its components stay.
    const qint64 combined = idOf("趣味全能");
    // The refused deletion didn't refill the grid, so all five ticks are still set and four of
    // them must be taken away.
    grid()->setTicked(rowOfEvent("掷沙包"), false);
    grid()->setTicked(rowOfEvent("50米"), false);
    grid()->setTicked(rowOfEvent("拔河"), false);
    grid()->setTicked(rowOfEvent("混合跳绳"), false);
    // Drops the messages collected so far, so the next comparison can cover the whole list.
    script.clear();
    script << reply(Answer::Yes);
    w->Command7_Click();
    EXPECT_EQ(script.messages(), QStringList{"真的要删除“趣味全能“这个比赛嘛？"});
    EXPECT_FALSE(exists("趣味全能"));
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ18 WHERE KZ123 = ?", {combined}), 0);
    EXPECT_TRUE(exists("跳高"));

    // Now the four, each asked for; one answered No stays.
    tick({"掷沙包", "50米", "拔河", "混合跳绳"});
    script.clear();
    // The answers go to the rows in grid order: 掷沙包, 50米, 拔河, 混合跳绳. The No therefore belongs to
    // 50米. With 趣味全能 gone, its former components are no longer in use and can be deleted.
    script << reply(Answer::Yes) << reply(Answer::No) << reply(Answer::Yes) << reply(Answer::Yes);
    w->Command7_Click();
    EXPECT_EQ(script.messages().size(), 4);
    EXPECT_FALSE(exists("掷沙包"));
    EXPECT_TRUE(exists("50米"));
    EXPECT_FALSE(exists("拔河"));
    EXPECT_FALSE(exists("混合跳绳"));
    EXPECT_EQ(rowOfEvent("掷沙包"), -1);
    EXPECT_GT(rowOfEvent("50米"), 0);
}

// --- editing -------------------------------------------------------------------------------

TEST_F(EventPageTest, EditingShowsTheStoredEventAndLocksBuiltInRules)
{
    // Id 20 is 掷手榴弹. The grid isn't filled again after this change, so the new note and formulas
    // can reach the editor only from the table.
    db().exec("UPDATE DAKZ8 SET KZ89 = 3, KZ90 = '手榴弹', KZ139 = '1*(D-1)^1', KZ140 = '2*(D-1)^1' "
              "WHERE KZ91 = 20");
    tick({"掷手榴弹"});
    Script script;
    // The message about the lock comes before the editor opens, so its answer is queued first.
    script << reply(Answer::Ok);
    editor(script, [&](addbisai &d) {
        EXPECT_EQ(d.Text1->text(), "掷手榴弹");
        EXPECT_EQ(d.Combo1->count(), 2);  // a field event never becomes combined
        EXPECT_EQ(d.Combo1->currentText(), "田赛");
        EXPECT_EQ(d.Combo2->currentText(), "个人单项");
        EXPECT_EQ(d.Combo3->currentText(), "分组(长跑及田赛类)");
        EXPECT_EQ(d.Combo5->currentText(), "田赛三轮类(跳远、投掷类)");
        EXPECT_EQ(d.Combo7->currentText(), "投掷场");
        EXPECT_EQ(d.Combo6->currentText(), "不允许并列");
        EXPECT_EQ(d.Combo4->currentText(), "米");
        EXPECT_EQ(d.Combo8->currentText(), "数值越高成绩越好,如跳高比赛.");
        EXPECT_EQ(d.Text2->text(), "手榴弹");
        EXPECT_TRUE(d.Check2->isChecked());
        EXPECT_TRUE(d.Text6->isVisibleTo(&d));
        EXPECT_EQ(d.Text6->text(), "1*(D-1)^1");
        EXPECT_EQ(d.Text7->text(), "2*(D-1)^1");
        for (QWidget *locked : {d.Combo1, d.Combo2, d.Combo3, d.Combo4, d.Combo5, d.Combo8})
            EXPECT_FALSE(locked->isEnabled());
        // The four widgets have different types, and the braced list needs one common pointer
        // type, hence the casts.
        for (QWidget *open : {static_cast<QWidget *>(d.Combo6), static_cast<QWidget *>(d.Combo7),
                              static_cast<QWidget *>(d.Text2), static_cast<QWidget *>(d.Check2)})
            EXPECT_TRUE(open->isEnabled());
        // What stays open can change.
        select(d.Combo7, "操场");
        select(d.Combo6, "允许并列不提示");
        // Unticking the box removes both formulas: columns 11 and 12 are expected empty after
        // saving.
        d.Check2->click();
        d.Command1_Click();
    });
    w->Command18_Click();
    EXPECT_EQ(script.messages(), QStringList{"系统内定的比赛项目只允许修改全能计分及少量选项!"});
    EXPECT_EQ(rowTexts("掷手榴弹", 5, 12), (QStringList{"30人操场", "田赛三轮类(如跳远)", "米", "数值越大成绩越高(如跳高)",
                                                   "允许并列不提示", "20", "", ""}));
}

TEST_F(EventPageTest, OnlyBuiltInFieldAndTrackEventsAreLocked)
{
    // Id 23 is the first after the 22 built-in events, so this track event must open without the
    // lock. No venue has the number 99.
    db().exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95) "
              "VALUES(1, 2, 2, '往返接力', 1, NULL, 23, 99, '秒', 2, 2)");
    w->show2();
    // 五项全能 has id 22 and stands above the new row 23, so its editor opens first although it is
    // ticked second.
    tick({"往返接力", "五项全能"});
    Script script;
    editor(script, [&](addbisai &d) {
        // A combined event: its own rows, its components, no lock.
        EXPECT_FALSE(d.Combo1->isEnabled());
        EXPECT_EQ(d.Combo1->currentText(), "全能");
        EXPECT_FALSE(d.Check2->isVisibleTo(&d));
        for (QWidget *hidden : {static_cast<QWidget *>(d.Combo2), static_cast<QWidget *>(d.Combo3),
                                static_cast<QWidget *>(d.Combo5), static_cast<QWidget *>(d.Combo7),
                                static_cast<QWidget *>(d.Label8)})
            EXPECT_FALSE(hidden->isVisibleTo(&d));
        EXPECT_TRUE(d.Label1(33)->isVisibleTo(&d));
        EXPECT_EQ(d.Label1(33)->text(), "100米;跳远;跳高;铅球;800米;");
        EXPECT_TRUE(d.Combo4->isEnabled());
        EXPECT_TRUE(d.Combo8->isEnabled());
        // Its components become exactly the ticked set.
        d.Label1_Click(33);
        for (int i = 0; i < d.List1->count(); ++i) {
            const QString name = d.List1->item(i)->text();
            if (name == "铅球" || name == "800米")
                d.List1->item(i)->setCheckState(Qt::Unchecked);
            if (name == "60米")
                d.List1->item(i)->setCheckState(Qt::Checked);
        }
        d.Command11_Click();
        d.Command1_Click();
    });
    editor(script, [&](addbisai &d) {
        EXPECT_EQ(d.Combo1->count(), 2);
        for (QWidget *open : {d.Combo1, d.Combo2, d.Combo3, d.Combo4, d.Combo5, d.Combo6, d.Combo7, d.Combo8})
            EXPECT_TRUE(open->isEnabled());
        EXPECT_EQ(d.Combo2->currentText(), "团体赛(男女分开)");
        EXPECT_EQ(d.Combo5->currentText(), "径赛分组类(长跑类)");
        EXPECT_EQ(d.Combo7->currentText(), "直道");  // its venue is gone: the first stays chosen
        EXPECT_TRUE(d.Text2->text().isEmpty());
        EXPECT_FALSE(d.Check2->isChecked());
        EXPECT_FALSE(d.Frame8->isVisibleTo(&d));
        d.Command2_Click();
    });
    w->Command18_Click();
    // No lock message for either row: one is a combined event, the other is not built in.
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(script.pending(), 0u);
    // From 100米, 跳远, 跳高, 铅球 and 800米, two were unticked and 60米 was added, which leaves four.
    // Unticked components must lose their rows.
    EXPECT_EQ(components(22), (QStringList{"60米", "100米", "跳高", "跳远"}));
}

TEST_F(EventPageTest, EveryTickedRowOpensTheEditorAndCancelledEditsStillRefill)
{
    tick({"跳远", "100米", "三项全能"});
    Script script;
    QStringList titles;
    for (int i = 0; i < 3; ++i) {
        // Only the first two rows in grid order, 100米 and 跳远, bring up the lock message. The third
        // is a combined event and opens at once.
        if (i < 2)
            script << reply(Answer::Ok);  // the built-in lock
        editor(script, [&](addbisai &d) {
            titles << d.windowTitle();
            d.Command2_Click();
        });
    }
    const QString before = catalogue();
    w->Command18_Click();
    EXPECT_EQ(titles, (QStringList{"编辑比赛项目-100米", "编辑比赛项目-跳远", "编辑比赛项目-三项全能"}));
    EXPECT_EQ(catalogue(), before);
    // The tick is gone although nothing was saved, which shows that the grid was filled again.
    EXPECT_FALSE(grid()->isTicked(rowOfEvent("跳远")));
}

TEST_F(EventPageTest, TheGridStaysWhereItWasWhenTheEditorCloses)
{
    // Events enough for the grid to scroll.
    for (int i = 1; i <= 20; ++i)
        db().exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ90, KZ91, KZ92, KZ93, KZ94, KZ95) "
                  "VALUES(1, 2, 1, ?, 1, NULL, ?, 1, '秒', 2, 2)",
                  {QString("项目%1").arg(i), 100 + i});
    // Brings the 20 added rows into the grid, 42 events in all.
    w->show2();
    w->show();
    // Lets the window lay itself out, so that scrolling and cell positions are real.
    QApplication::processEvents();
    kz::ui::FlexGrid *g = grid();
    ASSERT_TRUE(g->setTopRow(5));
    ASSERT_EQ(g->topRow(), 5);
    const int r = rowOfEvent("跳远");
    ASSERT_GT(r, 5);
    g->setTicked(r, true);
    g->setRow(r);
    // The point is taken before the edit. It hits the same row afterwards only if the grid is
    // still scrolled to the same place.
    const QPoint tickOfRow = g->cellRect(r, 0).center();
    Script script;
    script << reply(Answer::Ok);  // the built-in lock
    editor(script, [](addbisai &d) { d.Command2_Click(); });
    w->Command18_Click();
    EXPECT_EQ(g->topRow(), 5);
    EXPECT_EQ(g->row(), r);
    // The next tick goes to the row under the mouse, as before the edit.
    w->MSFlexGrid1_MouseUp(Qt::LeftButton, tickOfRow);
    // The refill cleared the tick, so a set tick here comes from the mouse click.
    EXPECT_TRUE(g->isTicked(r));

    // Adding an event (a new last row) keeps the view as well.
    editor(script, [](addbisai &d) {
        d.Text1->setText("跳绳");
        d.Command1_Click();
    });
    w->Command8_Click();
    EXPECT_TRUE(exists("跳绳"));
    EXPECT_EQ(g->topRow(), 5);
    EXPECT_EQ(g->row(), r);
}

TEST_F(EventPageTest, AnEventGoneMeanwhileIsPassedOver)
{
    tick({"100米栏", "110米栏"});
    // Id 18 is 100米栏. It is deleted behind the page's back, so its ticked row is still in the grid
    // when editing starts.
    db().exec("DELETE FROM DAKZ8 WHERE KZ91 = 18");
    Script script;
    // One answer and one editor are queued, both for 110米栏. The vanished event must use up
    // neither.
    script << reply(Answer::Ok);
    editor(script, [&](addbisai &d) {
        EXPECT_EQ(d.windowTitle(), "编辑比赛项目-110米栏");
        d.Command2_Click();
    });
    w->Command18_Click();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(rowOfEvent("100米栏"), -1);
}

TEST_F(EventPageTest, NothingTickedSaysSo)
{
    Script script;
    // One answer for each of the two buttons, editing and deleting.
    script << reply(Answer::Ok) << reply(Answer::Ok);
    w->Command18_Click();
    w->Command7_Click();
    EXPECT_EQ(script.messages(), (QStringList{"您未勾选任何比赛项目。", "您未勾选任何比赛项目。"}));
}

// --- deleting ------------------------------------------------------------------------------

TEST_F(EventPageTest, BuiltInAndCurrentlyUsedEventsAreRefusedRowByRow)
{
    addMeet(1, "去年运动会", true);
    addMeet(2, "今年运动会");
    // 110米栏 is entered for meet 2 and 掷手榴弹 for meet 1; KZ44 holds the meet. Only use in the
    // current meet may block a deletion.
    db().exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('8道在栏道', '110米栏', 2, 1, 0)");
    db().exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('15人/组在投掷场', '掷手榴弹', 1, 1, 0)");
    Module1::loadydh();
    // The expectations below depend on meet 2 being the current one, so the test stops here
    // otherwise.
    ASSERT_EQ(Module1::ydhid, 2);
    tick({"掷实心球", "100米栏", "110米栏", "掷手榴弹"});
    Script script;
    // One answer per ticked row in grid order, alternating between a refusal to acknowledge and a
    // question to confirm. A built-in or in-use refusal skips just its own row and the action goes
    // on.
    script << reply(Answer::Ok) << reply(Answer::Yes) << reply(Answer::Ok) << reply(Answer::Yes);
    w->Command7_Click();
    EXPECT_EQ(script.messages(), (QStringList{"不允许删除系统内定的比赛项目!", "真的要删除“100米栏“这个比赛嘛？",
                                              "不能删除当前运动会正在使用的比赛项目！",
                                              "真的要删除“掷手榴弹“这个比赛嘛？"}));
    EXPECT_TRUE(exists("掷实心球"));
    EXPECT_FALSE(exists("100米栏"));
    EXPECT_TRUE(exists("110米栏"));
    EXPECT_FALSE(exists("掷手榴弹"));  // only an older meet offered it
    EXPECT_EQ(rowOfEvent("100米栏"), -1);
}

TEST_F(EventPageTest, AComponentRefusalStopsTheActionAfterRefillingEarlierDeletes)
{
    db().exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(21, 19)");  // 110米栏 in 三项全能
    tick({"100米栏", "110米栏", "掷手榴弹"});
    Script script;
    // Only two answers for three rows: the component refusal at 110米栏 ends the action, so 掷手榴弹 is
    // never asked about.
    script << reply(Answer::Yes) << reply(Answer::Ok);
    w->Command7_Click();
    EXPECT_EQ(script.messages(), (QStringList{"真的要删除“100米栏“这个比赛嘛？", "该项比赛正在被全能比赛使用，不能删除！"}));
    EXPECT_FALSE(exists("100米栏"));
    EXPECT_TRUE(exists("掷手榴弹"));
    // The row deleted before the stop must be gone from the grid too, so the early end still has
    // to refill the page.
    EXPECT_EQ(rowOfEvent("100米栏"), -1);
}

TEST_F(EventPageTest, ComponentRowsOfAVanishedCombinedEventDoNotKeepAnEvent)
{
    // No event has the ids 77 and 78, so these component rows belong to nothing and must not count
    // as use of event 20.
    db().exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(77, 20)");
    db().exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(77, 1)");
    db().exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(78, 20)");
    tick({"掷手榴弹"});
    Script script;
    script << reply(Answer::No);
    w->Command7_Click();
    EXPECT_EQ(script.messages(), QStringList{"真的要删除“掷手榴弹“这个比赛嘛？"});
    EXPECT_TRUE(exists("掷手榴弹"));
    // The leftover rows are removed even though the deletion was answered No. This includes the
    // row for event 1, which wasn't ticked: all rows of a vanished combined event go.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ18 WHERE KZ123 IN (77, 78)"), 0);

    // A component of one vanished and one existing combined event stays.
    tick({"掷手榴弹"});
    // Id 21 is 三项全能, which exists, so now the event really is in use and is refused.
    db().exec("INSERT INTO DAKZ18(KZ123, KZ124) VALUES(21, 20)");
    script << reply(Answer::Ok);
    w->Command7_Click();
    EXPECT_EQ(script.messages().last(), "该项比赛正在被全能比赛使用，不能删除！");
    EXPECT_TRUE(exists("掷手榴弹"));
}

// An event name with half a character or a character one cannot see (a
// line break or tab inside it: at its ends they are white space, which goes)
// is refused with a message where it is typed; the catalogue stays as it was.
TEST_F(EventPageTest, ANameWithBrokenOrControlCharactersIsRefused)
{
    const QString before = catalogue();
    // The null character is joined in as a QChar because inside a plain literal it would end the
    // text. 0xD842 is the first half of a surrogate pair with no second half after it.
    for (const QString &typed : {QString("拔") + QChar(0) + "河", QString("拔\n河"), QString("拔\t河"),
                                 QString("拔") + QChar(0xD842)}) {
        SCOPED_TRACE(typed.toStdString());
        Script script;
        editor(script, [&](addbisai &d) {
            d.Text1->setText(typed);
            select(d.Combo1, "径赛");
            select(d.Combo2, "团体赛(男女分开)");
            script << reply(Answer::Ok);
            d.Command1_Click();
            // The expected message is taken from checkName itself, so the editor has to show
            // exactly the text of the shared name rule.
            EXPECT_EQ(script.messages(), QStringList{kz::text::checkName(typed).problem});
            // A refused name leaves the editor open, so it has to be closed here for
            // Command8_Click to return.
            d.reject();
        });
        w->Command8_Click();
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(catalogue(), before);
    }
}

}  // namespace
}  // namespace events_test
