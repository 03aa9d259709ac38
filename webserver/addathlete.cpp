#include "webserver/addathlete.h"

#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "core/meetdata.h"
#include "platform/text/namerule.h"
#include "webserver/classpage.h"
#include "webserver/form.h"
#include "webserver/formkeys.h"
#include "webserver/formtext.h"
#include "webserver/site.h"
#include "webserver/whereabouts.h"
#include "webserver/whereaboutswords.h"

#include <QCryptographicHash>

#include <algorithm>
#include <optional>
#include <set>

namespace kz::webserver {

namespace {

namespace rules = kz::entryrules;
namespace writer = kz::athletewriter;

// A refusal of the form or of the limits: the browser gets the text, the
// manager window's log the text and where it came from.
Reply refusal(const Call &call, const QString &text)
{
    return {errorReply("HTTP/1.1 400 Bad Request", text),
            text + QStringLiteral("，来自 ") + clientText(call.request.client)};
}

// --- reading the request --------------------------------------------------------------

// The athlete form as posted.
struct PostedForm {
    int sex = 0;
    QString name;
    qint64 athlete = 0;       // 0: a new athlete
    std::vector<int> events;  // meet-event ids, a combined event's own
    std::optional<FormKeys::Key> key;  // the form's own, when it carries one
    QString servedName;  // an edit form's: the athlete's name as it was opened, as the form says
};

// The form's fields, each value its first 49 bytes but the name. Nothing
// when the form is whole, else what is wrong with it.
std::optional<QString> readForm(const std::string &body, PostedForm &form)
{
    const auto field = [&body](std::string_view name) { return formField(body, name, 49); };
    const auto xb = field("xb");
    if (!xb)
        return QStringLiteral("出错了2");
    form.sex = leadingNumber(*xb);
    if (form.sex == 0)
        return QStringLiteral("出错了3");
    // The name whole: decoded first, then held to the rule and the length
    // the registration window holds it to, so nothing is stored cut.
    const auto t1 = formField(body, "T1", body.size());
    if (!t1)
        return QStringLiteral("出错了4");
    const auto typed = formText(urlDecode(*t1));
    const kz::text::Name name = kz::text::checkName(typed.value_or(QString()));
    if (name.text.isEmpty())
        return QStringLiteral("出错了5");
    if (!name.problem.isEmpty())
        return name.problem;
    if (name.tooLong())
        return QStringLiteral("姓名太长！");
    form.name = name.text;
    const auto kz57 = field("KZ57");
    if (!kz57)
        return QStringLiteral("出错了6");
    if (kz57->empty())
        return QStringLiteral("出错了7");
    form.athlete = leadingNumber(*kz57);
    if (body.find("&C1=") == std::string::npos)
        return QStringLiteral("出错了8");
    for (auto at = body.find("&C1="); at != std::string::npos; at = body.find("&C1=", at + 4)) {
        std::string_view value = std::string_view(body).substr(at + 4);
        value = value.substr(0, value.find('&'));
        if (value.size() > 49)
            return QStringLiteral("出错了18");
        if (!value.empty())
            form.events.push_back(leadingNumber(value));
    }
    if (form.events.empty())
        return QStringLiteral("出错了11");
    return std::nullopt;
}

// What the form asks to store, as a digest: the same form sent again has
// the same (its events in any order), one changed since has another.
QByteArray contentOf(const PostedForm &form)
{
    std::vector<int> events = form.events;
    std::sort(events.begin(), events.end());
    QByteArray text = QByteArray::number(form.sex) + '\n' + QByteArray::number(form.athlete) + '\n' +
                      form.name.toUtf8() + '\n';
    for (const int id : events)
        text += QByteArray::number(id) + ',';
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(16);
}

// The form's key, read for the class and the athlete it is posted for; and
// an edit form's name as served, taken only where it prints as the key's
// print of his row (a name that cannot be read is left out).
void readKey(const Call &call, const std::string &body, PostedForm &form)
{
    if (const auto key = postedFormKey(body))
        form.key = call.site.formKeys.read(*call.session, *key, form.athlete);
    const auto served = exactField(body, "oldname");
    if (!served || form.athlete == 0)
        return;
    const auto text = formText(urlDecode(*served));
    const kz::text::Name name = kz::text::checkName(text.value_or(QString()));
    if (name.problem.isEmpty() && !name.tooLong())
        form.servedName = name.text;
}

// --- the rule -------------------------------------------------------------------------------

// The form held to the meet: the group's limits, each event once and one of
// the meet's, and the load the form asks for.
struct Checked {
    rules::Limits limits;
    std::vector<rules::Choice> set;  // the events as the writer takes them
    std::vector<QString> names;      // their names, for the refusals
};

// What a chosen event is to the writer: a combined event (kind 3, form 0),
// a plain one of its entry form, or a catalogue row of neither shape,
// which counts nowhere and enters nothing.
int shapeOf(int kind, int form)
{
    if (kind == 3)
        return form == 0 ? 0 : rules::noForm;
    return form >= 1 && form <= 3 ? form : rules::noForm;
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

// Nothing when the form may go to the store, else the reply that refuses it.
std::optional<Reply> checkForm(Call &call, const PostedForm &form, Checked &out)
{
    auto &d = call.site.db();
    const int meet = call.site.meet().id;
    try {
        out.limits = rules::classLimits(d, meet, call.session->grade, form.sex);
    } catch (const kz::db::Error &e) {
        return writeFailure(QStringLiteral("读取各项限报时数据库打开出错。"), e);
    }
    if (!out.limits.found)
        return refusal(call, QStringLiteral("ERROR12"));

    std::set<int> seen;
    for (const int id : form.events)
        if (!seen.insert(id).second)
            return refusal(call, QStringLiteral("数据错误,有重报！"));
    qint64 individual = 0;
    qint64 combined = 0;
    for (const int id : form.events) {
        try {
            const auto e = kz::meetdata::meetEvent(d, meet, id);
            if (!e || !e->catalogue)
                return refusal(call, QStringLiteral("数据错误！"));
            out.set.push_back({shapeOf(e->catalogue->kind, e->catalogue->entryForm), id});
            out.names.push_back(e->name);
        } catch (const kz::db::Error &err) {
            return writeFailure(QStringLiteral("查比赛类型时出错！"), err);
        }
        // What the limits count: individual events and combined events; the
        // rest (teams, and a catalogue row of neither shape) count nowhere.
        individual += out.set.back().form == 1;
        combined += out.set.back().form == 0;
    }
    if (const rules::Verdict v = rules::loadVerdict(individual, combined, out.limits))
        return refusal(call, limitText(v, {}));
    return std::nullopt;
}

// --- the store ------------------------------------------------------------------------------

using writer::Standing;

// Where the athlete a form was made for, or stored, stands now: Same while
// a row of the class with his id prints as print (core's one check, with
// the form's print of the row for his name). shown is he as the form knew
// him: his id and class, and for Again his sex and name (empty: not known,
// and nobody having his id is Gone); after tells the rows that came after
// the form was served or stored. Throws kz::db::Error.
Standing standingByPrint(kz::db::Database &d, int meet, const writer::Shown &shown, const QByteArray &print,
                         const writer::CameAfter &after)
{
    const ClassId cls{static_cast<int>(shown.athlete.gradeId), shown.athlete.classNo};
    return writer::standingByMatch(
        d, meet, shown,
        [&](const writer::Shown &row) {
            const ClassId of{static_cast<int>(row.athlete.gradeId), row.athlete.classNo};
            return of == cls && FormKeys::rowPrint(shown.athlete.id, cls, row.athlete.sex, row.name) == print;
        },
        after);
}

// The athlete an edit form was opened for, as it showed him. His name is
// the form's oldname when it prints as the key's print of his row; else
// (a client that drops the field, a field changed) the name of a row of the
// class that prints so with his id: the print is of the row served, so a
// row of the name served, added again under a new id, is found all the
// same. The name posted counts for nothing (a namesake under the name
// served is he, one under the new name typed is not). Not known (empty)
// when neither prints. Throws kz::db::Error.
writer::Shown servedShown(kz::db::Database &d, int meet, ClassId cls, const PostedForm &form)
{
    writer::Shown shown{{form.athlete, cls.grade, cls.classNo, form.sex}, {}};
    const QByteArray &print = form.key->print;
    if (FormKeys::rowPrint(form.athlete, cls, form.sex, form.servedName) == print) {
        shown.name = form.servedName;
        return shown;
    }
    for (const auto row : d.query(QStringLiteral("SELECT KZ54, KZ51 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? "
                                                 "AND KZ55 = ? ORDER BY KZ57, rowid"),
                                  {meet, cls.grade, cls.classNo})) {
        const int sex = static_cast<int>(row["KZ54"].toInt());
        const QString name = row["KZ51"].toText();
        if (FormKeys::rowPrint(form.athlete, cls, sex, name) == print) {
            shown.athlete.sex = sex;
            shown.name = name;
            break;
        }
    }
    return shown;
}

// The athlete a spent form stored, as it stored him: his sex the one his
// row's print was made with.
writer::Shown storedShown(ClassId cls, const PostedForm &form, const FormKeys::Stored &before)
{
    writer::Shown shown{{before.athlete, cls.grade, cls.classNo, form.sex}, before.name};
    for (const int sex : {1, 2})
        if (FormKeys::rowPrint(before.athlete, cls, sex, before.name) == before.print)
            shown.athlete.sex = sex;
    return shown;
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

// What the form's key said, and where its athlete stands, as the store
// found them.
struct KeyCheck {
    FormKeys::State once = FormKeys::State::Fresh;  // the key's state
    FormKeys::Stored before;                        // Spent: what the form stored
    Standing lost = Standing::Same;                 // where its athlete stands
    writer::Shown shown;                            // he as the form knew him (lost not Same)
    writer::CameAfter after;                        // the rows that came after the form
};

// The athlete writer's checks and writes, in a savepoint of the transaction
// the adds waiting together share (addbatch.h): the form's key not spent yet
// (else nothing is written: once is the key's state); an edit's athlete
// still the row the form was opened for (else nothing is written: lost
// says where he stands); the limits checked again against what other
// requests and the desktop program have written; the athlete gets his id
// (a new one) or his new name, and his entries are replaced by the chosen
// events. Returns once stored; the key is spent with the store, with what
// it stored. Throws kz::db::Error, at stands where. With the key spent,
// before says what the form stored, and lost where its athlete stands: an
// add whose athlete was deleted since (Gone: his id nobody's, no row of his
// name in his class and sex that came after the store; a pupil of his name
// who stood then is another child) is stored anew (once is Fresh then), as
// the form asks; one deleted and added again (Again) is in the meet, and
// nothing is stored; nor where a pupil of his name in the other sex came
// after (the desk corrects a sex so): the teacher opens a new form if he is
// another child.
writer::Outcome store(Call &call, const PostedForm &form, const Checked &checked, writer::Progress &at,
                      KeyCheck &check)
{
    const int meet = call.site.meet().id;
    writer::Change change;
    change.athlete = {form.athlete, call.session->grade, call.session->classNo, form.sex};
    change.name = form.name;
    change.choices = checked.set;
    change.group = checked.limits.groupId;
    change.limits = checked.limits;
    change.knownInClass = true;
    // A combined event without components in the group enters nothing; when
    // nothing at all can be entered, an athlete being edited keeps his name
    // and entries.
    change.skipEmpty = true;
    const ClassId cls = *call.session;
    FormKeys &keys = call.site.formKeys;
    writer::Outcome out;
    check = {};
    FormKeys::State &once = check.once;
    Standing &lost = check.lost;
    qint64 highest = 0;
    call.site.adds.run(
        call.site.db(),
        [&](kz::db::Database &d) {
            // Asked here, one add at a time and in the write that stores:
            // of two posts of one form at once, the second sees the first's
            // store, and no delete comes between the check and the store.
            if (form.key) {
                once = keys.state(cls, *form.key, &check.before);
                if (once == FormKeys::State::Spent) {
                    check.shown = storedShown(cls, form, check.before);
                    check.after = writer::cameAfter(check.before.highest);
                    lost = standingByPrint(d, meet, check.shown, check.before.print, check.after);
                    if (lost != Standing::Gone || form.athlete != 0 || otherSexAfter(d, meet, check.shown, check.after))
                        return;
                    once = FormKeys::State::Fresh;
                    lost = Standing::Same;
                } else if (once != FormKeys::State::Fresh) {
                    return;
                } else if (form.athlete != 0) {
                    check.shown = servedShown(d, meet, cls, form);
                    check.after = writer::cameAfter(form.key->highest);
                    if ((lost = standingByPrint(d, meet, check.shown, form.key->print, check.after)) != Standing::Same)
                        return;
                }
            }
            // A round stored since the request was routed has closed
            // registration: nothing is stored (the draw would never see the
            // athlete), and the class page says why.
            change.closed = [&d, meet] { return registrationClosed(d, meet); };
            out = writer::write(d, meet, change, &at);
            // What the meet holds once he is stored: a pupil of his name
            // above it came after this form. A new athlete took the highest
            // id plus one, so he is the highest.
            if (out.stored())
                highest = form.athlete == 0 ? out.id : writer::highestId(d, meet);
        },
        [&](bool kept) {
            if (!form.key || once != FormKeys::State::Fresh || lost != Standing::Same || !out.stored())
                return;
            if (kept)
                keys.spend(cls, *form.key,
                           {contentOf(form), form.name, out.id, FormKeys::rowPrint(out.id, cls, form.sex, form.name),
                            highest});
            else
                keys.takeBack(cls, *form.key);
        });
    return out;
}

// --- the page -------------------------------------------------------------------------------

// A form whose athlete is stored, posted again: the same form says it was
// stored before and nothing more now; one changed since (Back, another
// pupil typed over it) names what the form stored, says that what was just
// sent was not saved, and how to add or change it.
Reply storedBeforeReply(Call &call, const PostedForm &form, const FormKeys::Stored &before)
{
    if (before.content == contentOf(form))
        return noticeReply(
            call, QStringLiteral("“%1”的这份报名表已经保存过，这次重复提交没有再保存。请在下面的名单中核对；如需修改，请点运动员姓名重新打开。")
                      .arg(before.name));
    QString notice = QStringLiteral("这份报名表已经保存过“%1”，").arg(before.name);
    notice += form.name == before.name ? QStringLiteral("刚才提交的改动没有保存。")
                                       : QStringLiteral("刚才提交的“%1”没有保存。").arg(form.name);
    if (form.athlete == 0)
        notice += QStringLiteral("如要添加新的运动员，请点下面的“添加%1子运动员”重新打开报名表；如要修改“%2”，请点下面名单中的姓名。")
                      .arg(form.sex == 1 ? QStringLiteral("男") : QStringLiteral("女"), before.name);
    else
        notice += QStringLiteral("如要再修改，请点下面名单中该运动员的姓名重新打开报名表。");
    return noticeReply(call, notice);
}

// An edit form whose athlete was deleted since it was opened, or a form
// whose athlete was deleted since it stored him: nothing stored, and the
// page says where he stands now and what the teacher can do
// (whereaboutswords.h). shown is the athlete as the form knew him, his
// name empty when it is not known; after tells the rows that came after the
// form; where is what the store found, told when he cannot be read again.
Reply lostReply(Call &call, const writer::Shown &shown, bool stored, Standing where, const writer::CameAfter &after)
{
    // Where he stands now: read anew, after the write that refused.
    Whereabouts w;
    try {
        ClassLists lists(call.site, *call.session);
        w = whereabouts(call.site, lists, *call.session, shown, after);
    } catch (const kz::db::Error &) {
        // Told as the store found him, without where.
        w = {};
        w.standing = where;
    }
    return noticeReply(call, formWords(call.site, w, shown, stored));
}

// An edit form without its key (a page of before, a client of its own)
// names an id alone: who it was opened for is not known (his id may be
// another pupil's by now), so nothing is stored, as the class page's delete
// leaves a tick without its name.
Reply unkeyedEditReply(Call &call, const PostedForm &form)
{
    return noticeReply(call,
                       QStringLiteral("刚才提交的内容没有保存：提交的网页是旧的，没有写明修改的是哪一名运动员。"
                                      "请先在下面的名单中核对；如要修改，请点名单中运动员的姓名重新打开报名表。"),
                       QStringLiteral("修改运动员的报名表没有表单号（旧网页或其他程序发来的），编号 %1 未保存，来自 ")
                               .arg(form.athlete) +
                           clientText(call.request.client));
}

// A key that no longer counts, or was never one: nothing stored.
Reply keyRefusal(Call &call, FormKeys::State state)
{
    const QString text = QStringLiteral("这份报名表已失效，刚才提交的内容没有保存。请回到班级主页重新打开报名表后再提交。");
    if (state == FormKeys::State::TooOld)
        return {errorReply("HTTP/1.1 400 Bad Request", text), {}};
    return {errorReply("HTTP/1.1 400 Bad Request", text),
            QStringLiteral("报名表的表单号不对，未保存，来自 ") + clientText(call.request.client)};
}

// Stored, or refused by what the data file says: the class page, or the
// refusal's page.
Reply storedReply(Call &call, const PostedForm &form, const Checked &checked, const writer::Outcome &out)
{
    switch (out.refusal) {
    case writer::Refusal::NoCompetition:
        return refusal(call, checked.set[out.choice].form == 3 ? QStringLiteral("数据库出错，错误号：0004。")
                                                               : QStringLiteral("数据库出错，错误号：0001。"));
    case writer::Refusal::Limits: {
        QString eventName;
        for (std::size_t i = 0; i < form.events.size(); ++i)
            if (form.events[i] == out.verdict.event)
                eventName = checked.names[i];
        return refusal(call, limitText(out.verdict, eventName));
    }
    case writer::Refusal::NothingEntered:
        return {redirectReply(call.cookie()),
                QStringLiteral("未能报名：所选比赛在该组没有比赛项目，未作改动，来自 ") + clientText(call.request.client)};
    default:
        // Stored; or registration closed or another class's athlete named:
        // the class page says what there is.
        return {redirectReply(call.cookie()), {}};
    }
}

}  // namespace

Reply addAthleteRoute(Call &call)
{
    PostedForm form;
    if (const auto wrong = readForm(call.request.body, form))
        return refusal(call, *wrong);
    readKey(call, call.request.body, form);
    if (form.athlete != 0 && !form.key)
        return unkeyedEditReply(call, form);
    Checked checked;
    if (auto refused = checkForm(call, form, checked))
        return std::move(*refused);
    writer::Progress at;
    writer::Outcome out;
    KeyCheck check;
    try {
        out = store(call, form, checked, at, check);
    } catch (const kz::db::Error &e) {
        return writeFailure(stageText(at, checked.set), e);
    }
    if (check.once == FormKeys::State::Spent)
        return check.lost == Standing::Same ? storedBeforeReply(call, form, check.before)
                                            : lostReply(call, check.shown, true, check.lost, check.after);
    if (check.lost != Standing::Same)
        return lostReply(call, check.shown, false, check.lost, check.after);
    if (check.once != FormKeys::State::Fresh)
        return keyRefusal(call, check.once);
    return storedReply(call, form, checked, out);
}

}  // namespace kz::webserver
