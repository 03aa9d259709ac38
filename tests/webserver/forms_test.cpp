// The class page's forms on raw bytes: deleting athletes (POST /DEL1,
// /DEL2), the leader names (POST /ADDLINGDUI) and the password page and
// change (GET and POST /PASS).
#include "testenv.h"
#include "webcalls.h"
#include "webserver/deletes.h"
#include "webserver/whereaboutswords.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <functional>

namespace forms_test {
namespace {

using namespace kz::test::web;

class WebForms : public ::testing::Test {
protected:
    WebForms() : meet(kz::test::freshDir("webforms")) {}

    // The ids of meet 2's athletes still there, in id order.
    std::vector<int> athletes()
    {
        std::vector<int> ids;
        for (const auto row : meet.db().query("SELECT KZ57 FROM DAKZ15 WHERE KZ53 = 2 ORDER BY KZ57"))
            ids.push_back(static_cast<int>(row.at(0).toInt()));
        return ids;
    }
    qint64 entriesOf(int athlete, int meetId = 2)
    {
        return meet.db().query("SELECT COUNT(*) FROM DAKZ3 WHERE KZ83 = ? AND KZ84 = ?", {meetId, athlete}).scalar().toInt();
    }
    kz::db::Value account(int grade, int cls, const char *column)
    {
        return meet.db()
            .query(QString("SELECT %1 FROM DAKZ5 WHERE KZ118 = 2 AND KZ120 = ? AND KZ119 = ?").arg(column), {grade, cls})
            .scalar();
    }

