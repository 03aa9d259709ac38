#include "registration/numbering.h"

#include "registration/entries.h"

#include <QSet>

#include <map>
#include <tuple>

namespace kz::registration {

using kz::db::Database;

QString bibText(int number, int digits) { return QString::number(number).rightJustified(digits, QLatin1Char('0')); }

std::vector<ClassRow> listbanji(Database &d, int meet)
{
    const auto r = d.query(QStringLiteral("SELECT gr.KZ109, gr.KZ107, gr.KZ111, gr.KZ113, gr.KZ110, g.KZ106 FROM DAKZ6 g "
                                          "JOIN DAKZ17 gg ON gg.KZ200 = g.KZ96 "
                                          "JOIN DAKZ13 gr ON gr.KZ121 = gg.KZ201 "
                                          "WHERE g.KZ99 = ? ORDER BY g.KZ100, gr.KZ109, g.rowid, gr.rowid"),
                           {meet});
    std::vector<ClassRow> out;
    QSet<QString> seen;  // grades are told apart by name
    for (const auto row : r) {
        const QString name = row["KZ107"].toText();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        const int classes = static_cast<int>(row["KZ111"].toInt());
        for (int n = 1; n <= classes; ++n)
            out.push_back({row["KZ109"].toInt(), n, static_cast<int>(row["KZ106"].toInt()), name, classes,
                           row["KZ113"].toText(), row["KZ110"].toText()});
    }
    return out;
}

NumberingKind numberingKind(Database &d)
{
    const auto r = d.query(QStringLiteral("SELECT KZ19 FROM DAKZ9 WHERE KZ0 = 1 ORDER BY rowid LIMIT 1"));
    if (r.empty())
        return NumberingKind::Missing;
    if (r[0]["KZ19"].isNull())
        return NumberingKind::Manual;
    switch (r[0]["KZ19"].toInt()) {
    case 1:
        return NumberingKind::ThreeDigits;
    case 2:
        return NumberingKind::FourDigits;
    default:
        return NumberingKind::Manual;
    }
}

NumberingPlan planFullNumbering(Database &d, int meet, int start, int digits,
                                const std::function<void(int, int)> &progress)
{
    // Every athlete of the meet in one read, by class and sex in id order.
    std::map<std::tuple<qint64, qint64, qint64>, std::vector<std::pair<qint64, QString>>> byClass;
    for (const auto a : d.query(QStringLiteral("SELECT KZ56, KZ55, KZ54, KZ57, KZ51 FROM DAKZ15 WHERE KZ53 = ? "
                                               "ORDER BY KZ56, KZ55, KZ54, KZ57, rowid"),
                                {meet}))
        byClass[{a["KZ56"].toInt(), a["KZ55"].toInt(), a["KZ54"].toInt()}].emplace_back(a["KZ57"].toInt(),
                                                                                          a["KZ51"].toText());
    NumberingPlan plan;
    const auto classes = listbanji(d, meet);
    int n = start;
    int done = 0;
    for (const ClassRow &cls : classes) {
        if (progress)
            progress(++done, static_cast<int>(classes.size()));
        // A limit of 0 reads as 99, as adding an athlete does.
        const int limit = cls.limit > 0 ? cls.limit : 99;
        for (int sex : {1, 2}) {
            Surplus surplus{cls.gradeName, sex, {}};
            const auto it = byClass.find({cls.gradeId, cls.classNo, sex});
            if (it != byClass.end()) {
                int k = 0;
                for (const auto &athlete : it->second) {
                    if (k < limit)
                        plan.bibs.emplace_back(athlete.first, bibText(n + k, digits));
                    else
                        surplus.athletes.push_back(athlete);
                    ++k;
                }
            }
            if (!surplus.athletes.empty())
                plan.surplus.push_back(std::move(surplus));
            n += limit;
        }
    }
    return plan;
}

void applyNumbering(Database &d, int meet, const NumberingPlan &plan)
{
    kz::db::Transaction t(d);
    for (const Surplus &s : plan.surplus)
        for (const auto &[id, name] : s.athletes) {
            d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ84 = ?"), {meet, id});
            d.exec(QStringLiteral("DELETE FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?"), {meet, id});
        }
    for (const auto &[id, bib] : plan.bibs)
        d.exec(QStringLiteral("UPDATE DAKZ15 SET KZ50 = ? WHERE KZ53 = ? AND KZ57 = ?"), {bib, meet, id});
    t.commit();
}

QString surplusQuestion(const std::vector<Surplus> &surplus)
{
    QString text;
    for (const Surplus &s : surplus) {
        text += s.gradeName + (s.sex == 1 ? QStringLiteral("男运动员人数超过每组限报人数，多余的运动员将被删除！")
                                          : QStringLiteral("女运动员人数超过每组限报人数，多余的运动员将被删除！"));
        QStringList names;
        for (const auto &a : s.athletes)
            names << a.second;
        text += QStringLiteral("\n    ") + names.join(QStringLiteral("、")) + QLatin1Char('\n');
    }
    return text + QStringLiteral("真的要删除这些运动员并继续编排号码嘛？");
}

int fillInBibs(Database &d, int meet)
{
    kz::db::Transaction t(d);
    const int digits = bibWidth(d, meet);
    const auto missing = d.query(QStringLiteral("SELECT KZ57, KZ56, KZ55 FROM DAKZ15 WHERE KZ53 = ? "
                                                "AND (KZ50 IS NULL OR KZ50 = '') ORDER BY KZ56, KZ55, KZ54, KZ57, rowid"),
                                 {meet});
    // Bibs are compared by value: "105" and "0105" are one number.
    const QString numeric = QStringLiteral("KZ50 <> '' AND trim(KZ50, '0123456789') = ''");
    int given = 0;
    for (const auto a : missing) {
        const auto lowest = d.query(QStringLiteral("SELECT MIN(CAST(KZ50 AS INTEGER)) FROM DAKZ15 WHERE KZ53 = ? "
                                                   "AND KZ56 = ? AND KZ55 = ? AND ") + numeric,
                                    {meet, a["KZ56"], a["KZ55"]})
                                .scalar();
        qint64 candidate = lowest.isNull() ? 1 : lowest.toInt() - 1;
        if (candidate < 1)
            candidate = 1;
        while (!d.query(QStringLiteral("SELECT 1 FROM DAKZ15 WHERE KZ53 = ? AND ") + numeric +
                            QStringLiteral(" AND CAST(KZ50 AS INTEGER) = ? LIMIT 1"),
                        {meet, candidate})
                    .empty())
            ++candidate;
        d.exec(QStringLiteral("UPDATE DAKZ15 SET KZ50 = ? WHERE KZ53 = ? AND KZ57 = ?"),
               {bibText(static_cast<int>(candidate), digits), meet, a["KZ57"]});
        ++given;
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
