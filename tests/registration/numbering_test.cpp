// Automatic bib numbering: the class list, full numbering in class blocks,
// surplus athletes deleted only with consent, the fill-in, the states.
#include "registration/numbering.h"
#include "registration/tasks.h"

#include "core/athletewriter.h"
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
        EXPECT_TRUE(s.messages()[0].startsWith("初一(1)班男运动员人数超过每组限报人数，多余的运动员将被删除！\n    男6、男7"));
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

TEST_F(Numbering, TheQuestionNamesEachClass)
{
    for (int i = 1; i <= 6; ++i) {
        add(chuyi, 1, 1, QString("一班男%1").arg(i));
        add(chuyi, 2, 2, QString("二班女%1").arg(i));
        add(kz::test::gradeId("五年级"), 1, 1, QString("五男%1").arg(i));
    }
    Script s;
    s << kz::ui::reply(Answer::No);
    number();
    ASSERT_EQ(s.messages().size(), 1);
    EXPECT_EQ(s.messages()[0], "初一(1)班男运动员人数超过每组限报人数，多余的运动员将被删除！\n    一班男6\n"
                               "初一(2)班女运动员人数超过每组限报人数，多余的运动员将被删除！\n    二班女6\n"
                               "五年级男运动员人数超过每组限报人数，多余的运动员将被删除！\n    五男6\n"
                               "选“否”则不删除任何运动员，也不编排号码；可以先在“报名管理”中自行删除多余的运动员，再点“关闭报名”编排号码。\n"
                               "真的要删除这些运动员并继续编排号码嘛？");
}

