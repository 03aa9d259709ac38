/*
 * Builds the administrator's two lists, the entries of the classes and the leaders with their
 * passwords, as plain HTML pages. Each route function first puts the request through adminRefusal,
 * which ends the browser's class session and lets the request go on only when it comes from the
 * loopback address with the current key; the answer is otherwise the log-in page. The page
 * functions make no such check themselves, so whatever calls them must have made it. A database
 * error drops the half-built page and becomes a failure reply.
 */
#include "webserver/admin.h"

#include "core/entryrules.h"
#include "platform/db/db.h"
#include "webserver/classpage.h"
#include "webserver/login.h"
#include "webserver/site.h"

#include <QStringList>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace kz::webserver {

namespace {

QString adminPageHead()
{
    return QStringLiteral(
        "<html>\r\n<head>\r\n<style>a{TEXT-DECORATION:none}</style>\r\n"
        "<meta http-equiv=\"pragma\" content=\"no-cache\">\r\n"
        "<meta http-equiv=\"Content-Language\" content=\"zh-cn\">\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
        "<title>KZ运动会管理系统Web电子报名</title>\r\n</head>\r\n<body>\r\n");
}

// The copy link: the list as plain text, one line per line break, on the
// clipboard (the old browsers' clipboard object, or the current one).
const char *const kCopyAndPrintLinks =
    "<script language=\"javascript\">\r\n"
    "function copyList() {\r\n"
    "  var html = document.getElementById(\"txt1\").innerHTML.replace(/<br\\s*\\/?>/gi, \"\\r\\n\");\r\n"
    "  var holder = document.createElement(\"div\");\r\n"
    "  holder.innerHTML = html;\r\n"
    "  var text = holder.textContent.replace(/\\u00a0/g, \" \");\r\n"
    "  if (window.clipboardData) window.clipboardData.setData(\"Text\", text);\r\n"
    "  else if (navigator.clipboard) navigator.clipboard.writeText(text);\r\n"
    "  alert(\"报名信息已复制，请到Word或者其他地方粘贴；\");\r\n"
    "  return false;\r\n"
    "}\r\n"
    "</script>\r\n"
    "<a href=\"#\" onclick=\"return copyList()\">&gt;&gt;&gt;&gt;&gt;&gt;复制本页内容&lt;&lt;&lt;&lt;&lt;&lt;</a> "
    "<a href=\"#\" onclick=\"window.print(); return false;\">打印本页</a>\r\n";

// Anything but the operator's own browser with the latest key gets the
// log-in page, which ends a class session as well.
std::optional<Reply> adminRefusal(Call &call)
{
    // Either page sets the browser's cookie to no session; the server
    // forgets it too.
    if (call.session)
        call.site.sessions().remove(call.token);
    // Cleared before the log-in page is built, so that page no longer finds a session in the call.
    call.session.reset();
    // The origin is tested before the key, so a remote request is refused whatever key it carries.
    // An empty result lets the caller go on; a reply is to be sent as it is.
    const bool local = call.request.loopback;
    if (local && isAdminKey(call.path, call.site.adminKey()))
        return std::nullopt;
    Reply r = loginPage(call);
    if (!local)
        r.log = QStringLiteral("管理页面只对本机开放，已拒绝来自 ") + clientText(call.request.client) + QStringLiteral(" 的请求");
    return r;
}

Reply adminFailure(const QString &text, const kz::db::Error &e)
{
    return serverFailure(text, e.message());
}

}  // namespace

bool isAdminKey(std::string_view path, const QString &key)
{
    const QByteArray k = key.toUtf8();
    // Counted in UTF-8 bytes: a key of four opens nothing, one of five is compared.
    if (k.size() <= 4)
        return false;
    const auto at = path.find("/ADMIN?");
    // Nine is the seven characters of /ADMIN? and the two of B= or P=. With the text found at 0
    // and a key of 11, the path needs at least 20 characters; a shorter one cannot hold the whole
    // key.
    if (at == std::string_view::npos || path.size() < at + 9 + static_cast<std::size_t>(k.size()))
        return false;
    // Just as many characters as the key has are compared, so what follows them in the path plays
    // no part.
    return samePassword(std::string(path.substr(at + 9, static_cast<std::size_t>(k.size()))),
                        std::string(k.constData(), static_cast<std::size_t>(k.size())));
}

