// The class page, the athlete form and storing an athlete, on raw requests
// as a connection hands them over; pages read back from CP936 and compared
// with what they must say, scripts included.
#include "eventfixture.h"
#include "platform/text/text.h"
#include "testenv.h"
#include "webfixture.h"
#include "webserver/addathlete.h"
#include "webserver/athleteform.h"
#include "webserver/classpage.h"
#include "webserver/formkeys.h"
#include "webserver/formtext.h"
#include "webserver/site.h"

#include <QRegularExpression>

#include <functional>
#include <set>

#include <gtest/gtest.h>

namespace regpages_test {
namespace {

using kz::webserver::Site;

const std::string local = "127.0.0.1";

std::string get(const std::string &path, const std::string &token)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: session=" + token + "\r\n\r\n";
}

std::string post(const std::string &path, const std::string &body, const std::string &token = {})
{
    std::string r = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    if (!token.empty())
        r += "Cookie: session=" + token + "\r\n";
    return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

QString bodyOf(const std::string &reply)
{
    const auto end = reply.find("\r\n\r\n");
    return end == std::string::npos ? QString()
                                    : kz::text::fromGbk(QByteArray::fromStdString(reply.substr(end + 4)));
}

bool isRedirect(const std::string &reply) { return reply.rfind("HTTP/1.1 301 Moved Permanently\r\n", 0) == 0; }

// Percent-escapes CP936 bytes as a browser posts a form of a CP936 page; a
// character CP936 lacks goes as its numeric reference, as browsers send it.
std::string formEscaped(const QString &text)
{
    const QByteArray bytes = kz::text::toGbkHtml(text);
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '*' || u == '-' ||
            u == '.' || u == '_')
            out += c;
        else if (u == ' ')
            out += '+';
        else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", u);
            out += b;
        }
    }
    return out;
}

std::string athleteForm(int sex, const QString &name, int id, const std::vector<int> &events)
{
    std::string body = "xb=" + std::to_string(sex) + "&T1=" + formEscaped(name) + "&KZ57=" + std::to_string(id);
    for (int e : events)
        body += "&C1=" + std::to_string(e);
    return body + "&DAKZ3=1&B1=%CC%E1%BD%BB";
}

// The key of the athlete form a browser gets for path.
std::string formKeyOf(const std::string &reply)
{
    static const QRegularExpression key("name=\"formkey\" value=\"([0-9a-f]{80})\"");
    return key.match(bodyOf(reply)).captured(1).toStdString();
}

class RegPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = kz::test::makeWebDataFile(kz::test::freshDir("regpages") + "/KZDT.DAT");
        kz::test::addWebEvents(file);
        d = kz::db::Database::open(file);
        restart();
    }
    void restart()
    {
        site = std::make_unique<Site>(file, kz::webserver::ServedMeet{2, "实验中学", "秋季运动会"},
                                      kz::test::webCombined(file), [this](const QString &line) { logged << line; });
    }
    std::string logIn(int grade, int cls)
    {
        const std::string r = site->answer(post("/LOGIN", "D1=" + std::to_string(grade) + "%2C" + std::to_string(cls) +
                                                              "&TP=3517&PS=1"),
                                           local);
        const auto at = r.find("Set-Cookie:session=");
        return r.substr(at + 19, r.find("\r\n", at) - at - 19);
    }
    std::string answer(const std::string &bytes) { return site->answer(bytes, local); }
    // The page, an athlete form's key (new on every form) written as KEY.
    QString page(const std::string &path, int grade = 1, int cls = 1)
    {
        const std::string r = answer(get(path, logIn(grade, cls)));
        EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << path << "\n" << r.substr(0, 300);
        static const QRegularExpression key("name=\"formkey\" value=\"[0-9a-f]{80}\"");
        return bodyOf(r).replace(key, "name=\"formkey\" value=\"KEY\"");
    }
    void athlete(int id, const QString &name, int grade, int cls, int sex, const std::vector<int> &competitions)
    {
        kz::test::addWebAthlete(d, id, name, grade, cls, sex, competitions);
    }
    void setLimits(int perClass, int perAthlete, int perEvent, int combined)
    {
        d.exec("UPDATE DAKZ6 SET KZ106 = ?, KZ102 = ?, KZ97 = ?, KZ138 = ? WHERE KZ99 = 2",
               {perClass, perAthlete, perEvent, combined});
    }
    // (athlete, competition) rows of meet 2, in order.
    std::vector<std::pair<int, int>> entries()
    {
        std::vector<std::pair<int, int>> out;
        for (const auto r : d.query("SELECT KZ84, KZ82 FROM DAKZ3 WHERE KZ83 = 2 ORDER BY KZ84, KZ82"))
            out.push_back({int(r["KZ84"].toInt()), int(r["KZ82"].toInt())});
        return out;
    }
    QString nameOf(int id)
    {
        return d.query("SELECT KZ51 FROM DAKZ15 WHERE KZ53 = 2 AND KZ57 = ?", {id}).scalar().toText();
    }
    int athletes() { return int(d.query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = 2").scalar().toInt()); }
    // Meet 2 with one athlete, 丙 (1, a man of 初一(1) in 铅球), for a case
    // of a table to start from.
    void onlyBing()
    {
        d.exec("DELETE FROM DAKZ3");
        d.exec("DELETE FROM DAKZ15");
        athlete(1, "丙", 1, 1, 1, {3});
    }
    // Meet 2's athletes (id, name, class, sex) and entries, to tell that
    // nothing changed.
    QString meetRows()
    {
        QString out;
        for (const auto r : d.query("SELECT KZ57, KZ51, KZ55, KZ54 FROM DAKZ15 WHERE KZ53 = 2 ORDER BY KZ57"))
            out += QString("%1 %2 %3 %4;").arg(r.at(0).toInt()).arg(r.at(1).toText()).arg(r.at(2).toInt()).arg(r.at(3).toInt());
        for (const auto &[a, c] : entries())
            out += QString("%1:%2,").arg(a).arg(c);
        return out;
    }
    // A form that stores nothing, posted: the class page with says as its
    // red line, and nothing in the log. The page.
    QString refusedPage(const std::string &body, const std::string &token, const QString &says)
    {
        logged.clear();
        const std::string r = answer(post("/ADD", body, token));
        EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.substr(0, 200);
        const QString p = bodyOf(r);
        EXPECT_TRUE(p.contains("<font color=\"#FF0000\">" + says + "</font>")) << p.toStdString();
        EXPECT_TRUE(logged.isEmpty()) << logged.join('|').toStdString();
        return p;
    }
    // An edit as its form sends it: with the key of the athlete's form,
    // opened now (an edit without its key stores nothing).
    std::string withEditKey(const std::string &body, int athlete, const std::string &token, int sex = 1)
    {
        const std::string form = "/BAOMING" + std::to_string(sex) + "?id=" + std::to_string(athlete);
        return body + "&formkey=" + formKeyOf(answer(get(form, token)));
    }
    // The class page's delete of a man of 初一(1) as it stands now.
    std::string deleteForm(int id)
    {
        return "manc1=" + std::to_string(id) + "." + formEscaped(nameOf(id)) + "&DEL=1&class=1-1";
    }

    QString file;
    kz::db::Database d;
    std::unique_ptr<Site> site;
    QStringList logged;
};

const char *const kHead =
    "<html>\r\n<head>\r\n<style>a{TEXT-DECORATION:none}</style>\r\n"
    "<meta http-equiv=\"pragma\" content=\"no-cache\">\r\n"
    "<meta http-equiv=\"Content-Language\" content=\"zh-cn\">\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
    "<title>KZ运动会管理系统Web电子报名</title>\r\n</head>\r\n"
    "<body topmargin=\"0\" bgcolor=\"#008080\" link=\"#0000FF\" vlink=\"#0000FF\" alink=\"#0000FF\">\r\n"
    "<div align=\"center\">\r\n"
    "<table border=\"0\" width=\"760\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"#FFFFFF\">\r\n"
    "<tr><td><br>&nbsp;&nbsp;<font size=\"6\">实验中学-秋季运动会</font></td></tr>\r\n"
    "<tr><td align=\"right\">WEB电子报名系统&nbsp;<a href=\"/VIEW\">班级主页</a>&nbsp;<a href=\"/PASS\">修改密码</a>"
    "&nbsp;<a href=\"/\">退出报名</a>&nbsp;&nbsp;</td></tr>\r\n"
    "<tr><td><hr size=\"2\" color=\"C0C0C0\" width=\"97%\" align=\"right\"></td></tr>\r\n";

QString blockScript(int sex, int limit)
{
    const QString box = sex == 1 ? "manc1" : "mmc1";
    const QString w = sex == 1 ? "男" : "女";
    const QString var = QString("jmzxb%1").arg(sex);
    return "<script language=\"javascript\">\r\n" + QString("var %1=%2;\r\n").arg(var).arg(limit) +
           QString("function ck%1(){\r\n").arg(sex) + "var c=document.getElementsByName(\"" + box + "\");\r\n" +
           "if(c.length==0){alert(\"目前没有" + w + "运动员报名!\");return false;}\r\n" +
           "var n=0;for(var i=0;i<c.length;i++){if(c[i].checked)n++;}\r\n" +
           "if(n==0){alert(\"请勾选需要删除的" + w + "运动员!\");return false;}\r\nreturn true;}\r\n" +
           QString("function ck%1(){\r\n").arg(sex + 2) + "var c=document.getElementsByName(\"" + box + "\");\r\n" +
           "if(c.length>=" + var + "){alert(\"竞赛组限报\"+" + var + "+\"人,不能再添加新的运动员.\");return;}\r\n" +
           QString("window.location.href=\"/BAOMING%1\";}\r\n</script>\r\n").arg(sex);
}

const char *const kTableHead =
    "<div align=\"center\"><table border=\"1\" width=\"100%\" cellspacing=\"1\">\r\n"
    "<tr><td align=\"center\" width=\"33\">选择</td><td align=\"center\" width=\"75\">姓名</td>"
    "<td align=\"center\">参赛项目</td></tr>\r\n";
// Every form of the page carries the class it was made for.
const char *const kClassField = "<input type=\"hidden\" name=\"class\" value=\"1-1\">";
// A list's end: its delete form carries the meet's highest athlete id.
QString blockEnd(int highest)
{
    return QString("</table></div><input type=\"hidden\" name=\"DEL\" value=\"1\"><input type=\"hidden\" name=\"class\" "
                   "value=\"1-1\"><input type=\"hidden\" name=\"seen\" value=\"%1\"></form>\r\n")
        .arg(highest);
}
const char *const kEnd =
    "<table border=\"0\" width=\"760\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"#FFFFFF\">"
    "<tr><td><br><br><br></td></tr></table>\r\n</div>\r\n</body>\r\n</html>\r\n";

TEST_F(RegPages, ClassPageWhole)
{
    athlete(1, "张三", 1, 1, 1, {1, 2});
    athlete(2, "李<四>&\"", 1, 1, 1, {6, 7, 8, 4});
    athlete(3, "王五", 1, 1, 2, {9});
    athlete(4, "别班", 1, 2, 1, {1});
    const QString men = "&nbsp;跳远<br>&nbsp;铅球<br>&nbsp;100米<br>&nbsp;4x100米接力<br>&nbsp;男女混合接力<br>&nbsp;三项全能<br>&nbsp;";
    const QString women = "&nbsp;跳远<br>&nbsp;跳高<br>&nbsp;100米<br>&nbsp;4x100米接力<br>&nbsp;男女混合接力<br>&nbsp;三项全能<br>&nbsp;";
    const QString expected =
        QString(kHead) +
        "<tr><td><form name=\"ldname\" method=\"POST\" action=\"ADDLINGDUI\"><p>&nbsp;初一(1)班 领队："
        "<input type=\"text\" name=\"TL\" size=\"20\" value=\"\"><input type=\"hidden\" name=\"LD\" value=\"1\">" + kClassField +
        "<input type=\"submit\" value=\"提交\" name=\"B1\">(输入后请按提交)</p></form></td></tr>\r\n"
        "</table>\r\n<table border=\"1\" width=\"760\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"#FFFFFF\"><tr>\r\n"
        "<td valign=\"top\">可报项目：<br><br>[男子]:<br>" + men + "<br>[女子]:<br>" + women + "　</td>\r\n"
        "<td width=\"630\" valign=\"top\">\r\n" +
        blockScript(1, 8) +
        "<form method=\"POST\" action=\"/DEL1\" name=\"form1\">男子运动员：（限报8人,每人限报2项,全能限报3项，每项限报2人，团体比赛除外）<br>\r\n"
        "<input type=\"button\" value=\"添加男子运动员\" name=\"B3\" onclick=\"ck3()\">&nbsp;&nbsp;"
        "<input type=\"submit\" value=\"删除所选运动员\" name=\"B4\" onclick=\"return ck1()\">&nbsp;&nbsp;"
        "<input type=\"reset\" value=\"清除选择\" name=\"B5\">\r\n" + kTableHead +
        "<tr><td align=\"center\"><input type=\"checkbox\" name=\"manc1\" value=\"1.张三\"></td>"
        "<td align=\"center\"><a href=\"/BAOMING1?id=1\">张三</a></td><td>跳远&nbsp;100米&nbsp;</td></tr>\r\n"
        "<tr><td align=\"center\"><input type=\"checkbox\" name=\"manc1\" value=\"2.李&lt;四&gt;&amp;&quot;\"></td>"
        "<td align=\"center\"><a href=\"/BAOMING1?id=2\">李&lt;四&gt;&amp;&quot;</a></td>"
        "<td>4x100米接力&nbsp;三项全能&nbsp;<font color=\"#FF0000\">(未报满)</font></td></tr>\r\n" +
        blockEnd(4) + blockScript(2, 8) +
        "<form method=\"POST\" action=\"/DEL2\" name=\"form2\">女子运动员：（限报8人,每人限报2项,全能限报3项，每项限报2人，团体比赛除外）<br>\r\n"
        "<input type=\"button\" value=\"添加女子运动员\" name=\"B6\" onclick=\"ck4()\">&nbsp;&nbsp;"
        "<input type=\"submit\" value=\"删除所选运动员\" name=\"B7\" onclick=\"return ck2()\">&nbsp;&nbsp;"
        "<input type=\"reset\" value=\"清除选择\" name=\"B8\">\r\n" + kTableHead +
        "<tr><td align=\"center\"><input type=\"checkbox\" name=\"mmc1\" value=\"3.王五\"></td>"
        "<td align=\"center\"><a href=\"/BAOMING2?id=3\">王五</a></td>"
        "<td>100米&nbsp;<font color=\"#FF0000\">(未报满)</font></td></tr>\r\n" +
        blockEnd(4) +
        "报名提示：<br>&nbsp;&nbsp;.请提交领队姓名;<br>&nbsp;&nbsp;.还可报6个男生;<br>&nbsp;&nbsp;.还可报7个女生;<br>"
        "</td>\r\n</tr></table>\r\n" + kEnd;
    const QString got = page("/VIEW");
    EXPECT_EQ(got.toStdString(), expected.toStdString());
}

TEST_F(RegPages, ClassPageMarksStatusAndHints)
{
    // Limits: 2 a class, 2 each, 2 an event, 3 with a combined event.
    setLimits(2, 2, 2, 3);
    const QString shortMark = "<font color=\"#FF0000\">(未报满)</font>";
    struct Athlete {
        int id;
        int sex;
        std::vector<int> competitions;
    };
    const struct {
        const char *what;
        std::vector<Athlete> athletes;
        bool leader;
        int marks;  // athletes marked not fully entered
        QStringList hints;
    } cases[] = {
        {"nobody", {}, false, 0, {"&nbsp;&nbsp;.请提交领队姓名;<br>", "&nbsp;&nbsp;.还可报2个男生;<br>", "&nbsp;&nbsp;.还可报2个女生;<br>"}},
        {"an individual and a team event is short", {{1, 1, {1, 4}}}, true, 1,
         {"&nbsp;&nbsp;.还可报1个男生;<br>", "&nbsp;&nbsp;.还可报2个女生;<br>"}},
        {"two individual events are full", {{1, 1, {1, 2}}, {2, 1, {2, 3}}}, true, 0, {"&nbsp;&nbsp;.还可报2个女生;<br>"}},
        {"combined and one individual is short", {{1, 1, {6, 7, 8, 4}}, {2, 1, {6, 7, 8, 1}}}, true, 2,
         {"&nbsp;&nbsp;.还可报2个女生;<br>", "&nbsp;&nbsp;.有部分学生比赛未报满;<br>"}},
        {"combined and two individual events are full", {{1, 1, {6, 7, 8, 1, 2}}}, true, 0,
         {"&nbsp;&nbsp;.还可报1个男生;<br>", "&nbsp;&nbsp;.还可报2个女生;<br>"}},
        {"all done", {{1, 1, {1, 2}}, {2, 1, {1, 3}}, {3, 2, {9, 10}}, {4, 2, {9, 11}}}, true, 0,
         {"&nbsp;&nbsp;.报名已经全部完成;<br>"}},
        {"all done but the leader", {{1, 1, {1, 2}}, {2, 1, {1, 3}}, {3, 2, {9, 10}}, {4, 2, {9, 11}}}, false, 0,
         {"&nbsp;&nbsp;.请提交领队姓名;<br>"}},
        {"past the limit (desktop entries)", {{1, 1, {1}}, {2, 1, {2}}, {3, 1, {3}}}, true, 3,
         {"&nbsp;&nbsp;.还可报2个女生;<br>"}},
    };
    for (const auto &c : cases) {
        d.exec("DELETE FROM DAKZ3");
        d.exec("DELETE FROM DAKZ15");
        d.exec("UPDATE DAKZ5 SET KZ115 = ? WHERE KZ118 = 2 AND KZ120 = 1 AND KZ119 = 1",
               {c.leader ? "张老师" : ""});
        for (const auto &a : c.athletes)
            athlete(a.id, QString("学生%1").arg(a.id), 1, 1, a.sex, a.competitions);
        const QString p = page("/VIEW");
        EXPECT_EQ(p.count(shortMark), c.marks) << c.what;
        const auto at = p.indexOf("报名提示：<br>");
        const QString hints = p.mid(at + 9, p.indexOf("</td>", at) - at - 9);
        EXPECT_EQ(hints, c.hints.join("")) << c.what;
    }
    // The stored leader is in the form.
    EXPECT_TRUE(page("/VIEW").contains("name=\"TL\" size=\"20\" value=\"张老师\">"));
}

TEST_F(RegPages, OpenEventsOnceWhenBothSexesHaveTheSame)
{
    // The women's high jump goes, a women's shot put comes: the lists agree.
    d.exec("DELETE FROM DAKZ16 WHERE KZ9 = 11");
    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(2, 3, 17, 2, 0)");
    const QString p = page("/VIEW");
    EXPECT_TRUE(p.contains("可报项目：<br><br>&nbsp;跳远<br>&nbsp;铅球<br>&nbsp;100米<br>&nbsp;4x100米接力<br>"
                           "&nbsp;男女混合接力<br>&nbsp;三项全能<br>&nbsp;　</td>"));
    EXPECT_FALSE(p.contains("[男子]"));
    // A grade group with a men's group only: the women's list is empty.
    const QString high = page("/VIEW", 3, 1);
    EXPECT_TRUE(high.contains("可报项目：<br><br>[男子]:<br>&nbsp;100米<br>&nbsp;<br>[女子]:<br>&nbsp;　</td>"));
    // ... and the women's block counts with limits 0 ("ERROR" in the log).
    EXPECT_TRUE(high.contains("女子运动员：（限报0人,每人限报0项,每项限报0人，团体比赛除外）<br>"));
    EXPECT_TRUE(logged.contains("ERROR"));
}

TEST_F(RegPages, EachListKeepsItsOwnOrder)
{
    // The open events go by the catalogue's ids, an athlete's events on the
    // class page by the meet's: with 铅球 first in the catalogue they differ.
    d.exec("UPDATE DAKZ8 SET KZ91 = 999 WHERE KZ88 = '铅球'");
    // Athlete 2 is stored first, his 铅球 before his 跳远.
    athlete(2, "李四", 1, 1, 1, {3, 2});
    athlete(1, "张三", 1, 1, 1, {1});
    const QString view = page("/VIEW");
    EXPECT_TRUE(view.contains("[男子]:<br>&nbsp;铅球<br>&nbsp;跳远<br>&nbsp;100米<br>"));
    EXPECT_TRUE(view.contains("[女子]:<br>&nbsp;跳远<br>&nbsp;跳高<br>&nbsp;100米<br>"));
    EXPECT_TRUE(view.contains("李四</a></td><td>跳远&nbsp;铅球&nbsp;</td>"));
    EXPECT_LT(view.indexOf("张三</a>"), view.indexOf("李四</a>")) << "athletes by id";
    // The form lists the open events in the same order; the others' entries
    // go by athlete, each athlete's as stored.
    const QString form = page("/BAOMING1");
    EXPECT_TRUE(form.contains("var bclist=new Array('铅球','跳远','100米',"));
    EXPECT_TRUE(form.contains("var jjszybxm=\";1;;3;;2;;\";"));
}

QString formScript()
{
    return QString(
        "function others(v){return jjszybxm.split(\";\"+v+\";\").length-1;}\r\n"
        "function ck1(){\r\n"
        "var c=document.getElementsByName(\"C1\");\r\n"
        "if(c.length==0){alert(\"目前没有比赛可供报名!\");return false;}\r\n"
        "var t=0,q=0,d=0;\r\n"
        "for(var i=0;i<c.length;i++){if(!c[i].checked)continue;t++;var v=c[i].value;var n=others(v);\r\n"
        "if(Jqnbc.indexOf(\";\"+v+\";\")>=0){if(n+1>jmxxb){alert(bclist[i]+\" 已有\"+n+\"人报名,达到每项限报,你不能再报名该比赛!\");return false;}q++;}\r\n"
        "if(Jdxbc.indexOf(\";\"+v+\";\")>=0){if(n+1>jmxxb){alert(bclist[i]+\" 已有\"+n+\"人报名,达到每项限报,你不能再报名该比赛!\");return false;}d++;}}\r\n"
        "if(t==0){alert(\"请至少选择参加一项比赛!\");return false;}\r\n"
        "if(q>0){if(q+d>jqnxb){alert(\"全能运动员限报\"+jqnxb+\"项!,不能再报其他项目！\");return false;}}\r\n"
        "else if(d>jmrxb){alert(\"运动员每人单项限报\"+jmrxb+\"项,不能再报其他项目！!\");return false;}\r\n"
        "if(trim(document.dd.T1.value)==\"\"){alert(\"请输入运动员姓名!\");document.dd.T1.focus();return false;}\r\n"
        "return true;}\r\n"
        "function ck2(k){\r\n"
        "var c=document.getElementsByName(\"C1\");\r\n"
        "if(!c[k].checked)return;\r\n"
        "var q=0,d=0;\r\n"
        "for(var i=0;i<c.length;i++){if(!c[i].checked)continue;var v=c[i].value;var n=others(v);\r\n"
        "if(Jqnbc.indexOf(\";\"+v+\";\")>=0){if(n+1>jmxxb){alert(bclist[i]+\" 已有\"+n+\"人报名,达到每项限报,你不能再报名该比赛!\");c[k].checked=false;return;}q++;}\r\n"
        "if(Jdxbc.indexOf(\";\"+v+\";\")>=0){if(n+1>jmxxb){alert(bclist[i]+\" 已有\"+n+\"人报名,达到每项限报,你不能再报名该比赛!\");c[k].checked=false;return;}d++;}}\r\n"
        "if(q>0){if(q+d>jqnxb){alert(\"全能运动员限报\"+jqnxb+\"项，不能再报其他项目。\");c[k].checked=false;}}\r\n"
        "else if(d>jmrxb){alert(\"运动员每人单项限报\"+jmrxb+\"项，不能再报其他项目。\");c[k].checked=false;}}\r\n"
        "</script>\r\n");
}

QString box(int id, int index, bool ticked, const QString &label)
{
    return QString("<input type=\"checkbox\" name=\"C1\" value=\"%1\" onclick=\"ck2(%2)\"%3>%4<br>\r\n")
        .arg(id)
        .arg(index)
        .arg(ticked ? " checked" : "")
        .arg(label);
}

QString formPage(int sex, const QString &lists, const QString &limits, const QString &names, const QString &name,
                 int id, const QString &limitsLine, const QString &boxes)
{
    return QString(kHead) +
           QString("<tr><td>&nbsp;&nbsp;初一(1)班——添加%1运动员<br><br></td></tr>\r\n<tr><td>\r\n").arg(sex == 1 ? "男" : "女") +
           "<script language=\"javascript\">\r\n" + lists + limits +
           "function trim(s){return s.replace(/^\\s+|\\s+$/g,\"\");}\r\n" + names + formScript() +
           QString("<form name=\"dd\" method=\"POST\" action=\"/ADD\"><input type=\"hidden\" name=\"xb\" value=\"%1\">").arg(sex) +
           kClassField + "<input type=\"hidden\" name=\"formkey\" value=\"KEY\">\r\n" +
           "<table border=\"1\" width=\"80%\">\r\n<tr><td>运动员姓名</td><td>请选择该运动员参加的比赛项目</td></tr>\r\n"
           "<tr><td valign=\"top\"><input type=\"text\" name=\"T1\" size=\"20\" value=\"" + name +
           QString("\"><br><br><input type=\"hidden\" name=\"KZ57\" value=\"%1\">").arg(id) +
           (id == 0 ? QString() : "<input type=\"hidden\" name=\"oldname\" value=\"" + name + "\">") + limitsLine +
           "</td>\r\n<td valign=\"top\">\r\n" + boxes +
           "<input type=\"hidden\" name=\"DAKZ3\" value=\"1\"></td></tr>\r\n"
           "<tr><td colspan=\"2\"><input type=\"submit\" value=\"提交\" name=\"B1\" onclick=\"return ck1()\">&nbsp;&nbsp;"
           "<input type=\"reset\" value=\"重置\" name=\"B2\">&nbsp;&nbsp;"
           "<input type=\"button\" value=\"返回\" name=\"B3\" onclick=\"window.location.href='/view'\"></td></tr>\r\n"
           "</table></form>\r\n</td></tr></table>\r\n</div>\r\n</body>\r\n</html>\r\n";
}

const char *const kMenNames = "var bclist=new Array('跳远','铅球','100米','4x100米接力','男女混合接力','三项全能','');\r\n";
const char *const kLimits = "var jmrxb=2;\r\nvar jmxxb=2;\r\nvar jqnxb=3;\r\n";
const char *const kLimitsLine = "该运动员单项可报2项，参加全能可报3项，团体赛无限制。";

QString menBoxes(const std::set<int> &ticked)
{
    const struct {
        int id;
        const char *label;
    } events[] = {{2, "跳远"}, {3, "铅球"}, {1, "100米"}, {4, "4x100米接力-团体赛"}, {5, "男女混合接力-团体赛(男女混合)"},
                  {6, "三项全能"}};
    QString out;
    int i = 0;
    for (const auto &e : events) {
        out += box(e.id, i, ticked.count(e.id) > 0, e.label);
        ++i;
    }
    return out;
}

TEST_F(RegPages, AthleteFormWholeToAddAndToEdit)
{
    athlete(1, "张三", 1, 1, 1, {1, 2});
    athlete(2, "李<四>", 1, 1, 1, {1, 6, 7, 8, 4});
    athlete(3, "王五", 1, 1, 2, {9});
    athlete(4, "别班", 1, 2, 1, {1});
    EXPECT_EQ(page("/BAOMING1").toStdString(),
              formPage(1, "var Jqnbc=\";6;\";\r\nvar Jdxbc=\";2;3;1;\";\r\nvar jjszybxm=\";1;;2;;1;;6;;\";\r\n", kLimits,
                       kMenNames, "", 0, kLimitsLine, menBoxes({}))
                  .toStdString());
    // Editing athlete 2: his own entries ticked (the team too, the combined
    // event once), the others' list without him.
    EXPECT_EQ(page("/BAOMING1?id=2").toStdString(),
              formPage(1, "var Jqnbc=\";6;\";\r\nvar Jdxbc=\";2;3;1;\";\r\nvar jjszybxm=\";1;;2;;\";\r\n", kLimits,
                       kMenNames, "李&lt;四&gt;", 2, kLimitsLine, menBoxes({1, 6, 4}))
                  .toStdString());
    EXPECT_TRUE(page("/BAOMING1?ID=1").contains("value=\"张三\"")) << "?ID= as well";
    // The women's form: high jump, and the mixed team from the men's group.
    const QString women = page("/BAOMING2");
    EXPECT_TRUE(women.contains("var bclist=new Array('跳远','跳高','100米','4x100米接力','男女混合接力','三项全能','');\r\n"));
    EXPECT_TRUE(women.contains("var jjszybxm=\";1;;\";")) << "王五's 100米 (event 1)";
    EXPECT_TRUE(women.contains("<input type=\"hidden\" name=\"xb\" value=\"2\">"));
    EXPECT_TRUE(women.contains("初一(1)班——添加女运动员"));
}

TEST_F(RegPages, AthleteFormRedirectsRefusesAndEdgeCases)
{
    setLimits(2, 2, 2, 0);
    athlete(1, "张三", 1, 1, 1, {1});
    athlete(2, "李四", 1, 1, 1, {2});
    athlete(3, "王五", 1, 2, 1, {1});
    athlete(5, "无项", 1, 1, 1, {});
    const std::string token = logIn(1, 1);
    const struct {
        const char *what;
        std::string path;
        const char *expect;  // "page", "redirect", "400"
    } cases[] = {
        {"the class is full", "/BAOMING1", "redirect"},
        {"one of them", "/BAOMING1?id=2", "page"},
        {"a man on the women's form", "/BAOMING2?id=1", "redirect"},
        {"another class's athlete", "/BAOMING1?id=3", "redirect"},
        {"no such athlete", "/BAOMING1?id=99", "redirect"},
        {"the women's form has room", "/BAOMING2", "page"},
        {"a path of 38 characters", "/BAOMING1?id=2&" + std::string(23, 'x'), "page"},
        {"a path of 39 characters", "/BAOMING1?id=2&" + std::string(24, 'x'), "400"},
    };
    for (const auto &c : cases) {
        const std::string r = answer(get(c.path, token));
        const std::string e = c.expect;
        if (e == "page")
            EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.what;
        else if (e == "redirect")
            EXPECT_TRUE(isRedirect(r)) << c.what;
        else
            EXPECT_EQ(r.rfind("HTTP/1.1 400", 0), 0u) << c.what;
    }
    // Without a combined limit the line names the individual one only.
    EXPECT_TRUE(page("/BAOMING1?id=2").contains("<input type=\"hidden\" name=\"KZ57\" value=\"2\"><input type=\"hidden\" "
                                                "name=\"oldname\" value=\"李四\">该运动员单项可报2项，团体赛无限制。</td>"));
    // An athlete without entries shows no name (it comes from his entries);
    // the form is still made for his row.
    EXPECT_TRUE(page("/BAOMING1?id=5").contains("name=\"T1\" size=\"20\" value=\"\">"));
    EXPECT_TRUE(page("/BAOMING1?id=5").contains("<input type=\"hidden\" name=\"oldname\" value=\"无项\">"));
    // No event open: no name array, no boxes; the script says so on sending.
    d.exec("DELETE FROM DAKZ16 WHERE KZ11 = 2 OR KZ9 = 5");
    const QString none = page("/BAOMING2");
    EXPECT_FALSE(none.contains("bclist=new Array"));
    EXPECT_FALSE(none.contains("name=\"C1\""));
    EXPECT_TRUE(none.contains("alert(\"目前没有比赛可供报名!\")"));
}

TEST_F(RegPages, NamesAreEscapedForThePageAndForItsScript)
{
    const QString odd = "接'力\"</script>&한";
    d.exec("UPDATE DAKZ8 SET KZ88 = ? WHERE KZ88 = '4x100米接力'", {odd});
    d.exec("UPDATE DAKZ2 SET KZ43 = ? WHERE KZ43 = '4x100米接力'", {odd});
    athlete(1, "<b>&\"'한ñ", 1, 1, 1, {1});
    const std::string token = logIn(1, 1);
    const std::string bytes = answer(get("/BAOMING1?id=1", token));
    // Unmappable characters go as numeric references in the HTML, as \u in the script.
    EXPECT_NE(bytes.find("value=\"&lt;b&gt;&amp;&quot;&#39;&#54620;&#241;\">"), std::string::npos);
    const QString p = bodyOf(bytes);
    EXPECT_TRUE(p.contains("'接\\x27力\\x22\\x3c/script\\x3e\\x26\\ud55c',")) << p.toStdString();
    EXPECT_TRUE(p.contains("接&#39;力&quot;&lt;/script&gt;&amp;&#54620;-团体赛<br>"));
    EXPECT_EQ(p.count("</script>"), 1);
    const QString view = bodyOf(answer(get("/VIEW", token)));
    EXPECT_TRUE(view.contains(">&lt;b&gt;&amp;&quot;&#39;&#54620;&#241;</a>"));
}

TEST_F(RegPages, AddRefusesBadFormsBeforeStoringAnything)
{
    athlete(1, "张三", 1, 1, 1, {1});
    const std::string token = logIn(1, 1);
    const struct {
        const char *what;
        std::string body;
        const char *text;
    } cases[] = {
        {"an empty body", "", "出错了2"},
        {"xb 0", "xb=0&T1=a&KZ57=0&C1=1", "出错了3"},
        {"xb 3", "xb=3&T1=a&KZ57=0&C1=2", "ERROR12"},
        {"no T1", "xb=1&KZ57=0&C1=1", "出错了4"},
        {"an empty name", "xb=1&T1=+%20+&KZ57=0&C1=1", "出错了5"},
        {"no KZ57", "xb=1&T1=a&C1=1", "出错了6"},
        {"an empty KZ57", "xb=1&T1=a&KZ57=&C1=1", "出错了7"},
        {"no event", "xb=1&T1=a&KZ57=0", "出错了8"},
        {"C1 first without &", "C1=1&xb=1&T1=a&KZ57=0", "出错了8"},
        {"only empty events", "xb=1&T1=a&KZ57=0&C1=&C1=", "出错了11"},
        {"an event of 50 characters", "xb=1&T1=a&KZ57=0&C1=" + std::string(50, '1'), "出错了18"},
        {"an event twice", "xb=1&T1=a&KZ57=0&C1=2&C1=3&C1=2", "数据错误,有重报！"},
        {"no such event", "xb=1&T1=a&KZ57=0&C1=99", "数据错误！"},
        {"three individual events", "xb=1&T1=a&KZ57=0&C1=1&C1=2&C1=3", "超出每人限报"},
        {"combined and three individual", "xb=1&T1=a&KZ57=0&C1=6&C1=1&C1=2&C1=3", "超出全能限报"},
        {"a line break in the name", "xb=1&T1=a%0Ab&KZ57=0&C1=1", ""},
        {"a zero-width space after the name", "xb=1&T1=a%26%238203%3B&KZ57=0&C1=1", "文字中的第2个字符是零宽空格"},
        // A byte order mark as a reference is a character, not nothing.
        {"a byte order mark alone", "xb=1&T1=%26%2365279%3B&KZ57=0&C1=1", "文字中的第1个字符是零宽空格"},
        {"a byte order mark before the name", "xb=1&T1=%26%2365279%3Ba&KZ57=0&C1=1", "文字中的第1个字符是零宽空格"},
        {"张三 and a variation selector", "xb=1&T1=%D5%C5%C8%FD%26%2365039%3B&KZ57=0&C1=1", "文字中的第3个字符是变体选择符"},
        // GBK's user-defined code AA A1, as Chromium sends a private use character.
        {"a private use character", "xb=1&T1=a%AA%A1&KZ57=0&C1=1", "文字中的第2个字符是自造字"},
    };
    for (const auto &c : cases) {
        logged.clear();
        const std::string r = answer(post("/ADD", c.body, token));
        EXPECT_EQ(r.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << c.what << "\n" << r.substr(0, 200);
        EXPECT_TRUE(bodyOf(r).contains(QString("<h1>") + c.text)) << c.what << " " << bodyOf(r).toStdString();
        ASSERT_EQ(logged.size(), 1) << c.what;
        EXPECT_TRUE(logged[0].startsWith(c.text)) << c.what;
    }
    EXPECT_EQ(athletes(), 1);
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 1}}));
    // Without a session the form gets the log-in page and stores nothing.
    EXPECT_TRUE(bodyOf(answer(post("/ADD", "xb=1&T1=a&KZ57=0&C1=1"))).contains("用户登陆"));
    EXPECT_EQ(athletes(), 1);
}

