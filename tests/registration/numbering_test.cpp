// Automatic bib numbering: the class list, full numbering in class blocks,
// surplus athletes deleted only with consent, the fill-in, the states.
#include "registration/numbering.h"
#include "registration/tasks.h"

#include "desktop/globals.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "meetfixture.h"
#include "platform/ui/ui.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace numbering_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;
namespace reg = kz::registration;

// 初中 (初一 3 classes, 初二 2 classes) and 小学 (五年级, 1 class), limit 5.
class Numbering : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳远"};
        kz::test::GroupSetup middle("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}});
        kz::test::GroupSetup primary("小学", {{"五年级", "五", 1}});
        middle.perClass = primary.perClass = 5;
        setup.groups = {middle, primary};
        meet = kz::test::createMeet(setup);
        Module1::loadydh();
        chuyi = kz::test::gradeId("初一");
        chuer = kz::test::gradeId("初二");
        setDigits(1);
    }
    void TearDown() override
    {
        kz::launch::launchers() = {};
        DataFileTest::TearDown();
    }
    void setDigits(const kz::db::Value &v) { db().exec("UPDATE DAKZ9 SET KZ19 = ? WHERE KZ0 = 1", {v}); }
    int add(int grade, int cls, int sex, const QString &name, const QString &bib = QString())
    {
        return kz::test::addAthlete(meet, grade, cls, sex, name, bib);
    }
    QString bib(int athlete)
    {
        return db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, athlete}).scalar().toText();
    }
    qint64 count(const char *sql) { return db().query(sql, {meet}).scalar().toInt(); }
    // Runs task 5 as the worker window would, with the states recomputed
    // first; the worker window's status and bar as the task left them.
    kz::task::QuietContext number()
    {
        Module1::calcydhzt();
        kz::task::QuietContext context;
        apply(reg::makehaoma(context, {&db(), Module1::ydhid, Module1::bhzt, 1}));
        return context;
    }

    // The states take the task's answer, as the caller does.
    static void apply(const kz::task::NumberingOutput &out)
    {
        Module1::bhzt = out.numberingState;
        if (out.registrationComplete)
            Module1::bmjindu = 100;
    }

    int meet = 0;
    int chuyi = 0;
    int chuer = 0;
};

TEST_F(Numbering, ClassListOrderAndColumns)
{
    const auto classes = reg::listbanji(db(), meet);
    ASSERT_EQ(classes.size(), 6u);
    EXPECT_EQ(classes[0].gradeName, "初一");
    EXPECT_EQ(classes[2].classNo, 3);
    EXPECT_EQ(classes[3].gradeName, "初二");
    EXPECT_EQ(classes[5].gradeName, "五年级");
    EXPECT_EQ(classes[5].classCount, 1);
    EXPECT_EQ(classes[5].shortName, "五");
    EXPECT_EQ(classes[0].limit, 5);
}

TEST_F(Numbering, FullNumberingGivesEachClassABlockMenThenWomen)
{
    const int m1 = add(chuyi, 1, 1, "男一");
    const int w1 = add(chuyi, 1, 2, "女一");
    const int m2 = add(chuyi, 1, 1, "男二");
    const int c2 = add(chuyi, 2, 1, "二班男");
    const int c3w = add(chuyi, 3, 2, "三班女");
    const int e1 = add(chuer, 1, 1, "初二男");
    Script s;  // no box
    number();
    // L = 5: class 1 men 001.., women 006.., class 2 from 011, class 3 from 021.
    EXPECT_EQ(bib(m1), "001");
    EXPECT_EQ(bib(m2), "002");
    EXPECT_EQ(bib(w1), "006");
    EXPECT_EQ(bib(c2), "011");
    EXPECT_EQ(bib(c3w), "026");
    EXPECT_EQ(bib(e1), "031");
    EXPECT_EQ(Module1::bhzt, 2);
    EXPECT_EQ(Module1::bmjindu, 100);
    EXPECT_TRUE(s.log().empty());

    // Four digits when the setting says so; a numbered meet is left alone.
    db().exec("UPDATE DAKZ15 SET KZ50 = NULL WHERE KZ53 = ?", {meet});
    setDigits(2);
    number();
    EXPECT_EQ(bib(m1), "0001");
    EXPECT_EQ(bib(e1), "0031");
    db().exec("UPDATE DAKZ15 SET KZ50 = '999' WHERE KZ57 = ?", {m1});
    number();
    EXPECT_EQ(bib(m1), "999");
}