    ServedMeet meet;
};

// The tick of an athlete of a class page, as the browser sends it: the
// value of the box on the row of his name.
std::string pageTick(const QString &page, const QString &name)
{
    const qsizetype row = page.indexOf(">" + name.toHtmlEscaped() + "</a>");
    const qsizetype value = page.lastIndexOf("value=\"", row);
    if (row < 0 || value < 0)
        return "not-on-the-page";
    const qsizetype from = value + 7;
    QString v = page.mid(from, page.indexOf('"', from) - from);
    v.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'").replace("&amp;", "&");
    return formEncoded(v);
}

// The highest athlete id a class page's delete form of a sex carries.
std::string pageSeen(const QString &page, int sex)
{
    const qsizetype form = page.indexOf(QString("action=\"/DEL%1\"").arg(sex));
    const QString start = "name=\"seen\" value=\"";
    const qsizetype field = page.indexOf(start, form);
    if (form < 0 || field < 0)
        return "not-on-the-page";
    const qsizetype from = field + start.size();
    return page.mid(from, page.indexOf('"', from) - from).toStdString();
}

TEST_F(WebForms, DeletesTickedAthletesOfTheClassWithTheirEntries)
{
    const std::string token = meet.logIn(1, 1, "3517");
    ASSERT_FALSE(token.empty());
    ASSERT_EQ(athletes(), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // Ticked as the page sends them.
    const QString page = bodyOf(meet.answer(get("/VIEW", token)));
    const std::string r =
        meet.answer(post("/DEL1", "manc1=" + pageTick(page, "张三") + "&manc1=" + pageTick(page, "李四") + "&DEL=1", token));
    EXPECT_TRUE(isRedirect(r)) << r;
    EXPECT_EQ(cookieOf(r), token);
    EXPECT_EQ(athletes(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(entriesOf(1), 0);
    EXPECT_EQ(entriesOf(2), 0);
    // The older meet's athlete with the same id keeps his row and entry.
    EXPECT_EQ(entriesOf(1, 1), 1);
    EXPECT_EQ(meet.db().query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = 1").scalar().toInt(), 1);
    EXPECT_TRUE(meet.logged.isEmpty());

    // Any case of the path; the women's form deletes a woman.
    EXPECT_TRUE(isRedirect(meet.answer(post("/del2", "mmc1=" + pageTick(page, "赵六") + "&DEL=1", token))));
    EXPECT_EQ(athletes(), (std::vector<int>{3, 5, 6}));
    EXPECT_EQ(entriesOf(4), 0);
}

TEST_F(WebForms, DeletesNothingOfAnotherClassOrSex)
{
    const std::string token = meet.logIn(1, 1, "3517");
    // 5 is of 初一(2), 4 a woman on the men's form, 99 nobody: skipped, the
    // class's own 3 goes, and the log names what was skipped.
    const std::string r = meet.answer(post("/DEL1",
                                           "manc1=" + tick(5, "孙七") + "&manc1=" + tick(3, "王五") + "&manc1=" +
                                               tick(4, "赵六") + "&manc1=" + tick(99, "某某"),
                                           token));
    EXPECT_TRUE(bodyOf(r).contains("已删除“王五”。“某某”此前已在别处被删除，不在下面的名单中。以下勾选的运动员没有删除：")) << r;
    EXPECT_EQ(athletes(), (std::vector<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(entriesOf(5), 1);
    EXPECT_EQ(entriesOf(4), 2);
    ASSERT_EQ(meet.logged.size(), 1);
    EXPECT_TRUE(meet.logged[0].contains("编号 99 已无运动员")) << meet.logged[0].toStdString();
    EXPECT_TRUE(meet.logged[0].contains("编号 5,4 已不是网页所示的本班男运动员")) << meet.logged[0].toStdString();
    // The women's form with men of the class: nothing.
    meet.answer(post("/DEL2", "mmc1=" + tick(1, "张三") + "&mmc1=" + tick(2, "李四"), token));
    EXPECT_EQ(athletes(), (std::vector<int>{1, 2, 4, 5, 6}));
    // The men's field on the women's form is no field of it.
    EXPECT_TRUE(isRedirect(meet.answer(post("/DEL2", "manc1=" + tick(4, "赵六"), token))));
    EXPECT_EQ(athletes(), (std::vector<int>{1, 2, 4, 5, 6}));
}

// Teacher 1's class page lists 甲, the meet's newest pupil (id 7), and
// 王五. Since it was shown, 甲 went or changed elsewhere (a colleague on
// the web, the desk); a pupil added since takes a deleted last pupil's id.
// Ticked on the old page, 甲 is deleted only while he stands as shown;
// else nobody is, whoever has his id now stays, and the page says which was
// not deleted and why. A tick without the name (a page of before) deletes
// nobody either. The others ticked go.
TEST(WebDeletes, AStalePageDeletesOnlyThePupilsAsItShowedThem)
{
    const auto deleteJia = [](kz::db::Database &d) {
        d.exec("DELETE FROM DAKZ3 WHERE KZ83 = 2 AND KZ84 = 7");
        d.exec("DELETE FROM DAKZ15 WHERE KZ53 = 2 AND KZ57 = 7");
    };
    const QString all = "1张三11,2李四11,3王五11,4赵六21,5孙七12,6周八11,7甲11";
    const QString idNow = "“甲”可能已在别处改名为“乙”，也可能已被删除、“乙”是后来添加的；“乙”现在列在下面的男子名单中";
    const QString how = "。请先在下面的名单中核对；如仍要删除，请在名单中重新勾选后再删除。";
    // 乙 may be 甲 renamed or another child: ticking him is offered only on
    // that condition.
    const QString ifRenamed = "。如“乙”就是改名后的“甲”而仍要删除，请在下面的名单中勾选“乙”后再删除。";
    const struct {
        const char *what;
        std::function<void(kz::db::Database &)> since;
        std::vector<QString> ticked;  // on the page as shown; empty: 甲's id alone, without his name
        bool seen = true;             // the page's highest id posted with the ticks, as a browser does
        QString says;                 // the page's red line; "" when all ticked went (the class page anew)
        QString rows;                 // meet 2's athletes after: id, name, sex, class
        const char *logged;           // what the manager window's line says
    } cases[] = {
        {"unchanged", {}, {"甲"}, true, "", all.left(all.size() - 5), ""},
        // Gone as the teacher wanted: nothing in the list to tick again.
        {"deleted since", deleteJia, {"甲"}, true, "“甲”此前已在别处被删除，不在下面的名单中。", all.left(all.size() - 5),
         "编号 7 已无运动员"},
        {"deleted, and 乙 added on his id",
         [&](kz::db::Database &d) {
             deleteJia(d);
             ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "乙", {1}), 7);
         },
         {"甲"}, true, "以下勾选的运动员没有删除：" + idNow + ifRenamed, all.left(all.size() - 3) + "乙11",
         "编号 7 已不是网页所示的本班男运动员"},
        {"deleted, and 乙 added on his id at the desk without entries",
         [&](kz::db::Database &d) {
             deleteJia(d);
             ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "乙", {}), 7);
         },
         {"甲"}, true,
         "以下勾选的运动员没有删除：“甲”可能已在别处改名为“乙”，也可能已被删除、“乙”是后来添加的；“乙”现在是本班的男运动员，"
         "但还没有报名任何比赛，不在下面的男子名单中（如需为其报名，请与运动会管理老师联系）。",
         all.left(all.size() - 3) + "乙11", "编号 7 已不是网页所示的本班男运动员"},
        {"renamed", [](kz::db::Database &d) { d.exec("UPDATE DAKZ15 SET KZ51 = '乙' WHERE KZ53 = 2 AND KZ57 = 7"); },
         {"甲"}, true, "以下勾选的运动员没有删除：" + idNow + ifRenamed, all.left(all.size() - 3) + "乙11",
         "编号 7 已不是网页所示的本班男运动员"},
        {"made a girl", [](kz::db::Database &d) { d.exec("UPDATE DAKZ15 SET KZ54 = 2 WHERE KZ53 = 2 AND KZ57 = 7"); },
         {"甲"}, true, "以下勾选的运动员没有删除：“甲”已在别处改为女生，现在列在下面的女子名单中" + how,
         all.left(all.size() - 2) + "21", "编号 7 已不是网页所示的本班男运动员"},
        {"moved to 初一(2)", [](kz::db::Database &d) { d.exec("UPDATE DAKZ15 SET KZ55 = 2 WHERE KZ53 = 2 AND KZ57 = 7"); },
         {"甲"}, true, "以下勾选的运动员没有删除：“甲”已在别处改到初一(2)班，不在本班的名单中。",
         all.left(all.size() - 1) + "2", "编号 7 已不是网页所示的本班男运动员"},
        {"deleted, and a girl of 初一(2) added on his id: not named",
         [&](kz::db::Database &d) {
             deleteJia(d);
             ASSERT_EQ(kz::test::addWebAthlete(d, 1, 2, 2, "丙", {}), 7);
         },
         {"甲"}, true, "以下勾选的运动员没有删除：“甲”现在不在本班的名单中。", all.left(all.size() - 3) + "丙22",
         "编号 7 已不是网页所示的本班男运动员"},
        // 乙 added after him, 甲 deleted and added again under a new id:
        // he is not spoken of as gone, and the new 甲 stays.
        {"deleted and added again",
         [&](kz::db::Database &d) {
             kz::test::addWebAthlete(d, 1, 1, 1, "乙", {1});
             deleteJia(d);
             ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "甲", {1}), 9);
         },
         {"甲"}, true, "以下勾选的运动员没有删除：“甲”已被删除后又重新添加，现在列在下面的男子名单中" + how,
         all.left(all.size() - 5) + ",8乙11,9甲11", "编号 7 已无运动员，本班有网页打开后添加的同名运动员（删除后重新添加的）"},
        // A page of before cannot tell the new 甲 came after it: he may be
        // another child of the name, and is never called 甲 added again.
        {"deleted and added again, ticked on a page without its highest id",
         [&](kz::db::Database &d) {
             kz::test::addWebAthlete(d, 1, 1, 1, "乙", {1});
             deleteJia(d);
             ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "甲", {1}), 9);
         },
         {"甲"}, false, "“甲”此前已在别处被删除；下面男子名单中的“甲”可能是另一名同名的学生。",
         all.left(all.size() - 5) + ",8乙11,9甲11", "编号 7 已无运动员，未删除"},
        {"deleted and one of his name added in 初一(2)",
         [&](kz::db::Database &d) {
             kz::test::addWebAthlete(d, 1, 1, 1, "乙", {1});
             deleteJia(d);
             kz::test::addWebAthlete(d, 1, 2, 1, "甲", {1});
         },
         {"甲"}, true, "“甲”此前已在别处被删除，不在下面的名单中。", all.left(all.size() - 5) + ",8乙11,9甲12",
         "编号 7 已无运动员，未删除"},
        {"ticked on a page without the names", {}, {}, false,
         "勾选的1名运动员没有删除：提交的网页是旧的，没有写明勾选的是哪一名运动员。" + how.mid(1), all,
         "编号 7 没有附带网页所示的姓名"},
        {"two ticked, one of them changed",
         [&](kz::db::Database &d) {
             deleteJia(d);
             kz::test::addWebAthlete(d, 1, 1, 1, "乙", {1});
         },
         {"王五", "甲"}, true, "已删除“王五”。以下勾选的运动员没有删除：" + idNow + ifRenamed,
         "1张三11,2李四11,4赵六21,5孙七12,6周八11,7乙11",
         "编号 7 已不是网页所示的本班男运动员"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ServedMeet meet(kz::test::freshDir(QString("stale%1").arg(++n)));
        const auto rows = [&] {
            return meet.db()
                .query("SELECT group_concat(KZ57 || KZ51 || KZ54 || KZ55, ',') FROM "
                       "(SELECT * FROM DAKZ15 WHERE KZ53 = 2 ORDER BY KZ57)")
                .scalar()
                .toText();
        };
        const auto entries = [&](int id) {
            return meet.db().query("SELECT COUNT(*) FROM DAKZ3 WHERE KZ83 = 2 AND KZ84 = ?", {id}).scalar().toInt();
        };
        {
            auto d = meet.db();
            ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "甲", {3}), 7);
        }
        const std::string token = meet.logIn(1, 1, "3517");
        const QString page = bodyOf(meet.answer(get("/VIEW", token)));
        ASSERT_TRUE(page.contains(">甲</a>"));
        if (c.since) {
            auto d = meet.db();
            c.since(d);
        }
        const qint64 entriesOfSeven = entries(7);
        std::string form;
        for (const QString &name : c.ticked)
            form += "manc1=" + pageTick(page, name) + "&";
        if (c.ticked.empty())
            form = "manc1=7&";
        if (c.seen)
            form += "seen=" + pageSeen(page, 1) + "&";
        const std::string r = meet.answer(post("/DEL1", form + "DEL=1&class=1-1", token));
        EXPECT_EQ(rows(), c.rows);
        if (c.says.isEmpty()) {
            EXPECT_TRUE(isRedirect(r)) << r.substr(0, 300);
            EXPECT_TRUE(meet.logged.isEmpty()) << meet.logged.join('|').toStdString();
            continue;
        }
        // The class page as it is now, the red line first; whoever has his
        // id now keeps his entries.
        EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.substr(0, 300);
        EXPECT_EQ(cookieOf(r), token);
        const QString p = bodyOf(r);
        EXPECT_TRUE(p.contains("<tr><td>&nbsp;&nbsp;<font color=\"#FF0000\">" + c.says.toHtmlEscaped() + "</font></td></tr>"))
            << p.left(1500).toStdString();
        EXPECT_EQ(p.contains(">乙</a>"), c.rows.contains("乙11") && !c.says.contains("还没有报名"));
        EXPECT_EQ(entries(7), entriesOfSeven);
        EXPECT_EQ(meet.logged.size(), 1);
        if (meet.logged.size() != 1)
            continue;
        EXPECT_TRUE(meet.logged[0].startsWith(QString("删除请求中的") + c.logged)) << meet.logged[0].toStdString();
        EXPECT_TRUE(meet.logged[0].endsWith("，未删除，来自 127.0.0.1")) << meet.logged[0].toStdString();
        EXPECT_FALSE(meet.logged[0].contains("甲")) << "nothing posted is kept, the log neither";
    }
}

