#include "registration/numbering.h"

#include "core/entryrules.h"
#include "core/settingsrows.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace kz::registration {

using kz::db::Database;

QString bibText(qint64 number, int digits) { return QString::number(number).rightJustified(digits, QLatin1Char('0')); }

NumberingKind numberingKind(Database &d)
{
    const auto row = kz::settingsrows::readPrintRow(d);
    if (!row)
        return NumberingKind::Missing;
    if (!row->numbering)
        return NumberingKind::Manual;
    switch (*row->numbering) {
    case 1:
        return NumberingKind::ThreeDigits;
    case 2:
        return NumberingKind::FourDigits;
    default:
        return NumberingKind::Manual;
    }
}

namespace {

namespace writer = kz::athletewriter;

// Every athlete of the meet, by class and sex in id order.
std::vector<Shown> readAthletes(Database &d, int meet)
{
    std::vector<Shown> out;
    for (const auto a : d.query(QStringLiteral("SELECT KZ56, KZ55, KZ54, KZ57, KZ51 FROM DAKZ15 WHERE KZ53 = ? "
                                               "ORDER BY KZ56, KZ55, KZ54, KZ57, rowid"),
                                {meet}))
        out.push_back({{a["KZ57"].toInt(), a["KZ56"].toInt(), static_cast<int>(a["KZ55"].toInt()),
                        static_cast<int>(a["KZ54"].toInt())},
                       a["KZ51"].toText()});
    return out;
}

QString labelOf(const ClassRow &c) { return kz::entryrules::classLabel(c.gradeName, c.classCount, c.classNo, c.unitWord); }

bool sameClasses(const std::vector<ClassRow> &a, const std::vector<ClassRow> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ClassRow &x, const ClassRow &y) {
        return x.gradeId == y.gradeId && x.classNo == y.classNo && x.limit == y.limit && labelOf(x) == labelOf(y);
    });
}

// Which of the pupils of his name in his class and sex he is, by the order
// they were added (roster: a meet's athletes by class and sex in id order,
// as read): “同名两人中后添加的一名”. Empty where he has no namesake there.
QString namesakeNote(const Shown &a, const std::vector<Shown> &roster)
{
    int count = 0;
    int position = 0;
    for (const Shown &r : roster) {
        if (r.name != a.name || r.athlete.gradeId != a.athlete.gradeId || r.athlete.classNo != a.athlete.classNo ||
            r.athlete.sex != a.athlete.sex)
            continue;
        ++count;
        if (position == 0 && r.athlete.id == a.athlete.id)
            position = count;
    }
    if (count < 2 || position == 0)
        return {};
    if (count == 2)
        return position == 1 ? QStringLiteral("同名两人中先添加的一名") : QStringLiteral("同名两人中后添加的一名");
    return QStringLiteral("同名%1人中第%2个添加的").arg(count).arg(position);
}

// Said under a list where a pupil is told from his namesakes by that order.
const QString addedOrder = QStringLiteral("（“报名管理”中同班运动员按添加的先后排列。）");

// An athlete in words: “甲”（初一(2)班男生）, with his namesake note in
// roster where he has one; his class left out when the class list does not
// hold it.
QString described(const Shown &a, const std::vector<ClassRow> &classes, const std::vector<Shown> &roster)
{
    QString where;
    for (const ClassRow &c : classes)
        if (c.gradeId == a.athlete.gradeId && c.classNo == a.athlete.classNo)
            where = labelOf(c);
    where += a.athlete.sex == 1 ? QStringLiteral("男生") : QStringLiteral("女生");
    const QString note = namesakeNote(a, roster);
    if (!note.isEmpty())
        where += QStringLiteral("，") + note;
    return QStringLiteral("“%1”（%2）").arg(a.name, where);
}

// The waiting window left shut, said after what was not done
// (“，所以没有打开“比赛管理””); empty where no window waits.
QString leftShut(const QString &waiting)
{
    return waiting.isEmpty() ? QString() : QStringLiteral("，所以没有打开“%1”").arg(waiting);
}

// The most changes named one by one; the rest are counted.
constexpr int mostNamed = 10;