TEST_F(Numbering, SurplusAthletesAreDeletedOnlyWithConsent)
{
    std::vector<int> men;
    for (int i = 1; i <= 7; ++i)
        men.push_back(add(chuyi, 1, 1, QString("男%1").arg(i)));
    const int woman = add(chuyi, 1, 2, "女一");
    db().exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(1, ?, ?)", {meet, men[6]});
    // A heat row of his too: it must not outlive him (nobody would stand in
    // it, and the next new athlete would take over his id and his lane).
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, 1, ?, 1)", {men[6], meet});
    {
        Script s;
        s << kz::ui::reply(Answer::No);
        number();
        ASSERT_EQ(s.messages().size(), 1);
        EXPECT_TRUE(s.messages()[0].startsWith("初一男运动员人数超过每组限报人数，多余的运动员将被删除！\n    男6、男7"));
        // No: nothing changed at all.
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?"), 8);
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ? AND KZ50 IS NOT NULL"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?"), 1);
        EXPECT_EQ(Module1::bhzt, 0);
    }
    Script s;
    s << kz::ui::reply(Answer::Yes);
    number();
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?"), 6);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ3 WHERE KZ83 = ?"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?"), 0);
    EXPECT_EQ(bib(men[4]), "005");
    EXPECT_EQ(bib(woman), "006");  // the women's block still starts at L + 1
}

TEST_F(Numbering, ALimitOfZeroReadsAs99)
{
    db().exec("UPDATE DAKZ6 SET KZ106 = 0 WHERE KZ99 = ?", {meet});
    const int m = add(chuyi, 1, 1, "男");
    const int w = add(chuyi, 1, 2, "女");
    const int next = add(chuyi, 2, 1, "二班");
    Script s;  // nobody is surplus
    number();
    EXPECT_EQ(bib(m), "001");
    EXPECT_EQ(bib(w), "100");
    EXPECT_EQ(bib(next), "199");
}

TEST_F(Numbering, FillInTakesTheFreeNumberBelowTheClass)
{
    for (int i = 101; i <= 104; ++i)
        add(chuyi, 1, 1, QString("男%1").arg(i), QString::number(i));
    const int other = add(chuer, 1, 1, "别班", "098");
    const int first = add(chuyi, 1, 2, "新一");
    const int second = add(chuyi, 1, 1, "新二");
    const int lone = add(chuyi, 2, 1, "无号班");
    number();
    // Men before women within a class: the man takes 100, the woman 099.
    EXPECT_EQ(bib(second), "100");
    EXPECT_EQ(bib(first), "099");
    EXPECT_EQ(bib(lone), "001");
    EXPECT_EQ(bib(other), "098");
    EXPECT_EQ(Module1::bhzt, 2);

    // A class whose lowest is 001 never gets 000; a four-digit meet gets
    // four digits, and numbers are compared by value.
    setDigits(2);
    db().exec("UPDATE DAKZ15 SET KZ50 = '0001' WHERE KZ57 = ?", {lone});
    db().exec("UPDATE DAKZ15 SET KZ50 = '0002' WHERE KZ57 = ?", {other});
    const int late = add(chuyi, 2, 2, "迟到");
    number();
    EXPECT_EQ(bib(late), "0003");
}

TEST_F(Numbering, FillInShowsItsProgress)
{
    add(chuyi, 1, 1, "男", "101");
    for (int i = 0; i < 3; ++i)
        add(chuyi, 2, 2, QString("迟到%1").arg(i));
    const auto context = number();
    EXPECT_EQ(context.statuses, QStringList{"正在给运动员编排号码......"});
    EXPECT_EQ(context.progress, 1.0);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ? AND (KZ50 IS NULL OR KZ50 = '')"), 0);
}

