/*
 * Reads the meet table DAKZ7, without writing to it, to find the meet being worked on and to tell
 * whether changes are barred.
 */
#include "core/meets.h"

namespace kz::meets {

std::optional<Meet> newestMeet(kz::db::Database &d)
{
    const kz::db::Result r = d.query(QStringLiteral("SELECT KZ20, KZ21, KZ22, KZ23, KZ25 FROM DAKZ7 "
                                                    "WHERE KZ20 > 0 ORDER BY KZ20 DESC, rowid LIMIT 1"));
    if (r.empty())
        return std::nullopt;
    const auto row = r[0];
    // The initialiser is positional: KZ22 comes before KZ21 here because Meet declares name before
    // organiser.
    return Meet{static_cast<int>(row["KZ20"].toInt()), row["KZ22"].toText(), row["KZ21"].toText(),
                row["KZ25"].toText(), row["KZ23"].toInt() != 0};
}

bool meetClosed(kz::db::Database &d, int meet)
{
    const auto r = d.query(QStringLiteral("SELECT KZ23 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1"), {meet});
    return r.empty() || r[0]["KZ23"].toInt() != 0;
}

QString closedMeetText() { return QStringLiteral("本次运动会已关闭，不能修改！"); }

}  // namespace kz::meets
