/*
 * Builds the class's own page and the pieces other pages share with it: the header, the limits
 * text, the open events and the athletes with their entries. classPageHtml appends in page order:
 * the leader's form, the events, the men's list, the women's list, then hints drawn from what
 * leaderForm and athleteListHtml returned. The helpers write into one page string and one log, so
 * their order is the order of the HTML, and tables opened by one piece are closed by a later one.
 * Most database errors become log lines here, and the page goes out with what could be read.
 */
#include "webserver/classpage.h"

#include "core/athletewriter.h"
#include "core/meetdata.h"
#include "webserver/deletes.h"
#include "webserver/site.h"

#include <optional>
#include <set>

namespace kz::webserver {

namespace {

// A value other than 1 counts as women, here and in the men test of athleteListHtml.
QString sexWord(int sex) { return sex == 1 ? QStringLiteral("男") : QStringLiteral("女"); }

void logFailure(QStringList &log, const QString &text, const kz::db::Error &e)
{
    // One entry per failure; the routes later join the entries with line breaks.
    log << text + ' ' + e.message();
}

}  // namespace

// The combined limit is named only when it is not 0. Each arg call fills the lowest marker left,
// so the order of the calls must follow the markers: perEvent is the fourth value with a combined
// limit and the third without.
QString limitsText(const kz::entryrules::Limits &l)
{
    if (l.combined != 0)
        return QStringLiteral("%1人,每人限报%2项,全能限报%3项，每项限报%4人，团体比赛除外")
            .arg(l.perClass)
            .arg(l.perAthlete)
            .arg(l.combined)
            .arg(l.perEvent);
    return QStringLiteral("%1人,每人限报%2项,每项限报%3人，团体比赛除外").arg(l.perClass).arg(l.perAthlete).arg(l.perEvent);
}

// Ends with the 760-wide table, the centring div and the body still open. What follows must begin
// with a table row, and the caller has to close all three.
QString pageHeader(const ServedMeet &meet)
{
    QString page = QStringLiteral(
        "<html>\r\n<head>\r\n"
        "<style>a{TEXT-DECORATION:none}</style>\r\n"
        "<meta http-equiv=\"pragma\" content=\"no-cache\">\r\n"
        "<meta http-equiv=\"Content-Language\" content=\"zh-cn\">\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<title>KZ运动会管理系统Web电子报名</title>\r\n"
        "</head>\r\n"
        "<body topmargin=\"0\" bgcolor=\"#008080\" link=\"#0000FF\" vlink=\"#0000FF\" alink=\"#0000FF\">\r\n"
        "<div align=\"center\">\r\n"
        "<table border=\"0\" width=\"760\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"#FFFFFF\">\r\n"
        "<tr><td><br>&nbsp;&nbsp;<font size=\"6\">");
    page += htmlEscaped(meet.organiser) + '-' + htmlEscaped(meet.name);
    page += QStringLiteral(
        "</font></td></tr>\r\n"
        "<tr><td align=\"right\">WEB电子报名系统&nbsp;<a href=\"/VIEW\">班级主页</a>&nbsp;"
        "<a href=\"/PASS\">修改密码</a>&nbsp;<a href=\"/\">退出报名</a>&nbsp;&nbsp;</td></tr>\r\n"
        "<tr><td><hr size=\"2\" color=\"C0C0C0\" width=\"97%\" align=\"right\"></td></tr>\r\n");
    return page;
}

// Closes the div and the body that pageHeader opened, but not its table: classPageHtml has closed
// that one by then.
QString pageEnd()
{
    return QStringLiteral(
        "<table border=\"0\" width=\"760\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"#FFFFFF\">"
        "<tr><td><br><br><br></td></tr></table>\r\n"
        "</div>\r\n</body>\r\n</html>\r\n");
}

// A failed read gives an empty name and no log line, so a page that shows the grade is still
// built, just without it.
QString gradeName(Site &site, int grade)
{
    try {
        return site.db()
            .query(QStringLiteral("SELECT KZ113 FROM DAKZ13 WHERE KZ109 = ? ORDER BY rowid LIMIT 1"), {grade})
            .scalar()
            .toText();
    } catch (const kz::db::Error &) {
        return {};
    }
}

// An empty result means the id is not among the site's combined events; the callers take it as the
// sign to leave the event out.
QString combinedEventName(const Site &site, int id)
{
    for (const auto &e : site.combined())
        if (e.id == id)
            return e.name;
    return {};
}

namespace {

// The competitions of a grade's group with their events, both sexes: the
// class page lists the two from one read.
kz::db::Result eventRows(Site &site, int grade)
{
    namespace sql = kz::meetdata::sql;
    // Ordering by KZ136 first puts competitions with 0 there, which stand on their own, ahead of
    // those belonging to a combined event. The pages list events in this order. Both sexes' rows
    // come back; eventsOf picks out one.
    auto &d = site.db();
    // A competition of another grade group's id is passed over before its
    // group row, event and catalogue event are looked up: the pages ask on
    // every view, and most of the meet's competitions are other groups'.
    return d.query(QStringLiteral("SELECT e.KZ45, e.KZ43, k.KZ86, k.KZ87, g.KZ105, c.KZ136 FROM DAKZ16 c") + sql::competitionGroup() +
                       sql::competitionEvent() + sql::eventCatalogue() +
                       QStringLiteral(" WHERE c.KZ3 = ?1 AND c.KZ11 IN (SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ?1 AND KZ96 = ?2) "
                                      "AND g.KZ96 = ?2 AND k.rowid IS NOT NULL "
                                      "ORDER BY c.KZ136, k.KZ87, k.KZ86, k.KZ91, c.rowid"),
                   {site.meet().id, kz::entryrules::gradeGroup(d, grade)});
}

std::vector<OpenEvent> eventsOf(const Site &site, const kz::db::Result &rows, int sex)
{
    std::vector<OpenEvent> out;
    // An event is listed once, even when both groups hold a competition of it.
    std::set<std::pair<bool, int>> listed;
    for (const auto row : rows) {
        const int form = static_cast<int>(row["KZ87"].toInt());
        // Form 3 is the mixed team event: it passes for both sexes, whatever sex its group has.
        if (form != 3 && row["KZ105"].toInt() != sex)
            continue;
        const int of = static_cast<int>(row["KZ136"].toInt());
        OpenEvent e;
        // A nonzero KZ136 means the competition is one part of a combined event. The combined
        // event stands in for it, with kind 3 and form 0, the values by which the entry form and
        // the check below know it.
        if (of == 0) {
            e = {static_cast<int>(row["KZ45"].toInt()), static_cast<int>(row["KZ86"].toInt()), form,
                 row["KZ43"].toText()};
        } else {
            e = {of, 3, 0, combinedEventName(site, of)};
        }
        // The key pairs the id with whether it is a combined event, as the two kinds of id may
        // coincide: combined event 4 is (true, 4), ordinary event 4 is (false, 4), and both are
        // listed. Three competitions of combined event 4 give the same key, so the second and
        // third are dropped. The insert comes last, so a row without a name does not use up its
        // key.
        if (e.name.isEmpty() || e.id <= 0 || !listed.insert({e.form == 0, e.id}).second)
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

std::vector<OpenEvent> listEvents(Site &site, int grade, int sex) { return eventsOf(site, eventRows(site, grade), sex); }

// A group that is missing is logged and gives empty limits, whereas a database error is thrown on
// to the caller, which decides whether a page can still be made.
kz::entryrules::Limits groupLimits(Site &site, int grade, int sex, QStringList &log)
{
    kz::entryrules::Limits l = kz::entryrules::classLimits(site.db(), site.meet().id, grade, sex);
    // Reset so that callers see one fixed state, with perClass 0, instead of whatever came with
    // the failed look-up.
    if (!l.found) {
        log << QStringLiteral("ERROR");
        l = {};
    }
    return l;
}

// Returns whether the class has a leader's name, which decides the hint at the foot of the page.
// After a failed read the form still goes out, with an empty box, and the result is false.
bool leaderForm(Site &site, ClassId cls, QString &page, QStringList &log)
{
    QString leaders;
    try {
        leaders = site.db()
                      .query(QStringLiteral("SELECT KZ115 FROM DAKZ5 WHERE KZ118 = ? AND KZ117 = 1 AND KZ120 = ? "
                                            "AND KZ119 = ? ORDER BY rowid LIMIT 1"),
                             {site.meet().id, cls.grade, cls.classNo})
                      .scalar()
                      .toText();
    } catch (const kz::db::Error &e) {
        logFailure(log, QStringLiteral("读取领队时数据库打开出错。"), e);
    }
    page += QStringLiteral("<tr><td><form name=\"ldname\" method=\"POST\" action=\"ADDLINGDUI\"><p>&nbsp;");
    page += QStringLiteral("%1(%2)班 领队：").arg(htmlEscaped(gradeName(site, cls.grade))).arg(cls.classNo);
    // The form carries its class in a field of its own, beside the name typed in.
    page += QStringLiteral("<input type=\"text\" name=\"TL\" size=\"20\" value=\"") + htmlEscaped(leaders) +
            QStringLiteral("\"><input type=\"hidden\" name=\"LD\" value=\"1\">") + formClassField(cls) +
            QStringLiteral("<input type=\"submit\" value=\"提交\" name=\"B1\">(输入后请按提交)</p></form></td></tr>\r\n");
    return !leaders.isEmpty();
}

QString openEventsHtml(Site &site, int grade, QStringList &log)
{
    // The one read serves both sexes, so its failure is kept and then logged once in each turn of
    // the loop below.
    std::optional<kz::db::Result> rows;
    std::optional<kz::db::Error> failed;
    try {
        rows = eventRows(site, grade);
    } catch (const kz::db::Error &e) {
        failed = e;
    }
    QString text[2];
    for (int sex : {1, 2}) {
        text[sex - 1] = QStringLiteral("&nbsp;");
        if (failed) {
            logFailure(log, QStringLiteral("查讯比赛名称时数据库打开出错。"), *failed);
            continue;
        }
        for (const OpenEvent &e : eventsOf(site, *rows, sex))
            text[sex - 1] += htmlEscaped(e.name) + QStringLiteral("<br>&nbsp;");
    }
    // Equal lists are shown once and without headings. After a failed read both texts are the same
    // single blank, so the cell gets just that.
    if (text[0] == text[1])
        return text[0];
    return QStringLiteral("[男子]:<br>") + text[0] + QStringLiteral("<br>[女子]:<br>") + text[1];
}

std::vector<ClassAthlete> classAthletes(Site &site, ClassId cls, int sex, const kz::entryrules::Limits &limits)
{
    namespace sql = kz::meetdata::sql;
    // The class's entries of the sex whose event and catalogue event are
    // there, in one query. "+a.KZ57": the class's index finds its athletes;
    // ordered by the bare id, SQLite would walk every athlete of the meet on
    // every view of the page.
    const auto rows = site.db().query(
        QStringLiteral("SELECT a.KZ57, a.KZ51, e.KZ43, c.KZ136, k.KZ87, k.KZ86 FROM DAKZ15 a") + sql::entriesOfAthletes() +
            sql::competitionEvent() + sql::eventCatalogue() +
            QStringLiteral(" WHERE a.KZ53 = ? AND a.KZ56 = ? AND a.KZ55 = ? AND a.KZ54 = ? AND k.rowid IS NOT NULL "
                           "ORDER BY +a.KZ57, c.KZ136, k.KZ87, k.KZ86, e.KZ45, d.rowid"),
        {site.meet().id, cls.grade, cls.classNo, sex});
    // The query drops entries without a catalogue event, so an athlete with no other entry has no
    // row and does not appear, nor does he count towards the class size in athleteListHtml.
    std::vector<ClassAthlete> out;
    int individual = 0;
    int combined = 0;
    std::set<int> shown;  // combined events already listed for this athlete
    // Settles the athlete just finished, from his counts. With perAthlete 2 and combined 3, one
    // individual event leaves him short and two do not; one combined and one individual event make
    // 2 of 3, so he is short again. Team events are not counted.
    const auto finish = [&] {
        if (!out.empty())
            out.back().notFull = combined == 0 ? individual < limits.perAthlete
                                               : individual + combined < limits.combined;
    };
    for (const auto row : rows) {
        const qint64 id = row["KZ57"].toInt();
        // The rows are sorted by athlete, so a changed id means the last one is complete. He must
        // be settled before the counts are cleared and the next is added, since finish works on
        // the back of the list.
        if (out.empty() || out.back().id != id) {
            finish();
            individual = combined = 0;
            shown.clear();
            out.push_back({id, row["KZ51"].toText(), {}, false});
        }
        const int of = static_cast<int>(row["KZ136"].toInt());
        if (of == 0) {
            out.back().events << row["KZ43"].toText();
            if (row["KZ87"].toInt() == 1)
                ++individual;
        } else {
            const QString name = combinedEventName(site, of);
            // A combined event has a row for each of its competitions the athlete is entered in;
            // the set makes it one name and one count.
            if (!name.isEmpty() && shown.insert(of).second) {
                out.back().events << name;
                ++combined;
            }
        }
    }
    // The last athlete has no following row to settle him.
    finish();
    return out;
}

// Appends one sex's script and form and returns a figure for the hints: 100 for a full class with
// every athlete's entries full, 101 for a full class with some short, 102 for more athletes than
// the limit, otherwise the places left.
int athleteListHtml(Site &site, ClassId cls, int sex, QString &page, QStringList &log)
{
    kz::entryrules::Limits l;
    try {
        // Read before anything is appended, so a failure here leaves the page as it was.
        l = groupLimits(site, cls.grade, sex, log);
    } catch (const kz::db::Error &e) {
        logFailure(log, QStringLiteral("读取各项限报时数据库打开出错。"), e);
        return 0;
    }
    // Both lists stand on one page, so the boxes, functions and limit variable need a name for
    // each sex. The buttons below call ck1 to ck4 by those names.
    const bool men = sex == 1;
    const QString box = men ? QStringLiteral("manc1") : QStringLiteral("mmc1");
    const QString del = men ? QStringLiteral("ck1") : QStringLiteral("ck2");
    const QString add = men ? QStringLiteral("ck3") : QStringLiteral("ck4");
    const QString limit = men ? QStringLiteral("jmzxb1") : QStringLiteral("jmzxb2");

    page += QStringLiteral("<script language=\"javascript\">\r\n");
    page += QStringLiteral("var %1=%2;\r\n").arg(limit).arg(l.perClass);
    page += QStringLiteral("function %1(){\r\n"
                           "var c=document.getElementsByName(\"%2\");\r\n"
                           "if(c.length==0){alert(\"目前没有%3运动员报名!\");return false;}\r\n"
                           "var n=0;for(var i=0;i<c.length;i++){if(c[i].checked)n++;}\r\n"
                           "if(n==0){alert(\"请勾选需要删除的%3运动员!\");return false;}\r\n"
                           "return true;}\r\n")
                .arg(del, box, sexWord(sex));
    // The script compares the number of boxes listed with the limit before it opens the form;
    // formOpen in athleteform.cpp checks the room again when the form is asked for.
    page += QStringLiteral("function %1(){\r\n"
                           "var c=document.getElementsByName(\"%2\");\r\n"
                           "if(c.length>=%3){alert(\"竞赛组限报\"+%3+\"人,不能再添加新的运动员.\");return;}\r\n"
                           "window.location.href=\"/BAOMING%4\";}\r\n"
                           "</script>\r\n")
                .arg(add, box, limit)
                .arg(sex);
    page += QStringLiteral("<form method=\"POST\" action=\"/DEL%1\" name=\"form%1\">%2子运动员：（限报")
                .arg(sex)
                .arg(sexWord(sex));
    page += limitsText(l) + QStringLiteral("）<br>\r\n");
    // The names B3 to B8, and form1 and form2 above, are the ones the script at the end of
    // classPageHtml uses to disable the buttons; change them together.
    page += men ? QStringLiteral("<input type=\"button\" value=\"添加男子运动员\" name=\"B3\" onclick=\"ck3()\">&nbsp;&nbsp;"
                                 "<input type=\"submit\" value=\"删除所选运动员\" name=\"B4\" onclick=\"return ck1()\">&nbsp;&nbsp;"
                                 "<input type=\"reset\" value=\"清除选择\" name=\"B5\">\r\n")
                : QStringLiteral("<input type=\"button\" value=\"添加女子运动员\" name=\"B6\" onclick=\"ck4()\">&nbsp;&nbsp;"
                                 "<input type=\"submit\" value=\"删除所选运动员\" name=\"B7\" onclick=\"return ck2()\">&nbsp;&nbsp;"
                                 "<input type=\"reset\" value=\"清除选择\" name=\"B8\">\r\n");
    page += QStringLiteral("<div align=\"center\"><table border=\"1\" width=\"100%\" cellspacing=\"1\">\r\n"
                           "<tr><td align=\"center\" width=\"33\">选择</td><td align=\"center\" width=\"75\">姓名</td>"
                           "<td align=\"center\">参赛项目</td></tr>\r\n");

    std::vector<ClassAthlete> athletes;
    try {
        athletes = classAthletes(site, cls, sex, l);
    } catch (const kz::db::Error &e) {
        logFailure(log, QStringLiteral("查讯学生报名信息时数据库打开出错。"), e);
        return 0;
    }
    bool someShort = false;
    // The values of a row go in with one arg call, so a percent marker in a pupil's name is not
    // taken for a place to fill.
    for (const ClassAthlete &a : athletes) {
        // The tick carries the pupil as shown, so the delete takes him only
        // while he still stands so.
        page += QStringLiteral("<tr><td align=\"center\"><input type=\"checkbox\" name=\"%1\" value=\"%2\"></td>"
                               "<td align=\"center\"><a href=\"/BAOMING%3?id=%4\">")
                    .arg(box, htmlEscaped(tickValue(a.id, a.name)), QString::number(sex), QString::number(a.id));
        page += htmlEscaped(a.name) + QStringLiteral("</a></td><td>");
        for (const QString &event : a.events)
            page += htmlEscaped(event) + QStringLiteral("&nbsp;");
        if (a.notFull) {
            page += QStringLiteral("<font color=\"#FF0000\">(未报满)</font>");
            someShort = true;
        }
        page += QStringLiteral("</td></tr>\r\n");
    }
    page += QStringLiteral("</table></div><input type=\"hidden\" name=\"DEL\" value=\"1\">") + formClassField(cls);
    // The meet's highest athlete id, read after the list: a pupil of a
    // ticked one's name above it came after the page (the delete's words).
    try {
        page += QStringLiteral("<input type=\"hidden\" name=\"seen\" value=\"%1\">")
                    .arg(kz::athletewriter::highestId(site.db(), site.meet().id));
    } catch (const kz::db::Error &e) {
        // The list stays usable: the form just goes out without its seen field.
        logFailure(log, QStringLiteral("查讯学生报名信息时数据库打开出错。"), e);
    }
    page += QStringLiteral("</form>\r\n");
    const int count = static_cast<int>(athletes.size());
    // With a limit of 20, 17 athletes return 3, 20 return 100 or 101, and 21 return 102. A group
    // that was not found has limit 0, so with no athletes it returns 100 and does not hold back
    // the hint that all is complete.
    if (count == l.perClass)
        return someShort ? 101 : 100;
    if (count > l.perClass)
        return 102;
    return l.perClass - count;
}

QString classPageHtml(Site &site, ClassId cls, bool closed, QStringList &log, const QString &notice)
{
    QString page = pageHeader(site.meet());
    if (!notice.isEmpty())
        page += QStringLiteral("<tr><td>&nbsp;&nbsp;<font color=\"#FF0000\">") + htmlEscaped(notice) +
                QStringLiteral("</font></td></tr>\r\n");
    // Must come before the header's table is closed: the leader's form is a row of it.
    const bool hasLeader = leaderForm(site, cls, page, log);
    page += QStringLiteral("</table>\r\n"
                           "<table border=\"1\" width=\"760\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"#FFFFFF\"><tr>\r\n"
                           "<td valign=\"top\">可报项目：<br><br>");
    page += openEventsHtml(site, cls.grade, log);
    page += QStringLiteral("　</td>\r\n<td width=\"%1\" valign=\"top\">\r\n").arg(closed ? 660 : 630);
    const int men = athleteListHtml(site, cls, 1, page, log);
    const int women = athleteListHtml(site, cls, 2, page, log);
    page += QStringLiteral("报名提示：<br>");
    if (closed) {
        page += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"#FF0000\">运动会报名已截止，您不能再修改报名信息！</font>");
    } else {
        if (!hasLeader)
            page += QStringLiteral("&nbsp;&nbsp;.请提交领队姓名;<br>");
        // Figures from 100 up are states, not places, so they give no such line.
        if (men < 100)
            page += QStringLiteral("&nbsp;&nbsp;.还可报%1个男生;<br>").arg(men);
        if (women < 100)
            page += QStringLiteral("&nbsp;&nbsp;.还可报%1个女生;<br>").arg(women);
        if (men == 101 || women == 101)
            page += QStringLiteral("&nbsp;&nbsp;.有部分学生比赛未报满;<br>");
        // Needs both lists full with nobody short, and a leader; 101 or 102 for either sex keeps
        // the line away.
        if (men == 100 && women == 100 && hasLeader)
            page += QStringLiteral("&nbsp;&nbsp;.报名已经全部完成;<br>");
    }
    page += QStringLiteral("</td>\r\n</tr></table>\r\n");
    // Placed after both lists because the script runs as the browser reads it, and the forms it
    // names must already be there.
    if (closed)
        page += QStringLiteral("<script language=\"javascript\">\r\n"
                               "document.ldname.B1.disabled=true;\r\n"
                               "document.form1.B3.disabled=true;document.form1.B4.disabled=true;"
                               "document.form1.B5.disabled=true;\r\n"
                               "document.form2.B6.disabled=true;document.form2.B7.disabled=true;"
                               "document.form2.B8.disabled=true;\r\n"
                               "</script>\r\n");
    page += pageEnd();
    return page;
}

// The session must be set by now, as the class is taken from it.
Reply classPageRoute(Call &call)
{
    QStringList log;
    const QString page = classPageHtml(call.site, *call.session, false, log);
    return {okReply(call.cookie(), page), log.join(QStringLiteral("\n"))};
}

// Shows the class page again with a notice on top, for requests that end there instead of on a
// page of their own. The caller's log line goes ahead of those the page adds while it is built.
Reply noticeReply(Call &call, const QString &notice, const QString &logLine)
{
    QStringList log;
    if (!logLine.isEmpty())
        log << logLine;
    return {okReply(call.cookie(), classPageHtml(call.site, *call.session, false, log, notice)),
            log.join(QStringLiteral("\n"))};
}

}  // namespace kz::webserver
