// The day's documents held against the data file row by row.
#include "documentrows.h"

#include "reckoning.h"

#include "core/resultvalue.h"

#include "platform/word/package.h"

#include <QDate>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace meetday::docrows {

namespace {

using kz::word::ReadTable;

// A cell the table lacks reads as empty text, so callers can ask for fixed positions in a short
// table without checking its size first. Rows and columns count from 1, and blanks around the text
// are cut, so they do not count in the comparisons that read cells through here.
QString cell(const ReadTable &t, int r, int c) { return t.hasCell(r, c) ? t.cellText(r, c).trimmed() : QString(); }

QStringList lines(const QString &text)
{
    // A run of breaks counts as one, and no empty line comes out, so an empty cell gives an empty
    // list rather than a list holding one empty name.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\v]+"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

// A lane or running order as a sheet heads it: "第三道", "第11道", "3".
int orderOf(QString text)
{
    static const QString numerals = QStringLiteral("一二三四五六七八九十");
    text.remove(QStringLiteral("第")).remove(QStringLiteral("道"));
    text = text.trimmed();
    // One Chinese numeral is looked up by its position: "第三道" becomes "三", found at index 2, and
    // gives 3. The size test keeps longer text away from the lookup, so "第11道" goes on to toInt
    // and gives 11. Text that is neither gives 0.
    if (text.size() == 1 && numerals.contains(text))
        return int(numerals.indexOf(text)) + 1;
    return text.toInt();
}

// The defaults matter: heatsOf puts an athlete made of them in place of an id the meet's list does
// not hold, which gives an empty bib, name and class.
struct Athlete {
    QString bib, name;
    qint64 grade = 0;
    int cls = 0;
};
// The number of classes decides the wording. With a single class the sheets name the grade alone,
// and with several they add the class number.
struct Grade {
    QString name, shortName, word;
    qint64 classes = 0;
};

// Keyed by KZ57, the value that a heat row's KZ32 is looked up with in heatsOf. Only the athletes
// of this meet are loaded.
std::map<qint64, Athlete> athletesOf(kz::db::Database &d, int meet)
{
    std::map<qint64, Athlete> out;
    for (const auto a : d.query("SELECT KZ57, KZ50, KZ51, KZ56, KZ55 FROM DAKZ15 WHERE KZ53 = ?", {meet}))
        out[a["KZ57"].toInt()] = {a["KZ50"].toText(), a["KZ51"].toText(), a["KZ56"].toInt(), int(a["KZ55"].toInt())};
    return out;
}

std::map<qint64, Grade> gradesOf(kz::db::Database &d)
{
    std::map<qint64, Grade> out;
    for (const auto g : d.query("SELECT KZ109, KZ107, KZ113, KZ110, KZ111 FROM DAKZ13"))
        out[g["KZ109"].toInt()] = {g["KZ107"].toText(), g["KZ113"].toText(), g["KZ110"].toText(), g["KZ111"].toInt()};
    return out;
}

// "初一(3)" on the sheets: the short name, the class when the grade has several.
QString sheetClass(const std::map<qint64, Grade> &grades, const Athlete &a)
{
    const auto g = grades.find(a.grade);
    // An unknown grade gives an empty class text instead of stopping the check. The entry then
    // carries an empty last field and shows up as a difference if the document prints a class
    // there.
    if (g == grades.end())
        return {};
    return g->second.shortName + (g->second.classes > 1 ? QStringLiteral("(%1)").arg(a.cls) : QString());
}

// A team's (or an athlete's) bibs and names, paired line by line, in bib order.
QString members(const QStringList &bibs, const QStringList &names)
{
    QStringList pairs;
    // The loop runs to the longer list, and value() gives empty text past the end of the shorter
    // one. Bibs "101" with names "A" and "B" give "101 A" and " B", so a missing bib or name stays
    // visible in the comparison.
    for (int i = 0; i < std::max(bibs.size(), names.size()); ++i)
        pairs << bibs.value(i) + QLatin1Char(' ') + names.value(i);
    // The order is that of text, so "1002" comes before "101". That is enough here because both
    // sides of a comparison pass through this function. The order in which a cell lists a team's
    // members is therefore not checked.
    pairs.sort();
    return pairs.join(QLatin1Char(','));
}

// What the document holds against what the data file gives, both as
// multisets of tables (a table: its rows, one text each).
QStringList compare(const QString &what, const std::multiset<QString> &want, const std::multiset<QString> &got)
{
    // Walking the distinct texts and comparing counts reports each differing text once, however
    // many copies differ. With {A, A, B} wanted and {A, B, C} found, A is reported as missing and
    // C as not given by the data file, while B passes.
    QStringList out;
    for (const auto &t : std::set<QString>(want.begin(), want.end()))
        if (got.count(t) < want.count(t))
            out << QStringLiteral("%1 missing or wrong: %2").arg(what, t);
    for (const auto &t : std::set<QString>(got.begin(), got.end()))
        if (got.count(t) > want.count(t))
            out << QStringLiteral("%1 in the document that the data file does not give: %2").arg(what, t);
    return out;
}

QString joined(QStringList rows, bool sort = true)
{
    // Sorting makes the result independent of the order in which rows were read. The data file's
    // side and the document's side must both be sorted, or equal tables would give different
    // texts.
    if (sort)
        rows.sort();
    return rows.join(QStringLiteral(" / "));
}

// The heats of a round from the data file by number: each entry
// "order|members|class", a team one entry of its members (they share the
// lane or order).
std::map<qint64, QStringList> heatsOf(kz::db::Database &d, int meet, qint64 round, bool team, bool teamShownByClass,
                                      const std::map<qint64, Athlete> &athletes, const std::map<qint64, Grade> &grades)
{
    std::map<qint64, QStringList> heats;
    std::map<qint64, std::vector<std::pair<qint64, std::vector<qint64>>>> byHeat;  // heat → (lane, athletes)
    // The grouping below only looks at the entry added last, so the rows must arrive by heat and
    // then by lane. Without that order one team's members could be split over several entries.
    for (const auto r : d.query("SELECT KZ30, KZ37, KZ32 FROM DAKZ4 WHERE KZ35 = ? AND KZ34 = ? ORDER BY KZ30, KZ37, rowid", {meet, round})) {
        auto &h = byHeat[r["KZ30"].toInt()];
        // An individual event opens an entry for each row, even when two rows share a lane number.
        // A team event opens one only when the lane changes: rows in lanes 3, 3, 3, 4 give two
        // entries, the first with three athletes.
        if (h.empty() || !team || h.back().first != r["KZ37"].toInt())
            h.push_back({r["KZ37"].toInt(), {}});
        h.back().second.push_back(r["KZ32"].toInt());
    }
    for (const auto &[heat, entries] : byHeat) {
        QStringList rows;
        for (const auto &[lane, ids] : entries) {
            QStringList bibs, names;
            QString cls;
            for (const qint64 id : ids) {
                const auto a = athletes.find(id);
                const Athlete none;
                const Athlete &x = a == athletes.end() ? none : a->second;
                bibs << x.bib;
                names << x.name;
                // Each member overwrites the class, so a team's entry carries the class of its
                // last member. This takes the members of a team to be of one class.
                cls = sheetClass(grades, x);
            }
            // The texts go in through one arg call with two values, so a percent sign within a
            // name is not taken for a place marker. With teamShownByClass a team's entry has an
            // empty middle field, such as "3||初一(3)", because the heat lists print the class
            // without the members.
            rows << QStringLiteral("%1|%2|%3").arg(lane).arg(team && teamShownByClass ? QString() : members(bibs, names), cls);
        }
        heats[heat] = rows;
    }
    return heats;
}

// The heats a document writes: every heat from 1 up that has rows, under
// its own number, also after a heat emptied in the competition window.
std::vector<std::pair<qint64, QStringList>> writtenHeats(const std::map<qint64, QStringList> &heats)
{
    // The map is ordered by heat number, so starting at the lower bound of 1 leaves out rows under
    // heat 0 or below. Numbers are not closed up: heats 1 and 3 stay 1 and 3.
    return {heats.lower_bound(1), heats.end()};
}

// A number as the sheets' headings write it: 零 to 十, decimal digits above.
QString numeral(qint64 n)
{
    // The string starts with zero, so the number is its own index: 3 gives 三 and 10 gives 十. From
    // 11 on, and for negative numbers, decimal digits are returned, which also keeps the index
    // within the string.
    static const QString digits = QStringLiteral("零一二三四五六七八九十");
    return n >= 0 && n <= 10 ? QString(digits[int(n)]) : QString::number(n);
}

// What the documents say of a round, from the data file.
struct RoundInfo {
    qint64 id = 0, combined = 0, eventId = 0;
    int type = 0, sex = 0, kind = 0, form = 0, layout = 0, heatRule = 0, session = 0;
    // It stays -1 where the start text is not of the form hours:minutes. Such rounds sort before
    // the timed ones and count as having one common start time.
    int minutes = -1;  // the start time as a time of day
    // The start, entrants and places are kept as stored text, since roundLine writes them out
    // unchanged and compares them character by character.
    QString group, event, combinedName, unit, start, entrants, places;

    // The event, for a combined event's component with the combined event
    // in brackets.
    QString eventLabel() const
    {
        // A component "跳远" of the combined event "三项" reads "跳远[三项]". Both conditions are needed:
        // a combined event whose name was not found leaves the plain event name rather than empty
        // brackets.
        return event + (combined > 0 && !combinedName.isEmpty() ? QLatin1Char('[') + combinedName + QLatin1Char(']') : QString());
    }
    QString roundWord() const { return type == 1 ? QStringLiteral("预赛") : QStringLiteral("决赛"); }
    // The sex with a blank after it; none for a mixed team (the documents'
    // own rule: its group is the men's, but the event is no men's event).
    QString sexWord() const { return form == 3 ? QString() : sex == 1 ? QStringLiteral("男子 ") : QStringLiteral("女子 "); }
};

// Every round of the meet whose competition, group, meet event and catalogue
// event are there, by id.
std::map<qint64, RoundInfo> roundsOf(kz::db::Database &d, int meet)
{
    static const QRegularExpression time(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    std::map<qint64, RoundInfo> out;
    // The combined event's name comes from a subquery, so a round that belongs to none is still
    // returned, with an empty name. The joins are shared with the reckoning, and a round that
    // fails one of them is absent here and so in the checks that use this map.
    for (const auto r : d.query(QStringLiteral("SELECT x.KZ71, x.KZ76, x.KZ70, x.KZ73, x.KZ74, x.KZ75, c.KZ136, c.KZ8, g.KZ96, g.KZ105, "
                                               "e.KZ43, k.KZ86, k.KZ87, k.KZ93, k.KZ94, k.KZ95, (SELECT n.KZ43 FROM DAKZ2 n "
                                               "WHERE n.KZ44 = x.KZ72 AND n.KZ45 = c.KZ136) AS combinedName FROM DAKZ1 x") +
                                    reckon::sql::roundCompetition + reckon::sql::competitionGroup + reckon::sql::competitionEvent +
                                    " WHERE x.KZ72 = ? ORDER BY x.KZ71",
                                {meet})) {
        RoundInfo i;
        i.id = r["KZ71"].toInt();
        i.type = int(r["KZ76"].toInt());
        i.start = r["KZ70"].toText();
        i.places = r["KZ73"].toText();
        i.session = int(r["KZ74"].toInt());
        i.entrants = r["KZ75"].toText();
        i.combined = r["KZ136"].toInt();
        i.eventId = r["KZ8"].toInt();
        i.group = r["KZ96"].toText();
        i.sex = int(r["KZ105"].toInt());
        i.event = r["KZ43"].toText();
        i.kind = int(r["KZ86"].toInt());
        i.form = int(r["KZ87"].toInt());
        i.unit = r["KZ93"].toText();
        i.layout = int(r["KZ94"].toInt());
        i.heatRule = int(r["KZ95"].toInt());
        i.combinedName = r["combinedName"].toText();
        // The time becomes minutes since midnight, so "8:30" and "08:30" both give 510 and sort as
        // equal, which a comparison of the texts would not do.
        if (const auto m = time.match(i.start.trimmed()); m.hasMatch())
            i.minutes = m.captured(1).toInt() * 60 + m.captured(2).toInt();
        out[i.id] = i;
    }
    return out;
}

// A check-in sheet's title and heading line, as the round's layout writes
// them for heat j.
std::pair<QString, QString> sheetHeading(const RoundInfo &r, qint64 j)
{
    // The title depends on the kind and is empty for one that is neither field (1) nor track (2).
    // checkinSheets likewise reads an empty title where no paragraph or cell carries the sheet's
    // title words.
    const QString title = r.kind == 1 ? QStringLiteral("田 赛 检 录 表") : r.kind == 2 ? QStringLiteral("径 赛 检 录 表") : QString();
    const QString sex = r.sexWord();
    const QString blank = QStringLiteral(" "), two = QStringLiteral("  ");
    // The layouts differ mainly in their blanks, and the comparison is exact, so each blank
    // counts. The sex word brings a blank of its own: layout 1 therefore has three blanks between
    // the sex and the event, and layout 2 has the same three but only one before the sex.
    switch (r.layout) {
    case 1:  // lanes
        return {title, r.group + two + sex + two + r.eventLabel() + blank + r.roundWord() + QStringLiteral("    第 ") + numeral(j) +
                           QStringLiteral(" 组") + QString(11, QLatin1Char(' ')) + QStringLiteral("单位:") + r.unit};
    case 2:  // list
        return {title, r.group + blank + sex + two + r.eventLabel() + two + r.roundWord() + QStringLiteral("    第 ") + numeral(j) +
                           QStringLiteral(" 组") + QString(11, QLatin1Char(' ')) + QStringLiteral("单位:") + r.unit};
    default:  // trials (a full-width colon) and heights
        return {title, r.group + blank + sex + blank + r.eventLabel() + blank + r.roundWord() + QStringLiteral("    第(") + numeral(j) +
                           QStringLiteral(")组") + QString(45, QLatin1Char(' ')) +
                           (r.layout == 3 ? QStringLiteral("单位：") : QStringLiteral("单位:")) + r.unit};
    }
}

// A round's line in the booklet's schedule (heatList false) or its title in
// the heat lists, as the n-th of its block: the label padded to 15
// characters, the round, the entrants and the qualifiers or places (not for a
// combined event's component), the start time.
QString roundLine(const RoundInfo &r, int n, bool heatList)
{
    QString label = QString::number(n) + QLatin1Char('.') + r.group + r.sexWord() + r.eventLabel();
    // The padding counts characters, a Chinese one as one. "1.初中男子 100米" has 11, so four blanks
    // follow. A label of 15 or more still gets one blank, which keeps it apart from the round's
    // name.
    label += label.size() < 15 ? QString(15 - label.size(), QLatin1Char(' ')) : QStringLiteral(" ");
    QString out = label + (r.type == 1 ? QStringLiteral("预赛  ") : QStringLiteral("决赛  "));
    // A preliminary round says how many go on to the final, so its number is followed by 决赛, while
    // a final has six blanks in that place. A component of a combined event has neither entrants
    // nor places and gets three blanks before the start time.
    if (r.combined == 0)
        out += r.entrants + (heatList ? QStringLiteral("    取") : QStringLiteral("   取")) + r.places +
               (r.type == 1 ? QStringLiteral("决赛    ") : QString(6, QLatin1Char(' ')));
    else
        out += QStringLiteral("   ");
    return out + r.start;
}

// A block of the booklet: one half-day session's track or field rounds, in
// groups whose order among themselves the rules leave open (one start time;
// for field rounds one event and start time).
struct Block {
    // The groups hold pointers into the map of rounds given to blocksOf. That map must outlive the
    // blocks and must not lose entries while they are in use.
    QString date;
    int kind = 0;
    std::vector<std::vector<const RoundInfo *>> groups;
};

// The blocks of the meet's sessions, in order: every session, its track
// rounds by start time, then its field rounds by event and start time.
std::vector<Block> blocksOf(kz::db::Database &d, int meet, const std::map<qint64, RoundInfo> &rounds)
{
    const auto m = d.query("SELECT KZ24, KZ25 FROM DAKZ7 WHERE KZ20 = ?", {meet});
    // The length in days may be a half, and each day has two sessions, so 1.5 days give 3.
    // Rounding guards against a product that falls just short of the whole number. A meet without
    // its row gives no sessions and hence no blocks.
    const int sessions = m.empty() ? 0 : int(std::nearbyint(m[0]["KZ24"].toText().toDouble() * 2));
    const QDate start = m.empty() ? QDate() : QDate::fromString(m[0]["KZ25"].toText(), QStringLiteral("yyyy-MM-dd"));
    std::vector<Block> out;
    for (int s = 1; s <= sessions; ++s)
        for (const int kind : {2, 1}) {
            std::vector<const RoundInfo *> list;
            for (const auto &[id, r] : rounds)
                if (r.session == s && r.kind == kind)
                    list.push_back(&r);
            // A session without rounds of this kind gives no block, so the documents are expected
            // to leave out its heading as well.
            if (list.empty())
                continue;
            // The same key both sorts the rounds and decides where a group ends. Track rounds use
            // 0 in place of the event, so the start time alone orders them. Field rounds go by
            // event first and then by time.
            const auto key = [kind](const RoundInfo *r) { return std::pair{kind == 1 ? r->eventId : 0, r->minutes}; };
            std::stable_sort(list.begin(), list.end(), [&](const RoundInfo *a, const RoundInfo *b) { return key(a) < key(b); });
            Block b;
            // Two sessions share a date. Sessions 1 and 2 give 0.499 and 0.999, both floored to
            // day 0, and sessions 3 and 4 give 1.499 and 1.999, day 1. Without the small
            // subtraction, session 2 would fall on the next day. Odd sessions are mornings.
            b.date = start.addDays(qint64(std::floor(s / 2.0 - 0.001))).toString(QStringLiteral("yyyy-MM-dd")) +
                     (s % 2 ? QStringLiteral(" 上 午") : QStringLiteral(" 下 午"));
            b.kind = kind;
            for (const RoundInfo *r : list) {
                // Comparing with the last group alone is enough because the list is sorted by this
                // key, so rounds with equal keys stand next to each other.
                if (b.groups.empty() || key(b.groups.back().front()) != key(r))
                    b.groups.emplace_back();
                b.groups.back().push_back(r);
            }
            out.push_back(b);
        }
    return out;
}

// The lines of a block against the rounds the rules give it, in order: the
// rounds of a group may stand in any order among themselves, each line made
// by `line` for its round and its number in the block.
template <class Line>
QStringList matchBlock(const QString &what, const Block &block, const QStringList &got, Line line)
{
    QStringList out;
    int n = 0;
    for (const auto &group : block.groups) {
        // This copy holds the rounds of the group not yet found. Taking a round out once it
        // matches stops two equal lines in the document from both counting for the same round.
        std::vector<const RoundInfo *> left = group;
        for (std::size_t k = 0; k < group.size(); ++k) {
            ++n;
            const QString have = got.value(n - 1);
            // The line is made with the number of its place, so the numbering is checked too. If A
            // and B may swap at places 2 and 3, "2.B" matches and removes B, after which place 3
            // must read "3.A".
            const auto it = std::find_if(left.begin(), left.end(), [&](const RoundInfo *r) { return line(*r, n) == have; });
            if (it != left.end()) {
                left.erase(it);
                continue;
            }
            // When nothing matches, the message lists the rounds still open, each written as it
            // would stand at this place. None is removed, so a later line of the group can still
            // match its own round.
            QStringList may;
            for (const RoundInfo *r : left)
                may << line(*r, n);
            out << QStringLiteral("%1 %2 round %3: \"%4\", the data file gives \"%5\"")
                       .arg(what, block.date)
                       .arg(n)
                       .arg(have, may.join(QStringLiteral("\" or \"")));
        }
    }
    // Lines beyond the block's rounds are reported here. heatLists passes all the lines of a block
    // and depends on this, whereas bookletSchedule passes at most the number due and reports its
    // own surplus.
    for (int k = n; k < got.size(); ++k)
        out << QStringLiteral("%1 %2 round %3: \"%4\", which the data file does not give").arg(what, block.date).arg(k + 1).arg(got[k]);
    return out;
}

// The entries of a check-in table found by its labels: "号码", "姓名",
// "班级" and "道次" or "序号", in a row (an entry a row) or a column.
std::optional<QStringList> sheetEntries(const ReadTable &t)
{
    std::map<QString, std::pair<int, int>> at;
    for (int r = 1; r <= t.rows(); ++r)
        for (int c = 1; c <= t.columns(); ++c) {
            const QString text = cell(t, r, c);
            // The scan goes row by row and keeps the first place of each label, so a label
            // repeated further down does not move the position the fields are read from.
            for (const char *label : {"号码", "姓名", "班级", "道次", "序号"})
                if (text == QString::fromUtf8(label) && !at.count(text))
                    at[text] = {r, c};
        }
    const QString bib = QStringLiteral("号码"), name = QStringLiteral("姓名"), cls = QStringLiteral("班级");
    const QString order = at.count(QStringLiteral("道次")) ? QStringLiteral("道次") : QStringLiteral("序号");
    // No value means that the table cannot be read as a check-in sheet, which the caller reports.
    // An empty list means that it can be read but holds no entry.
    if (!at.count(bib) || !at.count(name) || !at.count(cls) || !at.count(order))
        return std::nullopt;
    // If the bib and name labels share a row, the labels head columns and each further row is an
    // entry. Otherwise they stand one below the other and each further column is an entry.
    const bool byRow = at[bib].first == at[name].first;
    QStringList out;
    const int n = byRow ? t.rows() : t.columns();
    for (int k = 1; k <= n; ++k) {
        const auto get = [&](const QString &label) {
            const auto [r, c] = at[label];
            // On the label's own line the cell holds the label and no data, so it reads as empty.
            // This matters for a label that does not stand in line with the bib label, whose line
            // alone is skipped below.
            if ((byRow ? r : c) == k)
                return QString();
            return byRow ? cell(t, k, c) : cell(t, r, k);
        };
        if ((byRow ? at[bib].first : at[bib].second) == k)
            continue;
        const QString b = get(bib), nm = get(name), cl = get(cls);
        // A lane printed with its number but without an athlete is no entry. The data file's side
        // has no row for it either, so the order alone must not make one.
        if (b.isEmpty() && nm.isEmpty() && cl.isEmpty())
            continue;
        // This must have the same form as the rows of heatsOf. A line with "第三道", "101", "A" and
        // "初一(3)" gives "3|101 A|初一(3)".
        out << QStringLiteral("%1|%2|%3").arg(orderOf(get(order))).arg(members(lines(b), lines(nm)), cl);
    }
    return out;
}

// Every "holder|value" the best record of an event, grade group and sex may
// show (equal best values, compared as meant in the event's unit or a
// combined event's points as stored: any of them); none without a record. A team's
// holder is the grade and class; a combined event's as the document names it
// (the exchange table by name, the booklet by grade and class, each falling
// back on the other where it is not stored); a combined event's value whole
// points.
enum class Holder { ByName, ByClass };
QStringList bestRecords(kz::db::Database &d, const QString &event, const QString &group, int sex, int direction, int kind, int form,
                        const QString &unit, Holder combined)
{
    QStringList may;
    // A mixed team's record is one whatever sex holds it: the men's side's.
    if (form == 3 && sex != 1)
        return may;
    // The second parameter turns the sex condition off for a mixed team, so records stored under
    // either sex are found. For other events it is false and the sex must match.
    const auto rows = d.query(QStringLiteral("SELECT KZ63, KZ64, KZ65, KZ61, KZ68 FROM DAKZ12 WHERE (KZ62 = ? OR ?) AND KZ59 = ? "
                                             "AND KZ122 = ?"),
                              {sex, form == 3, event, group});
    // Values are compared after conversion for the event's unit, while the text below uses the
    // unit stored with the record. For a combined event the unit is left empty, so that its points
    // are compared as they are.
    const auto value = [&](const kz::db::Row &b) {
        return kz::resultvalue::comparedValue(b["KZ63"].toInt(), kind == 3 ? QString() : unit);
    };
    std::optional<qint64> best;
    for (const auto b : rows)
        if (!best || (direction == 1 ? value(b) < *best : value(b) > *best))
            best = value(b);
    for (const auto b : rows) {
        if (value(b) != *best)
            continue;
        const QString cls = b["KZ61"].toText() + b["KZ68"].toText();
        // An individual's record goes by the name and an ordinary team's by the class. For a
        // combined team event the choice follows the caller: ByName uses the class only if no name
        // is stored, and ByClass uses the name only if no class is.
        const bool byName = form == 1 || (kind == 3 && (combined == Holder::ByName ? !b["KZ65"].toText().isEmpty() : cls.isEmpty()));
        const QString holder = byName ? b["KZ65"].toText() : cls;
        const QString value = kind == 3 ? b["KZ63"].toText() + QStringLiteral("分") : reckon::shown(b["KZ63"].toInt(), b["KZ64"].toText()) + b["KZ64"].toText();
        may << holder + QLatin1Char('|') + value;
    }
    return may;
}

}  // namespace

kz::word::ReadLimits ownDocuments()
{
    kz::word::ReadLimits limits;
    // The conversion to size_t comes before the shift because 2 << 30 does not fit a 32-bit int.
    // The limits are 2 GiB for a part and 8 GiB for the package. Both reads of a document, openOwn
    // and bodyOf, take these same limits.
    limits.partBytes = std::size_t(2) << 30;
    limits.packageBytes = std::size_t(8) << 30;
    limits.tableCells = 50'000'000;
    return limits;
}

kz::word::OpenedDocument openOwn(const QString &path) { return kz::word::OpenedDocument::open(path, ownDocuments()); }

namespace {

// The element's name without its namespace's prefix.
const char *localName(const pugi::xml_node &n)
{
    const char *name = n.name();
    // For "w:tbl" this returns a pointer to "tbl" within the node's own name. Nothing is copied,
    // so the result is valid only as long as the parsed document.
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// A paragraph's text in document order: its runs' text, tabs and breaks.
void paragraphText(const pugi::xml_node &node, std::string &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char *name = localName(c);
        // Text is taken at the "t" elements, and elements not named here are searched in turn, so
        // runs nested in other elements are read in their place. The text is appended, and the
        // caller must start with an empty string.
        if (!std::strcmp(name, "t"))
            out += c.text().get();
        else if (!std::strcmp(name, "tab"))
            out += '\t';
        else if (!std::strcmp(name, "br") || !std::strcmp(name, "cr"))
            out += '\v';
        else
            paragraphText(c, out);
    }
}

}  // namespace

std::vector<BodyItem> bodyOf(const QString &path)
{
    std::string xml;
    for (auto &e : kz::word::detail::readPackage(path, ownDocuments()))
        if (kz::word::detail::partKey(e.name) == "word/document.xml")
            xml = std::move(e.data);
    // Parsed in place, the body's children alone walked: a table is counted,
    // never read (the opened document reads the tables).
    pugi::xml_document doc;
    std::vector<BodyItem> out;
    // Parsing in place changes the buffer and leaves the nodes pointing into it, so xml must live
    // at least as long as doc. The extra flag keeps a text of blanks alone, which the exact
    // comparison of headings needs. If the part was not found, the buffer is empty, the load fails
    // and the result is empty.
    if (!doc.load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        return out;
    pugi::xml_node body;
    for (pugi::xml_node n = doc.document_element().first_child(); n && !body; n = n.next_sibling())
        if (!std::strcmp(localName(n), "body"))
            body = n;
    // Only tables directly under the body are counted, from 0. The checks use this number as an
    // index into the opened document's tables, so both must number the tables in the same way.
    std::size_t tables = 0;
    for (pugi::xml_node n = body.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (!std::strcmp(localName(n), "tbl"))
            out.push_back({true, {}, tables++});
        else if (!std::strcmp(localName(n), "p")) {
            std::string text;
            paragraphText(n, text);
            out.push_back({false, QString::fromStdString(text), 0});
        }
    }
    return out;
}

ReadBack readBack(const QString &path)
{
    // Should the tables' read throw, the body's future waits for its thread
    // as it goes.
    auto body = std::async(std::launch::async, [path] { return bodyOf(path); });
    kz::word::OpenedDocument doc = openOwn(path);
    return {std::move(doc), body.get()};
}

Booklet bookletSections(const std::vector<BodyItem> &body)
{
    Booklet out;
    // Each title is paired with the list that its items go to. The pointers refer to the local
    // result, so they are used only before it is returned. The order here also fixes the order of
    // the entries in missing.
    const std::pair<QString, std::vector<BodyItem> *> titles[] = {{QStringLiteral("代  表  队  名  单"), &out.teams},
                                                                   {QStringLiteral("竞  赛  日  程  表"), &out.schedule},
                                                                   {QStringLiteral("竞  赛  分  组  表"), &out.heats},
                                                                   {QStringLiteral("纪  录  成  绩  表"), &out.records}};
    std::vector<BodyItem> *section = nullptr;
    std::set<QString> seen;
    for (const BodyItem &i : body) {
        // The whole paragraph must equal the title, blanks included, so a sentence that mentions a
        // title does not open a section. Items before the first title are dropped, and the title
        // itself is not stored.
        const auto title = std::find_if(std::begin(titles), std::end(titles), [&](const auto &t) { return !i.table && i.text == t.first; });
        if (title != std::end(titles)) {
            section = title->second;
            seen.insert(title->first);
        } else if (section) {
            section->push_back(i);
        }
    }
    for (const auto &[title, items] : titles)
        out.missing.push_back(seen.count(title) ? QStringList() : QStringList{QStringLiteral("no section titled \"%1\"").arg(title)});
    return out;
}

QStringList checkinSheets(kz::db::Database &d, int meet, const QStringList &rounds, const kz::word::OpenedDocument &doc,
                          const std::vector<BodyItem> &body)
{
    const auto athletes = athletesOf(d, meet);
    const auto grades = gradesOf(d);
    const auto info = roundsOf(d, meet);
    std::multiset<QString> want, got;
    for (const QString &round : rounds) {
        const auto r = info.find(round.toLongLong());
        // Ids that are unknown, and layouts outside 1 to 4, have no sheet to expect. This also
        // means that the default branch of sheetHeading is reached only by layouts 3 and 4.
        if (r == info.end() || r->second.layout < 1 || r->second.layout > 4)
            continue;
        for (const auto &[j, heat] : writtenHeats(heatsOf(d, meet, r->first, r->second.form > 1, false, athletes, grades))) {
            const auto [title, heading] = sheetHeading(r->second, j);
            want.insert(title + QLatin1Char('\n') + heading + QLatin1Char('\n') + joined(heat));
        }
    }
    // The lanes and list sheets head their table with a title and a heading
    // line; the trials and heights sheets carry both in the table, and a heat
    // spread over several tables repeats them.
    QStringList rows;
    QString title, heading, last;
    bool inTable = false;
    QStringList heat;
    // Stores the heat gathered so far under the heading kept in last, because by the time of the
    // call title and heading already belong to the next table. A heat without entries is not
    // stored, so a table of empty lanes does not count as one.
    const auto close = [&] {
        if (!heat.isEmpty())
            got.insert(last + QLatin1Char('\n') + joined(heat));
        heat.clear();
    };
    QStringList before;  // the paragraphs since the last table
    for (const BodyItem &i : body) {
        if (!i.table) {
            if (!i.text.trimmed().isEmpty())
                before << i.text;
            continue;
        }
        const auto &t = doc.tables()[i.index];
        const auto entries = sheetEntries(t);
        // A table that cannot be read is reported and then passed over. The paragraphs gathered
        // before it are dropped, so that they are not taken for the heading of the next table.
        if (!entries) {
            rows << QStringLiteral("table %1: no 号码, 姓名, 班级 and 道次 or 序号 to read it by").arg(i.index + 1);
            before.clear();
            continue;
        }
        const bool carries = cell(t, 1, 1).contains(QStringLiteral("检 录 表"));
        if (carries) {
            title = cell(t, 1, 1);
            heading = cell(t, 2, 1);
        } else {
            title.clear();
            heading.clear();
            // The title may follow other paragraphs. Meeting it clears the heading, and the last
            // paragraph after it becomes the heading, so what stood before the title plays no
            // part.
            for (const QString &p : before)
                if (p.contains(QStringLiteral("检 录 表"))) {
                    title = p;
                    heading.clear();
                } else {
                    heading = p;
                }
        }
        before.clear();
        const QString head = title + QLatin1Char('\n') + heading;
        // Tables are joined into one heat only if this one and the one before both carry their
        // title inside and the two headings agree. A table headed by paragraphs starts a new heat
        // even when its heading repeats, so a sheet written twice counts twice.
        if (!carries || !inTable || head != last)
            close();
        inTable = carries;
        last = head;
        heat << *entries;
    }
    // A heat is stored only when the next one begins, so the last one needs this call before the
    // comparison.
    close();
    return rows + compare(QStringLiteral("heat"), want, got);
}

QStringList bookletSchedule(kz::db::Database &d, int meet, const std::vector<BodyItem> &section)
{
    QStringList out, got;
    for (const BodyItem &i : section) {
        if (i.table)
            out << QStringLiteral("a table in the schedule");
        else if (!i.text.isEmpty())
            got << i.text;
    }
    const auto rounds = roundsOf(d, meet);
    // One position runs through all the paragraphs. The date and kind lines move it by one and a
    // block's rounds by their number, so the steps below must follow the order in which the
    // schedule is written.
    int at = 0;
    const auto expect = [&](const QString &text) {
        // Past the end value() gives empty text, so a schedule that stops early is reported line
        // by line. The position moves on after a mismatch too, and a wrong paragraph then costs
        // one message without holding up the rest.
        if (got.value(at) != text)
            out << QStringLiteral("paragraph %1: \"%2\", the data file gives \"%3\"").arg(at + 1).arg(got.value(at), text);
        ++at;
    };
    for (const Block &b : blocksOf(d, meet, rounds)) {
        expect(b.date);
        expect(b.kind == 2 ? QStringLiteral("径    赛") : QStringLiteral("田    赛"));
        int n = 0;
        for (const auto &g : b.groups)
            n += int(g.size());
        // The slice holds no more lines than the block has rounds, which keeps the next block's
        // date out of it. At the end of the section it may be shorter, and matchBlock reports the
        // lines that are lacking.
        out << matchBlock(b.kind == 2 ? QStringLiteral("track") : QStringLiteral("field"), b, got.mid(at, n),
                          [](const RoundInfo &r, int k) { return roundLine(r, k, false); });
        at += n;
    }
    for (; at < got.size(); ++at)
        out << QStringLiteral("paragraph %1: \"%2\", which the data file does not give").arg(at + 1).arg(got[at]);
    return out;
}

QStringList heatLists(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc, const std::vector<BodyItem> &section)
{
    const auto athletes = athletesOf(d, meet);
    const auto grades = gradesOf(d);
    const auto rounds = roundsOf(d, meet);
    QStringList out;
    // The section as written: blocks of a session's date and kind, each
    // with its rounds' title lines and the heat tables under them.
    struct GotBlock {
        // kind stays empty until the paragraph after the date is read, and that emptiness tells
        // the loop below that the next paragraph is the kind and not a round's title.
        QString date, kind;
        QStringList rounds;  // title, then a line per heat
    };
    std::vector<GotBlock> blocks;
    std::vector<std::pair<QString, QStringList>> heats;  // of the round being read: heading, entries
    // Adds the gathered heats to the last round's title, giving a text such as the title, a line
    // break and "第1组: " with the entries. A block with at least one round must exist, which the
    // callers check first.
    const auto closeRound = [&] {
        for (const auto &[head, entries] : heats)
            blocks.back().rounds.back() += QLatin1Char('\n') + head + joined(entries);
        heats.clear();
    };
    for (const BodyItem &i : section) {
        if (!i.table) {
            if (i.text.isEmpty())
                continue;
            // A session line is known by its ending, as the date in front varies. The round before
            // it must be closed first, since closeRound writes to the last block and a new one is
            // about to be added.
            if (i.text.endsWith(QStringLiteral(" 上 午")) || i.text.endsWith(QStringLiteral(" 下 午"))) {
                if (!blocks.empty() && !blocks.back().rounds.isEmpty())
                    closeRound();
                blocks.push_back({i.text, {}, {}});
            } else if (!blocks.empty() && blocks.back().kind.isEmpty() && blocks.back().rounds.isEmpty()) {
                blocks.back().kind = i.text;
            } else if (!blocks.empty()) {
                if (!blocks.back().rounds.isEmpty())
                    closeRound();
                blocks.back().rounds << i.text;
            } else {
                out << QStringLiteral("\"%1\" before the first session").arg(i.text);
            }
            continue;
        }
        if (blocks.empty() || blocks.back().rounds.isEmpty()) {
            out << QStringLiteral("table %1 under no round's title").arg(i.index + 1);
            continue;
        }
        // A heat's first table carries its number down the first column
        // ("第", h, "组"); a long heat runs on in tables whose first column
        // is empty.
        const auto &t = doc.tables()[i.index];
        // For heat 1 the cells below each other read "第", "1" and "组", which gives "第1组: ", the
        // form that heatsOfRound writes. With an empty first column the entries go to the heat
        // before, unless the round has none yet.
        if (!(cell(t, 2, 1) + cell(t, 3, 1) + cell(t, 4, 1)).isEmpty() || heats.empty())
            heats.push_back({cell(t, 2, 1) + cell(t, 3, 1) + cell(t, 4, 1) + QStringLiteral(": "), {}});
        // Each further column is an entry, with the order in row 1, bibs in row 2, names in row 3
        // and the class in row 4. A team's column has just the class, so its middle field is
        // empty, as in heatsOf with teamShownByClass.
        for (int c = 2; c <= t.columns(); ++c) {
            const QString b = cell(t, 2, c), nm = cell(t, 3, c), cl = cell(t, 4, c);
            if (b.isEmpty() && nm.isEmpty() && cl.isEmpty())
                continue;
            heats.back().second << QStringLiteral("%1|%2|%3")
                                       .arg(orderOf(cell(t, 1, c)))
                                       .arg(b.isEmpty() && nm.isEmpty() ? QString() : members(lines(b), lines(nm)), cl);
        }
    }
    if (!blocks.empty() && !blocks.back().rounds.isEmpty())
        closeRound();

    // Each round's heats as the data file gives them, by number.
    std::map<qint64, QString> heatText;
    // matchBlock may build the line of a round many times while it looks for a match, so the heats
    // are queried once and kept. The returned reference stays valid because adding to a std::map
    // does not move its entries.
    const auto heatsOfRound = [&](const RoundInfo &r) -> const QString & {
        auto it = heatText.find(r.id);
        if (it == heatText.end()) {
            QString text;
            for (const auto &[h, rows] : writtenHeats(heatsOf(d, meet, r.id, r.form > 1, true, athletes, grades)))
                text += QStringLiteral("\n第%1组: ").arg(h) + joined(rows);
            it = heatText.emplace(r.id, text).first;
        }
        return it->second;
    };
    const auto due = blocksOf(d, meet, rounds);
    // The loop runs to the longer of the two lists, so surplus blocks in the document and blocks
    // it lacks are both reported. Blocks are paired by position.
    for (std::size_t k = 0; k < due.size() || k < blocks.size(); ++k) {
        if (k >= due.size()) {
            out << QStringLiteral("block \"%1\" \"%2\", which the data file does not give").arg(blocks[k].date, blocks[k].kind);
            continue;
        }
        const Block &b = due[k];
        // The texts must match exactly: the heading for field events has five blanks here, against
        // four in the schedule.
        const QString kind = b.kind == 2 ? QStringLiteral("径    赛") : QStringLiteral("田     赛");
        // A block that the document lacks is replaced by an empty one, so its heading and each of
        // its rounds are reported through the usual path.
        const GotBlock have = k < blocks.size() ? blocks[k] : GotBlock{};
        if (have.date != b.date || have.kind != kind)
            out << QStringLiteral("block %1: \"%2\" \"%3\", the data file gives \"%4\" \"%5\"").arg(k + 1).arg(have.date, have.kind, b.date, kind);
        // The expected text is the title line and the round's heats in one piece. A single wrong
        // entry in a heat therefore makes the whole round fail, and the message shows both texts
        // in full.
        out << matchBlock(b.kind == 2 ? QStringLiteral("track") : QStringLiteral("field"), b, have.rounds,
                          [&](const RoundInfo &r, int n) { return roundLine(r, n, true) + heatsOfRound(r); });
    }
    return out;
}

QStringList teamLists(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc, const std::vector<BodyItem> &section)
{
    // Each class and sex: its athletes as "bib name", the cells' form, under
    // the class's heading (grade, class and its leaders) and the sex's line.
    std::map<std::tuple<qint64, int, int>, QStringList> classes;
    // The bib and the name are joined without a blank. Grade, class and sex form the key, so a
    // class with both sexes is expected as two tables.
    for (const auto a : d.query("SELECT KZ50, KZ51, KZ56, KZ55, KZ54 FROM DAKZ15 WHERE KZ53 = ?", {meet}))
        classes[{a["KZ56"].toInt(), int(a["KZ55"].toInt()), int(a["KZ54"].toInt())}] << a["KZ50"].toText() + a["KZ51"].toText();
    const auto grades = gradesOf(d);
    // Each class's leaders: its first row.
    std::map<std::pair<qint64, int>, QString> leadersOf;
    for (const auto l : d.query("SELECT KZ120, KZ119, KZ115 FROM DAKZ5 WHERE KZ118 = ? AND KZ117 = 1 ORDER BY rowid", {meet}))
        leadersOf.try_emplace({l["KZ120"].toInt(), int(l["KZ119"].toInt())}, l["KZ115"].toText());
    std::multiset<QString> want, got;
    for (const auto &[key, list] : classes) {
        const auto &[grade, cls, sex] = key;
        const auto g = grades.find(grade);
        const auto l = leadersOf.find({grade, cls});
        const QString leaders = l == leadersOf.end() ? QString() : l->second;
        const QString heading = g == grades.end() ? QString()
                                : g->second.classes < 2
                                    ? g->second.name + QStringLiteral("     领队：") + leaders
                                    : g->second.name + QStringLiteral("(%1)班     领队：").arg(cls) + leaders;
        want.insert(heading + QLatin1Char('\n') + (sex == 1 ? QStringLiteral("男子组") : QStringLiteral("女子组")) + QLatin1Char('\n') +
                    joined(list));
    }
    QString heading, sexLine;
    for (const BodyItem &i : section) {
        if (!i.table) {
            // The heading and the sex line are kept until replaced. A class's second table, with
            // just a new sex line above it, is thus still stored under the class's heading.
            if (i.text == QStringLiteral("男子组") || i.text == QStringLiteral("女子组"))
                sexLine = i.text;
            else if (!i.text.isEmpty())
                heading = i.text;
            continue;
        }
        const auto &t = doc.tables()[i.index];
        QStringList cells;
        for (int r = 1; r <= t.rows(); ++r)
            for (int c = 1; c <= t.columns(); ++c)
                if (!cell(t, r, c).isEmpty())
                    cells << cell(t, r, c);
        // The cells are gathered from the whole grid and sorted by joined, so neither the number
        // of columns nor the place of an athlete matters. A table without text is left out.
        if (!cells.isEmpty())
            got.insert(heading + QLatin1Char('\n') + sexLine + QLatin1Char('\n') + joined(cells));
    }
    return compare(QStringLiteral("class and sex"), want, got);
}


QStringList eventResults(kz::db::Database &d, int meet, const QStringList &keys, const kz::word::OpenedDocument &doc,
                         const std::vector<BodyItem> &body)
{
    const QString title = QStringLiteral("单 项 成 绩 表"), none = QStringLiteral("未找到比赛名次数据，可能是比赛未结束。");
    const auto grades = gradesOf(d);
    const auto label = [&](qint64 grade, qint64 cls) {
        const auto g = grades.find(grade);
        if (g == grades.end())
            return QString();
        return g->second.shortName + reckon::classLabel(g->second.classes, cls, g->second.word);
    };
    // Flag 1 stands for a record equalled and a higher one for a record broken. Zero and negative
    // values give no mark.
    const auto mark = [](qint64 flag) { return flag == 1 ? QStringLiteral("平纪录") : flag > 0 ? QStringLiteral("破纪录") : QString(); };
    std::multiset<QString> want, got;
    for (const QString &key : keys) {
        // A key holds the event and the group with a dot between: "12.3" means event 12 and group
        // 3. A part that is not a number becomes 0.
        const qint64 event = key.section(QLatin1Char('.'), 0, 0).toLongLong(), group = key.section(QLatin1Char('.'), 1).toLongLong();
        // The catalogue may hold an event's name more than once. Joining the row with the lowest
        // rowid gives one result per event, where a join on the name could repeat it.
        const auto e = d.query("SELECT e.KZ43, k.KZ87, k.KZ93, k.KZ86 FROM DAKZ2 e JOIN DAKZ8 k ON k.rowid = (SELECT min(rowid) FROM DAKZ8 "
                               "WHERE KZ88 = e.KZ43) WHERE e.KZ44 = ? AND e.KZ45 = ?",
                               {meet, event});
        const auto g = d.query("SELECT KZ96, KZ105 FROM DAKZ6 WHERE KZ99 = ? AND KZ100 = ?", {meet, group});
        if (e.empty() || g.empty())
            continue;
        // The group, the sex (none for a mixed team; the men's with a blank
        // after it) and the event.
        const QString heading = g[0]["KZ96"].toText() +
                                (e[0]["KZ87"].toInt() == 3 ? QString() : g[0]["KZ105"].toInt() == 1 ? QStringLiteral("男子 ") : QStringLiteral("女子")) +
                                e[0]["KZ43"].toText() + QStringLiteral(" 成绩表");
        QStringList rows;
        if (e[0]["KZ86"].toInt() == 3) {
            for (const auto r : d.query("SELECT s.KZ130, s.KZ134, s.KZ135, a.KZ51, a.KZ50, a.KZ56, a.KZ55 FROM DAKZ19 s "
                                        "JOIN DAKZ15 a ON a.KZ57 = s.KZ126 AND a.KZ53 = s.KZ125 "
                                        "WHERE s.KZ125 = ? AND s.KZ132 = ? AND s.KZ131 = ? AND s.KZ130 IS NOT NULL",
                                        {meet, event, group}))
                rows << QStringList{r["KZ51"].toText(), r["KZ50"].toText(), label(r["KZ56"].toInt(), r["KZ55"].toInt()),
                                    r["KZ130"].toText(), r["KZ134"].toText() + QStringLiteral("分"), mark(r["KZ135"].toText().toLongLong())}
                            .join(QLatin1Char('|'));
        } else {
            const bool team = e[0]["KZ87"].toInt() > 1;
            const QString unit = e[0]["KZ93"].toText();
            // The first round of a type above 1 supplies the results, so preliminaries are left
            // out. Without such a round the key is passed over and nothing is expected for it, not
            // even the note about missing places.
            const auto round = d.query("SELECT x.KZ71 FROM DAKZ1 x JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 "
                                       "WHERE x.KZ72 = ? AND x.KZ76 > 1 AND c.KZ11 = ? AND c.KZ8 = ? ORDER BY x.rowid LIMIT 1",
                                       {meet, group, event});
            if (round.empty())
                continue;
            std::set<std::pair<qint64, qint64>> teams;
            for (const auto r : d.query("SELECT h.KZ30, h.KZ37, h.KZ31, h.KZ36, h.KZ38, a.KZ51, a.KZ50, a.KZ56, a.KZ55 FROM DAKZ4 h "
                                        "JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35 "
                                        "WHERE h.KZ35 = ? AND h.KZ34 = ? AND h.KZ31 > 0 ORDER BY h.rowid",
                                        {meet, round[0]["KZ71"].toInt()})) {
                // A team has a row for each member but one line in the table. The first row met
                // for a heat and lane stands for the team, and insert reports false for the
                // others. The athlete's name and bib are left empty.
                if (team && !teams.insert({r["KZ30"].toInt(), r["KZ37"].toInt()}).second)
                    continue;
                rows << QStringList{team ? QString() : r["KZ51"].toText(), team ? QString() : r["KZ50"].toText(),
                                    label(r["KZ56"].toInt(), r["KZ55"].toInt()), r["KZ31"].toText(),
                                    reckon::shown(r["KZ36"].toInt(), unit) + unit, mark(r["KZ38"].toInt())}
                            .join(QLatin1Char('|'));
            }
        }
        // A competition that was found but has no placed rows is expected to show the note in
        // place of a table. The document's side stores the note under its heading in the same
        // form.
        want.insert(heading + QLatin1Char('\n') + (rows.isEmpty() ? none : joined(rows)));
    }
    // Each competition's heading, then its table or the note that it has no
    // places.
    QStringList out;
    QString heading;
    for (const BodyItem &i : body) {
        if (!i.table) {
            if (i.text == none)
                got.insert(heading + QLatin1Char('\n') + none);
            else if (!i.text.isEmpty() && i.text != title)
                heading = i.text;
            continue;
        }
        const std::size_t k = i.index;
        const auto &t = doc.tables()[k];
        QStringList rows;
        int last = 0;
        // Row 1 is the heading row. Six columns are read whatever the table's width, so a narrow
        // table gives empty fields that fail the comparison.
        for (int r = 2; r <= t.rows(); ++r) {
            QStringList cells;
            for (int c = 1; c <= 6; ++c)
                cells << cell(t, r, c);
            rows << cells.join(QLatin1Char('|'));
            const int place = cells[3].toInt();
            // joined sorts the rows, which would hide a wrong order, so the order is checked here.
            // Equal places may follow each other, but 2 after 3 is reported. Text that is not a
            // number counts as 0.
            if (place < last)
                out << QStringLiteral("table %1 row %2: place %3 after place %4").arg(k + 1).arg(r).arg(place).arg(last);
            last = place;
        }
        got.insert(heading + QLatin1Char('\n') + joined(rows));
    }
    return out + compare(QStringLiteral("competition"), want, got);
}



QStringList totalScores(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc,
                        const std::vector<reckon::Record> &recordsBefore)
{
    QStringList out;
    if (doc.tables().empty())
        return {QStringLiteral("no table")};
    const auto &t = doc.tables().front();
    const auto grades = gradesOf(d);
    const auto reckoned = reckon::reckon(d, meet, recordsBefore);
    // Every class of every grade of the meet's grade groups, in grade and class order.
    std::vector<reckon::ClassKey> classes;
    for (const auto g : d.query("SELECT r.KZ109, r.KZ111 FROM DAKZ13 r JOIN DAKZ17 z ON z.KZ201 = r.KZ121 "
                                "WHERE z.KZ200 IN (SELECT KZ96 FROM DAKZ6 WHERE KZ99 = ?) ORDER BY r.KZ109",
                                {meet}))
        for (int c = 1; c <= g["KZ111"].toInt(); ++c)
            classes.push_back({g["KZ109"].toInt(), c});
    if (t.rows() - 1 != int(classes.size()))
        out << QStringLiteral("%1 class rows, the meet has %2 classes").arg(t.rows() - 1).arg(classes.size());
    // Ranks as the rules' totals give them, not the document's own: one
    // wrong total is one wrong row, not a shift of every rank below it.
    const auto ranks = reckon::classRanks(reckoned.classes);
    // Class i belongs in row i + 2, below the heading row, so the first class is in row 2. The
    // loop ends at the shorter side, and a difference in number has already been reported above.
    for (std::size_t i = 0; i < classes.size() && int(i) + 2 <= t.rows(); ++i) {
        const int r = int(i) + 2;
        const auto [grade, cls] = classes[i];
        const auto g = grades.find(grade);
        const QString label = g == grades.end() ? QString() : g->second.name + reckon::classLabel(g->second.classes, cls, g->second.word);
        const auto it = reckoned.classes.find(classes[i]);
        // A class that the reckoning does not list is held against an empty total, so its row is
        // still checked and entries printed there are reported.
        const reckon::ClassTotal due = it == reckoned.classes.end() ? reckon::ClassTotal{} : it->second;
        // Splitting removes the closing "；", and it is put back so that the pieces have the form
        // of the reckoned entries. Both lists are then sorted, which leaves the order within the
        // cell free.
        QStringList entries = cell(t, r, 2).split(QStringLiteral("；"), Qt::SkipEmptyParts);
        for (QString &e : entries)
            e += QStringLiteral("；");
        entries.sort();
        QStringList dueEntries = due.entries;
        dueEntries.sort();
        const QString total = cell(t, r, 3);
        const auto ranked = ranks.find(classes[i]);
        const QString rank = ranked == ranks.end() ? QString() : QString::number(ranked->second);
        // The total is judged by totalHolds from the reckoned hundredths and not by comparing
        // texts. The label, the entries and the rank must match exactly, and a class without a
        // rank must have an empty cell.
        if (cell(t, r, 1) != label || entries != dueEntries || !reckon::totalHolds(total, due.hundredths) || cell(t, r, 4) != rank)
            out << QStringLiteral("row %1: \"%2\" \"%3\" total %4 rank %5; the data file gives \"%6\" \"%7\" total %8 rank %9")
                       .arg(r)
                       .arg(cell(t, r, 1), cell(t, r, 2), total, cell(t, r, 4), label, dueEntries.join(QString()), due.written(), rank);
    }
    return out;
}

QStringList recordsTable(kz::db::Database &d, const kz::word::OpenedDocument &doc)
{
    QStringList out;
    struct Event {
        QString name, unit;
        int direction = 0, form = 0, kind = 0;
    };
    std::vector<Event> events;
    // The rows of the table are matched by position, so this order is part of the check. Events
    // with an equal KZ91 follow in rowid order.
    for (const auto e : d.query("SELECT KZ88, KZ93, KZ85, KZ87, KZ86 FROM DAKZ8 ORDER BY KZ91, rowid"))
        events.push_back({e["KZ88"].toText(), e["KZ93"].toText(), int(e["KZ85"].toInt()), int(e["KZ87"].toInt()), int(e["KZ86"].toInt())});
    QStringList groups;
    for (const auto g : d.query("SELECT KZ200 FROM DAKZ17 ORDER BY rowid"))
        if (!groups.contains(g["KZ200"].toText()))
            groups << g["KZ200"].toText();
    if (doc.tables().size() != std::size_t(groups.size()))
        out << QStringLiteral("%1 tables, %2 grade groups").arg(doc.tables().size()).arg(groups.size());
    for (int gi = 0; gi < groups.size() && std::size_t(gi) < doc.tables().size(); ++gi) {
        const auto &t = doc.tables()[std::size_t(gi)];
        if (cell(t, 1, 2) != groups[gi])
            out << QStringLiteral("table %1 heads grade group \"%2\", not %3").arg(gi + 1).arg(cell(t, 1, 2), groups[gi]);
        // Three heading rows stand above the events, so event k is in row k + 4, counting k from
        // 0. Ten events need 13 rows.
        if (t.rows() != int(events.size()) + 3)
            out << QStringLiteral("table %1: %2 rows for %3 events").arg(gi + 1).arg(t.rows()).arg(events.size());
        for (std::size_t k = 0; k < events.size() && int(k) + 4 <= t.rows(); ++k) {
            const Event &e = events[k];
            const int r = int(k) + 4;
            QStringList sides;
            for (int sex : {1, 2}) {
                // Every holder and value the best record may show (equal
                // values: any of them).
                QStringList may;
                if (!(sex == 2 && e.form == 3))
                    may = bestRecords(d, e.name, groups[gi], sex, e.direction, e.kind, e.form, e.unit, Holder::ByName);
                // An event without a record still has its row here, with an empty holder and the
                // bare unit as its value.
                if (may.isEmpty())
                    may << QLatin1Char('|') + e.unit;
                // The sex number gives the columns: men (1) use 2 and 3, women (2) use 4 and 5,
                // each as holder and value.
                const QString shownHere = cell(t, r, sex * 2) + QLatin1Char('|') + cell(t, r, sex * 2 + 1);
                if (!may.contains(shownHere))
                    sides << QStringLiteral("%1 \"%2\", the data file \"%3\"").arg(sex == 1 ? QStringLiteral("men") : QStringLiteral("women"), shownHere, may.join(QStringLiteral("\" or \"")));
            }
            if (cell(t, r, 1) != e.name)
                sides.prepend(QStringLiteral("event \"%1\", not %2").arg(cell(t, r, 1), e.name));
            if (!sides.isEmpty())
                out << QStringLiteral("%1 %2: %3").arg(groups[gi], e.name, sides.join(QStringLiteral("; ")));
        }
    }
    return out;
}

QStringList bookletRecords(kz::db::Database &d, int meet, const kz::word::OpenedDocument &doc, const std::vector<BodyItem> &section)
{
    QStringList out;
    // Each table with the subtitle above it.
    std::vector<kz::word::ReadTable> tables;
    QStringList subtitles;
    QString subtitle;
    // The last paragraph that is not empty counts as the subtitle of the table after it. It is
    // added together with the table, so the two lists keep the same length and one index serves
    // both.
    for (const BodyItem &i : section) {
        if (!i.table) {
            if (!i.text.isEmpty())
                subtitle = i.text;
        } else if (i.index < doc.tables().size()) {
            tables.push_back(doc.tables()[i.index]);
            subtitles << subtitle;
        }
    }
    QStringList groups;
    // Several groups of the meet can share a name, such as one for each sex. The name is kept
    // once, at its first place, since one table holds both sexes.
    for (const auto g : d.query("SELECT KZ96 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {meet}))
        if (!groups.contains(g["KZ96"].toText()))
            groups << g["KZ96"].toText();
    if (tables.size() != std::size_t(groups.size()))
        out << QStringLiteral("%1 records tables, %2 grade groups").arg(tables.size()).arg(groups.size());
    // The left join keeps events that the catalogue lacks, whose catalogue columns are then null.
    // The lowest rowid again prevents an event from appearing twice.
    const auto events = d.query("SELECT e.KZ43, k.KZ85, k.KZ86, k.KZ87, k.KZ88, k.KZ93 FROM DAKZ2 e "
                                "LEFT JOIN DAKZ8 k ON k.rowid = (SELECT min(rowid) FROM DAKZ8 WHERE KZ88 = e.KZ43) "
                                "WHERE e.KZ44 = ? ORDER BY e.KZ45",
                                {meet});
    for (int gi = 0; gi < groups.size() && std::size_t(gi) < tables.size(); ++gi) {
        const auto &t = tables[std::size_t(gi)];
        if (subtitles[gi] != groups[gi] + QStringLiteral("田径记录成绩"))
            out << QStringLiteral("table %1 stands under \"%2\", not \"%3田径记录成绩\"").arg(gi + 1).arg(subtitles[gi], groups[gi]);
        // The events start in row 3, below two heading rows. The row moves on only for events that
        // have a record, so it cannot be worked out from the event's position.
        int r = 3;
        for (const auto e : events) {
            // An event the catalogue lacks: lower is better, not combined, individual.
            const bool known = !e["KZ88"].isNull();
            QStringList may[2];
            for (int sex : {1, 2})
                may[sex - 1] = bestRecords(d, e["KZ43"].toText(), groups[gi], sex, known ? int(e["KZ85"].toInt()) : 1,
                                           known ? int(e["KZ86"].toInt()) : 1, known ? int(e["KZ87"].toInt()) : 1,
                                           e["KZ93"].toText(), Holder::ByClass);
            // An event for which neither sex has a record gets no row in the booklet, unlike in
            // the records table, where it stays with its bare unit.
            if (may[0].isEmpty() && may[1].isEmpty())
                continue;
            // If only one sex has a record, the other side must have both cells empty, without the
            // unit.
            for (QStringList &m : may)
                if (m.isEmpty())
                    m << QStringLiteral("|");
            const QString men = cell(t, r, 2) + QLatin1Char('|') + cell(t, r, 3), women = cell(t, r, 4) + QLatin1Char('|') + cell(t, r, 5);
            if (cell(t, r, 1) != e["KZ43"].toText() || !may[0].contains(men) || !may[1].contains(women))
                out << QStringLiteral("%1 row %2: \"%3\" men \"%4\" women \"%5\"; the data file gives %6 men \"%7\" women \"%8\"")
                           .arg(groups[gi])
                           .arg(r)
                           .arg(cell(t, r, 1), men, women, e["KZ43"].toText(), may[0].join(QStringLiteral("\" or \"")),
                                may[1].join(QStringLiteral("\" or \"")));
            ++r;
        }
        // After the loop r is one past the last row due. Four events with records end at r = 7, so
        // the table must have 6 rows, and r - 3 gives back the four for the message.
        if (t.rows() != r - 1)
            out << QStringLiteral("%1: %2 rows, the data file lists %3 events with records").arg(groups[gi]).arg(t.rows()).arg(r - 3);
    }
    return out;
}

}  // namespace meetday::docrows