// The width of a bib given one at a time follows the numbering setting; a
// three-digit meet that went past 999 is still three-digit, and hand-typed
// ranges keep each their own width.
TEST_F(Numbering, FillInWritesTheWidthOfTheSettingOrOfTheClassRange)
{
    // Limit 0 reads as 99: the sixth class's women start at 1090.
    db().exec("UPDATE DAKZ6 SET KZ106 = 0 WHERE KZ99 = ?", {meet});
    add(chuyi, 1, 1, "男");
    const int wuW = add(kz::test::gradeId("五年级"), 1, 2, "五女");
    number();
    ASSERT_EQ(bib(wuW), "1090");
    const int late = add(chuyi, 2, 1, "迟到");
    number();
    EXPECT_EQ(bib(late), "002");

    // Hand-typed ranges: 初一(1)班 from "0101", 初一(2)班 from "201".
    db().exec("DELETE FROM DAKZ15 WHERE KZ53 = ?", {meet});
    setDigits(3);
    add(chuyi, 1, 1, "一男", "0101");
    add(chuyi, 1, 2, "一女", "0102");
    add(chuyi, 2, 1, "二男", "201");
    const int lateFour = add(chuyi, 1, 2, "一班迟到");
    const int lateThree = add(chuyi, 2, 2, "二班迟到");
    const int lateNone = add(chuer, 1, 1, "无号班迟到");
    Script s;  // no window, no box: only the fill-in runs
    number();
    EXPECT_EQ(bib(lateFour), "0100");
    EXPECT_EQ(bib(lateThree), "200");
    EXPECT_EQ(bib(lateNone), "001");
    EXPECT_TRUE(s.log().empty());

    const struct {
        reg::NumberingKind kind;
        const char *lowest;
        int width;
    } rules[] = {
        {reg::NumberingKind::ThreeDigits, "0101", 3}, {reg::NumberingKind::ThreeDigits, "1090", 3},
        {reg::NumberingKind::FourDigits, "101", 4},   {reg::NumberingKind::FourDigits, "", 4},
        {reg::NumberingKind::Manual, "0101", 4},      {reg::NumberingKind::Manual, "9999", 4},
        {reg::NumberingKind::Manual, "998", 3},       {reg::NumberingKind::Manual, "", 3},
        {reg::NumberingKind::Missing, "0012", 4},     {reg::NumberingKind::Missing, "12", 3},
    };
    for (const auto &r : rules)
        EXPECT_EQ(reg::bibWidth(r.kind, QString::fromUtf8(r.lowest)), r.width) << r.lowest;
}

TEST_F(Numbering, AthletesOutsideTheClassListAreFilledInAfterTheFullNumbering)
{
    const int m = add(chuyi, 1, 1, "男");
    const int stray = add(chuyi, 9, 1, "九班");  // above the grade's class count
    number();
    EXPECT_EQ(bib(m), "001");
    EXPECT_FALSE(bib(stray).isEmpty());
    EXPECT_EQ(Module1::bhzt, 2);
    EXPECT_EQ(Module1::bmjindu, 100);
}

TEST_F(Numbering, ManualSettingHandsOverToTheRangesWindow)
{
    add(chuyi, 1, 1, "男");
    QStringList opened;
    const auto closeAtOnce = kz::ui::modal([&](QDialog &d) {
        opened << d.windowTitle();
        return 0;  // closed without numbering
    });
    Script s;
    s << closeAtOnce << closeAtOnce;
    for (const kz::db::Value &v : {kz::db::Value(3), kz::db::Value()}) {
        setDigits(v);
        number();
    }
    EXPECT_EQ(opened, QStringList({"手工编排学生号码", "手工编排学生号码"}));
    EXPECT_EQ(Module1::bhzt, 0);
    // No settings row: nothing happens.
    db().exec("DELETE FROM DAKZ9 WHERE KZ0 = 1");
    number();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(Module1::bhzt, 0);
}

}  // namespace
}  // namespace numbering_test
