#include "records/recordstore.h"

#include "core/numtext.h"
#include "core/records.h"
#include "core/resultvalue.h"
#include "platform/text/namerule.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kz::records {

namespace {

const QString tooLargeText = QStringLiteral("成绩太大，请仔细检查。");

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int charCount(const QString &text) { return static_cast<int>(text.toUcs4().size()); }

// Points typed for a combined event: the number the text begins with (up to
// a second point), rounded half to even; nothing when it does not fit.
std::optional<qint32> wholePoints(const QString &text)
{
    QString number = text.section(QLatin1Char('.'), 0, 1);
    if (number.isEmpty() || number == QStringLiteral("."))
        return 0;
    return Module1::roundEven32(Module1::numericValue(number));
}

}  // namespace

bool beyondStoredRange(const QString &number, const QString &unit, bool combined)
{
    if (combined) {
        const QString whole = number.section(QLatin1Char('.'), 0, 1);
        return !whole.isEmpty() && whole != QStringLiteral(".") && !Module1::roundEven32(Module1::numericValue(whole));
    }
    const QStringList parts = number.split(QLatin1Char('.'));
    std::vector<qint64> weights = kz::resultvalue::unitWeights(unit);
    if (weights.empty())
        weights = {1};
    qint64 total = 0;
    for (std::size_t i = 0; i < weights.size() && i < std::size_t(parts.size()); ++i) {
        QString part = parts[qsizetype(i)];
        while (part.startsWith(QLatin1Char('0')))
            part.remove(0, 1);
        // Twelve digits times the largest weight still fit 64 bits.
        if (part.size() > 12)
            return true;
        total += part.toLongLong() * weights[i];
    }
    return total > std::numeric_limits<qint32>::max();
}

namespace {

StoredRecord storedOf(const kz::db::Row &row)
{
    StoredRecord r;
    r.rowid = row["rowid"].toInt();
    r.meet = row["KZ58"].toText();
    r.event = row["KZ59"].toText();
    r.round = row["KZ60"].toText();
    r.grade = row["KZ61"].toText();
    r.sex = static_cast<int>(row["KZ62"].toInt());
    r.value = static_cast<qint32>(row["KZ63"].toInt());
    r.unit = row["KZ64"].toText();
    r.name = row["KZ65"].toText();
    r.bib = row["KZ66"].toText();
    r.date = row["KZ67"].toText();
    r.className = row["KZ68"].toText();
    r.group = row["KZ122"].toText();
    return r;
}

QString sexWord(int sex) { return sex == 1 ? QStringLiteral("男子 ") : QStringLiteral("女子 "); }

}  // namespace

namespace {

const char *const eventColumns = "KZ88, KZ85, KZ86, KZ87, KZ93";

EventInfo eventOf(const kz::db::Row &row)
{
    EventInfo e;
    e.name = row["KZ88"].toText();
    e.direction = static_cast<int>(row["KZ85"].toInt());
    e.kind = static_cast<int>(row["KZ86"].toInt());
    e.form = static_cast<int>(row["KZ87"].toInt());
    e.unit = row["KZ93"].toText();
    return e;
}

}  // namespace

std::optional<EventInfo> eventInfo(const kz::db::Database &d, const QString &name)
{
    const auto r = d.query(
        QStringLiteral("SELECT %1 FROM DAKZ8 WHERE KZ88 = ? ORDER BY KZ91, rowid LIMIT 1").arg(QLatin1String(eventColumns)),
        {name});
    if (r.empty())
        return std::nullopt;
    return eventOf(r[0]);
}

std::vector<EventInfo> catalogueEvents(const kz::db::Database &d)
{
    std::vector<EventInfo> events;
    for (const auto &r :
         d.query(QStringLiteral("SELECT %1 FROM DAKZ8 ORDER BY KZ91, rowid").arg(QLatin1String(eventColumns))))
        events.push_back(eventOf(r));
    return events;
}

GroupColumn columnOf(const QString &header)
{
    GroupColumn c;
    if (header.isEmpty())
        return c;
    c.group = header.left(header.size() - 1);
    c.sex = header.endsWith(QStringLiteral("男")) ? 1 : 2;
    return c;
}

int storedSex(const EventInfo &event, int columnSex) { return recordSex(event.mixed(), columnSex); }

QString getjlsz(const QString &text)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isDigit(text[i]))
            last = i;
    if (last < 0)
        return QString();
    return text.left(last + 1) + QLatin1Char('|') + text.mid(last + 1);
}

QString holderLengthProblem(const QString &holder, bool pupil)
{
    if (pupil)
        return kz::text::nameLength(holder) > longestHolderName ? QStringLiteral("名字太长。") : QString();
    return kz::text::nameLength(holder) > 2 * longestHolderGradeOrClass ? QStringLiteral("年级名太长。") : QString();
}

QString holderProblem(const kz::text::Name &holder, bool pupil)
{
    return holder.problem.isEmpty() ? holderLengthProblem(holder.text, pupil) : holder.problem;
}