// What the web server (another connection) does while the question about
// the surplus is open: 初一(1)班 has six boys, limit 5, and 男6, the meet's
// newest, is the surplus one. The numbering deletes and numbers only
// athletes as its plan read them; else it plans again and asks again, or
// says that nobody is surplus any more.
TEST_F(Numbering, WhatTheWebDoesWhileTheQuestionIsOpenIsNeverOverwritten)
{
    namespace writer = kz::athletewriter;
    const int chuerId = chuer;
    const auto addOn = [this](kz::db::Database &web, qint64 grade, int cls, int sex, const char *name) {
        writer::Change c;
        c.athlete = {0, grade, cls, sex};
        c.name = QString::fromUtf8(name);
        return writer::write(web, meet, c).id;
    };
    const auto del = [this](kz::db::Database &web, const writer::Shown &a) {
        ASSERT_EQ(writer::deleteAthletes(web, meet, writer::Removal::shown(a)), writer::Removed::Done);
    };
    struct Case {
        const char *what;
        std::function<void(kz::db::Database &web, const std::vector<int> &boys)> meanwhile;
        QStringList asked;   // the boxes after the first question
        QStringList stays;   // who stands after the numbering, with bibs
        QStringList gone;    // who was deleted
    };
    const Case cases[] = {
        {"男6 deleted and 乙, a girl of 初二(1)班, added on his id",
         [&](kz::db::Database &web, const std::vector<int> &boys) {
             del(web, {{boys[5], chuyi, 1, 1}, "男6"});
             ASSERT_EQ(addOn(web, chuerId, 1, 2, "乙"), boys[5]);
         },
         {"刚才询问时，运动员名单在别处（可能是在网页上）有了变化：\n"
          "    “男6”（初一(1)班男生）已被删除或修改，“乙”（初二(1)班女生）是新添加或修改的\n"
          "按现在的名单，没有运动员超过每组限报人数，没有删除任何运动员。号码已按现在的名单编排。"},
         {"男1 001", "男5 005", "乙 036"},
         {"男6"}},
        {"a classmate deleted: the class is within its limit",
         [&](kz::db::Database &web, const std::vector<int> &boys) { del(web, {{boys[1], chuyi, 1, 1}, "男2"}); },
         {"刚才询问时，运动员名单在别处（可能是在网页上）有了变化：\n"
          "    “男2”（初一(1)班男生）已被删除\n"
          "按现在的名单，没有运动员超过每组限报人数，没有删除任何运动员。号码已按现在的名单编排。"},
         {"男1 001", "男3 002", "男6 005"},
         {"男2"}},
        {"a seventh boy added: asked again, both deleted",
         [&](kz::db::Database &web, const std::vector<int> &) { addOn(web, chuyi, 1, 1, "男7"); },
         {"刚才询问时，运动员名单在别处（可能是在网页上）有了变化，没有删除任何运动员：\n"
          "    新添加了“男7”（初一(1)班男生）\n"
          "按现在的名单：\n"
          "初一(1)班男运动员人数超过每组限报人数，多余的运动员将被删除！\n    男6、男7\n"
          "选“否”则不删除任何运动员，也不编排号码；可以先在“报名管理”中自行删除多余的运动员，再点“关闭报名”编排号码。\n"
          "真的要删除这些运动员并继续编排号码嘛？"},
         {"男1 001", "男5 005"},
         {"男6", "男7"}},
        {"男6 renamed: asked again by his name now",
         [&](kz::db::Database &web, const std::vector<int> &boys) {
             ASSERT_TRUE(writer::rename(web, meet, {{boys[5], chuyi, 1, 1}, "男6"}, "男六", true).stored());
         },
         {"刚才询问时，运动员名单在别处（可能是在网页上）有了变化，没有删除任何运动员：\n"
          "    “男6”（初一(1)班男生）已改名为“男六”，或被删除后新添加了“男六”\n"
          "按现在的名单：\n"
          "初一(1)班男运动员人数超过每组限报人数，多余的运动员将被删除！\n    男六\n"
          "选“否”则不删除任何运动员，也不编排号码；可以先在“报名管理”中自行删除多余的运动员，再点“关闭报名”编排号码。\n"
          "真的要删除这些运动员并继续编排号码嘛？"},
         {"男1 001", "男5 005"},
         {"男六", "男6"}},
        {"男2 deleted and added again: he is the newest now, and the surplus",
         [&](kz::db::Database &web, const std::vector<int> &boys) {
             del(web, {{boys[1], chuyi, 1, 1}, "男2"});
             addOn(web, chuyi, 1, 1, "男2");
         },
         {"刚才询问时，运动员名单在别处（可能是在网页上）有了变化，没有删除任何运动员：\n"
          "    “男2”（初一(1)班男生）已被删除后又重新添加\n"
          "按现在的名单：\n"
          "初一(1)班男运动员人数超过每组限报人数，多余的运动员将被删除！\n    男2\n"
          "选“否”则不删除任何运动员，也不编排号码；可以先在“报名管理”中自行删除多余的运动员，再点“关闭报名”编排号码。\n"
          "真的要删除这些运动员并继续编排号码嘛？"},
         {"男1 001", "男3 002", "男6 005"},
         {"男2"}},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.what);
        db().exec("DELETE FROM DAKZ15 WHERE KZ53 = ?", {meet});
        const int girl = add(chuyi, 1, 2, "女一");
        std::vector<int> boys;
        for (int i = 1; i <= 6; ++i)
            boys.push_back(add(chuyi, 1, 1, QString("男%1").arg(i)));
        Module1::bhzt = 0;
        Module1::bmjindu = 0;
        Script s;
        auto first = kz::ui::reply(Answer::Yes);
        first.meanwhile = [&] {
            auto web = kz::db::Database::open(db().path());
            x.meanwhile(web, boys);
        };
        s << first;
        for (qsizetype i = 0; i < x.asked.size(); ++i)
            s << kz::ui::reply(x.asked[i].endsWith("嘛？") ? Answer::Yes : Answer::Ok);
        number();
        ASSERT_EQ(s.messages().size(), 1 + x.asked.size());
        EXPECT_EQ(s.messages().mid(1), x.asked);
        QStringList stands;
        for (const auto r : db().query("SELECT KZ51, KZ50 FROM DAKZ15 WHERE KZ53 = ? ORDER BY KZ57", {meet}))
            stands << r["KZ51"].toText() + ' ' + r["KZ50"].toText();
        for (const QString &who : x.stays)
            EXPECT_TRUE(stands.contains(who)) << who.toStdString() << " in " << stands.join(", ").toStdString();
        for (const QString &who : x.gone)
            for (const QString &row : stands)
                EXPECT_FALSE(row.startsWith(who + ' ')) << who.toStdString();
        EXPECT_EQ(bib(girl), "006");
        EXPECT_EQ(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ? AND (KZ50 IS NULL OR KZ50 = '')"), 0);
        EXPECT_EQ(Module1::bhzt, 2);
    }
}

