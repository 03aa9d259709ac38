#include "settings/classaccounts.h"

#include "core/globals.h"

namespace kz::settings {

QString defaultClassPassword()
{
    if (auto p = Module1::defaultpassword())
        return *p;
    // No account is made without the school's password setting.
    throw kz::db::Error(kz::db::Error::Kind::Logic, 0,
                        QStringLiteral("数据文件中缺少默认班级密码设置，请导入正确的数据文件。"));
}

static bool meetOpen()
{
    return Module1::ydhid != 0 && !Module1::ydhclosed;
}

bool gradeInOpenMeet(qint64 gradeId)
{
    if (!meetOpen())
        return false;
    return !Module1::db()
                .query(QStringLiteral("SELECT 1 FROM DAKZ13 g "
                                      "JOIN DAKZ17 z ON z.KZ201 = g.KZ121 "
                                      "JOIN DAKZ6 c ON c.KZ96 = z.KZ200 "
                                      "WHERE g.KZ109 = ? AND c.KZ99 = ? ORDER BY c.rowid LIMIT 1"),
                       {gradeId, Module1::ydhid})
                .empty();
}

int addClassAccounts(qint64 gradeId, int from, int to)
{
    if (from > to || !gradeInOpenMeet(gradeId))
        return 0;
    auto &d = Module1::db();
    const QString password = defaultClassPassword();
    int added = 0;
    for (int cls = from; cls <= to; ++cls) {
        const bool exists = !d.query(QStringLiteral("SELECT 1 FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? "
                                                    "AND KZ119 = ? AND KZ117 = 1 ORDER BY rowid LIMIT 1"),
                                     {Module1::ydhid, gradeId, cls})
                                 .empty();
        if (exists)
            continue;
        d.exec(QStringLiteral("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) "
                              "VALUES('', '', ?, 1, ?, ?, ?)"),
               {password, Module1::ydhid, cls, gradeId});
        ++added;
    }
    return added;
}

int removeClassAccount(qint64 gradeId, int cls)
{
    if (!meetOpen())
        return 0;
    return Module1::db().exec(QStringLiteral("DELETE FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = ?"),
                              {Module1::ydhid, gradeId, cls});
}

}  // namespace kz::settings