// Two pupils of one name are real: the class page lists 甲 (7) and another
// 甲 (8). 甲 7 went or changed elsewhere since it was shown. The other 甲
// is never spoken of as 甲 7, nor is the teacher asked to tick him in 甲
// 7's place; only one of the name that came after the page is 甲 7 added
// again. A line never says of one name both deleted and not deleted.
TEST(WebDeletes, APupilOfTheSameNameIsNeverTakenForTheOneTicked)
{
    const QString how = "请先在下面的名单中核对；如仍要删除，请在名单中重新勾选后再删除。";
    const auto deleteSeven = [](kz::db::Database &d) {
        d.exec("DELETE FROM DAKZ3 WHERE KZ83 = 2 AND KZ84 = 7");
        d.exec("DELETE FROM DAKZ15 WHERE KZ53 = 2 AND KZ57 = 7");
    };
    const struct {
        const char *what;
        std::function<void(kz::db::Database &)> since;
        std::vector<int> ticked;
        QString says;
        QString jia;  // meet 2's 甲 after: id, sex
    } cases[] = {
        {"甲 7 deleted, 甲 7 ticked", deleteSeven, {7},
         "“甲”此前已在别处被删除；下面男子名单中的“甲”可能是另一名同名的学生。", "81"},
        {"甲 7 deleted, both ticked", deleteSeven, {7, 8},
         "已删除“甲”。勾选的另一名“甲”此前已在别处被删除，不在下面的名单中。", ""},
        {"甲 7 deleted, both ticked, 甲 8 first", deleteSeven, {8, 7},
         "已删除“甲”。勾选的另一名“甲”此前已在别处被删除，不在下面的名单中。", ""},
        {"甲 7 deleted and added again", [&](kz::db::Database &d) {
             deleteSeven(d);
             ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "甲", {1}), 9);
         },
         {7},
         "以下勾选的运动员没有删除：“甲”已被删除后又重新添加，现在列在下面的男子名单中；下面男子名单中另有一名“甲”，"
         "可能是另一名同名的学生。" + how,
         "81,91"},
        {"甲 7 deleted and added again, both ticked", [&](kz::db::Database &d) {
             deleteSeven(d);
             ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "甲", {1}), 9);
         },
         {7, 8},
         "已删除“甲”。以下勾选的运动员没有删除：勾选的另一名“甲”已被删除后又重新添加，现在列在下面的男子名单中。" + how, "91"},
        // The desk corrects a sex by deleting and adding again.
        {"甲 7 deleted and added again as a girl", [&](kz::db::Database &d) {
             deleteSeven(d);
             ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 2, "甲", {2}), 9);
         },
         {7},
         "“甲”此前已在别处被删除；下面男子名单中的“甲”可能是另一名同名的学生；下面女子名单中有一名“甲”，可能是“甲”改为女生后"
         "重新添加的，也可能是另一名同名的学生。",
         "81,92"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ServedMeet meet(kz::test::freshDir(QString("namesake%1").arg(++n)));
        {
            auto d = meet.db();
            ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "甲", {3}), 7);
            ASSERT_EQ(kz::test::addWebAthlete(d, 1, 1, 1, "甲", {1}), 8);
        }
        const std::string token = meet.logIn(1, 1, "3517");
        const QString page = bodyOf(meet.answer(get("/VIEW", token)));
        ASSERT_EQ(page.count(">甲</a>"), 2);
        {
            auto d = meet.db();
            c.since(d);
        }
        std::string form;
        for (const int id : c.ticked)
            form += "manc1=" + tick(id, "甲") + "&";
        const std::string r = meet.answer(post("/DEL1", form + "DEL=1&class=1-1&seen=" + pageSeen(page, 1), token));
        EXPECT_EQ(meet.db()
                      .query("SELECT group_concat(KZ57 || KZ54, ',') FROM (SELECT * FROM DAKZ15 WHERE KZ53 = 2 "
                             "AND KZ51 = '甲' ORDER BY KZ57)")
                      .scalar()
                      .toText(),
                  c.jia);
        const QString p = bodyOf(r);
        EXPECT_TRUE(p.contains("<font color=\"#FF0000\">" + c.says.toHtmlEscaped() + "</font>")) << p.left(1500).toStdString();
    }
}