// What changed since the plan read the meet: each athlete read who no
// longer stands so (where he went), each one there now whom the plan did
// not read, and the class list. Empty: nothing changed. Where a lost athlete
// went is told by the rows of the meet now that the plan did not read as
// such: another pupil of his name the plan read (two pupils of one name are
// real) never stands for him.
QStringList changesSince(Database &d, int meet, const NumberingPlan &plan)
{
    QStringList out;
    const std::vector<ClassRow> classes = listbanji(d, meet);
    if (!sameClasses(classes, plan.classes))
        out << QStringLiteral("班级或每组限报人数已被修改");
    // Each athlete read, matched with a row that stands as read.
    const std::vector<Shown> now = readAthletes(d, meet);
    std::unordered_multimap<qint64, std::size_t> rowsById;
    for (std::size_t i = 0; i < now.size(); ++i)
        rowsById.emplace(now[i].athlete.id, i);
    std::vector<bool> matched(now.size(), false);
    // A row of the meet now that stands as row does and that nothing read
    // or said has taken yet.
    const auto unmatched = [&](const Shown &row) -> std::optional<std::size_t> {
        const auto [from, to] = rowsById.equal_range(row.athlete.id);
        for (auto it = from; it != to; ++it)
            if (!matched[it->second] && writer::isAsShown(now[it->second], row))
                return it->second;
        return std::nullopt;
    };
    // Marks such a row: matched, or said with a lost athlete. False when
    // there is none.
    const auto take = [&](const Shown &row) -> bool {
        const auto i = unmatched(row);
        if (i)
            matched[*i] = true;
        return i.has_value();
    };
    // The rows of a lost athlete's id now that nothing has taken.
    const auto freeRowsOf = [&](const Shown &was) {
        std::vector<Shown> rows = writer::rowsOf(d, meet, was.athlete.id);
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Shown &r) { return !unmatched(r); }), rows.end());
        return rows;
    };
    std::vector<Shown> lost;
    for (const Shown &was : plan.athletes)
        if (!take(was))
            lost.push_back(was);
    // Said in the order read; those whose id no row left holds are placed
    // first: a new row of his name in his class is he added again (on the
    // meet's highest id plus one, perhaps another lost athlete's) sooner
    // than that one renamed to his name.
    std::vector<QString> said(lost.size());
    for (std::size_t k = 0; k < lost.size(); ++k) {
        const Shown &was = lost[k];
        if (!freeRowsOf(was).empty())
            continue;
        const std::vector<Shown> namesakes = writer::namesakes(d, meet, was);
        const bool again = std::any_of(namesakes.begin(), namesakes.end(), take);
        said[k] = described(was, plan.classes, plan.athletes) +
                  (again ? QStringLiteral("已被删除后又重新添加") : QStringLiteral("已被删除"));
    }
    for (std::size_t k = 0; k < lost.size(); ++k) {
        if (!said[k].isEmpty())
            continue;
        const Shown &was = lost[k];
        const QString who = described(was, plan.classes, plan.athletes);
        const std::vector<Shown> rows = freeRowsOf(was);
        if (rows.empty()) {  // his id's rows were said as another's added again
            said[k] = who + QStringLiteral("已被删除");
            continue;
        }
        const auto named = std::find_if(rows.begin(), rows.end(), [&](const Shown &r) { return r.name == was.name; });
        const Shown &row = named != rows.end() ? *named : rows.front();
        take(row);
        const auto &a = row.athlete;
        if (named != rows.end())
            said[k] = who + QStringLiteral("已改为") + described(row, classes, now);
        else if (a.gradeId == was.athlete.gradeId && a.classNo == was.athlete.classNo && a.sex == was.athlete.sex)
            said[k] = who + QStringLiteral("已改名为“%1”，或被删除后新添加了“%1”").arg(row.name);
        else  // he may be the other pupil, changed
            said[k] = who + QStringLiteral("已被删除或修改，") + described(row, classes, now) +
                      QStringLiteral("是新添加或修改的");
    }
    for (const QString &line : said)
        out << line;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (!matched[i])
            out << QStringLiteral("新添加了") + described(now[i], classes, now);
    if (out.size() > mostNamed) {
        const qsizetype more = out.size() - mostNamed;
        out = out.mid(0, mostNamed);
        out << QStringLiteral("另有%1处变化").arg(more);
    }
    return out;
}

}  // namespace

