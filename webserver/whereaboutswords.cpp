#include "webserver/whereaboutswords.h"

#include "webserver/login.h"

#include <QStringList>

#include <map>

namespace kz::webserver {

namespace writer = kz::athletewriter;

namespace {

// What became of the athlete, as far as the facts tell.
enum class What {
    Gone,     // deleted; nobody of his name came after
    Again,    // deleted and added again: his name's row came after
    Back,     // stands as shown again (a form refused a moment before)
    Resexed,  // his id and name, his class, the other sex
    Moved,    // his id and name in another class
    Renamed,  // his id holds another name: he renamed, or deleted and the id given to a pupil added since
    Unknown,  // changed while the words were read
};

What whatOf(const Whereabouts &w)
{
    switch (w.standing) {
    case writer::Standing::Gone:
        return What::Gone;
    case writer::Standing::Again:
        return w.now ? What::Again : What::Unknown;
    case writer::Standing::Same:
        return w.now ? What::Back : What::Unknown;
    case writer::Standing::Other:
        break;
    }
    if (!w.now)
        return What::Unknown;
    if (!w.hisName)
        return What::Renamed;
    return w.placement == Placement::OtherClass ? What::Moved : What::Resexed;
}

// What the teacher can do next.
enum class Ending {
    None,
    Retick,             // tick him again in the list (one sentence for all such ticks)
    TickIfRenamed,      // tick the pupil on his id only if he is the one renamed
    CheckFirst,         // he is in the list: check there, open his form there
    NoSecond,           // he is in the meet, on no list of this page
    IfRenamedListed,    // the pupil on his id may be he: open him there if so, else add him anew
    IfRenamedUnlisted,  // the same, the pupil on his id on no list
    AddAgain,           // he is gone: add him anew if still wanted
    IfDeletedAdd,       // he may be gone: add him anew if so
};

QString endingText(Ending e)
{
    switch (e) {
    case Ending::None:
        return {};
    case Ending::Retick:
        return QStringLiteral("请先在下面的名单中核对；如仍要删除，请在名单中重新勾选后再删除。");
    case Ending::TickIfRenamed:
        return QStringLiteral("如{other}就是改名后的{name}而仍要删除，请在下面的名单中勾选{other}后再删除。");
    case Ending::CheckFirst:
        return QStringLiteral("请先在下面的名单中核对，不要重复添加{who}；如要修改，请点名单中运动员的姓名重新打开报名表。");
    case Ending::NoSecond:
        return QStringLiteral("请不要重复添加{who}。");
    case Ending::IfRenamedListed:
        return QStringLiteral("如{other}就是改名后的{name}，请不要重复添加，如要修改，请点下面名单中{other}的姓名重新打开报名表；"
                              "如{name}已被删除而仍要为其报名，请点下面的“添加{ownSex}子运动员”重新打开报名表。");
    case Ending::IfRenamedUnlisted:
        return QStringLiteral("如{other}就是改名后的{name}，请不要重复添加；"
                              "如{name}已被删除而仍要为其报名，请点下面的“添加{ownSex}子运动员”重新打开报名表。");
    case Ending::AddAgain:
        return QStringLiteral("如仍要为{who}报名，请点下面的“添加{ownSex}子运动员”重新打开报名表。");
    case Ending::IfDeletedAdd:
        return QStringLiteral("如{name}已被删除而仍要为其报名，请点下面的“添加{ownSex}子运动员”重新打开报名表。");
    }
    return {};
}

struct Row {
    What what;
    Placement placement;  // of the row the words name
    const char *text;
    Ending ending;
};

// The class page's delete: what a tick left says; Gone is told on its own,
// the rest among "以下勾选的运动员没有删除：".
constexpr Row tickTable[] = {
    {What::Gone, Placement::None, "{who}此前已在别处被删除", Ending::None},
    {What::Back, Placement::Listed, "{who}此前已在别处被删除", Ending::None},
    {What::Back, Placement::InClass, "{who}此前已在别处被删除", Ending::None},
    {What::Again, Placement::Listed, "{who}已被删除后又重新添加，现在列在下面的{list}中", Ending::Retick},
    {What::Again, Placement::InClass, "{who}已被删除后又重新添加，{inClass}", Ending::None},
    {What::Resexed, Placement::Listed, "{who}已在别处改为{sex}生，现在列在下面的{list}中", Ending::Retick},
    {What::Resexed, Placement::InClass, "{who}已在别处改为{sex}生，{inClass}", Ending::None},
    {What::Moved, Placement::OtherClass, "{who}已在别处改到{class}，不在本班的名单中", Ending::None},
    {What::Renamed, Placement::Listed,
     "{who}可能已在别处改名为{other}，也可能已被删除、{other}是后来添加的；{other}现在列在下面的{list}中",
     Ending::TickIfRenamed},
    {What::Renamed, Placement::InClass, "{who}可能已在别处改名为{other}，也可能已被删除、{other}是后来添加的；{other}{inClass}",
     Ending::None},
    {What::Renamed, Placement::OtherClass, "{who}现在不在本班的名单中", Ending::None},
    {What::Unknown, Placement::None, "{who}已被删除或在别处改动过", Ending::None},
};

struct FormRow {
    What what;
    Placement placement;
    const char *text;  // the whole red line, but the ending
    Ending edit;       // an edit form opened for him
    Ending spent;      // a form that stored him before
};

// An athlete form that stored nothing. {opened} is "打开这份报名表以后，"
// on an edit form, "这份报名表保存过的" on a spent one; {then} is "后来" on
// a spent one.
constexpr FormRow formTable[] = {
    {What::Gone, Placement::None, "{opened}{who}{then}已被删除，{unsaved}", Ending::AddAgain, Ending::AddAgain},
    {What::Back, Placement::Listed, "{opened}{who}{then}已被删除或在别处改动过，{unchanged}", Ending::CheckFirst,
     Ending::CheckFirst},
    {What::Back, Placement::InClass, "{opened}{who}{then}已被删除或在别处改动过，{unchanged}", Ending::NoSecond,
     Ending::NoSecond},
    {What::Again, Placement::Listed, "{opened}{who}已被删除后又重新添加，现在列在下面的{list}中，{unchanged}{besides}",
     Ending::CheckFirst, Ending::CheckFirst},
    {What::Again, Placement::InClass, "{opened}{who}已被删除后又重新添加，{inClass}，{unchanged}{besides}", Ending::NoSecond,
     Ending::NoSecond},
    {What::Resexed, Placement::Listed,
     "{opened}{who}{then}已被删除或在别处改动过，{unchanged}{who}已在别处改为{sex}生，现在列在下面的{list}中。", Ending::CheckFirst,
     Ending::CheckFirst},
    {What::Resexed, Placement::InClass, "{opened}{who}{then}已被删除或在别处改动过，{unchanged}{who}已在别处改为{sex}生，{inClass}。",
     Ending::NoSecond, Ending::NoSecond},
    {What::Moved, Placement::OtherClass,
     "{opened}{who}{then}已被删除或在别处改动过，{unchanged}{who}已在别处改到{class}，不在本班的名单中。", Ending::NoSecond,
     Ending::NoSecond},
    {What::Renamed, Placement::Listed,
     "{opened}{who}{then}已被删除或在别处改动过，{unchanged}{who}可能已在别处改名为{other}，也可能已被删除、{other}是后来添加的；"
     "{other}现在列在下面的{list}中。",
     Ending::IfRenamedListed, Ending::IfRenamedListed},
    {What::Renamed, Placement::InClass,
     "{opened}{who}{then}已被删除或在别处改动过，{unchanged}{who}可能已在别处改名为{other}，也可能已被删除、{other}是后来添加的；"
     "{other}{inClass}。",
     Ending::IfRenamedUnlisted, Ending::IfRenamedUnlisted},
    {What::Renamed, Placement::OtherClass, "{opened}{who}{then}已被删除或在别处改动过，{unchanged}{who}现在不在本班的名单中。",
     Ending::IfDeletedAdd, Ending::IfDeletedAdd},
    {What::Unknown, Placement::None, "{opened}{who}{then}已被删除或在别处改动过，{unchanged}", Ending::None, Ending::None},
};

template <typename R, std::size_t N>
const R &rowFor(const R (&table)[N], What what, Placement placement)
{
    for (const R &r : table)
        if (r.what == what && r.placement == placement)
            return r;
    // Every fact whereabouts can give has its row (tested); a pair that has
    // none is told as changed.
    return table[N - 1];
}

QString inQuotes(const QString &name) { return QStringLiteral("“%1”").arg(name); }
QString sexText(int sex) { return sex == 1 ? QStringLiteral("男") : QStringLiteral("女"); }
QString listOf(int sex) { return sexText(sex) + QStringLiteral("子名单"); }
QString countWord(std::size_t n) { return n == 1 ? QStringLiteral("一名") : QStringLiteral("%1名").arg(n); }

// Pupils of his name who may be other children, one sentence per sex and
// place: his own sex counted together; of the other sex, those after the
// page may be he, re-sexed and added again. heListed: the words name a
// pupil of his name in his sex's list as he. Joined by "；", no full stop.
QString namesakeText(const Whereabouts &w, const writer::Shown &shown, bool heListed)
{
    const int own = shown.athlete.sex;
    const QString name = inQuotes(shown.name);
    Namesakes mine{own, false, 0, 0};
    std::vector<Namesakes> groups;
    for (const Namesakes &g : w.namesakes) {
        if (g.sex == own) {
            mine.listed += g.listed;
            mine.unlisted += g.unlisted;
        } else {
            groups.push_back(g);
        }
    }
    groups.insert(groups.begin(), mine);
    QStringList out;
    for (const Namesakes &g : groups) {
        const bool ownSex = g.sex == own;
        const auto maybe = [&](std::size_t n) {
            if (!ownSex && g.cameAfter)
                return QStringLiteral("可能是%1改为%2生后重新添加的，也可能是另一名同名的学生").arg(name, sexText(g.sex));
            return n == 1 ? QStringLiteral("可能是另一名同名的学生") : QStringLiteral("可能是其他同名的学生");
        };
        if (g.listed > 0) {
            if (!ownSex)
                out << QStringLiteral("下面%1中有%2%3，").arg(listOf(g.sex), countWord(g.listed), name) + maybe(g.listed);
            else if (heListed)
                out << QStringLiteral("下面%1中另有%2%3，").arg(listOf(g.sex), countWord(g.listed), name) + maybe(g.listed);
            else
                out << QStringLiteral("下面%1中的%2%3").arg(listOf(g.sex), g.listed == 1 ? QString() : countWord(g.listed),
                                                          name) +
                           maybe(g.listed);
        }
        if (g.unlisted > 0)
            out << QStringLiteral("本班%1%2%3生%4，还没有报名任何比赛，不在下面的名单中，")
                           .arg(ownSex ? QStringLiteral("另有") : QStringLiteral("有"), countWord(g.unlisted),
                                sexText(g.sex), name) +
                       maybe(g.unlisted);
    }
    return out.join(QStringLiteral("；"));
}

// The pattern with each {key} replaced by its value, in one pass: a value
// (a pupil's name) is never read as a key.
QString filled(const QString &pattern, const std::map<QString, QString> &values)
{
    QString out;
    for (qsizetype at = 0; at < pattern.size();) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), at);
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            out += pattern.mid(at);
            break;
        }
        out += pattern.mid(at, open - at);
        const auto value = values.find(pattern.mid(open + 1, close - open - 1));
        out += value != values.end() ? value->second : pattern.mid(open, close - open + 1);
        at = close + 1;
    }
    return out;
}