TEST_F(RegPages, AddStoresAthletesAndTheirEntries)
{
    const std::string token = logIn(1, 1);
    // The first athlete of the meet gets id 1; the combined event stores one
    // entry per component of his group; a team event counts nowhere.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", athleteForm(1, "张三", 0, {6, 1, 2, 4}), token))));
    EXPECT_EQ(nameOf(1), "张三");
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 4}, {1, 6}, {1, 7}, {1, 8}}));
    // A woman's mixed-team entry goes to the men's group's competition.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", athleteForm(2, "李娜", 0, {5, 1}), token))));
    EXPECT_EQ(d.query("SELECT KZ54 FROM DAKZ15 WHERE KZ57 = 2").scalar().toInt(), 2);
    EXPECT_EQ(entries().back(), (std::pair<int, int>{2, 9}));
    EXPECT_EQ(entries()[entries().size() - 2], (std::pair<int, int>{2, 5}));

    // Editing: the new name, exactly the new entries.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withEditKey(athleteForm(1, "张三丰", 1, {3}), 1, token), token))));
    EXPECT_EQ(nameOf(1), "张三丰");
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 5}, {2, 9}}));
    // "+" between escapes is a blank, which goes as every blank in a name
    // does; an escaped plus is a plus.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withEditKey("xb=1&T1=%D5%C5+%C8%FD%2B1&KZ57=1&C1=3", 1, token), token))));
    EXPECT_EQ(nameOf(1), "张三+1");

    // An edit naming another class's athlete, or one of the other sex,
    // changes nothing: her own form's key sent on a man's form goes back to
    // the class page; another class's athlete has no form here, and the key
    // of another athlete's form is none of his.
    athlete(7, "别班", 1, 2, 1, {1});
    EXPECT_TRUE(isRedirect(answer(post("/ADD", withEditKey(athleteForm(1, "改", 2, {2}), 2, token, 2), token))));
    EXPECT_EQ(answer(post("/ADD", withEditKey(athleteForm(1, "改", 7, {2}), 1, token), token)).rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(nameOf(7), "别班");
    EXPECT_EQ(nameOf(2), "李娜");
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 5}, {2, 9}, {7, 1}}));
}