NumberingPlan planFullNumbering(Database &d, int meet, int start, int digits,
                                const std::function<void(int, int)> &progress)
{
    NumberingPlan plan;
    // Every athlete of the meet in one read, by class and sex in id order.
    plan.athletes = readAthletes(d, meet);
    std::map<std::tuple<qint64, qint64, qint64>, std::vector<const Shown *>> byClass;
    for (const Shown &a : plan.athletes)
        byClass[{a.athlete.gradeId, a.athlete.classNo, a.athlete.sex}].push_back(&a);
    plan.classes = listbanji(d, meet);
    int n = start;
    int done = 0;
    for (const ClassRow &cls : plan.classes) {
        if (progress)
            progress(++done, static_cast<int>(plan.classes.size()));
        // A limit of 0 reads as 99, as adding an athlete does.
        const int limit = cls.limit > 0 ? cls.limit : 99;
        for (int sex : {1, 2}) {
            Surplus surplus{labelOf(cls), sex, limit, {}};
            const auto it = byClass.find({cls.gradeId, cls.classNo, sex});
            if (it != byClass.end()) {
                int k = 0;
                for (const Shown *athlete : it->second) {
                    if (k < limit)
                        plan.bibs.emplace_back(*athlete, bibText(n + k, digits));
                    else
                        surplus.athletes.push_back(*athlete);
                    ++k;
                }
            }
            if (!surplus.athletes.empty())
                plan.surplus.push_back(std::move(surplus));
            n += limit;
        }
    }
    // Found before anyone is asked to consent to their deletion: one with a
    // result, whom core's deleting keeps.
    for (const Surplus &s : plan.surplus)
        for (const Shown &a : s.athletes)
            if (writer::hasResult(d, meet, a.athlete.id))
                plan.withResults.push_back(a);
    return plan;
}

Applied applyNumbering(Database &d, int meet, const NumberingPlan &plan)
{
    Applied out;
    kz::db::Transaction t(d);
    out.changes = changesSince(d, meet, plan);
    if (!out.changes.isEmpty())
        return out;
    // Each athlete still stands as read, so each write below finds him; but
    // a result may have been stored for one since the plan.
    for (const Surplus &s : plan.surplus)
        for (const Shown &a : s.athletes)
            if (writer::deleteAthletes(d, meet, writer::Removal::shown(a)) == writer::Removed::HasResult)
                out.withResults.push_back(a);
    if (!out.withResults.empty())
        return out;  // the deletions done are rolled back with the rest
    for (const auto &[athlete, bib] : plan.bibs)
        writer::setBib(d, meet, athlete, bib);
    t.commit();
    out.written = true;
    return out;
}

QString surplusQuestion(const NumberingPlan &plan, const QStringList &changed, const QString &waiting)
{
    QString text;
    if (!changed.isEmpty())
        text = QStringLiteral("刚才询问时，运动员名单在别处（可能是在网页上）有了变化，没有删除任何运动员：\n    ") +
               changed.join(QStringLiteral("\n    ")) + QStringLiteral("\n按现在的名单：\n");
    bool noted = false;
    for (const Surplus &s : plan.surplus) {
        text += s.classLabel + (s.sex == 1 ? QStringLiteral("男运动员人数超过每组限报人数，多余的运动员将被删除！")
                                           : QStringLiteral("女运动员人数超过每组限报人数，多余的运动员将被删除！"));
        QStringList names;
        for (const Shown &a : s.athletes) {
            const QString note = namesakeNote(a, plan.athletes);
            noted = noted || !note.isEmpty();
            names << (note.isEmpty() ? a.name : QStringLiteral("%1（%2）").arg(a.name, note));
        }
        text += QStringLiteral("\n    ") + names.join(QStringLiteral("、")) + QLatin1Char('\n');
    }
    if (noted)
        text += addedOrder + QLatin1Char('\n');
    return text + QStringLiteral("选“否”则不删除任何运动员，也不编排号码") +
           (waiting.isEmpty() ? QString() : QStringLiteral("，不打开“%1”").arg(waiting)) +
           QStringLiteral("；可以先在“报名管理”中自行删除多余的运动员，再点“关闭报名”编排号码。\n"
                          "真的要删除这些运动员并继续编排号码嘛？");
}

