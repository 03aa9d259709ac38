#include "webserver/deletes.h"

#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "platform/db/db.h"
#include "platform/text/namerule.h"
#include "webserver/classpage.h"
#include "webserver/form.h"
#include "webserver/formtext.h"
#include "webserver/site.h"
#include "webserver/whereabouts.h"
#include "webserver/whereaboutswords.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <optional>

namespace kz::webserver {

namespace {

QString sentFrom(const Call &call) { return QStringLiteral("，来自 ") + clientText(call.request.client); }

Reply formDataError(const Call &call, const QString &why)
{
    return {errorReply("HTTP/1.1 400 Bad Request", QStringLiteral("数据错误！")),
            QStringLiteral("数据错误！") + why + sentFrom(call)};
}

QString sexWord(int sex) { return sex == 1 ? QStringLiteral("男") : QStringLiteral("女"); }

QString quoted(const QString &name) { return QStringLiteral("“%1”").arg(name); }

// A posted number as sent: decimal digits alone, at most most; else
// nothing.
std::optional<qint64> postedNumber(std::string_view digits, qint64 most)
{
    if (digits.empty() || digits.size() > 48)
        return std::nullopt;
    qint64 v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > most)
            return std::nullopt;
    }
    return v;
}

// The meet's highest athlete id when the page was served (its hidden field
// "seen"): nothing when the page carries none (a page of before, a client of
// its own); false when it is no number.
bool readSeen(std::string_view body, std::optional<qint64> &seen)
{
    const auto field = exactField(body, "seen");
    if (!field)
        return true;
    seen = postedNumber(*field, 999'999'999'999'999'999);
    return seen.has_value();
}

// Each ticked athlete is deleted only while he stands as the page showed
// him: his id, the page's class and sex, and his name. One who went or
// changed since (his id nobody's, or another row's: a pupil added since on
// a deleted one's id, or he was renamed, moved or re-sexed elsewhere; or he
// was deleted and added again under a new id) is left, and whoever holds
// his id or his name now with him; so is a tick without the name (a page of
// before, a client of its own): who it meant is not known. The rest go:
// each of them is the pupil the teacher ticked, whatever became of another,
// and the page says exactly which did not go and why. A pupil of his name
// is he added again only where the page can tell he came after it (its
// highest id); else he may be another child, and the words never ask the
// teacher to tick him in the ticked one's place.
Reply deleteAthletes(Call &call, int sex)
{
    const std::string &body = call.request.body;
    if (body.empty())
        return formDataError(call, QStringLiteral("删除运动员的表单为空"));
    auto ticks = postedTicks(body, sex == 1 ? "manc1" : "mmc1");
    if (!ticks)
        return formDataError(call, QStringLiteral("删除运动员的表单中有无效的编号或姓名"));
    std::optional<qint64> seen;
    if (!readSeen(body, seen))
        return formDataError(call, QStringLiteral("删除运动员的表单中的网页标记无效"));
    // A tick sent twice is one.
    std::vector<PostedTick> unique;
    for (PostedTick &t : *ticks)
        if (std::find(unique.begin(), unique.end(), t) == unique.end())
            unique.push_back(std::move(t));

    namespace writer = kz::athletewriter;
    Site &site = call.site;
    const int meet = site.meet().id;
    const ClassId cls = *call.session;
    const writer::CameAfter after = writer::cameAfter(seen.value_or(0));
    QStringList deleted;  // names, for the page
    std::vector<writer::Shown> left;  // not deleted, for the page's words
    QStringList unnamed, gone, again, changed, withResult;  // ids, for the log
    QStringList goneText, refused, endings;  // the page's words
    bool retick = false;  // a pupil the words name stands in the list as the one ticked
    try {
        auto &d = site.db();
        // One transaction: those still as shown go together, or none when
        // the data file fails.
        kz::db::Transaction t(d);
        // A round stored since the request was routed has closed
        // registration: nothing goes, and the class page says why.
        if (registrationClosed(d, meet))
            return {redirectReply(call.cookie()), {}};
        for (const PostedTick &tick : unique) {
            const QString id = QString::number(tick.id);
            if (tick.name.isEmpty()) {
                unnamed << id;
                continue;
            }
            const writer::Shown shown{{tick.id, cls.grade, cls.classNo, sex}, tick.name};
            switch (writer::deleteAthletes(d, meet, writer::Removal::shown(shown, after))) {
            case writer::Removed::Done:
                deleted << quoted(tick.name);
                continue;
            case writer::Removed::NotThere:
                gone << id;
                break;
            case writer::Removed::Again:
                again << id;
                break;
            case writer::Removed::Changed:
                changed << id;
                break;
            case writer::Removed::HasResult:
                withResult << id;
                refused << quoted(tick.name) + QStringLiteral("已有比赛成绩，不能删除");
                continue;
            }
            left.push_back(shown);
        }
        // Told once every tick is done, of the page the teacher gets: a
        // pupil of his name deleted meanwhile is not said to stand. One
        // whose name was deleted too is "the other" of that name.
        ClassLists lists(site, cls);
        for (const writer::Shown &shown : left) {
            const QString who = (deleted.contains(quoted(shown.name)) ? QStringLiteral("勾选的另一名") : QString()) +
                                quoted(shown.name);
            const TickSaid said = tickWords(site, whereabouts(site, lists, cls, shown, after), shown, who);
            (said.gone ? goneText : refused) << said.line;
            retick = retick || said.retick;
            if (!said.ending.isEmpty() && !endings.contains(said.ending))
                endings << said.ending;
        }
        t.commit();
    } catch (const kz::db::Error &e) {
        return writeFailure(QStringLiteral("删除数据出错"), e);
    }
    if (left.empty() && withResult.isEmpty() && unnamed.isEmpty())
        return {redirectReply(call.cookie()), {}};

    QStringList why;
    if (!gone.isEmpty())
        why << QStringLiteral("编号 %1 已无运动员").arg(gone.join(','));
    if (!again.isEmpty())
        why << QStringLiteral("编号 %1 已无运动员，本班有网页打开后添加的同名运动员（删除后重新添加的）").arg(again.join(','));
    if (!changed.isEmpty())
        why << QStringLiteral("编号 %1 已不是网页所示的本班%2运动员").arg(changed.join(','), sexWord(sex));
    if (!withResult.isEmpty())
        why << QStringLiteral("编号 %1 已有比赛成绩").arg(withResult.join(','));
    if (!unnamed.isEmpty())
        why << QStringLiteral("编号 %1 没有附带网页所示的姓名（旧网页或其他程序发来的）").arg(unnamed.join(','));
    const QString log = QStringLiteral("删除请求中的") + why.join(QStringLiteral("，")) + QStringLiteral("，未删除") +
                        sentFrom(call);

    QString notice;
    if (!deleted.isEmpty())
        notice = QStringLiteral("已删除") + deleted.join(QStringLiteral("、")) + QStringLiteral("。");
    for (const QString &line : goneText)
        notice += line + QStringLiteral("。");
    if (!refused.isEmpty())
        notice += QStringLiteral("以下勾选的运动员没有删除：") + refused.join(QStringLiteral("；")) + QStringLiteral("。");
    if (!unnamed.isEmpty())
        notice += (refused.isEmpty() ? QStringLiteral("勾选的%1名运动员没有删除") : QStringLiteral("另有%1名勾选的运动员没有删除"))
                      .arg(unnamed.size()) +
                  QStringLiteral("：提交的网页是旧的，没有写明勾选的是哪一名运动员。");
    // Sent back to the list only where it shows the pupil the words name;
    // else only on a condition the teacher can check.
    if (retick || !unnamed.isEmpty())
        notice += retickText();
    notice += endings.join(QString());
    return noticeReply(call, notice, log);
}

}  // namespace

