#include "core/entrants.h"

#include "core/meetdata.h"
#include "core/numtext.h"

#include <cmath>
#include <limits>

namespace kz::entrants {

using Module1::headnum;
using Module1::isNumericText;
using Module1::numericValue;

namespace {

const QString &error203()
{
    static const QString m = QStringLiteral("发现错误，错误号：203，请联系开发者！");
    return m;
}

// The id as a query parameter: a whole number binds as an integer, any other
// number as a real (it then matches no stored id).
kz::db::Value idValue(const QString &id)
{
    const double v = numericValue(id);
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9.0e15)
        return kz::db::Value(static_cast<long long>(v));
    return kz::db::Value(v);
}

// The competition of a number text; nothing for a number no id can be.
std::optional<kz::meetdata::CompetitionFacts> competitionOf(kz::db::Database &d, int meet, const QString &id)
{
    const double v = numericValue(id);
    if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) > std::numeric_limits<int>::max())
        return std::nullopt;
    return kz::meetdata::competitionFacts(d, meet, static_cast<int>(v));
}

}  // namespace

bool isteamxm(kz::db::Database &d, int meet, const QString &key, const QString &selector, kz::Problems &problems)
{
    if (selector == QLatin1String("DAKZ16")) {
        if (!isNumericText(key)) {
            problems << error203();
            return false;
        }
        const auto c = competitionOf(d, meet, key);
        return c && c->catalogue() && c->catalogue()->entryForm > 1;
    }
    if (selector == QLatin1String("all")) {
        const kz::db::Result r =
            d.query(QStringLiteral("SELECT KZ91 FROM DAKZ8 WHERE KZ88 = ? AND KZ87 > 1"
                                      " ORDER BY rowid LIMIT 1"),
                       {key});
        return !r.empty();
    }
    return false;
}

QString getluqurs(kz::db::Database &d, int meet, const QString &id, const QString &kind, kz::Problems &problems)
{
    if (!isNumericText(id)) {
        problems << error203();
        return QStringLiteral("0人");
    }
    const kz::db::Value idv = idValue(id);
    qint64 count = 0;
    QString unit;
    if (isteamxm(d, meet, id, QStringLiteral("DAKZ16"), problems)) {
        // A team is a class: count the distinct (grade, class) pairs entered.
        // Each entrant in the class of the first stored row of his id.
        count = d.query(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT a.KZ56, a.KZ55 FROM DAKZ3 d") +
                            kz::meetdata::sql::athleteOf("d.KZ83", "d.KZ84") +
                            QStringLiteral(" WHERE d.KZ82 = ? AND d.KZ83 = ?)"),
                        {idv, meet})
                    .scalar()
                    .toInt();
        unit = QStringLiteral("队");
    } else {
        count = d.query(QStringLiteral("SELECT COUNT(*) FROM DAKZ3 WHERE KZ82 = ? AND KZ83 = ?"),
                        {idv, meet})
                    .scalar()
                    .toInt();
        unit = QStringLiteral("人");
    }

    if (kind != QLatin1String("1") && kind != QLatin1String("3")) {
        // A final after preliminaries takes no more than the qualifiers.
        const auto competition = competitionOf(d, meet, id);
        if (!competition) {
            count = 0;
        } else {
            const QString qualifiers = competition->competition.qualifiers;
            if (qualifiers.isEmpty()) {
                problems << QStringLiteral("未发现预赛后录取人数设置,将自动进行设置！错误号:883,请联系开发者!");
                if (count > 12)
                    return QStringLiteral("12") + unit;
            } else {
                QString copy = qualifiers;
                if (headnum(copy, problems) < count)
                    return qualifiers;
            }
        }
    }
    return QString::number(count) + unit;
}

}  // namespace kz::entrants