// Every fact of where a shown pupil stands has its words, for the tick and
// both forms, and each is true of the class page under it: the teacher is
// sent to the list only for a pupil it shows, and where the pupil on his id
// may be another child (his id holds another name) nothing tells her to
// tick or open that pupil, nor not to add him, but on that condition.
TEST(WebWhereabouts, EveryFactHasWordsTrueOfThePageUnderThem)
{
    namespace writer = kz::athletewriter;
    using kz::webserver::Placement;
    ServedMeet meet(kz::test::freshDir("wordsfacts"));
    const writer::Shown shown{{7, 1, 1, 1}, "甲"};
    const struct {
        writer::Standing standing;
        const char *now;  // the name of the row the words name; nullptr: none
        std::vector<Placement> placements;
    } facts[] = {
        {writer::Standing::Gone, nullptr, {Placement::None}},
        {writer::Standing::Again, "甲", {Placement::Listed, Placement::InClass}},
        {writer::Standing::Same, "甲", {Placement::Listed, Placement::InClass}},
        {writer::Standing::Other, "甲", {Placement::Listed, Placement::InClass, Placement::OtherClass}},
        {writer::Standing::Other, "乙", {Placement::Listed, Placement::InClass, Placement::OtherClass}},
        // Changed again while the words were read.
        {writer::Standing::Other, nullptr, {Placement::None}},
        {writer::Standing::Again, nullptr, {Placement::None}},
    };
    // The clauses of a line, each on its own.
    const auto clauses = [](const QString &line) {
        return line.split(QRegularExpression("[。；]"), Qt::SkipEmptyParts);
    };
    const QStringList toTheList = {"请在名单中重新勾选", "请在下面的名单中勾选", "请点名单中运动员的姓名", "请点下面名单中"};
    for (const auto &f : facts)
        for (const Placement placement : f.placements) {
            kz::webserver::Whereabouts w;
            w.standing = f.standing;
            w.placement = placement;
            if (f.now) {
                const int sex = f.standing == writer::Standing::Other && QString(f.now) == "甲" ? 2 : 1;
                const int cls = placement == Placement::OtherClass ? 2 : 1;
                w.now = writer::Shown{{f.standing == writer::Standing::Again ? 9 : 7, 1, cls, sex}, f.now};
                w.hisName = QString(f.now) == "甲";
            }
            const bool mayBeAnother = f.now && !w.hisName;
            const auto tick = kz::webserver::tickWords(*meet.site, w, shown, "“甲”");
            QStringList lines = {tick.line, tick.ending};
            if (tick.retick)
                lines << "请先在下面的名单中核对；如仍要删除，请在名单中重新勾选后再删除。";
            lines << kz::webserver::formWords(*meet.site, w, shown, false)
                  << kz::webserver::formWords(*meet.site, w, shown, true);
            for (const QString &line : lines) {
                SCOPED_TRACE(line.toStdString());
                EXPECT_FALSE(line.contains('{') || line.contains('}'));
                for (const QString &clause : clauses(line)) {
                    const bool conditional = clause.startsWith("如");
                    for (const QString &sent : toTheList) {
                        if (clause.contains(sent)) {
                            EXPECT_TRUE(placement == Placement::Listed && (!mayBeAnother || conditional)) << sent.toStdString();
                        }
                    }
                    if (clause.contains("不要重复添加")) {
                        EXPECT_TRUE(!mayBeAnother || conditional);
                    }
                }
            }
            EXPECT_FALSE(tick.line.isEmpty());
            EXPECT_EQ(tick.gone, f.standing == writer::Standing::Gone || f.standing == writer::Standing::Same);
        }
}

