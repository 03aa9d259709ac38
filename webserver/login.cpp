#include "webserver/login.h"

#include "core/meetstore.h"
#include "platform/db/db.h"
#include "webserver/form.h"
#include "webserver/site.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

namespace kz::webserver {

std::vector<ClassEntry> classList(kz::db::Database &d, int meet)
{
    const auto rows = d.query(QStringLiteral("SELECT KZ109, KZ110, KZ111, KZ113 FROM DAKZ13 WHERE KZ121 IN "
                                             "(SELECT g.KZ201 FROM DAKZ17 g JOIN DAKZ6 c ON c.KZ96 = g.KZ200 "
                                             "WHERE c.KZ99 = ?) ORDER BY rowid"),
                              {meet});
    std::vector<ClassEntry> out;
    for (const auto row : rows) {
        const int grade = static_cast<int>(row["KZ109"].toInt());
        const int classes = static_cast<int>(row["KZ111"].toInt());
        for (int c = 1; c <= classes; ++c) {
            QString label = row["KZ113"].toText();
            if (classes > 1)
                label += '(' + QString::number(c) + ')';
            label += row["KZ110"].toText();
            out.push_back({{grade, c}, label});
        }
    }
    return out;
}

QString classLabel(Site &site, ClassId cls)
{
    try {
        for (const auto &e : classList(site.db(), site.meet().id))
            if (e.cls == cls)
                return e.label;
    } catch (const kz::db::Error &) {
        // the numbers say it too
    }
    return QStringLiteral("年级%1班级%2").arg(cls.grade).arg(cls.classNo);
}

namespace {

// A lock's length as the page and the log say it: minutes, rounded up.
long long wholeMinutes(std::chrono::seconds wait) { return std::max<long long>(1, (wait.count() + 59) / 60); }

// The red lines below the log-in form.
QString wrongPasswordLine() { return QStringLiteral("密码输入错误，请重输！"); }

QString lockedLine(std::chrono::seconds wait)
{
    return QStringLiteral("密码输入错误次数过多，请%1分钟后再试！").arg(wholeMinutes(wait));
}

QString fullLine(std::chrono::seconds wait)
{
    return QStringLiteral("登录尝试过多，服务器暂不受理新的登录，请%1分钟后再试！").arg(wholeMinutes(wait));
}

// The address is paused for wrong passwords at other classes (a staff room
// behind one router): the one asking did not type wrong.
QString othersLine(std::chrono::seconds wait)
{
    return QStringLiteral("同一网络地址上其他班级的密码输错次数过多，该地址的登录暂停，请%1分钟后再试！")
        .arg(wholeMinutes(wait));
}

// The log-in table is full and every address in it holds one session.
QString tableFullLine() { return QStringLiteral("登录的用户过多，服务器暂不受理新的登录，请稍后再试！"); }

// The page of a refused try, with the log line of what it started.
Reply refusedPage(Call &call, ClassId cls, const LoginGuard::Verdict &v)
{
    Site &site = call.site;
    const std::string &client = call.request.client;
    const QString line = v.full ? fullLine(v.wait) : v.othersTries ? othersLine(v.wait) : lockedLine(v.wait);
    Reply r = loginPage(call, line, cls);
    QStringList lines;
    if (v.lockStarted)
        lines << QStringLiteral("%1的密码多次输错，来自 %2 的该班登录暂停%3分钟")
                     .arg(classLabel(site, cls), clientText(client))
                     .arg(wholeMinutes(v.wait));
    if (v.addressLockStarted)
        lines << QStringLiteral("来自 %1 的密码多次输错，该地址的登录暂停%2分钟")
                     .arg(clientText(client))
                     .arg(wholeMinutes(v.wait));
    if (!r.log.isEmpty())
        lines.prepend(r.log);
    r.log = lines.join(QStringLiteral("；"));
    return r;
}

// What the log hears of a full lock table.
QString newsLine(const LoginGuard::News &n)
{
    static_assert(LoginGuard::sharedRefill == std::chrono::minutes(1), "the line says a minute");
    const QString counts = QStringLiteral("%1分钟内不在记录中的地址受理登录%2次、拒绝%3次")
                               .arg(n.over.count())
                               .arg(n.judged)
                               .arg(n.refused);
    switch (n.kind) {
    case LoginGuard::News::Full:
        return QStringLiteral("输错密码的记录已满（%1条），不在记录中的地址改为共用限额：每分钟受理1次输错，"
                              "用完时登录请稍候再试（首个来自 %2）")
            .arg(LoginGuard::maxEntries)
            .arg(clientText(n.first));
    case LoginGuard::News::StillFull:
        return QStringLiteral("输错密码的记录仍满：") + counts;
    case LoginGuard::News::Room:
        return QStringLiteral("输错密码的记录已有空位，各地址恢复分别计数（此前") + counts + QStringLiteral("）");
    }
    return {};
}

}  // namespace

namespace {

// The log-in page with the session cookie value given.
Reply loginPageSetting(Call &call, const QString &errorLine, ClassId selected, const std::string &cookie)
{
    Site &site = call.site;
    std::vector<ClassEntry> classes;
    try {
        classes = classList(site.db(), site.meet().id);
    } catch (const kz::db::Error &e) {
        return serverFailure(QStringLiteral("数据库打开出错。"), e.message());
    }
    // The hint names the school's setting, whatever it is now.
    QString password;
    try {
        password = kz::meetstore::defaultClassPassword(site.db()).value_or(QString());
    } catch (const kz::db::Error &) {
        password.clear();
    }

    const bool firstSelected = selected == ClassId{};
    QString options;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const auto &e = classes[i];
        const bool chosen = firstSelected ? i == 0 : e.cls == selected;
        options += QStringLiteral("<option value=\"%1,%2\"%3>%4</option>\r\n")
                       .arg(e.cls.grade)
                       .arg(e.cls.classNo)
                       .arg(chosen ? QStringLiteral(" selected") : QString())
                       .arg(htmlEscaped(e.label));
    }