TEST_F(RegPages, NamesRoundTripThroughTheForm)
{
    const std::string token = logIn(1, 1);
    for (const QString &name : {QString("<b>&\"'"), QString("한ñ😀张"), QString("a&#65;&#x42;")}) {
        d.exec("DELETE FROM DAKZ3");
        d.exec("DELETE FROM DAKZ15");
        ASSERT_TRUE(isRedirect(answer(post("/ADD", athleteForm(1, name, 0, {1}), token)))) << name.toStdString();
        // Browsers send what CP936 lacks as numeric references: stored as the characters.
        const QString expect = name == "a&#65;&#x42;" ? QString("aAB") : name;
        EXPECT_EQ(nameOf(1), expect);
        // ... and shown back, escaped, in the edit form's field.
        const std::string bytes = answer(get("/BAOMING1?id=1", token));
        EXPECT_NE(bytes.find(kz::webserver::pageBytes("value=\"" + kz::webserver::htmlEscaped(expect) + "\"")),
                  std::string::npos)
            << name.toStdString();
    }
    // What browsers send for characters of GBK that CP936 lacks (its row
    // FE50–FEA0) and a four-byte GB18030 code: stored as typed.
    const struct {
        std::string sent;
        QString name;
    } beyond[] = {
        {"%C1%F5%FE%9F", "刘" + QString(QChar(0x4DAE))},
        {"%FE%55", QString(QChar(0x3473))},
        {"%CD%F5%98%38%F5%37", "王" + QString::fromUcs4(U"\U0002B5AF")},
    };
    for (const auto &c : beyond) {
        d.exec("DELETE FROM DAKZ3");
        d.exec("DELETE FROM DAKZ15");
        ASSERT_TRUE(isRedirect(answer(post("/ADD", "xb=1&T1=" + c.sent + "&KZ57=0&C1=1", token)))) << c.sent;
        EXPECT_EQ(nameOf(1), c.name) << c.sent;
    }
    // The decoder: escapes cut short, bad digits, references of no character.
    using kz::webserver::urlDecode;
    EXPECT_EQ(urlDecode("a%4"), "a");
    EXPECT_EQ(urlDecode("a%"), "a");
    EXPECT_EQ(urlDecode("%4g"), std::string(1, char(0xff))) << "a bad second digit counts 255";
    EXPECT_EQ(urlDecode("%g4"), std::string(1, char(0xf4))) << "a bad first digit sets the upper bits";
    EXPECT_EQ(kz::webserver::formText(urlDecode("%D5%C5%C8")), QString("张")) << "half a character at the end";
    EXPECT_EQ(kz::webserver::formText(urlDecode("%D5%C5%98%38%F5")), QString("张")) << "a four-byte one cut short";
    EXPECT_EQ(kz::webserver::formText("&#65279;"), QString(QChar(0xFEFF)));
    EXPECT_EQ(kz::webserver::formText("&#0;&#55296;&#1114112;x"), QString("&#0;&#55296;&#1114112;x"));
}

// A name loses its blanks as on every other path: white space of every
// kind at its ends, and every blank inside ("Anna Lee" is AnnaLee, as the
// window and the Word form store it). The Han characters of the newest
// extensions, sent as GB18030 four-byte codes or as references, are names.
TEST_F(RegPages, NamesLoseTheirBlanksAndTakeTheNewestHanCharacters)
{
    const std::string token = logIn(1, 1);
    const struct {
        std::string sent;
        QString name;
    } cases[] = {
        {"%A1%A1%D5%C5%A1%A1%C8%FD%A1%A1", "张三"},  // full-width blanks around and inside
        {"Anna+Lee", "AnnaLee"},
        {"%26%23160%3BAnna%26%23160%3BLee%26%238195%3B", "AnnaLee"},  // no-break spaces, an em space
        {"%CD%F5%9A%37%F8%36", "王" + QString::fromUcs4(U"\U00031350")},  // extension H
        {"%D5%C5%26%23191472%3B", "张" + QString::fromUcs4(U"\U0002EBF0")},  // extension I
    };
    for (const auto &c : cases) {
        d.exec("DELETE FROM DAKZ3");
        d.exec("DELETE FROM DAKZ15");
        const std::string r = answer(post("/ADD", "xb=1&T1=" + c.sent + "&KZ57=0&C1=1", token));
        ASSERT_TRUE(isRedirect(r)) << c.sent << "\n" << bodyOf(r).toStdString();
        EXPECT_EQ(nameOf(1), c.name) << c.sent;
    }
}