TEST_F(Numbering, NoToTheQuestionAskedAgainWritesNothing)
{
    std::vector<int> boys;
    for (int i = 1; i <= 6; ++i)
        boys.push_back(add(chuyi, 1, 1, QString("男%1").arg(i)));
    Script s;
    auto first = kz::ui::reply(Answer::Yes);
    first.meanwhile = [&] {
        auto web = kz::db::Database::open(db().path());
        kz::athletewriter::Change c;
        c.athlete = {0, chuyi, 1, 1};
        c.name = "男7";
        kz::athletewriter::write(web, meet, c);
    };
    s << first << kz::ui::reply(Answer::No);
    number();
    ASSERT_EQ(s.messages().size(), 2);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ?"), 7);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ? AND KZ50 IS NOT NULL AND KZ50 <> ''"), 0);
    EXPECT_EQ(Module1::bhzt, 0);
}

// A plan is written only while the meet stands as it read it, whether or
// not a question came between: else nothing is written and the change is
// named.
TEST_F(Numbering, APlanIsWrittenOnlyAsItWasRead)
{
    const struct {
        const char *what;
        const char *since;
        const char *change;
    } cases[] = {
        {"nothing", "", ""},
        {"a boy deleted, a girl of 初二(1)班 on his id",
         "UPDATE DAKZ15 SET KZ51 = '乙', KZ54 = 2, KZ56 = (SELECT KZ56 FROM DAKZ15 WHERE KZ51 = '初二男'), KZ55 = 1 "
         "WHERE KZ51 = '男2'",
         "“男2”（初一(1)班男生）已被删除或修改，“乙”（初二(1)班女生）是新添加或修改的"},
        {"a boy renamed", "UPDATE DAKZ15 SET KZ51 = '丙' WHERE KZ51 = '男2'",
         "“男2”（初一(1)班男生）已改名为“丙”，或被删除后新添加了“丙”"},
        {"a boy moved to 初一(2)班", "UPDATE DAKZ15 SET KZ55 = 2 WHERE KZ51 = '男2'",
         "“男2”（初一(1)班男生）已改为“男2”（初一(2)班男生）"},
        {"a boy deleted", "DELETE FROM DAKZ15 WHERE KZ51 = '男2'", "“男2”（初一(1)班男生）已被删除"},
        {"a pupil added", "INSERT INTO DAKZ15(KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) SELECT '新', KZ53, 2, 3, KZ56, 99 "
                          "FROM DAKZ15 WHERE KZ51 = '男1'",
         "新添加了“新”（初一(3)班女生）"},
        {"a class's limit changed", "UPDATE DAKZ6 SET KZ106 = 6", "班级或每组限报人数已被修改"},
    };
    add(chuyi, 1, 1, "男1");
    add(chuyi, 1, 1, "男2");
    add(chuer, 1, 1, "初二男");
    for (const auto &x : cases) {
        SCOPED_TRACE(x.what);
        kz::db::Transaction t(db());  // each case on the same rows
        const reg::NumberingPlan plan = reg::planFullNumbering(db(), meet, 1, 3);
        if (*x.since)
            db().exec(x.since);
        const QString before =
            db().query("SELECT group_concat(KZ51 || '/' || ifnull(KZ50, ''), ',') FROM DAKZ15 WHERE KZ53 = ?", {meet})
                .scalar()
                .toText();
        const reg::Applied applied = reg::applyNumbering(db(), meet, plan);
        EXPECT_EQ(applied.written, !*x.since);
        EXPECT_EQ(applied.changes, *x.since ? QStringList{QString::fromUtf8(x.change)} : QStringList{});
        if (*x.since) {
            EXPECT_EQ(db().query("SELECT group_concat(KZ51 || '/' || ifnull(KZ50, ''), ',') FROM DAKZ15 WHERE KZ53 = ?",
                                 {meet})
                          .scalar()
                          .toText(),
                      before);
        }
        t.rollback();
    }
}