    QString page = QStringLiteral(
        "<html>\r\n<head>\r\n"
        "<meta http-equiv=\"pragma\" content=\"no-cache\">\r\n"
        "<meta http-equiv=\"Content-Language\" content=\"zh-cn\">\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<title>KZ运动会管理系统Web电子报名</title>\r\n"
        "</head>\r\n<body>\r\n"
        "<p align=\"center\">欢迎使用KZ运动会Web报名系统！</p>\r\n");
    page += "<p align=\"center\">" + htmlEscaped(site.meet().organiser + site.meet().name) + "</p>\r\n";
    page += QStringLiteral(
        "<div align=\"center\">\r\n"
        "<table border=\"2\" width=\"301\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>\r\n"
        "<br>\r\n<p align=\"center\">用户登陆</p>\r\n"
        "<form method=\"POST\" action=\"LOGIN\">\r\n<div align=\"center\">\r\n"
        "<table border=\"0\" width=\"300\" cellspacing=\"6\" cellpadding=\"2\">\r\n"
        "<tr><td width=\"93\">选择班级：</td><td><select size=\"1\" name=\"D1\">\r\n");
    page += options;
    page += QStringLiteral(
        "</select></td></tr>\r\n"
        "<tr><td width=\"93\">输入密码：</td><td><input type=\"password\" name=\"TP\" size=\"20\">"
        "<input type=\"hidden\" name=\"PS\" value=\"1\"></td></tr>\r\n"
        "<tr><td width=\"93\">　</td><td><input type=\"submit\" value=\"提交\" name=\"B1\">&nbsp;&nbsp;"
        "<input type=\"reset\" value=\"重置\" name=\"B2\"><br><br>初始密码为");
    page += htmlEscaped(password);
    page += QStringLiteral("</td></tr>\r\n</table>\r\n</div>\r\n</form>\r\n</td></tr></table>\r\n</div>\r\n");
    if (!errorLine.isEmpty())
        page += QStringLiteral("<p align=\"center\"><font color=\"#FF0000\">") + htmlEscaped(errorLine) +
                QStringLiteral("</font></p>\r\n");
    page += QStringLiteral("</body>\r\n</html>\r\n");
    return {okReply(cookie, page), {}};
}

}  // namespace

Reply loginPage(Call &call, const QString &errorLine, ClassId selected)
{
    return loginPageSetting(call, errorLine, selected, noSessionCookie);
}

bool samePassword(const std::string &a, const std::string &b)
{
    // Every byte of the longer text is looked at whatever differs first.
    const std::size_t n = std::max(a.size(), b.size());
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

std::vector<qint64> accountsWithPassword(kz::db::Database &d, int meet, ClassId cls, const std::string &typed,
                                         bool *known)
{
    const auto rows = d.query(QStringLiteral("SELECT rowid AS r, KZ116 FROM DAKZ5 WHERE KZ118 = ? AND KZ117 = 1 "
                                             "AND KZ120 = ? AND KZ119 = ? ORDER BY rowid"),
                              {meet, cls.grade, cls.classNo});
    if (known)
        *known = !rows.empty();
    std::vector<qint64> out;
    for (const auto row : rows) {
        const auto &stored = row["KZ116"];
        if (stored.isNull())
            continue;
        const QByteArray bytes = stored.toText().toUtf8();
        if (samePassword(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), typed))
            out.push_back(row["r"].toInt());
    }
    return out;
}

std::size_t classAccountCount(kz::db::Database &d, int meet)
{
    return static_cast<std::size_t>(
        d.query(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT KZ120, KZ119 FROM DAKZ5 WHERE KZ118 = ? "
                               "AND KZ117 = 1)"),
                {meet})
            .scalar()
            .toInt());
}

