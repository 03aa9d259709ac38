// Names typed in the registration window: half a character or a character
// one cannot see (NUL, a line break, a tab, a zero-width space, a direction
// override) is refused with a message where it is typed, and nothing is
// stored, least of all a "?" in its place.
#include "registration/baoming.h"

#include "desktop/globals.h"
#include "desktop/meet.h"
#include "meetfixture.h"
#include "platform/text/namerule.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace typednames_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;

const QChar hi(0xD842);  // half of 𠮷

class TypedNames : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远"};
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 2}})};
        meet = kz::test::createMeet(setup);
        Module1::loadydh();
        ASSERT_EQ(Module1::ydhid, meet);
        chuyi = kz::test::gradeId("初一");
    }
    std::unique_ptr<baoming> open(int sex)
    {
        auto w = std::make_unique<baoming>();
        w->findServer = [] { return kz::ipc::FoundServer{}; };
        w->resize(1000, 600);
        w->Form_Load();
        w->Combo3->setCurrentIndex(sex);
        const int i = w->Combo1->findText("初一(1)班");
        w->Combo1->setCurrentIndex(i);
        w->listst(i, sex);
        return w;
    }
    QStringList names()
    {
        QStringList out;
        for (const auto row : db().query("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = ? ORDER BY rowid", {meet}))
            out << row["KZ51"].toText();
        return out;
    }

    // A real double click on the first athlete's name, as the user gives it.
    static void doubleClickName(baoming &w)
    {
        if (!w.isVisible()) {
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        }
        const QPoint p = w.MSFlexGrid1->cellRect(1, 2).center();
        QWidget *widget = w.MSFlexGrid1->childAt(p);
        ASSERT_NE(widget, nullptr);
        const QPoint at = widget->mapFrom(w.MSFlexGrid1, p);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }

    int meet = 0;
    int chuyi = 0;
};

// The last two look like 张三 and 三张 but are not. (A line break or tab
// at the ends is white space, which goes: inside it is refused.)
const QStringList refusedNames = {QString("张") + QChar(0) + "三", "张\n三", "张\t三", "张" + QString(hi),
                                  "张三" + QString(QChar(0x200B)), QString(QChar(0x202E)) + "张三"};

TEST_F(TypedNames, AddingAndRenamingRefuseThemWithAMessage)
{
    kz::test::addAthlete(meet, chuyi, 1, 1, "甲");
    const auto w = open(1);
    for (const QString &typed : refusedNames) {
        SCOPED_TRACE(typed.toStdString());
        {
            Script s;
            s << kz::ui::input(typed) << kz::ui::reply(Answer::Ok);
            w->Command1_Click(0);
            EXPECT_EQ(s.messages(), QStringList{kz::text::checkName(typed).problem});
        }
        {
            w->MSFlexGrid1->setTicked(1, true);
            Script s;
            s << kz::ui::input(typed) << kz::ui::reply(Answer::Ok);
            doubleClickName(*w);
            EXPECT_EQ(s.messages(), QStringList{kz::text::checkName(typed).problem});
            EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 2), "甲");
        }
        EXPECT_EQ(names(), QStringList{"甲"});
    }
    // A whole rare character is a name like any other.
    Script s;
    s << kz::ui::input("吉𠮷");
    w->Command1_Click(0);
    EXPECT_EQ(names(), (QStringList{"甲", "吉𠮷"}));
}

TEST_F(TypedNames, TheLeaderBoxRefusesThemAndShowsWhatIsStored)
{
    const auto w = open(0);
    const auto leaders = [&] {
        return db()
            .query("SELECT KZ115 FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = 1", {meet, chuyi})
            .scalar()
            .toText();
    };
    w->Text1_GotFocus();
    w->Text1->setText("王老师");
    w->Text1_LostFocus();
    ASSERT_EQ(leaders(), "王老师");
    for (const QString &typed : refusedNames) {
        SCOPED_TRACE(typed.toStdString());
        Script s;
        s << kz::ui::reply(Answer::Ok);
        w->Text1_GotFocus();
        w->Text1->setText(typed);
        w->Text1_LostFocus();
        EXPECT_EQ(s.messages(), QStringList{kz::text::namesProblem(typed)});
        EXPECT_EQ(w->Text1->text(), "王老师");
        EXPECT_EQ(leaders(), "王老师");
    }
}

