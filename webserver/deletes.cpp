#include "webserver/deletes.h"

#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "platform/db/db.h"
#include "platform/text/namerule.h"
#include "webserver/classpage.h"
#include "webserver/form.h"
#include "webserver/formtext.h"
#include "webserver/site.h"

#include <QStringList>

#include <climits>

namespace kz::webserver {

namespace {

QString sentFrom(const Call &call) { return QStringLiteral("，来自 ") + clientText(call.request.client); }

Reply formDataError(const Call &call, const QString &why)
{
    return {errorReply("HTTP/1.1 400 Bad Request", QStringLiteral("数据错误！")),
            QStringLiteral("数据错误！") + why + sentFrom(call)};
}

Reply deleteAthletes(Call &call, int sex)
{
    const std::string &body = call.request.body;
    if (body.empty())
        return formDataError(call, QStringLiteral("删除运动员的表单为空"));
    const auto ids = postedIds(body, sex == 1 ? "manc1" : "mmc1");
    if (!ids)
        return formDataError(call, QStringLiteral("删除运动员的表单中有无效的编号"));

    Site &site = call.site;
    const int meet = site.meet().id;
    const ClassId cls = *call.session;
    QStringList skipped;
    try {
        auto &d = site.db();
        // All of the ticked athletes go, or none.
        kz::db::Transaction t(d);
        // A round stored since the request was routed has closed
        // registration: nothing goes, and the class page says why.
        if (registrationClosed(d, meet))
            return {redirectReply(call.cookie()), {}};
        for (const int id : *ids) {
            // Only an athlete of the class and the page's sex.
            namespace writer = kz::athletewriter;
            if (writer::deleteAthletes(d, meet, writer::Removal::classAthlete({id, cls.grade, cls.classNo, sex})) ==
                writer::Removed::NotThere)
                skipped << QString::number(id);
        }
        t.commit();
    } catch (const kz::db::Error &e) {
        return writeFailure(QStringLiteral("删除数据出错"), e);
    }
    QString log;
    if (!skipped.isEmpty())
        log = QStringLiteral("删除请求中的编号 %1 不是本班%2运动员，未删除")
                  .arg(skipped.join(','), sex == 1 ? QStringLiteral("男") : QStringLiteral("女")) +
              sentFrom(call);
    return {redirectReply(call.cookie()), log};
}

}  // namespace

std::optional<std::vector<int>> postedIds(std::string_view body, std::string_view field)
{
    const std::string key = std::string(field) + '=';
    std::vector<int> ids;
    for (auto at = body.find(key); at != std::string_view::npos; at = body.find(key, at)) {
        at += key.size();
        const std::string_view value = body.substr(at, body.find('&', at) - at);
        at += value.size();
        if (value.empty() || value.size() > 48)
            return std::nullopt;
        long long id = 0;
        for (const char c : value) {
            if (c < '0' || c > '9')
                return std::nullopt;
            id = id * 10 + (c - '0');
            if (id > INT_MAX)
                return std::nullopt;
        }
        if (id == 0)
            return std::nullopt;
        ids.push_back(static_cast<int>(id));
    }
    return ids;
}

Reply deleteMenRoute(Call &call) { return deleteAthletes(call, 1); }
Reply deleteWomenRoute(Call &call) { return deleteAthletes(call, 2); }

Reply setLeaderRoute(Call &call)
{
    // Decoded whole, never stored cut: a text the registration window's box
    // would not take is refused.
    const std::string &body = call.request.body;
    const auto leaders = formText(urlDecode(formField(body, "TL", body.size()).value_or(std::string())));
    if (!leaders)
        return formDataError(call, QStringLiteral("领队姓名不是有效的文字"));
    const QString names = leaders->trimmed();
    // The same rule as every name: nothing a page or a printed sheet cannot
    // show; and the length the window's box counts.
    QString problem = kz::text::namesProblem(names);
    if (problem.isEmpty() && names.size() > kz::entryrules::longestLeaders)
        problem = QStringLiteral("超过%1个字符，太长了，无法保存。").arg(kz::entryrules::longestLeaders);
    if (!problem.isEmpty())
        return {errorReply("HTTP/1.1 400 Bad Request", problem),
                QStringLiteral("领队姓名未保存：") + problem + sentFrom(call)};
    Site &site = call.site;
    try {
        auto &d = site.db();
        kz::db::Transaction t(d);
        if (registrationClosed(d, site.meet().id))
            return {redirectReply(call.cookie()), {}};
        // Only the class's own account changes; a class without one has no
        // log-in either.
        kz::entryrules::saveLeaders(d, site.meet().id, call.session->grade, call.session->classNo,
                                    names, false);
        t.commit();
    } catch (const kz::db::Error &e) {
        return writeFailure(QStringLiteral("更新数据出错！"), e);
    }
    return {redirectReply(call.cookie()), {}};
}

}  // namespace kz::webserver
