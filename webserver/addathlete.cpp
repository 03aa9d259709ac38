#include "webserver/addathlete.h"

#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "platform/text/text.h"
#include "webserver/classpage.h"
#include "webserver/form.h"
#include "webserver/formtext.h"
#include "webserver/site.h"

#include <mutex>
#include <set>

namespace kz::webserver {

namespace {

namespace rules = kz::entryrules;

// A refusal of the form or of the limits: the browser gets the text, the
// manager window's log the text and where it came from.
Reply refusal(const Call &call, const QString &text)
{
    return {errorReply("HTTP/1.1 400 Bad Request", text),
            text + QStringLiteral("，来自 ") + clientText(call.request.client)};
}

Reply failure(const QString &text, const kz::db::Error &e)
{
    return serverFailure(text, e.message());
}

struct Chosen {
    int id = 0;
    int kind = 0;
    int form = 0;
};

namespace writer = kz::athletewriter;

// What a chosen event is to the writer: a combined event (kind 3, form 0),
// a plain one of its entry form, or a catalogue row of neither shape,
// which counts nowhere and enters nothing.
int shapeOf(const Chosen &e)
{
    if (e.kind == 3)
        return e.form == 0 ? 0 : rules::noForm;
    return e.form >= 1 && e.form <= 3 ? e.form : rules::noForm;
}

// The message of the step a data-file failure stopped the store at.
QString stageText(const writer::Progress &at, const std::vector<rules::Choice> &set)
{
    const int form = at.choice < set.size() ? set[at.choice].form : rules::noForm;
    switch (at.step) {
    case writer::Step::Begin:
    case writer::Step::AthleteRow:
        return QStringLiteral("写入运动员序号出错。");
    case writer::Step::Athlete:
    case writer::Step::NewId:
        return QStringLiteral("读取运动员序号出错。");
    case writer::Step::Limits:
        return QStringLiteral("读取各项限报时数据库打开出错。");
    case writer::Step::Competitions:
        return form == 0   ? QStringLiteral("数据库出错，错误号：0006。")
               : form == 3 ? QStringLiteral("数据库出错，错误号：0005。")
                           : QStringLiteral("数据库出错，错误号：0002。");
    case writer::Step::Entries:
        if (form == 0)
            return QStringLiteral("数据库出错，错误号：0006。");
        break;
    case writer::Step::Commit:
        break;
    }
    return QStringLiteral("数据库出错，错误号：0003。写入数据库时出错，报名失败！");
}

QString limitText(const rules::Verdict &v, const QString &eventName)
{
    switch (v.breach) {
    case rules::Breach::ClassFull:
        return QStringLiteral("竞赛组限报%1人,不能再添加新的运动员.").arg(v.limit);
    case rules::Breach::PerAthlete:
        return QStringLiteral("超出每人限报");
    case rules::Breach::Combined:
        return QStringLiteral("超出全能限报");
    case rules::Breach::PerEvent:
        return QStringLiteral("%1 已有%2人报名,达到每项限报,你不能再报名该比赛!").arg(eventName).arg(v.count);
    case rules::Breach::None:
        break;
    }
    return {};
}

}  // namespace

Reply addAthleteRoute(Call &call)
{
    Site &site = call.site;
    const ClassId cls = *call.session;
    const std::string &body = call.request.body;
    const int meet = site.meet().id;

    // The form: each value its first 49 bytes.
    const auto field = [&body](std::string_view name) { return formField(body, name, 49); };
    const auto xb = field("xb");
    if (!xb)
        return refusal(call, QStringLiteral("出错了2"));
    const int sex = leadingNumber(*xb);
    if (sex == 0)
        return refusal(call, QStringLiteral("出错了3"));
    const auto t1 = field("T1");
    if (!t1)
        return refusal(call, QStringLiteral("出错了4"));
    const auto typed = formText(urlDecode(*t1));
    const QString name = typed ? typed->trimmed() : QString();
    if (name.isEmpty())
        return refusal(call, QStringLiteral("出错了5"));
    if (const QString problem = kz::text::nameProblem(name); !problem.isEmpty())
        return refusal(call, problem);
    const auto kz57 = field("KZ57");
    if (!kz57)
        return refusal(call, QStringLiteral("出错了6"));
    if (kz57->empty())
        return refusal(call, QStringLiteral("出错了7"));
    const qint64 athlete = leadingNumber(*kz57);
    if (body.find("&C1=") == std::string::npos)
        return refusal(call, QStringLiteral("出错了8"));
    std::vector<Chosen> chosen;
    for (auto at = body.find("&C1="); at != std::string::npos; at = body.find("&C1=", at + 4)) {
        std::string_view value = std::string_view(body).substr(at + 4);
        value = value.substr(0, value.find('&'));
        if (value.size() > 49)
            return refusal(call, QStringLiteral("出错了18"));
        if (!value.empty())
            chosen.push_back({leadingNumber(value), 0, 0});
    }
    if (chosen.empty())
        return refusal(call, QStringLiteral("出错了11"));

    auto &d = site.db();
    rules::Limits limits;
    try {
        limits = rules::classLimits(d, meet, cls.grade, sex);
    } catch (const kz::db::Error &e) {
        return failure(QStringLiteral("读取各项限报时数据库打开出错。"), e);
    }
    if (!limits.found)
        return refusal(call, QStringLiteral("ERROR12"));

    std::set<int> seen;
    for (Chosen &e : chosen)
        if (!seen.insert(e.id).second)
            return refusal(call, QStringLiteral("数据错误,有重报！"));
    std::vector<rules::Choice> set;
    qint64 individual = 0;
    qint64 combined = 0;
    std::vector<QString> names;
    for (Chosen &e : chosen) {
        try {
            const auto r = d.query(QStringLiteral("SELECT k.KZ86, k.KZ87, e.KZ43 FROM DAKZ2 e JOIN DAKZ8 k NOT INDEXED ON k.KZ88 = e.KZ43 "
                                                  "WHERE e.KZ44 = ? AND e.KZ45 = ? ORDER BY e.rowid, k.rowid LIMIT 1"),
                                   {meet, e.id});
            if (r.empty())
                return refusal(call, QStringLiteral("数据错误！"));
            e.kind = static_cast<int>(r[0]["KZ86"].toInt());
            e.form = static_cast<int>(r[0]["KZ87"].toInt());
            names.push_back(r[0]["KZ43"].toText());
        } catch (const kz::db::Error &err) {
            return failure(QStringLiteral("查比赛类型时出错！"), err);
        }
        // What the limits count: individual events and combined events; the
        // rest (teams, and a catalogue row of neither shape) count nowhere.
        set.push_back({shapeOf(e), e.id});
        individual += set.back().form == 1;
        combined += set.back().form == 0;
    }
    if (const rules::Verdict v = rules::loadVerdict(individual, combined, limits))
        return refusal(call, limitText(v, {}));

    // Storing: one transaction of the athlete writer, the limits checked
    // again inside it against what other requests and the desktop program
    // have written; the athlete gets his id (a new one) or his new name, and
    // his entries are replaced by the chosen events.
    writer::Change change;
    change.athlete = {athlete, cls.grade, cls.classNo, sex};
    change.name = name;
    change.choices = set;
    change.group = limits.groupId;
    change.limits = limits;
    // A round stored since the request was routed has closed registration:
    // nothing is stored (the draw would never see the athlete), and the
    // class page says why.
    change.closed = [&d, meet] { return registrationClosed(d, meet); };
    change.knownInClass = true;
    // A combined event without components in the group enters nothing; when
    // nothing at all can be entered, an athlete being edited keeps his name
    // and entries.
    change.skipEmpty = true;
    std::lock_guard lock(site.entryWriteLock);
    writer::Progress at;
    writer::Outcome out;
    try {
        out = writer::write(d, meet, change, &at);
    } catch (const kz::db::Error &e) {
        return failure(stageText(at, set), e);
    }
    switch (out.refusal) {
    case writer::Refusal::NoCompetition:
        return refusal(call, set[out.choice].form == 3 ? QStringLiteral("数据库出错，错误号：0004。")
                                                       : QStringLiteral("数据库出错，错误号：0001。"));
    case writer::Refusal::Limits: {
        QString eventName;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            if (chosen[i].id == out.verdict.event)
                eventName = names[i];
        return refusal(call, limitText(out.verdict, eventName));
    }
    case writer::Refusal::NothingEntered:
        return {redirectReply(call.cookie()),
                QStringLiteral("未能报名：所选比赛在该组没有比赛项目，未作改动，来自 ") + clientText(call.request.client)};
    default:
        break;
    }
    return {redirectReply(call.cookie()), {}};
}

}  // namespace kz::webserver
