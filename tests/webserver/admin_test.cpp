// The administrator's pages on raw bytes: the key, the loopback rule, the
// list of all entries and the list of leaders and passwords.
#include "testenv.h"
#include "webcalls.h"
#include "webserver/admin.h"

#include <gtest/gtest.h>

namespace admin_test {
namespace {

using namespace kz::test::web;

// Its capitals matter: a refused case below sends it in lower case, and that must not pass.
const QString kKey = "AbcdEfghIjkLm";

// Each test has its own ServedMeet in a fresh folder, so a key set or a table changed in one test
// never reaches the next.
class WebAdmin : public ::testing::Test {
protected:
    WebAdmin() : meet(kz::test::freshDir("webadmin")) {}

    // rfind(..., 0) == 0 is a starts-with test. The cookie must be "0-0", which stands for no
    // class session, so a page that left the browser logged in would fail here.
    bool isEntriesPage(const std::string &r)
    {
        return r.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && bodyOf(r).contains("<div id=\"txt1\">报名详细列表：") &&
               cookieOf(r) == "0-0";
    }
    bool isPasswordsPage(const std::string &r)
    {
        return r.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && bodyOf(r).contains("班级密码列表：") && cookieOf(r) == "0-0";
    }

    ServedMeet meet;
};

TEST(WebAdminKey, KeyInThePath)
{
    using kz::webserver::isAdminKey;
    // The key is matched as a prefix of what follows "B=" or "P=", case and all, and whatever
    // comes after it is not compared. A prefix match alone would let an empty key open for
    // "Aanything", so the length rule matters too: "Abcd" matches and is still refused, having
    // four characters and not five.
    const struct {
        const char *path;
        const char *key;
        bool opens;
    } cases[] = {
        {"/ADMIN?B=AbcdEfghIjk", "AbcdEfghIjk", true},
        {"/ADMIN?P=AbcdEfghIjk", "AbcdEfghIjk", true},
        {"/ADMIN?B=AbcdEfghIjk&x=1", "AbcdEfghIjk", true},  // more may follow
        {"/ADMIN?B=AbcdEfghIjK", "AbcdEfghIjk", false},     // one letter in the other case
        {"/ADMIN?B=AbcdEfghIj", "AbcdEfghIjk", false},      // the key cut short
        {"/ADMIN?B=", "AbcdEfghIjk", false},                // no key
        {"/ADMIN?B=xAbcdEfghIjk", "AbcdEfghIjk", false},
        {"/ADMIN?B=Abcd", "Abcd", false},                   // a key must be longer than four
        {"/ADMIN?B=", "", false},                           // before the first click
        {"/ADMIN?B=Aanything", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAdminKey(c.path, QString::fromLatin1(c.key)), c.opens) << c.path << " " << c.key;
}

TEST_F(WebAdmin, OnlyTheLatestKeyFromTheLoopbackAddressOpensThePages)
{
    // Before any click: nothing opens, whatever is sent.
    EXPECT_TRUE(isLoginPage(meet.answer(get("/ADMIN?B=Aabcdefghijk"))));
    EXPECT_TRUE(isLoginPage(meet.answer(get("/ADMIN?P=A"))));

    meet.site->setAdminKey(kKey);
    const std::string key = kKey.toStdString();
    EXPECT_TRUE(isEntriesPage(meet.answer(get("/ADMIN?B=" + key))));
    EXPECT_TRUE(isPasswordsPage(meet.answer(get("/ADMIN?P=" + key))));
    EXPECT_TRUE(isPasswordsPage(meet.answer(get("/ADMIN?P=" + key + "zz"))));
    EXPECT_TRUE(isPasswordsPage(meet.answer(get("/ADMIN?P=" + key, {}), "127.1.2.3"))) << "any loopback address";

    // Emptied so that the count after the loop covers the refused requests alone.
    meet.logged.clear();
    const struct {
        const char *what;
        std::string bytes;
        std::string client;
    } refused[] = {
        {"no key", get("/ADMIN?B="), "127.0.0.1"},
        {"a wrong key", get("/ADMIN?P=AbcdEfghIjkLx"), "127.0.0.1"},
        {"the key in another case", get("/ADMIN?P=" + kKey.toLower().toStdString()), "127.0.0.1"},
        {"a lower-case path", get("/admin?P=" + key), "127.0.0.1"},
        {"the entries page from another address", get("/ADMIN?B=" + key), "192.0.2.9"},
        {"the passwords page from another address", get("/ADMIN?P=" + key), "10.1.2.3"},
        {"no address known", get("/ADMIN?P=" + key), ""},
    };
    for (const auto &c : refused)
        EXPECT_TRUE(isLoginPage(meet.answer(c.bytes, c.client))) << c.what;
    // The foreign requests are in the manager window's log.
    ASSERT_EQ(meet.logged.size(), 3) << meet.logged.join('\n').toStdString();
    EXPECT_TRUE(meet.logged[0].contains("192.0.2.9"));
    EXPECT_TRUE(meet.logged[1].contains("10.1.2.3"));

    // A new click: the earlier key opens nothing more.
    meet.site->setAdminKey("ANewKeyOfTwelve");
    EXPECT_TRUE(isLoginPage(meet.answer(get("/ADMIN?P=" + key))));
    EXPECT_TRUE(isPasswordsPage(meet.answer(get("/ADMIN?P=ANewKeyOfTwelve"))));
}

TEST_F(WebAdmin, AnAdministratorPageEndsTheBrowsersClassSession)
{
    meet.site->setAdminKey(kKey);
    const std::string token = meet.logIn(1, 1, "3517");
    // The request carries the class's token along with the right key: the administrator's page is
    // the answer, and the session behind the token ends.
    EXPECT_TRUE(isPasswordsPage(meet.answer(get("/ADMIN?P=" + kKey.toStdString(), token))));
    // The old token is sent again by hand, so the log-in page shows that the session ended in the
    // server and not just in the browser's cookie.
    EXPECT_TRUE(isLoginPage(meet.answer(get("/VIEW", token))));
    // Refused, too.
    const std::string other = meet.logIn(1, 1, "3517");
    EXPECT_TRUE(isLoginPage(meet.answer(get("/ADMIN?P=wrong", other))));
    EXPECT_TRUE(isLoginPage(meet.answer(get("/VIEW", other))));
}

TEST_F(WebAdmin, EntriesPageListsEveryClassWithItsAthletes)
{
    meet.site->setAdminKey(kKey);
    const QString page = bodyOf(meet.answer(get("/ADMIN?B=" + kKey.toStdString())));
    const QString men = "<br>[男子](限报8人,每人限报2项,全能限报3项，每项限报2人，团体比赛除外)\r\n";
    const QString women = "<br>[女子](限报8人,每人限报2项,全能限报3项，每项限报2人，团体比赛除外)\r\n";
    // "(未报满)" marks an athlete below his limit, team events not counted. 张三 has 2 of 2 and no
    // mark; 李四's relay does not count, which leaves 1 of 2; 王五 has a combined event, so his limit
    // is 3 and he has 2. Numbers start again at 1 in each group, and a class without athletes
    // still shows its headings.
    const QString list =
        "<div id=\"txt1\">报名详细列表："
        "<br><br>初一(1)班" + men +
        "<br>1、张三:&nbsp;&nbsp;跳远&nbsp;100米&nbsp;"
        "<br>2、李四:&nbsp;&nbsp;100米&nbsp;4×100米接力&nbsp;(未报满)"
        "<br>3、王五:&nbsp;&nbsp;100米&nbsp;五项全能&nbsp;(未报满)" + women +
        "<br>1、赵六:&nbsp;&nbsp;跳远&nbsp;100米&nbsp;"
        "<br><br>初一(2)班" + men + "<br>1、孙七:&nbsp;&nbsp;100米&nbsp;(未报满)" + women +
        "<br><br>初一(3)班" + men + women +
        "<br><br>初二(1)班" + men + women +
        // 高中 has a men's group only.
        "<br><br>高一(1)班<br>[男子](限报8人,每人限报2项,全能限报3项，每项限报2人，团体比赛除外)\r\n"
        "<br><br>高一(2)班<br>[男子](限报8人,每人限报2项,全能限报3项，每项限报2人，团体比赛除外)\r\n"
        "</div></body>\r\n\r\n</html>";
    EXPECT_TRUE(page.endsWith(list)) << page.toStdString();
    EXPECT_TRUE(page.contains("复制本页内容")) << "the copy link";
    EXPECT_TRUE(page.contains("报名信息已复制，请到Word或者其他地方粘贴；"));
    EXPECT_TRUE(page.contains("window.print()"));
    EXPECT_FALSE(page.contains("旧生")) << "only the served meet";

    // Events in the order of the class page: field before track, the
    // combined event last. A combined event and two individual ones fill an
    // athlete up; names are escaped.
    auto d = meet.db();
    // Competition 3 for athlete 3 of meet 2 adds 跳远 and gives 王五 3 of 3, so his mark must go.
    d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(3, 2, 3)");
    d.exec("UPDATE DAKZ15 SET KZ51 = '<i>&王' WHERE KZ53 = 2 AND KZ57 = 3");
    // The same site answers again without a restart, so both changes must be read from the data
    // file at the request.
    const QString after = bodyOf(meet.answer(get("/ADMIN?B=" + kKey.toStdString())));
    EXPECT_TRUE(after.contains("<br>3、&lt;i&gt;&amp;王:&nbsp;&nbsp;跳远&nbsp;100米&nbsp;五项全能&nbsp;<br>[女子]"))
        << after.toStdString();
}

TEST_F(WebAdmin, PasswordsPageListsEveryAccount)
{
    meet.site->setAdminKey(kKey);
    auto d = meet.db();
    // KZ118 is the meet, KZ120 the grade and KZ119 the class, so this names the leader of 初一(2).
    d.exec("UPDATE DAKZ5 SET KZ115 = '王老师' WHERE KZ118 = 2 AND KZ120 = 1 AND KZ119 = 2");
    d.exec("UPDATE DAKZ5 SET KZ115 = '<b>\"A&B\"</b>', KZ116 = '<pw>' WHERE KZ118 = 2 AND KZ120 = 1 AND KZ119 = 3");
    // Another meet's accounts stay out.
    d.exec("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) VALUES('', '旧', 'old', 1, 1, 1, 1)");
    const QString page = bodyOf(meet.answer(get("/ADMIN?P=" + kKey.toStdString())));
    // The text runs from the heading to the end of the page, so one row too many, such as the
    // older meet's, breaks the match. A Null password and the empty one of 高一(2) print alike.
    const QString list =
        "<div><br>班级密码列表：<br>\r\n"
        ".初一(1)班：领队：&nbsp;&nbsp;&nbsp;&nbsp;密码：3517<br>\r\n"
        ".初一(2)班：领队：王老师&nbsp;&nbsp;&nbsp;&nbsp;密码：3517<br>\r\n"
        ".初一(3)班：领队：&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;&nbsp;&nbsp;&nbsp;&nbsp;密码：&lt;pw&gt;<br>\r\n"
        ".初二(1)班：领队：&nbsp;&nbsp;&nbsp;&nbsp;密码：<br>\r\n"  // a Null password
        ".高一(1)班：领队：&nbsp;&nbsp;&nbsp;&nbsp;密码：3517<br>\r\n"
        ".高一(2)班：领队：&nbsp;&nbsp;&nbsp;&nbsp;密码：<br>\r\n"
        "</div></body></html>";
    EXPECT_TRUE(page.endsWith(list)) << page.toStdString();
    EXPECT_TRUE(page.contains("<title>KZ运动会管理系统Web电子报名</title>"));
}

TEST_F(WebAdmin, DataFileFailuresArePagesAndLogLines)
{
    meet.site->setAdminKey(kKey);
    // Renaming the table makes the query fail with a real database error and loses no row, so it
    // can be undone below.
    meet.db().exec("ALTER TABLE DAKZ5 RENAME TO DAKZ5x");
    const std::string r = meet.answer(get("/ADMIN?P=" + kKey.toStdString()));
    EXPECT_EQ(r.rfind("HTTP/1.1 500", 0), 0u);
    EXPECT_TRUE(bodyOf(r).contains("获得密码时出错！"));
    ASSERT_EQ(meet.logged.size(), 1);
    EXPECT_TRUE(meet.logged[0].startsWith("获得密码时出错！"));
    // Put back before the entries table is taken away, so the second failure comes from DAKZ3
    // alone.
    meet.db().exec("ALTER TABLE DAKZ5x RENAME TO DAKZ5");
    meet.db().exec("ALTER TABLE DAKZ3 RENAME TO DAKZ3x");
    const std::string e = meet.answer(get("/ADMIN?B=" + kKey.toStdString()));
    EXPECT_EQ(e.rfind("HTTP/1.1 500", 0), 0u);
    EXPECT_TRUE(bodyOf(e).contains("查讯学生报名信息时数据库打开出错。"));
}

}  // namespace
}  // namespace admin_test