// The name is decoded whole before the rule and the registration window's
// length: a Uyghur name of ten characters (sixty bytes as posted) and six
// characters of extension H (as references or as four-byte codes) are
// stored whole, never cut at a count of bytes; blanks do not count. One the
// window refuses as too long is refused with the window's message, and
// nothing is stored.
TEST_F(RegPages, TheNameIsDecodedWholeAndHeldToTheWindowsLength)
{
    const std::string token = logIn(1, 1);
    const QString ten = "一二三四五六七八九十";
    const QString uyghur = "阿卜杜热合曼·艾买提";
    const QString sixOfH = QString::fromUcs4(U"\U00031350\U00031351\U00031352\U00031353\U00031354\U00031355");
    const struct {
        const char *what;
        std::string sent;
        QString name;
    } stored[] = {
        {"a Uyghur name of ten characters", formEscaped(uyghur), uyghur},
        {"six of extension H as references", formEscaped(sixOfH), sixOfH},
        {"six of extension H as four-byte codes",
         "%9A%37%F8%36%9A%37%F8%37%9A%37%F8%38%9A%37%F8%39%9A%37%F9%30%9A%37%F9%31", sixOfH},
        {"ten characters among blanks", "+%A1%A1" + formEscaped("一 二 三 四 五 六 七 八 九 十") + "+++", ten},
    };
    for (const auto &c : stored) {
        d.exec("DELETE FROM DAKZ3");
        d.exec("DELETE FROM DAKZ15");
        const std::string r = answer(post("/ADD", "xb=1&T1=" + c.sent + "&KZ57=0&C1=1", token));
        ASSERT_TRUE(isRedirect(r)) << c.what << "\n" << bodyOf(r).toStdString();
        EXPECT_EQ(nameOf(1), c.name) << c.what;
    }
    d.exec("DELETE FROM DAKZ3");
    d.exec("DELETE FROM DAKZ15");
    const struct {
        const char *what;
        QString name;
    } tooLong[] = {
        {"eleven characters", uyghur + "江"},
        {"eleven of extension H and C", sixOfH + sixOfH.left(8) + QString::fromUcs4(U"\U0002B5AF")},
        {"a long name that a cut would have made fit", QString(200, u'张')},
    };
    for (const auto &c : tooLong) {
        logged.clear();
        const std::string r = answer(post("/ADD", athleteForm(1, c.name, 0, {1}), token));
        EXPECT_EQ(r.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << c.what << "\n" << r.substr(0, 200);
        EXPECT_TRUE(bodyOf(r).contains("<h1>姓名太长！")) << c.what << " " << bodyOf(r).toStdString();
        ASSERT_EQ(logged.size(), 1) << c.what;
        EXPECT_TRUE(logged[0].startsWith("姓名太长！")) << c.what;
    }
    EXPECT_EQ(athletes(), 0);
    // An edit is held to the same: the stored name stays.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", athleteForm(1, uyghur, 0, {1}), token))));
    EXPECT_FALSE(isRedirect(answer(post("/ADD", athleteForm(1, uyghur + "江", 1, {1}), token))));
    EXPECT_EQ(nameOf(1), uyghur);
}

TEST_F(RegPages, TheServerHoldsFormsToTheLimitsTheScriptEnforces)
{
    // A forged form past the page's script: the class full, the event full.
    setLimits(2, 2, 1, 3);
    athlete(1, "张三", 1, 1, 1, {1});
    athlete(2, "李四", 1, 1, 1, {6, 7, 8});
    const std::string token = logIn(1, 1);
    const struct {
        const char *what;
        std::string body;
        const char *text;
    } cases[] = {
        {"a third man", athleteForm(1, "王五", 0, {2}), "竞赛组限报2人,不能再添加新的运动员."},
        {"100米 has its one athlete", withEditKey(athleteForm(1, "李四", 2, {6, 1}), 2, token),
         "100米 已有1人报名,达到每项限报,你不能再报名该比赛!"},
        {"the combined event has its one", withEditKey(athleteForm(1, "张三", 1, {6}), 1, token),
         "三项全能 已有1人报名,达到每项限报,你不能再报名该比赛!"},
    };
    for (const auto &c : cases) {
        const std::string r = answer(post("/ADD", c.body, token));
        EXPECT_EQ(r.rfind("HTTP/1.1 400", 0), 0u) << c.what;
        EXPECT_TRUE(bodyOf(r).contains(c.text)) << c.what << " " << bodyOf(r).toStdString();
    }
    EXPECT_EQ(athletes(), 2);
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 6}, {2, 7}, {2, 8}}));
    // His own entry is no other athlete's: 张三 keeps 100米 and adds 跳远.
    EXPECT_TRUE(isRedirect(answer(post("/ADD", withEditKey(athleteForm(1, "张三", 1, {1, 2}), 1, token), token))));
    EXPECT_EQ(entries().size(), 5u);
    // A woman still has room.
    EXPECT_TRUE(isRedirect(answer(post("/ADD", athleteForm(2, "赵六", 0, {1}), token))));
}

TEST_F(RegPages, AnEditThatCanStoreNothingKeepsTheAthlete)
{
    // 高中's group has no components of the combined event.
    athlete(12, "高一生", 3, 1, 1, {16});
    const std::string token = logIn(3, 1);
    EXPECT_TRUE(isRedirect(answer(post("/ADD", withEditKey(athleteForm(1, "新名", 12, {6}), 12, token), token))));
    EXPECT_EQ(nameOf(12), "高一生");
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{12, 16}}));
    // A new athlete with nothing to store is not added either.
    EXPECT_TRUE(isRedirect(answer(post("/ADD", athleteForm(1, "新生", 0, {6}), token))));
    EXPECT_EQ(athletes(), 1);
    // An event without a competition in the group: refused, all or nothing.
    const std::string r = answer(post("/ADD", withEditKey(athleteForm(1, "新名", 12, {1, 2}), 12, token), token));
    EXPECT_TRUE(bodyOf(r).contains("数据库出错，错误号：0001。"));
    EXPECT_EQ(nameOf(12), "高一生");
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{12, 16}}));
}

TEST_F(RegPages, AFailureWhileStoringKeepsEverythingAsItWas)
{
    athlete(3, "张三", 1, 1, 1, {1, 2});
    const std::string token = logIn(1, 1);
    // Entries can no longer be written: the new name, the deletion of his
    // entries and a new athlete's row all go back.
    d.exec("CREATE TRIGGER refuse BEFORE INSERT ON DAKZ3 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    for (const std::string &body : {withEditKey(athleteForm(1, "新名", 3, {3}), 3, token), athleteForm(1, "新人", 0, {3})}) {
        logged.clear();
        const std::string r = answer(post("/ADD", body, token));
        EXPECT_EQ(r.rfind("HTTP/1.1 500", 0), 0u);
        EXPECT_TRUE(bodyOf(r).contains("数据库出错，错误号：0003。写入数据库时出错，报名失败！"));
        ASSERT_EQ(logged.size(), 1);
    }
    const std::string combined = answer(post("/ADD", withEditKey(athleteForm(1, "新名", 3, {6}), 3, token), token));
    EXPECT_TRUE(bodyOf(combined).contains("数据库出错，错误号：0006。"));
    EXPECT_EQ(nameOf(3), "张三");
    EXPECT_EQ(athletes(), 1);
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{3, 1}, {3, 2}}));
}

TEST_F(RegPages, AnAddRoutedWhileOpenStoresNothingOnceARoundIsPlaced)
{
    // The request was routed while registration was open; the desktop
    // placed a round before the store began. The athlete would never be drawn.
    const std::string token = logIn(1, 1);
    d.exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(1, 1, 2, 3)");
    kz::http::Request request;
    request.method = "POST";
    request.target = "/ADD";
    request.version = "HTTP/1.1";
    request.body = athleteForm(1, "张三", 0, {1, 2});
    request.client = local;
    kz::webserver::Call call{*site, request, "/ADD", kz::webserver::ClassId{1, 1}, token};
    const kz::webserver::Reply reply = kz::webserver::addAthleteRoute(call);
    EXPECT_TRUE(isRedirect(reply.bytes)) << reply.bytes;  // back to the class page, which says it is closed
    EXPECT_EQ(athletes(), 0);
    EXPECT_TRUE(entries().empty());
}

TEST_F(RegPages, TheClosedClassPageIsTheClassPageReadOnly)
{
    athlete(1, "张三", 1, 1, 1, {1, 2});
    QStringList log;
    const QString open = kz::webserver::classPageHtml(*site, {1, 1}, false, log);
    const QString closed = kz::webserver::classPageHtml(*site, {1, 1}, true, log);
    EXPECT_TRUE(log.isEmpty());
    const auto tail = [](const QString &page) { return page.mid(page.indexOf("报名提示：")); };
    EXPECT_EQ(tail(closed).toStdString(),
              ("报名提示：<br>&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"#FF0000\">运动会报名已截止，您不能再修改报名信息！</font>"
               "</td>\r\n</tr></table>\r\n<script language=\"javascript\">\r\n"
               "document.ldname.B1.disabled=true;\r\n"
               "document.form1.B3.disabled=true;document.form1.B4.disabled=true;document.form1.B5.disabled=true;\r\n"
               "document.form2.B6.disabled=true;document.form2.B7.disabled=true;document.form2.B8.disabled=true;\r\n"
               "</script>\r\n" + QString(kEnd))
                  .toStdString());
    // Up to the right cell the same page, but for its width.
    const QString head = open.left(open.indexOf("报名提示："));
    QString closedHead = closed.left(closed.indexOf("报名提示："));
    closedHead.replace("<td width=\"660\" valign=\"top\">", "<td width=\"630\" valign=\"top\">");
    EXPECT_EQ(closedHead, head);
}

std::string withKey(const std::string &body, const std::string &key) { return body + "&class=1-1&formkey=" + key; }

const char *const kStoredBefore = "的这份报名表已经保存过，这次重复提交没有再保存。";

TEST_F(RegPages, EachFormIsStoredOnceHoweverOftenItIsPosted)
{
    const std::string token = logIn(1, 1);
    const auto formKey = [&](const std::string &path) {
        const std::string key = formKeyOf(answer(get(path, token)));
        EXPECT_EQ(key.size(), 80u) << path;
        return key;
    };
    // Added, then the same form again (Back and 提交, a resend): stored once,
    // and the class page says so, with the athlete in its list.
    const std::string add = formKey("/BAOMING1");
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "张三", 0, {1, 2}), add), token))));
    for (int again = 0; again < 2; ++again) {
        logged.clear();
        const std::string r = answer(post("/ADD", withKey(athleteForm(1, "张三", 0, {1, 2}), add), token));
        EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.substr(0, 200);
        const QString p = bodyOf(r);
        EXPECT_TRUE(p.contains(QString("<font color=\"#FF0000\">“张三”") + kStoredBefore)) << p.toStdString();
        EXPECT_TRUE(p.contains(">张三</a>"));
        EXPECT_TRUE(logged.isEmpty()) << logged.join('|').toStdString();
    }
    EXPECT_EQ(athletes(), 1);
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}}));

    // Two forms opened apart with one name are two pupils: the name is no rule.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "张三", 0, {3}), formKey("/BAOMING1")), token))));
    EXPECT_EQ(athletes(), 2);
    EXPECT_EQ(nameOf(2), "张三");

    // An edit posted twice unchanged: the second changes nothing.
    const std::string edit = formKey("/BAOMING1?id=1");
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "张三丰", 1, {1}), edit), token))));
    EXPECT_TRUE(bodyOf(answer(post("/ADD", withKey(athleteForm(1, "张三丰", 1, {1}), edit), token)))
                    .contains(QString("“张三丰”") + kStoredBefore + "请在下面的名单中核对；如需修改，请点运动员姓名重新打开。"));
    EXPECT_EQ(nameOf(1), "张三丰");
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}}));
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "张三峰", 1, {2}), formKey("/BAOMING1?id=1")), token))));
    EXPECT_EQ(nameOf(1), "张三峰");

    // A form refused stores nothing and keeps its key: put right, it stores.
    setLimits(8, 2, 1, 3);  // one athlete an event; 张三峰 has 跳远 (2)
    const std::string refused = formKey("/BAOMING1");
    for (const std::string &body : {athleteForm(1, "李四", 0, {1, 2, 3}), athleteForm(1, "李四", 0, {2})})
        EXPECT_EQ(answer(post("/ADD", withKey(body, refused), token)).rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(athletes(), 2);
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "李四", 0, {1}), refused), token))));
    EXPECT_EQ(athletes(), 3);

    // A form without a key (a client of its own) is stored as before.
    setLimits(8, 2, 6, 3);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(isRedirect(answer(post("/ADD", athleteForm(2, "王五", 0, {1}), token))));
    EXPECT_EQ(athletes(), 5);
}

