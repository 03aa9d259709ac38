#include "webserver/athleteform.h"

#include "core/athletewriter.h"
#include "core/meetdata.h"
#include "platform/text/text.h"
#include "webserver/classpage.h"
#include "webserver/form.h"
#include "webserver/formkeys.h"
#include "webserver/site.h"

#include <set>

namespace kz::webserver {

namespace {

// The page's script after its variables and the name array: ck1 checks the
// whole form when it is sent, ck2 the box just ticked.
const char *const kChecks =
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
    "</script>\r\n";

}  // namespace

QString jsEscaped(const QString &text)
{
    // Most names fit the code page whole: then no character needs a look of its own.
    const bool fits = kz::text::tryToGbk(text).has_value();
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == '\\' || u == '\'' || u == '"' || u == '<' || u == '>' || u == '&' || u < 0x20) {
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else if (u < 0x80) {
            out += c;
        } else if (c.isSurrogate() || u == 0x2028 || u == 0x2029 || (!fits && !kz::text::tryToGbk(QString(c)))) {
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// --- reading the request --------------------------------------------------------------

// The athlete the form changes, from "?id=" or "?ID=": 0 for a new one.
int requestedAthlete(const std::string &path)
{
    auto at = path.find("?id=");
    if (at == std::string::npos)
        at = path.find("?ID=");
    return at == std::string::npos ? 0 : leadingNumber(std::string_view(path).substr(at + 4));
}

// --- the rule -------------------------------------------------------------------------------

// Whether the form may be shown: a new athlete while the class has room for
// one more of the sex, a known one when he is of the class and sex; name
// gets a known one's name as his row has it.
bool formOpen(Site &site, ClassId cls, int sex, int athlete, const kz::entryrules::Limits &limits, QString &name)
{
    auto &d = site.db();
    const int meet = site.meet().id;
    if (athlete == 0)
        return !kz::entryrules::checkClassSize(d, meet, cls.grade, cls.classNo, sex, limits.perClass);
    // The id comes from the browser, which may send any.
    const auto known = kz::athletewriter::classAthleteName(d, meet, {athlete, cls.grade, cls.classNo, sex});
    name = known.value_or(QString());
    return known.has_value();
}

// --- the store ------------------------------------------------------------------------------

// What the page shows of the class's entries: the events the athlete is
// entered in (a combined event once), those of his classmates of the sex
// (individual events each time, a combined event once an athlete: the
// script counts them against the per-event limit), and his name.
struct Entries {
    QString own = QStringLiteral(";");     // ";id;id;"
    QString others = QStringLiteral(";");  // ";id;;id;;"
    QString name;
};

// Reads them; limits, when the group gave none (its perClass 0), become
// those of the groups the class's entries are in. Throws kz::db::Error.
Entries classEntries(Site &site, ClassId cls, int sex, int athlete, kz::entryrules::Limits &limits)
{
    namespace sql = kz::meetdata::sql;
    Entries out;
    bool named = false;
    // "+a.KZ57": the class's index finds its athletes; ordered by the bare
    // id, SQLite would walk every athlete of the meet on every form.
    const auto rows = site.db().query(QStringLiteral("SELECT e.KZ45, c.KZ136, k.KZ87, a.KZ57, a.KZ51, g.KZ106, g.KZ102, "
                                                     "g.KZ97, g.KZ138 FROM DAKZ15 a") +
                                          sql::entriesOfAthletes() + sql::competitionGroup() + sql::competitionEvent() +
                                          sql::eventCatalogue() +
                                          QStringLiteral(" WHERE a.KZ53 = ? AND a.KZ54 = ? AND a.KZ56 = ? AND a.KZ55 = ? "
                                                         "AND g.rowid IS NOT NULL AND k.rowid IS NOT NULL "
                                                         "ORDER BY +a.KZ57, d.rowid"),
                                      {site.meet().id, sex, cls.grade, cls.classNo});
    std::set<std::pair<qint64, int>> shown;  // (athlete, combined event) counted
    for (const auto row : rows) {
        if (limits.perClass == 0)
            limits = {true,
                      static_cast<int>(row["KZ106"].toInt()),
                      static_cast<int>(row["KZ102"].toInt()),
                      static_cast<int>(row["KZ97"].toInt()),
                      static_cast<int>(row["KZ138"].toInt()),
                      0};
        const qint64 who = row["KZ57"].toInt();
        const int of = static_cast<int>(row["KZ136"].toInt());
        QString item;
        if (of != 0) {
            if (!combinedEventName(site, of).isEmpty() && shown.insert({who, of}).second)
                item = QString::number(of);
        } else if (who == athlete || row["KZ87"].toInt() == 1) {
            item = QString::number(row["KZ45"].toInt());
        }
        if (who == athlete) {
            if (!named) {
                out.name = row["KZ51"].toText();
                named = true;
            }
            if (!item.isEmpty())
                out.own += item + ';';
        } else if (!item.isEmpty()) {
            out.others += item + QStringLiteral(";;");
        }
    }
    return out;
}

// --- the page -------------------------------------------------------------------------------

QString formPageHtml(Site &site, ClassId cls, int sex, int athlete, const QString &rowName, qint64 highest,
                     const std::vector<OpenEvent> &events, const kz::entryrules::Limits &limits,
                     const Entries &entries)
{
    // This form's own key: stored once, however often it is posted; an
    // edit's, for this athlete's row as it stands now alone, and what the
    // meet held then.
    const QString key = site.formKeys.issue(
        cls, athlete, athlete == 0 ? QByteArray() : FormKeys::rowPrint(athlete, cls, sex, rowName), highest);
    QString individualList = QStringLiteral(";");
    QString combinedList = QStringLiteral(";");
    QString names;
    for (const OpenEvent &e : events) {
        if (e.form == 1)
            individualList += QString::number(e.id) + ';';
        if (e.kind == 3)
            combinedList += QString::number(e.id) + ';';
        names += '\'' + jsEscaped(e.name) + QStringLiteral("',");
    }
    if (!events.empty())
        names = QStringLiteral("var bclist=new Array(") + names + QStringLiteral("'');\r\n");

    QString page = pageHeader(site.meet());
    page += QStringLiteral("<tr><td>&nbsp;&nbsp;%1(%2)班——添加%3运动员<br><br></td></tr>\r\n<tr><td>\r\n")
                .arg(htmlEscaped(gradeName(site, cls.grade)))
                .arg(cls.classNo)
                .arg(sex == 1 ? QStringLiteral("男") : QStringLiteral("女"));
    page += QStringLiteral("<script language=\"javascript\">\r\n");
    page += QStringLiteral("var Jqnbc=\"%1\";\r\nvar Jdxbc=\"%2\";\r\nvar jjszybxm=\"%3\";\r\n")
                .arg(combinedList, individualList, entries.others);
    page += QStringLiteral("var jmrxb=%1;\r\nvar jmxxb=%2;\r\nvar jqnxb=%3;\r\n")
                .arg(limits.perAthlete)
                .arg(limits.perEvent)
                .arg(limits.combined);
    page += QStringLiteral("function trim(s){return s.replace(/^\\s+|\\s+$/g,\"\");}\r\n");
    page += names;
    page += QString::fromUtf8(kChecks);
    page += QStringLiteral("<form name=\"dd\" method=\"POST\" action=\"/ADD\"><input type=\"hidden\" name=\"xb\" value=\"%1\">")
                .arg(sex) +
            formClassField(cls) + formKeyField(key) + QStringLiteral("\r\n");
    page += QStringLiteral("<table border=\"1\" width=\"80%\">\r\n"
                           "<tr><td>运动员姓名</td><td>请选择该运动员参加的比赛项目</td></tr>\r\n"
                           "<tr><td valign=\"top\"><input type=\"text\" name=\"T1\" size=\"20\" value=\"");
    page += htmlEscaped(entries.name);
    page += QStringLiteral("\"><br><br><input type=\"hidden\" name=\"KZ57\" value=\"%1\">").arg(athlete);
    // The name the edit was opened for: the page names him should he be
    // deleted before the form is sent.
    if (athlete != 0)
        page += QStringLiteral("<input type=\"hidden\" name=\"oldname\" value=\"%1\">").arg(htmlEscaped(rowName));
    if (limits.combined > 0)
        page += QStringLiteral("该运动员单项可报%1项，参加全能可报%2项，团体赛无限制。").arg(limits.perAthlete).arg(limits.combined);
    else
        page += QStringLiteral("该运动员单项可报%1项，团体赛无限制。").arg(limits.perAthlete);
    page += QStringLiteral("</td>\r\n<td valign=\"top\">\r\n");
    for (std::size_t i = 0; i < events.size(); ++i) {
        const OpenEvent &e = events[i];
        const bool ticked = entries.own.contains(';' + QString::number(e.id) + ';');
        page += QStringLiteral("<input type=\"checkbox\" name=\"C1\" value=\"%1\" onclick=\"ck2(%2)\"%3>")
                    .arg(e.id)
                    .arg(i)
                    .arg(ticked ? QStringLiteral(" checked") : QString());
        page += htmlEscaped(e.name);
        if (e.form == 2)
            page += QStringLiteral("-团体赛");
        else if (e.form == 3)
            page += QStringLiteral("-团体赛(男女混合)");
        page += QStringLiteral("<br>\r\n");
    }
    page += QStringLiteral("<input type=\"hidden\" name=\"DAKZ3\" value=\"1\"></td></tr>\r\n"
                           "<tr><td colspan=\"2\"><input type=\"submit\" value=\"提交\" name=\"B1\" onclick=\"return ck1()\">"
                           "&nbsp;&nbsp;<input type=\"reset\" value=\"重置\" name=\"B2\">&nbsp;&nbsp;"
                           "<input type=\"button\" value=\"返回\" name=\"B3\" onclick=\"window.location.href='/view'\">"
                           "</td></tr>\r\n</table></form>\r\n</td></tr></table>\r\n</div>\r\n</body>\r\n</html>\r\n");
    return page;
}

}  // namespace

Reply athleteFormPage(Call &call, int sex)
{
    Site &site = call.site;
    const ClassId cls = *call.session;
    if (call.path.size() > 38)
        return {badRequestReply(), QStringLiteral("报名页地址过长，来自 ") + clientText(call.request.client)};
    const int athlete = requestedAthlete(call.path);

    QStringList log;
    std::vector<OpenEvent> events;
    try {
        events = listEvents(site, cls.grade, sex);
    } catch (const kz::db::Error &e) {
        log << QStringLiteral("查讯比赛名称时数据库打开出错。") + ' ' + e.message();
    }
    kz::entryrules::Limits limits;
    try {
        limits = groupLimits(site, cls.grade, sex, log);
    } catch (const kz::db::Error &e) {
        return serverFailure(QStringLiteral("读取各项限报时数据库打开出错。"), e.message());
    }
    QString rowName;
    qint64 highest = 0;
    try {
        if (!formOpen(site, cls, sex, athlete, limits, rowName))
            return {redirectReply(call.cookie()), log.join('\n')};
        // Read after his row: every pupil of his name standing then is at
        // or below it.
        if (athlete != 0)
            highest = kz::athletewriter::highestId(site.db(), site.meet().id);
    } catch (const kz::db::Error &e) {
        return serverFailure(QStringLiteral("读取运动员数据出错！"), e.message());
    }
    Entries entries;
    try {
        entries = classEntries(site, cls, sex, athlete, limits);
    } catch (const kz::db::Error &e) {
        return serverFailure(QStringLiteral("读取学生报名信息时数据库打开出错。"), e.message());
    }
    return {okReply(call.cookie(), formPageHtml(site, cls, sex, athlete, rowName, highest, events, limits, entries)), log.join('\n')};
}

Reply athleteFormMenRoute(Call &call) { return athleteFormPage(call, 1); }
Reply athleteFormWomenRoute(Call &call) { return athleteFormPage(call, 2); }

}  // namespace kz::webserver