// A full-width blank typed after a name (the space bar in full-width mode),
// a no-break space pasted with it, an em space: white space at the ends
// goes before the name rule and the duplicate check, and so does every
// blank inside, of any width, as on every other path. No second 张三.
TEST_F(TypedNames, BlanksOfEveryKindGoBeforeTheDuplicateCheck)
{
    const auto w = open(1);
    const auto add = [&](const QString &typed) {
        Script s;
        s << kz::ui::input(typed) << kz::ui::reply(Answer::Ok);
        w->Command1_Click(0);
        return s.messages();
    };
    EXPECT_EQ(add("张三"), QStringList{});
    for (const QString &typed : {QString("张三\u3000"), QString("\u00A0张三"), QString("张三\u2003"),
                                 QString("\u3000张\u3000三\u3000"), QString("张\u00A0三\r\n")}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(add(typed), QStringList{"该运动员已经报名！"});
    }
    EXPECT_EQ(add("Anna\u00A0Lee"), QStringList{});
    EXPECT_EQ(add("Anna Lee"), QStringList{"该运动员已经报名！"});
    EXPECT_EQ(names(), (QStringList{"张三", "AnnaLee"}));

    // Renamed with a full-width blank around and inside: stored and shown as
    // the rule makes it; an em space does not make another name of a taken one.
    w->MSFlexGrid1->setTicked(1, true);
    {
        Script s;
        s << kz::ui::input("\u3000李\u3000四\u3000");
        doubleClickName(*w);
        EXPECT_EQ(s.messages(), QStringList{});
    }
    EXPECT_EQ(w->MSFlexGrid1->textMatrix(1, 2), "李四");
    {
        w->MSFlexGrid1->setTicked(1, true);
        Script s;
        s << kz::ui::input("Anna\u2003Lee") << kz::ui::reply(Answer::Ok);
        doubleClickName(*w);
        EXPECT_EQ(s.messages(), QStringList{"AnnaLee运动员已经存在！"});
    }
    EXPECT_EQ(names(), (QStringList{"李四", "AnnaLee"}));
}

// Names written with the Han characters of Unicode 15 to 17 (extension H,
// and I, added for real-name certification), which this Qt's tables do not
// know yet: added and renamed like any other.
TEST_F(TypedNames, NamesOfTheNewestHanExtensionsAreAccepted)
{
    const QString extH = "王" + QString::fromUcs4(U"\U00031350");
    const QString extI = "张" + QString::fromUcs4(U"\U0002EBF0");
    const auto w = open(1);
    Script s;
    s << kz::ui::input(extH);
    w->Command1_Click(0);
    EXPECT_EQ(s.messages(), QStringList{});
    EXPECT_EQ(names(), QStringList{extH});
    w->MSFlexGrid1->setTicked(1, true);
    s << kz::ui::input(extI);
    doubleClickName(*w);
    EXPECT_EQ(s.messages(), QStringList{});
    EXPECT_EQ(names(), QStringList{extI});
}

// A name's length is counted in characters, as the user counts them: six
// characters of extension H are six (twelve UTF-16 units), a Uyghur name of
// ten characters with its middle dot is whole; eleven characters are too
// many, added or renamed, and blanks do not count.
TEST_F(TypedNames, ANamesLengthIsCountedInCharacters)
{
    const QString sixOfH = QString::fromUcs4(U"\U00031350\U00031351\U00031352\U00031353\U00031354\U00031355");
    const QString uyghur = "阿卜杜热合曼·艾买提";
    const auto w = open(1);
    const auto add = [&](const QString &typed) {
        Script s;
        s << kz::ui::input(typed) << kz::ui::reply(Answer::Ok);
        w->Command1_Click(0);
        return s.messages();
    };
    const struct {
        const char *what;
        QString typed;
        QStringList said;
    } cases[] = {
        {"six of extension H", sixOfH, {}},
        {"ten with a middle dot", uyghur, {}},
        {"ten among blanks", "一 二 三 四 五　六 七 八 九 十 ", {}},
        {"eleven", uyghur + "江", {"姓名太长！"}},
        {"eleven of extension H and C", sixOfH + sixOfH.left(8) + QString::fromUcs4(U"\U0002B5AF"), {"姓名太长！"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(add(c.typed), c.said);
    }
    EXPECT_EQ(names(), (QStringList{sixOfH, uyghur, "一二三四五六七八九十"}));

    // Renamed: the same count.
    for (const auto &[typed, said] : {std::pair<QString, QStringList>{uyghur + "江", {"姓名太长！"}},
                                      std::pair<QString, QStringList>{sixOfH + "王", {}}}) {
        SCOPED_TRACE(typed.toStdString());
        w->MSFlexGrid1->setTicked(1, true);
        Script s;
        s << kz::ui::input(typed) << kz::ui::reply(Answer::Ok);
        doubleClickName(*w);
        EXPECT_EQ(s.messages(), said);
    }
    EXPECT_EQ(names(), (QStringList{sixOfH + "王", uyghur, "一二三四五六七八九十"}));
}

// The leaders' box loses white space at its ends, as the web page and the
// imports do; the blanks between the leaders' names stay.
TEST_F(TypedNames, TheLeaderBoxLosesWhiteSpaceAtItsEnds)
{
    const auto w = open(0);
    w->Text1_GotFocus();
    w->Text1->setText("\u3000王老师 李老师\u00A0");
    w->Text1_LostFocus();
    EXPECT_EQ(db().query("SELECT KZ115 FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = 1", {meet, chuyi})
                  .scalar()
                  .toText(),
              "王老师 李老师");
    EXPECT_EQ(w->Text1->text(), "王老师 李老师");
}

}  // namespace
}  // namespace typednames_test