QString withResultsText(const NumberingPlan &plan, const std::vector<Shown> &athletes, const QStringList &changed,
                        const QString &waiting)
{
    QString text;
    if (!changed.isEmpty())
        text = QStringLiteral("刚才询问时，运动员名单在别处有了变化：\n    ") + changed.join(QStringLiteral("\n    ")) +
               QStringLiteral("\n按现在的名单：\n");
    QStringList who;
    bool noted = false;
    // Each class and sex they stand in, once: how many it holds, and its limit.
    QStringList within;
    std::vector<const Surplus *> counted;
    for (const Shown &a : athletes) {
        who << described(a, plan.classes, plan.athletes);
        noted = noted || !namesakeNote(a, plan.athletes).isEmpty();
        for (const Surplus &s : plan.surplus) {
            const bool his = std::any_of(s.athletes.begin(), s.athletes.end(),
                                         [&](const Shown &x) { return writer::isAsShown(x, a); });
            if (!his || std::find(counted.begin(), counted.end(), &s) != counted.end())
                continue;
            counted.push_back(&s);
            within << QStringLiteral("%1%2不超过%3人（现有%4人）")
                          .arg(s.classLabel, s.sex == 1 ? QStringLiteral("男生") : QStringLiteral("女生"))
                          .arg(s.limit)
                          .arg(s.limit + static_cast<int>(s.athletes.size()));
        }
    }
    text += QStringLiteral("以下多余的运动员（班级人数超过每组限报人数）已有比赛成绩，不能删除：\n    ") +
            who.join(QStringLiteral("、")) + QLatin1Char('\n');
    if (noted)
        text += addedOrder + QLatin1Char('\n');
    text += QStringLiteral("没有删除任何运动员，也没有编排号码") + leftShut(waiting) + QStringLiteral("。\n");
    if (!within.isEmpty())
        text += QStringLiteral("可以在“报名管理”中删除同班同性别其他没有比赛成绩的运动员，使") +
                within.join(QStringLiteral("、")) + QStringLiteral("，再点“关闭报名”编排号码。\n");
    // The limit is the meet's, set once: the secretary need not look for a
    // place to raise it.
    return text + QStringLiteral("每组限报人数是新建运动会时设定的，之后不能修改。");
}

QString nobodySurplusText(const QStringList &changed)
{
    return QStringLiteral("刚才询问时，运动员名单在别处（可能是在网页上）有了变化：\n    ") +
           changed.join(QStringLiteral("\n    ")) +
           QStringLiteral("\n按现在的名单，没有运动员超过每组限报人数，没有删除任何运动员。号码已按现在的名单编排。");
}

namespace {

// Only bibs of digits are numbers; they are compared by value, so "105"
// and "0105" are one number.
const char *const numericBib = "KZ50 <> '' AND trim(KZ50, '0123456789') = ''";

// The numbers in use, and for each the first number at or above it that is
// free: finding a free number costs next to nothing however many are in use.
class UsedNumbers {
public:
    void take(qint64 n) { next_[n] = n + 1; }
    qint64 firstFreeFrom(qint64 n)
    {
        qint64 free = n;
        for (auto it = next_.find(free); it != next_.end(); it = next_.find(free))
            free = it->second;
        // Every number passed on the way now points at the free one.
        for (auto it = next_.find(n); it != next_.end() && it->second != free; it = next_.find(n)) {
            n = it->second;
            it->second = free;
        }
        return free;
    }

private:
    std::unordered_map<qint64, qint64> next_;
};

// Takes every number of a list of numbers ("1,2,17").
void takeAll(UsedNumbers &used, const QString &list)
{
    qint64 n = 0;
    bool inNumber = false;
    for (const QChar ch : list) {
        if (ch.isDigit()) {
            n = n * 10 + ch.digitValue();
            inNumber = true;
        } else if (inNumber) {
            used.take(n);
            n = 0;
            inNumber = false;
        }
    }
    if (inNumber)
        used.take(n);
}

}  // namespace