TEST_F(RegPages, AFormSentAgainWithOtherContentStoresNothingAndSaysWhatItStored)
{
    // Back, another pupil typed over the form come back to, 提交: the form
    // stored its pupil already, so this one is not stored, and the page
    // says which pupil the form stored, that the one just sent was not
    // saved, and how to add or change him (who loses: the teacher who
    // types on the page come back to; he opens the form anew, and that
    // form stores).
    athlete(1, "再改00", 1, 1, 1, {2});
    const std::string token = logIn(1, 1);
    const auto formKey = [&](const std::string &path) { return formKeyOf(answer(get(path, token))); };
    const std::string add = formKey("/BAOMING1");
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "后退04", 0, {1}), add), token))));
    const std::string edit = formKey("/BAOMING1?id=1");
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "再改01", 1, {2, 3}), edit), token))));
    const std::vector<std::pair<int, int>> stored{{1, 2}, {1, 3}, {2, 1}};
    const QString addHow = "如要添加新的运动员，请点下面的“添加男子运动员”重新打开报名表；如要修改“后退04”，请点下面名单中的姓名。";
    const QString editHow = "如要再修改，请点下面名单中该运动员的姓名重新打开报名表。";
    const struct {
        const char *what;
        std::string key;
        std::string body;
        QString says;
    } cases[] = {
        {"another pupil on the add form", add, athleteForm(1, "后退04下一个", 0, {1}),
         "这份报名表已经保存过“后退04”，刚才提交的“后退04下一个”没有保存。" + addHow},
        {"other events on the add form", add, athleteForm(1, "后退04", 0, {2}),
         "这份报名表已经保存过“后退04”，刚才提交的改动没有保存。" + addHow},
        {"another name on the edit form", edit, athleteForm(1, "再改02", 1, {2, 3}),
         "这份报名表已经保存过“再改01”，刚才提交的“再改02”没有保存。" + editHow},
        {"other events on the edit form", edit, athleteForm(1, "再改01", 1, {1}),
         "这份报名表已经保存过“再改01”，刚才提交的改动没有保存。" + editHow},
    };
    for (const auto &c : cases) {
        // Sent twice (Back and 提交 once more, a resend): never stored.
        for (int again = 0; again < 2; ++again) {
            logged.clear();
            const std::string r = answer(post("/ADD", withKey(c.body, c.key), token));
            EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.what << "\n" << r.substr(0, 200);
            const QString p = bodyOf(r);
            EXPECT_TRUE(p.contains("<font color=\"#FF0000\">" + c.says + "</font>")) << c.what << "\n" << p.toStdString();
            EXPECT_FALSE(p.contains(kStoredBefore)) << c.what;
            EXPECT_TRUE(p.contains(">后退04</a>") && p.contains(">再改01</a>")) << c.what;
            EXPECT_TRUE(logged.isEmpty()) << c.what;
        }
        EXPECT_EQ(athletes(), 2) << c.what;
        EXPECT_EQ(nameOf(1), "再改01") << c.what;
        EXPECT_EQ(nameOf(2), "后退04") << c.what;
        EXPECT_EQ(entries(), stored) << c.what;
    }
    // The same forms sent again unchanged (the events in another order are
    // the same form) are still told they were stored, and store nothing.
    EXPECT_TRUE(bodyOf(answer(post("/ADD", withKey(athleteForm(1, "再改01", 1, {3, 2}), edit), token)))
                    .contains(QString("“再改01”") + kStoredBefore));
    EXPECT_TRUE(bodyOf(answer(post("/ADD", withKey(athleteForm(1, "后退04", 0, {1}), add), token)))
                    .contains(QString("“后退04”") + kStoredBefore));
    EXPECT_EQ(entries(), stored);

    // Done as the page says, each stores: the pupil on a form opened anew,
    // the change on the athlete's form opened anew.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "后退04下一个", 0, {1}), formKey("/BAOMING1")), token))));
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "再改02", 1, {3}), formKey("/BAOMING1?id=1")), token))));
    EXPECT_EQ(athletes(), 3);
    EXPECT_EQ(nameOf(1), "再改02");
    EXPECT_EQ(nameOf(3), "后退04下一个");
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}, {3, 1}}));
}

TEST_F(RegPages, AKeyNotMadeForTheFormsClassStoresNothing)
{
    const std::string own = logIn(1, 1);
    const std::string other = logIn(1, 2);
    const std::string good = formKeyOf(answer(get("/BAOMING1", own)));
    std::string altered = good;
    altered.back() = altered.back() == '0' ? '1' : '0';
    const struct {
        const char *what;
        std::string key;
    } cases[] = {
        {"another class's form", formKeyOf(answer(get("/BAOMING1", other)))},
        {"a character changed", altered},
        {"cut short", good.substr(0, 63)},
        {"upper case", QString::fromStdString(good).toUpper().toStdString()},
        {"empty", ""},
    };
    for (const auto &c : cases) {
        logged.clear();
        const std::string r = answer(post("/ADD", withKey(athleteForm(1, "张三", 0, {1}), c.key), own));
        EXPECT_EQ(r.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << c.what;
        EXPECT_TRUE(bodyOf(r).contains("这份报名表已失效，刚才提交的内容没有保存。请回到班级主页重新打开报名表后再提交。")) << c.what;
        ASSERT_EQ(logged.size(), 1) << c.what;
        EXPECT_TRUE(logged[0].startsWith("报名表的表单号不对，未保存")) << c.what;
    }
    // A form of the server's run before a restart (its sessions are gone
    // too; logged in again, the old form still stores nothing).
    restart();
    const std::string again = logIn(1, 1);
    EXPECT_EQ(answer(post("/ADD", withKey(athleteForm(1, "张三", 0, {1}), good), again)).rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_EQ(athletes(), 0);
    // The key checked is the form's own field, not one ending in its name.
    const std::string fresh = formKeyOf(answer(get("/BAOMING1", again)));
    EXPECT_TRUE(isRedirect(answer(
        post("/ADD", athleteForm(1, "张三", 0, {1}) + "&xformkey=" + good + "&class=1-1&formkey=" + fresh, again))));
    EXPECT_EQ(athletes(), 1);
}

// An edit form's body as the page sends it: the name it was opened for too.
std::string editForm(const QString &name, int id, const std::vector<int> &events, const QString &openedFor)
{
    return athleteForm(1, name, id, events) + "&oldname=" + formEscaped(openedFor);
}

const QString kAddAgainHow = "如仍要为“%1”报名，请点下面的“添加男子运动员”重新打开报名表。";
const QString kGone = "已被删除，刚才提交的内容没有保存。";
const QString kGoneOrChanged = "已被删除或在别处改动过，刚才提交的内容没有保存，名单中的运动员都没有改动。";
const QString kUnchanged = "刚才提交的内容没有保存，名单中的运动员都没有改动。";
// Where the list shows him (re-sexed, added again) the page sends the
// teacher there, never to add him again.
const QString kCheckFirst = "请先在下面的名单中核对，不要重复添加“%1”；如要修改，请点名单中运动员的姓名重新打开报名表。";
// Where his id holds another name, that pupil may be he renamed or another
// child: what to do is told for each, never as if one were true.
QString ifRenamed(const QString &who, const QString &now)
{
    return QString("如“%2”就是改名后的“%1”，请不要重复添加，如要修改，请点下面名单中“%2”的姓名重新打开报名表；"
                   "如“%1”已被删除而仍要为其报名，请点下面的“添加男子运动员”重新打开报名表。")
        .arg(who, now);
}
QString idNow(const QString &who, const QString &now)
{
    return QString("“%1”可能已在别处改名为“%2”，也可能已被删除、“%2”是后来添加的；“%2”现在列在下面的男子名单中。").arg(who, now);
}
// A girl of his name added after the form: she may be he.
const QString kGirlMaybeHim = "下面女子名单中有一名“甲”，可能是“甲”改为女生后重新添加的，也可能是另一名同名的学生。";

// Teacher 1 has 甲's edit form open; meanwhile 甲 is deleted (and a new
// pupil takes his id: the meet's highest plus one), or changed at the
// desk. His form then changes nobody, and the page says what became of 甲
// and how to go on. Another change of 甲's events alone leaves 甲 the
// athlete the form was opened for: the edit stores.
TEST_F(RegPages, AnEditFormChangesOnlyTheAthleteItWasOpenedFor)
{
    const std::string token = logIn(1, 1);
    const auto formKey = [&](const std::string &path) { return formKeyOf(answer(get(path, token))); };
    const struct {
        const char *what;
        std::function<void()> meanwhile;
        QString says;  // "" when the edit is stored
    } cases[] = {
        {"甲 deleted", [&] { answer(post("/DEL1", deleteForm(2), token)); },
         "打开这份报名表以后，“甲”" + kGone + kAddAgainHow.arg("甲")},
        {"甲 deleted and 乙 added, who gets his id",
         [&] {
             answer(post("/DEL1", deleteForm(2), token));
             ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "乙", 0, {3}), formKey("/BAOMING1")), token))));
             ASSERT_EQ(nameOf(2), "乙");
         },
         "打开这份报名表以后，“甲”" + kGoneOrChanged + idNow("甲", "乙") + ifRenamed("甲", "乙")},
        {"甲 deleted and 乙 added at the desk without entries, who gets his id",
         [&] {
             d.exec("DELETE FROM DAKZ3 WHERE KZ84 = 2");
             d.exec("UPDATE DAKZ15 SET KZ51 = '乙' WHERE KZ57 = 2");
         },
         "打开这份报名表以后，“甲”" + kGoneOrChanged +
             "“甲”可能已在别处改名为“乙”，也可能已被删除、“乙”是后来添加的；“乙”现在是本班的男运动员，但还没有报名任何比赛，"
             "不在下面的男子名单中（如需为其报名，请与运动会管理老师联系）。"
             "如“乙”就是改名后的“甲”，请不要重复添加；如“甲”已被删除而仍要为其报名，请点下面的“添加男子运动员”重新打开报名表。"},
        {"甲 renamed at the desk", [&] { d.exec("UPDATE DAKZ15 SET KZ51 = '甲二' WHERE KZ57 = 2"); },
         "打开这份报名表以后，“甲”" + kGoneOrChanged + idNow("甲", "甲二") + ifRenamed("甲", "甲二")},
        {"甲 made a girl at the desk", [&] { d.exec("UPDATE DAKZ15 SET KZ54 = 2 WHERE KZ57 = 2"); },
         "打开这份报名表以后，“甲”" + kGoneOrChanged + "“甲”已在别处改为女生，现在列在下面的女子名单中。" +
             kCheckFirst.arg("甲")},
        {"甲 moved to 初一(2) at the desk", [&] { d.exec("UPDATE DAKZ15 SET KZ55 = 2 WHERE KZ57 = 2"); },
         "打开这份报名表以后，“甲”" + kGoneOrChanged + "“甲”已在别处改到初一(2)班，不在本班的名单中。" +
             "请不要重复添加“甲”。"},
        {"甲 deleted and a girl of 初一(2) added, who gets his id",
         [&] {
             d.exec("DELETE FROM DAKZ3 WHERE KZ84 = 2");
             d.exec("UPDATE DAKZ15 SET KZ51 = '别班女', KZ54 = 2, KZ55 = 2 WHERE KZ57 = 2");
         },
         "打开这份报名表以后，“甲”" + kGoneOrChanged + "“甲”现在不在本班的名单中。" +
             "如“甲”已被删除而仍要为其报名，请点下面的“添加男子运动员”重新打开报名表。"},
        {"甲's events changed on another form",
         [&] { ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(editForm("甲", 2, {3}, "甲"), formKey("/BAOMING1?id=2")), token)))); },
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        onlyBing();
        athlete(2, "甲", 1, 1, 1, {1});
        const std::string edit = formKey("/BAOMING1?id=2");
        c.meanwhile();
        const QString before = meetRows();
        const std::string body = withKey(editForm("甲改", 2, {2}, "甲"), edit);
        if (c.says.isEmpty()) {
            ASSERT_TRUE(isRedirect(answer(post("/ADD", body, token))));
            EXPECT_EQ(nameOf(2), "甲改");
            EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 2}}));
            continue;
        }
        // Sent again (Back and 提交): the same answer, nothing stored.
        for (int again = 0; again < 2; ++again) {
            const QString p = refusedPage(body, token, c.says);
            EXPECT_TRUE(p.contains(">丙</a>"));
            EXPECT_FALSE(p.contains(kStoredBefore));
            EXPECT_EQ(meetRows(), before);
        }
    }

    // Done as the page says, it stores: 甲 added anew on the add form; 乙
    // changed on his own form.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "甲改", 0, {2}), formKey("/BAOMING1")), token))));
    EXPECT_EQ(nameOf(3), "甲改");
    d.exec("UPDATE DAKZ15 SET KZ51 = '乙', KZ55 = 1 WHERE KZ57 = 2");
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(editForm("乙改", 2, {1}, "乙"), formKey("/BAOMING1?id=2")), token))));
    EXPECT_EQ(nameOf(2), "乙改");

    // Without the name it was opened for (a client of its own) the page
    // says the same of "the athlete"; a form's key posted for another
    // athlete than its own is no key of that form.
    const std::string lost = formKey("/BAOMING1?id=2");
    answer(post("/DEL1", deleteForm(2), token));
    EXPECT_TRUE(bodyOf(answer(post("/ADD", withKey(athleteForm(1, "乙改", 2, {1}), lost), token)))
                    .contains("打开这份报名表以后，该运动员" + kGone + "如仍要为该运动员报名"));
    const std::string r = answer(post("/ADD", withKey(editForm("丙改", 1, {1}, "丙"), lost), token));
    EXPECT_EQ(r.rfind("HTTP/1.1 400", 0), 0u);
    EXPECT_TRUE(bodyOf(r).contains("这份报名表已失效"));
    EXPECT_EQ(nameOf(1), "丙");
}