// A lost pupil whose id is nobody's was added again only where a row of his
// name in his class stands that the plan did not read: two pupils of one
// name are real, and the one the plan read is neither he nor changed.
TEST_F(Numbering, ALostPupilIsAddedAgainOnlyWhereTheRowOfHisNameIsNew)
{
    namespace writer = kz::athletewriter;
    const int olderId = add(chuyi, 1, 1, "甲");
    const int youngerId = add(chuyi, 1, 1, "甲");
    const int newest = add(chuyi, 1, 1, "乙");
    const auto del = [&](int id, const char *name) {
        ASSERT_EQ(writer::deleteAthletes(db(), meet, writer::Removal::shown({{id, chuyi, 1, 1}, name})),
                  writer::Removed::Done);
    };
    // Added as every writer adds: on the meet's highest id plus one.
    const auto addAgain = [&](const char *name) {
        writer::Change c;
        c.athlete = {0, chuyi, 1, 1};
        c.name = QString::fromUtf8(name);
        return writer::write(db(), meet, c).id;
    };
    // Each named as which of the two read he was.
    const QString older = "“甲”（初一(1)班男生，同名两人中先添加的一名）";
    const QString younger = "“甲”（初一(1)班男生，同名两人中后添加的一名）";
    const struct {
        const char *what;
        std::function<void()> since;
        QStringList changes;
    } cases[] = {
        {"the older 甲 deleted", [&] { del(olderId, "甲"); }, {older + "已被删除"}},
        {"the older 甲 deleted and added again",
         [&] {
             del(olderId, "甲");
             addAgain("甲");
         },
         {older + "已被删除后又重新添加"}},
        {"both deleted, one added again",
         [&] {
             del(olderId, "甲");
             del(youngerId, "甲");
             addAgain("甲");
         },
         {older + "已被删除后又重新添加", younger + "已被删除"}},
        {"乙 and the older 甲 deleted, 甲 added again on 乙's id",
         [&] {
             del(newest, "乙");
             del(olderId, "甲");
             ASSERT_EQ(addAgain("甲"), newest);
         },
         {older + "已被删除后又重新添加", "“乙”（初一(1)班男生）已被删除"}},
    };
    for (const auto &x : cases) {
        SCOPED_TRACE(x.what);
        kz::db::Transaction t(db());  // each case on the same rows
        const reg::NumberingPlan plan = reg::planFullNumbering(db(), meet, 1, 3);
        x.since();
        const reg::Applied applied = reg::applyNumbering(db(), meet, plan);
        EXPECT_FALSE(applied.written);
        EXPECT_EQ(applied.changes, x.changes);
        t.rollback();
    }
}