using Values = std::map<QString, QString>;

// The values every place's words take, read once: who, his name, and the
// row the words name (its name, its sex and list, its class where it is
// another).
Values valuesOf(Site &site, const Whereabouts &w, const writer::Shown &shown, const QString &who)
{
    const int sex = w.now ? w.now->athlete.sex : shown.athlete.sex;
    Values values{{QStringLiteral("who"), who},
                  {QStringLiteral("name"), shown.name.isEmpty() ? who : inQuotes(shown.name)},
                  {QStringLiteral("sex"), sexText(sex)},
                  {QStringLiteral("list"), listOf(sex)},
                  {QStringLiteral("ownSex"), sexText(shown.athlete.sex)}};
    if (w.now) {
        values[QStringLiteral("other")] = inQuotes(w.now->name);
        if (w.placement == Placement::OtherClass)
            values[QStringLiteral("class")] =
                classLabel(site, {static_cast<int>(w.now->athlete.gradeId), w.now->athlete.classNo});
    }
    return values;
}

// The words of a pattern: first our own phrase that holds keys, then every
// value, names among them, once.
QString told(const QString &pattern, const Values &values)
{
    const QString inClass =
        QStringLiteral("现在是本班的{sex}运动员，但还没有报名任何比赛，不在下面的{list}中（如需为其报名，请与运动会管理老师联系）");
    return filled(filled(pattern, {{QStringLiteral("inClass"), inClass}}), values);
}