namespace {

// The words a value typed for an event in unit may end with, longest first
// ("厘米" before "米"): the unit, and for a time or a length every word of its
// scale, which counts in the same stored scale.
QStringList endingWords(const QString &unit, bool combined)
{
    QStringList words{unit};
    if (!combined)
        words << kz::resultvalue::unitScale(unit);
    words.removeDuplicates();
    words.removeAll(QString());
    std::stable_sort(words.begin(), words.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return words;
}

// Why a number (digits and points) has more points than its unit holds: the
// parts beyond would be dropped ("2.36.00" in a 秒 event is no time at all).
QString pointsProblem(const QString &number, const QString &unit, bool combined)
{
    const qsizetype points = number.count(QLatin1Char('.'));
    if (combined)
        return points > 1 ? QStringLiteral("全能比赛的成绩是得分，最多只能有1个分隔符“.”。") : QString();
    if (const auto &weights = kz::resultvalue::unitWeights(unit); !weights.empty()) {
        if (points >= qsizetype(weights.size()))
            return QStringLiteral("以“%1”为单位的成绩最多只能有%2个分隔符“.”，请写成%3。")
                .arg(unit, QString::number(weights.size() - 1), kz::resultvalue::unitHint(unit));
    } else if (points > 0 && (unit == QStringLiteral("个") || unit == QStringLiteral("次"))) {
        return QStringLiteral("以“%1”为单位的成绩只能是整数。").arg(unit);
    }
    return QString();
}

}  // namespace

ValueCheck checkValue(const QString &answer, const QString &unit, bool combined)
{
    ValueCheck c;
    QString text = answer;
    text.remove(QLatin1Char(' '));
    // The unit word comes off the end, once: one inside the value ("12秒3秒")
    // is a character that is no digit, not a part to drop. Another word of
    // the unit's scale counts too ("1.85米" for a 厘米 event).
    c.unit = unit;
    for (const QString &word : endingWords(unit, combined)) {
        if (text.endsWith(word)) {
            text.chop(word.size());
            c.unit = word;
            break;
        }
    }
    c.valueText = text;
    bool failed = false;
    if (charCount(text) > 10) {
        c.messages << tooLargeText;
        failed = true;
    }
    if (text.isEmpty())
        failed = true;
    for (QChar ch : text) {
        if (!isDigit(ch) && ch != QLatin1Char('.')) {
            c.messages << QStringLiteral("纪录成绩内只允许出现数字或分隔符“.”");
            failed = true;
            break;
        }
    }
    bool someDigit = false;
    for (QChar ch : text)
        someDigit = someDigit || (isDigit(ch) && ch != QLatin1Char('0'));
    if (!someDigit)
        failed = true;
    if (failed)
        return c;
    // Parts the unit does not hold, or beyond their place's range, would
    // store another value than the one typed.
    if (QString problem = pointsProblem(text, c.unit, combined); !problem.isEmpty()) {
        c.messages << problem;
        return c;
    }
    if (!combined) {
        if (QString problem = kz::resultvalue::partProblem(text, c.unit); !problem.isEmpty()) {
            c.messages << problem;
            return c;
        }
        // Each part as the competition window takes it, with its hint: the
        // parts below a second, the seconds and the centimetres in two digits
        // ("12.5" could be 12.05 or 12.50; "9.870" would be read as 870
        // hundredths, slower than 9.99), the millimetres and grams as typed.
        if (QString form = kz::resultvalue::partsForm(text, c.unit);
            !kz::resultvalue::unitWeights(c.unit).empty() && form != text) {
            // Never a form that is refused in turn ("2.70.12" for "2.7.12" in 分).
            const QString either = QStringLiteral("”或者“");
            if (const qsizetype at = form.indexOf(either); at >= 0) {
                const QString second = form.mid(at + either.size());
                if (kz::resultvalue::partsForm(second, c.unit) != second)
                    form.truncate(at);
            }
            c.messages << QStringLiteral("输入成绩格式非法!\n\n请以“") + form + QStringLiteral("”这样的格式输入成绩。");
            return c;
        }
    }
    if (combined) {
        const auto points = wholePoints(text);
        if (!points) {
            c.messages << tooLargeText;
            return c;
        }
        c.value = *points;
    } else {
        if (beyondStoredRange(text, c.unit, false)) {
            c.messages << tooLargeText;
            return c;
        }
        c.value = Module1::cjtoint(text, c.unit, c.messages);
    }
    c.accepted = true;
    return c;
}

QString unitWordProblem(const QString &word, const EventInfo &event)
{
    QStringList taken{event.unit};
    if (event.combined()) {
        taken << QStringLiteral("分");
    } else {
        // The event's own unit first, then its scale from the smallest word.
        const QStringList &scale = kz::resultvalue::unitScale(event.unit);
        for (auto w = scale.crbegin(); w != scale.crend(); ++w)
            taken << *w;
    }
    taken.removeDuplicates();
    taken.removeAll(QString());
    if (taken.isEmpty())
        return QStringLiteral("未能在比赛设置中找到成绩单位,请检查比赛设置中的相关比赛内容.");
    if (taken.contains(word))
        return QString();
    QString list;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        if (i > 0)
            list += i + 1 == taken.size() ? QStringLiteral("或") : QStringLiteral("、");
        list += QStringLiteral("“") + taken[i] + QStringLiteral("”");
    }
    return QStringLiteral("该项目的纪录成绩只能以") + list + QStringLiteral("为单位填写。");
}