QString tickValue(qint64 id, const QString &name) { return QString::number(id) + '.' + name; }

std::optional<std::vector<PostedTick>> postedTicks(std::string_view body, std::string_view field)
{
    const std::string key = std::string(field) + '=';
    std::vector<PostedTick> ticks;
    for (auto at = body.find(key); at != std::string_view::npos; at = body.find(key, at)) {
        // The field's own name, not the end of another's.
        const bool own = at == 0 || body[at - 1] == '&';
        at += key.size();
        const std::string_view value = body.substr(at, body.find('&', at) - at);
        at += value.size();
        if (!own)
            continue;
        if (value.size() > longestTickValue)
            return std::nullopt;
        // The id as sent, digits alone; then, after the first ".", the name.
        const auto dot = value.find('.');
        const auto id = postedNumber(value.substr(0, dot), INT_MAX);
        if (!id || *id == 0)
            return std::nullopt;
        PostedTick tick{static_cast<int>(*id), {}};
        if (dot != std::string_view::npos) {
            // Compared with his row as it is, never stored: read whole, its
            // length bounded.
            const auto name = formText(urlDecode(value.substr(dot + 1)));
            if (!name || name->isEmpty() || name->size() > longestTickName)
                return std::nullopt;
            tick.name = *name;
        }
        ticks.push_back(std::move(tick));
    }
    return ticks;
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