// A surplus athlete with a result cannot be deleted (nobody deletes a
// result): nothing at all is written, neither a deletion nor a bib, whether
// the plan found his result or the writing did, one stored since the plan.
TEST_F(Numbering, ASurplusAthleteWithAResultStopsTheWholeNumbering)
{
    std::vector<int> boys;
    for (int i = 1; i <= 7; ++i)
        boys.push_back(add(chuyi, 1, 1, QString("男%1").arg(i)));
    // 男6 and 男7 are surplus; 男6 stands in a heat, and has a result or not.
    db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ37) VALUES(1, ?, 1, ?, 1)", {boys[5], meet});
    const auto storeResult = [this](kz::db::Database &d) {
        d.exec("UPDATE DAKZ4 SET KZ36 = 1234 WHERE KZ35 = ?", {meet});
    };
    const auto everything = [this] {
        return db()
            .query("SELECT group_concat(KZ57 || '/' || KZ51 || '/' || ifnull(KZ50, ''), ',') FROM DAKZ15 WHERE KZ53 = ?",
                   {meet})
                   .scalar()
                   .toText() +
               ' ' + db().query("SELECT count(*) FROM DAKZ4 WHERE KZ35 = ?", {meet}).scalar().toText();
    };
    const auto names = [](const std::vector<reg::Shown> &athletes) {
        QStringList out;
        for (const reg::Shown &a : athletes)
            out << a.name;
        return out;
    };
    {
        SCOPED_TRACE("the writing finds a result stored since the plan");
        kz::db::Transaction t(db());
        const reg::NumberingPlan plan = reg::planFullNumbering(db(), meet, 1, 3);
        EXPECT_TRUE(plan.withResults.empty());
        storeResult(db());
        const QString before = everything();
        const reg::Applied applied = reg::applyNumbering(db(), meet, plan);
        EXPECT_FALSE(applied.written);
        EXPECT_TRUE(applied.changes.isEmpty());
        EXPECT_EQ(names(applied.withResults), QStringList{"男6"});
        EXPECT_EQ(everything(), before);  // 男7 too stays, and nobody has a bib
        t.rollback();
    }
    {
        SCOPED_TRACE("the plan finds it");
        kz::db::Transaction t(db());
        storeResult(db());
        const reg::NumberingPlan plan = reg::planFullNumbering(db(), meet, 1, 3);
        EXPECT_EQ(names(plan.withResults), QStringList{"男6"});
        const QString before = everything();
        EXPECT_EQ(names(reg::applyNumbering(db(), meet, plan).withResults), QStringList{"男6"});
        EXPECT_EQ(everything(), before);
        t.rollback();
    }

    // Through the task: not asked where the plan finds it; told after the
    // question where it was stored while the question was open (at another
    // desk: the web stores no result).
    const QString told = "以下多余的运动员（班级人数超过每组限报人数）已有比赛成绩，不能删除：\n"
                         "    “男6”（初一(1)班男生）\n"
                         "没有删除任何运动员，也没有编排号码。\n"
                         "可以在“报名管理”中删除同班同性别其他没有比赛成绩的运动员，使初一(1)班男生不超过5人（现有7人），"
                         "再点“关闭报名”编排号码。\n每组限报人数是新建运动会时设定的，之后不能修改。";
    for (const bool planned : {true, false}) {
        SCOPED_TRACE(planned ? "stored before" : "stored while the question is open");
        db().exec("UPDATE DAKZ4 SET KZ36 = NULL WHERE KZ35 = ?", {meet});
        if (planned)
            storeResult(db());
        const QString was = everything();
        Script s;
        if (!planned) {
            auto consent = kz::ui::reply(Answer::Yes);
            consent.meanwhile = [&] {
                auto desk = kz::db::Database::open(db().path());
                storeResult(desk);
            };
            s << consent;
        }
        s << kz::ui::reply(Answer::Ok);
        number();
        EXPECT_EQ(s.pending(), 0u);
        ASSERT_FALSE(s.messages().isEmpty());
        EXPECT_EQ(s.messages().size(), planned ? 1 : 2);
        EXPECT_EQ(s.messages().last(), told);
        EXPECT_EQ(everything(), was);
        EXPECT_EQ(Module1::bhzt, 0);
    }
}