// The row of a table for the facts: gone or changed while read has no
// placement to tell.
template <typename R, std::size_t N>
const R &rowOf(const R (&table)[N], const Whereabouts &w, What what)
{
    return rowFor(table, what, what == What::Gone || what == What::Unknown ? Placement::None : w.placement);
}

}  // namespace

QString retickText() { return endingText(Ending::Retick); }

TickSaid tickWords(Site &site, const Whereabouts &w, const writer::Shown &shown, const QString &who)
{
    const What what = whatOf(w);
    const Row &row = rowOf(tickTable, w, what);
    const Values values = valuesOf(site, w, shown, who);
    TickSaid out;
    out.gone = what == What::Gone || what == What::Back;
    out.line = told(QString::fromUtf8(row.text), values);
    const QString besides = namesakeText(w, shown, what == What::Again && w.placement == Placement::Listed);
    if (!besides.isEmpty())
        out.line += QStringLiteral("；") + besides;
    else if (out.gone)
        out.line += QStringLiteral("，不在下面的名单中");
    out.retick = row.ending == Ending::Retick;
    if (!out.retick)
        out.ending = told(endingText(row.ending), values);
    return out;
}

QString formWords(Site &site, const Whereabouts &w, const writer::Shown &shown, bool spent)
{
    const What what = whatOf(w);
    const FormRow &row = rowOf(formTable, w, what);
    Values values = valuesOf(site, w, shown, shown.name.isEmpty() ? QStringLiteral("该运动员") : inQuotes(shown.name));
    const QString besides = namesakeText(w, shown, what == What::Again && w.placement == Placement::Listed);
    const QString unchanged = QStringLiteral("刚才提交的内容没有保存，名单中的运动员都没有改动。");
    values[QStringLiteral("opened")] = spent ? QStringLiteral("这份报名表保存过的") : QStringLiteral("打开这份报名表以后，");
    values[QStringLiteral("then")] = spent ? QStringLiteral("后来") : QString();
    values[QStringLiteral("besides")] = besides.isEmpty() ? QString() : besides + QStringLiteral("。");
    values[QStringLiteral("unchanged")] = unchanged;
    // Nobody to reassure about where no pupil of his name stands.
    values[QStringLiteral("unsaved")] =
        besides.isEmpty() ? QStringLiteral("刚才提交的内容没有保存。") : unchanged + besides + QStringLiteral("。");
    return told(QString::fromUtf8(row.text), values) + told(endingText(spent ? row.spent : row.edit), values);
}

}  // namespace kz::webserver
