/*
 * Reads the meets as rows of text and edits or deletes one by its id. An edit passes through
 * cleanTyped, the check of its column, the lookup of the meet and the closed test before the
 * UPDATE, so a text that fails its check is reported ahead of a missing or closed meet. The
 * outcome carries either a message or the stored text, never both. No state is kept between calls.
 */
#include "browser/meetlist.h"

#include "core/meets.h"
#include "core/numtext.h"
#include "core/sessions.h"

#include <QDate>
#include <QStringList>

#include <optional>

namespace kz::browser {

using kz::db::Database;

std::vector<MeetRow> listMeets(Database &d)
{
    // Ids of 0 or below do not count as meets, here as in editMeet and deleteMeet. The highest id
    // is taken as the newest, and rowid settles the order of equal ids.
    const auto r = d.query(QStringLiteral("SELECT KZ20, KZ22, KZ25, KZ24, KZ28, KZ26, KZ21, KZ23 FROM DAKZ7 "
                                          "WHERE KZ20 > 0 ORDER BY KZ20 DESC, rowid"));
    std::vector<MeetRow> out;
    out.reserve(r.size());
    for (const auto row : r)
        out.push_back({static_cast<int>(row["KZ20"].toInt()), row["KZ22"].toText(), row["KZ25"].toText(),
                       row["KZ24"].toText(), row["KZ28"].toText(), row["KZ26"].toText(), row["KZ21"].toText(),
                       row["KZ23"].toInt() > 0});
    return out;
}

namespace {

// The switch has no default, so a compiler can warn when a new MeetColumn is not handled.
// Organiser leaves through the break to the last return, which also gives the function a result on
// every path. editPrompt is built the same way.
const char *columnOf(MeetColumn column)
{
    switch (column) {
    case MeetColumn::Name:
        return "KZ22";
    case MeetColumn::StartDate:
        return "KZ25";
    case MeetColumn::Days:
        return "KZ24";
    case MeetColumn::Morning:
        return "KZ28";
    case MeetColumn::Afternoon:
        return "KZ26";
    case MeetColumn::Organiser:
        break;
    }
    return "KZ21";
}

EditOutcome refused(const char *text) { return {EditOutcome::Kind::Refused, QString::fromUtf8(text), QString()}; }

}  // namespace

bool sdzhen(const QString &text) { return kz::sessions::sessionHours(text).has_value(); }

QString editPrompt(MeetColumn column)
{
    switch (column) {
    case MeetColumn::Name:
        return QStringLiteral("请输入新的运动会名称。");
    case MeetColumn::StartDate:
        return QStringLiteral("请输入新的开赛日期。");
    case MeetColumn::Days:
        return QStringLiteral("请输入新的比赛天数。");
    case MeetColumn::Morning:
        return QStringLiteral("请输入新的上午比赛时段。");
    case MeetColumn::Afternoon:
        return QStringLiteral("请输入新的下午比赛时段。");
    case MeetColumn::Organiser:
        break;
    }
    return QStringLiteral("请输入新的主办单位。");
}

QString cleanTyped(MeetColumn column, const QString &given)
{
    QString typed = given;
    // Blanks inside the text go too, not just those at the ends: a name typed as "Spring Meet"
    // becomes "SpringMeet".
    typed.remove(QLatin1Char(' '));
    // Session hours typed with full-width signs, such as 8：00－11：00, become 8:00-11:00 before they
    // are checked. The other columns keep such characters as typed.
    if (column == MeetColumn::Morning || column == MeetColumn::Afternoon) {
        typed.replace(QStringLiteral("："), QStringLiteral(":"));
        typed.replace(QChar(0xFF0D), QLatin1Char('-'));
    }
    return typed;
}

bool meetReadOnly(Database &d, int meet)
{
    // The second query keeps an id without a meet from being reported as read-only; editMeet
    // answers NotFound for such an id.
    return kz::meets::meetClosed(d, meet) &&
           !d.query(QStringLiteral("SELECT 1 FROM DAKZ7 WHERE KZ20 = ? LIMIT 1"), {meet}).empty();
}

EditOutcome editMeet(Database &d, int meet, MeetColumn column, const QString &shown, const QString &typed)
{
    QString text = cleanTyped(column, typed);
    // Compared after cleaning, so adding only blanks to a text that has none counts as no change.
    if (text == shown)
        return {};
    switch (column) {
    case MeetColumn::Name:
        if (text.isEmpty())
            return {EditOutcome::Kind::Ignored, QString(), QString()};
        // Names differing only in letter case count as the same name.
        if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ7 WHERE KZ22 = ? COLLATE NOCASE LIMIT 1"), {text}).empty())
            return refused("该名称的运动会已存在，请换其他的名称。");
        break;
    case MeetColumn::StartDate: {
        const auto date = kz::sessions::parseStartDate(text);
        if (!date)
            return refused("请输入正确的日期，格式为：2008-8-18");
        // Stored in the one form every reader of the date takes.
        text = date->toString(QStringLiteral("yyyy-MM-dd"));
        // Compared again because the date has been rewritten: with 2008-08-18 shown, a typed
        // 2008-8-18 passes the first comparison but is the same date here, and nothing is written.
        if (text == shown)
            return {};
        break;
    }
    // The negated comparison refuses whatever is not at least 0.5, so a value that is not a number
    // would fail too. 0.5 passes and 0.4 does not.
    case MeetColumn::Days:
        // Half a day is the shortest meet: no session otherwise.
        if (!Module1::isNumericText(text) || !(Module1::numericValue(text) >= 0.5))
            return refused("请输入一个数字，表示运动会进行的天数。");
        break;
    case MeetColumn::Morning:
    case MeetColumn::Afternoon:
        if (!sdzhen(text))
            return refused("请输入一个正确的比赛时段，格式如：8:00-11:00");
        break;
    case MeetColumn::Organiser:
        if (text.isEmpty())
            return {EditOutcome::Kind::Ignored, QString(), QString()};
        break;
    }
    const auto found = d.query(QStringLiteral("SELECT KZ23 FROM DAKZ7 WHERE KZ20 = ? LIMIT 1"), {meet});
    if (meet <= 0 || found.empty())
        return {EditOutcome::Kind::NotFound, QStringLiteral("错误号：993"), QString()};
    // Tested here as well as in meetReadOnly, so the rule holds even if the meet was closed after
    // the caller asked.
    if (kz::meets::meetClosed(d, meet))
        return {EditOutcome::Kind::Closed, kz::meets::closedMeetText(), QString()};
    // The column name comes from columnOf's fixed literals, since SQL cannot bind a name; the
    // typed text is bound as a value.
    d.exec(QStringLiteral("UPDATE DAKZ7 SET ") + QLatin1String(columnOf(column)) + QStringLiteral(" = ? WHERE KZ20 = ?"),
           {text, meet});
    // The stored text can differ from the typed one, by blanks or by the date's form, so the cell
    // should take this one.
    return {EditOutcome::Kind::Saved, QString(), text};
}

bool deleteMeet(Database &d, int meet)
{
    kz::db::Transaction t(d);
    // The lookup is inside the transaction, so the meet found is the one deleted. Without a match
    // nothing has been written when the function returns.
    if (meet <= 0 || d.query(QStringLiteral("SELECT 1 FROM DAKZ7 WHERE KZ20 = ? LIMIT 1"), {meet}).empty())
        return false;
    d.exec(QStringLiteral("DELETE FROM DAKZ7 WHERE KZ20 = ?"), {meet});
    // Each pair is a table and its own column for the meet's id, which differs from table to
    // table. A new table with rows per meet needs a pair here, or its rows outlive the meet.
    static const char *const tables[][2] = {{"DAKZ1", "KZ72"},  {"DAKZ2", "KZ44"},  {"DAKZ3", "KZ83"},
                                            {"DAKZ4", "KZ35"},  {"DAKZ5", "KZ118"}, {"DAKZ6", "KZ99"},
                                            {"DAKZ15", "KZ53"}, {"DAKZ16", "KZ3"},  {"DAKZ19", "KZ125"},
                                            // A later meet that takes the id again must not find this
                                            // meet's competition snapshot.
                                            {"DAKZ20", "KZ3"}};
    for (const auto &tc : tables)
        d.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(tc[0]), QLatin1String(tc[1])), {meet});
    t.commit();
    return true;
}

QString deleteQuestion(const QString &name) { return QStringLiteral("真的要删除") + name + QStringLiteral("吗?"); }

}  // namespace kz::browser
