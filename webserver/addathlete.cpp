#include "webserver/addathlete.h"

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

// The entries of a chosen event in the athlete's group: the competitions to
// insert, or an error number of the storing messages.
struct Target {
    std::vector<qint64> competitions;
    const char *missing = nullptr;  // the message when none was found
};

Target targetOf(kz::db::Database &d, int meet, int group, const QString &groupName, int sex, const Chosen &e)
{
    if ((e.form == 1 || e.form == 2) && e.kind != 3) {
        const auto c = d.query(QStringLiteral("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ8 = ? AND KZ11 = ? AND KZ136 = 0 "
                                              "ORDER BY rowid LIMIT 1"),
                               {meet, e.id, group});
        if (c.empty())
            return {{}, "数据库出错，错误号：0001。"};
        return {{c[0]["KZ9"].toInt()}, nullptr};
    }
    if (e.form == 3 && e.kind != 3) {
        // A woman's mixed-team entry goes to the competition of the men's group.
        const auto c = sex == 2
                           ? d.query(QStringLiteral("SELECT c.KZ9 FROM DAKZ16 c JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = c.KZ3 "
                                                    "WHERE c.KZ3 = ? AND c.KZ8 = ? AND c.KZ136 = 0 AND g.KZ105 = 1 AND g.KZ96 = ? "
                                                    "ORDER BY c.rowid LIMIT 1"),
                                     {meet, e.id, groupName})
                           : d.query(QStringLiteral("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ8 = ? AND KZ11 = ? AND KZ136 = 0 "
                                                    "ORDER BY rowid LIMIT 1"),
                                     {meet, e.id, group});
        if (c.empty())
            return {{}, "数据库出错，错误号：0004。"};
        return {{c[0]["KZ9"].toInt()}, nullptr};
    }
    Target t;
    if (e.form == 0 && e.kind == 3)
        for (const auto c : d.query(QStringLiteral("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ136 = ? AND KZ11 = ? ORDER BY rowid"),
                                    {meet, e.id, group}))
            t.competitions.push_back(c["KZ9"].toInt());
    return t;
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
    QString groupName;
    try {
        limits = rules::classLimits(d, meet, cls.grade, sex);
        groupName = rules::gradeGroup(d, cls.grade);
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
        const bool isIndividual = e.form == 1 && e.kind < 3;
        const bool isCombined = e.form == 0 && e.kind == 3;
        individual += isIndividual;
        combined += isCombined;
        set.push_back({isIndividual ? 1 : isCombined ? 0 : 2, e.id});
    }
    if (const rules::Verdict v = rules::loadVerdict(individual, combined, limits))
        return refusal(call, limitText(v, {}));

    // Storing: one transaction, the limits checked again inside it against
    // what other requests and the desktop program have written.
    std::lock_guard lock(site.entryWriteLock);
    // The message of the step a data-file failure stops; nothing is kept.
    QString stage = QStringLiteral("写入运动员序号出错。");
    try {
        kz::db::Transaction t(d);
        // A round stored since the request was routed has closed
        // registration: nothing is stored (the draw would never see the
        // athlete), and the class page says why.
        if (registrationClosed(d, meet))
            return {redirectReply(call.cookie()), {}};
        stage = QStringLiteral("读取运动员序号出错。");
        const rules::Athlete who{athlete, cls.grade, cls.classNo, sex};
        if (athlete != 0 && !isClassAthlete(d, meet, athlete, cls, sex))
            return {redirectReply(call.cookie()), {}};
        stage = QStringLiteral("读取各项限报时数据库打开出错。");
        if (const rules::Verdict v = rules::checkEntrySet(d, meet, who, set, limits)) {
            QString eventName;
            for (std::size_t i = 0; i < chosen.size(); ++i)
                if (chosen[i].id == v.event)
                    eventName = names[i];
            return refusal(call, limitText(v, eventName));
        }
        qint64 id = athlete;
        if (id == 0) {
            stage = QStringLiteral("读取运动员序号出错。");
            id = rules::nextAthleteId(d, meet);
            stage = QStringLiteral("写入运动员序号出错。");
            d.exec(QStringLiteral("INSERT INTO DAKZ15(KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES(?, ?, ?, ?, ?, ?)"),
                   {name, meet, sex, cls.classNo, cls.grade, id});
        } else {
            stage = QStringLiteral("写入运动员序号出错。");
            d.exec(QStringLiteral("UPDATE DAKZ15 SET KZ51 = ? WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? AND KZ54 = ? AND KZ57 = ?"),
                   {name, meet, cls.grade, cls.classNo, sex, id});
        }
        d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ84 = ?"), {meet, id});
        bool stored = false;
        for (const Chosen &e : chosen) {
            const bool combinedEvent = e.form == 0 && e.kind == 3;
            stage = combinedEvent ? QStringLiteral("数据库出错，错误号：0006。")
                    : e.form == 3 ? QStringLiteral("数据库出错，错误号：0005。")
                                  : QStringLiteral("数据库出错，错误号：0002。");
            const Target target = targetOf(d, meet, limits.groupId, groupName, sex, e);
            if (target.missing)
                return refusal(call, QString::fromUtf8(target.missing));
            stage = combinedEvent ? QStringLiteral("数据库出错，错误号：0006。")
                                  : QStringLiteral("数据库出错，错误号：0003。写入数据库时出错，报名失败！");
            for (const qint64 c : target.competitions) {
                d.exec(QStringLiteral("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)"), {c, meet, id});
                stored = true;
            }
        }
        if (!stored) {
            // Nothing could be entered (a combined event without components
            // in the group): nothing changes, and an athlete being edited
            // keeps his name and entries.
            t.rollback();
            return {redirectReply(call.cookie()),
                    QStringLiteral("未能报名：所选比赛在该组没有比赛项目，未作改动，来自 ") +
                        clientText(call.request.client)};
        }
        stage = QStringLiteral("数据库出错，错误号：0003。写入数据库时出错，报名失败！");
        t.commit();
    } catch (const kz::db::Error &e) {
        return failure(stage, e);
    }
    return {redirectReply(call.cookie()), {}};
}

}  // namespace kz::webserver
