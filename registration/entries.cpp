/*
 * Turns the meet's rows into what the registration grid shows for one class, and turns edits of
 * that grid back into database changes. listClasses() gives the selector its entries; listClass()
 * takes one of them and builds columns, athletes, entry marks, leaders and limits in that order,
 * since the marks need both columns and rows. The editing functions take the athlete as he was
 * shown together with the typed or ticked value. They check what needs no database first, leave
 * entries, names, additions and deletions to core's athlete writer, and translate its refusals
 * into results the window can word. Only changeBib() opens a transaction itself.
 */
#include "registration/entries.h"

#include "core/athletewriter.h"
#include "core/meetdata.h"
#include "platform/text/namerule.h"
#include "registration/numbering.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <set>

namespace kz::registration {

using kz::db::Database;
using kz::db::Params;

// Removes the plain space only. A tab or a full-width space stays in the text, and changeBib()
// then answers BadForm because it is not a digit.
QString withoutBlanks(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    return t;
}

std::vector<ClassEntry> listClasses(Database &d, int meet)
{
    std::vector<ClassEntry> out;
    for (const ClassRow &c : listbanji(d, meet))
        out.push_back({classLabel(c.gradeName, c.classCount, c.classNo, c.unitWord), c.gradeId, c.classNo});
    return out;
}

// The per-event clause is left open so that the combined events' clause can follow it; either
// branch closes the sentence with a full stop. A combined limit of 0 is not mentioned.
QString limitsText(const Limits &l)
{
    if (!l.found)
        return QStringLiteral("报名要求:未找到。");
    QString text = QStringLiteral("报名要求:\n每组限报%1人,每人限报%2项,每项限报%3人")
                       .arg(l.perClass)
                       .arg(l.perAthlete)
                       .arg(l.perEvent);
    if (l.combined > 0)
        text += QStringLiteral(",全能运动员限报%1项.").arg(l.combined);
    else
        text += QLatin1Char('.');
    return text;
}

// Shares what the fixed columns leave, less 230, among the event columns, counting 260 twips to a
// character and never going below one. A remainder above 150 gives back 100, which leaves the
// character count as it was. With a grid of 10000, fixed columns of 3000 and 10 events: 6770 / 10
// = 677, remainder 157, so the width becomes 577 and a line holds 2. Zero columns are divided as
// one.
EventWidths eventWidths(int gridTwips, int fixedTwips, int columns)
{
    int w = (gridTwips - fixedTwips - 230) / std::max(1, columns);
    if (w < 260)
        w = 260;
    if (w % 260 > 150)
        w -= 100;
    return {w, std::max(1, w / 260)};
}

int headerLines(int characters, int perLine)
{
    return static_cast<int>(static_cast<double>(characters) / std::max(1, perLine) + 0.999);
}

Listing listClass(Database &d, int meet, const ClassEntry &cls, int sex, const std::vector<QStringList> &combined)
{
    Listing out;
    const QString groupName = kz::entryrules::gradeGroup(d, cls.gradeId);

    // Columns: plain events first (individual, teams, mixed teams, each in
    // the meet's event order), then the combined events by id.
    // The window opens on it: one query for both groups of the grade group.
    namespace sql = kz::meetdata::sql;
    // Plain events have 0 in KZ136, so sorting by it first puts them ahead of the combined ones;
    // the loop below relies on this for the column order.
    const auto comps = d.query(QStringLiteral("SELECT c.KZ8, c.KZ136, e.KZ43, k.KZ87, g.KZ105 FROM DAKZ16 c") +
                                   sql::competitionGroup() + sql::competitionEvent() + sql::eventCatalogue() +
                                   QStringLiteral(" WHERE c.KZ3 = ? AND g.KZ96 = ? AND k.rowid IS NOT NULL "
                                                  "ORDER BY c.KZ136, k.KZ87, e.KZ45, c.rowid"),
                               {meet, groupName});
    // Competitions of one event, such as the men's and the women's, share a name and become one
    // column, which keeps the id of the first one accepted.
    QSet<QString> named;
    std::set<qint64> combinedShown;
    for (const auto c : comps) {
        const qint64 of = c["KZ136"].toInt();
        const int groupSex = static_cast<int>(c["KZ105"].toInt());
        if (of == 0) {
            const QString name = c["KZ43"].toText();
            const int form = static_cast<int>(c["KZ87"].toInt());
            if (named.contains(name))
                continue;
            // The other sex's competition gives no column; the event still
            // gets one from a competition of the shown sex.
            if (sex != 0 && groupSex != sex && form != 3)
                continue;
            named.insert(name);
            out.columns.push_back({name, form, static_cast<int>(c["KZ8"].toInt())});
        } else {
            // The components of a combined event all carry its id in KZ136, so the first one
            // accepted makes the column and the others are skipped.
            if (combinedShown.count(of) || (sex != 0 && groupSex != sex))
                continue;
            combinedShown.insert(of);
            const QString id = QString::number(of);
            // An entry of the list is name, then id as text. A combined event missing from the
            // list gets no column, and its entries then go unmarked.
            const auto it = std::find_if(combined.begin(), combined.end(),
                                         [&](const QStringList &e) { return e.size() > 1 && e[1] == id; });
            if (it != combined.end())
                out.columns.push_back({(*it)[0], 0, static_cast<int>(of)});
        }
    }
    // Without columns the athletes, leaders and limits are not read either, so a caller must test
    // columns before using them.
    if (out.columns.empty())
        return out;

    const auto athletes =
        sex == 0 ? d.query(QStringLiteral("SELECT KZ57, KZ50, KZ51, KZ54 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? "
                                          "AND KZ55 = ? ORDER BY KZ54, KZ57, rowid"),
                           {meet, cls.gradeId, cls.classNo})
                 // "+KZ57": the class's index finds its athletes; ordered by
                 // the bare id, SQLite would walk every athlete of the meet.
                 : d.query(QStringLiteral("SELECT KZ57, KZ50, KZ51, KZ54 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? "
                                          "AND KZ55 = ? AND KZ54 = ? ORDER BY +KZ57, rowid"),
                           {meet, cls.gradeId, cls.classNo, sex});
    std::map<qint64, std::size_t> rowOf;
    for (const auto a : athletes) {
        AthleteRow row;
        row.id = a["KZ57"].toInt();
        row.bib = a["KZ50"].toText();
        row.name = a["KZ51"].toText();
        row.sex = static_cast<int>(a["KZ54"].toInt());
        // One flag per column, so the columns must be complete before this point; the marks below
        // index the flags by column position.
        row.entered.assign(out.columns.size(), false);
        // The index is taken before the row is appended. Should an id occur twice, emplace keeps
        // the first row, and the marks go there.
        rowOf.emplace(row.id, out.athletes.size());
        out.athletes.push_back(std::move(row));
    }

    // Entry marks, by the competition's event (plain) or combined event.
    if (!out.athletes.empty()) {
        // Plain and combined ids are looked up apart, because the same number may occur as both:
        // plain event 7 has the key (1, 7), combined event 7 the key (0, 7). Forms 1 to 3 all
        // count as 1.
        std::map<std::pair<int, int>, std::size_t> columnOf;  // (form 0 or not, id) -> column
        for (std::size_t i = 0; i < out.columns.size(); ++i)
            columnOf.emplace(std::make_pair(out.columns[i].form == 0 ? 0 : 1, out.columns[i].id), i);
        // Reads the entries of the whole class whatever sex is shown; those of athletes not listed
        // find no row and are passed over.
        for (const auto e : d.query(QStringLiteral("SELECT d.KZ84, c.KZ8, c.KZ136 FROM DAKZ15 a") + sql::entriesOfAthletes() +
                                        QStringLiteral(" WHERE a.KZ53 = ? AND a.KZ56 = ? AND a.KZ55 = ?"),
                                    {meet, cls.gradeId, cls.classNo})) {
            const auto athlete = rowOf.find(e["KZ84"].toInt());
            if (athlete == rowOf.end())
                continue;
            // An entry in a component counts for its combined event, so a single component entered
            // is enough to mark that column.
            const qint64 of = e["KZ136"].toInt();
            const auto key = of == 0 ? std::make_pair(1, static_cast<int>(e["KZ8"].toInt()))
                                     : std::make_pair(0, static_cast<int>(of));
            if (const auto col = columnOf.find(key); col != columnOf.end())
                out.athletes[athlete->second].entered[col->second] = true;
        }
    }

    // Should the class have several such rows, the one with the lowest rowid supplies the leaders.
    out.leaders = d.query(QStringLiteral("SELECT KZ115 FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = ? "
                                         "AND KZ117 = 1 ORDER BY rowid LIMIT 1"),
                          {meet, cls.gradeId, cls.classNo})
                      .scalar()
                      .toText();

    out.limits = kz::entryrules::classLimits(d, meet, cls.gradeId, sex);
    return out;
}

QString heatsDrawnText()
{
    return QStringLiteral("该比赛已经完成运动员分组分道，请到“比赛管理”界面增加或者删除运动员。");
}

// When the id is found on another row, it can't be told whether the athlete was deleted or
// altered, so that wording names both; only gone says plainly that he was deleted.
QString notAsShownText(const QString &name, bool gone, bool deleting)
{
    return QStringLiteral("“") + name +
           (gone ? QStringLiteral("”已在别处（可能是在网页上）被删除，")
                 : QStringLiteral("”已在别处（可能是在网页上）被删除或修改，")) +
           (deleting ? QStringLiteral("没有按这一行删除任何人。") : QStringLiteral("未作任何更改。")) +
           QStringLiteral("列表将显示该班级现在的情况。");
}

namespace {

namespace writer = kz::athletewriter;

// A row's standing, where it is not as shown, as the result of its kind:
// one added again after his row was deleted has his id no more, and his
// new row is on the list the window shows next.
template <typename Result>
Result notAsShown(writer::Standing standing)
{
    // Anything but Gone becomes Changed, Same included, so call this only after the standing is
    // known to differ.
    return standing == writer::Standing::Gone ? Result::Gone : Result::Changed;
}

}  // namespace

EntryChange changeEntry(Database &d, int meet, int groupId, const Shown &athlete, const EventColumn &column, bool enter,
                        const Limits &limits)
{
    writer::Change change;
    change.athlete = athlete.athlete;
    change.shownName = athlete.name;
    change.entries = enter ? writer::Entries::Add : writer::Entries::Remove;
    // The form travels with the id because 0 marks a combined event, whose id alone would not show
    // that.
    change.choices = {{column.form, column.id}};
    change.group = groupId;
    change.limits = limits;
    change.heatsRefuse = true;
    const writer::Outcome out = writer::write(d, meet, change);
    switch (out.refusal) {
    case writer::Refusal::None:
        return {};
    case writer::Refusal::NotAsShown:
        return {notAsShown<EntryResult>(out.standing), {}};
    case writer::Refusal::Limits:
        return {EntryResult::Refused, kz::entryrules::additionRefusal(out.verdict)};
    case writer::Refusal::HeatsDrawn:
        return {EntryResult::HasHeats, {}};
    // Any refusal not named above is reported as NoCompetition; a new kind in the writer needs its
    // own case here to be told apart.
    default:
        return {EntryResult::NoCompetition, {}};
    }
}

// Checks the form of the text before touching the database. With width 4, "0 105" becomes "0105",
// value 105; if the current bib is "105" the result is Unchanged, although the texts differ.
// "0000" passes the digit check and is refused as BelowOne.
EditResult changeBib(Database &d, int meet, const Shown &athlete, const QString &current, const QString &typed, int width)
{
    const QString bib = withoutBlanks(typed);
    if (bib.isEmpty())
        return EditResult::Empty;
    if (bib.size() != width ||
        !std::all_of(bib.begin(), bib.end(), [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }))
        return EditResult::BadForm;
    const int value = bib.toInt();
    if (value < 1)
        return EditResult::BelowOne;
    bool numeric = false;
    // A current bib that is empty or not a number fails the conversion and so never counts as
    // unchanged.
    if (const int old = current.toInt(&numeric); numeric && old == value)
        return EditResult::Unchanged;
    // Standing, the search for the bib and the write share one transaction, so that no other
    // writer gets in between. The early returns leave without a commit and nothing is stored.
    kz::db::Transaction t(d);
    if (const auto standing = writer::standing(d, meet, athlete); standing != writer::Standing::Same)
        return notAsShown<EditResult>(standing);
    // Bibs are compared by value: "105" and "0105" are one bib.
    const bool taken = !d.query(QStringLiteral("SELECT 1 FROM DAKZ15 WHERE KZ53 = ? AND KZ50 <> '' "
                                               "AND trim(KZ50, '0123456789') = '' AND CAST(KZ50 AS INTEGER) = ? LIMIT 1"),
                                {meet, value})
                            .empty();
    if (taken)
        return EditResult::Taken;
    // Stores the digits as typed, leading zeros included; the value served only for comparing.
    writer::setBib(d, meet, athlete, bib);
    t.commit();
    return EditResult::Done;
}

EditResult renameAthlete(Database &d, int meet, const Shown &athlete, const QString &name)
{
    if (name.isEmpty())
        return EditResult::Empty;
    if (kz::text::nameLength(name) > kz::text::longestName)
        return EditResult::TooLong;
    if (name == athlete.name)
        return EditResult::Unchanged;
    const writer::Outcome out = writer::rename(d, meet, athlete, name, true);
    switch (out.refusal) {
    case writer::Refusal::None:
        return EditResult::Done;
    case writer::Refusal::NameTaken:
        return EditResult::Taken;
    default:
        // Whatever is not NameTaken is taken to concern the athlete's standing, so another kind of
        // refusal from the writer would be shown as Gone or Changed.
        return notAsShown<EditResult>(out.standing);
    }
}

// Goes from the grade to its grade group and from there to the group of that sex; a group whose id
// is 0 counts as none.
bool hasGroupFor(Database &d, int meet, qint64 gradeId, int sex)
{
    const auto group = kz::meetdata::sexGroup(d, meet, kz::entryrules::gradeGroup(d, gradeId), sex);
    return group && group->id != 0;
}

Added addAthlete(Database &d, int meet, qint64 gradeId, int classNo, int sex, const QString &name, int perClass)
{
    if (name.isEmpty())
        return {AddResult::Empty, 0, {}};
    if (kz::text::nameLength(name) > kz::text::longestName)
        return {AddResult::TooLong, 0, {}};
    writer::Change change;
    // The id is 0 because he has none yet; the one he is given comes back in the outcome.
    change.athlete = {0, gradeId, classNo, sex};
    change.name = name;
    change.limits.found = true;
    change.limits.perClass = perClass;  // no events: the class's size alone counts
    change.uniqueName = true;
    const writer::Outcome out = writer::write(d, meet, change);
    switch (out.refusal) {
    case writer::Refusal::None:
        return {AddResult::Done, out.id, {}};
    case writer::Refusal::NameTaken:
        return {AddResult::Exists, 0, {}};
    // Every refusal but a taken name ends as Full, with the text made from the limits' verdict.
    default:
        return {AddResult::Full, 0, kz::entryrules::additionRefusal(out.verdict)};
    }
}

DeleteResult deleteAthlete(Database &d, int meet, const Shown &athlete)
{
    // The switch has no default, so a compiler that checks enum switches can point out a Removed
    // value added later.
    switch (writer::deleteAthletes(d, meet, writer::Removal::shown(athlete))) {
    case writer::Removed::HasResult:
        return DeleteResult::HasResult;
    case writer::Removed::NotThere:
        return DeleteResult::Gone;
    case writer::Removed::Again:  // never here: the window's removal tells no rows that came after (no CameAfter)
    case writer::Removed::Changed:
        return DeleteResult::Changed;
    case writer::Removed::Done:
        break;
    }
    return DeleteResult::Done;
}

}  // namespace kz::registration