Reply adminEntriesPage(Call &call)
{
    Site &site = call.site;
    // One list at a time, each after a short pause: building it reads every
    // class's entries.
    std::lock_guard lock(site.adminListLock);
    // The lock is held through the pause and the queries, so requests queue: of three that arrive
    // together, the last is answered after 1200 milliseconds at the earliest.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    QString page = adminPageHead();
    page += kCopyAndPrintLinks;
    page += QStringLiteral("<div id=\"txt1\">报名详细列表：");
    std::vector<ClassEntry> classes;
    std::map<int, QString> shortNames;
    try {
        classes = classList(site.db(), site.meet().id);
        for (const auto row : site.db().query(QStringLiteral("SELECT KZ109, KZ113 FROM DAKZ13 ORDER BY rowid")))
            shortNames.emplace(static_cast<int>(row["KZ109"].toInt()), row["KZ113"].toText());
    } catch (const kz::db::Error &e) {
        return adminFailure(QStringLiteral("数据库打开出错。"), e);
    }
    // The classes of a grade share its limits: read once per grade and sex.
    std::map<std::pair<int, int>, kz::entryrules::Limits> gradeLimits;
    for (const auto &entry : classes) {
        // A grade without a row in DAKZ13 gets an empty name here, since the map's index operator
        // adds one. Where two rows share a KZ109, the first by rowid gave the name.
        page += QStringLiteral("<br><br>%1(%2)班").arg(htmlEscaped(shortNames[entry.cls.grade]),
                                                       QString::number(entry.cls.classNo));
        for (const int sex : {1, 2}) {
            // Three classes of one grade cost two reads instead of six. A group that was not found
            // is remembered as well, so it is not asked for again.
            auto known = gradeLimits.find({entry.cls.grade, sex});
            if (known == gradeLimits.end()) {
                try {
                    known = gradeLimits
                                .emplace(std::pair(entry.cls.grade, sex),
                                         kz::entryrules::classLimits(site.db(), site.meet().id, entry.cls.grade, sex))
                                .first;
                } catch (const kz::db::Error &e) {
                    return adminFailure(QStringLiteral("读取各项限报时数据库打开出错。"), e);
                }
            }
            const kz::entryrules::Limits &limits = known->second;
            // A grade group without a group of this sex has no athletes of
            // it to list.
            if (!limits.found)
                continue;
            page += (sex == 1 ? QStringLiteral("<br>[男子](限报") : QStringLiteral("<br>[女子](限报")) +
                    limitsText(limits) + QStringLiteral(")\r\n");
            std::vector<ClassAthlete> athletes;
            try {
                athletes = classAthletes(site, entry.cls, sex, limits);
            } catch (const kz::db::Error &e) {
                return adminFailure(QStringLiteral("查讯学生报名信息时数据库打开出错。"), e);
            }
            // The numbering starts again at 1 for each sex of each class.
            int number = 0;
            for (const auto &a : athletes) {
                // Both values go in with one arg call, so a percent marker inside a name stays
                // plain text.
                page += QStringLiteral("<br>%1、%2:&nbsp;&nbsp;").arg(QString::number(++number), htmlEscaped(a.name));
                for (const auto &event : a.events)
                    page += htmlEscaped(event) + QStringLiteral("&nbsp;");
                if (a.notFull)
                    page += QStringLiteral("(未报满)");
            }
        }
    }
    page += QStringLiteral("</div></body>\r\n\r\n</html>");
    return {okReply(noSessionCookie, page), {}};
}

Reply adminPasswordsPage(Call &call)
{
    Site &site = call.site;
    QString page = adminPageHead();
    page += QStringLiteral("<div><br>班级密码列表：<br>\r\n");
    try {
        // The inner join leaves out a class whose grade has no row in DAKZ13.
        const auto rows = site.db().query(
            QStringLiteral("SELECT g.KZ113, a.KZ116, a.KZ119, a.KZ115 FROM DAKZ5 a JOIN DAKZ13 g ON g.KZ109 = a.KZ120 "
                           "WHERE a.KZ118 = ? AND a.KZ117 = 1 ORDER BY g.KZ109, a.KZ119, a.rowid"),
            {site.meet().id});
        for (const auto row : rows)
            page += QStringLiteral(".%1(%2)班：领队：%3&nbsp;&nbsp;&nbsp;&nbsp;密码：%4<br>\r\n")
                        .arg(htmlEscaped(row["KZ113"].toText()), QString::number(row["KZ119"].toInt()),
                             htmlEscaped(row["KZ115"].toText()), htmlEscaped(row["KZ116"].toText()));
    } catch (const kz::db::Error &e) {
        return adminFailure(QStringLiteral("获得密码时出错！"), e);
    }
    page += QStringLiteral("</div></body></html>");
    return {okReply(noSessionCookie, page), {}};
}

Reply adminEntriesRoute(Call &call)
{
    // Asked before the page function runs, so a refused request neither takes the list's lock nor
    // sits through its pause.
    if (auto refused = adminRefusal(call))
        return std::move(*refused);
    return adminEntriesPage(call);
}

Reply adminPasswordsRoute(Call &call)
{
    if (auto refused = adminRefusal(call))
        return std::move(*refused);
    return adminPasswordsPage(call);
}

}  // namespace kz::webserver