bool addRecord(kz::db::Database &d, const NewRecord &r)
{
    kz::db::Transaction t(d);
    const auto event = eventInfo(d, r.event);
    QString sql = QStringLiteral("SELECT KZ63, KZ64 FROM DAKZ12 WHERE KZ59 = ? AND KZ122 = ?");
    kz::db::Params p{r.event, r.group};
    sexCondition(sql, p, event && event->mixed(), r.sex);
    if (!r.grade.isEmpty()) {
        sql += QStringLiteral(" AND KZ61 = ?");
        p.push_back(r.grade);
    }
    // The same value as meant: an older file's "9.870秒" is the 9.87 s typed
    // now (a combined event's points read as stored).
    const bool points = event && event->combined();
    const qint64 typed = kz::resultvalue::comparedValue(r.value, points ? QString() : r.unit);
    for (const auto &row : d.query(sql, p))
        if (kz::resultvalue::comparedValue(row["KZ63"].toInt(), points ? QString() : row["KZ64"].toText()) == typed)
            return false;
    d.exec(QStringLiteral("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, KZ68, KZ122) "
                          "VALUES('', ?, '决赛', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {r.event, r.grade, r.sex, r.value, r.unit, r.name, r.bib, r.date, r.className, r.group});
    t.commit();
    return true;
}

Found findRecord(const kz::db::Database &d, int row, int col, const QString &event, const QString &header,
                 const QString &cellText)
{
    Found f;
    if (row <= 0 || col <= 0) {
        f.outcome = Found::Outcome::NotACell;
        return f;
    }
    if (cellText.isEmpty()) {
        f.outcome = Found::Outcome::EmptyCell;
        return f;
    }
    // A cell without a digit (a record of 0 shows its unit alone) names no
    // value to look for.
    const QString split = getjlsz(cellText);
    if (split.isEmpty())
        return f;
    const QString valueText = split.section(QLatin1Char('|'), 0, 0);
    const QString unit = split.section(QLatin1Char('|'), 1);
    const EventInfo info = eventInfo(d, event).value_or(EventInfo{});
    qint32 value = 0;
    if (info.combined()) {
        const auto points = wholePoints(valueText);
        if (!points)
            return f;
        value = *points;
    } else {
        value = Module1::cjtoint(valueText, unit, f.problems);
    }
    const GroupColumn column = columnOf(header);
    QString sql = QStringLiteral("SELECT rowid, * FROM DAKZ12 WHERE KZ59 = ? AND KZ63 = ? AND KZ122 = ?");
    kz::db::Params p{event, value, column.group};
    sexCondition(sql, p, info.mixed(), column.sex);
    const auto r = d.query(sql + QStringLiteral(" ORDER BY rowid LIMIT 1"), p);
    if (r.empty())
        return f;
    f.outcome = Found::Outcome::Found;
    f.record = storedOf(r[0]);
    // A mixed team's record is named as the one record it is.
    f.record.sex = recordSex(info.mixed(), f.record.sex);
    return f;
}

QString foundMessage(Found::Outcome outcome)
{
    switch (outcome) {
    case Found::Outcome::NotACell:
        return QStringLiteral("请点击选择其中一项内容");
    case Found::Outcome::EmptyCell:
        return QStringLiteral("此竞赛组在该比赛项目中没有纪录成绩");
    case Found::Outcome::NotFound:
        return QStringLiteral("未找到该记录的详细信息,该记录成绩可能已被删除.");
    case Found::Outcome::Found:
        break;
    }
    return QString();
}

QString detailsText(const StoredRecord &r)
{
    QString s = QStringLiteral("该记录在") + r.meet + r.group + sexWord(r.sex) + r.event + r.round +
                QStringLiteral("中由") + r.grade + r.className;
    if (!r.bib.isEmpty())
        s += r.bib + QStringLiteral("号");
    return s + QStringLiteral("运动员“") + r.name + QStringLiteral("”创造");
}

QString deleteQuestion(const StoredRecord &r, const QString &cellText)
{
    return QStringLiteral("真的要删除") + r.meet + r.group + sexWord(r.sex) + r.event + r.round +
           QStringLiteral("中由") + r.grade + r.className + r.bib + QStringLiteral("号运动员") + r.name +
           QStringLiteral("创造的") + cellText + QStringLiteral("记录成绩嘛？");
}

void deleteRecord(kz::db::Database &d, qint64 rowid)
{
    d.exec(QStringLiteral("DELETE FROM DAKZ12 WHERE rowid = ?"), {rowid});
}

QString cellTextOf(qint32 value, const QString &unit, bool combined)
{
    if (combined)
        return QString::number(value) + QStringLiteral("分");
    return Module1::inttocj(value, unit) + unit;
}

}  // namespace kz::records
