// A name typed in the competition window's rename: half a character or a
// character one cannot see is refused with a message, and nothing is stored;
// blanks of every kind go, at the ends and inside, as on every path.
#include "competition/cjinput.h"
#include "competitionmeet.h"
#include "desktop/globals.h"
#include "platform/text/namerule.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace typednames_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;

TEST(CompetitionRename, RefusesBrokenAndControlCharactersWithAMessage)
{
    kz::test::useFreshDataFile(kz::test::freshDir("prog"));
    const auto m = kz::test::buildCompetitionMeet(0, 0, nullptr);
    Script script;
    cjinput w;
    w.Form_Load();
    w.select(w.Combo2, 1);
    int item = -1;
    for (int i = 0; i < w.Combo3->count(); ++i)
        if (w.Combo3->itemText(i) == QStringLiteral("初中 男子 100米 决赛"))
            item = i;
    ASSERT_GE(item, 0);
    w.select(w.Combo3, item);
    const int athlete = w.MSGrid1->textMatrix(2, 11).toInt();
    const QString old = w.MSGrid1->textMatrix(2, 4);
    const auto nameOf = [&] {
        return Module1::db()
            .query("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {m.meet, athlete})
            .scalar()
            .toText();
    };
    for (const QString &typed : {QString("新") + QChar(0) + "名", QString("新\n名"), QString("新\t名"),
                                 QString("新") + QChar(0xD842)}) {
        SCOPED_TRACE(typed.toStdString());
        w.MSGrid1->setTextMatrix(2, 0, QStringLiteral("√"));
        w.wuxiao = false;
        w.MSGrid1->setRow(2);
        w.MSGrid1->setCol(4);
        script.clear();
        script << kz::ui::input(typed) << kz::ui::reply(Answer::Ok);
        w.MSGrid1_DblClick();
        EXPECT_EQ(script.messages(), QStringList{kz::text::checkName(typed).problem});
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(nameOf(), old);
        EXPECT_EQ(w.MSGrid1->textMatrix(2, 4), old);
    }
    // A full-width blank around and inside, a no-break space: the name asked
    // about and stored is the one the registration window would store.
    w.MSGrid1->setTextMatrix(2, 0, QStringLiteral("√"));
    w.MSGrid1->setRow(2);
    w.MSGrid1->setCol(4);
    script.clear();
    script << kz::ui::input("\u3000新\u3000名\u00A0") << kz::ui::reply(Answer::Yes);
    w.MSGrid1_DblClick();
    EXPECT_EQ(script.messages(), QStringList{"真的要将“" + old + "”改名为“新名”嘛？"});
    EXPECT_EQ(nameOf(), "新名");
    EXPECT_EQ(w.MSGrid1->textMatrix(2, 4), "新名");
    Module1::closeDb();
}

// A name's length as registration counts it, in characters: six characters
// of extension H are six, a Uyghur name of ten with its middle dot is whole;
// eleven characters are refused as registration refuses them, and the
// stored name stays.
TEST(CompetitionRename, HoldsANameToRegistrationsLengthInCharacters)
{
    kz::test::useFreshDataFile(kz::test::freshDir("prog"));
    const auto m = kz::test::buildCompetitionMeet(0, 0, nullptr);
    Script script;
    cjinput w;
    w.Form_Load();
    w.select(w.Combo2, 1);
    int item = -1;
    for (int i = 0; i < w.Combo3->count(); ++i)
        if (w.Combo3->itemText(i) == QStringLiteral("初中 男子 100米 决赛"))
            item = i;
    ASSERT_GE(item, 0);
    w.select(w.Combo3, item);
    const int athlete = w.MSGrid1->textMatrix(2, 11).toInt();
    const auto nameOf = [&] {
        return Module1::db()
            .query("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {m.meet, athlete})
            .scalar()
            .toText();
    };
    const QString sixOfH = QString::fromUcs4(U"\U00031350\U00031351\U00031352\U00031353\U00031354\U00031355");
    const QString uyghur = "阿卜杜热合曼·艾买提";
    const struct {
        const char *what;
        QString typed;
        QString stored;  // the name after the rename
        bool tooLong;
    } cases[] = {
        {"six of extension H", sixOfH, sixOfH, false},
        {"ten with a middle dot", uyghur, uyghur, false},
        {"eleven", uyghur + "江", uyghur, true},
        {"eleven of extension H and C", sixOfH + sixOfH.left(8) + QString::fromUcs4(U"\U0002B5AF"), uyghur, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = w.MSGrid1->textMatrix(2, 4);
        w.MSGrid1->setTextMatrix(2, 0, QStringLiteral("√"));
        w.MSGrid1->setRow(2);
        w.MSGrid1->setCol(4);
        script.clear();
        script << kz::ui::input(c.typed) << kz::ui::reply(Answer::Yes);
        if (c.tooLong)
            script << kz::ui::reply(Answer::Ok);
        w.MSGrid1_DblClick();
        const QString asked = "真的要将“" + before + "”改名为“" + c.typed + "”嘛？";
        EXPECT_EQ(script.messages(), c.tooLong ? QStringList({asked, "姓名太长！"}) : QStringList{asked});
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(nameOf(), c.stored);
        EXPECT_EQ(w.MSGrid1->textMatrix(2, 4), c.stored);
    }
    Module1::closeDb();
}

}  // namespace
}  // namespace typednames_test
