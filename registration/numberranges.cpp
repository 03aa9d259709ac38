/*
 * Gives athletes bibs from start numbers typed for each class, either one range per class or
 * separate ranges for men and women. The typed texts become ranges in checkRanges, which a caller
 * can run on its own. numberRanges runs it again inside its transaction on fresh counts, then
 * writes the bibs and looks at the athletes no range reached. Nothing is committed unless that
 * last pass finds no clash. The two text functions at the end turn the result into what the user
 * reads.
 */
#include "registration/numberranges.h"

#include "registration/numbering.h"

#include "registration/entries.h"

#include "core/meetdata.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace kz::registration {

using kz::db::Database;

namespace {

// False for an empty text. The explicit bounds admit only ASCII digits, so full-width ones do not
// count.
bool allDigits(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); });
}

// Gives the athletes (rowids, in numbering order) the numbers of a range.
void give(Database &d, const kz::db::Result &athletes, const NumberRange &range, std::set<qint64> &rowsGiven,
          std::set<qint64> &numbersGiven)
{
    // Numbers run on without gaps from the start: start 7 with three digits and three athletes
    // gives 007, 008, 009. Both sets grow across calls, because numberRanges later needs every row
    // and number given.
    int number = range.start;
    for (const auto a : athletes) {
        const qint64 rowid = a["rid"].toInt();
        d.exec(QStringLiteral("UPDATE DAKZ15 SET KZ50 = ? WHERE rowid = ?"), {bibText(number, range.digits), rowid});
        rowsGiven.insert(rowid);
        numbersGiven.insert(number);
        ++number;
    }
}

// Equal KZ57 values fall back to rowid, so numbering the same rows again gives the same order.
kz::db::Result athletesOf(Database &d, int meet, const RangeRow &row, int sex)
{
    // sex 0: men, then women (common numbering); others have no range.
    if (sex == 0)
        return d.query(QStringLiteral("SELECT rowid AS rid FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? "
                                      "AND KZ54 IN (1, 2) ORDER BY KZ54, KZ57, rowid"),
                       {meet, row.gradeId, row.classNo});
    // "+KZ57": the class's index finds its athletes; ordered by the bare id,
    // SQLite would walk every athlete of the meet.
    return d.query(QStringLiteral("SELECT rowid AS rid FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? AND KZ54 = ? "
                                  "ORDER BY +KZ57, rowid"),
                   {meet, row.gradeId, row.classNo, sex});
}

// The first lines of a list, one a line; "……" stands for the rest.
QString shortList(const QStringList &lines)
{
    // Twenty lines appear in full; a list of 21 shows the first 20 and then the mark.
    constexpr int shown = 20;
    QString text = lines.mid(0, shown).join(QLatin1Char('\n'));
    if (lines.size() > shown)
        text += QStringLiteral("\n……");
    return text;
}

}  // namespace