// A form whose athlete was deleted after it stored him, sent again: an add
// form stores him anew, once, while his id is nobody's (Back to the form
// and 提交 asks for him); with his id another pupil's (one added since), or
// an edit form, nothing is stored and the page says so and how to go on.
TEST_F(RegPages, AFormSentAgainAfterItsAthleteWasDeletedIsNeverToldHeIsThere)
{
    const std::string token = logIn(1, 1);
    const auto formKey = [&](const std::string &path) { return formKeyOf(answer(get(path, token))); };
    const struct {
        const char *what;
        bool edit;
        bool taken;       // 乙 added after the delete, with the athlete's id
        std::string again;  // the form as sent again
        QString says;     // the page's line; "" when the pupil is stored anew, as storedAs
        QString storedAs = {};
    } cases[] = {
        {"an add form", false, false, athleteForm(1, "删后01", 0, {1}), "", "删后01"},
        {"an add form, another pupil typed over it", false, false, athleteForm(1, "删后02", 0, {1}), "", "删后02"},
        {"an add form, his id taken", false, true, athleteForm(1, "删后01", 0, {1}),
         "这份报名表保存过的“删后01”后来" + kGoneOrChanged + idNow("删后01", "乙") + ifRenamed("删后01", "乙")},
        {"an edit form", true, false, editForm("编删01改", 2, {2}, "编删01"),
         "这份报名表保存过的“编删01改”后来" + kGone + kAddAgainHow.arg("编删01改")},
        {"an edit form, his id taken", true, true, editForm("编删01改", 2, {2}, "编删01"),
         "这份报名表保存过的“编删01改”后来" + kGoneOrChanged + idNow("编删01改", "乙") + ifRenamed("编删01改", "乙")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        onlyBing();
        std::string key;
        if (c.edit) {
            athlete(2, "编删01", 1, 1, 1, {1});
            key = formKey("/BAOMING1?id=2");
            ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(editForm("编删01改", 2, {2}, "编删01"), key), token))));
        } else {
            key = formKey("/BAOMING1");
            ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "删后01", 0, {1}), key), token))));
        }
        ASSERT_EQ(athletes(), 2);
        ASSERT_TRUE(isRedirect(answer(post("/DEL1", deleteForm(2), token))));
        ASSERT_EQ(athletes(), 1);
        if (c.taken) {
            ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "乙", 0, {3}), formKey("/BAOMING1")), token))));
            ASSERT_EQ(nameOf(2), "乙");
        }
        const auto stored = entries();
        const int count = athletes();
        if (c.says.isEmpty()) {
            // Stored anew, and once: sent once more, the form was stored.
            ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(c.again, key), token))));
            EXPECT_EQ(athletes(), 2);
            EXPECT_EQ(nameOf(2), c.storedAs);
            EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}}));
            EXPECT_TRUE(bodyOf(answer(post("/ADD", withKey(c.again, key), token))).contains("“" + c.storedAs + "”" + kStoredBefore));
            EXPECT_EQ(athletes(), 2);
            continue;
        }
        for (int again = 0; again < 2; ++again) {
            logged.clear();
            const std::string r = answer(post("/ADD", withKey(c.again, key), token));
            EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.substr(0, 200);
            const QString p = bodyOf(r);
            EXPECT_TRUE(p.contains("<font color=\"#FF0000\">" + c.says + "</font>")) << p.toStdString();
            EXPECT_FALSE(p.contains("已经保存过"));
            EXPECT_EQ(athletes(), count);
            EXPECT_EQ(entries(), stored);
            EXPECT_TRUE(logged.isEmpty()) << logged.join('|').toStdString();
        }
        if (c.taken) {
            EXPECT_EQ(nameOf(2), "乙");
        }
    }
}

// 甲 is not the newest pupil (丁 came after him): deleted and added again
// under his own name in his class, he gets a new id and his old one is
// nobody's. A form of the old 甲 then never stores (a second 甲 would take
// two of the class's and his events' places), and its words send the
// teacher to the list where 甲 stands, never to add him again. Where no
// row of his name stands in his class and sex, the rule of before holds:
// an edit form offers the add form, an add form sent again stores him anew.
TEST_F(RegPages, AFormOfAPupilDeletedAndAddedAgainSendsTheTeacherToTheList)
{
    const std::string token = logIn(1, 1);
    const auto formKey = [&](const std::string &path) { return formKeyOf(answer(get(path, token))); };
    const auto addedAgain = [](const QString &who, bool stored) {
        return (stored ? "这份报名表保存过的“" + who + "”" : "打开这份报名表以后，“" + who + "”") +
               "已被删除后又重新添加，现在列在下面的男子名单中，刚才提交的内容没有保存，名单中的运动员都没有改动。" +
               kCheckFirst.arg(who);
    };
    enum class Form { Edit, Add, Edited };  // an edit form open; an add form, an edit form that stored 甲
    const struct {
        const char *what;
        Form form;
        int sex;             // of the 甲 added since (0: none is)
        int cls;             // his class
        std::string again;   // the form as sent
        QString says;        // the page's red line; "" when stored anew
    } cases[] = {
        {"an edit form", Form::Edit, 1, 1, editForm("甲改", 2, {2}, "甲"), addedAgain("甲", false)},
        // The name it was opened for is known by the key's print of his row.
        {"an edit form without the name it was opened for", Form::Edit, 1, 1,
         athleteForm(1, "甲改", 2, {2}), addedAgain("甲", false)},
        {"an edit form with a name that does not print as his row", Form::Edit, 1, 1,
         editForm("甲改", 2, {2}, "丁"), addedAgain("甲", false)},
        {"an add form sent again", Form::Add, 1, 1, athleteForm(1, "甲", 0, {1}), addedAgain("甲", true)},
        {"an add form sent again, another pupil typed over it", Form::Add, 1, 1, athleteForm(1, "戊", 0, {1}),
         addedAgain("甲", true)},
        {"an edit form sent again", Form::Edited, 1, 1, editForm("甲", 2, {2}, "甲"), addedAgain("甲", true)},
        // No row of his name in his class and sex: as before.
        {"an edit form, 甲 not added again", Form::Edit, 0, 1, editForm("甲改", 2, {2}, "甲"),
         "打开这份报名表以后，“甲”" + kGone + kAddAgainHow.arg("甲")},
        // A girl of his name added since: she may be he (the desk corrects
        // a sex so); named, and nothing stored without a new form.
        {"an edit form, a girl 甲 added", Form::Edit, 2, 1, editForm("甲改", 2, {2}, "甲"),
         "打开这份报名表以后，“甲”已被删除，" + kUnchanged + kGirlMaybeHim + kAddAgainHow.arg("甲")},
        {"an add form sent again, a girl 甲 added", Form::Add, 2, 1, athleteForm(1, "甲", 0, {1}),
         "这份报名表保存过的“甲”后来已被删除，" + kUnchanged + kGirlMaybeHim + kAddAgainHow.arg("甲")},
        {"an edit form, 甲 added in 初一(2)", Form::Edit, 1, 2, athleteForm(1, "甲改", 2, {2}),
         "打开这份报名表以后，该运动员" + kGone + "如仍要为该运动员报名，请点下面的“添加男子运动员”重新打开报名表。"},
        {"an add form sent again, 甲 not added again", Form::Add, 0, 1, athleteForm(1, "甲", 0, {1}), ""},
        {"an add form sent again, 甲 added in 初一(2)", Form::Add, 1, 2, athleteForm(1, "甲", 0, {1}), ""},
        {"an edit form sent again, a girl 甲 added", Form::Edited, 2, 1, editForm("甲", 2, {2}, "甲"),
         "这份报名表保存过的“甲”后来已被删除，" + kUnchanged + kGirlMaybeHim + kAddAgainHow.arg("甲")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        onlyBing();
        std::string key;
        if (c.form == Form::Add) {
            key = formKey("/BAOMING1");
            ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "甲", 0, {1}), key), token))));
        } else {
            athlete(2, "甲", 1, 1, 1, {1});
            key = formKey("/BAOMING1?id=2");
            if (c.form == Form::Edited) {
                ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(c.again, key), token))));
            }
        }
        ASSERT_EQ(nameOf(2), "甲");
        athlete(3, "丁", 1, 1, 1, {2});
        ASSERT_TRUE(isRedirect(answer(post("/DEL1", deleteForm(2), token))));
        if (c.sex != 0)
            athlete(4, "甲", 1, c.cls, c.sex, {c.sex == 1 ? 1 : 9});
        const QString before = meetRows();
        if (c.says.isEmpty()) {
            // Stored anew, once.
            ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(c.again, key), token))));
            EXPECT_EQ(nameOf(5 - (c.sex == 0)), "甲");
            EXPECT_EQ(athletes(), 4 - (c.sex == 0));
            EXPECT_TRUE(bodyOf(answer(post("/ADD", withKey(c.again, key), token))).contains(QString("“甲”") + kStoredBefore));
            EXPECT_EQ(athletes(), 4 - (c.sex == 0));
            continue;
        }
        // Sent again (Back and 提交): the same answer, nothing stored.
        for (int again = 0; again < 2; ++again) {
            const QString p = refusedPage(withKey(c.again, key), token, c.says);
            EXPECT_FALSE(p.contains("已经保存过"));
            EXPECT_EQ(p.count(">甲</a>"), c.sex != 0 && c.cls == 1 ? 1 : 0);
            EXPECT_EQ(meetRows(), before);
        }
    }
}

