// Closed registration: once the served meet has a round, every request of a
// logged-in class gets the read-only class page and nothing is stored.
#include "testenv.h"
#include "webcalls.h"

#include <gtest/gtest.h>

namespace closed_test {
namespace {

using namespace kz::test::web;

// The cookie must be the caller's own token: closed registration takes away the right to change
// things, not the session.
bool isClosedPage(const std::string &r, const std::string &token)
{
    const QString page = bodyOf(r);
    return r.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && cookieOf(r) == token &&
           page.contains("运动会报名已截止，您不能再修改报名信息！") && page.contains("document.form1.B4.disabled=true;");
}

class WebClosed : public ::testing::Test {
protected:
    WebClosed() : meet(kz::test::freshDir("webclosed")) {}
    // KZ72 is the meet the round belongs to, and 2 is the served one.
    // ARoundOfAnotherMeetClosesNothing inserts the same row with 1 there.
    void addRound() { meet.db().exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 2, 3)"); }
    QString state() const { return meet.writableState(); }
    ServedMeet meet;
};

TEST_F(WebClosed, EveryRequestOfAClassGetsTheClosedPageAndNothingIsStored)
{
    // Logged in while registration is still open, so the closing has to reach a session that is
    // already running.
    const std::string token = meet.logIn(1, 1, "3517");
    ASSERT_FALSE(token.empty());
    // With this key set, the ADMIN case below would open the entries page if the class session
    // were not looked at first.
    meet.site->setAdminKey("AbcdEfghIjkLm");
    addRound();
    // Taken after addRound(), so the new round itself cannot count as a change.
    const QString before = state();
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"the class page", get("/VIEW", token)},
        {"the men's form", get("/BAOMING1", token)},
        {"an athlete's form", get("/BAOMING1?id=1", token)},
        {"the women's form", get("/BAOMING2", token)},
        {"the password page", get("/PASS", token)},
        {"an administrator page with a class session", get("/ADMIN?B=AbcdEfghIjkLm", token)},
        {"an unknown path", get("/nothing", token)},
        {"storing an athlete", post("/ADD", "xb=1&T1=abc&KZ57=0&C1=1", token)},
        {"deleting men", post("/DEL1", "manc1=" + tick(1, "张三") + "&manc1=" + tick(2, "李四"), token)},
        {"deleting women", post("/DEL2", "mmc1=" + tick(4, "赵六"), token)},
        {"the leader names", post("/ADDLINGDUI", "TL=abc&LD=1", token)},
        {"the password", post("/PASS", "pold=3517&pnew1=abcd&pnew2=abcd", token)},
    };
    // One token serves every case, so a request that ended the session would fail here and in the
    // cases after it. That includes the ADMIN one, which does end a class session while
    // registration is open.
    for (const auto &c : cases)
        EXPECT_TRUE(isClosedPage(meet.answer(c.bytes), token)) << c.what;
    EXPECT_EQ(state(), before);

    // The page: the class's athletes still listed, their links lead back here.
    const QString page = bodyOf(meet.answer(get("/VIEW", token)));
    EXPECT_TRUE(page.contains("<a href=\"/BAOMING1?id=1\">张三</a>"));
    EXPECT_TRUE(page.contains("报名提示：<br>&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"#FF0000\">运动会报名已截止，您不能再修改报名信息！</font>"));
    EXPECT_FALSE(page.contains("还可报"));
    EXPECT_TRUE(page.contains("<td width=\"660\" valign=\"top\">"));
    // B4 is not in this list because isClosedPage() already looks for it.
    for (const char *button : {"document.ldname.B1.disabled=true;", "document.form1.B3.disabled=true;",
                               "document.form1.B5.disabled=true;", "document.form2.B6.disabled=true;",
                               "document.form2.B7.disabled=true;", "document.form2.B8.disabled=true;"})
        EXPECT_TRUE(page.contains(button)) << button;
}

TEST_F(WebClosed, WithoutASessionTheLogInStillWorks)
{
    meet.site->setAdminKey("AbcdEfghIjkLm");
    addRound();
    EXPECT_TRUE(isLoginPage(meet.answer(get("/VIEW"))));
    // Without a session even a write gets the log-in page and not the closed notice.
    EXPECT_TRUE(isLoginPage(meet.answer(post("/DEL1", "manc1=" + tick(1, "张三")))));
    // The operator's pages need no session and still answer.
    EXPECT_TRUE(bodyOf(meet.answer(get("/ADMIN?P=AbcdEfghIjkLm"))).contains("班级密码列表："));
    const std::string token = meet.logIn(1, 2, "3517");
    ASSERT_FALSE(token.empty());
    EXPECT_TRUE(isClosedPage(meet.answer(get("/VIEW", token)), token));
}

TEST_F(WebClosed, RegistrationOpensAgainWhenTheRoundsAreGone)
{
    const std::string token = meet.logIn(1, 1, "3517");
    addRound();
    EXPECT_TRUE(isClosedPage(meet.answer(get("/VIEW", token)), token));
    // There is no restart and no new log-in: rounds are looked up again at the request, so the
    // same token finds registration open.
    meet.db().exec("DELETE FROM DAKZ1");
    const std::string open = meet.answer(get("/VIEW", token));
    EXPECT_FALSE(bodyOf(open).contains("运动会报名已截止"));
    EXPECT_TRUE(bodyOf(open).contains("&nbsp;&nbsp;.请提交领队姓名;<br>"));
    // A redirect is the answer to a delete that was accepted, so writing is open again and not
    // just the page.
    EXPECT_TRUE(isRedirect(meet.answer(post("/DEL1", "manc1=" + tick(1, "张三"), token))));
}

TEST_F(WebClosed, ARoundOfAnotherMeetClosesNothing)
{
    const std::string token = meet.logIn(1, 1, "3517");
    meet.db().exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 1, 3)");
    EXPECT_FALSE(bodyOf(meet.answer(get("/VIEW", token))).contains("运动会报名已截止"));
}

}  // namespace
}  // namespace closed_test