// Reads a typed start as a whole number, or nothing when it is not one: digits with at most one
// point pass; signs, blanks, an empty text or a lone point do not. Fractions are rounded, halves
// to the even neighbour in the default rounding mode: "1.5" gives 2, while ".5" gives 0, which
// checkRanges then refuses.
std::optional<int> startValue(const QString &text)
{
    int digits = 0;
    int stops = 0;
    for (const QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            ++digits;
        else if (ch == QLatin1Char('.') && ++stops == 1)
            continue;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // A point at either end gets a zero beside it before the conversion: ".5" becomes "0.5" and
    // "7." becomes "7.0".
    QString t = text;
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    if (t.endsWith(QLatin1Char('.')))
        t.append(QLatin1Char('0'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Only texts of at most four characters are used; longer ones need
    // only to be recognised as numbers.
    return static_cast<int>(std::nearbyint(std::min(value, 1e9)));
}

// The width follows the characters typed, not the value: "0001" gives four digits, "001" and "1"
// give three.
int rangeDigits(const QString &startText) { return startText.size() == 4 ? 4 : 3; }

int countAthletes(Database &d, int meet, qint64 gradeId, int classNo, int sex)
{
    return static_cast<int>(d.query(QStringLiteral("SELECT count(*) FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? "
                                                   "AND KZ55 = ? AND KZ54 = ?"),
                                    {meet, gradeId, classNo, sex})
                                .scalar()
                                .toInt());
}

// Reads the women's range too, which checkRanges fills only for separate numbering.
QString rangesText(const RowRanges &r)
{
    return QStringLiteral("%1-%2   %3-%4").arg(r.first.start).arg(r.first.end()).arg(r.women.start).arg(r.women.end());
}

// Stops at the first refusal, reporting its text and the index of the row concerned. Rows are
// checked one by one before any ranges are compared, so a bad cell is reported ahead of an
// overlap.
RangeCheck checkRanges(const std::vector<RangeRow> &rows, bool separate)
{
    RangeCheck out;
    const auto refuse = [&out](std::size_t row, const QString &text) {
        out.refusal = text;
        out.refusedRow = row;
        return out;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RangeRow &r = rows[i];
        QStringList cells{r.start};
        if (separate)
            cells << r.womenStart;
        // This loop must come first: the value check and the ranges below dereference startValue()
        // without testing it again.
        for (const QString &c : cells)
            if (!startValue(c))
                return refuse(i, r.label + QStringLiteral("号段中必须为数字,且不能为空。"));
        for (const QString &c : cells)
            if (c.size() > 4)
                return refuse(i, r.label + QStringLiteral("号段最高只能为四位数！"));
        for (const QString &c : cells)
            if (*startValue(c) < 1)
                return refuse(i, QStringLiteral("号码必须大于0；"));
        RowRanges ranges;
        ranges.row = i;
        // Common numbering needs room for both sexes in one range: start 101 with 12 men and 9
        // women takes 21 numbers, 101 to 121.
        ranges.first = {*startValue(r.start), separate ? r.men : r.men + r.women, rangeDigits(r.start)};
        if (separate)
            ranges.women = {*startValue(r.womenStart), r.women, rangeDigits(r.womenStart)};
        out.passed.push_back(ranges);
    }

    // Every pair, the earlier range in list order first; the men's range of
    // a class comes before its women's.
    struct Owned {
        NumberRange range;
        std::size_t row;
    };
    std::vector<Owned> list;
    for (const RowRanges &p : out.passed) {
        list.push_back({p.first, p.row});
        if (separate)
            list.push_back({p.women, p.row});
    }
    // The row named is the one earlier in the list, whichever range has the lower numbers. If the
    // first row starts at 1 with 30 athletes and the second at 21, the first is refused and its 30
    // is quoted.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (list[i].range.overlaps(list[j].range))
                return refuse(list[i].row, rows[list[i].row].label +
                                               QStringLiteral("号段区间不足以分配给该班学生，该班已报") +
                                               QString::number(list[i].range.count) + QStringLiteral("人!"));
    return out;
}

// Takes the rows by value because their counts are overwritten here. Each return before the commit
// leaves the bibs written so far uncommitted.
RangeNumbering numberRanges(Database &d, int meet, std::vector<RangeRow> rows, bool separate)
{
    RangeNumbering out;
    if (rows.empty())
        return out;

    kz::db::Transaction t(d);
    // Counted again inside the write: the web server may have added
    // athletes since the window's check.
    for (RangeRow &r : rows) {
        // These counts use the same class and sex conditions as athletesOf(), so each range is as
        // long as the list give() walks. An athlete whose sex is neither 1 nor 2 is not counted or
        // numbered, and turns up in the last pass.
        r.men = countAthletes(d, meet, r.gradeId, r.classNo, 1);
        r.women = countAthletes(d, meet, r.gradeId, r.classNo, 2);
    }
    const RangeCheck check = checkRanges(rows, separate);
    if (check.refusal) {
        out.outcome = RangeOutcome::Refused;
        out.refusal = *check.refusal;
        return out;
    }

    std::set<qint64> rowsGiven;
    std::set<qint64> numbersGiven;
    for (const RowRanges &p : check.passed) {
        const RangeRow &r = rows[p.row];
        if (!separate) {
            give(d, athletesOf(d, meet, r, 0), p.first, rowsGiven, numbersGiven);
        } else {
            give(d, athletesOf(d, meet, r, 1), p.first, rowsGiven, numbersGiven);
            give(d, athletesOf(d, meet, r, 2), p.women, rowsGiven, numbersGiven);
        }
    }
    out.numbered = static_cast<int>(rowsGiven.size());

    // The athletes no row numbered keep their bibs; one without a bib is
    // reported, one whose bib was just given to another refuses the whole.
    const auto all = d.query(
        QStringLiteral("SELECT a.rowid AS rid, a.KZ50, a.KZ51, a.KZ55, a.KZ56, a.KZ57, gr.KZ107 AS gname, "
                       "gr.KZ110 AS unit, gr.KZ111 AS classes FROM DAKZ15 a") +
            kz::meetdata::sql::athleteGrade(true) +
            QStringLiteral(" WHERE a.KZ53 = ? ORDER BY a.KZ56, a.KZ55, a.KZ54, a.KZ57, a.rowid"),
        {meet});
    if (all.empty()) {
        out.outcome = RangeOutcome::NoAthletes;
        return out;
    }
    // This pass must follow all the writing, since a kept bib can clash with a number given to any
    // class.
    for (const auto a : all) {
        if (rowsGiven.count(a["rid"].toInt()))
            continue;
        const int classNo = static_cast<int>(a["KZ55"].toInt());
        QString grade = a["gname"].toText();
        if (grade.isEmpty())
            grade = QStringLiteral("年级") + QString::number(a["KZ56"].toInt());
        // The class count passed on is never below the athlete's own class number: class 5 of a
        // grade set to 3 classes is labelled with a count of 5.
        const QString who =
            classLabel(grade, std::max(static_cast<int>(a["classes"].toInt()), classNo), classNo, a["unit"].toText()) +
            QLatin1Char(' ') + a["KZ51"].toText();
        const QString bib = a["KZ50"].toText();
        if (a["KZ50"].isEmpty()) {
            // Keeps KZ57 rather than the rowid, as leftOutFilledInText() looks bibs up by athlete
            // id.
            out.withoutBib.push_back({a["KZ57"].toInt(), who});
        } else if (allDigits(bib) && numbersGiven.count(bib.toLongLong())) {
            // Compared by value, so a kept "0012" clashes with a new "012". A bib with other
            // characters cannot clash.
            out.outcome = RangeOutcome::Clash;
            out.refusal = who + QStringLiteral("不在表中的任何班级，保留原号码") + bib +
                          QStringLiteral("，与本次分配的号码重复，请调整号码段！");
            out.withoutBib.clear();
            return out;
        }
    }
    t.commit();
    // Athletes left without a bib do not undo the numbering: it is already committed, and LeftOut
    // only reports them.
    out.outcome = out.withoutBib.empty() ? RangeOutcome::Done : RangeOutcome::LeftOut;
    return out;
}

// Refused and Clash carry their own finished text; the other outcomes are worded here.
QString rangeNumberingText(const RangeNumbering &r)
{
    switch (r.outcome) {
    case RangeOutcome::Done:
        return QStringLiteral("手工编排学生编号成功完成！");
    case RangeOutcome::NoClasses:
        return QStringLiteral("当前运动会没有可以编排号码的班级，未分配任何号码！");
    case RangeOutcome::NoAthletes:
        return QStringLiteral("当前运动会还没有运动员，未分配任何号码！");
    case RangeOutcome::Refused:
    case RangeOutcome::Clash:
        return r.refusal;
    case RangeOutcome::LeftOut: {
        QStringList who;
        for (const LeftOutAthlete &a : r.withoutBib)
            who << a.who;
        // The names are joined on after arg() has run, so a "%1" inside a name is not taken for a
        // placeholder.
        return QStringLiteral("已给%1名运动员分配号码，但以下%2名运动员不属于表中的任何班级，仍然没有号码：\n")
                   .arg(r.numbered)
                   .arg(r.withoutBib.size()) +
               shortList(who) + QStringLiteral("\n请检查年级的班级数与竞赛组设置后重新编排。");
    }
    }
    return {};
}

// For a LeftOut result whose remaining athletes were then given bibs one at a time. An athlete
// missing from the given pairs is listed as still without a number.
QString leftOutFilledInText(const RangeNumbering &r, const std::vector<std::pair<qint64, QString>> &given)
{
    const std::map<qint64, QString> bibs(given.begin(), given.end());
    QStringList lines;
    for (const LeftOutAthlete &a : r.withoutBib) {
        const auto it = bibs.find(a.id);
        lines << a.who + QLatin1Char(' ') + (it != bibs.end() ? it->second : QStringLiteral("仍然没有号码"));
    }
    return QStringLiteral("已按号码段给%1名运动员分配号码；以下%2名运动员不属于表中的任何班级，已自动补充号码：\n")
               .arg(r.numbered)
               .arg(r.withoutBib.size()) +
           shortList(lines) + QStringLiteral("\n如需按号码段编号，请检查年级的班级数与竞赛组设置后重新编排。");
}

}  // namespace kz::registration