// The class page lists only pupils with an entry: 甲 deleted and added
// again at the desk without any is said not to be in the list (the teacher
// cannot open him there), on his edit form and on a class page kept from
// before that ticks him; still nothing is stored, nobody deleted.
TEST_F(RegPages, APupilAddedAgainWithoutEntriesIsSaidNotToBeInTheList)
{
    const std::string token = logIn(1, 1);
    athlete(2, "甲", 1, 1, 1, {1});
    const std::string key = formKeyOf(answer(get("/BAOMING1?id=2", token)));
    const std::string stalePage = "manc1=2." + formEscaped("甲") + "&DEL=1&class=1-1&seen=2";
    athlete(3, "丁", 1, 1, 1, {2});
    ASSERT_TRUE(isRedirect(answer(post("/DEL1", deleteForm(2), token))));
    athlete(4, "甲", 1, 1, 1, {});
    const QString notListed = "已被删除后又重新添加，现在是本班的男运动员，但还没有报名任何比赛，不在下面的男子名单中"
                              "（如需为其报名，请与运动会管理老师联系）";
    const QString before = meetRows();
    const QString p = refusedPage(withKey(editForm("甲改", 2, {2}, "甲"), key), token,
                                  "打开这份报名表以后，“甲”" + notListed +
                                      "，刚才提交的内容没有保存，名单中的运动员都没有改动。请不要重复添加“甲”。");
    EXPECT_FALSE(p.contains(">甲</a>"));
    EXPECT_EQ(meetRows(), before);
    const QString deleted = bodyOf(answer(post("/DEL1", stalePage, token)));
    EXPECT_TRUE(deleted.contains("以下勾选的运动员没有删除：“甲”" + notListed + "。")) << deleted.toStdString();
    EXPECT_EQ(meetRows(), before);
}

// Two pupils of one name are real: 甲 (2) and another 甲 (3) stood in the
// class before the form was opened or stored. A form of one of them, sent
// after he alone was deleted, never takes the other for him: an edit form
// names the other as possibly another child, never as he; an add form sent
// again stores its pupil anew, as where no one of his name stands. Only a
// 甲 that came after the form is he, added again.
TEST_F(RegPages, APupilOfTheSameNameWhoStoodBeforeIsNeverTakenForTheFormsOwn)
{
    const std::string token = logIn(1, 1);
    const auto formKey = [&](const std::string &path) { return formKeyOf(answer(get(path, token))); };
    const QString other = "下面男子名单中的“甲”可能是另一名同名的学生。";

    // An edit form of 甲 2; 甲 2 deleted elsewhere.
    onlyBing();
    athlete(2, "甲", 1, 1, 1, {1});
    athlete(3, "甲", 1, 1, 1, {2});
    std::string key = formKey("/BAOMING1?id=2");
    ASSERT_TRUE(isRedirect(answer(post("/DEL1", deleteForm(2), token))));
    QString before = meetRows();
    QString p = refusedPage(withKey(editForm("甲改", 2, {1}, "甲"), key), token,
                            "打开这份报名表以后，“甲”已被删除，" + kUnchanged + other + kAddAgainHow.arg("甲"));
    EXPECT_EQ(meetRows(), before);
    EXPECT_EQ(p.count(">甲</a>"), 1);

    // The same, 甲 2 added again since (a new id above what the form saw).
    athlete(4, "甲", 1, 1, 1, {1});
    before = meetRows();
    refusedPage(withKey(editForm("甲改", 2, {1}, "甲"), key), token,
                "打开这份报名表以后，“甲”已被删除后又重新添加，现在列在下面的男子名单中，" + kUnchanged +
                    "下面男子名单中另有一名“甲”，可能是另一名同名的学生。" + kCheckFirst.arg("甲"));
    EXPECT_EQ(meetRows(), before);

    // An add form stored 甲 3 beside 甲 2; 甲 3 alone deleted; the form
    // sent again (Back and 提交) stores him anew, once.
    onlyBing();
    athlete(2, "甲", 1, 1, 1, {1});
    key = formKey("/BAOMING1");
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "甲", 0, {2}), key), token))));
    ASSERT_EQ(nameOf(3), "甲");
    ASSERT_TRUE(isRedirect(answer(post("/DEL1", deleteForm(3), token))));
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(athleteForm(1, "甲", 0, {2}), key), token))));
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}, {3, 2}}));
    EXPECT_TRUE(bodyOf(answer(post("/ADD", withKey(athleteForm(1, "甲", 0, {2}), key), token))).contains(QString("“甲”") + kStoredBefore));
    EXPECT_EQ(athletes(), 3);
}

// An edit form posted without its key (a page of before, a client of its
// own) cannot tell which athlete it was opened for: nothing is stored, the
// page says so in plain words and sends the teacher to the list, and the
// manager window's log has a line. An add without a key is stored as before.
TEST_F(RegPages, AnEditFormWithoutItsKeyStoresNothing)
{
    athlete(1, "丙", 1, 1, 1, {3});
    athlete(2, "甲", 1, 1, 1, {1});
    const std::string token = logIn(1, 1);
    const QString says = "刚才提交的内容没有保存：提交的网页是旧的，没有写明修改的是哪一名运动员。"
                         "请先在下面的名单中核对；如要修改，请点名单中运动员的姓名重新打开报名表。";
    for (const std::string &body : {athleteForm(1, "甲改", 2, {2}), editForm("甲改", 2, {2}, "甲"),
                                    editForm("甲改", 2, {2}, "甲") + "&class=1-1", athleteForm(1, "丙", 1, {1})}) {
        SCOPED_TRACE(body);
        logged.clear();
        const std::string r = answer(post("/ADD", body, token));
        EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.substr(0, 200);
        const QString p = bodyOf(r);
        EXPECT_TRUE(p.contains("<font color=\"#FF0000\">" + says + "</font>")) << p.toStdString();
        EXPECT_TRUE(p.contains(">甲</a>") && p.contains(">丙</a>"));
        EXPECT_EQ(nameOf(1), "丙");
        EXPECT_EQ(nameOf(2), "甲");
        EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}}));
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].startsWith("修改运动员的报名表没有表单号（旧网页或其他程序发来的），编号 ")) << logged[0].toStdString();
        EXPECT_TRUE(logged[0].endsWith("未保存，来自 127.0.0.1")) << logged[0].toStdString();
    }
    // Opened anew, it stores.
    ASSERT_TRUE(isRedirect(answer(post("/ADD", withKey(editForm("甲改", 2, {2}, "甲"), formKeyOf(answer(get("/BAOMING1?id=2", token)))), token))));
    EXPECT_EQ(nameOf(2), "甲改");
}

TEST(WebFormKeys, SpentKeysAreBoundedPerClassAndNoFormStoresTwice)
{
    using kz::webserver::FormKeys;
    FormKeys keys;
    const kz::webserver::ClassId cls{1, 1};
    const auto key = [&](const QString &text) { return keys.read(cls, text.toStdString()); };
    std::vector<FormKeys::Key> served;
    for (std::size_t i = 0; i < FormKeys::keptPerClass + 10; ++i)
        served.push_back(key(keys.issue(cls)));
    const FormKeys::Key leftOpen = served[5];  // a form left open while the class stores the rest
    for (std::size_t i = 0; i < served.size(); ++i)
        if (i != 5)
            keys.spend(cls, served[i], {QByteArray::number(int(i)), QString::number(i)});
    // Memory is bounded: the last keptPerClass spent keys are held, each
    // with what it stored; the oldest are forgotten, and those served before
    // them count as too old, never as fresh; the form left open is one of them.
    const std::size_t held = served.size() - FormKeys::keptPerClass;
    for (std::size_t i = held; i < served.size(); ++i) {
        FormKeys::Stored stored;
        ASSERT_EQ(keys.state(cls, served[i], &stored), FormKeys::State::Spent) << i;
        EXPECT_EQ(stored.content, QByteArray::number(int(i)));
        EXPECT_EQ(stored.name, QString::number(i));
    }
    for (std::size_t i = 0; i < held; ++i)
        EXPECT_EQ(keys.state(cls, served[i]), FormKeys::State::TooOld) << i;
    EXPECT_EQ(keys.state(cls, leftOpen), FormKeys::State::TooOld);
    // Another class's forms are its own: untouched.
    const kz::webserver::ClassId next{1, 2};
    const auto nextKey = keys.read(next, keys.issue(next).toStdString());
    EXPECT_EQ(keys.state(next, nextKey), FormKeys::State::Fresh);
    // A store taken back leaves its form fresh.
    const auto taken = key(keys.issue(cls));
    keys.spend(cls, taken, {});
    keys.takeBack(cls, taken);
    EXPECT_EQ(keys.state(cls, taken), FormKeys::State::Fresh);
    // An edit form's key is its athlete's: read for another id, or an add
    // form's for an athlete, it is no key; it carries the print of his row.
    const QByteArray print = FormKeys::rowPrint(7, cls, 1, "甲");
    const QString edit = keys.issue(cls, 7, print);
    EXPECT_EQ(edit.size(), 80);
    EXPECT_TRUE(keys.read(cls, edit.toStdString(), 7).valid);
    EXPECT_EQ(keys.read(cls, edit.toStdString(), 7).print, print);
    EXPECT_FALSE(keys.read(cls, edit.toStdString(), 8).valid);
    EXPECT_FALSE(keys.read(cls, edit.toStdString()).valid);
    EXPECT_FALSE(keys.read(cls, keys.issue(cls).toStdString(), 7).valid);
    // The print tells each part of the row.
    for (const QByteArray &other : {FormKeys::rowPrint(8, cls, 1, "甲"), FormKeys::rowPrint(7, next, 1, "甲"),
                                    FormKeys::rowPrint(7, cls, 2, "甲"), FormKeys::rowPrint(7, cls, 1, "甲改")})
        EXPECT_NE(other, print);
    // A form left open 10 minutes among few stores works: nothing ages by time.
    FormKeys fewer;
    const auto open = fewer.read(cls, fewer.issue(cls).toStdString());
    for (int i = 0; i < 40; ++i)
        fewer.spend(cls, fewer.read(cls, fewer.issue(cls).toStdString()), {});
    EXPECT_EQ(fewer.state(cls, open), FormKeys::State::Fresh);
}

}  // namespace
}  // namespace regpages_test