namespace {

Reply judgeLogin(Call &call)
{
    const std::string &body = call.request.body;
    // The form is small; anything larger is no log-in of ours (the four
    // bytes are the empty line before the form data).
    if (body.size() + 4 > 90)
        return {badRequestReply(), QStringLiteral("登录表单过长，来自 ") + clientText(call.request.client)};
    const std::string d1 = formValue(body, "D1");
    const auto percent = d1.find('%');
    if (percent == std::string::npos)
        return {badRequestReply(), QStringLiteral("登录表单无效，来自 ") + clientText(call.request.client)};
    const std::string gradeText = d1.substr(0, std::min<std::size_t>(percent, 9));
    std::string classText = percent + 3 <= d1.size() ? d1.substr(percent + 3) : std::string();
    classText = classText.substr(0, std::min<std::size_t>(classText.find('%'), 9));
    const ClassId cls{leadingNumber(gradeText), leadingNumber(classText)};
    const std::string typed = formValue(body, "TP");

    Site &site = call.site;
    const std::string &client = call.request.client;
    const bool someClass = cls.grade > 0 && cls.classNo > 0;
    // A locked address is not told whether this try was right.
    if (someClass) {
        if (const LoginGuard::Verdict v = site.loginGuard().check(client, cls); v.wait.count() > 0)
            return refusedPage(call, cls, v);
    }
    bool found = false;
    bool known = false;
    try {
        found = !accountsWithPassword(site.db(), site.meet().id, cls, typed, &known).empty();
    } catch (const kz::db::Error &e) {
        return serverFailure(QStringLiteral("验证用户名时数据库打开出错。"), e.message());
    }
    // Only a class that has an account is counted: tries at classes that do
    // not exist would otherwise fill the table, and a full table refuses the
    // log-ins of every address and class it does not hold yet.
    if (!someClass || !known)
        return loginPage(call, wrongPasswordLine(), cls);
    const LoginGuard::Verdict verdict = site.loginGuard().settle(client, cls, found);
    if (!verdict.in)
        return verdict.wait.count() == 0 ? loginPage(call, wrongPasswordLine(), cls) : refusedPage(call, cls, verdict);
    // One address may hold a session for each of the meet's classes (a
    // staff room, a whole school behind one router): counted afresh, as the
    // desktop may add classes while the server runs.
    try {
        site.sessions().setClassCount(classAccountCount(site.db(), site.meet().id));
    } catch (const kz::db::Error &e) {
        return serverFailure(QStringLiteral("验证用户名时数据库打开出错。"), e.message());
    }
    const std::string token = site.sessions().add(call.request.client, cls);
    if (token.empty()) {
        Reply r = loginPage(call, tableFullLine(), cls);
        if (const std::size_t refused = site.sessions().takeRefused(); refused > 0) {
            // What lapses, and when, as the table holds it now: a flood that
            // follows its log-ins to the class page uses every session, and
            // those lapse only once idle for hours.
            const std::size_t held = site.sessions().size();
            const std::size_t unused = std::min(held, site.sessions().neverUsed());
            r.log = QStringLiteral("登录已满（%1个会话，各地址的每个班级都只有一个），新的登录已拒绝%2次，最近一次来自 %3。"
                                   "其中%4个会话登录后从未使用，%5分钟内自动失效；其余%6个已使用过，空闲%7小时后才失效。"
                                   "若仍无法登录，可查找发出大量登录的电脑，"
                                   "或点“关闭WEB电子报名”后重新启动本程序，清空所有登录（各班需重新登录）；"
                                   "已登录的班级可修改本班密码，使打印的初始密码不再可用。")
                        .arg(SessionTable::maxSessions)
                        .arg(refused)
                        .arg(clientText(client))
                        .arg(unused)
                        .arg(std::chrono::minutes(SessionTable::unusedLimit).count())
                        .arg(held - unused)
                        .arg(std::chrono::hours(SessionTable::idleLimit).count());
        }
        return r;
    }
    call.token = token;
    call.session = cls;
    return {redirectReply(call.token), {}};
}

}  // namespace

Reply doLogin(Call &call)
{
    Reply r = judgeLogin(call);
    QStringList lines;
    if (!r.log.isEmpty())
        lines << r.log;
    for (const auto &n : call.site.loginGuard().takeNews())
        lines << newsLine(n);
    r.log = lines.join(QStringLiteral("；"));
    return r;
}

Reply endedSessionPage(Call &call, bool sent)
{
    return loginPage(call, sent ? QStringLiteral("登录已失效，刚才提交的内容没有保存，请重新登录后再提交。")
                                : QStringLiteral("登录已失效，请重新登录。"));
}

Reply otherClassPage(Call &call, ClassId formClass)
{
    const QString line = QStringLiteral("此浏览器已改为登录%1，刚才提交的内容没有保存，请重新登录后再提交。")
                             .arg(classLabel(call.site, *call.session));
    return loginPageSetting(call, line, formClass, call.cookie());
}

Reply loginRoute(Call &call) { return loginPage(call); }
Reply loginPostRoute(Call &call) { return doLogin(call); }

}  // namespace kz::webserver