int bibWidth(NumberingKind kind, const QString &lowest)
{
    switch (kind) {
    case NumberingKind::ThreeDigits:
        return 3;
    case NumberingKind::FourDigits:
        return 4;
    case NumberingKind::Manual:
    case NumberingKind::Missing:
        break;
    }
    return lowest.size() >= 4 ? 4 : 3;
}

int bibWidthFor(Database &d, int meet, qint64 gradeId, int classNo, int sex)
{
    const NumberingKind kind = numberingKind(d);
    if (kind == NumberingKind::ThreeDigits || kind == NumberingKind::FourDigits)
        return bibWidth(kind, QString());
    const auto lowest = d.query(QStringLiteral("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? "
                                               "AND KZ54 = ? AND ") +
                                    QLatin1String(numericBib) +
                                    QStringLiteral(" ORDER BY CAST(KZ50 AS INTEGER), rowid LIMIT 1"),
                                {meet, gradeId, classNo, sex});
    return bibWidth(kind, lowest.empty() ? QString() : lowest[0]["KZ50"].toText());
}

std::vector<std::pair<qint64, QString>> fillInBibs(Database &d, int meet, const std::function<void(int, int)> &progress)
{
    kz::db::Transaction t(d);
    const auto missing = d.query(QStringLiteral("SELECT KZ57, KZ56, KZ55 FROM DAKZ15 WHERE KZ53 = ? "
                                                "AND (KZ50 IS NULL OR KZ50 = '') ORDER BY KZ56, KZ55, KZ54, KZ57, rowid"),
                                 {meet});
    std::vector<std::pair<qint64, QString>> given;
    if (missing.empty())
        return given;

    // The bibs are read once, a class a row (a row a bib costs more than
    // the whole fill-in): the numbers in use, and each class's lowest with
    // its text (the width of the numbers counted down from it).
    const NumberingKind kind = numberingKind(d);
    UsedNumbers used;
    std::map<std::pair<qint64, qint64>, std::pair<qint64, QString>> lowest;  // (grade, class) -> value, text
    for (const auto b : d.query(QStringLiteral("SELECT KZ56, KZ55, MIN(CAST(KZ50 AS INTEGER)) AS v, KZ50, "
                                               "group_concat(CAST(KZ50 AS INTEGER)) AS numbers FROM DAKZ15 "
                                               "WHERE KZ53 = ? AND ") +
                                    QLatin1String(numericBib) + QStringLiteral(" GROUP BY KZ56, KZ55 ORDER BY KZ56, KZ55"),
                                {meet})) {
        takeAll(used, b["numbers"].toText());
        lowest[{b["KZ56"].toInt(), b["KZ55"].toInt()}] = {b["v"].toInt(), b["KZ50"].toText()};
    }

    const int all = static_cast<int>(missing.size());
    given.reserve(missing.size());
    for (const auto a : missing) {
        const std::pair<qint64, qint64> cls{a["KZ56"].toInt(), a["KZ55"].toInt()};
        const auto low = lowest.find(cls);
        const qint64 below = low == lowest.end() ? 1 : low->second.first - 1;
        const qint64 number = used.firstFreeFrom(std::max<qint64>(below, 1));
        const int digits = bibWidth(kind, low == lowest.end() ? QString() : low->second.second);
        const QString bib = bibText(number, digits);
        d.exec(QStringLiteral("UPDATE DAKZ15 SET KZ50 = ? WHERE KZ53 = ? AND KZ57 = ?"), {bib, meet, a["KZ57"]});
        // Later athletes see the number given: it is in use, and it may be
        // the class's new lowest.
        used.take(number);
        if (low == lowest.end() || number < low->second.first)
            lowest[cls] = {number, bib};
        given.emplace_back(a["KZ57"].toInt(), bib);
        if (progress)
            progress(static_cast<int>(given.size()), all);
    }
    t.commit();
    return given;
}

bool allNumbered(Database &d, int meet)
{
    return d.query(QStringLiteral("SELECT 1 FROM DAKZ15 WHERE KZ53 = ? AND (KZ50 IS NULL OR KZ50 = '') LIMIT 1"), {meet})
        .empty();
}

}  // namespace kz::registration