TEST_F(WebForms, DeleteRefusalsChangeNothing)
{
    const std::string token = meet.logIn(1, 1, "3517");
    const struct {
        const char *what;
        std::string bytes;
        const char *expect;  // "400", "login", "redirect"
    } cases[] = {
        {"an empty form", post("/DEL1", "", token), "400"},
        {"an id 0", post("/DEL1", "manc1=1&manc1=0", token), "400"},
        {"letters", post("/DEL1", "manc1=1&manc1=abc", token), "400"},
        {"a number with letters after it", post("/DEL1", "manc1=1&manc1=2x", token), "400"},
        {"an empty value", post("/DEL1", "manc1=1&manc1=&DEL=1", token), "400"},
        {"49 digits", post("/DEL1", "manc1=1&manc1=" + std::string(48, '0') + "2", token), "400"},
        {"past the largest id", post("/DEL1", "manc1=1&manc1=2147483648", token), "400"},
        {"an empty name", post("/DEL1", "manc1=" + tick(1, "张三") + "&manc1=2.", token), "400"},
        {"a name that is no text", post("/DEL1", "manc1=" + tick(1, "张三") + "&manc1=2.%81", token), "400"},
        {"a name of 65 characters", post("/DEL1", "manc1=" + tick(1, "张三") + "&manc1=" + tick(2, QString(65, 'x')), token),
         "400"},
        {"a value of 1,025 bytes", post("/DEL1", "manc1=" + tick(1, "张三") + "&manc1=2." + std::string(1023, 'x'), token),
         "400"},
        {"no ticked athlete", post("/DEL1", "DEL=1", token), "redirect"},
        {"no session", post("/DEL1", "manc1=1"), "login"},
        {"a forged token", post("/DEL1", "manc1=1", "0123456789abcdef0123456789abcdef"), "login"},
        {"a GET", get("/DEL1?manc1=1", token), "login"},
    };
    for (const auto &c : cases) {
        meet.logged.clear();
        const std::string r = meet.answer(c.bytes);
        const std::string e = c.expect;
        if (e == "400") {
            EXPECT_EQ(r.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << c.what;
            EXPECT_TRUE(bodyOf(r).contains("数据错误！")) << c.what;
            EXPECT_EQ(meet.logged.size(), 1) << c.what;
        } else if (e == "login") {
            EXPECT_TRUE(isLoginPage(r)) << c.what;
        } else {
            EXPECT_TRUE(isRedirect(r)) << c.what;
        }
        // Not even the good ids before the bad one went.
        EXPECT_EQ(athletes(), (std::vector<int>{1, 2, 3, 4, 5, 6})) << c.what;
    }
    // From another address the token is no session.
    const std::string other = meet.answer(post("/DEL1", "manc1=1", meet.logIn(1, 1, "3517")), "127.0.0.9");
    EXPECT_TRUE(isLoginPage(other));
    EXPECT_EQ(athletes(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(WebForms, ADeleteThatFailsHalfWayLeavesEveryAthlete)
{
    const std::string token = meet.logIn(1, 1, "3517");
    // The data file refuses the second athlete's row.
    meet.db().exec("CREATE TRIGGER keep2 BEFORE DELETE ON DAKZ15 WHEN OLD.KZ57 = 2 AND OLD.KZ53 = 2 "
                   "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    const std::string r = meet.answer(post("/DEL1", "manc1=" + tick(1, "张三") + "&manc1=" + tick(2, "李四"), token));
    EXPECT_EQ(r.rfind("HTTP/1.1 500", 0), 0u) << r;
    EXPECT_TRUE(bodyOf(r).contains("删除数据出错"));
    ASSERT_EQ(meet.logged.size(), 1);
    EXPECT_TRUE(meet.logged[0].startsWith("删除数据出错"));
    EXPECT_EQ(athletes(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(entriesOf(1), 2) << "the first athlete's entries are back too";
}

TEST_F(WebForms, NothingIsDeletedOnceTheMeetHasARound)
{
    const std::string token = meet.logIn(1, 1, "3517");
    meet.db().exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 2, 3)");
    meet.answer(post("/DEL1", "manc1=" + tick(1, "张三"), token));
    meet.answer(post("/ADDLINGDUI", "TL=abc&LD=1", token));
    EXPECT_EQ(athletes(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(entriesOf(1), 2);
    EXPECT_EQ(account(1, 1, "KZ115").toText(), "");
}

// The leaders' names are decoded whole, never cut at a count of bytes: the
// twenty-five characters the registration window's box takes are stored,
// however many bytes the browser sends for them.
TEST_F(WebForms, LeaderNamesAreDecodedWholeAndTrimmed)
{
    const std::string token = meet.logIn(1, 1, "3517");
    const QString six = "王老师 李老师 赵老师 钱老师 孙老师 周老师 吴";  // 25 characters
    // ... as a browser sends them
    const std::string sixSent = "%CD%F5%C0%CF%CA%A6+%C0%EE%C0%CF%CA%A6+%D5%D4%C0%CF%CA%A6+%C7%AE%C0%CF%CA%A6+"
                                "%CB%EF%C0%CF%CA%A6+%D6%DC%C0%CF%CA%A6+%CE%E2";
    const struct {
        std::string value;  // as the browser sends TL
        QString stored;
    } cases[] = {
        {"%CD%F5%C0%CF%CA%A6+Li", "王老师 Li"},          // CP936 bytes, "+" a blank
        {"++%20a+b%09++", "a b"},                       // trimmed at both ends
        {"%3Cb%3E%26%22", "<b>&\""},                     // stored as typed; pages escape it
        {"100%", "100"},                                 // a "%" cut short is dropped
        {std::string(25, 'y'), QString(25, 'y')},       // the box's 25
        {sixSent, six},                                  // 25 characters, 120 bytes as sent
        {"++++" + sixSent + "%A1%A1", six},               // white space at the ends does not count
        {"%C1%F5%FE%9F", "刘" + QString(QChar(0x4DAE))},  // GBK's row that CP936 lacks
        {"", ""},                                        // clears the names
    };
    for (const auto &c : cases) {
        const std::string r = meet.answer(post("/ADDLINGDUI", "TL=" + c.value + "&LD=1", token));
        EXPECT_TRUE(isRedirect(r)) << c.value;
        EXPECT_EQ(cookieOf(r), token);
        EXPECT_EQ(account(1, 1, "KZ115").toText(), c.stored) << c.value;
    }
    // More than the box takes is refused with a page and a log line, not
    // stored cut; the names before stay.
    ASSERT_TRUE(isRedirect(meet.answer(post("/ADDLINGDUI", "TL=" + sixSent, token))));
    for (const std::string &value : {std::string(26, 'y'), sixSent + "%D6%A3", std::string(60, 'y')}) {
        meet.logged.clear();
        const std::string r = meet.answer(post("/ADDLINGDUI", "TL=" + value + "&LD=1", token));
        EXPECT_EQ(r.rfind("HTTP/1.1 400", 0), 0u) << value;
        EXPECT_TRUE(bodyOf(r).contains("超过25个字符，太长了，无法保存。")) << value;
        EXPECT_EQ(account(1, 1, "KZ115").toText(), six) << value;
        ASSERT_EQ(meet.logged.size(), 1) << value;
        EXPECT_TRUE(meet.logged[0].startsWith("领队姓名未保存：超过25个字符")) << meet.logged[0].toStdString();
    }
    meet.answer(post("/ADDLINGDUI", "TL=&LD=1", token));
    // Only the logged-in class's account; no field reads as empty.
    meet.answer(post("/ADDLINGDUI", "TL=abc", token));
    EXPECT_TRUE(isRedirect(meet.answer(post("/addlingdui", "LD=1", token))));
    EXPECT_EQ(account(1, 1, "KZ115").toText(), "");
    EXPECT_EQ(account(1, 2, "KZ115").toText(), "");
    EXPECT_TRUE(isLoginPage(meet.answer(post("/ADDLINGDUI", "TL=abc"))));
    EXPECT_EQ(account(1, 1, "KZ115").toText(), "");
    // Bytes that are no CP936 text are refused with a page, not stored.
    for (const char *bad : {"a%FFb", "a%zzb"}) {
        const std::string r = meet.answer(post("/ADDLINGDUI", std::string("TL=") + bad, token));
        EXPECT_EQ(r.rfind("HTTP/1.1 400", 0), 0u) << bad;
        EXPECT_TRUE(bodyOf(r).contains("数据错误！")) << bad;
        EXPECT_EQ(account(1, 1, "KZ115").toText(), "") << bad;
    }
}

TEST_F(WebForms, LeaderNamesWithControlCharactersAreRefusedAsAthleteNamesAre)
{
    const std::string teacher = "127.0.0.5";
    const std::string token = meet.logIn(1, 1, "3517", teacher);
    ASSERT_TRUE(isRedirect(meet.answer(post("/ADDLINGDUI", "TL=%CD%F5%C0%CF%CA%A6", token), teacher)));
    const QString control = "文字中的第%1个字符是换行符、制表符之类的控制字符，无法保存。";
    const QString format = "文字中的第%1个字符是零宽空格、文字方向符之类看不见的格式字符，无法保存。";
    const QString ignorable = "文字中的第%1个字符是变体选择符、韩文填充符之类显示不出来的字符，无法保存。";
    const QString privateUse = "文字中的第%1个字符是自造字（私用区字符），别的电脑上显示不出来，无法保存。";
    const struct {
        const char *value;  // as the browser sends TL
        int position;       // of the first refused character, after trimming
        const QString *says = nullptr;  // the message; the control one when none
    } cases[] = {
        {"A%09B", 2},      // a tab inside
        {"%1B%5B31m", 1},  // an escape sequence
        {"A%0DB", 2},      // a carriage return
        {"%01", 1},        // not white space, so not trimmed away
        {"AB%7F", 3},      // DEL
        // What CP936 lacks comes as the browser's numeric reference: a
        // zero-width space after the name, a right-to-left override.
        {"%CD%F5%C0%CF%CA%A6%26%238203%3B", 4, &format},
        {"%26%23x202E%3B%CD%F5", 1, &format},
        // A byte order mark alone is no empty name; a variation selector
        // after it makes a second 王老师; GBK's user-defined AA A1 is a
        // private use character.
        {"%26%2365279%3B", 1, &format},
        {"%CD%F5%C0%CF%CA%A6%26%2365039%3B", 4, &ignorable},
        {"%CD%F5%AA%A1", 2, &privateUse},
    };
    for (const auto &c : cases) {
        meet.logged.clear();
        const std::string r = meet.answer(post("/ADDLINGDUI", std::string("TL=") + c.value + "&LD=1", token), teacher);
        EXPECT_EQ(r.rfind("HTTP/1.1 400", 0), 0u) << c.value;
        const QString text = (c.says ? *c.says : control).arg(c.position);
        EXPECT_TRUE(bodyOf(r).contains(text)) << c.value << "\n" << bodyOf(r).toStdString();
        EXPECT_EQ(account(1, 1, "KZ115").toText(), "王老师") << c.value << ": the names before stay";
        ASSERT_EQ(meet.logged.size(), 1) << c.value;
        EXPECT_TRUE(meet.logged[0].contains("领队") && meet.logged[0].contains("127.0.0.5"))
            << meet.logged[0].toStdString();
    }
}

TEST_F(WebForms, PasswordPageForm)
{
    const std::string token = meet.logIn(1, 1, "3517");
    const std::string r = meet.answer(get("/pass", token));
    ASSERT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(cookieOf(r), token);
    const QString page = bodyOf(r);
    for (const char *piece : {"<form name=\"changeps\" method=\"POST\" action=\"/PASS\">", "请输入原密码：", "请输入新密码：",
                              "请重复新密码：", "name=\"pold\"", "name=\"pnew1\"", "name=\"pnew2\"",
                              "onpropertychange=\"checknum(3)\"",
                              "<input type=\"hidden\" name=\"cps\" value=\"1\"><input type=\"hidden\" name=\"class\" "
                              "value=\"1-1\">",
                              "value=\"提交\" name=\"B1\" onclick=\"return ck1()\"", "value=\"重置\" name=\"B2\"",
                              "value=\"返回\" name=\"B3\"", "function go(t, address)", "只能输入字母和数字！",
                              "<a href=\"/PASS\">修改密码</a>", "实验中学-秋季运动会"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(piece))) << piece;
    EXPECT_FALSE(page.contains("id=\"state\"")) << "no state row";
    EXPECT_TRUE(isLoginPage(meet.answer(get("/PASS"))));
}

TEST_F(WebForms, PasswordChangeOutcomes)
{
    const std::string token = meet.logIn(1, 1, "3517");
    const std::string long50(50, 'a');
    const struct {
        const char *what;
        std::string form;
        const char *row;  // the state row's text
        bool logged;
    } cases[] = {
        {"three characters", "pold=3517&pnew1=abc&pnew2=abc", "密码修改失败！新密码必须大于四位。", false},
        {"nothing", "cps=1", "密码修改失败！新密码必须大于四位。", false},
        {"different new ones", "pold=3517&pnew1=abcd&pnew2=abce", "密码修改失败！两次输入的新密码不一样，请重输！", true},
        {"one new one missing", "pold=3517&pnew1=abcd", "密码修改失败！两次输入的新密码不一样，请重输！", true},
        {"a wrong old one", "pold=3518&pnew1=abcd&pnew2=abcd", "密码修改失败！", false},
        {"an escaped old one (not decoded)", "pold=%33517&pnew1=abcd&pnew2=abcd", "密码修改失败！", false},
        {"a percent escape", "pold=3517&pnew1=ab%2Bcd&pnew2=ab%2Bcd", "密码修改失败！只能输入字母和数字！", false},
        {"a blank", "pold=3517&pnew1=ab+cd&pnew2=ab+cd", "密码修改失败！只能输入字母和数字！", false},
    };
    for (const auto &c : cases) {
        meet.logged.clear();
        const std::string r = meet.answer(post("/PASS", c.form, token));
        // Always a page for the browser, never an empty reply.
        ASSERT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.what;
        EXPECT_TRUE(bodyOf(r).contains(QString("<td id=\"state\">") + c.row + "</td>")) << c.what;
        EXPECT_EQ(meet.logged.size(), c.logged ? 1 : 0) << c.what;
        if (c.logged) {
            EXPECT_TRUE(meet.logged.value(0).startsWith("修改密码时数据错误！")) << c.what;
        }
        EXPECT_EQ(account(1, 1, "KZ116").toText(), "3517") << c.what;
    }
    EXPECT_EQ(cookieOf(meet.answer(get("/VIEW", token))), token) << "the session holds after refusals";
    // Fifty characters are stored whole, more are cut to fifty.
    const std::string r50 = meet.answer(post("/PASS", "pold=3517&pnew1=" + long50 + "&pnew2=" + long50, token));
    EXPECT_TRUE(bodyOf(r50).contains("go(6, \"/VIEW\")"));
    EXPECT_EQ(account(1, 1, "KZ116").toText(), QString::fromStdString(long50));
    const std::string token2 = cookieOf(r50);
    const std::string long60(60, 'b');
    meet.answer(post("/PASS", "pold=" + long50 + "&pnew1=" + long60 + "&pnew2=" + long60, token2));
    EXPECT_EQ(account(1, 1, "KZ116").toText(), QString(50, 'b'));
    EXPECT_FALSE(meet.logIn(1, 1, std::string(50, 'b')).empty());
}

TEST_F(WebForms, AChangedPasswordCountsAtOnceAndEndsTheClassesOtherSessions)
{
    const std::string mine = meet.logIn(1, 1, "3517");
    const std::string otherBrowser = meet.logIn(1, 1, "3517", "127.0.0.5");
    const std::string otherClass = meet.logIn(1, 2, "3517");
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(otherBrowser.empty());

    const std::string r = meet.answer(post("/PASS", "pold=3517&pnew1=Abc4&pnew2=Abc4&cps=1", mine));
    ASSERT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_TRUE(bodyOf(r).contains("<td id=\"state\"><script language=\"javascript\">go(6, \"/VIEW\");</script></td>"));
    EXPECT_EQ(account(1, 1, "KZ116").toText(), "Abc4");
    EXPECT_EQ(account(1, 2, "KZ116").toText(), "3517");

    // This browser goes on under a new token; the old ones of the class are gone.
    const std::string renewed = cookieOf(r);
    EXPECT_TRUE(kz::webserver::SessionTable::looksLikeToken(renewed));
    EXPECT_NE(renewed, mine);
    EXPECT_EQ(cookieOf(meet.answer(get("/VIEW", renewed))), renewed);
    EXPECT_TRUE(isLoginPage(meet.answer(get("/VIEW", mine))));
    EXPECT_TRUE(isLoginPage(meet.answer(get("/VIEW", otherBrowser), "127.0.0.5")));
    EXPECT_EQ(cookieOf(meet.answer(get("/VIEW", otherClass))), otherClass) << "another class keeps its session";

    // New log-ins: the new password at once, the old one no more.
    EXPECT_TRUE(meet.logIn(1, 1, "3517").empty());
    EXPECT_TRUE(meet.logIn(1, 1, "abc4").empty()) << "exact case";
    EXPECT_FALSE(meet.logIn(1, 1, "Abc4").empty());
}

TEST_F(WebForms, PasswordAccountsWithoutAPassword)
{
    // 高一(2)'s password is the empty text: the empty old one matches, as at
    // the log-in.
    const std::string empty = meet.logIn(3, 2, "");
    ASSERT_FALSE(empty.empty());
    EXPECT_TRUE(bodyOf(meet.answer(post("/PASS", "pold=&pnew1=wxyz&pnew2=wxyz", empty))).contains("go(6"));
    EXPECT_EQ(account(3, 2, "KZ116").toText(), "wxyz");
}

TEST_F(WebForms, PasswordDataFileFailureIsAPage)
{
    const std::string token = meet.logIn(1, 1, "3517");
    meet.db().exec("CREATE TRIGGER nochange BEFORE UPDATE ON DAKZ5 BEGIN SELECT RAISE(ABORT, 'no'); END");
    const std::string r = meet.answer(post("/PASS", "pold=3517&pnew1=abcd&pnew2=abcd", token));
    EXPECT_EQ(r.rfind("HTTP/1.1 500", 0), 0u);
    EXPECT_TRUE(bodyOf(r).contains("修改密码时数据库错误！"));
    EXPECT_EQ(account(1, 1, "KZ116").toText(), "3517");
    EXPECT_EQ(cookieOf(meet.answer(get("/VIEW", token))), token) << "nothing changed, the session holds";
}

TEST_F(WebForms, WritesPostedFromAPageOfAnotherSiteAreRefusedAndStoreNothing)
{
    const std::string token = meet.logIn(1, 1, "3517");
    ASSERT_FALSE(token.empty());
    const auto state = [this] { return meet.writableState(); };
    // The request with a field after its request line, as a browser adds it.
    const auto from = [](std::string bytes, const std::string &field) {
        return bytes.insert(bytes.find("\r\n") + 2, field + "\r\n");
    };
    const struct {
        const char *what;
        std::string bytes;
    } writes[] = {
        {"storing an athlete", post("/ADD", "xb=1&T1=%CD%F5&KZ57=0&C1=3&DAKZ3=1", token)},
        {"deleting men", post("/DEL1", "manc1=" + tick(1, "张三") + "&manc1=" + tick(2, "李四"), token)},
        {"deleting women", post("/DEL2", "mmc1=" + tick(4, "赵六"), token)},
        {"the leader names", post("/ADDLINGDUI", "TL=%CD%F5&LD=1", token)},
        {"the password", post("/PASS", "pold=3517&pnew1=abcd&pnew2=abcd", token)},
        {"a log-in", post("/LOGIN", loginForm(1, 2, "3517"))},
        {"a wrong log-in", post("/LOGIN", loginForm(1, 2, "0000"))},
    };
    const QString before = state();
    for (const auto &w : writes) {
        for (const char *field : {"Origin: http://evil.example", "Origin: http://127.0.0.1:8081", "Origin: null",
                                  "Referer: http://evil.example/form.html"}) {
            SCOPED_TRACE(std::string(w.what) + ", " + field);
            meet.logged.clear();
            const std::string r = meet.answer(from(w.bytes, field));
            EXPECT_EQ(r.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << r.substr(0, 200);
            EXPECT_TRUE(bodyOf(r).contains("此表单来自其他网站的网页，已拒绝，未做任何修改。请在本系统的网页上重新提交。"));
            EXPECT_EQ(cookieOf(r), "") << "no session given or ended";
            ASSERT_EQ(meet.logged.size(), 1);
            EXPECT_TRUE(meet.logged[0].startsWith("已拒绝来自其他网站（")) << meet.logged[0].toStdString();
            EXPECT_TRUE(meet.logged[0].contains(QString::fromUtf8(strchr(field, ' ') + 1)));
        }
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(meet.site->loginGuard().size(), 0u) << "a page of another site cannot lock a teacher out";
    EXPECT_EQ(cookieOf(meet.answer(get("/VIEW", token))), token) << "the class's session holds";

    // From the server's own page, or with neither field, the same writes are done.
    const std::string leaders = post("/ADDLINGDUI", "TL=%CD%F5&LD=1", token);
    EXPECT_TRUE(isRedirect(meet.answer(from(leaders, "Origin: http://127.0.0.1"))));
    EXPECT_EQ(account(1, 1, "KZ115").toText(), "王");
    EXPECT_TRUE(isRedirect(meet.answer(from(post("/ADDLINGDUI", "TL=Li&LD=1", token), "Referer: http://127.0.0.1/VIEW"))));
    EXPECT_EQ(account(1, 1, "KZ115").toText(), "Li");
    EXPECT_TRUE(isRedirect(meet.answer(post("/DEL1", "manc1=" + tick(1, "张三"), token))));
    EXPECT_EQ(athletes(), (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST_F(WebForms, WritesWithAnEndedSessionStoreNothingAndSaySo)
{
    // The class's session gives way to newer log-ins of the class from the
    // same address while its teacher fills a form in.
    const std::string ended = meet.logIn(1, 1, "3517");
    ASSERT_FALSE(ended.empty());
    for (std::size_t i = 0; i < kz::webserver::SessionTable::perClassAndAddress; ++i)
        meet.logIn(1, 1, "3517");
    const struct {
        const char *what;
        std::string path;
        std::string body;
    } writes[] = {
        {"storing an athlete", "/ADD", "xb=1&T1=%CD%F5&KZ57=0&C1=3&DAKZ3=1"},
        {"editing an athlete", "/ADD", "xb=1&T1=%CD%F5&KZ57=1&C1=3"},
        {"deleting men", "/DEL1", "manc1=" + tick(1, "张三") + "&manc1=" + tick(2, "李四")},
        {"deleting women", "/DEL2", "mmc1=" + tick(4, "赵六")},
        {"the leader names", "/ADDLINGDUI", "TL=%CD%F5&LD=1"},
        {"the password", "/PASS", "pold=3517&pnew1=abcd&pnew2=abcd"},
    };
    const QString before = meet.writableState();
    for (const auto &w : writes) {
        // Told that nothing was stored; without a cookie, a first visit's
        // plain log-in page.
        const std::string told = meet.answer(post(w.path, w.body, ended));
        EXPECT_TRUE(isLoginPage(told)) << w.what;
        EXPECT_TRUE(bodyOf(told).contains("<font color=\"#FF0000\">登录已失效，刚才提交的内容没有保存，"
                                          "请重新登录后再提交。</font>"))
            << w.what;
        const std::string plain = meet.answer(post(w.path, w.body));
        EXPECT_TRUE(isLoginPage(plain)) << w.what;
        EXPECT_FALSE(bodyOf(plain).contains("#FF0000")) << w.what;
        // The log-in page opened in another tab has ended the browser's
        // session (its cookie "0-0"), and the old cookie form alike.
        for (const char *cookie : {"0-0", "1-1"}) {
            const std::string lapsed = meet.answer(post(w.path, w.body + "&class=1-1", cookie));
            EXPECT_TRUE(isLoginPage(lapsed)) << w.what << ", " << cookie;
            EXPECT_TRUE(bodyOf(lapsed).contains("<font color=\"#FF0000\">登录已失效，刚才提交的内容没有保存，"
                                                "请重新登录后再提交。</font>"))
                << w.what << ", " << cookie;
        }
    }
    EXPECT_EQ(meet.writableState(), before);
    EXPECT_TRUE(meet.logged.isEmpty()) << meet.logged.join('\n').toStdString();
}

TEST_F(WebForms, AFormMadeForAnotherClassThanTheBrowserIsNowLoggedInToStoresNothing)
{
    // A teacher of two classes opens a form of 初一(1) and logs in to 初一(2)
    // in another tab of the browser, which sends 初一(2)'s cookie from then on.
    ASSERT_FALSE(meet.logIn(1, 1, "3517").empty());
    const std::string now = meet.logIn(1, 2, "3517");
    ASSERT_FALSE(now.empty());
    const QString line = "<font color=\"#FF0000\">此浏览器已改为登录初一(2)班，刚才提交的内容没有保存，"
                         "请重新登录后再提交。</font>";
    const struct {
        const char *what;
        std::string path;
        std::string body;  // as 初一(1)'s pages send it, the class field where the page has it
    } writes[] = {
        {"storing an athlete", "/ADD", "xb=1&class=1-1&T1=%CD%F5&KZ57=0&C1=3&DAKZ3=1&B1=%CC%E1%BD%BB"},
        {"editing an athlete", "/ADD", "xb=1&class=1-1&T1=%CD%F5&KZ57=1&C1=3&DAKZ3=1"},
        {"deleting men", "/DEL1", "manc1=" + tick(1, "张三") + "&manc1=" + tick(2, "李四") + "&DEL=1&class=1-1"},
        {"deleting women", "/DEL2", "mmc1=" + tick(4, "赵六") + "&DEL=1&class=1-1"},
        {"the leader names", "/ADDLINGDUI", "TL=%CD%F5&LD=1&class=1-1&B1=%CC%E1%BD%BB"},
        {"the password", "/PASS", "pold=3517&pnew1=abcd&pnew2=abcd&cps=1&class=1-1&B1=%CC%E1%BD%BB"},
    };
    const QString before = meet.writableState();
    for (const auto &w : writes) {
        const std::string r = meet.answer(post(w.path, w.body, now));
        EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << w.what;
        EXPECT_TRUE(bodyOf(r).contains("用户登陆")) << w.what;
        EXPECT_TRUE(bodyOf(r).contains(line)) << w.what;
        EXPECT_TRUE(bodyOf(r).contains("<option value=\"1,1\" selected>")) << w.what << ": the form's class chosen";
        EXPECT_EQ(cookieOf(r), now) << w.what << ": the browser stays logged in to 初一(2)";
    }
    EXPECT_EQ(meet.writableState(), before);
    EXPECT_TRUE(meet.logged.isEmpty()) << meet.logged.join('\n').toStdString();

    // A class field that cannot be read is no class's either.
    for (const char *value : {"", "1", "1-", "-1", "a-1", "1-1x", "1%2D1", "1234567890-1"}) {
        const std::string r = meet.answer(post("/ADDLINGDUI", std::string("TL=Li&LD=1&class=") + value, now));
        EXPECT_TRUE(bodyOf(r).contains(line)) << value;
    }
    EXPECT_EQ(meet.writableState(), before);
    // The field is read by its own name alone.
    EXPECT_TRUE(isRedirect(meet.answer(post("/ADDLINGDUI", "TL=Li&LD=1&subclass=1-1&class=1-2", now))));
    EXPECT_EQ(account(1, 2, "KZ115").toText(), "Li");
    // 初一(2)'s own forms are stored, in 初一(2).
    EXPECT_TRUE(isRedirect(meet.answer(post("/ADDLINGDUI", "class=1-2&TL=%CD%F5&LD=1", now))));
    EXPECT_EQ(account(1, 2, "KZ115").toText(), "王");
    EXPECT_EQ(account(1, 1, "KZ115").toText(), "");
    EXPECT_TRUE(isRedirect(meet.answer(post("/DEL1", "manc1=" + tick(5, "孙七") + "&DEL=1&class=1-2", now))));
    EXPECT_EQ(athletes(), (std::vector<int>{1, 2, 3, 4, 6}));
    EXPECT_EQ(cookieOf(meet.answer(get("/VIEW", now))), now);
}

TEST(WebFormValues, PostedTicks)
{
    using kz::webserver::postedTicks;
    using T = kz::webserver::PostedTick;
    EXPECT_EQ(postedTicks("manc1=3&manc1=5&DEL=1", "manc1"), (std::vector<T>{{3, ""}, {5, ""}}));
    EXPECT_EQ(postedTicks("DEL=1", "manc1"), std::vector<T>{});
    EXPECT_EQ(postedTicks("", "manc1"), std::vector<T>{});
    EXPECT_EQ(postedTicks("manc1=007", "manc1"), (std::vector<T>{{7, ""}}));
    EXPECT_EQ(postedTicks("manc1=2147483647", "manc1"), (std::vector<T>{{2147483647, ""}}));
    // The name after the first dot, decoded as the page's forms send it.
    EXPECT_EQ(postedTicks("manc1=3.%D5%C5%C8%FD&manc1=12.A.B+C", "manc1"),
              (std::vector<T>{{3, "张三"}, {12, "A.B C"}}));
    // A character GBK lacks comes as the numeric reference the browser writes.
    EXPECT_EQ(postedTicks("manc1=4.%26%23134071%3B", "manc1"), (std::vector<T>{{4, "𠮷"}}));
    // Another field ending in the name is none of it.
    EXPECT_EQ(postedTicks("xmanc1=3&manc1=5.a", "manc1"), (std::vector<T>{{5, "a"}}));
    for (const char *bad : {"manc1=0", "manc1=", "manc1=-1", "manc1=1+", "manc1=%31", "manc1=2147483648", "manc1=.a",
                            "manc1=1.", "manc1=1%2Ea", "manc1=0.a"})
        EXPECT_FALSE(postedTicks(bad, "manc1")) << bad;
}

}  // namespace
}  // namespace forms_test
