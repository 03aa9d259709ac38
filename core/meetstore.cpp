/*
 * Creates the class accounts of a meet in DAKZ5 and rebuilds a meet from its stored snapshot.
 * addGroupAccounts() inserts for a whole grade group without looking for existing rows, while
 * addClassAccounts() looks before each insert. reinitMeet() runs its refusal checks first, then
 * deletes the meet's rows, copies the competitions back and calls addGroupAccounts() per group,
 * with one commit at the end. The other functions are plain reads that these and outside callers
 * rely on.
 */
#include "core/meetstore.h"
#include "core/meetdata.h"
#include "core/meets.h"
#include "core/settingsrows.h"

namespace kz::meetstore {

using kz::db::Params;

StoreError::StoreError(int code, const QString &message)
    : std::runtime_error(message.toStdString()), code_(code), message_(message)
{
}

QString missingPasswordText()
{
    return QStringLiteral("数据文件中缺少默认班级密码设置，请导入正确的数据文件。");
}

std::optional<QString> defaultClassPassword(kz::db::Database &d)
{
    const auto row = kz::settingsrows::readPasswordRow(d);
    // An empty stored password counts as missing, so callers get either a non-empty password or
    // nothing.
    if (!row || !row->defaultClassPassword || row->defaultClassPassword->isEmpty())
        return std::nullopt;
    return row->defaultClassPassword;
}

QString requireClassPassword(kz::db::Database &d)
{
    if (auto p = defaultClassPassword(d))
        return *p;
    throw StoreError(0, missingPasswordText());
}

int addGroupAccounts(kz::db::Database &d, int meet, const QString &groupName, const QString &password)
{
    // Grades are tied to their group by id (KZ121 = KZ201), but the group is looked up by its name
    // in KZ200.
    const auto grades = d.query(QStringLiteral("SELECT g.KZ109, g.KZ111 FROM DAKZ13 g JOIN DAKZ17 gg ON g.KZ121 = gg.KZ201 "
                                               "WHERE gg.KZ200 = ? ORDER BY g.KZ109, g.rowid"),
                                {groupName});
    for (const auto grade : grades) {
        // KZ111 is the number of classes: 3 gives accounts for classes 1, 2 and 3. A grade with 0
        // gets no account but still counts in the return value.
        const qint64 classes = grade["KZ111"].toInt();
        for (qint64 c = 1; c <= classes; ++c)
            d.exec(QStringLiteral("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) "
                                  "VALUES('', '', ?, 1, ?, ?, ?)"),
                   {password, meet, c, grade["KZ109"].toInt()});
    }
    return static_cast<int>(grades.size());
}

bool gradeInMeet(kz::db::Database &d, int meet, qint64 gradeId)
{
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ13 g "
                                   "JOIN DAKZ17 z ON z.KZ201 = g.KZ121 "
                                   "JOIN DAKZ6 c ON c.KZ96 = z.KZ200 "
                                   "WHERE g.KZ109 = ? AND c.KZ99 = ? ORDER BY c.rowid LIMIT 1"),
                    {gradeId, meet})
                .empty();
}

int addClassAccounts(kz::db::Database &d, int meet, qint64 gradeId, int from, int to)
{
    // An empty range or a foreign grade returns before the password is read, so neither can throw
    // for a missing setting.
    if (from > to || !gradeInMeet(d, meet, gradeId))
        return 0;
    const QString password = requireClassPassword(d);
    int added = 0;
    for (int cls = from; cls <= to; ++cls) {
        // Asking per class makes a repeated call harmless: for classes 2 to 4 with 3 already
        // present, only 2 and 4 are inserted and the result is 2.
        const bool exists = !d.query(QStringLiteral("SELECT 1 FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? "
                                                    "AND KZ119 = ? AND KZ117 = 1 ORDER BY rowid LIMIT 1"),
                                     {meet, gradeId, cls})
                                 .empty();
        if (exists)
            continue;
        d.exec(QStringLiteral("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) "
                              "VALUES('', '', ?, 1, ?, ?, ?)"),
               {password, meet, cls, gradeId});
        ++added;
    }
    return added;
}

std::vector<QStringList> combinedEvents(kz::db::Database &d, int meet)
{
    std::vector<QStringList> out;
    for (const kz::meetdata::Event &e : kz::meetdata::combinedEvents(d, meet))
        out.push_back({e.name, QString::number(e.id)});
    return out;
}

bool hasHeatRows(kz::db::Database &d, int meet)
{
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? LIMIT 1"), {meet}).empty();
}

ReinitResult reinitMeet(kz::db::Database &d, int meetId)
{
    kz::db::Transaction t(d);
    const Params meet{meetId};
    if (d.query(QStringLiteral("SELECT 1 FROM DAKZ7 WHERE KZ20 = ? LIMIT 1"), meet).empty())
        return ReinitResult::Done;  // no meet: nothing to put back
    if (kz::meets::meetClosed(d, meetId))
        return ReinitResult::Closed;
    // A heat row alone does not block the reset; it takes one with a non-null KZ36.
    if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? AND KZ36 IS NOT NULL ORDER BY rowid LIMIT 1"), meet)
             .empty())
        return ReinitResult::HasResults;
    // Fetched before the first DELETE, because it throws when the setting is missing.
    const QString password = requireClassPassword(d);

    d.exec(QStringLiteral("DELETE FROM DAKZ15 WHERE KZ53 = ?"), meet);
    d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE KZ83 = ?"), meet);
    // Only rows with KZ117 = 1 go, the value both account inserts write; other rows of the meet in
    // DAKZ5 stay.
    d.exec(QStringLiteral("DELETE FROM DAKZ5 WHERE KZ118 = ? AND KZ117 = 1"), meet);
    d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ?"), meet);
    d.exec(QStringLiteral("DELETE FROM DAKZ1 WHERE KZ72 = ?"), meet);
    d.exec(QStringLiteral("DELETE FROM DAKZ19 WHERE KZ125 = ?"), meet);
    d.exec(QStringLiteral("DELETE FROM DAKZ16 WHERE KZ3 = ?"), meet);
    d.exec(QStringLiteral("INSERT INTO DAKZ16(KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ9, KZ3, KZ136) "
                          "SELECT KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ9, KZ3, KZ136 FROM DAKZ20 "
                          "WHERE KZ3 = ? ORDER BY rowid"),
           meet);

    // GROUP BY yields a group once even when several DAKZ6 rows name it. Without it
    // addGroupAccounts() would insert that group's accounts repeatedly, as it does not check for
    // duplicates.
    const auto groups = d.query(QStringLiteral("SELECT KZ96 FROM DAKZ6 WHERE KZ99 = ? GROUP BY KZ96 "
                                               "ORDER BY MIN(KZ100), KZ96"),
                                meet);
    for (const auto g : groups)
        addGroupAccounts(d, meetId, g["KZ96"].toText(), password);

    t.commit();
    return ReinitResult::Done;
}

}  // namespace kz::meetstore
