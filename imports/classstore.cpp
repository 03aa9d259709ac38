#include "imports/classstore.h"

#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "core/meetdata.h"
#include "core/meets.h"
#include "core/meetstore.h"
#include "core/numtext.h"
#include "platform/text/namerule.h"
#include "platform/text/text.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <utility>

namespace kz::imports {

using kz::db::Database;

QString ClassInfo::classLabel() const
{
    return gradeName + QLatin1Char('(') + QString::number(classNo) + QLatin1Char(')') + unitWord;
}

QString ClassInfo::displayLabel() const
{
    return kz::entryrules::classLabel(gradeName, classCount, classNo, unitWord);
}

QString RecordSource::where() const
{
    return line > 0 ? file + QStringLiteral("第%1行").arg(line) : file;
}

QString athleteTableName(int sex)
{
    return sex == 0 ? QStringLiteral("男运动员报名表") : QStringLiteral("女运动员报名表");
}

QString ClassRecord::slotText(int sex, std::size_t slot) const
{
    if (formRows)  // rows as the table counts them, its heading row first
        return athleteTableName(sex) + QStringLiteral("第%1行").arg(slot + 2);
    return (sex == 0 ? QStringLiteral("男子") : QStringLiteral("女子")) + QStringLiteral("第%1个运动员").arg(slot + 1);
}

int limitValue(const kz::db::Value &stored)
{
    if (stored.type() != kz::db::Value::Type::Text)
        return static_cast<int>(stored.toInt());
    QString text = stored.toText();
    kz::Problems ignored;  // a limit too large to read counts as none
    return Module1::headnum(text, ignored);
}

SexLimits limitsOf(const kz::db::Row &group)
{
    return {limitValue(group["KZ106"]), limitValue(group["KZ102"]), limitValue(group["KZ97"]),
            limitValue(group["KZ138"]), static_cast<int>(group["KZ100"].toInt())};
}

QString combinedName(const std::vector<QStringList> &combined, qint64 of)
{
    QString name;
    for (const QStringList &c : combined)
        if (c.value(1).toLongLong() == of)
            name = c.value(0);
    return name;
}

QString noSuchClass(const QString &gradeName, const QString &classWritten)
{
    return gradeName + QStringLiteral("没有“") + classWritten + QStringLiteral("”这个班级！请至系统设置中查看此年级有几个班。");
}

LookupResult findClass(Database &d, int meet, const QString &gradeName, int classNo, const QString &classWritten)
{
    LookupResult out;
    ClassInfo &info = out.info;
    info.gradeName = gradeName;
    info.classNo = std::max(classNo, 1);
    const auto grade = d.query(QStringLiteral("SELECT g.KZ109, g.KZ111, g.KZ110, gg.KZ200 FROM DAKZ13 g "
                                              "JOIN DAKZ17 gg ON gg.KZ201 = g.KZ121 "
                                              "WHERE g.KZ107 = ? AND EXISTS (SELECT 1 FROM DAKZ6 c "
                                              "WHERE c.KZ99 = ? AND c.KZ96 = gg.KZ200) "
                                              "ORDER BY g.rowid, gg.rowid LIMIT 1"),
                               {gradeName, meet});
    if (grade.empty()) {
        out.status = Lookup::NoGrade;
        out.message = QStringLiteral("本次运动会没有“") + kz::text::excerpt(gradeName) + QStringLiteral("”这个年级参加！");
        return out;
    }
    info.gradeId = grade[0]["KZ109"].toInt();
    info.classCount = static_cast<int>(grade[0]["KZ111"].toInt());
    info.unitWord = grade[0]["KZ110"].toText();
    info.groupName = grade[0]["KZ200"].toText();
    if (info.classNo > info.classCount) {
        out.status = Lookup::NoClass;
        const QString number =
            classWritten.isEmpty() ? QString::number(info.classNo) : kz::text::excerpt(classWritten);
        out.message = noSuchClass(gradeName, number);
        return out;
    }
    const auto groups = d.query(QStringLiteral("SELECT KZ100, KZ105, KZ106, KZ102, KZ97, KZ138 FROM DAKZ6 "
                                               "WHERE KZ99 = ? AND KZ96 = ? ORDER BY rowid"),
                                {meet, info.groupName});
    if (groups.empty()) {
        out.status = Lookup::NoLimits;
        return out;
    }
    // Limits are stored as texts such as "8人": their leading number counts.
    for (const auto g : groups) {
        SexLimits &l = info.limits[g["KZ105"].toInt() == 1 ? 0 : 1];
        if (l.groupId == 0)
            l = limitsOf(g);  // the first group of a sex counts, as for the forms
    }
    out.status = Lookup::Found;
    return out;
}

namespace {

QString tooLongText(int longest) { return QStringLiteral("超过%1个字符，太长了，无法保存。").arg(longest); }

}  // namespace

QString nameRefusal(const kz::text::Name &name)
{
    if (!name.problem.isEmpty())
        return name.problem;
    return name.tooLong() ? tooLongText(kz::text::longestName) : QString();
}

QString leadersRefusal(const QString &leaders)
{
    if (const QString problem = kz::text::namesProblem(leaders); !problem.isEmpty())
        return problem;
    // Counted as the registration window's box counts it.
    return leaders.size() > kz::entryrules::longestLeaders ? tooLongText(kz::entryrules::longestLeaders) : QString();
}

// --- event names ------------------------------------------------------------------------

EventResolver::EventResolver(Database &d, int meet, const Asker &asker)
    : d_(d), meet_(meet), asker_(asker), writer_(d, meet)
{
    // The first meet event of each name counts; the combined events are
    // kept in the meet's order for the correction dialog's names.
    for (const kz::meetdata::Event &e : kz::meetdata::meetEvents(d, meet)) {
        if (!facts_.contains(e.name))
            facts_.insert(e.name, e.catalogue ? EventFacts{e.catalogue->entryForm, e.catalogue->kind, e.id} : EventFacts{});
        if (e.catalogue && e.catalogue->kind == 3)
            combined_.push_back({e.name, QString::number(e.id)});
    }
}

int EventResolver::getxmlx(const QString &name)
{
    if (const auto it = kinds_.constFind(name); it != kinds_.constEnd())
        return *it;
    const auto k = kz::meetdata::catalogueEvent(d_, name);
    const int kind = !k ? 0 : (k->entryForm > 1 ? 2 : 1);
    kinds_.insert(name, kind);
    return kind;
}

EventResolver::Found EventResolver::getbsid(const QString &name, int group, int kind, const QString &classText,
                                            const QString &athleteText, const QString &prefix)
{
    using Choice = kz::entryrules::Choice;
    if (name.isEmpty())
        return {};

    const QString key = name + QLatin1Char('|') + QString::number(group) + QLatin1Char('|') + QString::number(kind);
    const auto unanswered = [&] {
        asker_.tell(prefix + QStringLiteral("该年级没有“") + name +
                        (kind == 1 ? QStringLiteral("”这个团体项目比赛！") : QStringLiteral("”这个个人单项比赛！")),
                    QString());
        return Found{Found::Status::NoAnswer, {}};
    };
    // Found or asked before in this import: a file that names an unknown
    // event on every line must not ask on every line.
    if (const auto it = resolved_.constFind(key); it != resolved_.constEnd())
        return *it ? Found{Found::Status::Chosen, **it} : unanswered();

    // The event, when it is of the cell's kind and enters a competition of
    // the group: an individual cell takes individual and combined events, a
    // team cell teams.
    const EventFacts fact = facts_.value(name);
    std::optional<Choice> named;
    if (fact.id != 0) {
        if (kind == 0 && fact.kind == 3)
            named = Choice{0, fact.id};
        else if (kind == 0 && fact.form == 1)
            named = Choice{1, fact.id};
        else if (kind == 1 && fact.form > 1)
            named = Choice{fact.form, fact.id};
    }
    if (named && !writer_.competitions(group, *named).empty()) {
        resolved_.insert(key, named);
        return {Found::Status::Chosen, *named};
    }

    // The correction dialog: the group's competitions of that kind.
    kz::launch::NameQuestion question{classText, athleteText, name, {}, 0};
    std::vector<Choice> events;
    namespace md = kz::meetdata;
    std::vector<md::CompetitionFacts> competitions;
    for (auto &c : md::meetCompetitions(d_, meet_))
        if (c.competition.group == group && c.catalogue() &&
            (kind == 1 ? c.catalogue()->entryForm > 1 && c.competition.combined == 0 : c.catalogue()->entryForm == 1))
            competitions.push_back(std::move(c));
    if (kind == 1) {
        for (const md::CompetitionFacts &c : competitions) {
            question.candidates << c.event->name;
            events.push_back({c.catalogue()->entryForm, c.competition.event});
        }
    } else {
        // Plain events first, then by meet event.
        std::stable_sort(competitions.begin(), competitions.end(),
                         [](const md::CompetitionFacts &a, const md::CompetitionFacts &b) {
                             return std::pair(a.competition.combined, a.competition.event) <
                                    std::pair(b.competition.combined, b.competition.event);
                         });
        QSet<qint64> combinedSeen;
        for (const md::CompetitionFacts &c : competitions) {
            const qint64 of = c.competition.combined;
            QString text = c.event->name;
            if (of > 0) {
                if (combinedSeen.contains(of))
                    continue;
                combinedSeen.insert(of);
                text = combinedName(combined_, of);
            }
            question.candidates << text;
            events.push_back(of > 0 ? Choice{0, static_cast<int>(of)} : Choice{1, c.competition.event});
        }
    }
    for (qsizetype i = question.candidates.size() - 1; i >= 0; --i)
        if (question.candidates[i].contains(name)) {
            question.preselected = static_cast<int>(i);
            break;
        }

    const std::optional<kz::launch::NameAnswer> answer = asker_.correctName(question);
    if (!answer || answer->chosen < 0 || answer->chosen >= static_cast<int>(events.size())) {
        resolved_.insert(key, std::nullopt);
        return unanswered();
    }
    const Choice chosen = events[static_cast<std::size_t>(answer->chosen)];
    resolved_.insert(key, chosen);
    return {Found::Status::Chosen, chosen};
}

// --- checks -------------------------------------------------------------------------------

namespace {

QString sexWord(int sex) { return sex == 0 ? QStringLiteral("在男运动员“") : QStringLiteral("在女运动员“"); }

QString nameOf(const ClassRecord &record, int sex, std::size_t slot)
{
    return record.tables[static_cast<std::size_t>(sex)][slot].value(0);
}

// An athlete as the correction dialog and the combined-event limit name
// him: "张三", or a row without a name by its place,
// "男运动员报名表第4行（没有填写姓名）".
QString athleteName(const ClassRecord &record, int sex, std::size_t slot)
{
    const QString name = nameOf(record, sex, slot);
    return name.isEmpty() ? record.slotText(sex, slot) + QStringLiteral("（没有填写姓名）") : name;
}

// The same as a refusal names him: "在男运动员“张三”",
// "在男运动员报名表第4行（没有填写姓名）".
QString athleteWords(const ClassRecord &record, int sex, std::size_t slot)
{
    if (nameOf(record, sex, slot).isEmpty())
        return QStringLiteral("在") + athleteName(record, sex, slot);
    return sexWord(sex) + nameOf(record, sex, slot) + QStringLiteral("”");
}

std::pair<int, int> eventKey(const kz::entryrules::Choice &e) { return {e.form, e.event}; }

}  // namespace

bool checkClass(ClassRecord &record, const QString &prefix, EventResolver &resolver, const Asker &asker)
{
    const ClassInfo &info = record.info;
    const QString display = info.displayLabel();
    const QString failTitle = display + QStringLiteral("报名失败！");

    // Every event cell becomes an event of the meet.
    for (int sex = 0; sex < 2; ++sex) {
        const SexLimits &l = info.limits[static_cast<std::size_t>(sex)];
        const AthleteTable &table = record.tables[static_cast<std::size_t>(sex)];
        std::vector<ChosenEvents> &chosen = record.chosen[static_cast<std::size_t>(sex)];
        chosen.assign(table.size(), {});
        if (l.perClass < 1)
            continue;  // no group of this sex: its athletes are ignored
        for (std::size_t r = 0; r < table.size(); ++r) {
            const QStringList &row = table[r];
            // A row without a name is resolved too: its events count in the
            // limits below, though writeClass stores none of them.
            // The dialog marks a named athlete's sex.
            const QString who = athleteName(record, sex, r) +
                                (row.value(0).isEmpty() ? QString()
                                 : sex == 0             ? QStringLiteral("(男)")
                                                        : QStringLiteral("(女)"));
            for (int team = 0; team < 2; ++team) {
                const int from = team == 0 ? 1 : l.perAthlete + 1;
                const int to = team == 0 ? std::min<int>(l.perAthlete, static_cast<int>(row.size()) - 1)
                                         : static_cast<int>(row.size()) - 1;
                const std::size_t first = chosen[r].size();  // this kind's events so far
                for (int c = from; c <= to; ++c) {
                    const EventResolver::Found found =
                        resolver.getbsid(row[c], l.groupId, team, display, who, record.source.prefix());
                    if (found.status == EventResolver::Found::Status::NoAnswer) {
                        asker.tell(prefix + athleteWords(record, sex, r) +
                                       QStringLiteral("所报比赛中发现错误的比赛报名项目！"),
                                   failTitle);
                        return false;
                    }
                    if (found.status == EventResolver::Found::Status::Empty)
                        continue;
                    for (std::size_t e = first; e < chosen[r].size(); ++e)
                        if (eventKey(chosen[r][e]) == eventKey(found.choice)) {
                            asker.tell(prefix + athleteWords(record, sex, r) +
                                           QStringLiteral("所报比赛中发现重复的比赛报名项目！"),
                                       failTitle);
                            return false;
                        }
                    chosen[r].push_back(found.choice);
                }
            }
        }
    }

    // The class's athletes per event, and the athletes of combined events.
    // Individual cells hold individual and combined events only, team
    // cells teams: what counts is the individual cells'.
    for (int sex = 0; sex < 2; ++sex) {
        const SexLimits &l = info.limits[static_cast<std::size_t>(sex)];
        if (l.perClass < 1)
            continue;
        const std::vector<ChosenEvents> &chosen = record.chosen[static_cast<std::size_t>(sex)];
        std::map<std::pair<int, int>, int> perEvent;
        for (const ChosenEvents &events : chosen)
            for (const auto &e : events)
                if (kz::entryrules::counts(e.form))
                    ++perEvent[eventKey(e)];
        for (std::size_t r = 0; r < chosen.size(); ++r) {
            int events = 0;
            bool combinedAthlete = false;
            for (const auto &e : chosen[r]) {
                if (!kz::entryrules::counts(e.form))
                    continue;
                if (perEvent[eventKey(e)] > l.perEvent) {
                    asker.tell(prefix + QStringLiteral("在报名表中发现错误:有项目超出每项限报！"), failTitle);
                    return false;
                }
                ++events;  // a combined event counts once
                combinedAthlete = combinedAthlete || e.form == 0;
            }
            if (combinedAthlete && events > l.combined) {
                asker.tell(prefix + QStringLiteral("在报名表中发现错误:有全能运动员（") + athleteName(record, sex, r) +
                               QStringLiteral("）超出每人限报！"),
                           failTitle);
                return false;
            }
        }
    }
    return true;
}

// --- storing --------------------------------------------------------------------------------

WriteResult writeClass(Database &d, int meet, ClassRecord &record, ImportRun &run)
{
    const Asker &asker = run.asker;
    namespace writer = kz::athletewriter;
    kz::athletewriter::Writer &store = run.events.writer();
    const ClassInfo &info = record.info;
    const kz::db::Params classKey{meet, info.classNo, info.gradeId};
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ? AND KZ55 = ? AND KZ56 = ?");
    const qint64 existing = d.query(countSql, classKey).scalar().toInt();
    // Asked once per class and import, naming the class and the file, so
    // that among several forms (or a file that names a class on every line)
    // the user knows what a Yes replaces; the answer holds for the class's
    // later records. Overwriting loses the class's entries: Enter answers No.
    const QPair<qint64, int> classId{info.gradeId, info.classNo};
    if (const auto it = run.overwrite.constFind(classId); it != run.overwrite.constEnd()) {
        if (!*it)
            return WriteResult::Declined;
    } else if (existing > 0) {
        const bool yes = asker.askYesNo(QStringLiteral("发现本班已有报名信息,是否覆盖?\r\n班级：") + info.classLabel() +
                                        QStringLiteral("\r\n文件：") + record.source.where() +
                                        QStringLiteral("\r\n（本次导入中此班级以后的报名信息都按这次的回答处理。）"),
                                        DefaultButton::No);
        run.overwrite.insert(classId, yes);
        if (!yes)
            return WriteResult::Declined;
    }

    // The whole class or nothing; ids are taken inside, as the web server
    // adds athletes to the same table.
    kz::db::Transaction t(d);
    if (existing == 0 && d.query(countSql, classKey).scalar().toInt() > 0) {
        // The web server registered athletes of the class after the look:
        // nobody agreed to replace them.
        t.rollback();
        return writeClass(d, meet, record, run);
    }
    // The writer keeps a class of which an athlete has a result: the
    // record cannot replace it.
    if (writer::deleteAthletes(d, meet, writer::Removal::wholeClass(info.gradeId, info.classNo)) ==
        writer::Removed::HasResult) {
        t.rollback();
        asker.tell(record.source.prefix() + info.displayLabel() +
                       QStringLiteral("已有运动员取得比赛成绩，不允许覆盖本班报名信息！"),
                   info.displayLabel() + QStringLiteral("报名失败！"));
        return WriteResult::Declined;
    }

    // Each named athlete with his events. The limits count a class's own
    // athletes only, and the record replaces them all: checkClass held it
    // to them whole, and nothing written meanwhile counts. The writer
    // checks none again.
    for (int sex = 0; sex < 2; ++sex) {
        const SexLimits &l = info.limits[static_cast<std::size_t>(sex)];
        if (l.perClass < 1)
            continue;
        const AthleteTable &table = record.tables[static_cast<std::size_t>(sex)];
        const std::vector<ChosenEvents> &chosen = record.chosen[static_cast<std::size_t>(sex)];
        for (std::size_t r = 0; r < table.size(); ++r) {
            if (table[r].value(0).isEmpty())
                continue;
            writer::Change change;
            change.athlete = {0, info.gradeId, info.classNo, sex + 1};
            change.name = table[r][0];
            change.choices = r < chosen.size() ? chosen[r] : ChosenEvents{};
            change.group = l.groupId;
            if (!store.write(change).stored()) {
                // The data file changed under the checks (a competition
                // gone): nothing of the class is stored.
                t.rollback();
                asker.tell(record.source.prefix() + sexWord(sex) + change.name +
                               QStringLiteral("”所报比赛中发现错误的比赛报名项目！"),
                           info.displayLabel() + QStringLiteral("报名失败！"));
                return WriteResult::Declined;
            }
        }
    }

    kz::entryrules::saveLeaders(d, meet, info.gradeId, info.classNo, record.leaders, !record.leaders.isEmpty());
    t.commit();
    QString told = record.source.prefix() + info.displayLabel() + QStringLiteral("报名成功！");
    if (record.namelessRows.isEmpty()) {
        asker.tellDone(told);
    } else {
        // Rows left out are news however many classes were stored.
        told += QStringLiteral("\r\n以下各行没有填写姓名，所报项目未导入：") + record.namelessRows.join(QStringLiteral("、")) +
                QStringLiteral("。");
        asker.tell(told, QString());
    }
    return WriteResult::Stored;
}

bool meetTakesImports(Database &d, int meet, const Asker &asker)
{
    if (kz::meets::meetClosed(d, meet)) {
        asker.tell(QStringLiteral("本次运动会已关闭，无法进行报名操作！"), QString());
        return false;
    }
    if (kz::meetstore::hasHeatRows(d, meet)) {
        asker.tell(QStringLiteral("本次运动会已完成运动员比赛分组分道，不再允许导入报名表！请手工添加运动员！"), QString());
        return false;
    }
    return true;
}

}  // namespace kz::imports