// Two pupils of one name in a class are real: a box that names one of them
// says which, by the order they were added (the order the registration
// window lists a class in), never by the program's id; a pupil without a
// namesake in his class and sex is named as ever. The surplus one is the
// one added later, and he is the one deleted.
TEST_F(Numbering, ABoxTellsAPupilFromAnotherOfHisNameInHisClass)
{
    const QString head = "初一(1)班男运动员人数超过每组限报人数，多余的运动员将被删除！\n    ";
    const QString order = "（“报名管理”中同班运动员按添加的先后排列。）\n";
    const QString ask = "选“否”则不删除任何运动员，也不编排号码；可以先在“报名管理”中自行删除多余的运动员，"
                        "再点“关闭报名”编排号码。\n真的要删除这些运动员并继续编排号码嘛？";
    struct Case {
        const char *what;
        QStringList boys;  // 初一(1)班's boys in the order added; the limit is 5
        bool elsewhere;    // a 孙丙 in 初一(2)班 and a girl 孙丙 in 初一(1)班 too
        int withResult;    // the boy with a result, or -1
        QString box;
    };
    const QStringList two = {"男1", "男2", "男3", "男4", "孙丙", "孙丙"};
    const Case cases[] = {
        {"two 孙丙, the later surplus", two, false, -1, head + "孙丙（同名两人中后添加的一名）\n" + order + ask},
        {"three 孙丙, the later two surplus", {"男1", "男2", "男3", "男4", "孙丙", "孙丙", "孙丙"}, false, -1,
         head + "孙丙（同名3人中第2个添加的）、孙丙（同名3人中第3个添加的）\n" + order + ask},
        {"namesakes in another class or of the other sex only", {"男1", "男2", "男3", "男4", "男5", "孙丙"}, true, -1,
         head + "孙丙\n" + ask},
        {"the later 孙丙 has a result", two, false, 5,
         "以下多余的运动员（班级人数超过每组限报人数）已有比赛成绩，不能删除：\n"
         "    “孙丙”（初一(1)班男生，同名两人中后添加的一名）\n" +
             order +
             "没有删除任何运动员，也没有编排号码。\n"
             "可以在“报名管理”中删除同班同性别其他没有比赛成绩的运动员，使初一(1)班男生不超过5人（现有6人），"
             "再点“关闭报名”编排号码。\n每组限报人数是新建运动会时设定的，之后不能修改。"},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(x.what);
        db().exec("DELETE FROM DAKZ15 WHERE KZ53 = ?", {meet});
        db().exec("DELETE FROM DAKZ4 WHERE KZ35 = ?", {meet});
        std::vector<int> boys;
        for (const QString &name : x.boys)
            boys.push_back(add(chuyi, 1, 1, name));
        if (x.elsewhere) {
            add(chuyi, 2, 1, "孙丙");
            add(chuyi, 1, 2, "孙丙");
        }
        if (x.withResult >= 0)
            db().exec("INSERT INTO DAKZ4(KZ30, KZ32, KZ34, KZ35, KZ36, KZ37) VALUES(1, ?, 1, ?, 1234, 1)",
                      {boys[std::size_t(x.withResult)], meet});
        Module1::bhzt = 0;
        Script s;
        s << kz::ui::reply(x.withResult >= 0 ? Answer::Ok : Answer::Yes);
        number();
        EXPECT_EQ(s.pending(), 0u);
        ASSERT_EQ(s.messages().size(), 1);
        EXPECT_EQ(s.messages()[0], x.box);
        // Deleted as named: the first five added stay; nobody where one
        // could not be deleted.
        QList<qint64> stay;
        for (const auto r : db().query("SELECT KZ57 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = 1 AND KZ54 = 1 "
                                       "ORDER BY KZ57",
                                       {meet, chuyi}))
            stay << r["KZ57"].toInt();
        QList<qint64> expected;
        for (std::size_t i = 0; i < boys.size() && (x.withResult >= 0 || i < 5); ++i)
            expected << boys[i];
        EXPECT_EQ(stay, expected);
    }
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
