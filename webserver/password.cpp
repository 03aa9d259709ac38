#include "webserver/password.h"

#include "platform/db/db.h"
#include "webserver/classpage.h"
#include "webserver/form.h"
#include "webserver/login.h"
#include "webserver/site.h"

#include <algorithm>

namespace kz::webserver {

namespace {

// The field checks of the page. checknum runs on every change of a field
// (onpropertychange for old browsers, oninput for the others) and keeps
// the field to letters and digits; ck1 checks the form before it is sent;
// go counts down after a change and then loads the class page.
const char *const kPasswordScript =
    "<script language=\"javascript\">\r\n"
    "var lastOk = [\"\", \"\", \"\"];\r\n"
    "var fieldNames = [\"pold\", \"pnew1\", \"pnew2\"];\r\n"
    "function checknum(i) {\r\n"
    "  var f = document.changeps.elements[fieldNames[i - 1]];\r\n"
    "  if (f.value == lastOk[i - 1]) return;\r\n"
    "  if (/[^A-Za-z0-9]/.test(f.value)) {\r\n"
    "    f.value = lastOk[i - 1];\r\n"
    "    alert(\"只能输入字母和数字！\");\r\n"
    "  } else {\r\n"
    "    lastOk[i - 1] = f.value;\r\n"
    "  }\r\n"
    "}\r\n"
    "function trim(s) { return s.replace(/^\\s+|\\s+$/g, \"\"); }\r\n"
    "function ck1() {\r\n"
    "  var f = document.changeps;\r\n"
    "  if (trim(f.pold.value) == \"\") { alert(\"请输入原来的密码!\"); f.pold.focus(); return false; }\r\n"
    "  if (trim(f.pnew1.value) == \"\") { alert(\"请输入新的密码!\"); f.pnew1.focus(); return false; }\r\n"
    "  if (trim(f.pnew2.value) == \"\") { alert(\"请重新输入一遍新的密码!\"); f.pnew2.focus(); return false; }\r\n"
    "  if (f.pnew1.value != f.pnew2.value) {\r\n"
    "    alert(\"两次输入的新密码不一样，请重输！\"); f.pnew2.focus(); return false;\r\n"
    "  }\r\n"
    "  return true;\r\n"
    "}\r\n"
    "function go(t, address) {\r\n"
    "  var f = document.changeps;\r\n"
    "  f.pold.disabled = true; f.pnew1.disabled = true; f.pnew2.disabled = true;\r\n"
    "  f.B1.disabled = true; f.B2.disabled = true;\r\n"
    "  var link = \"<a href=\\\"\" + address + \"\\\">班级主页！</a>\";\r\n"
    "  document.getElementById(\"state\").innerHTML =\r\n"
    "    \"密码修改成功，<span id=\\\"count\\\">\" + t + \"</span>后跳转至\" + link;\r\n"
    "  var n = t;\r\n"
    "  var timer = setInterval(function () {\r\n"
    "    n = n - 1;\r\n"
    "    if (n > 0) { document.getElementById(\"count\").innerHTML = n; return; }\r\n"
    "    clearInterval(timer);\r\n"
    "    document.body.innerHTML = \"正在跳转至：\" + link;\r\n"
    "    location.href = address;\r\n"
    "  }, 1000);\r\n"
    "}\r\n"
    "</script>\r\n";

QString passwordRow(const char *label, const char *name, int number)
{
    return QStringLiteral("<tr><td width=\"120\" align=\"right\">%1</td><td><input type=\"password\" name=\"%2\" "
                          "size=\"20\" onpropertychange=\"checknum(%3)\" oninput=\"checknum(%3)\"></td></tr>\r\n")
        .arg(QString::fromUtf8(label), QString::fromLatin1(name))
        .arg(number);
}

bool lettersAndDigits(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

Reply passwordPage(Call &call, PasswordState state)
{
    QString page = pageHeader(call.site.meet());
    page += kPasswordScript;
    page += QStringLiteral(
        "<tr><td>\r\n"
        "<form name=\"changeps\" method=\"POST\" action=\"/PASS\">\r\n"
        "<table border=\"0\" width=\"100%\" cellspacing=\"4\" cellpadding=\"0\">\r\n");
    page += passwordRow("请输入原密码：", "pold", 1);
    page += passwordRow("请输入新密码：", "pnew1", 2);
    page += passwordRow("请重复新密码：", "pnew2", 3);
    page += QStringLiteral(
        "<tr><td>　</td><td><input type=\"hidden\" name=\"cps\" value=\"1\">");
    // The page after a change has no session when a full table took the
    // browser's new one's place.
    if (call.session)
        page += formClassField(*call.session);
    page += QStringLiteral(
        "<input type=\"submit\" value=\"提交\" name=\"B1\" onclick=\"return ck1()\">&nbsp;&nbsp;"
        "<input type=\"reset\" value=\"重置\" name=\"B2\">&nbsp;&nbsp;"
        "<input type=\"button\" value=\"返回\" name=\"B3\" onclick=\"location.href='/VIEW'\"></td></tr>\r\n");
    QString row;
    switch (state) {
    case PasswordState::Form: break;
    case PasswordState::Changed: row = QStringLiteral("<script language=\"javascript\">go(6, \"/VIEW\");</script>"); break;
    case PasswordState::WrongOld: row = QStringLiteral("密码修改失败！"); break;
    case PasswordState::TooShort: row = QStringLiteral("密码修改失败！新密码必须大于四位。"); break;
    case PasswordState::Mismatch: row = QStringLiteral("密码修改失败！两次输入的新密码不一样，请重输！"); break;
    case PasswordState::NotAlphanumeric: row = QStringLiteral("密码修改失败！只能输入字母和数字！"); break;
    }
    if (state != PasswordState::Form)
        page += QStringLiteral("<tr><td>　</td><td id=\"state\">") + row + QStringLiteral("</td></tr>\r\n");
    page += QStringLiteral("</table>\r\n</form>\r\n</td></tr>\r\n</table>\r\n");
    page += pageEnd();
    return {okReply(call.cookie(), page), {}};
}

Reply changePassword(Call &call)
{
    const std::string &body = call.request.body;
    // As sent, undecoded, as the log-in reads its password.
    const std::string old = formValue(body, "pold");
    const std::string new1 = formValue(body, "pnew1");
    const std::string new2 = formValue(body, "pnew2");
    if (new1 != new2) {
        Reply r = passwordPage(call, PasswordState::Mismatch);
        r.log = QStringLiteral("修改密码时数据错误！两次输入的新密码不同，来自 ") + clientText(call.request.client);
        return r;
    }
    if (new1.size() < 4)
        return passwordPage(call, PasswordState::TooShort);
    // The log-in compares the password as the form sends it: a character
    // the browser percent-encodes would never match again once stored.
    if (!lettersAndDigits(new1))
        return passwordPage(call, PasswordState::NotAlphanumeric);

    Site &site = call.site;
    const ClassId cls = *call.session;
    bool changed = false;
    try {
        auto &d = site.db();
        kz::db::Transaction t(d);
        for (const qint64 account : accountsWithPassword(d, site.meet().id, cls, old)) {
            d.exec(QStringLiteral("UPDATE DAKZ5 SET KZ116 = ? WHERE rowid = ?"),
                   {QString::fromLatin1(new1.data(), static_cast<qsizetype>(new1.size())), account});
            changed = true;
        }
        t.commit();
    } catch (const kz::db::Error &e) {
        return writeFailure(QStringLiteral("修改密码时数据库错误！"), e);
    }
    if (!changed)
        return passwordPage(call, PasswordState::WrongOld);
    // Whoever else was logged in as the class with the old password is out;
    // this browser goes on with a new token.
    site.sessions().removeClass(cls);
    call.token = site.sessions().add(call.request.client, cls);
    // The removal made room; only a full table's flood taking it meanwhile
    // leaves the browser logged out.
    if (call.token.empty())
        call.session.reset();
    return passwordPage(call, PasswordState::Changed);
}

Reply passwordPageRoute(Call &call) { return passwordPage(call, PasswordState::Form); }
Reply changePasswordRoute(Call &call) { return changePassword(call); }

}  // namespace kz::webserver
